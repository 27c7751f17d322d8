// The RF modules' SPI bus. No chip is attached: every byte clocked out is
// clocked straight back in, so a register read returns what the driver sent
// in the same transfer. With --spi-log every transfer and every chip-select
// change is written to a text file, one line each:
//   <ms> CS <module> LOW|HIGH     chip select of a module goes low / high
//   <ms> XFER <hex>               one byte exchanged (sent = received)
//   <ms> READ3 <hex>              one byte read on the A7105 data line
//   <ms> SWITCH <hex> <hex>       multi-module switch setting
// <ms> is CLOCK_getms() (virtual time on the headless board, so the log is
// repeatable); <module> is CYRF6936, A7105, CC2500, NRF24L01 or MULTIMOD.
#include <stdio.h>
#include <unistd.h>

#include "common.h"
#include "emu.h"

static FILE *spi_log;

static const char *const module_names[TX_MODULE_COUNT] = {
    "CYRF6936", "A7105", "CC2500", "NRF24L01", "MULTIMOD",
};

int SPI_LogOpen(const char *file)
{
    SPI_LogClose();
    spi_log = fopen(file, "w");
    return spi_log != NULL;
}

void SPI_LogClose(void)
{
    if (spi_log)
        fclose(spi_log);
    spi_log = NULL;
}

void SPI_ChipSelect(int module, int selected)
{
    if (!spi_log)
        return;
    const char *name = (module >= 0 && module < TX_MODULE_COUNT) ? module_names[module] : "?";
    fprintf(spi_log, "%u CS %s %s\n", (unsigned)CLOCK_getms(), name, selected ? "LOW" : "HIGH");
}

void SPI_ProtoInit(void) {}

u8 PROTOSPI_xfer(u8 byte)
{
    if (spi_log)
        fprintf(spi_log, "%u XFER %02x\n", (unsigned)CLOCK_getms(), byte);
    return byte;
}

u8 PROTOSPI_read3wire(void)
{
    if (spi_log)
        fprintf(spi_log, "%u READ3 00\n", (unsigned)CLOCK_getms());
    return 0;
}

int SPI_ConfigSwitch(unsigned int csn_high, unsigned int csn_low)
{
    if (spi_log)
        fprintf(spi_log, "%u SWITCH %02x %02x\n", (unsigned)CLOCK_getms(), csn_high, csn_low);
    return 1;
}

int SPI_ProtoGetPinConfig(int module, int state)
{
    (void)module;
    (void)state;
    return 0;
}

void SPI_AVRProgramInit(void) {}

void _usleep(u32 usec)
{
    usleep(usec);
}

// Chip resets: on the emulated bus every chip answers a reset as done.
int CYRF_Reset(void) { return 1; }
int A7105_Reset(void) { return 1; }
int CC2500_Reset(void) { return 1; }
