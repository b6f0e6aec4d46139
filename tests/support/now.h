// Seconds on the monotonic clock, for the tests' deadlines and the
// benchmarks' figures alike.
#pragma once

#include <time.h>

namespace testutil {

inline double now_s() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace testutil
