// The model-file checker end to end: ruzu7z-emu --check on the shipped
// files, on hand-damaged models, templates and layouts, and its command
// line; and the same problem lines on the console when the emulator loads
// the damaged model.
#include <gtest/gtest.h>

#include "emu_run.h"

namespace {

// A model with one problem of each kind the checker must name.
const char *const kDamagedModel = R"(name=Damaged
type=plaen
[radio]
protocol=DEVO
num_channels=99
[channel1]
template=simple
[mixer]
src=AIL
dest=Ch1
curvetype=3point
points=30,abc
[mixer]
scalar=50
[timer1]
type=countdown
time=abc
[telemalarm1]
value=3
[colours]
red=1
[gui-128x64]
Big-box=8,12,Timer1
)";

const char *const kDamagedModelProblems =
    "bad.ini:2: type: unknown value 'plaen', heli is used\n"
    "bad.ini:5: radio num_channels: 99 is outside 0..12, 12 is used\n"
    "bad.ini:12: mixer points: 'abc' is not a number, the list ends there\n"
    "bad.ini:12: mixer points: curve 3point has 3 points, 1 given (the rest are 0)\n"
    "bad.ini:13: mixer: section without a usable src, ignored\n"
    "bad.ini:17: timer1 time: 'abc' is not a number, 0 is used\n"
    "bad.ini:20: colours: unknown section, its keys are ignored\n"
    "bad.ini:18: telemalarm1: alarm without source, not kept\n";

TEST(CheckE2E, ShippedFilesAreClean)
{
    std::string root = TEST_SourcePath("filesystem/ruzu7z");
    std::vector<std::string> args = {"--check", "--fs", root};
    // The iterator gives the files in no fixed order, which does no harm here because the expected
    // output is empty.
    for (const char *dir : {"models", "template", "layout"})
        for (auto &e : std::filesystem::directory_iterator(root + "/" + dir))
            args.push_back(e.path().string());
    // Keeps the test from passing on nearly empty directories: args starts with three entries, so
    // at least eight files must have been found.
    ASSERT_GT(args.size(), 10u);
    EmuResult r = run_emu(args);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

TEST(CheckE2E, DamagedFilesAreListedLineByLine)
{
    std::string dir = TEST_TempDir();
    std::filesystem::create_directories(dir + "/layout");
    std::filesystem::create_directories(dir + "/template");
    spit(dir + "/bad.ini", kDamagedModel);
    spit(dir + "/layout/garbled.ini",
         "[gui-128x64]\nBig-box=10,x,Timer1\nSmall-box=8,20,Timr1\nToggle=1,2,3\nV-trim=600,2,1\n"
         "Spinner=1,1\nquickpage7=Timers\n[extra]\nk=1\n");
    spit(dir + "/template/tmpl.ini", "template=Mine\n[channel2]\ntemplate=expo_dr\n[mixer]\nsrc=ELE\n"
                                     "dest=Ch2\nmuxtype=xor\n");
    spit(dir + "/good.ini", "name=Good\n[radio]\nprotocol=DEVO\n[gui-128x64]\nModel=1,1\n");
    // Relative names are shown as given; the checker's working directory
    // is the caller's.
    std::string old = std::filesystem::current_path();
    // The current directory belongs to the whole test process, so it is put back before the checks
    // and later tests do not start in the temporary one.
    std::filesystem::current_path(dir);
    // missing.ini is never created: it is reported without a line number, after the problems of
    // the files named before it.
    EmuResult r = run_emu({"--check", "bad.ini", "good.ini", "layout/garbled.ini", "template/tmpl.ini",
                           "missing.ini"});
    // The run above ends with 1 because of the other files, so status 0 for a good file needs a
    // run of its own.
    EmuResult good = run_emu({"--check", "good.ini"});
    std::filesystem::current_path(old);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, std::string(kDamagedModelProblems) +
                         "layout/garbled.ini:2: gui-128x64 Big-box: no x,y position, the element is "
                         "ignored\n"
                         "layout/garbled.ini:3: gui-128x64 Small-box: unknown box source 'Timr1', None "
                         "is used\n"
                         "layout/garbled.ini:4: gui-128x64 Toggle: not x,y,icon,icon,icon,switch, the "
                         "element is ignored\n"
                         "layout/garbled.ini:5: gui-128x64 V-trim: x 600 is outside 0..511, 88 is used\n"
                         "layout/garbled.ini:6: gui-128x64 Spinner: unknown element, ignored\n"
                         "layout/garbled.ini:7: gui-128x64 quickpage7: only quickpage1..quickpage4 exist, "
                         "ignored\n"
                         "layout/garbled.ini:8: extra: not part of a layout, ignored\n"
                         "template/tmpl.ini:7: mixer muxtype: unknown value 'xor', replace is used\n"
                         "missing.ini: cannot be read\n");
    EXPECT_EQ(good.status, 0) << good.out;
    EXPECT_EQ(good.out, "");
}

TEST(CheckE2E, CommandLine)
{
    // Status 2 marks a wrong command line, as distinct from 1 for problems found in the files.
    EmuResult r = run_emu({"--check"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("usage: ruzu7z-emu --check [--fs DIR] FILE..."), std::string::npos);
    r = run_emu({"--check", "--headless", "x.ini"});
    EXPECT_EQ(r.status, 2);
    r = run_emu({"--check", "x.ini", "--fs"});
    EXPECT_EQ(r.status, 2);
    r = run_emu({"--help"});
    EXPECT_NE(r.out.find("--check"), std::string::npos);
}

// The emulator names the same problems on its console when it loads the
// model, with the file's name on the handset's drive.
TEST(CheckE2E, LoadingPrintsTheSameLines)
{
    std::string root = fresh_root();
    spit(root + "/models/model1.ini", kDamagedModel);
    EmuResult r = run_emu({"--headless", "--fs", root}, "wait 100\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream want(kDamagedModelProblems);
    std::string line;
    int n = 0;
    while (std::getline(want, line)) {
        // The first seven characters are "bad.ini", so "bad.ini:2: type" becomes
        // "models/model1.ini:2: type". Another file name in the expected lines needs another
        // length here.
        line.replace(0, 7, "models/model1.ini");
        // Searched for one by one, since the console may carry other output; the order is not
        // checked here.
        EXPECT_NE(r.out.find(line + "\n"), std::string::npos) << line << "\n" << r.out;
        n++;
    }
    // Shows that the loop really went through the whole list; a problem added to
    // kDamagedModelProblems changes this number too.
    EXPECT_EQ(n, 8);
}

}  // namespace
