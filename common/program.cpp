#include "program.h"

#include "about.h"
#include "out.h"
#include "platform.h"
#include "text.h"

namespace program {

int start(const Program& p, int argc, char** argv) {
    // Before any file is opened, the locale's own included.
    if (!platform::ensure_std_fds()) return 1;
    platform::init_text();
    const char* argv0 = argc >= 1 && argv != nullptr && argv[0] != nullptr ? argv[0] : "";
    const std::string_view name = platform::program_name(argv0, p.fallback_name);
    out::set_program_name(name);
    // Answered before the screen or the count file is touched.
    if (const auto answer = platform::answer(p, argc, argv, name)) {
        return about::print_answer(*answer, name);
    }
    const int code = p.run(argc, argv, name);
    // Text for standard output that could not be written (a full disk) has
    // been told on standard error; where it was the program's result, the
    // exit code says so too.
    return p.output_decides && out::failed() ? 1 : code;
}

}  // namespace program
