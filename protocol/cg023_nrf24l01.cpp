// CG023 (EAchine CG023 and YD-829 quadcopters with XN297 receivers) on the
// nRF24L01: scrambled XN297 frames at 1 Mbps to the address 3B 9E 51 C6
// 0D, 15-byte packets every 8200 us (Format "CG023") or 4100 us
// ("YD-829"), 20 bind packets on channel 0x2D, then data on one channel
// taken from the identity: 0x0A + (id0 AND 0x3F).
//
// Packet (15 bytes):
//   0      0x55 data, 0xAA bind (a bind packet is a data packet otherwise)
//   1-2    id0, id1
//   3      throttle 0..255
//   4-6    rudder, elevator, aileron 0..255 (centre 127)
//   7-9    rudder, elevator, aileron trims: 0x40; with "Dyn Trims" On
//          0x40 + (stick - 127) / 4 (the trim follows the stick)
//   10     0x01 flip (Ch5) | 0x02 high rate (Ch6) | 0x04 light, YD-829:
//          headless (Ch7) | 0x08 picture (Ch8) | 0x10 video (Ch9)
//   11-13  0
//   14     sum of bytes 0..13
#include "protocol/interface.h"
#include "protocol/xn297_toys.h"

enum {
    CG023_PERIOD = 8200,
    YD829_PERIOD = 4100,
    CG023_BIND_COUNT = 20,
    CG023_PAYLOAD = 15,
    CG023_MAX_CHANNELS = 9,
    CG023_BIND_CHANNEL = 0x2D,
};

enum { PROTOOPTS_FORMAT = 0, PROTOOPTS_DYNTRIM = 1 };
enum { FORMAT_CG023 = 0, FORMAT_YD829 = 1 };

static const u8 cg023_addr[5] = {0x3B, 0x9E, 0x51, 0xC6, 0x0D};

static u8 format;
static u8 packet[CG023_PAYLOAD];
static u8 id[5];
static u8 data_channel;

static void build_packet(u8 bind)
{
    const u8 num = NRFPROTO_NumChannels(CG023_MAX_CHANNELS);
    memset(packet, 0, sizeof(packet));
    packet[0] = bind ? 0xAA : 0x55;
    packet[1] = id[0];
    packet[2] = id[1];
    packet[3] = (u8)XNTOY_Scale(2, num, 0, 255);
    static const u8 sticks[3] = {3, 1, 0};  // rudder, elevator, aileron
    const int dyn = PROTOCOL_OptionValue(PROTOOPTS_DYNTRIM) != 0;
    for (int i = 0; i < 3; i++) {
        s32 v = XNTOY_Scale(sticks[i], num, 0, 255);
        packet[4 + i] = (u8)v;
        packet[7 + i] = (u8)(dyn ? 0x40 + (v - 127) / 4 : 0x40);
    }
    const struct NRFProtoFlag flags[] = {{4, 0x01}, {5, 0x02}, {6, 0x04}, {7, 0x08}, {8, 0x10}};
    packet[10] = (u8)NRFPROTO_Flags(flags, NUM_ELEMS(flags), num);
    packet[14] = XNTOY_Sum(packet, 14);
}

static void initialize(void)
{
    CLOCK_StopTimer();
    format = (u8)PROTOCOL_OptionValue(PROTOOPTS_FORMAT);
    XNTOY_Identity(id);
    data_channel = (u8)(0x0A + (id[0] & 0x3F));
    const struct XnSetup setup = {
        .frame = XN_FRAME_PLAIN,
        .scrambled = 1,
        .bitrate = NRF24L01_BR_1M,
        .rf_ch = CG023_BIND_CHANNEL,
        .rx_width = 0,
        .crc_xorout = 0,
        .addr = cg023_addr,
        .power = Model.tx_power,
    };
    XNTOY_ChipSetup(&setup);
    const struct XnBindHop run = {
        .build = build_packet,
        .packet = packet,
        .len = CG023_PAYLOAD,
        .period = (u16)(format == FORMAT_YD829 ? YD829_PERIOD : CG023_PERIOD),
        .bind_channel = CG023_BIND_CHANNEL,
        .bind_count = CG023_BIND_COUNT,
        .bind_box = 1,
        .data_addr = nullptr,  // data goes to the same address
        .hops = &data_channel,
        .num_hops = 1,
    };
    XNTOY_BindHopStart(&run);
}

proto_result_t CG023_Cmds(enum ProtoCmds cmd)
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
        return CG023_MAX_CHANNELS;
    case PROTOCMD_CURRENT_ID:
        return Model.fixed_id;
    case PROTOCMD_GETOPTIONS:
        return (proto_result_t)cg023_opts;
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_UNSUPPORTED;
    default:
        return 0;
    }
}
