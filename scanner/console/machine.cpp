/*
 * Backs the DOS memory calls with a single C heap block, sized in units of 16 bytes: whatever
 * segment the caller passes, setblock and freemem act on block_.
 */
#include "machine.h"

#include <cstdint>
#include <cstdlib>

namespace con {

namespace {
constexpr unsigned kNotEnoughMemory = 8;  // the DOS error code for a failed block call
}

unsigned Machine::allocmem(unsigned size, unsigned* segp) {
    block_ = std::malloc(size * 16u);
    if (block_ == nullptr) {
        *segp = 0;
        return kNotEnoughMemory;
    }
    *segp = static_cast<unsigned>((reinterpret_cast<uintptr_t>(block_) >> 4) & 0xFFFF);
    return 0;
}

unsigned Machine::setblock(unsigned /*seg*/, unsigned newsize, unsigned* maxb) {
    void* grown = std::realloc(block_, newsize * 16u);
    if (grown == nullptr) {
        *maxb = 0;
        return kNotEnoughMemory;
    }
    // Stored only on success: when the memory cannot be had, the old block stays allocated and
    // block_ still points to it.
    block_ = grown;
    return 0;
}

unsigned Machine::freemem(unsigned /*seg*/) {
    std::free(block_);
    block_ = nullptr;
    return 0;
}

}  // namespace con
