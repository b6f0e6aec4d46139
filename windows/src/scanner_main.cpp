// SCANNER.EXE: the scanner, unchanged, behind the Windows console, which
// brings the machine the probe asks (machine_win.h) and the disk walk of
// Windows (walk_win.cpp).
#include "args.h"
#include "info.h"
#include "out.h"
#include "scanner.h"
#include "std_fds.h"
#include "text.h"
#include "usage_win.h"
#include "win_console.h"
#include "wtext.h"

int main() {
    if (!std_fds::ensure_open()) return 1;
    text::init_locale();
    win::Args args;
    const std::string name = win::program_name(args.argc() > 0 ? args.argv()[0] : "", "scanner");
    out::set_program_name(name);
    if (const auto answer = win::answer(args.argc(), args.argv(), name, win::kScannerUsage)) {
        return info::print_answer(*answer, name);
    }
    con::install(win::windows_console(name));
    const int code = scanner::main(args.argc(), args.argv());
    win::end_console();
    return code;
}
