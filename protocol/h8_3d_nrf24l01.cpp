// H8-3D (JJRC H8 3D, H20H, H20 Mini and H30 Mini quadcopters with XN297
// receivers) on the nRF24L01: scrambled XN297 frames of 20 bytes at 1 Mbps
// to the address C4 57 09 65 21; 10 bind packets on channel 0x02, then data
// on four hop channels 0x06 + 0x12 x i + (id_i AND 0x0F), one per packet.
// A packet every 1800 us ("H8 3D"), 9340 us ("H20H") or 3100 us ("H20
// Mini", "H30 Mini").
//
// Packet (20 bytes):
//   0      0x13 data, 0xAA bind (a bind packet is a data packet otherwise)
//   1-4    id0..id3
//   5      format: 0 H8 3D, 1 H20H, 2 H20 Mini, 3 H30 Mini
//   6-8    0
//   9      throttle 0..255
//   10-12  rudder, elevator, aileron, sign and magnitude (bit 7 below the
//          centre, |value| x 127 / 10000)
//   13-16  trims 0x40 (throttle, rudder, elevator, aileron)
//   17     0x01 flip (Ch5) | 0x04 light (Ch6) | 0x08 picture (Ch7) | 0x10
//          video (Ch8) | 0x02 headless (Ch9) | 0x20 return home (Ch10)
//   18     0x80 calibrate (Ch11)
//   19     sum of bytes 0..18
#include "protocol/interface.h"
#include "protocol/xn297_toys.h"

enum {
    H8_3D_PERIOD = 1800,
    H20H_PERIOD = 9340,
    H20_MINI_PERIOD = 3100,
    H8_3D_BIND_COUNT = 10,
    H8_3D_PAYLOAD = 20,
    H8_3D_MAX_CHANNELS = 11,
    H8_3D_BIND_CHANNEL = 0x02,
    H8_3D_HOPS = 4,
};

enum { PROTOOPTS_FORMAT = 0 };
enum { FORMAT_H8_3D = 0, FORMAT_H20H, FORMAT_H20_MINI, FORMAT_H30_MINI };

static const u8 h8_3d_addr[5] = {0xC4, 0x57, 0x09, 0x65, 0x21};

static u8 format;
static u8 packet[H8_3D_PAYLOAD];
static u8 id[5];
static u8 rf_channels[H8_3D_HOPS];

static void build_packet(u8 bind)
{
    const u8 num = NRFPROTO_NumChannels(H8_3D_MAX_CHANNELS);
    memset(packet, 0, sizeof(packet));
    packet[0] = bind ? 0xAA : 0x13;
    memcpy(&packet[1], id, 4);
    packet[5] = format;
    packet[9] = (u8)XNTOY_Scale(2, num, 0, 255);
    packet[10] = XNTOY_SignMag(3, num);
    packet[11] = XNTOY_SignMag(1, num);
    packet[12] = XNTOY_SignMag(0, num);
    packet[13] = packet[14] = packet[15] = packet[16] = 0x40;
    static const struct NRFProtoFlag flags[] = {{4, 0x01}, {5, 0x04}, {6, 0x08}, {7, 0x10}, {8, 0x02}, {9, 0x20}};
    packet[17] = (u8)NRFPROTO_Flags(flags, NUM_ELEMS(flags), num);
    packet[18] = NRFPROTO_Switch(10, num) ? 0x80 : 0x00;
    packet[19] = XNTOY_Sum(packet, 19);
}

static void initialize(void)
{
    CLOCK_StopTimer();
    format = (u8)PROTOCOL_OptionValue(PROTOOPTS_FORMAT);
    XNTOY_Identity(id);
    for (int i = 0; i < H8_3D_HOPS; i++)
        rf_channels[i] = (u8)(0x06 + 0x12 * i + (id[i] & 0x0F));
    const struct XnSetup setup = {
        .frame = XN_FRAME_PLAIN,
        .scrambled = 1,
        .bitrate = NRF24L01_BR_1M,
        .rf_ch = H8_3D_BIND_CHANNEL,
        .rx_width = 0,
        .crc_xorout = 0,
        .addr = h8_3d_addr,
        .power = Model.tx_power,
    };
    XNTOY_ChipSetup(&setup);
    const struct XnBindHop run = {
        .build = build_packet,
        .packet = packet,
        .len = H8_3D_PAYLOAD,
        .period = (u16)(format == FORMAT_H20H ? H20H_PERIOD : format == FORMAT_H8_3D ? H8_3D_PERIOD : H20_MINI_PERIOD),
        .bind_channel = H8_3D_BIND_CHANNEL,
        .bind_count = H8_3D_BIND_COUNT,
        .bind_box = 1,
        .data_addr = nullptr,  // data goes to the same address
        .hops = rf_channels,
        .num_hops = H8_3D_HOPS,
    };
    XNTOY_BindHopStart(&run);
}

proto_result_t H8_3D_Cmds(enum ProtoCmds cmd)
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
        return H8_3D_MAX_CHANNELS;
    case PROTOCMD_CURRENT_ID:
        return Model.fixed_id;
    case PROTOCMD_GETOPTIONS:
        return (proto_result_t)h8_3d_opts;
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_UNSUPPORTED;
    default:
        return 0;
    }
}
