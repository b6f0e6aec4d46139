/*
 * Cuts a path down to what follows its last separator, then drops a program ending from that.
 */
#include "program_name.h"

namespace dos {

namespace {
bool is_program_ending(std::string_view ext) {
    auto same = [&](const char* e) {
        for (size_t i = 0; i < 3; ++i) {
            // Setting bit 0x20 lowers an ASCII letter: 'C' (0x43) becomes 'c' (0x63).
            if ((ext[i] | 0x20) != e[i]) return false;
        }
        return true;
    };
    // The length goes first, as the comparison reads three characters unchecked.
    return ext.size() == 3 && (same("com") || same("exe"));
}
}  // namespace

std::string_view program_name_of(std::string_view path, std::string_view fallback) {
    const size_t sep = path.find_last_of("\\/:");
    if (sep != std::string_view::npos) path.remove_prefix(sep + 1);
    if (path.size() > 4 && path[path.size() - 4] == '.' &&
        is_program_ending(path.substr(path.size() - 3))) {
        path.remove_suffix(4);
    }
    return path.empty() ? fallback : path;
}

}  // namespace dos
