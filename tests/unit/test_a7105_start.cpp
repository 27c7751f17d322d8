// The start every A7105 protocol shares: with a chip that does not answer
// (the A7105 model made dead: every read 0xFF, so no calibration ever ends)
// each protocol gives up after a bounded number of resets and starts, each
// calibration wait ending after its 500 ms, says so on the console and
// sends nothing; with the chip back it starts normally.
#include "a7105_fixture.h"
#include "protocol/a7105_common.h"

namespace {

class A7105Start : public A7105Fixture {};

TEST_F(A7105Start, DeadChipStopsTheProtocolAfterBoundedTries)
{
    UseChips();
    struct Case {
        enum Protocols protocol;
        const char *name;
    };
    const Case cases[] = {
        {PROTOCOL_FLYSKY, "Flysky"},
        {PROTOCOL_AFHDS2A, "AFHDS-2A"},
        {PROTOCOL_HUBSAN, "Hubsan4"},
        {PROTOCOL_JOYSWAY, "Joysway"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Model.fixed_id = 0;  // Flysky and Hubsan would bind
        EMU_RadioSetDead(A7105, 1);
        log.Take();
        const u64 before = EMU_ClockMicros();
        testing::internal::CaptureStdout();
        Start(c.protocol);
        std::string out = testing::internal::GetCapturedStdout();
        const u64 took = EMU_ClockMicros() - before;
        EXPECT_NE(out.find(std::string(c.name) + ": A7105 did not start (3 tries), protocol stopped\n"),
                  std::string::npos)
            << out;
        auto t = log.Take();
        // Three tries, each ended by its first calibration: CALC = 1 once,
        // then CALC polled up to the limit, 100 us apart (500 ms a try).
        int starts = 0, polls = 0;
        for (const SpiTxn &x : t) {
            starts += Is(x, {0x02, 0x01});
            polls += x.chip == "A7105" && x.bytes.size() == 2 && x.bytes[0] == 0x42;
        }
        EXPECT_EQ(starts, A7105_START_TRIES);
        EXPECT_LE(polls, A7105_START_TRIES * (A7105_CAL_MAX_POLLS + 2));
        EXPECT_GE(polls, A7105_START_TRIES * A7105_CAL_MAX_POLLS);
        EXPECT_GE(took, 3 * 500000u);
        EXPECT_LT(took, 3 * 510000u);
        EXPECT_EQ(PROTOCOL_Binding(), 0u);
        // Nothing goes on air.
        Advance(100);
        EXPECT_TRUE(Packets(log.Take()).empty());
        // The chip answers again: the next start runs. (The waits moved the
        // chip models' microsecond clock 1.5 s ahead of the millisecond
        // ticks, which the protocol timer follows.)
        EMU_RadioSetDead(A7105, 0);
        testing::internal::CaptureStdout();
        Start(c.protocol);
        out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.find("did not start"), std::string::npos) << out;
        Advance((unsigned)(took / 1000) + 60);
        EXPECT_FALSE(Packets(log.Take()).empty());
        PROTOCOL_DeInit();
    }
}

}  // namespace
