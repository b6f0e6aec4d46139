// The command line's answer on DOS (platform.h), in common/answer.cpp's
// place: --help and --version as everywhere, and the help for /?, -? and
// /help wherever they stand, as DOS's own commands answer /?. The help
// texts are DOS's own (usage_dos.h), which name SCANNER and LEERBAU.1.
#include "about.h"
#include "platform.h"
#include "program.h"
#include "usage_dos.h"

namespace platform {

std::optional<std::string> answer(const program::Program& p, int argc, const char* const* argv,
                                  std::string_view name) {
    const std::string_view usage =
        p.fallback_name == "setup" ? dos::kSetupUsage : dos::kScannerUsage;
    return about::answer_with_help_switches(argc, argv, name, usage);
}

}  // namespace platform
