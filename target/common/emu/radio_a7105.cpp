// Model of the A7105 behind the SPI bus (radio.h).
//
// SPI: a byte with bit 7 set is a strobe command (bits 7..4) and may be
// followed by an address in the same transaction; otherwise the byte is an
// address (bits 5..0), bit 6 set for a read, and the further bytes write it
// or are read from it on the three-wire data line (PROTOSPI_read3wire). The
// FIFO address (0x05) and the ID (0x06, 4 bytes) take or give successive
// bytes. As on the chip, the FIFO address reaches two separate 64-byte
// FIFOs: writes fill the TX FIFO, reads empty the RX FIFO, so a packet
// written for sending never overwrites the last one received. The write and
// read pointers are reset by the strobes 0xE0 and 0xF0. Bytes on the data-out line are answered with the byte sent (the
// handset wires the chip in three-wire mode).
//
// Modelled:
// - Reset: any write to MODE (0x00) puts every register at its reset value
//   (PLL_II 0x9E, which the driver's presence test reads; FIFOI 0x3F).
// - Strobes: TX (0xD0) sends FEP + 1 bytes of the TX FIFO (FIFOI, 0x03, bits
//   5..0) on the channel in PLL_I (0x0F); MODE reads with TRER (bit 0) and
//   TRSR (bit 1, transmitting) set until the air time has passed, then the
//   chip is back in standby. RX (0xC0) starts a receive: TRER reads set
//   until a queued packet has arrived, then clear with the CRC and FEC
//   error flags (bits 5 and 6) clear, the packet in the RX FIFO. SLEEP, IDLE,
//   STANDBY and PLL end a transmission or receive.
// - Calibration: bits 0..2 written to CALC (0x02) read back set until the
//   calibration is done: 250 us later, or at the second read, whichever
//   comes first. The calibration fail flags (IF_CALIB_I 0x22 bit 4,
//   VCO_SINGLE_BAND_CALIB_I 0x25 bit 3) read clear.
// - RSSI (0x1D, read): the channel's level (radio.h).
// - Air time: preamble (CODE_I 0x1F bits 1..0: 1 to 4 bytes), ID (4 bytes),
//   the bytes and two CRC bytes (CODE_I bit 3) at 500 kbps / (DATA_RATE
//   0x0E + 1).
// Not modelled: the ID match and CRC check of received packets, FEC, the
// GPIO pins' other functions, the crystal and PLL settings.
#include "radio_chip.h"

enum {
    R_MODE = 0x00, R_CALC = 0x02, R_FIFOI = 0x03, R_FIFO = 0x05, R_ID = 0x06, R_DATA_RATE = 0x0E,
    R_PLL_I = 0x0F, R_PLL_II = 0x10, R_RSSI = 0x1D, R_CODE_I = 0x1F, R_IF_CALIB_I = 0x22,
    R_VCO_SB_CALIB_I = 0x25,
    FIFO = 64, CAL_US = 250,
};

static struct {
    u8 reg[0x40];
    u8 id[4];
    u8 tx_fifo[FIFO], rx_fifo[FIFO];
    unsigned wr, rd;
    // transaction
    int want_addr;
    u8 addr;
    int read;
    unsigned idx;
    // radio
    int tx_busy, rx_busy;
    u64 tx_end, rx_start;
    int crc_err;
    u8 cal;          // calibrations running (CALC bits)
    u64 cal_end;
    unsigned cal_reads;
} a;

static void reset(void)
{
    memset(a.reg, 0, sizeof(a.reg));
    a.reg[R_FIFOI] = 0x3F;
    a.reg[R_PLL_II] = 0x9E;
    a.reg[R_CODE_I] = 0x0F;  // 4-byte preamble, 4-byte ID, CRC on
    memset(a.id, 0, sizeof(a.id));
    memset(a.tx_fifo, 0, sizeof(a.tx_fifo));
    memset(a.rx_fifo, 0, sizeof(a.rx_fifo));
    a.wr = a.rd = 0;
    a.want_addr = 1;
    a.tx_busy = a.rx_busy = 0;
    a.crc_err = 0;
    a.cal = 0;
    a.cal_reads = 0;
}

static u64 air_us(unsigned len)
{
    u8 code = a.reg[R_CODE_I];
    unsigned bytes = (code & 3) + 1 + 4 + len + ((code & 0x08) ? 2 : 0);
    return radio_air_us(bytes * 8, 2000u * (a.reg[R_DATA_RATE] + 1u));
}

static void update(u64 now)
{
    if (a.tx_busy && now >= a.tx_end)
        a.tx_busy = 0;
    if (a.cal && now >= a.cal_end)
        a.cal = 0;
    if (a.rx_busy) {
        const struct RadioPacket *p = radio_rx_peek(A7105);
        if (p) {
            u64 from = p->queued_us > a.rx_start ? p->queued_us : a.rx_start;
            if (now >= from + air_us(p->len)) {
                memset(a.rx_fifo, 0, sizeof(a.rx_fifo));
                memcpy(a.rx_fifo, p->data, p->len);
                a.rx_busy = 0;
                a.crc_err = 0;
                radio_rx_pop(A7105);
            }
        }
    }
}

static void strobe(u8 cmd)
{
    u64 now = radio_now();
    switch (cmd & 0xF0) {
    case 0xD0: {  // TX
        unsigned len = (a.reg[R_FIFOI] & 0x3F) + 1u;
        a.rx_busy = 0;
        a.tx_busy = 1;
        a.tx_end = now + air_us(len);
        radio_transmitted(A7105, a.reg[R_PLL_I], a.tx_fifo, len);
        break;
    }
    case 0xC0:  // RX
        a.tx_busy = 0;
        a.rx_busy = 1;
        a.rx_start = now;
        a.crc_err = 1;  // nothing valid received yet
        break;
    case 0xE0: a.wr = 0; break;
    case 0xF0: a.rd = 0; break;
    default:  // SLEEP, IDLE, STANDBY, PLL
        a.tx_busy = a.rx_busy = 0;
        break;
    }
}

static void write_reg(u8 addr, u8 v)
{
    switch (addr) {
    case R_MODE:
        reset();
        break;
    case R_FIFO:
        a.tx_fifo[a.wr % FIFO] = v;
        a.wr++;
        break;
    case R_ID:
        a.id[a.idx & 3] = v;
        break;
    case R_CALC:
        a.cal = v & 0x07;
        a.cal_end = radio_now() + CAL_US;
        a.cal_reads = 0;
        break;
    default:
        a.reg[addr] = v;
        break;
    }
}

static u8 read_reg(u8 addr)
{
    switch (addr) {
    case R_MODE: {
        u8 m = 0x08;  // crystal on
        if (a.tx_busy)
            m |= 0x13;  // chip enabled, transmitting, busy
        else if (a.rx_busy)
            m |= 0x11;
        if (a.crc_err && !a.rx_busy)
            m |= 0x20;
        return m;
    }
    case R_CALC:
        if (a.cal && ++a.cal_reads >= 2)
            a.cal = 0;
        return a.cal;
    case R_FIFO: {
        u8 v = a.rx_fifo[a.rd % FIFO];
        a.rd++;
        return v;
    }
    case R_ID: return a.id[a.idx & 3];
    case R_RSSI: return radio_rssi(A7105, a.reg[R_PLL_I]);
    case R_IF_CALIB_I: return a.reg[addr] & ~0x10;
    case R_VCO_SB_CALIB_I: return a.reg[addr] & ~0x08;
    default: return a.reg[addr];
    }
}

static void select(int low)
{
    if (low)
        update(radio_now());
    a.want_addr = 1;
}

static u8 xfer(u8 mosi)
{
    if (a.want_addr) {
        if (mosi & 0x80) {
            strobe(mosi);
            return mosi;
        }
        a.want_addr = 0;
        a.addr = mosi & 0x3F;
        a.read = (mosi & 0x40) != 0;
        a.idx = 0;
        return mosi;
    }
    if (!a.read) {
        write_reg(a.addr, mosi);
        a.idx++;
    }
    return mosi;
}

static u8 read3wire(void)
{
    if (a.want_addr || !a.read)
        return 0;
    u8 v = read_reg(a.addr);
    a.idx++;
    return v;
}

const struct RadioChip radio_a7105 = {FIFO, reset, select, xfer, read3wire};
