// V202 on the virtual clock over the emulated SPI bus: the chip set-up, the
// bind packets, the data packets (stick bytes and flags worked out by
// hand), the hop list with its nibble rule, the LED blinker, the power
// change at the hop wrap, the options, and the bounded sent check (the echo
// bus never reports a packet sent).
#include <gtest/gtest.h>

#include "common.h"
#include "emu_clock.h"
#include "protocol/interface.h"
#include "radio.h"
#include "spi_log.h"
#include "test_support.h"

using Bytes = std::vector<u8>;

namespace {

enum { OPT_FORMAT = 0, OPT_REBIND = 1, OPT_250K = 2 };

struct Pkt {
    unsigned ms;
    u8 channel;  // the RF_CH written before it
    Bytes data;  // 16 bytes
};

class V202 : public ::testing::Test {
protected:
    SpiLogCapture log;
    unsigned t0 = 0;

    void SetUp() override
    {
        TEST_ResetFirmware();
        EMU_ClockSetVirtual(1, 0);
        CLOCK_Init();
        Advance(100);  // the tick runs from 100 ms after CLOCK_Init
        Transmitter.module_enable[NRF24L01].port = 0xAAAAAAAA;
        Transmitter.module_enable[NRF24L01].pin = 1 << 13;
        Model.protocol = PROTOCOL_V202;
        Model.num_channels = 6;
        Model.tx_power = TXPOWER_150mW;
    }
    void TearDown() override { PROTOCOL_DeInit(); }

    void Advance(unsigned ms)
    {
        for (unsigned i = 0; i < ms; i++)
            EMU_ClockAdvance();
    }
    void Start(int rebind)
    {
        Model.proto_opts[OPT_REBIND] = (s16)rebind;
        log.Take();
        t0 = CLOCK_getms();
        PROTOCOL_Init(1);
    }
    u8 channel = 0xFF;  // the last RF_CH written
    // Packets in the transactions (RF_CH writes tracked across calls).
    std::vector<Pkt> Packets(const std::vector<SpiTxn> &txns)
    {
        std::vector<Pkt> p;
        for (auto &t : txns) {
            EXPECT_EQ(t.chip, "NRF24L01");
            if (t.bytes.size() == 2 && t.bytes[0] == 0x25)
                channel = t.bytes[1];
            if (!t.bytes.empty() && t.bytes[0] == 0xA0) {
                EXPECT_EQ(t.bytes.size(), 17u);
                p.push_back({t.ms, channel, Bytes(t.bytes.begin() + 1, t.bytes.end())});
            }
        }
        return p;
    }
    // Runs until the next packet goes out (at most a minute) and returns it.
    // Time moves in 100 ms steps (the shortest gap between two packets is
    // a 4000 us period), so channel values set before the call are in it.
    Pkt Next()
    {
        for (int ms = 0; ms < 60000; ms += 100) {
            Advance(100);
            auto p = Packets(log.Take());
            if (!p.empty()) {
                EXPECT_EQ(p.size(), 1u);
                return p.back();
            }
        }
        ADD_FAILURE() << "no packet";
        return {0, 0, Bytes(16, 0)};
    }
    // Runs the start-up to its first data packet (past the one-off wait for
    // a sent report the echo bus never gives).
    Pkt FirstData(int rebind = 0)
    {
        Start(rebind);
        Pkt p;
        for (int i = 0; i < 6; i++) {
            p = Next();
            if (p.data[4] == 0x40)
                break;
        }
        return p;
    }
};

u8 sum15(const Bytes &b)
{
    u8 s = 0;
    for (int i = 0; i < 15; i++)
        s = (u8)(s + b[i]);
    return s;
}

const u8 hops_no_id[16] = {0x24, 0x29, 0x19, 0x3B, 0x36, 0x2A, 0x2D, 0x1F,
                           0x1A, 0x2C, 0x23, 0x3A, 0x12, 0x28, 0x22, 0x21};

}  // namespace

TEST_F(V202, ChipSetupBindPacketsThenData)
{
    for (int i = 0; i < NUM_OUT_CHANNELS; i++)
        Channels[i] = 0;
    Channels[2] = -10000;  // throttle low
    testing::internal::CaptureStdout();
    Start(1);
    EXPECT_EQ(PROTOCOL_Binding(), 20u);  // 5 packets x 4000 us
    auto setup = log.Take();
    std::vector<Bytes> regs;
    for (auto &t : setup)
        regs.push_back(t.bytes);
    ASSERT_GE(regs.size(), 34u);
    // The chip set-up up to the bank probe.
    const std::vector<Bytes> want = {
        {0x20, 0x0C}, {0x21, 0x00}, {0x22, 0x3F}, {0x23, 0x03}, {0x24, 0xFF}, {0x25, 0x08},
        {0x26, 0x07},  // 1 Mbps
        {0x26, 0x07},  // 150 mW: level 3
        {0x27, 0x70}, {0x2C, 0xC3}, {0x2D, 0xC4}, {0x2E, 0xC5}, {0x2F, 0xC6},
        {0x31, 0x10}, {0x32, 0x10}, {0x33, 0x10}, {0x34, 0x10}, {0x35, 0x10}, {0x36, 0x10}, {0x37, 0x00},
        {0x2A, 0x66, 0x88, 0x68, 0x68, 0x68}, {0x30, 0x66, 0x88, 0x68, 0x68, 0x68},
        {0x2B, 0x88, 0x66, 0x86, 0x86, 0x86}, {0x50, 0x53}, {0x07, 0xFF},
    };
    EXPECT_EQ(std::vector<Bytes>(regs.begin(), regs.begin() + want.size()), want);
    EXPECT_EQ(regs.back(), (Bytes{0x50, 0x53}));  // back to bank 0
    EXPECT_EQ(regs.size(), want.size() + 17u + 1u);  // the V202 bank-1 set: 17 writes

    Advance(50000 + 150 + 4000 * 12);
    std::string out = testing::internal::GetCapturedStdout();
    auto p = Packets(log.Take());
    ASSERT_GE(p.size(), 10u);
    // Five bind packets: zeros, the ID, 0xC0 and the sum.
    const Bytes bind = {0, 0, 0, 0, 0, 0, 0, 0x92, 0x44, 0xD5, 0x00, 0, 0, 0, 0xC0, 0x6B};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(p[i].data, bind) << i;
    // Then data: throttle 0, the other sticks centred (128), trims 0x40.
    for (size_t i = 5; i < p.size(); i++) {
        const Bytes &d = p[i].data;
        EXPECT_EQ(Bytes(d.begin(), d.begin() + 10), (Bytes{0x00, 0x80, 0x80, 0x80, 0x40, 0x40, 0x40, 0x92, 0x44, 0xD5}))
            << i;
        EXPECT_EQ(d[15], sum15(d)) << i;
    }
    // Two packets per hop channel, the first on channel 8's successor list.
    for (size_t i = 0; i < p.size(); i++)
        EXPECT_EQ(p[i].channel, hops_no_id[(i >> 1) & 15]) << i;
    // Timing: the callback starts after 50000 + 150; the echo bus never
    // reports the first packet sent, so the second waits a period's worth
    // of 100 us retries (40) and goes; from then on one every 4000 us.
    EXPECT_EQ(p[0].ms - t0, 50150u);
    EXPECT_EQ(p[1].ms - p[0].ms, 8000u);
    for (size_t i = 2; i < p.size(); i++)
        EXPECT_EQ(p[i].ms - p[i - 1].ms, 4000u) << i;
    size_t n = 0;
    for (size_t at = out.find("Packet not sent yet\n"); at != std::string::npos;
         at = out.find("Packet not sent yet\n", at + 1))
        n++;
    EXPECT_EQ(n, 40u);
    EXPECT_NE(out.find("Trying to switch banks\nBK2421 detected\n"), std::string::npos);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);  // done after the fifth bind packet
}

TEST_F(V202, WithoutRebindDataComesFirstAndRawValuesArePrinted)
{
    Channels[0] = 10000;
    Channels[1] = -10000;
    Channels[2] = 0;
    Channels[3] = -5000;
    testing::internal::CaptureStdout();
    Start(0);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    Pkt p = Next();
    EXPECT_EQ(p.ms - t0, 50150u);
    // Aileron 255, elevator 127 (from 0: 127 - 0), throttle 128, rudder
    // -5000: floor(-127.5) + 256 = 128 >> 1 = 64, folded 127 - 64 = 63.
    EXPECT_EQ(Bytes(p.data.begin(), p.data.begin() + 4), (Bytes{128, 63, 127, 255}));
    Next();
    std::string out = testing::internal::GetCapturedStdout();
    // Printed with the second packet (packet count 1), then every 256th.
    EXPECT_NE(out.find("Raw channels: 10000, -10000, 0, -5000, 0, 0, 0, 0\n"
                       "Aileron 255, elevator 127, throttle 128, rudder 63, led_blink_count 288\n"),
              std::string::npos)
        << out;
}

TEST_F(V202, StickBytesFoldToSignMagnitude)
{
    FirstData();
    struct Case {
        s32 value;
        u8 throttle, folded;
    } cases[] = {
        {0, 128, 128},        {-10000, 0, 127},   {10000, 255, 255}, {-39, 127, 0},
        {39, 128, 128},       {40, 128, 128},     {80, 129, 129},    {-80, 126, 1},
        {5000, 191, 191},     {-5000, 64, 63},    {20000, 255, 255}, {-20000, 0, 127},
    };
    for (auto &c : cases) {
        for (int ch = 0; ch < 4; ch++)
            Channels[ch] = c.value;
        Pkt p = Next();
        EXPECT_EQ(p.data[0], c.throttle) << c.value;
        EXPECT_EQ(p.data[1], c.folded) << c.value;  // rudder
        EXPECT_EQ(p.data[2], c.folded) << c.value;  // elevator
        EXPECT_EQ(p.data[3], c.folded) << c.value;  // aileron
        EXPECT_EQ(p.data[15], sum15(p.data));
    }
}

TEST_F(V202, FlagsFollowTheChannelCountAndFormat)
{
    Channels[4] = -10000;  // LED steady on (0x10) from the second packet
    FirstData();
    for (int ch = 5; ch < NUM_OUT_CHANNELS; ch++)
        Channels[ch] = 10000;
    struct Case {
        u8 num, format;
        u16 flags;
        u8 b11;
    } cases[] = {
        {5, 0, 0x0000, 0},
        {6, 0, 0x0004, 0},
        {7, 0, 0x0005, 0},
        {8, 0, 0x0007, 0},
        {9, 0, 0x0207, 0},
        {10, 0, 0x0A07, 0},
        {11, 0, 0x2A07, 0},
        {12, 0, 0x2A07, 0},
        {40, 0, 0x2A07, 0},     // a hand-edited count reads 12 channels
        {9, 1, 0x0207, 0x00},
        {10, 1, 0x0207, 0x40},  // JXD-506: channel 10 goes to byte 11
        {11, 1, 0x8207, 0x40},
        {12, 1, 0x8207, 0x41},  // channel 12 high
        {4, 0, 0x0000, 0},      // no LED channel either: it blinks (not checked)
    };
    for (auto &c : cases) {
        Model.num_channels = c.num;
        Model.proto_opts[OPT_FORMAT] = c.format;
        Pkt p = Next();
        u16 flags = (u16)(p.data[10] << 8 | p.data[14]);
        EXPECT_EQ(flags & ~0x0010, c.flags) << int(c.num) << "/" << int(c.format);
        if (c.num >= 5) {
            EXPECT_EQ(flags & 0x0010, 0x0010) << int(c.num);
        }
        EXPECT_EQ(p.data[11], c.b11) << int(c.num) << "/" << int(c.format);
        Bytes jxd = c.format ? Bytes{0x40, 0x40} : Bytes{0, 0};
        EXPECT_EQ(Bytes(p.data.begin() + 12, p.data.begin() + 14), jxd);
    }
    Model.num_channels = 12;
    Model.proto_opts[OPT_FORMAT] = 1;
    Channels[11] = -5000;
    EXPECT_EQ(Next().data[11], 0x42);  // channel 12 low
    Channels[11] = 4999;
    EXPECT_EQ(Next().data[11], 0x40);  // neither
    // Off below and at 0.
    for (int ch = 5; ch < NUM_OUT_CHANNELS; ch++)
        Channels[ch] = ch % 2 ? 0 : -1;
    Model.proto_opts[OPT_FORMAT] = 0;
    Pkt p = Next();
    EXPECT_EQ(p.data[10], 0);
    EXPECT_EQ(p.data[14] & ~0x10, 0);
}

TEST_F(V202, LedBlinkRateClampsAndNeverStalls)
{
    Model.num_channels = 6;
    // LED bit of the next `n` packets.
    auto led = [&](int n) {
        std::string s;
        for (int i = 0; i < n; i++)
            s += (Next().data[14] & 0x10) ? '1' : '0';
        return s;
    };
    Channels[4] = -10000;
    FirstData();
    EXPECT_EQ(led(5), "11111");  // steady on
    Channels[4] = 10000;
    Next();
    EXPECT_EQ(led(5), "00000");  // off
    // Beyond +128 % the unclamped rate would go negative and wrap round to
    // steady on, or hit 0 and leave the blink counter at 0.
    for (s32 v : {12860, 13000, 30000}) {
        Channels[4] = v;
        Next();
        EXPECT_EQ(led(3), "000") << v;
    }
    // 99.99 %: rate 0x120 - 9999 * 0x1C0 / 20000 = 65 packets per toggle;
    // after the off state above the counter never wrapped, so the first
    // toggle comes within 65 packets.
    Channels[4] = 9999;
    std::string s = led(200);
    size_t first = s.find('1');
    ASSERT_NE(first, std::string::npos);
    EXPECT_LE(first, 65u);
    for (size_t i = first; i + 65 <= s.size(); i += 65)
        EXPECT_EQ(s.substr(i, 65), std::string(65, s[i])) << i;
    EXPECT_NE(s[first], s[first + 65]);
}

TEST_F(V202, HopListNibbleRuleAndFixedIdentity)
{
    // Fixed ID 5 gives the ID BE 5C 69 (sum 0x83): row 3 unshifted, so its
    // 0x10 and 0x20 end in a zero nibble and move down by 3.
    Model.fixed_id = 5;
    EXPECT_EQ(PROTOCOL_CurrentID(), 0u);  // not loaded yet
    Start(0);
    EXPECT_EQ(PROTOCOL_CurrentID(), 5u);
    const u8 hops[16] = {0x22, 0x27, 0x17, 0x39, 0x34, 0x28, 0x2B, 0x1D,
                         0x18, 0x2A, 0x21, 0x38, 0x0D, 0x26, 0x1D, 0x1F};
    for (int i = 0; i < 34; i++) {
        Pkt p = Next();
        EXPECT_EQ(p.channel, hops[(i >> 1) & 15]) << i;
        EXPECT_EQ(Bytes(p.data.begin() + 7, p.data.begin() + 10), (Bytes{0xBE, 0x5C, 0x69})) << i;
    }
    // Without a fixed ID every start derives the same ID and hop list.
    for (int run = 0; run < 2; run++) {
        Model.fixed_id = 0;
        Start(0);
        for (int i = 0; i < 4; i++) {
            Pkt p = Next();
            EXPECT_EQ(p.channel, hops_no_id[i >> 1]);
            EXPECT_EQ(Bytes(p.data.begin() + 7, p.data.begin() + 10), (Bytes{0x92, 0x44, 0xD5}));
        }
    }
}

TEST_F(V202, PowerChangeWaitsForTheHopListToWrap)
{
    FirstData();  // packet 1 of the hop cycle
    Model.tx_power = TXPOWER_100uW;
    // RF_SETUP is written once, right after the 32nd packet of the cycle.
    int rf_setup_after = -1;
    for (int n = 2; n <= 40; n++) {
        for (int ms = 0; ms < 10000; ms += 100) {
            Advance(100);
            bool sent = false;
            for (auto &t : log.Take()) {
                if (t.bytes[0] == 0xA0)
                    sent = true;
                if (t.bytes.size() == 2 && t.bytes[0] == 0x26) {
                    EXPECT_EQ(t.bytes[1], 0x01);  // 1 Mbps, level 0
                    EXPECT_EQ(rf_setup_after, -1);
                    rf_setup_after = n;
                }
            }
            if (sent)
                break;
        }
    }
    EXPECT_EQ(rf_setup_after, 32);
}

TEST_F(V202, OptionsAndCommands)
{
    EXPECT_EQ(V202_Cmds(PROTOCMD_NUMCHAN), 12);
    EXPECT_EQ(V202_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 6);
    EXPECT_EQ(V202_Cmds(PROTOCMD_CHECK_AUTOBIND), 0);
    EXPECT_EQ(V202_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_UNSUPPORTED);
    EXPECT_EQ((ProtoOptions)V202_Cmds(PROTOCMD_GETOPTIONS), v202_opts);
    Model.fixed_id = 777;
    EXPECT_EQ(V202_Cmds(PROTOCMD_CURRENT_ID), 777);

    // 250 kbps; JXD-506 bind packets carry its 0x40 bytes.
    Model.proto_opts[OPT_250K] = 1;
    Model.proto_opts[OPT_FORMAT] = 1;
    Model.fixed_id = 0;
    Start(1);
    auto setup = log.Take();
    ASSERT_GT(setup.size(), 12u);
    EXPECT_EQ(setup[6].bytes, (Bytes{0x26, 0x27}));  // the bit rate, before the power
    Pkt p = Next();
    EXPECT_EQ(p.data, (Bytes{0, 0, 0, 0, 0, 0, 0, 0x92, 0x44, 0xD5, 0, 0, 0x40, 0x40, 0xC0, 0xEB}));

    // PROTOCMD_BIND always binds; stop resets the chip.
    Model.proto_opts[OPT_REBIND] = 0;
    PROTOCOL_Bind();
    EXPECT_EQ(PROTOCOL_Binding(), 20u);
    log.Take();
    EXPECT_EQ(V202_Cmds(PROTOCMD_DEINIT), 1);
    std::vector<Bytes> f;
    for (auto &t : log.Take())
        f.push_back(t.bytes);
    EXPECT_EQ(f, (std::vector<Bytes>{{0xE1}, {0xE2}, {0xFF}, {0x07, 0xFF}, {0x20, 0x08}}));
    Advance(60000);
    EXPECT_TRUE(log.Take().empty());  // the timer is stopped
}

// Over the nRF24L01 chip model of the radio bench the chip reports every
// packet sent (TX_DS), so the sent check never waits: no "Packet not sent
// yet", one packet every period from the first on. The model is an
// nRF24L01+ (STATUS bit 7 clear): the probe finds no BK2421.
static std::vector<std::pair<u8, Bytes>> on_air;
static void tx_hook(int module, u8 channel, const u8 *data, unsigned len)
{
    if (module == NRF24L01)
        on_air.push_back({channel, Bytes(data, data + len)});
}

TEST_F(V202, OverTheChipModelEveryPacketIsReportedSent)
{
    EMU_RadioSetMode(EMU_RADIO_CHIPS);
    EMU_RadioSetTxHook(tx_hook);
    testing::internal::CaptureStdout();
    Start(1);
    Advance(50150 + 4000 * 12);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("Packet not sent yet"), std::string::npos);
    EXPECT_NE(out.find("Trying to switch banks\nnRF24L01 detected\n"), std::string::npos) << out;
    auto txns = log.Take();
    auto p = Packets(txns);
    ASSERT_EQ(p.size(), 13u);
    EXPECT_EQ(p[0].ms - t0, 50150u);
    for (size_t i = 1; i < p.size(); i++)
        EXPECT_EQ(p[i].ms - p[i - 1].ms, 4000u) << i;
    // Each packet after the first is let go by a STATUS read with TX_DS.
    int acked = 0;
    bool sending = false;
    for (auto &t : txns) {
        sending |= t.bytes[0] == 0xA0;
        if (sending && t.bytes.size() == 2 && t.bytes[0] == 0x07) {
            ASSERT_EQ(t.answers.size(), 2u);
            EXPECT_EQ(t.answers[1] & 0x30, 0x20);
            acked++;
        }
    }
    EXPECT_EQ(acked, 12);
    // What went on air is what was written, on the channel set before it.
    ASSERT_EQ(on_air.size(), p.size());
    for (size_t i = 0; i < p.size(); i++) {
        EXPECT_EQ(on_air[i].second, p[i].data) << i;
        EXPECT_EQ(on_air[i].first, p[i].channel) << i;
    }
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    EMU_RadioSetTxHook(nullptr);
}
