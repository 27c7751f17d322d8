// Backlight dimmer: only button presses count as activity.
#include "autodimmer.h"

// Update dims the backlight once the timer has run out since the last press, and Check restores
// it; the shared state lets each write the brightness only on a change.
static u32 last_time;
static enum AutoDimmerState auto_dimmer_state;

void AUTODIMMER_Init(void)
{
    last_time = CLOCK_getms();
    auto_dimmer_state = AUTODIMMER_STOP;
}

enum AutoDimmerState AUTODIMMER_State(void) { return auto_dimmer_state; }

void AUTODIMMER_Check(void)
{
    last_time = CLOCK_getms();
    if (Transmitter.auto_dimmer.timer != 0 &&
        Transmitter.backlight > Transmitter.auto_dimmer.backlight_dim_value &&
        auto_dimmer_state == AUTODIMMER_START) {
        BACKLIGHT_Brightness(Transmitter.backlight);
        auto_dimmer_state = AUTODIMMER_STOP;
    }
}

void AUTODIMMER_Update(void)
{
    // Without the second test, dimming could raise a backlight already set below the dim value.
    if (Transmitter.auto_dimmer.timer == 0 ||
        Transmitter.backlight <= Transmitter.auto_dimmer.backlight_dim_value ||
        auto_dimmer_state == AUTODIMMER_START)
        return;
    u32 now = CLOCK_getms();
    // The unsigned difference survives a wrap of the clock: from 0xFFFFFFF0 to 0x10 is 32 ms.
    if (now - last_time >= Transmitter.auto_dimmer.timer) {
        last_time = now;
        BACKLIGHT_Brightness(Transmitter.auto_dimmer.backlight_dim_value);
        auto_dimmer_state = AUTODIMMER_START;
    }
}
