// The start of a program on Windows (platform.h): the C runtime's locale,
// and text always in UTF-8, as out_win.cpp writes it (UTF-16 to a console,
// UTF-8 everywhere else); the name without its folder and ".exe".
#include <clocale>

#include "platform.h"
#include "text.h"
#include "wtext.h"

namespace platform {

void init_text() {
    std::setlocale(LC_CTYPE, "");
    text::set_locale_utf8(true);
}

std::string_view program_name(std::string_view argv0, std::string_view fallback) {
    return win::program_name(argv0, fallback);
}

}  // namespace platform
