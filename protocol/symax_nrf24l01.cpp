// SymaX (Syma X5C-1, X11, X12 and the like; option SymaX5C for the older
// X5C) on the nRF24L01: plain frames at 250 kbps (1 Mbps with SymaX5C), one
// 10-byte packet (16 with SymaX5C) every 4000 us to a 5-byte address, the
// RF channel changing every second packet.
//
// Binding, at every start: 1000 us after the chip is powered up, four bind
// packets, 4000 us apart, go to the bind address AB AC AD AE AF on the bind
// channels 0x4B, 0x4B, 0x30, 0x30; data follows 4000 us after the last, so
// the bind dialog counts 17 ms.
//
// Identity: the common nRF24L01 identity; the address is its four bytes
// (least significant first) and 0xA2; the four hop channels (10..75, all
// different) are cut from the following identity steps.
//
// Sticks: throttle (Ch3) as (value + 10000) x 255 / 20000 (0..255); the
// others as v = (value + 10000) x 254 / 20000 - 127 (-127..127) in
// sign-magnitude: v from 0 up as it is, below 0 as 0x80 + |v|.
//
// Data packet, SymaX (10 bytes):
//   0    throttle
//   1    elevator (Ch2)
//   2    rudder (Ch4)
//   3    aileron (Ch1)
//   4    0x80 video (Ch8), 0x40 picture (Ch7)
//   5    0x40, + 0x80 high rate (Ch6)
//   6    0x40 flip (Ch5)
//   7    0x80 headless (Ch9)
//   8    0
//   9    (XOR of bytes 0..8) + 0x55
// Data packet, SymaX5C (16 bytes):
//   0    throttle
//   1    rudder (Ch4)
//   2    elevator (Ch2)
//   3    aileron (Ch1)
//   4-13 0 (trims centred)
//   14   0x01 flip (Ch5), 0x08 picture (Ch7), 0x10 video (Ch8)
//   15   sum of bytes 0..14
// Bind packet: 0-4 the data address, then 0xAA up to the check byte, which
// is computed as for data (SymaX byte 9, SymaX5C byte 15).
//
// Console: every packet is printed as "pkt N: chan 0xCC, bind B, data" and
// its bytes in hex.
// A channel beyond the model's channel count reads as centre (off).
#include "protocol/interface.h"
#include "protocol/nrf24l01_common.h"

enum {
    SYMAX_PAYLOAD = 10,
    SYMAX5C_PAYLOAD = 16,
    SYMAX_ADDR_LEN = 5,
    SYMAX_NUM_HOPS = 4,
    SYMAX_MAX_CHANNELS = 9,
    SYMAX_DEFAULT_CHANNELS = 6,
    SYMAX_PERIOD = 4000,
    SYMAX_SETUP_STEP = 1000,  // us from power-up to the first bind packet
    SYMAX_BIND_COUNT = 4,
    SYMAX_BIND_MS = (SYMAX_SETUP_STEP + SYMAX_BIND_COUNT * SYMAX_PERIOD) / 1000,
};

enum { PROTOOPTS_X5C = 0 };

enum Phase { SYMAX_INIT = 0, SYMAX_BIND, SYMAX_DATA };

static const u8 bind_addr[SYMAX_ADDR_LEN] = {0xAB, 0xAC, 0xAD, 0xAE, 0xAF};
static const u8 bind_channels[2] = {0x4B, 0x30};

static enum Phase phase;
static u8 packet[SYMAX5C_PAYLOAD];
static u8 tx_addr[SYMAX_ADDR_LEN];
static u8 rf_channels[SYMAX_NUM_HOPS];
static u8 rf_ch_num;    // packets on the current list; the channel is rf_ch_num / 2
static u8 counter;     // bind packets still to send
static u8 binding;
static u32 packet_counter;
static u8 tx_power;
static u8 x5c;

static u8 payload_len(void) { return x5c ? SYMAX5C_PAYLOAD : SYMAX_PAYLOAD; }

static void set_identity(void)
{
    u32 lfsr = NRFPROTO_IdentitySeed();
    for (int i = 0; i < 4; i++)
        tx_addr[i] = (u8)(lfsr >> (8 * i));
    tx_addr[4] = 0xA2;
    NRFPROTO_HopChannels(&lfsr, rf_channels, SYMAX_NUM_HOPS, 10, 75);
}

static void symax_init(void)
{
    const struct NRFProtoSetup setup = {
        .config = 0x0C,     // EN_CRC, CRCO: 2-byte CRC, powered down
        .en_aa = 0x00,
        .en_rxaddr = 0x3F,
        .setup_aw = 0x03,   // 5-byte addresses
        .setup_retr = 0xFF,
        .rf_ch = bind_channels[0],
        .bitrate = (u8)(x5c ? NRF24L01_BR_1M : NRF24L01_BR_250K),
        .power = tx_power,
    };
    NRFPROTO_ChipSetup(&setup);
    NRF24L01_WriteReg(NRF24L01_11_RX_PW_P0, payload_len());
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, bind_addr, SYMAX_ADDR_LEN);
    NRF24L01_ProbeBK2421(BK2421_BANK1_SYMAX, "");
}

static u8 sign_magnitude(int ch, u8 num)
{
    s32 v = NRFPROTO_Scale(ch, num, -127, 127);
    return (u8)(v < 0 ? 0x80 - v : v);
}

static void check_byte(void)
{
    if (x5c) {
        NRFPROTO_AddSum(packet, SYMAX5C_PAYLOAD);
    } else {
        u8 x = 0;
        for (int i = 0; i < 9; i++)
            x ^= packet[i];
        packet[9] = (u8)(x + 0x55);
    }
}

static void build_data(void)
{
    const u8 num = NRFPROTO_NumChannels(SYMAX_MAX_CHANNELS);
    memset(packet, 0, sizeof(packet));
    packet[0] = (u8)NRFPROTO_Scale(2, num, 0, 255);
    if (x5c) {
        static const struct NRFProtoFlag flags[] = {{4, 0x01}, {6, 0x08}, {7, 0x10}};
        packet[1] = sign_magnitude(3, num);
        packet[2] = sign_magnitude(1, num);
        packet[3] = sign_magnitude(0, num);
        packet[14] = (u8)NRFPROTO_Flags(flags, NUM_ELEMS(flags), num);
    } else {
        static const struct NRFProtoFlag b4[] = {{7, 0x80}, {6, 0x40}};
        packet[1] = sign_magnitude(1, num);
        packet[2] = sign_magnitude(3, num);
        packet[3] = sign_magnitude(0, num);
        packet[4] = (u8)NRFPROTO_Flags(b4, NUM_ELEMS(b4), num);
        packet[5] = (u8)(0x40 | (NRFPROTO_Switch(5, num) ? 0x80 : 0x00));
        packet[6] = NRFPROTO_Switch(4, num) ? 0x40 : 0x00;
        packet[7] = NRFPROTO_Switch(8, num) ? 0x80 : 0x00;
    }
    check_byte();
}

static void build_bind(void)
{
    memcpy(packet, tx_addr, SYMAX_ADDR_LEN);
    memset(packet + SYMAX_ADDR_LEN, 0xAA, sizeof(packet) - SYMAX_ADDR_LEN);
    check_byte();
}

static void send(u8 bind)
{
    const u8 *list = bind ? bind_channels : rf_channels;
    const u8 count = bind ? (u8)sizeof(bind_channels) : (u8)SYMAX_NUM_HOPS;
    const u8 channel = list[(rf_ch_num >> 1) % count];
    const u8 len = payload_len();
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, channel);
    rf_ch_num = (u8)((rf_ch_num + 1) % (2 * count));
    NRF24L01_FlushTx();
    NRF24L01_WritePayload(packet, len);
    tfp_printf("pkt %d: chan 0x%02x, bind %d, data %02x", (int)packet_counter, channel, bind, packet[0]);
    for (int i = 1; i < len; i++)
        tfp_printf(" %02x", packet[i]);
    tfp_printf("\n");
    packet_counter++;
}

static u16 symax_callback(void)
{
    switch (phase) {
    case SYMAX_INIT:
        NRF24L01_FlushTx();
        NRF24L01_SetTxRxMode(TX_EN);
        rf_ch_num = 0;
        phase = SYMAX_BIND;
        return SYMAX_SETUP_STEP;
    case SYMAX_BIND:
        build_bind();
        send(1);
        if (--counter == 0) {
            NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, tx_addr, SYMAX_ADDR_LEN);
            rf_ch_num = 0;
            phase = SYMAX_DATA;
        }
        return SYMAX_PERIOD;
    case SYMAX_DATA:
        if (binding) {  // the bind dialog closes with the first data packet
            binding = 0;
            NRFPROTO_BindDone(1);
        }
        build_data();
        send(0);
        if (rf_ch_num == 0)
            NRFPROTO_ApplyPower(&tx_power);
        return SYMAX_PERIOD;
    }
    return SYMAX_PERIOD;
}

static void initialize(void)
{
    CLOCK_StopTimer();
    tx_power = Model.tx_power;
    packet_counter = 0;
    x5c = Model.proto_opts[PROTOOPTS_X5C] == 1;
    set_identity();
    symax_init();
    counter = SYMAX_BIND_COUNT;
    binding = 1;
    PROTOCOL_SetBindState(SYMAX_BIND_MS);
    phase = SYMAX_INIT;
    CLOCK_StartTimer(50000, symax_callback);
}

proto_result_t SYMAX_Cmds(enum ProtoCmds cmd)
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
        return SYMAX_MAX_CHANNELS;
    case PROTOCMD_DEFAULT_NUMCHAN:
        return SYMAX_DEFAULT_CHANNELS;
    case PROTOCMD_CURRENT_ID:
        return Model.fixed_id;
    case PROTOCMD_GETOPTIONS:
        return (proto_result_t)symax_opts;
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_UNSUPPORTED;
    default:
        return 0;
    }
}
