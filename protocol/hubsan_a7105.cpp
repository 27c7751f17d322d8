// Hubsan ("Hubsan4") on the A7105: Hubsan quadcopters in three formats.
// H107 binds at every start through a handshake in which the model answers
// and hands over the radio ID; H301 and H501 (the family that answers on
// radio ID 0xAA201041) bind on request and otherwise start on the session
// ID. One RF channel, a 16-byte packet whose bytes sum to 0, a video
// transmitter frequency command, battery telemetry.
//
// Bind packet: 0 the bind step; 1 the RF channel; 2-5 the session ID (most
// significant first); 6-14 08 E4 EA 9E 50 DB 04 26 79 on radio ID
// 0x55201041 (not H501), otherwise zeros with 7 = 62 and 8 = 16 from the
// third bind state on and, in the seventh, a handshake counter in byte 2;
// 15 the checksum (the two's complement of the sum of bytes 0-14).
// Data packet: 0 20 (sticks) or 40 (vTX command: 1-2 the frequency in MHz,
// big-endian, 3 = 82); 2 throttle; 4 ~rudder; 6 ~elevator; 8 aileron (each
// 128 + 128 x value / 10000, 0..255); 9 and the tail by format (see
// build_data_packet); 15 the checksum.
// Data cycle (10 ms): a packet, then seven 1 ms listen steps (telemetry on);
// telemetry packets start with E1 or E7 and carry the battery in byte 13.
#include "protocol/a7105_common.h"
#include "protocol/nrf24l01_common.h"  // the identity LFSR the toy protocols share
#include "telemetry.h"

enum {
    PKT_LEN = 16,
    NUM_CHANNELS = 11,
    START_DELAY_US = 10000,
    STARTUP_PACKETS = 100,
    VTX_DEFAULT = 5885,
    TX_WAIT_READS = 20,
    DATA_WAIT_READS = 10,
    ID_TOGGLE_PASSES = 20,
    COUNT_MAX = 255,
};

enum {
    BIND_1 = 0, BIND_2, BIND_3, BIND_4, BIND_5, BIND_6, BIND_7, BIND_8,
    DATA_1, DATA_2, DATA_3, DATA_4, DATA_5,
    WAIT_WRITE = 0x80,
};

enum { PROTOOPTS_FORMAT = 0, PROTOOPTS_VTX_FREQ, PROTOOPTS_TELEMETRY };
enum { FORMAT_H107 = 0, FORMAT_H301, FORMAT_H501 };
enum { TELEM_ON = 0, TELEM_OFF = 1 };
enum { PHASE_TX = 0xD0, PHASE_RX = 0xC0 };

// Radio IDs of the bind handshake: the H107 family's, and the one the H301
// and H501 family answers on.
static constexpr u32 ID_NORMAL = 0x55201041;
static constexpr u32 ID_PLUS = 0xAA201041;

static const u8 allowed_ch[12] = {20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130};

static u8 packet[PKT_LEN];
static u8 channel;
static s16 vtx_freq;
static u32 sessionid;
static u8 state;
static u8 packet_count;
static u8 bind_count;   // handshake counter of the seventh bind state
static u32 id_data;
static u8 phase;        // PHASE_TX while a packet is on air, PHASE_RX listening
static u8 step;         // 0..7 in the data cycle
static u8 id_toggle;    // BIND_1 passes since the radio ID last changed
static u8 h501_count;   // data packets, for the H501 special packets

static int format(void) { return Model.proto_opts[PROTOOPTS_FORMAT]; }

static int hubsan_init(void)
{
    static const u8 regs[][2] = {
        {0x01, 0x63}, {0x03, 0x0F}, {0x0D, 0x05}, {0x0E, 0x04}, {0x15, 0x2B}, {0x18, 0x62},
        {0x19, 0x80}, {0x1C, 0x0A}, {0x1F, 0x07}, {0x20, 0x17}, {0x29, 0x47},
    };
    A7105_WriteID(ID_NORMAL);
    for (unsigned i = 0; i < NUM_ELEMS(regs); i++)
        A7105_WriteReg(regs[i][0], regs[i][1]);
    A7105_Strobe(A7105_STANDBY);
    if (!A7105PROTO_CalibrateAll(0, 0))
        return 0;
    A7105_SetTxRxMode(TX_EN);
    A7105_SetPower(Model.tx_power);
    A7105_Strobe(A7105_STANDBY);
    return 1;
}

static void update_crc(void)
{
    u8 sum = 0;
    for (int i = 0; i < PKT_LEN - 1; i++)
        sum = (u8)(sum + packet[i]);
    packet[PKT_LEN - 1] = (u8)(256 - sum);
}

static void build_bind_packet(u8 bind_step)
{
    memset(packet, 0, sizeof(packet));
    packet[0] = bind_step;
    packet[1] = channel;
    packet[2] = (u8)(sessionid >> 24);
    packet[3] = (u8)(sessionid >> 16);
    packet[4] = (u8)(sessionid >> 8);
    packet[5] = (u8)sessionid;
    if (id_data == ID_NORMAL && format() != FORMAT_H501) {
        static const u8 tail[9] = {0x08, 0xE4, 0xEA, 0x9E, 0x50, 0xDB, 0x04, 0x26, 0x79};
        memcpy(&packet[6], tail, sizeof(tail));
    } else {
        if (state >= BIND_3) {
            packet[7] = 0x62;
            packet[8] = 0x16;
        }
        if (state == BIND_7)
            packet[2] = bind_count++;
    }
    update_crc();
}

// 128 + 128 x value / 10000 within 0..255, for a channel the model sends
// (centre for one it does not).
static u8 get_channel(int ch)
{
    s32 v = (s32)((s64)A7105PROTO_Channel(ch, NUM_CHANNELS) * 128 / CHAN_MAX_VALUE) + 128;
    if (v < 0)
        v = 0;
    if (v > 255)
        v = 255;
    return (u8)v;
}

static int on(int ch) { return A7105PROTO_Channel(ch, NUM_CHANNELS) > 0; }

static void count_packet(void)
{
    if (packet_count < COUNT_MAX)
        packet_count++;
}

// The vTX frequency option; 0 (never set) stands for VTX_DEFAULT.
static int vtx_option(void)
{
    int v = Model.proto_opts[PROTOOPTS_VTX_FREQ];
    return v ? v : (int)VTX_DEFAULT;
}

static void set_vtx_default(void)
{
    if (Model.proto_opts[PROTOOPTS_VTX_FREQ] == 0)
        Model.proto_opts[PROTOOPTS_VTX_FREQ] = VTX_DEFAULT;
}

static void build_data_packet(void)
{
    memset(packet, 0, sizeof(packet));
    int vtx = vtx_option();
    int vtx_cmd = vtx != vtx_freq || packet_count == STARTUP_PACKETS;
    int plus = format() == FORMAT_H501 || id_data == ID_PLUS;
    int startup = 0;
    if (vtx_cmd) {
        packet[0] = 0x40;
        packet[1] = (u8)((vtx >> 8) & 0xFF);
        packet[2] = (u8)(vtx & 0xFF);
        packet[3] = 0x82;
        count_packet();
        vtx_freq = (s16)vtx;
    }
    if (packet_count < STARTUP_PACKETS) {
        startup = 1;
        count_packet();
    }
    if (!vtx_cmd) {
        packet[0] = 0x20;
        packet[2] = plus && startup ? 128 : get_channel(2);
    }
    packet[4] = plus && startup ? 128 : (u8)(0xFF - get_channel(3));
    packet[6] = plus && startup ? 128 : (u8)(0xFF - get_channel(1));
    packet[8] = plus && startup ? 128 : get_channel(0);
    if (plus) {
        u8 fill = format() == FORMAT_H501 ? 0 : 100;
        if (!vtx_cmd)
            packet[3] = fill;
        packet[5] = fill;
        packet[7] = fill;
        if (startup) {
            packet[9] = 0x06;
        } else {
            // Ch5 lights, Ch6 flip, Ch7 headless, Ch8 video; Ch9 return
            // home, Ch10 position hold, Ch11 altitude hold.
            packet[9] = (u8)(0x02 | (on(4) ? 0x04 : 0) | (on(5) ? 0x08 : 0) | (on(6) ? 0x10 : 0) |
                             (on(7) ? 0x01 : 0));
            packet[13] = (u8)((on(8) ? 0x01 : 0) | (on(9) ? 0x02 : 0) | (on(10) ? 0x04 : 0));
        }
        if (format() == FORMAT_H501) {
            // Every tenth packet E8 and every twentieth E9, the rest zeros.
            h501_count = (u8)((h501_count + 1) % 20);
            if (h501_count % 10 == 0) {
                memset(packet, 0, sizeof(packet));
                packet[0] = h501_count == 0 ? 0xE9 : 0xE8;
            }
        }
    } else if (format() == FORMAT_H301) {
        packet[9] = startup ? 0x02
                            : (u8)((on(4) ? 0x10 : 0) | (on(5) ? 0x02 : 0) | (on(7) ? 0x01 : 0) |
                                   (on(9) ? 0x40 : 0));
        packet[10] = 0x18;
        packet[12] = 0x5C;
        packet[14] = 0xF6;
    } else {
        packet[9] = startup ? 0x0E : (u8)((on(4) ? 0x06 : 0x02) | (on(5) ? 0x08 : 0) | (on(7) ? 0x01 : 0));
        static const u8 tail[5] = {0x64, 0xDB, 0x04, 0x26, 0x79};
        memcpy(&packet[10], tail, sizeof(tail));
    }
    update_crc();
}

static int checksum_ok(const u8 *p)
{
    u8 sum = 0;
    for (int i = 0; i < PKT_LEN; i++)
        sum = (u8)(sum + p[i]);
    return sum == 0;
}

static void parse_telemetry(void)
{
    if ((packet[0] == 0xE1 || packet[0] == 0xE7) && checksum_ok(packet)) {
        Telemetry.value[TELEM_DEVO_VOLT1] = packet[13];
        TELEMETRY_SetUpdated(TELEM_DEVO_VOLT1);
    }
}

// MODE bit 0 (TRER): the chip is still transmitting or receiving.
static int chip_busy(void) { return A7105_ReadReg(A7105_00_MODE) & 0x01; }

static void enter_data(void)
{
    state = DATA_1;
    A7105_WriteReg(A7105_1F_CODE_I, 0x0F);
    PROTOCOL_SetBindState(0);
}

static u16 bind_cb(void)
{
    if (state & WAIT_WRITE) {
        for (int i = 0; i < TX_WAIT_READS && chip_busy(); i++)
            ;
        A7105_SetTxRxMode(RX_EN);
        A7105_Strobe(A7105_RX);
        state &= (u8)~WAIT_WRITE;
        if (id_data == ID_PLUS && state == BIND_7 && packet[2] == 9)
            enter_data();
        else
            state++;
        return 4500;
    }
    switch (state) {
    case BIND_1:
    case BIND_3:
    case BIND_5:
    case BIND_7: {
        if (state == BIND_1 && format() != FORMAT_H501 && ++id_toggle >= ID_TOGGLE_PASSES) {
            id_toggle = 0;
            id_data = id_data == ID_NORMAL ? ID_PLUS : ID_NORMAL;
            A7105_WriteID(id_data);
        }
        u8 bind_step = state == BIND_7 ? 9 : state == BIND_5 ? 1 : (u8)(state + 1);
        build_bind_packet(bind_step);
        A7105_Strobe(A7105_STANDBY);
        A7105_WriteData(packet, PKT_LEN, channel);
        state |= WAIT_WRITE;
        return 3000;
    }
    case BIND_2:
    case BIND_4:
    case BIND_6:
        A7105_SetTxRxMode(TX_EN);
        if (chip_busy()) {
            state = BIND_1;  // the model did not answer
            return 4500;
        }
        A7105_ReadData(packet, PKT_LEN);
        if (state == BIND_4)
            A7105_WriteID((u32)packet[2] << 24 | (u32)packet[3] << 16 | (u32)packet[4] << 8 | packet[5]);
        state++;
        return 500;
    case BIND_8:
    default:
        A7105_SetTxRxMode(TX_EN);
        if (!chip_busy()) {
            A7105_ReadData(packet, PKT_LEN);
            if (packet[1] == 9 && id_data == ID_NORMAL) {
                enter_data();
                return 28000;
            }
        }
        state = BIND_7;
        return 15000;
    }
}

static u16 data_cb(void)
{
    if (step == 0) {
        phase = PHASE_TX;
        if (state == DATA_1)
            A7105_SetPower(Model.tx_power);
        build_data_packet();
        A7105_Strobe(A7105_STANDBY);
        u8 ch = channel;
        if (state == DATA_5 && id_data == ID_NORMAL && format() == FORMAT_H107)
            ch = (u8)(channel + 0x23);
        A7105_WriteData(packet, PKT_LEN, ch);
        state = state >= DATA_5 ? (u8)DATA_1 : (u8)(state + 1);
        step = 1;
        return 3000;
    }
    if (Model.proto_opts[PROTOOPTS_TELEMETRY] == TELEM_ON) {
        if (phase == PHASE_TX) {
            int busy = 1;
            for (int i = 0; i < DATA_WAIT_READS && (busy = chip_busy()); i++)
                ;
            if (!busy) {
                A7105_SetTxRxMode(RX_EN);
                A7105_Strobe(A7105_RX);
                phase = PHASE_RX;
            }
        } else {
            int busy = 1;
            for (int i = 0; i < DATA_WAIT_READS && (busy = chip_busy()); i++)
                ;
            if (!busy) {
                A7105_ReadData(packet, PKT_LEN);
                parse_telemetry();
                A7105_Strobe(A7105_RX);
            }
        }
    }
    if (step == 7) {
        A7105_SetTxRxMode(TX_EN);
        step = 0;
    } else {
        step++;
    }
    return 1000;
}

static u16 hubsan_cb(void) { return (state & 0x7F) >= DATA_1 ? data_cb() : bind_cb(); }

static void initialize(int bind)
{
    CLOCK_StopTimer();
    if (!A7105PROTO_Start(hubsan_init, "Hubsan4"))
        return;
    sessionid = NRFPROTO_IdentitySeed();
    channel = allowed_ch[sessionid % 12];
    id_data = ID_NORMAL;
    if (!bind && format() != FORMAT_H107) {
        state = DATA_1;
        A7105_WriteID(sessionid);
        A7105_WriteReg(A7105_1F_CODE_I, 0x0F);
        PROTOCOL_SetBindState(0);
    } else {
        PROTOCOL_SetBindState(0xFFFFFFFF);
        state = BIND_1;
    }
    packet_count = 0;
    bind_count = 0;
    id_toggle = 0;
    h501_count = 0;
    step = 0;
    phase = PHASE_TX;
    vtx_freq = 0;
    set_vtx_default();
    CLOCK_StartTimer(START_DELAY_US, hubsan_cb);
}

proto_result_t HUBSAN_Cmds(enum ProtoCmds cmd)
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
        return format() == FORMAT_H107;
    case PROTOCMD_NUMCHAN:
    case PROTOCMD_DEFAULT_NUMCHAN:
        return NUM_CHANNELS;
    case PROTOCMD_GETOPTIONS:
        set_vtx_default();
        return (proto_result_t)hubsan_opts;
    case PROTOCMD_TELEMETRYSTATE:
        return Model.proto_opts[PROTOOPTS_TELEMETRY] == TELEM_ON ? PROTO_TELEM_ON : PROTO_TELEM_OFF;
    case PROTOCMD_TELEMETRYTYPE:
        return TELEM_DEVO;
    default:
        return 0;
    }
}
