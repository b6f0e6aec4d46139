#include "info.h"
#include "out.h"
#include "scanner.h"
#include "scanner_usage.h"
#include "std_fds.h"
#include "terminal.h"
#include "text.h"

int main(int argc, char** argv) {
    // Before any file is opened, the locale's own included.
    if (!std_fds::ensure_open()) return 1;
    text::init_locale();
    // Answered before the terminal or the count file is touched.
    const std::string name = info::program_name(argc, argv, "scanner");
    out::set_program_name(name);
    if (const auto answer = info::answer(argc, argv, name, scanner::kUsage)) {
        return info::print_answer(*answer, name);
    }
    con::install(con::terminal_console(name));
    const int code = scanner::main(argc, argv);
    // Text for standard output that could not be written (a full disk):
    // told on standard error, and the exit code says so too.
    return out::failed() ? 1 : code;
}
