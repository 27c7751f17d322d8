// nRF24L01 plain-frame toy protocols KN, ESky150, ESky, BlueFly, FQ777,
// and the handshake members FY326, ASSAN and iNAV,
// at real rate on the virtual clock over the emulated SPI bus: what each
// protocol's row fixes (payload size, period, bind count, bit rate and
// address width written to the chip, hop-list size, identity rule), checked
// from the SPI log in one table, and each member's data packet for known
// channel values against the layout in its file.
#include <gtest/gtest.h>

#include <set>

#include "common.h"
#include "emu_clock.h"
#include "protocol/interface.h"
#include "radio.h"
#include "spi_log.h"
#include "telemetry.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<u8>;

struct Row {
    const char *name;
    u8 protocol;
    unsigned payload;
    unsigned period_us;
    unsigned bind_count;
    bool bind_at_init;  // binds at PROTOCMD_INIT with the default options
    u8 rate_bits;       // RF_SETUP & 0x28: 0x20 250 kbps, 0x08 2 Mbps, 0 1 Mbps
    u8 data_aw;         // SETUP_AW for data: 1, 2, 3 = 3, 4, 5-byte addresses
    unsigned hops;
    Bytes data;         // first data packet for the channels of SetChannels
    std::vector<int> data_unchecked;  // identity-dependent bytes not compared
};

// Aileron 0, elevator -100 %, throttle +100 %, rudder 0, channel 5 +50 %.
void SetChannels()
{
    for (auto &c : Channels)
        c = 0;
    Channels[1] = -10000;
    Channels[2] = 10000;
    Channels[4] = 5000;
}

u8 Sum(const Bytes &b, size_t n)
{
    u8 s = 0;
    for (size_t i = 0; i < n; i++)
        s = (u8)(s + b[i]);
    return s;
}

const std::vector<Row> &Rows()
{
    static const std::vector<Row> rows = {
        // KN: throttle 1023, aileron 512 (reversed), elevator 0, rudder 512,
        // trims 40, dual rate on, hop 0, counter 0.
        {"KN", PROTOCOL_KN, 16, 2000, 5, false, 0x20, 3, 4,
         {0x03, 0xFF, 0x02, 0x00, 0x00, 0x00, 0x02, 0x00, 0x40, 0x40, 0x40, 0x40, 0x01, 0x00, 0x00, 0x07},
         {}},
        // ESky150: 2000 1500 1000 1500 us, channel 5 75, channel 6 50.
        {"ESky150", PROTOCOL_ESKY150, 15, 4800, 5, false, 0x08, 2, 2,
         {0x07, 0xD0, 0x05, 0xDC, 0x03, 0xE8, 0x05, 0xDC, 0x4B, 0x32, 0x00, 0x00, 0x00, 0x00, 0x00},
         {13, 14}},
        // ESky: 2000 1500 1000 1500 us, channel 5 1750 us.
        {"ESky", PROTOCOL_ESKY, 13, 3333, 1000, true, 0x00, 2, 2,
         {0x07, 0xD0, 0x05, 0xDC, 0x03, 0xE8, 0x05, 0xDC, 0x06, 0xD6, 0x00, 0x00, 0x00},
         {}},
        // BlueFly: 1000 500 0 500, gyro 150, flags 0, hop 0.
        {"BlueFly", PROTOCOL_BLUEFLY, 12, 700, 5, true, 0x20, 3, 15,
         {0x03, 0xE8, 0x01, 0xF4, 0x00, 0x00, 0x01, 0xF4, 0x96, 0x00, 0x00, 0x00},
         {}},
        // FQ777: throttle 255, rudder 128, elevator 0, aileron 128, flip on.
        {"FQ777", PROTOCOL_FQ777, 8, 2000, 20, true, 0x20, 3, 4,
         {0xFF, 0x80, 0x00, 0x80, 0x01, 0x00, 0x00, 0x00},
         {6}},
    };
    return rows;
}

class NrfToysB : public ::testing::Test {
protected:
    SpiLogCapture log;

    void SetUp() override
    {
        TEST_ResetFirmware();
        EMU_ClockSetVirtual(1, 0);
        EMU_ClockSetProtocolMicros(1);
        CLOCK_Init();
        Advance(100);
        Transmitter.module_enable[NRF24L01].port = 0xBBBBBBBB;
        Transmitter.module_enable[NRF24L01].pin = 0x3000;
        Model.num_channels = 8;
        SetChannels();
    }
    void TearDown() override
    {
        PROTOCOL_DeInit();
        EMU_ClockSetProtocolMicros(0);
        EMU_RadioSetMode(EMU_RADIO_ECHO);
    }
    void Advance(unsigned ms)
    {
        for (unsigned i = 0; i < ms; i++)
            EMU_ClockAdvance();
    }
    struct Run {
        std::vector<std::pair<unsigned, Bytes>> payloads;  // time, bytes
        std::vector<u8> channels;                           // RF_CH per payload
        std::vector<u8> setup_aw, rf_setup;
        Bytes last_tx_addr;
    };
    // Payloads written since the last Take().
    std::vector<Bytes> Packets()
    {
        std::vector<Bytes> p;
        for (auto &t : log.Take())
            if (t.chip == "NRF24L01" && t.bytes.size() > 1 && t.bytes[0] == 0xA0)
                p.push_back(Bytes(t.bytes.begin() + 1, t.bytes.end()));
        return p;
    }
    Run Start(u8 protocol, bool bind, unsigned ms)
    {
        PROTOCOL_DeInit();
        Model.protocol = protocol;
        log.Take();
        PROTOCOL_Init(0);
        if (bind)
            PROTOCOL_Bind();
        Advance(ms);
        Run r;
        u8 ch = 0;
        for (auto &t : log.Take()) {
            if (t.chip != "NRF24L01" || t.bytes.empty())
                continue;
            const Bytes &b = t.bytes;
            if (b.size() == 2 && b[0] == 0x25)
                ch = b[1];
            if (b.size() == 2 && b[0] == 0x23)
                r.setup_aw.push_back(b[1]);
            if (b.size() == 2 && b[0] == 0x26)
                r.rf_setup.push_back(b[1]);
            if (b.size() > 2 && b[0] == 0x30)
                r.last_tx_addr = Bytes(b.begin() + 1, b.end());
            if (b.size() > 1 && b[0] == 0xA0) {
                r.payloads.push_back({t.ms, Bytes(b.begin() + 1, b.end())});
                r.channels.push_back(ch);
            }
        }
        return r;
    }
};

TEST_F(NrfToysB, EachMemberAsItsRowFixes)
{
    for (const Row &row : Rows()) {
        SCOPED_TRACE(row.name);
        Model.fixed_id = 0;
        // Enough time for the bind packets and 40 data packets.
        unsigned ms = 50 + (row.bind_count + 40) * row.period_us / 1000 + 20;
        Run r = Start(row.protocol, true, ms);
        ASSERT_GE(r.payloads.size(), row.bind_count + 40);
        for (auto &p : r.payloads)
            EXPECT_EQ(p.second.size(), row.payload);
        // The bind packets, then data at the period.
        const size_t first = row.bind_count;
        for (size_t i = first + 1; i < first + 40; i++)
            EXPECT_EQ(r.payloads[i].first - r.payloads[i - 1].first, row.period_us) << i;
        EXPECT_EQ(PROTOCOL_Binding(), 0u);
        std::set<u8> hop(r.channels.begin() + first, r.channels.begin() + first + 40);
        EXPECT_EQ(hop.size(), row.hops);
        ASSERT_FALSE(r.rf_setup.empty());
        EXPECT_EQ(r.rf_setup.back() & 0x28, row.rate_bits);
        ASSERT_FALSE(r.setup_aw.empty());
        EXPECT_EQ(r.setup_aw.back(), row.data_aw);
        // The first data packet: the layout in the member's file.
        const Bytes &d = r.payloads[first].second;
        for (size_t i = 0; i + 1 < row.data.size(); i++) {
            bool skip = false;
            for (int u : row.data_unchecked)
                skip |= (size_t)u == i;
            if (!skip) {
                EXPECT_EQ(d[i], row.data[i]) << "byte " << i;
            }
        }
        EXPECT_EQ(d.back(), Sum(d, d.size() - 1));
        // Identity: the same without a fixed ID every time, another with one.
        Bytes auto_addr = r.last_tx_addr;
        Run again = Start(row.protocol, true, ms);
        EXPECT_EQ(again.last_tx_addr, auto_addr);
        Model.fixed_id = 123456;
        Run fixed = Start(row.protocol, true, ms);
        EXPECT_NE(fixed.last_tx_addr, auto_addr);
        EXPECT_EQ(fixed.last_tx_addr.size(), auto_addr.size());
    }
}

TEST_F(NrfToysB, BindAtStartFollowsTheRowAndTheRebindOption)
{
    // PROTOCMD_INIT with a fixed ID: FQ777 and ESky bind at every start;
    // BlueFly only without a fixed ID; KN and ESky150 only with Re-bind.
    Model.fixed_id = 123456;
    for (const Row &row : Rows()) {
        SCOPED_TRACE(row.name);
        Start(row.protocol, false, 1);
        bool binds = row.bind_at_init && row.protocol != PROTOCOL_BLUEFLY;
        EXPECT_EQ(PROTOCOL_Binding() != 0, binds);
    }
    Model.fixed_id = 0;
    Start(PROTOCOL_BLUEFLY, false, 1);
    EXPECT_TRUE(PROTOCOL_Binding());
    Model.proto_opts[0] = 1;  // Re-bind "Yes"
    for (u8 p : {PROTOCOL_KN, PROTOCOL_ESKY150}) {
        Start(p, false, 1);
        EXPECT_TRUE(PROTOCOL_Binding()) << (int)p;
    }
}

TEST_F(NrfToysB, ChannelCountLimitsTheSwitches)
{
    // Channel 5 above 0 sets KN's dual-rate bit only with five channels.
    Model.fixed_id = 1;
    Model.num_channels = 4;
    Run r = Start(PROTOCOL_KN, false, 55);
    ASSERT_GE(r.payloads.size(), 1u);
    EXPECT_EQ(r.payloads[0].second[12], 0x00);
    Model.num_channels = 5;
    r = Start(PROTOCOL_KN, false, 55);
    EXPECT_EQ(r.payloads[0].second[12], 0x01);
    // A hand-edited count above 12 reads no further than the twelve.
    Model.num_channels = 99;
    r = Start(PROTOCOL_KN, false, 55);
    EXPECT_EQ(r.payloads[0].second[12], 0x01);
}

TEST_F(NrfToysB, EskyWaitsBrieflyForTheSentReportThenCarriesOn)
{
    // The echoing bus never reports a packet sent: ESky prints its line for
    // a bounded number of retries, then keeps its period.
    Model.fixed_id = 1;
    Run r = Start(PROTOCOL_ESKY, false, 50 + 30 * 3333 / 1000 + 40);
    ASSERT_GE(r.payloads.size(), 20u);
    size_t n = r.payloads.size();
    EXPECT_EQ(r.payloads[n - 1].first - r.payloads[n - 2].first, 3333u);
    EXPECT_EQ(r.payloads[n - 2].first - r.payloads[n - 3].first, 3333u);
}

// ---- Handshake members -------------------------------------------------------------

// On the echoing bus no receiver answers: each keeps its bind box open (or,
// iNAV, gives up after its four bind packets) and keeps to its timing.
TEST_F(NrfToysB, HandshakeMembersStayResponsiveWithoutAReceiver)
{
    struct Case {
        const char *name;
        u8 protocol;
        unsigned payload;
        u8 rate_bits;
        u8 aw;
        bool bind_open;
    } cases[] = {
        {"FY326", PROTOCOL_FY326, 15, 0x20, 3, true},
        {"ASSAN", PROTOCOL_ASSAN, 0, 0x00, 2, true},  // only listens
        {"iNAV", PROTOCOL_INAV, 16, 0x20, 3, false},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        Model.fixed_id = 0;
        Run r = Start(c.protocol, false, 50 + 200);
        if (c.payload) {
            ASSERT_GE(r.payloads.size(), 4u);
            EXPECT_EQ(r.payloads[0].second.size(), c.payload);
        } else {
            EXPECT_TRUE(r.payloads.empty());
        }
        EXPECT_EQ(r.rf_setup.back() & 0x28, c.rate_bits);
        EXPECT_EQ(r.setup_aw.back(), c.aw);
        EXPECT_EQ(PROTOCOL_Binding() == 0xFFFFFFFFu, c.bind_open);
    }
}

TEST_F(NrfToysB, Fy326BindsWhenTheReceiverReplies)
{
    // The reply (736 us of air time at 250 kbps) fits the 1000 us window.
    EMU_RadioSetMode(EMU_RADIO_CHIPS);
    Model.fixed_id = 0;
    Run r = Start(PROTOCOL_FY326, false, 50 + 2);
    ASSERT_GE(r.payloads.size(), 1u);
    const Bytes &bind = r.payloads[0].second;
    EXPECT_EQ(bind[0], 0x55);
    EXPECT_EQ(PROTOCOL_Binding(), 0xFFFFFFFFu);
    Bytes reply(15, 0);
    reply[0] = 0xF5;
    memcpy(&reply[1], &bind[1], 5);
    ASSERT_EQ(EMU_RadioInject(NRF24L01, reply.data(), 15), EMU_RADIO_QUEUED);
    Advance(3 * 1500 / 1000 + 2);
    auto txns = log.Take();
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    int data = 0;
    for (auto &t : txns)
        data += t.chip == "NRF24L01" && t.bytes.size() == 16 && t.bytes[0] == 0xA0 && t.bytes[1] == 0xAA;
    EXPECT_GT(data, 0);
    EMU_RadioSetMode(EMU_RADIO_ECHO);
}

TEST_F(NrfToysB, Fy319ListensThenBindsToTheAnnouncedReceiver)
{
    EMU_RadioSetMode(EMU_RADIO_CHIPS);
    Model.proto_opts[0] = 1;  // FY319
    const u8 ann[15] = {0xF9, 0x11, 0x22, 0x33, 0x44, 0x55};
    Model.protocol = PROTOCOL_FY326;
    log.Take();
    PROTOCOL_Init(0);
    ASSERT_EQ(EMU_RadioInject(NRF24L01, ann, 15), EMU_RADIO_QUEUED);
    Advance(50 + 14 * 1500 / 1000 + 5);
    int bind = 0, data = 0;
    Bytes addr;
    for (auto &t : log.Take()) {
        if (t.chip != "NRF24L01")
            continue;
        if (t.bytes.size() == 16 && t.bytes[0] == 0xA0)
            (t.bytes[1] == 0x55 ? bind : data)++;
        if (t.bytes.size() == 6 && t.bytes[0] == 0x30)
            addr = Bytes(t.bytes.begin() + 1, t.bytes.end());
    }
    EXPECT_EQ(bind, 10);
    EXPECT_GT(data, 0);
    EXPECT_EQ(addr, (Bytes{0x11, 0x22, 0x33, 0x44, 0x55}));
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    EMU_RadioSetMode(EMU_RADIO_ECHO);
}

TEST_F(NrfToysB, InavNegotiatesItsChannelsAndReadsTelemetryFromAcks)
{
    EMU_RadioSetMode(EMU_RADIO_CHIPS);
    Model.fixed_id = 0;
    Model.num_channels = 8;
    const u8 bind_ack[2] = {'C', 6};
    Model.protocol = PROTOCOL_INAV;
    log.Take();
    PROTOCOL_Init(0);
    ASSERT_EQ(EMU_RadioInject(NRF24L01, bind_ack, 2), EMU_RADIO_QUEUED);
    Advance(50 + 3 * 4 + 1);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    const u8 telem[5] = {'T', 77, 90, 0xF4, 0x01};
    ASSERT_EQ(EMU_RadioInject(NRF24L01, telem, 5), EMU_RADIO_QUEUED);
    Advance(20);
    auto p = Packets();
    ASSERT_GE(p.size(), 3u);
    EXPECT_EQ(p[0].size(), 16u);               // bind
    EXPECT_EQ(p.back().size(), 2u + 2 * 6);    // six channels negotiated
    EXPECT_EQ(p.back()[0], 'D');
    // Throttle (channel 3) at +100 %: 2000 us, low byte first.
    EXPECT_EQ(p.back()[2 + 2 * 2], 0xD0);
    EXPECT_EQ(p.back()[3 + 2 * 2], 0x07);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_RSSI], 77);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT1], 500);
    EMU_RadioSetMode(EMU_RADIO_ECHO);
}

TEST_F(NrfToysB, AssanHandshakeThenDataAt250k)
{
    EMU_RadioSetMode(EMU_RADIO_CHIPS);
    Model.fixed_id = 0;
    Model.protocol = PROTOCOL_ASSAN;
    log.Take();
    PROTOCOL_Init(0);
    u8 rx[20] = {0};
    rx[19] = 0x13;
    ASSERT_EQ(EMU_RadioInject(NRF24L01, rx, 20), EMU_RADIO_QUEUED);
    // Listen, 27 x 10 ms, 20 bind packets 22520 apart, 216 x 10 ms, data.
    Advance(50 + 20 + 270 + 20 * 23 + 2160 + 60);
    std::vector<std::pair<unsigned, Bytes>> p;
    u8 rate = 0;
    for (auto &t : log.Take()) {
        if (t.chip != "NRF24L01")
            continue;
        if (t.bytes.size() == 21 && t.bytes[0] == 0xA0)
            p.push_back({t.ms, Bytes(t.bytes.begin() + 1, t.bytes.end())});
        if (t.bytes.size() == 2 && t.bytes[0] == 0x26)
            rate = t.bytes[1];
    }
    ASSERT_GE(p.size(), 20u + 4);
    for (int i = 1; i < 20; i++)
        EXPECT_EQ(p[i].first - p[i - 1].first, 22520u);
    EXPECT_EQ(p[19].second[15], 0x13);
    EXPECT_EQ(p[18].second[15], 0x00);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    EXPECT_EQ(rate & 0x28, 0x20);
    // Data: two packets 5000 apart, then 5000 + 2000 to the next pair.
    EXPECT_EQ(p[21].first - p[20].first, 5000u);
    EXPECT_EQ(p[22].first - p[21].first, 7000u);
    // Throttle +100 %: (497 + 1497) x 8 = 15952 = 0x3E50.
    EXPECT_EQ(p[20].second[4], 0x3E);
    EXPECT_EQ(p[20].second[5], 0x50);
    EMU_RadioSetMode(EMU_RADIO_ECHO);
}

}  // namespace
