// Model of the nRF24L01 (an nRF24L01+) behind the SPI bus (radio.h).
//
// SPI: the first byte of a transaction is the command, answered with
// STATUS. R_REGISTER (0x00 | reg) answers every further byte with the
// register (the 5-byte addresses RX_ADDR_P0, RX_ADDR_P1 and TX_ADDR byte by
// byte, least significant first); W_REGISTER (0x20 | reg) writes them.
// R_RX_PAYLOAD (0x61) answers with the first payload of the RX FIFO, which
// leaves the FIFO when the transaction ends; W_TX_PAYLOAD (0xA0),
// W_TX_PAYLOAD_NOACK (0xB0) and W_ACK_PAYLOAD (0xA8 | pipe) put the bytes
// written (at most 32) into the 3-entry TX FIFO when the transaction ends.
// FLUSH_TX (0xE1), FLUSH_RX (0xE2), REUSE_TX_PL (0xE3), R_RX_PL_WID (0x60,
// answers the width of the first RX payload), ACTIVATE (0x50, accepted and
// without effect: the feature registers are always there, as on the
// nRF24L01+, and there is no second register bank) and NOP (0xFF). Bytes
// written are answered with the byte sent.
//
// Modelled:
// - STATUS: RX_DR, TX_DS, MAX_RT (bits 6..4, cleared by writing 1s), RX_P_NO
//   (0, or 7 when the RX FIFO is empty), TX_FULL; bit 7 is 0 (no BK2421
//   bank indicator). FIFO_STATUS, OBSERVE_TX (lost-packet and retransmit
//   counts; writing RF_CH clears the lost count) and RPD (1 when the
//   channel's RSSI, radio.h, is not 0) read as on the part.
// - CE: the board does not bring CE to the bus, so the model takes it as
//   high whenever it matters: with PWR_UP set and PRIM_RX clear (CONFIG)
//   the first TX FIFO payload goes out as soon as it is there, one after
//   the other; with PWR_UP and PRIM_RX set the chip receives.
// - Transmit: the payload takes its air time; without auto-acknowledge (bit
//   0 of EN_AA clear, or a NOACK payload) TX_DS is then set and the payload
//   leaves the FIFO (kept with REUSE_TX_PL). With auto-acknowledge the chip
//   waits for the acknowledgement: a packet queued for the chip (radio.h)
//   is taken as it (130 us turnaround plus its air time later, TX_DS, its
//   bytes as an acknowledgement payload with RX_DR); otherwise the payload
//   is sent again after the retransmit delay (SETUP_RETR bits 7..4: 250 us
//   steps) up to the retransmit count (bits 3..0), and then MAX_RT is set,
//   the payload stays in the FIFO and nothing is sent until MAX_RT is
//   cleared.
// - Receive: a queued packet arrives into the RX FIFO (3 entries; a full
//   FIFO leaves the packet queued) with RX_DR, on pipe 0. With dynamic
//   payloads on pipe 0 (FEATURE bit 2 and DYNPD bit 0) it keeps its length;
//   otherwise it is cut or padded with zeros to RX_PW_P0 (when that is not
//   0). With auto-acknowledge a payload waiting from W_ACK_PAYLOAD goes out
//   with the acknowledgement (TX_DS).
// - Air time: a preamble byte, the address (SETUP_AW), a 9-bit packet
//   control field (unless auto-acknowledge and dynamic payloads are both
//   off), the payload and the CRC (CONFIG bits 3 and 2: none, 1 or 2 bytes)
//   at the rate of RF_SETUP: 250 kbps (bit 5), 2 Mbps (bit 3) or 1 Mbps.
// Not modelled: address matching (every queued packet is received), pipes
// 1..5, the IRQ pin, the power-up and settling times (the driver waits for
// them itself).
#include "radio_chip.h"

enum {
    R_CONFIG = 0x00, R_EN_AA = 0x01, R_SETUP_AW = 0x03, R_SETUP_RETR = 0x04, R_RF_CH = 0x05,
    R_RF_SETUP = 0x06, R_STATUS = 0x07, R_OBSERVE_TX = 0x08, R_RPD = 0x09, R_RX_ADDR_P0 = 0x0A,
    R_RX_ADDR_P1 = 0x0B, R_TX_ADDR = 0x10, R_RX_PW_P0 = 0x11, R_FIFO_STATUS = 0x17,
    R_DYNPD = 0x1C, R_FEATURE = 0x1D,
    PAYLOAD = 32, LEVELS = 3,
};

struct Payload {
    u8 d[PAYLOAD];
    u8 len;
    u8 noack;
};

enum TxPhase { TX_IDLE, TX_SEND, TX_ACK, TX_RETRY_WAIT };

static struct {
    u8 reg[0x20];
    u8 addr[3][5];  // RX_ADDR_P0, RX_ADDR_P1, TX_ADDR
    struct Payload tx[LEVELS], rx[LEVELS];
    unsigned tx_n, rx_n;
    u8 status;      // RX_DR, TX_DS, MAX_RT bits
    int reuse;
    // transaction
    int first;
    u8 cmd;
    unsigned idx;
    struct Payload in;  // payload being written
    int rx_read;        // bytes of the first RX payload were read
    // radio
    enum TxPhase phase;
    u64 tx_end;
    unsigned arc_cnt, plos_cnt;
    u8 ack_len;
    u64 rx_start;
} n;

static const u8 reset_values[0x20] = {
    0x08, 0x3F, 0x03, 0x03, 0x03, 0x02, 0x0F, 0x0E, 0x00, 0x00, 0x00, 0x00, 0xC3, 0xC4, 0xC5, 0xC6,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};

static void reset(void)
{
    memcpy(n.reg, reset_values, sizeof(n.reg));
    memset(n.addr[0], 0xE7, 5);
    memset(n.addr[1], 0xC2, 5);
    memset(n.addr[2], 0xE7, 5);
    n.tx_n = n.rx_n = 0;
    n.status = 0;
    n.reuse = 0;
    n.first = 1;
    n.phase = TX_IDLE;
    n.arc_cnt = n.plos_cnt = 0;
    n.rx_read = 0;
}

static int powered(void) { return (n.reg[R_CONFIG] & 0x02) != 0; }
static int receiving(void) { return powered() && (n.reg[R_CONFIG] & 0x01); }
static int dynamic_pl(void) { return (n.reg[R_FEATURE] & 0x04) && (n.reg[R_DYNPD] & 0x01); }

static u64 air_us(unsigned len)
{
    unsigned aw = (n.reg[R_SETUP_AW] & 3) + 2;
    unsigned crc = (n.reg[R_CONFIG] & 0x08) ? ((n.reg[R_CONFIG] & 0x04) ? 2 : 1) : 0;
    unsigned bits = 8 * (1 + aw + len + crc);
    if ((n.reg[R_EN_AA] & 1) || dynamic_pl())
        bits += 9;
    u8 rf = n.reg[R_RF_SETUP];
    u32 ns = (rf & 0x20) ? 4000 : (rf & 0x08) ? 500 : 1000;
    return radio_air_us(bits, ns);
}

static void rx_push(const u8 *d, unsigned len)
{
    struct Payload *p = &n.rx[n.rx_n++];
    memset(p, 0, sizeof(*p));
    memcpy(p->d, d, len);
    p->len = (u8)len;
    n.status |= 0x40;  // RX_DR
}

static void tx_pop(void)
{
    if (!n.tx_n)
        return;
    memmove(&n.tx[0], &n.tx[1], sizeof(n.tx[0]) * (LEVELS - 1));
    n.tx_n--;
}

static void tx_done(void)
{
    n.status |= 0x20;  // TX_DS
    if (!n.reuse)
        tx_pop();
    n.phase = TX_IDLE;
}

// Starts the first TX FIFO payload at `t` when the chip may send.
static void try_start(u64 t)
{
    if (n.phase != TX_IDLE || !powered() || (n.reg[R_CONFIG] & 0x01) || !n.tx_n || (n.status & 0x10))
        return;
    n.phase = TX_SEND;
    n.arc_cnt = 0;
    n.tx_end = t + air_us(n.tx[0].len);
    radio_transmitted(NRF24L01, n.reg[R_RF_CH], n.tx[0].d, n.tx[0].len);
}

static void deliver(u64 now)
{
    const struct RadioPacket *p;
    while (receiving() && n.rx_n < LEVELS && (p = radio_rx_peek(NRF24L01)) != NULL) {
        u64 at = (p->queued_us > n.rx_start ? p->queued_us : n.rx_start) + air_us(p->len);
        if (now < at)
            break;
        unsigned len = p->len;
        unsigned w = n.reg[R_RX_PW_P0] & 0x3F;
        if (!dynamic_pl() && w) {
            if (w > PAYLOAD)
                w = PAYLOAD;
            u8 buf[PAYLOAD] = {0};
            memcpy(buf, p->data, len < w ? len : w);
            rx_push(buf, w);
        } else {
            rx_push(p->data, len);
        }
        radio_rx_pop(NRF24L01);
        n.rx_start = at;
        // The acknowledgement carries a waiting acknowledgement payload.
        if ((n.reg[R_EN_AA] & 1) && n.tx_n) {
            tx_pop();
            n.status |= 0x20;
        }
    }
}

static void update(u64 now)
{
    for (;;) {
        if (n.phase == TX_IDLE)
            break;
        if (now < n.tx_end)
            break;
        u64 t = n.tx_end;
        const struct RadioPacket *p = radio_rx_peek(NRF24L01);
        switch (n.phase) {
        case TX_SEND:
            if (!(n.reg[R_EN_AA] & 1) || n.tx[0].noack) {
                tx_done();
                try_start(t);
            } else if (p && p->queued_us <= t) {
                n.phase = TX_ACK;
                n.ack_len = p->len;
                n.tx_end = t + 130 + air_us(p->len);
            } else {
                n.phase = TX_RETRY_WAIT;
                n.tx_end = t + 250u * ((n.reg[R_SETUP_RETR] >> 4) + 1u);
            }
            break;
        case TX_ACK:
            if (p && p->len && n.rx_n < LEVELS)
                rx_push(p->data, p->len);
            radio_rx_pop(NRF24L01);
            tx_done();
            try_start(t);
            break;
        default:  // TX_RETRY_WAIT
            if (n.arc_cnt < (n.reg[R_SETUP_RETR] & 0x0Fu)) {
                n.arc_cnt++;
                n.phase = TX_SEND;
                n.tx_end = t + air_us(n.tx[0].len);
                radio_transmitted(NRF24L01, n.reg[R_RF_CH], n.tx[0].d, n.tx[0].len);
            } else {
                n.status |= 0x10;  // MAX_RT
                if (n.plos_cnt < 15)
                    n.plos_cnt++;
                n.phase = TX_IDLE;
            }
            break;
        }
    }
    deliver(now);
}

static u8 status(void)
{
    return (u8)(n.status | (n.rx_n ? 0x00 : 0x0E) | (n.tx_n == LEVELS ? 0x01 : 0x00));
}

static int addr_index(u8 reg)
{
    return reg == R_RX_ADDR_P0 ? 0 : reg == R_RX_ADDR_P1 ? 1 : reg == R_TX_ADDR ? 2 : -1;
}

static u8 read_reg(u8 reg, unsigned idx)
{
    int a = addr_index(reg);
    if (a >= 0)
        return idx < 5 ? n.addr[a][idx] : 0;
    switch (reg) {
    case R_STATUS: return status();
    case R_OBSERVE_TX: return (u8)((n.plos_cnt << 4) | (n.arc_cnt & 0x0F));
    case R_RPD: return radio_rssi(NRF24L01, n.reg[R_RF_CH] & 0x7F) ? 1 : 0;
    case R_FIFO_STATUS:
        return (u8)((n.reuse ? 0x40 : 0) | (n.tx_n == LEVELS ? 0x20 : 0) | (n.tx_n ? 0 : 0x10) |
                    (n.rx_n == LEVELS ? 0x02 : 0) | (n.rx_n ? 0 : 0x01));
    default: return reg < sizeof(n.reg) ? n.reg[reg] : 0;
    }
}

static void write_reg(u8 reg, unsigned idx, u8 v)
{
    int a = addr_index(reg);
    if (a >= 0) {
        if (idx < 5)
            n.addr[a][idx] = v;
        return;
    }
    if (idx)
        return;
    u64 now = radio_now();
    switch (reg) {
    case R_STATUS:
        n.status &= (u8)~(v & 0x70);
        break;
    case R_OBSERVE_TX:
    case R_RPD:
    case R_FIFO_STATUS:
        break;  // read-only
    case R_CONFIG: {
        int was_rx = receiving();
        n.reg[reg] = v;
        if (!powered() || (v & 0x01))
            n.phase = TX_IDLE;  // a transmission in progress is abandoned
        if (receiving() && !was_rx)
            n.rx_start = now;
        break;
    }
    case R_RF_CH:
        n.reg[reg] = v;
        n.plos_cnt = 0;
        break;
    default:
        if (reg < sizeof(n.reg))
            n.reg[reg] = v;
        break;
    }
}

static void end_transaction(void)
{
    u8 c = n.cmd;
    if (c == 0x61 && n.rx_read && n.rx_n) {
        memmove(&n.rx[0], &n.rx[1], sizeof(n.rx[0]) * (LEVELS - 1));
        n.rx_n--;
    } else if ((c == 0xA0 || c == 0xB0 || (c >= 0xA8 && c <= 0xAD)) && n.in.len && n.tx_n < LEVELS) {
        n.in.noack = c == 0xB0;
        n.tx[n.tx_n++] = n.in;
        n.reuse = 0;
    }
    try_start(radio_now());
}

static void select(int low)
{
    if (low) {
        update(radio_now());
    } else if (!n.first) {
        end_transaction();
    }
    n.first = 1;
}

static u8 xfer(u8 mosi)
{
    if (n.first) {
        n.first = 0;
        n.cmd = mosi;
        n.idx = 0;
        n.rx_read = 0;
        memset(&n.in, 0, sizeof(n.in));
        u8 st = status();
        switch (mosi) {
        case 0xE1:  // FLUSH_TX
            n.tx_n = 0;
            n.reuse = 0;
            n.phase = TX_IDLE;
            break;
        case 0xE2: n.rx_n = 0; break;  // FLUSH_RX
        case 0xE3: n.reuse = 1; break;  // REUSE_TX_PL
        default: break;
        }
        return st;
    }
    u8 c = n.cmd;
    unsigned idx = n.idx++;
    if (c < 0x20)
        return read_reg(c, idx);
    if (c < 0x40) {
        write_reg(c & 0x1F, idx, mosi);
        return mosi;
    }
    if (c == 0x61) {
        n.rx_read = 1;
        return (n.rx_n && idx < n.rx[0].len) ? n.rx[0].d[idx] : 0;
    }
    if (c == 0x60)
        return n.rx_n ? n.rx[0].len : 0;
    if (c == 0xA0 || c == 0xB0 || (c >= 0xA8 && c <= 0xAD)) {
        if (n.in.len < PAYLOAD)
            n.in.d[n.in.len++] = mosi;
        return mosi;
    }
    return mosi;  // ACTIVATE's code, NOP and others
}

static u8 read3wire(void) { return 0; }

const struct RadioChip radio_nrf24l01 = {PAYLOAD, reset, select, xfer, read3wire};
