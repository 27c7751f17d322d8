// nRF24L01 driver (also drives the register-compatible BK2421): register,
// payload and mode access as byte transfers on the protocol SPI bus, the
// chip probe that tells the two apart, and a software emulation of the
// XN297 air format (bit order, whitening, CRC with a length-dependent final
// XOR) built inside nRF24L01 payloads.
//
// Every primitive is one chip-select transaction and returns the STATUS
// byte the chip clocks out with the command, unless stated otherwise.
#pragma once

#include "common.h"
#include "protocol/interface.h"

enum NRF24L01_Reg {
    NRF24L01_00_CONFIG = 0x00,
    NRF24L01_01_EN_AA = 0x01,
    NRF24L01_02_EN_RXADDR = 0x02,
    NRF24L01_03_SETUP_AW = 0x03,
    NRF24L01_04_SETUP_RETR = 0x04,
    NRF24L01_05_RF_CH = 0x05,
    NRF24L01_06_RF_SETUP = 0x06,
    NRF24L01_07_STATUS = 0x07,
    NRF24L01_08_OBSERVE_TX = 0x08,
    NRF24L01_09_CD = 0x09,
    NRF24L01_0A_RX_ADDR_P0 = 0x0A,
    NRF24L01_0B_RX_ADDR_P1 = 0x0B,
    NRF24L01_0C_RX_ADDR_P2 = 0x0C,
    NRF24L01_0D_RX_ADDR_P3 = 0x0D,
    NRF24L01_0E_RX_ADDR_P4 = 0x0E,
    NRF24L01_0F_RX_ADDR_P5 = 0x0F,
    NRF24L01_10_TX_ADDR = 0x10,
    NRF24L01_11_RX_PW_P0 = 0x11,
    NRF24L01_12_RX_PW_P1 = 0x12,
    NRF24L01_13_RX_PW_P2 = 0x13,
    NRF24L01_14_RX_PW_P3 = 0x14,
    NRF24L01_15_RX_PW_P4 = 0x15,
    NRF24L01_16_RX_PW_P5 = 0x16,
    NRF24L01_17_FIFO_STATUS = 0x17,
    NRF24L01_1C_DYNPD = 0x1C,
    NRF24L01_1D_FEATURE = 0x1D,
};

// Commands (the first byte of a transaction that is not a register access).
enum NRF24L01_Cmd {
    NRF24L01_20_WRITE_REG = 0x20,     // | register
    NRF24L01_61_RX_PAYLOAD = 0x61,
    NRF24L01_A0_TX_PAYLOAD = 0xA0,
    NRF24L01_A8_W_ACK_PAYLOAD = 0xA8, // | pipe
    NRF24L01_B0_TX_PYLD_NOACK = 0xB0,
    NRF24L01_E1_FLUSH_TX = 0xE1,
    NRF24L01_E2_FLUSH_RX = 0xE2,
    NRF24L01_E3_REUSE_TX_PL = 0xE3,
    NRF24L01_50_ACTIVATE = 0x50,
    NRF24L01_60_R_RX_PL_WID = 0x60,
    NRF24L01_FF_NOP = 0xFF,
};

// Bit numbers.
enum {
    // CONFIG
    NRF24L01_00_MASK_RX_DR = 6,
    NRF24L01_00_MASK_TX_DS = 5,
    NRF24L01_00_MASK_MAX_RT = 4,
    NRF24L01_00_EN_CRC = 3,
    NRF24L01_00_CRCO = 2,
    NRF24L01_00_PWR_UP = 1,
    NRF24L01_00_PRIM_RX = 0,
    // RF_SETUP
    NRF24L01_06_RF_DR_LOW = 5,
    NRF24L01_06_RF_DR_HIGH = 3,
    NRF24L01_06_RF_PWR_HIGH = 2,
    NRF24L01_06_RF_PWR_LOW = 1,
    // STATUS (bit 7 reads 1 while a BK2421 has register bank 1 selected)
    NRF24L01_07_BANK = 7,
    NRF24L01_07_RX_DR = 6,
    NRF24L01_07_TX_DS = 5,
    NRF24L01_07_MAX_RT = 4,
    NRF24L01_07_TX_FULL = 0,
    // FIFO_STATUS
    NRF24L01_17_TX_REUSE = 6,
    NRF24L01_17_TX_FULL = 5,
    NRF24L01_17_TX_EMPTY = 4,
    NRF24L01_17_RX_FULL = 1,
    NRF24L01_17_RX_EMPTY = 0,
    // FEATURE
    NRF24L01_1D_EN_DPL = 2,
    NRF24L01_1D_EN_ACK_PAY = 1,
    NRF24L01_1D_EN_DYN_ACK = 0,
};

// Bit rates (argument of NRF24L01_SetBitrate).
enum NRF24L01_Bitrate {
    NRF24L01_BR_1M = 0,
    NRF24L01_BR_2M = 1,
    NRF24L01_BR_250K = 2,
    NRF24L01_BR_RSVD = 3,
};

// Codes of NRF24L01_Activate.
enum {
    NRF24L01_ACTIVATE_FEATURES = 0x73,  // unlocks / locks FEATURE, DYNPD
    NRF24L01_ACTIVATE_BANK = 0x53,      // BK2421: toggles register bank 0 / 1
};

// The largest payload the chip carries (also the largest XN297 frame).
#define NRF24L01_MAX_PAYLOAD 32

// Resets the driver state: RF_SETUP shadow 0x0F, XN297 whitening on. No bus
// traffic.
void NRF24L01_Initialize(void);
u8 NRF24L01_WriteReg(u8 reg, u8 data);
u8 NRF24L01_WriteRegisterMulti(u8 reg, const u8 *data, u8 length);
u8 NRF24L01_WritePayload(const u8 *data, u8 length);
// Returns the register's value (the byte clocked in after the address).
u8 NRF24L01_ReadReg(u8 reg);
// Reads `length` register bytes into `data` (multi-byte address registers).
u8 NRF24L01_ReadRegisterMulti(u8 reg, u8 *data, u8 length);
u8 NRF24L01_ReadPayload(u8 *data, u8 length);
u8 NRF24L01_FlushTx(void);
u8 NRF24L01_FlushRx(void);
// Width of the received payload when dynamic payloads are on. A width above
// 32 is a corrupt packet: as the chip's data sheet asks, the RX FIFO is
// flushed and 0 is returned, so callers drop the packet. (On the echo bus
// the width reads 0xFF, so this always answers 0 there.)
u8 NRF24L01_GetDynamicPayloadSize(void);
u8 NRF24L01_Activate(u8 code);
// Bit rate and power only touch their own bits of the RF_SETUP shadow.
u8 NRF24L01_SetBitrate(u8 bitrate);
// Model power 0..7 (enum TxPower) to the chip's four levels: 0..2 -> 0,
// 3..4 -> 1, 5 -> 2, 6..7 -> 3 (above 7 counts as 7).
u8 NRF24L01_SetPower(u8 power);
// TX: CE low, STATUS = 0x70, CONFIG = 0x0E, 130 us, CE high. RX: the same
// with CONFIG = 0x0F. Off: CONFIG = 0x08, CE low. CE is driven through the
// board's switch interface.
void NRF24L01_SetTxRxMode(enum TXRX_State mode);
// Flush TX, flush RX, NOP, read STATUS, mode off. Always reports 1: the chip
// is not checked.
int NRF24L01_Reset(void);
// The shadow of RF_SETUP (tests, and protocols that print it).
u8 NRF24L01_RfSetup(void);

// ---- BK2421 probe ---------------------------------------------------------
// The bank-1 register values a protocol writes when the chip turns out to be
// a BK2421. The sets differ per protocol (named after a member):
enum BK2421_Bank1 {
    // ASSAN, Bayang, CG023, CX10, DM002, FQ777, GW008, H8-3D, HonTai, MJXq,
    // MT99XX, Q303, YD717 (and TESTRF)
    BK2421_BANK1_CX10 = 0,
    // BlueFly, CFlie, H377, HiSky, SLT, V202
    BK2421_BANK1_V202,
    BK2421_BANK1_HM830,
    BK2421_BANK1_ESKY,     // ESky, KN
    BK2421_BANK1_ESKY150,
    BK2421_BANK1_FY326,
    BK2421_BANK1_INAV,
    BK2421_BANK1_SYMAX,
    BK2421_BANK1_COUNT,
};
// Ends every nRF24L01 protocol's chip set-up: switches to register bank 1
// (Activate 0x53), reads STATUS and, when its bit 7 says bank 1 answered (a
// BK2421), writes the bank-1 registers of `set`; then switches back. With
// `prefix` non-null it prints "Trying to switch banks\n" and
// "BK2421 detected\n" or "nRF24L01 detected\n", each led by `prefix` ("" for
// most protocols); a null prefix prints nothing. Returns 1 for a BK2421.
// On the echo bus STATUS reads 0xFF: the BK2421 branch is taken.
int NRF24L01_ProbeBK2421(enum BK2421_Bank1 set, const char *prefix);

// ---- XN297 emulation --------------------------------------------------------
// The nRF24L01's own address is set to the XN297 preamble and its CRC off;
// the XN297 address, payload and CRC all travel in the nRF24L01 payload.
// Lengths are refused (nothing sent or read, 0 returned) where the whitening
// sequence (35 bytes), the final-XOR tables (28 entries) or the 32-byte
// frame cannot cover them; the XN297 address length is clamped to 3..5.

// Whitening on (nonzero) or off for every XN297 frame written or read.
void XN297_SetScrambledMode(const u8 mode);
// Software CRC on when `flags` has EN_CRC (bit 3); CONFIG = flags with the
// chip's own CRC bits (EN_CRC, CRCO) cleared.
void XN297_Configure(u8 flags);
// The address frames are sent to (length 3..5). Sets SETUP_AW and TX_ADDR
// to the XN297 preamble; must come before XN297_SetRXAddr.
void XN297_SetTXAddr(const u8 *addr, int len);
// The address the chip receives on: RX_ADDR_P0 holds the (whitened) XN297
// address, since the chip matches the preamble-less frame.
void XN297_SetRXAddr(const u8 *addr, int len);
// Sends `msg` as a plain XN297 frame: at most 32 - address - CRC bytes
// (fewer with a 3-byte address, which needs a leading 0x55).
u8 XN297_WritePayload(const u8 *msg, int len);
// Sends an enhanced-mode frame: a 9-bit packet control field (length, the
// 2-bit packet id, no-ack) before the payload, everything after the address
// shifted by two bits, and the CRC XORed with `crc_xorout`. 1..(28 - address
// length) bytes (one fewer with a 3-byte address). The packet id counts on
// by one per frame sent, wrapping from 3 to 0.
u8 XN297_WriteEnhancedPayload(const u8 *msg, int len, int noack, u16 crc_xorout);
// Reads `len` bytes of a received plain frame and decodes them in place
// (bit order and whitening; no CRC check). At most 35 - address length and
// 32 bytes.
u8 XN297_ReadPayload(u8 *msg, int len);
// Reads a received enhanced frame (len + 2 bytes) and decodes `len` payload
// bytes into `msg`; returns the frame's length field. The length field is
// what the air said: a caller checks it against what it expects and never
// uses it as a copy size. `len` at most 33 - address length and 30.
u8 XN297_ReadEnhancedPayload(u8 *msg, int len);
// The decoding halves of the two reads, for bytes already read: the plain
// payload in place (1 done, 0 length refused), and an enhanced frame of
// len + 2 bytes as the chip delivers it (control field first) into `msg`,
// returning the length field (0 when refused).
int XN297_DecodePayload(u8 *msg, int len);
u8 XN297_DecodeEnhancedPayload(const u8 *frame, u8 *msg, int len);

// The XN297 address length in use (3..5) and the enhanced-frame packet id
// (0..3), for tests and protocols that print them.
int XN297_AddrLen(void);
u8 XN297_Pid(void);

// The XN297 constants: the whitening sequence and the final CRC XOR values,
// indexed by address length + payload length - 3.
#define XN297_SCRAMBLE_LEN 35
#define XN297_XOROUT_LEN 28
extern const u8 xn297_scramble[XN297_SCRAMBLE_LEN];
extern const u16 xn297_crc_xorout_scrambled[XN297_XOROUT_LEN];
extern const u16 xn297_crc_xorout[XN297_XOROUT_LEN];

// ---- Bit utilities ------------------------------------------------------------
// Mirrors the eight bits of a byte.
u8 bit_reverse(u8 b);
// CRC-16/CCITT (polynomial 0x1021, most significant bit first) over the top
// `bits` bits of `byte`.
u16 crc16_update(u16 crc, u8 byte, u8 bits);
