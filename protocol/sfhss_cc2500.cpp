// S-FHSS on the CC2500: eight channels in two 13-byte packets per 6800 us
// cycle, hopping over 30 calibrated RF channels with a hop code chosen at
// every start; no binding (the receiver learns the always-on identity).
//
// Packet (13 bytes): 81, id0, id1, 00, 00, then four 10-bit values a..d of
// channels 1..4 (first packet) or 5..8 (second), each 496 - value x 410 /
// 10000 (+100 % = 86, -100 % = 906), packed big-endian between marker bits:
//   5: rf_chan << 3 | 0x02 | a9        6: a8..a1
//   7: a0 << 7 | 0x20 | b9..b5         8: b4..b0 << 3 | 0x02 | c9
//   9: c8..c1                         10: c0 << 7 | 0x20 | d9..d5
//  11: d4..d0 << 3 | code4..code2     12: code1..code0 << 6 | 2 or 11
#include "protocol/interface.h"
#include "protocol/spi/cc2500.h"

// The two data states go on air as the low bits of packet[12], so 2 and 11 are protocol values and
// not free to renumber; the other states are never sent.
enum {
    SFHSS_START = 257,
    SFHSS_CAL = 258,
    SFHSS_TUNE = 259,
    SFHSS_DATA1 = 2,
    SFHSS_DATA2 = 11,
};

enum { PROTO_OPTS_FREQFINE = 0, PROTO_OPTS_FREQCOARSE = 1 };
enum { PKT_LEN = 13, NUM_CHANNELS = 8, RF_CHANNELS = 30, HOP_CODES = 28 };

// Written as one burst from register 0x00, so an entry's index is its register address (0x00 to
// 0x26) and the order must stay.
static const u8 init_values[39] = {
    0x2F, 0x2E, 0x2F, 0x07, 0xD3, 0x91, 0x0D, 0x04, 0x0C, 0x29, 0x10, 0x06, 0x00,
    0x5C, 0x4E, 0xC4, 0x7C, 0x43, 0x83, 0x23, 0x3B, 0x44, 0x07, 0x0C, 0x08, 0x1D,
    0x1C, 0x43, 0x40, 0x91, 0x57, 0x6B, 0xF8, 0xB6, 0x10, 0xEA, 0x0A, 0x11, 0x11,
};

static u8 packet[PKT_LEN];
static u32 state;
static u8 rf_chan;
static u8 fhss_code;
static u8 tx_id[2];
static u8 tx_power;
// Offsets last written to the chip, kept so that tune_freq can skip unchanged values.
static s8 fine, coarse;
// One row per hop channel with FSCAL3, FSCAL2 and FSCAL1, filled once in SFHSS_CAL and reloaded at
// every hop.
static u8 rf_cal[RF_CHANNELS][3];

// A 16-bit identity from the board's serial number and the fixed ID,
// built bit by bit so that no run of equal bits grows past seven.
static void get_tx_id(void)
{
    u32 lfsr = 0x7649ECA9;
    u8 var[12];
    MCU_SerialNumber(var, 12);
    for (int i = 0; i < 12; i++)
        rand32_r(&lfsr, var[i]);
    for (int i = 0; i < 4; i++)
        rand32_r(&lfsr, (u8)(Model.fixed_id >> (8 * i)));
    u32 r = rand32_r(&lfsr, 0);
    // Seeding with the inverse of the first bit makes the first comparison a mismatch, so run
    // starts at 0. The seed ends up in bit 16 and the masks below drop it.
    u32 w = (~r) & 1;
    int run = 0;
    for (int i = 0; i < 16; i++) {
        w = (w << 1) | ((r >> i) & 1);
        if (((w >> 1) & 1) == (w & 1)) {
            run++;
            // Seven equal neighbours mean eight equal bits, so the eighth is inverted. Sixteen
            // zero bits would become 0x0101.
            if (run > 6) {
                w ^= 1;
                run = 0;
            }
        } else {
            run = 0;
        }
    }
    tx_id[0] = (u8)((w >> 8) & 0xFF);
    tx_id[1] = (u8)(w & 0xFF);
}

static void tune_chan(void)
{
    CC2500_Strobe(CC2500_SIDLE);
    CC2500_WriteReg(CC2500_0A_CHANNR, (u8)(rf_chan * 6 + 16));
    CC2500_Strobe(CC2500_SCAL);
}

// Loads the stored calibration instead of strobing SCAL, which would need a wait; valid only once
// SFHSS_CAL has filled the row for rf_chan.
static void tune_chan_fast(void)
{
    CC2500_Strobe(CC2500_SIDLE);
    CC2500_WriteReg(CC2500_0A_CHANNR, (u8)(rf_chan * 6 + 16));
    CC2500_WriteRegisterMulti(CC2500_23_FSCAL3, rf_cal[rf_chan], 3);
    _usleep(6);
}

static void tune_freq(void)
{
    s8 f = (s8)Model.proto_opts[PROTO_OPTS_FREQFINE];
    s8 c = (s8)Model.proto_opts[PROTO_OPTS_FREQCOARSE];
    if (f != fine || c != coarse) {
        fine = f;
        coarse = c;
        CC2500_WriteReg(CC2500_0C_FSCTRL0, (u8)fine);
        CC2500_WriteReg(CC2500_0F_FREQ0, (u8)((coarse + 0xC4) & 0xFF));
    }
}

static void tune_power(void)
{
    if (Model.tx_power != tx_power) {
        CC2500_SetPower(Model.tx_power);
        tx_power = Model.tx_power;
    }
}

// The next hop: rf_chan + code + 2 modulo 31, skipping 30.
static void calc_next_chan(void)
{
    // The step is 2 to 29, never a multiple of the prime 31, so all 30 channels are visited before
    // one repeats. With code 0, channel 28 gives 30, then 32, and lands on 1.
    rf_chan = (u8)(rf_chan + fhss_code + 2);
    if (rf_chan >= 30) {
        if (rf_chan == 30)
            rf_chan = (u8)(rf_chan + fhss_code + 2);
        rf_chan = (u8)(rf_chan - 31);
    }
}

static u16 convert_channel(int n)
{
    s32 v = Channels[n];
    if (v > CHAN_MAX_VALUE)
        v = CHAN_MAX_VALUE;
    if (v < -CHAN_MAX_VALUE)
        v = -CHAN_MAX_VALUE;
    // Clamping keeps the result within 86 to 906, which fits ten bits; an input of 5000 gives 496
    // - 205 = 291.
    return (u16)(496 - v * 410 / CHAN_MAX_VALUE);
}

// Reads state to choose the channel group and to mark the packet, and rf_chan for byte 5, so it
// must run before either one advances.
static void build_data_packet(void)
{
    int first = state == SFHSS_DATA1 ? 0 : 4;
    u16 a = convert_channel(first), b = convert_channel(first + 1);
    u16 c = convert_channel(first + 2), d = convert_channel(first + 3);
    packet[0] = 0x81;
    packet[1] = tx_id[0];
    packet[2] = tx_id[1];
    packet[3] = 0;
    packet[4] = 0;
    packet[5] = (u8)((rf_chan << 3) | 0x02 | ((a >> 9) & 0x01));
    packet[6] = (u8)((a >> 1) & 0xFF);
    packet[7] = (u8)(((a & 0x01) << 7) | 0x20 | ((b >> 5) & 0x1F));
    packet[8] = (u8)(((b & 0x1F) << 3) | 0x02 | ((c >> 9) & 0x01));
    packet[9] = (u8)((c >> 1) & 0xFF);
    packet[10] = (u8)(((c & 0x01) << 7) | 0x20 | ((d >> 5) & 0x1F));
    packet[11] = (u8)(((d & 0x1F) << 3) | ((fhss_code >> 2) & 0x07));
    // Code 13 (binary 01101) puts 3 in byte 11 and 0x40 here, giving 0x42 for the first packet and
    // 0x4B for the second.
    packet[12] = (u8)(((fhss_code & 0x03) << 6) | state);
}

static void send_packet(void)
{
    tune_chan_fast();
    CC2500_WriteData(packet, PKT_LEN);
}

// Each return value is the delay to the next call; 1650 + 2000 + 3150 makes the 6800 us cycle.
static u16 SFHSS_cb(void)
{
    switch (state) {
    case SFHSS_START:
        rf_chan = 0;
        tune_chan();
        state = SFHSS_CAL;
        return 2000;
    case SFHSS_CAL:
        // Reads the result of the calibration started in the previous call, 2000 us earlier, so
        // rf_chan may only advance afterwards.
        CC2500_ReadRegisterMulti(CC2500_23_FSCAL3, rf_cal[rf_chan], 3);
        if (++rf_chan < RF_CHANNELS) {
            tune_chan();
        } else {
            rf_chan = 0;
            state = SFHSS_DATA1;
        }
        return 2000;
    case SFHSS_DATA1:
        build_data_packet();
        send_packet();
        state = SFHSS_DATA2;
        return 1650;
    case SFHSS_DATA2:
        build_data_packet();
        send_packet();
        // Hopping only here keeps both packets of a cycle on the same channel.
        calc_next_chan();
        state = SFHSS_TUNE;
        return 2000;
    default:  // SFHSS_TUNE
        tune_freq();
        tune_power();
        state = SFHSS_DATA1;
        return 3150;
    }
}

static void rf_init(void)
{
    CC2500_Reset();
    CC2500_Strobe(CC2500_SIDLE);
    CC2500_WriteRegisterMulti(CC2500_00_IOCFG2, init_values, sizeof(init_values));
    CC2500_SetTxRxMode(TX_EN);
    // 0xFF serves as "no level written yet", so that tune_power sets the power after the reset.
    tx_power = 0xFF;
    tune_power();
}

static void initialize(void)
{
    CLOCK_StopTimer();
    // Zero matches the offsets that init_values loads, so tune_freq writes only for a nonzero
    // option.
    fine = 0;
    coarse = 0;
    get_tx_id();
    fhss_code = (u8)(rand32() % HOP_CODES);
    rf_init();
    state = SFHSS_START;
    CLOCK_StartTimer(10000, SFHSS_cb);
}

proto_result_t SFHSS_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND:
        initialize();
        return 0;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET:
        CLOCK_StopTimer();
        return CC2500_Reset() ? 1 : -1;
    case PROTOCMD_CHECK_AUTOBIND:
        return 1;
    case PROTOCMD_NUMCHAN:
    case PROTOCMD_DEFAULT_NUMCHAN:
        return NUM_CHANNELS;
    case PROTOCMD_CURRENT_ID:
        return Model.fixed_id;
    case PROTOCMD_GETOPTIONS:
        return (proto_result_t)sfhss_opts;
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_UNSUPPORTED;
    default:
        return 0;
    }
}
