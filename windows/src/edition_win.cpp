// The panel's edition line on Windows (platform.h).
#include "platform.h"

namespace platform {

std::string_view edition() {
    return "Windows-Ausgabe";
}

}  // namespace platform
