// The power-off path, shared by the main loop and the blocking waits.
#include "power_off.h"

#include "battery.h"
#include "config/model.h"
#include "config/tx.h"
#include "extended_audio.h"
#include "music.h"
#include "pages/128x64x1/pages.h"

// Longest wait for the shutdown announcement (and anything queued before
// it): the exit never hangs on the voice queue.
#define SHUTDOWN_VOICE_LIMIT_MS 10000

void POWER_Off(void)
{
    if (!(BATTERY_Check() & BATTERY_CRITICAL)) {
        PAGE_Test();
        CONFIG_SaveModelIfNeeded();
        CONFIG_SaveTxIfNeeded();
    }
    if (Transmitter.music_shutdown && AUDIO_VoiceAvailable()) {
        MUSIC_Play(MUSIC_SHUTDOWN);
        // The queue is serviced while waiting, so the announcement really
        // starts (the event loop no longer runs) and plays to its end.
        AUDIO_WaitQueue(SHUTDOWN_VOICE_LIMIT_MS);
    }
    PWR_Shutdown();
}
