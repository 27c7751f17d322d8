// The nRF24L01 driver and its XN297 layer, checked on the bytes they put on
// the emulated (echoing) SPI bus as the board's SPI log records them. XN297
// frames are compared with bytes worked out by hand from the air format
// (address last byte first, payload bit-reversed, whitening, CRC 0x1021 from
// 0xB5D2 with the length-indexed final XOR), and the decoders are checked
// against what the writers put on the air.
#include <gtest/gtest.h>

#include <functional>

#include "common.h"
#include "protocol/interface.h"
#include "emu_clock.h"
#include "protocol/spi/nrf24l01.h"
#include "radio.h"
#include "spi_log.h"
#include "test_support.h"

using Bytes = std::vector<u8>;

namespace {

class Nrf : public ::testing::Test {
protected:
    void SetUp() override
    {
        TEST_ResetFirmware();
        NRF24L01_Initialize();
    }
    SpiLogCapture log;
    // All NRF24L01 transactions since the last call; switch settings (the
    // CE line) as {0x5E, hi, lo} when `with_switch`.
    std::vector<Bytes> Frames(bool with_switch = false)
    {
        std::vector<Bytes> f;
        for (auto &t : log.Take(with_switch)) {
            if (t.chip == "SWITCH") {
                f.push_back({0x5E, t.bytes[0], t.bytes[1]});
                continue;
            }
            EXPECT_EQ(t.chip, "NRF24L01");
            f.push_back(t.bytes);
        }
        return f;
    }
    // The payload of the one TX_PAYLOAD transaction since the last call.
    Bytes Sent()
    {
        auto f = Frames();
        EXPECT_EQ(f.size(), 1u);
        if (f.size() != 1 || f[0].empty() || f[0][0] != 0xA0)
            return {};
        return Bytes(f[0].begin() + 1, f[0].end());
    }
};

}  // namespace

TEST_F(Nrf, PrimitivesAndTheirBusTraffic)
{
    const u8 addr[5] = {1, 2, 3, 4, 5};
    u8 buf[3] = {0, 0, 0};
    struct Case {
        const char *what;
        std::function<int()> op;
        std::vector<Bytes> traffic;
        int result;  // on the echo bus: the first byte sent, or the 0xFF read
    } cases[] = {
        {"WriteReg", [] { return NRF24L01_WriteReg(NRF24L01_05_RF_CH, 0x42); }, {{0x25, 0x42}}, 0x25},
        {"WriteReg masks the register", [] { return NRF24L01_WriteReg(0x3F, 1); }, {{0x3F, 0x01}}, 0x3F},
        {"WriteRegisterMulti", [&] { return NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, addr, 5); },
         {{0x30, 1, 2, 3, 4, 5}}, 0x30},
        {"WritePayload", [&] { return NRF24L01_WritePayload(addr, 3); }, {{0xA0, 1, 2, 3}}, 0xA0},
        {"ReadReg", [] { return NRF24L01_ReadReg(NRF24L01_07_STATUS); }, {{0x07, 0xFF}}, 0xFF},
        {"ReadReg masks the register", [] { return NRF24L01_ReadReg(0xE7); }, {{0x07, 0xFF}}, 0xFF},
        {"ReadPayload", [&] { return NRF24L01_ReadPayload(buf, 3); }, {{0x61, 0xFF, 0xFF, 0xFF}}, 0x61},
        {"ReadRegisterMulti", [&] { return NRF24L01_ReadRegisterMulti(NRF24L01_0A_RX_ADDR_P0, buf, 2); },
         {{0x0A, 0xFF, 0xFF}}, 0x0A},
        {"FlushTx", [] { return NRF24L01_FlushTx(); }, {{0xE1}}, 0xE1},
        {"FlushRx", [] { return NRF24L01_FlushRx(); }, {{0xE2}}, 0xE2},
        {"Activate", [] { return NRF24L01_Activate(NRF24L01_ACTIVATE_FEATURES); }, {{0x50, 0x73}}, 0x50},
        // A width above 32 (0xFF here) is a corrupt packet: RX is flushed
        // and the packet ignored.
        {"GetDynamicPayloadSize", [] { return NRF24L01_GetDynamicPayloadSize(); }, {{0x60, 0xFF}, {0xE2}}, 0},
        {"Reset", [] { return NRF24L01_Reset(); }, {{0xE1}, {0xE2}, {0xFF}, {0x07, 0xFF}, {0x20, 0x08}}, 1},
    };
    for (auto &c : cases) {
        EXPECT_EQ(c.op(), c.result) << c.what;
        EXPECT_EQ(Frames(), c.traffic) << c.what;
    }
    EXPECT_EQ(Bytes(buf, buf + 3), (Bytes{0xFF, 0xFF, 0xFF}));  // the reads stored what came back
}

TEST_F(Nrf, BitRateAndPowerShareTheRfSetupShadow)
{
    struct Case {
        u8 rate;
        u8 rf_setup;
    } rates[] = {{NRF24L01_BR_250K, 0x27}, {NRF24L01_BR_1M, 0x07}, {NRF24L01_BR_2M, 0x0F}, {NRF24L01_BR_RSVD, 0x2F}};
    for (auto &c : rates) {
        NRF24L01_Initialize();
        NRF24L01_SetBitrate(c.rate);
        EXPECT_EQ(Frames(), (std::vector<Bytes>{{0x26, c.rf_setup}})) << int(c.rate);
    }
    // Model power 0..7 onto the chip's four levels (bits 1..2); above 7 as 7.
    const u8 level[10] = {0, 0, 0, 1, 1, 2, 3, 3, 3, 3};
    for (u8 p = 0; p < 10; p++) {
        NRF24L01_Initialize();
        NRF24L01_SetPower(p);
        EXPECT_EQ(Frames(), (std::vector<Bytes>{{0x26, (u8)(0x09 | (level[p] << 1))}})) << int(p);
    }
    NRF24L01_Initialize();
    NRF24L01_SetPower(5);
    EXPECT_EQ(Frames(), (std::vector<Bytes>{{0x26, 0x0D}}));
    // Each keeps the other's bits.
    NRF24L01_SetBitrate(NRF24L01_BR_250K);
    NRF24L01_SetPower(TXPOWER_100uW);
    NRF24L01_SetBitrate(NRF24L01_BR_2M);
    EXPECT_EQ(Frames(), (std::vector<Bytes>{{0x26, 0x25}, {0x26, 0x21}, {0x26, 0x09}}));
    EXPECT_EQ(NRF24L01_RfSetup(), 0x09);
}

TEST_F(Nrf, ModeSwitchingDrivesCeThroughTheSwitch)
{
    // CE high is SPI_ConfigSwitch(0x0F | e, (c ^ 0x0F) | e) with the board's
    // pin settings (0 on the emulated board); CE low goes through the
    // multi-module switch, which drives nothing while none is fitted.
    NRF24L01_SetTxRxMode(TX_EN);
    EXPECT_EQ(Frames(true), (std::vector<Bytes>{{0x27, 0x70}, {0x20, 0x0E}, {0x5E, 0x0F, 0x0F}}));
    NRF24L01_SetTxRxMode(RX_EN);
    EXPECT_EQ(Frames(true), (std::vector<Bytes>{{0x27, 0x70}, {0x20, 0x0F}, {0x5E, 0x0F, 0x0F}}));
    NRF24L01_SetTxRxMode(TXRX_OFF);
    EXPECT_EQ(Frames(true), (std::vector<Bytes>{{0x20, 0x08}}));

    Transmitter.module_enable[MULTIMOD].port = 0xCCCCCCCC;
    NRF24L01_SetTxRxMode(TX_EN);
    EXPECT_EQ(Frames(true),
              (std::vector<Bytes>{{0x5E, 0x0F, 0x0F}, {0x27, 0x70}, {0x20, 0x0E}, {0x5E, 0x0F, 0x0F}}));
    NRF24L01_SetTxRxMode(TXRX_OFF);
    EXPECT_EQ(Frames(true), (std::vector<Bytes>{{0x20, 0x08}, {0x5E, 0x0F, 0x0F}}));
}

TEST_F(Nrf, Bk2421ProbeWritesTheBankOneSetOfEachProtocolFamily)
{
    // STATUS reads 0xFF on the echo bus, so every probe finds a BK2421.
    const Bytes r0 = {0x20, 0x40, 0x4B, 0x01, 0xE2}, r1 = {0x21, 0xC0, 0x4B, 0x00, 0x00},
                r2 = {0x22, 0xD0, 0xFC, 0x8C, 0x02}, r12 = {0x2C, 0x00, 0x12, 0x73, 0x00},
                r13 = {0x2D, 0x46, 0xB4, 0x80, 0x00},
                r14 = {0x2E, 0x41, 0x10, 0x04, 0x82, 0x20, 0x08, 0x08, 0xF2, 0x7D, 0xEF, 0xFF};
    auto zero = [](u8 reg) { return Bytes{(u8)(0x20 | reg), 0, 0, 0, 0}; };
    auto with = [](u8 reg, Bytes v) {
        v.insert(v.begin(), (u8)(0x20 | reg));
        return v;
    };
    struct Case {
        BK2421_Bank1 set;
        Bytes r3, r4, r5;
        std::vector<u8> zeros;  // registers of 6..11 written with 0
        bool r14;
        Bytes r4_tune;
    } cases[] = {
        {BK2421_BANK1_CX10, {0x99, 0x00, 0x39, 0x21}, {0xD9, 0x96, 0x82, 0x1B}, {0x24, 0x06, 0x7F, 0xA6}, {}, false,
         {0xDF, 0x96, 0x82, 0x1B}},
        {BK2421_BANK1_V202, {0xF9, 0x00, 0x39, 0x21}, {0xC1, 0x96, 0x9A, 0x1B}, {0x24, 0x06, 0x7F, 0xA6},
         {6, 7, 8, 9, 10, 11}, true, {0xC7, 0x96, 0x9A, 0x1B}},
        {BK2421_BANK1_HM830, {0xF9, 0x00, 0x39, 0x21}, {0xC1, 0x96, 0x9A, 0x1B}, {0x24, 0x06, 0x7F, 0xA6},
         {6, 7, 8, 9, 10, 11}, false, {0xC7, 0x96, 0x9A, 0x1B}},
        {BK2421_BANK1_ESKY, {0xF9, 0x00, 0x39, 0x21}, {0xC1, 0x96, 0x9A, 0x1B}, {0x24, 0x06, 0x7F, 0xA6}, {}, true,
         {0xC7, 0x96, 0x9A, 0x1B}},
        {BK2421_BANK1_ESKY150, {0x99, 0x00, 0x39, 0x21}, {0xD9, 0x96, 0x82, 0x1B}, {0x24, 0x06, 0x7F, 0xA6}, {8},
         true, {0xDF, 0x96, 0x82, 0x1B}},
        {BK2421_BANK1_FY326, {0x99, 0x00, 0x39, 0x41}, {0xD9, 0x96, 0x8A, 0xDB}, {0x24, 0x06, 0x0F, 0xB6}, {},
         false, {0xDF, 0x96, 0x8A, 0xDB}},
        {BK2421_BANK1_INAV, {0x99, 0x00, 0x39, 0x21}, {0xF9, 0x96, 0x82, 0x1B}, {0x24, 0x06, 0x7F, 0xA6}, {}, true,
         {0xFF, 0x96, 0x82, 0x1B}},
        {BK2421_BANK1_SYMAX, {0x99, 0x00, 0x39, 0x21}, {0xF9, 0x96, 0x82, 0x1B}, {0x24, 0x06, 0x7F, 0xA6},
         {6, 7, 8, 9, 10, 11}, true, {0xFF, 0x96, 0x82, 0x1B}},
    };
    for (auto &c : cases) {
        std::vector<Bytes> want = {{0x50, 0x53}, {0x07, 0xFF}, r0, r1, r2, with(3, c.r3), with(4, c.r4), with(5, c.r5)};
        for (u8 z : c.zeros)
            want.push_back(zero(z));
        want.push_back(r12);
        want.push_back(r13);
        if (c.r14)
            want.push_back(r14);
        want.push_back(with(4, c.r4_tune));
        want.push_back(with(4, c.r4));
        want.push_back({0x50, 0x53});
        EXPECT_EQ(NRF24L01_ProbeBK2421(c.set, nullptr), 1) << c.set;
        EXPECT_EQ(Frames(), want) << c.set;
    }

    // The console messages, with the prefix H377 uses, or none at all.
    testing::internal::CaptureStdout();
    NRF24L01_ProbeBK2421(BK2421_BANK1_V202, "");
    NRF24L01_ProbeBK2421(BK2421_BANK1_V202, "=>H377 : ");
    NRF24L01_ProbeBK2421(BK2421_BANK1_CX10, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Trying to switch banks\nBK2421 detected\n"
              "=>H377 : Trying to switch banks\n=>H377 : BK2421 detected\n");
}

// ---- XN297 --------------------------------------------------------------------

TEST_F(Nrf, Xn297AddressesAndConfiguration)
{
    const u8 a[5] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4};
    // Below 3 counts as 3: the chip's 3-byte address holds the preamble
    // shifted by one byte; frames then lead with the 0x55.
    XN297_SetTXAddr(a, 2);
    EXPECT_EQ(XN297_AddrLen(), 3);
    EXPECT_EQ(Frames(), (std::vector<Bytes>{{0x23, 0x01}, {0x30, 0x0F, 0x71, 0x0C, 0x00, 0x00}}));
    XN297_SetTXAddr(a, 4);
    EXPECT_EQ(Frames(), (std::vector<Bytes>{{0x23, 0x02}, {0x30, 0x55, 0x0F, 0x71, 0x0C, 0x00}}));
    XN297_SetTXAddr(a, 9);  // above 5 counts as 5
    EXPECT_EQ(XN297_AddrLen(), 5);
    EXPECT_EQ(Frames(), (std::vector<Bytes>{{0x23, 0x03}, {0x30, 0x55, 0x0F, 0x71, 0x0C, 0x00}}));

    // The receive address is matched whitened: byte i XOR scramble[4 - i].
    const u8 r[5] = {0x11, 0x22, 0x33, 0x44, 0x55};
    XN297_SetRXAddr(r, 5);
    EXPECT_EQ(Frames(), (std::vector<Bytes>{{0x23, 0x03},
                                            {0x2A, 0x11 ^ 0x85, 0x22 ^ 0xEA, 0x33 ^ 0x4B, 0x44 ^ 0xB1, 0x55 ^ 0xE3}}));
    XN297_SetScrambledMode(0);
    XN297_SetRXAddr(r, 5);
    EXPECT_EQ(Frames(), (std::vector<Bytes>{{0x23, 0x03}, {0x2A, 0x11, 0x22, 0x33, 0x44, 0x55}}));
    // A 3-byte address fills the register's first three bytes.
    XN297_SetTXAddr(a, 3);
    Frames();
    XN297_SetRXAddr(r, 3);
    EXPECT_EQ(Frames(), (std::vector<Bytes>{{0x23, 0x01}, {0x2A, 0x11, 0x22, 0x33, 0x00, 0x00}}));

    // The chip's own CRC bits are cleared; the software CRC follows EN_CRC.
    XN297_Configure(0x0E);
    EXPECT_EQ(Frames(), (std::vector<Bytes>{{0x20, 0x02}}));
    XN297_Configure(0x0F);
    EXPECT_EQ(Frames(), (std::vector<Bytes>{{0x20, 0x03}}));
}

TEST_F(Nrf, Xn297PlainFramesWorkedOutByHand)
{
    const u8 addr5[5] = {0x11, 0x22, 0x33, 0x44, 0x55}, addr4[4] = {0xA1, 0xB2, 0xC3, 0xD4},
             addr3[3] = {0xA1, 0xB2, 0xC3};
    const u8 a[5] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4};
    struct Case {
        const char *what;
        const u8 *addr;
        int addr_len;
        u8 scramble, crc;
        Bytes msg;
        Bytes frame;
    } cases[] = {
        // Reversed address 55 44 33 22 11 XOR E3 B1 4B EA 85; payload
        // 80 40 C0 (bit-reversed) XOR BC E5 66; CRC from 0xB5D2 over the 8
        // bytes, XOR entry 5 (0x3E8C), high byte first.
        {"scrambled, CRC", addr5, 5, 1, 1, {0x01, 0x02, 0x03}, {0xB6, 0xF5, 0x78, 0xC8, 0x94, 0x3C, 0xA5, 0xA6, 0x73, 0x0D}},
        // 3-byte address: the leading 0x55 is left out of the CRC; entry 2
        // of the unscrambled table.
        {"plain, CRC, 3-byte address", addr3, 3, 0, 1, {0x80, 0x0F}, {0x55, 0xC3, 0xB2, 0xA1, 0x01, 0xF0, 0x79, 0xA2}},
        {"scrambled, no CRC, 4-byte address", addr4, 4, 1, 0, {0x5A}, {0x37, 0x72, 0xF9, 0x4B, 0xDF}},
        {"plain, no CRC", a, 5, 0, 0, {0x01}, {0xA4, 0xA3, 0xA2, 0xA1, 0xA0, 0x80}},
    };
    for (auto &c : cases) {
        XN297_SetScrambledMode(c.scramble);
        XN297_Configure(c.crc ? 0x0E : 0x06);
        XN297_SetTXAddr(c.addr, c.addr_len);
        Frames();
        XN297_WritePayload(c.msg.data(), (int)c.msg.size());
        EXPECT_EQ(Sent(), c.frame) << c.what;
    }
}

TEST_F(Nrf, Xn297EnhancedFramesWorkedOutByHandAndThePidWraps)
{
    const u8 addr5[5] = {0x11, 0x22, 0x33, 0x44, 0x55}, addr3[3] = {0xA1, 0xB2, 0xC3};
    XN297_Configure(0x0E);
    XN297_SetTXAddr(addr5, 5);
    Frames();
    // Control byte 1 = len << 1 | pid >> 1 = 0x06, control byte 2 = pid << 7
    // | noack << 6 | 0x80 >> 2 = 0x20, then the payload two bits on, all
    // whitened from the address's end on; the last byte gets two payload
    // bits (the top two whitening bits only) and the top 6 CRC bits.
    const u8 msg[3] = {0x01, 0x02, 0x03};
    XN297_WriteEnhancedPayload(msg, 3, 0, 0x3C7D);
    EXPECT_EQ(Sent(), (Bytes{0xB6, 0xF5, 0x78, 0xC8, 0x94, 0xBA, 0xC5, 0x76, 0x3D, 0x84, 0x65, 0x40}));
    EXPECT_EQ(XN297_Pid(), 1);
    // Unscrambled, 3-byte address (leading 0x55), pid 2 and no-ack.
    XN297_WriteEnhancedPayload(msg, 1, 0, 0);  // pid 1 -> 2
    XN297_SetScrambledMode(0);
    XN297_SetTXAddr(addr3, 3);
    Frames();
    const u8 msg2[2] = {0xC3, 0x3C};
    XN297_WriteEnhancedPayload(msg2, 2, 1, 0x0000);
    EXPECT_EQ(Sent(), (Bytes{0x55, 0xC3, 0xB2, 0xA1, 0x05, 0x70, 0xCF, 0x0E, 0x79, 0x80}));
    // pid counts 3, then wraps to 0 after the fourth frame; it travels in
    // bit 0 of control byte 1 and bit 7 of control byte 2.
    std::vector<int> pids;
    for (int i = 0; i < 5; i++) {
        XN297_WriteEnhancedPayload(msg2, 2, 0, 0);
        Bytes f = Sent();
        ASSERT_EQ(f.size(), 10u);
        pids.push_back(((f[4] & 1) << 1) | (f[5] >> 7));
    }
    EXPECT_EQ(pids, (std::vector<int>{3, 0, 1, 2, 3}));
}

TEST_F(Nrf, Xn297DecodersUndoTheWriters)
{
    // What a receiver's chip delivers is the frame after the address it
    // matched: a plain payload, or the control field and the shifted
    // payload of an enhanced frame.
    const u8 addr[5] = {0x5A, 0xC3, 0x3C, 0x0F, 0xF0};
    const Bytes msg = {0x00, 0xFF, 0x12, 0x80, 0x01, 0xA5, 0x7E, 0xC0, 0x33, 0x9D, 0x41, 0x10, 0xEE, 0x05, 0x60};
    for (int scramble = 0; scramble < 2; scramble++) {
        for (int len = 3; len <= 5; len++) {
            XN297_SetScrambledMode((u8)scramble);
            XN297_Configure(0x0E);
            XN297_SetTXAddr(addr, len);
            int skip = (len < 4) + len;
            Frames();
            XN297_WritePayload(msg.data(), (int)msg.size());
            Bytes f = Sent();
            ASSERT_EQ(f.size(), skip + msg.size() + 2);
            Bytes rx(f.begin() + skip, f.begin() + skip + msg.size());
            EXPECT_EQ(XN297_DecodePayload(rx.data(), (int)rx.size()), 1);
            EXPECT_EQ(rx, msg) << "plain, scramble " << scramble << ", address " << len;

            XN297_WriteEnhancedPayload(msg.data(), (int)msg.size(), 1, 0x3C7D);
            f = Sent();
            ASSERT_EQ(f.size(), skip + msg.size() + 4);
            Bytes out(msg.size(), 0);
            EXPECT_EQ(XN297_DecodeEnhancedPayload(f.data() + skip, out.data(), (int)out.size()), msg.size());
            EXPECT_EQ(out, msg) << "enhanced, scramble " << scramble << ", address " << len;
        }
    }
    // The read halves clock the bytes in first (0xFF from the echo bus).
    XN297_SetScrambledMode(0);
    u8 rx[2] = {0, 0};
    XN297_ReadPayload(rx, 2);
    EXPECT_EQ(Frames(), (std::vector<Bytes>{{0x61, 0xFF, 0xFF}}));
    EXPECT_EQ(rx[0] & rx[1], 0xFF);
    EXPECT_EQ(XN297_ReadEnhancedPayload(rx, 2), 0x7F);  // length field of an all-ones frame
    EXPECT_EQ(Frames(), (std::vector<Bytes>{{0x61, 0xFF, 0xFF, 0xFF, 0xFF}}));
}

TEST_F(Nrf, Xn297RefusesLengthsItsTablesCannotCover)
{
    // Longest accepted lengths per address length: a 32-byte frame for the
    // writers (one byte less with the 0x55 of a 3-byte address), whitening
    // and the 32-byte FIFO for the readers. One more is refused without
    // touching the bus or the buffer.
    const u8 addr[5] = {1, 2, 3, 4, 5};
    u8 msg[40];
    memset(msg, 0x5A, sizeof(msg));
    struct Case {
        int addr_len;
        int plain_crc, plain_nocrc, enhanced, read_plain, decode_enhanced;
    } cases[] = {
        {5, 25, 27, 23, 30, 28},
        {4, 26, 28, 24, 31, 29},
        {3, 26, 28, 24, 32, 30},
    };
    for (auto &c : cases) {
        XN297_SetTXAddr(addr, c.addr_len);
        Frames();
        XN297_Configure(0x0E);
        Frames();
        XN297_WritePayload(msg, c.plain_crc);
        EXPECT_EQ(Sent().size(), 32u) << c.addr_len;
        EXPECT_EQ(XN297_WritePayload(msg, c.plain_crc + 1), 0);
        XN297_WriteEnhancedPayload(msg, c.enhanced, 0, 0);
        EXPECT_EQ(Sent().size(), 32u) << c.addr_len;
        u8 pid = XN297_Pid();
        EXPECT_EQ(XN297_WriteEnhancedPayload(msg, c.enhanced + 1, 0, 0), 0);
        EXPECT_EQ(XN297_Pid(), pid);  // nothing sent, nothing counted
        EXPECT_EQ(XN297_WriteEnhancedPayload(msg, 0, 0, 0), 0);
        EXPECT_EQ(Frames(), std::vector<Bytes>{}) << c.addr_len;
        XN297_Configure(0x06);
        Frames();
        XN297_WritePayload(msg, c.plain_nocrc);
        EXPECT_EQ(Sent().size(), 32u) << c.addr_len;
        EXPECT_EQ(XN297_WritePayload(msg, c.plain_nocrc + 1), 0);
        EXPECT_EQ(XN297_WritePayload(msg, -1), 0);

        XN297_ReadPayload(msg, c.read_plain);
        EXPECT_EQ(Frames().at(0).size(), 1u + c.read_plain);
        EXPECT_EQ(XN297_ReadPayload(msg, c.read_plain + 1), 0);
        EXPECT_EQ(XN297_DecodePayload(msg, c.read_plain + 1), 0);
        u8 frame[32];
        memset(frame, 0, sizeof(frame));
        u8 out[40];
        memset(out, 0x77, sizeof(out));
        EXPECT_EQ(XN297_DecodeEnhancedPayload(frame, out, c.decode_enhanced + 1), 0);
        EXPECT_EQ(XN297_ReadEnhancedPayload(out, c.decode_enhanced + 1), 0);
        EXPECT_EQ(out[0], 0x77);
        XN297_ReadEnhancedPayload(out, c.decode_enhanced);
        EXPECT_EQ(Frames().at(0).size(), 3u + c.decode_enhanced);
        EXPECT_EQ(XN297_ReadPayload(msg, -1), 0);
        EXPECT_EQ(Frames(), std::vector<Bytes>{}) << c.addr_len;
    }
}

// The final-XOR tables: the chip computes its CRC over the unwhitened
// frame and whitens the CRC with the next two whitening bytes, while the
// software CRC runs over the whitened frame. So for n = address + payload
// bytes, scrambled[n - 3] XOR unscrambled[n - 3] must be the CRC (from 0)
// of the first n whitening bytes XOR whitening bytes n and n + 1. Every
// entry from 2 up agrees; entry 0 is an unused placeholder (both 0), and
// entry 1 differs in its high byte only: 0x3448 would be 0xE348 if the
// unscrambled 0x3D5F is right (or that one 0xEA5F). Which of the two is
// misprinted cannot be told from the relation, so both stay as the air
// format documents them; no protocol sends a 4-byte address + payload.
TEST_F(Nrf, Xn297FinalXorTablesFollowFromTheWhiteningSequence)
{
    auto crc_of = [](int n) {
        u16 crc = 0;
        for (int i = 0; i < n; i++)
            crc = crc16_update(crc, xn297_scramble[i], 8);
        return crc;
    };
    for (int k = 0; k < XN297_XOROUT_LEN; k++) {
        int n = k + 3;
        u16 expect = crc_of(n) ^ (u16)(xn297_scramble[n] << 8 | xn297_scramble[n + 1]);
        u16 diff = xn297_crc_xorout_scrambled[k] ^ xn297_crc_xorout[k];
        if (k >= 2)
            EXPECT_EQ(diff, expect) << k;
        else if (k == 1)
            EXPECT_EQ(diff ^ expect, 0xD700) << "entry 1 is off by its high byte";
        else
            EXPECT_EQ(xn297_crc_xorout_scrambled[0] | xn297_crc_xorout[0], 0);
    }
    EXPECT_EQ(xn297_crc_xorout_scrambled[1], 0x3448);
}

TEST(BitUtilities, BitReverseAndCrc16)
{
    struct {
        u8 in, out;
    } rev[] = {{0x00, 0x00}, {0x01, 0x80}, {0x80, 0x01}, {0x0F, 0xF0}, {0x12, 0x48}, {0xA5, 0xA5}, {0xC4, 0x23}};
    for (auto &c : rev)
        EXPECT_EQ(bit_reverse(c.in), c.out) << int(c.in);
    for (int b = 0; b < 256; b++)
        ASSERT_EQ(bit_reverse(bit_reverse((u8)b)), b);

    // CRC-16/CCITT check values of "123456789": 0x31C3 from 0, 0x29B1 from
    // 0xFFFF.
    const char *s = "123456789";
    u16 c0 = 0, c1 = 0xFFFF;
    for (const char *p = s; *p; p++) {
        c0 = crc16_update(c0, (u8)*p, 8);
        c1 = crc16_update(c1, (u8)*p, 8);
    }
    EXPECT_EQ(c0, 0x31C3);
    EXPECT_EQ(c1, 0x29B1);
    // Two bits: 0xC000 shifted twice, 0x1021 after each set top bit:
    // 0x9021, then 0x3063.
    EXPECT_EQ(crc16_update(0, 0xC0, 2), 0x3063);
    EXPECT_EQ(crc16_update(0x1234, 0x00, 0), 0x1234);
}

// A receiver's side over the chip model: the XN297 frames a transmitter
// writes, delivered by the chip as received payloads, decode back.
TEST_F(Nrf, Xn297ReadsWhatTheChipModelReceived)
{
    EMU_ClockSetVirtual(1, 0);
    CLOCK_Init();
    EMU_RadioSetMode(EMU_RADIO_CHIPS);
    const u8 addr[4] = {0x10, 0x32, 0x54, 0x76};
    const Bytes msg = {0x85, 0x01, 0x7F, 0x80, 0x33, 0xCC, 0x0F, 0xF0, 0x42};
    XN297_SetTXAddr(addr, 4);
    XN297_Configure(0x0E);
    Frames();
    XN297_WritePayload(msg.data(), (int)msg.size());
    XN297_WriteEnhancedPayload(msg.data(), (int)msg.size(), 0, 0x3C7D);
    std::vector<Bytes> air;
    for (auto &t : log.Take())
        if (t.bytes[0] == 0xA0)
            air.push_back(Bytes(t.bytes.begin() + 1 + 4, t.bytes.end()));  // after the address
    ASSERT_EQ(air.size(), 2u);

    NRF24L01_FlushTx();
    NRF24L01_WriteReg(NRF24L01_11_RX_PW_P0, (u8)msg.size());
    NRF24L01_SetTxRxMode(RX_EN);
    ASSERT_EQ(EMU_RadioInject(NRF24L01, air[0].data(), (unsigned)air[0].size()), EMU_RADIO_QUEUED);
    for (int i = 0; i < 5; i++)
        EMU_ClockAdvance();
    Bytes rx(msg.size(), 0);
    ASSERT_EQ(NRF24L01_ReadReg(NRF24L01_07_STATUS) & 0x40, 0x40);  // RX_DR
    XN297_ReadPayload(rx.data(), (int)rx.size());
    EXPECT_EQ(rx, msg);

    NRF24L01_WriteReg(NRF24L01_11_RX_PW_P0, (u8)(msg.size() + 2));
    ASSERT_EQ(EMU_RadioInject(NRF24L01, air[1].data(), (unsigned)air[1].size()), EMU_RADIO_QUEUED);
    for (int i = 0; i < 5; i++)
        EMU_ClockAdvance();
    Bytes out(msg.size(), 0);
    EXPECT_EQ(XN297_ReadEnhancedPayload(out.data(), (int)out.size()), msg.size());
    EXPECT_EQ(out, msg);
}
