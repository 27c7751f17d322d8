// The buzzer's tone generator, shared by both boards: one period of a sine
// wave at the note's frequency, repeated for the note's duration; when a
// note runs out the tune's callback supplies the next one. PortAudio's
// callback (window board) and the virtual-time pump (headless board, or a
// window without an audio device but with --wav) both pull samples from
// SOUND_Generate.
#pragma once

#include "common.h"

enum { SOUND_RATE = 44100, SOUND_TABLE_MAX = 250, SOUND_FRAMES_PER_BUFFER = 64 };

struct SoundData {
    float sine[SOUND_TABLE_MAX];  // one period of the current tone
    u32 table_size;               // samples in one period
    u32 phase;                    // next sample
    u32 duration;                 // samples left in the current note
    u16 (*next_note_cb)(void);
    u8 enable;                    // sound available
    u8 active;                    // a tone is playing
    u8 pumped;                    // samples are pulled by SOUND_Pump, not a device
};
extern struct SoundData paData;

// Fills `frames` interleaved stereo frames. Returns 1 while the tone goes
// on, 0 once it has completed (the rest of the buffer is silence). Frames
// produced while a tone plays are also appended to the WAV recording.
int SOUND_Generate(float *out, unsigned long frames);
// Pumped playback: produces the samples of the time up to `now_ms`
// (virtual or real milliseconds) since the previous call.
void SOUND_Pump(u32 now_ms);
int SOUND_IsPlaying(void);
void SOUND_Reset(void);
// Waits until the board's audio device, opened in the background by
// SOUND_Init, is open (or known to be missing).
void SOUND_WaitDevice(void);

// WAV recording of everything the buzzer plays (44.1 kHz, 16-bit, mono).
int WAV_Open(const char *file);
void WAV_Append(const float *stereo, unsigned long frames);
// Ends the recording; 0 (errno set) when any part of it could not be written.
int WAV_Close(void);
