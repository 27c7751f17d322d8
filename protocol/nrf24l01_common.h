// What every nRF24L01 toy-model protocol shares (V202 and its siblings, one
// unit each: protocol/<name>_nrf24l01.cpp). A member keeps its own state in
// file statics (packet, phase, counters, tx_power, identity, hop list) and
// is built from these pieces:
//
//   Start (PROTOCMD_INIT / PROTOCMD_BIND):
//     CLOCK_StopTimer(); tx_power = Model.tx_power; reset counters;
//     u32 lfsr = NRFPROTO_IdentitySeed();          // then cut the member's
//     ... address / ID bytes and hop channels from lfsr and from further
//     NRFPROTO_IdentityNext(&lfsr) steps;
//     NRFPROTO_ChipSetup(&setup);                   // CONFIG .. STATUS
//     ... the member's addresses, payload widths, features (one address
//     sent to and listened on: NRFPROTO_PlainPipe) ...
//     NRF24L01_ProbeBK2421(BK2421_BANK1_xxx, "");   // ends every set-up
//     NRFPROTO_BindCounted(count, period_us);       // or NRFPROTO_BindOpen(),
//                                                   // or nothing
//     CLOCK_StartTimer(500 or 50000, callback);
//
//   Callback: one set-up step, bind packets until the count runs out or the
//   receiver answers, NRFPROTO_BindDone(1), then data packets for ever. A
//   member that polls the chip for a sent packet asks NRFPROTO_SentCheck()
//   first and retries a little later when it says wait. Every data packet
//   reads Channels[] afresh through scale_channel() / NRFPROTO_Switch() with
//   the count from NRFPROTO_NumChannels(), and re-applies a changed power
//   with NRFPROTO_ApplyPower().
//
//   PROTOCMD_DEINIT, PROTOCMD_RESET: return NRFPROTO_Stop();
//   PROTOCMD_CURRENT_ID: return Model.fixed_id.
//
//   XN297 members (protocol/spi/nrf24l01.h) set the chip up the same way
//   with the chip's CRC off, then XN297_SetScrambledMode(),
//   XN297_SetTXAddr() (before XN297_SetRXAddr()), XN297_Configure() for the
//   software CRC and power-up, and send with XN297_WritePayload() or
//   XN297_WriteEnhancedPayload() instead of NRF24L01_WritePayload().
//
//   Receiving (telemetry, bind replies): a packet is there when STATUS has
//   RX_DR; with dynamic payloads NRF24L01_GetDynamicPayloadSize() answers 0
//   for a corrupt width (the FIFO is then flushed). A member reads at most
//   its own buffer's size, checks the packet's own checksum, and never uses
//   a length taken from the air (an XN297 enhanced frame's length field) as
//   a copy size.
//
// Channel values are read only below the member's channel count, which is
// at most min(Model.num_channels, the member's maximum, 12): a hand-edited
// count never makes a member index past Channels.
#pragma once

#include "common.h"
#include "protocol/interface.h"
#include "protocol/spi/nrf24l01.h"

// ---- Identity -------------------------------------------------------------------
// The common identity: an LFSR starting at 0xB2C54A2F, fed the four bytes of
// Model.fixed_id (least significant first) when it is nonzero, then stepped
// four times with 0 (rand32_r). A model without a fixed ID therefore always
// gets the same identity. Members cut their address, ID bytes and hop
// channels from the result in their own way.
u32 NRFPROTO_IdentitySeed(void);
// One more step of the identity LFSR (rand32_r(lfsr, 0)); returns it.
u32 NRFPROTO_IdentityNext(u32 *lfsr);

// ---- Channels ----------------------------------------------------------------------
// The number of channels a member may read: min(Model.num_channels,
// `proto_max`, 12).
u8 NRFPROTO_NumChannels(u8 proto_max);
// Channels[ch] clamped to +-10000 and mapped linearly onto destMin..destMax:
// destMin + (v + 10000) * (destMax - destMin) / 20000, the division
// truncating toward zero. destMax may be below destMin to reverse a stick.
// A channel outside 0..11 reads as centre (0).
s32 scale_channel(int ch, s32 destMin, s32 destMax);
// A switch-like auxiliary function (flip, light, camera, video, headless,
// return-home, rate...): on when channel `ch` is within `num_channels` (the
// member's count, from NRFPROTO_NumChannels) and Channels[ch] > 0.
int NRFPROTO_Switch(int ch, u8 num_channels);
// scale_channel() for a channel within `num_channels` (the member's count);
// a channel at or beyond the count reads as centre (value 0), so a member
// never reads a channel the model does not send.
s32 NRFPROTO_Scale(int ch, u8 num_channels, s32 destMin, s32 destMax);
// A flag table: `bit` is set in the result when NRFPROTO_Switch(ch, ...).
struct NRFProtoFlag {
    u8 ch;
    u32 bit;
};
u32 NRFPROTO_Flags(const struct NRFProtoFlag *flags, int count, u8 num_channels);

// ---- Hop lists -----------------------------------------------------------------
// `n` distinct RF channels in lo..hi (n at most hi - lo + 1), each cut from
// one more identity step: channel i is lo + (step >> 8) % (hi - lo + 1),
// moved up (wrapping to lo) past channels already taken.
void NRFPROTO_HopChannels(u32 *lfsr, u8 *out, int n, u8 lo, u8 hi);

// ---- Chip set-up -------------------------------------------------------------------
// The register writes every member starts its chip set-up with, in this
// order: NRF24L01_Initialize(), CONFIG, EN_AA, EN_RXADDR, SETUP_AW,
// SETUP_RETR, RF_CH, the bit rate (enum NRF24L01_Bitrate), the power
// (Model.tx_power, or what the member remembered), STATUS = 0x70.
struct NRFProtoSetup {
    u8 config, en_aa, en_rxaddr, setup_aw, setup_retr, rf_ch;
    u8 bitrate;
    u8 power;
};
void NRFPROTO_ChipSetup(const struct NRFProtoSetup *setup);
// Pipe 0 of a plain-frame member that sends to and listens on one address:
// RX_PW_P0 = `width`, then TX_ADDR and RX_ADDR_P0 = the `addr_len` bytes of
// `addr`.
void NRFPROTO_PlainPipe(u8 width, const u8 *addr, u8 addr_len);

// Applies Model.tx_power when it differs from `*tx_power` (which then takes
// it); returns 1 when the power was written.
int NRFPROTO_ApplyPower(u8 *tx_power);

// ---- Bind announcement ---------------------------------------------------------------
// A counted bind: the binding dialog counts down count x period_us / 1000
// milliseconds (at least 1).
void NRFPROTO_BindCounted(u32 count, u32 period_us);
// A handshake that ends only when the receiver answers: no countdown.
void NRFPROTO_BindOpen(void);
// Binding over: the dialog closes; with `music` the done-binding tune plays.
void NRFPROTO_BindDone(int music);

// ---- Sent check --------------------------------------------------------------------
enum NRFPacketState { PKT_PENDING = 0, PKT_ACKED, PKT_TIMEOUT };
// STATUS AND 0x30: 0x20 (TX_DS) acked, 0x10 (MAX_RT) time-out, else pending.
enum NRFPacketState NRFPROTO_PacketAck(void);
// Whether the next packet may go. The chip must report the last packet sent
// (PKT_ACKED); while it does not, the answer is "wait" (0) for at most
// `max_waits` consecutive calls; after that the member sends anyway and
// keeps sending without waiting until the chip reports a sent packet again
// (which re-arms the wait). A chip that never reports (the echo bus, where
// STATUS reads 0xFF) thus delays one packet once by max_waits retries and
// then leaves the member's timing as it is; a chip that reports never
// reaches the bound. Choose max_waits as about one period of retries
// (period / retry delay). `sent` is the member's own record of this.
struct NRFSentCheck {
    u16 waits;     // consecutive waits so far
    u8 gave_up;    // the chip stopped reporting: do not wait
};
void NRFPROTO_SentCheckReset(struct NRFSentCheck *sent);
int NRFPROTO_SentCheck(struct NRFSentCheck *sent, u16 max_waits);

// ---- Sending -----------------------------------------------------------------------
// Puts the 8-bit sum of bytes 0 .. len-2 into the last byte (the checksum of
// most plain-frame members).
void NRFPROTO_AddSum(u8 *packet, u8 len);
// Sends a payload on the channel the chip is on: STATUS cleared (a MAX_RT
// left set would hold the chip), TX FIFO flushed, the payload written.
void NRFPROTO_Send(const u8 *packet, u8 len);
// RF_CH = `channel`, then NRFPROTO_Send().
void NRFPROTO_SendOn(u8 channel, const u8 *packet, u8 len);
// NRFPROTO_AddSum(), then NRFPROTO_SendOn().
void NRFPROTO_SendSummed(u8 channel, u8 *packet, u8 len);

// ---- Stop -------------------------------------------------------------------------------
// PROTOCMD_DEINIT and PROTOCMD_RESET: stops the protocol timer and resets
// the chip; 1 when the reset reported success, else -1.
int NRFPROTO_Stop(void);
