// Flysky on the A7105: one-way, eight channels in a 21-byte packet every
// 1510 us (3984 us for CX20), hopping over 16 RF channels picked by the
// transmitter ID, with extension bytes for several WLToys models.
//
// Packet (21 bytes): 0 AA (bind) or 55 (data); 1-4 the ID, least
// significant byte first; 5-20 eight 16-bit little-endian slots: slot i is
// Channels[i] x 497 / 10000 + 1497 (0 at the least) when i <= the model's
// channel count, else 0 (so one slot past a count below eight carries its
// channel too); CX20 sends slot 1 as 3000 - value. The WLToys extensions
// then set bits in, or overwrite, bytes 10-20 (see build_packet).
//
// Automatic ID: without a fixed ID the ID is the CRC-32 of the Model record
// plus that of the Transmitter record, modulo 999999. It therefore follows
// every byte of both records as this build lays them out in memory: the
// same settings give the same ID on every start of the same build, but any
// changed setting, and a build whose records are laid out differently, give
// another one (a model without a fixed ID binds at every start anyway). A
// fixed ID is the portable choice.
#include "protocol/a7105_common.h"

enum {
    PKT_LEN = 21,
    NUM_SLOTS = 8,
    MAX_CHANNELS = 12,
    DEFAULT_CHANNELS = 8,
    BIND_PACKETS = 3,
    PERIOD_US = 1510,
    PERIOD_CX20_US = 3984,
    BIND_CHANNEL = 1,
    START_DELAY_US = 2400,
};

enum { PROTOOPTS_WLTOYS = 0 };
enum { WLTOYS_EXT_OFF = 0, WLTOYS_EXT_V9X9, WLTOYS_EXT_V6X6, WLTOYS_EXT_V912, WLTOYS_EXT_CX20 };

static const u8 A7105_regs[51] = {
    0xFF, 0x42, 0x00, 0x14, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x01, 0x21,
    0x05, 0x00, 0x50, 0x9E, 0x4B, 0x00, 0x02, 0x16, 0x2B, 0x12, 0x00, 0x62, 0x80,
    0x80, 0x00, 0x0A, 0x32, 0xC3, 0x0F, 0x13, 0xC3, 0x00, 0xFF, 0x00, 0x00, 0x3B,
    0x00, 0x17, 0x47, 0x80, 0x03, 0x01, 0x45, 0x18, 0x00, 0x01, 0x0F, 0xFF,
};

// Hop rows, chosen by ID bits 3..1; each byte gives four hop channels.
static const u8 tx_channels[8][4] = {
    {0x12, 0x34, 0x56, 0x78}, {0x18, 0x27, 0x36, 0x45}, {0x41, 0x82, 0x36, 0x57},
    {0x84, 0x13, 0x65, 0x72}, {0x87, 0x64, 0x15, 0x32}, {0x76, 0x84, 0x13, 0x52},
    {0x71, 0x62, 0x84, 0x35}, {0x71, 0x86, 0x43, 0x52},
};

static const u8 V912_X17_SEQ[10] = {0x14, 0x31, 0x40, 0x49, 0x49, 0x49, 0x49, 0x49, 0x49, 0x49};

static u32 id;
static u8 packet[PKT_LEN];
static u8 counter;  // bind packets left
static u16 packet_period;
static u8 hopping_frequency[16];
static u8 hopping_frequency_no;
static u8 tx_power;
static u8 v912_seq;

static int ext(void) { return Model.proto_opts[PROTOOPTS_WLTOYS]; }

static int flysky_init(void)
{
    A7105_WriteID(A7105_FLYSKY_ID);
    u8 regs[sizeof(A7105_regs)];
    memcpy(regs, A7105_regs, sizeof(regs));
    if (ext() == WLTOYS_EXT_CX20) {
        regs[A7105_0E_DATA_RATE] = 0x01;
        regs[A7105_1F_CODE_I] = 0x1F;
        regs[A7105_20_CODE_II] = 0x1E;
    }
    A7105PROTO_WriteRegs(regs, sizeof(regs));
    A7105_Strobe(A7105_STANDBY);
    if (!A7105PROTO_CalibrateAll(1, 1))
        return 0;
    A7105_WriteReg(A7105_25_VCO_SBCAL_I, 0x08);
    A7105_SetTxRxMode(TX_EN);
    A7105_SetPower(Model.tx_power);
    A7105_Strobe(A7105_STANDBY);
    return 1;
}

// A channel the model sends (index within its count and the packet), 0
// otherwise.
static s32 aux(int ch) { return A7105PROTO_Channel(ch, MAX_CHANNELS); }

static void put_slot(int i, u16 v)
{
    packet[5 + 2 * i] = (u8)(v & 0xFF);
    packet[6 + 2 * i] = (u8)(v >> 8);
}

static void build_packet(int bind)
{
    packet[0] = bind ? 0xAA : 0x55;
    packet[1] = (u8)(id & 0xFF);
    packet[2] = (u8)((id >> 8) & 0xFF);
    packet[3] = (u8)((id >> 16) & 0xFF);
    packet[4] = (u8)((id >> 24) & 0xFF);
    // Slot i carries Channels[i] for i <= num_channels: every slot of the
    // packet, never more.
    for (int i = 0; i < NUM_SLOTS; i++) {
        u16 v = 0;
        if (i <= Model.num_channels) {
            s64 x = (s64)Channels[i] * 497 / CHAN_MAX_VALUE + 1497;
            if (x < 0)
                x = 0;
            if (x > 0xFFFF)
                x = 0xFFFF;
            v = (u16)x;
            if (i == 1 && ext() == WLTOYS_EXT_CX20)
                v = (u16)(3000 - v);
        }
        put_slot(i, v);
    }
    switch (ext()) {
    case WLTOYS_EXT_V9X9:
        if (aux(4) > 0)
            packet[12] |= 0x20;
        if (aux(5) > 0)
            packet[10] |= 0x40;
        if (aux(6) > 0)
            packet[10] |= 0x80;
        if (aux(7) > 0)
            packet[12] |= 0x10;
        break;
    case WLTOYS_EXT_V6X6: {
        packet[13] = aux(8) > 0 ? 0x83 : 0x03;
        static const u8 flag[8] = {0x40, 0x80, 0x10, 0x01, 0x20, 0x08, 0x04, 0x02};
        u8 f = 0;
        for (int i = 0; i < 8; i++)
            if (aux(4 + i) > 0)
                f |= flag[i];
        packet[14] = f;
        static const u8 tail[6] = {0x10, 0x10, 0xAA, 0xAA, 0x60, 0x02};
        memcpy(&packet[15], tail, sizeof(tail));
        break;
    }
    case WLTOYS_EXT_V912:
        packet[12] |= 0x20;
        packet[13] = 0;
        packet[14] = (u8)((aux(4) > 0 ? 0x80 : 0) | (aux(5) > 0 ? 0x40 : 0));
        packet[15] = 0x27;
        packet[16] = 0x03;
        packet[17] = V912_X17_SEQ[v912_seq];
        packet[18] = v912_seq == 0 ? 2 : 0;
        packet[19] = 0;
        packet[20] = 0;
        v912_seq = (u8)((v912_seq + 1) % NUM_ELEMS(V912_X17_SEQ));
        break;
    case WLTOYS_EXT_CX20:
        packet[19] = 0;
        packet[20] = (u8)((hopping_frequency_no << 4) | 0x0A);
        break;
    default:
        break;
    }
}

static u16 flysky_cb(void)
{
    if (counter) {
        build_packet(1);
        A7105_WriteData(packet, PKT_LEN, BIND_CHANNEL);
        counter--;
        if (!counter)
            PROTOCOL_SetBindState(0);
    } else {
        build_packet(0);
        A7105_WriteData(packet, PKT_LEN, hopping_frequency[hopping_frequency_no & 0x0F]);
        if (tx_power != Model.tx_power) {
            tx_power = Model.tx_power;
            A7105_SetPower(tx_power);
        }
    }
    hopping_frequency_no++;
    return packet_period;
}

static void make_hop_list(void)
{
    const u8 *row = tx_channels[(id >> 1) & 7];
    u8 offset = (u8)((id >> 4) & 0x0F);
    for (int i = 0; i < 16; i++) {
        u8 c = row[i / 4];
        int t = ((i & 2) ? (c & 0x0F) : (c >> 4)) * 10 + ((i & 1) ? 80 : 0);
        if (ext() == WLTOYS_EXT_CX20) {
            if (t == 10)
                t = 65;
            else if (t == 160)
                t = offset <= 3 ? 55 : offset > 8 ? 41 : 45;
        }
        hopping_frequency[(id & 1) ? 15 - i : i] = (u8)(t - offset);
    }
}

static void initialize(int bind)
{
    CLOCK_StopTimer();
    packet_period = ext() == WLTOYS_EXT_CX20 ? PERIOD_CX20_US : PERIOD_US;
    if (!A7105PROTO_Start(flysky_init, "Flysky"))
        return;
    if (Model.fixed_id)
        id = Model.fixed_id;
    else
        id = (Crc(&Model, sizeof(Model)) + Crc(&Transmitter, sizeof(Transmitter))) % 999999;
    // Keeps the hop offset (ID bits 7..4) at 9 or below.
    if ((id & 0xF0) >= 0xA0)
        id -= 0x70;
    make_hop_list();
    tx_power = Model.tx_power;
    A7105_SetPower(tx_power);
    hopping_frequency_no = 0;
    v912_seq = 0;
    if (bind || !Model.fixed_id) {
        counter = BIND_PACKETS;
        PROTOCOL_SetBindState((u32)packet_period * 160 >> 6);
    } else {
        counter = 0;
    }
    CLOCK_StartTimer(START_DELAY_US, flysky_cb);
}

proto_result_t FLYSKY_Cmds(enum ProtoCmds cmd)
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
        return Model.fixed_id ? 0 : 1;
    case PROTOCMD_NUMCHAN:
        return MAX_CHANNELS;
    case PROTOCMD_DEFAULT_NUMCHAN:
        return DEFAULT_CHANNELS;
    case PROTOCMD_CURRENT_ID:
        return id;
    case PROTOCMD_GETOPTIONS:
        return (proto_result_t)flysky_opts;
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_UNSUPPORTED;
    default:
        return 0;
    }
}
