// RF test: a continuous test transmission on one chosen chip, with the
// chosen power, RF channel and packet rate. The 16-byte packet counts the
// transmissions in byte 0; the other bytes stay 0.
#include "protocol/interface.h"
#include "protocol/spi/a7105.h"
#include "protocol/spi/cc2500.h"
#include "protocol/spi/cyrf6936.h"
#include "protocol/spi/nrf24l01.h"

enum { TESTRF_RF = 0, TESTRF_POWER = 1, TESTRF_RFCHAN = 2, TESTRF_RFRATE = 3 };
enum {
    TESTRF_PKT_LEN = 16,
    TESTRF_MAX_CHANNELS = 12,
    TESTRF_DEFAULT_CHANNELS = 6,
    TESTRF_START = 20000,
    A7105_CALIB_MS = 500,
};

static unsigned char packet[TESTRF_PKT_LEN];

// A numeric option held to its table range: the rate must keep the
// callback's return value (ms x 1000 us) within 16 bits.
static int opt(int idx, int min, int max)
{
    int v = Model.proto_opts[idx];
    return v < min ? min : v > max ? max : v;
}
// The chosen chip (a module number); any other value transmits nothing.
static int radio(void) { return Model.proto_opts[TESTRF_RF]; }
static u8 power(void) { return (u8)opt(TESTRF_POWER, 0, 7); }
static u8 rf_channel(void) { return (u8)opt(TESTRF_RFCHAN, 1, 85); }
static int rate_ms(void) { return opt(TESTRF_RFRATE, 5, 50); }

static int enabled(int module)
{
    return module >= CYRF6936 && module <= NRF24L01 && Transmitter.module_enable[module].port != 0;
}

static void init_cyrf(void)
{
    static const u8 regs[][2] = {
        {0x1D, 0x38}, {0x03, 0x08}, {0x06, 0x4A}, {0x0B, 0x00}, {0x10, 0xA4}, {0x11, 0x05}, {0x12, 0x0E},
        {0x1B, 0x55}, {0x1C, 0x05}, {0x32, 0x3C}, {0x35, 0x14}, {0x39, 0x01}, {0x1E, 0x10}, {0x1F, 0x00},
        {0x01, 0x10}, {0x0F, 0x10}, {0x27, 0x02}, {0x28, 0x02}, {0x0F, 0x28},
    };
    static const u8 sopcode[8] = {0x3C, 0x37, 0xCC, 0x91, 0xE2, 0xF8, 0xCC, 0x91};
    for (auto &r : regs)
        CYRF_WriteRegister(r[0], r[1]);
    CYRF_ConfigRFChannel(rf_channel());
    CYRF_ConfigCRCSeed(0);
    CYRF_ConfigSOPCode(sopcode);
    CYRF_SetTxRxMode(TX_EN);
}

// Waits for the A7105's calibration register to read 0: below 500 ms of the
// clock and below as many polls (the clock may stand still while this runs
// outside the tick). 1 when it did.
static int a7105_calibrated(void)
{
    u32 start = CLOCK_getms();
    for (int polls = 0; polls < A7105_CALIB_MS; polls++) {
        if (!A7105_ReadReg(A7105_02_CALC))
            return 1;
        if (CLOCK_getms() - start >= A7105_CALIB_MS)
            return 0;
        _usleep(1000);
    }
    return 0;
}

static void init_a7105(void)
{
    // The Flysky register set (register i gets entry i; 0xFF: not written).
    static const u8 regs[51] = {
        0xFF, 0x42, 0x00, 0x14, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x01, 0x21,
        0x05, 0x00, 0x50, 0x9E, 0x4B, 0x00, 0x02, 0x16, 0x2B, 0x12, 0x00, 0x62, 0x80,
        0x80, 0x00, 0x0A, 0x32, 0xC3, 0x0F, 0x13, 0xC3, 0x00, 0xFF, 0x00, 0x00, 0x3B,
        0x00, 0x17, 0x47, 0x80, 0x03, 0x01, 0x45, 0x18, 0x00, 0x01, 0x0F, 0xFF,
    };
    A7105_WriteID(0x5475C52A);
    for (u8 i = 0; i < NUM_ELEMS(regs); i++)
        if (regs[i] != 0xFF)
            A7105_WriteReg(i, regs[i]);
    A7105_Strobe(A7105_STANDBY);
    // IF calibration, then the VCO at both ends of the band. A failed step
    // ends the set-up; the test transmission starts all the same.
    A7105_WriteReg(A7105_02_CALC, 0x01);
    if (!a7105_calibrated() || (A7105_ReadReg(A7105_22_IF_CALIB_I) & 0x10))
        return;
    A7105_WriteReg(A7105_24_VCO_CURCAL, 0x13);
    A7105_WriteReg(A7105_26_VCO_SBCAL_II, 0x3B);
    A7105_WriteReg(A7105_0F_PLL_I, 0x00);
    A7105_WriteReg(A7105_02_CALC, 0x02);
    if (!a7105_calibrated() || (A7105_ReadReg(A7105_25_VCO_SBCAL_I) & 0x08))
        return;
    A7105_WriteReg(A7105_0F_PLL_I, 0xA0);
    A7105_WriteReg(A7105_02_CALC, 0x02);
    if (!a7105_calibrated() || (A7105_ReadReg(A7105_25_VCO_SBCAL_I) & 0x08))
        return;
    A7105_WriteReg(A7105_25_VCO_SBCAL_I, 0x08);
    A7105_SetTxRxMode(TX_EN);
    A7105_Strobe(A7105_STANDBY);
}

static void init_cc2500(void)
{
    static const u8 regs[][2] = {
        {0x16, 0x07}, {0x17, 0x30}, {0x1E, 0x87}, {0x1F, 0x6B}, {0x20, 0xF8}, {0x2A, 0x7F}, {0x2B, 0x3F},
        {0x0B, 0x09}, {0x0C, 0x00}, {0x0D, 0x5D}, {0x0E, 0x93}, {0x0F, 0xB1}, {0x10, 0x2D}, {0x11, 0x20},
        {0x12, 0x73}, {0x13, 0x22}, {0x14, 0xF8}, {0x0A, 0xCD}, {0x15, 0x50}, {0x21, 0xB6}, {0x22, 0x10},
        {0x18, 0x18}, {0x19, 0x1D}, {0x1A, 0x1C}, {0x1B, 0xC7}, {0x1C, 0x00}, {0x1D, 0xB2}, {0x23, 0xEA},
        {0x24, 0x0A}, {0x25, 0x00}, {0x26, 0x11}, {0x29, 0x59}, {0x2C, 0x88}, {0x2D, 0x31}, {0x2E, 0x0B},
        {0x07, 0x05}, {0x08, 0x05}, {0x09, 0x43}, {0x06, 0xFF}, {0x04, 0x13}, {0x05, 0x18},
    };
    for (auto &r : regs)
        CC2500_WriteReg(r[0], r[1]);
    CC2500_WriteReg(CC2500_0A_CHANNR, rf_channel());
    CC2500_SetTxRxMode(TX_EN);
    CC2500_SetPower(power());
    CC2500_Strobe(CC2500_SFTX);
    CC2500_Strobe(CC2500_SFRX);
    CC2500_Strobe(0x32);
    CC2500_Strobe(CC2500_SIDLE);
}

static void init_nrf(void)
{
    static const u8 regs[][2] = {
        {0x00, 0x0A}, {0x01, 0x3F}, {0x02, 0x3F}, {0x03, 0x03}, {0x04, 0x1A}, {0x07, 0x70},
        {0x0C, 0xC3}, {0x0D, 0xC4}, {0x0E, 0xC5}, {0x0F, 0xC6}, {0x11, 0x10}, {0x12, 0x10},
        {0x13, 0x10}, {0x14, 0x10}, {0x15, 0x10}, {0x16, 0x10}, {0x17, 0x00}, {0x1C, 0x3F},
    };
    NRF24L01_Initialize();
    for (auto &r : regs)
        NRF24L01_WriteReg(r[0], r[1]);
    NRF24L01_SetBitrate(NRF24L01_BR_1M);
    NRF24L01_ReadReg(NRF24L01_1D_FEATURE);
    NRF24L01_Activate(NRF24L01_ACTIVATE_FEATURES);
    NRF24L01_ReadReg(NRF24L01_1D_FEATURE);
    NRF24L01_WriteReg(NRF24L01_1C_DYNPD, 0x3F);
    NRF24L01_WriteReg(NRF24L01_1D_FEATURE, 0x07);
    NRF24L01_ProbeBK2421(BK2421_BANK1_CX10, nullptr);  // quietly
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, rf_channel());
    NRF24L01_SetPower(power());
    NRF24L01_SetTxRxMode(TX_EN);
}

static void deinit(void)
{
    CLOCK_StopTimer();
    if (enabled(CYRF6936))
        CYRF_Reset();
    if (enabled(NRF24L01))
        NRF24L01_Reset();
    if (enabled(A7105))
        A7105_Reset();
    if (enabled(CC2500))
        CC2500_Reset();
}

static u16 testrf_cb(void)
{
    packet[0]++;
    int r = radio();
    if (packet[0] == 1) {  // the first packet, then every 256th
        switch (r) {
        case CYRF6936: CYRF_SetPower(power()); break;
        case A7105: A7105_SetPower(power()); break;
        case CC2500: CC2500_SetPower(power()); break;
        case NRF24L01: NRF24L01_SetPower(power()); break;
        }
    }
    switch (r) {
    case CYRF6936:
        CYRF_WriteDataPacketLen(packet, TESTRF_PKT_LEN);
        break;
    case A7105:
        A7105_WriteData(packet, TESTRF_PKT_LEN, rf_channel());
        break;
    case CC2500:
        CC2500_WriteData(packet, TESTRF_PKT_LEN);
        break;
    case NRF24L01:
        NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x30);  // clear TX_DS, MAX_RT
        NRF24L01_FlushTx();
        NRF24L01_WritePayload(packet, TESTRF_PKT_LEN);
        break;
    }
    return (u16)(rate_ms() * 1000);
}

static void initialize(void)
{
    deinit();
    int r = radio();
    if (!enabled(r))
        return;
    tfp_printf("TestRF: Proto: %d\n", r);
    // Counting starts afresh, so the first packet after every (re)start
    // applies the power chosen now.
    memset(packet, 0, sizeof(packet));
    switch (r) {
    case CYRF6936: init_cyrf(); break;
    case A7105: init_a7105(); break;
    case CC2500: init_cc2500(); break;
    case NRF24L01: init_nrf(); break;
    default: return;
    }
    CLOCK_StartTimer(TESTRF_START, testrf_cb);
}

proto_result_t TESTRF_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND:
    case PROTOCMD_SETOPTIONS:
        initialize();
        return 0;
    case PROTOCMD_DEINIT:
        deinit();
        return 0;
    case PROTOCMD_CHECK_AUTOBIND:
        return 1;
    case PROTOCMD_NUMCHAN:
        return TESTRF_MAX_CHANNELS;
    case PROTOCMD_DEFAULT_NUMCHAN:
        return TESTRF_DEFAULT_CHANNELS;
    case PROTOCMD_GETOPTIONS:
        return (proto_result_t)testrf_opts;
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_UNSUPPORTED;
    default:
        return 0;
    }
}
