// Cost of one LCD_DrawLine into the emulated panel: a line across the
// panel, and lines whose far end point lies off the panel (a graph point
// gone off scale, a negative coordinate wrapped to a large u16). A line
// off the panel should cost no more than the part of it that is shown.
#include <benchmark/benchmark.h>

#include "common.h"
#include "emu.h"
#include "screen/128x64x1/lcd.h"

namespace {

void BM_DrawLineAcrossThePanel(benchmark::State &state)
{
    LCD_Clear(0);
    for (auto _ : state)
        LCD_DrawLine(0, 0, LCD_WIDTH - 1, LCD_HEIGHT - 1, 1);
}
BENCHMARK(BM_DrawLineAcrossThePanel);

void BM_DrawLineFarEndOffThePanel(benchmark::State &state)
{
    LCD_Clear(0);
    for (auto _ : state)
        LCD_DrawLine(10, 10, 65000, 30, 1);
}
BENCHMARK(BM_DrawLineFarEndOffThePanel);

void BM_DrawLineSteepFarBelow(benchmark::State &state)
{
    LCD_Clear(0);
    for (auto _ : state)
        LCD_DrawLine(3, 0, 40, 65535, 1);
}
BENCHMARK(BM_DrawLineSteepFarBelow);

}  // namespace

BENCHMARK_MAIN();
