// The nRF24L01's registers followed through an SPI log (tests/unit/
// spi_log.h) and the packets written to it, each with the chip's settings
// at that moment: what a unit test or an e2e test of an nRF24L01 protocol
// reads its packets, channels, bit rates and addresses from.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "spi_log.h"

using Bytes = std::vector<u8>;

// A packet written to the chip with the chip's settings at that moment.
struct AirPkt {
    unsigned us; // the log's time: microseconds with real-rate timing
    u8 ch;       // RF_CH
    u8 rate;     // RF_SETUP AND 0x28: 0x20 250 kbps, 0x00 1 Mbps, 0x08 2 Mbps
    u8 aw;       // SETUP_AW
    u8 en_aa;    // EN_AA
    Bytes addr;  // TX_ADDR
    Bytes data;
};

// Follows the nRF24L01's registers through the SPI log (the register
// writes between the two bank switches of a BK2421 probe go to bank 1 and
// are left out) and collects the packets written. Other chips' lines are
// passed over; a line that does not parse fails the test.
struct ChipTrace {
    u8 reg[0x20] = {};
    Bytes tx_addr = Bytes(5, 0xE7);
    int bank = 0;
    std::vector<AirPkt> pkts;

    void Feed(const std::vector<SpiTxn> &txns)
    {
        for (auto &t : txns) {
            EXPECT_EQ(t.chip.rfind("BAD", 0), std::string::npos) << t.chip;
            if (t.chip != "NRF24L01")
                continue;  // another chip's (the module probe at power-on)
            const Bytes &b = t.bytes;
            if (b.empty())
                continue;
            if (b.size() == 2 && b[0] == 0x50 && b[1] == 0x53) {
                bank ^= 1;
            } else if (b[0] >= 0x20 && b[0] < 0x40 && b.size() >= 2 && !bank) {
                u8 r = b[0] & 0x1F;
                if (r == 0x10)
                    tx_addr = Bytes(b.begin() + 1, b.end());
                else
                    reg[r] = b[1];
            } else if (b[0] == 0xA0) {
                pkts.push_back({t.ms, reg[5], (u8)(reg[6] & 0x28), reg[3], reg[1], tx_addr,
                                Bytes(b.begin() + 1, b.end())});
            }
        }
    }
    // The packets of `len` bytes (any length for 0) to `addr`, from
    // packet `from` on.
    std::vector<AirPkt> To(const Bytes &addr, unsigned len = 0, size_t from = 0) const
    {
        std::vector<AirPkt> out;
        for (size_t i = from; i < pkts.size(); i++)
            if (pkts[i].addr == addr && (!len || pkts[i].data.size() == len))
                out.push_back(pkts[i]);
        return out;
    }
};
