// WK2801, WK2601 and WK2401 on the CYRF6936: one 16-byte packet every
// 2800 us, four packets on each of three quiet hop channels, a packet
// counter 0..11, and an identity from the chip's manufacturing bytes and
// channels or from the model's fixed ID.
//
// Common tail of every packet: byte 10 = id bits 7..0, 11 = id bits 15..8,
// 12 = counter | id bits 19..16 << 4; byte 14 = XOR and byte 15 = 8-bit sum
// of bytes 0..13, both started from a per-packet initial value.
//
// Bind packet (header h0..h4 per variant): h0 h1 ch0 ch1 h2 ch2 FF 00 00 32
// id0 tail tail h3, checksums from h4.
//
// WK2801 data (checksums from 0x25): v = channel x 400 / 10000 (|v| <= 1023)
// for channels 1..8; the low 8 bits of |v| in bytes 0..3 and 5..8; bits 9..8
// of every |v| in one 16-bit word, two bits per channel, channel 1 in the
// word's top bits 15..14 and channel 8 in bits 1..0, the word's high byte in
// byte 4 and its low byte in byte 9; byte 13 bit i set for a negative
// channel i + 1.
// WK2801 beacon (every eighth packet, checksums from 0x1C): failsafe
// enable bits, four failsafe values (+128), which half of the eight
// channels they are, the hop channels and the bind mark.
//
// WK2601 data (checksums from 0x3A): four sticks (|v| <= 511) in bytes 0..3
// with sign and bit 8 pairs in byte 4 (channel 1 in bits 7..6), two
// auxiliary values in bytes 5 and 6 (their bits 9..8 in byte 9), the mode
// flags in bytes 7 and 8, the frame number 0..2 in byte 9, 0xFF in byte 13.
//
// WK2401 data (checksums from 0x00): for channels 1..4 a pair a, b of
// 10-bit values (a the coarse value, b the extension past +-100 %), their
// low bytes at 0/1, 2/3, 5/6, 7/8; their bits 9..8 in a 16-bit word of one
// nibble per channel, channel 1 in the top nibble (a's bits in the nibble's
// upper two bits), high byte in byte 4 and low byte in byte 9.
#include "protocol/interface.h"
#include "protocol/spi/cyrf6936.h"

enum {
    PKT_LEN = 16,
    WK_BIND_COUNT = 3,
    WK_BIND_MS = 8344,
};

enum PktState {
    WK_BIND = 0,
    WK_BOUND_1,
    WK_BOUND_2,
    WK_BOUND_3,
    WK_BOUND_4,
    WK_BOUND_5,
    WK_BOUND_6,
    WK_BOUND_7,
    WK_BOUND_8,
};

enum { WK2601_OPT_CHANMODE = 0, WK2601_OPT_PIT_INV, WK2601_OPT_PIT_LIMIT };
enum { CHANMODE_5PLUS1 = 0, CHANMODE_HELI, CHANMODE_6PLUS1 };

static const u8 sopcodes[8] = {0xDF, 0xB1, 0xC0, 0x49, 0x62, 0xDF, 0xC1, 0x49};
static const u8 fail_map[8] = {2, 1, 0, 3, 4, 5, 6, 7};
static const u8 init_2801[5] = {0xC5, 0x34, 0x60, 0x00, 0x25};
static const u8 init_2601[5] = {0xB9, 0x45, 0xB0, 0xF1, 0x3A};
static const u8 init_2401[5] = {0xA5, 0x23, 0xD0, 0xF0, 0x00};

static u8 packet[PKT_LEN];
static u8 radio_ch[3];
static u8 radio_ch_idx;
static u32 fixed_id;
static u8 pkt_num;
static u8 txState;
static enum PktState state;
static s16 bind_counter;
static u8 last_beacon;

// Channel ch scaled: Channels[ch] * scale / 10000 + center (truncating),
// limited to center - range .. center + range.
static s16 get_channel(int ch, s32 scale, s32 center, s32 range)
{
    s32 v = (s32)((s64)Channels[ch] * scale / CHAN_MAX_VALUE) + center;
    if (v < center - range)
        v = center - range;
    if (v > center + range)
        v = center + range;
    return (s16)v;
}

static s32 iabs(s32 v) { return v < 0 ? -v : v; }

// ---- Packets ----------------------------------------------------------------------

static void add_pkt_tail(void)
{
    packet[10] = (u8)(fixed_id & 0xFF);
    packet[11] = (u8)((fixed_id >> 8) & 0xFF);
    packet[12] = (u8)(pkt_num | ((fixed_id >> 12) & 0xF0));
}

static void add_pkt_crc(u8 init)
{
    u8 add = init, xr = init;
    for (int i = 0; i < 14; i++) {
        add = (u8)(add + packet[i]);
        xr ^= packet[i];
    }
    packet[14] = xr;
    packet[15] = add;
}

static void build_bind_pkt(const u8 *init)
{
    packet[0] = init[0];
    packet[1] = init[1];
    packet[2] = radio_ch[0];
    packet[3] = radio_ch[1];
    packet[4] = init[2];
    packet[5] = radio_ch[2];
    packet[6] = 0xFF;
    packet[7] = 0x00;
    packet[8] = 0x00;
    packet[9] = 0x32;
    add_pkt_tail();
    if (Model.protocol == PROTOCOL_WK2401)
        packet[10] = (u8)((fixed_id & 0x0E) | 0x10);
    else
        packet[10] = (u8)(fixed_id & 0xFF);
    packet[13] = init[3];
    add_pkt_crc(init[4]);
}

static void build_data_pkt_2801(void)
{
    u16 msb = 0;
    u8 sign = 0;
    for (int i = 0; i < 8; i++) {
        s16 v = get_channel(i, 400, 0, 1023);
        u16 a = (u16)iabs(v);
        packet[i < 4 ? i : i + 1] = (u8)(a & 0xFF);
        msb |= (u16)(((a >> 8) & 0x03) << (14 - 2 * i));
        if (v < 0)
            sign |= (u8)(1 << i);
    }
    packet[4] = (u8)(msb >> 8);
    packet[9] = (u8)(msb & 0xFF);
    add_pkt_tail();
    packet[13] = sign;
    add_pkt_crc(0x25);
}

static void build_beacon_pkt_2801(void)
{
    last_beacon ^= 1;
    u8 en = 0;
    static const u8 pos[4] = {1, 2, 3, 5};
    for (int k = 0; k < 4; k++) {
        u8 c = fail_map[last_beacon * 4 + k];
        u8 value = 0;
        if (Model.limits[c].flags & CH_FAILSAFE_EN) {
            s32 f = Model.limits[c].failsafe + 128;
            value = (u8)(f < 0 ? 0 : f > 255 ? 255 : f);
            en |= (u8)(1 << k);
        }
        packet[pos[k]] = value;
    }
    packet[0] = en;
    packet[4] = (u8)(last_beacon << 6);
    packet[6] = radio_ch[0];
    packet[7] = radio_ch[1];
    packet[8] = radio_ch[2];
    packet[9] = Model.fixed_id == 0 ? 0x99 : bind_counter ? 0xE4 : 0x1B;
    add_pkt_tail();
    packet[13] = 0;
    add_pkt_crc(0x1C);
}

static void build_data_pkt_2601(void)
{
    const u8 frame = (u8)(pkt_num % 3);
    u8 msb = 0;
    for (int i = 0; i < 4; i++) {
        s16 v = get_channel(i, 400, 0, 511);
        u16 a = (u16)iabs(v);
        packet[i] = (u8)(a & 0xFF);
        msb |= (u8)((((v < 0) ? 2 : 0) | ((a >> 8) & 1)) << (6 - 2 * i));
    }
    s32 aux_a = 512, aux_b = 512;
    if (frame == 0) {
        aux_a = get_channel(6, 512, 512, 512);
        aux_b = 0;
    }
    const u8 mode = Model.proto_opts[WK2601_OPT_CHANMODE];
    switch (mode) {
    case CHANMODE_HELI: {
        s16 w = get_channel(5, 1024, 0, 1024);
        if (frame == 1) {
            aux_a = iabs(w);
            aux_b = (s16)Model.proto_opts[WK2601_OPT_PIT_LIMIT] * 1024 / 100 + 1024;
        }
        packet[7] = Model.proto_opts[WK2601_OPT_PIT_INV] ? 0x04 : 0;
        packet[8] = w >= 0 ? 0x02 : 0;
        break;
    }
    case CHANMODE_6PLUS1: {
        s16 w = get_channel(5, 1024, 0, 1024);
        s32 t = get_channel(2, 1000, 0, 1000);
        s32 throttle, extra;
        int reverse = 0;
        s32 m = t;
        if (t <= 0) {
            reverse = 1;
            m = -t;
        }
        if (m < 780) {
            extra = reverse ? m * 1023 / 780 : 1023 - m * 1023 / 780;
            throttle = 218;
        } else {
            extra = reverse ? 1023 : 0;
            throttle = (m * 293 - 228540) / 220 + 218;
        }
        if (throttle > 511)
            throttle = 511;
        packet[2] = (u8)(throttle & 0xFF);
        msb = (u8)((msb & ~0x0C) | (((throttle >> 8) & 1) << 2));
        if (frame == 1) {
            s32 aw = iabs(w);
            aux_b = throttle <= 218 ? aw : aw - (aw * 16 * (throttle - 218)) / 29300;
            aux_a = 0;
        } else if (frame == 2) {
            aux_a = extra;
            aux_b = 512;
        }
        packet[7] = (u8)((w < 0 ? 0x04 : 0) | (reverse ? 0x20 : 0));
        packet[8] = 0;
        break;
    }
    default:  // 5+1
        if (frame == 1)
            aux_b = 0;
        packet[7] = 0;
        packet[8] = 0;
        break;
    }
    packet[4] = msb;
    if (aux_a > 1023)
        aux_a = 1023;
    if (aux_b > 1023)
        aux_b = 1023;
    if (aux_a < 0)
        aux_a = 0;
    if (aux_b < 0)
        aux_b = 0;
    packet[5] = (u8)(aux_b & 0xFF);
    packet[6] = (u8)(aux_a & 0xFF);
    if (get_channel(4, 400, 0, 511) > 0)
        packet[8] |= 0x01;
    packet[9] = (u8)(frame | ((aux_b >> 2) & 0xC0) | ((aux_a >> 4) & 0x30) | 0x04);
    add_pkt_tail();
    packet[13] = 0xFF;
    add_pkt_crc(0x3A);
}

static void build_data_pkt_2401(void)
{
    u16 msb = 0;
    static const u8 pos[4] = {0, 2, 5, 7};
    for (int i = 0; i < 4; i++) {
        s16 v = get_channel(i, 2048, 0, 2560);
        s32 av = iabs(v);
        s32 a = av >> 2, b = av & 3;
        if (a > 511) {
            b = (av & ~3) - 2048;
            a = 511;
        }
        if (v < 0) {
            a = -a;
            b = -b;
        }
        a += 512;
        b += 512;
        // Past +125 % the extension would reach 1024 and wrap to its minimum.
        if (b > 1023)
            b = 1023;
        packet[pos[i]] = (u8)(a & 0xFF);
        packet[pos[i] + 1] = (u8)(b & 0xFF);
        msb |= (u16)((((a >> 8) & 3) << 2 | ((b >> 8) & 3)) << (12 - 4 * i));
    }
    packet[4] = (u8)(msb >> 8);
    packet[9] = (u8)(msb & 0xFF);
    add_pkt_tail();
    packet[10] = (u8)((fixed_id & 0x0E) | 0xE0);
    packet[13] = 0xF0;
    add_pkt_crc(0x00);
}

static void end_bind_if_done(void)
{
    if (bind_counter == 0 || PROTOCOL_SticksMoved(0)) {
        bind_counter = 0;
        PROTOCOL_SetBindState(0);
    }
}

static void advance_pkt_num(void) { pkt_num = (u8)((pkt_num + 1) % 12); }

static void WK_BuildPacket_2801(void)
{
    switch (state) {
    case WK_BIND:
        build_bind_pkt(init_2801);
        bind_counter--;
        if (bind_counter == 0 || PROTOCOL_SticksMoved(0)) {
            bind_counter = 0;
            PROTOCOL_SetBindState(0);
            state = WK_BOUND_1;
        }
        break;
    case WK_BOUND_8:
        build_beacon_pkt_2801();
        state = WK_BOUND_1;
        if (bind_counter) {
            bind_counter--;
            if (bind_counter == 0)
                PROTOCOL_SetBindState(0);
        }
        break;
    default:
        build_data_pkt_2801();
        state = (enum PktState)(state + 1);
        break;
    }
    advance_pkt_num();
}

static void WK_BuildPacket_2601_2401(const u8 *init, void (*build_data)(void))
{
    if (bind_counter) {
        bind_counter--;
        build_bind_pkt(init);
        end_bind_if_done();
    } else {
        build_data();
    }
    advance_pkt_num();
}

// ---- Radio --------------------------------------------------------------------------

static void cyrf_init(void)
{
    const u8 regs[][2] = {
        {CYRF_03_TX_CFG, (u8)(Model.tx_power | 0x28)},
        {CYRF_06_RX_CFG, 0x4A},
        {CYRF_0B_PWR_CTRL, 0x00},
        {CYRF_0C_XTAL_CTRL, 0xC0},
        {CYRF_0D_IO_CFG, 0x04},
        {CYRF_0F_XACT_CFG, 0x2C},
        {CYRF_10_FRAMING_CFG, 0xEE},
        {CYRF_1B_TX_OFFSET_LSB, 0x55},
        {CYRF_1C_TX_OFFSET_MSB, 0x05},
        {CYRF_1D_MODE_OVERRIDE, 0x18},
        {CYRF_32_AUTO_CAL_TIME, 0x3C},
        {CYRF_35_AUTOCAL_OFFSET, 0x14},
        {CYRF_1E_RX_OVERRIDE, 0x90},
        {CYRF_1F_TX_OVERRIDE, 0x00},
        {CYRF_01_TX_LENGTH, 0x10},
        {CYRF_0F_XACT_CFG, 0x2C},
        {CYRF_28_CLK_EN, 0x02},
        {CYRF_27_CLK_OFFSET, 0x02},
    };
    for (unsigned i = 0; i < NUM_ELEMS(regs); i++)
        CYRF_WriteRegister(regs[i][0], regs[i][1]);
    CYRF_ConfigSOPCode(sopcodes);
    CYRF_WriteRegister(CYRF_0F_XACT_CFG, 0x28);
    CYRF_WriteRegister(CYRF_1E_RX_OVERRIDE, 0x10);
    CYRF_WriteRegister(CYRF_0E_GPIO_CTRL, 0x20);
    CYRF_WriteRegister(CYRF_0F_XACT_CFG, 0x2C);
}

// The fixed ID's bits 8..17 move to bits 10..19 and bits 18..19 to bits
// 8..9.
static u32 remap_fixed_id(u32 f)
{
    return (f & 0xFF) | ((f & 0x3FF00) << 2) | ((f >> 10) & 0x300);
}

static u16 wk_cb(void)
{
    if (txState == 0) {
        txState = 1;
        switch (Model.protocol) {
        case PROTOCOL_WK2801:
            WK_BuildPacket_2801();
            break;
        case PROTOCOL_WK2601:
            WK_BuildPacket_2601_2401(init_2601, build_data_pkt_2601);
            break;
        default:
            WK_BuildPacket_2601_2401(init_2401, build_data_pkt_2401);
            break;
        }
        CYRF_WriteDataPacket(packet);
        return 1600;
    }
    txState = 0;
    for (int i = 0; i < 21; i++)
        if (CYRF_ReadRegister(CYRF_04_TX_IRQ_STATUS) & 0x02)
            break;
    if ((pkt_num & 0x03) == 0) {
        radio_ch_idx = (u8)(radio_ch_idx == 2 ? 0 : radio_ch_idx + 1);
        CYRF_ConfigRFChannel(radio_ch[radio_ch_idx]);
        CYRF_WriteRegister(CYRF_03_TX_CFG, (u8)(Model.tx_power | 0x28));
    }
    return 1200;
}

static void initialize(void)
{
    CLOCK_StopTimer();
    CYRF_Reset();
    cyrf_init();
    CYRF_SetTxRxMode(TX_EN);
    CYRF_FindBestChannels(radio_ch, 3, 4, 4, 80);
    tfp_printf("Radio Channels:");
    for (int i = 0; i < 3; i++)
        tfp_printf(" %02x", radio_ch[i]);
    tfp_printf("\n");
    radio_ch_idx = 0;
    CYRF_ConfigRFChannel(radio_ch[0]);
    pkt_num = 0;
    txState = 0;
    last_beacon = 0;
    if (Model.fixed_id) {
        fixed_id = remap_fixed_id(Model.fixed_id);
    } else {
        u8 m[6];
        CYRF_GetMfgData(m);
        fixed_id = ((u32)(radio_ch[0] ^ m[0] ^ m[3]) << 16) | ((u32)(radio_ch[1] ^ m[1] ^ m[4]) << 8) |
                   (u32)(radio_ch[2] ^ m[2] ^ m[5]);
    }
    if (Model.protocol == PROTOCOL_WK2401)
        fixed_id |= 0x01;
    if (Model.protocol == PROTOCOL_WK2801 && Model.fixed_id) {
        state = WK_BOUND_1;
        bind_counter = 0;
    } else {
        bind_counter = WK_BIND_COUNT;
        state = WK_BIND;
        PROTOCOL_SetBindState(WK_BIND_MS);
    }
    CYRF_ConfigRFChannel(radio_ch[radio_ch_idx]);
    CLOCK_StartTimer(2800, wk_cb);
}

static void wk_bind(void)
{
    if (Model.protocol != PROTOCOL_WK2801 || !Model.fixed_id)
        return;
    fixed_id = remap_fixed_id(Model.fixed_id);
    bind_counter = 1;
    PROTOCOL_SetBindState(WK_BIND_MS);
}

proto_result_t WK2x01_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
        initialize();
        return 0;
    case PROTOCMD_BIND:
        wk_bind();
        return 0;
    case PROTOCMD_CHECK_AUTOBIND:
        return (Model.protocol == PROTOCOL_WK2801 && Model.fixed_id) ? 0 : 1;
    case PROTOCMD_NUMCHAN:
        return Model.protocol == PROTOCOL_WK2801 ? 8 : Model.protocol == PROTOCOL_WK2601 ? 7 : 4;
    case PROTOCMD_DEFAULT_NUMCHAN:
        return Model.protocol == PROTOCOL_WK2801 ? 8 : Model.protocol == PROTOCOL_WK2601 ? 6 : 4;
    case PROTOCMD_GETOPTIONS:
        return Model.protocol == PROTOCOL_WK2601 ? (proto_result_t)wk2601_opts : 0;
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_UNSUPPORTED;
    default:
        return 0;
    }
}
