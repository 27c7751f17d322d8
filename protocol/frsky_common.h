// Shared pieces of the three FrSky protocols on the CC2500: the transmitter
// ID, the two CRC-8 forms and the FrSky X CRC, and the common register block
// of the chip set-up.
#pragma once

#include "common.h"

// The 32-bit value from the board's serial number and the model's fixed ID
// (LFSR seeded 0x7649ECA9, the 12 serial bytes, the fixed ID's four bytes
// least significant first, then one step with 0). The protocols cut their
// ID from its low bits.
u32 FRSKY_DeriveId(void);

// MSB-first CRC-8 with the polynomial 0x07, starting at `init`.
u8 FRSKY_Crc8(u8 init, const u8 *data, int len);
// The reflected form: the bit-reversed `init`, then LSB first, XORing 0x83
// after every shift that drops a 1; the result is not reflected back.
u8 FRSKY_Crc8Le(u8 init, const u8 *data, int len);
// FrSky X: 16 bits from 0, crc = T[(crc >> 8) ^ byte] ^ (crc << 8) with T the
// table of the reflected CCITT polynomial 0x8408.
u16 FRSKYX_Crc(const u8 *data, int len);

// The registers every FrSky set-up writes after its own table, in this
// order; `agcctrl2` is 0x43 except for two-way outside binding (0x03).
void FRSKY_WriteCommonRegs(u8 agcctrl2);
