#include "dos_machine.h"

#include "dos_io.h"

namespace dos {

uint8_t DosMachine::model_byte() {
    return rt::far_byte(0xF000, 0xFFFE);
}

uint16_t DosMachine::equipment() {
    rt::Regs r;
    rt::intr<0x11>(r);
    return r.ax;
}

int16_t DosMachine::biosmemory() {
    rt::Regs r;
    rt::intr<0x12>(r);
    return static_cast<int16_t>(r.ax);
}

// DOS answers a failed call with its error code in AX and the largest size
// there is in BX.
unsigned DosMachine::allocmem(unsigned size, unsigned* segp) {
    rt::Regs r;
    r.ax = 0x4800;
    r.bx = static_cast<uint16_t>(size);
    rt::intr<0x21>(r);
    if (r.carry) {
        *segp = r.bx;
        return r.ax;
    }
    *segp = r.ax;
    return 0;
}

unsigned DosMachine::setblock(unsigned seg, unsigned newsize, unsigned* maxb) {
    uint16_t ax = 0x4A00;
    uint16_t bx = static_cast<uint16_t>(newsize);
    if (rt::dos_with_es(static_cast<uint16_t>(seg), ax, bx)) return 0;
    *maxb = bx;
    return ax;
}

unsigned DosMachine::freemem(unsigned seg) {
    uint16_t ax = 0x4900;
    uint16_t bx = 0;
    return rt::dos_with_es(static_cast<uint16_t>(seg), ax, bx) ? 0 : ax;
}

}  // namespace dos
