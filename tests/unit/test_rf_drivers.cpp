// The CYRF6936, A7105 and CC2500 drivers, checked on the bytes they put on
// the emulated (echoing) SPI bus, as the board's SPI log records them.
#include <gtest/gtest.h>

#include "common.h"
#include "protocol/interface.h"
#include "protocol/spi/a7105.h"
#include "protocol/spi/cc2500.h"
#include "protocol/spi/cyrf6936.h"
#include "spi_log.h"
#include "test_support.h"

using Bytes = std::vector<u8>;

// Every test starts from reset firmware with its own log capture. Frames drains that log, so an
// expected list holds just what was sent since the previous drain; traffic left undrained would
// turn up in the next comparison.
class RfDrivers : public ::testing::Test {
protected:
    void SetUp() override { TEST_ResetFirmware(); }
    SpiLogCapture log;
    // All transactions since the last call, as byte lists of one chip.
    std::vector<Bytes> Frames(const char *chip)
    {
        std::vector<Bytes> f;
        for (auto &t : log.Take()) {
            // A transaction of another chip fails the test here without stopping it, and its bytes
            // still go into the result.
            EXPECT_EQ(t.chip, chip);
            f.push_back(t.bytes);
        }
        return f;
    }
};

TEST_F(RfDrivers, CyrfRegisterAccessAndPacketTransfers)
{
    CYRF_WriteRegister(CYRF_0F_XACT_CFG, 0x24);
    EXPECT_EQ(CYRF_ReadRegister(CYRF_13_RSSI), 0);  // the echo of the 0 sent
    // A write sets bit 7 of the register number, so 0x0F goes out as 0x8F. A read sends the number
    // unchanged, then a 0 that clocks the value in.
    EXPECT_EQ(Frames("CYRF6936"), (std::vector<Bytes>{{0x8F, 0x24}, {0x13, 0x00}}));

    const u8 pkt[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    CYRF_WriteDataPacket(pkt);
    auto f = Frames("CYRF6936");
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(f[0], (Bytes{0x81, 16}));    // TX_LENGTH
    EXPECT_EQ(f[1], (Bytes{0x82, 0x40}));  // clear TX buffer
    // 0xA0 is register 0x20 with the write bit; the 16 payload bytes follow in the same
    // transaction. The length and the buffer clear have to precede it, and TX_GO comes last.
    Bytes fifo{0xA0};
    fifo.insert(fifo.end(), pkt, pkt + 16);
    EXPECT_EQ(f[2], fifo);
    EXPECT_EQ(f[3], (Bytes{0x82, 0x80}));  // TX_GO

    // Multi-byte values go out low byte first: 0x333304 becomes 04 33 33, and seed 0x1234 puts
    // 0x34 in register 0x15 and 0x12 in 0x16.
    CYRF_WritePreamble(0x333304);
    CYRF_ConfigCRCSeed(0x1234);
    // Starting from 9 shows that the read really overwrites the buffer with the zeros of the echo
    // bus.
    u8 rx[3] = {9, 9, 9};
    CYRF_ReadDataPacketLen(rx, 3);
    EXPECT_EQ(Frames("CYRF6936"), (std::vector<Bytes>{
                                      {0xA4, 0x04, 0x33, 0x33},
                                      {0x95, 0x34},
                                      {0x96, 0x12},
                                      {0x21, 0, 0, 0},
                                  }));
    EXPECT_EQ(rx[0] | rx[1] | rx[2], 0);
}

TEST_F(RfDrivers, CyrfPowerKeepsTheUpperBitsReadBack)
{
    // The read-back of TX_CFG is what the bus returns (0 on the echo bus);
    // only the low three bits are replaced by the level.
    CYRF_SetPower(3);
    // A level above 7 is cut to its low three bits: 15 & 7 = 7, so 0x07 is written.
    CYRF_SetPower(15);
    EXPECT_EQ(Frames("CYRF6936"), (std::vector<Bytes>{{0x03, 0}, {0x83, 0x03}, {0x03, 0}, {0x83, 0x07}}));
}

TEST_F(RfDrivers, CyrfModesPerFrontEnd)
{
    // Port and pin together select the front end. Each mode first writes register 0x0F, then the
    // antenna switching: register 0x0E for the built-in module, the same register with 0x80 and
    // 0x20 swapped for BUYCHINA, and register 0x0D for AWA24S. An unlisted pin such as 0x0300
    // behaves like the built-in module.
    struct Case {
        u32 port;
        u16 pin;
        enum TXRX_State mode;
        std::vector<Bytes> frames;
    } cases[] = {
        {0xBBBBBBBB, 0x1000, TX_EN, {{0x8F, 0x28}, {0x8E, 0x80}}},
        {0xBBBBBBBB, 0x1000, RX_EN, {{0x8F, 0x2C}, {0x8E, 0x20}}},
        {0xBBBBBBBB, 0x1000, TXRX_OFF, {{0x8F, 0x24}, {0x8E, 0x00}}},
        {0xFFFFFFFF, 0x0200, TX_EN, {{0x8F, 0x28}, {0x8E, 0x20}}},  // BUYCHINA
        {0xFFFFFFFF, 0x0200, RX_EN, {{0x8F, 0x2C}, {0x8E, 0x80}}},
        {0xFFFFFFFF, 0x0100, TX_EN, {{0x8F, 0x28}, {0x8D, 0x40}}},  // AWA24S
        {0xFFFFFFFF, 0x0100, RX_EN, {{0x8F, 0x2C}, {0x8D, 0x00}}},
        {0xFFFFFFFF, 0x0300, TX_EN, {{0x8F, 0x28}, {0x8E, 0x80}}},  // other: built-in
    };
    for (auto &c : cases) {
        Transmitter.module_enable[CYRF6936].port = c.port;
        Transmitter.module_enable[CYRF6936].pin = c.pin;
        CYRF_SetTxRxMode(c.mode);
        EXPECT_EQ(Frames("CYRF6936"), c.frames) << std::hex << c.pin << " mode " << c.mode;
    }
    // The AWA24S front end also sets the multi-module switch, which the log
    // shows after the register writes.
    Transmitter.module_enable[CYRF6936].port = 0xFFFFFFFF;
    // The table's last row left pin 0x0300 in place, so the AWA24S pin is set again; the driver
    // looks at these settings on each mode change.
    Transmitter.module_enable[CYRF6936].pin = 0x0100;
    CYRF_SetTxRxMode(TX_EN);
    CYRF_SetTxRxMode(RX_EN);
    std::vector<std::pair<std::string, Bytes>> seen;
    // Take(true) includes the SWITCH entries. The default leaves them out, which Frames depends on
    // since it accepts one chip name. The two entries expected here differ in bit 7 of both bytes:
    // set for TX_EN, clear for RX_EN.
    for (auto &t : log.Take(true))
        seen.push_back({t.chip, t.bytes});
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, Bytes>>{
                        {"CYRF6936", {0x8F, 0x28}}, {"CYRF6936", {0x8D, 0x40}}, {"SWITCH", {0x8F, 0x8E}},
                        {"CYRF6936", {0x8F, 0x2C}}, {"CYRF6936", {0x8D, 0x00}}, {"SWITCH", {0x0F, 0x0E}}}));
}

TEST_F(RfDrivers, CyrfManufacturingIdFromFusesOrSerial)
{
    u8 id[6] = {1, 1, 1, 1, 1, 1};
    CYRF_GetMfgData(id);
    // The fuse read is bracketed: register 0x25 is set to 0xFF, six bytes are read from it in one
    // transaction, and it is put back to 0x00.
    EXPECT_EQ(Frames("CYRF6936"), (std::vector<Bytes>{{0xA5, 0xFF}, {0x25, 0, 0, 0, 0, 0, 0}, {0xA5, 0x00}}));
    for (u8 b : id)
        EXPECT_EQ(b, 0);

    Transmitter.txid = 0x12345678;
    u8 serial[6];
    MCU_SerialNumber(serial, 6);
    // With txid nonzero the identity is the MCU serial number and the chip is not addressed at
    // all, hence the empty log below.
    CYRF_GetMfgData(id);
    EXPECT_TRUE(Frames("CYRF6936").empty());
    EXPECT_EQ(Bytes(id, id + 6), Bytes(serial, serial + 6));
}

TEST_F(RfDrivers, CyrfQuietestChannels)
{
    // On the echo bus all RSSI reads are 0, so the channels tie and the lowest one allowed wins.
    // Each further pick keeps minspace from the earlier ones: 4, 4 + 4 = 8, then 12. With a
    // spacing of 40 the third would be 84, beyond the last channel 79, so it falls back to the
    // lower bound 4.
    struct Case {
        u8 len, minspace, min, max;
        Bytes expect;
    } cases[] = {
        {3, 4, 4, 80, {4, 8, 12}},
        {3, 4, 0, 80, {4, 8, 12}},     // search starts at 4 at the lowest
        {3, 40, 4, 90, {4, 44, 4}},    // stops below 80: nothing quieter left
        {2, 10, 100, 200, {79, 79}},   // empty range stays inside the band
    };
    for (auto &c : cases) {
        u8 ch[3] = {0xEE, 0xEE, 0xEE};
        CYRF_FindBestChannels(ch, c.len, c.minspace, c.min, c.max);
        EXPECT_EQ(Bytes(ch, ch + c.len), c.expect) << int(c.min) << ".." << int(c.max);
    }
    auto f = Frames("CYRF6936");
    // Per search: CRC seed (2), RX mode (2), 80 x (channel, RX_CTRL read,
    // RX_GO, RSSI twice), TX mode (2).
    EXPECT_EQ(f.size(), 4u * (2 + 2 + 80 * 5 + 2));
    // Entries 0 to 3 are the CRC seed and the RX mode writes. All 80 channels are scanned however
    // narrow the requested range is, giving 406 transactions per search.
    EXPECT_EQ(f[4], (Bytes{0x80, 0}));  // channel 0 first
    EXPECT_EQ(f[5], (Bytes{0x05, 0}));
    EXPECT_EQ(f[6], (Bytes{0x85, 0x80}));
}

TEST_F(RfDrivers, ChipResetSequencesFindNoChipOnTheEchoBus)
{
    // The drivers' own sequences expect a register value that an echoing
    // bus cannot produce, so they report the chip absent.
    EXPECT_EQ(CYRF_ResetChip(), 0);
    auto f = Frames("CYRF6936");
    ASSERT_GE(f.size(), 5u);
    EXPECT_EQ(f[0], (Bytes{0x9D, 0x01}));
    EXPECT_EQ(f[1], (Bytes{0x8C, 0xC0}));
    EXPECT_EQ(f[2], (Bytes{0x8D, 0x04}));
    // The sequence ends with a read of register 0x10; the echoed 0 is not the value the driver
    // looks for, so it gives up there.
    EXPECT_EQ(f.back(), (Bytes{0x10, 0x00}));

    EXPECT_EQ(A7105_ResetChip(), 0);
    EXPECT_EQ(Frames("A7105"), (std::vector<Bytes>{
                                   {0x00, 0x00}, {0x0B, 0x33}, {0x0C, 0x33}, {0x50, 0x00}, {0xA0}}));

    EXPECT_EQ(CC2500_ResetChip(), 0);
    // The CC2500 marks a read with bit 7, the opposite of the CYRF6936: 0x8E reads register 0x0E,
    // while 0x02 and 0x00 are writes.
    EXPECT_EQ(Frames("CC2500"), (std::vector<Bytes>{{0x30}, {0x02, 0x2F}, {0x00, 0x2F}, {0x8E, 0x00}}));
}

TEST_F(RfDrivers, A7105Transfers)
{
    u8 buf[3] = {0x11, 0x22, 0x33};
    A7105_WriteID(0x5475C52A);
    // The ID above goes out high byte first. A packet takes four transactions: strobe 0xE0, the
    // payload to register 0x05, the channel 0x42 to register 0x0F, and strobe 0xD0 last, once
    // payload and channel are in place.
    A7105_WriteData(buf, 3, 0x42);
    A7105_Strobe(A7105_RX);
    EXPECT_EQ(Frames("A7105"), (std::vector<Bytes>{
                                   {0x06, 0x54, 0x75, 0xC5, 0x2A},
                                   {0xE0, 0x05, 0x11, 0x22, 0x33},
                                   {0x0F, 0x42},
                                   {0xD0},
                                   {0xC0},
                               }));
    u8 rx[2] = {7, 7};
    A7105_ReadData(rx, 2);
    // Register reads: the address goes out, the value comes back on the
    // three-wire data line (marked in the log).
    auto t = log.Take();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].bytes, (Bytes{0xF0}));
    EXPECT_TRUE(t[0].reads3.empty());
    // Each byte is a separate read of register 0x05, sent as 0x45 because bit 6 marks a read on
    // this chip. The 1 in reads3 is the index of the byte that came back.
    for (int i = 1; i < 3; i++) {
        EXPECT_EQ(t[i].chip, "A7105");
        EXPECT_EQ(t[i].bytes, (Bytes{0x45, 0x00}));
        EXPECT_EQ(t[i].reads3, (std::vector<size_t>{1}));
    }
    EXPECT_EQ(rx[0] | rx[1], 0);

    A7105_SetTxRxMode(TX_EN);
    A7105_SetTxRxMode(RX_EN);
    EXPECT_EQ(Frames("A7105"), (std::vector<Bytes>{{0x0B, 0x33}, {0x0C, 0x31}, {0x0B, 0x31}, {0x0C, 0x33}}));
}

TEST_F(RfDrivers, PowerTables)
{
    const u8 a7105[] = {0x00, 0x01, 0x02, 0x04, 0x0D, 0x17, 0x1F, 0x1F};
    const u8 cc2500[] = {0xC6, 0x97, 0x6E, 0x7F, 0xA9, 0xBB, 0xFE, 0xFF};
    // The array index is the power level. Levels 6 and 7 share 0x1F on the A7105.
    for (int p = 0; p < 8; p++) {
        A7105_SetPower(p);
        EXPECT_EQ(Frames("A7105"), (std::vector<Bytes>{{0x28, a7105[p]}})) << p;
        CC2500_SetPower(p);
        EXPECT_EQ(Frames("CC2500"), (std::vector<Bytes>{{0x3E, cc2500[p]}})) << p;
    }
    // Out-of-range levels are handled differently: the A7105 falls back to the value of level 0,
    // the CC2500 to that of level 7.
    A7105_SetPower(8);
    A7105_SetPower(-1);
    EXPECT_EQ(Frames("A7105"), (std::vector<Bytes>{{0x28, 0x00}, {0x28, 0x00}}));
    CC2500_SetPower(9);
    EXPECT_EQ(Frames("CC2500"), (std::vector<Bytes>{{0x3E, 0xFF}}));
}

TEST_F(RfDrivers, CC2500TransfersAndGdoSwitching)
{
    u8 buf[2] = {0xAB, 0xCD};
    const u8 regs[2] = {0x01, 0x02};
    CC2500_WriteData(buf, 2);
    CC2500_WriteRegisterMulti(CC2500_0D_FREQ2, regs, 2);
    EXPECT_EQ(CC2500_ReadReg(CC2500_35_MARCSTATE), 0);
    u8 rx[2] = {5, 5};
    CC2500_ReadData(rx, 2);
    // The header combines bit 7 for a read with bit 6 for a burst: 0x0D becomes 0x4D for the
    // multi-byte write, 0x35 becomes 0xB5 for the single read, and 0x3F becomes 0xFF for the FIFO
    // read. A lone 0x35 without those bits is a strobe.
    EXPECT_EQ(Frames("CC2500"), (std::vector<Bytes>{
                                    {0x3B},
                                    {0x7F, 0xAB, 0xCD},
                                    {0x35},
                                    {0x4D, 0x01, 0x02},
                                    {0xB5, 0x00},
                                    {0xFF, 0x00, 0x00},
                                }));

    // The output that gets 0x2F is written before the one that gets 0x6F, so both are never at
    // 0x6F together while the direction changes. CC2500_REVERSE_GD02 exchanges the TX_EN and RX_EN
    // sequences.
    struct Case {
        u8 config;
        enum TXRX_State mode;
        std::vector<Bytes> frames;
    } cases[] = {
        {0, TX_EN, {{0x00, 0x2F}, {0x02, 0x6F}}},
        {0, RX_EN, {{0x02, 0x2F}, {0x00, 0x6F}}},
        {0, TXRX_OFF, {{0x02, 0x2F}, {0x00, 0x2F}}},
        {CC2500_REVERSE_GD02, TX_EN, {{0x02, 0x2F}, {0x00, 0x6F}}},
        {CC2500_REVERSE_GD02, RX_EN, {{0x00, 0x2F}, {0x02, 0x6F}}},
    };
    for (auto &c : cases) {
        Transmitter.module_config[CC2500] = c.config;
        CC2500_SetTxRxMode(c.mode);
        EXPECT_EQ(Frames("CC2500"), c.frames) << int(c.config) << " mode " << c.mode;
    }
}
