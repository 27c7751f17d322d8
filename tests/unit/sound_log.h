// Test fixture for the modules that sound alarms (timers, telemetry,
// battery): a virtual clock, a voice table, a sound file whose tunes can be
// told apart, and logs of the voice messages queued and the tunes loaded,
// each with the time it happened.
#pragma once

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common.h"
#include "emu_clock.h"
#include "extended_audio.h"
#include "music.h"
#include "test_support.h"

struct SoundEvent {
    u32 t;       // ms since the fixture started
    int id;      // voice message number, or tune number
    bool operator==(const SoundEvent &o) const { return t == o.t && id == o.id; }
};

inline std::ostream &operator<<(std::ostream &os, const SoundEvent &e)
{
    return os << "{t=" << e.t << ", id=" << e.id << "}";
}

class SoundFixture : public ::testing::Test {
protected:
    u32 t0 = 0;
    std::string dir;
    std::string old_cwd;
    std::vector<SoundEvent> voice;  // messages queued, in order
    std::vector<SoundEvent> tunes;  // tunes loaded (MUSIC_Play of 0..19)

    // Starts the virtual clock at `start` (near the 2^32 wrap by default,
    // so every deadline comparison must be wrap-safe).
    void start(u32 start_ms = 0xfffe0000u)
    {
        TEST_ResetFirmware();
        AUDIO_ResetState();
        EMU_ClockSetVirtual(1, start_ms);
        CLOCK_Init();
        t0 = CLOCK_getms();
        // A sound file in which tune n is the single note note_map[n + 1].
        char buf[4096];
        dir = TEST_TempDir();
        if (getcwd(buf, sizeof(buf)))
            old_cwd = buf;
        std::string media = dir + "/media";
        mkdir(media.c_str(), 0755);
        FILE *f = fopen((media + "/sound.ini").c_str(), "w");
        ASSERT_NE(f, nullptr);
        for (int n = 0; n < MUSIC_TOTAL; n++)
            fprintf(f, "[%s]\n%s=10\n", music_sections[n], note_map[n + 1].str);
        fclose(f);
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override
    {
        EMU_ClockStop();
        if (!old_cwd.empty())
            (void)chdir(old_cwd.c_str());
    }

    u32 elapsed() const { return CLOCK_getms() - t0; }

    // Voice output on (a DFPlayer module at full volume), with every message
    // of the standard table given `duration` ms (0: no voice files).
    void voice_on(u16 duration)
    {
        Transmitter.audio_player = AUDIO_DF_PLAYER;
        Transmitter.audio_vol = 10;
        for (int i = 0; i < MAX_VOICEMAP_ENTRIES; i++) {
            voice_map[i].id = (u16)i;
            voice_map[i].duration = i < NUM_STANDARD_VOICES ? duration : 0;
        }
        // Key clicks and the length warning never have a voice.
        voice_map[MUSIC_KEY_PRESSING].duration = 0;
        voice_map[MUSIC_MAXLEN].duration = 0;
        voice_map_entries = CUSTOM_ALARM_ID;
    }

    // Call before the code under test: marks the tune state as unplayed.
    void arm() { music.num_notes = 0; music.volume = 0; }

    // Call after the code under test: moves what was queued and loaded into
    // the logs and empties the queue (the test plays nothing itself).
    void collect()
    {
        for (int i = next_audio; i < num_audio; i++)
            voice.push_back({elapsed(), audio_queue[i]});
        num_audio = next_audio = 0;
        // A tune replaced by its voice message is loaded at volume 0.
        if (music.num_notes && music.volume)
            tunes.push_back({elapsed(), music.notes[0].note - 1});
    }

    // Runs `ms` milliseconds; every 100 ms calls `step` between arm() and
    // collect() (the main loop's 100 ms work).
    template <class F> void run(u32 ms, F step)
    {
        for (u32 i = 0; i < ms; i++) {
            EMU_ClockAdvance();
            if (elapsed() % 100 == 0) {
                arm();
                step();
                collect();
            }
        }
    }

    std::vector<int> voice_ids() const
    {
        std::vector<int> v;
        for (auto &e : voice) v.push_back(e.id);
        return v;
    }
    std::vector<u32> tune_times(int id) const
    {
        std::vector<u32> v;
        for (auto &e : tunes)
            if (e.id == id) v.push_back(e.t);
        return v;
    }
    // Times at which message `id` was queued first in a tick's batch.
    std::vector<u32> voice_times(int id) const
    {
        std::vector<u32> v;
        for (size_t i = 0; i < voice.size(); i++)
            if (voice[i].id == id && (i == 0 || voice[i - 1].t != voice[i].t)) v.push_back(voice[i].t);
        return v;
    }
    // The messages queued at time t.
    std::vector<int> voice_at(u32 t) const
    {
        std::vector<int> v;
        for (auto &e : voice)
            if (e.t == t) v.push_back(e.id);
        return v;
    }
};
