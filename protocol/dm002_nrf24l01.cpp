// DM002 (Double Horse DM002 helicopters with XN297 receivers) on the
// nRF24L01: scrambled XN297 frames of 12 bytes at 1 Mbps, one every
// 6100 us. At every start 20 bind packets on channel 39 (0x27) to the
// address 26 A8 67 35 CC, without a bind box; then data to the identity
// id0..id4 as the address on four hop channels 0x05 + 0x12 x i + (id_i AND
// 0x0F), one per packet.
//
// Data packet (12 bytes):
//   0      0x55
//   1      throttle 0..255
//   2-4    rudder, elevator, aileron 0..255 (centre 127)
//   5-7    trims 0x40 (rudder, elevator, aileron)
//   8      0x01 flip (Ch5) | 0x02 light (Ch6) | 0x04 picture (Ch7) | 0x08
//          video (Ch8) | 0x10 headless (Ch9) | 0x20 return home (Ch10)
//   9      0
//   10     data packet counter (low 8 bits)
//   11     sum of bytes 0..10
// Bind packet: 0 0xAA, 1-5 the data address id0..id4, 6-9 the hop
// channels, 10 0, 11 the sum of bytes 0..10.
#include "protocol/interface.h"
#include "protocol/xn297_toys.h"

enum {
    DM002_PERIOD = 6100,
    DM002_BIND_COUNT = 20,
    DM002_PAYLOAD = 12,
    DM002_MAX_CHANNELS = 10,
    DM002_BIND_CHANNEL = 39,
    DM002_HOPS = 4,
};

static const u8 bind_addr[5] = {0x26, 0xA8, 0x67, 0x35, 0xCC};

static u8 packet[DM002_PAYLOAD];
static u8 sequence;
static u8 id[5];
static u8 rf_channels[DM002_HOPS];

static void build_packet(u8 bind)
{
    memset(packet, 0, sizeof(packet));
    if (bind) {
        packet[0] = 0xAA;
        memcpy(&packet[1], id, 5);
        memcpy(&packet[6], rf_channels, DM002_HOPS);
    } else {
        const u8 num = NRFPROTO_NumChannels(DM002_MAX_CHANNELS);
        packet[0] = 0x55;
        packet[1] = (u8)XNTOY_Scale(2, num, 0, 255);
        packet[2] = (u8)XNTOY_Scale(3, num, 0, 255);
        packet[3] = (u8)XNTOY_Scale(1, num, 0, 255);
        packet[4] = (u8)XNTOY_Scale(0, num, 0, 255);
        packet[5] = packet[6] = packet[7] = 0x40;
        static const struct NRFProtoFlag flags[] = {{4, 0x01}, {5, 0x02}, {6, 0x04}, {7, 0x08}, {8, 0x10}, {9, 0x20}};
        packet[8] = (u8)NRFPROTO_Flags(flags, NUM_ELEMS(flags), num);
        packet[10] = sequence++;
    }
    packet[11] = XNTOY_Sum(packet, 11);
}

static void initialize(void)
{
    CLOCK_StopTimer();
    XNTOY_Identity(id);
    for (int i = 0; i < DM002_HOPS; i++)
        rf_channels[i] = (u8)(0x05 + 0x12 * i + (id[i] & 0x0F));
    sequence = 0;
    const struct XnSetup setup = {
        .frame = XN_FRAME_PLAIN,
        .scrambled = 1,
        .bitrate = NRF24L01_BR_1M,
        .rf_ch = DM002_BIND_CHANNEL,
        .rx_width = 0,
        .crc_xorout = 0,
        .addr = bind_addr,
        .power = Model.tx_power,
    };
    XNTOY_ChipSetup(&setup);
    const struct XnBindHop run = {
        .build = build_packet,
        .packet = packet,
        .len = DM002_PAYLOAD,
        .period = DM002_PERIOD,
        .bind_channel = DM002_BIND_CHANNEL,
        .bind_count = DM002_BIND_COUNT,
        .bind_box = 0,
        .data_addr = id,
        .hops = rf_channels,
        .num_hops = DM002_HOPS,
    };
    XNTOY_BindHopStart(&run);
}

proto_result_t DM002_Cmds(enum ProtoCmds cmd)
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
        return DM002_MAX_CHANNELS;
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
