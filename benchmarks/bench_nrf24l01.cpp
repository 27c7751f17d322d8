// CPU cost of the nRF24L01 layer: building and sending one XN297 frame
// (plain and enhanced, whitened, with CRC) over the echoing bus, and V202
// on virtual time per hop cycle (32 packets of 4000 ticks) next to the same
// ticks with no protocol.
#include <benchmark/benchmark.h>

#include "common.h"
#include "emu_clock.h"
#include "protocol/interface.h"
#include "protocol/spi/nrf24l01.h"

static void setup_xn297(void)
{
    static const u8 addr[5] = {0x11, 0x22, 0x33, 0x44, 0x55};
    NRF24L01_Initialize();
    XN297_SetTXAddr(addr, 5);
    XN297_Configure(0x0E);
}

// A 16-byte plain frame: reverse, whiten, CRC, 23 bytes on the bus.
static void BM_Xn297PlainFrame(benchmark::State &state)
{
    setup_xn297();
    u8 msg[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    for (auto _ : state) {
        benchmark::DoNotOptimize(XN297_WritePayload(msg, 16));
        msg[0]++;
    }
}
BENCHMARK(BM_Xn297PlainFrame);

// A 15-byte enhanced frame (control field, two-bit shift, 2-bit CRC tail).
static void BM_Xn297EnhancedFrame(benchmark::State &state)
{
    setup_xn297();
    u8 msg[15] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    for (auto _ : state) {
        benchmark::DoNotOptimize(XN297_WriteEnhancedPayload(msg, 15, 0, 0x3C7D));
        msg[0]++;
    }
}
BENCHMARK(BM_Xn297EnhancedFrame);

// The bare bus: one 23-byte payload write, the floor under both frames.
static void BM_NrfPayloadWrite(benchmark::State &state)
{
    setup_xn297();
    u8 frame[23] = {0};
    for (auto _ : state) {
        benchmark::DoNotOptimize(NRF24L01_WritePayload(frame, 23));
        frame[0]++;
    }
}
BENCHMARK(BM_NrfPayloadWrite);

static void setup_v202(int run)
{
    MODEL_SetDefaults();
    TX_SetDefaults();
    EMU_ClockSetVirtual(1, 0);
    CLOCK_Init();
    for (int i = 0; i < 100; i++)
        EMU_ClockAdvance();
    Transmitter.module_enable[NRF24L01].port = 0xAAAAAAAA;
    Model.protocol = PROTOCOL_V202;
    Model.num_channels = 12;
    for (int i = 0; i < 12; i++)
        Channels[i] = (i - 6) * 1500;
    if (run)
        PROTOCOL_Init(1);
    else
        PROTOCOL_DeInit();
}

static void advance(unsigned ms)
{
    for (unsigned i = 0; i < ms; i++)
        EMU_ClockAdvance();
}

// One hop cycle of V202 (32 data packets, 4000 ticks apart), past the
// start-up and the one-off wait for a sent report.
static void BM_V202HopCycle(benchmark::State &state)
{
    setup_v202(1);
    advance(50150 + 4000 * 4);
    for (auto _ : state)
        advance(32 * 4000);
    PROTOCOL_DeInit();
}
BENCHMARK(BM_V202HopCycle)->Unit(benchmark::kMicrosecond);

static void BM_IdleV202HopCycle(benchmark::State &state)
{
    setup_v202(0);
    for (auto _ : state)
        advance(32 * 4000);
}
BENCHMARK(BM_IdleV202HopCycle)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
