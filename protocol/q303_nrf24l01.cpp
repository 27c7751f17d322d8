// Q303 (Q303, Cheerson CX35, CX-10D and CX-10WD quadcopters with XN297
// receivers) on the nRF24L01. Format "Q303": unscrambled XN297 frames at
// 250 kbps, 10 bytes every 1500 us; "CX35": scrambled at 1 Mbps, 10 bytes
// every 3000 us; "CX10D" and "CX10WD": scrambled at 1 Mbps, 11 bytes every
// 3000 us. 4 bind packets on channel 0x02 to the address 4F 1C 3E 70 2B,
// then data to the identity id0..id4 as the address, one packet per hop
// channel in turn: four channels 0x10 + 0x10 x i + (id_i AND 0x0F), or for
// CX10D sixteen, 0x0A + 4 x i + (2 bits of id[i / 4] from bit 2 x (i mod
// 4)).
//
// Data packet (10 or 11 bytes):
//   0      0x55
//   1-8    aileron, elevator, throttle, rudder: 0..1000, high byte first
//   9      0x80 flip (Ch5) | 0x40 high rate (Ch6) | 0x10 picture (Ch7) |
//          0x08 video (Ch8) | 0x04 headless (Ch9) | 0x02 return home (Ch10)
//          | 0x01 take-off / land (Ch11)
//   10     CX10D, CX10WD: sum of bytes 0..9
// Bind packet: 0 0xAA, 1-5 the data address id0..id4, 6-9 0, 10 (CX10D,
// CX10WD) the sum of bytes 0..9.
#include "protocol/interface.h"
#include "protocol/xn297_toys.h"

enum {
    Q303_PERIOD = 1500,
    CX35_PERIOD = 3000,
    Q303_BIND_COUNT = 4,
    Q303_PAYLOAD = 10,
    CX10D_PAYLOAD = 11,
    Q303_MAX_CHANNELS = 11,
    Q303_BIND_CHANNEL = 0x02,
    Q303_HOPS = 4,
    CX10D_HOPS = 16,
};

enum { PROTOOPTS_FORMAT = 0 };
enum { FORMAT_Q303 = 0, FORMAT_CX35, FORMAT_CX10D, FORMAT_CX10WD };

static const u8 bind_addr[5] = {0x4F, 0x1C, 0x3E, 0x70, 0x2B};

static u8 format;
static u8 packet[CX10D_PAYLOAD];
static u8 payload;
static u8 id[5];
static u8 rf_channels[CX10D_HOPS];

static void build_packet(u8 bind)
{
    memset(packet, 0, sizeof(packet));
    if (bind) {
        packet[0] = 0xAA;
        memcpy(&packet[1], id, 5);
    } else {
        const u8 num = NRFPROTO_NumChannels(Q303_MAX_CHANNELS);
        packet[0] = 0x55;
        for (int ch = 0; ch < 4; ch++) {  // aileron, elevator, throttle, rudder
            u16 v = (u16)XNTOY_Scale(ch, num, 0, 1000);
            packet[1 + 2 * ch] = (u8)(v >> 8);
            packet[2 + 2 * ch] = (u8)(v & 0xFF);
        }
        static const struct NRFProtoFlag flags[] = {{4, 0x80}, {5, 0x40}, {6, 0x10}, {7, 0x08},
                                                    {8, 0x04}, {9, 0x02}, {10, 0x01}};
        packet[9] = (u8)NRFPROTO_Flags(flags, NUM_ELEMS(flags), num);
    }
    if (payload == CX10D_PAYLOAD)
        packet[10] = XNTOY_Sum(packet, 10);
}

static void initialize(void)
{
    CLOCK_StopTimer();
    format = (u8)PROTOCOL_OptionValue(PROTOOPTS_FORMAT);
    payload = format == FORMAT_CX10D || format == FORMAT_CX10WD ? CX10D_PAYLOAD : Q303_PAYLOAD;
    XNTOY_Identity(id);
    u8 num_hops;
    if (format == FORMAT_CX10D) {
        num_hops = CX10D_HOPS;
        for (int i = 0; i < CX10D_HOPS; i++)
            rf_channels[i] = (u8)(0x0A + 4 * i + ((id[i / 4] >> (2 * (i % 4))) & 0x03));
    } else {
        num_hops = Q303_HOPS;
        for (int i = 0; i < Q303_HOPS; i++)
            rf_channels[i] = (u8)(0x10 + 0x10 * i + (id[i] & 0x0F));
    }
    const struct XnSetup setup = {
        .frame = XN_FRAME_PLAIN,
        .scrambled = (u8)(format != FORMAT_Q303),
        .bitrate = (u8)(format == FORMAT_Q303 ? NRF24L01_BR_250K : NRF24L01_BR_1M),
        .rf_ch = Q303_BIND_CHANNEL,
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
        .period = (u16)(format == FORMAT_Q303 ? Q303_PERIOD : CX35_PERIOD),
        .bind_channel = Q303_BIND_CHANNEL,
        .bind_count = Q303_BIND_COUNT,
        .bind_box = 1,
        .data_addr = id,
        .hops = rf_channels,
        .num_hops = num_hops,
    };
    XNTOY_BindHopStart(&run);
}

proto_result_t Q303_Cmds(enum ProtoCmds cmd)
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
        return Q303_MAX_CHANNELS;
    case PROTOCMD_CURRENT_ID:
        return Model.fixed_id;
    case PROTOCMD_GETOPTIONS:
        return (proto_result_t)q303_opts;
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_UNSUPPORTED;
    default:
        return 0;
    }
}
