// SLT, HiSky, YD717, SymaX, CFlie, H377 and HM830 on the virtual clock at
// real rate (the SPI log in microseconds), over the radio bench's nRF24L01
// model: what each member fixes (payload size, period, bind count or
// handshake, bit rate and address width written to the chip, hop-list
// size, the identity for a fixed and an automatic ID), data packets worked
// out by hand against the documented layouts, the handshakes completed by
// an injected acknowledgement or reply, and the echo bus never holding a
// member for ever.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include "common.h"
#include "emu_clock.h"
#include "protocol/interface.h"
#include "protocol/nrf24l01_common.h"
#include "radio.h"
#include "nrf_trace.h"
#include "spi_log.h"
#include "telemetry.h"
#include "test_support.h"

using Bytes = std::vector<u8>;

namespace {

class NrfToys : public ::testing::Test {
protected:
    SpiLogCapture log;
    ChipTrace chip;
    bool receiver = false;  // acknowledge every packet (keep the queue full)
    unsigned ack_depth = EMU_RADIO_QUEUE;  // acknowledgements kept queued

    void SetUp() override
    {
        TEST_ResetFirmware();
        EMU_ClockSetVirtual(1, 0);
        EMU_ClockSetProtocolMicros(1);
        CLOCK_Init();
        Advance(100);  // the tick runs from 100 ms after CLOCK_Init
        Transmitter.module_enable[NRF24L01].port = 0xAAAAAAAA;
        Transmitter.module_enable[NRF24L01].pin = 1 << 13;
        Model.num_channels = 12;
        Model.tx_power = TXPOWER_150mW;
    }
    void TearDown() override
    {
        PROTOCOL_DeInit();
        EMU_RadioSetTxHook(nullptr);
        EMU_ClockSetProtocolMicros(0);
    }
    static void Advance(unsigned ms)
    {
        for (unsigned i = 0; i < ms; i++)
            EMU_ClockAdvance();
    }
    void Start(int protocol, u32 fixed_id, const std::vector<std::pair<int, int>> &opts = {})
    {
        PROTOCOL_DeInit();
        Model.protocol = (u8)protocol;
        Model.fixed_id = fixed_id;
        for (auto &o : Model.proto_opts)
            o = 0;
        for (auto &o : opts)
            Model.proto_opts[o.first] = (s16)o.second;
        log.Take();
        chip = ChipTrace();
        PROTOCOL_Init(1);
        chip.Feed(log.Take());
    }
    // `ms` milliseconds of the clock (1000 us each), the packets traced.
    void Run(unsigned ms)
    {
        for (unsigned i = 0; i < ms; i++) {
            while (receiver && EMU_RadioQueued(NRF24L01) < ack_depth)
                EMU_RadioInject(NRF24L01, nullptr, 0);
            Advance(1);
        }
        chip.Feed(log.Take());
    }
    // Runs until the next packet of `len` bytes to `addr` (at most `ms`)
    // and returns its bytes.
    Bytes Next(const Bytes &addr, unsigned len, unsigned ms = 100)
    {
        size_t from = chip.pkts.size();
        for (unsigned i = 0; i < ms; i += 5) {
            Run(5);
            auto p = chip.To(addr, len, from);
            if (!p.empty())
                return p.front().data;
        }
        ADD_FAILURE() << "no packet";
        return {};
    }
};

// The identity every member cuts from: the common LFSR for `fixed_id`.
u32 Seed(u32 fixed_id)
{
    u32 keep = Model.fixed_id;
    Model.fixed_id = fixed_id;
    u32 l = NRFPROTO_IdentitySeed();
    Model.fixed_id = keep;
    return l;
}
Bytes Low4(u32 l) { return {(u8)l, (u8)(l >> 8), (u8)(l >> 16), (u8)(l >> 24)}; }
// Four bytes of the identity and the low byte of one more step.
Bytes FourAndNext(u32 fixed_id)
{
    u32 l = Seed(fixed_id);
    Bytes a = Low4(l);
    a.push_back((u8)NRFPROTO_IdentityNext(&l));
    return a;
}
// The hop channels cut after `steps` identity steps.
Bytes Hops(u32 fixed_id, int steps, int n, u8 lo, u8 hi)
{
    u32 l = Seed(fixed_id);
    for (int i = 0; i < steps; i++)
        NRFPROTO_IdentityNext(&l);
    u8 h[32];
    NRFPROTO_HopChannels(&l, h, n, lo, hi);
    return Bytes(h, h + n);
}
Bytes H377Hops(u8 set)
{
    Bytes h;
    for (int i = 0; i < 20; i++)
        h.push_back((u8)(10 + (23 * set + 17 * i) % 71));
    return h;
}

// Channels in the order they are first used.
Bytes FirstUse(const std::vector<AirPkt> &p)
{
    Bytes order;
    for (auto &x : p)
        if (std::find(order.begin(), order.end(), x.ch) == order.end())
            order.push_back(x.ch);
    return order;
}

std::string Hex(const Bytes &b)
{
    std::string s;
    char t[4];
    for (u8 x : b) {
        snprintf(t, sizeof(t), "%02x ", x);
        s += t;
    }
    return s;
}

enum BindKind { BIND_NONE, BIND_COUNTED, BIND_HANDSHAKE };

const Bytes E7 = Bytes(5, 0xE7);

// What each member fixes, checked over the chip model with no fixed ID.
struct Member {
    const char *name;
    int protocol;
    std::vector<std::pair<int, int>> opts;
    unsigned data_len;
    unsigned period;   // us between data packets (SLT: from frame to frame)
    u8 rate;           // RF_SETUP rate bits
    u8 aw;             // SETUP_AW (2: 4-byte, 3: 5-byte addresses)
    unsigned hops;     // channels the data packets use
    BindKind bind;
    unsigned bind_count;  // counted binds: bind packets
    u32 dialog_ms;        // counted binds: the dialog's time at start
    Bytes bind_addr;      // where bind packets go
    unsigned bind_len;
    unsigned run_ms;      // how long the bind (or, handshakes, the silence) is run
    std::function<Bytes(u32)> data_addr;  // the data address for a fixed ID
    std::function<Bytes(u32)> hop_list;   // the hop list in order of use
};

std::vector<Member> Members()
{
    return {
        {"SLT", PROTOCOL_SLT, {}, 7, 22000, 0x20, 2, 15, BIND_NONE, 0, 0, {0x7E, 0xB8, 0x63, 0xA9}, 4, 2300,
         [](u32 id) { return Low4(Seed(id)); }, [](u32 id) { return Hops(id, 0, 15, 3, 75); }},
        {"HiSky", PROTOCOL_HiSky, {}, 10, 900, 0x00, 3, 20, BIND_COUNTED, 5, 8000, {0x12, 0x23, 0x23, 0x45, 0x78},
         10, 8200, FourAndNext, [](u32 id) { return Hops(id, 1, 20, 10, 79); }},
        {"HiSky HK310", PROTOCOL_HiSky, {{0, 1}}, 10, 900, 0x00, 3, 20, BIND_COUNTED, 5, 8000,
         {0x12, 0x23, 0x23, 0x45, 0x78}, 10, 8200, FourAndNext, [](u32 id) { return Hops(id, 1, 20, 10, 79); }},
        {"YD717", PROTOCOL_YD717, {}, 8, 1000, 0x00, 3, 1, BIND_HANDSHAKE, 5, 0, Bytes(5, 0x65), 8, 60, FourAndNext,
         [](u32) { return Bytes{0x3C}; }},
        {"YD717 Ni Hui", PROTOCOL_YD717, {{0, 3}}, 9, 1000, 0x00, 3, 1, BIND_HANDSHAKE, 5, 0, Bytes(5, 0x65), 9, 60,
         FourAndNext, [](u32) { return Bytes{0x3C}; }},
        {"YD717 no A.ACK", PROTOCOL_YD717, {{1, 1}}, 8, 1000, 0x00, 3, 1, BIND_COUNTED, 5, 5, Bytes(5, 0x65), 8, 100,
         FourAndNext, [](u32) { return Bytes{0x3C}; }},
        {"SymaX", PROTOCOL_SymaX, {}, 10, 4000, 0x20, 3, 4, BIND_COUNTED, 4, 17, {0xAB, 0xAC, 0xAD, 0xAE, 0xAF}, 10,
         120,
         [](u32 id) {
             Bytes a = Low4(Seed(id));
             a.push_back(0xA2);
             return a;
         },
         [](u32 id) { return Hops(id, 0, 4, 10, 75); }},
        {"SymaX5C", PROTOCOL_SymaX, {{0, 1}}, 16, 4000, 0x00, 3, 4, BIND_COUNTED, 4, 17,
         {0xAB, 0xAC, 0xAD, 0xAE, 0xAF}, 16, 120,
         [](u32 id) {
             Bytes a = Low4(Seed(id));
             a.push_back(0xA2);
             return a;
         },
         [](u32 id) { return Hops(id, 0, 4, 10, 75); }},
        {"CFlie", PROTOCOL_CFlie, {}, 15, 10000, 0x20, 3, 1, BIND_HANDSHAKE, 0, 0, E7, 1, 60,
         [](u32) { return E7; }, nullptr},
        {"CFlie CPPM", PROTOCOL_CFlie, {{1, 1}}, 27, 10000, 0x20, 3, 1, BIND_HANDSHAKE, 0, 0, E7, 1, 60,
         [](u32) { return E7; }, nullptr},
        {"H377", PROTOCOL_H377, {}, 10, 900, 0x00, 3, 20, BIND_COUNTED, 5, 8000, {0x55, 0x37, 0x7A, 0x0C, 0xE1}, 10,
         8200, FourAndNext, [](u32 id) { return H377Hops((u8)((id ? id : Seed(0)) % 9)); }},
        {"HM830", PROTOCOL_HM830, {}, 7, 14000, 0x00, 3, 1, BIND_HANDSHAKE, 0, 0, {0x35, 0xC2, 0x8D, 0x61, 0x47}, 7,
         300, FourAndNext, [](u32 id) { return Hops(id, 1, 1, 5, 74); }},
    };
}

}  // namespace

// Over the chip model, without a fixed ID: the bind announcement and the
// bind packets (counted: their number; handshake: the dialog stays open
// while no receiver answers and closes once one acknowledges), then the
// data packets' size, spacing, bit rate, address width and hop list.
TEST_F(NrfToys, WhatEachMemberFixes)
{
    EMU_RadioSetMode(EMU_RADIO_CHIPS);
    for (const Member &m : Members()) {
        SCOPED_TRACE(m.name);
        receiver = false;
        EMU_RadioReset();
        Start(m.protocol, 0, m.opts);
        const u32 dialog = PROTOCOL_Binding();
        EXPECT_EQ(dialog, m.bind == BIND_NONE ? 0u : m.bind == BIND_COUNTED ? m.dialog_ms : 0xFFFFFFFFu);
        Run(m.run_ms);
        size_t data_from = 0;
        if (m.bind == BIND_HANDSHAKE) {
            EXPECT_EQ(PROTOCOL_Binding(), 0xFFFFFFFFu);  // nobody answered
            EXPECT_GE(chip.To(m.bind_addr, m.bind_len).size(), 1u);
            receiver = true;
            data_from = chip.pkts.size();
            Run(m.period / 10 + 40);  // the handshake, then ten periods of data
            receiver = false;
        }
        EXPECT_EQ(PROTOCOL_Binding(), 0u);
        auto bind = chip.To(m.bind_addr, m.bind_len);
        if (m.bind == BIND_COUNTED) {
            EXPECT_EQ(bind.size(), m.bind_count);
        } else if (m.bind == BIND_NONE) {
            // SLT: a bind packet before frames 0 and 100, 300 data packets apart.
            ASSERT_EQ(bind.size(), 2u);
            auto between = chip.To(m.data_addr(0), m.data_len);
            size_t n = std::count_if(between.begin(), between.end(),
                                     [&](const AirPkt &p) { return p.us > bind[0].us && p.us < bind[1].us; });
            EXPECT_EQ(n, 300u);
            EXPECT_EQ(bind[1].us - bind[0].us, 100u * 22000u);
        }
        for (auto &b : bind) {
            EXPECT_EQ(b.rate, m.rate);
            EXPECT_EQ(b.aw, m.aw);
        }

        // Data: everything to the data address of the data size (a
        // handshake's from the first after the receiver answered on).
        auto all = chip.To(m.data_addr(0), m.data_len);
        auto data = chip.To(m.data_addr(0), m.data_len, data_from);
        if (m.bind == BIND_HANDSHAKE && data.size() > 2)
            data.erase(data.begin(), data.begin() + 2);
        ASSERT_GE(data.size(), 8u);
        for (auto &p : chip.pkts) {
            if (p.addr == m.data_addr(0) && p.data.size() != m.bind_len) {
                EXPECT_EQ(p.data.size(), m.data_len) << Hex(p.data);
            }
        }
        for (size_t i = 1; i < data.size(); i++) {
            unsigned gap = data[i].us - data[i - 1].us;
            if (m.protocol == PROTOCOL_SLT) {  // a packet, two repeats, a gap
                EXPECT_EQ(gap, i % 3 == 0 ? 20000u : 1000u) << i;
            } else {
                EXPECT_EQ(gap, m.period) << i;
            }
        }
        for (auto &p : data) {
            EXPECT_EQ(p.rate, m.rate);
            EXPECT_EQ(p.aw, m.aw);
        }
        Bytes used = FirstUse(all);
        EXPECT_EQ(used.size(), m.hops) << Hex(used);
        if (m.hop_list) {
            EXPECT_EQ(used, m.hop_list(0)) << Hex(used);
        }
    }
}

// The identity: without a fixed ID every start derives the same address
// and hop list; a fixed ID gives the address and hop list the documented
// rule cuts from it.
TEST_F(NrfToys, IdentityForAFixedAndAnAutomaticId)
{
    EMU_RadioSetMode(EMU_RADIO_CHIPS);
    for (const Member &m : Members()) {
        if (m.protocol == PROTOCOL_CFlie)
            continue;  // no identity: CFlieFixedIdIsRateAndChannel
        SCOPED_TRACE(m.name);
        // Past the 50 ms start and the hop list used once.
        const unsigned ms = m.protocol == PROTOCOL_SLT ? 450 : m.protocol == PROTOCOL_SymaX ? 120 : m.protocol == PROTOCOL_HM830 ? 110 : 90;
        std::vector<Bytes> addrs, lists;
        for (u32 id : {0u, 0u, 0x12345678u, 5u}) {
            receiver = true;
            EMU_RadioReset();
            Start(m.protocol, id, m.opts);
            Run(ms);
            PROTOCOL_DeInit();
            Run(20);
            auto data = chip.To(m.data_addr(id), m.data_len);
            ASSERT_GE(data.size(), 2u) << id;
            Bytes used = FirstUse(data);
            EXPECT_EQ(used, m.hop_list(id)) << id << ": " << Hex(used);
            addrs.push_back(m.data_addr(id));
            lists.push_back(used);
            // Nothing else but bind packets goes anywhere else.
            for (auto &p : chip.pkts)
                EXPECT_TRUE(p.addr == m.data_addr(id) || p.addr == m.bind_addr) << Hex(p.addr);
        }
        EXPECT_EQ(addrs[0], addrs[1]);
        EXPECT_EQ(lists[0], lists[1]);
        EXPECT_NE(addrs[0], addrs[2]);
        EXPECT_NE(addrs[2], addrs[3]);
        if (m.hops > 1) {
            EXPECT_NE(lists[2], lists[3]);
        }
    }
}

// Data packets for known channel values, worked out by hand from the
// layouts in the protocol files' headers (and README). Channels 1..12:
const s32 known[12] = {2000, -7000, -10000, 10000, 5000, -3000, 10000, -1, 1, 10000, 10000, 10000};

TEST_F(NrfToys, DataPacketsFollowTheDocumentedLayouts)
{
    struct Case {
        const char *name;
        int protocol;
        std::vector<std::pair<int, int>> opts;
        u8 num_channels;
        std::vector<std::pair<int, s32>> changed;  // channel index, value
        Bytes expect;
    } cases[] = {
        // v = (value + 10000) x 1023 / 20000: 613 = 0x265, 153 = 0x99, 0,
        // 1023; high bits 2, 0, 0, 3 = 0xC2; Ch5 191, Ch6 89 of 255.
        {"SLT", PROTOCOL_SLT, {}, 6, {}, {0x65, 0x99, 0x00, 0xFF, 0xC2, 0xBF, 0x59}},
        {"SLT 4 channels", PROTOCOL_SLT, {}, 4, {}, {0x65, 0x99, 0x00, 0xFF, 0xC2, 0x7F, 0x7F}},
        // Of 1000: 600, 150, 0, 1000, 750, 350, 1000 and the centre 500 for
        // slot 8 (seven channels at most).
        {"HiSky", PROTOCOL_HiSky, {}, 12, {}, {0x58, 0x96, 0x00, 0xE8, 0xEE, 0x5E, 0xE8, 0xF4, 0xC2, 0x76}},
        {"HiSky HK310", PROTOCOL_HiSky, {{0, 1}}, 7, {}, {0xE8, 0x03, 0x40, 0x06, 0xD6, 0x06, 0x00, 0x00, 0x00, 0x0D}},
        // Of 255: throttle 0, rudder 255, elevator 38, aileron 153; flags
        // Ch5 0x01, Ch7 0x04, Ch9 0x10.
        {"YD717", PROTOCOL_YD717, {}, 9, {}, {0x00, 0xFF, 0x26, 0x99, 0x40, 0x40, 0x40, 0x15}},
        {"YD717 5 channels", PROTOCOL_YD717, {}, 5, {}, {0x00, 0xFF, 0x26, 0x99, 0x40, 0x40, 0x40, 0x01}},
        {"YD717 Sky Wlkr", PROTOCOL_YD717, {{0, 1}}, 9, {}, {0x00, 0xFF, 0x99, 0x26, 0x40, 0x40, 0x40, 0x15}},
        {"YD717 XinXun", PROTOCOL_YD717, {{0, 2}}, 9, {}, {0x00, 0x00, 0x26, 0x66, 0x40, 0x40, 0x40, 0x15}},
        {"YD717 Ni Hui", PROTOCOL_YD717, {{0, 3}}, 9, {}, {0x00, 0xFF, 0x26, 0x99, 0x40, 0x40, 0x40, 0x15, 0x93}},
        {"YD717 SymaX4", PROTOCOL_YD717, {{0, 4}}, 9, {}, {0x00, 0xFF, 0x26, 0x99, 0x40, 0x40, 0x40, 0x15, 0x6A}},
        // Sign-magnitude of -127..127: elevator -89 = 0xD9, rudder 127,
        // aileron 25; picture, low rate, flip, headless.
        {"SymaX", PROTOCOL_SymaX, {}, 9, {}, {0x00, 0xD9, 0x7F, 0x19, 0x40, 0x40, 0x40, 0x80, 0x00, 0xD4}},
        {"SymaX5C", PROTOCOL_SymaX, {{0, 1}}, 9, {},
         {0x00, 0x7F, 0xD9, 0x19, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x09, 0x7A}},
        // Roll 4.0, pitch -14.0, yaw 200.0, thrust 0 (throttle low, and
        // held by Ch5); then throttle centred without the hold: 32767.
        {"CFlie RPYT", PROTOCOL_CFlie, {}, 5, {},
         {0x30, 0x00, 0x00, 0x80, 0x40, 0x00, 0x00, 0x60, 0xC1, 0x00, 0x00, 0x48, 0x43, 0x00, 0x00}},
        {"CFlie RPYT thrust", PROTOCOL_CFlie, {}, 5, {{2, 0}, {4, -5000}},
         {0x30, 0x00, 0x00, 0x80, 0x40, 0x00, 0x00, 0x60, 0xC1, 0x00, 0x00, 0x48, 0x43, 0xFF, 0x7F}},
        {"CFlie RPYT hold", PROTOCOL_CFlie, {}, 5, {{2, 0}},
         {0x30, 0x00, 0x00, 0x80, 0x40, 0x00, 0x00, 0x60, 0xC1, 0x00, 0x00, 0x48, 0x43, 0x00, 0x00}},
        // 1000..2000: 1600, 1150, 2000 (yaw), 1000 (thrust), then Ch5..Ch12
        // 1750, 1350, 2000, 1499, 1500, 2000, 2000, 2000.
        {"CFlie CPPM", PROTOCOL_CFlie, {{1, 1}}, 12, {},
         {0x70, 0x03, 0x08, 0x40, 0x06, 0x7E, 0x04, 0xD0, 0x07, 0xE8, 0x03, 0xD6, 0x06, 0x46, 0x05,
          0xD0, 0x07, 0xDB, 0x05, 0xDC, 0x05, 0xD0, 0x07, 0xD0, 0x07, 0xD0, 0x07}},
        {"CFlie CPPM 6 channels", PROTOCOL_CFlie, {{1, 1}}, 6, {},
         {0x70, 0x03, 0x02, 0x40, 0x06, 0x7E, 0x04, 0xD0, 0x07, 0xE8, 0x03, 0xD6, 0x06, 0x46, 0x05}},
        // Of 1023: 613, 153, 0, 1023, 767, 358; high bits 0xC2, 0x06.
        {"H377", PROTOCOL_H377, {}, 6, {}, {0x65, 0x99, 0x00, 0xFF, 0xFF, 0x66, 0xC2, 0x06, 0x00, 0x2A}},
        // TAER of 255: 153, 38, 0, 255; turbo.
        {"HM830", PROTOCOL_HM830, {}, 5, {}, {0x99, 0x26, 0x00, 0xFF, 0x01, 0x00, 0xBF}},
    };
    EMU_RadioSetMode(EMU_RADIO_CHIPS);
    receiver = true;
    const auto members = Members();
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Member *m = nullptr;
        for (auto &x : members)
            if (x.protocol == c.protocol && !m)
                m = &x;
        for (int i = 0; i < NUM_OUT_CHANNELS; i++)
            Channels[i] = known[i];
        for (auto &ch : c.changed)
            Channels[ch.first] = ch.second;
        Model.num_channels = c.num_channels;
        EMU_RadioReset();
        Start(c.protocol, 0, c.opts);
        EXPECT_EQ(Hex(Next(m->data_addr(0), (unsigned)c.expect.size(), 300)), Hex(c.expect));
    }
}

// Past the model's channel count (and a hand-edited count past 12) no
// member reads a channel beyond min(count, its maximum, 12).
TEST_F(NrfToys, ChannelsStayWithinTheCountAndTheMaximum)
{
    struct Case {
        const char *name;
        int protocol;
        std::vector<std::pair<int, int>> opts;
        u8 num_channels;
        unsigned len;
        Bytes expect;
    } cases[] = {
        {"HiSky 40", PROTOCOL_HiSky, {}, 40, 10, {0x58, 0x96, 0x00, 0xE8, 0xEE, 0x5E, 0xE8, 0xF4, 0xC2, 0x76}},
        {"HiSky 3", PROTOCOL_HiSky, {}, 3, 10, {0x58, 0x96, 0x00, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0x42, 0x55}},
        {"SymaX 40", PROTOCOL_SymaX, {}, 40, 10, {0x00, 0xD9, 0x7F, 0x19, 0x40, 0x40, 0x40, 0x80, 0x00, 0xD4}},
        {"SymaX 6", PROTOCOL_SymaX, {}, 6, 10, {0x00, 0xD9, 0x7F, 0x19, 0x00, 0x40, 0x40, 0x00, 0x00, 0x14}},
        {"CFlie CPPM 40", PROTOCOL_CFlie, {{1, 1}}, 40, 27, {}},
        {"CFlie RPYT 40", PROTOCOL_CFlie, {}, 40, 15, {}},
        {"H377 40", PROTOCOL_H377, {}, 40, 10, {0x65, 0x99, 0x00, 0xFF, 0xFF, 0x66, 0xC2, 0x06, 0x00, 0x2A}},
        {"HM830 4", PROTOCOL_HM830, {}, 4, 7, {0x99, 0x26, 0x00, 0xFF, 0x00, 0x00, 0xBE}},
        {"YD717 40", PROTOCOL_YD717, {}, 40, 8, {0x00, 0xFF, 0x26, 0x99, 0x40, 0x40, 0x40, 0x15}},
        {"SLT 40", PROTOCOL_SLT, {}, 40, 7, {0x65, 0x99, 0x00, 0xFF, 0xC2, 0xBF, 0x59}},
    };
    EMU_RadioSetMode(EMU_RADIO_CHIPS);
    receiver = true;
    const auto members = Members();
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes addr = c.protocol == PROTOCOL_CFlie ? E7 : Bytes{};
        for (auto &x : members)
            if (x.protocol == c.protocol && addr.empty())
                addr = x.data_addr(0);
        for (int i = 0; i < NUM_OUT_CHANNELS; i++)
            Channels[i] = known[i];
        Model.num_channels = c.num_channels;
        EMU_RadioReset();
        Start(c.protocol, 0, c.opts);
        Bytes got = Next(addr, c.protocol == PROTOCOL_CFlie ? c.len : 0, 300);  // CFlie: not a search packet
        EXPECT_EQ(got.size(), c.len);
        if (!c.expect.empty()) {
            EXPECT_EQ(Hex(got), Hex(c.expect));
        }
    }
}

// A changed power reaches the chip while data flows (at the latest when
// the hop list wraps).
TEST_F(NrfToys, PowerChangesAreApplied)
{
    EMU_RadioSetMode(EMU_RADIO_CHIPS);
    receiver = true;
    for (const Member &m : Members()) {
        SCOPED_TRACE(m.name);
        EMU_RadioReset();
        Model.tx_power = TXPOWER_150mW;
        Start(m.protocol, 0x777, m.opts);
        Run(150);
        EXPECT_EQ(chip.reg[6] & 0x06, 0x06);  // level 3
        Model.tx_power = TXPOWER_100uW;
        Run(400);
        EXPECT_EQ(chip.reg[6] & 0x06, 0x00);
        EXPECT_EQ(chip.reg[6] & 0x28, m.rate);  // the rate bits kept
    }
}

TEST_F(NrfToys, CommandAnswers)
{
    struct Case {
        int protocol;
        int numchan, defchan, autobind;
        ProtoOptions opts;
        int telemetry;
    } cases[] = {
        {PROTOCOL_SLT, 6, 6, 1, nullptr, PROTO_TELEM_UNSUPPORTED},
        {PROTOCOL_HiSky, 7, 6, 0, hisky_opts, PROTO_TELEM_UNSUPPORTED},
        {PROTOCOL_YD717, 9, 5, 1, yd717_opts, PROTO_TELEM_UNSUPPORTED},
        {PROTOCOL_SymaX, 9, 6, 1, symax_opts, PROTO_TELEM_UNSUPPORTED},
        {PROTOCOL_CFlie, 5, 5, 0, cflie_opts, PROTO_TELEM_OFF},
        {PROTOCOL_H377, 6, 6, 0, nullptr, PROTO_TELEM_UNSUPPORTED},
        {PROTOCOL_HM830, 5, 5, 1, nullptr, PROTO_TELEM_UNSUPPORTED},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(ProtocolNames[c.protocol]);
        Model.protocol = (u8)c.protocol;
        PROTOCOL_Load(1);
        EXPECT_EQ(PROTOCOL_NumChannels(), c.numchan);
        EXPECT_EQ(PROTOCOL_DefaultNumChannels(), c.defchan);
        EXPECT_EQ(PROTOCOL_AutoBindEnabled(), c.autobind);
        EXPECT_EQ(PROTOCOL_GetOptions(), c.opts);
        EXPECT_EQ(PROTOCOL_GetTelemetryState(), c.telemetry);
        Model.fixed_id = 4321;
        EXPECT_EQ(PROTOCOL_CurrentID(), 4321u);
        Model.fixed_id = 0;
        // Stop: the timer stopped and the chip reset (CFlie: powered down).
        Start(c.protocol, 0);
        log.Take();
        PROTO_Cmds = nullptr;
        PROTOCOL_Load(1);
        proto_result_t r = PROTO_Cmds(PROTOCMD_DEINIT);
        std::vector<Bytes> f;
        for (auto &t : log.Take())
            f.push_back(t.bytes);
        if (c.protocol == PROTOCOL_CFlie) {
            EXPECT_EQ(r, 0);
            EXPECT_EQ(f, (std::vector<Bytes>{{0x20, 0x00}}));
            EXPECT_EQ(PROTO_Cmds(PROTOCMD_RESET), 0);
        } else {
            EXPECT_EQ(r, 1);
            EXPECT_EQ(f, (std::vector<Bytes>{{0xE1}, {0xE2}, {0xFF}, {0x07, 0xFF}, {0x20, 0x08}}));
        }
        Run(100);
        EXPECT_TRUE(chip.pkts.empty());
    }
    // CFlie: twelve channels and telemetry with CPPM and a telemetry choice.
    Model.protocol = PROTOCOL_CFlie;
    Model.proto_opts[1] = 1;
    Model.proto_opts[0] = 2;
    PROTOCOL_Load(1);
    EXPECT_EQ(PROTOCOL_NumChannels(), 12);
    EXPECT_EQ(PROTOCOL_GetTelemetryState(), PROTO_TELEM_ON);
    EXPECT_EQ(PROTOCOL_GetTelemetryType(), TELEM_DSM);
    EXPECT_EQ(PROTOCOL_TelemetryFamily(PROTOCOL_CFlie), TELEM_DSM);
    EXPECT_EQ(PROTOCOL_TelemetryFamily(PROTOCOL_SymaX), -1);
}

// ---- The handshakes over the chip model --------------------------------------------

// YD717: a data packet no receiver acknowledges times out on the chip (ten
// retries, 6.5 ms) and five bind packets follow 1000 apart, then data
// again; the first acknowledged data packet ends binding.
TEST_F(NrfToys, Yd717BindsWhenADataPacketIsAcknowledged)
{
    EMU_RadioSetMode(EMU_RADIO_CHIPS);
    Start(PROTOCOL_YD717, 0);
    const Bytes addr = FourAndNext(0);
    Run(90);
    auto data = chip.To(addr, 8), bind = chip.To(Bytes(5, 0x65), 8);
    ASSERT_GE(data.size(), 3u);
    ASSERT_GE(bind.size(), 10u);
    // Asked every 500 until the chip's MAX_RT (after 6.5 ms of retries).
    EXPECT_EQ((bind[0].us - data[0].us) % 500, 0u);
    EXPECT_GE(bind[0].us - data[0].us, 6500u);
    EXPECT_LE(bind[0].us - data[0].us, 8000u);
    for (int i = 1; i < 5; i++)
        EXPECT_EQ(bind[i].us - bind[i - 1].us, 1000u) << i;
    EXPECT_EQ(data[1].us - bind[4].us, 1000u);
    EXPECT_EQ(bind[5].us - data[1].us, bind[0].us - data[0].us);  // and again
    Bytes b = addr;
    for (u8 x : {0x3C, 0xAA, 0x55})
        b.push_back(x);
    EXPECT_EQ(Hex(bind[0].data), Hex(b));
    for (auto &p : chip.pkts)
        EXPECT_EQ(p.ch, 0x3C);
    EXPECT_EQ(PROTOCOL_Binding(), 0xFFFFFFFFu);

    // The receiver answers the next data packet.
    Next(addr, 8, 20);
    EMU_RadioInject(NRF24L01, nullptr, 0);
    Run(2);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    size_t from = chip.pkts.size();
    Run(60);
    EXPECT_TRUE(chip.To(Bytes(5, 0x65), 0, from).empty());  // no more bind packets
    EXPECT_GE(chip.To(addr, 8, from).size(), 8u);  // bound: lost packets are let go
}

// CFlie: the search walks the channels one per time-out (MAX_RT after 3
// retries at 250 kbps, asked about every 500, before the tenth ask); the
// acknowledged channel and rate carry the commands from then on.
TEST_F(NrfToys, CFlieSearchStopsWhereTheCrazyflieAnswers)
{
    EMU_RadioSetMode(EMU_RADIO_CHIPS);
    Start(PROTOCOL_CFlie, 0);
    EXPECT_EQ(PROTOCOL_Binding(), 0xFFFFFFFFu);
    Run(80);
    auto probes = chip.To(E7, 1);
    ASSERT_GE(probes.size(), 8u);
    EXPECT_EQ((probes[1].us - probes[0].us) % 500, 0u);
    EXPECT_LT(probes[1].us - probes[0].us, 5000u);
    for (size_t i = 0; i < probes.size(); i++) {
        EXPECT_EQ(probes[i].data, Bytes{0xFF});
        EXPECT_EQ(probes[i].ch, i);
        EXPECT_EQ(probes[i].rate, 0x20);
        if (i) {  // at the first ask after the chip's time-out
            EXPECT_EQ(probes[i].us - probes[i - 1].us, probes[1].us - probes[0].us) << i;
        }
    }
    const u8 at = probes.back().ch;
    testing::internal::CaptureStdout();
    EMU_RadioInject(NRF24L01, nullptr, 0);
    Run(200);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    EXPECT_NE(out.find("CFlie: found on channel " + std::to_string(at) + " at rate 0\n"), std::string::npos) << out;
    auto cmds = chip.To(E7, 15);
    ASSERT_GE(cmds.size(), 15u);
    for (size_t i = 0; i < cmds.size(); i++) {
        EXPECT_EQ(cmds[i].ch, at);
        EXPECT_EQ(cmds[i].rate, 0x20);
        if (i) {
            EXPECT_EQ(cmds[i].us - cmds[i - 1].us, 10000u) << i;
        }
    }
}

// HM830: a bind packet every 20000 on the seven bind channels in turn; the
// one acknowledged ends binding and data follows at once, every 14000, on
// the data channel.
TEST_F(NrfToys, Hm830BindsOnTheFirstAcknowledgedBindPacket)
{
    EMU_RadioSetMode(EMU_RADIO_CHIPS);
    Start(PROTOCOL_HM830, 0);
    const Bytes addr = FourAndNext(0), bind_addr = {0x35, 0xC2, 0x8D, 0x61, 0x47};
    const u8 data_ch = Hops(0, 1, 1, 5, 74)[0];
    Run(50 + 20 * 9);
    auto bind = chip.To(bind_addr, 7);
    ASSERT_EQ(bind.size(), 9u);
    const u8 channels[9] = {0x0A, 0x14, 0x1E, 0x28, 0x32, 0x3C, 0x46, 0x0A, 0x14};
    Bytes b = addr;
    b.push_back(data_ch);
    u8 sum = 0;
    for (u8 x : b)
        sum = (u8)(sum + x);
    b.push_back(sum);
    for (int i = 0; i < 9; i++) {
        EXPECT_EQ(bind[i].ch, channels[i]) << i;
        EXPECT_EQ(Hex(bind[i].data), Hex(b)) << i;
        if (i) {
            EXPECT_EQ(bind[i].us - bind[i - 1].us, 20000u) << i;
        }
    }
    EXPECT_TRUE(chip.To(addr).empty());
    EXPECT_EQ(PROTOCOL_Binding(), 0xFFFFFFFFu);
    EMU_RadioInject(NRF24L01, nullptr, 0);
    Run(100);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    auto after = chip.To(bind_addr, 7);
    ASSERT_EQ(after.size(), 10u);  // the tenth was acknowledged
    auto data = chip.To(addr, 7);
    ASSERT_GE(data.size(), 5u);
    EXPECT_EQ(data[0].us - after[9].us, 20000u);  // at the next slot
    for (size_t i = 0; i < data.size(); i++) {
        EXPECT_EQ(data[i].ch, data_ch);
        if (i) {
            EXPECT_EQ(data[i].us - data[i - 1].us, 14000u) << i;
        }
    }
}

// ---- The echo bus: no member is held for ever ------------------------------------

// STATUS reads 0xFF on the echo bus: no packet is ever reported sent,
// acknowledged or timed out. The handshake members keep sending and keep
// the bind dialog open; the dialog closes when asked and they go on.
TEST_F(NrfToys, HandshakesNeverHoldTheEchoBus)
{
    struct Case {
        int protocol;
        Bytes bind_addr;
        unsigned bind_len;
        unsigned per_100ms;  // bind packets at least, once the chip counts as silent
    } cases[] = {
        {PROTOCOL_YD717, Bytes(5, 0x65), 8, 30},
        {PROTOCOL_CFlie, E7, 1, 150},
        {PROTOCOL_HM830, {0x35, 0xC2, 0x8D, 0x61, 0x47}, 7, 5},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(ProtocolNames[c.protocol]);
        Start(c.protocol, 0);
        Run(400);
        EXPECT_EQ(PROTOCOL_Binding(), 0xFFFFFFFFu);
        size_t from = chip.pkts.size();
        Run(100);
        EXPECT_GE(chip.To(c.bind_addr, c.bind_len, from).size(), c.per_100ms);
        PROTOCOL_SetBindState(0);  // the dialog's button
        from = chip.pkts.size();
        Run(100);
        EXPECT_EQ(PROTOCOL_Binding(), 0u);
        EXPECT_GE(chip.To(c.bind_addr, c.bind_len, from).size(), c.per_100ms);
    }
}

// On the echo bus CFlie's search runs through every channel at each rate
// in turn, one channel per 500 once the chip counts as silent.
TEST_F(NrfToys, CFlieSearchCoversEveryChannelAtEachRate)
{
    Start(PROTOCOL_CFlie, 0);
    Run(50 + 10 + 3 * 126 / 2 + 20);
    auto probes = chip.To(E7, 1);
    ASSERT_GE(probes.size(), 3u * 126 + 1);
    const u8 rates[3] = {0x20, 0x00, 0x08};
    for (size_t i = 0; i < 3 * 126 + 1; i++) {
        EXPECT_EQ(probes[i].ch, i % 126) << i;
        EXPECT_EQ(probes[i].rate, rates[(i / 126) % 3]) << i;
        if (i > 1) {
            EXPECT_EQ(probes[i].us - probes[i - 1].us, 500u) << i;
        }
    }
    EXPECT_EQ(probes[1].us - probes[0].us, 5000u);  // ten asks before silence
}

// YD717 on the echo bus: after the first wait it cycles data and bind
// packets without waiting; bound by "USE A.ACK" No it never waits at all.
TEST_F(NrfToys, Yd717OnTheEchoBusWaitsOnce)
{
    Start(PROTOCOL_YD717, 0);
    Run(100);
    const Bytes addr = FourAndNext(0);
    auto data = chip.To(addr, 8), bind = chip.To(Bytes(5, 0x65), 8);
    ASSERT_GE(data.size(), 4u);
    EXPECT_EQ(bind[0].us - data[0].us, 10500u);  // the 20th ask
    EXPECT_EQ(bind[5].us - data[1].us, 1000u);   // silent: timed out at the first
    Start(PROTOCOL_YD717, 0, {{1, 1}});
    Run(100);
    data = chip.To(addr, 8);
    ASSERT_GE(data.size(), 30u);
    for (size_t i = 1; i < data.size(); i++)
        EXPECT_EQ(data[i].us - data[i - 1].us, 1000u) << i;
    EXPECT_EQ(chip.reg[1], 0x00);  // no auto-acknowledge
}

// ---- CFlie: the fixed ID and the telemetry ------------------------------------------

TEST_F(NrfToys, CFlieFixedIdIsRateAndChannel)
{
    EMU_RadioSetMode(EMU_RADIO_CHIPS);
    struct Case {
        u32 id;
        bool search;
        u8 ch, rate;
    } cases[] = {
        {102, false, 2, 0x00}, {280, false, 80, 0x08}, {99, false, 99, 0x20}, {7, false, 7, 0x20},
        {345, true, 0, 0x20},  // no rate 3: searched for
        {0, true, 0, 0x20},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.id);
        EMU_RadioReset();
        Start(PROTOCOL_CFlie, c.id);
        EXPECT_EQ(PROTOCOL_Binding(), c.search ? 0xFFFFFFFFu : 0u);
        EXPECT_EQ(PROTOCOL_CurrentID(), c.id);
        Run(100);
        auto first = chip.pkts.at(0);
        EXPECT_EQ(first.data.size(), c.search ? 1u : 15u);
        EXPECT_EQ(first.ch, c.ch);
        EXPECT_EQ(first.rate, c.rate);
        if (!c.search) {
            auto cmds = chip.To(E7, 15);
            EXPECT_EQ(cmds.size(), chip.pkts.size());  // nothing but commands
            EXPECT_EQ(cmds.size(), 5u);  // from 50150, every 10000
        }
    }
}

// ACKPKT: the link packet F3 r [vl vh] gives Fades A (RSSI) and Volt1;
// other payloads, and all of them with telemetry off, change nothing;
// lost acknowledgements count into Loss.
TEST_F(NrfToys, CFlieAckPacketTelemetry)
{
    EMU_RadioSetMode(EMU_RADIO_CHIPS);
    for (int telem : {1, 0}) {
        SCOPED_TRACE(telem);
        memset(&Telemetry, 0, sizeof(Telemetry));
        EMU_RadioReset();
        Start(PROTOCOL_CFlie, 102, {{0, telem}});
        Run(60);  // the first command went unanswered
        const u8 link[4] = {0xF3, 0x28, 0xE8, 0x0F};
        EMU_RadioInject(NRF24L01, link, 4);
        Run(10);
        EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FADESA], telem ? 40 : 0);
        EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT1], telem ? 407 : 0);  // 4072 mV
        EXPECT_EQ(TELEMETRY_IsUpdated(TELEM_DSM_FLOG_VOLT1) != 0, telem != 0);
        const u8 short_link[2] = {0xF3, 0x30}, console[5] = {0x00, 'h', 'e', 'y', 0};
        EMU_RadioInject(NRF24L01, short_link, 2);
        EMU_RadioInject(NRF24L01, console, 5);
        Run(20);
        EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FADESA], telem ? 48 : 0);
        EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT1], telem ? 407 : 0);
        EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS], telem ? 1 : 0);
        Run(30);  // three more unanswered
        EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS], telem ? 4 : 0);
    }
}

// CRTPLOG: the log set-up, one request at a time, each answered by the
// Crazyflie in a later acknowledgement; then the log block's data.
TEST_F(NrfToys, CFlieLogTelemetry)
{
    EMU_RadioSetMode(EMU_RADIO_CHIPS);
    receiver = true;
    ack_depth = 1;
    Start(PROTOCOL_CFlie, 280, {{0, 2}});
    auto item = [](u8 i, u8 type, const char *group, const char *name) {
        Bytes b = {0x50, 0x00, i, type};
        b.insert(b.end(), group, group + strlen(group) + 1);
        b.insert(b.end(), name, name + strlen(name) + 1);
        return b;
    };
    // Request -> answer.
    const std::vector<std::pair<Bytes, Bytes>> dialog = {
        {{0x50, 0x01}, {0x50, 0x01, 0x04, 0x12, 0x34, 0x56, 0x78, 0x10, 0x10}},
        {{0x50, 0x00, 0x00}, item(0, 7, "stabilizer", "roll")},
        {{0x50, 0x00, 0x01}, item(1, 1, "radio", "rssi")},
        {{0x50, 0x00, 0x02}, item(2, 7, "pm", "vbat")},
        {{0x51, 0x05}, {0x51, 0x05, 0x00}},
        {{0x51, 0x00, 0x01, 0x07, 0x02, 0x01, 0x01}, {0x51, 0x00, 0x01, 0x00}},
        {{0x51, 0x03, 0x01, 0x0A}, {0x51, 0x03, 0x01, 0x00}},
    };
    std::vector<Bytes> asked;
    size_t seen = 0;
    for (int ms = 0; ms < 1000; ms++) {
        Run(1);
        for (; seen < chip.pkts.size(); seen++) {
            const Bytes &d = chip.pkts[seen].data;
            if (d.size() == 15 && d[0] == 0x30)
                continue;  // a command
            asked.push_back(d);
            for (auto &q : dialog)
                if (q.first == d)
                    EMU_RadioInject(NRF24L01, q.second.data(), (unsigned)q.second.size());
        }
    }
    std::vector<Bytes> want;
    for (auto &q : dialog)
        want.push_back(q.first);
    EXPECT_EQ(asked, want);  // each once, in order: every one was answered
    // 3.7 V (float 0x406CCCCD) and an RSSI of 45.
    const u8 data[10] = {0x52, 0x01, 0x10, 0x20, 0x30, 0xCD, 0xCC, 0x6C, 0x40, 45};
    EMU_RadioInject(NRF24L01, data, 10);
    Run(30);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT1], 370);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FADESA], 45);
    // A truncated block changes nothing.
    const u8 cut[7] = {0x52, 0x01, 0x10, 0x20, 0x30, 0x00, 0x00};
    EMU_RadioInject(NRF24L01, cut, 7);
    Run(30);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT1], 370);
}

// A request nobody answers goes again after ten commands; a table without
// the variables ends the set-up (nothing more is asked).
TEST_F(NrfToys, CFlieLogRequestsRetryAndEnd)
{
    EMU_RadioSetMode(EMU_RADIO_CHIPS);
    receiver = true;
    ack_depth = 1;
    Start(PROTOCOL_CFlie, 280, {{0, 2}});
    Run(300);
    std::vector<unsigned> at;
    for (auto &p : chip.pkts)
        if (p.data == Bytes{0x50, 0x01})
            at.push_back(p.us);
    ASSERT_GE(at.size(), 2u);
    EXPECT_EQ(at[1] - at[0], 11u * 10000);  // ten commands between
    const u8 info[3] = {0x50, 0x01, 0x01}, other[] = {0x50, 0x00, 0x00, 0x07, 'p', 'm', 0, 'x', 0};
    receiver = false;
    EMU_RadioInject(NRF24L01, info, 3);
    Run(30);
    EMU_RadioInject(NRF24L01, other, sizeof(other));
    Run(30);
    receiver = true;
    size_t from = chip.pkts.size();
    Run(300);
    for (size_t i = from; i < chip.pkts.size(); i++)
        EXPECT_EQ(chip.pkts[i].data.size(), 15u) << Hex(chip.pkts[i].data);
}

// Acknowledgement payloads of every length and any contents, in both
// telemetry modes: the commands keep their period and nothing is read
// past a payload (the sanitizer build checks).
TEST_F(NrfToys, CFlieSurvivesAnyAcknowledgementPayload)
{
    EMU_RadioSetMode(EMU_RADIO_CHIPS);
    u32 seed = 12345;
    for (int telem : {1, 2}) {
        EMU_RadioReset();
        Start(PROTOCOL_CFlie, 280, {{0, telem}});
        for (int n = 0; n < 300; n++) {
            u8 b[32];
            unsigned len = 1 + rand32_r(&seed, 0) % 32;
            for (unsigned i = 0; i < len; i++)
                b[i] = (u8)rand32_r(&seed, 0);
            if (n % 3 == 0)
                b[0] = (u8)(0x50 + n % 3);  // the log's headers
            if (n % 7 == 0)
                b[0] = 0xF3;
            EMU_RadioInject(NRF24L01, b, len);
            Run(10);
        }
        // Commands and log requests alike, one every 10000.
        const auto &all = chip.pkts;
        ASSERT_GE(all.size(), 295u);
        for (size_t i = 1; i < all.size(); i++)
            EXPECT_EQ(all[i].us - all[i - 1].us, 10000u) << i;
        EXPECT_GE(chip.To(E7, 15).size(), 200u);
    }
}

// ---- The counted binds and the console ------------------------------------------

// HiSky binds at the start only without a fixed ID, on Bind always; its
// five bind packets, 2000 ms apart, carry the address and the whole hop
// list, and the dialog closes after the fifth.
TEST_F(NrfToys, HiSkyBindPacketsCarryTheHopList)
{
    Start(PROTOCOL_HiSky, 0x4D2);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    Run(100);
    const Bytes bind_addr = {0x12, 0x23, 0x23, 0x45, 0x78};
    EXPECT_TRUE(chip.To(bind_addr).empty());
    PROTOCOL_Bind();
    EXPECT_EQ(PROTOCOL_Binding(), 8000u);
    Run(8100);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    auto bind = chip.To(bind_addr, 10);
    ASSERT_EQ(bind.size(), 5u);
    const Bytes addr = FourAndNext(0x4D2), hops = Hops(0x4D2, 1, 20, 10, 79);
    for (u8 k = 0; k < 5; k++) {
        Bytes want = {k};
        want.insert(want.end(), addr.begin(), addr.end());
        want.insert(want.end(), hops.begin() + 4 * k, hops.begin() + 4 * k + 4);
        EXPECT_EQ(Hex(bind[k].data), Hex(want)) << int(k);
        EXPECT_EQ(bind[k].ch, 81);
        // In the first cycle's bind slot (step 4) at or after k x 20000
        // steps of binding.
        const unsigned start = bind[0].us - 400;
        EXPECT_GE(bind[k].us - start, k * 2000000u) << int(k);
        EXPECT_LT(bind[k].us - start, k * 2000000u + 900u) << int(k);
    }
}

// HK310 3Ch: one data packet per 9 steps, every 16th the failsafe packet.
TEST_F(NrfToys, Hk310SendsFailsafeEverySixteenthPacket)
{
    for (int i = 0; i < NUM_OUT_CHANNELS; i++)
        Channels[i] = known[i];
    Start(PROTOCOL_HiSky, 0x4D2, {{0, 1}});
    Run(100);
    auto data = chip.To(FourAndNext(0x4D2), 10);
    ASSERT_GE(data.size(), 48u);
    const Bytes fs = {0xE8, 0x03, 0xDC, 0x05, 0xDC, 0x05, 0x01, 0x00, 0x00, 0xAE};
    const Bytes normal = {0xE8, 0x03, 0x40, 0x06, 0xD6, 0x06, 0x00, 0x00, 0x00, 0x0D};
    for (size_t i = 0; i < data.size(); i++)
        EXPECT_EQ(Hex(data[i].data), Hex(i % 16 == 15 ? fs : normal)) << i;
}

// H377: the trace lines, the bind rule of the fixed ID (none, or 100..108
// at the start; Bind always) and the channel set it picks.
TEST_F(NrfToys, H377TracesItsCommandsAndBindsByTheFixedId)
{
    struct Case {
        u32 id;
        bool bind;
        u8 set;
    } cases[] = {
        {0, true, (u8)(Seed(0) % 9)}, {5, false, 5}, {99, false, 0}, {100, true, 1},
        {104, true, 5}, {108, true, 0}, {109, false, 1}, {0x12345678, false, 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.id);
        testing::internal::CaptureStdout();
        Start(PROTOCOL_H377, c.id);
        u32 dialog = PROTOCOL_Binding();
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(dialog, c.bind ? 8000u : 0u);
        const std::string want = std::string("=>H377 : init\n=>H377 : Trying to switch banks\n"
                                             "=>H377 : BK2421 detected\n=>H377 : channel set ") +
                                 std::to_string(c.set) + (c.bind ? ", binding\n" : "\n");
        EXPECT_NE(out.find(want), std::string::npos) << out;
        Run(75);
        const Bytes hops = H377Hops(c.set);
        EXPECT_EQ(FirstUse(chip.To(FourAndNext(c.id), 10)), hops);
    }
    testing::internal::CaptureStdout();
    PROTOCOL_Bind();
    EXPECT_EQ(PROTOCOL_Binding(), 8000u);
    Run(8100);
    PROTOCOL_DeInit();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    EXPECT_NE(out.find("=>H377 : bind\n"), std::string::npos) << out;
    EXPECT_NE(out.find("=>H377 : channel set 0, binding\n"), std::string::npos) << out;
    EXPECT_NE(out.find("=>H377 : bind done\n"), std::string::npos) << out;
    EXPECT_NE(out.find("=>H377 : deinit\n"), std::string::npos) << out;
    auto bind = chip.To({0x55, 0x37, 0x7A, 0x0C, 0xE1}, 10);
    ASSERT_EQ(bind.size(), 5u);
    const Bytes addr = FourAndNext(0x12345678);
    for (u8 k = 0; k < 5; k++) {
        Bytes want = {(u8)(0xB0 + k)};
        want.insert(want.end(), addr.begin(), addr.end());
        for (u8 x : {0, 0, 0})
            want.push_back(x);
        u8 sum = 0;
        for (u8 x : want)
            sum = (u8)(sum + x);
        want.push_back(sum);
        EXPECT_EQ(Hex(bind[k].data), Hex(want)) << int(k);
        EXPECT_EQ(bind[k].ch, 81);
    }
    EXPECT_EQ(H377_Cmds(PROTOCMD_RESET), 1);
}

// SymaX prints every packet; the bind packets go on 0x4B, 0x4B, 0x30, 0x30
// and each data channel carries two packets in a row.
TEST_F(NrfToys, SymaXPrintsEveryPacket)
{
    testing::internal::CaptureStdout();
    Start(PROTOCOL_SymaX, 0);
    Run(100);
    std::string out = testing::internal::GetCapturedStdout();
    const Bytes addr = {(u8)Seed(0), (u8)(Seed(0) >> 8), (u8)(Seed(0) >> 16), (u8)(Seed(0) >> 24), 0xA2};
    auto bind = chip.To({0xAB, 0xAC, 0xAD, 0xAE, 0xAF}, 10);
    ASSERT_EQ(bind.size(), 4u);
    const u8 bind_ch[4] = {0x4B, 0x4B, 0x30, 0x30};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(bind[i].ch, bind_ch[i]);
    Bytes b = addr;
    for (int i = 0; i < 4; i++)
        b.push_back(0xAA);
    u8 x = 0;
    for (u8 v : b)
        x ^= v;
    b.push_back((u8)(x + 0x55));
    EXPECT_EQ(Hex(bind[0].data), Hex(b));
    char line[128];
    snprintf(line, sizeof(line), "pkt 0: chan 0x4b, bind 1, data %02x %02x %02x %02x %02x aa aa aa aa %02x\n", b[0],
             b[1], b[2], b[3], b[4], b[9]);
    EXPECT_EQ(out.find(line), out.find("pkt 0:")) << out;
    auto data = chip.To(addr, 10);
    ASSERT_GE(data.size(), 8u);
    for (size_t i = 0; i < data.size(); i++) {
        char l[64];
        snprintf(l, sizeof(l), "pkt %d: chan 0x%02x, bind 0, data 7f 00 00 00 00 40 00 00 00 94\n", (int)(i + 4),
                 data[i].ch);
        EXPECT_NE(out.find(l), std::string::npos) << l;
        if (i % 2) {
            EXPECT_EQ(data[i].ch, data[i - 1].ch) << i;
        } else if (i) {
            EXPECT_NE(data[i].ch, data[i - 1].ch) << i;
        }
    }
    EXPECT_EQ(data[0].us - bind[3].us, 4000u);
    EXPECT_EQ(bind[0].us - 100000 - 50000, 1000u);  // 1000 after the power-up step
}

// SLT: no bind dialog, a bind packet (the data address) on 0x50 first and
// before every 100th frame; Bind restarts the same way.
TEST_F(NrfToys, SltBindPacketIsTheDataAddress)
{
    Start(PROTOCOL_SLT, 0x4D2);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    Run(100);
    auto bind = chip.To({0x7E, 0xB8, 0x63, 0xA9}, 4);
    ASSERT_EQ(bind.size(), 1u);
    EXPECT_EQ(bind[0].data, Low4(Seed(0x4D2)));
    EXPECT_EQ(bind[0].ch, 0x50);
    auto data = chip.To(Low4(Seed(0x4D2)), 7);
    ASSERT_GE(data.size(), 3u);
    EXPECT_EQ(data[0].us - bind[0].us, 19000u);
    PROTOCOL_Bind();
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    Run(100);
    EXPECT_EQ(chip.To({0x7E, 0xB8, 0x63, 0xA9}, 4).size(), 2u);
}

// Log variables of other types: integers scaled and held to range.
TEST_F(NrfToys, CFlieLogValuesOfOtherTypes)
{
    EMU_RadioSetMode(EMU_RADIO_CHIPS);
    receiver = true;
    ack_depth = 1;
    Start(PROTOCOL_CFlie, 280, {{0, 2}});
    const std::vector<std::pair<Bytes, Bytes>> dialog = {
        {{0x50, 0x01}, {0x50, 0x01, 0x02}},
        {{0x50, 0x00, 0x00}, {0x50, 0x00, 0x00, 0x03, 'p', 'm', 0, 'v', 'b', 'a', 't', 0}},   // uint32
        {{0x50, 0x00, 0x01}, {0x50, 0x00, 0x01, 0x04, 'r', 'a', 'd', 'i', 'o', 0, 'r', 's', 's', 'i', 0}},  // int8
        {{0x51, 0x05}, {0x51, 0x05, 0x00}},
        {{0x51, 0x00, 0x01, 0x03, 0x00, 0x04, 0x01}, {0x51, 0x00, 0x01, 0x00}},
        {{0x51, 0x03, 0x01, 0x0A}, {0x51, 0x03, 0x01, 0x00}},
    };
    size_t seen = 0, asked = 0;
    for (int ms = 0; ms < 1000; ms++) {
        Run(1);
        for (; seen < chip.pkts.size(); seen++)
            for (auto &q : dialog)
                if (q.first == chip.pkts[seen].data) {
                    EMU_RadioInject(NRF24L01, q.second.data(), (unsigned)q.second.size());
                    asked++;
                }
    }
    EXPECT_EQ(asked, dialog.size());
    const u8 big[10] = {0x52, 0x01, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFB};
    EMU_RadioInject(NRF24L01, big, 10);
    Run(30);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT1], 0x7FFFFFFF);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FADESA], -5);
    const u8 small[10] = {0x52, 0x01, 0, 0, 0, 0x05, 0x00, 0x00, 0x00, 0x2D};
    EMU_RadioInject(NRF24L01, small, 10);
    Run(30);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT1], 500);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FADESA], 45);
}
