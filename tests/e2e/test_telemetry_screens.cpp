// The telemetry configuration and monitor end to end: the real binary on
// the shipped file system, reached as quick pages, with reviewed
// screenshots (tests/e2e/screens/) and the model file the power-off path
// saved. DEVO makes up its telemetry on the echoing bus; DSM telemetry is
// fed to the CYRF6936 model of the radio test bench.
#include <gtest/gtest.h>

#include "common.h"
#include "screens.h"

namespace {

void Replace(std::string &s, const std::string &from, const std::string &to)
{
    size_t at = s.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    s.replace(at, from.size(), to);
}

// The shipped file system with model `model` current and its model file
// edited by `from` -> `to` (nothing when `from` is empty).
std::string RootWithModel(int model, const std::string &from = "", const std::string &to = "")
{
    std::string root = RootWithFixedId();
    std::string tx = slurp(root + "/tx.ini");
    Replace(tx, "current_model=1", "current_model=" + std::to_string(model));
    spit(root + "/tx.ini", tx);
    if (!from.empty()) {
        std::string path = root + "/models/model" + std::to_string(model) + ".ini";
        std::string m = slurp(path);
        Replace(m, from, to);
        spit(path, m);
    }
    return root;
}

// Both pages with telemetry unsupported or turned off show only the state
// message; with it on, the configuration's list and the monitor's table.
TEST(TelemetryScreensE2E, StateMessagesFollowTheProtocolAndItsOption)
{
    struct Case {
        const char *what;
        int model;
        const char *from, *to;
        const char *config, *monitor;  // expected screenshots
    } cases[] = {
        {"DEVO, telemetry off", 1, "", "", "telem_off.png", "telem_off.png"},
        {"DSMX, telemetry off", 2, "", "", "telem_off.png", "telem_off.png"},
        {"J6Pro, no telemetry", 1, "protocol=DEVO", "protocol=J6Pro", "telem_unsupported.png",
         "telem_unsupported.png"},
        {"DEVO, telemetry on", 1, "Telemetry=Off", "Telemetry=On", "telemcfg_devo.png", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const char *page : {"Telemetry config", "Telemetry monitor"}) {
            std::string root = RootWithModel(c.model, c.from, c.to);
            SetQuickPage(root, page);
            std::string tmp = TEST_TempDir();
            EmuResult r = run_emu({"--headless", "--fs", root},
                                  SplashThenQuickPage() + "screen " + tmp + "/s.png\npower\n");
            ASSERT_EQ(r.status, 0) << r.err;
            const char *expected = page[10] == 'c' ? c.config : c.monitor;
            if (expected)
                ExpectScreen(tmp + "/s.png", expected);
        }
    }
}

// An alarm set up on screen for the DEVO trainer: the value (Volt1), the
// comparison ("<="; ENT plays alarm 1's sound), the limit and a 3 s delay
// -- saved at power-off as the model's [telemalarm1].
TEST(TelemetryScreensE2E, DevoAlarmConfiguredOnScreenReachesTheModelFile)
{
    setenv("RUZU7Z_MP3_OUTPUT", "none", 1);
    std::string root = RootWithModel(1, "Telemetry=Off", "Telemetry=On");
    SetQuickPage(root, "Telemetry config");
    std::string tmp = TEST_TempDir();
    EmuResult r = run_emu({"--headless", "--fs", root},
                          SplashThenQuickPage() +
                          "tap Right\n"                     // Volt1
                          "tap Down\ntap Left\n"            // "<="
                          "tap Enter\nwait 2000\n"          // alarm 1's sound
                          "tap Down\n"                      // the limit
                          "press Right\nwait 1250\nrelease Right\nwait 150\n"  // 8 held steps of 10
                          "tap Left\n"
                          "tap Enter\ntap Enter\ntap Enter\n"  // 3 s
                          "screen " + tmp + "/alarm.png\npower\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/alarm.png", "telemcfg_alarm.png");
    EXPECT_NE(r.out.find("Voice: Playing mp3 #13 (Telemetry alarm 1)"), std::string::npos) << r.out;
    std::string m = slurp(root + "/models/model1.ini");
    EXPECT_NE(m.find("\n[telemalarm1]\nsource=Volt1\nabove=1\nvalue=79\nthreshold=3\n"),
              std::string::npos)
        << m;
    EXPECT_EQ(m.find("[telemalarm2]"), std::string::npos);
}

// DEVO's made-up telemetry on the monitor: the values that keep coming,
// and inverted the ones that never arrive (the RPMs and the GPS values).
// The monitor opens again on the GPS page it was left on.
TEST(TelemetryScreensE2E, DevoMonitorShowsTheValuesAndInvertsTheMissingOnes)
{
    std::string root = RootWithModel(1, "Telemetry=Off", "Telemetry=On");
    SetQuickPage(root, "Telemetry monitor");
    std::string tmp = TEST_TempDir();
    EmuResult r = run_emu({"--headless", "--fs", root},
                          SplashThenQuickPage() + "wait 20000\nscreen " + tmp + "/basic.png\n"
                          "tap Right\nscreen " + tmp + "/gps.png\nscreen\n"
                          "tap Exit\npress Up\nwait 700\nrelease Up\nwait 300\nscreen\npower\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/basic.png", "telemmon_devo.png");
    ExpectScreen(tmp + "/gps.png", "telemmon_devo_gps.png");
    auto s = TextScreens(r.out);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(s[1].begin(), s[1].begin() + 11),
              std::vector<std::string>(s[0].begin(), s[0].begin() + 11));
}

// DSM telemetry received by the chip: the flight log and the
// voltage/temperature/RPM packets fill the table; more than 10 s later every
// value is inverted (not fresh any more) though still shown; a new flight
// log makes only its own values fresh again.
TEST(TelemetryScreensE2E, DsmMonitorShowsReceivedValuesAndInvertsStaleOnes)
{
    std::string root = RootWithModel(2, "Telemetry=Off", "Telemetry=On");
    SetQuickPage(root, "Telemetry monitor");
    std::string tmp = TEST_TempDir();
    // Fades A 1, B 2, L 3, R 4, frame losses 5, holds 0, receiver 5.00 V;
    // no RPM, battery 11.40 V, no temperature.
    const std::string flog = "rx CYRF6936 7f00 0001 0002 0003 0004 0005 0000 01f4\n";
    const std::string volts = "rx CYRF6936 7e00 ffff 0474 7fff 0000 0000 0000 0000\n";
    EmuResult r = run_emu({"--headless", "--radio", "chips", "--protocol-us", "--fs", root},
                          "wait 3000\n" + flog + volts + SplashThenQuickPage() +
                          "screen " + tmp + "/fresh.png\n"
                          "wait 11000\nscreen " + tmp + "/stale.png\n" + flog +
                          "wait 500\nscreen " + tmp + "/flog.png\npower\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/fresh.png", "telemmon_dsm.png");
    ExpectScreen(tmp + "/stale.png", "telemmon_dsm_stale.png");
    ExpectScreen(tmp + "/flog.png", "telemmon_dsm_flog.png");
}

}  // namespace
