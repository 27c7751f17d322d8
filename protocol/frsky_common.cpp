// Shared pieces of the FrSky protocols: ID, CRCs, common registers.
#include "protocol/frsky_common.h"

#include <array>

#include "protocol/spi/cc2500.h"

// Derives the transmitter ID, computes the protocols' checksums and writes the register values
// they share. The functions keep no state between calls; the only shared data is a constant table
// built at compile time. A protocol's set-up calls the ID and register functions, and its packet
// code calls the checksums.
u32 FRSKY_DeriveId(void)
{
    u32 lfsr = 0x7649ECA9;
    u8 var[12];
    MCU_SerialNumber(var, 12);
    for (int i = 0; i < 12; i++)
        rand32_r(&lfsr, var[i]);
    for (int i = 0; i < 4; i++)
        rand32_r(&lfsr, (u8)(Model.fixed_id >> (8 * i)));
    return rand32_r(&lfsr, 0);
}

u8 FRSKY_Crc8(u8 init, const u8 *data, int len)
{
    u8 crc = init;
    for (int i = 0; i < len; i++) {
        crc ^= data[i];
        for (int b = 0; b < 8; b++)
            crc = (crc & 0x80) ? (u8)((crc << 1) ^ 0x07) : (u8)(crc << 1);
    }
    return crc;
}

static u8 bit_reverse8(u8 v)
{
    u8 r = 0;
    for (int i = 0; i < 8; i++)
        if (v & (1 << i))
            r |= (u8)(0x80 >> i);
    return r;
}

u8 FRSKY_Crc8Le(u8 init, const u8 *data, int len)
{
    // Only the start value is reversed, 0x6B becoming 0xD6; data bytes go in as they are. With no
    // data the reversed start value is returned.
    u8 crc = bit_reverse8(init);
    for (int i = 0; i < len; i++) {
        crc ^= data[i];
        for (int b = 0; b < 8; b++) {
            // The low bit must be saved before the shift discards it.
            u8 dropped = crc & 0x01;
            crc >>= 1;
            if (dropped)
                crc ^= 0x83;
        }
    }
    return crc;
}

static constexpr std::array<u16, 256> make_ccitt_reflected_table()
{
    std::array<u16, 256> t{};
    for (int i = 0; i < 256; i++) {
        u16 c = (u16)i;
        for (int b = 0; b < 8; b++)
            c = (c & 1) ? (u16)((c >> 1) ^ 0x8408) : (u16)(c >> 1);
        t[i] = c;
    }
    return t;
}
static constexpr std::array<u16, 256> crc_table = make_ccitt_reflected_table();
static_assert(crc_table[1] == 0x1189 && crc_table[2] == 0x2312 && crc_table[3] == 0x329B);

// Combines a table made for low-bit-first use with a high-byte-first update, so a stock CCITT
// routine gives other results. make_samples in the FrSky X code repeats this step, and its packets
// are rejected if the two differ.
u16 FRSKYX_Crc(const u8 *data, int len)
{
    u16 crc = 0;
    for (int i = 0; i < len; i++)
        crc = (u16)(crc_table[((crc >> 8) ^ data[i]) & 0xFF] ^ (crc << 8));
    return crc;
}

// Ends by setting the address register to 0, so a protocol that needs its own address must write
// it after this call.
void FRSKY_WriteCommonRegs(u8 agcctrl2)
{
    const u8 regs[][2] = {
        {CC2500_19_FOCCFG, 0x16},   {CC2500_1A_BSCFG, 0x6C},    {CC2500_1B_AGCCTRL2, agcctrl2},
        {CC2500_1C_AGCCTRL1, 0x40}, {CC2500_1D_AGCCTRL0, 0x91}, {CC2500_21_FREND1, 0x56},
        {CC2500_22_FREND0, 0x10},   {CC2500_23_FSCAL3, 0xA9},   {CC2500_24_FSCAL2, 0x0A},
        {CC2500_25_FSCAL1, 0x00},   {CC2500_26_FSCAL0, 0x11},   {CC2500_29_FSTEST, 0x59},
        {CC2500_2C_TEST2, 0x88},    {CC2500_2D_TEST1, 0x31},    {CC2500_2E_TEST0, 0x0B},
        {CC2500_03_FIFOTHR, 0x07},  {CC2500_09_ADDR, 0x00},
    };
    for (unsigned i = 0; i < NUM_ELEMS(regs); i++)
        CC2500_WriteReg(regs[i][0], regs[i][1]);
}
