// Support routines: CRC-32, the LFSR random source, strings, numbers, files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "common.h"
#include "buttons.h"
#include "emu.h"
#include "emu_clock.h"
#include "test_support.h"

// The length is passed separately and the empty text must give 0. 0xCBF43926 for "123456789" is
// the usual check value of CRC-32.
TEST(Crc, KnownVectors)
{
    struct {
        const char *text;
        u32 crc;
    } cases[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (auto &c : cases)
        EXPECT_EQ(Crc(c.text, strlen(c.text)), c.crc) << c.text;
    // Binary data with every byte value.
    u8 all[256];
    // The text vectors are plain ASCII; this one adds the zero byte and the values from 0x80 up,
    // where signed and unsigned bytes differ.
    for (int i = 0; i < 256; i++)
        all[i] = (u8)i;
    EXPECT_EQ(Crc(all, sizeof(all)), 0x29058C73u);
}

// One call makes eight steps, one per bit of the byte, lowest bit first. From 0 with byte 0 the
// first step gives 0xffffffff and the eighth 0x24238003, so a zero state does not stick. An input
// bit flips bit 31 and then moves down: bit 0 of the byte ends at bit 24, which turns 0x24 into
// 0x25.
TEST(Lfsr, StepVectors)
{
    // Values from the generator definition: shift right, feedback mask
    // 0x80200003 when the low bit was set, XOR NOT(bit << 31).
    struct {
        u32 start;
        u8 byte;
        u32 next;
    } cases[] = {
        {0x00000000u, 0x00, 0x24238003u},
        {0x00000000u, 0x01, 0x25238003u},
        {0x00000000u, 0xff, 0xdb238003u},
        {0x00000001u, 0x00, 0xff154001u},
    };
    for (auto &c : cases) {
        u32 v = c.start;
        update_lfsr(&v, c.byte);
        EXPECT_EQ(v, c.next) << std::hex << c.start << " " << (int)c.byte;
    }
}

// Depends on nothing in the process having drawn from the shared seed before this test.
TEST(Lfsr, SharedSeedSequence)
{
    // rand_seed starts at 0xb2c54a2f.
    EXPECT_EQ(rand_seed, 0xb2c54a2fu);
    const u32 expect[] = {0x9dbf054au, 0x8a95bf05u, 0x9384d5bfu, 0xad9244d5u};
    for (u32 e : expect)
        EXPECT_EQ(rand32(), e);
    // The word returned is also the new state, so the last result equals the seed.
    EXPECT_EQ(rand_seed, expect[3]);
}

TEST(Lfsr, OwnSeedIsRepeatableAndLeavesSharedSeedAlone)
{
    // The transmitter-serial derivation: seed 0x4d3ab5d0, the four bytes of
    // 0x12345678 least significant first, then four words.
    const u32 expect[] = {0xbfc31cf9u, 0xb7b8831cu, 0x20953880u, 0xa4231538u};
    // Set by hand because the previous test leaves the shared seed advanced.
    rand_seed = 0xb2c54a2f;
    for (int round = 0; round < 2; round++) {
        // Starting again from the same seed in the second round must give the same four words.
        u32 seed = 0x4d3ab5d0;
        for (u8 b : {0x78, 0x56, 0x34, 0x12})
            rand32_r(&seed, b);
        for (u32 e : expect)
            EXPECT_EQ(rand32_r(&seed, 0), e);
    }
    EXPECT_EQ(rand_seed, 0xb2c54a2fu);
    // No seed given: the shared one advances.
    u32 s = 0xb2c54a2f;
    // Both calls start from the same state and mix in the same byte, so the null pointer must
    // select rand_seed and otherwise change nothing.
    EXPECT_EQ(rand32_r(nullptr, 0x5a), rand32_r(&s, 0x5a));
    EXPECT_EQ(rand_seed, s);
}

TEST(Strings, Strlcpy)
{
    const char *name = "ABCDEFGHIJKLMNOPQRST";  // 20 characters
    char dst[16];
    memset(dst, 'Z', sizeof(dst));
    // The size counts the terminator: 12 characters and a zero fill dst[0] to dst[12], and dst[13]
    // keeps its 'Z'. The return value is the full source length, so a result not below the size
    // means the text was cut.
    EXPECT_EQ(strlcpy(dst, name, 13), 20u);
    EXPECT_STREQ(dst, "ABCDEFGHIJKL");
    EXPECT_EQ(dst[13], 'Z');

    memset(dst, 'Z', sizeof(dst));
    // With size 0 not even a terminator is written.
    EXPECT_EQ(strlcpy(dst, name, 0), 20u);
    EXPECT_EQ(dst[0], 'Z');

    // An exact fit: three characters and the terminator use all four bytes.
    EXPECT_EQ(strlcpy(dst, "abc", 4), 3u);
    EXPECT_STREQ(dst, "abc");
    EXPECT_EQ(strlcpy(dst, "abc", 1), 3u);
    EXPECT_STREQ(dst, "");
}

TEST(Strings, TempstringCopyIsBounded)
{
    std::string longtext(600, 'x');
    tempstring_cpy(longtext.c_str());
    EXPECT_EQ(strlen(tempstring), (size_t)TEMPSTRINGLENGTH - 1);
    // A short copy after the long one shows that none of the earlier text remains visible.
    tempstring_cpy("hello");
    EXPECT_STREQ(tempstring, "hello");
}

// The whole text must be a number. Leading blanks and a sign are accepted, but anything after the
// digits, even a blank, gives 0, so a caller cannot tell bad text from "0". The lowest int is
// written as a subtraction because 2147483648 does not fit an int.
TEST(Numbers, ExactAtoi)
{
    struct {
        const char *text;
        int value;
    } cases[] = {
        {"42", 42}, {"12a", 0}, {"-7", -7}, {"+7", 7}, {"  15", 15}, {"0", 0},
        {"", 0}, {"abc", 0}, {"42 ", 0}, {"4 2", 0}, {"-", 0}, {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
    };
    for (auto &c : cases)
        EXPECT_EQ(exact_atoi(c.text), c.value) << '"' << c.text << '"';
}

TEST(Files, Fexists)
{
    std::string dir = TEST_TempDir();
    std::string file = dir + "/present.ini";
    FILE *fh = fopen(file.c_str(), "w");
    ASSERT_NE(fh, nullptr);
    fputs("x=1\n", fh);
    fclose(fh);
    EXPECT_EQ(fexists(file.c_str()), 1);
    EXPECT_EQ(fexists((dir + "/absent.ini").c_str()), 0);
    EXPECT_EQ(fexists((dir + "/no/such/dir/file").c_str()), 0);
    remove(file.c_str());
}

// ---- ENTER waits ------------------------------------------------------------

namespace {
// Kept at namespace scope because the idle hook takes no arguments; the test sets them before it
// waits.
int idle_calls;
int press_at, release_at;  // idle call that presses / releases ENTER
// Plays the user during a wait. The count goes up first, so press_at = 7 means the seventh call.
// Button numbers start at 1, hence the shift by BUT_ENTER - 1.
void button_idle(void)
{
    idle_calls++;
    if (idle_calls == press_at)
        gui.buttons |= 1u << (BUT_ENTER - 1);
    if (idle_calls == release_at)
        gui.buttons &= ~(1u << (BUT_ENTER - 1));
    EMU_ClockAdvance();
}

// A file that cannot be opened gives an empty string, so the caller's comparison fails with a
// readable message.
std::string read_file(const std::string &path)
{
    std::string s;
    FILE *fh = fopen(path.c_str(), "r");
    if (!fh)
        return s;
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), fh)) > 0)
        s.append(buf, n);
    fclose(fh);
    return s;
}
}  // namespace

TEST(Waits, PressThenReleaseOfEnter)
{
    TEST_ResetFirmware();
    EMU_ClockSetVirtual(1, 0);
    CLOCK_Init();
    // The hook and its counters must be ready before wait_press, as nothing else here presses
    // ENTER.
    EMU_SetIdleHook(button_idle);
    idle_calls = 0;
    press_at = 7;
    release_at = 20;
    std::string path = TEST_TempDir() + "/console.txt";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    tfp_set_console_fd(fd);
    wait_press();
    int after_press = idle_calls;
    wait_release();
    // Output goes back to standard output before the file is closed, so nothing is printed to a
    // closed descriptor.
    tfp_set_console_fd(1);
    close(fd);
    EMU_SetIdleHook(nullptr);
    EMU_ClockStop();
    // The wait ends on the very call that presses ENTER, without another idle round; the release
    // at call 20 behaves alike.
    EXPECT_EQ(after_press, 7);
    EXPECT_EQ(idle_calls, 20);
    // The word with "ed" behind it, as the handset prints it.
    EXPECT_EQ(read_file(path), "Wait Press\nPressed\nWait Release\nReleaseed\n");
}

// Sets the flag on every call, so the first idle round of the wait already raises it.
static void power_key_idle(void)
{
    gui.powerdown = 1;
    EMU_ClockAdvance();
}

// The power key during a wait takes the whole power-off path: what changed
// is saved before the process ends.
TEST(WaitsDeathTest, PowerKeyEndsTheWaitThroughThePowerOffPath)
{
    std::string dir = TEST_TempDir();
    // The block runs in a child process, so its directory and settings do not reach the other
    // tests. The parent then reads the saved file. A return from wait_press would fail the test,
    // and code 3 marks a failed chdir.
    EXPECT_EXIT(
        {
            TEST_ResetFirmware();
            if (chdir(dir.c_str()) != 0)
                exit(3);
            EMU_ClockSetVirtual(1, 0);
            CLOCK_Init();
            Transmitter.backlight = 3;
            EMU_SetIdleHook(power_key_idle);
            wait_press();
        },
        ::testing::ExitedWithCode(0), "");
    // The newlines on both sides demand a complete line, so "brightness=30" would not pass.
    EXPECT_NE(read_file(dir + "/tx.ini").find("\nbrightness=3\n"), std::string::npos);
}
