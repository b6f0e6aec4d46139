// The command line's answer before anything else happens (platform.h), as
// every Linux program gives it: --help and --version (about.h). A platform
// with switches of its own brings its own in this file's place.
#include "about.h"
#include "platform.h"
#include "program.h"

namespace platform {

std::optional<std::string> answer(const program::Program& p, int argc, const char* const* argv,
                                  std::string_view name) {
    return about::answer(argc, argv, name, p.usage);
}

}  // namespace platform
