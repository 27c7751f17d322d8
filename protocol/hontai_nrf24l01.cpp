// HonTai (HonTai, JJRC X1 and FQ777-951 quadcopters) on the nRF24L01 at
// 1 Mbps: one packet every 150 us, first 20 bind packets on channel 0x08 to
// the bind address D2 B5 99 B3 4A, then data to the identity id0..id4 as
// the address on three hop channels 0x10 + 0x18 x i + (id_i AND 0x0F), one
// per packet. Format "Hontai": scrambled XN297 frames of 12 bytes;
// "JJRCX1": ordinary nRF24L01 frames (the chip's 2-byte CRC) of 12 bytes;
// "FQ777-951": scrambled XN297 frames of 10 bytes.
//
// Data packet (Hontai, JJRCX1: 12 bytes; FQ777-951: bytes 0-8, then 9):
//   0      0x55
//   1      throttle 0..255
//   2-4    rudder, elevator, aileron, sign and magnitude (bit 7 below the
//          centre, |value| x 127 / 10000)
//   5      0x01 flip (Ch5) | 0x02 light (Ch6) | 0x04 picture (Ch7) | 0x08
//          video (Ch8) | 0x10 headless (Ch9) | 0x20 return home (Ch10) |
//          0x40 calibrate (Ch11)
//   6-8    trims 0x40 (rudder, elevator, aileron)
//   9-10   0 (FQ777-951: 9 is the XOR of bytes 0..8)
//   11     XOR of bytes 0..10
// Bind packet: 0 0xAA, 1-5 the data address id0..id4, 6-8 the hop
// channels, 9-10 0, 11 the XOR (FQ777-951: 9 the XOR of bytes 0..8).
#include "protocol/interface.h"
#include "protocol/xn297_toys.h"

enum {
    HONTAI_PERIOD = 150,
    HONTAI_BIND_COUNT = 20,
    HONTAI_PAYLOAD = 12,
    FQ777_951_PAYLOAD = 10,
    HONTAI_MAX_CHANNELS = 11,
    HONTAI_BIND_CHANNEL = 0x08,
    HONTAI_HOPS = 3,
};

enum { PROTOOPTS_FORMAT = 0 };
enum { FORMAT_HONTAI = 0, FORMAT_JJRCX1, FORMAT_FQ777_951 };

static const u8 bind_addr[5] = {0xD2, 0xB5, 0x99, 0xB3, 0x4A};

static u8 format;
static u8 packet[HONTAI_PAYLOAD];
static u8 payload;
static u8 id[5];
static u8 rf_channels[HONTAI_HOPS];

static void build_packet(u8 bind)
{
    memset(packet, 0, sizeof(packet));
    if (bind) {
        packet[0] = 0xAA;
        memcpy(&packet[1], id, 5);
        memcpy(&packet[6], rf_channels, HONTAI_HOPS);
    } else {
        const u8 num = NRFPROTO_NumChannels(HONTAI_MAX_CHANNELS);
        packet[0] = 0x55;
        packet[1] = (u8)XNTOY_Scale(2, num, 0, 255);
        packet[2] = XNTOY_SignMag(3, num);
        packet[3] = XNTOY_SignMag(1, num);
        packet[4] = XNTOY_SignMag(0, num);
        const struct NRFProtoFlag flags[] = {{4, 0x01}, {5, 0x02}, {6, 0x04}, {7, 0x08},
                                             {8, 0x10}, {9, 0x20}, {10, 0x40}};
        packet[5] = (u8)NRFPROTO_Flags(flags, NUM_ELEMS(flags), num);
        packet[6] = packet[7] = packet[8] = 0x40;
    }
    packet[payload - 1] = XNTOY_Xor(packet, payload - 1);
}

static void initialize(void)
{
    CLOCK_StopTimer();
    format = (u8)PROTOCOL_OptionValue(PROTOOPTS_FORMAT);
    payload = format == FORMAT_FQ777_951 ? FQ777_951_PAYLOAD : HONTAI_PAYLOAD;
    XNTOY_Identity(id);
    for (int i = 0; i < HONTAI_HOPS; i++)
        rf_channels[i] = (u8)(0x10 + 0x18 * i + (id[i] & 0x0F));
    const struct XnSetup setup = {
        .frame = (u8)(format == FORMAT_JJRCX1 ? XN_FRAME_NRF : XN_FRAME_PLAIN),
        .scrambled = 1,
        .bitrate = NRF24L01_BR_1M,
        .rf_ch = HONTAI_BIND_CHANNEL,
        .rx_width = 0,
        .crc_xorout = 0,
        .addr = bind_addr,
        .power = Model.tx_power,
    };
    XNTOY_ChipSetup(&setup);
    const struct XnBindHop run = {
        .build = build_packet,
        .packet = packet,
        .len = payload,
        .period = HONTAI_PERIOD,
        .bind_channel = HONTAI_BIND_CHANNEL,
        .bind_count = HONTAI_BIND_COUNT,
        .bind_box = 1,
        .data_addr = id,
        .hops = rf_channels,
        .num_hops = HONTAI_HOPS,
    };
    XNTOY_BindHopStart(&run);
}

proto_result_t HonTai_Cmds(enum ProtoCmds cmd)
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
        return HONTAI_MAX_CHANNELS;
    case PROTOCMD_CURRENT_ID:
        return Model.fixed_id;
    case PROTOCMD_GETOPTIONS:
        return (proto_result_t)hontai_opts;
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_UNSUPPORTED;
    default:
        return 0;
    }
}
