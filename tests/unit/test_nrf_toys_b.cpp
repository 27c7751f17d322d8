// nRF24L01 plain-frame toy protocols KN, ESky150, ESky, BlueFly and FQ777,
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
#include "spi_log.h"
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

}  // namespace
