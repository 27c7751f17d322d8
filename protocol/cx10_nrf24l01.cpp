// CX10 (Cheerson CX-10 and its kin: small quadcopters with XN297
// receivers) on the nRF24L01: scrambled XN297 frames at 1 Mbps to the
// address 6C 35 A3 1E CC, bind packets on channel 0x02, data on four hop
// channels taken from the identity, one channel per packet.
//
// Formats: Green, DM007, JC3015-1, JC3015-2 and MK33041 send 15-byte
// packets every 1316 us after four bind packets; Q282 and Q242 the same
// with 21 bytes; Blue-A sends 19-byte packets every 6000 us and binds with a
// handshake: a bind packet, 300 us, then listening until 150 us before the
// next packet is due for the receiver's reply (19 bytes: AA, the transmitter ID, the
// receiver's ID, bit 0 of byte 9 set when bound). The bind box stays open
// until that reply comes.
//
// Identity id0..id4 (xn297_toys.h); hop channel i (0..3) is
// 0x03 + 0x10 x i + (id_i AND 0x0F).
//
// Packet (Blue-A moves bytes 5 and up by four, r = 4; otherwise r = 0):
//   0        0x55 data, 0xAA bind (a bind packet is a data packet otherwise)
//   1-4      id0..id3
//   5-8      Blue-A only: the receiver's ID from its reply (bind: 0)
//   5-12 +r  aileron, elevator, throttle, rudder: 16 bits little-endian,
//            value x 1000 / 20000 + 1500 (1000..2000)
//   13 +r    rate (Ch6: 0 low, 1 mid, 2 high) | 0x10 flip (Ch5) | 0x20
//            headless (Ch7) | 0x40 return home (Ch8)
//   14 +r    0x01 picture (Ch9) | 0x02 video (Ch10) | 0x04 light (Ch11) |
//            0x08 calibrate (Ch12)
//   Q282 and Q242 only:
//   15-18    the four hop channels
//   19       0x01 Q282, 0x02 Q242
//   20       sum of bytes 0..19
#include "protocol/interface.h"
#include "protocol/xn297_toys.h"

enum {
    CX10_PERIOD = 1316,
    CX10_BLUEA_PERIOD = 6000,
    CX10_BLUEA_LISTEN = 300,   // after a bind packet, before listening
    CX10_BLUEA_TURN = 150,     // from the end of listening to the next packet
    CX10_BIND_COUNT = 4,
    CX10_PAYLOAD = 15,
    CX10_BLUEA_PAYLOAD = 19,
    CX10_Q282_PAYLOAD = 21,
    CX10_MAX_CHANNELS = 12,
    CX10_DEFAULT_CHANNELS = 5,
    CX10_BIND_CHANNEL = 0x02,
    CX10_HOPS = 4,
};

enum { PROTOOPTS_FORMAT = 0 };
enum { FORMAT_GREEN = 0, FORMAT_BLUEA, FORMAT_DM007, FORMAT_Q282, FORMAT_JC3015_1, FORMAT_JC3015_2,
       FORMAT_MK33041, FORMAT_Q242 };

enum Phase { CX10_INIT = 0, CX10_BIND, CX10_BLUEA_SEND, CX10_BLUEA_LISTENING, CX10_BLUEA_CHECK, CX10_DATA };

static const u8 cx10_addr[5] = {0x6C, 0x35, 0xA3, 0x1E, 0xCC};

static enum Phase phase;
static u8 format;
static u8 packet[CX10_Q282_PAYLOAD];
static u8 payload;
static u16 period;
static u16 counter;
static u8 tx_power;
static u8 id[5];
static u8 rx_id[4];
static u8 rf_channels[CX10_HOPS];
static u8 hop;

static void build_packet(u8 bind)
{
    const u8 num = NRFPROTO_NumChannels(CX10_MAX_CHANNELS);
    memset(packet, 0, sizeof(packet));
    packet[0] = bind ? 0xAA : 0x55;
    memcpy(&packet[1], id, 4);
    int r = 0;
    if (format == FORMAT_BLUEA) {
        if (!bind)
            memcpy(&packet[5], rx_id, 4);
        r = 4;
    }
    static const u8 sticks[4] = {0, 1, 2, 3};  // aileron, elevator, throttle, rudder
    for (int i = 0; i < 4; i++) {
        u16 v = (u16)XNTOY_Scale(sticks[i], num, 1000, 2000);
        packet[5 + r + 2 * i] = (u8)(v & 0xFF);
        packet[6 + r + 2 * i] = (u8)(v >> 8);
    }
    static const struct NRFProtoFlag mode_flags[] = {{4, 0x10}, {6, 0x20}, {7, 0x40}};
    static const struct NRFProtoFlag extra_flags[] = {{8, 0x01}, {9, 0x02}, {10, 0x04}, {11, 0x08}};
    packet[13 + r] = (u8)(XNTOY_ThreePos(5, num) | NRFPROTO_Flags(mode_flags, NUM_ELEMS(mode_flags), num));
    packet[14 + r] = (u8)NRFPROTO_Flags(extra_flags, NUM_ELEMS(extra_flags), num);
    if (payload == CX10_Q282_PAYLOAD) {
        memcpy(&packet[15], rf_channels, CX10_HOPS);
        packet[19] = format == FORMAT_Q282 ? 0x01 : 0x02;
        packet[20] = XNTOY_Sum(packet, 20);
    }
}

static void send_bind(void)
{
    build_packet(1);
    XNTOY_Send(CX10_BIND_CHANNEL, packet, payload);
}

static void send_data(void)
{
    build_packet(0);
    XNTOY_Send(rf_channels[hop], packet, payload);
    hop = (u8)((hop + 1) % CX10_HOPS);
    NRFPROTO_ApplyPower(&tx_power);
}

// The Blue-A receiver's answer: AA, our ID, its own ID, bound in byte 9.
static int bluea_reply(void)
{
    if (!XNTOY_Received())
        return 0;
    u8 rx[CX10_BLUEA_PAYLOAD];
    if (!XNTOY_Read(rx, CX10_BLUEA_PAYLOAD))
        return 0;
    if (rx[0] != 0xAA || memcmp(&rx[1], id, 4) != 0 || !(rx[9] & 0x01))
        return 0;
    memcpy(rx_id, &rx[5], 4);
    return 1;
}

static u16 cx10_callback(void)
{
    switch (phase) {
    case CX10_INIT:
        XNTOY_SetMode(TX_EN);
        phase = format == FORMAT_BLUEA ? CX10_BLUEA_SEND : CX10_BIND;
        return 150;
    case CX10_BIND:
        send_bind();
        if (--counter == 0) {
            phase = CX10_DATA;
            NRFPROTO_BindDone(1);
        }
        return period;
    case CX10_BLUEA_SEND:
        send_bind();
        phase = CX10_BLUEA_LISTENING;
        return CX10_BLUEA_LISTEN;
    case CX10_BLUEA_LISTENING:
        XNTOY_SetMode(RX_EN);
        phase = CX10_BLUEA_CHECK;
        return CX10_BLUEA_PERIOD - CX10_BLUEA_LISTEN - CX10_BLUEA_TURN;
    case CX10_BLUEA_CHECK:
        // The window closes; back to sending for the next bind packet or,
        // with the receiver's reply, the first data packet.
        if (bluea_reply()) {
            phase = CX10_DATA;
            NRFPROTO_BindDone(1);
        } else {
            phase = CX10_BLUEA_SEND;
        }
        XNTOY_SetMode(TX_EN);
        return CX10_BLUEA_TURN;
    case CX10_DATA:
        send_data();
        return period;
    }
    return period;
}

static void initialize(void)
{
    CLOCK_StopTimer();
    tx_power = Model.tx_power;
    format = (u8)PROTOCOL_OptionValue(PROTOOPTS_FORMAT);
    payload = format == FORMAT_BLUEA ? CX10_BLUEA_PAYLOAD
              : (format == FORMAT_Q282 || format == FORMAT_Q242) ? CX10_Q282_PAYLOAD
                                                                 : CX10_PAYLOAD;
    period = format == FORMAT_BLUEA ? CX10_BLUEA_PERIOD : CX10_PERIOD;
    XNTOY_Identity(id);
    for (int i = 0; i < CX10_HOPS; i++)
        rf_channels[i] = (u8)(0x03 + 0x10 * i + (id[i] & 0x0F));
    memset(rx_id, 0, sizeof(rx_id));
    hop = 0;
    const struct XnSetup setup = {
        .frame = XN_FRAME_PLAIN,
        .scrambled = 1,
        .bitrate = NRF24L01_BR_1M,
        .rf_ch = CX10_BIND_CHANNEL,
        .rx_width = (u8)(format == FORMAT_BLUEA ? CX10_BLUEA_PAYLOAD + 2 : 0),
        .crc_xorout = 0,
        .addr = cx10_addr,
        .power = tx_power,
    };
    XNTOY_ChipSetup(&setup);
    phase = CX10_INIT;
    if (format == FORMAT_BLUEA) {
        NRFPROTO_BindOpen();
    } else {
        counter = CX10_BIND_COUNT;
        NRFPROTO_BindCounted(CX10_BIND_COUNT, period);
    }
    CLOCK_StartTimer(50000, cx10_callback);
}

proto_result_t CX10_Cmds(enum ProtoCmds cmd)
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
        return CX10_MAX_CHANNELS;
    case PROTOCMD_DEFAULT_NUMCHAN:
        return CX10_DEFAULT_CHANNELS;
    case PROTOCMD_CURRENT_ID:
        return Model.fixed_id;
    case PROTOCMD_GETOPTIONS:
        return (proto_result_t)cx10_opts;
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_UNSUPPORTED;
    default:
        return 0;
    }
}
