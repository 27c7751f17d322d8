// Battery watch and backlight dimmer on the virtual clock. The emulated
// supply is a constant 5100 mV, so the states are driven by moving the
// warning and critical levels around it.
#include "sound_log.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "autodimmer.h"
#include "battery.h"

namespace {

const unsigned SUPPLY = 5100;

class BatteryTest : public SoundFixture {
protected:
    void SetUp() override
    {
        start();
        BATTERY_ResetState();
        ASSERT_EQ(PWR_ReadVoltage(), SUPPLY);
        Transmitter.batt_critical = 3000;
    }
    void run_check(u32 ms) { run(ms, [] { BATTERY_Check(); }); }
};

TEST_F(BatteryTest, WarningStateHysteresis)
{
    // Level relative to the supply -> low bit afterwards, in this order.
    struct { int level; bool low; } steps[] = {
        {SUPPLY, false},        // equal: not below
        {SUPPLY + 1, true},     // enters
        {SUPPLY - 199, true},   // v = level + 199
        {SUPPLY - 200, true},   // v = level + 200: stays
        {SUPPLY - 201, false},  // v = level + 201: leaves
        {SUPPLY - 100, false},  // between the two: no change
        {SUPPLY + 50, true},
    };
    for (auto &s : steps) {
        Transmitter.batt_alarm = (u16)s.level;
        EXPECT_EQ((BATTERY_Check() & BATTERY_LOW) != 0, s.low) << s.level;
    }
}

// Warning level 5200 mV: the alarm at once, then "five point one zero
// volts", repeated every batt_warning_interval seconds.
TEST_F(BatteryTest, WarningAnnouncesVoltageAtInterval)
{
    voice_on(300);
    Transmitter.batt_alarm = 5200;
    Transmitter.batt_warning_interval = 30;
    run_check(65000);
    EXPECT_EQ(voice_times(MUSIC_BATT_ALARM), (std::vector<u32>{100, 30100, 60100}));
    EXPECT_EQ(voice_at(100), (std::vector<int>{MUSIC_BATT_ALARM, 25, 130, 21, 20, 133}));
}

TEST_F(BatteryTest, WarningTuneWithoutVoice)
{
    Transmitter.batt_alarm = 5200;
    Transmitter.batt_warning_interval = 10;
    run_check(25000);
    EXPECT_EQ(tune_times(MUSIC_BATT_ALARM), (std::vector<u32>{100, 10100, 20100}));
}

// Interval 0 ("Off"): one warning per entry into the low state, not one
// every 100 ms.
TEST_F(BatteryTest, IntervalZeroWarnsOncePerEntry)
{
    Transmitter.batt_alarm = 5200;
    Transmitter.batt_warning_interval = 0;
    run_check(5000);
    EXPECT_EQ(tune_times(MUSIC_BATT_ALARM), (std::vector<u32>{100}));
    Transmitter.batt_alarm = 4800;  // recovered
    run_check(1000);
    Transmitter.batt_alarm = 5200;  // low again
    run_check(5000);
    EXPECT_EQ(tune_times(MUSIC_BATT_ALARM), (std::vector<u32>{100, 6100}));
}

// Entering the critical state saves the changed model and settings once;
// staying there saves nothing more; leaving and re-entering saves again.
TEST_F(BatteryTest, CriticalStateSavesOnce)
{
    mkdir("models", 0755);
    auto saved = [] { return access("models/model1.ini", F_OK) == 0 || access("tx.ini", F_OK) == 0; };
    auto forget = [] {
        unlink("models/model1.ini");
        unlink("tx.ini");
    };
    Transmitter.batt_alarm = 3000;
    Transmitter.batt_critical = 5200;
    strcpy(Model.name, "Changed");
    EXPECT_EQ(BATTERY_Check() & BATTERY_CRITICAL, BATTERY_CRITICAL);
    EXPECT_TRUE(saved());
    forget();
    strcpy(Model.name, "Changed again");
    run_check(3000);
    EXPECT_FALSE(saved());
    EXPECT_EQ(BATTERY_Check() & BATTERY_CRITICAL, BATTERY_CRITICAL);
    Transmitter.batt_critical = 4900;  // v = level + 200: stays
    EXPECT_EQ(BATTERY_Check() & BATTERY_CRITICAL, BATTERY_CRITICAL);
    EXPECT_FALSE(saved());
    Transmitter.batt_critical = 4899;  // leaves
    EXPECT_EQ(BATTERY_Check() & BATTERY_CRITICAL, 0);
    Transmitter.batt_critical = 5200;
    EXPECT_EQ(BATTERY_Check() & BATTERY_CRITICAL, BATTERY_CRITICAL);
    EXPECT_TRUE(saved());
}

class DimmerTest : public SoundFixture {
protected:
    std::string console;
    int fd = -1;
    void SetUp() override
    {
        start();
        console = dir + "/console.txt";
        fd = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        tfp_set_console_fd(fd);
        Transmitter.backlight = 5;
        Transmitter.auto_dimmer.backlight_dim_value = 0;
        Transmitter.auto_dimmer.timer = 20000;
        AUTODIMMER_Init();
    }
    void TearDown() override
    {
        tfp_set_console_fd(1);
        close(fd);
        SoundFixture::TearDown();
    }
    void run_update(u32 ms) { run(ms, [] { AUTODIMMER_Update(); }); }
    std::string text()
    {
        std::ifstream f(console);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
};

TEST_F(DimmerTest, DimsAfterInactivityAndWakesOnPress)
{
    run_update(19900);
    EXPECT_EQ(AUTODIMMER_State(), AUTODIMMER_STOP);
    EXPECT_EQ(text(), "");
    run_update(100);
    EXPECT_EQ(AUTODIMMER_State(), AUTODIMMER_START);
    EXPECT_EQ(text(), "Backlight: 0\n");
    run_update(60000);
    EXPECT_EQ(text(), "Backlight: 0\n");  // dimmed once
    AUTODIMMER_Check();
    EXPECT_EQ(AUTODIMMER_State(), AUTODIMMER_STOP);
    EXPECT_EQ(text(), "Backlight: 0\nBacklight: 5\n");
    // A press restarts the wait.
    run_update(15000);
    AUTODIMMER_Check();
    run_update(19900);
    EXPECT_EQ(AUTODIMMER_State(), AUTODIMMER_STOP);
    run_update(100);
    EXPECT_EQ(AUTODIMMER_State(), AUTODIMMER_START);
}

TEST_F(DimmerTest, NeverActsWhenOffOrDimLevelNotBelowNormal)
{
    struct { u32 timer; u8 backlight, dim; } cases[] = {{0, 5, 0}, {20000, 5, 5}, {20000, 3, 7}};
    for (auto &c : cases) {
        Transmitter.auto_dimmer.timer = c.timer;
        Transmitter.backlight = c.backlight;
        Transmitter.auto_dimmer.backlight_dim_value = c.dim;
        AUTODIMMER_Init();
        run_update(60000);
        EXPECT_EQ(AUTODIMMER_State(), AUTODIMMER_STOP) << c.timer << " " << (int)c.dim;
    }
    EXPECT_EQ(text(), "");
}

}  // namespace
