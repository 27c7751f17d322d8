// Voice output: the table of numbered voice messages (read from
// "media/voice.ini"), the queue of announcements and their playback.
// On the handset the messages go to an MP3 voice module; in the emulator
// each one starts an external MP3 player on the matching file (board
// service, target/common/emu/voice_player.h).
#pragma once

#include "common.h"

// Voice units: message 130 + unit speaks the unit (VOICE_UNIT_MINUS also
// serves as the word "minus").
enum {
    VOICE_UNIT_NONE = 0,
    VOICE_UNIT_MINUS = 1,
    VOICE_UNIT_TEMP = 2,
    VOICE_UNIT_VOLT = 3,
    VOICE_UNIT_RPM = 4,
    VOICE_UNIT_AMPS = 5,
    VOICE_UNIT_ALTITUDE = 6,
    VOICE_UNIT_GFORCE = 7,
    VOICE_UNIT_KMH = 8,
    VOICE_UNIT_MPS = 9,
    VOICE_UNIT_MPH = 10,
    VOICE_UNIT_KNOTS = 11,
    VOICE_UNIT_METERS = 12,
    VOICE_UNIT_CELSIUS = 13,
    VOICE_UNIT_FAHRENHEIT = 14,
    VOICE_UNIT_PERCENT = 15,
    VOICE_UNIT_WATT = 16,
    VOICE_UNIT_DB = 17,
    VOICE_UNIT_SECONDS = 18,
    VOICE_UNIT_MINUTES = 19,
    VOICE_UNIT_HOURS = 20,
    VOICE_UNIT_TIME = 21,
    VOICE_UNIT_TOTAL = 22,
};

// Message numbers of the standard table.
enum {
    VOICE_NUMBER_OFFSET = 20,     // 20 + n speaks n, n = 0..100
    VOICE_HUNDRED_OFFSET = 119,   // 119 + h speaks h hundred, h = 1..9
    VOICE_THOUSAND = 129,
    VOICE_DEC_SEPARATOR = 130,
    VOICE_UNIT_OFFSET = 130,      // 130 + unit
    VOICE_SECONDS = 148,
    VOICE_MINUTES = 149,
    VOICE_HOURS = 150,
    CUSTOM_ALARM_ID = 200,        // first custom message
    MAX_VOICEMAP_ENTRIES = 400,
    NUM_STANDARD_VOICES = 200,
    AUDIO_QUEUE_LENGTH = 20,
    VOICE_LABEL_LEN = 26,         // label buffer, 25 characters + NUL
};

struct VoiceMap {
    u16 id;        // number of its MP3 file
    u16 duration;  // ms; 0 = no such message
    char label[VOICE_LABEL_LEN];
};

extern struct VoiceMap voice_map[MAX_VOICEMAP_ENTRIES];
extern u16 voice_map_entries;

// The queue. The start-up sequence sets audio_queue_time and counts one
// empty slot as played (AUDIO_StartupHoldoff does exactly that).
extern u16 audio_queue[AUDIO_QUEUE_LENGTH];
extern u8 num_audio;
extern u8 next_audio;
extern u32 audio_queue_time;

void AUDIO_Init(void);
void AUDIO_SetVolume(void);
int AUDIO_VoiceAvailable(void);
int AUDIO_AddQueue(u16 music);
// 1 when message `music` would be spoken now: voice output is available
// (as AUDIO_VoiceAvailable, but without its messages or its emptying of
// the queue) and the voice table has the message with a nonzero duration.
int AUDIO_CanSpeak(u16 music);
void AUDIO_CheckQueue(void);
int AUDIO_Play(u16 music);

// Start-up hold-off: the queue waits 1.5 s from now before the first
// message (audio_queue_time = now + 1500, one empty slot counted as played).
void AUDIO_StartupHoldoff(void);
// Power-off wait: services the queue until the queued announcements have
// played or `limit_ms` has passed, whichever comes first.
void AUDIO_WaitQueue(u32 limit_ms);
// Empties the queue and the table (power-on state; used between tests).
void AUDIO_ResetState(void);
