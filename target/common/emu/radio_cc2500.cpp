// Model of the CC2500 behind the SPI bus (radio.h).
//
// SPI: the first byte of a transaction is the header: bit 7 read, bit 6
// burst, bits 5..0 the address. The chip answers it with its status byte
// (bit 7 CHIP_RDYn 0, bits 6..4 the state, bits 3..0 the free bytes of the
// TX FIFO, or for a read header the bytes waiting in the RX FIFO, at most
// 15). Addresses 0x30..0x3D without the burst bit are command strobes (the
// header is the whole command); with read and burst they are the status
// registers. 0x3E is the PA table (8 bytes with burst), 0x3F the FIFOs
// (write: TX, read: RX). A burst to a configuration register goes on to the
// next one. Bytes written are answered with the byte sent.
//
// Modelled:
// - SRES (0x30): every register at its reset value (FREQ1 0xC4, which the
//   driver's presence test reads), FIFOs empty, IDLE.
// - STX (0x35): sends the TX FIFO (a fixed PKTLEN or, with a variable
//   length, the length byte and that many bytes; PKTCTRL0 0x08 bits 1..0)
//   on CHANNR (0x0A): the state is TX for the air time, then as MCSM1
//   (0x17) TXOFF_MODE says: IDLE, FSTXON, TX again, or RX. An empty FIFO
//   gives TXFIFO_UNDERFLOW.
// - SRX (0x34): receive. A queued packet arrives into the RX FIFO, followed
//   by the RSSI (the channel's level, radio.h) and LQI 0x80 | 0x2F (CRC_OK)
//   status bytes when PKTCTRL1 (0x07) bit 2 is set; then the state is as
//   MCSM1's RXOFF_MODE says (IDLE, FSTXON, TX, or RX again). Bytes beyond
//   the 64-byte FIFO are lost and the state is RXFIFO_OVERFLOW.
// - SIDLE ends a transmission or receive; SFRX and SFTX empty the FIFOs;
//   SFSTXON is FSTXON; SPWD, SXOFF, SWOR leave the chip idle.
// - SCAL (0x33): the state is CALIBRATE (MARCSTATE 8) for 720 us, or until
//   MARCSTATE has been read twice, whichever comes first; then IDLE, and
//   FSCAL1 (0x25) holds a value that depends on the channel (so a protocol
//   that stores one calibration per channel gets different ones).
// - Status registers: PARTNUM 0x80, VERSION 0x03, LQI, RSSI (the channel's
//   level), MARCSTATE, PKTSTATUS (bit 7 CRC_OK after a packet), TXBYTES and
//   RXBYTES (bit 7 underflow / overflow, bits 6..0 the count).
// - Air time: the preamble (MDMCFG1 0x13 bits 6..4: 2 to 24 bytes), the sync
//   word (MDMCFG2 0x12 bits 2..0: none, 2 or 4 bytes), the bytes and the two
//   CRC bytes (PKTCTRL0 bit 2) at the rate of MDMCFG4/MDMCFG3 (0x10, 0x11):
//   (256 + DRATE_M) * 2^DRATE_E * 26 MHz / 2^28.
// Not modelled: address and CRC filtering, the GDO pins (their settings are
// kept as written), wake-on-radio, the frequency synthesiser itself.
#include "radio_chip.h"

enum {
    R_PKTLEN = 0x06, R_PKTCTRL1 = 0x07, R_PKTCTRL0 = 0x08, R_CHANNR = 0x0A, R_MDMCFG4 = 0x10,
    R_MDMCFG3 = 0x11, R_MDMCFG2 = 0x12, R_MDMCFG1 = 0x13, R_MCSM1 = 0x17, R_FSCAL1 = 0x25,
    FIFO = 64, CAL_US = 720,
};

// States as the status byte shows them, and their MARCSTATE values.
enum State { S_IDLE = 0, S_RX, S_TX, S_FSTXON, S_CALIBRATE, S_SETTLING, S_RX_OVERFLOW, S_TX_UNDERFLOW, S_SLEEP };
static const u8 marcstate[] = {1, 13, 19, 18, 8, 9, 17, 22, 0};

static const u8 reset_values[0x2F] = {
    0x29, 0x2E, 0x3F, 0x07, 0xD3, 0x91, 0xFF, 0x04, 0x45, 0x00, 0x00, 0x0F, 0x00, 0x1E, 0xC4, 0xEC,
    0x8C, 0x22, 0x02, 0x22, 0xF8, 0x47, 0x07, 0x30, 0x04, 0x36, 0x6C, 0x03, 0x40, 0x91, 0x87, 0x6B,
    0xF8, 0x56, 0x10, 0xA9, 0x0A, 0x20, 0x0D, 0x41, 0x00, 0x59, 0x7F, 0x3F, 0x88, 0x31, 0x0B,
};

static struct {
    u8 reg[0x2F];
    u8 patable[8];
    u8 tx[FIFO];
    unsigned tx_n;
    u8 rx[FIFO];
    unsigned rx_n, rx_rd;
    enum State state;
    // transaction
    int first;
    u8 addr;
    int read, burst;
    unsigned pa_idx;
    // radio
    u64 tx_end, rx_start, cal_end;
    unsigned cal_reads;
    int crc_ok;
} r;

static void reset(void)
{
    memcpy(r.reg, reset_values, sizeof(r.reg));
    static const u8 pa[8] = {0xC6, 0, 0, 0, 0, 0, 0, 0};
    memcpy(r.patable, pa, sizeof(pa));
    r.tx_n = r.rx_n = r.rx_rd = 0;
    r.state = S_IDLE;
    r.first = 1;
    r.crc_ok = 0;
    r.cal_reads = 0;
}

static u32 bit_ns(void)
{
    unsigned e = r.reg[R_MDMCFG4] & 0x0F, m = r.reg[R_MDMCFG3];
    // bps = (256 + m) * 2^e * 26e6 / 2^28
    u64 bps = ((u64)(256 + m) << e) * 26000000ull >> 28;
    if (!bps)
        bps = 1;
    return (u32)(1000000000ull / bps);
}

static u64 air_us(unsigned len)
{
    static const u8 preamble[8] = {2, 3, 4, 6, 8, 12, 16, 24};
    unsigned sync_mode = r.reg[R_MDMCFG2] & 7;
    unsigned bytes = preamble[(r.reg[R_MDMCFG1] >> 4) & 7] + (sync_mode == 0 || sync_mode == 4 ? 0 : (sync_mode & 3) == 3 ? 4 : 2) +
                     len + ((r.reg[R_PKTCTRL0] & 0x04) ? 2 : 0);
    return radio_air_us(bytes * 8, bit_ns());
}

static void start_rx(u64 now)
{
    r.state = S_RX;
    r.rx_start = now;
}

// Sends the TX FIFO from `now`.
static void start_tx(u64 now)
{
    unsigned len = r.tx_n;
    if ((r.reg[R_PKTCTRL0] & 3) == 0)
        len = r.reg[R_PKTLEN];
    else if ((r.reg[R_PKTCTRL0] & 3) == 1 && r.tx_n)
        len = r.tx[0] + 1u;
    if (!r.tx_n || len > r.tx_n) {
        r.state = S_TX_UNDERFLOW;
        r.tx_n = 0;
        return;
    }
    r.state = S_TX;
    r.tx_end = now + air_us(len);
    radio_transmitted(CC2500, r.reg[R_CHANNR], r.tx, len);
    memmove(r.tx, r.tx + len, r.tx_n - len);
    r.tx_n -= len;
}

// The state after a packet went out (`tx`) or came in, per MCSM1.
static void off_mode(int tx, u64 at)
{
    unsigned mode = tx ? (r.reg[R_MCSM1] & 3) : ((r.reg[R_MCSM1] >> 2) & 3);
    switch (mode) {
    case 0: r.state = S_IDLE; break;
    case 1: r.state = S_FSTXON; break;
    case 2:
        if (tx)
            r.state = S_IDLE;  // TX again needs new data: stay idle
        else
            start_tx(at);
        break;
    default: start_rx(at); break;
    }
}

static void update(u64 now)
{
    if (r.state == S_CALIBRATE && now >= r.cal_end)
        r.state = S_IDLE;
    if (r.state == S_TX && now >= r.tx_end)
        off_mode(1, r.tx_end);
    if (r.state == S_RX) {
        const struct RadioPacket *p = radio_rx_peek(CC2500);
        if (p) {
            u64 from = p->queued_us > r.rx_start ? p->queued_us : r.rx_start;
            u64 at = from + air_us(p->len);
            if (now >= at) {
                u8 bytes[FIFO + 2];
                unsigned n = p->len;
                memcpy(bytes, p->data, n);
                if (r.reg[R_PKTCTRL1] & 0x04) {
                    bytes[n++] = radio_rssi(CC2500, r.reg[R_CHANNR]);
                    bytes[n++] = 0x80 | 0x2F;
                }
                radio_rx_pop(CC2500);
                r.crc_ok = 1;
                for (unsigned i = 0; i < n; i++) {
                    if (r.rx_n >= FIFO) {
                        r.state = S_RX_OVERFLOW;
                        return;
                    }
                    r.rx[r.rx_n++] = bytes[i];
                }
                off_mode(0, at);
            }
        }
    }
}

static void calibrate(void)
{
    r.state = S_CALIBRATE;
    r.cal_end = radio_now() + CAL_US;
    r.cal_reads = 0;
    r.reg[R_FSCAL1] = (u8)(0x30 - (r.reg[R_CHANNR] >> 3)) & 0x3F;
}

static void strobe(u8 cmd)
{
    u64 now = radio_now();
    if (r.state == S_CALIBRATE && cmd != 0x3D) {
        r.state = S_IDLE;  // a new command finds the calibration done
    }
    switch (cmd) {
    case 0x30: reset(); break;                      // SRES
    case 0x31: r.state = S_FSTXON; break;           // SFSTXON
    case 0x33: calibrate(); break;                  // SCAL
    case 0x34:                                      // SRX
        if (r.state != S_RX_OVERFLOW && r.state != S_RX)
            start_rx(now);
        break;
    case 0x35:                                      // STX
        if (r.state != S_TX && r.state != S_TX_UNDERFLOW)
            start_tx(now);
        break;
    case 0x36: r.state = S_IDLE; break;             // SIDLE
    case 0x3A:                                      // SFRX
        r.rx_n = r.rx_rd = 0;
        if (r.state == S_RX_OVERFLOW)
            r.state = S_IDLE;
        break;
    case 0x3B:                                      // SFTX
        r.tx_n = 0;
        if (r.state == S_TX_UNDERFLOW)
            r.state = S_IDLE;
        break;
    case 0x3D: break;                               // SNOP
    default:                                        // SXOFF, SWOR, SPWD, SWORRST
        r.state = S_IDLE;
        break;
    }
}

static u8 rx_waiting(void) { return (u8)(r.rx_n - r.rx_rd); }

static u8 status_byte(int read)
{
    unsigned n = read ? rx_waiting() : FIFO - r.tx_n;
    if (n > 15)
        n = 15;
    return (u8)(((r.state == S_SLEEP ? 0 : r.state) << 4) | n);
}

static u8 status_reg(u8 addr)
{
    switch (addr) {
    case 0x30: return 0x80;                        // PARTNUM
    case 0x31: return 0x03;                        // VERSION
    case 0x33: return r.crc_ok ? 0xAF : 0x2F;      // LQI
    case 0x34: return radio_rssi(CC2500, r.reg[R_CHANNR]);
    case 0x35:                                     // MARCSTATE
        if (r.state == S_CALIBRATE && ++r.cal_reads >= 2) {
            u8 v = marcstate[S_CALIBRATE];
            r.state = S_IDLE;
            return v;
        }
        return marcstate[r.state];
    case 0x38: return r.crc_ok ? 0x80 : 0x00;      // PKTSTATUS
    case 0x3A: return (u8)((r.state == S_TX_UNDERFLOW ? 0x80 : 0) | r.tx_n);
    case 0x3B: return (u8)((r.state == S_RX_OVERFLOW ? 0x80 : 0) | rx_waiting());
    default: return 0;
    }
}

static void select(int low)
{
    if (low) {
        if (r.rx_rd) {  // what was read leaves the FIFO
            memmove(r.rx, r.rx + r.rx_rd, r.rx_n - r.rx_rd);
            r.rx_n -= r.rx_rd;
            r.rx_rd = 0;
        }
        update(radio_now());
    }
    r.first = 1;
}

static u8 xfer(u8 mosi)
{
    if (r.first) {
        r.first = 0;
        r.read = (mosi & 0x80) != 0;
        r.burst = (mosi & 0x40) != 0;
        r.addr = mosi & 0x3F;
        r.pa_idx = 0;
        u8 status = status_byte(r.read);
        if (r.addr >= 0x30 && r.addr <= 0x3D && !r.burst) {
            strobe(r.addr);
            r.first = 1;  // a strobe is the whole command
        }
        return status;
    }
    u8 addr = r.addr;
    if (addr == 0x3F) {
        if (r.read) {
            if (r.rx_rd < r.rx_n)
                return r.rx[r.rx_rd++];
            return 0;
        }
        if (r.tx_n < FIFO)
            r.tx[r.tx_n++] = mosi;
        return mosi;
    }
    if (addr == 0x3E) {
        unsigned i = r.pa_idx & 7;
        if (r.burst)
            r.pa_idx++;
        if (r.read)
            return r.patable[i];
        r.patable[i] = mosi;
        return mosi;
    }
    if (addr >= 0x30) {
        if (!r.read)
            return mosi;
        u8 v = status_reg(addr);
        if (r.burst && r.addr < 0x3D)
            r.addr++;
        return v;
    }
    u8 v = mosi;
    if (addr < sizeof(r.reg)) {
        if (r.read)
            v = r.reg[addr];
        else
            r.reg[addr] = mosi;
    } else if (r.read) {
        v = 0;
    }
    if (r.burst)
        r.addr = (r.addr + 1) & 0x3F;
    return v;
}

static u8 read3wire(void) { return 0; }

const struct RadioChip radio_cc2500 = {FIFO, reset, select, xfer, read3wire};
