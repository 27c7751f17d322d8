// What the SPI bus and the chip models share (radio.cpp, radio_*.cpp).
// Tests use radio.h.
#pragma once

#include "common.h"
#include "emu_clock.h"
#include "radio.h"

// One chip model: power-on, chip-select edges, one byte exchanged on the
// data lines, one byte read on the A7105's three-wire data line.
struct RadioChip {
    unsigned max_packet;            // receive FIFO size
    void (*reset)(void);
    void (*select)(int low);        // 1: select went low (a transaction starts)
    u8 (*xfer)(u8 mosi);            // returns what the chip clocks out
    u8 (*read3wire)(void);
};

extern const struct RadioChip radio_cyrf6936;
extern const struct RadioChip radio_a7105;
extern const struct RadioChip radio_cc2500;
extern const struct RadioChip radio_nrf24l01;

// Non-zero with EMU_RADIO_CHIPS (read by the bus on every transfer).
extern int radio_chips_on;

// The bus (spi.cpp) hands every transfer of a modelled chip to these.
void RADIO_Select(int module, int low);
u8 RADIO_Xfer(int module, u8 mosi);
u8 RADIO_Read3Wire(int module);

// ---- For the models ----------------------------------------------------

static inline u64 radio_now(void) { return EMU_ClockMicros(); }

// The packet at the head of a chip's receive queue, or null: its bytes,
// length and the time it was queued.
struct RadioPacket {
    u8 data[64];
    u8 len;
    u64 queued_us;
};
const struct RadioPacket *radio_rx_peek(int module);
void radio_rx_pop(int module);
// RSSI reading of a channel (radio.h).
u8 radio_rssi(int module, u8 channel);
// A transmission starts (calls the test's hook).
void radio_transmitted(int module, u8 channel, const u8 *data, unsigned len);

// Air time in microseconds (rounded up) of `bits` bits of `bit_ns`
// nanoseconds each.
static inline u64 radio_air_us(unsigned bits, u32 bit_ns)
{
    return ((u64)bits * bit_ns + 999) / 1000;
}
