// How the DOS programs' pauses and waits are counted in the BIOS's timer
// ticks (18.2 a second, each 65,536 counts of the timer chip's 1,193,182 a
// second): pure arithmetic, tested on the host (dos/tests).
#pragma once

#include <cstdint>

namespace dos {

// Timer-chip counts (1,193,182 a second; 65,536 make a tick) in `ms`.
uint32_t counts_of_ms(uint32_t ms);  // for `ms` up to half an hour

// The ticks a pause of `ms` waits for, with what is left below a whole tick
// carried in `carry` (timer-chip counts) to the next pause: back-to-back
// pauses then add up to their exact sum, each within a tick of its own.
uint32_t ticks_for(uint32_t ms, uint32_t& carry);

// Where a run of pauses has got to: the tick it ends on and the counts
// beyond it.
struct Schedule {
    uint32_t tick = 0;
    uint32_t counts = 0;  // below 65,536
    bool started = false;
};

// Ticks within which a pause continues the schedule of the one before it:
// the drawing between two pauses (on a slow machine a good part of a
// tick) is taken out of the next pause instead of adding up. After a
// longer gap (a key wait, the disk walk) a pause starts afresh from now.
inline constexpr uint32_t kScheduleGapTicks = 9;  // about half a second

// The tick a pause of `ms` that starts at tick `now` ends on, with
// `schedule` moved on to it.
uint32_t pause_end(Schedule& schedule, uint32_t now, uint32_t ms);

}  // namespace dos
