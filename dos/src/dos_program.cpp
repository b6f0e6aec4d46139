// The entry after start.S: the program's memory block cut to its one
// segment, so that DOS has memory to give (the probe's block, a child), the
// static constructors, the heap between the data and the stack, the
// handlers, the arguments, the program, the way out.
#include "dos_program.h"

#include <cstddef>

#include "dos_io.h"
#include "heap.h"
#include "keyboard.h"

extern "C" {
// start.S and com.ld.
extern volatile uint8_t dos_break_flag;
void dos_break_handler();
void dos_critical_handler();
extern unsigned char __end[];
using Init = void (*)();
extern Init __init_array_start[];
extern Init __init_array_end[];
[[noreturn]] void dos_start();
}

namespace dos {

namespace {

constexpr unsigned kSegmentParagraphs = 0x1000;  // 64 KiB
constexpr size_t kStackBytes = 8 * 1024;
constexpr int kMaxArgs = 16;
constexpr int kMaxExitFns = 4;

void (*g_exit_fns[kMaxExitFns])() = {};
int g_exit_count = 0;

struct Vector {
    uint16_t off = 0;
    uint16_t seg = 0;
};
Vector g_old_1b;
bool g_hooked_1b = false;

Vector get_vector(uint8_t n) {
    rt::Regs r;
    r.ax = static_cast<uint16_t>(0x3500 | n);
    rt::intr<0x21>(r);
    return {r.bx, r.es};
}

// Vectors that point into our own segment: DS is ours.
void set_vector(uint8_t n, void (*handler)()) {
    rt::Regs r;
    r.ax = static_cast<uint16_t>(0x2500 | n);
    r.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(handler));
    rt::intr<0x21>(r);
}

void restore_1b() {
    if (!g_hooked_1b) return;
    // DS:DX is the old vector: set through a small stretch with DS changed.
    const Vector v = g_old_1b;
    asm volatile(
        "pushw %%ds\n\t"
        "movw %[seg], %%ds\n\t"
        "int $0x21\n\t"
        "popw %%ds"
        :
        : "a"(uint16_t{0x251B}), "d"(v.off), [seg] "r"(v.seg)
        : "memory", "cc");
    g_hooked_1b = false;
}

void run_exit_fns() {
    while (g_exit_count > 0) g_exit_fns[--g_exit_count]();
    restore_1b();
}

// The BIOS also notes a Ctrl-Break in bit 7 of 0040:0071, cleared at the
// start: a BIOS that does not call int 0x1B still sets it.
constexpr uint16_t kBiosData = 0x40;
constexpr uint16_t kBreakFlag = 0x71;

void clear_bios_break() {
    rt::load_fs(kBiosData);
    auto* flag = reinterpret_cast<volatile uint8_t __seg_fs*>(uintptr_t{kBreakFlag});
    *flag = static_cast<uint8_t>(*flag & 0x7F);
}

// Ctrl-C and critical errors come back to DOS's own handlers when the
// program ends (DOS keeps them in the PSP); Ctrl-Break's vector is the
// BIOS's and is put back by restore_1b.
void install_handlers() {
    clear_bios_break();
    g_old_1b = get_vector(0x1B);
    g_hooked_1b = true;
    set_vector(0x1B, dos_break_handler);
    set_vector(0x23, dos_break_handler);
    set_vector(0x24, dos_critical_handler);
}

// The command tail in the PSP (its length at 0x80, the text from 0x81 up
// to a carriage return), split at blanks and tabs.
char g_tail[128];
char g_path[80];
char* g_argv[kMaxArgs + 1];

// The program's own path, which DOS 3 and later put behind the
// environment's strings (after their closing empty string and a count);
// `name` where there is none.
const char* program_path(const char* name) {
    const uint16_t env = rt::far_word(rt::own_segment(), 0x2C);
    if (env == 0) return name;
    uint16_t at = 0;
    // The strings end with an empty one; 32 KiB is DOS's largest environment.
    while (at < 0x7FFF && (rt::far_byte(env, at) != 0 || rt::far_byte(env, at + 1) != 0)) ++at;
    if (at >= 0x7FFF || rt::far_word(env, static_cast<uint16_t>(at + 2)) == 0) return name;
    at = static_cast<uint16_t>(at + 4);
    size_t n = 0;
    while (n + 1 < sizeof g_path && rt::far_byte(env, at) != 0) {
        g_path[n++] = static_cast<char>(rt::far_byte(env, at++));
    }
    g_path[n] = '\0';
    return n == 0 ? name : g_path;
}

int split_arguments(const char* name) {
    const uint16_t psp = rt::own_segment();
    size_t len = rt::far_byte(psp, 0x80);
    if (len > 126) len = 126;
    for (size_t i = 0; i < len; ++i) {
        const unsigned char c = rt::far_byte(psp, static_cast<uint16_t>(0x81 + i));
        if (c == '\r') {
            len = i;
            break;
        }
        g_tail[i] = static_cast<char>(c);
    }
    g_tail[len] = '\0';
    int argc = 0;
    g_argv[argc++] = const_cast<char*>(program_path(name));
    char* p = g_tail;
    while (*p != '\0' && argc < kMaxArgs) {
        while (*p == ' ' || *p == '\t') *p++ = '\0';
        if (*p == '\0') break;
        g_argv[argc++] = p;
        while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
    }
    g_argv[argc] = nullptr;
    return argc;
}

}  // namespace

void at_exit(void (*fn)()) {
    if (g_exit_count < kMaxExitFns) g_exit_fns[g_exit_count++] = fn;
}

void exit(uint8_t code) {
    rt::dos_exit(code);
}

bool break_requested() {
    return dos_break_flag != 0 || (rt::far_byte(kBiosData, kBreakFlag) & 0x80) != 0;
}

void request_break() {
    dos_break_flag = 1;
}

bool g_interrupted = false;

bool interrupted() {
    return g_interrupted;
}

void end_interrupted() {
    g_interrupted = true;
    flush_keys();
    exit(kExitInterrupted);
}

bool env_set(const char* name) {
    const uint16_t env = rt::far_word(rt::own_segment(), 0x2C);
    if (env == 0) return false;
    // "NAME=value" strings, one after the other, closed by an empty one.
    for (uint16_t at = 0; at < 0x7FFF && rt::far_byte(env, at) != 0;) {
        size_t i = 0;
        while (name[i] != '\0' && rt::far_byte(env, static_cast<uint16_t>(at + i)) == name[i]) ++i;
        const uint16_t after = static_cast<uint16_t>(at + i);
        if (name[i] == '\0' && rt::far_byte(env, after) == '=') {
            return rt::far_byte(env, static_cast<uint16_t>(after + 1)) != 0;
        }
        while (at < 0x7FFF && rt::far_byte(env, at) != 0) ++at;
        ++at;
    }
    return false;
}

uint16_t version() {
    rt::Regs r;
    r.ax = 0x3000;
    rt::intr<0x21>(r);
    return static_cast<uint16_t>((r.ax & 0xFF) << 8 | (r.ax >> 8));
}

// The programs' names for argv[0], given by each program's file.
extern const char kProgramName[];

}  // namespace dos

void dos_start() {
    // The block DOS gave us (all free memory, for a .COM) cut to 64 KiB.
    // If there was less, the stack DOS set up tells where ours ends.
    uint16_t ax = 0x4A00;
    uint16_t bx = dos::kSegmentParagraphs;
    rt::dos_with_es(rt::own_segment(), ax, bx);

    uintptr_t sp;
    asm volatile("movl %%esp, %0" : "=r"(sp));
    rt::heap().init(__end, reinterpret_cast<void*>(sp - dos::kStackBytes));
    for (Init* f = __init_array_start; f != __init_array_end; ++f) (*f)();

    rt::set_exit_hook(dos::run_exit_fns);
    dos::install_handlers();
    const int argc = dos::split_arguments(dos::kProgramName);
    const int code = dos::program_main(argc, dos::g_argv);
    dos::exit(static_cast<uint8_t>(code));
}
