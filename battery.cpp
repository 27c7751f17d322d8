// Battery watch.
//
// Two independent states with 200 mV hysteresis: low (below the warning
// level: the voltage is announced every batt_warning_interval seconds) and
// critical (below the critical level: model and settings are saved once and
// the settings flash is write-protected until the voltage recovers).
#include "battery.h"

#include "config/model.h"
#include "config/tx.h"
#include "extended_audio.h"
#include "music.h"

// The range test and the low-battery box live with the pages.
#include "pages/128x64x1/pages.h"

#define BATTERY_HYSTERESIS 200

static u8 warned;
static u32 next_battery_warning;
static u8 warning_pending;  // interval 0: the one warning of this low state is still due

void BATTERY_ResetState(void)
{
    warned = 0;
    next_battery_warning = 0;
    warning_pending = 0;
}

u8 BATTERY_Check(void)
{
    u16 v = (u16)PWR_ReadVoltage();
    u32 now = CLOCK_getms();

    if (v < Transmitter.batt_alarm && !(warned & BATTERY_LOW)) {
        warned |= BATTERY_LOW;
        next_battery_warning = now;  // the first warning is due at once
        warning_pending = 1;
    } else if (v > Transmitter.batt_alarm + BATTERY_HYSTERESIS) {
        warned &= ~BATTERY_LOW;
    }
    if ((warned & BATTERY_LOW) && (warning_pending || Transmitter.batt_warning_interval) &&
        CLOCK_Reached(now, next_battery_warning)) {
        MUSIC_PlayValue(MUSIC_BATT_ALARM, v / 10, VOICE_UNIT_VOLT, 2);
        next_battery_warning = now + Transmitter.batt_warning_interval * 1000u;
        // Interval 0 ("Off"): one warning per entry into the low state.
        if (Transmitter.batt_warning_interval == 0)
            warning_pending = 0;
    }

    if (v < Transmitter.batt_critical && !(warned & BATTERY_CRITICAL)) {
        PAGE_Test();
        CONFIG_SaveModelIfNeeded();
        CONFIG_SaveTxIfNeeded();
        SPI_FlashBlockWriteEnable(0);
        warned |= BATTERY_CRITICAL;
        PAGE_ShowLowBattDialog();
    } else if (v > Transmitter.batt_critical + BATTERY_HYSTERESIS) {
        warned &= ~BATTERY_CRITICAL;
        SPI_FlashBlockWriteEnable(1);
    }
    return warned;
}
