// FrSky two-way ("Frsky") on the CC2500: eight channels in 18-byte packets,
// three packets and a receive window per cycle on channels from
// get_chan_num, telemetry of two voltages, RSSI and link quality; ten bind
// packets on channel 0 when asked to bind.
//
// Bind (18): 11 03 01 id_lo id_hi, k = (packet mod 10) x 5, get_chan_num(k)
//            .. get_chan_num(k + 4), six zeros, 01.
// Data (18): 11 id_lo id_hi counter 00 01, channels 1-4 low bytes, their
//            high nibbles (channel 1 low nibble of byte 10, channel 2 its high
//            nibble, channels 3 and 4 in byte 11), channels 5-8 likewise in
//            bytes 12-17; value x 600 / 10000 + 2250.
// Telemetry (L bytes, L = byte 0 + 3): id in bytes 1-2, volt1 = byte 3 x
//            52 / 10, volt2 = byte 4 x AD2GAIN x 132 / 1000, RSSI byte 5,
//            link RSSI = byte L-2 (signed) / 2 - 70, LQI = byte L-1 & 0x7F
//            (bit 7 must be set).
//
// With no chip attached (the echoing bus) every first data step feeds the
// parser one packet of the built-in sample sequence below instead, so the
// telemetry screens show values.
#include <initializer_list>

#include "protocol/frsky_common.h"
#include "protocol/interface.h"
#include "protocol/spi/cc2500.h"
#include "telemetry.h"

enum {
    FRSKY_BIND_DONE = 10,
    FRSKY_DATA1 = 11,
    FRSKY_DATA2,
    FRSKY_DATA3,
    FRSKY_DATA4,
    FRSKY_DATA5,
    PKT_LEN = 18,
    NUM_CHANNELS = 8,
    TELEM_MAX = 39,
};

enum { OPT_TELEMETRY = 0, OPT_FREQFINE, OPT_FREQCOURSE, OPT_AD2GAIN };

// Built-in sample telemetry: packets of byte 0 + 3 bytes each (bytes 1-2
// take the transmitter ID), a zero length ends the sequence. Volt1 4.99,
// 4.94, 4.89, 4.84 V; volt2 120 x AD2GAIN x 0.132; RSSI 90, 88, 92, 85; link
// RSSI -50..-53 dBm; LQI 100, 98, 99, 97.
static const u8 sample_telemetry[] = {
    8, 0, 0, 96, 120, 90, 0, 0, 0, 40, 0x80 | 100,
    8, 0, 0, 95, 120, 88, 0, 0, 0, 38, 0x80 | 98,
    8, 0, 0, 94, 121, 92, 0, 0, 0, 36, 0x80 | 99,
    8, 0, 0, 93, 121, 85, 0, 0, 0, 34, 0x80 | 97,
    0,
};

static u8 packet[PKT_LEN];
static u8 state;
static u16 fixed_id;
static u8 counter;
static s8 fine, course;
static unsigned sample_pos;

static u8 get_chan_num(int idx)
{
    if (idx >= 48)
        return 0;
    int ret = (idx * 30) % 235;
    if (idx == 3 || idx == 23 || idx == 47)
        ret++;
    return (u8)ret;
}

static void frsky2way_init(int bind)
{
    const u8 regs[][2] = {
        {CC2500_17_MCSM1, 0x0C},    {CC2500_18_MCSM0, 0x18},    {CC2500_06_PKTLEN, 0x19},
        {CC2500_07_PKTCTRL1, 0x04}, {CC2500_08_PKTCTRL0, 0x05}, {CC2500_3E_PATABLE, 0xFF},
        {CC2500_0B_FSCTRL1, 0x08},  {CC2500_0C_FSCTRL0, (u8)fine}, {CC2500_0D_FREQ2, 0x5C},
        {CC2500_0E_FREQ1, 0x76},    {CC2500_0F_FREQ0, (u8)(0x27 + course)},
        {CC2500_10_MDMCFG4, 0xAA},  {CC2500_11_MDMCFG3, 0x39},  {CC2500_12_MDMCFG2, 0x11},
        {CC2500_13_MDMCFG1, 0x23},  {CC2500_14_MDMCFG0, 0x7A},  {CC2500_15_DEVIATN, 0x42},
    };
    CC2500_Reset();
    for (unsigned i = 0; i < NUM_ELEMS(regs); i++)
        CC2500_WriteReg(regs[i][0], regs[i][1]);
    FRSKY_WriteCommonRegs(bind ? 0x43 : 0x03);
    CC2500_SetTxRxMode(TX_EN);
    CC2500_SetPower(Model.tx_power);
    CC2500_Strobe(CC2500_SIDLE);
    CC2500_WriteReg(CC2500_09_ADDR, bind ? 0x03 : (u8)(fixed_id & 0xFF));
    CC2500_WriteReg(CC2500_07_PKTCTRL1, 0x04);
    CC2500_Strobe(CC2500_SIDLE);
    CC2500_WriteReg(CC2500_0A_CHANNR, 0x00);
    CC2500_WriteReg(CC2500_23_FSCAL3, 0x89);
    CC2500_Strobe(CC2500_SFRX);
}

static void build_bind_packet(void)
{
    u8 k = (u8)((state % 10) * 5);
    packet[0] = 0x11;
    packet[1] = 0x03;
    packet[2] = 0x01;
    packet[3] = (u8)(fixed_id & 0xFF);
    packet[4] = (u8)(fixed_id >> 8);
    packet[5] = k;
    for (int i = 0; i < 5; i++)
        packet[6 + i] = get_chan_num(k + i);
    for (int i = 11; i < 17; i++)
        packet[i] = 0;
    packet[17] = 0x01;
}

static u16 channel_value(int n)
{
    if (n >= Model.num_channels)
        return 2250;
    return (u16)((s32)((s64)Channels[n] * 600 / CHAN_MAX_VALUE) + 2250);
}

static void build_data_packet(void)
{
    packet[0] = 0x11;
    packet[1] = (u8)(fixed_id & 0xFF);
    packet[2] = (u8)(fixed_id >> 8);
    packet[3] = counter;
    packet[4] = 0x00;
    packet[5] = 0x01;
    for (int half = 0; half < 2; half++) {
        int base = half ? 12 : 6;
        u8 nib[2] = {0, 0};
        for (int i = 0; i < 4; i++) {
            u16 v = channel_value(half * 4 + i);
            packet[base + i] = (u8)(v & 0xFF);
            u8 hi = (u8)((v >> 8) & 0x0F);
            nib[i / 2] |= (u8)(i & 1 ? hi << 4 : hi);
        }
        packet[base + 4] = nib[0];
        packet[base + 5] = nib[1];
    }
}

// One received telemetry packet of `len` bytes (at most TELEM_MAX).
static void frsky2way_parse_telem(const u8 *p, int len)
{
    if (len < 5 || len > TELEM_MAX)
        return;
    if (p[0] + 3 != len || p[0] <= 4 || !(p[len - 1] & 0x80))
        return;
    if (p[1] != (fixed_id & 0xFF) || p[2] != (fixed_id >> 8))
        return;
    s32 gain = Model.proto_opts[OPT_AD2GAIN];
    Telemetry.value[TELEM_FRSKY_VOLT1] = p[3] * 52 / 10;
    Telemetry.value[TELEM_FRSKY_VOLT2] = p[4] * gain * 132 / 1000;
    Telemetry.value[TELEM_FRSKY_RSSI] = p[5];
    Telemetry.value[TELEM_FRSKY_LQI] = p[len - 1] & 0x7F;
    Telemetry.value[TELEM_FRSKY_LRSSI] = (s8)p[len - 2] / 2 - 70;
    for (int i : {TELEM_FRSKY_VOLT1, TELEM_FRSKY_VOLT2, TELEM_FRSKY_RSSI, TELEM_FRSKY_LQI,
                  TELEM_FRSKY_LRSSI})
        TELEMETRY_SetUpdated(i);
}

void FRSKY2WAY_ParseTelemetry(const u8 *p, int len)
{
    frsky2way_parse_telem(p, len);
}

static void receive_telemetry(void)
{
    u8 len = CC2500_ReadReg(CC2500_3B_RXBYTES | CC2500_READ_BURST);
    u8 rx[TELEM_MAX];
    if (len >= 1 && len <= TELEM_MAX) {
        CC2500_ReadData(rx, len);
        frsky2way_parse_telem(rx, len);
    }
    if (PROTOSPI_ChipsAttached())
        return;
    // The echoing bus receives nothing: feed the next sample packet.
    if (sample_pos >= sizeof(sample_telemetry) || sample_telemetry[sample_pos] == 0)
        sample_pos = 0;
    int n = sample_telemetry[sample_pos] + 3;
    memcpy(rx, &sample_telemetry[sample_pos], (size_t)n);
    rx[1] = (u8)(fixed_id & 0xFF);
    rx[2] = (u8)(fixed_id >> 8);
    sample_pos += (unsigned)n;
    frsky2way_parse_telem(rx, n);
}

static void check_trims(void)
{
    s8 f = (s8)Model.proto_opts[OPT_FREQFINE], c = (s8)Model.proto_opts[OPT_FREQCOURSE];
    if (f != fine || c != course) {
        fine = f;
        course = c;
        CC2500_WriteReg(CC2500_0C_FSCTRL0, (u8)fine);
        CC2500_WriteReg(CC2500_0F_FREQ0, (u8)(0x27 + course));
    }
}

static u16 frsky2way_cb(void)
{
    if (state < FRSKY_BIND_DONE) {
        build_bind_packet();
        CC2500_Strobe(CC2500_SIDLE);
        CC2500_WriteReg(CC2500_0A_CHANNR, 0x00);
        CC2500_WriteData(packet, PKT_LEN);
        state++;
        return 90;
    }
    if (state == FRSKY_BIND_DONE) {
        state = FRSKY_DATA2;
        PROTOCOL_SetBindState(0);
        frsky2way_init(0);
        counter = 0;
    } else if (state == FRSKY_DATA5) {
        CC2500_Strobe(CC2500_SRX);
        state = FRSKY_DATA1;
        return 92;
    }
    counter = (u8)((counter + 1) % 188);
    if (state == FRSKY_DATA4) {
        CC2500_SetTxRxMode(RX_EN);
        CC2500_Strobe(CC2500_SIDLE);
        CC2500_WriteReg(CC2500_0A_CHANNR, get_chan_num(counter % 47));
        CC2500_WriteReg(CC2500_23_FSCAL3, 0x89);
        state++;
        return 13;
    }
    if (state == FRSKY_DATA1) {
        receive_telemetry();
        CC2500_SetTxRxMode(TX_EN);
        CC2500_SetPower(Model.tx_power);
    }
    CC2500_Strobe(CC2500_SIDLE);
    check_trims();
    CC2500_WriteReg(CC2500_0A_CHANNR, get_chan_num(counter % 47));
    CC2500_WriteReg(CC2500_23_FSCAL3, 0x89);
    CC2500_Strobe(CC2500_SFRX);
    build_data_packet();
    CC2500_WriteData(packet, PKT_LEN);
    state++;
    return state == FRSKY_DATA4 ? 75 : 90;
}

static void initialize(int bind)
{
    CLOCK_StopTimer();
    fine = (s8)Model.proto_opts[OPT_FREQFINE];
    course = (s8)Model.proto_opts[OPT_FREQCOURSE];
    fixed_id = (u16)(FRSKY_DeriveId() & 0xFFFF);
    sample_pos = 0;
    frsky2way_init(bind);
    if (bind) {
        PROTOCOL_SetBindState(0xFFFFFFFF);
        state = 0;
    } else {
        state = FRSKY_BIND_DONE;
    }
    CLOCK_StartTimer(100, frsky2way_cb);
}

proto_result_t FRSKY2WAY_Cmds(enum ProtoCmds cmd)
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
        return CC2500_Reset() ? 1 : -1;
    case PROTOCMD_CHECK_AUTOBIND:
        return 0;
    case PROTOCMD_NUMCHAN:
    case PROTOCMD_DEFAULT_NUMCHAN:
        return NUM_CHANNELS;
    case PROTOCMD_CURRENT_ID:
        return Model.fixed_id;
    case PROTOCMD_GETOPTIONS:
        return (proto_result_t)frsky2way_opts;
    case PROTOCMD_TELEMETRYSTATE:
        return Model.proto_opts[OPT_TELEMETRY] == 0 ? PROTO_TELEM_ON : PROTO_TELEM_OFF;
    case PROTOCMD_TELEMETRYTYPE:
        return TELEM_FRSKY;
    default:
        return 0;
    }
}
