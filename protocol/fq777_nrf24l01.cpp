// FQ777 (124 SSV) on the nRF24L01: plain frames at 250 kbps, 8-byte
// payloads every 2000 us over four hop channels (two packets each); 20 bind
// packets to the bind address on channel 0x4D at every start.
//
// Identity (common derivation): address = 0xE7 and lfsr bytes 0..3 (least
// significant first); hop channel i = 0x10 + (bits 8i..8i+5 of the next step
// % 0x30), a repeat moved up by 0x30.
//
// Bind packet (8): 'F' '7' '7' '7', address bytes 1..3, sum of bytes 0-6.
// Data packet (8):
//   0   throttle 0..255
//   1   rudder 0..255 (reversed)
//   2   elevator 0..255
//   3   aileron 0..255 (reversed)
//   4   flags: 0x01 flip (ch 5), 0x02 headless (ch 6), 0x04 return home
//       (ch 7), 0x08 expert rate (ch 8)
//   5   hop index | packet counter << 2
//   6   address byte 1
//   7   sum of bytes 0-6
#include "protocol/interface.h"
#include "protocol/nrf24l01_common.h"

enum {
    FQ_PAYLOAD = 8,
    FQ_BIND_COUNT = 20,
    FQ_PERIOD = 2000,
    FQ_BIND_CHANNEL = 0x4D,
    FQ_MAX_CHANNELS = 8,
    FQ_HOPS = 4,
};

enum Phase { FQ_INIT = 0, FQ_BIND, FQ_DATA };

static const u8 bind_address[5] = {'F', 'Q', '7', '7', '7'};

static enum Phase phase;
static u16 counter;
static u8 packet[FQ_PAYLOAD];
static u8 tx_addr[5];
static u8 hop[FQ_HOPS];
static u8 hop_num;  // 0..7: two packets per hop channel
static u8 pkt_count;
static u8 tx_power;

static void set_identity(void)
{
    u32 lfsr = NRFPROTO_IdentitySeed();
    tx_addr[0] = 0xE7;
    for (int i = 0; i < 4; i++)
        tx_addr[1 + i] = (u8)(lfsr >> (8 * i));
    u32 next = NRFPROTO_IdentityNext(&lfsr);
    for (int i = 0; i < FQ_HOPS; i++) {
        u8 c = (u8)(0x10 + ((next >> (8 * i)) & 0x3F) % 0x30);
        for (int j = 0; j < i; j++)
            if (hop[j] == c)
                c = (u8)(c + 0x30);
        hop[i] = c;
    }
}

static void fq777_init(void)
{
    const struct NRFProtoSetup setup = {
        .config = 0x0C, .en_aa = 0x00, .en_rxaddr = 0x01, .setup_aw = 0x03,
        .setup_retr = 0x00, .rf_ch = FQ_BIND_CHANNEL, .bitrate = NRF24L01_BR_250K, .power = tx_power,
    };
    NRFPROTO_ChipSetup(&setup);
    NRFPROTO_PlainPipe(FQ_PAYLOAD, bind_address, 5);
    NRF24L01_ProbeBK2421(BK2421_BANK1_CX10, "");
}

static u16 fq777_callback(void)
{
    switch (phase) {
    case FQ_INIT:
        NRF24L01_SetTxRxMode(TX_EN);
        phase = FQ_BIND;
        return 150;
    case FQ_BIND:
        packet[0] = 'F';
        packet[1] = '7';
        packet[2] = '7';
        packet[3] = '7';
        memcpy(&packet[4], &tx_addr[1], 3);
        NRFPROTO_SendSummed(FQ_BIND_CHANNEL, packet, FQ_PAYLOAD);
        if (--counter == 0) {
            NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, tx_addr, 5);
            NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, tx_addr, 5);
            NRFPROTO_BindDone(1);
            phase = FQ_DATA;
        }
        return FQ_PERIOD;
    case FQ_DATA: {
        const u8 num = NRFPROTO_NumChannels(FQ_MAX_CHANNELS);
        packet[0] = (u8)scale_channel(2, 0, 255);
        packet[1] = (u8)scale_channel(3, 255, 0);
        packet[2] = (u8)scale_channel(1, 0, 255);
        packet[3] = (u8)scale_channel(0, 255, 0);
        static const struct NRFProtoFlag flags[] = {{4, 0x01}, {5, 0x02}, {6, 0x04}, {7, 0x08}};
        packet[4] = (u8)NRFPROTO_Flags(flags, NUM_ELEMS(flags), num);
        packet[5] = (u8)((hop_num >> 1) | (pkt_count << 2));
        packet[6] = tx_addr[1];
        NRFPROTO_SendSummed(hop[hop_num >> 1], packet, FQ_PAYLOAD);
        pkt_count++;
        hop_num = (u8)((hop_num + 1) & 0x07);
        if (hop_num == 0)
            NRFPROTO_ApplyPower(&tx_power);
        return FQ_PERIOD;
    }
    }
    return FQ_PERIOD;
}

static void initialize(void)
{
    CLOCK_StopTimer();
    tx_power = Model.tx_power;
    hop_num = 0;
    pkt_count = 0;
    set_identity();
    fq777_init();
    counter = FQ_BIND_COUNT;
    NRFPROTO_BindCounted(FQ_BIND_COUNT, FQ_PERIOD);
    phase = FQ_INIT;
    CLOCK_StartTimer(50000, fq777_callback);
}

proto_result_t FQ777_Cmds(enum ProtoCmds cmd)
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
        return FQ_MAX_CHANNELS;
    case PROTOCMD_CURRENT_ID:
        return Model.fixed_id;
    case PROTOCMD_GETOPTIONS:
        return (proto_result_t)fq777_opts;
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_UNSUPPORTED;
    default:
        return 0;
    }
}
