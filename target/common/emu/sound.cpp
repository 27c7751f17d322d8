// The buzzer's tone generator (see sound.h) and the SOUND_* services.
//
// The board's audio device is opened on a thread of its own while the
// firmware starts (finding out that there is no device can take the audio
// library tens of milliseconds); the first tone, and the end of the
// process, wait for it to be done.
#include "sound.h"

#include <math.h>
#include <pthread.h>
#include <signal.h>

#include "common.h"
#include "emu.h"
#include "music.h"

struct SoundData paData;

// Set while the generator runs, so that a tune's callback changing the
// frequency is told apart from the main thread starting a new tone.
static thread_local int in_generator;
static u32 pump_ms;
static u32 pump_frac;  // frames owed as a remainder of SOUND_RATE / 1000

// The device being opened: the thread, and what the board's open said.
static pthread_t open_thread;
static int opening;
static volatile int open_result;

static void *open_device(void *)
{
    open_result = emu_board->sound_open();
    return NULL;
}

// The board's answer: with no device sound is off, but a recording can
// still be made in real time.
static void take_answer(int device_open)
{
    if (device_open)
        return;
    if (emu_options.wav)
        paData.pumped = 1;
    else
        paData.enable = 0;
}

// Waits for the device to be open and takes the board's answer.
static void device_ready(void)
{
    if (!opening)
        return;
    pthread_join(open_thread, NULL);
    opening = 0;
    take_answer(open_result);
}

void SOUND_WaitDevice(void) { device_ready(); }

void SOUND_Reset(void)
{
    device_ready();
    SOUND_Stop();
    memset(&paData, 0, sizeof(paData));
}

void SOUND_Init(void)
{
    device_ready();
    memset(&paData, 0, sizeof(paData));
    if (emu_board && emu_board->sound_open) {
        // On for now; the device's answer is taken at the first tone. The
        // thread takes no signal: the tick and the terminating signals
        // belong to the main thread.
        paData.enable = 1;
        sigset_t all, old;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &old);
        opening = pthread_create(&open_thread, NULL, open_device, NULL) == 0;
        pthread_sigmask(SIG_SETMASK, &old, NULL);
        if (!opening)
            take_answer(emu_board->sound_open());  // no thread: open it here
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
    device_ready();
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
