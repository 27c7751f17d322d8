// The three protocols without a radio of their own: the PPM pulse train
// (widths, channel count from the options, the clamps), the USB joystick
// report, and the RF test transmission on each of the four chips.
#include <gtest/gtest.h>

#include <sstream>

#include "common.h"
#include "emu.h"
#include "emu_clock.h"
#include "protocol/interface.h"
#include "spi_log.h"
#include "test_support.h"

using Bytes = std::vector<u8>;

namespace {

enum { CENTER_PW = 0, DELTA_PW = 1, NOTCH_PW = 2, PERIOD_PW = 3 };
enum { TESTRF_RF = 0, TESTRF_POWER = 1, TESTRF_RFCHAN = 2, TESTRF_RFRATE = 3 };

class Outputs : public ::testing::Test {
protected:
    SpiLogCapture log;
    void SetUp() override
    {
        TEST_ResetFirmware();
        EMU_ClockSetVirtual(1, 0);
        CLOCK_Init();
        Advance(100);
    }
    void TearDown() override { PROTOCOL_DeInit(); }
    void Advance(unsigned ms)
    {
        for (unsigned i = 0; i < ms; i++)
            EMU_ClockAdvance();
    }
    void Start(int protocol)
    {
        Model.protocol = (u8)protocol;
        PROTOCOL_Init(1);
    }
    void SetOpts(std::initializer_list<s16> v)
    {
        int i = 0;
        for (s16 x : v)
            Model.proto_opts[i++] = x;
    }
    // The "PPM:" lines printed while `ms` pass.
    std::vector<std::string> PpmLines(unsigned ms)
    {
        testing::internal::CaptureStdout();
        Advance(ms);
        std::istringstream in(testing::internal::GetCapturedStdout());
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);)
            if (l.rfind("PPM:", 0) == 0)
                lines.push_back(l);
        return lines;
    }
};

}  // namespace

TEST_F(Outputs, PpmDefaultsWidthsAndPeriod)
{
    Model.num_channels = 4;
    EXPECT_EQ(PPMOUT_Cmds(PROTOCMD_NUMCHAN), 10);  // options never set
    Channels[0] = 10000;
    Channels[1] = -10000;
    Channels[2] = 0;
    Channels[3] = 5001;  // 1100 + 200.04 truncated
    Channels[4] = 9999;  // beyond the model's channels: not sent
    Start(PROTOCOL_PPM);
    // The first start writes the defaults into the model.
    EXPECT_EQ(std::vector<s16>(Model.proto_opts, Model.proto_opts + 4), (std::vector<s16>{1100, 400, 400, 22500}));
    EXPECT_EQ(PROTOCOL_NumChannels(), 11);  // (22500 - 400) / (1100 + 400 + 400)
    // First frame after 1000 us, then one every 3000 us.
    auto lines = PpmLines(30000);
    ASSERT_EQ(lines.size(), 10u);
    for (auto &l : lines)
        EXPECT_EQ(l, "PPM: low=400 1500 0700 1100 1300 ");
    // The notch and widths are read per frame.
    Model.proto_opts[NOTCH_PW] = 300;
    Model.proto_opts[DELTA_PW] = 100;
    lines = PpmLines(3000);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "PPM: low=300 1200 1000 1100 1150 ");
    EXPECT_EQ(PPMOUT_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 6);
    EXPECT_EQ(PPMOUT_Cmds(PROTOCMD_CHECK_AUTOBIND), 1);
    EXPECT_EQ(PPMOUT_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_UNSUPPORTED);
}

TEST_F(Outputs, PpmChannelCountFromClampedOptions)
{
    struct Case {
        s16 center, delta, notch, frame;
        int count;
    } cases[] = {
        {1100, 400, 400, 22500, 11},
        {1000, 100, 100, 30000, 12},    // 29900 / 1200 = 24, at most 12
        {1800, 700, 500, 10000, 3},     // 9500 / 3000
        {-5, -5, -5, -5, 8},            // held to 1000, 100, 100, 10000: 9900 / 1200
        {30000, 30000, 30000, 30000, 9},  // 1800, 700, 500, 30000: 29500 / 3000
        {1000, 0, 0, 0, 8},             // never a division by zero
        {0, 700, 500, 10000, 10},       // unset: 10
    };
    for (auto &c : cases) {
        SetOpts({c.center, c.delta, c.notch, c.frame});
        EXPECT_EQ(PPMOUT_Cmds(PROTOCMD_NUMCHAN), c.count) << c.center << "/" << c.delta << "/" << c.notch << "/"
                                                           << c.frame;
    }
    // The options table fills the defaults only into a model without them.
    SetOpts({0, 0, 0, 0});
    EXPECT_EQ((ProtoOptions)PPMOUT_Cmds(PROTOCMD_GETOPTIONS), ppm_opts);
    EXPECT_EQ(std::vector<s16>(Model.proto_opts, Model.proto_opts + 4), (std::vector<s16>{1100, 400, 400, 22500}));
    SetOpts({1200, 300, 200, 20000});
    PPMOUT_Cmds(PROTOCMD_GETOPTIONS);
    EXPECT_EQ(Model.proto_opts[CENTER_PW], 1200);
}

TEST_F(Outputs, PpmPulsesAreClampedAndTheListNeverEndsEarly)
{
    SetOpts({1000, 700, 100, 30000});
    Model.num_channels = 40;  // a hand-edited count: 12 at most
    for (int i = 0; i < NUM_OUT_CHANNELS; i++)
        Channels[i] = 0;
    Channels[0] = -20000;    // 1000 - 1400: at least 1 us
    Channels[1] = -14286;    // 1000 - 1000.02: would be 0 and end the list
    Channels[2] = 2000000;   // 141000: at most 65535
    Channels[11] = 10000;
    Start(PROTOCOL_PPM);
    auto lines = PpmLines(1000);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "PPM: low=100 0001 0001 65535 1000 1000 1000 1000 1000 1000 1000 1000 1700 ");
    // The count follows the frame: fewer channels when fewer fit.
    PROTOCOL_DeInit();
    SetOpts({1100, 400, 400, 22500});
    Start(PROTOCOL_PPM);
    lines = PpmLines(1000);
    ASSERT_EQ(lines.size(), 1u);
    std::istringstream in(lines[0]);
    std::string w;
    int n = -2;  // "PPM:" and "low=..."
    while (in >> w)
        n++;
    EXPECT_EQ(n, 11);
}

TEST_F(Outputs, PpmStaysIdleWhileThePortIsATrainerInput)
{
    Model.num_ppmin = 1 << 6;
    Model.num_channels = 6;
    Start(PROTOCOL_PPM);
    EXPECT_TRUE(PpmLines(10000).empty());
    EXPECT_EQ(Model.proto_opts[CENTER_PW], 0);  // stopped before the defaults
}

TEST_F(Outputs, UsbHidReport)
{
    Model.num_channels = 12;
    const s32 axes[8] = {12700, 20000, -20000, 199, -99, -100, 0, 5050};
    for (int i = 0; i < 8; i++)
        Channels[i] = axes[i];
    Channels[8] = 1;     // 0 %: off
    Channels[9] = 100;   // 1 %: on
    Channels[10] = 30000;
    Channels[11] = -200;
    Start(PROTOCOL_USBHID);
    EXPECT_EQ(emu_hid.enabled, 1);
    EXPECT_EQ(PROTOCOL_NumChannels(), 12);
    Advance(1000);
    ASSERT_EQ(emu_hid.reports, 1u);
    ASSERT_EQ(emu_hid.size, 9);
    EXPECT_EQ(std::vector<s8>(emu_hid.report, emu_hid.report + 9),
              (std::vector<s8>{127, 127, -127, 1, 0, -1, 0, 50, 0x06}));
    // One report every 50 ms.
    Advance(50000 * 3 - 1);
    EXPECT_EQ(emu_hid.reports, 3u);
    Advance(1);
    EXPECT_EQ(emu_hid.reports, 4u);
    // Nothing queues while the USB layer has not taken the last one.
    PrevXferComplete = 0;
    Advance(100000);
    EXPECT_EQ(emu_hid.reports, 4u);
    PrevXferComplete = 1;

    // Eight channels: no buttons; axes past the count read 0.
    PROTOCOL_DeInit();
    EXPECT_EQ(emu_hid.enabled, 0);
    Model.num_channels = 3;
    Start(PROTOCOL_USBHID);
    Advance(1000);
    EXPECT_EQ(std::vector<s8>(emu_hid.report, emu_hid.report + 9), (std::vector<s8>{127, 127, -127, 0, 0, 0, 0, 0, 0}));
    PROTOCOL_DeInit();
    Model.num_channels = 8;
    Start(PROTOCOL_USBHID);
    Advance(1000);
    EXPECT_EQ(emu_hid.report[8], 0);
    EXPECT_EQ(emu_hid.report[7], 50);
}

// ---- TESTRF --------------------------------------------------------------------

namespace {

class TestRf : public Outputs {
protected:
    void Fit(int module) { Transmitter.module_enable[module].port = 0xAAAAAAAA; }
    std::vector<Bytes> Frames(const char *chip)
    {
        std::vector<Bytes> f;
        for (auto &t : log.Take()) {
            EXPECT_EQ(t.chip, chip);
            f.push_back(t.bytes);
        }
        return f;
    }
    // Packets (the transaction that carries the 16 bytes) and their times.
    static std::vector<std::pair<unsigned, Bytes>> Sends(const std::vector<SpiTxn> &txns, u8 cmd, size_t len)
    {
        std::vector<std::pair<unsigned, Bytes>> s;
        for (auto &t : txns)
            if (t.bytes.size() == len && t.bytes[0] == cmd)
                s.push_back({t.ms, t.bytes});
        return s;
    }
};

Bytes counting(u8 n, std::initializer_list<u8> head)
{
    Bytes b(head);
    b.push_back(n);
    b.resize(b.size() + 15, 0);
    return b;
}

}  // namespace

TEST_F(TestRf, Nrf24l01SetUpAndCountingPackets)
{
    Fit(NRF24L01);
    SetOpts({3, 5, 42, 5});
    testing::internal::CaptureStdout();
    Start(PROTOCOL_TESTRF);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "TestRF: Proto: 3\n");  // the bank probe says nothing here
    auto f = Frames("NRF24L01");
    const std::vector<Bytes> want = {
        {0xE1}, {0xE2}, {0xFF}, {0x07, 0xFF}, {0x20, 0x08},  // chip reset first
        {0x20, 0x0A}, {0x21, 0x3F}, {0x22, 0x3F}, {0x23, 0x03}, {0x24, 0x1A}, {0x27, 0x70},
        {0x2C, 0xC3}, {0x2D, 0xC4}, {0x2E, 0xC5}, {0x2F, 0xC6},
        {0x31, 0x10}, {0x32, 0x10}, {0x33, 0x10}, {0x34, 0x10}, {0x35, 0x10}, {0x36, 0x10}, {0x37, 0x00},
        {0x3C, 0x3F}, {0x26, 0x07}, {0x1D, 0xFF}, {0x50, 0x73}, {0x1D, 0xFF}, {0x3C, 0x3F}, {0x3D, 0x07},
        {0x50, 0x53}, {0x07, 0xFF},
        // bank 1 (the first set): registers 0..5, 12, 13, then 4 twice
        {0x20, 0x40, 0x4B, 0x01, 0xE2}, {0x21, 0xC0, 0x4B, 0x00, 0x00}, {0x22, 0xD0, 0xFC, 0x8C, 0x02},
        {0x23, 0x99, 0x00, 0x39, 0x21}, {0x24, 0xD9, 0x96, 0x82, 0x1B}, {0x25, 0x24, 0x06, 0x7F, 0xA6},
        {0x2C, 0x00, 0x12, 0x73, 0x00}, {0x2D, 0x46, 0xB4, 0x80, 0x00}, {0x24, 0xDF, 0x96, 0x82, 0x1B},
        {0x24, 0xD9, 0x96, 0x82, 0x1B},
        {0x50, 0x53}, {0x25, 42}, {0x26, 0x05}, {0x27, 0x70}, {0x20, 0x0E},
    };
    EXPECT_EQ(f, want);
    Advance(20000 + 5000 * 2);
    f = Frames("NRF24L01");
    // Power with the first packet, then STATUS cleared, FIFO flushed, the
    // counting packet; one every "Rate(ms)" x 1000 us.
    std::vector<Bytes> pkts = {
        {0x26, 0x05}, {0x27, 0x30}, {0xE1}, counting(1, {0xA0}),
        {0x27, 0x30}, {0xE1}, counting(2, {0xA0}),
        {0x27, 0x30}, {0xE1}, counting(3, {0xA0}),
    };
    EXPECT_EQ(f, pkts);
    // An option change restarts the test: the count starts again and the
    // new power goes out with the first packet.
    Model.proto_opts[TESTRF_POWER] = 0;
    PROTOCOL_SetOptions();
    Advance(20000);
    f = Frames("NRF24L01");
    ASSERT_GE(f.size(), 4u);
    EXPECT_EQ(std::vector<Bytes>(f.end() - 4, f.end()),
              (std::vector<Bytes>{{0x26, 0x01}, {0x27, 0x30}, {0xE1}, counting(1, {0xA0})}));
}

TEST_F(TestRf, CyrfA7105AndCc2500)
{
    Fit(CYRF6936);
    Fit(A7105);
    Fit(CC2500);
    struct Case {
        int radio;
        const char *chip;
        std::vector<Bytes> setup_head;  // the first transactions of the set-up
        std::vector<Bytes> packet;      // what one send puts on the bus
    } cases[] = {
        {CYRF6936, "CYRF6936", {{0x9D, 0x38}, {0x83, 0x08}, {0x86, 0x4A}},
         {{0x81, 0x10}, {0x82, 0x40}, counting(1, {0xA0}), {0x82, 0x80}}},
        {A7105, "A7105", {{0x06, 0x54, 0x75, 0xC5, 0x2A}, {0x01, 0x42}, {0x02, 0x00}},
         {counting(1, {0xE0, 0x05}), {0x0F, 20}, {0xD0}}},
        {CC2500, "CC2500", {{0x16, 0x07}, {0x17, 0x30}, {0x1E, 0x87}}, {{0x3B}, counting(1, {0x7F}), {0x35}}},
    };
    for (auto &c : cases) {
        SetOpts({(s16)c.radio, 7, 20, 10});
        testing::internal::CaptureStdout();
        Start(PROTOCOL_TESTRF);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "TestRF: Proto: " + std::to_string(c.radio) + "\n");
        auto f = Frames(c.chip);
        ASSERT_GE(f.size(), c.setup_head.size()) << c.chip;
        EXPECT_EQ(std::vector<Bytes>(f.begin(), f.begin() + c.setup_head.size()), c.setup_head) << c.chip;
        Advance(20000);
        f = Frames(c.chip);
        ASSERT_GE(f.size(), c.packet.size()) << c.chip;
        EXPECT_EQ(std::vector<Bytes>(f.end() - c.packet.size(), f.end()), c.packet) << c.chip;
        PROTOCOL_DeInit();
        log.Take();
    }
}

TEST_F(TestRf, RateIsClampedAndMissingChipsStaySilent)
{
    Fit(NRF24L01);
    struct Case {
        s16 rate;
        unsigned period;
    } cases[] = {{5, 5000}, {50, 50000}, {200, 50000}, {0, 5000}, {-7, 5000}};
    for (auto &c : cases) {
        SetOpts({NRF24L01, 0, 1, c.rate});
        Start(PROTOCOL_TESTRF);
        Advance(20000 + c.period * 3);
        auto s = Sends(log.Take(), 0xA0, 17);
        ASSERT_EQ(s.size(), 4u) << c.rate;
        for (size_t i = 1; i < s.size(); i++)
            EXPECT_EQ(s[i].first - s[i - 1].first, c.period) << c.rate;
        PROTOCOL_DeInit();
    }
    // The A7105 is not fitted: no message, no set-up, no timer. The reset
    // still reaches the fitted chips.
    log.Take();
    SetOpts({A7105, 0, 1, 5});
    testing::internal::CaptureStdout();
    Start(PROTOCOL_TESTRF);
    Advance(60000);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // (Twice: PROTOCOL_Init stops the running test first.)
    const std::vector<Bytes> reset = {{0xE1}, {0xE2}, {0xFF}, {0x07, 0xFF}, {0x20, 0x08}};
    std::vector<Bytes> twice = reset;
    twice.insert(twice.end(), reset.begin(), reset.end());
    EXPECT_EQ(Frames("NRF24L01"), twice);
    // A radio value outside the list transmits nothing either.
    SetOpts({9, 0, 1, 5});
    TESTRF_Cmds(PROTOCMD_SETOPTIONS);
    Advance(60000);
    EXPECT_EQ(Frames("NRF24L01"), reset);  // the reset only
    EXPECT_EQ(TESTRF_Cmds(PROTOCMD_NUMCHAN), 12);
    EXPECT_EQ((ProtoOptions)TESTRF_Cmds(PROTOCMD_GETOPTIONS), testrf_opts);
}
