// Skyartec on the CC2500: seven channels in a 20-byte packet; a cycle of
// six 3000 us slots (36 ms) sends six packets, the first of them a bind
// packet during the first 10000 cycles after every start. No bind box.
//
// Bind packet (12 bytes): 0B 7D 01 01, id (4 bytes, most significant first),
// 00 00, id bits 23..16, XOR of bytes 3..10; sent with SYNC1, SYNC0, ADDR
// and CHANNR all 0x7D.
// Data packet (20 bytes): 13, id bits 23..16, 01, then channels 1..7 as
// v = value x 640 / 10000 + 640 (0..1280), high byte first; 17 = XOR of bytes
// 3..16, 18 = XOR of bytes 3..14, 19 = sum of bytes 3, 5, 7, 9, 11, 13; sent
// with SYNC1 = id bits 7..0, SYNC0 = bits 15..8, ADDR = bits 23..16 and
// CHANNR = bits 31..24.
#include "protocol/interface.h"
#include "protocol/spi/cc2500.h"

enum {
    SKYARTEC_PKT1 = 0,
    SKYARTEC_SLEEP1,
    SKYARTEC_PKT2,
    SKYARTEC_SLEEP2,
    SKYARTEC_PKT3,
    SKYARTEC_SLEEP3,
    SKYARTEC_PKT4,
    SKYARTEC_SLEEP4,
    SKYARTEC_PKT5,
    SKYARTEC_SLEEP5,
    SKYARTEC_PKT6,
    SKYARTEC_LAST,
};

enum { NUM_CHANNELS = 7, BIND_COUNT = 10000 };

static u8 packet[20];
static u32 state;
static u32 fixed_id;
static u32 bind_count;

static void skyartec_init(void)
{
    static const u8 regs[][2] = {
        {0x16, 0x07}, {0x17, 0x30}, {0x1E, 0x87}, {0x1F, 0x6B}, {0x20, 0xF8}, {0x2A, 0x7F},
        {0x2B, 0x3F}, {0x0B, 0x09}, {0x0C, 0x00}, {0x0D, 0x5D}, {0x0E, 0x93}, {0x0F, 0xB1},
        {0x10, 0x2D}, {0x11, 0x20}, {0x12, 0x73}, {0x13, 0x22}, {0x14, 0xF8}, {0x0A, 0xCD},
        {0x15, 0x50}, {0x21, 0xB6}, {0x22, 0x10}, {0x18, 0x18}, {0x19, 0x1D}, {0x1A, 0x1C},
        {0x1B, 0xC7}, {0x1C, 0x00}, {0x1D, 0xB2}, {0x23, 0xEA}, {0x24, 0x0A}, {0x25, 0x00},
        {0x26, 0x11}, {0x29, 0x59}, {0x2C, 0x88}, {0x2D, 0x31}, {0x2E, 0x0B}, {0x07, 0x05},
        {0x08, 0x05}, {0x09, 0x43}, {0x06, 0xFF}, {0x04, 0x13}, {0x05, 0x18},
    };
    CC2500_Reset();
    for (unsigned i = 0; i < NUM_ELEMS(regs); i++)
        CC2500_WriteReg(regs[i][0], regs[i][1]);
    CC2500_SetTxRxMode(TX_EN);
    CC2500_SetPower(Model.tx_power);
    CC2500_Strobe(CC2500_SFTX);
    CC2500_Strobe(CC2500_SFRX);
    CC2500_Strobe(CC2500_SXOFF);  // 0x32
    CC2500_Strobe(CC2500_SIDLE);
}

static void add_pkt_suffix(void)
{
    u8 xor1 = 0, xor2 = 0, sum = 0;
    for (int i = 3; i <= 16; i++)
        xor1 ^= packet[i];
    for (int i = 3; i <= 14; i++)
        xor2 ^= packet[i];
    for (int i = 3; i <= 13; i += 2)
        sum = (u8)(sum + packet[i]);
    packet[17] = xor1;
    packet[18] = xor2;
    packet[19] = sum;
}

static void send_data_packet(void)
{
    packet[0] = 0x13;
    packet[1] = (u8)((fixed_id >> 16) & 0xFF);
    packet[2] = 0x01;
    for (int i = 0; i < NUM_CHANNELS; i++) {
        s32 v = (s32)((s64)Channels[i] * 640 / CHAN_MAX_VALUE) + 640;
        if (v < 0)
            v = 0;
        if (v > 1280)
            v = 1280;
        packet[3 + 2 * i] = (u8)(v >> 8);
        packet[4 + 2 * i] = (u8)(v & 0xFF);
    }
    add_pkt_suffix();
    CC2500_WriteReg(CC2500_04_SYNC1, (u8)(fixed_id & 0xFF));
    CC2500_WriteReg(CC2500_05_SYNC0, (u8)((fixed_id >> 8) & 0xFF));
    CC2500_WriteReg(CC2500_09_ADDR, (u8)((fixed_id >> 16) & 0xFF));
    CC2500_WriteReg(CC2500_0A_CHANNR, (u8)((fixed_id >> 24) & 0xFF));
    CC2500_WriteData(packet, 20);
}

static void send_bind_packet(void)
{
    packet[0] = 0x0B;
    packet[1] = 0x7D;
    packet[2] = 0x01;
    packet[3] = 0x01;
    packet[4] = (u8)((fixed_id >> 24) & 0xFF);
    packet[5] = (u8)((fixed_id >> 16) & 0xFF);
    packet[6] = (u8)((fixed_id >> 8) & 0xFF);
    packet[7] = (u8)(fixed_id & 0xFF);
    packet[8] = 0x00;
    packet[9] = 0x00;
    packet[10] = (u8)((fixed_id >> 16) & 0xFF);
    u8 x = 0;
    for (int i = 3; i <= 10; i++)
        x ^= packet[i];
    packet[11] = x;
    CC2500_WriteReg(CC2500_04_SYNC1, 0x7D);
    CC2500_WriteReg(CC2500_05_SYNC0, 0x7D);
    CC2500_WriteReg(CC2500_09_ADDR, 0x7D);
    CC2500_WriteReg(CC2500_0A_CHANNR, 0x7D);
    CC2500_WriteData(packet, 12);
}

static u16 skyartec_cb(void)
{
    if ((state & 1) == 0) {
        if (state == SKYARTEC_PKT1 && bind_count) {
            send_bind_packet();
            bind_count--;
            if (bind_count == 0)
                tfp_printf("Done binding\n");
        } else {
            send_data_packet();
        }
        state++;
    } else {
        CC2500_Strobe(CC2500_SIDLE);
        if (state == SKYARTEC_LAST) {
            CC2500_SetPower(Model.tx_power);
            state = SKYARTEC_PKT1;
        } else {
            state++;
        }
    }
    return 3000;
}

static void initialize(void)
{
    CLOCK_StopTimer();
    skyartec_init();
    if (Model.fixed_id) {
        u32 f = Model.fixed_id;
        fixed_id = 0xB2C54A2F ^ (f + (f << 16));
    } else {
        u32 p = CC2500_ReadReg(0xF0);
        u32 v = CC2500_ReadReg(0xF1);
        fixed_id = 0xB2C54A2F ^ (p << 24) ^ (v << 16) ^ (((v << 4) | (p >> 4)) << 8) ^
                   (((p << 4) | (v >> 4)) << 8);
    }
    // No byte of the identity may be zero: each zero byte marks the low byte.
    u32 low = 0;
    if (!(fixed_id & 0xFF000000))
        low |= 0xB2;
    if (!(fixed_id & 0x00FF0000))
        low |= 0xC5;
    if (!(fixed_id & 0x0000FF00))
        low |= 0x4A;
    if (!(fixed_id & 0x000000FF))
        low |= 0x2F;
    fixed_id |= low;
    bind_count = BIND_COUNT;
    state = SKYARTEC_PKT1;
    CLOCK_StartTimer(10000, skyartec_cb);
}

proto_result_t SKYARTEC_Cmds(enum ProtoCmds cmd)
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
