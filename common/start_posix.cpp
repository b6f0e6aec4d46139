// The start of a program on POSIX (platform.h): the user's locale, and the
// name the program was started under.
#include <langinfo.h>

#include <clocale>
#include <cstring>

#include "platform.h"
#include "text.h"

namespace platform {

void init_text() {
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    text::set_locale_utf8(codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 ||
                                                 std::strcmp(codeset, "utf8") == 0));
}

std::string_view program_name(std::string_view argv0, std::string_view fallback) {
    std::string_view p = argv0;
    while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
    const size_t slash = p.rfind('/');
    if (slash != std::string_view::npos) p.remove_prefix(slash + 1);
    return p.empty() ? fallback : p;
}

}  // namespace platform
