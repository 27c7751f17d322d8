// CFlie (the Crazyflie nano quadcopter, through its radio link's CRTP
// packets) on the nRF24L01: plain frames with auto-acknowledge, dynamic
// payloads and acknowledgement payloads, to the address E7 E7 E7 E7 E7, one
// command packet every 10000 us on one RF channel at one of three bit rates.
//
// Connection: a fixed ID of rate x 100 + channel (rate 0: 250 kbps, 1:
// 1 Mbps, 2: 2 Mbps; channel 0..99) connects there at once, without a bind
// dialog. Otherwise (no fixed ID, or one whose rate is above 2) the link is
// searched for, the bind dialog open until it is found: a 1-byte packet
// (FF, the CRTP null packet) goes on channels 0..125 at 250 kbps, then at
// 1 Mbps, then at 2 Mbps, round again, each asked about every 500 us until
// the chip reports it acknowledged (found: the link stays there) or timed
// out (next channel). A chip that reports neither within 10 asks counts as
// timed out, and from then on (until it reports again) at the first ask,
// so on the echo bus the search goes on, one channel per 500 us.
//
// Command packets, asked about every 500 us as well (at most until the
// next is due; bound, a missing acknowledgement is only counted):
//   CRTP Mode RPYT (15 bytes), the commander: 0 header 0x30; 1-4 roll,
//     5-8 pitch, 9-12 yaw as IEEE 754 floats, 13-14 thrust, all least
//     significant byte first. Roll = Ch1 x 20 / 10000 degrees, pitch =
//     Ch2 x 20 / 10000 degrees, yaw = Ch4 x 200 / 10000 degrees per second
//     (values clamped to +-10000), thrust = (Ch3 + 10000) x 65535 / 20000,
//     0 while Ch5 (throttle hold) is above 0. Five channels.
//   CRTP Mode CPPM (11 + 2n bytes), the CPPM emulation: 0 header 0x70; 1
//     0x03; 2 n, the auxiliary channels (the channel count - 4, up to 8);
//     3-10 roll (Ch1), pitch (Ch2), yaw (Ch4), thrust (Ch3); then Ch5..
//     Ch4+n; each a 16-bit word, least significant byte first,
//     (value + 10000) x 1000 / 20000 + 1000 (1000..2000). Up to 12 channels.
//
// Telemetry (DSM values), from the acknowledgement payloads (a width above
// 32 is dropped):
//   ACKPKT: a link packet F3 r [vl vh]: r the RSSI (dB below 0) into Fades
//     A; with four bytes the battery, vh vl millivolts, into Volt1 (in
//     hundredths of a volt).
//   CRTPLOG: the log subsystem is set up first, one request in place of a
//     command packet whenever the last one was answered (again after 10
//     packets without an answer): table-of-contents info (50 01, answer
//     50 01 count ...), the items 0, 1, .. (50 00 i, answer 50 00 i type
//     group NUL name NUL) until pm.vbat and radio.rssi are found or the
//     table ends, reset (51 05), create block 1 of the two variables
//     (51 00 01 type id type id, answer 51 00 01 0), start it every 100 ms
//     (51 03 01 0A, answer 51 03 01 0). Log data 52 01 t t t values (in
//     block order, the variables' own types) then give Volt1 (vbat) and
//     Fades A (rssi).
//   Both: Loss counts the command packets not acknowledged.
//
// A channel beyond the model's channel count reads as centre.
#include "protocol/interface.h"
#include "protocol/nrf24l01_common.h"
#include "telemetry.h"

enum {
    CFLIE_ADDR_LEN = 5,
    CFLIE_PERIOD = 10000,
    CFLIE_WAIT = 500,           // us between asks for the acknowledgement
    CFLIE_SEARCH_WAITS = 10,    // asks before a silent chip counts as timed out
    CFLIE_MAX_CHANNEL = 125,
    CFLIE_RPYT_CHANNELS = 5,
    CFLIE_CPPM_CHANNELS = 12,
    CFLIE_RPYT_LEN = 15,
    CFLIE_LOG_RETRY = 10,       // command packets before a request goes again
    CFLIE_LOG_BLOCK = 1,
    CFLIE_LOG_PERIOD = 10,      // log block period, 10 ms units
};

enum { PROTOOPTS_TELEMETRY = 0, PROTOOPTS_CRTP_MODE = 1 };
enum { TELEM_OFF = 0, TELEM_ACKPKT = 1, TELEM_CRTPLOG = 2 };
enum { MODE_RPYT = 0, MODE_CPPM = 1 };

enum Phase { CF_INIT = 0, CF_SEARCH, CF_SEARCH_WAIT, CF_DATA, CF_DATA_WAIT };

// The log set-up, one request at a time.
enum LogState { LOG_TOC_INFO = 0, LOG_TOC_ITEM, LOG_RESET, LOG_CREATE, LOG_START, LOG_RUNNING, LOG_NONE };

// CRTP headers (port << 4 | channel; the link bits 3..2 are ignored on
// receipt).
enum {
    CRTP_NULL = 0xFF,
    CRTP_COMMANDER = 0x30,
    CRTP_LOG_TOC = 0x50,
    CRTP_LOG_CONTROL = 0x51,
    CRTP_LOG_DATA = 0x52,
    CRTP_GENERIC_SETPOINT = 0x70,
    CRTP_LINK = 0xF3,
};
enum { LOG_CMD_GET_ITEM = 0, LOG_CMD_GET_INFO = 1, LOG_CMD_CREATE = 0, LOG_CMD_START = 3, LOG_CMD_RESET = 5 };

static const u8 cflie_addr[CFLIE_ADDR_LEN] = {0xE7, 0xE7, 0xE7, 0xE7, 0xE7};

static enum Phase phase;
static enum Phase after_init;  // search, or data at a fixed rate and channel
static u8 packet[NRF24L01_MAX_PAYLOAD];
static u8 rate;      // 0 250 kbps, 1 1 Mbps, 2 2 Mbps
static u8 channel;   // 0..125
static u8 waits;
static u8 silent;    // the chip stopped reporting sent packets
static u16 since_send;  // us spent asking about the packet that is out
static u8 tx_power;
static u8 telemetry;
static u8 cppm;
static u32 lost;

static struct {
    enum LogState state;
    u8 asked;           // a request is out, not yet answered
    u8 request_packet;  // the packet that is out is the request
    u8 since;           // packets since the request went
    u8 toc_count, toc_index;
    u8 ids[2], types[2];  // 0: pm.vbat, 1: radio.rssi; type 0 = not found
} logcfg;

static const u8 chip_rate[3] = {NRF24L01_BR_250K, NRF24L01_BR_1M, NRF24L01_BR_2M};

static void cflie_init(void)
{
    const struct NRFProtoSetup setup = {
        .config = 0x0C,      // EN_CRC, CRCO: 2-byte CRC, powered down
        .en_aa = 0x01,       // auto-acknowledge on pipe 0
        .en_rxaddr = 0x01,
        .setup_aw = 0x03,    // 5-byte addresses
        .setup_retr = 0x13,  // 500 us between retries, 3 retries
        .rf_ch = channel,
        .bitrate = chip_rate[rate],
        .power = tx_power,
    };
    NRFPROTO_ChipSetup(&setup);
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, cflie_addr, CFLIE_ADDR_LEN);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, cflie_addr, CFLIE_ADDR_LEN);
    NRF24L01_Activate(NRF24L01_ACTIVATE_FEATURES);
    NRF24L01_WriteReg(NRF24L01_1D_FEATURE, (1 << NRF24L01_1D_EN_DPL) | (1 << NRF24L01_1D_EN_ACK_PAY));
    NRF24L01_WriteReg(NRF24L01_1C_DYNPD, 0x01);  // dynamic payloads on pipe 0
    NRF24L01_ProbeBK2421(BK2421_BANK1_V202, "");
}

// ---- Telemetry -------------------------------------------------------------------

static void store(int idx, s32 value)
{
    Telemetry.value[idx] = value;
    TELEMETRY_SetUpdated(idx);
}

static u32 get_u32(const u8 *b) { return (u32)b[0] | (u32)b[1] << 8 | (u32)b[2] << 16 | (u32)b[3] << 24; }

// Size of a log variable of `type`; 0 for a type it does not know.
static u8 log_type_size(u8 type)
{
    static const u8 sizes[9] = {0, 1, 2, 4, 1, 2, 4, 4, 2};
    return type < 9 ? sizes[type] : 0;
}

// A log variable's value (fp16 reads as 0), scaled by `mul` and held to
// the s32 range.
static s32 log_value(const u8 *b, u8 type, s32 mul)
{
    s64 v;
    switch (type) {
    case 1: v = b[0]; break;
    case 2: v = (u16)(b[0] | b[1] << 8); break;
    case 3: v = get_u32(b); break;
    case 4: v = (s8)b[0]; break;
    case 5: v = (s16)(b[0] | b[1] << 8); break;
    case 6: v = (s32)get_u32(b); break;
    case 7: {
        u32 bits = get_u32(b);
        float f;
        memcpy(&f, &bits, sizeof(f));
        if (!(f > -1e6f && f < 1e6f))  // also NaN
            return 0;
        f *= (float)mul;
        return (s32)(f < 0 ? f - 0.5f : f + 0.5f);
    }
    default: return 0;
    }
    v *= mul;
    if (v > 0x7FFFFFFF)
        return 0x7FFFFFFF;
    if (v < -0x7FFFFFFF)
        return -0x7FFFFFFF;
    return (s32)v;
}

// A NUL-terminated string at b[*at] within `len`; null when it runs over.
static const char *take_string(const u8 *b, u8 len, u8 *at)
{
    const u8 start = *at;
    for (u8 i = start; i < len; i++) {
        if (b[i] == 0) {
            *at = (u8)(i + 1);
            return (const char *)b + start;
        }
    }
    return NULL;
}

static void log_advance(enum LogState next)
{
    logcfg.state = next;
    logcfg.asked = 0;
}

static void log_toc_item(const u8 *b, u8 len)
{
    if (len < 5 || b[2] != logcfg.toc_index)
        return;
    u8 at = 4;
    const char *group = take_string(b, len, &at);
    const char *name = group ? take_string(b, len, &at) : NULL;
    if (name) {
        const u8 type = b[3] & 0x0F;
        if (!strcmp(group, "pm") && !strcmp(name, "vbat") && log_type_size(type)) {
            logcfg.ids[0] = b[2];
            logcfg.types[0] = type;
        } else if (!strcmp(group, "radio") && !strcmp(name, "rssi") && log_type_size(type)) {
            logcfg.ids[1] = b[2];
            logcfg.types[1] = type;
        }
    }
    logcfg.toc_index++;
    if ((logcfg.types[0] && logcfg.types[1]) || logcfg.toc_index >= logcfg.toc_count)
        log_advance(logcfg.types[0] || logcfg.types[1] ? LOG_RESET : LOG_NONE);
    else
        log_advance(LOG_TOC_ITEM);
}

static void log_data(const u8 *b, u8 len)
{
    if (len < 5 || b[1] != CFLIE_LOG_BLOCK)
        return;
    u8 at = 5;  // after the block and the 3-byte time stamp
    for (int v = 0; v < 2; v++) {
        const u8 size = log_type_size(logcfg.types[v]);
        if (!size)
            continue;
        if (at + size > len)
            return;
        if (v == 0)
            store(TELEM_DSM_FLOG_VOLT1, log_value(b + at, logcfg.types[v], 100));
        else
            store(TELEM_DSM_FLOG_FADESA, log_value(b + at, logcfg.types[v], 1));
        at = (u8)(at + size);
    }
}

static void crtp_log(const u8 *b, u8 len)
{
    const u8 port = b[0] & 0xF3;
    if (port == CRTP_LOG_DATA) {
        if (logcfg.state == LOG_RUNNING)
            log_data(b, len);
        return;
    }
    if (len < 2 || !logcfg.asked)
        return;
    if (port == CRTP_LOG_TOC) {
        if (logcfg.state == LOG_TOC_INFO && b[1] == LOG_CMD_GET_INFO && len >= 3) {
            logcfg.toc_count = b[2];
            logcfg.toc_index = 0;
            log_advance(b[2] ? LOG_TOC_ITEM : LOG_NONE);
        } else if (logcfg.state == LOG_TOC_ITEM && b[1] == LOG_CMD_GET_ITEM) {
            log_toc_item(b, len);
        }
    } else if (port == CRTP_LOG_CONTROL) {
        if (logcfg.state == LOG_RESET && b[1] == LOG_CMD_RESET) {
            log_advance(LOG_CREATE);
        } else if (len >= 4 && b[2] == CFLIE_LOG_BLOCK) {
            if (logcfg.state == LOG_CREATE && b[1] == LOG_CMD_CREATE)
                log_advance(b[3] == 0 ? LOG_START : LOG_NONE);
            else if (logcfg.state == LOG_START && b[1] == LOG_CMD_START)
                log_advance(b[3] == 0 ? LOG_RUNNING : LOG_NONE);
        }
    }
}

// One acknowledgement payload of `len` (1..32) bytes.
static void ack_payload(const u8 *b, u8 len)
{
    if (telemetry == TELEM_ACKPKT && b[0] == CRTP_LINK && len >= 2) {
        store(TELEM_DSM_FLOG_FADESA, b[1]);
        if (len >= 4)
            store(TELEM_DSM_FLOG_VOLT1, (b[2] | b[3] << 8) / 10);
    } else if (telemetry == TELEM_CRTPLOG) {
        crtp_log(b, len);
    }
}

static void read_ack_payload(void)
{
    if (!(NRF24L01_ReadReg(NRF24L01_07_STATUS) & (1 << NRF24L01_07_RX_DR)))
        return;
    u8 len = NRF24L01_GetDynamicPayloadSize();  // 0 for a width above 32
    if (len) {
        u8 b[NRF24L01_MAX_PAYLOAD];
        NRF24L01_ReadPayload(b, len);
        ack_payload(b, len);
    }
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 1 << NRF24L01_07_RX_DR);
}

// ---- Packets ---------------------------------------------------------------------

static void put_u16(u8 *at, u16 v)
{
    at[0] = (u8)v;
    at[1] = (u8)(v >> 8);
}

static void put_float(u8 *at, float f)
{
    u32 bits;
    memcpy(&bits, &f, sizeof(bits));
    for (int i = 0; i < 4; i++)
        at[i] = (u8)(bits >> (8 * i));
}

static u8 build_rpyt(void)
{
    const u8 num = NRFPROTO_NumChannels(CFLIE_RPYT_CHANNELS);
    packet[0] = CRTP_COMMANDER;
    put_float(packet + 1, (float)NRFPROTO_Scale(0, num, -10000, 10000) * 20.0f / 10000.0f);
    put_float(packet + 5, (float)NRFPROTO_Scale(1, num, -10000, 10000) * 20.0f / 10000.0f);
    put_float(packet + 9, (float)NRFPROTO_Scale(3, num, -10000, 10000) * 200.0f / 10000.0f);
    u16 thrust = (u16)NRFPROTO_Scale(2, num, 0, 65535);
    if (NRFPROTO_Switch(4, num))
        thrust = 0;  // throttle hold
    put_u16(packet + 13, thrust);
    return CFLIE_RPYT_LEN;
}

static u8 build_cppm(void)
{
    const u8 num = NRFPROTO_NumChannels(CFLIE_CPPM_CHANNELS);
    static const u8 axes[4] = {0, 1, 3, 2};  // roll, pitch, yaw, thrust
    const u8 aux = num > 4 ? (u8)(num - 4) : 0;
    packet[0] = CRTP_GENERIC_SETPOINT;
    packet[1] = 0x03;
    packet[2] = aux;
    u8 at = 3;
    for (int i = 0; i < 4; i++, at += 2)
        put_u16(packet + at, (u16)NRFPROTO_Scale(axes[i], num, 1000, 2000));
    for (int i = 0; i < aux; i++, at += 2)
        put_u16(packet + at, (u16)NRFPROTO_Scale(4 + i, num, 1000, 2000));
    return at;
}

// The log request due, or 0 when none is.
static u8 build_log_request(void)
{
    if (telemetry != TELEM_CRTPLOG || logcfg.state >= LOG_RUNNING)
        return 0;
    if (logcfg.asked && logcfg.since < CFLIE_LOG_RETRY)
        return 0;
    u8 len = 0;
    switch (logcfg.state) {
    case LOG_TOC_INFO:
        packet[len++] = CRTP_LOG_TOC;
        packet[len++] = LOG_CMD_GET_INFO;
        break;
    case LOG_TOC_ITEM:
        packet[len++] = CRTP_LOG_TOC;
        packet[len++] = LOG_CMD_GET_ITEM;
        packet[len++] = logcfg.toc_index;
        break;
    case LOG_RESET:
        packet[len++] = CRTP_LOG_CONTROL;
        packet[len++] = LOG_CMD_RESET;
        break;
    case LOG_CREATE:
        packet[len++] = CRTP_LOG_CONTROL;
        packet[len++] = LOG_CMD_CREATE;
        packet[len++] = CFLIE_LOG_BLOCK;
        for (int v = 0; v < 2; v++) {
            if (logcfg.types[v]) {
                packet[len++] = logcfg.types[v];
                packet[len++] = logcfg.ids[v];
            }
        }
        break;
    case LOG_START:
        packet[len++] = CRTP_LOG_CONTROL;
        packet[len++] = LOG_CMD_START;
        packet[len++] = CFLIE_LOG_BLOCK;
        packet[len++] = CFLIE_LOG_PERIOD;
        break;
    default:
        return 0;
    }
    logcfg.asked = 1;
    logcfg.since = 0;
    return len;
}

static void send(u8 len)
{
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);  // a MAX_RT left set would hold the chip
    NRF24L01_FlushTx();
    NRF24L01_FlushRx();
    NRF24L01_WritePayload(packet, len);
    waits = 0;
    since_send = 0;
}

static void send_command(void)
{
    u8 len = build_log_request();
    logcfg.request_packet = len != 0;
    if (!len) {
        len = cppm ? build_cppm() : build_rpyt();
        if (logcfg.asked && logcfg.since < 0xFF)
            logcfg.since++;
    }
    send(len);
}

// What became of the packet that is out (see the header for a silent chip).
static enum NRFPacketState outcome(u8 max_waits)
{
    enum NRFPacketState s = NRFPROTO_PacketAck();
    if (s != PKT_PENDING) {
        silent = 0;
        return s;
    }
    if (silent || ++waits >= max_waits) {
        silent = 1;
        return PKT_TIMEOUT;
    }
    return PKT_PENDING;
}

static void next_search_channel(void)
{
    if (++channel > CFLIE_MAX_CHANNEL) {
        channel = 0;
        rate = (u8)((rate + 1) % 3);
    }
}

static u16 search(void)
{
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, channel);
    NRF24L01_SetBitrate(chip_rate[rate]);
    packet[0] = CRTP_NULL;
    send(1);
    phase = CF_SEARCH_WAIT;
    return CFLIE_WAIT;
}

static u16 cflie_callback(void)
{
    switch (phase) {
    case CF_INIT:
        NRF24L01_FlushTx();
        NRF24L01_SetTxRxMode(TX_EN);
        silent = 0;
        phase = after_init;
        return 150;
    case CF_SEARCH:
        return search();
    case CF_SEARCH_WAIT:
        switch (outcome(CFLIE_SEARCH_WAITS)) {
        case PKT_PENDING:
            return CFLIE_WAIT;
        case PKT_ACKED:
            tfp_printf("CFlie: found on channel %d at rate %d\n", channel, rate);
            NRFPROTO_BindDone(1);
            phase = CF_DATA;
            return CFLIE_WAIT;
        default:
            next_search_channel();
            return search();
        }
    case CF_DATA:
        send_command();
        phase = CF_DATA_WAIT;
        since_send = CFLIE_WAIT;
        return CFLIE_WAIT;
    case CF_DATA_WAIT: {
        enum NRFPacketState s = outcome(CFLIE_PERIOD / CFLIE_WAIT - 1);
        if (s == PKT_PENDING) {
            since_send = (u16)(since_send + CFLIE_WAIT);
            return CFLIE_WAIT;
        }
        if (s == PKT_ACKED) {
            if (telemetry != TELEM_OFF)
                read_ack_payload();
        } else {
            if (logcfg.request_packet)
                logcfg.since = CFLIE_LOG_RETRY;  // the request was lost: ask again
            lost++;
            if (telemetry != TELEM_OFF)
                store(TELEM_DSM_FLOG_FRAMELOSS, (s32)lost);
        }
        NRFPROTO_ApplyPower(&tx_power);
        phase = CF_DATA;
        return (u16)(CFLIE_PERIOD - since_send);
    }
    }
    return CFLIE_PERIOD;
}

static void initialize(void)
{
    CLOCK_StopTimer();
    tx_power = Model.tx_power;
    telemetry = (u8)PROTOCOL_OptionValue(PROTOOPTS_TELEMETRY);
    cppm = PROTOCOL_OptionValue(PROTOOPTS_CRTP_MODE) == MODE_CPPM;
    lost = 0;
    memset(&logcfg, 0, sizeof(logcfg));
    logcfg.state = LOG_TOC_INFO;
    const u32 id = Model.fixed_id;
    const int fixed = id != 0 && id / 100 <= 2;
    rate = fixed ? (u8)(id / 100) : 0;
    channel = fixed ? (u8)(id % 100) : 0;
    cflie_init();
    if (fixed) {
        after_init = CF_DATA;
    } else {
        after_init = CF_SEARCH;
        NRFPROTO_BindOpen();
    }
    phase = CF_INIT;
    CLOCK_StartTimer(50000, cflie_callback);
}

proto_result_t CFlie_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND:
        initialize();
        return 0;
    case PROTOCMD_DEINIT:
        CLOCK_StopTimer();
        NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x00);
        return 0;
    case PROTOCMD_CHECK_AUTOBIND:
        return 0;
    case PROTOCMD_NUMCHAN:
        return PROTOCOL_OptionValue(PROTOOPTS_CRTP_MODE) == MODE_CPPM ? CFLIE_CPPM_CHANNELS : CFLIE_RPYT_CHANNELS;
    case PROTOCMD_DEFAULT_NUMCHAN:
        return CFLIE_RPYT_CHANNELS;
    case PROTOCMD_CURRENT_ID:
        return Model.fixed_id;
    case PROTOCMD_GETOPTIONS:
        return (proto_result_t)cflie_opts;
    case PROTOCMD_TELEMETRYSTATE:
        return PROTOCOL_OptionValue(PROTOOPTS_TELEMETRY) == TELEM_OFF ? PROTO_TELEM_OFF : PROTO_TELEM_ON;
    case PROTOCMD_TELEMETRYTYPE:
        return TELEM_DSM;
    default:
        return 0;
    }
}
