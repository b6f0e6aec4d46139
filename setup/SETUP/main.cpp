#include "info.h"
#include "out.h"
#include "setup.h"
#include "setup_usage.h"
#include "std_fds.h"
#include "text.h"

int main(int argc, char** argv) {
    // Before any file is opened, the locale's own included.
    if (!std_fds::ensure_open()) return setup::kExitCannotStart;
    text::init_locale();
    // Answered before any file is looked at.
    const std::string name = info::program_name(argc, argv, "setup");
    out::set_program_name(name);
    if (const auto answer = info::answer(argc, argv, name, setup::kUsage)) {
        return info::print_answer(*answer, name);
    }
    return setup::main();
}
