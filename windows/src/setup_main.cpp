// SETUP.EXE: setup, with the count file written the Windows way
// (setup_win.cpp).
#include "args.h"
#include "info.h"
#include "out.h"
#include "setup.h"
#include "std_fds.h"
#include "text.h"
#include "usage_win.h"
#include "wtext.h"

int main() {
    if (!std_fds::ensure_open()) return setup::kExitNotWritten;
    text::init_locale();
    win::Args args;
    const std::string name = win::program_name(args.argc() > 0 ? args.argv()[0] : "", "setup");
    out::set_program_name(name);
    if (const auto answer = win::answer(args.argc(), args.argv(), name, win::kSetupUsage)) {
        return info::print_answer(*answer, name);
    }
    return setup::main();
}
