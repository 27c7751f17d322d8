// AFHDS-2A on the A7105: two-way, 14 channel slots in a 38-byte packet,
// 16 hop channels from an LCG seeded with the transmitter identity, a bind
// handshake that learns the receiver's ID (kept in the RX ID options),
// settings and failsafe packets among the stick packets, and sensor
// telemetry in the receive window after every packet.
//
// Every packet: 1-4 the transmitter ID, 5-8 the receiver ID, 37 = 0.
//   bind      0 BB (first bind state) / BC; 5-8 FF FF FF FF (the learned ID
//             in the last state); 9 1 / 0 / 1 / 2; 10 00; 11-26 the hop
//             list (FF in the last state); 27-36 FF, with 27 = 01 and
//             28 = 80 after the first state
//   sticks    0 58; 9-36 14 slots, 16-bit little-endian: 1500 + value x
//             500 / 10000, 875 at -125 % and below, 2125 at +125 % and above;
//             1500 for slots the model does not send; the "LQI output" slot
//             carries 1000 + 10 x LQI (LQI clamped to 0..100)
//   failsafe  0 56; per slot 1500 + 5 x failsafe percent where failsafe is
//             enabled, else FF FF
//   settings  0 AA; 9 FD; 10 FF; 11-12 servo Hz; 13 1 for PPM output; 14 00;
//             15-36 FF with 18-20 = 05 DC 05 and 21 = DD (SBUS) / DE (IBUS)
// A data cycle is a packet, 1700 us, a receive window, 2150 us (3850 us).
// Settings go out after every 1313th packet, failsafe after every 1569th,
// and settings when the receiver asks for them. Telemetry packets start
// with AA and carry seven 4-byte sensor records from byte 9 (type,
// instance, value low, value high).
#include "protocol/a7105_common.h"
#include "telemetry.h"

enum {
    PKT_LEN = 38,
    RX_LEN = 37,
    NUM_SLOTS = 14,
    MAX_CHANNELS = 12,
    DEFAULT_CHANNELS = 8,
    TX_DELAY_US = 1700,
    RX_DELAY_US = 2150,
    START_DELAY_US = 50000,
    SETTINGS_EVERY = 1313,
    FAILSAFE_EVERY = 1569,
    BIND_CHANNEL_ODD = 13,
    BIND_CHANNEL_EVEN = 140,
    BIND4_PACKETS = 4,
    NUM_RECORDS = 7,
};

enum { PACKET_STICKS = 0, PACKET_SETTINGS = 1, PACKET_FAILSAFE = 2 };
enum { BIND1 = 0, BIND2, BIND3, BIND4, DATA1, WAIT_RX = 0x80 };
enum {
    PROTOOPTS_OUTPUTS = 0,
    PROTOOPTS_SERVO_HZ,
    PROTOOPTS_LQI_OUT,
    PROTOOPTS_RXID,
    PROTOOPTS_RXID2,
};
enum { PWM_IBUS = 0, PPM_IBUS, PWM_SBUS, PPM_SBUS };
enum { SERVO_HZ_MIN = 50, SERVO_HZ_MAX = 400, LQI_OUT_MAX = 8 };

static const u8 AFHDS2A_regs[50] = {
    0xFF, 0x62, 0x00, 0x25, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x01, 0x3C,
    0x05, 0x00, 0x50, 0x9E, 0x4B, 0x00, 0x02, 0x16, 0x2B, 0x12, 0x4F, 0x62, 0x80,
    0xFF, 0xFF, 0x2A, 0x32, 0xC3, 0x1F, 0x1E, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x3B,
    0x00, 0x17, 0x47, 0x80, 0x03, 0x01, 0x45, 0x18, 0x00, 0x01, 0x0F,
};

static u8 packet[PKT_LEN];
static u8 txid[4];
static u8 rxid[4];
static u8 hopping_frequency[16];
static u8 packet_type;
// Counts packets since the bind or the start; unsigned so that it wraps
// (after months of running) without overflowing.
static u32 packet_count;
static u8 bind_reply;
static u8 state;
static u8 channel;
static u8 tx_power;

static int afhds2a_init(void)
{
    A7105_WriteID(A7105_FLYSKY_ID);
    A7105PROTO_WriteRegs(AFHDS2A_regs, sizeof(AFHDS2A_regs));
    A7105_Strobe(A7105_STANDBY);
    A7105_SetTxRxMode(TX_EN);
    if (!A7105PROTO_CalibrateAll(0, 1))
        return 0;
    A7105_WriteReg(A7105_25_VCO_SBCAL_I, 0x0A);
    A7105_SetTxRxMode(TX_EN);
    A7105_SetPower(Model.tx_power);
    A7105_Strobe(A7105_STANDBY);
    return 1;
}

// Hop list from the seed: an LCG picks channels 1..168 whose parity differs
// from the seed's bit 0, no channel twice and at most five in each quarter
// of the band. (The LCG runs through every 32-bit value, so each pick ends:
// y >> idx, idx < 16, takes every value below 2^17, hence every channel.)
static void calc_fh_channels(u32 seed)
{
    u32 y = seed;
    int idx = 0;
    while (idx < 16) {
        y = y * 0x0019660D + 0x3C6EF35F;
        u8 ch = (u8)(((y >> (idx % 32)) % 168) + 1);
        if (((ch ^ seed) & 1) == 0)
            continue;
        int band[4] = {0, 0, 0, 0};
        int dup = 0;
        for (int i = 0; i < idx; i++) {
            u8 c = hopping_frequency[i];
            if (c == ch)
                dup = 1;
            band[c <= 42 ? 0 : c <= 85 ? 1 : c <= 128 ? 2 : 3]++;
        }
        if (dup || band[ch <= 42 ? 0 : ch <= 85 ? 1 : ch <= 128 ? 2 : 3] >= 5)
            continue;
        hopping_frequency[idx++] = ch;
    }
}

// Transmitter ID and hop list from the board's serial number and the fixed
// ID.
static void build_identity(void)
{
    u32 x = 0x7649ECA9;
    u8 var[12];
    MCU_SerialNumber(var, 12);
    tfp_printf("Manufacturer id: ");
    for (int i = 0; i < 12; i++) {
        tfp_printf("%02X", var[i]);
        rand32_r(&x, var[i]);
    }
    tfp_printf("\r\n");
    if (Model.fixed_id) {
        u32 f = Model.fixed_id;
        for (int i = 0; i < 4; i++, f >>= 8)
            rand32_r(&x, (u8)(f & 0xFF));
    }
    for (int i = 0; i < 4; i++)
        rand32_r(&x, 0);
    for (int i = 0; i < 4; i++) {
        txid[i] = (u8)(x & 0xFF);
        rand32_r(&x, (u8)i);
    }
    for (int i = 0; i < 4; i++)
        rand32_r(&x, 0);
    calc_fh_channels(x);
}

static void put_word(int at, u16 v)
{
    packet[at] = (u8)(v & 0xFF);
    packet[at + 1] = (u8)(v >> 8);
}

static void put_ids(void)
{
    memcpy(&packet[1], txid, 4);
    memcpy(&packet[5], rxid, 4);
    packet[37] = 0;
}

static void build_bind_packet(void)
{
    put_ids();
    packet[0] = state == BIND1 ? 0xBB : 0xBC;
    if (state != BIND4)
        memset(&packet[5], 0xFF, 4);
    packet[9] = state == BIND1 ? 1 : (u8)(state - 1 > 2 ? 2 : state - 1);
    packet[10] = 0;
    for (int i = 0; i < 16; i++)
        packet[11 + i] = state == BIND4 ? 0xFF : hopping_frequency[i];
    memset(&packet[27], 0xFF, 10);
    if (state != BIND1) {
        packet[27] = 0x01;
        packet[28] = 0x80;
    }
}

static int servo_hz(void)
{
    int hz = Model.proto_opts[PROTOOPTS_SERVO_HZ];
    return hz < SERVO_HZ_MIN || hz > SERVO_HZ_MAX ? SERVO_HZ_MIN : hz;
}

static void build_sticks_packet(void)
{
    put_ids();
    packet[0] = 0x58;
    int n = Model.num_channels;
    if (n > NUM_SLOTS)
        n = NUM_SLOTS;
    int lqi_out = Model.proto_opts[PROTOOPTS_LQI_OUT];
    for (int ch = 0; ch < NUM_SLOTS; ch++) {
        u16 v = 1500;
        if (lqi_out >= 1 && lqi_out <= LQI_OUT_MAX && ch == lqi_out + 3) {
            s32 lqi = Telemetry.value[TELEM_FRSKY_LQI];
            if (lqi < 0)
                lqi = 0;
            if (lqi > 100)
                lqi = 100;
            v = (u16)(lqi * 10 + 1000);
        } else if (ch < n && ch < NUM_OUT_CHANNELS) {
            s32 x = (s32)((s64)Channels[ch] * 500 / CHAN_MAX_VALUE);
            v = x <= -626 ? 875 : x >= 626 ? 2125 : (u16)(1500 + x);
        }
        put_word(9 + 2 * ch, v);
    }
}

static void build_failsafe_packet(void)
{
    put_ids();
    packet[0] = 0x56;
    for (int ch = 0; ch < NUM_SLOTS; ch++) {
        if (ch < Model.num_channels && ch < NUM_OUT_CHANNELS &&
            (Model.limits[ch].flags & CH_FAILSAFE_EN))
            put_word(9 + 2 * ch, (u16)(Model.limits[ch].failsafe * 5 + 1500));
        else
            put_word(9 + 2 * ch, 0xFFFF);
    }
}

static void build_settings_packet(void)
{
    put_ids();
    int out = Model.proto_opts[PROTOOPTS_OUTPUTS];
    packet[0] = 0xAA;
    packet[9] = 0xFD;
    packet[10] = 0xFF;
    put_word(11, (u16)servo_hz());
    packet[13] = (out == PPM_IBUS || out == PPM_SBUS) ? 1 : 0;
    packet[14] = 0;
    memset(&packet[15], 0xFF, 22);
    packet[18] = 0x05;
    packet[19] = 0xDC;
    packet[20] = 0x05;
    packet[21] = (out == PWM_SBUS || out == PPM_SBUS) ? 0xDD : 0xDE;
}

static void build_packet(u8 type)
{
    switch (type) {
    case PACKET_SETTINGS: build_settings_packet(); break;
    case PACKET_FAILSAFE: build_failsafe_packet(); break;
    default: build_sticks_packet(); break;
    }
}

// Sensor records of a received telemetry packet (`packet`, 37 bytes).
static void parse_telemetry(void)
{
    int volts = 0;
    for (int r = 0; r < NUM_RECORDS; r++) {
        const u8 *rec = &packet[9 + 4 * r];
        switch (rec[0]) {
        case 0xFC:
            Telemetry.value[TELEM_FRSKY_RSSI] = rec[2];
            TELEMETRY_SetUpdated(TELEM_FRSKY_RSSI);
            break;
        case 0xFE:
            Telemetry.value[TELEM_FRSKY_LQI] = 100 - rec[2];
            TELEMETRY_SetUpdated(TELEM_FRSKY_LQI);
            break;
        case 0x00:
            volts++;
            if (rec[1] == 0) {
                Telemetry.value[TELEM_FRSKY_VOLT1] = rec[2] | (rec[3] << 8);
                TELEMETRY_SetUpdated(TELEM_FRSKY_VOLT1);
            } else if (volts == 2) {
                Telemetry.value[TELEM_FRSKY_VOLT2] = rec[2] | (rec[3] << 8);
                TELEMETRY_SetUpdated(TELEM_FRSKY_VOLT2);
            }
            break;
        default:
            break;
        }
    }
}

static u8 bind_channel(void) { return (packet_count & 1) ? BIND_CHANNEL_ODD : BIND_CHANNEL_EVEN; }

static void send_bind_packet(void)
{
    A7105_Strobe(A7105_STANDBY);
    A7105_SetTxRxMode(TX_EN);
    build_bind_packet();
    A7105_WriteData(packet, PKT_LEN, bind_channel());
}

static u16 afhds2a_cb(void)
{
    if (state & WAIT_RX) {
        A7105_SetTxRxMode(RX_EN);
        A7105_Strobe(A7105_RX);
        state &= (u8)~WAIT_RX;
        if (state <= BIND3)
            state = state == BIND3 ? (u8)BIND1 : (u8)(state + 1);
        return RX_DELAY_US;
    }
    switch (state) {
    case BIND1:
    case BIND2:
    case BIND3:
        send_bind_packet();
        // The chip's receive FIFO holds what the last window received.
        if (A7105_ReadReg(A7105_00_MODE) == 0x1B) {
            A7105_ReadData(packet, RX_LEN);
            if (packet[0] == 0xBC) {
                memcpy(rxid, &packet[5], 4);
                Model.proto_opts[PROTOOPTS_RXID] = (s16)((rxid[0] << 8) | rxid[1]);
                Model.proto_opts[PROTOOPTS_RXID2] = (s16)((rxid[2] << 8) | rxid[3]);
                if (packet[9] == 0x01)
                    state = BIND4;
            }
        }
        packet_count++;
        break;
    case BIND4:
        send_bind_packet();
        packet_count++;
        if (++bind_reply >= BIND4_PACKETS) {
            packet_count = 0;
            channel = 1;
            state = DATA1;
            PROTOCOL_SetBindState(0);
        }
        break;
    case DATA1:
    default:
        state = DATA1;
        A7105_Strobe(A7105_STANDBY);
        A7105_SetTxRxMode(TX_EN);
        build_packet(packet_type);
        A7105_WriteData(packet, PKT_LEN, hopping_frequency[channel]);
        channel = (u8)((channel + 1) & 0x0F);
        packet_type = packet_count % SETTINGS_EVERY == 0   ? PACKET_SETTINGS
                      : packet_count % FAILSAFE_EVERY == 0 ? PACKET_FAILSAFE
                                                           : PACKET_STICKS;
        if (tx_power != Model.tx_power) {
            tx_power = Model.tx_power;
            A7105_SetPower(tx_power);
        }
        // A packet from the last window, received without error flags.
        if (!(A7105_ReadReg(A7105_00_MODE) & 0x60)) {
            A7105_Strobe(A7105_RST_RDPTR);
            if (A7105_ReadReg(A7105_05_FIFO_DATA) == 0xAA) {
                A7105_ReadData(packet, RX_LEN);
                if (packet[9] == 0xFC)
                    packet_type = PACKET_SETTINGS;  // the receiver asks for them
                else
                    parse_telemetry();
            }
        }
        packet_count++;
        break;
    }
    state |= WAIT_RX;
    return TX_DELAY_US;
}

static void initialize(int bind)
{
    CLOCK_StopTimer();
    if (!A7105PROTO_Start(afhds2a_init, "AFHDS-2A"))
        return;
    build_identity();
    packet_type = PACKET_STICKS;
    packet_count = 0;
    bind_reply = 0;
    tx_power = Model.tx_power;
    if (bind) {
        state = BIND1;
        PROTOCOL_SetBindState(0xFFFFFFFF);
    } else {
        state = DATA1;
        u16 a = (u16)Model.proto_opts[PROTOOPTS_RXID], b = (u16)Model.proto_opts[PROTOOPTS_RXID2];
        rxid[0] = (u8)(a >> 8);
        rxid[1] = (u8)(a & 0xFF);
        rxid[2] = (u8)(b >> 8);
        rxid[3] = (u8)(b & 0xFF);
    }
    channel = 0;
    CLOCK_StartTimer(START_DELAY_US, afhds2a_cb);
}

proto_result_t AFHDS2A_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
        initialize(0);
        return 0;
    case PROTOCMD_BIND:
        initialize(1);
        return 0;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET:
        CLOCK_StopTimer();
        return A7105_Reset() ? 1 : -1;
    case PROTOCMD_CHECK_AUTOBIND:
        return 0;
    case PROTOCMD_NUMCHAN:
        return MAX_CHANNELS;
    case PROTOCMD_DEFAULT_NUMCHAN:
        return DEFAULT_CHANNELS;
    case PROTOCMD_CURRENT_ID:
        return Model.fixed_id;
    case PROTOCMD_GETOPTIONS:
        if (Model.proto_opts[PROTOOPTS_SERVO_HZ] < SERVO_HZ_MIN ||
            Model.proto_opts[PROTOOPTS_SERVO_HZ] > SERVO_HZ_MAX)
            Model.proto_opts[PROTOOPTS_SERVO_HZ] = SERVO_HZ_MIN;
        return (proto_result_t)afhds2a_opts;
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_ON;
    case PROTOCMD_TELEMETRYTYPE:
        return TELEM_FRSKY;
    default:
        return 0;
    }
}
