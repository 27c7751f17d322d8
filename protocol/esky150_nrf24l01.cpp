// ESky150 on the nRF24L01: plain frames at 2 Mbps with 4-byte addresses,
// 15-byte payloads every 4800 us on two channels in turn. Five bind packets
// 2000 us apart on channel 0x02 to the bind address (bind box 10 ms), at
// PROTOCMD_BIND and at PROTOCMD_INIT only with "Re-bind" "Yes".
//
// Identity (common derivation): address = lfsr bytes 0..3 (least
// significant first); channel 1 = 0x0A + (next step & 0x1F), channel 2 =
// channel 1 + 0x20 + (bits 8..11 of it).
//
// Bind packet (15): 'E' 'S' 'K' 'Y', address (4), channels (2), 00 x 4,
// sum of bytes 0-13.
// Data packet (15):
//   0-1  throttle 1000..2000 us, high byte first
//   2-3  aileron
//   4-5  elevator
//   6-7  rudder
//   8    channel 5 (flight mode) 0..100
//   9    channel 6 (gyro) 0..100
//   10   flags: 0x01 channel 7 > 0, 0x02 channel 8 > 0
//   11   channel index 0 or 1
//   12   packet counter
//   13   address byte 0
//   14   sum of bytes 0-13
#include "protocol/interface.h"
#include "protocol/nrf24l01_common.h"

enum {
    E150_PAYLOAD = 15,
    E150_BIND_COUNT = 5,
    E150_BIND_PERIOD = 2000,
    E150_PERIOD = 4800,
    E150_BIND_CHANNEL = 0x02,
    E150_MAX_CHANNELS = 8,
};

enum { OPT_REBIND = 0 };
enum Phase { E150_INIT = 0, E150_BIND, E150_DATA };

static const u8 bind_address[4] = {'E', 'S', 'K', 'Y'};

static enum Phase phase;
static u16 counter;
static u8 packet[E150_PAYLOAD];
static u8 tx_addr[4];
static u8 channels[2];
static u8 ch_idx;
static u8 pkt_count;
static u8 tx_power;

static void set_identity(void)
{
    u32 lfsr = NRFPROTO_IdentitySeed();
    for (int i = 0; i < 4; i++)
        tx_addr[i] = (u8)(lfsr >> (8 * i));
    u32 next = NRFPROTO_IdentityNext(&lfsr);
    channels[0] = (u8)(0x0A + (next & 0x1F));
    channels[1] = (u8)(channels[0] + 0x20 + ((next >> 8) & 0x0F));
}

static void esky150_init(void)
{
    const struct NRFProtoSetup setup = {
        .config = 0x0C, .en_aa = 0x00, .en_rxaddr = 0x01, .setup_aw = 0x02,  // 4-byte addresses
        .setup_retr = 0x00, .rf_ch = E150_BIND_CHANNEL, .bitrate = NRF24L01_BR_2M, .power = tx_power,
    };
    NRFPROTO_ChipSetup(&setup);
    NRFPROTO_PlainPipe(E150_PAYLOAD, bind_address, 4);
    NRF24L01_ProbeBK2421(BK2421_BANK1_ESKY150, "");
}

static void use_data_address(void)
{
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, tx_addr, 4);
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, tx_addr, 4);
}

static void build_data_packet(void)
{
    const u8 num = NRFPROTO_NumChannels(E150_MAX_CHANNELS);
    const int order[4] = {2, 0, 1, 3};
    for (int i = 0; i < 4; i++) {
        u16 v = (u16)scale_channel(order[i], 1000, 2000);
        packet[2 * i] = (u8)(v >> 8);
        packet[2 * i + 1] = (u8)(v & 0xFF);
    }
    packet[8] = num > 4 ? (u8)scale_channel(4, 0, 100) : 50;
    packet[9] = num > 5 ? (u8)scale_channel(5, 0, 100) : 50;
    static const struct NRFProtoFlag flags[] = {{6, 0x01}, {7, 0x02}};
    packet[10] = (u8)NRFPROTO_Flags(flags, NUM_ELEMS(flags), num);
    packet[11] = ch_idx;
    packet[12] = pkt_count;
    packet[13] = tx_addr[0];
}

static u16 esky150_callback(void)
{
    switch (phase) {
    case E150_INIT:
        NRF24L01_SetTxRxMode(TX_EN);
        if (counter) {
            phase = E150_BIND;
        } else {
            use_data_address();
            phase = E150_DATA;
        }
        return 150;
    case E150_BIND:
        memcpy(packet, bind_address, 4);
        memcpy(&packet[4], tx_addr, 4);
        packet[8] = channels[0];
        packet[9] = channels[1];
        memset(&packet[10], 0, 4);
        NRFPROTO_SendSummed(E150_BIND_CHANNEL, packet, E150_PAYLOAD);
        if (--counter == 0) {
            use_data_address();
            NRFPROTO_BindDone(1);
            phase = E150_DATA;
        }
        return E150_BIND_PERIOD;
    case E150_DATA:
        build_data_packet();
        NRFPROTO_SendSummed(channels[ch_idx], packet, E150_PAYLOAD);
        ch_idx ^= 1;
        pkt_count++;
        if (ch_idx == 0)
            NRFPROTO_ApplyPower(&tx_power);
        return E150_PERIOD;
    }
    return E150_PERIOD;
}

static void initialize(int bind)
{
    CLOCK_StopTimer();
    tx_power = Model.tx_power;
    ch_idx = 0;
    pkt_count = 0;
    set_identity();
    esky150_init();
    if (bind) {
        counter = E150_BIND_COUNT;
        NRFPROTO_BindCounted(E150_BIND_COUNT, E150_BIND_PERIOD);
    } else {
        counter = 0;
    }
    phase = E150_INIT;
    CLOCK_StartTimer(50000, esky150_callback);
}

proto_result_t ESKY150_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
        initialize(Model.proto_opts[OPT_REBIND] != 0);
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
    case PROTOCMD_DEFAULT_NUMCHAN:
        return E150_MAX_CHANNELS;
    case PROTOCMD_CURRENT_ID:
        return Model.fixed_id;
    case PROTOCMD_GETOPTIONS:
        return (proto_result_t)esky150_opts;
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_UNSUPPORTED;
    default:
        return 0;
    }
}
