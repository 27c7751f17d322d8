// The A7105 protocols end to end through the real binary, headless at real
// rate (--protocol-us), read back with spi-decode: each protocol's packet
// period and Flysky's hop list and stick values on the echoing bus; over
// the chip models (--radio chips) with the receiver's packets injected by
// the script: the Hubsan handshake and telemetry, AFHDS-2A telemetry on the
// main page and its settings request, its bind from the model page with the
// receiver's ID saved into the model file; and a chip that stops answering
// before the protocol starts.
#include <gtest/gtest.h>

#include "common.h"
#include "emu_run.h"
#include "screens.h"
#include "spi_decoded.h"

namespace {

// A copy of the shipped file system with the A7105 fitted and model 1
// replaced by `model` (the [radio] section and what follows it).
std::string root_with(const std::string &model)
{
    std::string root = fresh_root();
    spit(root + "/hardware.ini", slurp(root + "/hardware.ini") + "\n[modules]\nenable-a7105=A12\n");
    spit(root + "/models/model1.ini", "name=A7105\n[radio]\n" + model);
    return root;
}

// Aileron (right stick across) on channel 1, throttle on channel 3.
const std::string mixers = "[channel1]\ntemplate=simple\n[mixer]\nsrc=AIL\ndest=Ch1\n"
                           "[channel3]\ntemplate=simple\n[mixer]\nsrc=THR\ndest=Ch3\n";

std::string hex(const std::vector<u8> &b)
{
    std::string s;
    char buf[4];
    for (u8 v : b) {
        snprintf(buf, sizeof(buf), " %02x", v);
        s += buf;
    }
    return s;
}

struct Outcome {
    EmuResult emu, decoded;
};
Outcome run(const std::string &root, const std::string &script, bool chips)
{
    std::string tmp = TEST_TempDir();
    std::vector<std::string> args = {"--headless", "--fs", root, "--protocol-us", "--spi-log", tmp + "/spi.log"};
    if (chips) {
        args.push_back("--radio");
        args.push_back("chips");
    }
    Outcome r;
    r.emu = run_emu(args, script);
    r.decoded = SpiDecode(tmp + "/spi.log");
    return r;
}

TEST(A7105E2E, EachProtocolKeepsItsPeriod)
{
    struct Case {
        std::string model;
        unsigned period;
    };
    const Case cases[] = {
        {"protocol=Flysky\nfixed_id=421\n", 1510},
        {"protocol=AFHDS-2A\nfixed_id=421\n", 3850},
        {"protocol=Hubsan4\nfixed_id=421\n[protocol_opts]\nFormat=H301\n", 10000},
        {"protocol=Joysway\nfixed_id=421\n", 6000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        Outcome r = run(root_with("num_channels=4\n" + c.model), "wait 500\n", false);
        ASSERT_EQ(r.emu.status, 0) << r.emu.err;
        auto tx = DecodedPackets(r.decoded.out, "A7105", "TX");
        ASSERT_GT(tx.size(), 500000 / c.period / 2);
        for (size_t i = 1; i < tx.size(); i++)
            ASSERT_EQ(tx[i].t - tx[i - 1].t, c.period) << i;
    }
}

// Fixed ID 421 = 0x1A5 is used as 0x135: hop row 2, offset 3, stored
// backwards. The aileron at full right gives slot 0 = 1994 (CA 07).
TEST(A7105E2E, FlyskyHopsAndSticks)
{
    Outcome r = run(root_with("protocol=Flysky\nnum_channels=4\nfixed_id=421\n" + mixers),
                "wait 200\nstick RIGHT_H 10000\nwait 100\n", false);
    ASSERT_EQ(r.emu.status, 0) << r.emu.err;
    auto tx = DecodedPackets(r.decoded.out, "A7105", "TX");
    ASSERT_GT(tx.size(), 100u);
    const unsigned hops[16] = {147, 67, 127, 47, 137, 57, 107, 27, 97, 17, 157, 77, 87, 7, 117, 37};
    for (size_t i = 0; i < tx.size(); i++)
        ASSERT_EQ(tx[i].ch, hops[i % 16]) << i;
    EXPECT_EQ(tx.front().bytes.substr(0, 18), " 55 35 01 00 00 d9");  // centred: 1497 = 05D9
    EXPECT_EQ(tx.back().bytes.substr(0, 21), " 55 35 01 00 00 ca 07");
}

// Hubsan H107 binds at start: the model's four answers, queued by the
// script before the first receive window opens, land in the windows after
// bind steps 1, 3, 1 and 9: the second hands over radio ID 12345678, the
// last ends the handshake. (Queued later, an answer can arrive while the
// chip still listens after the protocol has given up on that window, and is
// then taken for the next step's answer, as it would be on air.) Data
// follows every 10 ms; a telemetry packet (E1, battery 0x2A in byte 13) is
// read in a listen step.
TEST(A7105E2E, HubsanHandshakeAndTelemetry)
{
    auto reply = [](std::vector<u8> b) {
        b.resize(16, 0);
        u8 s = 0;
        for (int i = 0; i < 15; i++)
            s = (u8)(s + b[i]);
        b[15] = (u8)(256 - s);
        return b;
    };
    const std::vector<u8> telem = reply({0xE1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x2A});
    std::string script = "rx A7105" + hex(reply({2})) + "\nrx A7105" + hex(reply({4, 0, 0x12, 0x34, 0x56, 0x78})) +
                         "\nrx A7105" + hex(reply({6})) + "\nrx A7105" + hex(reply({10, 9})) +
                         "\nwait 400\nrx A7105" + hex(telem) + "\nwait 100\n";
    Outcome r = run(root_with("protocol=Hubsan4\nnum_channels=4\nfixed_id=11259375\n"), script, true);
    ASSERT_EQ(r.emu.status, 0) << r.emu.err;
    auto tx = DecodedPackets(r.decoded.out, "A7105", "TX");
    ASSERT_GT(tx.size(), 40u);
    // Fixed ID 0xABCDEF: session 04 DC 30 DA, channel 120.
    const size_t k = 0;
    const char *const steps[4] = {" 01 78 04 dc 30 da", " 03 78 04 dc 30 da", " 01 78 04 dc 30 da",
                                  " 09 78 04 dc 30 da"};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(tx[k + i].bytes.substr(0, 18), steps[i]) << i;
    EXPECT_EQ(tx[k + 4].bytes.substr(0, 12), " 40 16 fd 82");  // the vTX command first
    for (size_t i = k + 5; i < tx.size(); i++) {
        ASSERT_EQ(tx[i].t - tx[i - 1].t, 10000u) << i;
        ASSERT_EQ(tx[i].bytes.substr(0, 3), " 20") << i;
    }
    EXPECT_NE(r.decoded.out.find("A7105 ID 0x12345678"), std::string::npos);
    auto rx = DecodedPackets(r.decoded.out, "A7105", "RX");
    bool seen = false;
    for (auto &p : rx)
        seen |= p.bytes == hex(telem);
    EXPECT_TRUE(seen);
}

// AFHDS-2A: a telemetry packet from the receiver shows its voltage (record
// type 0, instance 0: 1234 = 12.34 V) in the main page's box; a packet whose
// first record is FC asks for the settings, which go out in the next packet
// but one.
TEST(A7105E2E, Afhds2aTelemetryOnTheMainPageAndSettingsRequest)
{
    std::string tmp = TEST_TempDir();
    std::string root = root_with("protocol=AFHDS-2A\nnum_channels=8\nfixed_id=421\n"
                                 "[gui-128x64]\nBig-box=8,12,TelemV1\n");
    // Seven records: the voltage, then six unused (type FF).
    std::string volt = " aa 01 02 03 04 00 00 00 00 00 00 d2 04";
    for (int i = 0; i < 24; i++)
        volt += " ff";
    const std::string request = " aa 01 02 03 04 00 00 00 00 fc 00 00 00";
    Outcome r = run(root,
                "wait 4000\nscreen " + tmp + "/before.png\nrx A7105" + volt + "\nwait 300\nscreen " + tmp +
                    "/after.png\nrx A7105" + request + "\nwait 100\n",
                true);
    ASSERT_EQ(r.emu.status, 0) << r.emu.err;
    ExpectScreen(tmp + "/after.png", "afhds2a_telemetry_volt1.png");
    EXPECT_NE(slurp(tmp + "/before.png"), slurp(tmp + "/after.png"));
    auto tx = DecodedPackets(r.decoded.out, "A7105", "TX");
    auto rx = DecodedPackets(r.decoded.out, "A7105", "RX");
    unsigned long long asked = 0;
    for (auto &p : rx)
        if (p.bytes.rfind(request, 0) == 0)
            asked = p.t;
    ASSERT_GT(asked, 0u);
    std::vector<size_t> settings;
    for (size_t i = 0; i < tx.size(); i++)
        if (tx[i].bytes.rfind(" aa", 0) == 0)
            settings.push_back(i);
    ASSERT_EQ(settings.size(), 2u);  // the one after the first packet, the asked one
    EXPECT_EQ(settings[0], 1u);
    EXPECT_EQ(tx[settings[1] - 1].t, asked);  // read at the packet before it
}

// The chip stops answering while the protocol waits for HOLD to be safe:
// when HOLD goes on the start tries three times, says so and stops;
// nothing goes on air.
TEST(A7105E2E, DeadChipStopsTheProtocol)
{
    Outcome r = run(root_with("protocol=Flysky\nnum_channels=4\nfixed_id=421\n[safety]\nHOLD1=max\n"),
                "wait 200\ndead A7105\nswitch HOLD 1\nwait 300\n", true);
    ASSERT_EQ(r.emu.status, 0) << r.emu.err;
    EXPECT_NE(r.emu.out.find("Flysky: A7105 did not start (3 tries), protocol stopped\n"), std::string::npos)
        << r.emu.out;
    EXPECT_TRUE(DecodedPackets(r.decoded.out, "A7105", "TX").empty());
    // The script refuses the command without the chip models.
    EmuResult e = run_emu({"--headless", "--fs", root_with("protocol=Flysky\n")}, "dead A7105\n");
    EXPECT_EQ(e.status, 2);
    EXPECT_NE(e.err.find("script:1: dead needs --radio chips"), std::string::npos) << e.err;
}

}  // namespace

namespace {

// AFHDS-2A binds from the model page's Bind button (main menu, model menu,
// model setup, seven rows down): the bind box stays until the receiver's
// answer (BC, its ID A1 B2 C3 D4 in bytes 5-8, 01 in byte 9) is injected;
// the ID lands in the RX ID options, the last four bind packets carry it,
// and the power-off save writes it into the model file.
TEST(A7105E2E, Afhds2aBindFromTheModelPageStoresTheReceiverId)
{
    std::string tmp = TEST_TempDir();
    std::string root = root_with("protocol=AFHDS-2A\nnum_channels=8\nfixed_id=421\n");
    std::string answer = " bc 01 02 03 04 a1 b2 c3 d4 01";
    for (int i = 10; i < 37; i++)
        answer += " ff";
    std::string keys = "wait 4000\n";
    for (int i = 0; i < 3; i++)
        keys += "tap Enter\n";
    for (int i = 0; i < 7; i++)
        keys += "tap Down\n";
    keys += "tap Enter\nwait 500\nscreen " + tmp + "/binding.png\nrx A7105" + answer + "\nwait 500\nscreen " +
            tmp + "/bound.png\npower\n";
    Outcome r = run(root, keys, true);
    ASSERT_EQ(r.emu.status, 0) << r.emu.err;
    EXPECT_NE(r.emu.out.find("Binding done"), std::string::npos);
    ExpectScreen(tmp + "/binding.png", "afhds2a_binding.png");  // the box without a count-down
    ExpectScreen(tmp + "/bound.png", "afhds2a_bound.png");      // closed: the Bind button again
    std::string m = slurp(root + "/models/model1.ini");
    EXPECT_NE(m.find("RX ID=-24142\n"), std::string::npos) << m;   // A1B2
    EXPECT_NE(m.find("RX ID2=-15404\n"), std::string::npos) << m;  // C3D4
    auto tx = DecodedPackets(r.decoded.out, "A7105", "TX");
    size_t bind = 0, with_id = 0;
    for (auto &p : tx) {
        bind += p.bytes.rfind(" bb", 0) == 0 || p.bytes.rfind(" bc", 0) == 0;
        with_id += p.bytes.rfind(" bc", 0) == 0 && p.bytes.find(" a1 b2 c3 d4 02", 0) == 15;
    }
    EXPECT_GT(bind, 100u);  // half a second of bind packets before the answer
    EXPECT_EQ(with_id, 4u);
    EXPECT_EQ(tx.back().bytes.substr(0, 3), " 58");
    EXPECT_EQ(tx.back().bytes.substr(15, 12), " a1 b2 c3 d4");
}

}  // namespace
