// Shared pieces of the XN297 toy-model protocols (see the header).
#include "protocol/xn297_toys.h"

// Written only by XNTOY_ChipSetup and read by the address, mode, send and read calls, which all
// pick their path from it, so set-up has to come before them.
static u8 frame_kind;
static u16 crc_xorout;

void XNTOY_Identity(u8 id[5])
{
    u32 lfsr = NRFPROTO_IdentitySeed();
    id[0] = (u8)(lfsr >> 24);
    id[1] = (u8)(lfsr >> 16);
    id[2] = (u8)(lfsr >> 8);
    id[3] = (u8)lfsr;
    // The step advances lfsr itself, so it has to follow the four copies of the seed.
    id[4] = (u8)NRFPROTO_IdentityNext(&lfsr);
}

void XNTOY_ChipSetup(const struct XnSetup *s)
{
    // A kind above XN_FRAME_NRF becomes a plain frame, so 3 is stored as 0.
    frame_kind = s->frame <= XN_FRAME_NRF ? s->frame : (u8)XN_FRAME_PLAIN;
    crc_xorout = s->crc_xorout;
    const struct NRFProtoSetup setup = {
        // Powered down; the chip's own 2-byte CRC only for nRF24L01 frames
        // (XN297 frames carry their CRC in the payload).
        .config = (u8)(frame_kind == XN_FRAME_NRF ? 0x0C : 0x00),
        .en_aa = 0x00,       // no auto-acknowledge
        .en_rxaddr = 0x01,   // pipe 0 only
        .setup_aw = 0x03,    // 5-byte addresses
        .setup_retr = 0x00,  // no retransmissions
        .rf_ch = s->rf_ch,
        .bitrate = s->bitrate,
        .power = s->power,
    };
    NRFPROTO_ChipSetup(&setup);
    NRF24L01_WriteReg(NRF24L01_11_RX_PW_P0, s->rx_width);
    NRF24L01_FlushTx();
    NRF24L01_FlushRx();
    if (frame_kind != XN_FRAME_NRF)
        XN297_SetScrambledMode(s->scrambled);
    // Needs frame_kind already set, because the address goes either to the chip's registers or
    // through the XN297 layer.
    XNTOY_SetAddress(s->addr);
    NRF24L01_ProbeBK2421(BK2421_BANK1_CX10, "");
}

void XNTOY_SetAddress(const u8 *addr)
{
    if (frame_kind == XN_FRAME_NRF) {
        NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, addr, 5);
        NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, addr, 5);
    } else {
        XN297_SetTXAddr(addr, 5);
        XN297_SetRXAddr(addr, 5);
    }
}

void XNTOY_SetMode(enum TXRX_State mode)
{
    if (mode == RX_EN)
        NRF24L01_FlushRx();
    NRF24L01_SetTxRxMode(mode);
    // TXRX_OFF is left out because both values carry PWR_UP and would power the chip up again.
    if (frame_kind != XN_FRAME_NRF && mode != TXRX_OFF)
        XN297_Configure(mode == RX_EN ? 0x0F : 0x0E);  // EN_CRC, CRCO, PWR_UP (+ PRIM_RX)
}

u8 XNTOY_Send(u8 channel, const u8 *packet, int len)
{
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, channel);
    // Drops a frame still waiting in the FIFO, which would otherwise go out on the new channel.
    NRF24L01_FlushTx();
    switch (frame_kind) {
    case XN_FRAME_ENHANCED:
        return XN297_WriteEnhancedPayload(packet, len, 1, crc_xorout);
    case XN_FRAME_NRF:
        // Checked before the narrowing to u8, where a length of 257 would turn into 1.
        if (len < 1 || len > NRF24L01_MAX_PAYLOAD)
            return 0;
        return NRF24L01_WritePayload(packet, (u8)len);
    default:
        return XN297_WritePayload(packet, len);
    }
}

int XNTOY_Received(void)
{
    return (NRF24L01_ReadReg(NRF24L01_07_STATUS) >> NRF24L01_07_RX_DR) & 1;
}

int XNTOY_Read(u8 *msg, int len)
{
    int r = 0;
    if (frame_kind == XN_FRAME_ENHANCED) {
        r = XN297_ReadEnhancedPayload(msg, len);
    } else if (len >= 1 && len <= NRF24L01_MAX_PAYLOAD) {
        NRF24L01_ReadPayload(msg, (u8)len);
        r = frame_kind == XN_FRAME_NRF ? 1 : XN297_DecodePayload(msg, len);
    }
    // Done even when the length was refused and nothing was read; otherwise RX_DR would stay set
    // and XNTOY_Received would keep reporting the same frame. Writing a 1 clears the flag.
    NRF24L01_FlushRx();
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 1 << NRF24L01_07_RX_DR);
    return r;
}

// ---- Bind, then hop ---------------------------------------------------------

enum BindHopPhase { BH_INIT = 0, BH_BIND, BH_DATA };

static struct XnBindHop bh;
static enum BindHopPhase bh_phase;
static u16 bh_counter;  // bind packets still to send
static u8 bh_hop;
static u8 bh_tx_power;

// Timer callback: sends at most one packet per call and returns the microseconds until the next
// call.
static u16 bind_hop_callback(void)
{
    switch (bh_phase) {
    case BH_INIT:
        XNTOY_SetMode(TX_EN);
        bh_phase = BH_BIND;
        return 150;
    case BH_BIND:
        bh.build(1);
        XNTOY_Send(bh.bind_channel, bh.packet, bh.len);
        // Counted after the send: a count of 3 sends three bind packets, and the third call
        // switches to the data phase. Starting from 0 would wrap to 65535, which
        // XNTOY_BindHopStart rules out.
        if (--bh_counter == 0) {
            if (bh.data_addr)
                XNTOY_SetAddress(bh.data_addr);
            bh_phase = BH_DATA;
            if (bh.bind_box)
                NRFPROTO_BindDone(1);
        }
        return bh.period;
    case BH_DATA:
        bh.build(0);
        XNTOY_Send(bh.hops[bh_hop], bh.packet, bh.len);
        bh_hop = (u8)((bh_hop + 1) % bh.num_hops);
        NRFPROTO_ApplyPower(&bh_tx_power);
        return bh.period;
    }
    return bh.period;
}

void XNTOY_BindHopStart(const struct XnBindHop *run)
{
    bh = *run;
    // Keeps the modulo in the hop step from dividing by zero; hops must still hold one channel.
    if (bh.num_hops == 0)
        bh.num_hops = 1;
    if (bh.bind_count == 0)
        bh.bind_count = 1;
    bh_phase = BH_INIT;
    bh_counter = bh.bind_count;
    bh_hop = 0;
    bh_tx_power = Model.tx_power;
    if (bh.bind_box)
        NRFPROTO_BindCounted(bh.bind_count, bh.period);
    CLOCK_StartTimer(50000, bind_hop_callback);
}

// ---- Sticks and switches ---------------------------------------------------

s32 XNTOY_Value(int ch, u8 num)
{
    if (ch < 0 || ch >= num || ch >= NUM_OUT_CHANNELS)
        return ch == 2 ? -10000 : 0;
    s32 v = Channels[ch];
    return v > 10000 ? 10000 : v < -10000 ? -10000 : v;
}

s32 XNTOY_Scale(int ch, u8 num, s32 lo, s32 hi)
{
    // With lo 0 and hi 255 a centred channel gives 10000 * 255 / 20000 = 127. Swapping lo and hi
    // reverses the direction: 255 - 127 = 128. The product is 64-bit so that a wide span can't
    // overflow.
    return lo + (s32)((s64)(XNTOY_Value(ch, num) + 10000) * (hi - lo) / 20000);
}

u8 XNTOY_SignMag(int ch, u8 num)
{
    s32 v = XNTOY_Value(ch, num);
    // For v = -5000 this is 63, returned as 0xBF. Values from -78 to -1 truncate to magnitude 0
    // but keep the sign bit, giving 0x80.
    u8 m = (u8)((v < 0 ? -v : v) * 127 / 10000);
    return (u8)(m | (v < 0 ? 0x80 : 0x00));
}

u8 XNTOY_ThreePos(int ch, u8 num)
{
    s32 v = XNTOY_Value(ch, num);
    // A channel outside num lands in the middle position, 1, except index 2, which gives 0.
    return v <= -5000 ? 0 : v >= 5000 ? 2 : 1;
}

u8 XNTOY_Sum(const u8 *data, int len)
{
    // Carries are dropped, so 0xF0 + 0x20 gives 0x10; no bytes give 0.
    u8 s = 0;
    for (int i = 0; i < len; i++)
        s = (u8)(s + data[i]);
    return s;
}

u8 XNTOY_Xor(const u8 *data, int len)
{
    u8 x = 0;
    for (int i = 0; i < len; i++)
        x ^= data[i];
    return x;
}
