// The machine as /proc and /sys tell it, in place of the ROM BIOS and DOS,
// for the terminal console. Linux has both; a POSIX system without them
// gets the AT's figures below. Needs no privileges, cannot block and
// cannot fail the start:
// - model byte: 0xFC ("AT") on an x86 machine, the byte every PC since the
//   AT reports; 0x00 ("???") on any other kind of machine.
// - equipment word: bits 6-7 hold the number of floppy drives the system has
//   (the fd* block devices in /sys/block) less one, bit 0 whether there is
//   any; at most four drives; none where there is no /sys/block.
// - memory size: the end of the first "System RAM" range below 1 MiB in
//   /proc/iomem, which is what the firmware reports as conventional memory
//   (usually 639 or 640 K); 640 K where the file shows no addresses (as it
//   does for users without privileges) or does not exist.
// - memory blocks: from the C heap (machine.h).
#pragma once

#include <cstdint>

#include "machine.h"

namespace con {

class ProcMachine : public Machine {
  public:
    uint8_t model_byte() override;
    uint16_t equipment() override;
    int16_t biosmemory() override;
};

// Parses /proc/iomem text for the conventional memory size in K; 0 if the
// text shows no usable range.
int16_t conventional_kb_from_iomem(const char* text);

}  // namespace con
