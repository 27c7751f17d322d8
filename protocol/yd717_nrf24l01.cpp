// YD717 (YD717 and its Sky Walker, XinXun, Ni Hui and Syma X4 relatives)
// on the nRF24L01: plain frames at 1 Mbps with auto-acknowledge (EN_AA
// 0x3F), one packet every 1000 us on channel 0x3C to a 5-byte address.
//
// Binding, at every start: the bind dialog stays open while data packets
// go to the data address; the packet after each is held back, asking the
// chip again every 500 us, until the chip reports it acknowledged (the
// receiver knows the address: binding is over) or timed out (the receiver
// does not answer: five bind packets follow, 1000 us apart, to the bind
// address 65 65 65 65 65, then data again). A chip that reports neither
// (the echo bus) is taken as timed out at the 20th ask, and from then on
// at the first ask until it reports again. Bound, a missing
// acknowledgement is ignored.
//
// With "USE A.ACK" No the chip sends without auto-acknowledge: five bind
// packets first (the dialog counts their 5 ms), then data every 1000 us.
//
// Identity: the common nRF24L01 identity; the address is its four bytes
// (least significant first) and the low byte of one more step. One RF
// channel, 0x3C, for data and bind packets alike.
//
// Data packet, 8 bytes (9 with Ni Hui and SymaX4), sticks as
// (value + 10000) x 255 / 20000 (0..255):
//   0    throttle (Ch3)
//   1    rudder (Ch4); XinXun: 255 - rudder
//   2    elevator (Ch2); Sky Wlkr: aileron
//   3    aileron (Ch1); Sky Wlkr: elevator; XinXun: 255 - aileron
//   4-6  trims (rudder, elevator, aileron), 0x40 each (centred)
//   7    flags: 0x01 flip (Ch5), 0x02 light (Ch6), 0x04 photo (Ch7),
//        0x08 video (Ch8), 0x10 headless (Ch9)
//   8    Ni Hui: sum of bytes 0..7; SymaX4: (XOR of bytes 0..7) + 0x55
// Bind packet (same length): 0-4 the data address, 5 the RF channel, 6 0xAA,
// 7 0x55, 8 (9-byte formats) the check byte as for data.
//
// A channel beyond the model's channel count reads as centre (off).
#include "protocol/interface.h"
#include "protocol/nrf24l01_common.h"

enum {
    YD717_PAYLOAD_MAX = 9,
    YD717_ADDR_LEN = 5,
    YD717_MAX_CHANNELS = 9,
    YD717_DEFAULT_CHANNELS = 5,
    YD717_RF_CHANNEL = 0x3C,
    YD717_PERIOD = 1000,     // us between packets
    YD717_WAIT = 500,        // us between asks for the acknowledgement
    YD717_MAX_WAITS = 20,    // asks before a silent chip counts as timed out
    YD717_BIND_COUNT = 5,
};

enum { PROTOOPTS_FORMAT = 0, PROTOOPTS_USE_AACK = 1 };
enum { FORMAT_YD717 = 0, FORMAT_SKYWLKR, FORMAT_XINXUN, FORMAT_NIHUI, FORMAT_SYMAX4 };
enum { AACK_YES = 0, AACK_NO = 1 };

enum Phase {
    YD_INIT = 0,
    YD_BIND_DATA,     // data packets until one is acknowledged
    YD_BIND_PACKETS,  // five bind packets
    YD_DATA,
};

static const u8 bind_addr[YD717_ADDR_LEN] = {0x65, 0x65, 0x65, 0x65, 0x65};

static enum Phase phase;
static u8 packet[YD717_PAYLOAD_MAX];
static u8 tx_addr[YD717_ADDR_LEN];
static u8 counter;
static u8 waiting;   // a packet is out and its acknowledgement not yet seen
static u8 waits;
static u8 silent;   // the chip stopped reporting sent packets
static u8 use_ack;
static u8 format;
static u8 tx_power;

static u8 payload_len(void) { return format == FORMAT_NIHUI || format == FORMAT_SYMAX4 ? 9 : 8; }

static void set_identity(void)
{
    u32 lfsr = NRFPROTO_IdentitySeed();
    for (int i = 0; i < 4; i++)
        tx_addr[i] = (u8)(lfsr >> (8 * i));
    tx_addr[4] = (u8)NRFPROTO_IdentityNext(&lfsr);
}

static void set_address(const u8 *addr)
{
    // The acknowledgement comes back on pipe 0, which must listen on the
    // address sent to.
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, addr, YD717_ADDR_LEN);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, addr, YD717_ADDR_LEN);
}

static void yd717_init(void)
{
    const struct NRFProtoSetup setup = {
        .config = 0x0C,                         // EN_CRC, CRCO: 2-byte CRC, powered down
        .en_aa = (u8)(use_ack ? 0x3F : 0x00),   // auto-acknowledge on every pipe
        .en_rxaddr = 0x3F,
        .setup_aw = 0x03,                       // 5-byte addresses
        .setup_retr = 0x1A,                     // 500 us between retries, 10 retries
        .rf_ch = YD717_RF_CHANNEL,
        .bitrate = NRF24L01_BR_1M,
        .power = tx_power,
    };
    NRFPROTO_ChipSetup(&setup);
    NRF24L01_WriteReg(NRF24L01_11_RX_PW_P0, payload_len());
    set_address(tx_addr);
    NRF24L01_ProbeBK2421(BK2421_BANK1_CX10, "");
}

static void check_byte(void)
{
    if (format == FORMAT_NIHUI) {
        NRFPROTO_AddSum(packet, payload_len());
    } else if (format == FORMAT_SYMAX4) {
        u8 x = 0;
        for (int i = 0; i < 8; i++)
            x ^= packet[i];
        packet[8] = (u8)(x + 0x55);
    }
}

static void build_data(void)
{
    static const struct NRFProtoFlag flags[] = {{4, 0x01}, {5, 0x02}, {6, 0x04}, {7, 0x08}, {8, 0x10}};
    const u8 num = NRFPROTO_NumChannels(YD717_MAX_CHANNELS);
    u8 throttle = (u8)NRFPROTO_Scale(2, num, 0, 255);
    u8 rudder = (u8)NRFPROTO_Scale(3, num, 0, 255);
    u8 elevator = (u8)NRFPROTO_Scale(1, num, 0, 255);
    u8 aileron = (u8)NRFPROTO_Scale(0, num, 0, 255);
    if (format == FORMAT_XINXUN) {
        rudder = (u8)(255 - rudder);
        aileron = (u8)(255 - aileron);
    }
    packet[0] = throttle;
    packet[1] = rudder;
    packet[2] = format == FORMAT_SKYWLKR ? aileron : elevator;
    packet[3] = format == FORMAT_SKYWLKR ? elevator : aileron;
    packet[4] = packet[5] = packet[6] = 0x40;
    packet[7] = (u8)NRFPROTO_Flags(flags, NUM_ELEMS(flags), num);
    check_byte();
}

static void build_bind(void)
{
    memcpy(packet, tx_addr, YD717_ADDR_LEN);
    packet[5] = YD717_RF_CHANNEL;
    packet[6] = 0xAA;
    packet[7] = 0x55;
    check_byte();
}

static void send_data(void)
{
    build_data();
    NRFPROTO_Send(packet, payload_len());
    if (use_ack) {
        waiting = 1;
        waits = 0;
    }
}

// What became of the packet that is out: PKT_ACKED, PKT_TIMEOUT, or
// PKT_PENDING while the chip may still report. A chip that has not
// reported by the 20th ask counts as timed out, and from then on as
// silent: its packets count as timed out at the first ask, until it
// reports again (so the echo bus, which never reports, holds YD717 back
// only once).
static enum NRFPacketState outcome(void)
{
    enum NRFPacketState s = NRFPROTO_PacketAck();
    if (s != PKT_PENDING) {
        silent = 0;
        return s;
    }
    if (silent || ++waits >= YD717_MAX_WAITS) {
        silent = 1;
        return PKT_TIMEOUT;
    }
    return PKT_PENDING;
}

static u16 bind_packet(void)
{
    build_bind();
    NRFPROTO_Send(packet, payload_len());
    if (--counter == 0) {
        set_address(tx_addr);
        if (use_ack) {
            phase = YD_BIND_DATA;
        } else {
            phase = YD_DATA;
            NRFPROTO_BindDone(1);
        }
    }
    return YD717_PERIOD;
}

static void start_bind_packets(void)
{
    set_address(bind_addr);
    counter = YD717_BIND_COUNT;
    phase = YD_BIND_PACKETS;
}

static u16 yd717_callback(void)
{
    switch (phase) {
    case YD_INIT:
        NRF24L01_FlushTx();
        NRF24L01_SetTxRxMode(TX_EN);
        waiting = 0;
        silent = 0;
        if (use_ack) {
            phase = YD_BIND_DATA;
        } else {
            start_bind_packets();
        }
        return 150;
    case YD_BIND_DATA:
        if (waiting) {
            enum NRFPacketState s = outcome();
            if (s == PKT_PENDING)
                return YD717_WAIT;
            waiting = 0;
            if (s == PKT_TIMEOUT) {
                start_bind_packets();
                return bind_packet();
            }
            phase = YD_DATA;
            NRFPROTO_BindDone(1);
        }
        send_data();
        return YD717_PERIOD;
    case YD_BIND_PACKETS:
        return bind_packet();
    case YD_DATA:
        if (waiting) {
            if (outcome() == PKT_PENDING)
                return YD717_WAIT;
            waiting = 0;  // bound: a lost packet is no reason to bind again
        }
        send_data();
        NRFPROTO_ApplyPower(&tx_power);
        return YD717_PERIOD;
    }
    return YD717_PERIOD;
}

static void initialize(void)
{
    CLOCK_StopTimer();
    tx_power = Model.tx_power;
    format = (u8)PROTOCOL_OptionValue(PROTOOPTS_FORMAT);
    use_ack = Model.proto_opts[PROTOOPTS_USE_AACK] != AACK_NO;
    set_identity();
    yd717_init();
    if (use_ack)
        NRFPROTO_BindOpen();
    else
        NRFPROTO_BindCounted(YD717_BIND_COUNT, YD717_PERIOD);
    phase = YD_INIT;
    CLOCK_StartTimer(50000, yd717_callback);
}

proto_result_t YD717_Cmds(enum ProtoCmds cmd)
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
        return YD717_MAX_CHANNELS;
    case PROTOCMD_DEFAULT_NUMCHAN:
        return YD717_DEFAULT_CHANNELS;
    case PROTOCMD_CURRENT_ID:
        return Model.fixed_id;
    case PROTOCMD_GETOPTIONS:
        return (proto_result_t)yd717_opts;
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_UNSUPPORTED;
    default:
        return 0;
    }
}
