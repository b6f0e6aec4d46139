/*
 * Wraps DOS's int 0x21 file functions, turning a set carry flag into false, -1 or kNoHandle. Names
 * and buffers travel as 16-bit offsets, so they must lie in the program's own segment. The caller
 * owns a handle from the opening calls until it passes it to close.
 */
#include "files.h"

#include "dos_io.h"

namespace dos {

namespace {

uint16_t offset(const void* p) {
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p));
}

int handle_call(uint16_t ax, uint16_t cx, const char* name) {
    rt::Regs r;
    r.ax = ax;
    r.cx = cx;
    r.dx = offset(name);
    rt::intr<0x21>(r);
    // AX is the new handle on success but an error code when carry is set.
    return r.carry ? kNoHandle : r.ax;
}

bool is_device(int handle) {
    rt::Regs r;
    r.ax = 0x4400;
    r.bx = static_cast<uint16_t>(handle);
    rt::intr<0x21>(r);
    // Bit 7 of DX marks a device; a failed query counts as a file, so open_read keeps the handle.
    return !r.carry && (r.dx & 0x80) != 0;
}

}  // namespace

int open_read(const char* name) {
    const int h = handle_call(0x3D00, 0, name);
    if (h != kNoHandle && is_device(h)) {
        close(h);
        return kNoHandle;
    }
    return h;
}

int create(const char* name) {
    return handle_call(0x3C00, 0, name);
}

int create_new(const char* name) {
    return handle_call(0x5B00, 0, name);
}

// The count travels in 16 bits, so n must stay below 65536; 0 comes back at the end of the file.
int read(int handle, void* buf, size_t n) {
    rt::Regs r;
    r.ax = 0x3F00;
    r.bx = static_cast<uint16_t>(handle);
    r.cx = static_cast<uint16_t>(n);
    r.dx = offset(buf);
    rt::intr<0x21>(r);
    return r.carry ? -1 : r.ax;
}

int write(int handle, const void* buf, size_t n) {
    return rt::dos_write(static_cast<uint16_t>(handle), buf, n);
}

bool commit(int handle) {
    rt::Regs r;
    r.ax = 0x6800;
    r.bx = static_cast<uint16_t>(handle);
    rt::intr<0x21>(r);
    return !r.carry;
}

bool close(int handle) {
    rt::Regs r;
    r.ax = 0x3E00;
    r.bx = static_cast<uint16_t>(handle);
    rt::intr<0x21>(r);
    return !r.carry;
}

bool remove(const char* name) {
    rt::Regs r;
    r.ax = 0x4100;
    r.dx = offset(name);
    rt::intr<0x21>(r);
    return !r.carry;
}

bool rename(const char* from, const char* to) {
    // The new name in ES:DI: ES is our segment already.
    rt::Regs r;
    r.ax = 0x5600;
    r.dx = offset(from);
    r.di = offset(to);
    rt::intr<0x21>(r);
    return !r.carry;
}

bool exists(const char* name) {
    rt::Regs r;
    r.ax = 0x4300;
    r.dx = offset(name);
    rt::intr<0x21>(r);
    return !r.carry;
}

}  // namespace dos

namespace dos {

bool read_only(const char* name) {
    rt::Regs r;
    r.ax = 0x4300;
    r.dx = offset(name);
    rt::intr<0x21>(r);
    // Bit 0 of the attributes is read-only; a missing file gives false too.
    return !r.carry && (r.cx & 0x01) != 0;
}

}  // namespace dos
