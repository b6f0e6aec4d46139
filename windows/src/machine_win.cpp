/*
 * Answers questions about the machine from Windows calls and fixed values, and serves memory
 * requests from the process heap. The memory methods share one block through block_, so allocmem
 * comes first. The segment it reports is only a number: setblock and freemem ignore theirs.
 */
#include "machine_win.h"

#include <windows.h>

namespace win {

namespace {
constexpr unsigned kNotEnoughMemory = 8;  // the DOS error code for a failed block call
}

uint8_t WindowsMachine::model_byte() {
    SYSTEM_INFO si{};
    GetNativeSystemInfo(&si);
    const WORD arch = si.wProcessorArchitecture;
    return arch == PROCESSOR_ARCHITECTURE_AMD64 || arch == PROCESSOR_ARCHITECTURE_INTEL ? 0xFC
                                                                                        : 0x00;
}

uint16_t WindowsMachine::equipment() {
    const DWORD letters = GetLogicalDrives();
    int drives = 0;
    for (int i = 0; i < 2; ++i) {
        const wchar_t root[] = {static_cast<wchar_t>(L'A' + i), L':', L'\\', 0};
        if ((letters & (1u << i)) != 0 && GetDriveTypeW(root) == DRIVE_REMOVABLE) ++drives;
    }
    if (drives == 0) return 0;
    // Bit 0 says there are drives, bits 6 and up hold their count less one: one drive gives 0x01,
    // two give 0x41.
    return static_cast<uint16_t>(((drives - 1) << 6) | 1);
}

int16_t WindowsMachine::biosmemory() {
    return 640;
}

unsigned WindowsMachine::allocmem(unsigned size, unsigned* segp) {
    block_ = HeapAlloc(GetProcessHeap(), 0, size * 16u);
    if (block_ == nullptr) {
        *segp = 0;
        return kNotEnoughMemory;
    }
    *segp = static_cast<unsigned>((reinterpret_cast<uintptr_t>(block_) >> 4) & 0xFFFF);
    return 0;
}

unsigned WindowsMachine::setblock(unsigned /*seg*/, unsigned newsize, unsigned* maxb) {
    // A failed HeapReAlloc leaves the old block valid, so block_ changes only after the null
    // check.
    void* grown = HeapReAlloc(GetProcessHeap(), 0, block_, newsize * 16u);
    if (grown == nullptr) {
        *maxb = 0;
        return kNotEnoughMemory;
    }
    block_ = grown;
    return 0;
}

unsigned WindowsMachine::freemem(unsigned /*seg*/) {
    if (block_ != nullptr) HeapFree(GetProcessHeap(), 0, block_);
    block_ = nullptr;
    return 0;
}

}  // namespace win
