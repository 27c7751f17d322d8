// H377 (six-channel helicopters) on the nRF24L01: plain frames at 1 Mbps,
// 10-byte packets to a 5-byte address, the callback stepping every 100 us
// through a cycle of 9 steps with one data packet per cycle (900 us),
// hopping over the 20 channels of one of nine channel sets.
//
// Binding (the model page's Bind, and every start when the model has no
// fixed ID or one of 100..108): the bind dialog counts down 8000 ms, in
// which five bind packets go to the fixed bind address 55 37 7A 0C E1 on
// channel 81, one every 20000 steps (2000 ms) from the first cycle on;
// data packets keep going in between. After the fifth the binding is over.
//
// Identity: the common nRF24L01 identity; the address is its four bytes
// (least significant first) and the low byte of one more step. The channel
// set s is Model.fixed_id modulo 9, or the identity (without a fixed ID,
// always the same value) modulo 9; its hop channel i (0..19) is
// 10 + (23 s + 17 i) modulo 71 (10..80, all different).
//
// Cycle (steps of 100 us): 0 hop to the next channel, 1 data packet, 4 a
// bind packet when one is due, 7 the data address back, 8 binding over
// after the fifth bind packet.
//
// Data packet (10 bytes), channels in AETR order, each
// v = (value + 10000) x 1023 / 20000 (0..1023):
//   0-5  bits 7..0 of Ch1..Ch6
//   6    bits 9..8 of Ch1 (bits 1..0), Ch2 (3..2), Ch3 (5..4), Ch4 (7..6)
//   7    bits 9..8 of Ch5 (bits 1..0), Ch6 (3..2)
//   8    0
//   9    sum of bytes 0..8
// Bind packet k = 0..4 (10 bytes): 0 0xB0 + k, 1-5 the data address, 6 the
// channel set, 7-8 0, 9 sum of bytes 0..8.
//
// Console: every start, bind, stop and reset prints a trace line led by
// "=>H377 : ", and so do the chip probe's lines and the end of binding.
// A channel beyond the model's channel count reads as centre.
#include "protocol/interface.h"
#include "protocol/nrf24l01_common.h"

enum {
    H377_PAYLOAD = 10,
    H377_ADDR_LEN = 5,
    H377_NUM_HOPS = 20,
    H377_NUM_SETS = 9,
    H377_MAX_CHANNELS = 6,
    H377_STEP = 100,            // us per callback step
    H377_STEPS = 9,             // steps per cycle (one data packet)
    H377_BIND_CHANNEL = 81,
    H377_BIND_COUNT = 5,
    H377_BIND_EVERY = 20000,    // steps between bind packets
    H377_BIND_MS = 8000,
};

#define TRACE "=>H377 : "

static const u8 bind_addr[H377_ADDR_LEN] = {0x55, 0x37, 0x7A, 0x0C, 0xE1};

static u8 packet[H377_PAYLOAD];
static u8 tx_addr[H377_ADDR_LEN];
static u8 rf_channels[H377_NUM_HOPS];
static u8 channel_set;
static u8 hop;
static u8 step;         // 0..8 within the cycle; 0xFF: chip set-up still to finish
static u8 binding;
static u8 bind_sent;
static u32 bind_steps;
static u8 addr_is_bind;
static u8 tx_power;

static void set_identity(void)
{
    u32 lfsr = NRFPROTO_IdentitySeed();
    channel_set = (u8)((Model.fixed_id ? Model.fixed_id : lfsr) % H377_NUM_SETS);
    for (int i = 0; i < 4; i++)
        tx_addr[i] = (u8)(lfsr >> (8 * i));
    tx_addr[4] = (u8)NRFPROTO_IdentityNext(&lfsr);
    for (int i = 0; i < H377_NUM_HOPS; i++)
        rf_channels[i] = (u8)(10 + (23 * channel_set + 17 * i) % 71);
}

static void h377_init(void)
{
    const struct NRFProtoSetup setup = {
        .config = 0x0C,     // EN_CRC, CRCO: 2-byte CRC, powered down
        .en_aa = 0x00,
        .en_rxaddr = 0x01,
        .setup_aw = 0x03,   // 5-byte addresses
        .setup_retr = 0x00,
        .rf_ch = H377_BIND_CHANNEL,
        .bitrate = NRF24L01_BR_1M,
        .power = tx_power,
    };
    NRFPROTO_ChipSetup(&setup);
    NRF24L01_WriteReg(NRF24L01_11_RX_PW_P0, H377_PAYLOAD);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, tx_addr, H377_ADDR_LEN);
    addr_is_bind = 0;
    NRF24L01_ProbeBK2421(BK2421_BANK1_V202, TRACE);
}

static void send(void)
{
    NRF24L01_FlushTx();
    NRF24L01_WritePayload(packet, H377_PAYLOAD);
}

static void build_packet(void)
{
    const u8 num = NRFPROTO_NumChannels(H377_MAX_CHANNELS);
    packet[6] = packet[7] = 0;
    for (int ch = 0; ch < 6; ch++) {
        u16 v = (u16)NRFPROTO_Scale(ch, num, 0, 1023);
        packet[ch] = (u8)v;
        packet[6 + ch / 4] |= (u8)((v >> 8) << (2 * (ch % 4)));
    }
    packet[8] = 0;
    NRFPROTO_AddSum(packet, H377_PAYLOAD);
}

static void bind_slot(void)
{
    if (!binding || bind_sent >= H377_BIND_COUNT || bind_steps < (u32)bind_sent * H377_BIND_EVERY)
        return;
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, bind_addr, H377_ADDR_LEN);
    addr_is_bind = 1;
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, H377_BIND_CHANNEL);
    packet[0] = (u8)(0xB0 + bind_sent);
    memcpy(packet + 1, tx_addr, H377_ADDR_LEN);
    packet[6] = channel_set;
    packet[7] = packet[8] = 0;
    NRFPROTO_AddSum(packet, H377_PAYLOAD);
    send();
    bind_sent++;
}

static u16 h377_callback(void)
{
    switch (step) {
    case 0xFF:
        NRF24L01_SetTxRxMode(TX_EN);
        step = 0;
        return 150;
    case 0:
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, rf_channels[hop]);
        if (++hop == H377_NUM_HOPS) {
            hop = 0;
            NRFPROTO_ApplyPower(&tx_power);
        }
        break;
    case 1:
        build_packet();
        send();
        break;
    case 4:
        bind_slot();
        break;
    case 7:
        if (addr_is_bind) {
            NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, tx_addr, H377_ADDR_LEN);
            addr_is_bind = 0;
        }
        break;
    case 8:
        if (binding && bind_sent >= H377_BIND_COUNT) {
            binding = 0;
            tfp_printf(TRACE "bind done\n");
            NRFPROTO_BindDone(1);
        }
        break;
    }
    if (binding)
        bind_steps++;
    if (++step == H377_STEPS)
        step = 0;
    return H377_STEP;
}

static void initialize(u8 bind)
{
    CLOCK_StopTimer();
    tx_power = Model.tx_power;
    hop = 0;
    set_identity();
    h377_init();
    binding = bind;
    bind_sent = 0;
    bind_steps = 0;
    tfp_printf(TRACE "channel set %d%s\n", channel_set, bind ? ", binding" : "");
    if (bind)
        PROTOCOL_SetBindState(H377_BIND_MS);
    step = 0xFF;
    CLOCK_StartTimer(50000, h377_callback);
}

proto_result_t H377_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
        tfp_printf(TRACE "init\n");
        initialize(Model.fixed_id == 0 || (Model.fixed_id >= 100 && Model.fixed_id <= 108));
        return 0;
    case PROTOCMD_BIND:
        tfp_printf(TRACE "bind\n");
        initialize(1);
        return 0;
    case PROTOCMD_DEINIT:
        tfp_printf(TRACE "deinit\n");
        return NRFPROTO_Stop();
    case PROTOCMD_RESET:
        tfp_printf(TRACE "reset\n");
        return NRFPROTO_Stop();
    case PROTOCMD_CHECK_AUTOBIND:
        return 0;
    case PROTOCMD_NUMCHAN:
    case PROTOCMD_DEFAULT_NUMCHAN:
        return H377_MAX_CHANNELS;
    case PROTOCMD_CURRENT_ID:
        return Model.fixed_id;
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_UNSUPPORTED;
    default:
        return 0;
    }
}
