// The nRF24L01 toy protocols that talk to XN297 receivers, on the virtual
// clock at real rate (the SPI log in microseconds). One table over every
// member and format reads back from the SPI log what the air format fixes:
// the frame kind (XN297 plain or enhanced frames decoded with the XN297
// layer's decoders and their CRC recomputed, or ordinary nRF24L01 frames),
// the whitening, the payload size, the period, the bind packets, the bit
// rate, the hop list's size and the identity. Then, per member, a packet for
// known channel values worked out by hand from the layout in the protocol's
// file, and the handshakes and Bayang's telemetry with replies injected
// through the radio bench's nRF24L01 model.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "common.h"
#include "emu_clock.h"
#include "protocol/interface.h"
#include "protocol/spi/nrf24l01.h"
#include "radio.h"
#include "spi_log.h"
#include "telemetry.h"
#include "test_support.h"

using Bytes = std::vector<u8>;

namespace {

enum Kind { XN_PLAIN, XN_ENHANCED, NRF_FRAME };

// The identity bytes id0..id4 without a fixed ID and with fixed ID 456789.
const Bytes kIdNone = {0xAD, 0x92, 0x44, 0xD5, 0x46};
const Bytes kIdFixed = {0x2B, 0x03, 0xA2, 0xFD, 0xA3};
const u32 kFixedId = 456789;
const Bytes kPreamble = {0x55, 0x0F, 0x71, 0x0C, 0x00};

// One payload write of the log with the chip settings in force then.
struct Frame {
    unsigned us;
    u8 channel;   // RF_CH
    u8 rf_setup;  // RF_SETUP
    u8 config;    // CONFIG
    Bytes tx_addr;
    Bytes raw;    // the payload as written
};

struct Decoded {
    bool ok = false;
    std::string why;
    Bytes addr;     // the XN297 address (as the protocol gives it), or TX_ADDR
    Bytes payload;
    int noack = -1; // enhanced frames: the no-ack bit
};

// Decodes a frame of `len` payload bytes: the address sent last byte first
// (whitened with the first five whitening bytes), the payload through the
// XN297 layer's decoder, the CRC recomputed from 0xB5D2 with the final XOR
// of the length (plain) or `xorout` (enhanced).
Decoded Decode(const Frame &f, Kind kind, bool scrambled, u16 xorout, int len)
{
    Decoded d;
    const Bytes &r = f.raw;
    if (kind == NRF_FRAME) {
        d.addr = f.tx_addr;
        d.payload = r;
        d.ok = (int)r.size() == len;
        if (!d.ok)
            d.why = "size " + std::to_string(r.size());
        return d;
    }
    size_t want = 5 + len + (kind == XN_ENHANCED ? 4 : 2);
    if (r.size() != want) {
        d.why = "frame of " + std::to_string(r.size()) + " bytes, not " + std::to_string(want);
        return d;
    }
    d.addr.resize(5);
    for (int i = 0; i < 5; i++)
        d.addr[4 - i] = (u8)(r[i] ^ (scrambled ? xn297_scramble[i] : 0));
    XN297_SetScrambledMode(scrambled);
    u16 crc = 0xB5D2;
    if (kind == XN_PLAIN) {
        for (int i = 0; i < 5 + len; i++)
            crc = crc16_update(crc, r[i], 8);
        crc ^= (scrambled ? xn297_crc_xorout_scrambled : xn297_crc_xorout)[5 - 3 + len];
        d.ok = r[5 + len] == (crc >> 8) && r[6 + len] == (crc & 0xFF);
        d.payload.assign(r.begin() + 5, r.begin() + 5 + len);
        XN297_DecodePayload(d.payload.data(), len);
    } else {
        const int tail = 6 + len;
        for (int i = 0; i < tail; i++)
            crc = crc16_update(crc, r[i], 8);
        crc = crc16_update(crc, r[tail] & 0xC0, 2);  // the two payload bits
        crc ^= xorout;
        d.ok = (r[tail] & 0x3F) == (crc >> 10) && r[tail + 1] == ((crc >> 2) & 0xFF) &&
               r[tail + 2] == ((crc << 6) & 0xFF);
        d.payload.resize(len);
        u8 field = XN297_DecodeEnhancedPayload(r.data() + 5, d.payload.data(), len);
        if (field != len) {
            d.ok = false;
            d.why = "length field " + std::to_string(field);
        }
        u8 c2 = (u8)(r[6] ^ (scrambled ? xn297_scramble[6] : 0));
        d.noack = (c2 >> 6) & 1;
    }
    if (!d.ok && d.why.empty())
        d.why = "CRC";
    return d;
}

class XnToys : public ::testing::Test {
protected:
    SpiLogCapture log;
    unsigned t0 = 0;
    u8 channel = 0, rf_setup = 0, config = 0;
    Bytes tx_addr;

    void SetUp() override
    {
        TEST_ResetFirmware();
        EMU_ClockSetVirtual(1, 0);
        EMU_ClockSetProtocolMicros(1);
        CLOCK_Init();
        Advance(100);
        Transmitter.module_enable[NRF24L01].port = 0xAAAAAAAA;
        Transmitter.module_enable[NRF24L01].pin = 1 << 13;
        Model.tx_power = TXPOWER_150mW;
        log.Take();
    }
    void TearDown() override
    {
        PROTOCOL_DeInit();
        EMU_RadioSetTxHook(nullptr);
    }
    static void Advance(unsigned ms)
    {
        for (unsigned i = 0; i < ms; i++)
            EMU_ClockAdvance();
    }
    // Starts `protocol` with the options given (the rest 0) and `num`
    // channels; the log from then on.
    void Start(int protocol, const std::vector<s16> &opts, u8 num)
    {
        PROTOCOL_DeInit();
        Model.protocol = (u8)protocol;
        for (int i = 0; i < NUM_PROTOCOL_OPTIONS; i++)
            Model.proto_opts[i] = i < (int)opts.size() ? opts[i] : 0;
        Model.num_channels = num;
        log.Take();
        channel = rf_setup = config = 0;
        tx_addr.clear();
        t0 = (unsigned)EMU_ClockMicros();
        PROTOCOL_Init(1);
    }
    // The payload writes since the last call, with the settings before each.
    std::vector<Frame> Frames(std::vector<SpiTxn> *all = nullptr)
    {
        std::vector<Frame> out;
        auto txns = log.Take();
        for (auto &t : txns) {
            EXPECT_EQ(t.chip, "NRF24L01");
            const Bytes &b = t.bytes;
            if (b.size() == 2 && b[0] == 0x25)
                channel = b[1];
            else if (b.size() == 2 && b[0] == 0x26)
                rf_setup = b[1];
            else if (b.size() == 2 && b[0] == 0x20)
                config = b[1];
            else if (b.size() == 6 && b[0] == 0x30)
                tx_addr.assign(b.begin() + 1, b.end());
            else if (!b.empty() && b[0] == 0xA0)
                out.push_back({t.ms, channel, rf_setup, config, tx_addr, Bytes(b.begin() + 1, b.end())});
        }
        if (all)
            *all = txns;
        return out;
    }
    // Runs `ms` milliseconds and returns the frames sent in them.
    std::vector<Frame> Run(unsigned ms)
    {
        Advance(ms);
        return Frames();
    }
    // The frame as a receiver's chip delivers it (after the address) for a
    // reply `payload` sent to `addr`: written with the XN297 layer and taken
    // from the log. Leaves the layer's state to the protocol's next start.
    Bytes Air(Kind kind, bool scrambled, u16 xorout, const Bytes &addr, const Bytes &payload)
    {
        log.Take();
        NRF24L01_Initialize();
        XN297_SetScrambledMode(scrambled);
        XN297_SetTXAddr(addr.data(), 5);
        XN297_Configure(0x0E);
        if (kind == XN_ENHANCED)
            XN297_WriteEnhancedPayload(payload.data(), (int)payload.size(), 1, xorout);
        else
            XN297_WritePayload(payload.data(), (int)payload.size());
        Bytes raw;
        for (auto &t : log.Take())
            if (t.bytes[0] == 0xA0)
                raw.assign(t.bytes.begin() + 1 + 5, t.bytes.end());
        return raw;
    }
};

// The test channel values: aileron +50 %, elevator -25 %, throttle +20 %,
// rudder -100 %, Ch5 +100 %, Ch6 -100 %, Ch7 just above 0, Ch8 0, Ch9 +100 %,
// Ch10 just below 0, Ch11 +70 %, Ch12 +100 %.
void SetTestChannels()
{
    const s32 v[12] = {5000, -2500, 2000, -10000, 10000, -10000, 1, 0, 10000, -1, 7000, 10000};
    for (int i = 0; i < 12; i++)
        Channels[i] = v[i];
}

// ---- The table ------------------------------------------------------------------

struct Row {
    const char *name;
    int protocol;
    std::vector<s16> opts;
    Kind kind;
    bool scrambled;
    u16 xorout;
    int payload;
    unsigned period;       // us between data packets
    unsigned bind_period;  // us between bind packets
    int bind_count;        // bind packets before the first data packet
    u32 dialog;            // PROTOCOL_Binding() after the start
    u8 rate;               // RF_SETUP bits 5 and 3: 0x00 1 Mbps, 0x20 250 kbps
    int hops;              // distinct data channels, used in turn
    Bytes bind_addr;
    Bytes data_addr;       // empty: the identity id0..id4
    u8 bind_channel;       // 0xFF: bind packets hop too
    int id_at;             // identity bytes in data payloads from here (-1: none)
    int id_len;
    std::function<bool(const Bytes &)> is_bind;  // null: by the bind address
    // Handshake members: the receiver's reply (payload) for an identity,
    // queued over the chip model before the start.
    std::function<Bytes(const Bytes &id)> reply;
};

std::string Hex(const Bytes &b)
{
    std::string s;
    char buf[4];
    for (u8 x : b) {
        snprintf(buf, sizeof(buf), "%02X ", x);
        s += buf;
    }
    return s;
}

const Bytes kCx10Addr = {0x6C, 0x35, 0xA3, 0x1E, 0xCC};

std::vector<Row> Rows()
{
    auto first_is = [](u8 v) { return [v](const Bytes &p) { return p[0] == v; }; };
    std::vector<Row> rows;
    const char *cx10_formats[] = {"Green", "Blue-A", "DM007", "Q282", "JC3015-1", "JC3015-2", "MK33041", "Q242"};
    for (s16 f = 0; f < 8; f++) {
        Row r{};
        r.name = cx10_formats[f];
        r.protocol = PROTOCOL_CX10;
        r.opts = {f};
        r.kind = XN_PLAIN;
        r.scrambled = true;
        r.payload = f == 1 ? 19 : (f == 3 || f == 7) ? 21 : 15;
        r.period = r.bind_period = f == 1 ? 6000 : 1316;
        r.bind_count = f == 1 ? 1 : 4;
        r.dialog = f == 1 ? 0xFFFFFFFF : 5;  // 4 x 1316 us
        r.rate = 0x00;
        r.hops = 4;
        r.bind_addr = r.data_addr = kCx10Addr;
        r.bind_channel = 0x02;
        r.id_at = 1;
        r.id_len = 4;
        r.is_bind = first_is(0xAA);
        if (f == 1)
            r.reply = [](const Bytes &id) {
                Bytes p(19, 0);
                p[0] = 0xAA;
                std::copy(id.begin(), id.begin() + 4, p.begin() + 1);
                p[5] = 0x11, p[6] = 0x22, p[7] = 0x33, p[8] = 0x44, p[9] = 0x01;
                return p;
            };
        rows.push_back(r);
    }
    // A row with what most members share: scrambled plain XN297 frames at
    // 1 Mbps, the bind address and channel, data to the identity.
    auto row = [](const char *name, int protocol, std::vector<s16> opts, int payload, unsigned period,
                  int bind_count, int hops, Bytes bind_addr, u8 bind_channel) {
        Row r{};
        r.name = name;
        r.protocol = protocol;
        r.opts = opts;
        r.kind = XN_PLAIN;
        r.scrambled = true;
        r.payload = payload;
        r.period = r.bind_period = period;
        r.bind_count = bind_count;
        r.dialog = (u32)(bind_count * period / 1000);
        r.rate = 0x00;
        r.hops = hops;
        r.bind_addr = bind_addr;
        r.bind_channel = bind_channel;
        r.id_at = -1;
        r.is_bind = [](const Bytes &p) { return p[0] == 0xAA; };
        return r;
    };

    const Bytes cg023_addr = {0x3B, 0x9E, 0x51, 0xC6, 0x0D};
    for (s16 f = 0; f < 2; f++) {
        Row r = row(f ? "YD-829" : "CG023", PROTOCOL_CG023, {f, 0}, 15, f ? 4100 : 8200, 20, 1, cg023_addr, 0x2D);
        r.data_addr = cg023_addr;
        r.id_at = 1, r.id_len = 2;
        rows.push_back(r);
    }

    const Bytes hontai_bind = {0xD2, 0xB5, 0x99, 0xB3, 0x4A};
    rows.push_back(row("Hontai", PROTOCOL_HONTAI, {0}, 12, 150, 20, 3, hontai_bind, 0x08));
    rows.push_back(row("JJRCX1", PROTOCOL_HONTAI, {1}, 12, 150, 20, 3, hontai_bind, 0x08));
    rows.back().kind = NRF_FRAME;
    rows.push_back(row("FQ777-951", PROTOCOL_HONTAI, {2}, 10, 150, 20, 3, hontai_bind, 0x08));

    const char *bayang_formats[] = {"regular", "X16-AH", "IRDRONE", "regular, telemetry"};
    for (s16 f = 0; f < 4; f++) {
        s16 telem = f == 3;
        Row r = row(bayang_formats[f], PROTOCOL_BAYANG, {telem, (s16)(f % 3)}, 15, telem ? 2250 : 900, 10, 4,
                    Bytes(5, 0), 0xFF);
        r.bind_period = 1800;  // every 4th call of 450 us
        r.dialog = 18;
        r.is_bind = [](const Bytes &p) { return p[0] == 0xA4; };
        rows.push_back(r);
    }

    const Bytes h8_addr = {0xC4, 0x57, 0x09, 0x65, 0x21};
    const char *h8_formats[] = {"H8 3D", "H20H", "H20 Mini", "H30 Mini"};
    const unsigned h8_periods[] = {1800, 9340, 3100, 3100};
    for (s16 f = 0; f < 4; f++) {
        Row r = row(h8_formats[f], PROTOCOL_H8_3D, {f}, 20, h8_periods[f], 10, 4, h8_addr, 0x02);
        r.data_addr = h8_addr;
        r.id_at = 1, r.id_len = 4;
        rows.push_back(r);
    }

    const char *mjxq_formats[] = {"WLH08", "X600", "X800", "H26D", "H26WH", "E010"};
    for (s16 f = 0; f < 6; f++) {
        Row r = row(mjxq_formats[f], PROTOCOL_MJXQ, {f}, 16, 150, 20, 8, {0x6D, 0x6A, 0x77, 0x77, 0x77}, 0x4C);
        if (f == 3 || f == 4)
            r.kind = NRF_FRAME;
        if (f == 5)
            r.rate = 0x20;
        r.id_at = 7, r.id_len = 5;
        r.is_bind = [](const Bytes &p) { return p[14] == 0xC0; };
        rows.push_back(r);
    }

    const char *mt_formats[] = {"MT9916", "H7", "YZ i6S", "LS114", "FY805"};
    const unsigned mt_periods[] = {2625, 2625, 3125, 2625, 2460};
    const u8 mt_bind_channels[] = {0x32, 0x3C, 0x24, 0x2A, 0x14};
    for (s16 f = 0; f < 5; f++) {
        Row r = row(mt_formats[f], PROTOCOL_MT99XX, {f}, 9, mt_periods[f], 20, 16, Bytes(5, 0xCC),
                    mt_bind_channels[f]);
        if (f == 2)
            r.scrambled = false, r.rate = 0x20;
        r.is_bind = nullptr;
        rows.push_back(r);
    }

    const char *q303_formats[] = {"Q303", "CX35", "CX10D", "CX10WD"};
    for (s16 f = 0; f < 4; f++) {
        Row r = row(q303_formats[f], PROTOCOL_Q303, {f}, f >= 2 ? 11 : 10, f ? 3000 : 1500, 4, f == 2 ? 16 : 4,
                    {0x4F, 0x1C, 0x3E, 0x70, 0x2B}, 0x02);
        if (f == 0)
            r.scrambled = false, r.rate = 0x20;
        rows.push_back(r);
    }

    {
        Row r = row("GW008", PROTOCOL_GW008, {}, 15, 2400, 1, 1, {0x7A, 0x45, 0x7B, 0x0D, 0x27}, 0x04);
        r.kind = XN_ENHANCED;
        r.xorout = 0x3C7D;
        r.dialog = 0xFFFFFFFF;
        r.id_at = 1, r.id_len = 2;
        r.is_bind = [](const Bytes &p) { return p[0] == 0xB1; };
        r.reply = [](const Bytes &id) {
            Bytes p(15, 0);
            p[0] = 0xB2;
            std::copy(id.begin(), id.end(), p.begin() + 1);
            return p;
        };
        rows.push_back(r);
    }

    rows.push_back(row("DM002", PROTOCOL_DM002, {}, 12, 6100, 20, 4, {0x26, 0xA8, 0x67, 0x35, 0xCC}, 39));
    rows.back().dialog = 0;  // no bind box
    return rows;
}


}  // namespace

TEST_F(XnToys, EveryMemberAndFormatAsItsAirFormatFixes)
{
    for (const Row &row : Rows()) {
        SCOPED_TRACE(std::string(ProtocolNames[row.protocol]) + " " + row.name);
        for (int fixed = 0; fixed < 2; fixed++) {
            const Bytes &id = fixed ? kIdFixed : kIdNone;
            Model.fixed_id = fixed ? kFixedId : 0;
            for (auto &c : Channels)
                c = 0;
            EMU_RadioSetMode(EMU_RADIO_ECHO);
            const Bytes data_addr = row.data_addr.empty() ? id : row.data_addr;
            if (row.reply) {
                Bytes air = Air(row.kind, row.scrambled, row.xorout, row.bind_addr, row.reply(id));
                EMU_RadioSetMode(EMU_RADIO_CHIPS);
                ASSERT_EQ(EMU_RadioInject(NRF24L01, air.data(), (unsigned)air.size()), EMU_RADIO_QUEUED);
            }
            Start(row.protocol, row.opts, 12);
            EXPECT_EQ(PROTOCOL_Binding(), row.dialog);
            const int want_data = fixed ? 3 : std::max(3 * row.hops, 8);
            unsigned budget = 50 + (row.bind_count * row.bind_period + (want_data + 2) * row.period) / 1000 + 2;
            std::vector<Frame> frames = Run(budget);
            ASSERT_EQ(XN297_AddrLen(), 5);

            std::vector<Frame> bind, data;
            std::vector<Bytes> data_payloads;
            for (const Frame &f : frames) {
                Decoded d = Decode(f, row.kind, row.scrambled, row.xorout, row.payload);
                ASSERT_TRUE(d.ok) << d.why << ": " << Hex(f.raw);
                // XN297 frames ride on the preamble as the chip's address
                // with the chip's CRC off; nRF24L01 frames use the chip's
                // own address and 2-byte CRC.
                if (row.kind == NRF_FRAME) {
                    EXPECT_EQ(f.config & 0x0C, 0x0C);
                } else {
                    EXPECT_EQ(f.tx_addr, kPreamble);
                    EXPECT_EQ(f.config & 0x0C, 0x00);
                }
                if (row.kind == XN_ENHANCED) {
                    EXPECT_EQ(d.noack, 1);
                }
                EXPECT_EQ(f.rf_setup & 0x28, row.rate) << Hex(f.raw);
                if (row.is_bind ? row.is_bind(d.payload) : d.addr == row.bind_addr) {
                    EXPECT_TRUE(data.empty()) << "a bind packet after data";
                    EXPECT_EQ(d.addr, row.bind_addr);
                    if (row.bind_channel != 0xFF) {
                        EXPECT_EQ(f.channel, row.bind_channel);
                    }
                    bind.push_back(f);
                } else {
                    EXPECT_EQ(d.addr, data_addr) << Hex(d.payload);
                    data.push_back(f);
                    data_payloads.push_back(d.payload);
                }
            }
            EXPECT_EQ((int)bind.size(), row.bind_count);
            ASSERT_GE((int)data.size(), want_data);
            EXPECT_EQ(PROTOCOL_Binding(), 0u);
            if (!bind.empty()) {
                EXPECT_EQ(bind[0].us - t0, 50150u);
            }
            for (size_t i = 1; i < bind.size(); i++) {
                EXPECT_EQ(bind[i].us - bind[i - 1].us, row.bind_period) << "bind " << i;
            }
            for (size_t i = 1; i < data.size(); i++) {
                EXPECT_EQ(data[i].us - data[i - 1].us, row.period) << "data " << i;
            }
            // The hop list: `hops` channels, in the same order every round.
            std::set<u8> chans;
            for (size_t i = 0; i < data.size(); i++) {
                chans.insert(data[i].channel);
                if (i >= (size_t)row.hops) {
                    EXPECT_EQ(data[i].channel, data[i - row.hops].channel) << i;
                }
            }
            if (!fixed) {
                EXPECT_EQ((int)chans.size(), row.hops);
            }
            // A power change is applied with the next data packets.
            if (!fixed) {
                Model.tx_power = TXPOWER_100uW;
                std::vector<Frame> more = Run(2 + 3 * row.period / 1000);
                ASSERT_FALSE(more.empty());
                EXPECT_EQ(more.back().rf_setup, row.rate | 0x01);  // level 0
                Model.tx_power = TXPOWER_150mW;
            }
            // The identity shows in the data address or in the packets.
            for (auto &p : data_payloads) {
                if (row.id_at >= 0) {
                    EXPECT_EQ(Bytes(p.begin() + row.id_at, p.begin() + row.id_at + row.id_len),
                              Bytes(id.begin(), id.begin() + row.id_len));
                }
            }
        }
    }
}

// ---- Packets worked out by hand ---------------------------------------------------

namespace {

struct HandCase {
    const char *name;
    int protocol;
    std::vector<s16> opts;
    u8 num;          // the model's channel count
    Kind kind;
    bool scrambled;
    u16 xorout;
    Bytes bind;      // the first bind packet (empty: not checked)
    Bytes data;      // the first data packet with the test channel values
    Bytes hops;      // the data channels in order (empty: not checked)
    Bytes reply_addr = {};  // handshake: the receiver's reply to this address,
    Bytes reply = {};       // queued over the chip model (its payload, padded)
};

std::vector<HandCase> HandCases()
{
    return {
        // CX10 Green, id AD 92 44 D5: sticks 1750 1375 1600 1000 little-
        // endian; rate 0 (Ch6 low) | flip 0x10 | headless 0x20 (Ch7 on);
        // picture 0x01 | light 0x04 | calibrate 0x08 (Ch10 off). Hops
        // 03 + D, 13 + 2, 23 + 4, 33 + 5.
        {"CX10 Green", PROTOCOL_CX10, {0}, 12, XN_PLAIN, true, 0,
         {0xAA, 0xAD, 0x92, 0x44, 0xD5, 0xD6, 0x06, 0x5F, 0x05, 0x40, 0x06, 0xE8, 0x03, 0x30, 0x0D},
         {0x55, 0xAD, 0x92, 0x44, 0xD5, 0xD6, 0x06, 0x5F, 0x05, 0x40, 0x06, 0xE8, 0x03, 0x30, 0x0D},
         {0x10, 0x15, 0x27, 0x38}},
        // Five channels (the default): Ch6 is not there, so the rate reads
        // mid (1); only the flip of Ch5 is on.
        {"CX10 Green, 5 channels", PROTOCOL_CX10, {0}, 5, XN_PLAIN, true, 0, {},
         {0x55, 0xAD, 0x92, 0x44, 0xD5, 0xD6, 0x06, 0x5F, 0x05, 0x40, 0x06, 0xE8, 0x03, 0x11, 0x00}, {}},
        // Q282: the hop channels, 01 and the sum (0xE0) follow.
        {"CX10 Q282", PROTOCOL_CX10, {3}, 12, XN_PLAIN, true, 0, {},
         {0x55, 0xAD, 0x92, 0x44, 0xD5, 0xD6, 0x06, 0x5F, 0x05, 0x40, 0x06, 0xE8, 0x03, 0x30, 0x0D,
          0x10, 0x15, 0x27, 0x38, 0x01, 0xE0}, {}},
        // CG023: throttle 0x99, rudder 0, elevator 0x5F, aileron 0xBF, trims
        // 0x40, flags flip | light | video (Ch9) = 0x15, sum 0x20; the one
        // channel 0x0A + 0x2D.
        {"CG023", PROTOCOL_CG023, {0, 0}, 9, XN_PLAIN, true, 0,
         {0xAA, 0xAD, 0x92, 0x99, 0x00, 0x5F, 0xBF, 0x40, 0x40, 0x40, 0x15, 0x00, 0x00, 0x00, 0x75},
         {0x55, 0xAD, 0x92, 0x99, 0x00, 0x5F, 0xBF, 0x40, 0x40, 0x40, 0x15, 0x00, 0x00, 0x00, 0x20}, {0x37, 0x37}},
        // Dyn Trims: 0x40 + (0 - 127) / 4 = 0x21, + (95 - 127) / 4 = 0x38,
        // + (191 - 127) / 4 = 0x50.
        {"CG023 Dyn Trims", PROTOCOL_CG023, {0, 1}, 9, XN_PLAIN, true, 0, {},
         {0x55, 0xAD, 0x92, 0x99, 0x00, 0x5F, 0xBF, 0x21, 0x38, 0x50, 0x15, 0x00, 0x00, 0x00, 0x09}, {}},
        // HonTai: sign and magnitude rudder 0xFF (-127), elevator 0x9F
        // (-31), aileron 0x3F (+63); flags flip | picture | headless | Ch11
        // calibrate = 0x55; XOR 0x86. Bind: the data address, the hops
        // 0x10 + D, 0x28 + 2, 0x40 + 4, XOR 0x31.
        {"HonTai", PROTOCOL_HONTAI, {0}, 11, XN_PLAIN, true, 0,
         {0xAA, 0xAD, 0x92, 0x44, 0xD5, 0x46, 0x1D, 0x2A, 0x44, 0x00, 0x00, 0x31},
         {0x55, 0x99, 0xFF, 0x9F, 0x3F, 0x55, 0x40, 0x40, 0x40, 0x00, 0x00, 0x86}, {0x1D, 0x2A, 0x44, 0x1D}},
        {"HonTai JJRCX1", PROTOCOL_HONTAI, {1}, 11, NRF_FRAME, false, 0, {},
         {0x55, 0x99, 0xFF, 0x9F, 0x3F, 0x55, 0x40, 0x40, 0x40, 0x00, 0x00, 0x86}, {}},
        {"HonTai FQ777-951", PROTOCOL_HONTAI, {2}, 11, XN_PLAIN, true, 0,
         {0xAA, 0xAD, 0x92, 0x44, 0xD5, 0x46, 0x1D, 0x2A, 0x44, 0x31},
         {0x55, 0x99, 0xFF, 0x9F, 0x3F, 0x55, 0x40, 0x40, 0x40, 0x86}, {}},
        // Bayang: flags 0x08 | 0x20, 0x02 | 0x04 | 0x40; sticks 767, 383,
        // 613, 0 high byte first; counter 0; sum 0xFB. Hops 0, 0x16, 0x36,
        // 0x56 (id4 0x46: r = 6); ten bind packets leave data at step 2.
        {"Bayang", PROTOCOL_BAYANG, {0, 0}, 12, XN_PLAIN, true, 0,
         {0xA4, 0xAD, 0x92, 0x44, 0xD5, 0x46, 0x00, 0x16, 0x36, 0x56, 0x00, 0x00, 0x00, 0x00, 0xE4},
         {0xA5, 0x28, 0x46, 0x00, 0x02, 0xFF, 0x01, 0x7F, 0x02, 0x65, 0x00, 0x00, 0x00, 0x00, 0xFB},
         {0x36, 0x56, 0x00, 0x16, 0x36}},
        {"Bayang IRDRONE, telemetry", PROTOCOL_BAYANG, {1, 2}, 12, XN_PLAIN, true, 0,
         {0xA4, 0xAD, 0x92, 0x44, 0xD5, 0x46, 0x00, 0x16, 0x36, 0x56, 0x02, 0x01, 0x00, 0x00, 0xE7},
         {0xA5, 0x28, 0x46, 0x01, 0x02, 0xFF, 0x01, 0x7F, 0x02, 0x65, 0x00, 0x00, 0x02, 0x00, 0xFE}, {}},
        // H8-3D: flags flip | picture | headless = 0x0B, Ch11 calibrate
        // 0x80, sum 0x6C; hops 0x06 + D, 0x18 + 2, 0x2A + 4, 0x3C + 5.
        {"H8-3D", PROTOCOL_H8_3D, {0}, 11, XN_PLAIN, true, 0,
         {0xAA, 0xAD, 0x92, 0x44, 0xD5, 0x00, 0x00, 0x00, 0x00, 0x99, 0xFF, 0x9F, 0x3F, 0x40, 0x40, 0x40, 0x40,
          0x0B, 0x80, 0x03},
         {0x13, 0xAD, 0x92, 0x44, 0xD5, 0x00, 0x00, 0x00, 0x00, 0x99, 0xFF, 0x9F, 0x3F, 0x40, 0x40, 0x40, 0x40,
          0x0B, 0x80, 0x6C},
         {0x13, 0x1A, 0x2E, 0x41}},
        {"H8-3D H20H", PROTOCOL_H8_3D, {1}, 11, XN_PLAIN, true, 0, {},
         {0x13, 0xAD, 0x92, 0x44, 0xD5, 0x01, 0x00, 0x00, 0x00, 0x99, 0xFF, 0x9F, 0x3F, 0x40, 0x40, 0x40, 0x40,
          0x0B, 0x80, 0x6D}, {}},
        // MJXq: flags flip | picture | headless | rate | calibrate = 0xD5,
        // sum 0xEA; hops 0x0A + 8i + the low three bits of the nibbles
        // D A 2 9 4 4 5 D.
        {"MJXq", PROTOCOL_MJXQ, {0}, 12, XN_PLAIN, true, 0,
         {0, 0, 0, 0, 0, 0, 0, 0xAD, 0x92, 0x44, 0xD5, 0x46, 0x00, 0x00, 0xC0, 0x5E},
         {0x99, 0x00, 0x5F, 0xBF, 0x40, 0x40, 0x40, 0xAD, 0x92, 0x44, 0xD5, 0x46, 0xD5, 0x00, 0x00, 0xEA},
         {0x0F, 0x14, 0x1C, 0x23, 0x2E, 0x36, 0x3F, 0x47, 0x0F}},
        // Two channels: the throttle (Ch3) reads as low, the rudder (Ch4)
        // as centred (127), no switch is on; sum 0xFB.
        {"MJXq, 2 channels", PROTOCOL_MJXQ, {0}, 2, XN_PLAIN, true, 0, {},
         {0x00, 0x7F, 0x5F, 0xBF, 0x40, 0x40, 0x40, 0xAD, 0x92, 0x44, 0xD5, 0x46, 0x00, 0x00, 0x00, 0xFB}, {}},
        {"MJXq H26D", PROTOCOL_MJXQ, {3}, 12, NRF_FRAME, false, 0, {},
         {0x99, 0x00, 0x5F, 0xBF, 0x40, 0x40, 0x40, 0xAD, 0x92, 0x44, 0xD5, 0x46, 0xD5, 0x03, 0x00, 0xED}, {}},
        {"MJXq E010", PROTOCOL_MJXQ, {5}, 12, XN_PLAIN, true, 0, {},
         {0x99, 0x00, 0x5F, 0xBF, 0x40, 0x40, 0x40, 0xAD, 0x92, 0x44, 0xD5, 0x46, 0xD5, 0x05, 0x00, 0xEF}, {}},
        // MT99XX: throttle, rudder, aileron, elevator; trims 0x20; flags
        // flip | picture | headless = 0xA1; sum 0xB8 + format. Hops 0x04 +
        // 4i + two bits of AD 92 44 D5 from the lowest up.
        {"MT99XX", PROTOCOL_MT99XX, {0}, 9, XN_PLAIN, true, 0,
         {0xAD, 0x92, 0x44, 0xD5, 0x46, 0x00, 0x00, 0x00, 0x9E},
         {0x99, 0x00, 0xBF, 0x5F, 0x20, 0x20, 0x20, 0xA1, 0xB8},
         {0x05, 0x0B, 0x0E, 0x12, 0x16, 0x18, 0x1D, 0x22, 0x24, 0x29, 0x2C, 0x31, 0x35, 0x39, 0x3D, 0x43, 0x05}},
        {"MT99XX YZ i6S", PROTOCOL_MT99XX, {2}, 9, XN_PLAIN, false, 0,
         {0xAD, 0x92, 0x44, 0xD5, 0x46, 0x02, 0x00, 0x00, 0xA2},
         {0x99, 0x00, 0xBF, 0x5F, 0x20, 0x20, 0x20, 0xA1, 0xBA}, {}},
        // Q303: sticks 750, 375, 600, 0 high byte first; flags flip |
        // picture | headless | take-off = 0x95. Hops 0x10 x (i + 1) + the
        // low nibble of id_i.
        {"Q303", PROTOCOL_Q303, {0}, 11, XN_PLAIN, false, 0,
         {0xAA, 0xAD, 0x92, 0x44, 0xD5, 0x46, 0x00, 0x00, 0x00, 0x00},
         {0x55, 0x02, 0xEE, 0x01, 0x77, 0x02, 0x58, 0x00, 0x00, 0x95}, {0x1D, 0x22, 0x34, 0x45, 0x1D}},
        // CX10D: the sum 0xAC follows; 16 hops 0x0A + 4i + the two-bit
        // groups as for MT99XX.
        {"Q303 CX10D", PROTOCOL_Q303, {2}, 11, XN_PLAIN, true, 0,
         {0xAA, 0xAD, 0x92, 0x44, 0xD5, 0x46, 0x00, 0x00, 0x00, 0x00, 0x48},
         {0x55, 0x02, 0xEE, 0x01, 0x77, 0x02, 0x58, 0x00, 0x00, 0x95, 0xAC},
         {0x0B, 0x11, 0x14, 0x18, 0x1C, 0x1E, 0x23, 0x28, 0x2A, 0x2F, 0x32, 0x37, 0x3B, 0x3F, 0x43, 0x49, 0x0B}},
        // DM002: flags flip | picture | headless = 0x15, counter 0, sum
        // 0xE1; hops 0x05 + 0x12 x i + the low nibble of id_i.
        {"DM002", PROTOCOL_DM002, {}, 10, XN_PLAIN, true, 0,
         {0xAA, 0xAD, 0x92, 0x44, 0xD5, 0x46, 0x12, 0x19, 0x2D, 0x40, 0x00, 0xE0},
         {0x55, 0x99, 0x00, 0x5F, 0xBF, 0x40, 0x40, 0x40, 0x15, 0x00, 0x00, 0xE1}, {0x12, 0x19, 0x2D, 0x40}},
        // GW008 after its handshake: throttle, rudder, elevator, aileron,
        // trims, flip (Ch6 off), sum 0xB8; the one channel 0x11 + 0x12.
        {"GW008", PROTOCOL_GW008, {}, 6, XN_ENHANCED, true, 0x3C7D,
         {0xB1, 0xAD, 0x92, 0x44, 0xD5, 0x46, 0x23, 0, 0, 0, 0, 0, 0, 0, 0x72},
         {0x01, 0xAD, 0x92, 0x99, 0x00, 0x5F, 0xBF, 0x40, 0x40, 0x40, 0x01, 0x00, 0x00, 0x00, 0xB8}, {0x23, 0x23},
         {0x7A, 0x45, 0x7B, 0x0D, 0x27}, {0xB2, 0xAD, 0x92, 0x44, 0xD5, 0x46}},
    };
}

}  // namespace

TEST_F(XnToys, PacketsForKnownChannelValuesWorkedOutByHand)
{
    for (const HandCase &c : HandCases()) {
        SCOPED_TRACE(c.name);
        Model.fixed_id = 0;
        SetTestChannels();
        const int len = (int)c.data.size();
        EMU_RadioSetMode(EMU_RADIO_ECHO);
        if (!c.reply.empty()) {
            Bytes reply = c.reply;
            reply.resize(len, 0);
            Bytes air = Air(c.kind, c.scrambled, c.xorout, c.reply_addr, reply);
            EMU_RadioSetMode(EMU_RADIO_CHIPS);
            ASSERT_EQ(EMU_RadioInject(NRF24L01, air.data(), (unsigned)air.size()), EMU_RADIO_QUEUED);
        }
        Start(c.protocol, c.opts, c.num);
        Bytes first_bind, first_data;
        Bytes hops;
        for (const Frame &f : Run(400)) {
            Decoded d = Decode(f, c.kind, c.scrambled, c.xorout, len);
            ASSERT_TRUE(d.ok) << d.why;
            bool is_bind = first_data.empty() && d.payload != c.data;
            if (is_bind) {
                if (first_bind.empty())
                    first_bind = d.payload;
                continue;
            }
            if (first_data.empty())
                first_data = d.payload;
            if (hops.size() < c.hops.size())
                hops.push_back(f.channel);
        }
        if (!c.bind.empty()) {
            EXPECT_EQ(Hex(first_bind), Hex(c.bind));
        }
        EXPECT_EQ(Hex(first_data), Hex(c.data));
        EXPECT_EQ(Hex(hops), Hex(c.hops));
    }
}

// ---- Handshakes ---------------------------------------------------------------------

// CX10 Blue-A on the echoing bus: STATUS reads 0xFF, so every listening
// window seems to hold a frame, but what it reads is no reply: the bind
// box stays open and the bind cycle (packet, 300 us, listen, 150 us before
// the next packet) goes on every 6000 us, each callback returning at once.
TEST_F(XnToys, Cx10BlueAOnTheEchoBusKeepsBindingWithoutWaiting)
{
    Model.fixed_id = 0;
    Start(PROTOCOL_CX10, {1}, 5);
    EXPECT_EQ(PROTOCOL_Binding(), 0xFFFFFFFFu);
    std::vector<SpiTxn> txns;
    Advance(50 + 200);
    std::vector<Frame> f = Frames(&txns);
    ASSERT_GE(f.size(), 30u);
    for (size_t i = 0; i < f.size(); i++) {
        Decoded d = Decode(f[i], XN_PLAIN, true, 0, 19);
        ASSERT_TRUE(d.ok) << d.why;
        EXPECT_EQ(d.payload[0], 0xAA) << i;
        EXPECT_EQ(f[i].channel, 0x02);
        if (i) {
            EXPECT_EQ(f[i].us - f[i - 1].us, 6000u) << i;
        }
    }
    // Between two bind packets: listening (CONFIG PWR_UP | PRIM_RX, the
    // chip's CRC off) 300 us after the packet, the STATUS read at the end
    // of the window and sending again (CONFIG PWR_UP).
    unsigned sent = 0, rx_at = 0, status_at = 0;
    int cycles = 0;
    for (auto &t : txns) {
        if (t.bytes[0] == 0xA0)
            sent = t.ms;
        if (t.bytes.size() == 2 && t.bytes[0] == 0x20 && t.bytes[1] == 0x03)
            rx_at = t.ms;
        if (t.bytes.size() == 2 && t.bytes[0] == 0x07 && sent && rx_at > sent) {
            status_at = t.ms;
            EXPECT_EQ(rx_at - sent, 300u + 130u);  // the chip's settling wait before CONFIG
            EXPECT_EQ(status_at - sent, 5850u);
            cycles++;
            sent = 0;
        }
    }
    EXPECT_GE(cycles, 30);
    EXPECT_EQ(PROTOCOL_Binding(), 0xFFFFFFFFu);
    PROTOCOL_DeInit();
    EXPECT_TRUE(Run(100).empty());
}

// Over the chip model: a reply with another transmitter's ID and one
// without the bound flag are ignored; the right one ends binding, and the
// data packets carry the receiver's ID from it.
TEST_F(XnToys, Cx10BlueABindsOnTheReceiversReply)
{
    Model.fixed_id = 0;
    SetTestChannels();
    auto reply = [&](const Bytes &id, u8 bound) {
        Bytes p(19, 0);
        p[0] = 0xAA;
        std::copy(id.begin(), id.begin() + 4, p.begin() + 1);
        p[5] = 0x11, p[6] = 0x22, p[7] = 0x33, p[8] = 0x44, p[9] = bound;
        return Air(XN_PLAIN, true, 0, kCx10Addr, p);
    };
    const Bytes wrong_id = reply(kIdFixed, 1), unbound = reply(kIdNone, 0), good = reply(kIdNone, 1);
    EMU_RadioSetMode(EMU_RADIO_CHIPS);
    Start(PROTOCOL_CX10, {1}, 12);
    for (const Bytes *r : {&wrong_id, &unbound}) {
        ASSERT_EQ(EMU_RadioInject(NRF24L01, r->data(), (unsigned)r->size()), EMU_RADIO_QUEUED);
        auto f = Run(50 + 6);
        ASSERT_FALSE(f.empty());
        for (auto &fr : f)
            EXPECT_EQ(Decode(fr, XN_PLAIN, true, 0, 19).payload[0], 0xAA);
        EXPECT_EQ(EMU_RadioQueued(NRF24L01), 0u);  // received and turned down
        EXPECT_EQ(PROTOCOL_Binding(), 0xFFFFFFFFu);
    }
    ASSERT_EQ(EMU_RadioInject(NRF24L01, good.data(), (unsigned)good.size()), EMU_RADIO_QUEUED);
    auto f = Run(6 * 4);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    std::vector<Bytes> data;
    for (auto &fr : f) {
        Decoded d = Decode(fr, XN_PLAIN, true, 0, 19);
        if (d.payload[0] == 0x55)
            data.push_back(d.payload);
    }
    ASSERT_GE(data.size(), 3u);
    EXPECT_EQ(Hex(data[0]), Hex({0x55, 0xAD, 0x92, 0x44, 0xD5, 0x11, 0x22, 0x33, 0x44, 0xD6, 0x06, 0x5F, 0x05,
                                 0x40, 0x06, 0xE8, 0x03, 0x30, 0x0D}));
}

// GW008 on the echoing bus: the frame it reads is no 15-byte reply (its
// length field says otherwise), so it keeps its bind cycle (frame, 300 us,
// listening 5000 us, 150 us) with the bind box open. Over the chip model a
// reply of another length is turned down although its bytes match, and so
// is one with another address; the matching reply moves it to data.
TEST_F(XnToys, Gw008BindsOnAMatchingFifteenByteReplyOnly)
{
    Model.fixed_id = 0;
    Start(PROTOCOL_GW008, {}, 6);
    EXPECT_EQ(PROTOCOL_Binding(), 0xFFFFFFFFu);
    auto f = Run(50 + 60);
    ASSERT_GE(f.size(), 10u);
    for (size_t i = 0; i < f.size(); i++) {
        Decoded d = Decode(f[i], XN_ENHANCED, true, 0x3C7D, 15);
        ASSERT_TRUE(d.ok) << d.why;
        EXPECT_EQ(d.payload[0], 0xB1);
        if (i) {
            EXPECT_EQ(f[i].us - f[i - 1].us, 5450u) << i;
        }
    }
    EXPECT_EQ(PROTOCOL_Binding(), 0xFFFFFFFFu);

    const Bytes bind_addr = {0x7A, 0x45, 0x7B, 0x0D, 0x27};
    Bytes good(15, 0), other(15, 0);
    good[0] = other[0] = 0xB2;
    std::copy(kIdNone.begin(), kIdNone.end(), good.begin() + 1);
    std::copy(kIdFixed.begin(), kIdFixed.end(), other.begin() + 1);
    const Bytes short_reply(good.begin(), good.begin() + 14);
    const Bytes air_good = Air(XN_ENHANCED, true, 0x3C7D, bind_addr, good);
    const Bytes air_other = Air(XN_ENHANCED, true, 0x3C7D, bind_addr, other);
    const Bytes air_short = Air(XN_ENHANCED, true, 0x3C7D, bind_addr, short_reply);
    EMU_RadioSetMode(EMU_RADIO_CHIPS);
    Start(PROTOCOL_GW008, {}, 6);
    for (const Bytes *r : {&air_short, &air_other}) {
        ASSERT_EQ(EMU_RadioInject(NRF24L01, r->data(), (unsigned)r->size()), EMU_RADIO_QUEUED);
        auto g = Run(50 + 6);
        ASSERT_FALSE(g.empty());
        EXPECT_EQ(EMU_RadioQueued(NRF24L01), 0u);
        EXPECT_EQ(PROTOCOL_Binding(), 0xFFFFFFFFu);
        EXPECT_EQ(Decode(g.back(), XN_ENHANCED, true, 0x3C7D, 15).payload[0], 0xB1);
    }
    ASSERT_EQ(EMU_RadioInject(NRF24L01, air_good.data(), (unsigned)air_good.size()), EMU_RADIO_QUEUED);
    auto g = Run(20);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    int data = 0;
    for (auto &fr : g) {
        Decoded d = Decode(fr, XN_ENHANCED, true, 0x3C7D, 15);
        ASSERT_TRUE(d.ok) << d.why;
        if (d.payload[0] == 0x01) {
            EXPECT_EQ(d.addr, kIdNone);
            data++;
        }
    }
    EXPECT_GE(data, 5);
}

// Bayang with telemetry on over the chip model: each 5-call cycle sends
// the packet, listens from the next call (4 STATUS checks) and goes back
// to sending on the last. A telemetry frame (type 0x85, sum right) gives
// the voltages and the loss; a wrong sum or type, or a count above 100,
// gives nothing or no loss.
TEST_F(XnToys, BayangTelemetryFromTheReceiversFrames)
{
    Model.fixed_id = 0;
    Model.protocol = PROTOCOL_BAYANG;
    Model.proto_opts[0] = 1;
    EXPECT_EQ(PROTOCOL_GetTelemetryState(), PROTO_TELEM_UNSUPPORTED);  // not loaded yet
    EXPECT_EQ(PROTOCOL_TelemetryFamily(PROTOCOL_BAYANG), TELEM_DSM);
    auto frame = [](std::vector<u8> p) {
        p.resize(15, 0);
        p[14] = 0;
        for (int i = 0; i < 14; i++)
            p[14] = (u8)(p[14] + p[i]);
        return p;
    };
    const Bytes t1 = frame({0x85, 0x01, 0x9A, 0x01, 0x86, 97});  // 4.10 V, 3.90 V, 97 of 100
    Bytes bad_sum = frame({0x85, 0x02, 0x00, 0x02, 0x00, 50});
    bad_sum[14] ^= 1;
    const Bytes bad_type = frame({0x84, 0x02, 0x00, 0x02, 0x00, 50});
    const Bytes t2 = frame({0x85, 0x01, 0x90, 0x01, 0x7C, 250});  // 4.00 V, 3.80 V, a count above 100
    std::vector<Bytes> air;
    for (const Bytes *p : {&t1, (const Bytes *)&bad_sum, &bad_type, &t2})
        air.push_back(Air(XN_PLAIN, true, 0, kIdNone, *p));

    EMU_RadioSetMode(EMU_RADIO_CHIPS);
    Start(PROTOCOL_BAYANG, {1, 0}, 12);
    EXPECT_EQ(PROTOCOL_GetTelemetryState(), PROTO_TELEM_ON);
    EXPECT_EQ(PROTOCOL_GetTelemetryType(), TELEM_DSM);
    Run(50 + 20);  // past the bind packets
    std::vector<SpiTxn> txns;
    Advance(10);
    Frames(&txns);
    // The cycle, from a data packet to the next.
    std::vector<std::string> steps;
    bool counting = false;
    for (auto &t : txns) {
        const Bytes &b = t.bytes;
        if (b[0] == 0xA0) {
            if (counting)
                break;
            counting = true;
            steps.push_back("send");
        } else if (counting && b.size() == 2 && b[0] == 0x20 && (b[1] == 0x03 || b[1] == 0x02)) {
            steps.push_back(b[1] == 0x03 ? "rx" : "tx");
        } else if (counting && b.size() == 2 && b[0] == 0x07) {
            steps.push_back("check");
        }
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"send", "rx", "check", "check", "check", "check", "tx"}));

    auto deliver = [&](const Bytes &a) {
        ASSERT_EQ(EMU_RadioInject(NRF24L01, a.data(), (unsigned)a.size()), EMU_RADIO_QUEUED);
        Advance(5);
        EXPECT_EQ(EMU_RadioQueued(NRF24L01), 0u);
    };
    TEST_ClearTelemetry();
    deliver(air[0]);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT1], 410);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT2], 390);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS], 3);
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_DSM_FLOG_VOLT1));
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_DSM_FLOG_FRAMELOSS));
    TEST_ClearTelemetry();
    deliver(air[1]);
    deliver(air[2]);
    EXPECT_FALSE(TELEMETRY_IsUpdated(0xff));
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT1], 0);
    deliver(air[3]);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT1], 400);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT2], 380);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS], 0);

    // On the echoing bus every check reads a frame of 0xFF bytes: never a
    // telemetry frame, so nothing is made up.
    EMU_RadioSetMode(EMU_RADIO_ECHO);
    TEST_ClearTelemetry();
    Start(PROTOCOL_BAYANG, {1, 0}, 12);
    Advance(200);
    EXPECT_FALSE(TELEMETRY_IsUpdated(0xff));
    for (int i = 0; i < TELEM_NUM_VALUES; i++)
        EXPECT_EQ(Telemetry.value[i], 0) << i;
}
