// Test fixture of the A7105 protocols (Flysky, AFHDS-2A, Hubsan, Joysway):
// virtual clock at real rate (the protocol timer counts microseconds, the
// SPI log is stamped in microseconds), the A7105 fitted, and the packets,
// IDs and strobes read back from the SPI log. UseChips() puts the chip
// models behind the bus for tests that need a receiver's answers.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "common.h"
#include "emu_clock.h"
#include "protocol/interface.h"
#include "radio.h"
#include "spi_log.h"
#include "telemetry.h"
#include "test_support.h"

using Bytes = std::vector<u8>;

// One A7105_WriteData: the FIFO write (E0 05 bytes...), the channel
// (0F ch) and the TX strobe (D0).
struct A7105Tx {
    unsigned t;  // microseconds
    u8 ch;
    Bytes data;
};

class A7105Fixture : public ::testing::Test {
protected:
    SpiLogCapture log;

    void SetUp() override
    {
        TEST_ResetFirmware();
        EMU_ClockSetVirtual(1, 0);
        EMU_ClockSetProtocolMicros(1);
        CLOCK_Init();
        Advance(100);
        Transmitter.module_enable[A7105].port = 0xBBBBBBBB;
        Transmitter.module_enable[A7105].pin = 0x2000;
        Model.num_channels = 8;
        Model.fixed_id = 0;
        Model.tx_power = TXPOWER_150mW;
        for (auto &c : Channels)
            c = 0;
        log.Take();  // a fresh log, stamped in microseconds
    }
    void TearDown() override
    {
        PROTOCOL_DeInit();
        EMU_RadioSetMode(EMU_RADIO_ECHO);
        EMU_ClockSetProtocolMicros(0);
    }

    static void UseChips() { EMU_RadioSetMode(EMU_RADIO_CHIPS); }
    static void Advance(unsigned ms)
    {
        for (unsigned i = 0; i < ms; i++)
            EMU_ClockAdvance();
    }
    // Starts `protocol` (safety checks pass: none is set).
    static void Start(enum Protocols protocol)
    {
        Model.protocol = protocol;
        PROTOCOL_Init(1);
    }
    static void Inject(const Bytes &b)
    {
        ASSERT_EQ(EMU_RadioInject(A7105, b.data(), (unsigned)b.size()), EMU_RADIO_QUEUED);
    }

    static bool Is(const SpiTxn &t, std::initializer_list<u8> bytes)
    {
        return t.chip == "A7105" && t.bytes == Bytes(bytes);
    }
    static std::vector<A7105Tx> Packets(const std::vector<SpiTxn> &txns)
    {
        std::vector<A7105Tx> p;
        for (size_t i = 0; i < txns.size(); i++) {
            const SpiTxn &t = txns[i];
            if (t.chip != "A7105" || t.bytes.size() < 3 || t.bytes[0] != 0xE0 || t.bytes[1] != 0x05)
                continue;
            u8 ch = 0xFF;
            if (i + 2 < txns.size() && txns[i + 1].bytes.size() == 2 && txns[i + 1].bytes[0] == 0x0F &&
                txns[i + 2].bytes == Bytes{0xD0})
                ch = txns[i + 1].bytes[1];
            p.push_back({t.ms, ch, Bytes(t.bytes.begin() + 2, t.bytes.end())});
        }
        return p;
    }
    // Chip IDs written (06 b3 b2 b1 b0), with their time.
    static std::vector<std::pair<unsigned, u32>> Ids(const std::vector<SpiTxn> &txns)
    {
        std::vector<std::pair<unsigned, u32>> v;
        for (const SpiTxn &t : txns)
            if (t.chip == "A7105" && t.bytes.size() == 5 && t.bytes[0] == 0x06)
                v.push_back({t.ms, (u32)t.bytes[1] << 24 | (u32)t.bytes[2] << 16 | (u32)t.bytes[3] << 8 |
                                       t.bytes[4]});
        return v;
    }
    // Times of a one-byte strobe.
    static std::vector<unsigned> Strobes(const std::vector<SpiTxn> &txns, u8 strobe)
    {
        std::vector<unsigned> v;
        for (const SpiTxn &t : txns)
            if (t.chip == "A7105" && t.bytes == Bytes{strobe})
                v.push_back(t.ms);
        return v;
    }
    static u16 Le(const Bytes &p, size_t at) { return (u16)(p[at] | (p[at + 1] << 8)); }
};
