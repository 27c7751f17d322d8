// Reads the board's --spi-log file back as a list of transactions: the
// bytes clocked out between one chip select going low and going high again,
// with the chip's name and the time the select went low.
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
    std::string chip;
    std::vector<u8> bytes;
};

// Parses the log lines "<ms> CS <chip> LOW|HIGH", "<ms> XFER <hex>",
// "<ms> READ3 <hex>", and whole-transaction lines "<ms> <chip>[:] <hex>...";
// other lines (switch settings) are skipped.
static inline std::vector<SpiTxn> SpiLogRead(const std::string &file)
{
    std::vector<SpiTxn> out;
    std::ifstream in(file);
    std::string line;
    SpiTxn cur;
    bool open = false;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        unsigned ms;
        std::string kind;
        if (!(ls >> ms >> kind))
            continue;
        if (kind == "CS") {
            std::string chip, level;
            ls >> chip >> level;
            if (level == "LOW") {
                cur = SpiTxn();
                cur.ms = ms;
                cur.chip = chip;
                open = true;
            } else if (open) {
                out.push_back(cur);
                open = false;
            }
        } else if (kind == "XFER" || kind == "READ3") {
            std::string hex;
            while (ls >> hex)
                if (open)
                    cur.bytes.push_back((u8)strtoul(hex.c_str(), nullptr, 16));
        } else {
            std::string chip = kind;
            if (!chip.empty() && chip.back() == ':')
                chip.pop_back();
            static const char *const chips[] = {"CYRF6936", "A7105", "CC2500", "NRF24L01"};
            bool known = false;
            for (auto c : chips)
                known |= chip == c;
            if (!known)
                continue;
            SpiTxn t;
            t.ms = ms;
            t.chip = chip;
            std::string tok;
            while (ls >> tok) {
                char *end;
                unsigned long b = strtoul(tok.c_str(), &end, 16);
                if (*end == 0 && tok.size() <= 2)
                    t.bytes.push_back((u8)b);
            }
            out.push_back(t);
        }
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
    // Closes the log and returns what it holds.
    std::vector<SpiTxn> Take()
    {
        SPI_LogClose();
        auto t = SpiLogRead(path);
        SPI_LogOpen(path.c_str());
        return t;
    }
    ~SpiLogCapture()
    {
        SPI_LogClose();
        remove(path.c_str());
    }
};
