// HiSky (HiSky helicopters, and the HK310 three-channel car set) on the
// nRF24L01: plain frames at 1 Mbps, 10-byte packets to a 5-byte address,
// the callback stepping every 100 us through a cycle of 9 steps with one
// data packet per cycle (900 us), hopping over 20 channels one per cycle.
//
// Binding (at every start when the model has no fixed ID, and on the
// model page's Bind): the bind dialog counts down 8000 ms, in which five
// bind packets go to the fixed bind address 12 23 23 45 78 on channel 81,
// one every 20000 steps (2000 ms) from the first cycle on; data packets
// keep going in between. After the fifth the binding is over.
//
// Identity: the common nRF24L01 identity; the address is its four bytes
// (least significant first) and the low byte of one more step; the 20 hop
// channels (10..79, all different) are cut from the following steps.
//
// Cycle (steps of 100 us):
//   Default:   0 hop to the next channel, 1 data packet, 4 a bind packet
//              when one is due, 7 the data address back, 8 binding over
//              after the fifth bind packet.
//   HK310 3Ch: 0 hop and data packet (every 16th cycle the failsafe
//              packet instead), 5 a bind packet when due, 8 the data
//              address back and the end of binding.
//
// Default data packet (10 bytes): eight channel slots Ch1..Ch8 (AETR order,
// Ch8 always centre), each v = (value + 10000) x 1000 / 20000 (0..1000):
//   0-7  bits 7..0 of Ch1..Ch8
//   8    bits 9..8 of Ch1 (bits 1..0), Ch2 (3..2), Ch3 (5..4), Ch4 (7..6)
//   9    the same for Ch5..Ch8
// HK310 3Ch packet (10 bytes), 16-bit words low byte first, each
// (value + 10000) x 1000 / 20000 + 1000 (1000..2000 us):
//   0-1  throttle (Ch3)
//   2-3  steering (Ch1)
//   4-5  auxiliary (Ch5)
//   6    0x00 data, 0x01 failsafe (throttle 1000, steering and aux 1500)
//   7-8  0
//   9    sum of bytes 0..8
// Bind packet k = 0..4 (10 bytes): 0 k, 1-5 the data address, 6-9 hop
// channels 4k..4k+3.
//
// A channel beyond the model's channel count reads as centre.
#include "protocol/interface.h"
#include "protocol/nrf24l01_common.h"

enum {
    HISKY_PAYLOAD = 10,
    HISKY_ADDR_LEN = 5,
    HISKY_NUM_HOPS = 20,
    HISKY_MAX_CHANNELS = 7,
    HISKY_DEFAULT_CHANNELS = 6,
    HISKY_STEP = 100,            // us per callback step
    HISKY_STEPS = 9,             // steps per cycle (one data packet)
    HISKY_BIND_CHANNEL = 81,
    HISKY_BIND_COUNT = 5,
    HISKY_BIND_EVERY = 20000,    // steps between bind packets
    HISKY_BIND_MS = 8000,
    HISKY_FAILSAFE_EVERY = 16,   // cycles (HK310)
};

enum { PROTOOPTS_FORMAT = 0 };
enum { FORMAT_DEFAULT = 0, FORMAT_HK310 = 1 };

static const u8 bind_addr[HISKY_ADDR_LEN] = {0x12, 0x23, 0x23, 0x45, 0x78};

static u8 packet[HISKY_PAYLOAD];
static u8 tx_addr[HISKY_ADDR_LEN];
static u8 rf_channels[HISKY_NUM_HOPS];
static u8 hop;
static u8 step;         // 0..8 within the cycle; 0xFF: chip set-up still to finish
static u8 binding;
static u8 bind_sent;    // bind packets sent
static u32 bind_steps;  // steps since binding started
static u8 addr_is_bind;
static u32 cycles;
static u8 tx_power;
static u8 format;

static void set_identity(void)
{
    u32 lfsr = NRFPROTO_IdentitySeed();
    for (int i = 0; i < 4; i++)
        tx_addr[i] = (u8)(lfsr >> (8 * i));
    tx_addr[4] = (u8)NRFPROTO_IdentityNext(&lfsr);
    NRFPROTO_HopChannels(&lfsr, rf_channels, HISKY_NUM_HOPS, 10, 79);
}

static void hisky_init(void)
{
    const struct NRFProtoSetup setup = {
        .config = 0x0C,     // EN_CRC, CRCO: 2-byte CRC, powered down
        .en_aa = 0x00,
        .en_rxaddr = 0x01,
        .setup_aw = 0x03,   // 5-byte addresses
        .setup_retr = 0x00,
        .rf_ch = HISKY_BIND_CHANNEL,
        .bitrate = NRF24L01_BR_1M,
        .power = tx_power,
    };
    NRFPROTO_ChipSetup(&setup);
    NRF24L01_WriteReg(NRF24L01_11_RX_PW_P0, HISKY_PAYLOAD);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, tx_addr, HISKY_ADDR_LEN);
    addr_is_bind = 0;
    NRF24L01_ProbeBK2421(BK2421_BANK1_V202, "");
}

static void send(void)
{
    NRF24L01_FlushTx();
    NRF24L01_WritePayload(packet, HISKY_PAYLOAD);
}

static void build_default(void)
{
    const u8 num = NRFPROTO_NumChannels(HISKY_MAX_CHANNELS);
    packet[8] = packet[9] = 0;
    for (int ch = 0; ch < 8; ch++) {
        u16 v = (u16)NRFPROTO_Scale(ch, num, 0, 1000);
        packet[ch] = (u8)v;
        packet[8 + ch / 4] |= (u8)((v >> 8) << (2 * (ch % 4)));
    }
}

static void put_word(int at, u16 v)
{
    packet[at] = (u8)v;
    packet[at + 1] = (u8)(v >> 8);
}

static void build_hk310(int failsafe)
{
    const u8 num = NRFPROTO_NumChannels(HISKY_MAX_CHANNELS);
    if (failsafe) {
        put_word(0, 1000);
        put_word(2, 1500);
        put_word(4, 1500);
    } else {
        put_word(0, (u16)NRFPROTO_Scale(2, num, 1000, 2000));
        put_word(2, (u16)NRFPROTO_Scale(0, num, 1000, 2000));
        put_word(4, (u16)NRFPROTO_Scale(4, num, 1000, 2000));
    }
    packet[6] = failsafe ? 0x01 : 0x00;
    packet[7] = packet[8] = 0;
    NRFPROTO_AddSum(packet, HISKY_PAYLOAD);
}

static void next_hop(void)
{
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, rf_channels[hop]);
    if (++hop == HISKY_NUM_HOPS) {
        hop = 0;
        NRFPROTO_ApplyPower(&tx_power);
    }
}

// Sends bind packet `bind_sent` when it is due.
static void bind_slot(void)
{
    if (!binding || bind_sent >= HISKY_BIND_COUNT || bind_steps < (u32)bind_sent * HISKY_BIND_EVERY)
        return;
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, bind_addr, HISKY_ADDR_LEN);
    addr_is_bind = 1;
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, HISKY_BIND_CHANNEL);
    packet[0] = bind_sent;
    memcpy(packet + 1, tx_addr, HISKY_ADDR_LEN);
    memcpy(packet + 6, rf_channels + 4 * bind_sent, 4);
    send();
    bind_sent++;
}

static void restore_addr(void)
{
    if (addr_is_bind) {
        NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, tx_addr, HISKY_ADDR_LEN);
        addr_is_bind = 0;
    }
}

static void end_of_cycle(void)
{
    if (binding && bind_sent >= HISKY_BIND_COUNT) {
        binding = 0;
        NRFPROTO_BindDone(1);
    }
}

static u16 hisky_callback(void)
{
    if (step == 0xFF) {
        NRF24L01_SetTxRxMode(TX_EN);
        step = 0;
        return 150;
    }
    if (format == FORMAT_HK310) {
        switch (step) {
        case 0:
            next_hop();
            build_hk310(++cycles % HISKY_FAILSAFE_EVERY == 0);
            send();
            break;
        case 5:
            bind_slot();
            break;
        case 8:
            restore_addr();
            end_of_cycle();
            break;
        }
    } else {
        switch (step) {
        case 0:
            next_hop();
            break;
        case 1:
            build_default();
            send();
            break;
        case 4:
            bind_slot();
            break;
        case 7:
            restore_addr();
            break;
        case 8:
            end_of_cycle();
            break;
        }
    }
    if (binding)
        bind_steps++;
    if (++step == HISKY_STEPS)
        step = 0;
    return HISKY_STEP;
}

static void initialize(u8 bind)
{
    CLOCK_StopTimer();
    tx_power = Model.tx_power;
    format = Model.proto_opts[PROTOOPTS_FORMAT] == FORMAT_HK310 ? FORMAT_HK310 : FORMAT_DEFAULT;
    hop = 0;
    cycles = 0;
    set_identity();
    hisky_init();
    binding = bind;
    bind_sent = 0;
    bind_steps = 0;
    if (bind)
        PROTOCOL_SetBindState(HISKY_BIND_MS);
    step = 0xFF;
    CLOCK_StartTimer(50000, hisky_callback);
}

proto_result_t HiSky_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
        initialize(Model.fixed_id == 0);
        return 0;
    case PROTOCMD_BIND:
        initialize(1);
        return 0;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET:
        return NRFPROTO_Stop();
    case PROTOCMD_CHECK_AUTOBIND:
        return 0;
    case PROTOCMD_NUMCHAN:
        return HISKY_MAX_CHANNELS;
    case PROTOCMD_DEFAULT_NUMCHAN:
        return HISKY_DEFAULT_CHANNELS;
    case PROTOCMD_CURRENT_ID:
        return Model.fixed_id;
    case PROTOCMD_GETOPTIONS:
        return (proto_result_t)hisky_opts;
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_UNSUPPORTED;
    default:
        return 0;
    }
}
