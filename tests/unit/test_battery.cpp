// Battery watch and backlight dimmer on the virtual clock. The battery
// states are driven by the emulated supply voltage (EMU_SetVoltage, what
// the headless script's `voltage` command sets) against the shipped
// warning and critical levels.
#include "sound_log.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "autodimmer.h"
#include "battery.h"
#include "emu.h"

namespace {

const u16 ALARM = 4100, CRITICAL = 3900;  // the shipped tx.ini levels

class BatteryTest : public SoundFixture {
protected:
    void SetUp() override
    {
        start();
        BATTERY_ResetState();
        ASSERT_EQ(PWR_ReadVoltage(), (unsigned)EMU_DEFAULT_VOLTAGE);
        Transmitter.batt_alarm = ALARM;
        Transmitter.batt_critical = CRITICAL;
        Transmitter.batt_warning_interval = 30;
    }
    void TearDown() override
    {
        EMU_SetVoltage(EMU_DEFAULT_VOLTAGE);
        SoundFixture::TearDown();
    }
    void run_check(u32 ms) { run(ms, [] { BATTERY_Check(); }); }
};

TEST_F(BatteryTest, StatesFollowTheVoltageWithHysteresis)
{
    // Supply voltage -> low and critical bits afterwards, in this order.
    struct { unsigned mv; bool low, critical; } steps[] = {
        {5100, false, false},  // the board's battery
        {4100, false, false},  // equal to the warning level: not below
        {4099, true, false},   // enters the warning state
        {4300, true, false},   // level + 200: stays
        {4301, false, false},  // level + 201: leaves
        {4200, false, false},  // between the two: no change
        {3900, true, false},   // equal to the critical level
        {3899, true, true},    // enters the critical state
        {4100, true, true},    // critical level + 200: stays
        {4101, true, false},   // leaves critical, still low
        {0, true, true},       // a dead battery
        {5100, false, false},
    };
    for (auto &s : steps) {
        EMU_SetVoltage(s.mv);
        u8 w = BATTERY_Check();
        EXPECT_EQ((w & BATTERY_LOW) != 0, s.low) << s.mv;
        EXPECT_EQ((w & BATTERY_CRITICAL) != 0, s.critical) << s.mv;
    }
}

// The alarm at once, then the voltage spoken in volts with two decimals,
// repeated every batt_warning_interval seconds with the voltage of the
// moment.
TEST_F(BatteryTest, WarningAnnouncesTheVoltageAtInterval)
{
    voice_on(300);
    EMU_SetVoltage(3987);
    run_check(30000);
    EMU_SetVoltage(3951);
    run_check(35000);
    EXPECT_EQ(voice_times(MUSIC_BATT_ALARM), (std::vector<u32>{100, 30100, 60100}));
    EXPECT_EQ(voice_at(100), (std::vector<int>{MUSIC_BATT_ALARM, 23, 130, 29, 28, 133}));   // 3.98 V
    EXPECT_EQ(voice_at(30100), (std::vector<int>{MUSIC_BATT_ALARM, 23, 130, 29, 25, 133})); // 3.95 V
    EXPECT_TRUE(tune_times(MUSIC_BATT_ALARM).empty());
}

TEST_F(BatteryTest, WarningTuneWithoutVoice)
{
    Transmitter.batt_warning_interval = 10;
    run_check(5000);  // 5.1 V: quiet
    EMU_SetVoltage(4000);
    run_check(25000);
    EXPECT_EQ(tune_times(MUSIC_BATT_ALARM), (std::vector<u32>{5100, 15100, 25100}));
}

// Interval 0 ("Off"): one warning per entry into the low state, not one
// every 100 ms.
TEST_F(BatteryTest, IntervalZeroWarnsOncePerEntry)
{
    Transmitter.batt_warning_interval = 0;
    EMU_SetVoltage(4000);
    run_check(5000);
    EXPECT_EQ(tune_times(MUSIC_BATT_ALARM), (std::vector<u32>{100}));
    EMU_SetVoltage(4400);  // recovered
    run_check(1000);
    EMU_SetVoltage(4000);  // low again
    run_check(5000);
    EXPECT_EQ(tune_times(MUSIC_BATT_ALARM), (std::vector<u32>{100, 6100}));
    // An interval set while the battery stays low brings the repeats back.
    Transmitter.batt_warning_interval = 2;
    run_check(4000);
    EXPECT_EQ(tune_times(MUSIC_BATT_ALARM), (std::vector<u32>{100, 6100, 11100, 13100}));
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
    strcpy(Model.name, "Changed");
    EXPECT_EQ(BATTERY_Check() & BATTERY_CRITICAL, 0);
    EXPECT_FALSE(saved());
    EMU_SetVoltage(3850);
    EXPECT_EQ(BATTERY_Check() & BATTERY_CRITICAL, BATTERY_CRITICAL);
    EXPECT_TRUE(saved());
    forget();
    strcpy(Model.name, "Changed again");
    run_check(3000);
    EXPECT_FALSE(saved());
    EMU_SetVoltage(CRITICAL + 200);  // stays
    EXPECT_EQ(BATTERY_Check() & BATTERY_CRITICAL, BATTERY_CRITICAL);
    EXPECT_FALSE(saved());
    EMU_SetVoltage(CRITICAL + 201);  // leaves
    EXPECT_EQ(BATTERY_Check() & BATTERY_CRITICAL, 0);
    EMU_SetVoltage(3850);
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
