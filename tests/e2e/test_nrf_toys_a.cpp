// SLT, HiSky, YD717, SymaX, CFlie, H377 and HM830 end to end through the
// real binary at real rate (--protocol-us: the SPI log in microseconds):
// the shipped quadcopter (model 4, fixed ID 456789) on each protocol sends
// packets of its documented size at its period, following the throttle
// stick; the handshake members keep their bind box open on the echoing bus
// (and close it with ENT while the packets go on), and bind over the chip
// model when the script queues the receiver's acknowledgement.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>

#include "common.h"
#include "emu_run.h"
#include "screens.h"
#include "../unit/nrf_trace.h"

namespace {

struct QuadRun {
    EmuResult r;
    ChipTrace chip;
};

void ReplaceAll(std::string &s, const std::string &from, const std::string &to)
{
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

// The quadcopter's mixers moved to the TAER order: throttle to Ch1,
// aileron to Ch2, elevator to Ch3 (as the model page reorders them when the
// protocol is changed there).
void ToTaer(const std::string &root)
{
    std::string m = slurp(root + "/models/model4.ini");
    for (const char *sect : {"[channel", "dest=Ch"}) {
        const std::string k = sect;
        ReplaceAll(m, k + "1", k + "@2");
        ReplaceAll(m, k + "2", k + "@3");
        ReplaceAll(m, k + "3", k + "@1");
        ReplaceAll(m, k + "@", k);
    }
    spit(root + "/models/model4.ini", m);
}

QuadRun RunQuad(const std::string &protocol, const std::string &opts, const std::string &script, bool chips,
            const std::string &fixed_id = "")
{
    std::string root = QuadRoot(protocol, opts);
    if (protocol == "HM830")
        ToTaer(root);
    if (!fixed_id.empty()) {
        std::string m = slurp(root + "/models/model4.ini");
        m.replace(m.find("fixed_id=456789"), 15, "fixed_id=" + fixed_id);
        spit(root + "/models/model4.ini", m);
    }
    std::string tmp = TEST_TempDir();
    std::vector<std::string> args = {"--headless", "--fs", root, "--protocol-us", "--spi-log", tmp + "/spi.log"};
    if (chips) {
        args.push_back("--radio");
        args.push_back("chips");
    }
    QuadRun run;
    run.r = run_emu(args, script);
    run.chip.Feed(SpiLogRead(tmp + "/spi.log"));
    return run;
}

// The data packets of `len` bytes from `from` (us) on, which all go to one
// address (the first such packet's that is not `bind_addr`).
std::vector<AirPkt> DataFrom(const ChipTrace &chip, unsigned len, unsigned from = 0, const Bytes &bind_addr = {})
{
    std::vector<AirPkt> out;
    for (auto &p : chip.pkts)
        if (p.data.size() == len && p.us >= from && p.addr != bind_addr && (out.empty() || p.addr == out[0].addr))
            out.push_back(p);
    return out;
}

// Time of the throttle move in the scripts: the script starts about 100 ms
// after power-on; its first wait takes it past 1 s of protocol time.
const std::string kThrottleUp = "wait 1000\nstick LEFT_V 10000\nwait 400\n";

}  // namespace

// The counted and bind-less members on the echoing bus: their packets at
// their period, the throttle (Ch3) byte following the stick.
TEST(NrfToysE2E, PlainMembersSendTheirLayoutAtTheirPeriod)
{
    struct Case {
        const char *protocol;
        std::string opts;
        unsigned len, period;
        int throttle_byte;
        u8 low, high;
    } cases[] = {
        {"SLT", "", 7, 0, 2, 0x00, 0xFF},
        {"HiSky", "", 10, 900, 2, 0x00, 0xE8},
        {"HiSky", "Format=HK310 3Ch\n", 10, 900, 0, 0xE8, 0xD0},
        {"SymaX", "", 10, 4000, 0, 0x00, 0xFF},
        {"SymaX", "SymaX5C=On\n", 16, 4000, 0, 0x00, 0xFF},
        {"H377", "", 10, 900, 2, 0x00, 0xFF},
        {"YD717", "USE A.ACK=No\n", 8, 1000, 0, 0x00, 0xFF},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(std::string(c.protocol) + " " + c.opts);
        QuadRun run = RunQuad(c.protocol, c.opts, kThrottleUp, false);
        ASSERT_EQ(run.r.status, 0) << run.r.err;
        auto data = DataFrom(run.chip, c.len, 200000);
        ASSERT_GE(data.size(), 40u);
        unsigned moved = 0;
        for (size_t i = 0; i < data.size(); i++) {
            if (data[i].data[0] == 0xE8 && data[i].data[6] == 0x01 && c.opts.size())
                continue;  // HK310: the failsafe packet (throttle low)
            u8 t = data[i].data[c.throttle_byte];
            if (!moved && t == c.high)
                moved = data[i].us;
            EXPECT_EQ(t, moved ? c.high : c.low) << i;
        }
        for (size_t i = 1; i < data.size(); i++) {
            if (c.period) {
                EXPECT_EQ(data[i].us - data[i - 1].us, c.period) << i;
            }
        }
        EXPECT_GT(moved, 1000000u);
        EXPECT_LT(moved, 1300000u);
    }
}

// SLT's frame: a packet and two repeats 1000 apart, 20000 of quiet; the
// bind packet before the first frame, the ID's address in it.
TEST(NrfToysE2E, SltFramesAndBindPacket)
{
    QuadRun run = RunQuad("SLT", "", "wait 500\n", false);
    ASSERT_EQ(run.r.status, 0) << run.r.err;
    auto data = DataFrom(run.chip, 7);
    ASSERT_GE(data.size(), 18u);
    for (size_t i = 1; i < data.size(); i++)
        EXPECT_EQ(data[i].us - data[i - 1].us, i % 3 ? 1000u : 20000u) << i;
    auto bind = DataFrom(run.chip, 4);
    ASSERT_EQ(bind.size(), 1u);
    EXPECT_EQ(bind[0].data, data[0].addr);
    EXPECT_EQ(data[0].us - bind[0].us, 19000u);
    EXPECT_EQ(bind[0].ch, 0x50);
}

// SymaX prints every packet; H377 traces its start.
TEST(NrfToysE2E, ConsoleLines)
{
    QuadRun run = RunQuad("SymaX", "", "wait 200\n", false);
    ASSERT_EQ(run.r.status, 0) << run.r.err;
    EXPECT_NE(run.r.out.find("pkt 0: chan 0x4b, bind 1, data "), std::string::npos) << run.r.out;
    EXPECT_NE(run.r.out.find("pkt 4: chan 0x"), std::string::npos);
    run = RunQuad("H377", "", "wait 200\n", false);
    ASSERT_EQ(run.r.status, 0) << run.r.err;
    EXPECT_NE(run.r.out.find("=>H377 : init\n=>H377 : Trying to switch banks\n=>H377 : BK2421 detected\n"
                             "=>H377 : channel set 3\n"),  // 456789 modulo 9
              std::string::npos)
        << run.r.out;
}

// The handshake members over the chip model: no answer, no binding; one
// queued acknowledgement binds them and the data follows at the period.
TEST(NrfToysE2E, HandshakesBindOnTheReceiversAcknowledgement)
{
    struct Case {
        const char *protocol;
        unsigned len, period;
        int acks;  // acknowledgements queued after the bind (the period needs them)
        Bytes bind_addr;
    } cases[] = {
        {"YD717", 8, 1000, 8, Bytes(5, 0x65)},
        {"CFlie", 15, 10000, 0, {}},
        {"HM830", 7, 14000, 0, {0x35, 0xC2, 0x8D, 0x61, 0x47}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.protocol);
        std::string script = "wait 300\nrx NRF24L01\nwait 40\n";
        for (int i = 0; i < c.acks; i++)
            script += "rx NRF24L01\n";
        script += "wait 300\n";
        QuadRun run = RunQuad(c.protocol, "", script, true);
        ASSERT_EQ(run.r.status, 0) << run.r.err;
        EXPECT_EQ(run.r.out.find("BK2421"), std::string::npos);
        // Before the acknowledgement (script time 300: about 400 ms): no data
        // (YD717: data to the data address, but its bind packets between).
        std::vector<AirPkt> before, after;
        for (auto &p : run.chip.pkts)
            (p.us < 400000 ? before : after).push_back(p);
        ASSERT_FALSE(before.empty());
        auto data = DataFrom(run.chip, c.len, 400000, c.bind_addr);
        ASSERT_GE(data.size(), 10u);
        // At the period while the receiver acknowledges (YD717 waits for
        // the acknowledgement of each packet: the script queued eight).
        unsigned run_len = 0, longest = 0;
        for (size_t i = 1; i < data.size(); i++) {
            run_len = data[i].us - data[i - 1].us == c.period ? run_len + 1 : 0;
            longest = std::max(longest, run_len);
        }
        EXPECT_GE(longest, 6u);
        // No bind packet after binding.
        for (auto &p : after)
            if (p.us > 500000) {
                EXPECT_EQ(p.addr, data[0].addr) << p.us;
            }
        if (std::string(c.protocol) == "CFlie") {
            EXPECT_NE(run.r.out.find("CFlie: found on channel "), std::string::npos) << run.r.out;
        }
    }
}

// On the echoing bus no receiver ever answers: YD717's bind box stays open
// (no countdown) and packets keep going; ENT closes it and they go on.
TEST(NrfToysE2E, Yd717BindBoxOnTheEchoBus)
{
    std::string tmp = TEST_TempDir();
    QuadRun run = RunQuad("YD717", "",
                          "wait 1500\nscreen " + tmp + "/box.png\nscreen\ntap Enter\nwait 500\nscreen\nwait 2000\n",
                          false);
    ASSERT_EQ(run.r.status, 0) << run.r.err;
    ExpectScreen(tmp + "/box.png", "yd717_binding.png");
    auto screens = TextScreens(run.r.out);
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_NE(screens[0], screens[1]);
    // Data and bind packets (the echo bus never acknowledges) to the end.
    unsigned data_late = 0, bind_late = 0;
    for (auto &p : run.chip.pkts) {
        if (p.us < 3000000)
            continue;
        (p.addr == Bytes(5, 0x65) ? bind_late : data_late)++;
    }
    EXPECT_GE(data_late, 50u);
    EXPECT_GE(bind_late, 250u);
}
