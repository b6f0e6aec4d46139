// The panel's edition line of the terminal on Linux (platform.h).
#include "platform.h"

namespace platform {

std::string_view edition() {
    return "Linux-Ausgabe";
}

}  // namespace platform
