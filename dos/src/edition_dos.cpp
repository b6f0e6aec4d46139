// The scanner's part of the platform interface on DOS: the edition line and
// the console.
#include "dos_console.h"
#include "platform.h"

namespace platform {

std::string_view edition() {
    return "DOS-Ausgabe";
}

con::Console* console(std::string_view /*program_name*/) {
    return &dos::console();
}

}  // namespace platform
