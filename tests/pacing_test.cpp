// When a pause starts counting: from the moment the previous pause was due,
// unless that lies too far back to catch up with.
#include "pacing.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t kMs = 1'000'000;

TEST(PauseStart, FromThePreviousDueMomentOnlyWhenClose) {
    const struct {
        const char* name;
        int64_t now, last_due, start;
    } cases[] = {
        {"first pause", 5000 * kMs, 0, 5000 * kMs},
        {"drawing took 3 ms", 5003 * kMs, 5000 * kMs, 5000 * kMs},
        {"right on time", 5000 * kMs, 5000 * kMs, 5000 * kMs},
        {"just within the bound", 5100 * kMs, 5000 * kMs, 5000 * kMs},
        {"a key wait or walk came between", 5101 * kMs, 5000 * kMs, 5101 * kMs},
        {"stopped for a minute", 65000 * kMs, 5000 * kMs, 65000 * kMs},
        {"never in the future", 4990 * kMs, 5000 * kMs, 4990 * kMs},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(con::pause_start_ns(c.now, c.last_due), c.start) << c.name;
    }
}

}  // namespace
