// Model of the CYRF6936 behind the SPI bus (radio.h).
//
// SPI: the first byte of a transaction is the address (bits 5..0), bit 7
// set for a write, bit 6 for auto-increment; every further byte writes or
// reads that register (the next one with auto-increment). The buffers TX
// (0x20), RX (0x21), SOP code (0x22, 8 bytes), data code (0x23, 16),
// preamble (0x24, 3) and manufacturing ID (0x25, 6) take or give their bytes
// one after the other within a transaction. The address byte and the bytes
// written are answered with the byte sent.
//
// Modelled:
// - Reset: MODE_OVERRIDE (0x1D) written with bit 0 puts every register at
//   its reset value (FRAMING_CFG 0xA5, which the driver's presence test
//   reads).
// - Transmit: TX_CTRL (0x02) bit 6 empties the 16-byte TX buffer, bit 7
//   (TX_GO) sends TX_LENGTH bytes of it. TX_GO reads back set and
//   TX_IRQ_STATUS (0x04) reads 0 until the air time has passed; then TX_GO
//   clears and TX_IRQ_STATUS shows TXC (bit 1) until the next TX_GO.
// - Receive: RX_CTRL (0x05) bit 7 (RX_GO) starts a receive; RX_GO reads back
//   set until a queued packet has arrived. Then RX_IRQ_STATUS (0x07) shows
//   SOPDET and RXC (0x42) with the buffer-fill bits RXB1 (0x08, a byte or
//   more), RXB8 (0x10, eight or more) and RXB16 (0x20, sixteen); writing bit
//   7 clears bit 7, as for an overflow;
//   RX_COUNT and RX_LENGTH (0x09, 0x0A) hold its length, the RX buffer its
//   bytes (read from the start in each transaction) and the RSSI register
//   bit 7 (taken at a start of packet) is set.
// - XACT_CFG (0x0F) written with FRC_END (bit 5) ends a transmission or
//   receive at once; the bit reads back clear. The end state is not
//   otherwise modelled: the chip receives only between RX_GO and the end.
// - RSSI (0x13): the channel's level (radio.h) in bits 4..0.
// - MFG_ID: reads give EMU_CYRF_MFG_ID while the register was last written
//   0xFF (the fuses powered), 0 otherwise.
// - Air time: preamble (16 chips per repetition, PREAMBLE byte 0) and SOP
//   (two codes of 32 or 64 chips, FRAMING_CFG bits 7 and 6) at 1 Mchip/s,
//   then the length byte (FRAMING_CFG bit 5), the bytes and two CRC bytes
//   (unless TX_OVERRIDE bit 2) at the rate of TX_CFG (0x03): GFSK 1 Mbps,
//   8DR 250 kbps, DDR 62.5 (32-chip codes) or 31.25 kbps (64-chip), SDR
//   31.25 or 15.625 kbps. DEVO's 16-byte packet (8DR) takes 704 us.
// Not modelled: interrupts on the IRQ pin, packets longer than the 16-byte
// buffers, CRC and SOP checking (every queued packet is received), the
// sleep and end states, the crystal and clock settings.
#include "radio_chip.h"

enum {
    R_CHANNEL = 0x00, R_TX_LENGTH = 0x01, R_TX_CTRL = 0x02, R_TX_CFG = 0x03, R_TX_IRQ = 0x04,
    R_RX_CTRL = 0x05, R_RX_IRQ = 0x07, R_RX_STATUS = 0x08, R_RX_COUNT = 0x09, R_RX_LENGTH = 0x0A,
    R_XACT_CFG = 0x0F, R_FRAMING_CFG = 0x10, R_RSSI = 0x13, R_MODE_OVERRIDE = 0x1D,
    R_TX_OVERRIDE = 0x1F, R_TX_BUFFER = 0x20, R_RX_BUFFER = 0x21, R_SOP_CODE = 0x22,
    R_DATA_CODE = 0x23, R_PREAMBLE = 0x24, R_MFG_ID = 0x25,
    BUF = 16,
};

static const u8 reset_values[0x40] = {
    // 0x00 .. 0x0F
    0x48, 0x00, 0x03, 0x05, 0x80, 0x07, 0x92, 0x00, 0x00, 0x00, 0x00, 0xA0, 0x04, 0x00, 0x00, 0x80,
    // 0x10 .. 0x1F
    0xA5, 0x04, 0x0A, 0x20, 0xA4, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00,
    // 0x20 .. 0x2F (0x26 XTAL_CFG)
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    // 0x30 .. 0x3F (0x32 AUTO_CAL_TIME)
    0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};

static struct {
    u8 reg[0x40];
    u8 tx_buf[BUF];
    u8 tx_fill;
    u8 rx_buf[BUF];
    u8 sop[8], data_code[16], preamble[3];
    // transaction
    int first;      // the next byte is the address
    u8 addr;
    int write, inc;
    unsigned idx;   // byte index within a buffer register
    // radio
    int tx_busy;
    u64 tx_end;
    u8 tx_status;   // TX_IRQ_STATUS
    int rx_busy;
    u64 rx_start;
    u8 rx_status;   // RX_IRQ_STATUS
    int rx_sop;     // a packet started in this receive (RSSI bit 7)
} c;

static void reset(void)
{
    memcpy(c.reg, reset_values, sizeof(c.reg));
    memset(c.tx_buf, 0, sizeof(c.tx_buf));
    memset(c.rx_buf, 0, sizeof(c.rx_buf));
    memset(c.sop, 0, sizeof(c.sop));
    memset(c.data_code, 0, sizeof(c.data_code));
    c.preamble[0] = 0x02;  // two repetitions of 0x3333
    c.preamble[1] = 0x33;
    c.preamble[2] = 0x33;
    c.tx_fill = 0;
    c.first = 1;
    c.tx_busy = c.rx_busy = c.rx_sop = 0;
    c.tx_status = c.rx_status = 0;
}

// Nanoseconds per data bit of the TX_CFG data mode.
static u32 bit_ns(void)
{
    u8 cfg = c.reg[R_TX_CFG];
    int code64 = (cfg & 0x20) != 0;
    switch ((cfg >> 3) & 3) {
    case 0: return 1000;                    // GFSK 1 Mbps
    case 1: return 4000;                    // 8DR 250 kbps
    case 2: return code64 ? 32000 : 16000;  // DDR
    default: return code64 ? 64000 : 32000; // SDR
    }
}

static u64 air_us(unsigned len)
{
    u8 framing = c.reg[R_FRAMING_CFG];
    u64 chips = (u64)c.preamble[0] * 16;
    if (framing & 0x80)
        chips += (framing & 0x40) ? 128 : 64;
    unsigned bytes = len + ((framing & 0x20) ? 1 : 0) + ((c.reg[R_TX_OVERRIDE] & 0x04) ? 0 : 2);
    return chips + radio_air_us(bytes * 8, bit_ns());
}

// Brings the radio up to `now`: a transmission ends, a queued packet
// arrives.
static void update(u64 now)
{
    if (c.tx_busy && now >= c.tx_end) {
        c.tx_busy = 0;
        c.tx_status |= 0x02;  // TXC
    }
    if (c.rx_busy) {
        const struct RadioPacket *p = radio_rx_peek(CYRF6936);
        if (p) {
            u64 from = p->queued_us > c.rx_start ? p->queued_us : c.rx_start;
            if (now >= from + air_us(p->len)) {
                memset(c.rx_buf, 0, sizeof(c.rx_buf));
                memcpy(c.rx_buf, p->data, p->len);
                c.reg[R_RX_COUNT] = p->len;
                c.reg[R_RX_LENGTH] = p->len;
                // SOPDET, RXC, and the buffer-fill bits RXB1, RXB8, RXB16.
                c.rx_status = (u8)(0x42 | (p->len >= 1 ? 0x08 : 0) | (p->len >= 8 ? 0x10 : 0) |
                                   (p->len >= 16 ? 0x20 : 0));
                c.rx_sop = 1;
                c.rx_busy = 0;
                radio_rx_pop(CYRF6936);
            }
        }
    }
}

static void start_tx(u64 now)
{
    unsigned len = c.reg[R_TX_LENGTH];
    if (len > c.tx_fill)
        len = c.tx_fill;  // only what is in the buffer goes out
    c.rx_busy = 0;
    c.tx_busy = 1;
    c.tx_status = 0;
    c.tx_end = now + air_us(len);
    radio_transmitted(CYRF6936, c.reg[R_CHANNEL], c.tx_buf, len);
}

static void write_reg(u8 addr, u8 v)
{
    u64 now = radio_now();
    switch (addr) {
    case R_TX_CTRL:
        if (v & 0x40)
            c.tx_fill = 0;
        c.reg[addr] = v & 0x3F;
        if (v & 0x80)
            start_tx(now);
        break;
    case R_RX_CTRL:
        c.reg[addr] = v & 0x7F;
        if (v & 0x80) {
            c.tx_busy = 0;
            c.rx_busy = 1;
            c.rx_start = now;
            c.rx_status = 0;
            c.rx_sop = 0;
            c.reg[R_RX_COUNT] = 0;
        }
        break;
    case R_RX_IRQ:
        if (v & 0x80)
            c.rx_status &= 0x7F;
        break;
    case R_TX_IRQ:
    case R_RX_COUNT:
    case R_RX_LENGTH:
    case R_RX_STATUS:
        break;  // read-only
    case R_XACT_CFG:
        if (v & 0x20)
            c.tx_busy = c.rx_busy = 0;  // FRC_END
        c.reg[addr] = v & ~0x20;
        break;
    case R_MODE_OVERRIDE:
        if (v & 0x01) {
            reset();
            return;
        }
        c.reg[addr] = v;
        break;
    default:
        c.reg[addr] = v;
        break;
    }
}

static u8 read_reg(u8 addr)
{
    switch (addr) {
    case R_TX_CTRL: return (u8)(c.reg[addr] | (c.tx_busy ? 0x80 : 0));
    case R_TX_IRQ: return c.tx_status;
    case R_RX_CTRL: return (u8)(c.reg[addr] | (c.rx_busy ? 0x80 : 0));
    case R_RX_IRQ: return c.rx_status;
    case R_RX_STATUS: return (u8)((c.reg[R_TX_CFG] >> 3) & 3);  // data mode of the packet
    case R_RSSI: return (u8)((c.rx_sop ? 0x80 : 0) | (radio_rssi(CYRF6936, c.reg[R_CHANNEL]) & 0x1F));
    default: return c.reg[addr];
    }
}

// One byte of a buffer register (the idx-th of the transaction).
static u8 buffer_byte(u8 addr, int write, unsigned idx, u8 v)
{
    switch (addr) {
    case R_TX_BUFFER:
        if (write && c.tx_fill < BUF)
            c.tx_buf[c.tx_fill++] = v;
        return v;
    case R_RX_BUFFER: return write ? v : (idx < BUF ? c.rx_buf[idx] : 0);
    case R_SOP_CODE:
        if (idx < sizeof(c.sop)) {
            if (write)
                c.sop[idx] = v;
            return write ? v : c.sop[idx];
        }
        return write ? v : 0;
    case R_DATA_CODE:
        if (idx < sizeof(c.data_code)) {
            if (write)
                c.data_code[idx] = v;
            return write ? v : c.data_code[idx];
        }
        return write ? v : 0;
    case R_PREAMBLE:
        if (idx < sizeof(c.preamble)) {
            if (write)
                c.preamble[idx] = v;
            return write ? v : c.preamble[idx];
        }
        return write ? v : 0;
    default:  // R_MFG_ID
        if (write) {
            if (idx == 0)
                c.reg[R_MFG_ID] = v;
            return v;
        }
        return (c.reg[R_MFG_ID] == 0xFF && idx < 6) ? EMU_CYRF_MFG_ID[idx] : 0;
    }
}

static void select(int low)
{
    if (low)
        update(radio_now());
    c.first = 1;
}

static u8 xfer(u8 mosi)
{
    if (c.first) {
        c.first = 0;
        c.addr = mosi & 0x3F;
        c.write = (mosi & 0x80) != 0;
        c.inc = (mosi & 0x40) != 0;
        c.idx = 0;
        return mosi;
    }
    u8 addr = c.addr;
    u8 answer;
    if (addr >= R_TX_BUFFER && addr <= R_MFG_ID) {
        answer = buffer_byte(addr, c.write, c.idx++, mosi);
    } else if (c.write) {
        write_reg(addr, mosi);
        answer = mosi;
    } else {
        answer = read_reg(addr);
    }
    if (c.inc)
        c.addr = (c.addr + 1) & 0x3F;
    return answer;
}

static u8 read3wire(void) { return 0; }

const struct RadioChip radio_cyrf6936 = {BUF, reset, select, xfer, read3wire};
