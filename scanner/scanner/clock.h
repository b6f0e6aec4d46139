// Helpers shared by the clock fields and the farewell.
#pragma once

#include <cstdint>

#include "console.h"

namespace scanner {

// Whole seconds from `from` to `to` (hundredths ignored). The hour of `to`
// gets 24 added first when it is smaller than that of `from`: the run has
// passed midnight once. `to` is changed in place, as the callers' records
// are. 32 bits wide, so that a run of more than 32,767 seconds keeps counting
// instead of turning negative.
int32_t elapsed_seconds(const con::time& from, con::time& to);

// The fixed "%2d:%02d:%02d" form of the clock fields and the farewell.
struct Hms {
    int h, m, s;
};
Hms split_seconds(int32_t sec);

}  // namespace scanner
