// FY326 and FY319 quadcopters on the nRF24L01: plain frames at 250 kbps,
// 15-byte payloads every 1500 us over five hop channels. Binding is a
// handshake with an open-ended bind box: FY326 sends bind packets on
// channel 23 and listens after each for the receiver's reply; FY319 first
// listens on channel 23 for the receiver's announcement, then sends ten bind
// packets to it.
//
// Identity (common derivation): tx_id = lfsr bytes 0..3 (least significant
// first) and the low byte of the next step; hop channel i = 0x05 + 0x10 i +
// bits 4i..4i+3 of the step after.
//
// Bind packet (15): 55, tx_id (5), hop channels (5), 00 00 00, sum.
// Receiver reply (FY326, 15): F5, tx_id (5), ... ; announcement (FY319,
// 15): F9, receiver ID (5), ... - the data address then is that ID.
// Data packet (15):
//   0    AA
//   1    flags: 0x01 flip (ch 5), 0x02 headless (ch 6), 0x04 return home
//        (ch 7), 0x08 calibrate (ch 8), 0x80 expert (option Expert "On")
//   2-5  throttle, rudder, elevator, aileron 0..200
//   6-9  trims 0x20 (centred)
//   10   hop index 0..4
//   11-13 tx_id bytes 0..2
//   14   sum of bytes 0-13
#include "protocol/interface.h"
#include "protocol/nrf24l01_common.h"

enum {
    FY_PAYLOAD = 15,
    FY_PERIOD = 1500,
    FY_BIND_CHANNEL = 23,
    FY319_BIND_COUNT = 10,
    FY_MAX_CHANNELS = 8,
    FY_HOPS = 5,
};

enum { OPT_FORMAT = 0, OPT_EXPERT };
enum { FORMAT_FY326 = 0, FORMAT_FY319 };
enum Phase { FY_INIT = 0, FY_BIND_TX, FY_BIND_LISTEN, FY_BIND_RX, FY319_LISTEN, FY319_BIND, FY_DATA };

static const u8 bind_address[5] = {0x15, 0x59, 0x23, 0xC6, 0x29};

static enum Phase phase;
static u16 counter;
static u8 packet[FY_PAYLOAD];
static u8 tx_id[5];
static u8 data_addr[5];
static u8 hop[FY_HOPS];
static u8 hop_idx;
static u8 tx_power;

static int fy319(void) { return Model.proto_opts[OPT_FORMAT] == FORMAT_FY319; }

static void set_identity(void)
{
    u32 lfsr = NRFPROTO_IdentitySeed();
    for (int i = 0; i < 4; i++)
        tx_id[i] = (u8)(lfsr >> (8 * i));
    tx_id[4] = (u8)NRFPROTO_IdentityNext(&lfsr);
    u32 next = NRFPROTO_IdentityNext(&lfsr);
    for (int i = 0; i < FY_HOPS; i++)
        hop[i] = (u8)(0x05 + 0x10 * i + ((next >> (4 * i)) & 0x0F));
    memcpy(data_addr, tx_id, 5);
}

static void fy326_init(void)
{
    const struct NRFProtoSetup setup = {
        .config = 0x0C, .en_aa = 0x00, .en_rxaddr = 0x01, .setup_aw = 0x03,
        .setup_retr = 0x00, .rf_ch = FY_BIND_CHANNEL, .bitrate = NRF24L01_BR_250K, .power = tx_power,
    };
    NRFPROTO_ChipSetup(&setup);
    NRFPROTO_PlainPipe(FY_PAYLOAD, bind_address, 5);
    NRF24L01_ProbeBK2421(BK2421_BANK1_FY326, "");
}

// A received packet of FY_PAYLOAD bytes whose first byte is `kind`, read
// into `rx`; 0 when there is none.
static int receive(u8 kind, u8 *rx)
{
    if (!(NRF24L01_ReadReg(NRF24L01_07_STATUS) & (1 << NRF24L01_07_RX_DR)))
        return 0;
    if (NRF24L01_ReadReg(NRF24L01_17_FIFO_STATUS) & (1 << NRF24L01_17_RX_EMPTY))
        return 0;
    NRF24L01_ReadPayload(rx, FY_PAYLOAD);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x40);
    return rx[0] == kind;
}

static void build_bind_packet(void)
{
    packet[0] = 0x55;
    memcpy(&packet[1], tx_id, 5);
    memcpy(&packet[6], hop, FY_HOPS);
    packet[11] = packet[12] = packet[13] = 0;
}

static void build_data_packet(void)
{
    const u8 num = NRFPROTO_NumChannels(FY_MAX_CHANNELS);
    static const struct NRFProtoFlag flags[] = {{4, 0x01}, {5, 0x02}, {6, 0x04}, {7, 0x08}};
    packet[0] = 0xAA;
    packet[1] = (u8)(NRFPROTO_Flags(flags, NUM_ELEMS(flags), num) |
                     (Model.proto_opts[OPT_EXPERT] == 0 ? 0x80 : 0));
    packet[2] = (u8)scale_channel(2, 0, 200);
    packet[3] = (u8)scale_channel(3, 0, 200);
    packet[4] = (u8)scale_channel(1, 0, 200);
    packet[5] = (u8)scale_channel(0, 0, 200);
    packet[6] = packet[7] = packet[8] = packet[9] = 0x20;
    packet[10] = hop_idx;
    memcpy(&packet[11], tx_id, 3);
}

static void start_data(void)
{
    NRF24L01_SetTxRxMode(TX_EN);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, data_addr, 5);
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, data_addr, 5);
    NRFPROTO_BindDone(1);
    phase = FY_DATA;
    hop_idx = 0;
}

static u16 fy326_callback(void)
{
    u8 rx[FY_PAYLOAD];
    switch (phase) {
    case FY_INIT:
        if (fy319()) {
            NRF24L01_SetTxRxMode(RX_EN);
            phase = FY319_LISTEN;
        } else {
            NRF24L01_SetTxRxMode(TX_EN);
            phase = FY_BIND_TX;
        }
        return FY_PERIOD;
    case FY_BIND_RX:
        if (receive(0xF5, rx) && memcmp(&rx[1], tx_id, 5) == 0) {
            start_data();
            return FY_PERIOD;
        }
        [[fallthrough]];  // no reply: the next bind packet at once
    case FY_BIND_TX:
        NRF24L01_SetTxRxMode(TX_EN);
        build_bind_packet();
        NRFPROTO_SendSummed(FY_BIND_CHANNEL, packet, FY_PAYLOAD);
        phase = FY_BIND_LISTEN;
        return 500;
    case FY_BIND_LISTEN:
        // The bind packet is out: listen for the rest of the period.
        NRF24L01_SetTxRxMode(RX_EN);
        phase = FY_BIND_RX;
        return FY_PERIOD - 500;
    case FY319_LISTEN:
        if (receive(0xF9, rx)) {
            memcpy(data_addr, &rx[1], 5);
            NRF24L01_SetTxRxMode(TX_EN);
            counter = FY319_BIND_COUNT;
            phase = FY319_BIND;
        }
        return FY_PERIOD;
    case FY319_BIND:
        build_bind_packet();
        NRFPROTO_SendSummed(FY_BIND_CHANNEL, packet, FY_PAYLOAD);
        if (--counter == 0)
            start_data();
        return FY_PERIOD;
    case FY_DATA:
        build_data_packet();
        NRFPROTO_SendSummed(hop[hop_idx], packet, FY_PAYLOAD);
        hop_idx = (u8)((hop_idx + 1) % FY_HOPS);
        if (hop_idx == 0)
            NRFPROTO_ApplyPower(&tx_power);
        return FY_PERIOD;
    }
    return FY_PERIOD;
}

static void initialize(void)
{
    CLOCK_StopTimer();
    tx_power = Model.tx_power;
    hop_idx = 0;
    set_identity();
    fy326_init();
    NRFPROTO_BindOpen();
    phase = FY_INIT;
    CLOCK_StartTimer(50000, fy326_callback);
}

proto_result_t FY326_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND:
        initialize();
        return 0;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET:
        return NRFPROTO_Stop();
    case PROTOCMD_CHECK_AUTOBIND:
        return 1;
    case PROTOCMD_NUMCHAN:
    case PROTOCMD_DEFAULT_NUMCHAN:
        return FY_MAX_CHANNELS;
    case PROTOCMD_CURRENT_ID:
        return Model.fixed_id;
    case PROTOCMD_GETOPTIONS:
        return (proto_result_t)fy326_opts;
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_UNSUPPORTED;
    default:
        return 0;
    }
}
