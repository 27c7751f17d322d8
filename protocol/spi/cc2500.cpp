// CC2500 driver: single and burst register access, command strobes, the
// FIFO, and the PA/LNA control that the module wires to the GDO pins.
#include "protocol/spi/cc2500.h"

#define CS_LO() PROTO_CS_LO(CC2500)
#define CS_HI() PROTO_CS_HI(CC2500)

void CC2500_WriteReg(u8 address, u8 data)
{
    CS_LO();
    PROTOSPI_xfer(address);
    PROTOSPI_xfer(data);
    CS_HI();
}

u8 CC2500_ReadReg(u8 address)
{
    CS_LO();
    PROTOSPI_xfer(CC2500_READ_SINGLE | address);
    u8 data = PROTOSPI_xfer(0);
    CS_HI();
    return data;
}

void CC2500_WriteRegisterMulti(u8 address, const u8 *data, u8 length)
{
    CS_LO();
    PROTOSPI_xfer(CC2500_WRITE_BURST | address);
    for (unsigned i = 0; i < length; i++)
        PROTOSPI_xfer(data[i]);
    CS_HI();
}

void CC2500_ReadRegisterMulti(u8 address, u8 *data, u8 length)
{
    CS_LO();
    PROTOSPI_xfer(CC2500_READ_BURST | address);
    for (unsigned i = 0; i < length; i++)
        data[i] = PROTOSPI_xfer(0);
    CS_HI();
}

void CC2500_Strobe(u8 state)
{
    CS_LO();
    PROTOSPI_xfer(state);
    CS_HI();
}

void CC2500_WriteData(u8 *buf, u8 len)
{
    CC2500_Strobe(CC2500_SFTX);
    CC2500_WriteRegisterMulti(CC2500_3F_TXFIFO, buf, len);
    CC2500_Strobe(CC2500_STX);
}

void CC2500_ReadData(u8 *buf, int len)
{
    if (len < 0)
        len = 0;
    if (len > 0xFF)
        len = 0xFF;
    CC2500_ReadRegisterMulti(CC2500_3F_RXFIFO, buf, (u8)len);
}

void CC2500_SetTxRxMode(enum TXRX_State mode)
{
    // 0x2F drives a GDO pin low, 0x6F high. R0 is the pin wired to the PA
    // enable and R2 the one wired to the LNA, unless the module swaps them.
    enum { PIN_LOW = 0x2F, PIN_HIGH = 0x6F };
    u8 r0 = CC2500_02_IOCFG0, r2 = CC2500_00_IOCFG2;
    if (Transmitter.module_config[CC2500] == CC2500_REVERSE_GD02) {
        r0 = CC2500_00_IOCFG2;
        r2 = CC2500_02_IOCFG0;
    }
    if (mode == TX_EN) {
        CC2500_WriteReg(r2, PIN_LOW);
        CC2500_WriteReg(r0, PIN_HIGH);
    } else if (mode == RX_EN) {
        CC2500_WriteReg(r0, PIN_LOW);
        CC2500_WriteReg(r2, PIN_HIGH);
    } else {
        CC2500_WriteReg(r0, PIN_LOW);
        CC2500_WriteReg(r2, PIN_LOW);
    }
}

void CC2500_SetPower(int power)
{
    static const u8 patable[8] = {0xC6, 0x97, 0x6E, 0x7F, 0xA9, 0xBB, 0xFE, 0xFF};
    if (power < 0)
        power = 0;
    if (power > 7)
        power = 7;
    CC2500_WriteReg(CC2500_3E_PATABLE, patable[power]);
}

int CC2500_ResetChip(void)
{
    CC2500_Strobe(CC2500_SRES);
    _usleep(1000);
    CC2500_SetTxRxMode(TXRX_OFF);
    return CC2500_ReadReg(CC2500_0E_FREQ1) == 0xC4;
}
