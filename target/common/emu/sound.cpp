// The buzzer's tone generator (see sound.h) and the SOUND_* services.
#include "sound.h"

#include <math.h>

#include "common.h"
#include "emu.h"
#include "music.h"

struct SoundData paData;

// Set while the generator runs, so that a tune's callback changing the
// frequency is told apart from the main thread starting a new tone.
static thread_local int in_generator;
static u32 pump_ms;
static u32 pump_frac;  // frames owed as a remainder of SOUND_RATE / 1000

void SOUND_Reset(void)
{
    SOUND_Stop();
    memset(&paData, 0, sizeof(paData));
}

void SOUND_Init(void)
{
    memset(&paData, 0, sizeof(paData));
    if (emu_board && emu_board->sound_open) {
        if (emu_board->sound_open()) {
            paData.enable = 1;
            return;
        }
        // No audio device: a recording can still be made in real time.
        if (emu_options.wav) {
            paData.enable = 1;
            paData.pumped = 1;
        }
        return;
    }
    // Headless: samples are made as virtual time passes.
    paData.enable = 1;
    paData.pumped = 1;
}

void SOUND_SetFrequency(unsigned int freq, unsigned int volume)
{
    // The main thread replacing the tone table while a tone plays: stop the
    // stream first so that the generator never reads a half-written table.
    if (!in_generator && paData.active)
        SOUND_Stop();
    if (freq == 0) {
        paData.table_size = SOUND_TABLE_MAX;
        for (int i = 0; i < SOUND_TABLE_MAX; i++)
            paData.sine[i] = 0;
        return;
    }
    u32 size = SOUND_RATE / freq;
    // Below 177 Hz one period would not fit the table: play the lowest
    // pitch the table holds instead of writing past it.
    if (size > SOUND_TABLE_MAX)
        size = SOUND_TABLE_MAX;
    if (size == 0)
        size = 1;
    paData.table_size = size;
    // Full scale is volume 100; anything above would leave the sample range.
    if (volume > 100)
        volume = 100;
    for (u32 i = 0; i < size; i++)
        paData.sine[i] = (float)(sin(2.0 * M_PI * i / size) * volume / 100.0);
}

void SOUND_Start(unsigned int msec, u16 (*next_note_cb)(void), u8 vibrate)
{
    (void)vibrate;  // no vibration motor on the emulated board
    if (!paData.enable)
        return;
    SOUND_Stop();
    paData.duration = (u32)((u64)msec * SOUND_RATE / 1000);
    paData.next_note_cb = next_note_cb;
    paData.phase = 0;
    if (paData.table_size == 0)
        SOUND_SetFrequency(0, 0);
    if (paData.duration == 0)
        return;
    paData.active = 1;
    if (paData.pumped) {
        pump_ms = CLOCK_getms();
        pump_frac = 0;
        return;
    }
    if (!emu_board || !emu_board->sound_start || !emu_board->sound_start()) {
        tfp_printf("Sound Failed.  Disabling\n");
        paData.active = 0;
        paData.enable = 0;
        if (emu_board && emu_board->sound_close)
            emu_board->sound_close();
    }
}

void SOUND_StartWithoutVibrating(unsigned int msec, u16 (*next_note_cb)(void))
{
    SOUND_Start(msec, next_note_cb, 0);
}

void SOUND_Stop(void)
{
    if (!paData.pumped && emu_board && emu_board->sound_stop)
        emu_board->sound_stop();
    paData.active = 0;
}

int SOUND_IsPlaying(void)
{
    return paData.active;
}

int SOUND_Generate(float *out, unsigned long frames)
{
    in_generator = 1;
    unsigned long i = 0;
    for (; i < frames && paData.active; i++) {
        float s = paData.sine[paData.phase < SOUND_TABLE_MAX ? paData.phase : 0];
        s = s > 1.0f ? 1.0f : s < -1.0f ? -1.0f : s;  // never past full scale
        out[2 * i] = out[2 * i + 1] = s;
        paData.phase++;
        if (paData.duration <= 1) {
            paData.duration = 0;
            u16 ms = paData.next_note_cb ? paData.next_note_cb() : 0;
            if (ms == 0) {
                paData.active = 0;
            } else {
                paData.duration = (u32)((u64)ms * SOUND_RATE / 1000);
                paData.phase = 0;
                if (paData.duration == 0)
                    paData.duration = 1;
            }
        } else {
            paData.duration--;
        }
        if (paData.phase >= paData.table_size)
            paData.phase -= paData.table_size;
    }
    unsigned long made = paData.active ? frames : i;
    WAV_Append(out, made);
    for (; i < frames; i++)
        out[2 * i] = out[2 * i + 1] = 0;
    in_generator = 0;
    return paData.active;
}

void SOUND_Pump(u32 now_ms)
{
    if (!paData.pumped || !paData.active) {
        pump_ms = now_ms;
        return;
    }
    float buf[2 * 512];
    while (paData.active && pump_ms != now_ms) {
        u32 steps = now_ms - pump_ms;
        if (steps > 10)
            steps = 10;
        pump_ms += steps;
        u32 total = pump_frac + steps * SOUND_RATE;
        u32 frames = total / 1000;
        pump_frac = total % 1000;
        SOUND_Generate(buf, frames);
    }
}
