// The probe on Windows: WindowsMachine in place of the ROM BIOS and DOS,
// asking nothing that needs privileges and nothing that could block:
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
#include <windows.h>

#include <cstdint>

#include "probe.h"

namespace scanner {

namespace {

constexpr unsigned kNotEnoughMemory = 8;  // the DOS error code for a failed block call

class WindowsMachine : public Machine {
  public:
    uint8_t model_byte() override {
        SYSTEM_INFO si{};
        GetNativeSystemInfo(&si);
        const WORD arch = si.wProcessorArchitecture;
        return arch == PROCESSOR_ARCHITECTURE_AMD64 || arch == PROCESSOR_ARCHITECTURE_INTEL ? 0xFC
                                                                                            : 0x00;
    }

    uint16_t equipment() override {
        const DWORD letters = GetLogicalDrives();
        int drives = 0;
        for (int i = 0; i < 2; ++i) {
            const wchar_t root[] = {static_cast<wchar_t>(L'A' + i), L':', L'\\', 0};
            if ((letters & (1u << i)) != 0 && GetDriveTypeW(root) == DRIVE_REMOVABLE) ++drives;
        }
        if (drives == 0) return 0;
        return static_cast<uint16_t>(((drives - 1) << 6) | 1);
    }

    int16_t biosmemory() override { return 640; }

    unsigned allocmem(unsigned size, unsigned* segp) override {
        block_ = HeapAlloc(GetProcessHeap(), 0, size * 16u);
        if (block_ == nullptr) {
            *segp = 0;
            return kNotEnoughMemory;
        }
        *segp = static_cast<unsigned>((reinterpret_cast<uintptr_t>(block_) >> 4) & 0xFFFF);
        return 0;
    }

    unsigned setblock(unsigned /*seg*/, unsigned newsize, unsigned* maxb) override {
        void* grown = HeapReAlloc(GetProcessHeap(), 0, block_, newsize * 16u);
        if (grown == nullptr) {
            *maxb = 0;
            return kNotEnoughMemory;
        }
        block_ = grown;
        return 0;
    }

    unsigned freemem(unsigned /*seg*/) override {
        if (block_ != nullptr) HeapFree(GetProcessHeap(), 0, block_);
        block_ = nullptr;
        return 0;
    }

  private:
    void* block_ = nullptr;
};

}  // namespace

void probe() {
    WindowsMachine machine;  // asks nothing until probe_with does
    probe_with(machine);
}

}  // namespace scanner
