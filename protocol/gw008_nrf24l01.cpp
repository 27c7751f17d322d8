// GW008 (Global Drone GW008 quadcopters with XN297 receivers) on the
// nRF24L01: XN297 enhanced frames (the packet control field, no-ack set,
// CRC final XOR 0x3C7D), scrambled, at 1 Mbps, 15 bytes. Binding is a
// handshake on channel 0x04 with the address 7A 45 7B 0D 27: a bind frame,
// 300 us, then listening for 5000 us for the receiver's 15-byte reply (B2
// and the data address echoed), 150 us back to sending; the bind box stays
// open until the reply comes. Then a data packet every 2400 us to the
// identity id0..id4 as the address on one channel, 0x11 + (id1 AND 0x3F).
//
// Bind frame (15 bytes):
//   0      0xB1
//   1-5    the data address id0..id4
//   6      the data channel
//   7-13   0
//   14     sum of bytes 0..13
// Reply (15 bytes; the length field must say 15): 0 0xB2, 1-5 the data
// address; the rest is not looked at.
// Data packet (15 bytes):
//   0      0x01
//   1-2    id0, id1
//   3      throttle 0..255
//   4-6    rudder, elevator, aileron 0..255 (centre 127)
//   7-9    trims 0x40 (rudder, elevator, aileron)
//   10     0x01 flip (Ch5) | 0x02 light (Ch6)
//   11-13  0
//   14     sum of bytes 0..13
#include "protocol/interface.h"
#include "protocol/xn297_toys.h"

enum {
    GW008_PERIOD = 2400,
    GW008_BIND_WAIT = 300,     // after a bind frame, before listening
    GW008_BIND_LISTEN = 5000,  // listening for the reply
    GW008_TURN = 150,          // back to sending
    GW008_PAYLOAD = 15,
    GW008_MAX_CHANNELS = 6,
    GW008_BIND_CHANNEL = 0x04,
    GW008_CRC_XOROUT = 0x3C7D,
};

enum Phase { GW008_INIT = 0, GW008_BIND_SEND, GW008_BIND_LISTENING, GW008_BIND_CHECK, GW008_DATA };

static const u8 bind_addr[5] = {0x7A, 0x45, 0x7B, 0x0D, 0x27};

static enum Phase phase;
static u8 packet[GW008_PAYLOAD];
static u8 tx_power;
static u8 id[5];
static u8 data_channel;

static void send_bind(void)
{
    memset(packet, 0, sizeof(packet));
    packet[0] = 0xB1;
    memcpy(&packet[1], id, 5);
    packet[6] = data_channel;
    packet[14] = XNTOY_Sum(packet, 14);
    XNTOY_Send(GW008_BIND_CHANNEL, packet, GW008_PAYLOAD);
}

static void send_data(void)
{
    const u8 num = NRFPROTO_NumChannels(GW008_MAX_CHANNELS);
    memset(packet, 0, sizeof(packet));
    packet[0] = 0x01;
    packet[1] = id[0];
    packet[2] = id[1];
    packet[3] = (u8)XNTOY_Scale(2, num, 0, 255);
    packet[4] = (u8)XNTOY_Scale(3, num, 0, 255);
    packet[5] = (u8)XNTOY_Scale(1, num, 0, 255);
    packet[6] = (u8)XNTOY_Scale(0, num, 0, 255);
    packet[7] = packet[8] = packet[9] = 0x40;
    static const struct NRFProtoFlag flags[] = {{4, 0x01}, {5, 0x02}};
    packet[10] = (u8)NRFPROTO_Flags(flags, NUM_ELEMS(flags), num);
    packet[14] = XNTOY_Sum(packet, 14);
    XNTOY_Send(data_channel, packet, GW008_PAYLOAD);
    NRFPROTO_ApplyPower(&tx_power);
}

// The receiver's reply: a 15-byte frame (by its length field) B2 with our
// data address.
static int reply_matches(void)
{
    if (!XNTOY_Received())
        return 0;
    u8 rx[GW008_PAYLOAD];
    if (XNTOY_Read(rx, GW008_PAYLOAD) != GW008_PAYLOAD)
        return 0;
    return rx[0] == 0xB2 && memcmp(&rx[1], id, 5) == 0;
}

static u16 gw008_callback(void)
{
    switch (phase) {
    case GW008_INIT:
        XNTOY_SetMode(TX_EN);
        phase = GW008_BIND_SEND;
        return 150;
    case GW008_BIND_SEND:
        send_bind();
        phase = GW008_BIND_LISTENING;
        return GW008_BIND_WAIT;
    case GW008_BIND_LISTENING:
        XNTOY_SetMode(RX_EN);
        phase = GW008_BIND_CHECK;
        return GW008_BIND_LISTEN;
    case GW008_BIND_CHECK:
        if (reply_matches()) {
            XNTOY_SetAddress(id);
            phase = GW008_DATA;
            NRFPROTO_BindDone(1);
        } else {
            phase = GW008_BIND_SEND;
        }
        XNTOY_SetMode(TX_EN);
        return GW008_TURN;
    case GW008_DATA:
        send_data();
        return GW008_PERIOD;
    }
    return GW008_PERIOD;
}

static void initialize(void)
{
    CLOCK_StopTimer();
    tx_power = Model.tx_power;
    XNTOY_Identity(id);
    data_channel = (u8)(0x11 + (id[1] & 0x3F));
    const struct XnSetup setup = {
        .frame = XN_FRAME_ENHANCED,
        .scrambled = 1,
        .bitrate = NRF24L01_BR_1M,
        .rf_ch = GW008_BIND_CHANNEL,
        .rx_width = GW008_PAYLOAD + 4,  // control field, payload, CRC
        .crc_xorout = GW008_CRC_XOROUT,
        .addr = bind_addr,
        .power = tx_power,
    };
    XNTOY_ChipSetup(&setup);
    phase = GW008_INIT;
    NRFPROTO_BindOpen();
    CLOCK_StartTimer(50000, gw008_callback);
}

proto_result_t GW008_Cmds(enum ProtoCmds cmd)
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
        return GW008_MAX_CHANNELS;
    case PROTOCMD_CURRENT_ID:
        return Model.fixed_id;
    case PROTOCMD_GETOPTIONS:
        return 0;
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_UNSUPPORTED;
    default:
        return 0;
    }
}
