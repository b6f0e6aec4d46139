// The hardware probe: the PC type, the floppy drives and a few memory figures
// for the information panel, decided from raw values that the machine gives
// (machine.h; probe() asks the installed console's).
#pragma once

#include <cstdint>

#include "machine.h"

namespace scanner {

// The texts for the raw values.
const char* pc_type(uint8_t model);
const char* floppy_text(uint16_t equipment);

// Fills the hardware summary from `m` (HW == 1) or with placeholders (HW == 0,
// and `m` is not asked anything).
void probe_with(con::Machine& m);

}  // namespace scanner
