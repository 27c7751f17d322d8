// DEVO protocol on the CYRF6936: up to 12 channels sent in groups of four,
// three hop channels from the quietest part of the band, a failsafe beacon
// every tenth packet, an ID derived from the chip's manufacturing ID (or the
// model's fixed ID), and telemetry received in the gaps between packets.
//
// One packet goes out every 2400 us; four packets are sent on each hop
// channel before moving to the next.
#include "protocol/interface.h"
#include "protocol/spi/cyrf6936.h"
#include "telemetry.h"

enum {
    PKTS_PER_CHANNEL = 4,
    DEVO_BIND_COUNT = 4,
    DEVO_BIND_MS = 12000,
    DEVO_MAX_CHANNELS = 12,
    DEVO_DEFAULT_CHANNELS = 8,
    NUM_WAIT_LOOPS_PLAIN = 21,
    NUM_WAIT_LOOPS_TELEM = 20,
    PKT_LEN = 16,
};

enum { PROTOOPTS_TELEMETRY = 0 };
enum { TELEM_ON = 0, TELEM_OFF = 1 };

enum PktState {
    DEVO_BIND = 0,
    DEVO_BIND_SENDCH,
    DEVO_BOUND,
    DEVO_BOUND_1,
    DEVO_BOUND_2,
    DEVO_BOUND_3,
    DEVO_BOUND_4,
    DEVO_BOUND_5,
    DEVO_BOUND_6,
    DEVO_BOUND_7,
    DEVO_BOUND_8,
    DEVO_BOUND_9,
    DEVO_BOUND_10,
};

static const u8 sopcodes[10][8] = {
    // row 0 is the bind code
    {0x3C, 0x37, 0xCC, 0x91, 0xE2, 0xF8, 0xCC, 0x91},
    {0x9B, 0xC5, 0xA1, 0x0F, 0xAD, 0x39, 0xA2, 0x0F},
    {0xEF, 0x64, 0xB0, 0x2A, 0xD2, 0x8F, 0xB1, 0x2A},
    {0x66, 0xCD, 0x7C, 0x50, 0xDD, 0x26, 0x7C, 0x50},
    {0x5C, 0xE1, 0xF6, 0x44, 0xAD, 0x16, 0xF6, 0x44},
    {0x5A, 0xCC, 0xAE, 0x46, 0xB6, 0x31, 0xAE, 0x46},
    {0xA1, 0x78, 0xDC, 0x3C, 0x9E, 0x82, 0xDC, 0x3C},
    {0xB9, 0x8E, 0x19, 0x74, 0x6F, 0x65, 0x18, 0x74},
    {0xDF, 0xB1, 0xC0, 0x49, 0x62, 0xDF, 0xC1, 0x49},
    {0x97, 0xE5, 0x14, 0x72, 0x7F, 0x1A, 0x14, 0x72},
};

static enum PktState state;
static u8 txState;
static s16 bind_counter;
static u8 packet[PKT_LEN];
static u32 fixed_id;
static u8 use_fixed_id;
// The three hop channels followed by copies of the first two, so that the
// two channels after the current one can always be read in a row.
static u8 radio_ch[5];
static u8 radio_ch_idx;  // current hop channel, 0..2
static u8 pkt_num;
static u8 cyrfmfg_id[6];
static u8 num_channels;
static u8 ch_idx;
static u8 failsafe_pkt;

static const u8 *radio_ch_ptr(void) { return &radio_ch[radio_ch_idx]; }

// The model's channel count; 0 or more than the protocol carries counts as
// the default, so the groups never run past Channels.
static u8 model_channels(void)
{
    u8 n = Model.num_channels;
    if (n == 0 || n > DEVO_MAX_CHANNELS)
        n = DEVO_DEFAULT_CHANNELS;
    return n;
}

static int telemetry_on(void)
{
    return Model.proto_opts[PROTOOPTS_TELEMETRY] == TELEM_ON;
}

// ---- Packets ------------------------------------------------------------------

static void scramble_pkt(void)
{
    for (int i = 0; i < PKT_LEN - 1; i++)
        packet[i + 1] ^= cyrfmfg_id[i % 4];
}

static void add_pkt_suffix(void)
{
    u8 bind_state = 0;
    if (use_fixed_id)
        bind_state = bind_counter > 0 ? 0xC0 : 0x80;
    const u8 *ch = radio_ch_ptr();
    packet[10] = bind_state | (PKTS_PER_CHANNEL - pkt_num - 1);
    packet[11] = ch[1];
    packet[12] = ch[2];
    packet[13] = fixed_id & 0xFF;
    packet[14] = (fixed_id >> 8) & 0xFF;
    packet[15] = (fixed_id >> 16) & 0xFF;
}

static void build_beacon_pkt(int upper)
{
    packet[0] = (u8)((num_channels << 4) | (upper ? 0x08 : 0x07));
    u8 enable = 0;
    int max = upper ? 4 : 8;
    int offset = upper ? 8 : 0;
    u8 nch = model_channels();
    for (int i = 0; i < 8; i++) {
        int ch = offset + i;
        if (i < max && ch < nch && (Model.limits[ch].flags & CH_FAILSAFE_EN)) {
            enable |= 0x80 >> i;
            packet[i + 1] = (u8)Model.limits[ch].failsafe;
        } else {
            packet[i + 1] = 0;
        }
    }
    packet[9] = enable;
    add_pkt_suffix();
}

static void build_bind_pkt(void)
{
    const u8 *ch = radio_ch_ptr();
    packet[0] = (u8)((num_channels << 4) | 0x0A);
    packet[1] = bind_counter & 0xFF;
    packet[2] = (bind_counter >> 8) & 0xFF;
    packet[3] = ch[0];
    packet[4] = ch[1];
    packet[5] = ch[2];
    packet[6] = cyrfmfg_id[0];
    packet[7] = cyrfmfg_id[1];
    packet[8] = cyrfmfg_id[2];
    packet[9] = cyrfmfg_id[3];
    add_pkt_suffix();
    // The receiver learns the ID from the bind packet, so it is masked with
    // the manufacturing ID it also carries.
    packet[13] ^= cyrfmfg_id[0];
    packet[14] ^= cyrfmfg_id[1];
    packet[15] ^= cyrfmfg_id[2];
}

static void build_data_pkt(void)
{
    packet[0] = (u8)((num_channels << 4) | (0x0B + ch_idx));
    u8 sign = 0x0B;
    for (int i = 0; i < 4; i++) {
        s32 value = (s32)((s64)Channels[ch_idx * 4 + i] * 1600 / CHAN_MAX_VALUE);
        if (value < 0) {
            value = -value;
            sign |= 1 << (7 - i);
        }
        packet[2 * i + 1] = value & 0xFF;
        packet[2 * i + 2] = (value >> 8) & 0xFF;
    }
    packet[9] = sign;
    ch_idx = ch_idx + 1;
    if (ch_idx * 4 >= num_channels)
        ch_idx = 0;
    add_pkt_suffix();
}

// ---- Telemetry ----------------------------------------------------------------

// ASCII digits of packet[start .. start + len - 1] as a decimal number; the
// bytes are not checked, so arithmetic wraps instead of overflowing.
static u32 digits(const u8 *p, int start, int len)
{
    u32 v = 0;
    for (int i = start; i < start + len && i < PKT_LEN; i++)
        v = v * 10 + (u32)(p[i] - '0');
    return v;
}

// A GPS coordinate in milliseconds of arc: `deg_digits` digits of degrees,
// two of minutes, a separator, four of minute fractions, then the
// hemisphere letter; `negative` is the letter that makes it negative.
static s32 gps_coord(const u8 *packet, int deg_digits, u8 negative)
{
    u32 v = digits(packet, 1, deg_digits) * 3600000u + digits(packet, 1 + deg_digits, 2) * 60000u +
            digits(packet, 4 + deg_digits, 4) * 6u;
    return packet[8 + deg_digits] == negative ? (s32)(0u - v) : (s32)v;
}

// Up to 7 characters from `start` as a number with three implied decimals
// after a '.': "123.45" gives 123450. Characters other than digits and the
// point are skipped.
static u32 decimal(const u8 *p, int start)
{
    u32 v = 0;
    int end = start + 7 < PKT_LEN ? start + 7 : PKT_LEN;
    for (int i = start; i < end && p[i]; i++) {
        if (p[i] == '.') {
            v *= 1000;
            u32 scale = 100;
            for (int j = i + 1; j < end && p[j] && scale; j++, scale /= 10) {
                if (p[j] >= '0' && p[j] <= '9')
                    v += scale * (u32)(p[j] - '0');
            }
            break;
        }
        if (p[i] >= '0' && p[i] <= '9')
            v = v * 10 + (u32)(p[i] - '0');
    }
    return v;
}

static void set_value(int idx, s32 value, int updated)
{
    Telemetry.value[idx] = value;
    if (updated)
        TELEMETRY_SetUpdated(idx);
}

static void parse_telemetry_packet(void)
{
    scramble_pkt();
    if ((packet[0] & 0xF0) != 0x30)
        return;
    if (packet[13] != (fixed_id & 0xFF) || packet[14] != ((fixed_id >> 8) & 0xFF) ||
        packet[15] != ((fixed_id >> 16) & 0xFF))
        return;
    switch (packet[0]) {
    case 0x30:
        set_value(TELEM_DEVO_VOLT1, packet[1], packet[1] != 0);
        set_value(TELEM_DEVO_VOLT2, packet[3], packet[3] != 0);
        set_value(TELEM_DEVO_VOLT3, packet[5], packet[5] != 0);
        set_value(TELEM_DEVO_RPM1, packet[7] * 120, packet[7] != 0);
        set_value(TELEM_DEVO_RPM2, packet[9] * 120, packet[9] != 0);
        break;
    case 0x31:
        for (int i = 0; i < 4; i++)
            set_value(TELEM_DEVO_TEMP1 + i, packet[1 + i], packet[1 + i] != 0xFF);
        break;
    case 0x32:  // longitude: DDD MM.MMMM E/W
        Telemetry.gps.longitude = gps_coord(packet, 3, 'W');
        if (packet[1])
            TELEMETRY_SetUpdated(TELEM_GPS_LONG);
        break;
    case 0x33:  // latitude: DD MM.MMMM N/S
        Telemetry.gps.latitude = gps_coord(packet, 2, 'S');
        if (packet[1])
            TELEMETRY_SetUpdated(TELEM_GPS_LAT);
        break;
    case 0x34:
        Telemetry.gps.altitude = (s32)decimal(packet, 1);
        if (packet[1])
            TELEMETRY_SetUpdated(TELEM_GPS_ALT);
        break;
    case 0x35:
        Telemetry.gps.velocity = decimal(packet, 7);
        if (packet[7])
            TELEMETRY_SetUpdated(TELEM_GPS_SPEED);
        break;
    case 0x36: {
        u32 hour = digits(packet, 1, 2), minute = digits(packet, 3, 2), second = digits(packet, 5, 2);
        u32 day = digits(packet, 7, 2), month = digits(packet, 9, 2), year = digits(packet, 11, 2);
        Telemetry.gps.time = (second & 0x3F) | (minute & 0x3F) << 6 | (hour & 0x1F) << 12 |
                             (day & 0x1F) << 17 | (month & 0x0F) << 22 | year << 26;
        if (packet[1])
            TELEMETRY_SetUpdated(TELEM_GPS_TIME);
        break;
    }
    default:
        break;
    }
}

void DEVO_ParseTelemetryPacket(const u8 *rx, u8 len)
{
    if (len > PKT_LEN)
        len = PKT_LEN;
    memcpy(packet, rx, len);
    parse_telemetry_packet();
}

// ---- Radio --------------------------------------------------------------------

static void cyrf_init(void)
{
    static const u8 regs[][2] = {
        {CYRF_1D_MODE_OVERRIDE, 0x38},  {CYRF_03_TX_CFG, 0x0F},         {CYRF_06_RX_CFG, 0x4A},
        {CYRF_0B_PWR_CTRL, 0x00},       {CYRF_10_FRAMING_CFG, 0xA4},    {CYRF_11_DATA32_THOLD, 0x05},
        {CYRF_12_DATA64_THOLD, 0x0E},   {CYRF_1B_TX_OFFSET_LSB, 0x55},  {CYRF_1C_TX_OFFSET_MSB, 0x05},
        {CYRF_32_AUTO_CAL_TIME, 0x3C},  {CYRF_35_AUTOCAL_OFFSET, 0x14}, {CYRF_39_ANALOG_CTRL, 0x01},
        {CYRF_1E_RX_OVERRIDE, 0x10},    {CYRF_1F_TX_OVERRIDE, 0x00},    {CYRF_01_TX_LENGTH, 0x10},
        {CYRF_27_CLK_OFFSET, 0x02},     {CYRF_28_CLK_EN, 0x02},
    };
    for (unsigned i = 0; i < NUM_ELEMS(regs); i++)
        CYRF_WriteRegister(regs[i][0], regs[i][1]);
}

static void set_bound_sop_code(void)
{
    // CRC seed and SOP code follow from the manufacturing ID; the receiver
    // learnt it from the bind packets.
    u8 crc = (u8)(cyrfmfg_id[0] + (cyrfmfg_id[1] >> 6) + cyrfmfg_id[2]);
    if (!crc)
        crc = 1;
    u8 sopidx = (u8)((cyrfmfg_id[0] << 2) + cyrfmfg_id[1] + cyrfmfg_id[2]) % 10;
    CYRF_SetTxRxMode(TX_EN);
    CYRF_ConfigCRCSeed((u16)((crc << 8) + crc));
    CYRF_ConfigSOPCode(sopcodes[sopidx]);
    CYRF_SetPower(Model.tx_power);
}

static void hop(void)
{
    CYRF_SetPower(Model.tx_power);
    radio_ch_idx = radio_ch_idx == 2 ? 0 : radio_ch_idx + 1;
    CYRF_ConfigRFChannel(radio_ch[radio_ch_idx]);
}

// One packet of the sequence into `packet`.
static void DEVO_BuildPacket(void)
{
    switch (state) {
    case DEVO_BIND:
        bind_counter--;
        build_bind_pkt();
        state = DEVO_BIND_SENDCH;
        break;
    case DEVO_BIND_SENDCH:
        bind_counter--;
        build_data_pkt();
        scramble_pkt();
        if (bind_counter <= 0) {
            state = DEVO_BOUND;
            PROTOCOL_SetBindState(0);
        } else {
            state = DEVO_BIND;
        }
        break;
    case DEVO_BOUND:
    case DEVO_BOUND_1:
    case DEVO_BOUND_2:
    case DEVO_BOUND_3:
    case DEVO_BOUND_4:
    case DEVO_BOUND_5:
    case DEVO_BOUND_6:
    case DEVO_BOUND_7:
    case DEVO_BOUND_8:
    case DEVO_BOUND_9:
        build_data_pkt();
        scramble_pkt();
        state = (enum PktState)(state + 1);
        if (bind_counter > 0) {
            bind_counter--;
            if (bind_counter == 0)
                PROTOCOL_SetBindState(0);
        }
        break;
    case DEVO_BOUND_10:
        build_beacon_pkt(num_channels > 8 ? failsafe_pkt : 0);
        failsafe_pkt = !failsafe_pkt;
        scramble_pkt();
        state = DEVO_BOUND_1;
        break;
    }
    pkt_num++;
    if (pkt_num == PKTS_PER_CHANNEL)
        pkt_num = 0;
}

static u16 devo_cb(void)
{
    if (txState == 0) {
        txState = 1;
        DEVO_BuildPacket();
        CYRF_WriteDataPacket(packet);
        return 1200;
    }
    txState = 0;
    int done = 0;
    for (int i = 0; i < NUM_WAIT_LOOPS_PLAIN && !done; i++)
        done = CYRF_ReadRegister(CYRF_04_TX_IRQ_STATUS) & 0x02;
    if (!done)
        return 1200;  // the slot is skipped
    if (state == DEVO_BOUND) {
        // binding just ended
        state = DEVO_BOUND_3;
        set_bound_sop_code();
    }
    if (pkt_num == 0)
        hop();
    return 1200;
}

static u16 devo_telemetry_cb(void)
{
    if (txState == 0) {
        DEVO_BuildPacket();
        CYRF_WriteDataPacket(packet);
        txState = 1;
        return 900;
    }
    if (txState == 1) {
        u8 reg = 0;
        for (int i = 0; i < NUM_WAIT_LOOPS_TELEM; i++) {
            reg = CYRF_ReadRegister(CYRF_04_TX_IRQ_STATUS);
            if (reg & 0x02)
                break;
        }
        if ((reg & 0x22) == 0x20 || (CYRF_ReadRegister(CYRF_02_TX_CTRL) & 0x80)) {
            // The transmission hung: start the chip over on the same channel.
            CYRF_Reset();
            cyrf_init();
            set_bound_sop_code();
            CYRF_ConfigRFChannel(radio_ch[radio_ch_idx]);
        } else {
            if (state == DEVO_BOUND) {
                state = DEVO_BOUND_3;
                set_bound_sop_code();
            }
            if (pkt_num != 0 && bind_counter == 0) {
                CYRF_SetTxRxMode(RX_EN);
                CYRF_WriteRegister(CYRF_05_RX_CTRL, 0x80);  // RX_GO
                txState = 2;
                return 1300;
            }
        }
        if (pkt_num == 0)
            hop();
        txState = 0;
        return 1500;
    }
    // txState 2: end of the receive window
    u8 reg = CYRF_ReadRegister(CYRF_07_RX_IRQ_STATUS);
    if ((reg & 0x03) == 0x02)
        reg |= CYRF_ReadRegister(CYRF_07_RX_IRQ_STATUS);
    if ((reg & 0x07) == 0x02) {
        // complete, no error
        CYRF_WriteRegister(CYRF_07_RX_IRQ_STATUS, 0x80);
        u8 len = CYRF_ReadRegister(CYRF_09_RX_COUNT);
        if (len > PKT_LEN)
            len = PKT_LEN;
        u8 rx[PKT_LEN];
        CYRF_ReadDataPacketLen(rx, len);
        DEVO_ParseTelemetryPacket(rx, len);
    }
    CYRF_SetTxRxMode(TX_EN);
    if (PROTOSPI_ChipsAttached()) {
        // A chip answers: only what it received counts.
        txState = 0;
        return 200;
    }
    // No receiver answers on the echoing bus: make up a packet of random
    // values, so the telemetry screens show changing data. Bytes 13..15 still
    // hold the whitened ID of the last packet sent, so it passes the ID check.
    packet[0] = (u8)('0' + rand32() % 7);
    for (int i = 1; i < 13; i++)
        packet[i] = rand32() & 0xFF;
    parse_telemetry_packet();
    Telemetry.updated[0] = 0xFF;
    Telemetry.updated[1] = 0xFF;
    txState = 0;
    return 200;
}

static void initialize(void)
{
    CLOCK_StopTimer();
    CYRF_Reset();
    cyrf_init();
    CYRF_GetMfgData(cyrfmfg_id);
    CYRF_SetTxRxMode(TX_EN);
    CYRF_ConfigCRCSeed(0x0000);
    CYRF_ConfigSOPCode(sopcodes[0]);
    CYRF_FindBestChannels(radio_ch, 3, 4, 4, 80);
    radio_ch[3] = radio_ch[0];
    radio_ch[4] = radio_ch[1];
    use_fixed_id = 0;
    failsafe_pkt = 0;
    radio_ch_idx = 0;
    CYRF_ConfigRFChannel(radio_ch[0]);
    num_channels = (u8)((model_channels() + 3) & ~3);
    pkt_num = 0;
    ch_idx = 0;
    txState = 0;
    if (!Model.fixed_id) {
        fixed_id = ((u32)(radio_ch[0] ^ cyrfmfg_id[0] ^ cyrfmfg_id[3]) << 16) |
                   ((u32)(radio_ch[1] ^ cyrfmfg_id[1] ^ cyrfmfg_id[4]) << 8) |
                   ((u32)(radio_ch[2] ^ cyrfmfg_id[2] ^ cyrfmfg_id[5]));
        fixed_id = fixed_id % 1000000;
        bind_counter = DEVO_BIND_COUNT;
        state = DEVO_BIND;
        PROTOCOL_SetBindState(DEVO_BIND_MS);
    } else {
        fixed_id = Model.fixed_id;
        use_fixed_id = 1;
        state = DEVO_BOUND_1;
        bind_counter = 0;
        set_bound_sop_code();
    }
    if (telemetry_on())
        CLOCK_StartTimer(2400, devo_telemetry_cb);
    else
        CLOCK_StartTimer(2400, devo_cb);
}

static void devo_bind(void)
{
    fixed_id = Model.fixed_id;
    bind_counter = DEVO_BIND_COUNT;
    use_fixed_id = 1;
    PROTOCOL_SetBindState(DEVO_BIND_MS);
}

proto_result_t DEVO_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
        initialize();
        return 0;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET:
        CLOCK_StopTimer();
        return CYRF_Reset() ? 1 : -1;
    case PROTOCMD_BIND:
        devo_bind();
        return 0;
    case PROTOCMD_CHECK_AUTOBIND:
        return Model.fixed_id ? 0 : 1;
    case PROTOCMD_NUMCHAN:
        return DEVO_MAX_CHANNELS;
    case PROTOCMD_DEFAULT_NUMCHAN:
        return DEVO_DEFAULT_CHANNELS;
    case PROTOCMD_CURRENT_ID:
        return fixed_id;
    case PROTOCMD_GETOPTIONS:
        return (proto_result_t)devo_opts;
    case PROTOCMD_SETOPTIONS:
        PROTOCOL_Init(0);  // the telemetry option picks the callback
        return 0;
    case PROTOCMD_TELEMETRYSTATE:
        return telemetry_on() ? PROTO_TELEM_ON : PROTO_TELEM_OFF;
    case PROTOCMD_TELEMETRYTYPE:
        return TELEM_DEVO;
    default:
        return 0;
    }
}
