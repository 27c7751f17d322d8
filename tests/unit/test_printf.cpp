// The tfp_* formatter: conversion rules, padding, length limits, console
// output through write(2).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <string>

#include "common.h"

// Formats through the engine without a length limit that matters. Not
// declared with the printf format attribute: several cases are formats the
// host printf would reject on purpose.
static std::string fmt(const char *f, ...)
{
    char buf[512];
    memset(buf, 'Z', sizeof(buf));
    va_list va;
    va_start(va, f);
    tfp_vsnprintf(buf, sizeof(buf), f, va);
    va_end(va);
    return std::string(buf);
}

// tfp_snprintf without the format check (see fmt).
static void sn(char *buf, int len, const char *f, ...)
{
    va_list va;
    va_start(va, f);
    tfp_vsnprintf(buf, len, f, va);
    va_end(va);
}

TEST(Format, Conversions)
{
    EXPECT_EQ(fmt("%d", 12345), "12345");
    EXPECT_EQ(fmt("%d", 0), "0");
    EXPECT_EQ(fmt("%d", -5), "-5");
    EXPECT_EQ(fmt("%d", INT_MIN), "-2147483648");
    EXPECT_EQ(fmt("%u", 4294967295u), "4294967295");
    EXPECT_EQ(fmt("%u", 0u), "0");
    EXPECT_EQ(fmt("%x", 255), "ff");
    EXPECT_EQ(fmt("%X", 255), "FF");
    EXPECT_EQ(fmt("%x", 0), "0");
    EXPECT_EQ(fmt("%X", 0xdeadbeefu), "DEADBEEF");
    EXPECT_EQ(fmt("%c%c", 'A', 'z'), "Az");
    EXPECT_EQ(fmt("%s", "text"), "text");
    EXPECT_EQ(fmt("100%%"), "100%");
    EXPECT_EQ(fmt("a%sb%dc", "-", 7), "a-b7c");
}

TEST(Format, WidthAndPadding)
{
    EXPECT_EQ(fmt("%5d", 42), "   42");
    EXPECT_EQ(fmt("%05d", 42), "00042");
    EXPECT_EQ(fmt("%04x", 26), "001a");
    EXPECT_EQ(fmt("%4X", 26), "  1A");
    // The padding goes before the whole text, minus sign included.
    EXPECT_EQ(fmt("%05d", -5), "000-5");
    EXPECT_EQ(fmt("%5d", -5), "   -5");
    // Width smaller than the text: no truncation.
    EXPECT_EQ(fmt("%2d", 12345), "12345");
    // Strings pad with blanks, even with the zero flag.
    EXPECT_EQ(fmt("%6s", "ab"), "    ab");
    EXPECT_EQ(fmt("%06s", "ab"), "    ab");
    // Characters and the percent sign are never padded.
    EXPECT_EQ(fmt("%5c", 'A'), "A");
    EXPECT_EQ(fmt("%05%"), "%");
    // A long run of width digits neither overflows nor pads forever.
    static char big[40000];
    sn(big, sizeof(big), "%99999999999999d", 1);
    size_t n = strlen(big);
    ASSERT_GT(n, 1u);
    EXPECT_LT(n, sizeof(big) - 1);
    EXPECT_EQ(big[n - 1], '1');
    EXPECT_EQ(strspn(big, " "), n - 1);
}

TEST(Format, UnknownLettersAndEndOfFormat)
{
    // '-' is not a flag: it is an unknown letter that prints nothing and
    // takes no argument; what follows it is plain text.
    EXPECT_EQ(fmt("%-5d|%d", 7), "5d|7");
    EXPECT_EQ(fmt("%q%d", 3), "3");
    EXPECT_EQ(fmt("%f%d", 9), "9");
    // A '%' at the very end ends the output, also after flags or width.
    EXPECT_EQ(fmt("abc%"), "abc");
    EXPECT_EQ(fmt("abc%05"), "abc");
    EXPECT_EQ(fmt("abc%l"), "abc");
}

TEST(Format, LongFlagTakesALong)
{
    EXPECT_EQ(fmt("%ld", 1099511627776L), "1099511627776");
    EXPECT_EQ(fmt("%ld", LONG_MIN), "-9223372036854775808");
    EXPECT_EQ(fmt("%lu", ULONG_MAX), "18446744073709551615");
    EXPECT_EQ(fmt("%lx", 0x123456789abcdef0UL), "123456789abcdef0");
    // The argument after a long is read from the right place.
    EXPECT_EQ(fmt("%ld %d", -1L, 5), "-1 5");
    EXPECT_EQ(fmt("%08lX", 0xabcUL), "00000ABC");
}

TEST(Format, SnprintfLimits)
{
    struct Case {
        int len;
        const char *expect;
    } cases[] = {{4, "123"}, {5, "1234"}, {6, "12345"}, {7, "12345"}, {2, "1"}, {1, ""}};
    for (const Case &c : cases) {
        char buf[16];
        memset(buf, 'Z', sizeof(buf));
        tfp_snprintf(buf, c.len, "%d", 12345);
        EXPECT_STREQ(buf, c.expect) << "len " << c.len;
        for (int i = c.len; i < (int)sizeof(buf); i++)
            ASSERT_EQ(buf[i], 'Z') << "written past len " << c.len << " at " << i;
    }
    // Length 0 writes nothing at all.
    char buf[4] = {'Z', 'Z', 'Z', 'Z'};
    tfp_snprintf(buf, 0, "%d", 1);
    EXPECT_EQ(buf[0], 'Z');
    // The limit also cuts padding and strings.
    char b2[8];
    tfp_snprintf(b2, sizeof(b2), "%20s", "x");
    EXPECT_STREQ(b2, "       ");
    tfp_snprintf(b2, sizeof(b2), "%s%s", "abcd", "efgh");
    EXPECT_STREQ(b2, "abcdefg");
}

TEST(Format, SprintfTerminates)
{
    char buf[32];
    memset(buf, 'Z', sizeof(buf));
    tfp_sprintf(buf, "%s", "");
    EXPECT_STREQ(buf, "");
    memset(buf, 'Z', sizeof(buf));
    tfp_sprintf(buf, "%s=%d", "ch", -12);
    EXPECT_STREQ(buf, "ch=-12");
    EXPECT_EQ(buf[7], 'Z');
}

TEST(Format, Fprintf)
{
    char *data = nullptr;
    size_t size = 0;
    FILE *fh = open_memstream(&data, &size);
    ASSERT_NE(fh, nullptr);
    tfp_fprintf(fh, "[%s]\n%s=%d\n", "radio", "mode", 2);
    // Longer than the internal buffer.
    std::string longtext(1000, 'q');
    tfp_fprintf(fh, "%s|", longtext.c_str());
    fclose(fh);
    EXPECT_EQ(std::string(data, size), "[radio]\nmode=2\n" + longtext + "|");
    free(data);
}

// Console output: every byte reaches the descriptor, even when the pipe
// takes only part of each write.
struct PipeReader {
    int fds[2];
    std::string got;
    pthread_t th;
    static void *run(void *p)
    {
        PipeReader *r = (PipeReader *)p;
        char buf[97];
        ssize_t n;
        while ((n = read(r->fds[0], buf, sizeof(buf))) > 0) {
            r->got.append(buf, n);
            usleep(100);
        }
        return nullptr;
    }
};

TEST(Console, LongTextThroughSmallPipe)
{
    PipeReader r;
    ASSERT_EQ(pipe(r.fds), 0);
    fcntl(r.fds[1], F_SETPIPE_SZ, 4096);
    pthread_create(&r.th, nullptr, PipeReader::run, &r);
    tfp_set_console_fd(r.fds[1]);
    std::string a(3000, 'a'), b(9000, 'b');
    tfp_printf("start %d\n", 1);
    tfp_printf("%s%s%c", a.c_str(), b.c_str(), '!');
    tfp_set_console_fd(1);
    close(r.fds[1]);
    pthread_join(r.th, nullptr);
    close(r.fds[0]);
    EXPECT_EQ(r.got, "start 1\n" + a + b + "!");
}

TEST(Console, KeepsErrno)
{
    int fd = open("/dev/null", O_WRONLY);
    tfp_set_console_fd(fd);
    errno = ENOENT;
    tfp_printf("x %d\n", 1);
    EXPECT_EQ(errno, ENOENT);
    tfp_set_console_fd(1);
    close(fd);
}
