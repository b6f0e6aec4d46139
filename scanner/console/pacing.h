// When a pause starts counting. A pause counts from when the one before it
// was due to end, so that the drawing between the pauses of a long
// sequence does not add up; where that moment lies further back than
// kCatchUpNs (a key wait or slow work came between, the program was
// stopped), it counts from now, so that a sequence never races to catch up.
#pragma once

#include <algorithm>
#include <cstdint>

namespace con {

inline constexpr int64_t kCatchUpNs = 100'000'000;

// `now` and `last_due` in nanoseconds of a monotonic clock; `last_due` 0
// before the first pause.
inline constexpr int64_t pause_start_ns(int64_t now, int64_t last_due) {
    if (last_due == 0 || now - last_due > kCatchUpNs) return now;
    return std::min(last_due, now);
}

}  // namespace con
