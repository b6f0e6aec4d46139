#include "SETUP/setup.h"
#include "SETUP/usage.h"
#include "info.h"
#include "text.h"

int main(int argc, char** argv) {
    text::init_locale();
    // Answered before any file is looked at.
    const std::string name = info::program_name(argc, argv, "setup");
    if (const auto answer = info::answer(argc, argv, name, setup::kUsage)) {
        return info::print_answer(*answer, name);
    }
    return setup::main();
}
