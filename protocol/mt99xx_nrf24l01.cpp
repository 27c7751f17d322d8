// MT99XX (MJX/Eachine MT9916, H7, YZ i6S, LS114 and FY805 quadcopters with
// XN297 receivers) on the nRF24L01: 9-byte packets, scrambled XN297 frames
// at 1 Mbps (YZ i6S: unscrambled, at 250 kbps). 20 bind packets to the
// address CC CC CC CC CC on the format's bind channel (MT9916 0x32, H7
// 0x3C, YZ i6S 0x24, LS114 0x2A, FY805 0x14), then data to the identity
// id0..id4 as the address on 16 hop channels, one per packet: channel i
// (0..15) is 0x04 + 4 x i + (2 bits of id[i / 4] from bit 2 x (i mod 4)).
// A packet every 2625 us (MT9916, H7, LS114), 3125 us (YZ i6S) or 2460 us
// (FY805).
//
// Data packet (9 bytes):
//   0      throttle 0..255
//   1-3    rudder, aileron, elevator 0..255 (centre 127)
//   4-6    trims 0x20 (rudder, aileron, elevator)
//   7      0x80 flip (Ch5) | 0x10 light (Ch6) | 0x20 picture (Ch7) | 0x40
//          video (Ch8) | 0x01 headless (Ch9)
//   8      sum of bytes 0..7 plus the format (0 MT9916, 1 H7, 2 YZ i6S,
//          3 LS114, 4 FY805)
// Bind packet: 0-4 the data address id0..id4, 5 the format, 6-7 0, 8 as
// in data.
#include "protocol/interface.h"
#include "protocol/xn297_toys.h"

enum {
    MT99XX_BIND_COUNT = 20,
    MT99XX_PAYLOAD = 9,
    MT99XX_MAX_CHANNELS = 9,
    MT99XX_HOPS = 16,
};

enum { PROTOOPTS_FORMAT = 0 };
enum { FORMAT_MT9916 = 0, FORMAT_H7, FORMAT_YZ_I6S, FORMAT_LS114, FORMAT_FY805, FORMAT_COUNT };

static const u8 bind_addr[5] = {0xCC, 0xCC, 0xCC, 0xCC, 0xCC};
static const u8 bind_channels[FORMAT_COUNT] = {0x32, 0x3C, 0x24, 0x2A, 0x14};
static const u16 periods[FORMAT_COUNT] = {2625, 2625, 3125, 2625, 2460};

static u8 format;
static u8 packet[MT99XX_PAYLOAD];
static u8 id[5];
static u8 rf_channels[MT99XX_HOPS];

static void build_packet(u8 bind)
{
    memset(packet, 0, sizeof(packet));
    if (bind) {
        memcpy(packet, id, 5);
        packet[5] = format;
    } else {
        const u8 num = NRFPROTO_NumChannels(MT99XX_MAX_CHANNELS);
        packet[0] = (u8)XNTOY_Scale(2, num, 0, 255);
        packet[1] = (u8)XNTOY_Scale(3, num, 0, 255);
        packet[2] = (u8)XNTOY_Scale(0, num, 0, 255);
        packet[3] = (u8)XNTOY_Scale(1, num, 0, 255);
        packet[4] = packet[5] = packet[6] = 0x20;
        static const struct NRFProtoFlag flags[] = {{4, 0x80}, {5, 0x10}, {6, 0x20}, {7, 0x40}, {8, 0x01}};
        packet[7] = (u8)NRFPROTO_Flags(flags, NUM_ELEMS(flags), num);
    }
    packet[8] = (u8)(XNTOY_Sum(packet, 8) + format);
}

static void initialize(void)
{
    CLOCK_StopTimer();
    format = (u8)PROTOCOL_OptionValue(PROTOOPTS_FORMAT);
    if (format >= FORMAT_COUNT)
        format = FORMAT_MT9916;
    XNTOY_Identity(id);
    for (int i = 0; i < MT99XX_HOPS; i++)
        rf_channels[i] = (u8)(0x04 + 4 * i + ((id[i / 4] >> (2 * (i % 4))) & 0x03));
    const struct XnSetup setup = {
        .frame = XN_FRAME_PLAIN,
        .scrambled = (u8)(format != FORMAT_YZ_I6S),
        .bitrate = (u8)(format == FORMAT_YZ_I6S ? NRF24L01_BR_250K : NRF24L01_BR_1M),
        .rf_ch = bind_channels[format],
        .rx_width = 0,
        .crc_xorout = 0,
        .addr = bind_addr,
        .power = Model.tx_power,
    };
    XNTOY_ChipSetup(&setup);
    const struct XnBindHop run = {
        .build = build_packet,
        .packet = packet,
        .len = MT99XX_PAYLOAD,
        .period = periods[format],
        .bind_channel = bind_channels[format],
        .bind_count = MT99XX_BIND_COUNT,
        .bind_box = 1,
        .data_addr = id,
        .hops = rf_channels,
        .num_hops = MT99XX_HOPS,
    };
    XNTOY_BindHopStart(&run);
}

proto_result_t MT99XX_Cmds(enum ProtoCmds cmd)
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
        return MT99XX_MAX_CHANNELS;
    case PROTOCMD_CURRENT_ID:
        return Model.fixed_id;
    case PROTOCMD_GETOPTIONS:
        return (proto_result_t)mt99xx_opts;
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_UNSUPPORTED;
    default:
        return 0;
    }
}
