// The RF modules' SPI bus. Two modes (radio.h): with no chip attached (the
// default) every byte clocked out is clocked straight back in, so a register
// read returns what the driver sent in the same transfer; with `--radio
// chips` the selected module's chip model answers.
//
// SPI log (--spi-log FILE): a text file, one line per event, in time order.
//
//   <t> <CHIP> <b> <b> ...     one transaction: everything the driver clocked
//                              out while the chip's select line was low. CHIP
//                              is CYRF6936, A7105, CC2500, NRF24L01 or
//                              MULTIMOD; each byte is two lower-case hex
//                              digits. A byte the chip answered with a
//                              different byte is written sent/answer (cc/1f);
//                              on the echoing bus the answer is always the
//                              byte sent, so no byte has an answer. A byte
//                              read on the A7105's three-wire data line is
//                              written r:xx (always r:00 on the echoing
//                              bus). A select that went low and high with no
//                              byte gives the name alone.
//   <t> SWITCH <hi> <lo>       multi-module switch set (SPI_ConfigSwitch with
//                              csn_high, csn_low; hex, two digits or more)
//   <t> NOCS <b>               a byte (or r:xx) exchanged with no chip selected
//
// <t> is the time the select went low, in decimal: CLOCK_getms()
// milliseconds, or, with real-rate protocol timing (--protocol-us), the
// microseconds of EMU_ClockMicros(); such a log starts with the line
// "# time: microseconds". Headless runs use virtual time, so a log is
// repeatable to the byte. A switch setting made while a chip is selected
// ends that line; the rest of the transaction (if any) follows on a new line
// with the same time. A select going low while another transaction is open
// ends the open one.
// Example: a CYRF6936 register write and a 16-byte packet:
//   2500 CYRF6936 81 10
//   2500 CYRF6936 a0 8a 03 00 04 08 0c 00 00 00 00 03 08 0c 0c 08 04
// and, with the chip models, a status read answered 0x02 (TXC):
//   2501 CYRF6936 04 00/02
//
// The drivers run inside the 1 ms tick, which interrupts the main thread
// like a hardware timer, so the writer uses no stdio and no allocation: a
// line is built in a static buffer and handed to write(2) on a raw file
// descriptor (errno is kept for the interrupted code).
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "common.h"
#include "emu.h"
#include "emu_clock.h"
#include "radio_chip.h"

static int log_fd = -1;
// errno of the first write that failed since the log was opened (0: none).
static int log_error;

static const char *const module_names[TX_MODULE_COUNT] = {
    "CYRF6936", "A7105", "CC2500", "NRF24L01", "MULTIMOD",
};

// The line being built. A transaction longer than the buffer is written in
// pieces; it still ends up as one line in the file.
enum { LINE_BUF = 512 };
static char line[LINE_BUF];
static unsigned line_len;
// The open transaction: its module (-1 none), when the select went low,
// whether its line is being built, how many of its lines were written.
static int txn_module = -1;
static u64 txn_t;
static int txn_line_open;
static int txn_lines;

static void write_all(const char *p, unsigned n)
{
    int saved = errno;
    while (n > 0 && log_fd >= 0) {
        ssize_t r = write(log_fd, p, n);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            // Disk full or closed: the rest of the line is lost, and the
            // close reports it.
            if (!log_error)
                log_error = r < 0 ? errno : ENOSPC;
            break;
        }
        p += r;
        n -= (unsigned)r;
    }
    errno = saved;
}

static void put_char(char c)
{
    if (line_len >= LINE_BUF) {
        write_all(line, line_len);
        line_len = 0;
    }
    line[line_len++] = c;
}

static void put_str(const char *s)
{
    while (*s)
        put_char(*s++);
}

// Hexadecimal, at least two digits.
static void put_hex(unsigned v)
{
    static const char digits[] = "0123456789abcdef";
    char d[8];
    int n = 0;
    do {
        d[n++] = digits[v & 15];
        v >>= 4;
    } while (v || n < 2);
    while (n)
        put_char(d[--n]);
}

static void put_dec(u64 v)
{
    char d[20];
    int n = 0;
    do {
        d[n++] = (char)('0' + v % 10);
        v /= 10;
    } while (v);
    while (n)
        put_char(d[--n]);
}

static const char *module_name(int module)
{
    return (module >= 0 && module < TX_MODULE_COUNT) ? module_names[module] : "?";
}

// The log's time stamp: milliseconds, or microseconds at real rate.
static int log_us;
static u64 stamp(void)
{
    return log_us ? EMU_ClockMicros() : CLOCK_getms();
}

static void begin_line(u64 t, const char *what)
{
    line_len = 0;
    put_dec(t);
    put_char(' ');
    put_str(what);
}

static void end_line(void)
{
    put_char('\n');
    write_all(line, line_len);
    line_len = 0;
}

static void txn_begin_line(void)
{
    if (!txn_line_open) {
        begin_line(txn_t, module_name(txn_module));
        txn_line_open = 1;
    }
}

static void txn_end_line(void)
{
    if (txn_line_open) {
        end_line();
        txn_line_open = 0;
        txn_lines++;
    }
}

// Writes out the open transaction, if any (a select with no byte still
// gives its line).
static void close_txn(void)
{
    if (txn_module < 0)
        return;
    if (!txn_lines)
        txn_begin_line();
    txn_end_line();
    txn_module = -1;
}

static void log_byte(const char *prefix, u8 byte, u8 answer)
{
    if (txn_module >= 0)
        txn_begin_line();
    else
        begin_line(stamp(), "NOCS");
    put_char(' ');
    put_str(prefix);
    put_hex(byte);
    if (answer != byte) {
        put_char('/');
        put_hex(answer);
    }
    if (txn_module < 0)
        end_line();
}

int SPI_LogOpen(const char *file)
{
    SPI_LogClose();
    txn_module = -1;
    txn_line_open = 0;
    line_len = 0;
    log_error = 0;
    log_fd = open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    log_us = EMU_ClockProtocolMicros();
    if (log_fd >= 0 && log_us) {
        put_str("# time: microseconds");
        end_line();
    }
    return log_fd >= 0;
}

int SPI_LogClose(void)
{
    if (log_fd < 0)
        return 1;
    close_txn();
    int fd = log_fd;
    log_fd = -1;
    if (close(fd) != 0 && !log_error)
        log_error = errno;
    if (log_error)
        errno = log_error;
    return log_error == 0;
}

// The chip addressed by the chip models (-1: none selected).
static int selected_module = -1;

void SPI_ChipSelect(int module, int selected)
{
    if (radio_chips_on) {
        if (selected_module >= 0 && selected_module != module)
            RADIO_Select(selected_module, 0);
        RADIO_Select(module, selected);
    }
    selected_module = selected ? module : -1;
    if (log_fd < 0)
        return;
    close_txn();
    if (selected) {
        txn_module = module;
        txn_t = stamp();
        txn_line_open = 0;
        txn_lines = 0;
    }
}

void SPI_ProtoInit(void) {}

u8 PROTOSPI_xfer(u8 byte)
{
    u8 answer = byte;
    if (radio_chips_on && selected_module >= 0)
        answer = RADIO_Xfer(selected_module, byte);
    if (log_fd >= 0)
        log_byte("", byte, answer);
    return answer;
}

u8 PROTOSPI_read3wire(void)
{
    u8 value = 0;  // on the echoing bus nothing drives the data line
    if (radio_chips_on && selected_module >= 0)
        value = RADIO_Read3Wire(selected_module);
    if (log_fd >= 0)
        log_byte("r:", value, value);
    return value;
}

int SPI_ConfigSwitch(unsigned int csn_high, unsigned int csn_low)
{
    if (log_fd >= 0) {
        txn_end_line();  // a transaction still open goes on after this line
        begin_line(stamp(), "SWITCH ");
        put_hex(csn_high);
        put_char(' ');
        put_hex(csn_low);
        end_line();
    }
    return 1;
}

int SPI_ProtoGetPinConfig(int module, int state)
{
    (void)module;
    (void)state;
    return 0;
}

void SPI_AVRProgramInit(void) {}

