// The RF chip models behind the SPI bus (--radio chips), driven through the
// real drivers (the nRF24L01 through the bus traffic its driver makes) on
// the virtual clock: presence tests and IDs, transmissions that end after
// their air time, received packets that wait for the next receive window,
// calibrations that complete, RSSI per channel, and the nRF24L01's status,
// acknowledgement and FIFO rules. The chip waits (_usleep) move the virtual
// microsecond clock, so a test lets air time pass with them.
#include <gtest/gtest.h>

#include <vector>

#include "common.h"
#include "emu_clock.h"
#include "protocol/spi/a7105.h"
#include "protocol/spi/cc2500.h"
#include "protocol/spi/cyrf6936.h"
#include "radio.h"
#include "spi_log.h"
#include "test_support.h"

using Bytes = std::vector<u8>;

namespace {

struct Sent {
    int module;
    u8 channel;
    Bytes data;
};
std::vector<Sent> sent;
void record(int module, u8 channel, const u8 *data, unsigned len)
{
    sent.push_back({module, channel, Bytes(data, data + len)});
}

class Radio : public ::testing::Test {
protected:
    void SetUp() override
    {
        TEST_ResetFirmware();
        EMU_ClockSetVirtual(1, 0);
        EMU_RadioSetMode(EMU_RADIO_CHIPS);
        sent.clear();
        EMU_RadioSetTxHook(record);
    }
    void TearDown() override { EMU_RadioSetMode(EMU_RADIO_ECHO); }
    static void Pass(u32 us) { _usleep(us); }
    static void Inject(int module, const Bytes &b)
    {
        ASSERT_EQ(EMU_RadioInject(module, b.data(), (unsigned)b.size()), EMU_RADIO_QUEUED);
    }
};

// ---- nRF24L01 bus traffic as its driver makes it ------------------------------

u8 nrf_cmd(u8 cmd, const Bytes &out = {}, Bytes *in = nullptr)
{
    PROTO_CS_LO(NRF24L01);
    u8 status = PROTOSPI_xfer(cmd);
    for (u8 b : out) {
        u8 a = PROTOSPI_xfer(b);
        if (in)
            in->push_back(a);
    }
    PROTO_CS_HI(NRF24L01);
    return status;
}
void nrf_write(u8 reg, u8 v) { nrf_cmd(0x20 | reg, {v}); }
u8 nrf_read(u8 reg)
{
    Bytes in;
    nrf_cmd(reg, {0xFF}, &in);
    return in[0];
}
u8 nrf_status() { return nrf_cmd(0xFF); }
Bytes nrf_payload(unsigned len)
{
    Bytes in;
    nrf_cmd(0x61, Bytes(len, 0xFF), &in);
    return in;
}

// ---- CYRF6936 -----------------------------------------------------------------

TEST_F(Radio, CyrfAnswersItsPresenceTestAndManufacturingId)
{
    EXPECT_EQ(CYRF_Reset(), 1);
    EXPECT_EQ(CYRF_ReadRegister(CYRF_10_FRAMING_CFG), 0xA5);
    u8 id[6];
    CYRF_GetMfgData(id);
    EXPECT_EQ(Bytes(id, id + 6), Bytes(EMU_CYRF_MFG_ID, EMU_CYRF_MFG_ID + 6));
    // The register file keeps writes until the next reset.
    CYRF_WriteRegister(CYRF_10_FRAMING_CFG, 0x12);
    EXPECT_EQ(CYRF_ReadRegister(CYRF_10_FRAMING_CFG), 0x12);
    EXPECT_EQ(CYRF_Reset(), 1);
    EXPECT_EQ(CYRF_ReadRegister(CYRF_10_FRAMING_CFG), 0xA5);
    // The echoing bus fails the same test (the board's reset then reports
    // success without asking the chip).
    EMU_RadioSetMode(EMU_RADIO_ECHO);
    EXPECT_EQ(CYRF_ResetChip(), 0);
    EXPECT_EQ(CYRF_Reset(), 1);
}

// Air time of a 16-byte packet (preamble 2 x 16 chips, SOP 2 x 32 chips,
// length + 16 bytes + CRC) per data mode: TX_GO and no TXC up to the last
// microsecond, then TXC and TX_GO clear.
TEST_F(Radio, CyrfTransmitTakesTheAirTimeOfItsDataMode)
{
    struct Case {
        u8 tx_cfg;
        u32 air_us;
    };
    const Case cases[] = {
        {0x0F, 32 + 64 + 19 * 8 * 4},   // 8DR, DEVO
        {0x07, 32 + 64 + 19 * 8},       // GFSK 1 Mbps
        {0x17, 32 + 64 + 19 * 8 * 16},  // DDR, 32-chip codes
        {0x3F, 32 + 64 + 19 * 8 * 64},  // SDR, 64-chip codes
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tx_cfg);
        ASSERT_EQ(CYRF_Reset(), 1);
        CYRF_WriteRegister(CYRF_03_TX_CFG, c.tx_cfg);
        CYRF_WriteRegister(CYRF_10_FRAMING_CFG, 0xA4);
        CYRF_ConfigRFChannel(0x2B);
        u8 pkt[16];
        for (int i = 0; i < 16; i++)
            pkt[i] = (u8)(i * 7);
        sent.clear();
        CYRF_WriteDataPacket(pkt);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].module, CYRF6936);
        EXPECT_EQ(sent[0].channel, 0x2B);
        EXPECT_EQ(sent[0].data, Bytes(pkt, pkt + 16));
        EXPECT_EQ(CYRF_ReadRegister(CYRF_04_TX_IRQ_STATUS) & 0x02, 0);
        EXPECT_NE(CYRF_ReadRegister(CYRF_02_TX_CTRL) & 0x80, 0);
        Pass(c.air_us - 1);
        EXPECT_EQ(CYRF_ReadRegister(CYRF_04_TX_IRQ_STATUS) & 0x02, 0);
        Pass(1);
        EXPECT_EQ(CYRF_ReadRegister(CYRF_04_TX_IRQ_STATUS), 0x02);
        EXPECT_EQ(CYRF_ReadRegister(CYRF_02_TX_CTRL) & 0x80, 0);
    }
}

TEST_F(Radio, CyrfPacketWaitsForTheNextReceiveWindow)
{
    ASSERT_EQ(CYRF_Reset(), 1);
    CYRF_WriteRegister(CYRF_03_TX_CFG, 0x0F);
    CYRF_WriteRegister(CYRF_10_FRAMING_CFG, 0xA4);
    const Bytes pkt = {0x30, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    Inject(CYRF6936, pkt);
    // Not receiving: nothing arrives however long it waits.
    CYRF_SetTxRxMode(TX_EN);
    Pass(5000);
    EXPECT_EQ(EMU_RadioQueued(CYRF6936), 1u);
    // A window that closes before the air time has passed leaves it queued.
    CYRF_SetTxRxMode(RX_EN);
    CYRF_WriteRegister(CYRF_05_RX_CTRL, 0x80);
    Pass(700);
    EXPECT_EQ(CYRF_ReadRegister(CYRF_07_RX_IRQ_STATUS), 0x00);
    CYRF_SetTxRxMode(TX_EN);
    Pass(100);
    EXPECT_EQ(EMU_RadioQueued(CYRF6936), 1u);
    // The next window receives it 704 us after RX_GO.
    CYRF_SetTxRxMode(RX_EN);
    CYRF_WriteRegister(CYRF_05_RX_CTRL, 0x80);
    Pass(703);
    EXPECT_NE(CYRF_ReadRegister(CYRF_05_RX_CTRL) & 0x80, 0);
    Pass(1);
    EXPECT_EQ(CYRF_ReadRegister(CYRF_07_RX_IRQ_STATUS) & 0x07, 0x02);
    EXPECT_EQ(CYRF_ReadRegister(CYRF_05_RX_CTRL) & 0x80, 0);
    ASSERT_EQ(CYRF_ReadRegister(CYRF_09_RX_COUNT), 16);
    u8 rx[16];
    CYRF_ReadDataPacketLen(rx, 16);
    EXPECT_EQ(Bytes(rx, rx + 16), pkt);
    EXPECT_NE(CYRF_ReadRegister(CYRF_13_RSSI) & 0x80, 0);  // start of packet seen
    EXPECT_EQ(EMU_RadioQueued(CYRF6936), 0u);
}

// The channel search takes the quietest channels: loud ones (set by the test)
// are passed over; a quiet band gives 4, 8, 12.
TEST_F(Radio, CyrfChannelSearchReadsRssiPerChannel)
{
    ASSERT_EQ(CYRF_Reset(), 1);
    u8 ch[3];
    CYRF_FindBestChannels(ch, 3, 4, 4, 80);
    EXPECT_EQ(Bytes(ch, ch + 3), (Bytes{4, 8, 12}));
    for (int c : {4, 5, 6, 7, 9, 20})
        EMU_RadioSetRssi(CYRF6936, c, 0x1F);
    EMU_RadioSetRssi(CYRF6936, 16, 3);
    CYRF_FindBestChannels(ch, 3, 4, 4, 80);
    EXPECT_EQ(Bytes(ch, ch + 3), (Bytes{8, 12, 17}));
    EXPECT_EQ(CYRF_ReadRegister(CYRF_13_RSSI) & 0x1F, 0);  // channel 79 is quiet
    CYRF_ConfigRFChannel(20);
    EXPECT_EQ(CYRF_ReadRegister(CYRF_13_RSSI) & 0x1F, 0x1F);
}

// ---- A7105 ----------------------------------------------------------------------

TEST_F(Radio, A7105ResetCalibrationTransmitAndReceive)
{
    EXPECT_EQ(A7105_Reset(), 1);  // PLL_II reads 0x9E after reset
    // Calibration: in progress at the first poll, done at the second (or
    // after 250 us); the fail flag reads clear.
    A7105_WriteReg(A7105_02_CALC, 0x01);
    EXPECT_EQ(A7105_ReadReg(A7105_02_CALC), 0x01);
    EXPECT_EQ(A7105_ReadReg(A7105_02_CALC), 0x00);
    A7105_WriteReg(A7105_02_CALC, 0x02);
    Pass(250);
    EXPECT_EQ(A7105_ReadReg(A7105_02_CALC), 0x00);
    A7105_WriteReg(A7105_22_IF_CALIB_I, 0x13);
    EXPECT_EQ(A7105_ReadReg(A7105_22_IF_CALIB_I) & 0x10, 0);
    // Transmit 16 bytes at 250 kbps: (4 preamble + 4 ID + 16 + 2 CRC) bytes.
    A7105_WriteReg(A7105_03_FIFOI, 0x0F);
    A7105_WriteReg(A7105_0E_DATA_RATE, 0x01);
    u8 pkt[16];
    for (int i = 0; i < 16; i++)
        pkt[i] = (u8)(0xA0 + i);
    A7105_WriteData(pkt, 16, 0x37);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].channel, 0x37);
    EXPECT_EQ(sent[0].data, Bytes(pkt, pkt + 16));
    const u32 air = 26 * 8 * 4;
    EXPECT_EQ(A7105_ReadReg(A7105_00_MODE) & 0x03, 0x03);  // busy, transmitting
    Pass(air - 1);
    EXPECT_EQ(A7105_ReadReg(A7105_00_MODE) & 0x01, 0x01);
    Pass(1);
    EXPECT_EQ(A7105_ReadReg(A7105_00_MODE) & 0x01, 0x00);
    // Receive: busy until the queued packet has come in, then no CRC error.
    const Bytes rx = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    Inject(A7105, rx);
    A7105_Strobe(A7105_RX);
    EXPECT_EQ(A7105_ReadReg(A7105_00_MODE) & 0x01, 0x01);
    Pass(air);
    EXPECT_EQ(A7105_ReadReg(A7105_00_MODE) & 0x21, 0x00);
    u8 got[16];
    A7105_ReadData(got, 16);
    EXPECT_EQ(Bytes(got, got + 16), rx);
}

// ---- CC2500 ----------------------------------------------------------------------

u8 cc_status_reg(u8 reg) { return CC2500_ReadReg(reg | CC2500_WRITE_BURST); }

TEST_F(Radio, Cc2500IdentityTransmitStatesAndCalibration)
{
    EXPECT_EQ(CC2500_Reset(), 1);  // FREQ1 reads 0xC4 after SRES
    EXPECT_EQ(cc_status_reg(CC2500_30_PARTNUM), 0x80);
    EXPECT_EQ(cc_status_reg(CC2500_31_VERSION), 0x03);
    EXPECT_EQ(cc_status_reg(CC2500_35_MARCSTATE), 1);  // IDLE
    // Fixed 8-byte packets at the reset rate (26 MHz * 290 * 2^12 / 2^28 =
    // 115 kbps, 8691 ns a bit): 4 preamble + 2 sync + 8 + 2 CRC bytes, 1113 us.
    CC2500_WriteReg(CC2500_08_PKTCTRL0, 0x04);
    CC2500_WriteReg(CC2500_06_PKTLEN, 8);
    CC2500_WriteReg(CC2500_0A_CHANNR, 0x11);
    u8 pkt[8] = {8, 1, 2, 3, 4, 5, 6, 7};
    CC2500_WriteData(pkt, 8);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].channel, 0x11);
    EXPECT_EQ(cc_status_reg(CC2500_35_MARCSTATE), 19);  // TX
    EXPECT_EQ(cc_status_reg(CC2500_3A_TXBYTES), 0);
    Pass(1112);
    EXPECT_EQ(cc_status_reg(CC2500_35_MARCSTATE), 19);
    Pass(1);
    EXPECT_EQ(cc_status_reg(CC2500_35_MARCSTATE), 1);  // TXOFF_MODE IDLE
    // TXOFF_MODE RX: the chip listens after the packet.
    CC2500_WriteReg(CC2500_17_MCSM1, 0x33);
    CC2500_WriteData(pkt, 8);
    Pass(1300);
    EXPECT_EQ(cc_status_reg(CC2500_35_MARCSTATE), 13);  // RX
    // An empty FIFO underflows.
    CC2500_Strobe(CC2500_SIDLE);
    CC2500_Strobe(CC2500_STX);
    EXPECT_EQ(cc_status_reg(CC2500_35_MARCSTATE), 22);
    EXPECT_NE(cc_status_reg(CC2500_3A_TXBYTES) & 0x80, 0);
    CC2500_Strobe(CC2500_SFTX);
    // Calibration ends (after 720 us, or at the second status poll) with a
    // value per channel in FSCAL1.
    CC2500_Strobe(CC2500_SCAL);
    EXPECT_EQ(cc_status_reg(CC2500_35_MARCSTATE), 8);
    Pass(720);
    EXPECT_EQ(cc_status_reg(CC2500_35_MARCSTATE), 1);
    u8 cal17 = CC2500_ReadReg(CC2500_25_FSCAL1);
    CC2500_WriteReg(CC2500_0A_CHANNR, 0xA0);
    CC2500_Strobe(CC2500_SCAL);
    EXPECT_EQ(cc_status_reg(CC2500_35_MARCSTATE), 8);
    EXPECT_EQ(cc_status_reg(CC2500_35_MARCSTATE), 8);
    EXPECT_EQ(cc_status_reg(CC2500_35_MARCSTATE), 1);
    EXPECT_NE(CC2500_ReadReg(CC2500_25_FSCAL1), cal17);
}

TEST_F(Radio, Cc2500ReceivesWithAppendedStatusBytes)
{
    ASSERT_EQ(CC2500_Reset(), 1);
    CC2500_WriteReg(CC2500_08_PKTCTRL0, 0x05);  // variable length, CRC
    CC2500_WriteReg(CC2500_07_PKTCTRL1, 0x04);  // append status
    CC2500_WriteReg(CC2500_0A_CHANNR, 7);
    EMU_RadioSetRssi(CC2500, 7, 0xD4);
    const Bytes pkt = {5, 0x11, 0x22, 0x33, 0x44, 0x55};
    Inject(CC2500, pkt);
    CC2500_Strobe(CC2500_SRX);
    EXPECT_EQ(cc_status_reg(CC2500_3B_RXBYTES), 0);
    Pass(2000);
    ASSERT_EQ(cc_status_reg(CC2500_3B_RXBYTES), 8);
    EXPECT_EQ(cc_status_reg(CC2500_35_MARCSTATE), 1);  // RXOFF_MODE IDLE
    u8 got[8];
    CC2500_ReadData(got, 8);
    EXPECT_EQ(Bytes(got, got + 6), pkt);
    EXPECT_EQ(got[6], 0xD4);  // RSSI of the channel
    EXPECT_NE(got[7] & 0x80, 0);  // CRC_OK
    EXPECT_EQ(cc_status_reg(CC2500_3B_RXBYTES), 0);
    // 64 bytes and the two status bytes do not fit: overflow.
    Inject(CC2500, Bytes(64, 0x3F));
    CC2500_Strobe(CC2500_SRX);
    Pass(20000);
    EXPECT_EQ(cc_status_reg(CC2500_3B_RXBYTES), 0x80 | 64);
    EXPECT_EQ(cc_status_reg(CC2500_35_MARCSTATE), 17);
}

// ---- nRF24L01 -----------------------------------------------------------------------

// The V202 set-up: no auto-acknowledge, 5-byte address, 2-byte CRC, 1 Mbps.
void nrf_v202_setup()
{
    nrf_write(0x00, 0x0C);
    nrf_write(0x01, 0x00);
    nrf_write(0x03, 0x03);
    nrf_write(0x04, 0xFF);
    nrf_write(0x06, 0x07);
    nrf_write(0x07, 0x70);
    nrf_write(0x00, 0x0E);  // TX mode: CRC, 2 bytes, powered up
}

TEST_F(Radio, Nrf24l01ReportsTxDsAfterTheAirTime)
{
    nrf_v202_setup();
    EXPECT_EQ(nrf_read(0x17), 0x11);  // both FIFOs empty
    nrf_cmd(0xE1);                    // flush TX
    Bytes pkt(16);
    for (int i = 0; i < 16; i++)
        pkt[i] = (u8)(i + 1);
    EXPECT_EQ(nrf_cmd(0xA0, pkt) & 0x30, 0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].data, pkt);
    // 1 + 5 + 16 + 2 bytes at 1 Mbps.
    Pass(191);
    EXPECT_EQ(nrf_status() & 0x30, 0);  // pending
    Pass(1);
    EXPECT_EQ(nrf_status() & 0x30, 0x20);  // TX_DS: sent
    EXPECT_EQ(nrf_read(0x17) & 0x10, 0x10);
    nrf_write(0x07, 0x70);
    EXPECT_EQ(nrf_status() & 0x70, 0);
    // 250 kbps takes four times as long.
    nrf_write(0x06, 0x27);
    nrf_cmd(0xA0, pkt);
    Pass(767);
    EXPECT_EQ(nrf_status() & 0x30, 0);
    Pass(1);
    EXPECT_EQ(nrf_status() & 0x30, 0x20);
    // The bank switch of the chip probe does nothing: STATUS bit 7 stays 0
    // (an nRF24L01, not a BK2421).
    nrf_cmd(0x50, {0x53});
    EXPECT_EQ(nrf_status() & 0x80, 0);
    EXPECT_EQ(nrf_status() & 0x0E, 0x0E);  // RX FIFO empty
}

TEST_F(Radio, Nrf24l01AutoAckRetriesOrTakesTheInjectedAck)
{
    nrf_v202_setup();
    nrf_write(0x01, 0x01);  // auto-acknowledge on pipe 0
    nrf_write(0x04, 0x13);  // 500 us retransmit delay, 3 retransmits
    const Bytes pkt = {1, 2, 3, 4, 5, 6, 7, 8};
    // Nobody answers: four sends, then MAX_RT; the payload stays.
    nrf_cmd(0xA0, pkt);
    const u32 air = (8 * (1 + 5 + 8 + 2) + 9);  // with the control field
    Pass(4 * (air + 500) - 1);
    EXPECT_EQ(nrf_status() & 0x30, 0);
    Pass(1);
    EXPECT_EQ(nrf_status() & 0x30, 0x10);
    EXPECT_EQ(sent.size(), 4u);
    EXPECT_EQ(nrf_read(0x08), 0x13);       // one lost packet, three retransmits
    EXPECT_EQ(nrf_read(0x17) & 0x10, 0);   // still in the TX FIFO
    Pass(5000);
    EXPECT_EQ(sent.size(), 4u);            // nothing more until MAX_RT clears
    // The receiver answers with an acknowledgement payload.
    Inject(NRF24L01, {0xAA, 0xBB, 0xCC});
    nrf_write(0x07, 0x70);
    Pass(air + 130 + (8 * (1 + 5 + 3 + 2) + 9));
    EXPECT_EQ(nrf_status() & 0x70, 0x60);  // TX_DS and RX_DR
    EXPECT_EQ(nrf_status() & 0x0E, 0x00);  // pipe 0
    Bytes w;
    nrf_cmd(0x60, {0xFF}, &w);
    EXPECT_EQ(w, Bytes{3});
    EXPECT_EQ(nrf_payload(3), (Bytes{0xAA, 0xBB, 0xCC}));
    EXPECT_EQ(nrf_read(0x17), 0x11);
    EXPECT_EQ(EMU_RadioQueued(NRF24L01), 0u);
}

TEST_F(Radio, Nrf24l01ReceivesAtTheStaticOrDynamicWidth)
{
    nrf_v202_setup();
    nrf_write(0x11, 4);      // RX_PW_P0
    nrf_write(0x00, 0x0F);   // receive
    Inject(NRF24L01, {1, 2, 3, 4, 5, 6});
    Inject(NRF24L01, {9, 8});
    Pass(1000);
    EXPECT_EQ(nrf_status() & 0x40, 0x40);
    EXPECT_EQ(nrf_payload(4), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(nrf_payload(4), (Bytes{9, 8, 0, 0}));
    EXPECT_EQ(nrf_read(0x17) & 0x01, 0x01);
    // Dynamic payloads keep the packet's length.
    nrf_write(0x1D, 0x04);
    nrf_write(0x1C, 0x01);
    Inject(NRF24L01, {7, 7, 7, 7, 7});
    Pass(1000);
    Bytes w;
    nrf_cmd(0x60, {0xFF}, &w);
    EXPECT_EQ(w, Bytes{5});
    // In TX mode without auto-acknowledge a packet waits.
    nrf_payload(5);
    nrf_write(0x1D, 0x00);
    nrf_write(0x00, 0x0E);
    Inject(NRF24L01, {1});
    Pass(5000);
    EXPECT_EQ(EMU_RadioQueued(NRF24L01), 1u);
    EXPECT_EQ(nrf_read(0x17) & 0x01, 0x01);
}

// ---- The test API's refusals and the log of answers --------------------------------

TEST_F(Radio, InjectRefusesWhatNoChipCouldReceive)
{
    const Bytes big(65, 0);
    EXPECT_EQ(EMU_RadioInject(CYRF6936, big.data(), 17), EMU_RADIO_TOO_LONG);
    EXPECT_EQ(EMU_RadioInject(CYRF6936, big.data(), 16), EMU_RADIO_QUEUED);
    EXPECT_EQ(EMU_RadioInject(NRF24L01, big.data(), 33), EMU_RADIO_TOO_LONG);
    EXPECT_EQ(EMU_RadioInject(A7105, big.data(), 65), EMU_RADIO_TOO_LONG);
    EXPECT_EQ(EMU_RadioInject(A7105, big.data(), 0), EMU_RADIO_TOO_LONG);
    EXPECT_EQ(EMU_RadioInject(NRF24L01, big.data(), 0), EMU_RADIO_QUEUED);  // a bare ack
    EXPECT_EQ(EMU_RadioInject(MULTIMOD, big.data(), 1), EMU_RADIO_NO_MODEL);
    for (int i = 0; i < EMU_RADIO_QUEUE; i++)
        EXPECT_EQ(EMU_RadioInject(CC2500, big.data(), 4), EMU_RADIO_QUEUED);
    EXPECT_EQ(EMU_RadioInject(CC2500, big.data(), 4), EMU_RADIO_QUEUE_FULL);
    EXPECT_EQ(EMU_RadioModule("nrf24l01"), NRF24L01);
    EXPECT_EQ(EMU_RadioModule("MULTIMOD"), -1);
    EMU_RadioSetMode(EMU_RADIO_ECHO);
    EXPECT_EQ(EMU_RadioInject(CYRF6936, big.data(), 4), EMU_RADIO_NO_MODEL);
    EXPECT_EQ(EMU_RadioQueued(CYRF6936), 0u);
}

// The log writes a byte answered with another as sent/answer.
TEST_F(Radio, SpiLogRecordsTheChipsAnswers)
{
    SpiLogCapture log;
    ASSERT_EQ(CYRF_Reset(), 1);
    auto txns = log.Take();
    ASSERT_FALSE(txns.empty());
    const SpiTxn &t = txns.back();  // the presence test's read
    EXPECT_EQ(t.bytes, (Bytes{0x10, 0x00}));
    EXPECT_EQ(t.answers, (Bytes{0x10, 0xA5}));
}

}  // namespace
