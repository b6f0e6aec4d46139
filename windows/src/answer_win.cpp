// The command line's answer on Windows (platform.h), in common/answer.cpp's
// place: --help and --version as everywhere, and besides the help for /?,
// -? and /help wherever they stand on the command line, since a program
// that takes no arguments (SETUP) must not run because the question came
// second. The help texts are Windows' own (usage_win.h), which name SCANNER
// and LEERBAU.1 and list /?.
#include "about.h"
#include "platform.h"
#include "program.h"
#include "usage_win.h"

namespace platform {

std::optional<std::string> answer(const program::Program& p, int argc, const char* const* argv,
                                  std::string_view name) {
    const std::string_view usage =
        p.fallback_name == "setup" ? win::kSetupUsage : win::kScannerUsage;
    return about::answer_with_help_switches(argc, argv, name, usage);
}

}  // namespace platform
