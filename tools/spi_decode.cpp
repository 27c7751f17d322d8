// spi-decode: turns the emulator's SPI log (--spi-log) into the packets
// and mode changes of each RF chip.
//
//   spi-decode [--chip NAME] [LOG]      (standard input without LOG)
//
// One line per event, with the log's time stamp (milliseconds, or
// microseconds when the log starts with "# time: microseconds", which is
// copied to the output):
//
//   <t> <CHIP> CH 0x04 TX 16 bytes 8a 03 00 ...   a packet put on air, with
//                                                  the channel register then
//   <t> <CHIP> CH 0x04 RX 16 bytes 30 30 ...      a packet read from the chip
//   <t> <CHIP> mode TX | RX | idle | off | ...    the chip's mode changed
//   <t> <CHIP> listen                             (CYRF6936) a receive starts
//   <t> <CHIP> power N                            power setting changed
//   <t> <CHIP> rate 250k | 1M | 2M                (nRF24L01) bit rate changed
//   <t> <CHIP> SOP xx ...  | CRC seed 0xXXXX | ID 0xXXXXXXXX
//   <t> <CHIP> TX address xx ... | RX address xx ... | reset | calibrate
//
// What counts per chip, from the bytes of each transaction (register
// writes, strobes, FIFO writes and reads; the bytes read are the answers
// the log records as sent/answer, or r:xx on the A7105):
// - CYRF6936: channel 0x00; mode XACT_CFG 0x0F (end state); TX_LENGTH and
//   the TX buffer 0x20, sent at TX_GO (TX_CTRL 0x02 bit 7); RX_GO starts a
//   receive ("listen"), a read of the RX buffer 0x21 is a received packet;
//   SOP code 0x22, CRC seed 0x15/0x16, power (TX_CFG 0x03 bits 2..0).
// - A7105: channel PLL_I 0x0F; FIFO writes 0x05 (from the write-pointer
//   reset 0xE0), sent at the TX strobe 0xD0; reads of 0x05 after the
//   read-pointer reset 0xF0 are a received packet; strobes RX, standby,
//   idle, sleep, PLL are modes; ID 0x06; power TX_TEST 0x28.
// - CC2500: channel CHANNR 0x0A; TX FIFO 0x3F writes (emptied by SFTX 0x3B),
//   sent at STX 0x35; RX FIFO reads are a received packet; strobes SRX,
//   SIDLE, SFSTXON, SRES, SCAL; power PATABLE 0x3E.
// - nRF24L01: channel RF_CH 0x05; CONFIG 0x00 (PWR_UP, PRIM_RX) for the
//   mode; W_TX_PAYLOAD (0xA0, 0xB0) is a packet sent; R_RX_PAYLOAD 0x61 a
//   packet received; RF_SETUP 0x06 rate and power; TX_ADDR, RX_ADDR_P0.
// On the echoing bus (the default) every byte read is the byte sent, so
// received packets show the bytes the driver clocked out.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <string>
#include <vector>

#include "spi_decode.h"

typedef unsigned char u8;

struct Txn {
    std::string t, chip;
    std::vector<u8> out, in;  // sent and answered bytes (r:xx: out 0, in xx)
    std::vector<bool> r3;     // byte read on the three-wire line
};

static std::string hex_bytes(const std::vector<u8> &b)
{
    std::string s;
    char buf[4];
    for (u8 v : b) {
        snprintf(buf, sizeof(buf), " %02x", v);
        s += buf;
    }
    return s;
}

static std::string filter;  // --chip
static FILE *out = stdout;

static void emit(const Txn &x, const std::string &what)
{
    if (!filter.empty() && strcasecmp(filter.c_str(), x.chip.c_str()) != 0)
        return;
    fprintf(out, "%s %s %s\n", x.t.c_str(), x.chip.c_str(), what.c_str());
}

static std::string packet(u8 ch, const char *dir, const std::vector<u8> &b)
{
    char head[48];
    snprintf(head, sizeof(head), "CH 0x%02X %s %zu bytes", ch, dir, b.size());
    return head + hex_bytes(b);
}

static std::string num(const char *fmt, unsigned v)
{
    char buf[48];
    snprintf(buf, sizeof(buf), fmt, v);
    return buf;
}

// ---- CYRF6936 -------------------------------------------------------------

static struct {
    u8 ch = 0, tx_len = 16, crc_lsb = 0;
    int power = -1, mode = -1;
    std::vector<u8> tx;
} cyrf;

static void cyrf_txn(const Txn &x)
{
    if (x.out.empty())
        return;
    u8 a = x.out[0] & 0x3F;
    bool write = x.out[0] & 0x80;
    std::vector<u8> data(x.out.begin() + 1, x.out.end()), got(x.in.begin() + 1, x.in.end());
    if (!write) {
        if (a == 0x21 && !got.empty())
            emit(x, packet(cyrf.ch, "RX", got));
        return;
    }
    if (data.empty())
        return;
    u8 v = data[0];
    switch (a) {
    case 0x00: cyrf.ch = v; break;
    case 0x01: cyrf.tx_len = v; break;
    case 0x02:
        if (v & 0x40)
            cyrf.tx.clear();
        if (v & 0x80) {
            std::vector<u8> p = cyrf.tx;
            if (p.size() > cyrf.tx_len)
                p.resize(cyrf.tx_len);
            emit(x, packet(cyrf.ch, "TX", p));
        }
        break;
    case 0x03:
        if ((int)(v & 7) != cyrf.power) {
            cyrf.power = v & 7;
            emit(x, num("power %u", v & 7));
        }
        break;
    case 0x05:
        if (v & 0x80)
            emit(x, "listen");
        break;
    case 0x0F: {
        static const char *const end[8] = {"sleep", "idle", "TX", "RX", "RX", "?", "?", "?"};
        int m = (v >> 2) & 7;
        if (m != cyrf.mode) {
            cyrf.mode = m;
            emit(x, std::string("mode ") + end[m]);
        }
        break;
    }
    case 0x15: cyrf.crc_lsb = v; break;
    case 0x16: emit(x, num("CRC seed 0x%04X", (unsigned)v << 8 | cyrf.crc_lsb)); break;
    case 0x1D:
        if (v & 1)
            emit(x, "reset");
        break;
    case 0x20: cyrf.tx.insert(cyrf.tx.end(), data.begin(), data.end()); break;
    case 0x22: emit(x, "SOP" + hex_bytes(data)); break;
    default: break;
    }
}

// ---- A7105 --------------------------------------------------------------------

static struct {
    u8 ch = 0;
    std::vector<u8> fifo, rx;
    bool reading = false;
    Txn rx_txn;
} a7105;

static void a7105_flush_rx(void)
{
    if (a7105.reading && !a7105.rx.empty())
        emit(a7105.rx_txn, packet(a7105.ch, "RX", a7105.rx));
    a7105.reading = false;
    a7105.rx.clear();
}

static void a7105_txn(const Txn &x)
{
    size_t i = 0;
    // A FIFO read is one single read of 0x05 per transaction.
    if (x.out.size() == 2 && x.out[0] == 0x45 && x.r3[1]) {
        if (a7105.reading)
            a7105.rx.push_back(x.in[1]);
        return;
    }
    a7105_flush_rx();
    while (i < x.out.size()) {
        u8 b = x.out[i++];
        if (b & 0x80) {  // strobe
            switch (b & 0xF0) {
            case 0xD0: emit(x, packet(a7105.ch, "TX", a7105.fifo)); break;
            case 0xC0: emit(x, "mode RX"); break;
            case 0xA0: emit(x, "mode standby"); break;
            case 0x90: emit(x, "mode idle"); break;
            case 0x80: emit(x, "mode sleep"); break;
            case 0xB0: emit(x, "mode PLL"); break;
            case 0xE0: a7105.fifo.clear(); break;
            case 0xF0:
                a7105.reading = true;
                a7105.rx_txn = x;
                break;
            }
            continue;
        }
        u8 a = b & 0x3F;
        if (b & 0x40)
            return;  // a register read
        std::vector<u8> data(x.out.begin() + i, x.out.end());
        i = x.out.size();
        if (data.empty())
            return;
        switch (a) {
        case 0x00: emit(x, "reset"); break;
        case 0x05: a7105.fifo.insert(a7105.fifo.end(), data.begin(), data.end()); break;
        case 0x06:
            if (data.size() >= 4)
                emit(x, num("ID 0x%08X", (unsigned)data[0] << 24 | data[1] << 16 | data[2] << 8 | data[3]));
            break;
        case 0x0F: a7105.ch = data[0]; break;
        case 0x28: emit(x, num("power 0x%02X", data[0])); break;
        default: break;
        }
    }
}

// ---- CC2500 -------------------------------------------------------------------

static struct {
    u8 ch = 0;
    std::vector<u8> tx;
} cc;

static void cc2500_txn(const Txn &x)
{
    if (x.out.empty())
        return;
    u8 h = x.out[0], a = h & 0x3F;
    bool read = h & 0x80, burst = h & 0x40;
    if (a >= 0x30 && a <= 0x3D && !burst) {
        switch (a) {
        case 0x30: emit(x, "reset"); break;
        case 0x31: emit(x, "mode FSTXON"); break;
        case 0x33: emit(x, "calibrate"); break;
        case 0x34: emit(x, "mode RX"); break;
        case 0x35: emit(x, packet(cc.ch, "TX", cc.tx)); cc.tx.clear(); break;
        case 0x36: emit(x, "mode idle"); break;
        case 0x3B: cc.tx.clear(); break;
        default: break;
        }
        return;
    }
    std::vector<u8> data(x.out.begin() + 1, x.out.end()), got(x.in.begin() + 1, x.in.end());
    if (a == 0x3F) {
        if (read) {
            if (!got.empty())
                emit(x, packet(cc.ch, "RX", got));
        } else {
            cc.tx.insert(cc.tx.end(), data.begin(), data.end());
        }
        return;
    }
    if (read || data.empty())
        return;
    for (size_t k = 0; k < data.size(); k++) {
        unsigned r = burst ? a + k : a;
        if (r == 0x0A)
            cc.ch = data[k];
        else if (r == 0x3E && k == 0)
            emit(x, num("power 0x%02X", data[k]));
    }
}

// ---- nRF24L01 -----------------------------------------------------------------

static struct {
    u8 ch = 2;
    int mode = -1, rate = -1, power = -1;
} nrf;

static void nrf_txn(const Txn &x)
{
    if (x.out.empty())
        return;
    u8 c = x.out[0];
    std::vector<u8> data(x.out.begin() + 1, x.out.end()), got(x.in.begin() + 1, x.in.end());
    if (c == 0xA0 || c == 0xB0) {
        emit(x, packet(nrf.ch, "TX", data));
        return;
    }
    if (c == 0x61) {
        emit(x, packet(nrf.ch, "RX", got));
        return;
    }
    if ((c & 0xE0) != 0x20 || data.empty())
        return;
    u8 r = c & 0x1F, v = data[0];
    switch (r) {
    case 0x00: {
        int m = !(v & 2) ? 0 : (v & 1) ? 2 : 1;
        if (m != nrf.mode) {
            nrf.mode = m;
            static const char *const names[3] = {"mode off", "mode TX", "mode RX"};
            emit(x, names[m]);
        }
        break;
    }
    case 0x05: nrf.ch = v; break;
    case 0x06: {
        int rate = (v & 0x20) ? 2 : (v & 0x08) ? 1 : 0;
        if (rate != nrf.rate) {
            nrf.rate = rate;
            static const char *const names[3] = {"rate 1M", "rate 2M", "rate 250k"};
            emit(x, names[rate]);
        }
        int p = (v >> 1) & 3;
        if (p != nrf.power) {
            nrf.power = p;
            emit(x, num("power %u", (unsigned)p));
        }
        break;
    }
    case 0x0A: emit(x, "RX address" + hex_bytes(data)); break;
    case 0x10: emit(x, "TX address" + hex_bytes(data)); break;
    default: break;
    }
}

// ---- Log reader -----------------------------------------------------------------

static int parse_byte(const std::string &s, u8 *v)
{
    if (s.size() != 2)
        return 0;
    char *end;
    unsigned long b = strtoul(s.c_str(), &end, 16);
    if (*end)
        return 0;
    *v = (u8)b;
    return 1;
}

// One log line into a transaction; 0 for a line that is not one.
static int parse(const std::string &line, Txn *x)
{
    size_t p = 0;
    auto word = [&](std::string *w) {
        while (p < line.size() && line[p] == ' ')
            p++;
        size_t q = p;
        while (q < line.size() && line[q] != ' ')
            q++;
        *w = line.substr(p, q - p);
        p = q;
        return !w->empty();
    };
    if (!word(&x->t) || !word(&x->chip))
        return 0;
    for (std::string w; word(&w);) {
        u8 out = 0, in = 0;
        bool r3 = w.rfind("r:", 0) == 0;
        if (r3) {
            if (!parse_byte(w.substr(2), &in))
                return 0;
        } else {
            size_t slash = w.find('/');
            if (!parse_byte(w.substr(0, slash), &out))
                return 0;
            in = out;
            if (slash != std::string::npos && !parse_byte(w.substr(slash + 1), &in))
                return 0;
        }
        x->out.push_back(out);
        x->in.push_back(in);
        x->r3.push_back(r3);
    }
    return 1;
}

int SPIDECODE_Stream(FILE *in, FILE *to)
{
    out = to;
    cyrf = decltype(cyrf){};
    a7105 = decltype(a7105){};
    cc = decltype(cc){};
    nrf = decltype(nrf){};
    std::string line;
    int c;
    int bad = 0;
    for (;;) {
        line.clear();
        while ((c = fgetc(in)) != EOF && c != '\n')
            line += (char)c;
        if (line.empty() && c == EOF)
            break;
        if (!line.empty() && line[0] == '#') {
            fprintf(out, "%s\n", line.c_str());
            continue;
        }
        Txn x;
        if (!parse(line, &x)) {
            bad++;
            continue;
        }
        if (x.chip != "A7105")
            a7105_flush_rx();
        if (x.chip == "CYRF6936")
            cyrf_txn(x);
        else if (x.chip == "A7105")
            a7105_txn(x);
        else if (x.chip == "CC2500")
            cc2500_txn(x);
        else if (x.chip == "NRF24L01")
            nrf_txn(x);
        if (c == EOF)
            break;
    }
    a7105_flush_rx();
    return bad;
}

#ifndef SPI_DECODE_NO_MAIN
int main(int argc, char **argv)
{
    const char *file = NULL;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--chip") && i + 1 < argc) {
            filter = argv[++i];
        } else if (!strcmp(argv[i], "--help") || !strcmp(argv[i], "-h") || argv[i][0] == '-' || file) {
            fprintf(stderr, "usage: spi-decode [--chip NAME] [LOG]\n");
            return strcmp(argv[i], "--help") && strcmp(argv[i], "-h") ? 2 : 0;
        } else {
            file = argv[i];
        }
    }
    FILE *in = file ? fopen(file, "r") : stdin;
    if (!in) {
        fprintf(stderr, "spi-decode: cannot read %s\n", file);
        return 2;
    }
    int bad = SPIDECODE_Stream(in, stdout);
    if (in != stdin)
        fclose(in);
    if (bad)
        fprintf(stderr, "spi-decode: %d line(s) not understood\n", bad);
    return 0;
}
#endif
