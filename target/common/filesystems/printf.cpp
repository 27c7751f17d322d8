// Compact formatter used for console messages, display texts and the INI
// file writers. Conversions: %d %u %x %X %c %s %%, an optional '0' flag, a
// decimal width and an 'l' flag (the argument is then a long). Nothing else:
// no floating point, no '-' flag, no precision.
#include <errno.h>
#include <limits.h>
#include <unistd.h>

#include "common.h"

// Largest width taken from a format; more digits are read but ignored so
// the width cannot overflow.
#define MAX_WIDTH 10000

struct out_state {
    void *putp;
    putcf putf;
    int limited;
    unsigned int left;  // characters that may still be written when limited
    int stop;
};

static void out(struct out_state *o, char c)
{
    if (o->stop)
        return;
    if (o->limited) {
        if (o->left == 0) {
            o->stop = 1;
            return;
        }
        o->left--;
    }
    o->putf(o->putp, c);
}

// Unsigned number to text in base 10 or 16; returns the text length.
static int ui2a(unsigned long num, unsigned int base, int uc, char *bf)
{
    char tmp[24];
    int n = 0;
    do {
        unsigned int d = (unsigned int)(num % base);
        tmp[n++] = (char)(d < 10 ? '0' + d : (uc ? 'A' : 'a') + d - 10);
        num /= base;
    } while (num);
    for (int i = 0; i < n; i++)
        bf[i] = tmp[n - 1 - i];
    bf[n] = 0;
    return n;
}

// Signed decimal to text.
static int i2a(long num, char *bf)
{
    if (num < 0) {
        *bf = '-';
        // Negate in unsigned arithmetic so LONG_MIN is fine.
        return 1 + ui2a(0UL - (unsigned long)num, 10, 0, bf + 1);
    }
    return ui2a((unsigned long)num, 10, 0, bf);
}

// Value of a decimal digit, or -1.
static int a2d(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    return -1;
}

// Reads a run of decimal digits starting with `ch`; returns the first
// character after them and the value in *nump.
static char a2i(char ch, const char **src, int *nump)
{
    const char *p = *src;
    int num = 0;
    int digit;
    while ((digit = a2d(ch)) >= 0) {
        if (num <= MAX_WIDTH)
            num = num * 10 + digit;
        ch = *p++;
    }
    if (num > MAX_WIDTH)
        num = MAX_WIDTH;
    *src = p;
    *nump = num;
    return ch;
}

static void putchw(struct out_state *o, int width, char padc, const char *bf, int len)
{
    for (int i = len; i < width; i++)
        out(o, padc);
    for (int i = 0; i < len; i++)
        out(o, bf[i]);
}

void tfp_format(void *putp, putcf putf, int buffer_len, const char *fmt, va_list va)
{
    struct out_state o = {putp, putf, 0, 0, 0};
    // A negative length (0x80000000 as an int) means no limit; otherwise at
    // most buffer_len - 1 characters are written, leaving room for the
    // terminator.
    if (buffer_len >= 0) {
        o.limited = 1;
        o.left = buffer_len > 0 ? (unsigned int)buffer_len - 1 : 0;
    }
    char bf[24];
    char ch;
    while (!o.stop && (ch = *fmt++)) {
        if (ch != '%') {
            out(&o, ch);
            continue;
        }
        char lz = 0;
        int lng = 0;
        int w = 0;
        ch = *fmt++;
        if (ch == '0') {
            ch = *fmt++;
            lz = 1;
        }
        if (a2d(ch) >= 0)
            ch = a2i(ch, &fmt, &w);
        if (ch == 'l') {
            ch = *fmt++;
            lng = 1;
        }
        char padc = lz ? '0' : ' ';
        int len;
        switch (ch) {
        case 0:
            // '%' (with its flags) at the very end ends the output.
            return;
        case 'u':
            len = ui2a(lng ? va_arg(va, unsigned long) : va_arg(va, unsigned int), 10, 0, bf);
            putchw(&o, w, padc, bf, len);
            break;
        case 'd':
            len = i2a(lng ? va_arg(va, long) : va_arg(va, int), bf);
            putchw(&o, w, padc, bf, len);
            break;
        case 'x':
        case 'X':
            len = ui2a(lng ? va_arg(va, unsigned long) : va_arg(va, unsigned int), 16, ch == 'X', bf);
            putchw(&o, w, padc, bf, len);
            break;
        case 'c':
            out(&o, (char)va_arg(va, int));
            break;
        case 's': {
            const char *s = va_arg(va, const char *);
            if (!s)
                s = "";
            putchw(&o, w, ' ', s, (int)strnlen(s, INT_MAX));
            break;
        }
        case '%':
            out(&o, ch);
            break;
        default:
            // Unknown conversion: nothing printed, no argument consumed.
            break;
        }
    }
}

// ---- Strings ----------------------------------------------------------------

struct str_state {
    char *s;
};

static void putcp(void *p, char c)
{
    struct str_state *st = (struct str_state *)p;
    *st->s++ = c;
    *st->s = 0;
}

void tfp_sprintf(char *s, const char *fmt, ...)
{
    va_list va;
    struct str_state st = {s};
    *s = 0;
    va_start(va, fmt);
    tfp_format(&st, putcp, (int)0x80000000u, fmt, va);
    va_end(va);
}

void tfp_vsnprintf(char *s, int len, const char *fmt, va_list va)
{
    if (len <= 0)
        return;
    struct str_state st = {s};
    *s = 0;
    tfp_format(&st, putcp, len, fmt, va);
}

void tfp_snprintf(char *s, int len, const char *fmt, ...)
{
    va_list va;
    va_start(va, fmt);
    tfp_vsnprintf(s, len, fmt, va);
    va_end(va);
}

// ---- Console ----------------------------------------------------------------
// Console text is formatted into a buffer on the stack and handed to
// write(2): no stdio lock and no allocation, so the tick may print while it
// has interrupted the main thread in the middle of its own output. A message
// that fits the buffer reaches the console in one piece.

static volatile int console_fd = 1;

void tfp_set_console_fd(int fd) { console_fd = fd; }

struct con_state {
    char buf[512];
    unsigned int n;
};

static void write_all(const char *p, size_t n)
{
    int fd = console_fd;
    if (fd < 0)
        return;  // no console (the fuzz targets): the text is formatted and dropped
    while (n > 0) {
        ssize_t r = write(fd, p, n);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return;  // console gone: drop the text
        }
        p += r;
        n -= (size_t)r;
    }
}

static void putcon(void *p, char c)
{
    struct con_state *st = (struct con_state *)p;
    if (st->n == sizeof(st->buf)) {
        write_all(st->buf, st->n);
        st->n = 0;
    }
    st->buf[st->n++] = c;
}

void tfp_printf(const char *fmt, ...)
{
    int saved_errno = errno;
    struct con_state st;
    st.n = 0;
    va_list va;
    va_start(va, fmt);
    tfp_format(&st, putcon, (int)0x80000000u, fmt, va);
    va_end(va);
    if (st.n)
        write_all(st.buf, st.n);
    errno = saved_errno;
}

// ---- Files (main thread only) -------------------------------------------------

struct file_state {
    FILE *fh;
    char buf[256];
    unsigned int n;
};

static void putfile(void *p, char c)
{
    struct file_state *st = (struct file_state *)p;
    if (st->n == sizeof(st->buf)) {
        fwrite(st->buf, 1, st->n, st->fh);
        st->n = 0;
    }
    st->buf[st->n++] = c;
}

void tfp_fprintf(FILE *fh, const char *fmt, ...)
{
    if (!fh)
        return;
    struct file_state st;
    st.fh = fh;
    st.n = 0;
    va_list va;
    va_start(va, fmt);
    tfp_format(&st, putfile, (int)0x80000000u, fmt, va);
    va_end(va);
    if (st.n)
        fwrite(st.buf, 1, st.n, fh);
}
