// The headless board's outputs and settable inputs end to end, through the
// real binary: the SPI log of the shipped DEVO model (packet period and
// cycle, repeatable to the byte) and the battery watch driven by the
// script's `voltage` command (warning tune in the WAV recording, spoken
// voltage on the console, the save on entering the critical state).
#include <gtest/gtest.h>

#include <ctype.h>
#include <stdlib.h>

#include "common.h"
#include "emu_run.h"
#include "music.h"
#include "../unit/spi_log.h"

namespace {

// Replaces the line starting with `key` in a file of the root.
void set_line(const std::string &file, const std::string &key, const std::string &line)
{
    std::string text = slurp(file), out;
    std::istringstream in(text);
    bool done = false;
    for (std::string l; std::getline(in, l);) {
        if (!done && l.rfind(key, 0) == 0) {
            l = line;
            done = true;
        }
        out += l + "\n";
    }
    ASSERT_TRUE(done) << key << " not in " << file;
    spit(file, out);
}

// The shipped model 1 runs DEVO on the CYRF6936 with six channels and
// telemetry off, on its fixed ID: no bind packets, one packet every
// 2400 ms from the start (the protocol's microseconds counted as the tick's
// milliseconds), the two channel groups in turn and the failsafe beacon as
// every tenth packet.
TEST(BoardIo, SpiLogShowsTheDevoPacketStream)
{
    std::string root = fresh_root();
    std::string tmp = TEST_TempDir();
    EmuResult r = run_emu({"--headless", "--fs", root, "--spi-log", tmp + "/spi1.log"}, "wait 120000\n");
    ASSERT_EQ(r.status, 0) << r.err;
    auto txns = SpiLogRead(tmp + "/spi1.log", true);
    ASSERT_GT(txns.size(), 100u);
    std::vector<std::pair<unsigned, u8>> packets;  // time, packet kind
    // The shipped handset also fits an NRF24L01: the module probe resets it
    // (flush TX, flush RX, NOP, STATUS read, powered down) before DEVO
    // starts, and nothing else touches it.
    const std::vector<std::vector<u8>> nrf_reset = {{0xe1}, {0xe2}, {0xff}, {0x07, 0xff}, {0x20, 0x08}};
    bool devo_started = false;
    size_t nrf_txns = 0;
    for (auto &t : txns) {
        if (t.chip == "NRF24L01") {
            EXPECT_FALSE(devo_started) << t.ms;
            EXPECT_EQ(t.bytes, nrf_reset[nrf_txns % nrf_reset.size()]) << nrf_txns;
            nrf_txns++;
            continue;
        }
        ASSERT_EQ(t.chip, "CYRF6936");  // every line well formed
        devo_started = true;
        if (t.bytes.size() == 17 && t.bytes[0] == 0xA0)
            packets.push_back({t.ms, t.bytes[1]});
    }
    EXPECT_GT(nrf_txns, 0u);
    EXPECT_EQ(nrf_txns % nrf_reset.size(), 0u);
    ASSERT_GE(packets.size(), 24u);
    for (size_t i = 1; i < packets.size(); i++)
        EXPECT_EQ(packets[i].first - packets[i - 1].first, 2400u) << i;
    EXPECT_EQ(packets[0].second, 0x8B);  // bound at once: the first channel group
    for (auto &p : packets)
        EXPECT_NE(p.second, 0x8A) << "a bind packet at " << p.first;
    size_t beacon = 0;
    while (beacon < packets.size() && packets[beacon].second != 0x87)
        beacon++;
    ASSERT_LT(beacon + 11, packets.size());
    u8 group = 0;
    for (size_t i = beacon; i < packets.size(); i++) {
        u8 kind = packets[i].second;
        if ((i - beacon) % 10 == 0) {
            EXPECT_EQ(kind, 0x87) << i;
            continue;
        }
        EXPECT_TRUE(kind == 0x8B || kind == 0x8C) << i << ": " << std::hex << int(kind);
        EXPECT_NE(kind, group) << i << ": groups alternate";
        group = kind;
    }
    // Virtual time: the same run gives the same log.
    r = run_emu({"--headless", "--fs", root, "--spi-log", tmp + "/spi2.log"}, "wait 120000\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(tmp + "/spi1.log"), slurp(tmp + "/spi2.log"));
    // The text itself: one transaction a line, "<ms> CYRF6936" (or
    // NRF24L01) and bytes as " xx" in lower-case hex.
    std::istringstream in(slurp(tmp + "/spi1.log"));
    for (std::string l; std::getline(in, l);) {
        size_t sp = l.find(' ');
        ASSERT_NE(sp, std::string::npos) << l;
        ASSERT_GT(sp, 0u) << l;
        ASSERT_EQ(l.find_first_not_of("0123456789"), sp) << l;
        ASSERT_TRUE(l.compare(sp, 9, " CYRF6936") == 0 || l.compare(sp, 9, " NRF24L01") == 0) << l;
        std::string bytes = l.substr(sp + 9);
        ASSERT_EQ(bytes.size() % 3, 0u) << l;
        for (size_t i = 0; i < bytes.size(); i += 3) {
            ASSERT_EQ(bytes[i], ' ') << l;
            for (int k = 1; k <= 2; k++)
                ASSERT_TRUE(isdigit((unsigned char)bytes[i + k]) || (bytes[i + k] >= 'a' && bytes[i + k] <= 'f')) << l;
        }
    }
}

// Samples of a 16-bit mono WAV recording.
std::vector<s16> wav_samples(const std::string &file)
{
    std::string w = slurp(file);
    std::vector<s16> s;
    if (w.size() < 44)
        return s;
    s.resize((w.size() - 44) / 2);
    memcpy(s.data(), w.data() + 44, s.size() * 2);
    return s;
}

// Pitch of a stretch of samples from its rising zero crossings.
double pitch(const std::vector<s16> &s, size_t from, size_t n)
{
    int up = 0;
    size_t first = 0, last = 0;
    for (size_t i = from + 1; i < from + n && i < s.size(); i++)
        if (s[i - 1] < 0 && s[i] >= 0) {
            if (!up++)
                first = i;
            last = i;
        }
    return up > 1 ? (up - 1) * 44100.0 / (last - first) : 0.0;
}

// Without voice the warning is the "batt_alarm" tune, played when the
// voltage falls below the warning level and again after the interval.
TEST(BoardIo, LowVoltagePlaysTheBatteryTune)
{
    std::string root = fresh_root();
    std::string tmp = TEST_TempDir();
    set_line(root + "/hardware.ini", "voice=", "voice=none");
    spit(root + "/media/sound.ini", "[startup]\nc1=100\n[batt_alarm]\na2=200\n");
    const std::string script = "wait 2000\nvoltage 4000\nwait 31000\n";
    EmuResult r = run_emu({"--headless", "--fs", root, "--wav", tmp + "/low.wav"}, script);
    ASSERT_EQ(r.status, 0) << r.err;
    r = run_emu({"--headless", "--fs", root, "--wav", tmp + "/ok.wav"}, "wait 2000\nwait 31000\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<s16> low = wav_samples(tmp + "/low.wav"), ok = wav_samples(tmp + "/ok.wav");
    // At 5.1 V only the start-up tune; at 4.0 V it is followed by the
    // 200 ms battery tune twice (at the drop and 30 s later).
    ASSERT_EQ(ok.size(), 4410u);
    EXPECT_NEAR(pitch(ok, 0, 4410), 523, 10);
    ASSERT_EQ(low.size(), 4410u + 2 * 8820u);
    EXPECT_TRUE(std::equal(ok.begin(), ok.end(), low.begin()));
    EXPECT_NEAR(pitch(low, 4410, 8820), 1760, 30);
    EXPECT_NEAR(pitch(low, 4410 + 8820, 8820), 1760, 30);
}

// With the voice player the alarm message is followed by the voltage
// spoken in volts: 3.98 V is three, point, nine, eight, volts.
TEST(BoardIo, LowVoltageIsAnnouncedByVoice)
{
    std::string root = fresh_root();
    EmuResult r = run_emu({"--headless", "--fs", root}, "wait 3000\nvoltage 3987\nwait 5000\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<int> played;
    const std::string msg = "Voice: Playing mp3 #";
    for (size_t p = 0; (p = r.out.find(msg, p)) != std::string::npos; p += msg.size())
        played.push_back(atoi(r.out.c_str() + p + msg.size()));
    ASSERT_FALSE(played.empty()) << r.out;
    EXPECT_EQ(played.front(), MUSIC_STARTUP);
    EXPECT_EQ(std::vector<int>(played.begin() + 1, played.end()),
              (std::vector<int>{MUSIC_BATT_ALARM, 23, 130, 29, 28, 133}))
        << r.out;
}

// Below the critical level the changed model is saved at once, so it is on
// disk even though the run ends with "close exit", which saves nothing (as
// the same run at 5.1 V shows).
TEST(BoardIo, CriticalVoltageSavesTheChangedModel)
{
    std::string root = fresh_root();
    std::string model = root + "/models/model1.ini";
    std::string shipped = slurp(model);
    EmuResult r = run_emu({"--headless", "--fs", root}, "wait 2000\ntap TRIMLV+\nwait 500\nclose exit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(model), shipped);
    r = run_emu({"--headless", "--fs", root}, "wait 2000\ntap TRIMLV+\nvoltage 3800\nwait 500\nclose exit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(slurp(model), shipped);
}

}  // namespace
