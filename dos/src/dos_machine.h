// The machine the hardware probe asks, for real: the ROM BIOS's model byte,
// the equipment word (int 0x11), the memory size (int 0x12) and DOS's
// memory blocks (functions 0x48, 0x4A, 0x49).
#pragma once

#include "machine.h"

namespace dos {

class DosMachine : public con::Machine {
  public:
    uint8_t model_byte() override;
    uint16_t equipment() override;
    int16_t biosmemory() override;
    unsigned allocmem(unsigned size, unsigned* segp) override;
    unsigned setblock(unsigned seg, unsigned newsize, unsigned* maxb) override;
    unsigned freemem(unsigned seg) override;
};

}  // namespace dos
