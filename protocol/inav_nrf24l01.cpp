// iNAV on the nRF24L01: plain frames at 250 kbps with auto-acknowledge and
// acknowledgement payloads (dynamic payload widths), a data packet every
// 4000 us over four hop channels. Binding sends up to four bind packets to
// the bind address on channel 0x4C until one is acknowledged (bind box
// 17 ms); the acknowledgement payload tells how many channels the receiver
// takes. Telemetry (option "Telemetry" On) comes back in the data packets'
// acknowledgement payloads.
//
// Address: "RxTx Addr1" (low 16 bits) and "RxTx Addr2" (next 16 bits) when
// either is set, else the common identity's four bytes; byte 4 is 0xC1.
// Hop channel i = 0x10 + 0x10 i + (address byte i & 0x0F).
//
// Bind packet (16): 'I' 'N' 'A' 'V', address (5), hop channels (4), my
// channel count, 00, 00.
// Bind acknowledgement payload: 'C', the receiver's channel count (4..12).
// Data packet (2 + 2 n, n = the negotiated count, at most the model's):
//   0    'D'
//   1    sequence number
//   2..  channel 1..n as 1000..2000 us, low byte first
// Telemetry acknowledgement payload: 'T', RSSI, LQI, voltage in hundredths
// of a volt (low byte first); stored as FrSky-family RSSI, LQI and volt1.
#include "protocol/interface.h"
#include "protocol/nrf24l01_common.h"
#include "telemetry.h"

enum {
    INAV_PERIOD = 4000,
    INAV_BIND_COUNT = 4,
    INAV_BIND_CHANNEL = 0x4C,
    INAV_BIND_PAYLOAD = 16,
    INAV_MAX_CHANNELS = 12,
    INAV_DEFAULT_CHANNELS = 8,
    INAV_HOPS = 4,
};

enum { OPT_TELEMETRY = 0, OPT_ADDR1, OPT_ADDR2 };
enum Phase { INAV_INIT = 0, INAV_BIND, INAV_DATA };

static const u8 bind_address[5] = {0x4C, 0x4B, 0x3A, 0x29, 0x18};

static enum Phase phase;
static u8 counter;
static u8 packet[NRF24L01_MAX_PAYLOAD];
static u8 address[5];
static u8 hop[INAV_HOPS];
static u8 hop_idx;
static u8 seq;
static u8 channels;  // negotiated count
static u8 tx_power;

static void set_identity(void)
{
    u16 a1 = (u16)Model.proto_opts[OPT_ADDR1], a2 = (u16)Model.proto_opts[OPT_ADDR2];
    if (a1 || a2) {
        address[0] = (u8)a1;
        address[1] = (u8)(a1 >> 8);
        address[2] = (u8)a2;
        address[3] = (u8)(a2 >> 8);
    } else {
        u32 lfsr = NRFPROTO_IdentitySeed();
        for (int i = 0; i < 4; i++)
            address[i] = (u8)(lfsr >> (8 * i));
    }
    address[4] = 0xC1;
    for (int i = 0; i < INAV_HOPS; i++)
        hop[i] = (u8)(0x10 + 0x10 * i + (address[i] & 0x0F));
}

static void inav_init(void)
{
    const struct NRFProtoSetup setup = {
        .config = 0x0C, .en_aa = 0x01, .en_rxaddr = 0x01, .setup_aw = 0x03,
        .setup_retr = 0x13,  // 500 us, three retries
        .rf_ch = INAV_BIND_CHANNEL, .bitrate = NRF24L01_BR_250K, .power = tx_power,
    };
    NRFPROTO_ChipSetup(&setup);
    NRF24L01_Activate(NRF24L01_ACTIVATE_FEATURES);
    NRF24L01_WriteReg(NRF24L01_1D_FEATURE,
                      (1 << NRF24L01_1D_EN_DPL) | (1 << NRF24L01_1D_EN_ACK_PAY));
    NRF24L01_WriteReg(NRF24L01_1C_DYNPD, 0x01);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, bind_address, 5);
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, bind_address, 5);
    NRF24L01_ProbeBK2421(BK2421_BANK1_INAV, "");
}

static void send_packet(u8 channel, u8 len)
{
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, channel);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_FlushTx();
    NRF24L01_WritePayload(packet, len);
}

// The acknowledgement payload of the last packet, if one came: its width
// (1..32) with the bytes in `ack`, else 0.
static u8 read_ack(u8 *ack)
{
    u8 status = NRF24L01_ReadReg(NRF24L01_07_STATUS);
    if ((status & 0x70) != 0x60)  // TX_DS with RX_DR, no MAX_RT
        return 0;
    u8 w = NRF24L01_GetDynamicPayloadSize();
    if (w == 0 || w > NRF24L01_MAX_PAYLOAD)
        return 0;
    NRF24L01_ReadPayload(ack, w);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x40);
    return w;
}

static void parse_telemetry(const u8 *ack, u8 w)
{
    if (w < 5 || ack[0] != 'T' || Model.proto_opts[OPT_TELEMETRY] != 0)
        return;
    Telemetry.value[TELEM_FRSKY_RSSI] = ack[1];
    Telemetry.value[TELEM_FRSKY_LQI] = ack[2];
    Telemetry.value[TELEM_FRSKY_VOLT1] = ack[3] | (ack[4] << 8);
    TELEMETRY_SetUpdated(TELEM_FRSKY_RSSI);
    TELEMETRY_SetUpdated(TELEM_FRSKY_LQI);
    TELEMETRY_SetUpdated(TELEM_FRSKY_VOLT1);
}

static void start_data(void)
{
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, address, 5);
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, address, 5);
    NRFPROTO_BindDone(1);
    phase = INAV_DATA;
    hop_idx = 0;
}

static u16 inav_callback(void)
{
    u8 ack[NRF24L01_MAX_PAYLOAD];
    switch (phase) {
    case INAV_INIT:
        NRF24L01_SetTxRxMode(TX_EN);
        phase = INAV_BIND;
        return 150;
    case INAV_BIND: {
        if (counter < INAV_BIND_COUNT) {
            u8 w = read_ack(ack);
            if (w >= 2 && ack[0] == 'C') {
                u8 n = ack[1];
                u8 mine = NRFPROTO_NumChannels(INAV_MAX_CHANNELS);
                channels = n < mine ? n : mine;
                start_data();
                return INAV_PERIOD;
            }
        }
        if (counter == 0) {
            // No receiver acknowledged: carry on with the model's count.
            start_data();
            return INAV_PERIOD;
        }
        memcpy(packet, "INAV", 4);
        memcpy(&packet[4], address, 5);
        memcpy(&packet[9], hop, INAV_HOPS);
        packet[13] = NRFPROTO_NumChannels(INAV_MAX_CHANNELS);
        packet[14] = 0;
        packet[15] = 0;
        send_packet(INAV_BIND_CHANNEL, INAV_BIND_PAYLOAD);
        counter--;
        return INAV_PERIOD;
    }
    case INAV_DATA: {
        u8 w = read_ack(ack);
        if (w)
            parse_telemetry(ack, w);
        packet[0] = 'D';
        packet[1] = seq++;
        u8 n = channels;
        u8 mine = NRFPROTO_NumChannels(INAV_MAX_CHANNELS);
        if (n > mine)
            n = mine;
        for (u8 i = 0; i < n; i++) {
            u16 v = (u16)scale_channel(i, 1000, 2000);
            packet[2 + 2 * i] = (u8)(v & 0xFF);
            packet[3 + 2 * i] = (u8)(v >> 8);
        }
        send_packet(hop[hop_idx], (u8)(2 + 2 * n));
        hop_idx = (u8)((hop_idx + 1) % INAV_HOPS);
        if (hop_idx == 0)
            NRFPROTO_ApplyPower(&tx_power);
        return INAV_PERIOD;
    }
    }
    return INAV_PERIOD;
}

static void initialize(void)
{
    CLOCK_StopTimer();
    tx_power = Model.tx_power;
    hop_idx = 0;
    seq = 0;
    channels = NRFPROTO_NumChannels(INAV_MAX_CHANNELS);
    set_identity();
    inav_init();
    counter = INAV_BIND_COUNT;
    PROTOCOL_SetBindState(17);
    phase = INAV_INIT;
    CLOCK_StartTimer(50000, inav_callback);
}

proto_result_t INAV_Cmds(enum ProtoCmds cmd)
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
        return INAV_MAX_CHANNELS;
    case PROTOCMD_DEFAULT_NUMCHAN:
        return INAV_DEFAULT_CHANNELS;
    case PROTOCMD_CURRENT_ID:
        return Model.fixed_id;
    case PROTOCMD_GETOPTIONS:
        return (proto_result_t)inav_opts;
    case PROTOCMD_TELEMETRYSTATE:
        return Model.proto_opts[OPT_TELEMETRY] == 0 ? PROTO_TELEM_ON : PROTO_TELEM_OFF;
    case PROTOCMD_TELEMETRYTYPE:
        return TELEM_FRSKY;
    default:
        return 0;
    }
}
