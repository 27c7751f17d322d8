// Joysway on the A7105: four channels in a 16-byte packet every 6000 us, in
// an endless cycle of 254 packets. The first two packets of each cycle go
// out on the fixed bind ID 0x5475C52A (the first on RF channel 10 with the
// marks DD / 30), the rest on the transmitter's own ID, alternating channel
// 0x30 with a channel that rotates through 0x30..0x44.
//
// Packet: 0 DD (cycle start) or FF; 1-4 the ID, most significant first; 5
// 00; 6, 7, 10, 11 channels 1-4 as value x 102 / 10000 + 102 (0..255; 100
// for a channel the model does not send); 8, 9, 12, 13 100; 14 30 (cycle
// start) or AA; 15 the 8-bit sum of bytes 0-14.
#include "protocol/a7105_common.h"
#include "protocol/nrf24l01_common.h"  // the identity LFSR the toy protocols share

enum {
    PKT_LEN = 16,
    NUM_CHANNELS = 4,
    CYCLE = 254,
    PERIOD_US = 6000,
    START_DELAY_US = 2400,
    FIRST_CH = 0x30,
    END_CH = 0x45,
    CYCLE_START_CH = 10,
};

static const u8 A7105_regs[51] = {
    0x00, 0x62, 0xFF, 0x0F, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x05, 0x00, 0x01, 0x00,
    0xF5, 0x00, 0x15, 0x9E, 0x4B, 0x00, 0x03, 0x56, 0x2B, 0x12, 0x4A, 0x02, 0x80,
    0x80, 0x00, 0x0E, 0x91, 0x03, 0x0F, 0x16, 0x2A, 0x00, 0xFF, 0xFF, 0xFF, 0x3A,
    0x06, 0x1F, 0x47, 0x80, 0x01, 0x05, 0x45, 0x18, 0x00, 0x01, 0x0F, 0x00,
};

// Packet byte of channels 1..4.
static const u8 chmap[NUM_CHANNELS] = {6, 7, 10, 11};

static u32 id;
static u8 packet[PKT_LEN];
static u8 counter;
static u8 next_ch;

// IF calibration on the ID last written: PLL, CALC = 1 and wait, standby,
// the fail flag, then the VCO current and bank settings.
static int calibrate(void)
{
    A7105_Strobe(A7105_PLL);
    A7105_WriteReg(A7105_02_CALC, 0x01);
    A7105_ReadReg(A7105_02_CALC);
    int took = A7105PROTO_WaitCalc();
    if (took < 0 || took >= A7105_CAL_LIMIT_MS)
        return 0;
    A7105_Strobe(A7105_STANDBY);
    if (A7105_ReadReg(A7105_22_IF_CALIB_I) & 0x10)
        return 0;
    A7105_WriteReg(A7105_24_VCO_CURCAL, 0x13);
    A7105_WriteReg(A7105_25_VCO_SBCAL_I, 0x09);
    return 1;
}

static int joysway_init(void)
{
    counter = 0;
    next_ch = FIRST_CH;
    A7105PROTO_WriteRegs(A7105_regs, sizeof(A7105_regs));
    A7105_WriteID(A7105_FLYSKY_ID);
    if (!calibrate())
        return 0;
    A7105_WriteID(id);
    if (!calibrate())
        return 0;
    A7105_SetTxRxMode(TX_EN);
    A7105_SetPower(Model.tx_power);
    A7105_Strobe(A7105_STANDBY);
    return 1;
}

static void build_packet(void)
{
    packet[0] = counter == 0 ? 0xDD : 0xFF;
    packet[1] = (u8)(id >> 24);
    packet[2] = (u8)(id >> 16);
    packet[3] = (u8)(id >> 8);
    packet[4] = (u8)id;
    packet[5] = 0;
    for (int i = 0; i < NUM_CHANNELS; i++) {
        s32 v = 100;
        if (i < Model.num_channels) {
            v = (s32)((s64)Channels[i] * 102 / CHAN_MAX_VALUE) + 102;
            if (v < 0)
                v = 0;
            if (v > 255)
                v = 255;
        }
        packet[chmap[i]] = (u8)v;
    }
    packet[8] = packet[9] = packet[12] = packet[13] = 100;
    packet[14] = counter == 0 ? 0x30 : 0xAA;
    u8 sum = 0;
    for (int i = 0; i < PKT_LEN - 1; i++)
        sum = (u8)(sum + packet[i]);
    packet[15] = sum;
}

static u16 joysway_cb(void)
{
    u8 ch;
    if (counter == CYCLE) {
        counter = 0;
        A7105_WriteID(A7105_FLYSKY_ID);
        ch = CYCLE_START_CH;
    } else if (counter == 2) {
        A7105_WriteID(id);
        ch = FIRST_CH;
    } else {
        ch = (counter & 1) ? (u8)FIRST_CH : next_ch;
    }
    if (!(counter & 1)) {
        next_ch++;
        if (next_ch == END_CH)
            next_ch = FIRST_CH;
    }
    build_packet();
    A7105_Strobe(A7105_STANDBY);
    A7105_WriteData(packet, PKT_LEN, ch);
    counter++;
    return PERIOD_US;
}

static void initialize(void)
{
    CLOCK_StopTimer();
    id = (NRFPROTO_IdentitySeed() >> 8) | 0xF8000000;
    if (!A7105PROTO_Start(joysway_init, "Joysway"))
        return;
    CLOCK_StartTimer(START_DELAY_US, joysway_cb);
}

proto_result_t JOYSWAY_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND:
        initialize();
        return 0;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET:
        CLOCK_StopTimer();
        return A7105_Reset() ? 1 : -1;
    case PROTOCMD_CHECK_AUTOBIND:
        return 1;
    case PROTOCMD_NUMCHAN:
    case PROTOCMD_DEFAULT_NUMCHAN:
        return NUM_CHANNELS;
    case PROTOCMD_CURRENT_ID:
        return Model.fixed_id;
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_UNSUPPORTED;
    default:
        return 0;
    }
}
