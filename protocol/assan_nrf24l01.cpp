// ASSAN on the nRF24L01: plain frames with 4-byte addresses, 20-byte
// payloads, a 12000 us cycle (hop, 2000, packet, 5000, packet, 5000) over two
// channels and two addresses (ID and ID + 1) in turn, at 250 kbps. Binding
// is a handshake with an open-ended bind box: listen at 1 Mbps on channel 3
// for the receiver's 20-byte packet whose byte 19 is 0x13, wait 27 x 10 ms,
// send 20 bind packets 22520 us apart (the last with byte 15 = 0x13), wait
// 216 x 10 ms, then send data.
//
// Identity (common derivation): ID = the lfsr's four bytes (least
// significant first); channel 1 = 3 + (ID byte 0 % 34) x 2, channel 2 =
// channel 1 + 0x0F.
//
// Bind packet (20): ID (4), channels (2), 'A' 'S' 'S' 'A' 'N', zeros,
// byte 15 = 0x13 on the last, byte 19 0x00.
// Data packet (20): channels 1-8 as ((value x 497 / 10000) + 1497) x 8, 16
// bits high byte first (bytes 0-15); 16-18 ID bytes 0..2; 19 = 0x00.
#include "protocol/interface.h"
#include "protocol/nrf24l01_common.h"

enum {
    ASSAN_PAYLOAD = 20,
    ASSAN_BIND_COUNT = 20,
    ASSAN_BIND_PERIOD = 22520,
    ASSAN_LISTEN_CHANNEL = 3,
    ASSAN_WAIT_STEP = 10000,
    ASSAN_WAIT1 = 27,
    ASSAN_WAIT2 = 216,
    ASSAN_MAX_CHANNELS = 8,
};

enum Phase {
    ASSAN_INIT = 0,
    ASSAN_LISTEN,
    ASSAN_WAIT_BIND,
    ASSAN_BIND,
    ASSAN_WAIT_DATA,
    ASSAN_HOP,
    ASSAN_DATA1,
    ASSAN_DATA2,
};

static const u8 bind_address[4] = {0x80, 0x80, 0x80, 0xB8};

static enum Phase phase;
static u16 counter;
static u8 packet[ASSAN_PAYLOAD];
static u8 id[4];
static u8 channels[2];
static u8 which;  // channel and address in use: 0 or 1
static u8 tx_power;

static void set_identity(void)
{
    u32 lfsr = NRFPROTO_IdentitySeed();
    for (int i = 0; i < 4; i++)
        id[i] = (u8)(lfsr >> (8 * i));
    channels[0] = (u8)(3 + (id[0] % 34) * 2);
    channels[1] = (u8)(channels[0] + 0x0F);
}

static void set_address(u8 n)
{
    u8 a[4] = {(u8)(id[0] + n), id[1], id[2], id[3]};
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, a, 4);
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, a, 4);
}

static void assan_init(void)
{
    const struct NRFProtoSetup setup = {
        .config = 0x0C, .en_aa = 0x00, .en_rxaddr = 0x01, .setup_aw = 0x02,  // 4-byte addresses
        .setup_retr = 0x00, .rf_ch = ASSAN_LISTEN_CHANNEL, .bitrate = NRF24L01_BR_1M, .power = tx_power,
    };
    NRFPROTO_ChipSetup(&setup);
    NRF24L01_WriteReg(NRF24L01_11_RX_PW_P0, ASSAN_PAYLOAD);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, bind_address, 4);
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, bind_address, 4);
    NRF24L01_ProbeBK2421(BK2421_BANK1_CX10, "");
}

static void send_packet(void)
{
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_FlushTx();
    NRF24L01_WritePayload(packet, ASSAN_PAYLOAD);
}

// The receiver's packet: 20 bytes with byte 19 = 0x13.
static int receiver_heard(void)
{
    if (!(NRF24L01_ReadReg(NRF24L01_07_STATUS) & (1 << NRF24L01_07_RX_DR)))
        return 0;
    if (NRF24L01_ReadReg(NRF24L01_17_FIFO_STATUS) & (1 << NRF24L01_17_RX_EMPTY))
        return 0;
    u8 rx[ASSAN_PAYLOAD];
    NRF24L01_ReadPayload(rx, ASSAN_PAYLOAD);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x40);
    return rx[19] == 0x13;
}

static void build_data_packet(void)
{
    const u8 num = NRFPROTO_NumChannels(ASSAN_MAX_CHANNELS);
    for (int i = 0; i < 8; i++) {
        s32 v = i < num ? Channels[i] : 0;
        if (v > 15000)
            v = 15000;
        if (v < -15000)
            v = -15000;
        u16 w = (u16)((v * 497 / 10000 + 1497) * 8);
        packet[2 * i] = (u8)(w >> 8);
        packet[2 * i + 1] = (u8)(w & 0xFF);
    }
    packet[16] = id[0];
    packet[17] = id[1];
    packet[18] = id[2];
    packet[19] = 0x00;
}

static u16 assan_callback(void)
{
    switch (phase) {
    case ASSAN_INIT:
        NRF24L01_SetTxRxMode(RX_EN);
        phase = ASSAN_LISTEN;
        return ASSAN_WAIT_STEP;
    case ASSAN_LISTEN:
        if (receiver_heard()) {
            counter = ASSAN_WAIT1;
            phase = ASSAN_WAIT_BIND;
        }
        return ASSAN_WAIT_STEP;
    case ASSAN_WAIT_BIND:
        if (--counter == 0) {
            NRF24L01_SetTxRxMode(TX_EN);
            counter = ASSAN_BIND_COUNT;
            phase = ASSAN_BIND;
        }
        return ASSAN_WAIT_STEP;
    case ASSAN_BIND:
        memcpy(packet, id, 4);
        packet[4] = channels[0];
        packet[5] = channels[1];
        memcpy(&packet[6], "ASSAN", 5);
        memset(&packet[11], 0, ASSAN_PAYLOAD - 11);
        if (counter == 1)
            packet[15] = 0x13;
        send_packet();
        if (--counter == 0) {
            counter = ASSAN_WAIT2;
            phase = ASSAN_WAIT_DATA;
        }
        return ASSAN_BIND_PERIOD;
    case ASSAN_WAIT_DATA:
        if (--counter == 0) {
            NRF24L01_SetBitrate(NRF24L01_BR_250K);
            NRFPROTO_BindDone(1);
            which = 0;
            phase = ASSAN_HOP;
        }
        return ASSAN_WAIT_STEP;
    case ASSAN_HOP:
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, channels[which]);
        set_address(which);
        phase = ASSAN_DATA1;
        return 2000;
    case ASSAN_DATA1:
    case ASSAN_DATA2:
        build_data_packet();
        send_packet();
        if (phase == ASSAN_DATA1) {
            phase = ASSAN_DATA2;
        } else {
            which ^= 1;
            if (which == 0)
                NRFPROTO_ApplyPower(&tx_power);
            phase = ASSAN_HOP;
        }
        return 5000;
    }
    return ASSAN_WAIT_STEP;
}

static void initialize(void)
{
    CLOCK_StopTimer();
    tx_power = Model.tx_power;
    which = 0;
    set_identity();
    assan_init();
    NRFPROTO_BindOpen();
    phase = ASSAN_INIT;
    CLOCK_StartTimer(50000, assan_callback);
}

proto_result_t ASSAN_Cmds(enum ProtoCmds cmd)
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
        return ASSAN_MAX_CHANNELS;
    case PROTOCMD_CURRENT_ID:
        return Model.fixed_id;
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_UNSUPPORTED;
    default:
        return 0;
    }
}
