// FrSky X ("FrskyX") on the CC2500: up to 16 channel slots sent as two
// banks of eight 12-bit values in alternate frames, hopping over 47
// calibrated channels with a per-ID skip, a failsafe transfer every 64
// frames, and telemetry with sequence numbers; 50 bind packets on channel 0
// when asked to bind.
//
// Frame (30 bytes FCC, 33 EU; CRC over bytes 3 .. size-3, high byte first in
// the last two bytes):
//   0 size-1 | 1-2 id | 3 02 | 4 ctr << 6 | channel index | 5 counter_rst |
//   6 10 | 7 failsafe flag | 8 00 | 9-20 eight 12-bit values, two per three
//   bytes (first's low byte; first's high nibble | second's low nibble << 4;
//   second's high byte) | 21 seq_tx | seq_rx << 4 | zeros | CRC
// Values: value x 751 / 10000 + 1024 limited to 1..2046, + 0x800 for the
// upper bank (channels 9-16); an unused channel 0x400 (0xC00 upper); upper
// bank channels past the channel count repeat the lower bank.
// Failsafe transfer: flag 0x10 | 2 x slot; the frame's slot (channel mod 8)
// carries the failsafe value of the channel being sent, one channel a frame.
// Bind: size-1 03 01 id_lo id_hi k, hop_data[k .. k+4], 02 10, zeros, CRC.
// Telemetry (17 bytes): 0E id_lo id_hi, byte 4 RSSI (bit 7) or volt1 / 10,
// byte 5 sequence, CRC of bytes 3-12 in 13-14, link RSSI byte 15, LQI byte 16.
//
// With no chip attached (the echoing bus) every receive window takes the
// next of the built-in sample packets below instead.
#include <array>

#include "protocol/frsky_common.h"
#include "protocol/interface.h"
#include "protocol/spi/cc2500.h"
#include "telemetry.h"

enum {
    FRSKY_BIND_DONE = 50,
    FRSKY_DATA1 = 51,
    FRSKY_DATA2,
    FRSKY_DATA3,
    FRSKY_DATA4,
    MAX_PACKET = 33,
    TELEM_LEN = 17,
    RX_BUF = 64,
    HOP_CHANNELS = 47,
    MAX_CHANNELS = 12,
    DEFAULT_CHANNELS = 8,
};

enum { OPT_FAILSAFE = 0, OPT_AD2GAIN, OPT_FREQFINE, OPT_FORMAT, OPT_RSSICHAN, OPT_SPORT };
enum { FAILSAFE_HOLD = 0, FAILSAFE_NOPULSE, FAILSAFE_RX };
enum { FORMAT_FCC = 0, FORMAT_EU };

static constexpr std::array<u8, 50> make_hop_data()
{
    std::array<u8, 50> h{};
    for (int k = 0; k < HOP_CHANNELS; k++)
        h[k] = (u8)(((2 - 25 * k) % 235 + 235) % 235);
    h[47] = 0x00;
    h[48] = 0x1D;
    h[49] = 0x03;
    return h;
}
static constexpr std::array<u8, 50> hop_data = make_hop_data();
static_assert(hop_data[0] == 2 && hop_data[1] == 212 && hop_data[2] == 187 && hop_data[3] == 162);

// Built-in sample telemetry: 19 packets of 17 bytes (bytes 1-2 take the
// transmitter ID). The first carries sequence 8 (the receiver's reset),
// then 0, 1, 2, 3, ... Bytes 4 alternate between RSSI (bit 7: 70..88) and a
// voltage (byte x 10: 480..498 hundredths of a volt), link RSSI -50..-59 dBm,
// LQI 100..82.
struct SamplePackets {
    u8 p[19][TELEM_LEN];
};
static constexpr SamplePackets make_samples()
{
    SamplePackets s{};
    for (int k = 0; k < 19; k++) {
        u8 *p = s.p[k];
        p[0] = 0x0E;
        p[3] = 0x00;
        p[4] = (k & 1) ? (u8)(48 + k / 2) : (u8)(0x80 | (70 + k));
        p[5] = k == 0 ? (u8)0x08 : (u8)((k - 1) & 3);
        // bytes 6-12 carry no sensor data in the samples
        u16 crc = 0;
        for (int i = 3; i <= 12; i++) {
            u16 c = (u16)((crc >> 8) ^ p[i]);
            for (int b = 0; b < 8; b++)
                c = (c & 1) ? (u16)((c >> 1) ^ 0x8408) : (u16)(c >> 1);
            crc = (u16)(c ^ (crc << 8));
        }
        p[13] = (u8)(crc >> 8);
        p[14] = (u8)(crc & 0xFF);
        p[15] = (u8)(40 - k);  // (40 - k) / 2 - 70
        p[16] = (u8)(100 - k);
    }
    return s;
}
static constexpr SamplePackets samples = make_samples();

static u8 packet[MAX_PACKET];
static u8 packet_size;
static u8 state;
static u16 fixed_id;
static u8 chanskip;
static u8 ctr;
static u8 counter_rst;
static u8 channr;
static u8 chan_offset;
static u8 FS_flag;
static u8 fs_chan;
static u32 failsafe_count;
static u8 seq_rx_expected;
static u8 seq_tx_send;
static s8 fine;
static u8 calData[48][3];
static u8 sample_idx;

static int num_channels(void)
{
    int n = Model.num_channels;
    return n > MAX_CHANNELS ? MAX_CHANNELS : n;
}

static void frskyx_init(void)
{
    const int eu = Model.proto_opts[OPT_FORMAT] == FORMAT_EU;
    const u8 regs[][2] = {
        {CC2500_17_MCSM1, (u8)(eu ? 0x0E : 0x0C)},
        {CC2500_18_MCSM0, 0x18},
        {CC2500_06_PKTLEN, (u8)(eu ? 0x23 : 0x1E)},
        {CC2500_07_PKTCTRL1, 0x04},
        {CC2500_08_PKTCTRL0, 0x01},
        {CC2500_3E_PATABLE, 0xFF},
        {CC2500_0B_FSCTRL1, (u8)(eu ? 0x08 : 0x0A)},
        {CC2500_0C_FSCTRL0, (u8)fine},
        {CC2500_0D_FREQ2, 0x5C},
        {CC2500_0E_FREQ1, (u8)(eu ? 0x80 : 0x76)},
        {CC2500_0F_FREQ0, (u8)(eu ? 0x00 : 0x27)},
        {CC2500_10_MDMCFG4, 0x7B},
        {CC2500_11_MDMCFG3, (u8)(eu ? 0xF8 : 0x61)},
        {CC2500_12_MDMCFG2, (u8)(eu ? 0x03 : 0x13)},
        {CC2500_13_MDMCFG1, 0x23},
        {CC2500_14_MDMCFG0, 0x7A},
        {CC2500_15_DEVIATN, (u8)(eu ? 0x53 : 0x51)},
        {CC2500_02_IOCFG0, 0x06},
        {CC2500_00_IOCFG2, 0x06},
    };
    CC2500_Reset();
    for (unsigned i = 0; i < NUM_ELEMS(regs); i++)
        CC2500_WriteReg(regs[i][0], regs[i][1]);
    FRSKY_WriteCommonRegs(0x43);
    CC2500_WriteReg(CC2500_0C_FSCTRL0, (u8)fine);
    CC2500_Strobe(CC2500_SIDLE);
}

static void address_setup(int bind)
{
    CC2500_WriteReg(CC2500_0C_FSCTRL0, (u8)fine);
    CC2500_WriteReg(CC2500_18_MCSM0, 0x08);
    CC2500_WriteReg(CC2500_09_ADDR, bind ? 0x03 : (u8)(fixed_id & 0xFF));
    CC2500_WriteReg(CC2500_07_PKTCTRL1, 0x05);
}

static void set_start(int c)
{
    CC2500_Strobe(CC2500_SIDLE);
    CC2500_WriteReg(CC2500_23_FSCAL3, calData[c][0]);
    CC2500_WriteReg(CC2500_24_FSCAL2, calData[c][1]);
    CC2500_WriteReg(CC2500_25_FSCAL1, calData[c][2]);
    CC2500_WriteReg(CC2500_0A_CHANNR, c == HOP_CHANNELS ? 0 : hop_data[c]);
}

static void calibrate(void)
{
    for (int c = 0; c <= HOP_CHANNELS; c++) {
        CC2500_Strobe(CC2500_SIDLE);
        CC2500_WriteReg(CC2500_0A_CHANNR, c == HOP_CHANNELS ? 0 : hop_data[c]);
        CC2500_Strobe(CC2500_SCAL);
        _usleep(900);
        calData[c][0] = CC2500_ReadReg(CC2500_23_FSCAL3);
        calData[c][1] = CC2500_ReadReg(CC2500_24_FSCAL2);
        calData[c][2] = CC2500_ReadReg(CC2500_25_FSCAL1);
    }
}

static void add_crc(void)
{
    u16 crc = FRSKYX_Crc(&packet[3], packet_size - 5);
    packet[packet_size - 2] = (u8)(crc >> 8);
    packet[packet_size - 1] = (u8)(crc & 0xFF);
}

static void build_bind_packet(void)
{
    memset(packet, 0, sizeof(packet));
    u8 k = (u8)((state % 10) * 5);
    packet[0] = (u8)(packet_size - 1);
    packet[1] = 0x03;
    packet[2] = 0x01;
    packet[3] = (u8)(fixed_id & 0xFF);
    packet[4] = (u8)(fixed_id >> 8);
    packet[5] = k;
    for (int i = 0; i < 5; i++)
        packet[6 + i] = hop_data[k + i];
    packet[11] = 0x02;
    packet[12] = 0x10;
    add_crc();
}

// The 12-bit slot value of channel `chan` (0..15), or its failsafe value.
static u16 scale_for_pxx(int chan, int failsafe)
{
    const int nch = num_channels();
    const int upper = chan >= 8;
    int src = chan;
    if (!failsafe && upper && chan >= nch)
        src = chan - 8;  // the upper bank repeats the lower one
    if (src >= nch)
        return (upper || failsafe) ? 0xC00 : 0x400;
    s32 v;
    if (failsafe) {
        if (!(Model.limits[src].flags & CH_FAILSAFE_EN)) {
            if (Model.proto_opts[OPT_FAILSAFE] == FAILSAFE_HOLD)
                return upper ? 0xFFF : 0x7FF;
            return upper ? 0x800 : 0x000;
        }
        v = Model.limits[src].failsafe * 100;
    } else {
        v = Channels[src];
    }
    s32 value;
    if (!failsafe && Model.proto_opts[OPT_RSSICHAN] == 1 && src == nch - 1)
        value = Telemetry.value[TELEM_FRSKY_RSSI] * 21;
    else
        value = (s32)((s64)v * 751 / CHAN_MAX_VALUE) + 1024;
    if (value < 1)
        value = 1;
    if (value > 2046)
        value = 2046;
    return (u16)(value + (upper ? 0x800 : 0));
}

static void build_data_packet(void)
{
    const int nch = num_channels();
    failsafe_count++;
    if (!FS_flag && failsafe_count > 64 && chan_offset == 0 &&
        Model.proto_opts[OPT_FAILSAFE] != FAILSAFE_RX && nch > 0) {
        FS_flag = 0x10;
        fs_chan = 0;
    }
    memset(packet, 0, sizeof(packet));
    packet[0] = (u8)(packet_size - 1);
    packet[1] = (u8)(fixed_id & 0xFF);
    packet[2] = (u8)(fixed_id >> 8);
    packet[3] = 0x02;
    packet[4] = (u8)((ctr << 6) + channr);
    packet[5] = counter_rst;
    packet[6] = 0x10;
    packet[7] = FS_flag;
    packet[8] = 0;
    u16 values[8];
    for (int i = 0; i < 8; i++)
        values[i] = scale_for_pxx(chan_offset + i, 0);
    if (FS_flag)
        values[fs_chan % 8] = scale_for_pxx(fs_chan, 1);
    for (int i = 0; i < 4; i++) {
        u16 a = values[2 * i], b = values[2 * i + 1];
        packet[9 + 3 * i] = (u8)(a & 0xFF);
        packet[10 + 3 * i] = (u8)(((a >> 8) & 0x0F) | ((b & 0x0F) << 4));
        packet[11 + 3 * i] = (u8)(b >> 4);
    }
    packet[21] = (u8)(seq_tx_send | (seq_rx_expected << 4));
    add_crc();
    chan_offset = chan_offset ? 0 : 8;
    if (FS_flag) {
        FS_flag = (u8)(((FS_flag + 2) & 0x0F) | 0x10);
        if (++fs_chan >= nch) {
            FS_flag = 0;
            failsafe_count = 0;
        }
    }
}

static void frskyx_check_telemetry(const u8 *p, int len)
{
    if (len < TELEM_LEN)
        return;
    if (p[0] != 0x0E || p[1] != (fixed_id & 0xFF) || p[2] != (fixed_id >> 8))
        return;
    u16 crc = FRSKYX_Crc(&p[3], 10);
    if (p[13] != (crc >> 8) || p[14] != (crc & 0xFF))
        return;
    if (p[4] & 0x80) {
        Telemetry.value[TELEM_FRSKY_RSSI] = p[4] & 0x7F;
        TELEMETRY_SetUpdated(TELEM_FRSKY_RSSI);
    } else {
        Telemetry.value[TELEM_FRSKY_VOLT1] = p[4] * 10;
        TELEMETRY_SetUpdated(TELEM_FRSKY_VOLT1);
    }
    Telemetry.value[TELEM_FRSKY_LQI] = p[16] & 0x7F;
    Telemetry.value[TELEM_FRSKY_LRSSI] = (s8)p[15] / 2 - 70;
    TELEMETRY_SetUpdated(TELEM_FRSKY_LQI);
    TELEMETRY_SetUpdated(TELEM_FRSKY_LRSSI);
    if ((p[5] >> 4) == 0x08 || (p[5] & 0x0F) == 0x08) {
        seq_rx_expected = 8;
        seq_tx_send = 0;
    } else if ((p[5] & 0x03) == (seq_rx_expected & 0x03)) {
        seq_rx_expected = (u8)((seq_rx_expected + 1) & 0x03);
    }
}

void FRSKYX_CheckTelemetry(const u8 *p, int len)
{
    frskyx_check_telemetry(p, len);
}

static void receive_window(void)
{
    u8 len = CC2500_ReadReg(CC2500_3B_RXBYTES | CC2500_READ_BURST) & 0x7F;
    u8 rx[RX_BUF];
    if (len >= TELEM_LEN && len <= RX_BUF) {
        CC2500_ReadData(rx, len);
        frskyx_check_telemetry(rx, len);
    } else if (!PROTOSPI_ChipsAttached()) {
        // The echoing bus receives nothing: take the next sample packet.
        memcpy(rx, samples.p[sample_idx], TELEM_LEN);
        rx[1] = (u8)(fixed_id & 0xFF);
        rx[2] = (u8)(fixed_id >> 8);
        sample_idx = (u8)((sample_idx + 1) % 19);
        frskyx_check_telemetry(rx, TELEM_LEN);
    }
}

static u16 frskyx_cb(void)
{
    if (state < FRSKY_BIND_DONE) {
        set_start(HOP_CHANNELS);
        CC2500_SetPower(Model.tx_power);
        CC2500_Strobe(CC2500_SFRX);
        build_bind_packet();
        CC2500_Strobe(CC2500_SIDLE);
        CC2500_WriteData(packet, packet_size);
        state++;
        return 90;
    }
    switch (state) {
    case FRSKY_BIND_DONE:
        PROTOCOL_SetBindState(0);
        address_setup(0);
        channr = 0;
        state++;
        return 1;
    case FRSKY_DATA1: {
        s8 f = (s8)Model.proto_opts[OPT_FREQFINE];
        if (f != fine) {
            fine = f;
            CC2500_WriteReg(CC2500_0C_FSCTRL0, (u8)fine);
        }
        CC2500_SetTxRxMode(TX_EN);
        set_start(channr);
        CC2500_SetPower(Model.tx_power);
        CC2500_Strobe(CC2500_SFRX);
        build_data_packet();
        CC2500_WriteData(packet, packet_size);
        channr = (u8)((channr + chanskip) % HOP_CHANNELS);
        state = FRSKY_DATA2;
        return 55;
    }
    case FRSKY_DATA2:
        CC2500_SetTxRxMode(RX_EN);
        CC2500_Strobe(CC2500_SIDLE);
        state = FRSKY_DATA3;
        return 2;
    case FRSKY_DATA3:
        CC2500_Strobe(CC2500_SRX);
        state = FRSKY_DATA4;
        return 30;
    default:  // FRSKY_DATA4
        receive_window();
        if (seq_tx_send != 8)
            seq_tx_send = (u8)((seq_tx_send + 1) % 4);
        state = FRSKY_DATA1;
        return 3;
    }
}

static void initialize(int bind)
{
    CLOCK_StopTimer();
    fine = (s8)Model.proto_opts[OPT_FREQFINE];
    packet_size = Model.proto_opts[OPT_FORMAT] == FORMAT_EU ? 33 : 30;
    fixed_id = (u16)(FRSKY_DeriveId() & 0xFFFF);
    failsafe_count = 0;
    chan_offset = 0;
    FS_flag = 0;
    fs_chan = 0;
    channr = 0;
    ctr = 0;
    seq_rx_expected = 0;
    seq_tx_send = 8;
    sample_idx = 0;
    u32 seed = fixed_id;
    do {
        u32 r = rand32_r(&seed, 0);
        chanskip = (u8)(((r & 0xFEFEFEFE) % 47) & 0xFF);
    } while (chanskip == 0);
    ctr = chanskip & 3;
    counter_rst = (u8)((chanskip - ctr) >> 2);
    frskyx_init();
    calibrate();
    CC2500_SetTxRxMode(TX_EN);
    if (bind) {
        PROTOCOL_SetBindState(0xFFFFFFFF);
        state = 0;
        address_setup(1);
    } else {
        state = FRSKY_DATA1;
        address_setup(0);
    }
    CLOCK_StartTimer(100, frskyx_cb);
}

proto_result_t FRSKYX_Cmds(enum ProtoCmds cmd)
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
        return MAX_CHANNELS;
    case PROTOCMD_DEFAULT_NUMCHAN:
        return DEFAULT_CHANNELS;
    case PROTOCMD_CURRENT_ID:
        return Model.fixed_id;
    case PROTOCMD_GETOPTIONS:
        if (Model.proto_opts[OPT_AD2GAIN] == 0)
            Model.proto_opts[OPT_AD2GAIN] = 100;
        return (proto_result_t)frskyx_opts;
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_ON;
    case PROTOCMD_TELEMETRYTYPE:
        return TELEM_FRSKY;
    default:
        return 0;
    }
}
