#include "timer.h"

#include "dos_io.h"
#include "dos_program.h"
#include "keyboard.h"

namespace dos {

namespace {

constexpr uint16_t kBiosData = 0x40;
constexpr uint16_t kTickCount = 0x6C;
constexpr uint32_t kTicksPerDay = 0x1800B0;

uint32_t g_last = 0;
uint32_t g_days = 0;
bool g_started = false;
Schedule g_schedule;

#ifndef LEERBAU_DOS_BUSY
// -1: not asked yet; 0: no multitasker takes the idle call; 1: one does.
int g_release = -1;

bool release_time_slice() {
    if (g_release == 0) return false;
    rt::Regs r;
    r.ax = 0x1680;
    rt::intr<0x2F>(r);
    // AL 0 means the call was taken; 0x80 that nobody answers it.
    const bool taken = (r.ax & 0xFF) == 0;
    if (g_release < 0) g_release = taken ? 1 : 0;
    return taken;
}
#endif

}  // namespace

uint32_t ticks() {
    // One 32-bit read cannot be torn by the timer's interrupt.
    const uint32_t now = rt::far_dword(kBiosData, kTickCount);
    if (g_started && now < g_last) g_days += kTicksPerDay;  // past midnight
    g_started = true;
    g_last = now;
    return g_days + now;
}

void idle() {
#ifndef LEERBAU_DOS_BUSY
    if (release_time_slice()) return;
    asm volatile("sti\n\thlt" ::: "memory");
#endif
}

void pause_ms(uint32_t ms) {
    const uint32_t end = pause_end(g_schedule, ticks(), ms);
    while (static_cast<int32_t>(ticks() - end) < 0) {
        if (break_requested() || ctrl_c_queued()) end_interrupted();
        idle();
    }
    if (break_requested() || ctrl_c_queued()) end_interrupted();
}

}  // namespace dos
