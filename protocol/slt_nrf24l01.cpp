// SLT (the SLT receivers of small planes and helicopters) on the nRF24L01:
// plain frames at 250 kbps to a 4-byte address, a 22000 us frame of one
// data packet and two repeats 1000 us apart on one of 15 hop channels, then
// 20000 us of quiet. Before every 100th frame (the first one included) a
// bind packet goes to the fixed bind address on channel 0x50, 1000 us after
// the last repeat, and the frame follows 19000 us later, so the frame rate
// stays one per 22000 us. There is no bind dialog: a receiver in bind mode
// picks up the bind packet whenever it comes.
//
// Identity: the common nRF24L01 identity; the address is its four bytes,
// least significant first; the 15 hop channels (3..75, all different) are
// cut from the following identity steps.
//
// Data packet (7 bytes), channels in AETR order, each
// v = (value + 10000) x 1023 / 20000 (0..1023, value clamped to +-10000):
//   0-3  bits 7..0 of Ch1 (aileron), Ch2 (elevator), Ch3 (throttle),
//        Ch4 (rudder)
//   4    bits 9..8: Ch1 in bits 1..0, Ch2 in 3..2, Ch3 in 5..4, Ch4 in 7..6
//   5    Ch5 (gear) as (value + 10000) x 255 / 20000
//   6    Ch6 (pitch) the same
// Bind packet (4 bytes): the data address.
//
// A channel beyond the model's channel count reads as centre.
#include "protocol/interface.h"
#include "protocol/nrf24l01_common.h"

enum {
    SLT_PAYLOAD = 7,
    SLT_BIND_PAYLOAD = 4,
    SLT_ADDR_LEN = 4,
    SLT_NUM_HOPS = 15,
    SLT_MAX_CHANNELS = 6,
    SLT_BIND_CHANNEL = 0x50,
    SLT_BIND_EVERY = 100,       // frames
    SLT_REPEAT_GAP = 1000,      // us between the packet and its repeats
    SLT_FRAME_GAP = 20000,      // us after the last repeat
    SLT_BIND_GAP = 19000,       // us after a bind packet
};

enum Phase { SLT_INIT = 0, SLT_BIND, SLT_DATA1, SLT_DATA2, SLT_DATA3 };

static const u8 bind_addr[SLT_ADDR_LEN] = {0x7E, 0xB8, 0x63, 0xA9};

static enum Phase phase;
static u8 packet[SLT_PAYLOAD];
static u8 tx_addr[SLT_ADDR_LEN];
static u8 rf_channels[SLT_NUM_HOPS];
static u8 hop;
static u32 frame;
static u8 tx_power;
static u8 addr_is_bind;

static void set_identity(void)
{
    u32 lfsr = NRFPROTO_IdentitySeed();
    for (int i = 0; i < SLT_ADDR_LEN; i++)
        tx_addr[i] = (u8)(lfsr >> (8 * i));
    NRFPROTO_HopChannels(&lfsr, rf_channels, SLT_NUM_HOPS, 3, 75);
}

static void slt_init(void)
{
    const struct NRFProtoSetup setup = {
        .config = 0x0C,     // EN_CRC, CRCO: 2-byte CRC, powered down
        .en_aa = 0x00,
        .en_rxaddr = 0x01,
        .setup_aw = 0x02,   // 4-byte addresses
        .setup_retr = 0x00,
        .rf_ch = SLT_BIND_CHANNEL,
        .bitrate = NRF24L01_BR_250K,
        .power = tx_power,
    };
    NRFPROTO_ChipSetup(&setup);
    NRF24L01_WriteReg(NRF24L01_11_RX_PW_P0, SLT_PAYLOAD);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, tx_addr, SLT_ADDR_LEN);
    addr_is_bind = 0;
    NRF24L01_ProbeBK2421(BK2421_BANK1_V202, "");
}

static void build_packet(void)
{
    const u8 num = NRFPROTO_NumChannels(SLT_MAX_CHANNELS);
    u8 high = 0;
    for (int ch = 0; ch < 4; ch++) {
        u16 v = (u16)NRFPROTO_Scale(ch, num, 0, 1023);
        packet[ch] = (u8)v;
        high |= (u8)((v >> 8) << (2 * ch));
    }
    packet[4] = high;
    packet[5] = (u8)NRFPROTO_Scale(4, num, 0, 255);
    packet[6] = (u8)NRFPROTO_Scale(5, num, 0, 255);
}

static void send(const u8 *data, u8 len)
{
    NRF24L01_FlushTx();
    NRF24L01_WritePayload(data, len);
}

static u16 slt_callback(void)
{
    switch (phase) {
    case SLT_INIT:
        NRF24L01_SetTxRxMode(TX_EN);
        phase = SLT_BIND;
        return 150;
    case SLT_BIND:
        NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, bind_addr, SLT_ADDR_LEN);
        addr_is_bind = 1;
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, SLT_BIND_CHANNEL);
        send(tx_addr, SLT_BIND_PAYLOAD);
        phase = SLT_DATA1;
        return SLT_BIND_GAP;
    case SLT_DATA1:
        if (addr_is_bind) {
            NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, tx_addr, SLT_ADDR_LEN);
            addr_is_bind = 0;
        }
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, rf_channels[hop]);
        if (++hop == SLT_NUM_HOPS) {
            hop = 0;
            NRFPROTO_ApplyPower(&tx_power);
        }
        build_packet();
        send(packet, SLT_PAYLOAD);
        phase = SLT_DATA2;
        return SLT_REPEAT_GAP;
    case SLT_DATA2:
        send(packet, SLT_PAYLOAD);
        phase = SLT_DATA3;
        return SLT_REPEAT_GAP;
    case SLT_DATA3:
        send(packet, SLT_PAYLOAD);
        if (++frame % SLT_BIND_EVERY == 0) {
            phase = SLT_BIND;
            return SLT_REPEAT_GAP;
        }
        phase = SLT_DATA1;
        return SLT_FRAME_GAP;
    }
    return SLT_FRAME_GAP;
}

static void initialize(void)
{
    CLOCK_StopTimer();
    tx_power = Model.tx_power;
    hop = 0;
    frame = 0;
    set_identity();
    slt_init();
    phase = SLT_INIT;
    CLOCK_StartTimer(50000, slt_callback);
}

proto_result_t SLT_Cmds(enum ProtoCmds cmd)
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
        return SLT_MAX_CHANNELS;
    case PROTOCMD_CURRENT_ID:
        return Model.fixed_id;
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_UNSUPPORTED;
    default:
        return 0;
    }
}
