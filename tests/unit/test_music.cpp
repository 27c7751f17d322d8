// Tunes from the sound file, checked on the samples the tone generator
// makes (frequency, length and level of each note), beeps, the voice
// routing of tunes and the spoken numbers of MUSIC_PlayValue.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common.h"
#include "emu.h"
#include "emu_clock.h"
#include "extended_audio.h"
#include "mixer.h"
#include "music.h"
#include "sound.h"
#include "test_support.h"

namespace {

struct Note {
    double hz;  // 0: rest
    int ms;
};

class Music : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override
    {
        TEST_ResetFirmware();
        AUDIO_ResetState();
        dir = TEST_TempDir();
        mkdir((dir + "/media").c_str(), 0755);
        FS_SetRoot(dir.c_str());
        ASSERT_EQ(FS_Mount(NULL, NULL), 1);
        SOUND_Init();  // headless board: samples are pulled, no device
    }
    void sound_ini(const std::string &text)
    {
        FILE *fh = fopen("media/sound.ini", "w");
        ASSERT_TRUE(fh);
        fputs(text.c_str(), fh);
        fclose(fh);
    }
    // Every sample of the running tone until it ends (left channel).
    std::vector<float> play_out()
    {
        std::vector<float> out;
        float buf[2 * SOUND_FRAMES_PER_BUFFER];
        int more = SOUND_IsPlaying();
        while (more && out.size() < 60u * SOUND_RATE) {
            more = SOUND_Generate(buf, SOUND_FRAMES_PER_BUFFER);
            for (int i = 0; i < SOUND_FRAMES_PER_BUFFER; i++) {
                EXPECT_EQ(buf[2 * i], buf[2 * i + 1]);
                out.push_back(buf[2 * i]);
            }
        }
        // Trailing silence of the last buffer is not part of the tune.
        while (!out.empty() && out.back() == 0.0f)
            out.pop_back();
        return out;
    }
    // Checks the samples against the expected notes: each note's length to
    // the sample, its pitch from the upward zero crossings, its level.
    void expect_notes(const std::vector<float> &s, const std::vector<Note> &notes, double level)
    {
        size_t pos = 0;
        for (size_t k = 0; k < notes.size(); k++) {
            size_t n = (size_t)notes[k].ms * SOUND_RATE / 1000;
            ASSERT_LE(pos + (notes[k].hz ? n : 0), s.size()) << "note " << k;
            if (notes[k].hz == 0) {
                for (size_t i = pos; i < pos + n && i < s.size(); i++)
                    ASSERT_EQ(s[i], 0.0f) << "rest " << k << " sample " << i - pos;
            } else {
                // Pitch: whole periods between the first and the last
                // upward zero crossing.
                int up = 0;
                size_t first = 0, last = 0;
                float peak = 0;
                for (size_t i = pos + 1; i < pos + n; i++) {
                    if (s[i - 1] < 0 && s[i] >= 0) {
                        if (!up++)
                            first = i;
                        last = i;
                    }
                    peak = fmaxf(peak, fabsf(s[i]));
                }
                ASSERT_GE(up, 2) << "note " << k;
                double hz = (up - 1) * (double)SOUND_RATE / (double)(last - first);
                EXPECT_NEAR(hz, notes[k].hz, notes[k].hz * 0.02) << "note " << k;
                EXPECT_NEAR(peak, level, 0.02) << "note " << k;
            }
            pos += n;
        }
        EXPECT_EQ(pos, s.size()) << "tune length in samples";
    }
};

TEST_F(Music, StartupTunePlaysNotesRestsAndDurations)
{
    sound_ini("[other]\nc1=500\n[startup]\nc1=100\nxx=50\ne1=200\n[shutdown]\nd1=100\n");
    Transmitter.volume = 10;
    MUSIC_Play(MUSIC_STARTUP);
    expect_notes(play_out(), {{523, 100}, {0, 50}, {659, 200}}, 1.0);
}

// A beep mixer runs in the 1 ms tick: the tick only records the request
// (reading the sound file and starting the stream must not happen inside
// it), and the main loop's next pass plays the tune.
TEST_F(Music, BeepMixerInTheTickPlaysFromTheMainLoop)
{
    sound_ini("[saving]\nc1=100\n");
    Transmitter.volume = 10;
    EMU_ClockSetVirtual(1, 0);
    CLOCK_Init();
    MIXER_Init();
    gui.aileron = gui.elevator = gui.throttle = gui.rudder = 5;
    struct Mixer *m = Model.mixers;
    m[0].src = INP_AILERON;  // Ch1 follows the aileron stick
    m[0].dest = 0;
    m[1].src = INP_AILERON;  // and beeps when it has just reached it
    m[1].dest = 0;
    m[1].flags = MUX_BEEP;
    m[1].scalar = 100;
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
    for (int i = 0; i < 150; i++)
        EMU_ClockAdvance();
    MUSIC_PlayPending();
    ASSERT_FALSE(SOUND_IsPlaying());  // the stick has not moved
    gui.aileron = 8;
    for (int i = 0; i < 20; i++)
        EMU_ClockAdvance();
    EXPECT_EQ(Channels[0], 6000);
    EXPECT_FALSE(SOUND_IsPlaying()) << "a tune was started inside the tick";
    MUSIC_PlayPending();
    ASSERT_TRUE(SOUND_IsPlaying());
    expect_notes(play_out(), {{523, 100}}, 1.0);
    MUSIC_PlayPending();
    EXPECT_FALSE(SOUND_IsPlaying()) << "the request was played twice";
    EMU_ClockStop();
}

TEST_F(Music, TuneVolumeScalesTransmitterVolume)
{
    sound_ini("[ALARM1]\nVolume=50\na0=100\n");
    Transmitter.volume = 8;
    MUSIC_Play(MUSIC_ALARM1);
    EXPECT_EQ(music.volume, 40);
    expect_notes(play_out(), {{440, 100}}, 0.40);
}

// A volume beyond the setting range never drives the generator past full
// scale: the tone is clipped, not wrapped or overdriven.
TEST_F(Music, LevelNeverPassesFullScale)
{
    sound_ini("[ALARM1]\na0=100\n");
    Transmitter.volume = 25;
    MUSIC_Play(MUSIC_ALARM1);
    std::vector<float> s = play_out();
    ASSERT_FALSE(s.empty());
    float peak = 0;
    for (float v : s)
        peak = fmaxf(peak, fabsf(v));
    EXPECT_LE(peak, 1.0f);
    EXPECT_NEAR(peak, 1.0f, 0.02);
    SOUND_SetFrequency(440, 1000);
    float buf[2 * SOUND_FRAMES_PER_BUFFER];
    SOUND_Start(100, nullptr, 0);
    SOUND_Generate(buf, SOUND_FRAMES_PER_BUFFER);
    for (float v : buf)
        EXPECT_LE(fabsf(v), 1.0f);
}

TEST_F(Music, DurationsWrapAndNeverDropToZero)
{
    // 2600 ms wraps to 4 units; 5 ms and 0 ms and 2560 ms (wraps to 0)
    // last one unit instead of turning into an endless tone.
    sound_ini("[saving]\na0=2600\nc1=5\ne1=0\ng1=2560\n");
    MUSIC_Play(MUSIC_SAVING);
    expect_notes(play_out(), {{440, 40}, {523, 10}, {659, 10}, {784, 10}}, 1.0);
}

TEST_F(Music, AtMostHundredNotesAreKept)
{
    std::string ini = "[max_len]\n";
    for (int i = 0; i < 120; i++)
        ini += (i < 100 ? "a0=10\n" : "e1=10\n");
    sound_ini(ini);
    MUSIC_Play(MUSIC_MAXLEN);
    EXPECT_EQ(music.num_notes, 100);
    std::vector<float> s = play_out();
    EXPECT_EQ(s.size(), 100u * 441u);
}

TEST_F(Music, MissingFileAndBadNumbersPlayNothing)
{
    MUSIC_Play(MUSIC_STARTUP);  // no sound.ini
    EXPECT_FALSE(SOUND_IsPlaying());
    sound_ini("[startup]\nc1=100\n");
    EXPECT_EQ(MUSIC_GetSound(MUSIC_TOTAL), 1);
    MUSIC_Play(MUSIC_TOTAL);
    MUSIC_Play(25);  // a voice message number without voice output
    EXPECT_FALSE(SOUND_IsPlaying());
    EXPECT_EQ(num_audio, 0);
}

TEST_F(Music, BeepPlaysCountNotesWithRests)
{
    MUSIC_Beep("d2", 100, 100, 3);
    expect_notes(play_out(), {{1175, 100}, {0, 100}, {1175, 100}, {0, 100}, {1175, 100}}, 1.0);
    MUSIC_Beep("d2", 10, 10, 200);  // limited to 50 beeps
    EXPECT_EQ(music.num_notes, 100);
    MUSIC_Beep("nonsense", 100, 0, 1);  // unknown note: a rest
    EXPECT_EQ(music.notes[0].note, 0);
}

TEST_F(Music, NewTuneReplacesTheRunningOne)
{
    sound_ini("[startup]\nc1=1000\n[alarm2]\ne1=100\n");
    MUSIC_Play(MUSIC_STARTUP);
    float buf[2 * 64];
    SOUND_Generate(buf, 64);
    MUSIC_Play(MUSIC_ALARM2);
    expect_notes(play_out(), {{659, 100}}, 1.0);
}

TEST_F(Music, NoteTableFrequencies)
{
    EXPECT_STREQ(note_map[0].str, "xx");
    EXPECT_EQ(note_map[0].note, 0);
    EXPECT_EQ(note_map[MUSIC_NoteIndex("a")].note, 220);
    EXPECT_EQ(note_map[MUSIC_NoteIndex("c0")].note, 262);
    EXPECT_EQ(note_map[MUSIC_NoteIndex("A0")].note, 440);
    EXPECT_EQ(note_map[MUSIC_NoteIndex("b4")].note, 7902);
    for (int i = 1; i < NUM_NOTES; i++)
        EXPECT_EQ(note_map[i].note, (u16)lround(440.0 * pow(2.0, (i - 13) / 12.0))) << i;
}

class MusicVoice : public Music {
protected:
    void SetUp() override
    {
        Music::SetUp();
        Transmitter.audio_player = AUDIO_AUDIOFX;
        Transmitter.audio_vol = 10;
        for (int i = 0; i < NUM_STANDARD_VOICES; i++)
            voice_map[i].duration = 500;
    }
    std::vector<int> queued()
    {
        return std::vector<int>(audio_queue, audio_queue + num_audio);
    }
};

TEST_F(MusicVoice, DeviceKeyRoutesTuneToVoiceBuzzerOrBoth)
{
    struct Case {
        const char *device;
        bool voice;
        bool tones;
    } cases[] = {{"", true, false}, {"device=voice\n", true, false},
                 {"device=all\n", true, true}, {"device=buzzer\n", false, true}};
    for (const Case &c : cases) {
        AUDIO_ResetState();
        for (int i = 0; i < NUM_STANDARD_VOICES; i++)
            voice_map[i].duration = 500;
        SOUND_Stop();
        sound_ini(std::string("[timer_warning]\n") + c.device + "a1=100\n");
        MUSIC_Play(MUSIC_TIMER_WARNING);
        EXPECT_EQ(queued(), c.voice ? std::vector<int>{9} : std::vector<int>{}) << c.device;
        EXPECT_EQ(SOUND_IsPlaying() != 0, c.tones) << c.device;
    }
}

TEST_F(MusicVoice, PlayValueSpeaksNumbers)
{
    struct Case {
        s32 value;
        u8 unit;
        u8 prec;
        std::vector<int> words;
    } cases[] = {
        {3725, VOICE_UNIT_TIME, 0, {9, 21, 150, 22, 149, 25, 148}},
        {2050, 0, 0, {9, 22, 129, 70}},
        {123, VOICE_UNIT_VOLT, 1, {9, 32, 130, 23, 133}},
        {-5, 0, 0, {9, 131, 25}},
        {0, 0, 0, {9, 20}},
        {345, 0, 0, {9, 122, 65}},
    };
    for (const Case &c : cases) {
        AUDIO_ResetState();
        for (int i = 0; i < NUM_STANDARD_VOICES; i++)
            voice_map[i].duration = 500;
        MUSIC_PlayValue(MUSIC_TIMER_WARNING, c.value, c.unit, c.prec);
        EXPECT_EQ(queued(), c.words) << c.value;
    }
}

TEST_F(MusicVoice, PlayValueWithoutVoicePlaysTheTune)
{
    Transmitter.audio_vol = 0;
    sound_ini("[alarm1]\na0=100\n");
    MUSIC_PlayValue(MUSIC_ALARM1, 42, 0, 0);
    EXPECT_EQ(num_audio, 0);
    EXPECT_TRUE(SOUND_IsPlaying());
}

}  // namespace
