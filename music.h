// Buzzer tunes: each event names a section of "media/sound.ini" whose lines
// list notes and their durations; the notes are played one after the other
// by the tone generator of the board (SOUND_*), or announced through the
// voice module.
#pragma once

#include "common.h"

enum Music {
    MUSIC_STARTUP = 0,
    MUSIC_SHUTDOWN,
    MUSIC_VOLUME,
    MUSIC_ALARM1,
    MUSIC_ALARM2,
    MUSIC_ALARM3,
    MUSIC_ALARM4,
    MUSIC_BATT_ALARM,
    MUSIC_DONE_BINDING,
    MUSIC_TIMER_WARNING,
    MUSIC_KEY_PRESSING,
    MUSIC_SAVING,
    MUSIC_MAXLEN,
    MUSIC_TELEMALARM1,
    MUSIC_TELEMALARM2,
    MUSIC_TELEMALARM3,
    MUSIC_TELEMALARM4,
    MUSIC_TELEMALARM5,
    MUSIC_TELEMALARM6,
    MUSIC_INACTIVITY_ALARM,
    MUSIC_TOTAL,  // 20
};

enum AudioDevices {
    AUDDEV_UNDEF = 0,
    AUDDEV_ALL = 1,
    AUDDEV_BUZZER = 2,
    AUDDEV_EXTAUDIO = 3,
};

struct NoteMap {
    char str[4];
    u16 note;  // frequency in Hz, 0 = rest
};

enum { NUM_NOTES = 64, MAX_MUSIC_NOTES = 100 };
extern const struct NoteMap note_map[NUM_NOTES];
// Section names of "media/sound.ini", indexed by enum Music.
extern const char *const music_sections[MUSIC_TOTAL];

struct MusicNote {
    u8 note;      // index into note_map
    u8 duration;  // units of 10 ms
};

// The tune being played (one, shared with the tone generator's callback).
struct MusicState {
    struct MusicNote notes[MAX_MUSIC_NOTES];
    u8 num_notes;
    u8 next_note;
    u8 volume;            // 0..100 percent of full amplitude
    u8 playback_device;   // enum AudioDevices
    u8 vibrate;
};
extern struct MusicState music;

// Loads tune `music_id` from the sound file; 0 on success, 1 on failure.
u16 MUSIC_GetSound(u16 music_id);
// Plays a tune or queues a voice message. Called from the 1 ms tick (the
// mixer's beep and voice mixers), the request is only recorded, and the
// main loop plays it with MUSIC_PlayPending: reading the sound file and
// starting the audio stream may allocate and block, which the tick must
// never do.
void MUSIC_Play(u16 music_id);
// Plays the requests the tick recorded, in order (called every main-loop pass).
void MUSIC_PlayPending(void);
void MUSIC_Beep(const char *note, u16 duration, u16 interval, u8 count);
void MUSIC_PlayValue(u16 music_id, s32 value, u8 unit, u8 prec);
u16 MUSIC_GetTelemetryAlarm(enum Music music_id);
u16 MUSIC_GetTimerAlarm(enum Music music_id);
// Starts the next note of the tune; its duration in ms, 0 at the end.
u16 next_note_cb(void);
// Index of a note name in note_map (case-insensitive), -1 if unknown.
int MUSIC_NoteIndex(const char *name);
void MUSIC_Reset(void);

// Tone generator of the board.
void SOUND_SetFrequency(unsigned int freq, unsigned int volume);
void SOUND_Start(unsigned int msec, u16 (*next_note_cb)(void), u8 vibrate);
void SOUND_StartWithoutVibrating(unsigned int msec, u16 (*next_note_cb)(void));
void SOUND_Stop(void);
