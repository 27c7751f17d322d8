// Buzzer tunes from "media/sound.ini". A section per event lists notes
// (name = duration in ms) and optionally the tune's volume, the device it
// goes to (buzzer, voice module or both) and whether it vibrates. The first
// note is started here; next_note_cb, called by the tone generator when a
// note's time is up, starts each following one.
#include "music.h"

#include <strings.h>

#include "common.h"
#include "config/ini.h"
#include "extended_audio.h"

static const char SOUND_FILE[] = "media/sound.ini";

const struct NoteMap note_map[NUM_NOTES] = {
    {"xx", 0}, {"a", 220}, {"ax", 233}, {"b", 247},
    {"c0", 262}, {"cx0", 277}, {"d0", 294}, {"dx0", 311}, {"e0", 330}, {"f0", 349},
    {"fx0", 370}, {"g0", 392}, {"gx0", 415}, {"a0", 440}, {"ax0", 466}, {"b0", 494},
    {"c1", 523}, {"cx1", 554}, {"d1", 587}, {"dx1", 622}, {"e1", 659}, {"f1", 698},
    {"fx1", 740}, {"g1", 784}, {"gx1", 831}, {"a1", 880}, {"ax1", 932}, {"b1", 988},
    {"c2", 1047}, {"cx2", 1109}, {"d2", 1175}, {"dx2", 1245}, {"e2", 1319}, {"f2", 1397},
    {"fx2", 1480}, {"g2", 1568}, {"gx2", 1661}, {"a2", 1760}, {"ax2", 1865}, {"b2", 1976},
    {"c3", 2093}, {"cx3", 2217}, {"d3", 2349}, {"dx3", 2489}, {"e3", 2637}, {"f3", 2794},
    {"fx3", 2960}, {"g3", 3136}, {"gx3", 3322}, {"a3", 3520}, {"ax3", 3729}, {"b3", 3951},
    {"c4", 4186}, {"cx4", 4435}, {"d4", 4699}, {"dx4", 4978}, {"e4", 5274}, {"f4", 5588},
    {"fx4", 5920}, {"g4", 6272}, {"gx4", 6645}, {"a4", 7040}, {"ax4", 7459}, {"b4", 7902},
};

const char *const music_sections[MUSIC_TOTAL] = {
    "startup", "shutdown", "volume", "alarm1", "alarm2", "alarm3", "alarm4",
    "batt_alarm", "done_binding", "timer_warning", "key_pressing", "saving", "max_len",
    "telem_alarm1", "telem_alarm2", "telem_alarm3", "telem_alarm4", "telem_alarm5",
    "telem_alarm6", "inactivity_alarm",
};

struct MusicState music;

// Requests made from the tick: a single-producer (tick), single-consumer
// (main loop) ring. The tick never runs concurrently with itself and the
// main loop only advances the tail, so plain volatile indices suffice.
enum { PENDING_SLOTS = 8 };
static volatile u16 pending[PENDING_SLOTS];
static volatile u8 pending_head, pending_tail;

// Section being loaded, and whether the note limit was already reported.
static const char *load_section;
static u8 overflow_reported;

void MUSIC_Reset(void)
{
    SOUND_Stop();
    pending_head = 0;
    pending_tail = 0;
    memset(&music, 0, sizeof(music));
}

int MUSIC_NoteIndex(const char *name)
{
    for (int i = 0; i < NUM_NOTES; i++)
        if (strcasecmp(note_map[i].str, name) == 0)
            return i;
    return -1;
}

// Duration in 10 ms units as stored in 8 bits; a note always lasts at least
// one unit, so the tone generator never gets a zero-length note.
static u8 duration_units(long ms)
{
    if (ms < 0)
        ms = 0;
    u8 units = (u8)(ms / 10);
    return units ? units : 1;
}

static int ini_handler(void *user, const char *section, const char *name, const char *value)
{
    (void)user;
    if (strcasecmp(section, load_section) != 0)
        return 1;
    int idx = MUSIC_NoteIndex(name);
    if (idx >= 0) {
        if (music.num_notes >= MAX_MUSIC_NOTES) {
            if (!overflow_reported)
                tfp_printf("Music: %s has more than %d notes, the rest is ignored\n", load_section,
                           MAX_MUSIC_NOTES);
            overflow_reported = 1;
            return 1;
        }
        music.notes[music.num_notes].note = (u8)idx;
        music.notes[music.num_notes].duration = duration_units(strtol(value, NULL, 10));
        music.num_notes++;
        return 1;
    }
    if (strcasecmp(name, "volume") == 0) {
        long v = strtol(value, NULL, 10);
        if (v < 0)
            v = 0;
        if (v > 100)
            v = 100;
        music.volume = (u8)(Transmitter.volume * v / 10);
        return 1;
    }
    if (strcasecmp(name, "device") == 0) {
        if (strcasecmp(value, "all") == 0)
            music.playback_device = AUDDEV_ALL;
        else if (strcasecmp(value, "buzzer") == 0)
            music.playback_device = AUDDEV_BUZZER;
        else if (strcasecmp(value, "voice") == 0)
            music.playback_device = AUDDEV_EXTAUDIO;
        return 1;
    }
    if (strcasecmp(name, "vibrate") == 0) {
        if (strcasecmp(value, "off") == 0)
            music.vibrate = 0;
        return 1;
    }
    return 1;
}

u16 MUSIC_GetSound(u16 music_id)
{
    // The tone generator reads the tune while it plays: stop it before the
    // notes are replaced.
    SOUND_Stop();
    music.num_notes = 0;
    music.next_note = 1;
    music.volume = (u8)(Transmitter.volume * 10);
    if (music_id >= MUSIC_TOTAL) {
        tfp_printf("ERROR: Music %d can not be found in sound.ini", music_id);
        return 1;
    }
    load_section = music_sections[music_id];
    overflow_reported = 0;
    if (CONFIG_IniParse(SOUND_FILE, ini_handler, NULL) == -1) {
        tfp_printf("ERROR: Could not read %s\n", SOUND_FILE);
        return 1;
    }
    return 0;
}

u16 next_note_cb(void)
{
    if (music.next_note >= music.num_notes || music.next_note >= MAX_MUSIC_NOTES)
        return 0;
    const struct MusicNote *n = &music.notes[music.next_note++];
    SOUND_SetFrequency(note_map[n->note % NUM_NOTES].note, music.volume);
    return n->duration * 10;
}

static void start_tune(void)
{
    if (music.num_notes == 0)
        return;
    SOUND_SetFrequency(note_map[music.notes[0].note % NUM_NOTES].note, music.volume);
    SOUND_Start(music.notes[0].duration * 10, next_note_cb, music.vibrate);
}

void MUSIC_PlayPending(void)
{
    while (pending_tail != pending_head) {
        u16 id = pending[pending_tail % PENDING_SLOTS];
        pending_tail = (u8)(pending_tail + 1);
        MUSIC_Play(id);
    }
}

void MUSIC_Play(u16 music_id)
{
    if (CLOCK_InTick()) {
        // A full ring drops the request: a tune is not worth blocking for.
        if ((u8)(pending_head - pending_tail) < PENDING_SLOTS) {
            pending[pending_head % PENDING_SLOTS] = music_id;
            pending_head = (u8)(pending_head + 1);
        }
        return;
    }
    if (music_id > MUSIC_TOTAL) {
        // A voice message number: no tune.
        if (AUDIO_VoiceAvailable())
            AUDIO_AddQueue(music_id);
        return;
    }
    music.playback_device = AUDDEV_UNDEF;
    music.vibrate = 1;
    if (MUSIC_GetSound(music_id))
        return;
    if (music.playback_device != AUDDEV_BUZZER) {
        if (AUDIO_VoiceAvailable() && AUDIO_AddQueue(music_id)) {
            if (music.playback_device == AUDDEV_EXTAUDIO || music.playback_device == AUDDEV_UNDEF) {
                music.volume = 0;
                return;
            }
        }
    }
    start_tune();
}

void MUSIC_Beep(const char *note, u16 duration, u16 interval, u8 count)
{
    if (count == 0)
        return;
    SOUND_Stop();
    music.vibrate = 1;
    music.next_note = 1;
    music.volume = (u8)(Transmitter.volume * 10);
    if (count > MAX_MUSIC_NOTES / 2)
        count = MAX_MUSIC_NOTES / 2;
    int idx = note ? MUSIC_NoteIndex(note) : -1;
    if (idx < 0)
        idx = 0;
    music.num_notes = 0;
    for (int i = 0; i < count; i++) {
        music.notes[music.num_notes].note = (u8)idx;
        music.notes[music.num_notes++].duration = duration_units(duration);
        music.notes[music.num_notes].note = 0;
        music.notes[music.num_notes++].duration = duration_units(interval);
    }
    start_tune();
}

// Spoken numbers. The voice table has words for 0..100 (20 + n), the
// hundreds 100..900 (119 + h), "thousand" and the decimal point, so a
// whole number below a million is said in at most five words: the
// thousands count (itself up to 999: "one hundred fifty thousand"),
// "thousand", the hundreds and the rest. A zero rest adds no "zero" (200 is
// "two hundred"). A whole part of a million or more has no words and is
// said digit by digit. At most VOICE_MAX_DECIMALS decimals are said; any
// further ones are cut off. A number thus takes at most 13 messages (minus,
// digits or words, point, decimals, unit), which leaves room in the queue
// for the alarm in front of it; past VOICE_MAX_WORDS nothing is added.
enum { VOICE_MAX_DECIMALS = 4, VOICE_MAX_WORDS = 16 };

struct SpokenWords {
    u16 w[VOICE_MAX_WORDS];
    int n;
};

static void say(struct SpokenWords *s, u16 msg)
{
    if (s->n < VOICE_MAX_WORDS)
        s->w[s->n++] = msg;
}

// 1..999 as words: the hundreds, then the rest unless it is 0.
static void say_below_thousand(struct SpokenWords *s, u32 v)
{
    if (v > 100) {
        say(s, (u16)(VOICE_HUNDRED_OFFSET + v / 100));
        v %= 100;
    }
    if (v)
        say(s, (u16)(VOICE_NUMBER_OFFSET + v));
}

// A whole number; 0 is "zero".
static void say_whole(struct SpokenWords *s, u32 v)
{
    if (v >= 1000000) {
        char d[10];
        int n = 0;
        for (; v; v /= 10)
            d[n++] = (char)(v % 10);
        while (n)
            say(s, (u16)(VOICE_NUMBER_OFFSET + d[--n]));
        return;
    }
    if (v == 0) {
        say(s, VOICE_NUMBER_OFFSET);
        return;
    }
    if (v >= 1000) {
        say_below_thousand(s, v / 1000);
        say(s, VOICE_THOUSAND);
        v %= 1000;
    }
    if (v)
        say_below_thousand(s, v);
}

void MUSIC_PlayValue(u16 music_id, s32 value, u8 unit, u8 prec)
{
    if (!AUDIO_VoiceAvailable() || !AUDIO_AddQueue(music_id)) {
        if (music_id < MUSIC_TOTAL)
            MUSIC_Play(music_id);
        return;
    }
    struct SpokenWords s;
    s.n = 0;
    if (unit == VOICE_UNIT_TIME) {
        // Hours as a whole number (may be above 100), minutes and seconds
        // below 60 are single words; a zero part is left out.
        if (value >= 3600) {
            say_whole(&s, (u32)value / 3600);
            say(&s, VOICE_HOURS);
            value %= 3600;
        }
        if (value >= 60) {
            say(&s, (u16)(VOICE_NUMBER_OFFSET + value / 60));
            say(&s, VOICE_MINUTES);
            value %= 60;
        }
        if (value > 0) {
            say(&s, (u16)(VOICE_NUMBER_OFFSET + value));
            say(&s, VOICE_SECONDS);
        }
    } else {
        u32 v = (u32)value;
        if (value < 0) {
            say(&s, (u16)((int)VOICE_UNIT_OFFSET + (int)VOICE_UNIT_MINUS));
            v = (u32)0 - v;
        }
        for (; prec > VOICE_MAX_DECIMALS; prec--)
            v /= 10;
        u32 scale = 1;
        for (int i = 0; i < prec; i++)
            scale *= 10;
        say_whole(&s, v / scale);
        if (prec) {
            say(&s, VOICE_DEC_SEPARATOR);
            for (u32 d = scale / 10; d; d /= 10)
                say(&s, (u16)(VOICE_NUMBER_OFFSET + v / d % 10));
        }
        if (unit)
            say(&s, (u16)(VOICE_UNIT_OFFSET + unit));
    }
    for (int i = 0; i < s.n; i++)
        AUDIO_AddQueue(s.w[i]);
}

// A model's own announcement replaces the standard alarm only when it can
// be spoken now; otherwise (no voice table entry, voice off) the standard
// alarm sounds. The model keeps the number either way.
u16 MUSIC_GetTelemetryAlarm(enum Music music_id)
{
    int i = (int)music_id - MUSIC_TELEMALARM1;
    if (i >= 0 && i < NUM_TELEMETRY_ALARMS && Model.voice.telemetry[i].music &&
        AUDIO_CanSpeak(Model.voice.telemetry[i].music))
        return Model.voice.telemetry[i].music;
    return music_id;
}

u16 MUSIC_GetTimerAlarm(enum Music music_id)
{
    int i = (int)music_id - MUSIC_ALARM1;
    if (i >= 0 && i < NUM_MODEL_TIMERS && Model.voice.timer[i].music &&
        AUDIO_CanSpeak(Model.voice.timer[i].music))
        return Model.voice.timer[i].music;
    return music_id;
}
