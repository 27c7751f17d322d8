// A7105 driver. Writes go out on the SPI data line; the chip answers reads
// on the same (three-wire) line, read with PROTOSPI_read3wire.
#include "protocol/spi/a7105.h"

#define CS_LO() PROTO_CS_LO(A7105)
#define CS_HI() PROTO_CS_HI(A7105)

void A7105_WriteReg(u8 address, u8 data)
{
    CS_LO();
    PROTOSPI_xfer(address);
    PROTOSPI_xfer(data);
    CS_HI();
}

u8 A7105_ReadReg(u8 address)
{
    CS_LO();
    PROTOSPI_xfer(A7105_READ_BIT | address);
    u8 data = PROTOSPI_read3wire();
    CS_HI();
    return data;
}

void A7105_Strobe(enum A7105_State state)
{
    CS_LO();
    PROTOSPI_xfer(state);
    CS_HI();
}

void A7105_WriteID(u32 id)
{
    CS_LO();
    PROTOSPI_xfer(A7105_06_ID_DATA);
    PROTOSPI_xfer((id >> 24) & 0xFF);
    PROTOSPI_xfer((id >> 16) & 0xFF);
    PROTOSPI_xfer((id >> 8) & 0xFF);
    PROTOSPI_xfer(id & 0xFF);
    CS_HI();
}

void A7105_WriteData(u8 *buf, u8 len, u8 channel)
{
    CS_LO();
    PROTOSPI_xfer(A7105_RST_WRPTR);
    PROTOSPI_xfer(A7105_05_FIFO_DATA);
    for (unsigned i = 0; i < len; i++)
        PROTOSPI_xfer(buf[i]);
    CS_HI();
    A7105_WriteReg(A7105_0F_PLL_I, channel);
    A7105_Strobe(A7105_TX);
}

void A7105_ReadData(u8 *buf, u8 len)
{
    A7105_Strobe(A7105_RST_RDPTR);
    for (unsigned i = 0; i < len; i++)
        buf[i] = A7105_ReadReg(A7105_05_FIFO_DATA);
}

void A7105_SetTxRxMode(enum TXRX_State mode)
{
    // The antenna switch hangs on the two GPIO pins (0x31 low, 0x33 high).
    if (mode == TX_EN) {
        A7105_WriteReg(A7105_0B_GPIO1_PIN1, 0x33);
        A7105_WriteReg(A7105_0C_GPIO2_PIN_II, 0x31);
    } else if (mode == RX_EN) {
        A7105_WriteReg(A7105_0B_GPIO1_PIN1, 0x31);
        A7105_WriteReg(A7105_0C_GPIO2_PIN_II, 0x33);
    } else {
        A7105_WriteReg(A7105_0B_GPIO1_PIN1, 0x33);
        A7105_WriteReg(A7105_0C_GPIO2_PIN_II, 0x33);
    }
}

void A7105_SetPower(int power)
{
    // PA current (PAC) and driver buffer gain (TBG) per model power level.
    static const u8 pac[8] = {0, 0, 0, 0, 1, 2, 3, 3};
    static const u8 tbg[8] = {0, 1, 2, 4, 5, 7, 7, 7};
    u8 p = 0, t = 0;
    if (power >= 0 && power < 8) {
        p = pac[power];
        t = tbg[power];
    }
    A7105_WriteReg(A7105_28_TX_TEST, (p << 3) | t);
}

int A7105_ResetChip(void)
{
    A7105_WriteReg(A7105_00_MODE, 0x00);
    _usleep(1000);
    A7105_SetTxRxMode(TXRX_OFF);
    u8 pll = A7105_ReadReg(A7105_10_PLL_II);
    A7105_Strobe(A7105_STANDBY);
    return pll == 0x9E;
}
