// DSM2 and DSMX on the virtual clock over the emulated SPI bus: data and
// bind packets worked out by hand, the channel maps, the DSMX channel list,
// the codes tuned with each channel, the frame timing, failsafe values while
// binding and the end of binding, and the decoding of telemetry packets.
#include <gtest/gtest.h>

#include "common.h"
#include "emu_clock.h"
#include "protocol/interface.h"
#include "radio.h"
#include "spi_log.h"
#include "telemetry.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<u8>;

struct TxPacket {
    unsigned ms;
    Bytes data;
};

// The transmitter identity every DSM transmitter uses.
constexpr u8 M[6] = {0xF7, 0x29, 0xF0, 0xBB, 0xA4, 0xCB};

class Dsm : public ::testing::Test {
protected:
    SpiLogCapture log;

    void SetUp() override
    {
        TEST_ResetFirmware();
        EMU_ClockSetVirtual(1, 0);
        CLOCK_Init();
        Advance(100);
        Transmitter.module_enable[CYRF6936].port = 0xBBBBBBBB;
        Transmitter.module_enable[CYRF6936].pin = 0x1000;
        Model.protocol = PROTOCOL_DSMX;
        Model.num_channels = 7;
        Model.fixed_id = 123456;  // no autobind, no effect on the identity
        for (auto &c : Channels)
            c = 0;
    }
    void TearDown() override { PROTOCOL_DeInit(); }

    void Advance(unsigned ms)
    {
        for (unsigned i = 0; i < ms; i++)
            EMU_ClockAdvance();
    }
    unsigned Start(bool bind = false)
    {
        log.Take();
        unsigned t0 = CLOCK_getms();
        PROTOCOL_Init(0);
        if (bind)
            PROTOCOL_Bind();
        return t0;
    }
    // 16-byte packets written to the transmit buffer.
    static std::vector<TxPacket> Packets(const std::vector<SpiTxn> &txns)
    {
        std::vector<TxPacket> p;
        for (auto &t : txns)
            if (t.chip == "CYRF6936" && t.bytes.size() == 17 && t.bytes[0] == 0xA0)
                p.push_back({t.ms, Bytes(t.bytes.begin() + 1, t.bytes.end())});
        return p;
    }
    static std::vector<u16> Slots(const Bytes &p)
    {
        std::vector<u16> w;
        for (int i = 0; i < 7; i++)
            w.push_back((u16)(p[2 + 2 * i] << 8 | p[3 + 2 * i]));
        return w;
    }
    // The data packets of the first frames after a normal start.
    std::vector<TxPacket> RunFrames(int frames)
    {
        Start();
        Advance(20000 + 22000 * frames);
        return Packets(log.Take());
    }
};

// ---- Data packets ---------------------------------------------------------------

struct SlotCase {
    const char *name;
    u8 protocol;
    u8 num_channels;
    u8 highspeed;
    std::vector<std::pair<int, s32>> values;  // channel index, value
    std::vector<u16> a, b;                    // expected slots of packets A and B
};

TEST_F(Dsm, DataPacketSlotsWorkedOutByHand)
{
    // DSM2: 10 bits, centre 512, index << 10. DSMX: 11 bits, centre 1024,
    // +-100 % = +-682, index << 11. Maps: 7 channels 1 5 2 3 0 4 6;
    // 12 channels A 1 5 2 4 6 10 -, B 0 7 3 8 9 11 -; HighSpeed (8..10)
    // A 1 5 2 3 4 6 8, B 1 5 2 3 0 7 9.
    const std::vector<SlotCase> cases = {
        {"dsm2 centred, 6 channels", PROTOCOL_DSM2, 6, 0, {},
         {0x0600, 0x1600, 0x0A00, 0x0E00, 0x0200, 0x1200, 0x1A00}, {}},
        {"dsm2 +-100%", PROTOCOL_DSM2, 7, 0, {{1, 10000}, {5, -10000}},
         {0x0400 | (512 + 341), 0x1400 | (512 - 341), 0x0A00, 0x0E00, 0x0200, 0x1200, 0x1A00}, {}},
        {"dsmx full throttle", PROTOCOL_DSMX, 7, 0, {{0, 10000}},
         {0x0C00, 0x2C00, 0x1400, 0x1C00, 1706, 0x2400, 0x3400}, {}},
        {"dsmx 200% clamps before the index", PROTOCOL_DSMX, 7, 0, {{0, 20000}, {3, -20000}},
         {0x0C00, 0x2C00, 0x1400, 0x1800, 0x07FF, 0x2400, 0x3400}, {}},
        {"4 channels go out as 6", PROTOCOL_DSMX, 4, 0, {},
         {0x0C00, 0x2C00, 0x1400, 0x1C00, 0x0400, 0x2400, 0x3400}, {}},
        {"dsmx 12 channels", PROTOCOL_DSMX, 12, 0, {{11, 10000}},
         {0x0C00, 0x2C00, 0x1400, 0x2400, 0x3400, 0x5400, 0xFFFF},
         {0x8400, 0x3C00, 0x1C00, 0x4400, 0x4C00, (u16)(0x5800 | 1706), 0xFFFF}},
        {"dsmx 9 channels, empty slots past the count", PROTOCOL_DSMX, 9, 0, {},
         {0x0C00, 0x2C00, 0x1400, 0x2400, 0x3400, 0xFFFF, 0xFFFF},
         {0x8400, 0x3C00, 0x1C00, 0x4400, 0xFFFF, 0xFFFF, 0xFFFF}},
        {"dsmx 9 channels HighSpeed", PROTOCOL_DSMX, 9, 1, {},
         {0x0C00, 0x2C00, 0x1400, 0x1C00, 0x2400, 0x3400, 0x4400},
         {0x8C00, 0x2C00, 0x1400, 0x1C00, 0x0400, 0x3C00, 0xFFFF}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PROTOCOL_DeInit();
        Model.protocol = c.protocol;
        Model.num_channels = c.num_channels;
        Model.proto_opts[2] = c.highspeed;
        for (auto &v : Channels)
            v = 0;
        for (auto &[i, v] : c.values)
            Channels[i] = v;
        auto p = RunFrames(2);
        ASSERT_GE(p.size(), 4u);
        const bool dsmx = c.protocol == PROTOCOL_DSMX;
        EXPECT_EQ(p[0].data[0], dsmx ? M[2] : (u8)~M[2]);
        EXPECT_EQ(p[0].data[1], dsmx ? M[3] : (u8)~M[3]);
        EXPECT_EQ(Slots(p[0].data), c.a);
        // The copy on the second channel is the same packet.
        EXPECT_EQ(p[1].data, p[0].data);
        if (!c.b.empty()) {
            EXPECT_EQ(Slots(p[2].data), c.b);
            EXPECT_EQ(p[3].data, p[2].data);
        } else {
            EXPECT_EQ(Slots(p[2].data), c.a);
        }
    }
}

TEST_F(Dsm, FrameTimingWithAndWithoutSecondPacket)
{
    // One packet per frame: A, its copy 1550 + 2460 later, the next A 22000
    // after the first (1550 + 2460 + 1550 + 16440).
    auto p = RunFrames(3);
    ASSERT_GE(p.size(), 6u);
    for (size_t i = 0; i + 2 < 6; i += 2) {
        EXPECT_EQ(p[i + 1].ms - p[i].ms, 4010u);
        EXPECT_EQ(p[i + 2].ms - p[i].ms, 22000u);
    }
    // Two packets: A, A, B, B at 0, 4010, 11000, 15010, the next A at 22000.
    PROTOCOL_DeInit();
    Model.num_channels = 10;
    p = RunFrames(3);
    ASSERT_GE(p.size(), 8u);
    unsigned t0 = p[0].ms;
    std::vector<unsigned> want = {0, 4010, 11000, 15010, 22000, 26010, 33000, 37010};
    for (size_t i = 0; i < want.size(); i++)
        EXPECT_EQ(p[i].ms - t0, want[i]) << "packet " << i;
}

TEST_F(Dsm, FrameTimingWithTelemetryWindow)
{
    Model.proto_opts[0] = 1;  // Telemetry On
    auto p = RunFrames(3);
    ASSERT_GE(p.size(), 6u);
    for (size_t i = 0; i + 2 < 6; i += 2)
        EXPECT_EQ(p[i + 2].ms - p[i].ms, 22000u);
    PROTOCOL_DeInit();
    Model.num_channels = 12;
    p = RunFrames(3);
    ASSERT_GE(p.size(), 8u);
    EXPECT_EQ(p[2].ms - p[0].ms, 11000u);
    EXPECT_EQ(p[4].ms - p[0].ms, 22000u);
}

// ---- Channels and codes -----------------------------------------------------------

TEST_F(Dsm, DsmxHopsOverTheChannelsOfItsIdentity)
{
    // From the seed ~F729F0BB = 08D60F44: only odd channels (odd parity
    // against the even seed), 8 in 3..27, 7 in 28..51, 8 in 52..75.
    const std::vector<u8> want = {41, 23, 57, 37, 33, 71, 5,  3,  13, 45, 75, 47,
                                  59, 29, 63, 11, 53, 19, 43, 69, 73, 21, 17};
    Start();
    Advance(20000 + 22000 * 13);
    std::vector<u8> tuned;
    for (auto &t : log.Take())
        if (t.chip == "CYRF6936" && t.bytes.size() == 2 && t.bytes[0] == 0x80)
            tuned.push_back(t.bytes[1]);
    ASSERT_GE(tuned.size(), 24u);
    // The first 23 channel writes of the data phase walk the list in order,
    // then it starts over.
    EXPECT_EQ(std::vector<u8>(tuned.begin(), tuned.begin() + 23), want);
    EXPECT_EQ(tuned[23], want[0]);
}

TEST_F(Dsm, EachChannelBringsItsSopDataCodeAndAlternatingSeed)
{
    Start();
    Advance(20000 + 22000 * 2);
    auto txns = log.Take();
    // SOP column (F7 + 29 + F0 + 2) & 7 = 2, data columns 5 and 6; the CRC seed
    // alternates between ~F729 = 08D6 and its complement F729.
    struct Tune {
        u8 ch;
        Bytes sop, data1, data2;
        u16 seed;
    };
    std::vector<Tune> tunes;
    u16 seed = 0;
    for (size_t i = 0; i < txns.size(); i++) {
        const auto &b = txns[i].bytes;
        if (txns[i].chip != "CYRF6936")
            continue;
        if (b.size() == 2 && b[0] == 0x95)
            seed = (u16)((seed & 0xFF00) | b[1]);
        if (b.size() == 2 && b[0] == 0x96)
            seed = (u16)((seed & 0x00FF) | b[1] << 8);
        if (b.size() == 2 && b[0] == 0x80)
            tunes.push_back({b[1], {}, {}, {}, 0});
        if (!tunes.empty() && b.size() == 9 && b[0] == 0xA2)
            tunes.back().sop = Bytes(b.begin() + 1, b.end());
        if (!tunes.empty() && b.size() == 9 && b[0] == 0xA3) {
            if (tunes.back().data1.empty())
                tunes.back().data1 = Bytes(b.begin() + 1, b.end());
            else
                tunes.back().data2 = Bytes(b.begin() + 1, b.end());
            tunes.back().seed = seed;
        }
    }
    ASSERT_GE(tunes.size(), 3u);
    // Channel 41: row (41 - 2) % 5 = 4; channel 23: row 1; channel 57: row 0.
    EXPECT_EQ(tunes[0].ch, 41);
    EXPECT_EQ(tunes[0].sop, (Bytes{0xC3, 0x0E, 0x01, 0x16, 0x0E, 0x32, 0x06, 0xBA}));
    EXPECT_EQ(tunes[0].data1, (Bytes{0xF1, 0xC6, 0xFE, 0x5C, 0x9D, 0xA5, 0x4F, 0xB7}));
    EXPECT_EQ(tunes[0].data2, (Bytes{0x58, 0xB5, 0xB3, 0xDD, 0x0E, 0x28, 0xF1, 0xB0}));
    EXPECT_EQ(tunes[0].seed, 0x08D6);
    EXPECT_EQ(tunes[1].ch, 23);
    EXPECT_EQ(tunes[1].sop, (Bytes{0x17, 0xFF, 0x9E, 0x21, 0x36, 0x90, 0xC7, 0x82}));
    EXPECT_EQ(tunes[1].seed, 0xF729);
    EXPECT_EQ(tunes[2].ch, 57);
    EXPECT_EQ(tunes[2].sop, (Bytes{0xF1, 0x94, 0x30, 0x21, 0xA1, 0x1C, 0x88, 0xA9}));
    EXPECT_EQ(tunes[2].seed, 0x08D6);
}

TEST_F(Dsm, Dsm2KeepsTwoDistinctChannelsFromTheScan)
{
    Model.protocol = PROTOCOL_DSM2;
    Start();
    Advance(20000 + 22000 * 4);
    std::vector<u8> tuned;
    bool data_phase = false;
    for (auto &t : log.Take()) {
        if (t.chip != "CYRF6936")
            continue;
        if (t.bytes.size() == 17 && t.bytes[0] == 0xA0)
            data_phase = true;
        if (t.bytes.size() == 2 && t.bytes[0] == 0x80 && (data_phase || tuned.size() < 100))
            tuned.push_back(t.bytes[1]);
    }
    // The scan tunes all 80 channels first; the last tunes alternate between
    // two channels in 4..74.
    ASSERT_GE(tuned.size(), 86u);
    std::vector<u8> tail(tuned.end() - 6, tuned.end());
    EXPECT_NE(tail[0], tail[1]);
    for (size_t i = 2; i < tail.size(); i++)
        EXPECT_EQ(tail[i], tail[i - 2]);
    for (u8 c : tail) {
        EXPECT_GE(c, 4);
        EXPECT_LE(c, 74);
    }
}

// ---- Binding ------------------------------------------------------------------------

TEST_F(Dsm, BindPacketThenFailsafeUntilTheDialogEnds)
{
    Model.limits[0].flags = CH_FAILSAFE_EN;
    Model.limits[0].failsafe = 50;
    Channels[0] = -10000;
    Start(true);
    EXPECT_TRUE(PROTOCOL_Binding());
    Advance(10000 + 10000 + 22000 * 2);
    auto p = Packets(log.Take());
    ASSERT_GE(p.size(), 5u);
    // crc = ~F729 = 08D6; ~F0 = 0F; ~BB = 44; sum 0x170 + 2 * (08 + D6 + 0F + 44)
    // = 03D2; then + 03 + D2 + 01 + 07 + A2 + 00 = 0551. DSMX with 7 channels
    // and telemetry off: protocol byte A2.
    EXPECT_EQ(p[0].data, (Bytes{0x08, 0xD6, 0x0F, 0x44, 0x08, 0xD6, 0x0F, 0x44, 0x03, 0xD2, 0x01,
                                0x07, 0xA2, 0x00, 0x05, 0x51}));
    // While binding the throttle sends its failsafe: 1024 + 682 * 50 / 100.
    EXPECT_EQ(Slots(p[1].data)[4], 1365);
    // The bind dialog's OK ends the bind state: the next frame sends the
    // stick value again (1024 - 682) although the sticks never moved.
    PROTOCOL_SetBindState(0);
    Advance(22000);
    p = Packets(log.Take());
    ASSERT_GE(p.size(), 1u);
    EXPECT_EQ(Slots(p[0].data)[4], 342);
    EXPECT_FALSE(PROTOCOL_Binding());
}

TEST_F(Dsm, BindProtocolByteFollowsChannelsAndTelemetry)
{
    struct Case {
        u8 protocol, channels, telemetry, byte;
    } cases[] = {
        {PROTOCOL_DSMX, 7, 0, 0xA2}, {PROTOCOL_DSMX, 7, 1, 0xB2}, {PROTOCOL_DSMX, 8, 0, 0xB2},
        {PROTOCOL_DSM2, 7, 0, 0x01}, {PROTOCOL_DSM2, 12, 1, 0x02},
    };
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.protocol) << " " << int(c.channels));
        PROTOCOL_DeInit();
        Model.protocol = c.protocol;
        Model.num_channels = c.channels;
        Model.proto_opts[0] = c.telemetry;
        Start(true);
        Advance(10001);
        auto p = Packets(log.Take());
        ASSERT_GE(p.size(), 1u);
        EXPECT_EQ(p[0].data[11], c.channels);
        EXPECT_EQ(p[0].data[12], c.byte);
    }
}

TEST_F(Dsm, NoFixedIdIsReportedAndNoAutobind)
{
    Start();
    EXPECT_EQ(PROTOCOL_CurrentID(), 0u);
    EXPECT_EQ(PROTOCOL_AutoBindEnabled(), 0);
    EXPECT_EQ(PROTOCOL_DefaultNumChannels(), 7);
    EXPECT_EQ(PROTOCOL_GetTelemetryType(), TELEM_DSM);
}

// ---- Telemetry ------------------------------------------------------------------------

static Bytes Pkt(u8 type, std::vector<u8> rest)
{
    Bytes p(16, 0);
    p[0] = type;
    for (size_t i = 0; i < rest.size() && i + 2 < 16; i++)
        p[2 + i] = rest[i];
    return p;
}

TEST_F(Dsm, TelemetryValueListsAndTheirByteOrder)
{
    struct Case {
        const char *name;
        Bytes pkt;
        std::vector<std::pair<int, s32>> want;
    };
    const std::vector<Case> cases = {
        {"current", Pkt(0x03, {0x01, 0x2C}), {{TELEM_DSM_AMPS1, 300}}},
        {"altitude", Pkt(0x12, {0x00, 0x64, 0x01, 0x00}),
         {{TELEM_DSM_ALTITUDE, 100}, {TELEM_DSM_ALTITUDE_MAX, 256}}},
        {"g-force", Pkt(0x14, {0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7}),
         {{TELEM_DSM_GFORCE_X, 1}, {TELEM_DSM_GFORCE_ZMIN, 7}}},
        {"flight log", Pkt(0x7F, {0, 1, 0, 2, 0, 3, 0, 4, 0, 9, 0, 5, 0x01, 0xF4}),
         {{TELEM_DSM_FLOG_FADESA, 1}, {TELEM_DSM_FLOG_FRAMELOSS, 9}, {TELEM_DSM_FLOG_HOLDS, 5},
          {TELEM_DSM_FLOG_VOLT1, 500}}},
        // RPM 60000000 / 0x2710; volt2 0x04D2; temperature (212 * 5 - 160) / 9
        {"rpm volt temp", Pkt(0x7E, {0x27, 0x10, 0x04, 0xD2, 0x00, 0xD4}),
         {{TELEM_DSM_FLOG_RPM1, 6000}, {TELEM_DSM_FLOG_VOLT2, 1234}, {TELEM_DSM_FLOG_TEMP1, 100}}},
        {"rpm below 200 reads 0", Pkt(0xFE, {0x00, 0xC7, 0, 0, 0x7F, 0xFF}),
         {{TELEM_DSM_FLOG_RPM1, 0}, {TELEM_DSM_FLOG_TEMP1, 0}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TEST_ClearTelemetry();
        DSM_ParseTelemetryPacket(c.pkt.data(), 16);
        for (auto &[idx, v] : c.want) {
            EXPECT_EQ(Telemetry.value[idx], v) << "value " << idx;
            EXPECT_TRUE(TELEMETRY_IsUpdated(idx)) << "value " << idx;
        }
    }
    // An all-ones word is stored but not marked fresh.
    TEST_ClearTelemetry();
    DSM_ParseTelemetryPacket(Pkt(0x11, {0xFF, 0xFF}).data(), 16);
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_DSM_AIRSPEED));
}

TEST_F(Dsm, GpsStatusAndPositionInBcd)
{
    TEST_ClearTelemetry();
    // Status, little-endian words: speed 0x0123 (BCD 123 knots x 10),
    // time 12:34:56 in bytes 7, 6, 5; 9 satellites; altitude high digits 0x01.
    Bytes st = Pkt(0x17, {0x23, 0x01, 0x00, 0x56, 0x34, 0x12, 0x09, 0x01});
    DSM_ParseTelemetryPacket(st.data(), 16);
    EXPECT_EQ(Telemetry.gps.velocity, 123u * 5556 / 108);
    EXPECT_EQ(Telemetry.gps.time, (12u << 12) | (34u << 6) | 56u);
    EXPECT_EQ(Telemetry.gps.satcount, 9);
    // Position: altitude word 0x2345 -> bcd(0x01234500) = 1234500; latitude
    // 47 deg 30.1234 min -> 47 * 3600000 + 301234 * 6; longitude 8 deg
    // 15.0000 min west; heading 0x1234 -> 1234. Flags: north, west, altitude
    // positive.
    Bytes pos = Pkt(0x16, {0x45, 0x23, 0x34, 0x12, 0x30, 0x47, 0x00, 0x00, 0x15, 0x08, 0x34, 0x12});
    pos[15] = 0x01;
    DSM_ParseTelemetryPacket(pos.data(), 16);
    EXPECT_EQ(Telemetry.gps.altitude, 1234500);
    EXPECT_EQ(Telemetry.gps.latitude, 47 * 3600000 + 301234 * 6);
    EXPECT_EQ(Telemetry.gps.longitude, -(8 * 3600000 + 150000 * 6));
    EXPECT_EQ(Telemetry.gps.heading, 1234);
    for (int i : {TELEM_GPS_ALT, TELEM_GPS_LAT, TELEM_GPS_LONG, TELEM_GPS_HEADING, TELEM_GPS_SPEED,
                  TELEM_GPS_TIME, TELEM_GPS_SATCOUNT})
        EXPECT_TRUE(TELEMETRY_IsUpdated(i)) << i;
    // South, east beyond 180 (flag bit 2), altitude negative.
    pos[15] = 0x86;
    DSM_ParseTelemetryPacket(pos.data(), 16);
    EXPECT_EQ(Telemetry.gps.latitude, -(47 * 3600000 + 301234 * 6));
    EXPECT_EQ(Telemetry.gps.longitude, 8 * 3600000 + 150000 * 6 + 360000000);
    EXPECT_EQ(Telemetry.gps.altitude, -1234500);
}

TEST_F(Dsm, FlightLogFilterDropsImplausibleJumps)
{
    Model.proto_opts[3] = 1;  // F.Log filter On
    Start();
    TEST_ClearTelemetry();
    auto flog = [](u16 a, u16 loss, u16 holds) {
        return Pkt(0x7F, {(u8)(a >> 8), (u8)a, 0, 0, 0, 0, 0, 0, (u8)(loss >> 8), (u8)loss,
                          (u8)(holds >> 8), (u8)holds, 0, 0});
    };
    DSM_ParseTelemetryPacket(flog(10, 5, 1).data(), 16);  // holds grew: accepted
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FADESA], 10);
    DSM_ParseTelemetryPacket(flog(600, 5, 1).data(), 16);  // fades jump by 590
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FADESA], 10);
    DSM_ParseTelemetryPacket(flog(500, 5, 1).data(), 16);  // within 510
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FADESA], 500);
    DSM_ParseTelemetryPacket(flog(500, 600, 1).data(), 16);  // frame loss jumps
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS], 5);
    DSM_ParseTelemetryPacket(flog(1, 1, 16).data(), 16);  // holds above 15
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_HOLDS], 1);
}

TEST_F(Dsm, OnlyACompleteReceptionIsParsed)
{
    TEST_ClearTelemetry();
    Bytes p = Pkt(0x03, {0x01, 0x2C});
    DSM_ParseTelemetryPacket(p.data(), 15);
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_DSM_AMPS1));
    EXPECT_EQ(Telemetry.value[TELEM_DSM_AMPS1], 0);
    DSM_ParseTelemetryPacket(p.data(), 16);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_AMPS1], 300);
}

}  // namespace

namespace {

// Over the radio bench's chip model: a telemetry packet the receiver sends
// lands in the receive window after the second copy and is decoded.
TEST_F(Dsm, TelemetryReceivedByTheChipModel)
{
    EMU_RadioSetMode(EMU_RADIO_CHIPS);
    Model.proto_opts[0] = 1;  // Telemetry On
    Start();
    Advance(25000);
    const u8 amps[16] = {0x03, 0x00, 0x01, 0x2C, 0xFF, 0xFF, 0xFF, 0xFF,
                         0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_EQ(EMU_RadioInject(CYRF6936, amps, 16), EMU_RADIO_QUEUED);
    Advance(22000 * 2);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_AMPS1], 300);
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_DSM_AMPS1));
    EXPECT_EQ(EMU_RadioQueued(CYRF6936), 0u);
    // A shorter reception is not parsed.
    const u8 alt[8] = {0x12, 0x00, 0x00, 0x64, 0x01, 0x00, 0x00, 0x00};
    ASSERT_EQ(EMU_RadioInject(CYRF6936, alt, 8), EMU_RADIO_QUEUED);
    Advance(22000 * 2);
    EXPECT_EQ(EMU_RadioQueued(CYRF6936), 0u);
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_DSM_ALTITUDE));
    EMU_RadioSetMode(EMU_RADIO_ECHO);
}

}  // namespace
