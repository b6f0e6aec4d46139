// The panel's edition line of the terminal built from POSIX alone
// (platform.h); the Linux build's is linux/edition.cpp.
#include "platform.h"

namespace platform {

std::string_view edition() {
    return "POSIX-Ausgabe";
}

}  // namespace platform
