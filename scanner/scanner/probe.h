// The hardware probe: the PC type, the floppy drives and a few memory figures
// for the information panel, decided from raw values that the machine gives.
#pragma once

#include <cstdint>

namespace scanner {

// What the probe asks of the machine. The PC answered these from its ROM
// BIOS and DOS; LinuxMachine (below) answers them from Linux.
class Machine {
  public:
    virtual ~Machine() = default;
    virtual uint8_t model_byte() = 0;  // ROM model byte at F000:FFFE
    virtual uint16_t equipment() = 0;  // BIOS equipment word (interrupt 0x11)
    virtual int16_t biosmemory() = 0;  // conventional memory in K (interrupt 0x12)
    // The three DOS memory block calls. Each returns 0 on success or an
    // error code; on failure the out-parameter gets the largest size.
    virtual unsigned allocmem(unsigned size, unsigned* segp) = 0;
    virtual unsigned setblock(unsigned seg, unsigned newsize, unsigned* maxb) = 0;
    virtual unsigned freemem(unsigned seg) = 0;
};

// Linux in place of the ROM BIOS and DOS; needs no privileges, cannot block
// and cannot fail the start:
// - model byte: 0xFC ("AT") on an x86 machine, the byte every PC since the
//   AT reports; 0x00 ("???") on any other kind of machine.
// - equipment word: bits 6-7 hold the number of floppy drives the system has
//   (the fd* block devices in /sys/block) less one, bit 0 whether there is
//   any; at most four drives.
// - memory size: the end of the first "System RAM" range below 1 MiB in
//   /proc/iomem, which is what the firmware reports as conventional memory
//   (usually 639 or 640 K); 640 K where the file shows no addresses (as it
//   does for users without privileges) or does not exist.
// - memory blocks: a real block from the C heap, grown with realloc and
//   released with free; its address shifted right by four, cut to 16 bits,
//   stands for the segment. A failed allocation or growth reports 0 as the
//   largest size it could have.
class LinuxMachine : public Machine {
  public:
    uint8_t model_byte() override;
    uint16_t equipment() override;
    int16_t biosmemory() override;
    unsigned allocmem(unsigned size, unsigned* segp) override;
    unsigned setblock(unsigned seg, unsigned newsize, unsigned* maxb) override;
    unsigned freemem(unsigned seg) override;

  private:
    void* block_ = nullptr;
};

// The texts for the raw values.
const char* pc_type(uint8_t model);
const char* floppy_text(uint16_t equipment);

// Fills the hardware summary from `m` (HW == 1) or with placeholders (HW == 0,
// and `m` is not asked anything).
void probe_with(Machine& m);

// Parses /proc/iomem text for the conventional memory size in K; 0 if the
// text shows no usable range.
int16_t conventional_kb_from_iomem(const char* text);

}  // namespace scanner
