// BlueFly on the nRF24L01: plain frames at 250 kbps, 12-byte payloads, a
// callback every 100 us of which every seventh sends a data packet (700 us),
// over 15 hop channels base + 2 x index. Five bind packets on channel 81 to
// the bind address at PROTOCMD_BIND and at every start without a fixed ID
// (bind box 8000 ms).
//
// Identity (common derivation): address = lfsr bytes 0..4 (the fifth from
// the next step); hop base = 0x10 + (the next step & 0x1F).
//
// Bind packet (12): 'B' 'L' 'F' 'Y', address (5), hop base, 00, sum.
// Data packet (12):
//   0-1  throttle 0..1000, high byte first
//   2-3  aileron 0..1000
//   4-5  elevator 0..1000
//   6-7  rudder 0..1000
//   8    channel 5 0..200 (gyro gain)
//   9    flags: 0x01 channel 6 (pitch mode), 0x02 channel 7 (hold)
//   10   hop index 0..14
//   11   sum of bytes 0-10
#include "protocol/interface.h"
#include "protocol/nrf24l01_common.h"

enum {
    BF_PAYLOAD = 12,
    BF_BIND_COUNT = 5,
    BF_BIND_MS = 8000,
    BF_BIND_CHANNEL = 81,
    BF_STEP = 100,
    BF_STEPS_PER_PACKET = 7,
    BF_MAX_CHANNELS = 7,
    BF_HOPS = 15,
};

enum Phase { BF_INIT = 0, BF_BIND, BF_DATA };

static const u8 bind_address[5] = {'B', 'L', 'F', 'Y', 'B'};

static enum Phase phase;
static u16 counter;
static u8 step;
static u8 packet[BF_PAYLOAD];
static u8 tx_addr[5];
static u8 hop_base;
static u8 hop_idx;
static u8 tx_power;

static void set_identity(void)
{
    u32 lfsr = NRFPROTO_IdentitySeed();
    for (int i = 0; i < 4; i++)
        tx_addr[i] = (u8)(lfsr >> (8 * i));
    u32 next = NRFPROTO_IdentityNext(&lfsr);
    tx_addr[4] = (u8)next;
    hop_base = (u8)(0x10 + (NRFPROTO_IdentityNext(&lfsr) & 0x1F));
}

static void bluefly_init(void)
{
    const struct NRFProtoSetup setup = {
        .config = 0x0C, .en_aa = 0x00, .en_rxaddr = 0x01, .setup_aw = 0x03,
        .setup_retr = 0x00, .rf_ch = BF_BIND_CHANNEL, .bitrate = NRF24L01_BR_250K, .power = tx_power,
    };
    NRFPROTO_ChipSetup(&setup);
    NRFPROTO_PlainPipe(BF_PAYLOAD, bind_address, 5);
    NRF24L01_ProbeBK2421(BK2421_BANK1_V202, "");
}

static void build_data_packet(void)
{
    const u8 num = NRFPROTO_NumChannels(BF_MAX_CHANNELS);
    const int order[4] = {2, 0, 1, 3};  // throttle, aileron, elevator, rudder
    for (int i = 0; i < 4; i++) {
        u16 v = (u16)scale_channel(order[i], 0, 1000);
        packet[2 * i] = (u8)(v >> 8);
        packet[2 * i + 1] = (u8)(v & 0xFF);
    }
    packet[8] = num > 4 ? (u8)scale_channel(4, 0, 200) : 100;
    static const struct NRFProtoFlag flags[] = {{5, 0x01}, {6, 0x02}};
    packet[9] = (u8)NRFPROTO_Flags(flags, NUM_ELEMS(flags), num);
    packet[10] = hop_idx;
}

static u16 bluefly_callback(void)
{
    switch (phase) {
    case BF_INIT:
        NRF24L01_SetTxRxMode(TX_EN);
        phase = counter ? BF_BIND : BF_DATA;
        if (phase == BF_DATA) {
            NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, tx_addr, 5);
            NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, tx_addr, 5);
        }
        step = 0;
        return BF_STEP;
    case BF_BIND:
    case BF_DATA:
        if (++step < BF_STEPS_PER_PACKET)
            return BF_STEP;
        step = 0;
        if (phase == BF_BIND) {
            packet[0] = 'B';
            packet[1] = 'L';
            packet[2] = 'F';
            packet[3] = 'Y';
            memcpy(&packet[4], tx_addr, 5);
            packet[9] = hop_base;
            packet[10] = 0;
            NRFPROTO_SendSummed(BF_BIND_CHANNEL, packet, BF_PAYLOAD);
            if (--counter == 0) {
                NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, tx_addr, 5);
                NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, tx_addr, 5);
                NRFPROTO_BindDone(1);
                phase = BF_DATA;
            }
            return BF_STEP;
        }
        build_data_packet();
        NRFPROTO_SendSummed((u8)(hop_base + 2 * hop_idx), packet, BF_PAYLOAD);
        hop_idx = (u8)((hop_idx + 1) % BF_HOPS);
        if (hop_idx == 0)
            NRFPROTO_ApplyPower(&tx_power);
        return BF_STEP;
    }
    return BF_STEP;
}

static void initialize(int bind)
{
    CLOCK_StopTimer();
    tx_power = Model.tx_power;
    hop_idx = 0;
    set_identity();
    bluefly_init();
    if (bind || !Model.fixed_id) {
        counter = BF_BIND_COUNT;
        PROTOCOL_SetBindState(BF_BIND_MS);
    } else {
        counter = 0;
    }
    phase = BF_INIT;
    CLOCK_StartTimer(50000, bluefly_callback);
}

proto_result_t BlueFly_Cmds(enum ProtoCmds cmd)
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
        return NRFPROTO_Stop();
    case PROTOCMD_CHECK_AUTOBIND:
        return Model.fixed_id ? 0 : 1;
    case PROTOCMD_NUMCHAN:
    case PROTOCMD_DEFAULT_NUMCHAN:
        return BF_MAX_CHANNELS;
    case PROTOCMD_CURRENT_ID:
        return Model.fixed_id;
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_UNSUPPORTED;
    default:
        return 0;
    }
}
