// The DEVO protocol, run on the virtual clock over the emulated SPI bus:
// the packets it sends (read back from the SPI log and compared with bytes
// worked out by hand), their order and timing, hopping, binding, the
// failsafe beacon, and the decoding of received telemetry packets.
#include <gtest/gtest.h>

#include "common.h"
#include "emu_clock.h"
#include "protocol/interface.h"
#include "radio.h"
#include "spi_log.h"
#include "telemetry.h"
#include "test_support.h"

using Bytes = std::vector<u8>;

struct TxPacket {
    unsigned ms;
    Bytes data;  // 16 bytes as sent (whitened)
};

class Devo : public ::testing::Test {
protected:
    SpiLogCapture log;
    u8 mfg[6] = {0, 0, 0, 0, 0, 0};

    void SetUp() override
    {
        TEST_ResetFirmware();
        EMU_ClockSetVirtual(1, 0);
        CLOCK_Init();
        Advance(100);  // the tick runs from 100 ms after CLOCK_Init
        Transmitter.module_enable[CYRF6936].port = 0xBBBBBBBB;
        Transmitter.module_enable[CYRF6936].pin = 0x1000;
        Model.protocol = PROTOCOL_DEVO;
        Model.num_channels = 8;
    }
    void TearDown() override { PROTOCOL_DeInit(); }

    void Advance(unsigned ms)
    {
        for (unsigned i = 0; i < ms; i++)
            EMU_ClockAdvance();
    }
    // Uses a transmitter ID, so the chip ID (and the whitening) is the
    // board's serial number instead of the all-zero fuse read.
    void UseTxid(u32 txid)
    {
        Transmitter.txid = txid;
        MCU_SerialNumber(mfg, 6);
    }
    unsigned Start()
    {
        log.Take();
        unsigned t0 = CLOCK_getms();
        PROTOCOL_Init(0);
        return t0;
    }
    static std::vector<TxPacket> Packets(const std::vector<SpiTxn> &txns)
    {
        std::vector<TxPacket> p;
        for (auto &t : txns)
            if (t.chip == "CYRF6936" && t.bytes.size() == 17 && t.bytes[0] == 0xA0)
                p.push_back({t.ms, Bytes(t.bytes.begin() + 1, t.bytes.end())});
        return p;
    }
    Bytes Dewhiten(Bytes p) const
    {
        for (int k = 1; k < 16; k++)
            p[k] ^= mfg[(k - 1) & 3];
        return p;
    }
    Bytes Whiten(Bytes p) const { return Dewhiten(p); }
};

// How often `frame` went out, counting from the first transmitted packet
// when `sending_only` is set (the channel search at start-up also starts
// receivers).
static int count(const std::vector<SpiTxn> &txns, const Bytes &frame, bool sending_only = false)
{
    int n = 0;
    bool sending = !sending_only;
    for (auto &t : txns) {
        if (t.bytes.size() == 17 && t.bytes[0] == 0xA0)
            sending = true;
        n += sending && t.bytes == frame;
    }
    return n;
}

// Channel writes (register 0x00) after the first transmitted packet.
static std::vector<std::pair<unsigned, u8>> hops(const std::vector<SpiTxn> &txns)
{
    std::vector<std::pair<unsigned, u8>> h;
    bool sending = false;
    for (auto &t : txns) {
        if (t.bytes.size() == 17 && t.bytes[0] == 0xA0)
            sending = true;
        else if (sending && t.bytes.size() == 2 && t.bytes[0] == 0x80)
            h.push_back({t.ms, t.bytes[1]});
    }
    return h;
}

TEST_F(Devo, AutoIdBindSequenceAndDataPackets)
{
    const s32 values[8] = {-10000, 5000, 3333, -3333, 0, 10000, 1, -1};
    for (int i = 0; i < 8; i++)
        Channels[i] = values[i];
    Model.num_channels = 7;  // sent as two groups of four
    Model.limits[1].flags |= CH_FAILSAFE_EN;
    Model.limits[1].failsafe = -50;
    Model.limits[7].flags |= CH_FAILSAFE_EN;  // beyond the model's 7 channels
    Model.limits[7].failsafe = 20;
    unsigned t0 = Start();
    EXPECT_NE(PROTOCOL_Binding(), 0u);
    EXPECT_EQ(PROTOCOL_AutoBindEnabled(), 1);
    // Quiet band: hop channels 4, 8, 12; ID (4 << 16 | 8 << 8 | 12) % 1000000.
    EXPECT_EQ(PROTOCOL_CurrentID(), 264204u);
    EXPECT_EQ(PROTOCOL_GetTelemetryState(), PROTO_TELEM_ON);

    Advance(2400 * 24);
    auto txns = log.Take();
    auto pk = Packets(txns);
    ASSERT_GE(pk.size(), 24u);
    for (size_t i = 0; i < pk.size(); i++)
        EXPECT_EQ(pk[i].ms, t0 + 2400 * (i + 1)) << i;

    // Bind phase: bind, data, bind, data; no flags without a fixed ID.
    EXPECT_EQ(pk[0].data, (Bytes{0x8A, 3, 0, 4, 8, 12, 0, 0, 0, 0, 3, 8, 12, 0x0C, 0x08, 0x04}));
    EXPECT_EQ(pk[1].data, (Bytes{0x8B, 0x40, 0x06, 0x20, 0x03, 0x15, 0x02, 0x15, 0x02, 0x9B, 2, 8, 12,
                                 0x0C, 0x08, 0x04}));
    EXPECT_EQ(pk[2].data, (Bytes{0x8A, 1, 0, 4, 8, 12, 0, 0, 0, 0, 1, 8, 12, 0x0C, 0x08, 0x04}));
    EXPECT_EQ(pk[3].data, (Bytes{0x8C, 0, 0, 0x40, 0x06, 0, 0, 0, 0, 0x0B, 0, 8, 12, 0x0C, 0x08, 0x04}));
    // Bound: the next channel (8) carries 12 and 4 as the following hops.
    EXPECT_EQ(pk[4].data, (Bytes{0x8B, 0x40, 0x06, 0x20, 0x03, 0x15, 0x02, 0x15, 0x02, 0x9B, 3, 12, 4,
                                 0x0C, 0x08, 0x04}));
    EXPECT_EQ(PROTOCOL_Binding(), 0u);

    // After binding: seven data packets (states 3..9), then the beacon,
    // then nine data packets and the beacon again.
    for (size_t i = 4; i < 11; i++)
        EXPECT_EQ(pk[i].data[0], i % 2 ? 0x8C : 0x8B) << i;
    Bytes beacon{0x87, 0, 0xCE, 0, 0, 0, 0, 0, 0, 0x40};
    EXPECT_EQ(Bytes(pk[11].data.begin(), pk[11].data.begin() + 10), beacon);
    for (size_t i = 12; i < 21; i++)
        EXPECT_NE(pk[i].data[0], 0x87) << i;
    EXPECT_EQ(pk[21].data[0], 0x87);

    // Bound CRC seed with an all-zero chip ID is 0x0101, SOP row 0.
    EXPECT_GE(count(txns, {0x95, 0x01}), 1);
    EXPECT_GE(count(txns, {0x96, 0x01}), 1);

    // A hop after every fourth packet, 900 ms after it went out.
    auto h = hops(txns);
    ASSERT_GE(h.size(), 5u);
    const u8 seq[] = {8, 12, 4, 8, 12};
    for (int k = 0; k < 5; k++) {
        EXPECT_EQ(h[k].second, seq[k]) << k;
        EXPECT_EQ(h[k].first, pk[4 * k + 3].ms + 900) << k;
    }
    // Receive windows on the first three packets of each channel once bound.
    int rx_windows = count(txns, {0x85, 0x80}, true);
    EXPECT_EQ(rx_windows, (int)(pk.size() - 4) / 4 * 3 + (int)(pk.size() - 4) % 4);
}

TEST_F(Devo, FixedIdTwelveChannelsWhitenedWithTheChipId)
{
    UseTxid(0x12345678);
    Model.fixed_id = 123456;  // 0x01E240
    Model.num_channels = 12;
    Model.proto_opts[0] = 1;  // telemetry off
    for (int i = 0; i < 12; i++)
        Channels[i] = (i + 1) * 500;
    Model.limits[10].flags |= CH_FAILSAFE_EN;
    Model.limits[10].failsafe = 100;
    Start();
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    EXPECT_EQ(PROTOCOL_AutoBindEnabled(), 0);
    EXPECT_EQ(PROTOCOL_CurrentID(), 123456u);
    EXPECT_EQ(PROTOCOL_GetTelemetryState(), PROTO_TELEM_OFF);
    Advance(2400 * 30);
    auto txns = log.Take();
    auto pk = Packets(txns);
    ASSERT_GE(pk.size(), 30u);

    const u8 kinds[20] = {0xCB, 0xCC, 0xCD, 0xCB, 0xCC, 0xCD, 0xCB, 0xCC, 0xCD, 0xC7,
                          0xCB, 0xCC, 0xCD, 0xCB, 0xCC, 0xCD, 0xCB, 0xCC, 0xCD, 0xC8};
    for (int i = 0; i < 20; i++) {
        Bytes p = Dewhiten(pk[i].data);
        EXPECT_EQ(p[0], kinds[i]) << i;
        EXPECT_EQ(p[10], 0x80 | (3 - i % 4)) << i;
        EXPECT_EQ(p[13], 0x40);
        EXPECT_EQ(p[14], 0xE2);
        EXPECT_EQ(p[15], 0x01);
    }
    // Group 2 (channels 9..12): 4500 .. 6000 scaled by 0.16.
    Bytes g2 = Dewhiten(pk[2].data);
    EXPECT_EQ(Bytes(g2.begin() + 1, g2.begin() + 10), (Bytes{0xD0, 0x02, 0x20, 0x03, 0x70, 0x03, 0xC0, 0x03, 0x0B}));
    // The upper beacon carries channel 11's failsafe (index 2 of the half).
    Bytes up = Dewhiten(pk[19].data);
    EXPECT_EQ(Bytes(up.begin() + 1, up.begin() + 10), (Bytes{0, 0, 100, 0, 0, 0, 0, 0, 0x20}));
    // Whitening really changed the bytes on air.
    EXPECT_NE(pk[0].data, Dewhiten(pk[0].data));
    // Telemetry off: no receive windows, and with no transmit-complete flag
    // on the echoing bus the plain callback skips the hop.
    EXPECT_EQ(count(txns, {0x85, 0x80}, true), 0);
    EXPECT_TRUE(hops(txns).empty());
}

TEST_F(Devo, BoundSopCodeFromChipId)
{
    UseTxid(0x0BADBEEF);
    Model.fixed_id = 5;
    Model.tx_power = TXPOWER_10mW;
    log.Take();
    PROTOCOL_Init(0);
    auto txns = log.Take();
    u8 b = (u8)(mfg[0] + (mfg[1] >> 6) + mfg[2]);
    if (!b)
        b = 1;
    int row = (u8)((mfg[0] << 2) + mfg[1] + mfg[2]) % 10;
    static const u8 sop[10][8] = {
        {0x3C, 0x37, 0xCC, 0x91, 0xE2, 0xF8, 0xCC, 0x91}, {0x9B, 0xC5, 0xA1, 0x0F, 0xAD, 0x39, 0xA2, 0x0F},
        {0xEF, 0x64, 0xB0, 0x2A, 0xD2, 0x8F, 0xB1, 0x2A}, {0x66, 0xCD, 0x7C, 0x50, 0xDD, 0x26, 0x7C, 0x50},
        {0x5C, 0xE1, 0xF6, 0x44, 0xAD, 0x16, 0xF6, 0x44}, {0x5A, 0xCC, 0xAE, 0x46, 0xB6, 0x31, 0xAE, 0x46},
        {0xA1, 0x78, 0xDC, 0x3C, 0x9E, 0x82, 0xDC, 0x3C}, {0xB9, 0x8E, 0x19, 0x74, 0x6F, 0x65, 0x18, 0x74},
        {0xDF, 0xB1, 0xC0, 0x49, 0x62, 0xDF, 0xC1, 0x49}, {0x97, 0xE5, 0x14, 0x72, 0x7F, 0x1A, 0x14, 0x72},
    };
    Bytes sopframe{0xA2};
    sopframe.insert(sopframe.end(), sop[row], sop[row] + 8);
    ASSERT_GE(txns.size(), 5u);
    // The start ends with the bound code: seed (2), SOP code, power.
    size_t n = txns.size();
    EXPECT_EQ(txns[n - 5].bytes, (Bytes{0x95, b}));
    EXPECT_EQ(txns[n - 4].bytes, (Bytes{0x96, b}));
    EXPECT_EQ(txns[n - 3].bytes, sopframe);
    EXPECT_EQ(txns[n - 2].bytes, (Bytes{0x03, 0x00}));
    EXPECT_EQ(txns[n - 1].bytes, (Bytes{0x83, 0x04}));
}

TEST_F(Devo, ChipSetUpOrder)
{
    auto t = (Start(), log.Take());
    const std::vector<Bytes> setup = {
        {0x9D, 0x38}, {0x83, 0x0F}, {0x86, 0x4A}, {0x8B, 0x00}, {0x90, 0xA4}, {0x91, 0x05},
        {0x92, 0x0E}, {0x9B, 0x55}, {0x9C, 0x05}, {0xB2, 0x3C}, {0xB5, 0x14}, {0xB9, 0x01},
        {0x9E, 0x10}, {0x9F, 0x00}, {0x81, 0x10}, {0xA7, 0x02}, {0xA8, 0x02},
        // manufacturing ID read, TX mode, CRC seed 0, bind SOP code
        {0xA5, 0xFF}, {0x25, 0, 0, 0, 0, 0, 0}, {0xA5, 0x00}, {0x8F, 0x28}, {0x8E, 0x80},
        {0x95, 0x00}, {0x96, 0x00}, {0xA2, 0x3C, 0x37, 0xCC, 0x91, 0xE2, 0xF8, 0xCC, 0x91},
    };
    ASSERT_GE(t.size(), setup.size());
    for (size_t i = 0; i < setup.size(); i++)
        EXPECT_EQ(t[i].bytes, setup[i]) << i;
    for (auto &x : t)
        EXPECT_EQ(x.chip, "CYRF6936");
}

TEST_F(Devo, ExplicitBindWithFixedIdFlagsFourPackets)
{
    Model.fixed_id = 0x1234;
    Model.proto_opts[0] = 1;
    Start();
    Advance(2400 * 2 + 10);
    log.Take();
    PROTOCOL_Bind();
    EXPECT_NE(PROTOCOL_Binding(), 0u);
    Advance(2400 * 6);
    auto pk = Packets(log.Take());
    ASSERT_GE(pk.size(), 6u);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(pk[i].data[10] & 0xC0, i < 4 ? 0xC0 : 0x80) << i;
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

TEST_F(Devo, ChannelCountOutOfRangeUsesTheDefault)
{
    for (u8 n : {0, 13, 255}) {
        Model.num_channels = n;
        Start();
        Advance(2400 * 16);
        auto pk = Packets(log.Take());
        ASSERT_GE(pk.size(), 16u);
        for (auto &p : pk)
            EXPECT_TRUE(p.data[0] == 0x8A || p.data[0] == 0x8B || p.data[0] == 0x8C || p.data[0] == 0x87)
                << int(n) << ": " << std::hex << int(p.data[0]);
        PROTOCOL_DeInit();
    }
}

TEST_F(Devo, OptionChangeRestartsWithTheOtherCallback)
{
    Start();
    Advance(2400 * 8);
    Model.proto_opts[0] = 1;
    PROTOCOL_SetOptions();
    auto t = log.Take();
    EXPECT_GE(count(t, {0x9D, 0x38}), 2);  // set up twice
    Advance(2400 * 8);
    EXPECT_EQ(count(log.Take(), {0x85, 0x80}, true), 0);
    EXPECT_EQ(PROTOCOL_GetTelemetryState(), PROTO_TELEM_OFF);
    EXPECT_EQ((ProtoOptions)PROTOCOL_GetOptions(), devo_opts);
}

TEST_F(Devo, EmulatedReceiverFillsTelemetry)
{
    Model.fixed_id = 777;
    Start();
    EXPECT_EQ(TELEMETRY_Type(), TELEM_DEVO);
    Advance(2400 * 4);
    EXPECT_EQ(Telemetry.updated[0], 0xFFu);
    EXPECT_EQ(Telemetry.updated[1], 0xFFu);
}

class DevoTelemetry : public Devo {
protected:
    void SetUp() override
    {
        Devo::SetUp();
        UseTxid(0x00C0FFEE);
        Model.fixed_id = 0x0A0B0C;
        Model.proto_opts[0] = 1;
        Start();
        PROTOCOL_DeInit();  // state kept, nothing runs in between
        memset(&Telemetry, 0, sizeof(Telemetry));
    }
    void Receive(Bytes p)
    {
        p.resize(16, 0);
        p[13] = 0x0C;
        p[14] = 0x0B;
        p[15] = 0x0A;
        Bytes air = Whiten(p);
        DEVO_ParseTelemetryPacket(air.data(), 16);
    }
    static Bytes Text(u8 kind, const char *s, int at = 1)
    {
        Bytes p(16, 0);
        p[0] = kind;
        for (int i = 0; s[i]; i++)
            p[at + i] = (u8)s[i];
        return p;
    }
};

TEST_F(DevoTelemetry, VoltagesRpmAndTemperatures)
{
    Receive({0x30, 74, 9, 50, 9, 0, 9, 10, 9, 0});
    EXPECT_EQ(Telemetry.value[TELEM_DEVO_VOLT1], 74);
    EXPECT_EQ(Telemetry.value[TELEM_DEVO_VOLT2], 50);
    EXPECT_EQ(Telemetry.value[TELEM_DEVO_RPM1], 1200);
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_DEVO_VOLT1));
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_DEVO_RPM1));
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_DEVO_VOLT3));
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_DEVO_RPM2));

    Receive({0x31, 45, 0xFF, 20, 0});
    EXPECT_EQ(Telemetry.value[TELEM_DEVO_TEMP1], 45);
    EXPECT_EQ(Telemetry.value[TELEM_DEVO_TEMP2], 255);
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_DEVO_TEMP1));
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_DEVO_TEMP2));
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_DEVO_TEMP4));  // only 0xFF means absent
}

TEST_F(DevoTelemetry, GpsPositionAltitudeSpeedAndTime)
{
    Receive(Text(0x32, "12225.1234W"));
    EXPECT_EQ(Telemetry.gps.longitude, -(122 * 3600000 + 25 * 60000 + 1234 * 6));
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_GPS_LONG));
    Receive(Text(0x33, "3746.5000N"));
    EXPECT_EQ(Telemetry.gps.latitude, 37 * 3600000 + 46 * 60000 + 5000 * 6);
    Receive(Text(0x33, "3746.5000S"));
    EXPECT_EQ(Telemetry.gps.latitude, -(37 * 3600000 + 46 * 60000 + 5000 * 6));
    Receive(Text(0x34, "123.45"));
    EXPECT_EQ(Telemetry.gps.altitude, 123450);
    Receive(Text(0x34, "1234567.89"));  // only 7 characters are read
    EXPECT_EQ(Telemetry.gps.altitude, 1234567);
    Receive(Text(0x35, "10.5", 7));
    EXPECT_EQ(Telemetry.gps.velocity, 10500u);
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_GPS_SPEED));
    Receive(Text(0x36, "123456311299"));
    u32 t = 56u | 34u << 6 | 12u << 12 | 31u << 17 | 12u << 22 | 99u << 26;  // year wraps the top bits
    EXPECT_EQ(Telemetry.gps.time, t);
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_GPS_TIME));
}

TEST_F(DevoTelemetry, ForeignOrDamagedPacketsAreIgnored)
{
    Bytes p{0x30, 74};
    p.resize(16, 0);
    p[13] = 0x0C;
    p[14] = 0x0B;
    p[15] = 0x0B;  // another transmitter
    Bytes air = Whiten(p);
    DEVO_ParseTelemetryPacket(air.data(), 16);
    EXPECT_EQ(Telemetry.value[TELEM_DEVO_VOLT1], 0);
    Receive({0x40, 74});  // not a telemetry type
    Receive({0x3F, 74});  // telemetry range, unknown type
    EXPECT_EQ(Telemetry.value[TELEM_DEVO_VOLT1], 0);
    EXPECT_EQ(Telemetry.updated[0], 0u);

    // A long received length stays inside the packet buffer; the foreign ID
    // in the junk leaves everything untouched.
    u8 junk[64];
    memset(junk, 0xFF, sizeof(junk));
    junk[0] = 0x32;
    DEVO_ParseTelemetryPacket(junk, sizeof(junk));
    EXPECT_EQ(Telemetry.gps.longitude, 0);

    // Digits that are not digits still give a defined (wrapped) value.
    Bytes j(16, 0xF7);
    j[0] = 0x32;
    Receive(j);
    u32 d = 0xF7 - '0';
    u32 v = (d * 111) * 3600000u + (d * 11) * 60000u + (d * 1111) * 6u;
    EXPECT_EQ(Telemetry.gps.longitude, (s32)v);
}
// Automatic ID with a nonzero chip ID (board serial of transmitter ID
// 0x0BADBEEF: 11 c5 d6 8e c7 96) on a quiet band (hop channels 4, 8, 12),
// worked out by hand:
//   ID bytes 4^11^8e = 9b, 8^c5^c7 = 0a, 0c^d6^96 = 4c: 0x9b0a4c = 10160716,
//   modulo 1000000 = 160716 = 0x0273cc;
//   bound CRC seed b = 11 + (c5 >> 6) + d6 = 0xea; SOP row (11*4 + c5 + d6)
//   mod 256 = 0xdf = 223, mod 10 = 3.
TEST_F(Devo, AutoIdFromChipIdBindPacketsAndBoundCode)
{
    UseTxid(0x0BADBEEF);
    ASSERT_EQ(Bytes(mfg, mfg + 6), (Bytes{0x11, 0xC5, 0xD6, 0x8E, 0xC7, 0x96}));
    Start();
    EXPECT_EQ(PROTOCOL_CurrentID(), 160716u);
    Advance(2400 * 4 + 1000);  // the bind phase and the check after it
    auto txns = log.Take();
    auto pk = Packets(txns);
    ASSERT_EQ(pk.size(), 4u);
    // Bind packet, sent as built: the chip ID in bytes 6..9, the ID masked
    // with its first three bytes.
    EXPECT_EQ(pk[0].data, (Bytes{0x8A, 3, 0, 4, 8, 12, 0x11, 0xC5, 0xD6, 0x8E, 3, 8, 12, 0xDD, 0xB6, 0xD4}));
    // Data packet with all channels at 0, whitened byte by byte.
    EXPECT_EQ(pk[1].data, (Bytes{0x8B, 0x11, 0xC5, 0xD6, 0x8E, 0x11, 0xC5, 0xD6, 0x8E, 0x1A, 0xC7, 0xDE, 0x82,
                                 0xDD, 0xB6, 0xD4}));
    EXPECT_EQ(Dewhiten(pk[3].data), (Bytes{0x8C, 0, 0, 0, 0, 0, 0, 0, 0, 0x0B, 0, 8, 12, 0xCC, 0x73, 0x02}));
    // When the last bind-phase packet is out, the bound code takes over.
    const std::vector<Bytes> bound = {
        {0x95, 0xEA}, {0x96, 0xEA}, {0xA2, 0x66, 0xCD, 0x7C, 0x50, 0xDD, 0x26, 0x7C, 0x50}};
    size_t at = 0;
    while (at < txns.size() && txns[at].bytes != bound[0])
        at++;
    ASSERT_LT(at + 2, txns.size());
    EXPECT_GT(txns[at].ms, pk[3].ms);
    EXPECT_EQ(txns[at + 1].bytes, bound[1]);
    EXPECT_EQ(txns[at + 2].bytes, bound[2]);
}

// ---- With the chip models (--radio chips) -----------------------------------------
// The CYRF6936 model answers: transmissions complete after their air time,
// the manufacturing ID is EMU_CYRF_MFG_ID, and received packets come from
// the test.

std::vector<std::pair<u8, Bytes>> aired;  // channel, packet as put on air
void on_air(int module, u8 channel, const u8 *data, unsigned len)
{
    if (module == CYRF6936)
        aired.push_back({channel, Bytes(data, data + len)});
}

class DevoChips : public Devo {
protected:
    void SetUp() override
    {
        Devo::SetUp();
        EMU_RadioSetMode(EMU_RADIO_CHIPS);
        memcpy(mfg, EMU_CYRF_MFG_ID, 6);
        aired.clear();
        EMU_RadioSetTxHook(on_air);
    }
    void TearDown() override
    {
        Devo::TearDown();
        EMU_RadioSetMode(EMU_RADIO_ECHO);
    }
    // A telemetry packet from the receiver for the ID in use, whitened.
    void Receive(Bytes p)
    {
        u32 id = PROTOCOL_CurrentID();
        p.resize(16, 0);
        p[13] = id & 0xFF;
        p[14] = (id >> 8) & 0xFF;
        p[15] = (id >> 16) & 0xFF;
        Bytes air = Whiten(p);
        ASSERT_EQ(EMU_RadioInject(CYRF6936, air.data(), 16), EMU_RADIO_QUEUED);
    }
};

// Telemetry off: the plain callback sees each transmission complete, so it
// hops after every fourth packet through the three channels of the quiet
// band (on the echoing bus it never hops, see FixedIdTwelveChannels...).
TEST_F(DevoChips, TelemetryOffHopsThroughItsChannels)
{
    Model.proto_opts[0] = 1;
    Model.fixed_id = 4242;
    Start();
    Advance(2400 * 24 + 100);
    ASSERT_EQ(aired.size(), 24u);
    const u8 expect[3] = {4, 8, 12};
    for (size_t i = 0; i < aired.size(); i++)
        EXPECT_EQ(aired[i].first, expect[(i / 4) % 3]) << i;
    auto h = hops(log.Take());
    ASSERT_EQ(h.size(), 5u);  // after packets 4, 8, .. 20
    for (size_t i = 1; i < h.size(); i++)
        EXPECT_EQ(h[i].first - h[i - 1].first, 4 * 2400u);
}

// Automatic ID: four bind-phase packets, then the binding state ends and,
// once the last of them has gone out, the bound CRC seed and SOP code of the
// model's chip ID take over. 4B 32 07: seed 4B + 0 + 07 = 0x52; SOP row
// (4B*4 + 32 + 07) mod 256 = 0x65 = 101, mod 10 = 1.
TEST_F(DevoChips, BindCompletesAndSwitchesToTheBoundCode)
{
    Model.proto_opts[0] = 1;
    Start();
    EXPECT_NE(PROTOCOL_Binding(), 0u);
    Advance(2400 * 4 + 1300);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    auto txns = log.Take();
    auto pk = Packets(txns);
    ASSERT_EQ(pk.size(), 4u);
    EXPECT_EQ(pk[0].data[0], 0x8A);  // bind packet
    EXPECT_EQ(Bytes(pk[0].data.begin() + 6, pk[0].data.begin() + 10), Bytes(mfg, mfg + 4));
    const std::vector<Bytes> bound = {
        {0x95, 0x52}, {0x96, 0x52}, {0xA2, 0x9B, 0xC5, 0xA1, 0x0F, 0xAD, 0x39, 0xA2, 0x0F}};
    size_t at = 0;
    while (at < txns.size() && txns[at].bytes != bound[0])
        at++;
    ASSERT_LT(at + 2, txns.size());
    EXPECT_EQ(txns[at].ms, pk[3].ms + 1200);  // at the check after the last bind packet
    EXPECT_EQ(txns[at + 1].bytes, bound[1]);
    EXPECT_EQ(txns[at + 2].bytes, bound[2]);
}

// Telemetry on: packets the test queues arrive in the receive windows and
// are parsed; nothing is made up in between.
TEST_F(DevoChips, InjectedTelemetryReachesTelemetry)
{
    Model.fixed_id = 0x0A0B0C;
    Start();
    memset(&Telemetry, 0, sizeof(Telemetry));
    Advance(2400 * 8);
    EXPECT_EQ(TELEMETRY_IsUpdated(0xFF), 0u);  // no receiver, no values
    Receive({0x30, 123, 0, 45, 0, 0, 0, 10});
    Receive({0x31, 20, 0xFF, 30, 40});
    Advance(2400 * 8);
    EXPECT_EQ(EMU_RadioQueued(CYRF6936), 0u);
    EXPECT_EQ(Telemetry.value[TELEM_DEVO_VOLT1], 123);
    EXPECT_EQ(Telemetry.value[TELEM_DEVO_VOLT2], 45);
    EXPECT_EQ(Telemetry.value[TELEM_DEVO_RPM1], 1200);
    EXPECT_NE(TELEMETRY_IsUpdated(TELEM_DEVO_VOLT1), 0u);
    EXPECT_EQ(TELEMETRY_IsUpdated(TELEM_DEVO_VOLT3), 0u);
    EXPECT_EQ(Telemetry.value[TELEM_DEVO_TEMP1], 20);
    EXPECT_EQ(Telemetry.value[TELEM_DEVO_TEMP2], 255);
    EXPECT_EQ(TELEMETRY_IsUpdated(TELEM_DEVO_TEMP2), 0u);
    EXPECT_EQ(Telemetry.value[TELEM_DEVO_TEMP4], 40);
    Advance(2400 * 40);
    EXPECT_EQ(Telemetry.value[TELEM_DEVO_VOLT1], 123);
    EXPECT_EQ(Telemetry.value[TELEM_DEVO_TEMP1], 20);
    // A packet for another ID is received and ignored.
    Bytes foreign = Whiten({0x30, 99, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3});
    ASSERT_EQ(EMU_RadioInject(CYRF6936, foreign.data(), 16), EMU_RADIO_QUEUED);
    Advance(2400 * 4);
    EXPECT_EQ(EMU_RadioQueued(CYRF6936), 0u);
    EXPECT_EQ(Telemetry.value[TELEM_DEVO_VOLT1], 123);
}
