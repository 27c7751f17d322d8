// nRF24L01 / BK2421 driver and the XN297 air-format emulation on top of it.
#include "protocol/spi/nrf24l01.h"

// Drives the nRF24L01 and the BK2421 through SPI commands and, on top, builds and decodes XN297
// frames in software. For sending, the chip's own address carries the XN297 preamble, while the
// real address, the whitening and the CRC go into the payload. The XN297 settings are static and
// shared by sending and receiving, so XN297_SetTXAddr, which fixes the address length, must run
// before XN297_SetRXAddr and the payload calls.
#define CS_LO() PROTO_CS_LO(NRF24L01)
#define CS_HI() PROTO_CS_HI(NRF24L01)

// Shadow of RF_SETUP, so that bit rate and power are set independently.
static u8 rf_setup;

// ---- Primitives -------------------------------------------------------------

void NRF24L01_Initialize(void)
{
    // Only software state is set; the chip gets the shadow when NRF24L01_SetBitrate or
    // NRF24L01_SetPower next writes it.
    rf_setup = 0x0F;
    XN297_SetScrambledMode(1);
}

u8 NRF24L01_RfSetup(void) { return rf_setup; }

// Returns the status byte, which the chip shifts out while the command byte goes in.
u8 NRF24L01_WriteReg(u8 reg, u8 data)
{
    CS_LO();
    u8 res = PROTOSPI_xfer(NRF24L01_20_WRITE_REG | (reg & 0x1F));
    PROTOSPI_xfer(data);
    CS_HI();
    return res;
}

u8 NRF24L01_WriteRegisterMulti(u8 reg, const u8 *data, u8 length)
{
    CS_LO();
    u8 res = PROTOSPI_xfer(NRF24L01_20_WRITE_REG | (reg & 0x1F));
    for (u8 i = 0; i < length; i++)
        PROTOSPI_xfer(data[i]);
    CS_HI();
    return res;
}

u8 NRF24L01_WritePayload(const u8 *data, u8 length)
{
    CS_LO();
    u8 res = PROTOSPI_xfer(NRF24L01_A0_TX_PAYLOAD);
    for (u8 i = 0; i < length; i++)
        PROTOSPI_xfer(data[i]);
    CS_HI();
    return res;
}

u8 NRF24L01_ReadReg(u8 reg)
{
    CS_LO();
    PROTOSPI_xfer(reg & 0x1F);
    u8 data = PROTOSPI_xfer(0xFF);
    CS_HI();
    return data;
}

u8 NRF24L01_ReadRegisterMulti(u8 reg, u8 *data, u8 length)
{
    CS_LO();
    u8 res = PROTOSPI_xfer(reg & 0x1F);
    for (u8 i = 0; i < length; i++)
        data[i] = PROTOSPI_xfer(0xFF);
    CS_HI();
    return res;
}

u8 NRF24L01_ReadPayload(u8 *data, u8 length)
{
    CS_LO();
    u8 res = PROTOSPI_xfer(NRF24L01_61_RX_PAYLOAD);
    for (u8 i = 0; i < length; i++)
        data[i] = PROTOSPI_xfer(0xFF);
    CS_HI();
    return res;
}

static u8 strobe(u8 cmd)
{
    CS_LO();
    u8 res = PROTOSPI_xfer(cmd);
    CS_HI();
    return res;
}

u8 NRF24L01_FlushTx(void) { return strobe(NRF24L01_E1_FLUSH_TX); }
u8 NRF24L01_FlushRx(void) { return strobe(NRF24L01_E2_FLUSH_RX); }

u8 NRF24L01_GetDynamicPayloadSize(void)
{
    CS_LO();
    PROTOSPI_xfer(NRF24L01_60_R_RX_PL_WID);
    u8 width = PROTOSPI_xfer(0xFF);
    CS_HI();
    if (width > NRF24L01_MAX_PAYLOAD) {
        // No payload is that long: the packet is corrupt and the chip wants
        // its RX FIFO flushed.
        NRF24L01_FlushRx();
        return 0;
    }
    return width;
}

u8 NRF24L01_Activate(u8 code)
{
    CS_LO();
    u8 res = PROTOSPI_xfer(NRF24L01_50_ACTIVATE);
    PROTOSPI_xfer(code);
    CS_HI();
    return res;
}

// Replaces only the two rate bits: bit 1 of bitrate moves to 0x20 and bit 0 to 0x08. From a shadow
// of 0x0F, bitrate 2 gives 0x27, and the power bits stay.
u8 NRF24L01_SetBitrate(u8 bitrate)
{
    // RF_DR_LOW (0x20) and RF_DR_HIGH (0x08) select the rate.
    rf_setup = (u8)((rf_setup & ~0x28) | ((bitrate & 0x02) << 4) | ((bitrate & 0x01) << 3));
    return NRF24L01_WriteReg(NRF24L01_06_RF_SETUP, rf_setup);
}

u8 NRF24L01_SetPower(u8 power)
{
    u8 level;
    if (power <= TXPOWER_1mW)
        level = 0;
    else if (power <= TXPOWER_10mW)
        level = 1;
    else if (power == TXPOWER_30mW)
        level = 2;
    else
        level = 3;
    rf_setup = (u8)((rf_setup & ~0x06) | (level << 1));
    return NRF24L01_WriteReg(NRF24L01_06_RF_SETUP, rf_setup);
}

// CE is not on the SPI bus: the board drives it through its switch
// interface (the multi-module switch when one is fitted).
static void ce_lo(void) { PROTOCOL_SetSwitch(NRF24L01); }

static void ce_hi(void)
{
    unsigned e = (unsigned)SPI_ProtoGetPinConfig(NRF24L01, ENABLED_PIN);
    unsigned c = (unsigned)SPI_ProtoGetPinConfig(NRF24L01, CSN_PIN);
    // The enable bits go into both values, and the CSN bits are flipped in the second: e = 0x80
    // and c = 0x02 give 0x8F and 0x8D.
    SPI_ConfigSwitch(0x0F | e, (c ^ 0x0F) | e);
}

void NRF24L01_SetTxRxMode(enum TXRX_State mode)
{
    if (mode == TX_EN || mode == RX_EN) {
        // CE goes low first so that the chip is idle while its role changes; writing ones to
        // STATUS then clears the three interrupt flags.
        ce_lo();
        NRF24L01_WriteReg(NRF24L01_07_STATUS, (1 << NRF24L01_07_RX_DR) | (1 << NRF24L01_07_TX_DS)
                                                  | (1 << NRF24L01_07_MAX_RT));
        // This switches the chip's own 2-byte CRC on again, so an XN297 protocol has to call
        // XN297_Configure after this function, not before.
        u8 config = (1 << NRF24L01_00_EN_CRC) | (1 << NRF24L01_00_CRCO) | (1 << NRF24L01_00_PWR_UP);
        if (mode == RX_EN)
            config |= 1 << NRF24L01_00_PRIM_RX;
        NRF24L01_WriteReg(NRF24L01_00_CONFIG, config);
        _usleep(130);  // the chip settles from standby into TX / RX
        ce_hi();
    } else {
        NRF24L01_WriteReg(NRF24L01_00_CONFIG, 1 << NRF24L01_00_EN_CRC);  // powered down
        ce_lo();
    }
}

int NRF24L01_Reset(void)
{
    NRF24L01_FlushTx();
    NRF24L01_FlushRx();
    strobe(NRF24L01_FF_NOP);
    NRF24L01_ReadReg(NRF24L01_07_STATUS);
    NRF24L01_SetTxRxMode(TXRX_OFF);
    return 1;
}

// ---- BK2421 probe -------------------------------------------------------------

namespace {
// Holds what differs between the bank 1 setups; shared values are in the bank1_reg arrays. In each
// set reg4_tune is reg4 with bits 0x06 of the first byte set, such as 0xD9 and 0xDF.
struct Bank1Set {
    u8 reg3[4], reg4[4], reg5[4];
    u8 regs6_11;      // bit n: register 6 + n is written (00 00 00 00)
    u8 reg14;         // the 11-byte register 14 is written
    u8 reg4_tune[4];  // register 4 written with this, then with reg4 again
};

constexpr u8 BANK1_ALL = 0x3F, BANK1_NONE = 0x00, BANK1_REG8 = 1 << (8 - 6);

// Indexed by the BK2421_Bank1 value, so the rows must keep the order of that enum.
constexpr Bank1Set bank1_sets[BK2421_BANK1_COUNT] = {
    // BK2421_BANK1_CX10
    {{0x99, 0x00, 0x39, 0x21}, {0xD9, 0x96, 0x82, 0x1B}, {0x24, 0x06, 0x7F, 0xA6}, BANK1_NONE, 0,
     {0xDF, 0x96, 0x82, 0x1B}},
    // BK2421_BANK1_V202
    {{0xF9, 0x00, 0x39, 0x21}, {0xC1, 0x96, 0x9A, 0x1B}, {0x24, 0x06, 0x7F, 0xA6}, BANK1_ALL, 1,
     {0xC7, 0x96, 0x9A, 0x1B}},
    // BK2421_BANK1_HM830
    {{0xF9, 0x00, 0x39, 0x21}, {0xC1, 0x96, 0x9A, 0x1B}, {0x24, 0x06, 0x7F, 0xA6}, BANK1_ALL, 0,
     {0xC7, 0x96, 0x9A, 0x1B}},
    // BK2421_BANK1_ESKY
    {{0xF9, 0x00, 0x39, 0x21}, {0xC1, 0x96, 0x9A, 0x1B}, {0x24, 0x06, 0x7F, 0xA6}, BANK1_NONE, 1,
     {0xC7, 0x96, 0x9A, 0x1B}},
    // BK2421_BANK1_ESKY150
    {{0x99, 0x00, 0x39, 0x21}, {0xD9, 0x96, 0x82, 0x1B}, {0x24, 0x06, 0x7F, 0xA6}, BANK1_REG8, 1,
     {0xDF, 0x96, 0x82, 0x1B}},
    // BK2421_BANK1_FY326
    {{0x99, 0x00, 0x39, 0x41}, {0xD9, 0x96, 0x8A, 0xDB}, {0x24, 0x06, 0x0F, 0xB6}, BANK1_NONE, 0,
     {0xDF, 0x96, 0x8A, 0xDB}},
    // BK2421_BANK1_INAV
    {{0x99, 0x00, 0x39, 0x21}, {0xF9, 0x96, 0x82, 0x1B}, {0x24, 0x06, 0x7F, 0xA6}, BANK1_NONE, 1,
     {0xFF, 0x96, 0x82, 0x1B}},
    // BK2421_BANK1_SYMAX
    {{0x99, 0x00, 0x39, 0x21}, {0xF9, 0x96, 0x82, 0x1B}, {0x24, 0x06, 0x7F, 0xA6}, BANK1_ALL, 1,
     {0xFF, 0x96, 0x82, 0x1B}},
};

constexpr u8 bank1_reg0[4] = {0x40, 0x4B, 0x01, 0xE2};
constexpr u8 bank1_reg1[4] = {0xC0, 0x4B, 0x00, 0x00};
constexpr u8 bank1_reg2[4] = {0xD0, 0xFC, 0x8C, 0x02};
constexpr u8 bank1_reg12[4] = {0x00, 0x12, 0x73, 0x00};
constexpr u8 bank1_reg13[4] = {0x46, 0xB4, 0x80, 0x00};
constexpr u8 bank1_reg14[11] = {0x41, 0x10, 0x04, 0x82, 0x20, 0x08, 0x08, 0xF2, 0x7D, 0xEF, 0xFF};
constexpr u8 bank1_zero[4] = {0, 0, 0, 0};
}  // namespace

// Returns 1 for a BK2421, else 0; a null prefix keeps it silent. Activate toggles the register
// bank, so its two calls must stay paired: leaving between them would send later register writes
// to bank 1.
int NRF24L01_ProbeBK2421(enum BK2421_Bank1 set, const char *prefix)
{
    // The cast turns a negative value into a huge one, so one test covers both ends.
    if ((unsigned)set >= BK2421_BANK1_COUNT)
        set = BK2421_BANK1_CX10;
    const Bank1Set &s = bank1_sets[set];
    NRF24L01_Activate(NRF24L01_ACTIVATE_BANK);
    if (prefix)
        tfp_printf("%sTrying to switch banks\n", prefix);
    // The bank bit reads 1 only if the switch worked; an nRF24L01 has no second bank and leaves it
    // 0.
    int bk2421 = (NRF24L01_ReadReg(NRF24L01_07_STATUS) >> NRF24L01_07_BANK) & 1;
    if (bk2421) {
        if (prefix)
            tfp_printf("%sBK2421 detected\n", prefix);
        NRF24L01_WriteRegisterMulti(0x00, bank1_reg0, 4);
        NRF24L01_WriteRegisterMulti(0x01, bank1_reg1, 4);
        NRF24L01_WriteRegisterMulti(0x02, bank1_reg2, 4);
        NRF24L01_WriteRegisterMulti(0x03, s.reg3, 4);
        NRF24L01_WriteRegisterMulti(0x04, s.reg4, 4);
        NRF24L01_WriteRegisterMulti(0x05, s.reg5, 4);
        for (u8 r = 6; r <= 11; r++)
            if (s.regs6_11 & (1 << (r - 6)))
                NRF24L01_WriteRegisterMulti(r, bank1_zero, 4);
        NRF24L01_WriteRegisterMulti(0x0C, bank1_reg12, 4);
        NRF24L01_WriteRegisterMulti(0x0D, bank1_reg13, 4);
        if (s.reg14)
            NRF24L01_WriteRegisterMulti(0x0E, bank1_reg14, sizeof(bank1_reg14));
        // Register 4 is pulsed: the normal value must follow the tuning value, or the bits 0x06
        // would stay set.
        NRF24L01_WriteRegisterMulti(0x04, s.reg4_tune, 4);
        NRF24L01_WriteRegisterMulti(0x04, s.reg4, 4);
    } else if (prefix) {
        tfp_printf("%snRF24L01 detected\n", prefix);
    }
    NRF24L01_Activate(NRF24L01_ACTIVATE_BANK);
    return bk2421;
}

// ---- Bit utilities ----------------------------------------------------------------

u8 bit_reverse(u8 b)
{
    // Halves, then pairs, then single neighbours are swapped: 0x12 becomes 0x21, then 0x84 and at
    // last 0x48.
    b = (u8)(((b & 0xF0) >> 4) | ((b & 0x0F) << 4));
    b = (u8)(((b & 0xCC) >> 2) | ((b & 0x33) << 2));
    b = (u8)(((b & 0xAA) >> 1) | ((b & 0x55) << 1));
    return b;
}

u16 crc16_update(u16 crc, u8 byte, u8 bits)
{
    // Takes the top bits of byte, highest first, with polynomial 0x1021. The whole byte is mixed
    // in up front, so with a count below 8 the unused low bits must be zero.
    crc = (u16)(crc ^ (byte << 8));
    while (bits--)
        crc = (crc & 0x8000) ? (u16)((crc << 1) ^ 0x1021) : (u16)(crc << 1);
    return crc;
}

// ---- XN297 ------------------------------------------------------------------------

const u8 xn297_scramble[XN297_SCRAMBLE_LEN] = {
    0xE3, 0xB1, 0x4B, 0xEA, 0x85, 0xBC, 0xE5, 0x66, 0x0D, 0xAE, 0x8C, 0x88,
    0x12, 0x69, 0xEE, 0x1F, 0xC7, 0x62, 0x97, 0xD5, 0x0B, 0x79, 0xCA, 0xCC,
    0x1B, 0x5D, 0x19, 0x10, 0x24, 0xD3, 0xDC, 0x3F, 0x8E, 0xC5, 0x2F,
};

// Entry 1 (3-byte address, 1-byte payload) does not fit the relation that
// every entry from 2 up satisfies with its unscrambled twin (see the XN297
// tests); no protocol sends frames of that length, and the value is kept as
// the air format documents it.
const u16 xn297_crc_xorout_scrambled[XN297_XOROUT_LEN] = {
    0x0000, 0x3448, 0x9BA7, 0x8BBB, 0x85E1, 0x3E8C, 0x451E, 0x18E6, 0x6B24, 0xE7AB,
    0x3828, 0x814B, 0xD461, 0xF494, 0x2503, 0x691D, 0xFE8B, 0x9BA7, 0x8B17, 0x2920,
    0x8B5F, 0x61B1, 0xD391, 0x7401, 0x2138, 0x129F, 0xB3A0, 0x2988,
};

// Both tables are indexed by address length - 3 + payload length; a 5-byte address with 8 payload
// bytes uses entry 10.
const u16 xn297_crc_xorout[XN297_XOROUT_LEN] = {
    0x0000, 0x3D5F, 0xA6F1, 0x3A23, 0xAA16, 0x1CAF, 0x62B2, 0xE0EB, 0x0821, 0xBE07,
    0x5F1A, 0xAF15, 0x4F0A, 0xAD24, 0x5E48, 0xED34, 0x068C, 0xF2C9, 0x1852, 0xDF36,
    0x129D, 0xB17C, 0xD5F5, 0x70D7, 0xB798, 0x5133, 0x67DB, 0xD94E,
};

static const u16 xn297_crc_init = 0xB5D2;

static u8 xn297_scramble_enabled = 1;
static int xn297_addr_len = 5;
static u8 xn297_tx_addr[5];
static u8 xn297_rx_addr[5];
static u8 xn297_crc;
// Two-bit packet number, 0..3; only XN297_WriteEnhancedPayload advances it.
static u8 pid;

int XN297_AddrLen(void) { return xn297_addr_len; }
u8 XN297_Pid(void) { return pid; }

static int clamp_addr_len(int len) { return len < 3 ? 3 : len > 5 ? 5 : len; }

void XN297_SetScrambledMode(const u8 mode) { xn297_scramble_enabled = mode ? 1 : 0; }

void XN297_Configure(u8 flags)
{
    // The CRC flag is kept for the software, and both CRC bits are removed for the chip, whose own
    // CRC does not fit the XN297 format: flags 0x0E set xn297_crc to 1 and write 0x02.
    xn297_crc = (flags >> NRF24L01_00_EN_CRC) & 1;
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, flags & ~((1 << NRF24L01_00_EN_CRC) | (1 << NRF24L01_00_CRCO)));
}

void XN297_SetTXAddr(const u8 *addr, int len)
{
    len = clamp_addr_len(len);
    xn297_addr_len = len;
    // The chip's address is the XN297 preamble; with a 3-byte XN297 address
    // the chip's shortest address (3 bytes) cannot hold all of it, and the
    // frame itself starts with the missing 0x55.
    u8 buf[5] = {0x55, 0x0F, 0x71, 0x0C, 0x00};
    // The chip sends the highest address byte first, so the three bytes go out as 0C 71 0F, and
    // the 0x55 from put_address follows.
    if (len == 3) {
        const u8 short_pre[5] = {0x0F, 0x71, 0x0C, 0x00, 0x00};
        memcpy(buf, short_pre, 5);
    }
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, (u8)(len - 2));
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, buf, 5);
    memcpy(xn297_tx_addr, addr, (size_t)len);
}

void XN297_SetRXAddr(const u8 *addr, int len)
{
    len = clamp_addr_len(len);
    u8 buf[5] = {0, 0, 0, 0, 0};
    memcpy(xn297_rx_addr, addr, (size_t)len);
    // A sender whitens the last address byte with table entry 0, so byte i takes entry length - 1
    // - i here; with 5 bytes, byte 4 takes entry 0. The chip then matches the whitened address
    // itself.
    for (int i = 0; i < xn297_addr_len; i++) {
        buf[i] = xn297_rx_addr[i];
        if (xn297_scramble_enabled)
            buf[i] ^= xn297_scramble[xn297_addr_len - i - 1];
    }
    for (int i = xn297_addr_len; i < len; i++)
        buf[i] = addr[i];
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, (u8)(len - 2));
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, buf, 5);
}

// Bytes of the frame before the address: the 0x55 that a 3-byte chip
// address leaves over from the preamble.
static int preamble_len(void) { return xn297_addr_len < 4 ? 1 : 0; }

// Starts a frame in `frame`: the optional 0x55 and the address, last byte
// first, whitened from whitening index `*k` on. Returns the length so far.
static int put_address(u8 *frame, int *k)
{
    int last = 0;
    if (preamble_len())
        frame[last++] = 0x55;
    // The index moves only with whitening on, and then ends at the address length, where the
    // payload carries on.
    for (int i = 0; i < xn297_addr_len; i++) {
        u8 b = xn297_tx_addr[xn297_addr_len - 1 - i];
        if (xn297_scramble_enabled)
            b ^= xn297_scramble[(*k)++];
        frame[last++] = b;
    }
    return last;
}

u8 XN297_WritePayload(const u8 *msg, int len)
{
    // The test below keeps the frame inside the chip's FIFO and both table indexes in range;
    // otherwise 0 is returned and nothing is sent. With a 5-byte address and CRC the longest
    // payload is 25 bytes (5 + 25 + 2 = 32).
    int crc_len = xn297_crc ? 2 : 0;
    if (len < 0 || preamble_len() + xn297_addr_len + len + crc_len > NRF24L01_MAX_PAYLOAD
        || xn297_addr_len + len > XN297_SCRAMBLE_LEN
        || (xn297_crc && xn297_addr_len - 3 + len >= XN297_XOROUT_LEN))
        return 0;
    u8 frame[NRF24L01_MAX_PAYLOAD];
    int k = 0;
    int last = put_address(frame, &k);
    for (int i = 0; i < len; i++) {
        // Payload bits are reversed for the air, address bytes are not.
        u8 b = bit_reverse(msg[i]);
        if (xn297_scramble_enabled)
            b ^= xn297_scramble[xn297_addr_len + i];
        frame[last++] = b;
    }
    if (xn297_crc) {
        // The CRC runs over the bytes as sent, after whitening, and skips the leading 0x55, which
        // belongs to the preamble.
        u16 crc = xn297_crc_init;
        for (int i = preamble_len(); i < last; i++)
            crc = crc16_update(crc, frame[i], 8);
        int idx = xn297_addr_len - 3 + len;
        crc ^= xn297_scramble_enabled ? xn297_crc_xorout_scrambled[idx] : xn297_crc_xorout[idx];
        frame[last++] = (u8)(crc >> 8);
        frame[last++] = (u8)(crc & 0xFF);
    }
    return NRF24L01_WritePayload(frame, (u8)last);
}

// The CRC is added whatever XN297_Configure set, and the caller supplies its final XOR. An unfit
// len returns 0 and leaves pid as it was; with a 5-byte address the limit is 23 bytes.
u8 XN297_WriteEnhancedPayload(const u8 *msg, int len, int noack, u16 crc_xorout)
{
    // Frame: [0x55] address, two control bytes, len - 1 shifted payload
    // bytes, the last byte (2 payload bits + 6 CRC bits), 2 more CRC bytes.
    if (len < 1 || preamble_len() + xn297_addr_len + len + 4 > NRF24L01_MAX_PAYLOAD
        || xn297_addr_len + len + 1 >= XN297_SCRAMBLE_LEN)
        return 0;
    u8 frame[NRF24L01_MAX_PAYLOAD];
    int k = 0;
    int last = put_address(frame, &k);
    auto put = [&](u8 b) {
        if (xn297_scramble_enabled)
            b ^= xn297_scramble[k++];
        frame[last++] = b;
    };
    // Seven length bits, two pid bits and the noack bit make ten, so each payload byte straddles
    // two frame bytes, six bits in one and two in the next. With len 8 and pid 3 this byte is 0x11
    // before whitening.
    put((u8)((len << 1) | (pid >> 1)));
    put((u8)((pid << 7) | ((noack ? 1 : 0) << 6) | (bit_reverse(msg[0]) >> 2)));
    for (int i = 0; i < len - 1; i++)
        put((u8)((bit_reverse(msg[i]) << 6) | (bit_reverse(msg[i + 1]) >> 2)));
    // Two payload bits fill the top; the low six stay zero, because the 2-bit CRC step needs that
    // and CRC bits go there afterwards, unwhitened.
    u8 tail = (u8)(bit_reverse(msg[len - 1]) << 6);
    if (xn297_scramble_enabled)
        tail ^= xn297_scramble[k] & 0xC0;
    frame[last++] = tail;
    u16 crc = xn297_crc_init;
    for (int i = preamble_len(); i < last - 1; i++)
        crc = crc16_update(crc, frame[i], 8);
    crc = crc16_update(crc, frame[last - 1], 2);
    crc ^= crc_xorout;
    // The CRC is spread over 6, 8 and 2 bits: 0xABCD is stored as 0x2A, 0xF3 and 0x40.
    frame[last - 1] |= (u8)(crc >> 10);
    frame[last++] = (u8)((crc >> 2) & 0xFF);
    frame[last++] = (u8)((crc << 6) & 0xFF);
    u8 res = NRF24L01_WritePayload(frame, (u8)last);
    pid = (u8)((pid + 1) % 4);
    return res;
}

static int plain_len_ok(int len)
{
    return len >= 0 && len <= NRF24L01_MAX_PAYLOAD && xn297_addr_len + len <= XN297_SCRAMBLE_LEN;
}

static int enhanced_len_ok(int len)
{
    // Two extra bytes are needed, since the ten control bits push the end of the payload into byte
    // len + 1.
    return len >= 0 && len + 2 <= NRF24L01_MAX_PAYLOAD && xn297_addr_len + len + 2 <= XN297_SCRAMBLE_LEN;
}

int XN297_DecodePayload(u8 *msg, int len)
{
    if (!plain_len_ok(len))
        return 0;
    // Undoes XN297_WritePayload in place. The bits are turned back first, so the whitening byte
    // has to be reversed too. The index starts behind the address, which the chip has already
    // taken off. No CRC is checked.
    for (int i = 0; i < len; i++) {
        msg[i] = bit_reverse(msg[i]);
        if (xn297_scramble_enabled)
            msg[i] ^= bit_reverse(xn297_scramble[i + xn297_addr_len]);
    }
    return 1;
}

u8 XN297_ReadPayload(u8 *msg, int len)
{
    if (!plain_len_ok(len))
        return 0;
    u8 res = NRF24L01_ReadPayload(msg, (u8)len);
    XN297_DecodePayload(msg, len);
    return res;
}

// Returns the length field of the packet, which len does not limit, so the caller has to compare
// the two. The frame must hold len + 2 bytes.
u8 XN297_DecodeEnhancedPayload(const u8 *frame, u8 *msg, int len)
{
    if (!enhanced_len_ok(len))
        return 0;
    const u8 *s = xn297_scramble;
    const int a = xn297_addr_len;
    u8 length = frame[0];
    if (xn297_scramble_enabled)
        length ^= s[a];
    length >>= 1;
    for (int i = 0; i < len; i++) {
        // Joins the low six bits of one byte with the top two of the next, which drops the pid and
        // noack bits; the whitening is cut the same way.
        msg[i] = bit_reverse((u8)((frame[i + 1] << 2) | (frame[i + 2] >> 6)));
        if (xn297_scramble_enabled)
            msg[i] ^= bit_reverse((u8)((s[a + i + 1] << 2) | (s[a + i + 2] >> 6)));
    }
    return length;
}

u8 XN297_ReadEnhancedPayload(u8 *msg, int len)
{
    if (!enhanced_len_ok(len))
        return 0;
    u8 frame[NRF24L01_MAX_PAYLOAD];
    NRF24L01_ReadPayload(frame, (u8)(len + 2));
    return XN297_DecodeEnhancedPayload(frame, msg, len);
}
