// CYRF6936 driver. Every transaction is framed by the module's chip select;
// the bus is full duplex, so a read clocks out a 0 and takes the byte that
// comes back.
#include "protocol/spi/cyrf6936.h"

// Register access, packet transfer and front-end switching for the CYRF6936. Nothing is cached
// here: CYRF_SetPower reads the chip before it writes. CYRF_ResetChip has to run before other
// setup, since it resets the registers. CYRF_SetTxRxMode switches both the chip and the external
// amplifier, whose wiring CYRF_FrontEnd derives from the module's pin setting.
// CYRF_FindBestChannels scans the band and ends in transmit mode.
#define CS_LO() PROTO_CS_LO(CYRF6936)
#define CS_HI() PROTO_CS_HI(CYRF6936)

void CYRF_WriteRegister(u8 address, u8 data)
{
    CS_LO();
    PROTOSPI_xfer(CYRF_WRITE_BIT | address);
    PROTOSPI_xfer(data);
    CS_HI();
}

void CYRF_WriteRegisterMulti(u8 address, const u8 *data, u8 length)
{
    CS_LO();
    PROTOSPI_xfer(CYRF_WRITE_BIT | address);
    for (unsigned i = 0; i < length; i++)
        PROTOSPI_xfer(data[i]);
    CS_HI();
}

void CYRF_ReadRegisterMulti(u8 address, u8 *data, u8 length)
{
    CS_LO();
    PROTOSPI_xfer(address);
    for (unsigned i = 0; i < length; i++)
        data[i] = PROTOSPI_xfer(0);
    CS_HI();
}

u8 CYRF_ReadRegister(u8 address)
{
    CS_LO();
    PROTOSPI_xfer(address);
    u8 data = PROTOSPI_xfer(0);
    CS_HI();
    return data;
}

// A port of 0xFFFFFFFF means the pin field holds a board code from bit 8 up instead of a real pin:
// 0x0100 gives 1, so AWA24S. A real port or an unlisted code falls back to DEVO.
enum CYRF_FrontEnd CYRF_FrontEnd(void)
{
    const struct mcu_pin *pin = &Transmitter.module_enable[CYRF6936];
    if (pin->port != 0xFFFFFFFF)
        return CYRF6936_DEVO;
    switch (pin->pin >> 8) {
    case 1: return CYRF6936_AWA24S;
    case 2: return CYRF6936_BUYCHINA;
    default: return CYRF6936_DEVO;
    }
}

int CYRF_ResetChip(void)
{
    CYRF_WriteRegister(CYRF_1D_MODE_OVERRIDE, 0x01);
    _usleep(200);
    CYRF_WriteRegister(CYRF_0C_XTAL_CTRL, 0xC0);
    CYRF_WriteRegister(CYRF_0D_IO_CFG, 0x04);
    CYRF_SetTxRxMode(TXRX_OFF);
    // 0xA5 is the reset value of this register and nothing above writes it, so a chip that does
    // not answer gives 0.
    return CYRF_ReadRegister(CYRF_10_FRAMING_CFG) == 0xA5;
}

void CYRF_GetMfgData(u8 *data)
{
    if (Transmitter.txid) {
        MCU_SerialNumber(data, 6);
        return;
    }
    // Fuse bank read: enable, read the six bytes, disable.
    CYRF_WriteRegister(CYRF_25_MFG_ID, 0xFF);
    CYRF_ReadRegisterMulti(CYRF_25_MFG_ID, data, 6);
    CYRF_WriteRegister(CYRF_25_MFG_ID, 0x00);
}

void CYRF_SetTxRxMode(enum TXRX_State mode)
{
    static const u8 xact[3] = {0x24, 0x28, 0x2C};  // off, TX, RX (with FRC_END)
    // The mode is the table index, so the enum has to run off, TX, RX; a value above RX_EN counts
    // as off.
    CYRF_WriteRegister(CYRF_0F_XACT_CFG, xact[mode <= RX_EN ? mode : TXRX_OFF]);
    switch (CYRF_FrontEnd()) {
    case CYRF6936_AWA24S:
        CYRF_WriteRegister(CYRF_0D_IO_CFG, mode == TX_EN ? 0x40 : 0x00);
        if (mode == TX_EN)
            SPI_ConfigSwitch(0x8F, 0x8E);
        else
            SPI_ConfigSwitch(0x0F, 0x0E);
        break;
    case CYRF6936_BUYCHINA:
        CYRF_WriteRegister(CYRF_0E_GPIO_CTRL, mode == TX_EN ? 0x20 : mode == RX_EN ? 0x80 : 0x00);
        break;
    case CYRF6936_DEVO:
    default:
        CYRF_WriteRegister(CYRF_0E_GPIO_CTRL, mode == TX_EN ? 0x80 : mode == RX_EN ? 0x20 : 0x00);
        break;
    }
}

void CYRF_ConfigRFChannel(u8 ch)
{
    CYRF_WriteRegister(CYRF_00_RF_CHANNEL, ch);
}

void CYRF_SetPower(u8 power)
{
    // Only the low three bits are power; the others are read back and kept, so 0x2D with power 7
    // becomes 0x2F.
    u8 val = CYRF_ReadRegister(CYRF_03_TX_CFG) & 0xF8;
    CYRF_WriteRegister(CYRF_03_TX_CFG, val | (power & 0x07));
}

void CYRF_ConfigCRCSeed(u16 crc)
{
    CYRF_WriteRegister(CYRF_15_CRC_SEED_LSB, crc & 0xFF);
    CYRF_WriteRegister(CYRF_16_CRC_SEED_MSB, crc >> 8);
}

void CYRF_ConfigSOPCode(const u8 *sopcodes)
{
    CYRF_WriteRegisterMulti(CYRF_22_SOP_CODE, sopcodes, 8);
}

void CYRF_ConfigDataCode(const u8 *datacodes, u8 len)
{
    CYRF_WriteRegisterMulti(CYRF_23_DATA_CODE, datacodes, len);
}

void CYRF_WritePreamble(u32 preamble)
{
    // The low byte goes first, and bits 31..24 are dropped.
    CS_LO();
    PROTOSPI_xfer(CYRF_WRITE_BIT | CYRF_24_PREAMBLE);
    PROTOSPI_xfer(preamble & 0xFF);
    PROTOSPI_xfer((preamble >> 8) & 0xFF);
    PROTOSPI_xfer((preamble >> 16) & 0xFF);
    CS_HI();
}

void CYRF_WriteDataPacketLen(const u8 *buf, u8 len)
{
    // The clear must come before the load, or it would wipe the fresh bytes; TX_GO comes last.
    CYRF_WriteRegister(CYRF_01_TX_LENGTH, len);
    CYRF_WriteRegister(CYRF_02_TX_CTRL, 0x40);  // clear the TX buffer
    CYRF_WriteRegisterMulti(CYRF_20_TX_BUFFER, buf, len);
    CYRF_WriteRegister(CYRF_02_TX_CTRL, 0x80);  // TX_GO
}

void CYRF_WriteDataPacket(const u8 *buf)
{
    CYRF_WriteDataPacketLen(buf, 16);
}

void CYRF_ReadDataPacketLen(u8 *buf, u8 length)
{
    CYRF_ReadRegisterMulti(CYRF_21_RX_BUFFER, buf, length);
}

// Picks len channels from min to max - 1. It blocks for at least 22.6 ms (1000 us plus 80 x 270
// us) and leaves channel 79 and a zero CRC seed set, so the caller must set both again.
void CYRF_FindBestChannels(u8 *channels, u8 len, u8 minspace, u8 min, u8 max)
{
    enum { NUM_FREQ = 80, FREQ_OFFSET = 4 };
    u8 rssi[NUM_FREQ];

    if (min < FREQ_OFFSET)
        min = FREQ_OFFSET;
    if (max > NUM_FREQ)
        max = NUM_FREQ;
    if (min >= max)  // empty range: keep the choice inside the level table
        min = max ? max - 1 : 0;

    memset(channels, 0, len);
    CYRF_ConfigCRCSeed(0x0000);
    CYRF_SetTxRxMode(RX_EN);
    _usleep(1000);
    // Level of every channel: start a receive if none runs, sample RSSI.
    for (int i = 0; i < NUM_FREQ; i++) {
        CYRF_ConfigRFChannel(i);
        _usleep(270);
        if (!(CYRF_ReadRegister(CYRF_05_RX_CTRL) & 0x80)) {
            CYRF_WriteRegister(CYRF_05_RX_CTRL, 0x80);  // RX_GO
            _usleep(10);
            CYRF_ReadRegister(CYRF_13_RSSI);  // the first sample is stale
            _usleep(15);
        }
        // Five bits give 0..31, always below the 0xFF that marks a blocked channel.
        rssi[i] = CYRF_ReadRegister(CYRF_13_RSSI) & 0x1F;
    }
    // Each slot takes the quietest channel left (ties keep the lower one) and
    // blocks its neighbourhood for the following slots.
    for (unsigned k = 0; k < len; k++) {
        // If the whole range is blocked, no level beats 0xFF and min is taken again, so a long
        // list can hold duplicates.
        unsigned best = min;
        for (unsigned j = min; j < max; j++) {
            if (rssi[j] < rssi[best])
                best = j;
        }
        channels[k] = (u8)best;
        // The span is half open: best 40 with minspace 4 blocks 36..43, and 44 stays free.
        for (int j = (int)best - minspace; j < (int)best + minspace; j++) {
            if (j >= 0 && j < NUM_FREQ)
                rssi[j] = 0xFF;
        }
    }
    CYRF_SetTxRxMode(TX_EN);
}
