// Time on the PC: the BIOS's tick count (0040:006C, 18.2 ticks a second,
// from channel 0 of the timer chip), pauses paced from it, and the idle
// that gives the processor away until the next interrupt.
#pragma once

#include <cstdint>

#include "pacing.h"

namespace dos {

// Ticks since the program started counting, across midnight (when the BIOS
// starts again from 0).
uint32_t ticks();

// Waits for the next interrupt (the timer's tick or a key) with the
// processor given away: DOS's idle call to a multitasker (int 0x2F, 0x1680,
// where one answers it: Windows, OS/2, DOSBox), else HLT. The busy build
// (LEERBAU_DOS_BUSY) polls instead, as the original program did.
void idle();

// A pause of `ms`, ended early by Ctrl-C or Ctrl-Break (which end the
// program) and by nothing else.
void pause_ms(uint32_t ms);

}  // namespace dos
