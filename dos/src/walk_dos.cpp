#include "walk_dos.h"

#include <cstdint>

#include "dos_io.h"
#include "dos_program.h"
#include "keyboard.h"
#include "mem.h"
#include "timer.h"

namespace dos {

namespace {

constexpr unsigned kPathMax = 67;  // "C:\" and 64 characters, as DOS allows
constexpr uint16_t kAttrDirectory = 0x10;
constexpr uint16_t kSearchAll = 0x16;  // hidden, system and directories too

// What FindFirst and FindNext leave in the disk transfer area.
struct __attribute__((packed)) Dta {
    uint8_t reserved[21];
    uint8_t attr;
    uint16_t time;
    uint16_t date;
    uint32_t size;
    char name[13];
};
static_assert(sizeof(Dta) == 43);

struct Walk {
    unsigned entries = 0;
    uint32_t deadline = 0;
    bool over() const { return entries >= kMaxEntries || ticks() >= deadline; }
};

void set_dta(Dta* dta) {
    rt::Regs r;
    r.ax = 0x1A00;
    r.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(dta));
    rt::intr<0x21>(r);
}

bool find(uint16_t function, const char* pattern) {
    rt::Regs r;
    r.ax = function;
    r.cx = kSearchAll;
    r.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pattern));
    rt::intr<0x21>(r);
    return !r.carry;
}

// `dir` ends with a backslash and has room up to kPathMax.
void walk(char* dir, size_t len, Walk& w) {
    Dta dta{};
    set_dta(&dta);
    rt::str_copy(dir + len, "*.*");
    for (bool ok = find(0x4E00, dir); ok && !w.over(); ok = find(0x4F00, nullptr)) {
        if (break_requested() || ctrl_c_queued()) end_interrupted();
        ++w.entries;
        if ((dta.attr & kAttrDirectory) == 0 || dta.name[0] == '.') continue;
        const size_t n = rt::str_length(dta.name);
        if (len + n + 1 + 3 >= kPathMax) continue;  // deeper than DOS can name
        rt::mem_copy(dir + len, dta.name, n);
        dir[len + n] = '\\';
        dir[len + n + 1] = '\0';
        walk(dir, len + n + 1, w);
        set_dta(&dta);  // FindNext goes on from this level's record
    }
    dir[len] = '\0';
}

bool drive_c_present() {
    // Free space of drive 3: AX is 0xFFFF for a drive that does not exist.
    rt::Regs r;
    r.ax = 0x3600;
    r.dx = 3;
    rt::intr<0x21>(r);
    return r.ax != 0xFFFF;
}

}  // namespace

void walk_drive_c() {
    if (!drive_c_present()) return;
    // The program's own transfer area (in the PSP) is put back afterwards.
    rt::Regs g;
    g.ax = 0x2F00;
    rt::intr<0x21>(g);
    const uint16_t old_dta = g.bx;  // in our own segment: a .COM's is in its PSP

    char dir[kPathMax + 1] = "C:\\";
    Walk w;
    w.deadline = ticks() + kMaxSeconds * 182u / 10u;
    walk(dir, 3, w);

    rt::Regs r;
    r.ax = 0x1A00;
    r.dx = old_dta;
    rt::intr<0x21>(r);
}

}  // namespace dos
