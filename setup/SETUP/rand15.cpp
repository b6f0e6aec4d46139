#include "rand15.h"

namespace setup {

int16_t Rand15::next() {
    next_ = next_ * 1103515245u + 12345u;  // unsigned: wraps mod 2^32 by definition
    return static_cast<int16_t>((next_ / 65536u) % 32768u);
}

int16_t draw_count(Rand15& rng) {
    const int32_t r = rng.next();
    return static_cast<int16_t>((r * 20) / 32768);
}

}  // namespace setup
