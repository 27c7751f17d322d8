// KN (WLToys and Feilun helicopters) on the nRF24L01: plain frames at 1 Mbps
// (250 kbps with option "1Mbps" "No"), 16-byte payloads, four hop channels.
// WLToys sends a packet every 2000 us, five on each channel; Feilun every
// 1200 us, eight on each channel. Five bind packets 1000 us apart to the
// bind address on channel 83, at PROTOCMD_BIND, and at PROTOCMD_INIT only
// with "Re-bind" "Yes".
//
// Identity (common derivation): address = lfsr bytes 0..3 (least
// significant first) and the low byte of the next step; hop channel i = 2 +
// bits 8i..8i+5 of the step after (2..65), a repeat moved up by 0x40.
//
// Bind packet (16): 'K' 'N' 'D' 'Z', address (5), hop channels (4), format
// (0 WLToys, 1 Feilun), 00 00.
// Data packet (16):
//   0-1  throttle 0..1023, high byte first
//   2-3  aileron 0..1023 (reversed: 1023 at -100 %)
//   4-5  elevator 0..1023
//   6-7  rudder 0..1023 (reversed)
//   8-11 trims of throttle, aileron, elevator, rudder: 0x40 centred, or with
//        DynTrim on 0x40 + stick / 8 (-64..63 around 0x40)
//   12   flags: 0x01 dual rate (ch 5), 0x02 throttle hold (ch 6), 0x04 idle
//        up (ch 7), 0x08 6G/3G gyro (ch 8), 0x10 Feilun
//   13   hop index 0..3
//   14   packet counter
//   15   sum of bytes 0-14
#include "protocol/interface.h"
#include "protocol/nrf24l01_common.h"

enum {
    KN_PAYLOAD = 16,
    KN_BIND_COUNT = 5,
    KN_BIND_PERIOD = 1000,
    KN_BIND_CHANNEL = 83,
    KN_WLTOYS_PERIOD = 2000,
    KN_FEILUN_PERIOD = 1200,
    KN_MAX_CHANNELS = 8,
    KN_HOPS = 4,
};

enum { OPT_REBIND = 0, OPT_1MBPS, OPT_FORMAT, OPT_DYNTRIM };
enum { FORMAT_WLTOYS = 0, FORMAT_FEILUN = 1 };
enum Phase { KN_INIT = 0, KN_BIND, KN_DATA };

static const u8 bind_address[5] = {'K', 'N', 'D', 'Z', 'K'};

static enum Phase phase;
static u16 counter;
static u8 packet[KN_PAYLOAD];
static u8 tx_addr[5];
static u8 hop[KN_HOPS];
static u8 hop_idx;
static u8 pkt_on_channel;
static u8 pkt_count;
static u8 tx_power;

static int feilun(void) { return Model.proto_opts[OPT_FORMAT] == FORMAT_FEILUN; }
static u16 period(void) { return feilun() ? KN_FEILUN_PERIOD : KN_WLTOYS_PERIOD; }
static u8 per_channel(void) { return feilun() ? 8 : 5; }

static void set_identity(void)
{
    u32 lfsr = NRFPROTO_IdentitySeed();
    for (int i = 0; i < 4; i++)
        tx_addr[i] = (u8)(lfsr >> (8 * i));
    u32 next = NRFPROTO_IdentityNext(&lfsr);
    tx_addr[4] = (u8)next;
    next = NRFPROTO_IdentityNext(&lfsr);
    for (int i = 0; i < KN_HOPS; i++) {
        u8 c = (u8)(2 + ((next >> (8 * i)) & 0x3F));
        for (int j = 0; j < i; j++)
            if (hop[j] == c)
                c = (u8)(c + 0x40);
        hop[i] = c;
    }
}

static void kn_init(void)
{
    const struct NRFProtoSetup setup = {
        .config = 0x0C,
        .en_aa = 0x00,
        .en_rxaddr = 0x01,
        .setup_aw = 0x03,
        .setup_retr = 0x00,
        .rf_ch = KN_BIND_CHANNEL,
        .bitrate = (u8)(Model.proto_opts[OPT_1MBPS] ? NRF24L01_BR_1M : NRF24L01_BR_250K),
        .power = tx_power,
    };
    NRFPROTO_ChipSetup(&setup);
    NRFPROTO_PlainPipe(KN_PAYLOAD, bind_address, 5);
    NRF24L01_ProbeBK2421(BK2421_BANK1_ESKY, "");
}

static u8 trim(int ch)
{
    if (!Model.proto_opts[OPT_DYNTRIM])
        return 0x40;
    return (u8)(0x40 + scale_channel(ch, -64, 63));
}

static void build_data_packet(void)
{
    const u8 num = NRFPROTO_NumChannels(KN_MAX_CHANNELS);
    const u16 sticks[4] = {
        (u16)scale_channel(2, 0, 1023),   // throttle
        (u16)scale_channel(0, 1023, 0),   // aileron
        (u16)scale_channel(1, 0, 1023),   // elevator
        (u16)scale_channel(3, 1023, 0),   // rudder
    };
    for (int i = 0; i < 4; i++) {
        packet[2 * i] = (u8)(sticks[i] >> 8);
        packet[2 * i + 1] = (u8)(sticks[i] & 0xFF);
    }
    packet[8] = trim(2);
    packet[9] = trim(0);
    packet[10] = trim(1);
    packet[11] = trim(3);
    static const struct NRFProtoFlag flags[] = {{4, 0x01}, {5, 0x02}, {6, 0x04}, {7, 0x08}};
    packet[12] = (u8)(NRFPROTO_Flags(flags, NUM_ELEMS(flags), num) | (feilun() ? 0x10 : 0));
    packet[13] = hop_idx;
    packet[14] = pkt_count;
}

static void build_bind_packet(void)
{
    packet[0] = 'K';
    packet[1] = 'N';
    packet[2] = 'D';
    packet[3] = 'Z';
    memcpy(&packet[4], tx_addr, 5);
    memcpy(&packet[9], hop, KN_HOPS);
    packet[13] = (u8)feilun();
    packet[14] = 0;
}

static u16 kn_callback(void)
{
    switch (phase) {
    case KN_INIT:
        NRF24L01_SetTxRxMode(TX_EN);
        phase = counter ? KN_BIND : KN_DATA;
        if (phase == KN_DATA) {
            NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, tx_addr, 5);
            NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, tx_addr, 5);
        }
        return 150;
    case KN_BIND:
        build_bind_packet();
        NRFPROTO_SendSummed(KN_BIND_CHANNEL, packet, KN_PAYLOAD);
        if (--counter == 0) {
            NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, tx_addr, 5);
            NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, tx_addr, 5);
            NRFPROTO_BindDone(1);
            phase = KN_DATA;
            hop_idx = 0;
            pkt_on_channel = 0;
        }
        return KN_BIND_PERIOD;
    case KN_DATA:
        build_data_packet();
        NRFPROTO_SendSummed(hop[hop_idx], packet, KN_PAYLOAD);
        pkt_count++;
        if (++pkt_on_channel >= per_channel()) {
            pkt_on_channel = 0;
            hop_idx = (u8)((hop_idx + 1) % KN_HOPS);
            if (hop_idx == 0)
                NRFPROTO_ApplyPower(&tx_power);
        }
        return period();
    }
    return period();
}

static void initialize(int bind)
{
    CLOCK_StopTimer();
    tx_power = Model.tx_power;
    hop_idx = 0;
    pkt_on_channel = 0;
    pkt_count = 0;
    set_identity();
    kn_init();
    if (bind) {
        counter = KN_BIND_COUNT;
        NRFPROTO_BindCounted(KN_BIND_COUNT, KN_BIND_PERIOD);
    } else {
        counter = 0;
    }
    phase = KN_INIT;
    CLOCK_StartTimer(50000, kn_callback);
}

proto_result_t KN_Cmds(enum ProtoCmds cmd)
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
        return KN_MAX_CHANNELS;
    case PROTOCMD_CURRENT_ID:
        return Model.fixed_id;
    case PROTOCMD_GETOPTIONS:
        return (proto_result_t)kn_opts;
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_UNSUPPORTED;
    default:
        return 0;
    }
}
