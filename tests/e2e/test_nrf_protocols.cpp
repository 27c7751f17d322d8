// The nRF24L01 protocols and the outputs without a radio, end to end
// through the real binary: a V202 quadcopter binds and flies in the SPI log
// (bind packets, data following the sticks and switches, the hop pattern,
// the 4000 us period counted as milliseconds on the virtual clock), a PPM
// model prints its pulse train and keeps the options it was given, and the
// USB joystick and RF test models run without holding anything up.
#include <gtest/gtest.h>

#include "common.h"
#include "emu_run.h"
#include "screens.h"
#include "../unit/spi_log.h"

namespace {

struct Pkt {
    unsigned ms;
    u8 channel;
    std::vector<u8> data;
};

std::vector<Pkt> Packets(const std::vector<SpiTxn> &txns)
{
    std::vector<Pkt> p;
    u8 ch = 0;
    for (auto &t : txns) {
        if (t.bytes.size() == 2 && t.bytes[0] == 0x25)
            ch = t.bytes[1];
        if (t.bytes.size() == 17 && t.bytes[0] == 0xA0)
            p.push_back({t.ms, ch, std::vector<u8>(t.bytes.begin() + 1, t.bytes.end())});
    }
    return p;
}

size_t count(const std::string &s, const std::string &what)
{
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
        n++;
    return n;
}

}  // namespace

TEST(NrfE2E, V202BindsThenSendsDataOnTheHopList)
{
    std::string root = QuadRoot("V202", "Re-bind=Yes\n");
    std::string tmp = TEST_TempDir();
    const std::string script = "wait 80000\n"
                               "stick LEFT_V 10000\nstick RIGHT_V 10000\nswitch SWA 5\n"
                               "wait 140000\n";
    EmuResult r = run_emu({"--headless", "--fs", root, "--spi-log", tmp + "/spi1.log"}, script);
    ASSERT_EQ(r.status, 0) << r.err;
    auto txns = SpiLogRead(tmp + "/spi1.log");
    for (auto &t : txns)
        ASSERT_EQ(t.chip, "NRF24L01");  // the only chip this model uses; every line well formed
    // The module probe resets the chip at power-on.
    ASSERT_GE(txns.size(), 5u);
    EXPECT_EQ(txns[0].ms, 100u);
    EXPECT_EQ(txns[0].bytes, std::vector<u8>{0xE1});
    EXPECT_EQ(txns[4].bytes, (std::vector<u8>{0x20, 0x08}));

    auto p = Packets(txns);
    ASSERT_GE(p.size(), 40u);
    // Five bind packets: the ID 03 A2 FD (from the model's fixed ID
    // 456789), 0xC0 and the sum.
    const std::vector<u8> bind = {0, 0, 0, 0, 0, 0, 0, 0x03, 0xA2, 0xFD, 0, 0, 0, 0, 0xC0, 0x62};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(p[i].data, bind) << i;
    // Two packets per hop channel over the 16 channels of the ID's row
    // (ID sum 0xA2: row 2, unshifted).
    const u8 hops[16] = {0x11, 0x1A, 0x35, 0x24, 0x28, 0x18, 0x25, 0x2A,
                         0x32, 0x2C, 0x14, 0x27, 0x36, 0x34, 0x1C, 0x17};
    for (size_t i = 0; i < p.size(); i++)
        EXPECT_EQ(p[i].channel, hops[(i >> 1) & 15]) << i;
    // One packet every 4000 us; the echo bus never reports the first one
    // sent, so the second waits 40 retries of 100 us once.
    EXPECT_EQ(p[1].ms - p[0].ms, 8000u);
    for (size_t i = 2; i < p.size(); i++)
        EXPECT_EQ(p[i].ms - p[i - 1].ms, 4000u) << i;
    EXPECT_EQ(count(r.out, "Packet not sent yet\n"), 40u);
    EXPECT_NE(r.out.find("BK2421 detected\n"), std::string::npos);

    // Data: sticks low / centred at first (throttle 0, the others 128),
    // trims 0x40, the LED steady on (Ch5 at -100 %), no flags; after the
    // script raised both vertical sticks and set SW A2, throttle and
    // elevator are 255 and Ch6 sets flag 0x04.
    unsigned moved = 0;
    for (size_t i = 5; i < p.size(); i++) {
        const auto &d = p[i].data;
        u8 sum = 0;
        for (int k = 0; k < 15; k++)
            sum = (u8)(sum + d[k]);
        EXPECT_EQ(d[15], sum) << i;
        EXPECT_EQ(std::vector<u8>(d.begin() + 4, d.begin() + 14),
                  (std::vector<u8>{0x40, 0x40, 0x40, 0x03, 0xA2, 0xFD, 0, 0, 0, 0}))
            << i;
        if (d[0] == 0xFF && !moved)
            moved = p[i].ms;
        if (moved) {
            EXPECT_EQ(std::vector<u8>(d.begin(), d.begin() + 4), (std::vector<u8>{0xFF, 0x80, 0xFF, 0x80})) << i;
            EXPECT_EQ(d[14], 0x14) << i;
        } else {
            EXPECT_EQ(std::vector<u8>(d.begin(), d.begin() + 4), (std::vector<u8>{0x00, 0x80, 0x80, 0x80})) << i;
            if (i > 5) {
                EXPECT_EQ(d[14], 0x10) << i;
            }
        }
    }
    EXPECT_GT(moved, 80000u);
    EXPECT_LT(moved, 80000u + 100u + 4000u + 5u);

    // Virtual time: the same run gives the same log.
    r = run_emu({"--headless", "--fs", root, "--spi-log", tmp + "/spi2.log"}, script);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(tmp + "/spi1.log"), slurp(tmp + "/spi2.log"));
}

// Over the radio bench's nRF24L01 model at real rate (the log in
// microseconds) the chip reports every packet sent: no wait, a packet every
// 4000 us from the first bind packet on, and the probe finds an nRF24L01.
TEST(NrfE2E, V202AtRealRateOverTheChipModel)
{
    std::string root = QuadRoot("V202", "Re-bind=Yes\n");
    std::string tmp = TEST_TempDir();
    EmuResult r = run_emu({"--headless", "--fs", root, "--radio", "chips", "--protocol-us", "--spi-log",
                           tmp + "/spi.log"},
                          "wait 1000\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("Packet not sent yet"), std::string::npos);
    EXPECT_NE(r.out.find("nRF24L01 detected\n"), std::string::npos);
    EXPECT_EQ(r.out.find("BK2421"), std::string::npos);
    auto p = Packets(SpiLogRead(tmp + "/spi.log"));
    ASSERT_GE(p.size(), 200u);  // about (1000 - 50) ms / 4 ms
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(p[i].data[14], 0xC0) << i;  // bind
    EXPECT_EQ(p[5].data[4], 0x40);            // then data
    for (size_t i = 1; i < p.size(); i++)
        ASSERT_EQ(p[i].ms - p[i - 1].ms, 4000u) << i;
}

TEST(NrfE2E, PpmModelPrintsItsPulseTrainAndKeepsItsOptions)
{
    // A model that never had PPM options: the defaults are filled in at
    // start and saved with the model at power-off.
    std::string root = QuadRoot("PPM", "");
    EmuResult r = run_emu({"--headless", "--fs", root}, "wait 10000\nstick LEFT_V 10000\nstick RIGHT_V 10000\n"
                                                        "wait 10000\npower\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream in(r.out);
    std::vector<std::string> ppm;
    for (std::string l; std::getline(in, l);)
        if (l.rfind("PPM:", 0) == 0)
            ppm.push_back(l);
    // One frame every 3000 us (ms on the virtual clock) for about 20 s.
    ASSERT_GE(ppm.size(), 6u);
    EXPECT_LE(ppm.size(), 7u);
    // Six channels: aileron, elevator, throttle, rudder centred / low,
    // Ch5 (FMODE1 off) and Ch6 (SW A0) at -100 %.
    EXPECT_EQ(ppm.front(), "PPM: low=400 1100 1100 0700 1100 0700 0700 ");
    // Both vertical sticks up: elevator at the 60 % gentle rate of SW A0
    // (1100 + 6000 x 400 / 10000), throttle full.
    EXPECT_EQ(ppm.back(), "PPM: low=400 1100 1340 1500 1100 0700 0700 ");
    std::string saved = slurp(root + "/models/model4.ini");
    EXPECT_NE(saved.find("[protocol_opts]\nCenter PW=1100\nDelta PW=400\nNotch PW=400\nFrame Size=22500\n"),
              std::string::npos)
        << saved;
}

TEST(NrfE2E, UsbJoystickAndRfTestModelsRunWithoutHoldingAnythingUp)
{
    // TESTRF on the fitted NRF24L01 at 10 ms: the counting packet goes out
    // every 10000 us; the main page keeps running for both.
    for (std::string proto : {"USBHID", "TESTRF"}) {
        std::string root = QuadRoot(proto, proto == "TESTRF" ? "Radio=NRF24L01\nTx Power=3\nRF Channel=30\nRate(ms)=10\n"
                                                             : "");
        std::string tmp = TEST_TempDir();
        EmuResult r = run_emu({"--headless", "--fs", root, "--spi-log", tmp + "/spi.log"},
                              "wait 65000\nscreen\ntap Enter\nwait 500\nscreen\npower\n");
        ASSERT_EQ(r.status, 0) << proto << r.err;
        auto s = TextScreens(r.out);
        ASSERT_EQ(s.size(), 2u) << proto;
        EXPECT_GT(Lit(s[0], 0, 64), 100) << proto;  // the main page
        EXPECT_NE(s[0], s[1]) << proto;             // ENT opened the menu
        auto p = Packets(SpiLogRead(tmp + "/spi.log"));
        if (proto == "USBHID") {
            EXPECT_TRUE(p.empty());
            continue;
        }
        EXPECT_NE(r.out.find("TestRF: Proto: 3\n"), std::string::npos);
        ASSERT_GE(p.size(), 4u);
        for (size_t i = 0; i < p.size(); i++) {
            EXPECT_EQ(p[i].channel, 30) << i;
            EXPECT_EQ(p[i].data[0], (u8)(i + 1)) << i;
            if (i) {
                EXPECT_EQ(p[i].ms - p[i - 1].ms, 10000u) << i;
            }
        }
    }
}
