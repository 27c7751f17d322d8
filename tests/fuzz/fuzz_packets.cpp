// Fuzz target for the protocols' receive paths: arbitrary bytes as the
// packets a receiver (or a model, or a peer) sends back. The input picks a
// protocol and its options, then lists packets, each with the time until
// the next; they are queued at the chip model of the protocol's module,
// which hands them to the protocol in its receive windows, while the
// protocol runs on the virtual clock. Telemetry parsers,
// bind handshakes, acknowledgement payloads: everything a protocol reads
// from the air must take any bytes without a crash, an overflow or a hang.
//
// Input layout:
//   byte 0        protocol (modulo the protocol count, 0 taken as 1)
//   bytes 1..8    the first four protocol options (16-bit, little-endian)
//   byte 9        bit 0: a fixed ID (else 0), bit 1: bind at start,
//                 bit 2: the protocol's delays counted as milliseconds (the
//                 emulator's usual clock, where the short receive windows
//                 of some protocols take whole replies) instead of at
//                 their real rate
//   then packets: length byte (0 for an nRF24L01 bare acknowledgement),
//                 delay byte (1..256 ms to run after queueing it), bytes
#include <stdint.h>
#include <string.h>

#include "common.h"
#include "emu_clock.h"
#include "protocol/interface.h"
#include "radio.h"
#include "telemetry.h"

namespace {

enum { HEADER = 10, MAX_PACKETS = 48, SETTLE_MS = 60 };

void advance(unsigned ms)
{
    for (unsigned i = 0; i < ms; i++)
        EMU_ClockAdvance();
}

// The modules of a handset with every RF chip fitted.
void fit_modules(void)
{
    static const int chips[] = {CYRF6936, A7105, CC2500, NRF24L01};
    for (unsigned i = 0; i < sizeof(chips) / sizeof(chips[0]); i++) {
        Transmitter.module_enable[chips[i]].port = 0xBBBBBBBB;
        Transmitter.module_enable[chips[i]].pin = (u16)(0x1000 << i);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    tfp_set_console_fd(-1);  // messages are formatted, then dropped
    MODEL_SetDefaults();
    TX_SetDefaults();
    MCU_InitModules();
    EMU_RadioSetMode(EMU_RADIO_CHIPS);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < HEADER)
        return 0;
    // Power-on state for every input: the run depends on its bytes only.
    MODEL_SetDefaults();
    TX_SetDefaults();
    fit_modules();
    PROTOCOL_ResetState();
    memset(&Telemetry, 0, sizeof(Telemetry));
    TELEMETRY_ResetState();
    EMU_RadioReset();
    EMU_ClockSetVirtual(1, 0);
    EMU_ClockSetProtocolMicros(!(data[9] & 4));
    CLOCK_Init();
    advance(100);  // the tick runs from 100 ms after CLOCK_Init

    int proto = data[0] % PROTOCOL_COUNT;
    Model.protocol = (u8)(proto ? proto : 1);
    Model.num_channels = 8;
    for (unsigned k = 0; k < 4 && k < NUM_PROTOCOL_OPTIONS; k++)
        Model.proto_opts[k] = (s16)(data[1 + 2 * k] | data[2 + 2 * k] << 8);
    Model.fixed_id = (data[9] & 1) ? 0x123456 : 0;
    const int module = PROTOCOL_GetModule(Model.protocol);
    PROTOCOL_Init(1);
    if (data[9] & 2)
        PROTOCOL_Bind();

    size_t at = HEADER;
    for (int n = 0; n < MAX_PACKETS && at + 2 <= size; n++) {
        unsigned len = data[at];
        unsigned delay = (unsigned)data[at + 1] + 1;
        at += 2;
        if (len > size - at)
            len = (unsigned)(size - at);
        unsigned max = EMU_RadioMaxPacket(module);
        EMU_RadioInject(module, data + at, len < max ? len : max);
        at += len;
        advance(delay);
    }
    advance(SETTLE_MS);
    PROTOCOL_DeInit();
    EMU_ClockStop();
    EMU_ClockSetProtocolMicros(0);
    return 0;
}
