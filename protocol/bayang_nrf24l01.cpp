// Bayang (Eachine H8 mini and many small quadcopters with XN297 receivers,
// some of which report their battery) on the nRF24L01: scrambled XN297
// frames of 15 bytes at 1 Mbps, the callback every 450 us. Binding: 10 bind
// packets, one every 4th call, to the address 00 00 00 00 00; then data to
// the identity id0..id4 as the address, one packet every 2nd call. With
// option "Telemetry" On the data cycle is 5 calls: the packet, then
// listening on the same channel with 4 checks for the receiver's telemetry
// frame (type 0x85), then back to sending. Every packet (bind and data)
// moves one step along the four hop channels 0, (id4 AND 0x1F) + 0x10,
// + 0x30, + 0x50.
//
// Bind packet (15 bytes):
//   0      0xA4
//   1-5    the data address id0..id4
//   6-9    the hop channels
//   10     format: 0 regular, 1 X16-AH, 2 IRDRONE
//   11     0x01 with telemetry on, else 0
//   12-13  0
//   14     sum of bytes 0..13
// Data packet (15 bytes):
//   0      0xA5
//   1      0x08 flip (Ch5) | 0x01 return home (Ch6) | 0x20 picture (Ch7) |
//          0x10 video (Ch8)
//   2      0x02 headless (Ch9) | 0x80 inverted (Ch10) | 0x04 high rate
//          (Ch11) | 0x40 take-off / land (Ch12)
//   3      0x01 with telemetry on (the receiver answers), else 0
//   4-11   aileron, elevator, throttle, rudder: 0..1023, high byte first
//   12     format (as in the bind packet)
//   13     data packet counter (low 8 bits)
//   14     sum of bytes 0..13
// Telemetry frame from the receiver (15 bytes, taken only with type and
// sum right):
//   0      0x85
//   1-2    battery voltage in 10 mV, high byte first -> Volt1 ("RxV")
//   3-4    the same under load compensation -> Volt2 ("Bat")
//   5      data packets the receiver got of its last 100 -> Loss = 100 -
//          that (0 for a count above 100)
//   6-13   not used
//   14     sum of bytes 0..13
#include "protocol/interface.h"
#include "protocol/xn297_toys.h"
#include "telemetry.h"

enum {
    BAYANG_STEP = 450,        // us between callbacks
    BAYANG_BIND_EVERY = 4,    // calls per bind packet
    BAYANG_DATA_EVERY = 2,    // calls per data packet
    BAYANG_TELEM_CYCLE = 5,   // calls per data packet with telemetry
    BAYANG_BIND_COUNT = 10,
    BAYANG_PAYLOAD = 15,
    BAYANG_MAX_CHANNELS = 12,
    BAYANG_HOPS = 4,
};

enum { PROTOOPTS_TELEMETRY = 0, PROTOOPTS_FORMAT = 1 };
enum { TELEM_OFF = 0, TELEM_ON = 1 };

enum Phase { BAYANG_INIT = 0, BAYANG_BIND, BAYANG_DATA };

static const u8 bind_addr[5] = {0, 0, 0, 0, 0};

static enum Phase phase;
static u8 format;
static u8 telemetry;
static u8 packet[BAYANG_PAYLOAD];
static u16 counter;
static u8 call;
static u8 sequence;
static u8 tx_power;
static u8 id[5];
static u8 rf_channels[BAYANG_HOPS];
static u8 hop;

static void send(void)
{
    packet[14] = XNTOY_Sum(packet, 14);
    XNTOY_Send(rf_channels[hop], packet, BAYANG_PAYLOAD);
    hop = (u8)((hop + 1) % BAYANG_HOPS);
}

static void send_bind(void)
{
    memset(packet, 0, sizeof(packet));
    packet[0] = 0xA4;
    memcpy(&packet[1], id, 5);
    memcpy(&packet[6], rf_channels, BAYANG_HOPS);
    packet[10] = format;
    packet[11] = telemetry;
    send();
}

static void send_data(void)
{
    const u8 num = NRFPROTO_NumChannels(BAYANG_MAX_CHANNELS);
    memset(packet, 0, sizeof(packet));
    packet[0] = 0xA5;
    static const struct NRFProtoFlag flags1[] = {{4, 0x08}, {5, 0x01}, {6, 0x20}, {7, 0x10}};
    static const struct NRFProtoFlag flags2[] = {{8, 0x02}, {9, 0x80}, {10, 0x04}, {11, 0x40}};
    packet[1] = (u8)NRFPROTO_Flags(flags1, NUM_ELEMS(flags1), num);
    packet[2] = (u8)NRFPROTO_Flags(flags2, NUM_ELEMS(flags2), num);
    packet[3] = telemetry;
    for (int ch = 0; ch < 4; ch++) {  // aileron, elevator, throttle, rudder
        u16 v = (u16)XNTOY_Scale(ch, num, 0, 1023);
        packet[4 + 2 * ch] = (u8)(v >> 8);
        packet[5 + 2 * ch] = (u8)(v & 0xFF);
    }
    packet[12] = format;
    packet[13] = sequence++;
    send();
    NRFPROTO_ApplyPower(&tx_power);
}

// A received frame: only a telemetry frame with its own sum is taken.
static void parse_telemetry(const u8 *p)
{
    if (p[0] != 0x85 || XNTOY_Sum(p, 14) != p[14])
        return;
    Telemetry.value[TELEM_DSM_FLOG_VOLT1] = (p[1] << 8) | p[2];
    Telemetry.value[TELEM_DSM_FLOG_VOLT2] = (p[3] << 8) | p[4];
    Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS] = p[5] >= 100 ? 0 : 100 - p[5];
    TELEMETRY_SetUpdated(TELEM_DSM_FLOG_VOLT1);
    TELEMETRY_SetUpdated(TELEM_DSM_FLOG_VOLT2);
    TELEMETRY_SetUpdated(TELEM_DSM_FLOG_FRAMELOSS);
}

static void check_telemetry(void)
{
    u8 rx[BAYANG_PAYLOAD];
    if (XNTOY_Received() && XNTOY_Read(rx, BAYANG_PAYLOAD))
        parse_telemetry(rx);
}

static u16 bayang_callback(void)
{
    switch (phase) {
    case BAYANG_INIT:
        XNTOY_SetMode(TX_EN);
        phase = BAYANG_BIND;
        call = 0;
        return 150;
    case BAYANG_BIND:
        if (call % BAYANG_BIND_EVERY == 0) {
            send_bind();
            if (--counter == 0) {
                XNTOY_SetAddress(id);
                phase = BAYANG_DATA;
                call = 0;
                NRFPROTO_BindDone(1);
                return BAYANG_STEP;
            }
        }
        call++;
        return BAYANG_STEP;
    case BAYANG_DATA:
        if (!telemetry) {
            if (call == 0)
                send_data();
            call = (u8)((call + 1) % BAYANG_DATA_EVERY);
            return BAYANG_STEP;
        }
        // The packet, then four checks in receive mode; the last switches
        // back so that the next packet goes at once.
        if (call == 0) {
            send_data();
        } else {
            if (call == 1)
                XNTOY_SetMode(RX_EN);
            check_telemetry();
            if (call == BAYANG_TELEM_CYCLE - 1)
                XNTOY_SetMode(TX_EN);
        }
        call = (u8)((call + 1) % BAYANG_TELEM_CYCLE);
        return BAYANG_STEP;
    }
    return BAYANG_STEP;
}

static void initialize(void)
{
    CLOCK_StopTimer();
    tx_power = Model.tx_power;
    format = (u8)PROTOCOL_OptionValue(PROTOOPTS_FORMAT);
    telemetry = PROTOCOL_OptionValue(PROTOOPTS_TELEMETRY) == TELEM_ON ? 1 : 0;
    XNTOY_Identity(id);
    const u8 r = id[4] & 0x1F;
    rf_channels[0] = 0;
    rf_channels[1] = (u8)(r + 0x10);
    rf_channels[2] = (u8)(r + 0x30);
    rf_channels[3] = (u8)(r + 0x50);
    hop = 0;
    sequence = 0;
    const struct XnSetup setup = {
        .frame = XN_FRAME_PLAIN,
        .scrambled = 1,
        .bitrate = NRF24L01_BR_1M,
        .rf_ch = rf_channels[0],
        .rx_width = BAYANG_PAYLOAD + 2,
        .crc_xorout = 0,
        .addr = bind_addr,
        .power = tx_power,
    };
    XNTOY_ChipSetup(&setup);
    phase = BAYANG_INIT;
    counter = BAYANG_BIND_COUNT;
    NRFPROTO_BindCounted(BAYANG_BIND_COUNT, BAYANG_STEP * BAYANG_BIND_EVERY);
    CLOCK_StartTimer(50000, bayang_callback);
}

proto_result_t Bayang_Cmds(enum ProtoCmds cmd)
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
        return BAYANG_MAX_CHANNELS;
    case PROTOCMD_CURRENT_ID:
        return Model.fixed_id;
    case PROTOCMD_GETOPTIONS:
        return (proto_result_t)bayang_opts;
    case PROTOCMD_TELEMETRYSTATE:
        // Asked also while another protocol is the model's: the stored value.
        return Model.proto_opts[PROTOOPTS_TELEMETRY] == TELEM_ON ? PROTO_TELEM_ON : PROTO_TELEM_OFF;
    case PROTOCMD_TELEMETRYTYPE:
        return TELEM_DSM;
    default:
        return 0;
    }
}
