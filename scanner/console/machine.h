// What the hardware probe asks of the machine. The PC answered it from its
// ROM BIOS and DOS; each console brings a machine that answers it from what
// its platform has (the terminal's from /proc and /sys, terminal/proc_machine.h).
#pragma once

#include <cstdint>

namespace con {

class Machine {
  public:
    virtual ~Machine() = default;
    virtual uint8_t model_byte() = 0;  // ROM model byte at F000:FFFE
    virtual uint16_t equipment() = 0;  // BIOS equipment word (interrupt 0x11)
    virtual int16_t biosmemory() = 0;  // conventional memory in K (interrupt 0x12)
    // The three DOS memory block calls. Each returns 0 on success or an
    // error code; on failure the out-parameter gets the largest size. Here
    // a real block from the C heap, grown with realloc and released with
    // free, which every platform has: its address shifted right by four,
    // cut to 16 bits, stands for the segment. A failed allocation or growth
    // reports 0 as the largest size it could have.
    virtual unsigned allocmem(unsigned size, unsigned* segp);
    virtual unsigned setblock(unsigned seg, unsigned newsize, unsigned* maxb);
    virtual unsigned freemem(unsigned seg);

  private:
    void* block_ = nullptr;
};

// A machine whose ROM and BIOS give fixed answers: the page's, which has
// none of its own to ask, and the scripted console's.
class FixedMachine : public Machine {
  public:
    FixedMachine(uint8_t model, uint16_t equipment, int16_t kb)
        : model_(model), equipment_(equipment), kb_(kb) {}
    uint8_t model_byte() override { return model_; }
    uint16_t equipment() override { return equipment_; }
    int16_t biosmemory() override { return kb_; }

  private:
    uint8_t model_;
    uint16_t equipment_;
    int16_t kb_;
};

}  // namespace con
