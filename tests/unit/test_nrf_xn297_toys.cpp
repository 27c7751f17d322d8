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
        crc = crc16_update(crc, r[tail], 2);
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
    std::function<bool(const Bytes &)> is_bind;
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
            Start(row.protocol, row.opts, (u8)PROTOCOL_NumChannels());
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
                if (row.is_bind(d.payload)) {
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
    };
}

}  // namespace

TEST_F(XnToys, PacketsForKnownChannelValuesWorkedOutByHand)
{
    for (const HandCase &c : HandCases()) {
        SCOPED_TRACE(c.name);
        Model.fixed_id = 0;
        SetTestChannels();
        Start(c.protocol, c.opts, c.num);
        const int len = (int)c.data.size();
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
