// Pieces shared by the nRF24L01 toy-model protocols that talk to XN297
// receivers (CX10, CG023, HonTai, Bayang, H8-3D, MJXq, MT99XX, Q303, GW008,
// DM002), on top of the shared nRF24L01 design (nrf24l01_common.h) and the
// XN297 layer (spi/nrf24l01.h). A member keeps its own phase, packet and
// counters; these pieces set the chip up for its frame kind, switch between
// sending and listening, send one frame on a channel, run the whole
// bind-then-hop cycle of the members that need no more, and read its
// sticks and switches within its channel count.
#pragma once

#include "common.h"
#include "protocol/nrf24l01_common.h"

// How a member's frames travel.
enum XnFrameKind {
    XN_FRAME_PLAIN = 0,   // XN297 frame: address, payload, XN297 CRC
    XN_FRAME_ENHANCED,    // XN297 enhanced frame: packet control field too
    XN_FRAME_NRF,         // an ordinary nRF24L01 frame (the chip's 2-byte CRC)
};

struct XnSetup {
    u8 frame;            // enum XnFrameKind
    u8 scrambled;        // XN297 whitening (XN297 frames only)
    u8 bitrate;          // enum NRF24L01_Bitrate
    u8 rf_ch;            // the channel the chip starts on
    u8 rx_width;         // RX_PW_P0: the received frame after the address
                         // (0 for a member that never listens)
    u16 crc_xorout;      // enhanced frames: the final CRC XOR
    const u8 *addr;      // the first address frames go to (5 bytes)
    u8 power;            // the model's power as remembered by the member
};

// The 5-byte identity of these members: bytes 0-3 the common nRF24L01
// identity (NRFPROTO_IdentitySeed) most significant byte first, byte 4 the
// low byte of one further LFSR step. The same for every model without a
// fixed ID.
void XNTOY_Identity(u8 id[5]);

// Chip set-up: NRFPROTO_ChipSetup (powered down, the chip's CRC off for
// XN297 frames, no auto-acknowledge, pipe 0, 5-byte addresses), RX_PW_P0,
// the frame kind and whitening, the first address, and the BK2421 probe
// that ends every set-up. Nothing is sent.
void XNTOY_ChipSetup(const struct XnSetup *setup);
// Sending (TX_EN) or listening (RX_EN) with the frame kind's CRC: the XN297
// software CRC (the chip's own off), or the chip's 2-byte CRC for nRF24L01
// frames. Clears STATUS and, when listening, empties the RX FIFO.
void XNTOY_SetMode(enum TXRX_State mode);
// The address frames are sent to and listened on from now on (5 bytes).
void XNTOY_SetAddress(const u8 *addr);
// One frame of `len` bytes on `channel`: RF_CH, flush TX, the payload in
// the frame kind of the set-up. Returns what the write returned (0 for a
// length the XN297 layer refuses).
u8 XNTOY_Send(u8 channel, const u8 *packet, int len);
// Whether the chip holds a received frame (STATUS RX_DR). On the echoing
// bus STATUS reads 0xFF, so this says yes: every member checks what it
// reads before it believes it.
int XNTOY_Received(void);
// Reads a received frame into `msg` (`len` payload bytes, decoded for the
// frame kind; an enhanced frame's length field is returned, else 1), then
// empties the RX FIFO. 0 when the XN297 layer refuses the length.
int XNTOY_Read(u8 *msg, int len);

// ---- Bind, then hop ---------------------------------------------------------
// The whole run of the members that bind by a counted burst and then hop
// (CG023, H8-3D, HonTai, MJXq, Q303, MT99XX, DM002), after XNTOY_ChipSetup:
//   50000 us after the start the chip goes to sending (XNTOY_SetMode);
//   150 us later `bind_count` bind packets go on `bind_channel`, one every
//   `period` us; after the last the address becomes `data_addr` (when
//   given) and, with `bind_box`, the bind dialog closes with the done tune;
//   then a data packet every `period` us on hops[0], hops[1], ..
//   hops[num_hops - 1], hops[0], .., the model's power re-applied after
//   each.
// Every packet is `len` bytes of `packet`, built just before it goes by
// `build(1)` (bind) or `build(0)` (data).
struct XnBindHop {
    void (*build)(u8 bind);
    const u8 *packet;
    u8 len;
    u16 period;          // us between packets
    u8 bind_channel;
    u16 bind_count;
    u8 bind_box;         // the bind dialog counts bind_count x period down
    const u8 *data_addr; // the data address (5 bytes); nullptr: the set-up's
    const u8 *hops;      // the data channels, num_hops of them (at least 1)
    u8 num_hops;
};
// Starts the run (the record is copied; what its pointers point to must
// stay): the protocol timer, and with `bind_box` the bind announcement.
void XNTOY_BindHopStart(const struct XnBindHop *run);

// ---- Sticks and switches ---------------------------------------------------
// Channel `ch` clamped to +-10000 when it is within `num` (the member's
// count from NRFPROTO_NumChannels); outside it the throttle (channel 3,
// index 2) reads as its low end and every other channel as its centre.
s32 XNTOY_Value(int ch, u8 num);
// XNTOY_Value mapped linearly onto lo..hi as scale_channel does:
// lo + (v + 10000) * (hi - lo) / 20000, truncated toward zero.
s32 XNTOY_Scale(int ch, u8 num, s32 lo, s32 hi);
// Sign and magnitude in one byte: |v| x 127 / 10000 in bits 6..0, bit 7 set
// below the centre.
u8 XNTOY_SignMag(int ch, u8 num);
// A three-position switch: 0 at or below -50 %, 2 at or above +50 %, else 1.
u8 XNTOY_ThreePos(int ch, u8 num);
// The 8-bit sum of `len` bytes.
u8 XNTOY_Sum(const u8 *data, int len);
// The XOR of `len` bytes.
u8 XNTOY_Xor(const u8 *data, int len);
