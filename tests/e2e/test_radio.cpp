// The radio test bench end to end through the real binary: the echoing bus
// stays the default byte for byte, DEVO at real rate over the chip models
// (packet period, hops, bind) read back through spi-decode, a telemetry
// packet injected by the script reaching the main page's telemetry box, and
// the script's refusals of packets no fitted chip could receive.
#include <gtest/gtest.h>

#include <sstream>

#include "common.h"
#include "emu_run.h"
#include "protocol/interface.h"
#include "radio.h"
#include "screens.h"
#include "spi_decoded.h"
#include "../unit/spi_log.h"

namespace {

TEST(Radio, EchoIsTheDefaultByteForByte)
{
    std::string root = RootWithFixedId(), tmp = TEST_TempDir();
    EmuResult a = run_emu({"--headless", "--fs", root, "--spi-log", tmp + "/a.log"}, "wait 20000\n");
    EmuResult b = run_emu({"--headless", "--fs", root, "--radio", "echo", "--spi-log", tmp + "/b.log"},
                          "wait 20000\n");
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    std::string log = slurp(tmp + "/a.log");
    EXPECT_GT(log.size(), 1000u);
    EXPECT_EQ(log, slurp(tmp + "/b.log"));
    EXPECT_EQ(log.find('/'), std::string::npos);  // nothing ever answers
    EXPECT_EQ(a.out, b.out);
}

// A copy of the shipped file system in which a model has no fixed ID (so
// DEVO binds at start), or gets `id`.
std::string root_with_id(int model, const std::string &id)
{
    std::string root = fresh_root();
    std::string file = root + "/models/model" + std::to_string(model) + ".ini";
    std::string m = slurp(file);
    size_t at = m.find("\nfixed_id=");
    if (at != std::string::npos)
        m.erase(at + 1, m.find('\n', at + 1) - at);
    if (!id.empty())
        m.replace(m.find("[radio]\n"), 8, "[radio]\nfixed_id=" + id + "\n");
    spit(file, m);
    return root;
}

// The trainer (DEVO, telemetry off, here without its fixed ID) in chip mode
// at real rate: the log stamps microseconds, a packet goes out every
// 2400 us, the four bind packets come first, then the bound code of the
// chip ID takes over, and the stream hops through the quiet band's channels
// 4, 8, 12 after every fourth packet (on the echoing bus, which never
// reports a packet sent, it stays on channel 4).
TEST(Radio, DevoAtRealRateOverTheChipModels)
{
    std::string root = root_with_id(1, ""), tmp = TEST_TempDir();
    EmuResult r = run_emu({"--headless", "--fs", root, "--radio", "chips", "--protocol-us", "--spi-log",
                           tmp + "/spi.log"},
                          "wait 500\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string log = slurp(tmp + "/spi.log");
    ASSERT_EQ(log.rfind("# time: microseconds\n", 0), 0u);
    // Packets straight from the log: the 17-byte TX buffer writes.
    std::vector<unsigned> at;
    for (const SpiTxn &t : SpiLogRead(tmp + "/spi.log"))
        if (t.chip == "CYRF6936" && t.bytes.size() == 17 && t.bytes[0] == 0xA0)
            at.push_back(t.ms);
    ASSERT_GT(at.size(), 150u);  // 400 ms of 2.4 ms slots
    for (size_t i = 1; i < at.size(); i++)
        ASSERT_EQ(at[i] - at[i - 1], 2400u) << i;
    // The decoder's view of the same stream.
    EmuResult d = SpiDecode(tmp + "/spi.log");
    ASSERT_EQ(d.status, 0) << d.err;
    EXPECT_EQ(d.err, "");
    auto tx = DecodedPackets(d.out, "CYRF6936", "TX");
    ASSERT_EQ(tx.size(), at.size());
    EXPECT_EQ(tx[0].t, at[0]);
    EXPECT_EQ(tx[0].bytes.substr(0, 3), " 8a");  // bind packet
    const unsigned hop[3] = {4, 8, 12};
    for (size_t i = 0; i < tx.size(); i++)
        ASSERT_EQ(tx[i].ch, hop[(i / 4) % 3]) << i;
    EXPECT_NE(d.out.find("CYRF6936 SOP 9b c5 a1 0f ad 39 a2 0f"), std::string::npos);  // bound code
    // The echoing bus at real rate: the same period, no hop.
    r = run_emu({"--headless", "--fs", root, "--protocol-us", "--spi-log", tmp + "/echo.log"}, "wait 500\n");
    ASSERT_EQ(r.status, 0) << r.err;
    d = SpiDecode(tmp + "/echo.log");
    tx = DecodedPackets(d.out, "CYRF6936", "TX");
    ASSERT_GT(tx.size(), 150u);
    for (size_t i = 1; i < tx.size(); i++) {
        ASSERT_EQ(tx[i].t - tx[i - 1].t, 2400u);
        ASSERT_EQ(tx[i].ch, 4u);
    }
}

// The heli (model 3: DEVO with telemetry on, a TelemV1 box on its main
// page), on the fixed ID 0x0A0B0C. The packet is built as its receiver
// would: type '0', 12.3 V in byte 1, the ID in bytes 13..15, whitened with
// the chip ID.
TEST(Radio, InjectedTelemetryShowsOnTheMainPage)
{
    std::string root = root_with_id(3, std::to_string(0x0A0B0C)), tmp = TEST_TempDir();
    std::string tx = slurp(root + "/tx.ini");
    tx.replace(tx.find("current_model=1"), 15, "current_model=3");
    spit(root + "/tx.ini", tx);
    u8 p[16] = {0x30, 123, 0, 45, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0x0C, 0x0B, 0x0A};
    std::string hex;
    for (int k = 0; k < 16; k++) {
        if (k)
            p[k] ^= EMU_CYRF_MFG_ID[(k - 1) & 3];
        char b[4];
        snprintf(b, sizeof(b), "%02x", p[k]);
        hex += b;
    }
    const std::string script = "wait 4000\nscreen " + tmp + "/before.png\nrx CYRF6936 " + hex +
                               "\nwait 1000\nscreen " + tmp + "/after.png\n";
    EmuResult r = run_emu({"--headless", "--fs", root, "--radio", "chips", "--protocol-us", "--spi-log",
                           tmp + "/spi.log"},
                          script);
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectScreen(tmp + "/after.png", "radio_telemetry_volt1.png");
    EXPECT_NE(slurp(tmp + "/before.png"), slurp(tmp + "/after.png"));
    // The packet was read out of the chip in a receive window, once.
    EmuResult d = SpiDecode(tmp + "/spi.log");
    auto rx = DecodedPackets(d.out, "CYRF6936", "RX");
    ASSERT_EQ(rx.size(), 1u);
    std::string spaced;
    for (size_t i = 0; i < hex.size(); i += 2)
        spaced += " " + hex.substr(i, 2);
    EXPECT_EQ(rx[0].bytes, spaced);
    EXPECT_GT(rx[0].t, 4000000u);
}

// Packets that no fitted chip could receive stop the run with a script
// error (the shipped hardware fits a CYRF6936 and an nRF24L01).
TEST(Radio, ScriptRefusesPacketsNoChipCouldReceive)
{
    struct Case {
        std::vector<std::string> opts;
        std::string line, error;
    };
    const std::string seventeen = "00112233445566778899aabbccddeeff00";
    const Case cases[] = {
        {{"--radio", "chips"}, "rx CYRF6936 " + seventeen, "script:2: CYRF6936 packets are at most 16 bytes"},
        {{"--radio", "chips"}, "rx NRF24L01 " + std::string(66, 'a'), "script:2: NRF24L01 packets are at most 32"},
        {{"--radio", "chips"}, "rx A7105 01 02", "script:2: no such chip is fitted (hardware.ini) 'A7105'"},
        {{"--radio", "chips"}, "rssi CC2500 3 40", "script:2: no such chip is fitted (hardware.ini) 'CC2500'"},
        {{}, "rx CYRF6936 01", "script:2: rx needs --radio chips"},
        {{"--radio", "chips"}, "rx CYRF6936 0g", "script:2: rx bytes are pairs of hex digits"},
        {{"--radio", "chips"}, "rx CYRF6936 123", "script:2: rx bytes are pairs of hex digits"},
        {{"--radio", "chips"}, "rx CYRF6936", "script:2: rx needs the packet's bytes"},
        {{"--radio", "chips"}, "rx MULTIMOD 01", "script:2: unknown chip"},
        {{"--radio", "chips"}, "rssi CYRF6936 256 1", "script:2: rssi channel must be 0..255 or all"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        std::string root = fresh_root();
        std::vector<std::string> args = {"--headless", "--fs", root};
        args.insert(args.end(), c.opts.begin(), c.opts.end());
        EmuResult r = run_emu(args, "wait 10\n" + c.line + "\nwait 10\n");
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    }
    // What a fitted chip can take runs: a bare acknowledgement for the
    // nRF24L01, RSSI on every channel.
    EmuResult r = run_emu({"--headless", "--fs", fresh_root(), "--radio", "chips"},
                          "rx NRF24L01\nrssi CYRF6936 all 31\nrx cyrf6936 30 0a\nwait 10\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // Options: --protocol-us is for the headless board; --radio takes two
    // words.
    r = run_emu({"--protocol-us"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--protocol-us needs --headless"), std::string::npos) << r.err;
    r = run_emu({"--headless", "--radio", "models"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--radio needs echo or chips"), std::string::npos) << r.err;
}

}  // namespace

namespace {

// Every protocol, with every chip fitted, over the chip models at both
// rates: each run ends when its script does (a protocol that waited for a
// chip bit without bound would hang the run; `timeout` ends it with 124).
TEST(Radio, NoProtocolSpinsOverTheChipModels)
{
    std::string root = fresh_root(), tmp = TEST_TempDir();
    std::string hw = slurp(root + "/hardware.ini");
    hw += "\n[modules]\nenable-a7105=A12\nenable-cc2500=A14\n";
    spit(root + "/hardware.ini", hw);
    for (int p = 1; p < PROTOCOL_COUNT; p++) {
        SCOPED_TRACE(ProtocolNames[p]);
        spit(root + "/models/model1.ini",
             std::string("name=Sweep\n[radio]\nprotocol=") + ProtocolNames[p] + "\nnum_channels=8\nfixed_id=12345\n");
        for (const char *rate : {"--headless", "--protocol-us"}) {
            std::vector<std::string> args = {"30", RUZU_EMU_BINARY, "--headless", "--fs", root, "--radio", "chips",
                                             "--spi-log", tmp + "/spi.log"};
            if (std::string(rate) == "--protocol-us")
                args.push_back(rate);
            EmuResult r = run_program("/usr/bin/timeout", args, "wait 3000\nrx CYRF6936 30\nwait 3000\n");
            EXPECT_EQ(r.status, 0) << rate << "\n" << r.err;
            EXPECT_NE(r.out.find("Set CC2500 Enable: A14"), std::string::npos);
        }
    }
}

}  // namespace
