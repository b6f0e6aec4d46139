// Windows in place of the ROM BIOS and DOS, for the Windows console
// (Console::machine), asking nothing that needs privileges and nothing
// that could block:
// - model byte: 0xFC ("AT") on an x86 or x64 processor (as Windows reports
//   the machine's own, GetNativeSystemInfo), 0x00 ("???") on any other;
// - equipment word: the floppy drives among A: and B: (drive letters that
//   are removable drives; GetDriveTypeW asks the drive letter, not the
//   disk, so no floppy motor starts);
// - memory size: 640 K. Windows tells programs without privileges nothing
//   of the firmware's memory map below 1 MiB;
// - memory blocks: a real block from the process heap, grown with
//   HeapReAlloc and released; its address shifted right by four, cut to 16
//   bits, stands for the segment.
#pragma once

#include <cstdint>

#include "machine.h"

namespace win {

class WindowsMachine : public con::Machine {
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

}  // namespace win
