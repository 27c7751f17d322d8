// Telemetry: value reading rules, text of every value kind with each unit
// choice, names and ranges per family, freshness, and the alarms' timing
// (hold-off, repeat interval, muting, stale values, two alarms at once) on
// the virtual clock.
#include "sound_log.h"

#include "telemetry.h"

namespace {

// Goes through the clear and TELEMETRY_SetType together, so a table row never sees values,
// freshness bits or GPS data left by the row before it.
void set_family(int type)
{
    // Clearing has to come first: the family is kept in Telemetry.capabilities, so a later memset
    // would wipe it and leave Devo, whose type bits are zero.
    memset(&Telemetry, 0, sizeof(Telemetry));
    TELEMETRY_SetType(type);
}

// Formats a given raw value without storing it in Telemetry. The std::string result copies the
// text before the local buffer goes out of scope.
std::string value_text(int idx, s32 value)
{
    char s[40];
    return TELEMETRY_GetValueStrByValue(s, idx, value);
}

TEST(TelemetryFamily, TypeBitsKeepOtherCapabilities)
{
    memset(&Telemetry, 0, sizeof(Telemetry));
    // A bit outside the type bits. The rows run without clearing in between, so each call must
    // replace the former family and leave this bit alone: after 0x0101, FrSky must give 0x0102,
    // not 0x0103.
    Telemetry.capabilities = 0x0100;
    struct { int type; u16 caps; int count; } cases[] = {
        {TELEM_DSM, 0x0101, 28}, {TELEM_FRSKY, 0x0102, 5}, {TELEM_DEVO, 0x0100, 9},
    };
    for (auto &c : cases) {
        TELEMETRY_SetType(c.type);
        EXPECT_EQ(Telemetry.capabilities, c.caps);
        EXPECT_EQ(TELEMETRY_Type(), c.type);
        EXPECT_EQ(TELEMETRY_GetNumTelemSrc(), c.count);
    }
}

TEST(TelemetryText, EveryValueKindAndUnitChoice)
{
    // C sets neither unit flag and so stands for Celsius and metric; F and FT each switch one kind
    // of unit.
    const u8 C = 0, F = TELEMUNIT_FAREN, FT = TELEMUNIT_FEET;
    // Date and time packed into 32 bits: years since 2000 from bit 26, month from 22, day from 17,
    // hour from 12, minute from 6, seconds at the bottom. These fields must print as " 9:05:03
    // 2023-07-14", the hour padded with a blank.
    const u32 gps_time = (23u << 26) | (7u << 22) | (14u << 17) | (9u << 12) | (5u << 6) | 3u;
    // Values are raw units. Devo temperatures carry an offset of 20, so 45 reads 25C or 77F, while
    // raw 0 stays 0 in either unit. GPS positions are thousandths of an arc second: 173292345 is
    // 48 * 3600000 + 8 * 60000 + 12345, hence 48 degrees 08' 12.345", and the sign picks the
    // hemisphere letter. GPS speed is in mm/s: 10000 is 36.000km/h. Digits that don't fit are cut,
    // not rounded, and an index at a family's LAST gives empty text.
    struct { int family; int idx; s32 value; u8 units; const char *text; } cases[] = {
        {TELEM_DEVO, TELEM_DEVO_VOLT1, 74, C, "7.4V"},
        {TELEM_DEVO, TELEM_DEVO_VOLT2, 5, C, "0.5V"},
        {TELEM_DEVO, TELEM_DEVO_VOLT3, 0, C, "0V"},
        {TELEM_DEVO, TELEM_DEVO_VOLT1, 999, C, "99.9V"},
        {TELEM_DEVO, TELEM_DEVO_TEMP1, 45, C, "25C"},
        {TELEM_DEVO, TELEM_DEVO_TEMP1, 45, F, "77F"},
        {TELEM_DEVO, TELEM_DEVO_TEMP2, 0, C, "0C"},
        {TELEM_DEVO, TELEM_DEVO_TEMP3, 0, F, "0F"},
        {TELEM_DEVO, TELEM_DEVO_TEMP4, 10, C, "-10C"},
        {TELEM_DEVO, TELEM_DEVO_RPM1, 12000, C, "12000"},
        {TELEM_DEVO, TELEM_DEVO_LAST, 5, C, ""},
        {TELEM_DSM, TELEM_DSM_FLOG_FADESA, 12, C, "12"},
        {TELEM_DSM, TELEM_DSM_FLOG_HOLDS, 0, C, "0"},
        {TELEM_DSM, TELEM_DSM_FLOG_VOLT1, 123, C, "1.23V"},
        {TELEM_DSM, TELEM_DSM_FLOG_VOLT1, 0, C, "0V"},
        {TELEM_DSM, TELEM_DSM_FLOG_VOLT2, 1234, C, "12.3V"},  // 4 characters at most
        {TELEM_DSM, TELEM_DSM_FLOG_VOLT2, 12345, C, "123V"},  // too long for a point
        {TELEM_DSM, TELEM_DSM_FLOG_VOLT2, 7, C, "0.07V"},
        {TELEM_DSM, TELEM_DSM_FLOG_TEMP1, 25, C, "25C"},
        {TELEM_DSM, TELEM_DSM_FLOG_TEMP1, 25, F, "77F"},
        {TELEM_DSM, TELEM_DSM_FLOG_TEMP1, -40, F, "-40F"},
        {TELEM_DSM, TELEM_DSM_AMPS1, 100, C, "19.6A"},
        {TELEM_DSM, TELEM_DSM_AMPS1, -100, C, "-19.6A"},
        {TELEM_DSM, TELEM_DSM_ALTITUDE, 123, C, "12.3m"},
        {TELEM_DSM, TELEM_DSM_ALTITUDE, 1234, C, "123m"},  // no room for the decimal
        {TELEM_DSM, TELEM_DSM_ALTITUDE, 123, FT, "40.3'"},
        {TELEM_DSM, TELEM_DSM_ALTITUDE, 1234, FT, "404'"},
        {TELEM_DSM, TELEM_DSM_VARIO_ALTITUDE, 0, FT, "0'"},
        {TELEM_DSM, TELEM_DSM_GFORCE_X, -250, C, "-2.50g"},
        {TELEM_DSM, TELEM_DSM_VARIO_CLIMBRATE6, 25, C, "2.5m"},
        {TELEM_FRSKY, TELEM_FRSKY_RSSI, 45, C, "45d"},
        {TELEM_FRSKY, TELEM_FRSKY_VOLT1, 1326, C, "13.2V"},
        {TELEM_FRSKY, TELEM_FRSKY_LQI, 100, C, "100"},
        {TELEM_FRSKY, TELEM_FRSKY_LRSSI, -70, C, "-70d"},
        {TELEM_DEVO, TELEM_GPS_LAT, 173292345, C, "N  48\xc2\xb0 08' 12.345\""},
        {TELEM_DSM, TELEM_GPS_LAT, -173292345, C, "S  48\xc2\xb0 08' 12.345\""},
        {TELEM_FRSKY, TELEM_GPS_LONG, -41696789, C, "W  11\xc2\xb0 34' 56.789\""},
        {TELEM_DEVO, TELEM_GPS_LONG, 648000000, C, "E 180\xc2\xb0 00' 00.000\""},
        {TELEM_DEVO, TELEM_GPS_ALT, 123456, C, " 123.456m"},
        {TELEM_DEVO, TELEM_GPS_ALT, -5000, C, "-5.000m"},
        {TELEM_DEVO, TELEM_GPS_ALT, 123456, FT, " 404.935ft"},
        {TELEM_DEVO, TELEM_GPS_SPEED, 10000, C, "36.000km/h"},
        {TELEM_DEVO, TELEM_GPS_SPEED, 10000, FT, "22.370mph"},
        {TELEM_DEVO, TELEM_GPS_TIME, (s32)gps_time, C, " 9:05:03 2023-07-14"},
        {TELEM_DEVO, TELEM_GPS_SATCOUNT, 7, C, "7"},
        {TELEM_DEVO, TELEM_GPS_HEADING, 999, C, "99.9"},
        {TELEM_DEVO, TELEM_GPS_HEADING, 1234, C, "123"},
        {TELEM_DEVO, TELEM_GPS_LAST, 1, C, ""},
    };
    for (auto &c : cases) {
        set_family(c.family);
        // Set on every row, because the unit flags live in the global Transmitter and set_family
        // doesn't touch them.
        Transmitter.telem = c.units;
        EXPECT_EQ(value_text(c.idx, c.value), c.text)
            << "family " << c.family << " value " << c.idx << " = " << c.value;
    }
    // Transmitter outlives this test, so the units go back to Celsius and metric.
    Transmitter.telem = 0;
}

TEST(TelemetryValues, ReadingRules)
{
    // stored goes into Telemetry.value, raw is what _TELEMETRY_GetValue makes of it, and value is
    // what TELEMETRY_GetValue returns once "no reading" markers have become 0. Signedness depends
    // on the value: 0xfff0 is -16 as a Devo temperature but stays 65520 as a Devo voltage. The
    // marker 0x17fff has 0x7fff in its low 16 bits.
    struct { int family; int idx; s32 stored; s32 raw; s32 value; } cases[] = {
        {TELEM_DEVO, TELEM_DEVO_TEMP1, 0xff, 0xffff, 0},     // absent sensor
        {TELEM_DEVO, TELEM_DEVO_TEMP2, 0xfff0, -16, -16},    // signed 16-bit
        {TELEM_DEVO, TELEM_DEVO_VOLT1, 0xfff0, 0xfff0, 0xfff0},
        {TELEM_DSM, TELEM_DSM_ALTITUDE, 0xfffe, -2, -2},
        {TELEM_DSM, TELEM_DSM_FLOG_FADESA, 0xfffe, 0xfffe, 0xfffe},
        {TELEM_DSM, TELEM_DSM_FLOG_RPM1, 0x7fff, 0x7fff, 0},  // no reading
        {TELEM_DSM, TELEM_DSM_FLOG_VOLT2, 0x17fff, 0x17fff, 0},
        {TELEM_DSM, TELEM_DSM_FLOG_TEMP1, 0xffff, -1, 0},
        {TELEM_FRSKY, TELEM_FRSKY_LRSSI, -70, -70, -70},
    };
    for (auto &c : cases) {
        set_family(c.family);
        Telemetry.value[c.idx] = c.stored;
        EXPECT_EQ(_TELEMETRY_GetValue(c.idx), c.raw) << c.idx;
        EXPECT_EQ(TELEMETRY_GetValue(c.idx), c.value) << c.idx;
    }
    // GPS readings live in Telemetry.gps and not in the value array, so they are set by field and
    // read back through the same index-based call.
    set_family(TELEM_DSM);
    Telemetry.gps.latitude = -5;
    Telemetry.gps.velocity = 1234;
    Telemetry.gps.satcount = 9;
    Telemetry.gps.heading = 3599;
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_GPS_LAT), -5);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_GPS_SPEED), 1234);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_GPS_SATCOUNT), 9);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_GPS_HEADING), 3599);
    // Index 0 ("None"), one past the known values and a negative one must all read 0.
    EXPECT_EQ(TELEMETRY_GetValue(0), 0);
    EXPECT_EQ(TELEMETRY_GetValue(99), 0);
    EXPECT_EQ(TELEMETRY_GetValue(-3), 0);
}

TEST(TelemetryNames, NamesAndRangesPerFamily)
{
    // Ranges are in raw units: Devo volts 2 to 999 are 0.2V to 99.9V, DSM Volt1 up to 800 is
    // 8.00V. "None", the GPS values and the LAST indexes have the empty range 0 to 0. LAST has no
    // name for Devo, but for FrSky it still yields "FrST6".
    struct { int family; int idx; const char *name; const char *shortname; s32 min, max; } cases[] = {
        {TELEM_DEVO, 0, "None", "None", 0, 0},
        {TELEM_DEVO, TELEM_DEVO_VOLT1, "TelemV1", "Volt1", 2, 999},
        {TELEM_DEVO, TELEM_DEVO_TEMP1, "TelemT1", "Temp1", -20, 220},
        {TELEM_DEVO, TELEM_DEVO_TEMP4, "TelemT4", "Temp4", -20, 220},
        {TELEM_DEVO, TELEM_DEVO_RPM2, "TelemRPM2", "RPM2", 120, 30600},
        {TELEM_DEVO, TELEM_DEVO_LAST, "", "", 0, 0},
        {TELEM_DSM, TELEM_DSM_FLOG_FADESA, "FadesA", "FadesA", 0, 999},
        {TELEM_DSM, TELEM_DSM_FLOG_FADESR, "FadesR", "FadesR", 0, 999},
        {TELEM_DSM, TELEM_DSM_FLOG_FRAMELOSS, "Loss", "Loss", 0, 999},
        {TELEM_DSM, TELEM_DSM_FLOG_VOLT1, "Volt1", "RxV", 0, 800},
        {TELEM_DSM, TELEM_DSM_FLOG_VOLT2, "Volt2", "Bat", 0, 6000},
        {TELEM_DSM, TELEM_DSM_FLOG_TEMP1, "Temp", "Temp", -40, 538},
        {TELEM_DSM, TELEM_DSM_AMPS1, "Amps", "Amps", -762, 762},
        {TELEM_DSM, TELEM_DSM_ALTITUDE_MAX, "Alt.max", "Alt.max", 0, 65500},
        {TELEM_DSM, TELEM_DSM_GFORCE_X, "g -> X", "g -> X", -4000, 4000},
        {TELEM_DSM, TELEM_DSM_GFORCE_ZMIN, "g min Z", "g min Z", -4000, 4000},
        {TELEM_DSM, TELEM_DSM_VARIO_ALTITUDE, "Var.Alt", "Var.Alt", 0, 65500},
        {TELEM_DSM, TELEM_DSM_VARIO_CLIMBRATE3, "Var.CR3", "Var.CR3", 0, 100},
        {TELEM_DSM, TELEM_DSM_VARIO_CLIMBRATE6, "Var.CR6", "Var.CR6", 0, 250},
        {TELEM_FRSKY, TELEM_FRSKY_RSSI, "TelemRSSI", "RSSI", 0, 60000},
        {TELEM_FRSKY, TELEM_FRSKY_VOLT2, "TelemV2", "Volt2", 0, 8538},
        {TELEM_FRSKY, TELEM_FRSKY_LRSSI, "LRSSI", "LRSSI", -200, -10},
        {TELEM_FRSKY, TELEM_FRSKY_LAST, "FrST6", "FrST6", 0, 0},
        {TELEM_FRSKY, TELEM_GPS_LAT, "Latitude", "Latitude", 0, 0},
        {TELEM_DSM, TELEM_GPS_HEADING, "Heading", "Heading", 0, 0},
        {TELEM_DSM, TELEM_GPS_LAST, "", "", 0, 0},
    };
    for (auto &c : cases) {
        // The same index means a different value in each family, so the family must be set before
        // names and ranges are asked for.
        set_family(c.family);
        char s[40];
        EXPECT_STREQ(TELEMETRY_Name(s, c.idx), c.name) << c.family << "/" << c.idx;
        EXPECT_STREQ(TELEMETRY_ShortName(s, c.idx), c.shortname) << c.family << "/" << c.idx;
        EXPECT_EQ(TELEMETRY_GetMinValue(c.idx), c.min) << c.family << "/" << c.idx;
        EXPECT_EQ(TELEMETRY_GetMaxValue(c.idx), c.max) << c.family << "/" << c.idx;
    }
}

// Plays the receiver and the main loop together: run_alarm marks the values in mark as fresh and
// calls TELEMETRY_Alarm over virtual time, and the tests then check which voice messages were
// logged and when.
class TelemetryAlarm : public SoundFixture {
protected:
    int mark = 0;  // bit mask of values the "receiver" reports every tick
    // Leaves the Devo family selected, so the alarm tests use Devo indexes and raw units.
    void SetUp() override
    {
        start();
        TELEMETRY_ResetState();
        set_family(TELEM_DEVO);
        voice_on(400);
    }
    // i is the zero-based alarm slot, limit is in raw units and delay_s is in seconds. By default
    // the alarm fires strictly above the limit; at_or_below turns it round.
    void set_alarm(int i, int idx, s32 limit, u8 delay_s, bool at_or_below = false)
    {
        Model.telem_alarm[i] = (u8)idx;
        Model.telem_alarm_val[i] = limit;
        Model.telem_alarm_th[i] = delay_s;
        // Both branches write only this slot's direction bit, so several alarms can be set up in
        // one test without disturbing each other.
        if (at_or_below)
            Model.telem_flags |= (u8)(1 << i);
        else
            Model.telem_flags &= (u8) ~(1 << i);
    }
    void run_alarm(u32 ms)
    {
        run(ms, [this] {
            // mark has 32 bits, so only indexes 0 to 31 can be kept fresh this way; the GPS time
            // index lies beyond that.
            for (int i = 0; i < 32; i++)
                if (mark & (1 << i))
                    TELEMETRY_SetUpdated(i);
            // Called after the marking, so the alarm check sees this tick's values as fresh.
            TELEMETRY_Alarm();
        });
    }
};

TEST_F(TelemetryAlarm, FreshForFiveToTenSeconds)
{
    TELEMETRY_SetUpdated(TELEM_DEVO_VOLT2);
    TELEMETRY_SetUpdated(TELEM_GPS_TIME);
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_DEVO_VOLT2));
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_GPS_TIME));
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_DEVO_VOLT1));
    // 0xff asks whether any value at all is fresh.
    EXPECT_TRUE(TELEMETRY_IsUpdated(0xff));
    // Freshness is one bit per index in 32-bit words, so an index from 32 up lands in the second
    // word, less 32.
    EXPECT_EQ(Telemetry.updated[1], 1u << (TELEM_GPS_TIME - 32));
    // The first roll-over (first call, t=100) keeps it for one more period.
    run_alarm(5000);
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_DEVO_VOLT2));
    // Brings the clock to 5100, the second roll-over, which drops marks not renewed since the
    // first. A mark therefore lasts about 5 s if set just before a roll-over and nearly 10 s if
    // set just after one.
    run_alarm(100);
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_DEVO_VOLT2));
    EXPECT_FALSE(TELEMETRY_IsUpdated(0xff));
}

// A ">" alarm with limit 60 and 3 s delay on a value that jumps to 70: the
// first sound at least 3 s later, then every 15 s while it stays above.
TEST_F(TelemetryAlarm, DelayAndRepeatInterval)
{
    set_alarm(0, TELEM_DEVO_VOLT1, 60, 3);
    Telemetry.value[TELEM_DEVO_VOLT1] = 50;
    mark = 1 << TELEM_DEVO_VOLT1;
    run_alarm(10000);
    EXPECT_TRUE(voice.empty());
    Telemetry.value[TELEM_DEVO_VOLT1] = 70;
    // Runs to 40000, so the third sound, due at 43200, is still outstanding when the value drops.
    run_alarm(30000);
    // Alarm 0 is looked at every 600 ms (at 10200 here), sounds 3 s later.
    EXPECT_EQ(voice_times(MUSIC_TELEMALARM1), (std::vector<u32>{13200, 28200}));
    // The alarm, then seven point zero volts.
    EXPECT_EQ(voice_at(13200), (std::vector<int>{MUSIC_TELEMALARM1, 27, 130, 20, 133}));
    EXPECT_TRUE(TELEMETRY_HasAlarm(TELEM_DEVO_VOLT1));
    Telemetry.value[TELEM_DEVO_VOLT1] = 60;  // at the limit: no longer above
    run_alarm(30000);
    EXPECT_EQ(voice_times(MUSIC_TELEMALARM1).size(), 2u);
    EXPECT_FALSE(TELEMETRY_HasAlarm(TELEM_DEVO_VOLT1));
}

TEST_F(TelemetryAlarm, AtOrBelowAlarmAndCustomVoice)
{
    set_alarm(4, TELEM_DEVO_VOLT3, 50, 0, true);
    Model.voice.telemetry[4].music = 201;
    voice_map[201].duration = 700;
    // Makes 201 the last index inside the voice table.
    voice_map_entries = 202;
    Telemetry.value[TELEM_DEVO_VOLT3] = 51;
    mark = 1 << TELEM_DEVO_VOLT3;
    run_alarm(3000);
    EXPECT_TRUE(voice.empty());
    Telemetry.value[TELEM_DEVO_VOLT3] = 50;
    // Longer than the 600 ms between two looks at the same alarm. With no delay set, the value
    // reaching exactly 50 is enough, where 51 stayed quiet.
    run_alarm(1000);
    ASSERT_EQ(voice_times(201).size(), 1u);
    // The custom message takes the place of the standard alarm sound, and the spoken value still
    // follows: five point zero volts.
    EXPECT_EQ(voice_at(voice_times(201)[0]), (std::vector<int>{201, 25, 130, 20, 133}));
}

TEST_F(TelemetryAlarm, DevoTemperatureAnnouncedInDegrees)
{
    set_alarm(1, TELEM_DEVO_TEMP1, 60, 0);  // the limit is in raw units
    Telemetry.value[TELEM_DEVO_TEMP1] = 85;
    mark = 1 << TELEM_DEVO_TEMP1;
    run_alarm(700);
    ASSERT_EQ(voice_times(MUSIC_TELEMALARM2).size(), 1u);
    // Whole numbers are message 20 plus the number, so 65 is message 85. That equals the raw value
    // only because the Devo temperature offset is also 20.
    EXPECT_EQ(voice_at(voice_times(MUSIC_TELEMALARM2)[0]),
              (std::vector<int>{MUSIC_TELEMALARM2, 85, 132}));  // 65 degrees
}

TEST_F(TelemetryAlarm, StaleValueResetsAlarmWithinTenPointSixSeconds)
{
    set_alarm(2, TELEM_DEVO_RPM1, 1000, 0);
    Telemetry.value[TELEM_DEVO_RPM1] = 5000;
    mark = 1 << TELEM_DEVO_RPM1;
    run_alarm(2000);
    // The query goes by the watched value, not by alarm slot 2.
    ASSERT_TRUE(TELEMETRY_HasAlarm(TELEM_DEVO_RPM1));
    mark = 0;  // the receiver goes quiet
    u32 quiet = elapsed();
    u32 reset_at = 0;
    // Steps of 100 ms for up to 12 s, past the latest allowed reset. The stored value stays at
    // 5000, above the limit, so only its age can clear the alarm.
    for (int i = 0; i < 120 && !reset_at; i++) {
        run_alarm(100);
        if (!TELEMETRY_HasAlarm(TELEM_DEVO_RPM1))
            reset_at = elapsed();
    }
    // Must hold before the differences below: the times are unsigned, and 0 - quiet would wrap to
    // a huge number.
    ASSERT_NE(reset_at, 0u);
    // At most 10 s of freshness plus up to 600 ms until this alarm is looked at again.
    EXPECT_LE(reset_at - quiet, 10600u);
    EXPECT_GT(reset_at - quiet, 5000u);  // it was fresh for a full period
}

TEST_F(TelemetryAlarm, MutedAlarmStaysQuietUntilValueRisesByTheMuteLevel)
{
    set_alarm(0, TELEM_DEVO_VOLT1, 60, 0);
    Telemetry.value[TELEM_DEVO_VOLT1] = 70;
    mark = 1 << TELEM_DEVO_VOLT1;
    run_alarm(1000);
    ASSERT_EQ(voice_times(MUSIC_TELEMALARM1).size(), 1u);
    TELEMETRY_MuteAlarm();
    EXPECT_FALSE(TELEMETRY_HasAlarm(TELEM_DEVO_VOLT1));
    // More than two repeat intervals of 15 s, so the silence comes from the mute and not from the
    // wait between sounds.
    run_alarm(40000);
    EXPECT_EQ(voice_times(MUSIC_TELEMALARM1).size(), 1u);
    // Muted at 70: it fires again above 60 + 70.
    Telemetry.value[TELEM_DEVO_VOLT1] = 130;
    run_alarm(5000);
    EXPECT_EQ(voice_times(MUSIC_TELEMALARM1).size(), 1u);
    Telemetry.value[TELEM_DEVO_VOLT1] = 131;
    run_alarm(5000);
    EXPECT_EQ(voice_times(MUSIC_TELEMALARM1).size(), 2u);
    // A reset clears the mute level.
    TELEMETRY_ResetAlarm(0);
    Telemetry.value[TELEM_DEVO_VOLT1] = 61;
    run_alarm(20000);
    // 61 is above the limit of 60 but far below the muted threshold of 130, so the alarm can only
    // be on if the mute level is gone.
    EXPECT_TRUE(TELEMETRY_HasAlarm(TELEM_DEVO_VOLT1));
}

TEST_F(TelemetryAlarm, TwoAlarmsTakeTurnsOneSoundPerInterval)
{
    set_alarm(0, TELEM_DEVO_VOLT1, 60, 0);
    set_alarm(1, TELEM_DEVO_VOLT2, 60, 0);
    Telemetry.value[TELEM_DEVO_VOLT1] = 70;
    Telemetry.value[TELEM_DEVO_VOLT2] = 80;
    mark = (1 << TELEM_DEVO_VOLT1) | (1 << TELEM_DEVO_VOLT2);
    run_alarm(61000);
    std::vector<int> order;
    std::vector<u32> times;
    for (size_t i = 0; i < voice.size(); i++) {
        // The log also holds the spoken numbers and units; only the alarm messages themselves
        // count here.
        if (voice[i].id == MUSIC_TELEMALARM1 || voice[i].id == MUSIC_TELEMALARM2) {
            order.push_back(voice[i].id);
            times.push_back(voice[i].t);
        }
    }
    ASSERT_EQ(order.size(), 4u);
    for (size_t i = 1; i < order.size(); i++) {
        // Both values stay above their limits throughout, yet neither alarm may sound twice
        // running. The 15 s interval is shared, so each one alone is heard about every 30 s.
        EXPECT_NE(order[i], order[i - 1]);
        EXPECT_GE(times[i] - times[i - 1], 15000u);
        // The extra wait past 15 s stays under one 600 ms round of looking at the alarms.
        EXPECT_LT(times[i] - times[i - 1], 15600u);
    }
}

TEST_F(TelemetryAlarm, UnusedAlarmsNeverSound)
{
    // No alarm configured: fresh values never sound.
    Telemetry.value[TELEM_DEVO_VOLT1] = 999;
    mark = 1 << TELEM_DEVO_VOLT1;
    // Covers several rounds of alarm checks, with the value at the top of the Devo voltage range.
    run_alarm(5000);
    EXPECT_TRUE(voice.empty());
    for (int i = 0; i < NUM_TELEMETRY_ALARMS; i++)
        EXPECT_FALSE(TELEMETRY_HasAlarm(i));
}

}  // namespace
