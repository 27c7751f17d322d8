// The XN297 toy protocols end to end through the real binary. The shipped
// quadcopter (model 4, CX10 Blue-A with fixed ID 456789) binds with its
// handshake: on the echoing bus no receiver answers, so it keeps sending
// bind packets with the bind box open while the handset stays usable; over
// the radio bench's chip model a reply queued by the script binds it, and
// data packets follow the sticks at the Blue-A period on the hop list.
#include <gtest/gtest.h>

#include "common.h"
#include "emu_run.h"
#include "protocol/spi/nrf24l01.h"
#include "screens.h"
#include "../unit/spi_log.h"

namespace {

using Bytes = std::vector<u8>;

std::string Cx10Root()
{
    std::string root = fresh_root();
    std::string tx = slurp(root + "/tx.ini");
    tx.replace(tx.find("current_model=1"), 15, "current_model=4");
    spit(root + "/tx.ini", tx);
    return root;
}

struct Frame {
    unsigned t;
    u8 channel;
    Bytes payload;  // decoded
};

// The CX10's frames in a log: 5-byte address, 19-byte payload, CRC; the
// address must be the CX10's (6C 35 A3 1E CC) and the CRC right.
std::vector<Frame> Cx10Frames(const std::vector<SpiTxn> &txns)
{
    std::vector<Frame> out;
    u8 ch = 0;
    XN297_SetScrambledMode(1);
    for (auto &t : txns) {
        if (t.bytes.size() == 2 && t.bytes[0] == 0x25)
            ch = t.bytes[1];
        if (t.bytes.empty() || t.bytes[0] != 0xA0)
            continue;
        Bytes raw(t.bytes.begin() + 1, t.bytes.end());
        EXPECT_EQ(raw.size(), 5u + 19u + 2u);
        if (raw.size() != 26)
            continue;
        const u8 addr[5] = {0xCC, 0x1E, 0xA3, 0x35, 0x6C};
        for (int i = 0; i < 5; i++)
            EXPECT_EQ(raw[i] ^ xn297_scramble[i], addr[i]);
        u16 crc = 0xB5D2;
        for (int i = 0; i < 24; i++)
            crc = crc16_update(crc, raw[i], 8);
        crc ^= xn297_crc_xorout_scrambled[5 - 3 + 19];
        EXPECT_EQ(raw[24] << 8 | raw[25], crc);
        Bytes p(raw.begin() + 5, raw.begin() + 24);
        XN297_DecodePayload(p.data(), 19);
        out.push_back({t.ms, ch, p});
    }
    return out;
}

// The receiver's reply as its chip sends it (after the address), written
// with the XN297 layer in this process: AA, the transmitter's ID (2B 03 A2
// FD for fixed ID 456789), the receiver's ID 5A 5B 5C 5D, bound.
std::string ReplyHex()
{
    SpiLogCapture cap;
    const u8 addr[5] = {0x6C, 0x35, 0xA3, 0x1E, 0xCC};
    const u8 reply[19] = {0xAA, 0x2B, 0x03, 0xA2, 0xFD, 0x5A, 0x5B, 0x5C, 0x5D, 0x01};
    NRF24L01_Initialize();
    XN297_SetTXAddr(addr, 5);
    XN297_Configure(0x0E);
    XN297_WritePayload(reply, 19);
    std::string hex;
    char b[4];
    for (auto &t : cap.Take())
        if (t.bytes[0] == 0xA0)
            for (size_t i = 1 + 5; i < t.bytes.size(); i++) {
                snprintf(b, sizeof(b), "%02x", t.bytes[i]);
                hex += b;
            }
    return hex;
}

}  // namespace

TEST(Xn297E2E, ShippedCx10ModelKeepsBindingOnTheEchoBusWhileTheHandsetWorks)
{
    std::string root = Cx10Root();
    std::string tmp = TEST_TempDir();
    // Without --protocol-us the protocol's microseconds are milliseconds:
    // the first packet comes 50 s after the start, then one every 6 s.
    EmuResult r = run_emu({"--headless", "--fs", root, "--spi-log", tmp + "/spi.log"},
                          "wait 110000\nscreen\ntap Enter\nwait 500\nscreen\ntap Enter\nwait 500\nscreen\n"
                          "wait 20000\npower\n");
    ASSERT_EQ(r.status, 0) << r.err;
    auto f = Cx10Frames(SpiLogRead(tmp + "/spi.log"));
    ASSERT_GE(f.size(), 11u);
    for (size_t i = 0; i < f.size(); i++) {
        EXPECT_EQ(f[i].payload[0], 0xAA) << i;  // bind packets only
        EXPECT_EQ(Bytes(f[i].payload.begin() + 1, f[i].payload.begin() + 9),
                  (Bytes{0x2B, 0x03, 0xA2, 0xFD, 0, 0, 0, 0}));
        EXPECT_EQ(f[i].channel, 0x02);
        if (i) {
            EXPECT_EQ(f[i].t - f[i - 1].t, 6000u) << i;
        }
    }
    // The bind box is up; ENT closes it and a second ENT opens the menu.
    auto s = TextScreens(r.out);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_NE(s[0], s[1]);
    EXPECT_NE(s[1], s[2]);
}

TEST(Xn297E2E, ShippedCx10ModelBindsOnTheReplyAndFollowsTheSticks)
{
    std::string root = Cx10Root();
    std::string tmp = TEST_TempDir();
    const std::string script = "wait 100\nrx NRF24L01 " + ReplyHex() +
                               "\nwait 100\nstick LEFT_V 10000\nswitch SWA 5\nwait 100\n";
    EmuResult r = run_emu({"--headless", "--fs", root, "--radio", "chips", "--protocol-us", "--spi-log",
                           tmp + "/spi.log"},
                          script);
    ASSERT_EQ(r.status, 0) << r.err;
    auto f = Cx10Frames(SpiLogRead(tmp + "/spi.log"));
    size_t first_data = 0;
    while (first_data < f.size() && f[first_data].payload[0] == 0xAA)
        first_data++;
    ASSERT_GE(first_data, 1u);
    ASSERT_GE(f.size(), first_data + 20);
    const u8 hops[4] = {0x0E, 0x16, 0x25, 0x40};  // 03 + B, 13 + 3, 23 + 2, 33 + D
    bool moved = false;
    for (size_t i = first_data; i < f.size(); i++) {
        const Bytes &p = f[i].payload;
        EXPECT_EQ(f[i].channel, hops[(i - first_data) % 4]) << i;
        EXPECT_EQ(f[i].t - f[i - 1].t, 6000u) << i;
        EXPECT_EQ(Bytes(p.begin(), p.begin() + 9), (Bytes{0x55, 0x2B, 0x03, 0xA2, 0xFD, 0x5A, 0x5B, 0x5C, 0x5D}));
        // Aileron, elevator and rudder centred (1500); the throttle low
        // (1000), then full (2000) with SW A2 giving rate 2 on Ch6.
        if (p[13] == 0xD0 && p[14] == 0x07)
            moved = true;
        Bytes sticks = moved ? Bytes{0xDC, 0x05, 0xDC, 0x05, 0xD0, 0x07, 0xDC, 0x05, 0x02, 0x00}
                             : Bytes{0xDC, 0x05, 0xDC, 0x05, 0xE8, 0x03, 0xDC, 0x05, 0x00, 0x00};
        EXPECT_EQ(Bytes(p.begin() + 9, p.end()), sticks) << i;
    }
    EXPECT_TRUE(moved);
}

// Every other member through the binary at real rate on the echoing bus:
// its frames are whole XN297 frames of its payload size (the CRC right for
// the whitening it uses), or nRF24L01 frames of that
// size, and after the bind packets they come at the member's period.
TEST(Xn297E2E, EachMemberSendsItsFramesAtItsPeriod)
{
    enum Kind { PLAIN, NRF };
    struct Case {
        const char *protocol, *opts;
        Kind kind;
        bool scrambled;
        int payload;
        unsigned period;
    } cases[] = {
        {"CX10", "Format=Q242\n", PLAIN, true, 21, 1316},
        {"CG023", "Format=YD-829\nDyn Trims=On\n", PLAIN, true, 15, 4100},
        {"HonTai", "Format=JJRCX1\n", NRF, false, 12, 150},
        {"Bayang", "Telemetry=On\nFormat=X16-AH\n", PLAIN, true, 15, 2250},
        {"H8-3D", "Format=H20 Mini\n", PLAIN, true, 20, 3100},
        {"MJXq", "Format=E010\n", PLAIN, true, 16, 150},
        {"MT99XX", "Format=YZ i6S\n", PLAIN, false, 9, 3125},
        {"Q303", "Format=Q303\n", PLAIN, false, 10, 1500},
        {"DM002", "", PLAIN, true, 12, 6100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.protocol);
        std::string root = QuadRoot(c.protocol, c.opts);
        std::string tmp = TEST_TempDir();
        EmuResult r = run_emu({"--headless", "--fs", root, "--protocol-us", "--spi-log", tmp + "/spi.log"},
                              "wait 400\n");
        ASSERT_EQ(r.status, 0) << r.err;
        XN297_SetScrambledMode(c.scrambled);
        std::vector<unsigned> at;
        for (auto &t : SpiLogRead(tmp + "/spi.log")) {
            if (t.bytes.empty() || t.bytes[0] != 0xA0)
                continue;
            Bytes raw(t.bytes.begin() + 1, t.bytes.end());
            at.push_back(t.ms);
            if (c.kind == NRF) {
                ASSERT_EQ(raw.size(), (size_t)c.payload);
                continue;
            }
            ASSERT_EQ(raw.size(), 5u + c.payload + 2u);
            u16 crc = 0xB5D2;
            for (int i = 0; i < 5 + c.payload; i++)
                crc = crc16_update(crc, raw[i], 8);
            crc ^= (c.scrambled ? xn297_crc_xorout_scrambled : xn297_crc_xorout)[2 + c.payload];
            ASSERT_EQ(raw[5 + c.payload] << 8 | raw[6 + c.payload], crc);
        }
        ASSERT_GE(at.size(), 20u);
        for (size_t i = at.size() - 10; i < at.size(); i++)
            EXPECT_EQ(at[i] - at[i - 1], c.period) << i;
    }
}
