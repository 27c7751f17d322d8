// Program entry: board initialisation, the start-up sequence and the main
// loop.
#include "common.h"
#include "emu.h"
#include "emu_clock.h"

void Init(void)
{
    PWR_Init();
    CLOCK_Init();
    UART_Initialize();
    tfp_printf("Start\n");
}

int main(int argc, char **argv)
{
    EMU_Setup(argc, argv);
    Init();
    EMU_ClockStop();
    return 0;
}
