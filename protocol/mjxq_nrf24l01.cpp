// MJXq (MJX X600, X800, H26D, H26WH, Eachine E010 and the WLToys WLH08)
// on the nRF24L01: 16-byte packets every 150 us, first 20 bind packets on
// channel 0x4C to the bind address 6D 6A 77 77 77, then data to the
// identity id0..id4 as the address on eight hop channels, one per packet:
// channel i (0..7) is 0x0A + 8 x i + (nibble i AND 7), nibble i being the
// low (even i) or high (odd i) nibble of id[i / 2]. Formats WLH08, X600,
// X800: scrambled XN297 frames at 1 Mbps; H26D and H26WH: ordinary nRF24L01
// frames (the chip's 2-byte CRC) at 1 Mbps; E010: scrambled XN297 frames
// at 250 kbps.
//
// Packet (16 bytes):
//   0      throttle 0..255; bind: 0
//   1-3    rudder, elevator, aileron 0..255 (centre 127); bind: 0
//   4-6    trims 0x40 (rudder, elevator, aileron); bind: 0
//   7-11   the data address id0..id4
//   12     0x01 flip (Ch5) | 0x02 light (Ch6) | 0x04 picture (Ch7) | 0x08
//          video (Ch8) | 0x10 headless (Ch9) | 0x20 return home (Ch10) |
//          0x40 high rate (Ch11) | 0x80 calibrate (Ch12); bind: 0
//   13     format: 0 WLH08, 1 X600, 2 X800, 3 H26D, 4 H26WH, 5 E010
//   14     0x00 data, 0xC0 bind
//   15     sum of bytes 0..14
#include "protocol/interface.h"
#include "protocol/xn297_toys.h"

enum {
    MJXQ_PERIOD = 150,
    MJXQ_BIND_COUNT = 20,
    MJXQ_PAYLOAD = 16,
    MJXQ_MAX_CHANNELS = 12,
    MJXQ_BIND_CHANNEL = 0x4C,
    MJXQ_HOPS = 8,
};

enum { PROTOOPTS_FORMAT = 0 };
enum { FORMAT_WLH08 = 0, FORMAT_X600, FORMAT_X800, FORMAT_H26D, FORMAT_H26WH, FORMAT_E010 };

static const u8 bind_addr[5] = {0x6D, 0x6A, 0x77, 0x77, 0x77};

static u8 format;
static u8 packet[MJXQ_PAYLOAD];
static u8 id[5];
static u8 rf_channels[MJXQ_HOPS];

static void build_packet(u8 bind)
{
    memset(packet, 0, sizeof(packet));
    if (!bind) {
        const u8 num = NRFPROTO_NumChannels(MJXQ_MAX_CHANNELS);
        packet[0] = (u8)XNTOY_Scale(2, num, 0, 255);
        packet[1] = (u8)XNTOY_Scale(3, num, 0, 255);
        packet[2] = (u8)XNTOY_Scale(1, num, 0, 255);
        packet[3] = (u8)XNTOY_Scale(0, num, 0, 255);
        packet[4] = packet[5] = packet[6] = 0x40;
        static const struct NRFProtoFlag flags[] = {{4, 0x01}, {5, 0x02}, {6, 0x04}, {7, 0x08},
                                                    {8, 0x10}, {9, 0x20}, {10, 0x40}, {11, 0x80}};
        packet[12] = (u8)NRFPROTO_Flags(flags, NUM_ELEMS(flags), num);
    }
    memcpy(&packet[7], id, 5);
    packet[13] = format;
    packet[14] = bind ? 0xC0 : 0x00;
    packet[15] = XNTOY_Sum(packet, 15);
}

static void initialize(void)
{
    CLOCK_StopTimer();
    format = (u8)PROTOCOL_OptionValue(PROTOOPTS_FORMAT);
    XNTOY_Identity(id);
    for (int i = 0; i < MJXQ_HOPS; i++)
        rf_channels[i] = (u8)(0x0A + 8 * i + ((id[i / 2] >> (4 * (i & 1))) & 0x07));
    const struct XnSetup setup = {
        .frame = (u8)(format == FORMAT_H26D || format == FORMAT_H26WH ? XN_FRAME_NRF : XN_FRAME_PLAIN),
        .scrambled = 1,
        .bitrate = (u8)(format == FORMAT_E010 ? NRF24L01_BR_250K : NRF24L01_BR_1M),
        .rf_ch = MJXQ_BIND_CHANNEL,
        .rx_width = 0,
        .crc_xorout = 0,
        .addr = bind_addr,
        .power = Model.tx_power,
    };
    XNTOY_ChipSetup(&setup);
    const struct XnBindHop run = {
        .build = build_packet,
        .packet = packet,
        .len = MJXQ_PAYLOAD,
        .period = MJXQ_PERIOD,
        .bind_channel = MJXQ_BIND_CHANNEL,
        .bind_count = MJXQ_BIND_COUNT,
        .bind_box = 1,
        .data_addr = id,
        .hops = rf_channels,
        .num_hops = MJXQ_HOPS,
    };
    XNTOY_BindHopStart(&run);
}

proto_result_t MJXq_Cmds(enum ProtoCmds cmd)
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
        return MJXQ_MAX_CHANNELS;
    case PROTOCMD_CURRENT_ID:
        return Model.fixed_id;
    case PROTOCMD_GETOPTIONS:
        return (proto_result_t)mjxq_opts;
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_UNSUPPORTED;
    default:
        return 0;
    }
}
