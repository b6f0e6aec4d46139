// The random generator of the setup run.
//
// It is the classic 15-bit linear congruential generator given as the
// portable example in the C standard (ISO C, rand/srand, and K&R 2nd ed.):
//     next = next * 1103515245 + 12345   (mod 2^32)
//     r    = (next / 65536) % 32768      (a value from 0 to 32767)
// with `next` set to the seed by srand. It is our own, not the C library's
// rand(), so that a seed gives the same counts on every machine and a test
// can run with a fixed one.
#pragma once

#include <cstdint>

namespace setup {

class Rand15 {
  public:
    explicit Rand15(uint16_t seed) : next_(seed) {}
    // The next value, 0 to 32767.
    int16_t next();

  private:
    uint32_t next_;
};

// One draw of a chip count: (r * 20) / 32768 in 32-bit signed arithmetic,
// truncated, so 0 to 19.
int16_t draw_count(Rand15& rng);

}  // namespace setup
