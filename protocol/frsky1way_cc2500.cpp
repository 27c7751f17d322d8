// FrSky one-way ("Frsky-V8") on the CC2500: eight channels in 15-byte
// packets every 9006 us on a channel that a seeded generator picks per
// packet; 200 bind packets on channel 0 when asked to bind.
//
// Bind (15): 0E 03 01 id_lo id_hi, k x 5, k x 25 + 6, + 11, + 16, + 21, + 26,
//            00 00 00, crc8(0x93) of bytes 0-13 (k = bind packet mod 10).
// Data (15): 0E id_lo id_hi seed_lo seed_hi group, four 16-bit little-endian
//            values value x 1536 / 10000 + 2248 (below -146 % held at 0),
//            crc8 of bytes 0-13 from the ID's own CRC. Groups in turn: 0F
//            (channels 1-4), F0 (5-8), 0F, F0, 00 (1-4).
#include "protocol/frsky_common.h"
#include "protocol/interface.h"
#include "protocol/spi/cc2500.h"

// Sends eight channels one way over the radio from a timer callback whose return value is the
// delay to its next call. initialize resets the shared state, sets up the chip and starts the
// timer; frsky_cb does the rest, with state as both step and packet counter: 0-199 send bind
// packets, 200 ends binding, 201-205 cycle through the data packets. The packet builders read
// state and seed, so the callback must advance seed before building a data packet and state only
// afterwards.
enum {
    FRSKY_BIND_DONE = 200,
    FRSKY_DATA1 = 201,
    FRSKY_DATA5 = 205,
    PKT_LEN = 15,
    NUM_CHANNELS = 8,
};

static u8 packet[PKT_LEN];
static u16 state;
static u16 fixed_id;
// Start value for the checksum of data packets, computed from fixed_id in initialize; the two must
// change together.
static u8 crc;
static u32 seed;
// Trims last written to the chip. frsky_cb compares them with the model options, so the registers
// are rewritten only after a change.
static s8 fine, course;

static void apply_trims(void)
{
    CC2500_WriteReg(CC2500_0C_FSCTRL0, (u8)fine);
    CC2500_WriteReg(CC2500_0F_FREQ0, (u8)(0x9D + course));
}

static void frsky_init(void)
{
    const u8 regs[][2] = {
        {CC2500_17_MCSM1, 0x0C},    {CC2500_18_MCSM0, 0x18},    {CC2500_06_PKTLEN, 0xFF},
        {CC2500_07_PKTCTRL1, 0x04}, {CC2500_08_PKTCTRL0, 0x05}, {CC2500_3E_PATABLE, 0xFE},
        {CC2500_0B_FSCTRL1, 0x08},  {CC2500_0C_FSCTRL0, (u8)fine}, {CC2500_0D_FREQ2, 0x5C},
        {CC2500_0E_FREQ1, 0x58},    {CC2500_0F_FREQ0, (u8)(0x9D + course)},
        {CC2500_10_MDMCFG4, 0xAA},  {CC2500_11_MDMCFG3, 0x10},  {CC2500_12_MDMCFG2, 0x93},
        {CC2500_13_MDMCFG1, 0x23},  {CC2500_14_MDMCFG0, 0x7A},  {CC2500_15_DEVIATN, 0x41},
    };
    CC2500_Reset();
    for (unsigned i = 0; i < NUM_ELEMS(regs); i++)
        CC2500_WriteReg(regs[i][0], regs[i][1]);
    FRSKY_WriteCommonRegs(0x43);
    CC2500_SetTxRxMode(TX_EN);
    CC2500_SetPower(Model.tx_power);
    CC2500_Strobe(CC2500_SIDLE);
}

static void build_bind_packet(void)
{
    // Picks one of ten chunks of the 50-entry channel list. Entry 5k + i is (5k + i) * 5 + 6, the
    // formula frsky_cb tunes with: k = 9 gives index 45 and channels 231 to 251. The 200 packets
    // send each chunk 20 times.
    u8 k = (u8)(state % 10);
    packet[0] = 0x0E;
    packet[1] = 0x03;
    packet[2] = 0x01;
    packet[3] = (u8)(fixed_id & 0xFF);
    packet[4] = (u8)(fixed_id >> 8);
    packet[5] = (u8)(k * 5);
    for (int i = 0; i < 5; i++)
        packet[6 + i] = (u8)(k * 25 + 6 + 5 * i);
    packet[11] = 0;
    packet[12] = 0;
    packet[13] = 0;
    packet[14] = FRSKY_Crc8(0x93, packet, 14);
}

static u16 channel_value(int n)
{
    if (n >= Model.num_channels)
        return 2248;
    // Full deflection gives 3784 or 712 around the centre 2248. The product is 64 bits wide so
    // that a large input cannot overflow before the division.
    s32 v = (s32)((s64)Channels[n] * 1536 / CHAN_MAX_VALUE) + 2248;
    // A 16-bit field: far below -100 % the value would turn negative and be
    // read as full scale.
    if (v < 0)
        v = 0;
    if (v > 0xFFFF)
        v = 0xFFFF;
    return (u16)v;
}

static void build_data_packet(void)
{
    packet[0] = 0x0E;
    packet[1] = (u8)(fixed_id & 0xFF);
    packet[2] = (u8)(fixed_id >> 8);
    packet[3] = (u8)(seed & 0xFF);
    packet[4] = (u8)(seed >> 8);
    int first = 0;
    if (state == FRSKY_DATA1 || state == FRSKY_DATA1 + 2) {
        packet[5] = 0x0F;
    } else if (state == FRSKY_DATA1 + 1 || state == FRSKY_DATA1 + 3) {
        packet[5] = 0xF0;
        first = 4;
    } else {
        // The fifth packet leaves first at 0, so it repeats channels 1-4 under group 0.
        packet[5] = 0x00;
    }
    for (int i = 0; i < 4; i++) {
        u16 v = channel_value(first + i);
        packet[6 + 2 * i] = (u8)(v & 0xFF);
        packet[7 + 2 * i] = (u8)(v >> 8);
    }
    packet[14] = FRSKY_Crc8(crc, packet, 14);
}

static u16 frsky_cb(void)
{
    if (state < FRSKY_BIND_DONE) {
        build_bind_packet();
        CC2500_Strobe(CC2500_SIDLE);
        CC2500_WriteReg(CC2500_0A_CHANNR, 0x00);
        CC2500_WriteData(packet, PKT_LEN);
        state++;
        return 53460;
    }
    // There is no return here: the call that ends binding also sends the first data packet.
    if (state == FRSKY_BIND_DONE) {
        state = FRSKY_DATA1;
        PROTOCOL_SetBindState(0);
    }
    // From seed 1 the first step gives 170, so chan is 20 and the register gets 106; the next
    // gives 28900, low byte 228, chan 28, register 146. The seed stays below 0x7673, so it fits
    // the packet's two bytes, and the highest channel, 49 * 5 + 6 = 251, fits the register.
    seed = (seed * 0xAA) % 0x7673;
    u8 chan = (u8)((seed & 0xFF) % 50);
    CC2500_Strobe(CC2500_SIDLE);
    s8 f = (s8)Model.proto_opts[0], c = (s8)Model.proto_opts[1];
    if (f != fine || c != course) {
        fine = f;
        course = c;
        apply_trims();
    }
    CC2500_WriteReg(CC2500_0A_CHANNR, (u8)(chan * 5 + 6));
    build_data_packet();
    if (state == FRSKY_DATA5) {
        // A changed power setting takes effect once per five data packets, about every 45 ms.
        CC2500_SetPower(Model.tx_power);
        state = FRSKY_DATA1;
    } else {
        state++;
    }
    CC2500_WriteData(packet, PKT_LEN);
    return 9006;
}

static void initialize(int bind)
{
    // Stopped first so that the callback cannot run on half-reset state.
    CLOCK_StopTimer();
    // The trims must be loaded before frsky_init, whose register table includes them.
    fine = (s8)Model.proto_opts[0];
    course = (s8)Model.proto_opts[1];
    fixed_id = (u16)(FRSKY_DeriveId() & 0x7FFF);
    // High byte first, the reverse of the order in the packets; swapping them would change the
    // checksum of the data packets.
    u8 idbytes[2] = {(u8)(fixed_id >> 8), (u8)(fixed_id & 0xFF)};
    crc = FRSKY_Crc8Le(0x6B, idbytes, 2);
    tfp_printf("%04x - %02x\n", fixed_id, crc);
    frsky_init();
    seed = 1;
    if (bind) {
        PROTOCOL_SetBindState(0xFFFFFFFF);
        state = 0;
    } else {
        state = FRSKY_DATA1;
    }
    CLOCK_StartTimer(10000, frsky_cb);
}

proto_result_t FRSKY1WAY_Cmds(enum ProtoCmds cmd)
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
        // Returns the model's configured number, not the derived ID that is transmitted.
        return Model.fixed_id;
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_UNSUPPORTED;
    default:
        return 0;
    }
}
