#include "dos_io.h"

namespace rt {

namespace {
void (*g_exit_hook)() = nullptr;
}

int dos_write(uint16_t handle, const void* bytes, size_t n) {
    Regs r;
    r.ax = 0x4000;
    r.bx = handle;
    r.cx = static_cast<uint16_t>(n);
    r.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(bytes));
    intr<0x21>(r);
    return r.carry ? -1 : r.ax;
}

void set_exit_hook(void (*hook)()) {
    g_exit_hook = hook;
}

void dos_exit(uint8_t code) {
    // The hook runs once, even if it ends up here again.
    if (void (*hook)() = g_exit_hook) {
        g_exit_hook = nullptr;
        hook();
    }
    Regs r;
    r.ax = static_cast<uint16_t>(0x4C00 | code);
    intr<0x21>(r);
    __builtin_unreachable();
}

}  // namespace rt
