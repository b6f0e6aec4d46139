// The DOS programs' pauses in timer ticks (pacing.h): a run of pauses keeps
// its schedule whatever the drawing between them costs, and a gap starts
// afresh.
#include <gtest/gtest.h>

#include <cstdint>

#include "pacing.h"

namespace {

constexpr uint32_t kCountsPerTick = 65536;

// Ticks of `ms` as the timer chip has them, rounded down.
uint32_t exact_ticks(uint64_t ms) {
    return static_cast<uint32_t>(ms * 1193182u / 1000u / kCountsPerTick);
}

TEST(DosPacing, CountsOfMilliseconds) {
    EXPECT_EQ(dos::counts_of_ms(0), 0u);
    EXPECT_EQ(dos::counts_of_ms(1000), 1193182u);
    EXPECT_EQ(dos::counts_of_ms(500), 596591u);
    EXPECT_EQ(dos::counts_of_ms(55), 65625u);            // a tick is 54.9 ms
    EXPECT_EQ(dos::counts_of_ms(1800000), 2147727600u);  // half an hour, still exact
}

TEST(DosPacing, BackToBackPausesAddUpToTheirSum) {
    // The scan's 500 ms and 300 ms pauses, each starting where the last
    // ended, plus drawing of 0 to 3 ticks between them.
    for (uint32_t drawing = 0; drawing <= 3; ++drawing) {
        dos::Schedule s;
        uint32_t now = 1000;
        uint64_t total_ms = 0;
        for (int i = 0; i < 70; ++i) {
            const uint32_t ms = i % 2 == 0 ? 500 : 300;
            total_ms += ms;
            const uint32_t end = dos::pause_end(s, now, ms);
            EXPECT_GE(end + 1, now) << "a pause never ends before it starts";
            now = (end > now ? end : now) + drawing;
        }
        // 28 s of pauses end 28 s after the start, to the tick, while the
        // drawing stays below a pause.
        EXPECT_EQ(s.tick - 1000, exact_ticks(total_ms)) << "drawing " << drawing;
    }
}

TEST(DosPacing, AGapStartsAfresh) {
    dos::Schedule s;
    EXPECT_EQ(dos::pause_end(s, 100, 1000), 118u);  // 18.2 ticks
    // Half a second late: still the same schedule.
    EXPECT_EQ(dos::pause_end(s, 118 + dos::kScheduleGapTicks, 1000), 136u);
    // A key wait of a minute later: from now.
    EXPECT_EQ(dos::pause_end(s, 2000, 1000), 2018u);
    // A schedule that lies ahead (the clock went back): from now as well.
    EXPECT_EQ(dos::pause_end(s, 10, 500), 19u);
}

TEST(DosPacing, TicksForCarriesTheRest) {
    uint32_t carry = 0;
    uint32_t ticks = 0;
    for (int i = 0; i < 100; ++i) ticks += dos::ticks_for(500, carry);
    EXPECT_EQ(ticks, exact_ticks(50000));
    EXPECT_LT(carry, kCountsPerTick);
}

}  // namespace
