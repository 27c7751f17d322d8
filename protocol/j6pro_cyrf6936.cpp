// J6Pro on the CYRF6936: eight channels (10 bits each) in one 16-byte packet,
// sent on four RF channels per 24550 us frame; binding is a handshake in
// which the receiver answers the transmitter's bind packet and the
// transmitter echoes the answer back six times.
//
// Packet layouts:
//   bind (9 bytes):  01 01 56 m0 m1 m2 m3 m4 m5  (m = manufacturing bytes,
//                    the first four XORed with the fixed ID when one is set)
//   reply (15 bytes, from the receiver): 03 x x m0..m5 ...; echoed with
//                    byte 0 = 05
//   data (16 bytes): AA, then for channels 1..12 the low 8 bits of
//                    v = value * 512 / 10000 + 512 (0..1023), 0xFF past the
//                    eighth channel; bytes 13..15 hold bits 9..8 of each
//                    value, two bits per channel, channel 1 in bits 1..0.
#include "protocol/interface.h"
#include "protocol/spi/cyrf6936.h"

enum {
    J6PRO_MAX_CHANNELS = 12,
    J6PRO_DEFAULT_CHANNELS = 6,
    J6PRO_SENT_CHANNELS = 8,
    PKT_LEN = 16,
    BIND_LEN = 9,
    REPLY_LEN = 15,
};

enum PktState {
    J6PRO_BIND = 0,
    J6PRO_BIND_01,
    J6PRO_BIND_03_START,
    J6PRO_BIND_03_CHECK,
    J6PRO_BIND_05_1,
    J6PRO_BIND_05_2,
    J6PRO_BIND_05_3,
    J6PRO_BIND_05_4,
    J6PRO_BIND_05_5,
    J6PRO_BIND_05_6,
    J6PRO_CHANSEL,
    J6PRO_CHAN_1,
    J6PRO_CHAN_2,
    J6PRO_CHAN_3,
    J6PRO_CHAN_4,
};

static const u8 bind_sop_code[8] = {0x62, 0xDF, 0xC1, 0x49, 0xDF, 0xB1, 0xC0, 0x49};
static const u8 data_code[16] = {0x02, 0xF9, 0x93, 0x97, 0x02, 0xFA, 0x5C, 0xE3,
                                 0x01, 0x2B, 0xF1, 0xDB, 0x01, 0x32, 0xBE, 0x6F};

// The first ten rows are the DEVO SOP codes; row 10 is J6Pro's own; rows
// 11..18 are rows 0..7 with their two 4-byte halves swapped.
struct SopTable {
    u8 row[19][8];
};
static constexpr SopTable make_sopcodes()
{
    SopTable t{{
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
        {0x82, 0xC7, 0x90, 0x36, 0x21, 0x03, 0xFF, 0x17},
    }};
    for (int r = 0; r < 8; r++)
        for (int i = 0; i < 8; i++)
            t.row[11 + r][i] = t.row[r][(i + 4) % 8];
    return t;
}
static constexpr SopTable sopcodes = make_sopcodes();
static_assert(sopcodes.row[11][0] == 0xE2 && sopcodes.row[18][7] == 0x74);

static u8 packet[PKT_LEN];
static u8 radio_ch[4];
static u8 num_channels;
static u8 cyrfmfg_id[6];
static enum PktState state;

static void cyrf_init(void)
{
    static const u8 regs[][2] = {
        {CYRF_28_CLK_EN, 0x02},         {CYRF_32_AUTO_CAL_TIME, 0x3C}, {CYRF_35_AUTOCAL_OFFSET, 0x14},
        {CYRF_1C_TX_OFFSET_MSB, 0x05},  {CYRF_1B_TX_OFFSET_LSB, 0x55}, {CYRF_06_RX_CFG, 0x4A},
        {CYRF_03_TX_CFG, 0x2F},         {CYRF_12_DATA64_THOLD, 0x0E},  {CYRF_10_FRAMING_CFG, 0xEE},
        {CYRF_1F_TX_OVERRIDE, 0x00},    {CYRF_1E_RX_OVERRIDE, 0x00},
    };
    for (unsigned i = 0; i < NUM_ELEMS(regs); i++)
        CYRF_WriteRegister(regs[i][0], regs[i][1]);
    CYRF_ConfigDataCode(data_code, 16);
    CYRF_WritePreamble(0x333302);
    CYRF_GetMfgData(cyrfmfg_id);
    if (Model.fixed_id) {
        for (int i = 0; i < 4; i++)
            cyrfmfg_id[i] ^= (u8)(Model.fixed_id >> (8 * i));
    }
}

static void build_bind_packet(void)
{
    packet[0] = 0x01;
    packet[1] = 0x01;
    packet[2] = 0x56;
    for (int i = 0; i < 6; i++)
        packet[3 + i] = cyrfmfg_id[i];
}

static void cyrf_bindinit(void)
{
    CYRF_SetPower(7);
    CYRF_ConfigSOPCode(bind_sop_code);
    CYRF_ConfigCRCSeed(0x0000);
    build_bind_packet();
}

static void cyrf_datainit(void)
{
    const u8 *m = cyrfmfg_id;
    u8 sop = (u8)((m[0] + m[1] + m[2] + m[3] - m[5]) & 0xFF) % 19;
    u8 hi = (u8)(m[2] + m[3] - m[4] + m[5]);
    u8 lo = (u8)(m[1] - m[4] + m[5]);
    CYRF_ConfigSOPCode(sopcodes.row[sop]);
    CYRF_ConfigCRCSeed((u16)((hi << 8) | lo));
}

static void build_data_packet(void)
{
    u32 upper = 0;
    packet[0] = 0xAA;
    for (int i = 0; i < 12; i++) {
        if (i >= num_channels) {
            packet[i + 1] = 0xFF;
            continue;
        }
        s32 v = (s32)((s64)Channels[i] * 512 / 10000) + 512;
        if (v < 0)
            v = 0;
        if (v > 1023)
            v = 1023;
        packet[i + 1] = (u8)(v & 0xFF);
        upper |= (u32)((v >> 8) & 0x03) << (2 * i);
    }
    packet[13] = (u8)(upper & 0xFF);
    packet[14] = (u8)((upper >> 8) & 0xFF);
    packet[15] = (u8)((upper >> 16) & 0xFF);
}

// A receiver's bind reply: a complete 15-byte reception whose first byte is
// 3 and which carries this transmitter's identity.
static int read_bind_reply(void)
{
    u8 irq = CYRF_ReadRegister(CYRF_07_RX_IRQ_STATUS);
    if ((irq & 0x1A) != 0x1A)
        return 0;
    if (CYRF_ReadRegister(CYRF_0A_RX_LENGTH) != REPLY_LEN)
        return 0;
    if (CYRF_ReadRegister(CYRF_09_RX_COUNT) != REPLY_LEN)
        return 0;
    CYRF_ReadDataPacketLen(packet, REPLY_LEN);
    if (packet[0] != 0x03)
        return 0;
    for (int i = 0; i < 6; i++)
        if (packet[3 + i] != cyrfmfg_id[i])
            return 0;
    return 1;
}

static u16 j6pro_cb(void)
{
    switch (state) {
    case J6PRO_BIND:
        cyrf_bindinit();
        state = J6PRO_BIND_01;
        [[fallthrough]];
    case J6PRO_BIND_01:
        // A rejected reply was read into the packet buffer: send the bind
        // packet, never what the receiver (or noise) left there.
        build_bind_packet();
        CYRF_ConfigRFChannel(0x52);
        CYRF_SetTxRxMode(TX_EN);
        CYRF_WriteDataPacketLen(packet, BIND_LEN);
        state = J6PRO_BIND_03_START;
        return 3000;
    case J6PRO_BIND_03_START:
        for (int i = 0; i < 21; i++)
            if (CYRF_ReadRegister(CYRF_04_TX_IRQ_STATUS) & 0x06)
                break;
        CYRF_ConfigRFChannel(0x53);
        CYRF_SetTxRxMode(RX_EN);
        CYRF_WriteRegister(CYRF_05_RX_CTRL, 0x80);
        state = J6PRO_BIND_03_CHECK;
        return 30000;
    case J6PRO_BIND_03_CHECK:
        if (read_bind_reply()) {
            packet[0] = 0x05;
            CYRF_ConfigRFChannel(0x54);
            CYRF_SetTxRxMode(TX_EN);
            state = J6PRO_BIND_05_1;
            return 2000;
        }
        state = J6PRO_BIND_01;
        return 500;
    case J6PRO_BIND_05_1:
    case J6PRO_BIND_05_2:
    case J6PRO_BIND_05_3:
    case J6PRO_BIND_05_4:
    case J6PRO_BIND_05_5:
    case J6PRO_BIND_05_6:
        CYRF_WriteDataPacketLen(packet, REPLY_LEN);
        state = (enum PktState)(state + 1);
        return 4600;
    case J6PRO_CHANSEL:
        PROTOCOL_SetBindState(0);
        CYRF_FindBestChannels(radio_ch, 3, 5, 8, 77);
        radio_ch[3] = radio_ch[0];
        cyrf_datainit();
        state = J6PRO_CHAN_1;
        [[fallthrough]];
    case J6PRO_CHAN_1:
    case J6PRO_CHAN_2:
    case J6PRO_CHAN_3:
    case J6PRO_CHAN_4:
        if (state == J6PRO_CHAN_1) {
            CYRF_SetPower(Model.tx_power);
            build_data_packet();
        }
        CYRF_ConfigRFChannel(radio_ch[state - J6PRO_CHAN_1]);
        CYRF_SetTxRxMode(TX_EN);
        CYRF_WriteDataPacket(packet);
        if (state == J6PRO_CHAN_4) {
            state = J6PRO_CHAN_1;
            return 13900;
        }
        state = (enum PktState)(state + 1);
        return 3550;
    }
    return 3550;
}

static void initialize(int bind)
{
    CLOCK_StopTimer();
    CYRF_Reset();
    cyrf_init();
    num_channels = J6PRO_SENT_CHANNELS;
    if (bind) {
        state = J6PRO_BIND;
        PROTOCOL_SetBindState(0xFFFFFFFF);
    } else {
        state = J6PRO_CHANSEL;
    }
    CLOCK_StartTimer(2400, j6pro_cb);
}

proto_result_t J6PRO_Cmds(enum ProtoCmds cmd)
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
        return CYRF_Reset() ? 1 : -1;
    case PROTOCMD_CHECK_AUTOBIND:
        return 0;
    case PROTOCMD_NUMCHAN:
        return J6PRO_MAX_CHANNELS;
    case PROTOCMD_DEFAULT_NUMCHAN:
        return J6PRO_DEFAULT_CHANNELS;
    case PROTOCMD_CURRENT_ID:
        return 0;
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_UNSUPPORTED;
    default:
        return 0;
    }
}
