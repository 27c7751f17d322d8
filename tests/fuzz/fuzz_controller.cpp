// Fuzz target for the game-controller mapping reader: arbitrary bytes as the
// emulator's controller.ini. Besides what the sanitizers catch, the mapping
// read must stay within its ranges: every handset axis on no controller axis
// or on one that exists, inversions 0 or 1, a dead zone of 0..50 %.
#include <stdint.h>
#include <stdlib.h>

#include "common.h"
#include "fuzz_support.h"
#include "sdl/controller.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::make_work_dir("controller");
    CTRL_SetMessages(NULL);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::FuzzInWorkDir in_work_dir;
    fuzz::write_file("controller.ini", data, size);
    if (CTRL_ReadMapping("controller.ini") < 0)
        abort();  // a regular file is always read
    for (int h = 0; h < NUM_STICK_INPUTS; h++) {
        int a = CTRL_AxisSource(h);
        if (a < -1 || a > 15)  // axis0..axis15 at most
            abort();
        if (CTRL_AxisInverted(h) != 0 && CTRL_AxisInverted(h) != 1)
            abort();
    }
    if (CTRL_DeadZone() < 0 || CTRL_DeadZone() > 5000)
        abort();
    return 0;
}
