#include "pacing.h"

namespace dos {

uint32_t counts_of_ms(uint32_t ms) {
    // 1193.182 counts a millisecond, without 64-bit arithmetic.
    return ms * 1193u + ms * 182u / 1000u;
}

uint32_t ticks_for(uint32_t ms, uint32_t& carry) {
    const uint32_t counts = counts_of_ms(ms) + carry;
    carry = counts & 0xFFFFu;
    return counts >> 16;
}

uint32_t pause_end(Schedule& schedule, uint32_t now, uint32_t ms) {
    // Unsigned: a schedule ahead of now (which a finished pause never
    // leaves) counts as far away too.
    if (!schedule.started || now - schedule.tick > kScheduleGapTicks) {
        schedule = Schedule{now, 0, true};
    }
    const uint32_t counts = schedule.counts + counts_of_ms(ms);
    schedule.tick += counts >> 16;
    schedule.counts = counts & 0xFFFFu;
    return schedule.tick;
}

}  // namespace dos
