// V202 (WLToys V202 and JXD-506 toy helicopters and quadcopters) on the
// nRF24L01: 16-byte packets every 4000 us at 1 Mbps (250 kbps as an
// option), two packets on each of 16 hop channels taken from the
// transmitter ID, five bind packets when binding, an LED that blinks at a
// rate set by channel 5 and flags from channels 6 to 12.
//
// Packet (16 bytes):
//   0-3  throttle, rudder, elevator, aileron (throttle 0..255; the others
//        sign-magnitude: bit 7 set from the centre up, clear below it with
//        the magnitude growing away from the centre); bind: 0
//   4-6  trims, 0x40 each (centred); bind: 0
//   7-9  tx_id
//   10   flags high byte; bind: 0x00
//   11   0; JXD-506: 0x40 with channel 10 on, + 0x02 channel 12 low,
//        + 0x01 channel 12 high
//   12-13 0; JXD-506: 0x40 each
//   14   flags low byte; bind: 0xC0
//   15   sum of bytes 0..14
#include "protocol/interface.h"
#include "protocol/nrf24l01_common.h"

enum {
    V202_PERIOD = 4000,      // us between packets
    V202_RETRY = 100,        // us before asking the chip again
    V202_BIND_COUNT = 5,
    V202_NOBIND_COUNT = 250,
    V202_MAX_CHANNELS = 12,
    V202_DEFAULT_CHANNELS = 6,
    V202_PAYLOAD = 16,
    V202_LED_START = 0x200,
};

enum { PROTOOPTS_FORMAT = 0, PROTOOPTS_STARTBIND = 1, PROTOOPTS_BITRATE = 2 };
enum { FORMAT_V202 = 0, FORMAT_JXD506 = 1 };
enum { OPT_NO = 0, OPT_YES = 1 };

enum Phase {
    V202_INIT2 = 0,
    V202_INIT2_NO_BIND,
    V202_BIND1,
    V202_BIND2,
    V202_DATA,
};

static const u8 freq_hopping[4][16] = {
    {0x27, 0x1B, 0x39, 0x28, 0x24, 0x22, 0x2E, 0x36, 0x19, 0x21, 0x29, 0x14, 0x1E, 0x12, 0x2D, 0x18},
    {0x2E, 0x33, 0x25, 0x38, 0x19, 0x12, 0x18, 0x16, 0x2A, 0x1C, 0x1F, 0x37, 0x2F, 0x23, 0x34, 0x10},
    {0x11, 0x1A, 0x35, 0x24, 0x28, 0x18, 0x25, 0x2A, 0x32, 0x2C, 0x14, 0x27, 0x36, 0x34, 0x1C, 0x17},
    {0x22, 0x27, 0x17, 0x39, 0x34, 0x28, 0x2B, 0x1D, 0x18, 0x2A, 0x21, 0x38, 0x10, 0x26, 0x20, 0x1F},
};

static enum Phase phase;
static u16 counter;
static u8 packet[V202_PAYLOAD];
static u8 packet_sent;
static struct NRFSentCheck sent_check;
static u8 tx_id[3];
static u8 rf_ch_num;  // 0..31: two packets per hop channel
static u8 rf_channels[16];
static u32 packet_counter;
static u8 tx_power;
static u16 led_blink_count;
static u8 throttle, rudder, elevator, aileron;
static u16 flags;

static u8 format(void) { return Model.proto_opts[PROTOOPTS_FORMAT] == FORMAT_JXD506 ? FORMAT_JXD506 : FORMAT_V202; }

static void v202_init(void)
{
    static const u8 tx_addr[5] = {0x66, 0x88, 0x68, 0x68, 0x68};
    static const u8 rx_p1_addr[5] = {0x88, 0x66, 0x86, 0x86, 0x86};
    const struct NRFProtoSetup setup = {
        .config = 0x0C,      // EN_CRC, CRCO: 2-byte CRC, powered down
        .en_aa = 0x00,       // no auto-acknowledge
        .en_rxaddr = 0x3F,
        .setup_aw = 0x03,    // 5-byte addresses
        .setup_retr = 0xFF,
        .rf_ch = 8,
        .bitrate = (u8)(Model.proto_opts[PROTOOPTS_BITRATE] == OPT_YES ? NRF24L01_BR_250K : NRF24L01_BR_1M),
        .power = tx_power,
    };
    NRFPROTO_ChipSetup(&setup);
    NRF24L01_WriteReg(NRF24L01_0C_RX_ADDR_P2, 0xC3);
    NRF24L01_WriteReg(NRF24L01_0D_RX_ADDR_P3, 0xC4);
    NRF24L01_WriteReg(NRF24L01_0E_RX_ADDR_P4, 0xC5);
    NRF24L01_WriteReg(NRF24L01_0F_RX_ADDR_P5, 0xC6);
    for (u8 reg = NRF24L01_11_RX_PW_P0; reg <= NRF24L01_16_RX_PW_P5; reg++)
        NRF24L01_WriteReg(reg, V202_PAYLOAD);
    NRF24L01_WriteReg(NRF24L01_17_FIFO_STATUS, 0x00);
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, tx_addr, 5);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, tx_addr, 5);
    NRF24L01_WriteRegisterMulti(NRF24L01_0B_RX_ADDR_P1, rx_p1_addr, 5);
    NRF24L01_ProbeBK2421(BK2421_BANK1_V202, "");
}

static void set_tx_id(void)
{
    u32 lfsr = NRFPROTO_IdentitySeed();
    tx_id[0] = (u8)(lfsr >> 16);
    tx_id[1] = (u8)(lfsr >> 8);
    tx_id[2] = (u8)lfsr;
    u8 sum = (u8)(tx_id[0] + tx_id[1] + tx_id[2]);
    // Base row from the sum's low two bits, shifted by bits 1..4 of it; a
    // channel ending in a zero nibble moves down by 3.
    const u8 *row = freq_hopping[sum & 0x03];
    u8 shift = (u8)((sum & 0x1E) >> 2);
    for (int i = 0; i < 16; i++) {
        u8 c = (u8)(row[i] + shift);
        if ((c & 0x0F) == 0)
            c = (u8)(c - 3);
        rf_channels[i] = c;
    }
}

// A stick as a byte 0..255 (centre 128). The division rounds down, so that
// every step of 255 / 10000 below the centre reaches the byte below 128.
static u8 stick_byte(int ch)
{
    s32 v = Channels[ch];
    if (v > 10000)
        v = 10000;
    else if (v < -10000)
        v = -10000;
    s32 num = v * 255;
    s32 q = num / 10000;
    if (num % 10000 < 0)
        q--;
    return (u8)((q + 256) >> 1);
}

// Sign-magnitude: below the centre 127 - value (bit 7 clear), from the
// centre up as it is (bit 7 set).
static u8 fold(u8 v) { return v < 128 ? (u8)(127 - v) : v; }

static void read_channels(void)
{
    const u8 num = NRFPROTO_NumChannels(V202_MAX_CHANNELS);
    throttle = stick_byte(2);
    rudder = fold(stick_byte(3));
    elevator = fold(stick_byte(1));
    aileron = fold(stick_byte(0));

    // LED blink rate from channel 5: exactly -100 % steady on, exactly
    // +100 % off, a blink rate in between. Clamped first: beyond about
    // +128 % the rate would turn negative and wrap round to steady on.
    s32 led = num > 4 ? Channels[4] : 0;
    if (led > 10000)
        led = 10000;
    else if (led < -10000)
        led = -10000;
    u16 rate;
    if (led == -10000)
        rate = 0x201;
    else if (led == 10000)
        rate = 0x3F;
    else
        rate = (u16)(0x120 - led * 0x1C0 / 20000);
    if (rate != led_blink_count) {
        if (counter > rate)
            counter = rate;
        led_blink_count = rate;
    }

    static const struct NRFProtoFlag v202_flags[] = {
        {5, 0x0004}, {6, 0x0001}, {7, 0x0002}, {8, 0x0200}, {9, 0x0800}, {10, 0x2000},
    };
    static const struct NRFProtoFlag jxd506_flags[] = {
        {5, 0x0004}, {6, 0x0001}, {7, 0x0002}, {8, 0x0200}, {10, 0x8000},
    };
    u32 bits = format() == FORMAT_JXD506 ? NRFPROTO_Flags(jxd506_flags, NUM_ELEMS(jxd506_flags), num)
                                         : NRFPROTO_Flags(v202_flags, NUM_ELEMS(v202_flags), num);
    flags = (u16)((flags & 0x0010) | bits);  // 0x10 is the LED, kept by the blinker

    if ((packet_counter & 0xFF) == 1) {
        tfp_printf("Raw channels: %d, %d, %d, %d, %d, %d, %d, %d\n", (int)Channels[0], (int)Channels[1],
                   (int)Channels[2], (int)Channels[3], (int)Channels[4], (int)Channels[5], (int)Channels[6],
                   (int)Channels[7]);
        tfp_printf("Aileron %d, elevator %d, throttle %d, rudder %d, led_blink_count %d\n", aileron, elevator,
                   throttle, rudder, led_blink_count);
    }
}

static void send_packet(u8 bind)
{
    if (bind) {
        memset(packet, 0, 7);
        packet[10] = 0x00;
        packet[14] = 0xC0;
    } else {
        read_channels();
        packet[0] = throttle;
        packet[1] = rudder;
        packet[2] = elevator;
        packet[3] = aileron;
        packet[4] = packet[5] = packet[6] = 0x40;  // trims centred
        packet[10] = (u8)(flags >> 8);
        packet[14] = (u8)(flags & 0xFF);
    }
    packet[7] = tx_id[0];
    packet[8] = tx_id[1];
    packet[9] = tx_id[2];
    packet[11] = packet[12] = packet[13] = 0;
    if (format() == FORMAT_JXD506) {
        const u8 num = NRFPROTO_NumChannels(V202_MAX_CHANNELS);
        if (NRFPROTO_Switch(9, num))
            packet[11] = 0x40;
        if (num >= 12) {
            if (Channels[11] < -4999)
                packet[11] |= 0x02;
            else if (Channels[11] > 4999)
                packet[11] |= 0x01;
        }
        packet[12] = packet[13] = 0x40;
    }
    NRFPROTO_AddSum(packet, V202_PAYLOAD);

    packet_sent = 0;
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, rf_channels[rf_ch_num >> 1]);
    rf_ch_num = (u8)((rf_ch_num + 1) & 0x1F);
    NRF24L01_FlushTx();
    NRF24L01_WritePayload(packet, V202_PAYLOAD);
    ++packet_counter;
    packet_sent = 1;
    if (!rf_ch_num)
        NRFPROTO_ApplyPower(&tx_power);  // a power change waits for the hop list to wrap
}

// The chip must report the last packet sent before the next goes; a chip
// that never reports holds V202 back once for a period's worth of retries.
static int may_send(void)
{
    if (!packet_sent || NRFPROTO_SentCheck(&sent_check, V202_PERIOD / V202_RETRY))
        return 1;
    tfp_printf("Packet not sent yet\n");
    return 0;
}

static void blink_led(void)
{
    if (led_blink_count > 0x200) {
        flags |= 0x0010;  // steady on
    } else if (led_blink_count < 0x40) {
        flags &= ~0x0010;  // off
    } else if (counter > 1) {
        counter--;
    } else {
        counter = led_blink_count;
        flags ^= 0x0010;
    }
}

static u16 v202_callback(void)
{
    switch (phase) {
    case V202_INIT2:
    case V202_INIT2_NO_BIND:
        NRF24L01_FlushTx();
        packet_sent = 0;
        NRFPROTO_SentCheckReset(&sent_check);
        rf_ch_num = 0;
        NRF24L01_SetTxRxMode(TX_EN);
        NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x0E);  // EN_CRC, CRCO, PWR_UP
        phase = phase == V202_INIT2 ? V202_BIND2 : V202_DATA;
        return 150;
    case V202_BIND1:
        // Binding with a throttle sweep; no start path enters it.
        if (!may_send())
            return V202_RETRY;
        send_packet(1);
        if (throttle > 239)
            phase = V202_BIND2;
        return V202_PERIOD;
    case V202_BIND2:
        if (!may_send())
            return V202_RETRY;
        send_packet(1);
        if (--counter == 0) {
            phase = V202_DATA;
            counter = led_blink_count;
            flags = 0;
            NRFPROTO_BindDone(1);
        }
        return V202_PERIOD;
    case V202_DATA:
        blink_led();
        if (!may_send())
            return V202_RETRY;
        send_packet(0);
        return V202_PERIOD;
    }
    return V202_PERIOD;
}

static void initialize(u8 bind)
{
    CLOCK_StopTimer();
    tx_power = Model.tx_power;
    packet_counter = 0;
    led_blink_count = V202_LED_START;
    v202_init();
    if (bind) {
        phase = V202_INIT2;
        counter = V202_BIND_COUNT;
        NRFPROTO_BindCounted(V202_BIND_COUNT, V202_PERIOD);
    } else {
        phase = V202_INIT2_NO_BIND;
        counter = V202_NOBIND_COUNT;
    }
    set_tx_id();
    CLOCK_StartTimer(50000, v202_callback);
}

proto_result_t V202_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
        initialize(Model.proto_opts[PROTOOPTS_STARTBIND] == OPT_YES);
        return 0;
    case PROTOCMD_BIND:
        initialize(1);
        return 0;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET:
        return NRFPROTO_Stop();
    case PROTOCMD_CHECK_AUTOBIND:
        return 0;
    case PROTOCMD_NUMCHAN:
        return V202_MAX_CHANNELS;
    case PROTOCMD_DEFAULT_NUMCHAN:
        return V202_DEFAULT_CHANNELS;
    case PROTOCMD_CURRENT_ID:
        return Model.fixed_id;
    case PROTOCMD_GETOPTIONS:
        return (proto_result_t)v202_opts;
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_UNSUPPORTED;
    default:
        return 0;
    }
}
