// Voice output: the voice.ini reader (and the shipped table and pack), the
// availability rule, the queue's limits, order, spacing and start-up
// hold-off on the virtual clock, and the external player through a
// stand-in script that records its arguments: argument vector, volume
// scale, missing player / file / output, stuck players, the power-off wait.
#include "sound_log.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "config/voice.h"
#include "protocol/interface.h"
#include "voice_player.h"

namespace {

std::string read_file(const std::string &path)
{
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void write_file(const std::string &path, const std::string &text)
{
    std::ofstream f(path);
    f << text;
}

class VoiceTest : public SoundFixture {
protected:
    std::string console;   // console output file
    std::string record;    // the stand-in player's record
    std::string mp3dir;
    int console_fd = -1;

    void SetUp() override
    {
        start();
        console = dir + "/console.txt";
        console_fd = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        tfp_set_console_fd(console_fd);
        record = dir + "/record.txt";
        mp3dir = dir + "/mp3";
        mkdir(mp3dir.c_str(), 0755);
        // The stand-in player: one line per start with its arguments.
        std::string player = dir + "/player.sh";
        write_file(player, "#!/bin/sh\necho \"$*\" >> '" + record + "'\n");
        chmod(player.c_str(), 0755);
        setenv("RUZU7Z_MP3_PLAYER", player.c_str(), 1);
        setenv("RUZU7Z_MP3_OUTPUT", "dummy", 1);
        setenv("RUZU7Z_MP3_DIR", mp3dir.c_str(), 1);
        VOICE_PlayerReset();
        voice_on(300);
        for (int id : {0, 1, 7, 9, 21, 22, 25, 148, 149, 150, 205})
            write_file(mp3dir + "/" + std::to_string(10000 + id).substr(1) + "-msg.mp3", "x");
    }
    void TearDown() override
    {
        wait_players();
        tfp_set_console_fd(1);
        if (console_fd >= 0)
            close(console_fd);
        SoundFixture::TearDown();
    }
    std::string console_text() { return read_file(console); }
    std::vector<std::string> record_lines()
    {
        std::vector<std::string> v;
        std::istringstream in(read_file(record));
        for (std::string l; std::getline(in, l);) v.push_back(l);
        return v;
    }
    // Waits (real time, bounded) until every started player was reaped.
    void wait_players()
    {
        for (int i = 0; i < 500 && VOICE_PlayerRunning(); i++) {
            VOICE_PlayerService(CLOCK_getms());
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Runs the queue service every 100 ms for `ms`; returns the times at
    // which a message started. Virtual time runs far faster than a player
    // process starts, so with `await_record` each start waits (real time,
    // bounded) for the stand-in's record line before time goes on; else a
    // player could reach its time limit and be killed before it wrote.
    std::vector<u32> service(u32 ms, bool await_record = false)
    {
        std::vector<u32> starts;
        for (u32 i = 0; i < ms; i++) {
            EMU_ClockAdvance();
            if (elapsed() % 100 == 0) {
                u8 before = next_audio;
                size_t recorded = await_record ? record_lines().size() : 0;
                AUDIO_CheckQueue();
                if (next_audio > before) {
                    starts.push_back(elapsed());
                    for (int k = 0; await_record && k < 500 && record_lines().size() <= recorded; k++)
                        std::this_thread::sleep_for(std::chrono::milliseconds(4));
                }
            }
        }
        return starts;
    }
    std::string arg_line(int id, int scale)
    {
        return "-o dummy -q -f " + std::to_string(scale) + " " + mp3dir + "/" +
               std::to_string(10000 + id).substr(1) + "-msg.mp3";
    }
};

// ---- voice.ini ---------------------------------------------------------------

class VoiceIni : public VoiceTest {
protected:
    void parse(const std::string &text)
    {
        write_file(dir + "/media/voice.ini", text);
        Transmitter.audio_player = AUDIO_DF_PLAYER;
        CONFIG_VoiceParse();
    }
};

TEST_F(VoiceIni, GlobalAndCustomEntries)
{
    parse("[global]\n7=Timer warning,1200\n20=zero , 450\n"
          "[custom]\n305=Gear up,900\n17=A label longer than twenty-five,100\n");
    EXPECT_EQ(Transmitter.audio_player, AUDIO_DF_PLAYER);
    EXPECT_EQ(voice_map[7].id, 7);
    EXPECT_EQ(voice_map[7].duration, 1200);
    EXPECT_STREQ(voice_map[7].label, "Timer warning");
    EXPECT_EQ(voice_map[20].duration, 450);
    EXPECT_EQ(voice_map[8].duration, 0);
    EXPECT_EQ(voice_map_entries, 202);
    EXPECT_EQ(voice_map[200].id, 305);
    EXPECT_EQ(voice_map[200].duration, 900);
    EXPECT_EQ(voice_map[201].id, 17);
    EXPECT_STREQ(voice_map[201].label, "A label longer than twent");
}

TEST_F(VoiceIni, RejectedLinesTurnVoiceOff)
{
    for (const char *text : {"[global]\n3000=Too far,100\n", "[global]\n07=Padded,100\n",
                             "[other]\n1=Where,100\n"}) {
        parse(text);
        EXPECT_EQ(Transmitter.audio_player, AUDIO_NONE) << text;
    }
    EXPECT_NE(console_text().find("Unknown entry in voice.ini: Too far,100\n"), std::string::npos);
    EXPECT_NE(console_text().find("Failed to parse voice.ini\n"), std::string::npos);
    unlink((dir + "/media/voice.ini").c_str());
    Transmitter.audio_player = AUDIO_DF_PLAYER;
    CONFIG_VoiceParse();
    EXPECT_EQ(Transmitter.audio_player, AUDIO_NONE);
}

// A custom key that is no file number is skipped with a message; voice and
// the other custom messages stay.
TEST_F(VoiceIni, CustomKeyWithoutNumberIsSkipped)
{
    parse("[custom]\n300=Gear up,900\nabc=Not a number,100\n301=Gear down,800\n");
    EXPECT_EQ(Transmitter.audio_player, AUDIO_DF_PLAYER);
    EXPECT_EQ(voice_map_entries, CUSTOM_ALARM_ID + 2);
    EXPECT_EQ(voice_map[CUSTOM_ALARM_ID + 1].id, 301);
    EXPECT_NE(console_text().find("Voice: custom entry 'abc' in voice.ini has no file number, skipped\n"),
              std::string::npos);
    EXPECT_EQ(console_text().find("Failed to parse voice.ini"), std::string::npos);
}

TEST_F(VoiceIni, CustomEntriesStopAtTheEndOfTheTable)
{
    std::string text = "[custom]\n";
    for (int i = 0; i < 205; i++)
        text += std::to_string(1000 + i) + "=Message " + std::to_string(i) + ",100\n";
    parse(text);
    EXPECT_EQ(voice_map_entries, MAX_VOICEMAP_ENTRIES);
    EXPECT_EQ(voice_map[MAX_VOICEMAP_ENTRIES - 1].id, 1199);
    EXPECT_EQ(Transmitter.audio_player, AUDIO_DF_PLAYER);  // voice stays on
}

TEST(VoiceFields, GetFieldSkipsEmptyFields)
{
    char v[] = ",Gear up,,900,";
    EXPECT_STREQ(getfield(v, 1), "Gear up");
    EXPECT_STREQ(getfield(v, 2), "900");
    EXPECT_STREQ(getfield(v, 3), "");
    EXPECT_STREQ(getfield(v, 0), "");
}

// The shipped table parses cleanly, and every message in it has its file
// in the shipped pack.
TEST(VoicePack, ShippedTableHasAFileForEveryMessage)
{
    std::string root = TEST_SourcePath("filesystem/ruzu7z");
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof(old)), nullptr);
    ASSERT_EQ(chdir(root.c_str()), 0);
    AUDIO_ResetState();
    Transmitter.audio_player = AUDIO_DF_PLAYER;
    CONFIG_VoiceParse();
    ASSERT_EQ(chdir(old), 0);
    EXPECT_EQ(Transmitter.audio_player, AUDIO_DF_PLAYER);
    EXPECT_GT(voice_map_entries, CUSTOM_ALARM_ID);
    EXPECT_EQ(voice_map[MUSIC_KEY_PRESSING].duration, 0);  // stays a click
    EXPECT_EQ(voice_map[MUSIC_MAXLEN].duration, 0);
    std::vector<std::string> files;
    DIR *d = opendir(TEST_SourcePath("mp3").c_str());
    ASSERT_NE(d, nullptr);
    for (dirent *de; (de = readdir(d));) files.push_back(de->d_name);
    closedir(d);
    int needed[] = {MUSIC_STARTUP, MUSIC_TIMER_WARNING, MUSIC_BATT_ALARM, 20, 120, 129, 130, 133, 148, 150};
    for (int id : needed) EXPECT_GT(voice_map[id].duration, 0) << id;
    for (int i = 0; i < voice_map_entries; i++) {
        if (!voice_map[i].duration) continue;
        char prefix[8];
        snprintf(prefix, sizeof(prefix), "%04d", voice_map[i].id);
        bool found = false;
        for (auto &f : files) found |= f.rfind(prefix, 0) == 0 && f.size() > 8 && f.substr(f.size() - 4) == ".mp3";
        EXPECT_TRUE(found) << "no mp3 for message " << voice_map[i].id;
    }
}

// ---- availability and the queue -------------------------------------------------

TEST_F(VoiceTest, AvailabilityRules)
{
    EXPECT_TRUE(AUDIO_VoiceAvailable());
    struct { const char *what; void (*set)(); } cases[] = {
        {"volume 0", [] { Transmitter.audio_vol = 0; }},
        {"no player", [] { Transmitter.audio_player = AUDIO_NONE; }},
        {"disabled", [] { Transmitter.audio_player = AUDIO_DISABLED; }},
        {"PPM protocol", [] { Model.protocol = PROTOCOL_PPM; }},
        {"PPM input", [] { Model.num_ppmin = (PPM_IN_TRAIN1 << 6) | 8; }},
    };
    for (auto &c : cases) {
        voice_on(300);
        Model.protocol = PROTOCOL_NONE;
        Model.num_ppmin = 0;
        ASSERT_EQ(AUDIO_AddQueue(7), 1);
        c.set();
        EXPECT_FALSE(AUDIO_VoiceAvailable()) << c.what;
        EXPECT_EQ(num_audio, 0) << c.what << ": the queue is emptied";
    }
    std::string out = console_text();
    size_t n = 0;
    for (size_t p = 0; (p = out.find("Voice: PPM port in use\n", p)) != std::string::npos; p++) n++;
    EXPECT_EQ(n, 2u);
}

TEST_F(VoiceTest, QueueLimits)
{
    for (int i = 0; i < AUDIO_QUEUE_LENGTH; i++) EXPECT_EQ(AUDIO_AddQueue(21), 1) << i;
    EXPECT_EQ(AUDIO_AddQueue(22), 0);
    EXPECT_NE(console_text().find("Voice: Queue full, cannot add new mp3 #22\n"), std::string::npos);
    num_audio = next_audio = 0;
    EXPECT_EQ(AUDIO_AddQueue(250), 0);  // custom entry not in the table
    EXPECT_EQ(AUDIO_AddQueue(MAX_VOICEMAP_ENTRIES + 5), 0);
    voice_map[21].duration = 0;
    EXPECT_EQ(AUDIO_AddQueue(21), 0);
    EXPECT_NE(console_text().find("Voice: mp3 length is zero\n"), std::string::npos);
    EXPECT_EQ(num_audio, 0);
}

// Spoken time after the warning: one message per duration, in order, the
// first after the start-up hold-off; then the queue resets itself.
TEST_F(VoiceTest, QueueOrderSpacingAndHoldOff)
{
    AUDIO_StartupHoldoff();
    MUSIC_PlayValue(MUSIC_TIMER_WARNING, 3725, VOICE_UNIT_TIME, 0);
    EXPECT_EQ(std::vector<u16>(audio_queue + next_audio, audio_queue + num_audio),
              (std::vector<u16>{9, 21, 150, 22, 149, 25, 148}));
    voice_map[150].duration = 1000;  // "hours" lasts longer
    std::vector<u32> starts = service(6000, true);
    // Nothing before 1.5 s; each message waits for the previous one.
    EXPECT_EQ(starts, (std::vector<u32>{1600, 2000, 2400, 3500, 3900, 4300, 4700}));
    EXPECT_EQ(num_audio, 0);
    EXPECT_NE(console_text().find("Voice: Queue finished, resetting.\n"), std::string::npos);
    // Started in this order (the console), each with its own file (the
    // players run concurrently, so their record lines may interleave).
    std::vector<int> played;
    std::string out = console_text();
    for (size_t p = 0; (p = out.find("Voice: Playing mp3 #", p)) != std::string::npos; p++)
        played.push_back(atoi(out.c_str() + p + 20));
    EXPECT_EQ(played, (std::vector<int>{9, 21, 150, 22, 149, 25, 148}));
    wait_players();
    auto lines = record_lines();
    std::vector<std::string> expect;
    for (int id : played) expect.push_back(arg_line(id, 32786));
    std::sort(lines.begin(), lines.end());
    std::sort(expect.begin(), expect.end());
    EXPECT_EQ(lines, expect);
}

// The 100 ms work queues an announcement (battery, timers, telemetry) and
// services the queue later in the same pass, at the same clock reading: a
// message on an idle queue starts right there, whether the queue never ran,
// has just drained, or drained longer ago than half the clock's range.
TEST_F(VoiceTest, IdleQueueStartsInTheSamePass)
{
    struct { const char *when; u32 silence_ms; } cases[] = {
        {"first message", 0},
        {"after the queue drained", 1000},
        {"after a silence of over 24 days", 0x80000000u + 5000},
    };
    for (auto &c : cases) {
        EMU_ClockSetVirtual(1, CLOCK_getms() + c.silence_ms);
        ASSERT_EQ(AUDIO_AddQueue(MUSIC_BATT_ALARM), 1) << c.when;
        AUDIO_CheckQueue();
        EXPECT_EQ(next_audio, 1) << c.when;
        service(400);  // the 300 ms message ends and the queue resets
        EXPECT_EQ(num_audio, 0) << c.when;
    }
    // The end of a message still playing is kept: the next one waits.
    ASSERT_EQ(AUDIO_AddQueue(MUSIC_BATT_ALARM), 1);
    AUDIO_CheckQueue();
    ASSERT_EQ(AUDIO_AddQueue(MUSIC_TIMER_WARNING), 1);
    AUDIO_CheckQueue();
    EXPECT_EQ(next_audio, 1);
    std::vector<u32> starts = service(400);
    ASSERT_EQ(starts.size(), 1u);
}

TEST_F(VoiceTest, VolumeScale)
{
    for (int vol : {10, 5, 1}) {
        Transmitter.audio_vol = (u8)vol;
        ASSERT_EQ(AUDIO_Play(7), 1);
    }
    wait_players();
    auto lines = record_lines();
    std::sort(lines.begin(), lines.end());
    std::vector<std::string> expect = {arg_line(7, 32786), arg_line(7, 16393), arg_line(7, 3278)};
    std::sort(expect.begin(), expect.end());
    EXPECT_EQ(lines, expect);
}

TEST_F(VoiceTest, KeyClickAndLengthWarningAreNeverSpoken)
{
    EXPECT_EQ(AUDIO_Play(MUSIC_KEY_PRESSING), 0);
    EXPECT_EQ(AUDIO_Play(MUSIC_MAXLEN), 0);
    EXPECT_EQ(VOICE_PlayerRunning(), 0);
    EXPECT_NE(console_text().find("Voice: beep only\n"), std::string::npos);
}

TEST_F(VoiceTest, MissingOutputPlayerOrFileReportedOnceAndNeverBlocks)
{
    struct { const char *env, *value; int id; const char *message; } cases[] = {
        {"RUZU7Z_MP3_OUTPUT", "none", 7, "Voice: no audio output, mp3 player not started\n"},
        {"RUZU7Z_MP3_PLAYER", "/nonexistent/mpg123", 7, "Voice: cannot start mp3 player"},
        {"RUZU7Z_MP3_PLAYER", "no-such-mp3-player-here", 7, "Voice: cannot start mp3 player"},
        {"RUZU7Z_MP3_OUTPUT", "dummy", 33, "Voice: no mp3 file for message #33"},
    };
    for (auto &c : cases) {
        std::string saved = getenv(c.env) ? getenv(c.env) : "";
        setenv(c.env, c.value, 1);
        VOICE_PlayerReset();
        ftruncate(console_fd, 0);
        lseek(console_fd, 0, SEEK_SET);
        for (int i = 0; i < 3; i++) EXPECT_EQ(AUDIO_Play((u16)c.id), 1);
        EXPECT_EQ(VOICE_PlayerRunning(), 0) << c.value;
        std::string out = console_text();
        size_t first = out.find(c.message);
        EXPECT_NE(first, std::string::npos) << c.value << "\n" << out;
        EXPECT_EQ(out.find(c.message, first + 1), std::string::npos) << "reported twice: " << c.value;
        setenv(c.env, saved.c_str(), 1);
    }
    VOICE_PlayerReset();
    EXPECT_TRUE(record_lines().empty());
}

// The limit runs on the host's clock: the player is a host process, and
// simulated time (which here passes almost at once) must not cut it short.
TEST_F(VoiceTest, StuckPlayerIsKilledAfterItsDurationAndMargin)
{
    std::string player = dir + "/stuck.sh";
    write_file(player, "#!/bin/sh\nexec sleep 60\n");
    chmod(player.c_str(), 0755);
    setenv("RUZU7Z_MP3_PLAYER", player.c_str(), 1);
    VOICE_PlayerReset();
    auto t0 = std::chrono::steady_clock::now();
    AUDIO_AddQueue(7);  // 300 ms
    service(200);
    ASSERT_EQ(VOICE_PlayerRunning(), 1);
    // Far more simulated time than the limit: the player keeps running.
    service(10 * (300 + VOICE_PLAYER_MARGIN_MS));
    VOICE_PlayerService(CLOCK_getms());
    if (std::chrono::steady_clock::now() - t0 < std::chrono::milliseconds(300 + VOICE_PLAYER_MARGIN_MS - 200))
    {
        EXPECT_EQ(VOICE_PlayerRunning(), 1) << "killed before its time";
    }
    // Past the limit on the host clock it is killed and reaped.
    std::this_thread::sleep_until(t0 + std::chrono::milliseconds(300 + VOICE_PLAYER_MARGIN_MS + 100));
    VOICE_PlayerService(CLOCK_getms());
    wait_players();
    EXPECT_EQ(VOICE_PlayerRunning(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(8));
}

// The power-off wait plays what is queued (here the shutdown message)
// and returns when it has ended, or at the limit.
TEST_F(VoiceTest, PowerOffWaitPlaysTheQueueWithALimit)
{
    voice_map[MUSIC_SHUTDOWN].duration = 800;
    ASSERT_EQ(AUDIO_AddQueue(MUSIC_SHUTDOWN), 1);
    u32 before = elapsed();
    AUDIO_WaitQueue(5000);
    u32 waited = elapsed() - before;
    EXPECT_GE(waited, 800u);
    EXPECT_LT(waited, 1000u);
    wait_players();
    EXPECT_EQ(record_lines(), (std::vector<std::string>{arg_line(MUSIC_SHUTDOWN, 32786)}));
    for (int i = 0; i < 10; i++) AUDIO_AddQueue(MUSIC_SHUTDOWN);
    before = elapsed();
    AUDIO_WaitQueue(3000);
    EXPECT_EQ(elapsed() - before, 3000u);
}

// Spoken numbers as the tune layer queues them after the alarm.
std::vector<u16> spoken(s32 value, u8 unit, u8 prec)
{
    num_audio = next_audio = 0;
    MUSIC_PlayValue(MUSIC_BATT_ALARM, value, unit, prec);
    return std::vector<u16>(audio_queue + 1, audio_queue + num_audio);
}

TEST_F(VoiceTest, SpokenNumbers)
{
    struct { s32 value; u8 unit; u8 prec; std::vector<u16> words; } cases[] = {
        {123, VOICE_UNIT_VOLT, 1, {32, 130, 23, 133}},
        {2050, VOICE_UNIT_NONE, 0, {22, 129, 70}},
        {-5, VOICE_UNIT_TEMP, 0, {131, 25, 132}},
        {0, VOICE_UNIT_NONE, 0, {20}},
        {510, VOICE_UNIT_VOLT, 2, {25, 130, 21, 20, 133}},
        {3000, VOICE_UNIT_NONE, 0, {23, 129}},
    };
    for (auto &c : cases) EXPECT_EQ(spoken(c.value, c.unit, c.prec), c.words) << c.value;
    // Whatever the number, nothing past the voice table reaches the queue.
    for (s32 v : {999999, 2000000000, -2147483647}) {
        std::vector<u16> words = spoken(v, VOICE_UNIT_VOLT, 3);
        EXPECT_FALSE(words.empty()) << v;
        for (u16 w : words) EXPECT_LT(w, voice_map_entries) << v;
    }
}

// A spoken number heard back: sign, digits and decimals, unit. Number
// words add up (a hundreds word, then the rest; "thousand" multiplies what
// came before it); two single digits in a row can only be a number said
// digit by digit; "zero" stands alone or among digits. Anything that is not
// a number word in its place makes the list invalid.
struct Heard {
    bool ok = false, negative = false;
    s64 value = 0;  // all digits said, decimals included
    int decimals = 0;
    int unit = 0;
};
Heard hear(const std::vector<u16> &w)
{
    Heard h;
    size_t i = 0;
    const int minus = (int)VOICE_UNIT_OFFSET + (int)VOICE_UNIT_MINUS;
    if (i < w.size() && w[i] == minus && w.size() > 1) {
        h.negative = true;
        i++;
    }
    s64 total = 0, group = 0;
    int last = -1;  // the last number word's value, -1 after other words
    size_t first = i;
    for (; i < w.size() && w[i] >= VOICE_NUMBER_OFFSET && w[i] <= VOICE_THOUSAND; i++) {
        int n = w[i] - VOICE_NUMBER_OFFSET;
        if (w[i] == VOICE_THOUSAND) {
            if (group == 0 || total)
                return h;
            total = group * 1000;
            group = 0;
            last = -1;
        } else if (n >= 100) {  // 120..128: one to nine hundred
            if (group % 1000)
                return h;
            group += (s64)(w[i] - VOICE_HUNDRED_OFFSET) * 100;
            last = -1;
        } else if (last >= 0 && last <= 9 && n <= 9) {
            group = group * 10 + n;  // digit by digit
            last = n;
        } else {
            if (group % 100 || (last >= 0 && n > 9) || (n == 0 && i != first))
                return h;  // two words for the tens, or a spoken zero rest
            group += n;
            last = n;
        }
    }
    if (i == first)
        return h;
    h.value = total + group;
    if (i < w.size() && w[i] == VOICE_DEC_SEPARATOR) {
        for (i++; i < w.size() && w[i] >= VOICE_NUMBER_OFFSET && w[i] <= VOICE_NUMBER_OFFSET + 9; i++) {
            h.value = h.value * 10 + (w[i] - VOICE_NUMBER_OFFSET);
            h.decimals++;
        }
        if (!h.decimals)
            return h;
    }
    if (i < w.size() && w[i] > VOICE_UNIT_OFFSET && w[i] < (int)VOICE_UNIT_OFFSET + (int)VOICE_UNIT_TIME)
        h.unit = w[i++] - VOICE_UNIT_OFFSET;
    h.ok = i == w.size();
    return h;
}

// Numbers past the few the table has words for: thousands counts above
// 100 and round hundreds are said in number words, a whole part of a
// million or more digit by digit, decimals beyond four cut off, hours above
// 100 as words; nothing but number words, point, minus and unit, and never
// more than fits behind the alarm in the queue.
TEST_F(VoiceTest, SpokenNumbersUseOnlyNumberWords)
{
    struct { s32 value; u8 unit; u8 prec; std::vector<u16> words; } cases[] = {
        {200, VOICE_UNIT_NONE, 0, {121}},                    // no "zero" after the hundreds
        {3005, VOICE_UNIT_NONE, 1, {122, 130, 25}},          // 300.5
        {150000, VOICE_UNIT_NONE, 0, {120, 70, 129}},        // one hundred fifty thousand
        {123456, VOICE_UNIT_NONE, 0, {120, 43, 129, 123, 76}},
        {999999, VOICE_UNIT_VOLT, 0, {128, 119, 129, 128, 119, 133}},
        {1000000, VOICE_UNIT_NONE, 0, {21, 20, 20, 20, 20, 20, 20}},
        {INT32_MIN, VOICE_UNIT_NONE, 3, {131, 22, 21, 24, 27, 24, 28, 23, 130, 26, 24, 28}},
        {1234567, VOICE_UNIT_VOLT, 6, {21, 130, 22, 23, 24, 25, 133}},  // 1.2345|67
        {400 * 3600 + 5, VOICE_UNIT_TIME, 0, {123, 150, 25, 148}},
        {7200, VOICE_UNIT_TIME, 0, {22, 150}},
        {INT32_MAX, VOICE_UNIT_TIME, 0, {124, 116, 129, 124, 43, 150, 34, 149, 27, 148}},
    };
    for (auto &c : cases) EXPECT_EQ(spoken(c.value, c.unit, c.prec), c.words) << c.value;

    const s32 values[] = {0, 7, 100, 101, 110, 200, 999, 1000, 1001, 1100, 20000, 100000, 100100,
                          150000, 999999, 1000000, 1234567, 99999999, INT32_MAX, -1, -1000, INT32_MIN};
    for (s32 v : values)
        for (u8 prec = 0; prec <= 4; prec++) {
            std::vector<u16> w = spoken(v, VOICE_UNIT_VOLT, prec);
            Heard h = hear(w);
            ASSERT_TRUE(h.ok) << v << " prec " << int(prec) << ": " << testing::PrintToString(w);
            EXPECT_EQ(h.negative, v < 0) << v;
            EXPECT_EQ(h.value, v < 0 ? -(s64)v : v) << v << " prec " << int(prec);
            EXPECT_EQ(h.decimals, prec) << v;
            EXPECT_EQ(h.unit, VOICE_UNIT_VOLT) << v;
            EXPECT_LE(w.size(), 13u) << v;  // with the alarm, well inside the queue of 20
        }
}

}  // namespace
