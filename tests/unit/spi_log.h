// Reads the board's --spi-log file back as a list of transactions: the
// bytes clocked out between one chip select going low and going high again,
// with the chip's name and the time the select went low (the format is
// described at the top of target/common/emu/spi.cpp).
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common.h"
#include "emu.h"

struct SpiTxn {
    unsigned ms = 0;
    std::string chip;        // CYRF6936, A7105, ...; SWITCH or NOCS lines too
    std::vector<u8> bytes;   // as clocked out (SWITCH: csn_high, csn_low)
    std::vector<u8> answers; // what came back for each byte (the chip models
                             // answer; on the echoing bus the byte itself)
    std::vector<size_t> reads3;  // indexes of bytes read on the A7105 data line
};

// Parses the log: "<ms> <CHIP> <hex>..." per transaction (r:<hex> for a
// three-wire read, <hex>/<hex> for a byte answered with another), "<ms>
// SWITCH <hi> <lo>" and "<ms> NOCS <hex>"; "#" lines are skipped. Switch
// settings are left out unless `with_switch`; stray bytes (NOCS) are kept,
// so a test that expects one chip sees them. A line that does not parse
// comes back with the chip "BAD: <the line>", so it cannot pass unnoticed.
static inline std::vector<SpiTxn> SpiLogRead(const std::string &file, bool with_switch = false)
{
    static const char *const names[] = {"CYRF6936", "A7105", "CC2500", "NRF24L01", "MULTIMOD",
                                        "SWITCH", "NOCS"};
    std::vector<SpiTxn> out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '#')
            continue;
        std::istringstream ls(line);
        SpiTxn t;
        bool ok = (bool)(ls >> t.ms >> t.chip);
        bool known = false;
        for (auto n : names)
            known |= t.chip == n;
        ok = ok && known;
        for (std::string tok; ok && ls >> tok;) {
            bool r3 = tok.rfind("r:", 0) == 0;
            std::string hex = r3 ? tok.substr(2) : tok, ans;
            size_t slash = hex.find('/');
            if (slash != std::string::npos && !r3 && t.chip != "SWITCH") {
                ans = hex.substr(slash + 1);
                hex = hex.substr(0, slash);
            }
            char *end = nullptr;
            unsigned long b = strtoul(hex.c_str(), &end, 16);
            ok = !hex.empty() && *end == 0 && (t.chip == "SWITCH" ? b <= 0xffffffffUL : hex.size() == 2);
            unsigned long a = b;
            if (ok && slash != std::string::npos && !r3 && t.chip != "SWITCH") {
                a = strtoul(ans.c_str(), &end, 16);
                ok = ans.size() == 2 && *end == 0 && a != b;
            }
            if (r3)
                t.reads3.push_back(t.bytes.size());
            t.bytes.push_back((u8)b);
            t.answers.push_back((u8)a);
        }
        if (ok && t.chip == "SWITCH" && t.bytes.size() != 2)
            ok = false;
        if (!ok) {
            SpiTxn bad;
            bad.chip = "BAD: " + line;
            out.push_back(bad);
            continue;
        }
        if (t.chip == "SWITCH" && !with_switch)
            continue;
        out.push_back(t);
    }
    return out;
}

// Opens a fresh log file in /tmp for one test.
struct SpiLogCapture {
    std::string path;
    SpiLogCapture()
    {
        char tmpl[] = "/tmp/ruzu7z-spi-XXXXXX";
        int fd = mkstemp(tmpl);
        if (fd >= 0)
            close(fd);
        path = tmpl;
        SPI_LogOpen(path.c_str());
    }
    // Closes the log and returns what it holds; starts a fresh one.
    std::vector<SpiTxn> Take(bool with_switch = false)
    {
        SPI_LogClose();
        auto t = SpiLogRead(path, with_switch);
        SPI_LogOpen(path.c_str());
        return t;
    }
    ~SpiLogCapture()
    {
        SPI_LogClose();
        remove(path.c_str());
    }
};
