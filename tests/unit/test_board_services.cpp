// Board services: the file-system root and its listing, the case-insensitive
// file lookup, module pins, the serial number, the SPI echo bus and its log,
// and the console lines of the output stubs.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "common.h"
#include "emu.h"
#include "emu_clock.h"
#include "protocol/spi/cyrf6936.h"
#include "test_support.h"

namespace {

// Console output of `fn`.
template <typename F> std::string console(F fn)
{
    char path[] = "/tmp/ruzu7z-console-XXXXXX";
    int fd = mkstemp(path);
    tfp_set_console_fd(fd);
    fn();
    tfp_set_console_fd(1);
    std::string out(8192, '\0');
    ssize_t n = pread(fd, out.data(), out.size(), 0);
    out.resize(n > 0 ? n : 0);
    close(fd);
    unlink(path);
    return out;
}

void write_file(const std::string &path, const std::string &text)
{
    std::ofstream(path) << text;
}

class Board : public ::testing::Test {
protected:
    void SetUp() override { TEST_ResetFirmware(); }
};

TEST_F(Board, MountListsAndOpensFilesIgnoringCase)
{
    std::string dir = TEST_TempDir();
    mkdir((dir + "/Media").c_str(), 0755);
    write_file(dir + "/Media/Normal.FON", "font");
    write_file(dir + "/averyverylongname.ini", "x");
    FS_SetRoot(dir.c_str());
    std::string out = console([] { EXPECT_EQ(FS_Mount(NULL, NULL), 1); });
    EXPECT_EQ(out, "Changing directory to: '" + dir + "'\n");

    // A name written in another case opens the existing file.
    FILE *fh = fopen("media/normal.fon", "r");
    ASSERT_TRUE(fh);
    char buf[8] = {0};
    EXPECT_EQ(fread(buf, 1, 4, fh), 4u);
    fclose(fh);
    EXPECT_STREQ(buf, "font");
    // Writing through another case replaces the existing file, no twin appears.
    fh = fopen("MEDIA/NORMAL.fon", "w");
    ASSERT_TRUE(fh);
    fputs("new", fh);
    fclose(fh);
    std::ifstream in(dir + "/Media/Normal.FON");
    std::string s;
    in >> s;
    EXPECT_EQ(s, "new");
    // A new file in an existing folder keeps its own name; a missing folder fails.
    fh = fopen("media/Fresh.ini", "w");
    ASSERT_TRUE(fh);
    fclose(fh);
    EXPECT_EQ(access((dir + "/Media/Fresh.ini").c_str(), F_OK), 0);
    EXPECT_EQ(fopen("nofolder/x.ini", "r"), nullptr);
    EXPECT_EQ(fopen("media/missing.ini", "r"), nullptr);

    ASSERT_EQ(FS_OpenDir("."), 1);
    std::set<std::string> names;
    char name[64];
    while (FS_ReadDir(name))
        names.insert(name);
    FS_CloseDir();
    EXPECT_EQ(names, (std::set<std::string>{"Media", "averyverylon"}));
    EXPECT_EQ(FS_OpenDir("no-such-dir"), 0);
    EXPECT_EQ(FS_ReadDir(name), 0);
}

TEST_F(Board, ListingTellsRegularFilesFromEverythingElse)
{
    std::string dir = TEST_TempDir();
    write_file(dir + "/plain.ini", "x");
    write_file(dir + "/abcdefgh.ini.tmp", "x");  // cut to "abcdefgh.ini"
    mkdir((dir + "/folder.ini").c_str(), 0755);
    ASSERT_EQ(symlink("/etc/hostname", (dir + "/link.ini").c_str()), 0);
    ASSERT_EQ(FS_OpenDir(dir.c_str()), 1);
    std::map<std::string, int> kinds;
    char name[FS_NAME_LEN + 1];
    int kind;
    while ((kind = FS_ReadDir(name)) != FS_ENTRY_END)
        kinds[name] = kind;
    FS_CloseDir();
    EXPECT_EQ(kinds, (std::map<std::string, int>{{"plain.ini", FS_ENTRY_FILE},
                                                 {"abcdefgh.ini", FS_ENTRY_OTHER},
                                                 {"folder.ini", FS_ENTRY_OTHER},
                                                 {"link.ini", FS_ENTRY_OTHER}}));
}

TEST_F(Board, MountFailsWithoutTheDirectory)
{
    FS_SetRoot("/nonexistent/ruzu7z-root");
    EXPECT_EQ(FS_Mount(NULL, NULL), 0);
}

TEST_F(Board, ModulePins)
{
    struct mcu_pin *cyrf = &Transmitter.module_enable[CYRF6936];
    std::string out = console([&] { EXPECT_EQ(MCU_SetPin(cyrf, "B12"), 1); });
    EXPECT_EQ(out, "Set CYRF6936 Enable: B12 port: bbbbbbbb pin: 1000\n");
    EXPECT_EQ(cyrf->port, 0xbbbbbbbbu);
    EXPECT_EQ(cyrf->pin, 0x1000);

    struct mcu_pin *a7105 = &Transmitter.module_enable[A7105];
    console([&] { EXPECT_EQ(MCU_SetPin(a7105, "S1F"), 1); });
    EXPECT_EQ(a7105->port, 0xffffffffu);
    EXPECT_EQ(a7105->pin, 0x1f);
    console([&] { EXPECT_EQ(MCU_SetPin(a7105, "G3"), 1); });
    EXPECT_EQ(a7105->port, 0xabcdefabu);
    EXPECT_EQ(a7105->pin, 1 << 3);
    EXPECT_EQ(MCU_SetPin(a7105, "A16"), 0);
    EXPECT_EQ(MCU_SetPin(a7105, "H1"), 0);
    EXPECT_EQ(MCU_SetPin(a7105, "B"), 0);
    EXPECT_EQ(MCU_SetPin(a7105, "none"), 1);
    EXPECT_EQ(a7105->port, 0u);
    EXPECT_EQ(a7105->pin, 0);
    // The multi-module slot stores the pin but reports the line as not handled.
    EXPECT_EQ(MCU_SetPin(&Transmitter.module_enable[MULTIMOD], "C5"), 0);
    EXPECT_EQ(Transmitter.module_enable[MULTIMOD].port, 0xccccccccu);

    MCU_InitModules();
    EXPECT_EQ(cyrf->port, 0xbbbbbbbbu);
    EXPECT_EQ(cyrf->pin, 0x1000);
    EXPECT_EQ(Transmitter.module_poweramp, 1);
}

TEST_F(Board, SerialNumberFollowsTxid)
{
    u8 a[12], b[12], c[16];
    Transmitter.txid = 0;
    MCU_SerialNumber(a, 12);
    EXPECT_EQ(std::vector<u8>(a, a + 12),
              (std::vector<u8>{0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}));
    Transmitter.txid = 0x12345678;
    MCU_SerialNumber(a, 12);
    MCU_SerialNumber(b, 12);
    EXPECT_EQ(memcmp(a, b, 12), 0);
    EXPECT_NE(a[0] | a[1] << 8, 0xbbaa);
    // The bytes are the little-endian words of the generator fed with txid.
    u32 st = 0x4d3ab5d0;
    for (int i = 0; i < 4; i++)
        rand32_r(&st, (u8)(0x12345678 >> (8 * i)));
    u32 w0 = rand32_r(&st, 0);
    EXPECT_EQ(a[0] | a[1] << 8 | a[2] << 16 | (u32)a[3] << 24, w0);
    memset(c, 0x5a, sizeof(c));
    MCU_SerialNumber(c, 16);  // limited to 12
    EXPECT_EQ(c[12], 0x5a);
    EXPECT_EQ(memcmp(a, c, 12), 0);
}

TEST_F(Board, SpiBusEchoesAndLogsOneLinePerTransaction)
{
    EMU_ClockSetVirtual(1, 500);
    CLOCK_Init();
    std::string dir = TEST_TempDir();
    ASSERT_TRUE(SPI_LogOpen((dir + "/spi.log").c_str()));
    SPI_ChipSelect(CYRF6936, 1);
    EXPECT_EQ(PROTOSPI_xfer(0x8a), 0x8a);
    EXPECT_EQ(PROTOSPI_xfer(0x00), 0x00);
    SPI_ChipSelect(CYRF6936, 0);
    EMU_ClockAdvance();
    SPI_ChipSelect(A7105, 1);
    EXPECT_EQ(PROTOSPI_xfer(0x50), 0x50);
    EXPECT_EQ(PROTOSPI_read3wire(), 0);
    SPI_ChipSelect(A7105, 0);
    SPI_ChipSelect(CC2500, 1);  // selected, nothing sent
    SPI_ChipSelect(CC2500, 0);
    EXPECT_EQ(SPI_ConfigSwitch(0x0f, 0x0e), 1);
    PROTOSPI_xfer(0x33);  // no chip selected
    // A switch setting inside a transaction splits its line; the time stays
    // the one of the select.
    SPI_ChipSelect(CYRF6936, 1);
    PROTOSPI_xfer(0x8d);
    EMU_ClockAdvance();
    SPI_ConfigSwitch(0x8f, 0x8e);
    PROTOSPI_xfer(0x40);
    SPI_ChipSelect(CYRF6936, 0);
    // Far longer than the line buffer: still one line.
    SPI_ChipSelect(NRF24L01, 1);
    for (int i = 0; i < 1000; i++)
        PROTOSPI_xfer((u8)i);
    SPI_ChipSelect(NRF24L01, 0);
    // Closing with a transaction open writes it out.
    SPI_ChipSelect(CC2500, 1);
    PROTOSPI_xfer(0x3b);
    SPI_LogClose();
    EMU_ClockStop();
    std::string longline = "502 NRF24L01";
    for (int i = 0; i < 1000; i++) {
        char b[4];
        snprintf(b, sizeof(b), " %02x", i & 0xff);
        longline += b;
    }
    std::ifstream in(dir + "/spi.log");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, "500 CYRF6936 8a 00\n"
                   "501 A7105 50 r:00\n"
                   "501 CC2500\n"
                   "501 SWITCH 0f 0e\n"
                   "501 NOCS 33\n"
                   "501 CYRF6936 8d\n"
                   "502 SWITCH 8f 8e\n"
                   "501 CYRF6936 40\n" +
                       longline + "\n" + "502 CC2500 3b\n");
    EXPECT_EQ(SPI_ProtoGetPinConfig(0, 0), 0);
    EXPECT_EQ(CYRF_Reset(), 1);
}

// The log is written from the 1 ms tick, which interrupts the main thread:
// the writer leaves errno as it found it, also when writing fails; a log
// that cannot be opened leaves the bus working without one.
TEST_F(Board, SpiLogKeepsErrnoAndSurvivesAFullDisk)
{
    ASSERT_TRUE(SPI_LogOpen("/dev/full"));
    errno = EAGAIN;
    SPI_ChipSelect(CYRF6936, 1);
    for (int i = 0; i < 2000; i++)
        EXPECT_EQ(PROTOSPI_xfer((u8)i), (u8)i);
    SPI_ChipSelect(CYRF6936, 0);
    SPI_ConfigSwitch(1, 2);
    EXPECT_EQ(errno, EAGAIN);
    SPI_LogClose();
    EXPECT_FALSE(SPI_LogOpen("/nonexistent/dir/spi.log"));
    EXPECT_EQ(PROTOSPI_xfer(0x12), 0x12);
    SPI_ChipSelect(CYRF6936, 1);
    SPI_ChipSelect(CYRF6936, 0);
}

TEST_F(Board, ConsoleStubs)
{
    volatile u16 pulses[] = {1100, 1500, 1900, 0, 1234};
    EXPECT_EQ(console([&] { PPM_Enable(400, pulses); }), "PPM: low=400 1100 1500 1900 \n");
    EXPECT_EQ(console([] { BACKLIGHT_Brightness(7); }), "Backlight: 7\n");
    EXPECT_EQ(console([] { LCD_Contrast(3); }), "Contrast: 3\n");
    EXPECT_EQ(PWR_ReadVoltage(), 5100u);
}

}  // namespace
