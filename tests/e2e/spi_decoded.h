// spi-decode run on a log of the real binary, and its packet lines read
// back: time, channel and bytes of each packet a chip sent ("TX") or that
// was read out of it ("RX").
#pragma once

#include <stdlib.h>

#include <sstream>
#include <string>
#include <vector>

#include "emu_run.h"

inline std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        v.push_back(l);
    return v;
}

struct Decoded {
    unsigned long long t;
    unsigned ch;
    std::string bytes;  // " 8a 03 00 ..."
};

inline std::vector<Decoded> DecodedPackets(const std::string &out, const std::string &chip, const char *dir)
{
    std::vector<Decoded> v;
    for (const std::string &l : Lines(out)) {
        std::istringstream ls(l);
        Decoded d;
        std::string c, tag, kind, n, unit;
        if (!(ls >> d.t >> c >> tag) || c != chip || tag != "CH")
            continue;
        std::string ch;
        ls >> ch >> kind >> n >> unit;
        if (kind != dir || unit != "bytes")
            continue;
        d.ch = (unsigned)strtoul(ch.c_str(), nullptr, 16);
        std::getline(ls, d.bytes);
        v.push_back(d);
    }
    return v;
}

inline EmuResult SpiDecode(const std::string &log)
{
    return run_program(RUZU_SPI_DECODE_BINARY, {log});
}
