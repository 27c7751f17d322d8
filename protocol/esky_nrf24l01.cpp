// ESky on the nRF24L01: plain frames at 1 Mbps, 13-byte payloads every
// 3333 us in a six-packet cycle over two channels (three on each). 1000 bind
// packets at every start to a 3-byte bind address (bind box 3333 ms); data
// to a 4-byte address.
//
// ID: (fixed + (fixed << 16)) XOR 0xB2C54A2F with a fixed ID, otherwise
// (Crc of the model record + Crc of the transmitter record) mod 999999 (so
// it follows the records' contents in this build; a fixed ID is the
// portable choice). Address = the ID's four bytes, least significant first.
// Channels: a code 10..83 drawn at every start; channel 1 = code, channel 2
// = code + 16.
//
// Bind packet (13): address (4), channel 1, channel 2, 'E' 'S' 'K' 'Y', 00
// 00, sum of bytes 0-11.
// Data packet (13):
//   0-7  throttle, aileron, elevator, rudder as 1000..2000 us, high byte
//        first
//   8-9  channel 5 as 1000..2000 us
//   10   flags: 0x01 channel 6 > 0
//   11   position in the six-packet cycle
//   12   sum of bytes 0-11
#include "protocol/interface.h"
#include "protocol/nrf24l01_common.h"

enum {
    ESKY_PAYLOAD = 13,
    ESKY_BIND_COUNT = 1000,
    ESKY_PERIOD = 3333,
    ESKY_RETRY = 100,
    ESKY_MAX_CHANNELS = 6,
    ESKY_BIND_CHANNEL = 0x02,
};

enum Phase { ESKY_INIT = 0, ESKY_BIND, ESKY_DATA };

static const u8 bind_address[3] = {0x73, 0x73, 0x74};

static enum Phase phase;
static u16 counter;
static u8 packet[ESKY_PAYLOAD];
static u8 tx_addr[4];
static u8 channels[2];
static u8 cycle;
static u8 packet_sent;
static struct NRFSentCheck sent_check;
static u8 tx_power;

static void set_identity(void)
{
    u32 id;
    if (Model.fixed_id) {
        id = (Model.fixed_id + (Model.fixed_id << 16)) ^ 0xB2C54A2F;
    } else {
        id = (Crc(&Model, sizeof(Model)) + Crc(&Transmitter, sizeof(Transmitter))) % 999999;
    }
    for (int i = 0; i < 4; i++)
        tx_addr[i] = (u8)(id >> (8 * i));
    u8 code = (u8)(rand32() % 74 + 10);
    channels[0] = code;
    channels[1] = (u8)(code + 16);
}

static void esky_init(void)
{
    const struct NRFProtoSetup setup = {
        .config = 0x0C, .en_aa = 0x00, .en_rxaddr = 0x01, .setup_aw = 0x01,  // 3-byte addresses
        .setup_retr = 0x00, .rf_ch = ESKY_BIND_CHANNEL, .bitrate = NRF24L01_BR_1M, .power = tx_power,
    };
    NRFPROTO_ChipSetup(&setup);
    NRFPROTO_PlainPipe(ESKY_PAYLOAD, bind_address, 3);
    NRF24L01_ProbeBK2421(BK2421_BANK1_ESKY, "");
}

static void use_data_address(void)
{
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x02);  // 4-byte addresses
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, tx_addr, 4);
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, tx_addr, 4);
}

static void send_packet(u8 channel)
{
    NRFPROTO_SendSummed(channel, packet, ESKY_PAYLOAD);
    packet_sent = 1;
}

static int may_send(void)
{
    if (!packet_sent || NRFPROTO_SentCheck(&sent_check, ESKY_PERIOD / ESKY_RETRY))
        return 1;
    tfp_printf("Packet not sent yet\n");
    return 0;
}

static void build_data_packet(void)
{
    const u8 num = NRFPROTO_NumChannels(ESKY_MAX_CHANNELS);
    const int order[5] = {2, 0, 1, 3, 4};
    for (int i = 0; i < 5; i++) {
        u16 v = (order[i] < num) ? (u16)scale_channel(order[i], 1000, 2000) : 1500;
        packet[2 * i] = (u8)(v >> 8);
        packet[2 * i + 1] = (u8)(v & 0xFF);
    }
    packet[10] = (u8)(NRFPROTO_Switch(5, num) ? 0x01 : 0x00);
    packet[11] = cycle;
}

static u16 esky_callback(void)
{
    switch (phase) {
    case ESKY_INIT:
        NRF24L01_SetTxRxMode(TX_EN);
        packet_sent = 0;
        NRFPROTO_SentCheckReset(&sent_check);
        phase = ESKY_BIND;
        return 150;
    case ESKY_BIND:
        if (!may_send())
            return ESKY_RETRY;
        memcpy(packet, tx_addr, 4);
        packet[4] = channels[0];
        packet[5] = channels[1];
        packet[6] = 'E';
        packet[7] = 'S';
        packet[8] = 'K';
        packet[9] = 'Y';
        packet[10] = 0;
        packet[11] = 0;
        send_packet(ESKY_BIND_CHANNEL);
        if (--counter == 0) {
            use_data_address();
            NRFPROTO_BindDone(1);
            phase = ESKY_DATA;
            cycle = 0;
        }
        return ESKY_PERIOD;
    case ESKY_DATA:
        if (!may_send())
            return ESKY_RETRY;
        build_data_packet();
        send_packet(channels[cycle < 3 ? 0 : 1]);
        cycle = (u8)((cycle + 1) % 6);
        if (cycle == 0)
            NRFPROTO_ApplyPower(&tx_power);
        return ESKY_PERIOD;
    }
    return ESKY_PERIOD;
}

static void initialize(void)
{
    CLOCK_StopTimer();
    tx_power = Model.tx_power;
    cycle = 0;
    set_identity();
    esky_init();
    counter = ESKY_BIND_COUNT;
    NRFPROTO_BindCounted(ESKY_BIND_COUNT, ESKY_PERIOD);
    phase = ESKY_INIT;
    CLOCK_StartTimer(50000, esky_callback);
}

proto_result_t ESKY_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND:
        initialize();
        return 0;
    // DEINIT and RESET are not handled: the framework's timer stop is all.
    case PROTOCMD_CHECK_AUTOBIND:
        return 1;
    case PROTOCMD_NUMCHAN:
    case PROTOCMD_DEFAULT_NUMCHAN:
        return ESKY_MAX_CHANNELS;
    case PROTOCMD_CURRENT_ID:
        return Model.fixed_id;
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_UNSUPPORTED;
    default:
        return 0;
    }
}
