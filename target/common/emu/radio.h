// Radio test bench: models of the four RF chips behind the emulated SPI bus.
//
// The bus has two modes, chosen at start (`--radio echo|chips`, both boards):
//
//   EMU_RADIO_ECHO   (the default) no chip is attached: every byte clocked
//                    out comes straight back, register reads return what the
//                    driver sent, the A7105's data line reads 0, and the
//                    chip resets report success without bus traffic.
//   EMU_RADIO_CHIPS  each module's transfers go to a model of its chip
//                    (radio_cyrf6936.cpp, radio_a7105.cpp, radio_cc2500.cpp,
//                    radio_nrf24l01.cpp): a register file that keeps what is
//                    written, the chip's power-on values and IDs, FIFOs,
//                    transmissions that take the packet's air time at the
//                    configured bit rate and then raise the chip's "sent"
//                    status, receptions of packets queued by a test or
//                    script, calibrations that complete, and RSSI per
//                    channel. The resets run the drivers' own sequences
//                    against the model (which passes their presence tests).
//
// What the models answer (and what they leave out) is described at the top
// of each model's file. Common to all:
// - Time is EMU_ClockMicros(): the virtual clock's microseconds headless
//   (exact, repeatable), CLOCK_MONOTONIC in the window. A chip's status is
//   brought up to date at the start of every transaction addressed to it, so
//   a model costs nothing between transfers and never blocks: a protocol
//   that polls a status bit without letting time pass sees it change only
//   where the chip itself would change it without time (a transmission or
//   calibration in progress stays in progress; see each model for the
//   calibrations, which also complete after a few polls so that a poll loop
//   bounded by the millisecond clock ends on the headless board, where that
//   clock does not move inside a loop).
// - Received packets: a queued packet waits for the chip's next receive.
//   When the chip is receiving (CYRF6936 RX_GO, A7105 RX strobe, CC2500 SRX,
//   nRF24L01 PRIM_RX with PWR_UP), the packet at the head of the queue
//   arrives one air time after the later of the receive start and the time
//   it was queued, on whatever channel the chip listens to. A packet queued
//   while the chip is not receiving is therefore not lost: it waits (a part
//   on a handset would miss it; waiting lets a script inject a packet at any
//   time and have it land in the next receive window). A receive that ends
//   before the arrival (the protocol switched back to transmit) leaves the
//   packet queued. The bytes given are the bytes that land in the chip's
//   receive FIFO (the CC2500 appends its two status bytes when told to;
//   with a variable packet length the length byte is part of the bytes).
// - An nRF24L01 that waits for an acknowledgement (auto-acknowledge on pipe
//   0) takes the head of its queue as the receiver's acknowledgement; its
//   bytes, if any, are the acknowledgement payload (received with RX_DR). An
//   empty packet is a bare acknowledgement (only the nRF24L01 accepts one).
// - RSSI is quiet (0 on every chip and channel) unless a test sets it. The
//   value is the raw reading: CYRF6936 RSSI register (low five bits),
//   A7105 RSSI/ADC register, CC2500 RSSI status register (and the RSSI
//   status byte appended to received packets), nRF24L01 RPD (1 when the
//   value is not 0).
// - Fixed identities: CYRF6936 manufacturing ID EMU_CYRF_MFG_ID (read after
//   MFG_ID is written 0xFF), CC2500 PARTNUM 0x80 and VERSION 0x03, A7105
//   PLL_II 0x9E after reset; the nRF24L01 is an nRF24L01+ (STATUS bit 7
//   clear, so the BK2421 probe reports an nRF24L01).
//
// Test API (C++ tests link it with the board; the headless script's `rx`
// and `rssi` commands call the same functions):
//
//   EMU_RadioSetMode(EMU_RADIO_CHIPS);        before the protocol starts
//   EMU_RadioInject(CYRF6936, bytes, 16);     queue a received packet
//   EMU_RadioSetRssi(CYRF6936, 12, 0x1F);     a loud channel 12
//   EMU_RadioSetTxHook(fn);                   see every packet put on air
//   EMU_RadioSetDead(A7105, 1);               the chip stops answering
//   EMU_RadioReset();                         models back to power-on
#pragma once

#include "common.h"

enum EmuRadioMode { EMU_RADIO_ECHO = 0, EMU_RADIO_CHIPS = 1 };

// The chip models are used from now on (EMU_RADIO_CHIPS), or the echoing
// bus. Every model starts at power-on when the mode is set.
void EMU_RadioSetMode(enum EmuRadioMode mode);
enum EmuRadioMode EMU_RadioMode(void);
// Every model back to power-on: registers at their reset values, FIFOs and
// receive queues empty, RSSI quiet, no chip dead, no transmit hook. The mode
// stays.
void EMU_RadioReset(void);

// Module index (CYRF6936 .. NRF24L01 of enum TxModule) of a chip name, any
// case ("CYRF6936", "A7105", "CC2500", "NRF24L01"); -1 for another name.
int EMU_RadioModule(const char *name);
// The longest packet a chip can receive: its receive FIFO (CYRF6936 16,
// A7105 64, CC2500 64, nRF24L01 32); 0 for a module without a model.
unsigned EMU_RadioMaxPacket(int module);
// Packets a chip's receive queue holds at most.
enum { EMU_RADIO_QUEUE = 8 };

enum EmuRadioInject {
    EMU_RADIO_QUEUED = 0,     // the packet waits for the chip's next receive
    EMU_RADIO_NO_MODEL,       // echo mode, or not a chip module
    EMU_RADIO_TOO_LONG,       // longer than EMU_RadioMaxPacket (or empty,
                              // except for an nRF24L01 acknowledgement)
    EMU_RADIO_QUEUE_FULL,     // EMU_RADIO_QUEUE packets already wait
};
// Queues `len` bytes as a packet the chip of `module` will receive (see
// above for when it arrives).
enum EmuRadioInject EMU_RadioInject(int module, const u8 *data, unsigned len);
// Packets still waiting in a chip's receive queue.
unsigned EMU_RadioQueued(int module);
// RSSI reading of `channel` (the chip's own channel number, 0..255); a
// channel of -1 sets every channel.
void EMU_RadioSetRssi(int module, int channel, u8 value);

// A chip that stops answering (dead nonzero), as a failed or loose part
// would: its model sees none of its transfers and every byte read back from
// it is 0xFF (the data lines float high), so its presence test fails and a
// calibration never ends. 0 brings the model back in the state it stopped
// in. EMU_RadioReset brings every chip back.
void EMU_RadioSetDead(int module, int dead);

// Called whenever a model starts a transmission: the module, the channel
// register's value, and the bytes put on air (the payload, without the
// chip's own preamble, address and CRC). Null: no hook.
typedef void (*EmuRadioTxHook)(int module, u8 channel, const u8 *data, unsigned len);
void EMU_RadioSetTxHook(EmuRadioTxHook hook);

// The CYRF6936 model's manufacturing ID (the six fuse bytes).
extern const u8 EMU_CYRF_MFG_ID[6];
