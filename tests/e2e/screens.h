// Shared helpers for the screen end-to-end tests: reviewed screenshots,
// the text screens a script printed, and a shipped file system whose
// trainer model has a fixed ID. Screenshots that are compared byte for byte
// live in tests/e2e/screens/ (128x64 PNGs, reviewed by eye); run with
// RUZU_UPDATE_SCREENS=1 to write them anew after a deliberate change.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "emu_run.h"


inline std::string ScreenPath(const std::string &name)
{
    return TEST_SourcePath("tests/e2e/screens/" + name);
}

// Compares a screenshot of the run with its reviewed expectation.
inline void ExpectScreen(const std::string &shot, const std::string &name)
{
    std::string got = slurp(shot);
    ASSERT_FALSE(got.empty()) << shot << " was not written";
    if (getenv("RUZU_UPDATE_SCREENS")) {
        spit(ScreenPath(name), got);
        return;
    }
    EXPECT_TRUE(got == slurp(ScreenPath(name)))
        << name << " differs; the run's screen is in " << shot;
}

// The text screens a script printed ("screen" without a file), in order:
// 64 rows of 128 characters each.
inline std::vector<std::vector<std::string>> TextScreens(const std::string &out)
{
    std::vector<std::vector<std::string>> screens;
    std::vector<std::string> cur;
    std::istringstream in(out);
    std::string line;
    auto is_row = [](const std::string &l) {
        return l.size() == 128 &&
               std::all_of(l.begin(), l.end(), [](char c) { return c == '.' || c == '#'; });
    };
    while (std::getline(in, line)) {
        if (is_row(line)) {
            cur.push_back(line);
            if (cur.size() == 64) {
                screens.push_back(cur);
                cur.clear();
            }
        } else {
            cur.clear();
        }
    }
    return screens;
}

// Lit pixels in rows y0 .. y1 - 1 of a text screen.
inline int Lit(const std::vector<std::string> &s, int y0, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; y++)
        for (char c : s[y])
            n += c == '#';
    return n;
}

// The shipped file system with model 4 (the quadcopter: aileron, elevator,
// throttle, rudder; flip on FMODE1 as Ch5, flight mode on SW A as Ch6) as
// the current model, on `protocol` with the given options section.
inline std::string QuadRoot(const std::string &protocol, const std::string &opts)
{
    std::string root = fresh_root();
    std::string tx = slurp(root + "/tx.ini");
    tx.replace(tx.find("current_model=1"), 15, "current_model=4");
    spit(root + "/tx.ini", tx);
    std::string m = slurp(root + "/models/model4.ini");
    m.replace(m.find("protocol=CX10"), 13, "protocol=" + protocol);
    m.replace(m.find("[protocol_opts]\nFormat=Blue-A\n"), 30, opts.empty() ? "" : "[protocol_opts]\n" + opts);
    spit(root + "/models/model4.ini", m);
    return root;
}

// The shipped file system with the trainer model on a fixed ID, so that
// DEVO does not bind at start (the shipped model has one; this keeps the
// tests' screens the same should it lose it).
inline std::string RootWithFixedId()
{
    std::string root = fresh_root();
    std::string m = slurp(root + "/models/model1.ini");
    if (m.find("\nfixed_id=") == std::string::npos) {
        m.replace(m.find("[radio]\n"), 8, "[radio]\nfixed_id=123456\n");
        spit(root + "/models/model1.ini", m);
    }
    return root;
}

// The shipped file system with the trainer model on an automatic ID: DEVO
// binds for 12 s at start.
inline std::string RootBindingAtStart()
{
    std::string root = fresh_root();
    std::string m = slurp(root + "/models/model1.ini");
    size_t at = m.find("\nfixed_id=");
    if (at != std::string::npos)
        m.erase(at + 1, m.find('\n', at + 1) - at);
    spit(root + "/models/model1.ini", m);
    return root;
}

// `root` with quick page slot 1 of the shipped layout set to `page` (by
// name), so a long UP on the main page opens it whatever the menus list.
inline void SetQuickPage(const std::string &root, const std::string &page)
{
    std::string l = slurp(root + "/layout/default.ini");
    size_t at = l.find("quickpage1=");
    size_t end = l.find('\n', at);
    l.replace(at, end - at, "quickpage1=" + page);
    spit(root + "/layout/default.ini", l);
}

// Script lines: a long UP on the main page (the first quick page), and
// `n` taps of button `b`.
inline std::string QuickPageKeys()
{
    return "press Up\nwait 700\nrelease Up\nwait 300\n";
}

inline std::string Taps(const std::string &b, int n)
{
    std::string s;
    for (int i = 0; i < n; i++)
        s += "tap " + b + "\n";
    return s;
}

// The shipped file system with the trainer model on a fixed ID, no splash
// screen, and `page` (by name) as the first quick page: a long UP on the
// main page opens it (QuickPageKeys).
inline std::string QuickPageRoot(const std::string &page)
{
    std::string root = RootWithFixedId();
    std::string tx = slurp(root + "/tx.ini");
    size_t at = tx.find("splash_delay=");
    tx.replace(at, tx.find('\n', at) - at, "splash_delay=0");
    spit(root + "/tx.ini", tx);
    SetQuickPage(root, page);
    return root;
}

// The section of a model file from "[name]" to the next section other than
// its mixers.
inline std::string Section(const std::string &file, const std::string &name)
{
    size_t at = file.find("[" + name + "]");
    if (at == std::string::npos)
        return "";
    size_t end = at;
    do
        end = file.find("\n[", end + 1);
    while (end != std::string::npos && file.compare(end, 8, "\n[mixer]") == 0);
    return file.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The twelve values of the last "channels:" line of a run's output.
inline std::vector<int> LastChannels(const std::string &out)
{
    std::vector<int> v;
    size_t at = out.rfind("channels:");
    if (at == std::string::npos)
        return v;
    std::istringstream in(out.substr(at + 9, out.find('\n', at) - at - 9));
    int x;
    while (in >> x)
        v.push_back(x);
    return v;
}

// From the splash screen to quick page 1: the main page, then UP held.
inline std::string SplashThenQuickPage()
{
    return "wait 4000\n" + QuickPageKeys();
}
