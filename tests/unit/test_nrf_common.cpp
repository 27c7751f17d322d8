// The pieces every nRF24L01 toy-model protocol is built from: the common
// identity, channel scaling, switch-like auxiliary channels within the
// protocol's channel count, the chip set-up prefix, power re-application,
// the bind announcement, the bounded sent check, and the trailing sum and
// the send of the plain-frame members.
#include <gtest/gtest.h>

#include <algorithm>

#include "common.h"
#include "emu_clock.h"
#include "protocol/interface.h"
#include "protocol/nrf24l01_common.h"
#include "spi_log.h"
#include "test_support.h"

using Bytes = std::vector<u8>;

namespace {

class NrfCommon : public ::testing::Test {
protected:
    SpiLogCapture log;
    void SetUp() override
    {
        TEST_ResetFirmware();
        EMU_ClockSetVirtual(1, 0);
        CLOCK_Init();
    }
    std::vector<Bytes> Frames()
    {
        std::vector<Bytes> f;
        for (auto &t : log.Take()) {
            EXPECT_EQ(t.chip, "NRF24L01");
            f.push_back(t.bytes);
        }
        return f;
    }
};

}  // namespace

TEST_F(NrfCommon, IdentityIsFixedWithoutAnIdAndFollowsTheFixedId)
{
    // The LFSR from 0xB2C54A2F stepped four times with 0; V202 cuts its ID
    // 92 44 D5 from the low three bytes of this.
    Model.fixed_id = 0;
    u32 none = NRFPROTO_IdentitySeed();
    EXPECT_EQ(none & 0xFFFFFF, 0x9244D5u);
    EXPECT_EQ(NRFPROTO_IdentitySeed(), none);  // always the same
    u32 lfsr = 0xB2C54A2F;
    for (int i = 0; i < 4; i++)
        rand32_r(&lfsr, 0);
    EXPECT_EQ(none, lfsr);
    // A fixed ID feeds its bytes, least significant first, before the steps.
    Model.fixed_id = 0x12345678;
    lfsr = 0xB2C54A2F;
    for (u8 b : {0x78, 0x56, 0x34, 0x12})
        rand32_r(&lfsr, b);
    for (int i = 0; i < 4; i++)
        rand32_r(&lfsr, 0);
    u32 fixed = NRFPROTO_IdentitySeed();
    EXPECT_EQ(fixed, lfsr);
    EXPECT_NE(fixed, none);
    u32 next = fixed;
    EXPECT_EQ(NRFPROTO_IdentityNext(&next), rand32_r(&lfsr, 0));
    EXPECT_EQ(next, lfsr);
}

TEST_F(NrfCommon, ScaleChannelClampsAndTruncatesTowardZero)
{
    struct Case {
        s32 value, min, max, expect;
    } cases[] = {
        {0, 0, 255, 127},        // 10000 * 255 / 20000 = 127.5
        {-10000, 0, 255, 0},
        {10000, 0, 255, 255},
        {25000, 0, 255, 255},    // clamped to +100 %
        {-25000, 0, 255, 0},
        {5000, 0, 1000, 750},
        {0, 255, 0, 128},        // reversed: 255 - 127.5 truncated toward zero
        {10000, 255, 0, 0},
        {-10000, 1000, 2000, 1000},
        {-3, -100, 100, -1},     // -100 + 99.97 truncated
        {3, -100, 100, 0},       // -100 + 100.03 truncated
        {-10000, -100, 100, -100},
    };
    for (auto &c : cases) {
        Channels[3] = c.value;
        EXPECT_EQ(scale_channel(3, c.min, c.max), c.expect) << c.value << " -> " << c.min << ".." << c.max;
    }
    Channels[0] = 10000;
    EXPECT_EQ(scale_channel(12, 0, 200), 100);  // no such channel: centre
    EXPECT_EQ(scale_channel(-1, 0, 200), 100);
}

TEST_F(NrfCommon, ChannelCountAndSwitchesStayWithinTheModelsChannels)
{
    struct Case {
        u8 model, proto_max, expect;
    } counts[] = {{6, 12, 6}, {12, 12, 12}, {12, 9, 9}, {40, 255, 12}, {0, 12, 0}};
    for (auto &c : counts) {
        Model.num_channels = c.model;
        EXPECT_EQ(NRFPROTO_NumChannels(c.proto_max), c.expect) << int(c.model) << "/" << int(c.proto_max);
    }
    for (int i = 0; i < NUM_OUT_CHANNELS; i++)
        Channels[i] = i % 2 ? 1 : 0;  // odd channels just above 0
    EXPECT_EQ(NRFPROTO_Switch(5, 6), 1);
    EXPECT_EQ(NRFPROTO_Switch(4, 6), 0);    // 0 is off
    EXPECT_EQ(NRFPROTO_Switch(7, 7), 0);    // channel 8 of a 7-channel model
    EXPECT_EQ(NRFPROTO_Switch(11, 12), 1);
    EXPECT_EQ(NRFPROTO_Switch(13, 255), 0); // never past Channels
    EXPECT_EQ(NRFPROTO_Switch(-1, 12), 0);
    const NRFProtoFlag flags[] = {{1, 0x01}, {3, 0x10}, {4, 0x20}, {9, 0x100}};
    EXPECT_EQ(NRFPROTO_Flags(flags, 4, 12), 0x111u);
    EXPECT_EQ(NRFPROTO_Flags(flags, 4, 4), 0x11u);
    EXPECT_EQ(NRFPROTO_Flags(flags, 4, 0), 0u);
}

TEST_F(NrfCommon, ScaleReadsCentreBeyondTheChannelCount)
{
    Channels[5] = 10000;
    Channels[6] = -10000;
    EXPECT_EQ(NRFPROTO_Scale(5, 6, 0, 255), 255);
    EXPECT_EQ(NRFPROTO_Scale(6, 6, 0, 255), 127);    // channel 7 of a 6-channel model
    EXPECT_EQ(NRFPROTO_Scale(6, 7, 0, 255), 0);
    EXPECT_EQ(NRFPROTO_Scale(6, 6, 1000, 2000), 1500);
    EXPECT_EQ(NRFPROTO_Scale(6, 6, -127, 127), 0);
    EXPECT_EQ(NRFPROTO_Scale(6, 6, 255, 0), 128);    // reversed: the same centre as scale_channel
    EXPECT_EQ(NRFPROTO_Scale(-1, 12, 0, 1000), 500);
    EXPECT_EQ(NRFPROTO_Scale(12, 255, 0, 1000), 500);
}

TEST_F(NrfCommon, HopChannelsAreDistinctAndCutFromTheIdentity)
{
    // Each channel from one more step: lo + (step >> 8) % span, moved up
    // past the channels taken (wrapping to lo).
    u32 lfsr = 0x12345678, check = lfsr;
    u8 hops[20];
    NRFPROTO_HopChannels(&lfsr, hops, 20, 10, 79);
    std::vector<u8> want;
    for (int i = 0; i < 20; i++) {
        u8 c = (u8)(10 + (NRFPROTO_IdentityNext(&check) >> 8) % 70);
        while (std::find(want.begin(), want.end(), c) != want.end())
            c = c == 79 ? 10 : (u8)(c + 1);
        want.push_back(c);
    }
    EXPECT_EQ(std::vector<u8>(hops, hops + 20), want);
    EXPECT_EQ(lfsr, check);  // one step per channel
    // Every channel of a span taken once; a count above the span is cut to it.
    lfsr = 1;
    u8 all[8] = {0};
    NRFPROTO_HopChannels(&lfsr, all, 8, 3, 6);
    std::vector<u8> got(all, all + 4);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<u8>{3, 4, 5, 6}));
    EXPECT_EQ(std::vector<u8>(all + 4, all + 8), (std::vector<u8>{0, 0, 0, 0}));
}

TEST_F(NrfCommon, ChipSetupPowerAndStop)
{
    const NRFProtoSetup s = {.config = 0x0C, .en_aa = 0x3F, .en_rxaddr = 0x01, .setup_aw = 0x02,
                             .setup_retr = 0x1A, .rf_ch = 0x33, .bitrate = NRF24L01_BR_250K,
                             .power = TXPOWER_30mW};
    NRFPROTO_ChipSetup(&s);
    EXPECT_EQ(Frames(), (std::vector<Bytes>{{0x20, 0x0C}, {0x21, 0x3F}, {0x22, 0x01}, {0x23, 0x02}, {0x24, 0x1A},
                                            {0x25, 0x33}, {0x26, 0x27}, {0x26, 0x25}, {0x27, 0x70}}));
    u8 tx_power = TXPOWER_30mW;
    Model.tx_power = TXPOWER_30mW;
    EXPECT_EQ(NRFPROTO_ApplyPower(&tx_power), 0);
    EXPECT_EQ(Frames(), std::vector<Bytes>{});
    Model.tx_power = TXPOWER_100mW;
    EXPECT_EQ(NRFPROTO_ApplyPower(&tx_power), 1);
    EXPECT_EQ(tx_power, TXPOWER_100mW);
    EXPECT_EQ(Frames(), (std::vector<Bytes>{{0x26, 0x27}}));

    CLOCK_StartTimer(1000, [] { return (u16)1000; });
    EXPECT_EQ(NRFPROTO_Stop(), 1);
    EXPECT_EQ(Frames(), (std::vector<Bytes>{{0xE1}, {0xE2}, {0xFF}, {0x07, 0xFF}, {0x20, 0x08}}));
}

TEST_F(NrfCommon, BindAnnouncement)
{
    NRFPROTO_BindCounted(5, 4000);
    EXPECT_EQ(PROTOCOL_Binding(), 20u);
    NRFPROTO_BindCounted(1, 150);  // under a millisecond still binds
    EXPECT_EQ(PROTOCOL_Binding(), 1u);
    NRFPROTO_BindCounted(1000, 3333);
    EXPECT_EQ(PROTOCOL_Binding(), 3333u);
    NRFPROTO_BindOpen();
    EXPECT_EQ(PROTOCOL_Binding(), 0xFFFFFFFFu);
    NRFPROTO_BindDone(0);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

TEST_F(NrfCommon, SentCheckGivesUpOnAChipThatNeverReports)
{
    // STATUS reads 0xFF on the echo bus: never "sent". The check waits
    // `max_waits` times, then lets packets go and does not wait again.
    NRFSentCheck sent;
    NRFPROTO_SentCheckReset(&sent);
    EXPECT_EQ(NRFPROTO_PacketAck(), PKT_PENDING);
    for (int i = 0; i < 40; i++)
        ASSERT_EQ(NRFPROTO_SentCheck(&sent, 40), 0) << i;
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(NRFPROTO_SentCheck(&sent, 40), 1) << i;
    // Each check is one STATUS read.
    auto f = Frames();
    EXPECT_EQ(f.size(), 1u + 45u);
    for (auto &b : f)
        EXPECT_EQ(b, (Bytes{0x07, 0xFF}));
    NRFPROTO_SentCheckReset(&sent);
    EXPECT_EQ(NRFPROTO_SentCheck(&sent, 0), 1);  // no wait at all
}

TEST_F(NrfCommon, SumAndSendHelpers)
{
    // The sum wraps at 8 bits and covers every byte but the last, whatever
    // the last held before.
    u8 p[5] = {0xF0, 0x20, 0x01, 0x02, 0x77};
    NRFPROTO_AddSum(p, sizeof(p));
    EXPECT_EQ(Bytes(p, p + 5), (Bytes{0xF0, 0x20, 0x01, 0x02, 0x13}));
    u8 one[1] = {0x55};
    NRFPROTO_AddSum(one, 1);  // nothing before the sum byte: 0
    EXPECT_EQ(one[0], 0x00);
    NRFPROTO_AddSum(one, 0);  // no byte at all: untouched
    EXPECT_EQ(one[0], 0x00);

    // Sending on the current channel: STATUS cleared, TX FIFO flushed,
    // W_TX_PAYLOAD; on a channel: RF_CH first.
    NRFPROTO_Send(p, 3);
    EXPECT_EQ(Frames(), (std::vector<Bytes>{{0x27, 0x70}, {0xE1}, {0xA0, 0xF0, 0x20, 0x01}}));
    NRFPROTO_SendOn(0x3C, p, 5);
    EXPECT_EQ(Frames(),
              (std::vector<Bytes>{{0x25, 0x3C}, {0x27, 0x70}, {0xE1}, {0xA0, 0xF0, 0x20, 0x01, 0x02, 0x13}}));
}
