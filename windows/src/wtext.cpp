/*
 * Converts strings between UTF-8 and UTF-16, gives bare LFs a CR and cuts a program's path down to
 * its name. Both conversions ask Windows twice, first for the length and then for the text; a
 * conversion that fails gives an empty string, as empty input does.
 */
#include "wtext.h"

#include <windows.h>

namespace win {

std::wstring to_utf16(std::string_view utf8) {
    if (utf8.empty()) return {};
    // With an explicit length no terminator is counted, so `n` is exactly the size of the string.
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) {
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    }
    return out;
}

std::string to_utf8(std::wstring_view utf16) {
    if (utf16.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) {
        WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), n,
                            nullptr, nullptr);
    }
    return out;
}

std::string crlf_lines(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        // Looks back at the input, not at `out`: "\n\n" gets two CRs, "\r\n" none.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

std::string_view program_name(std::string_view argv0, std::string_view fallback) {
    while (!argv0.empty() && (argv0.back() == '\\' || argv0.back() == '/')) argv0.remove_suffix(1);
    const size_t cut = argv0.find_last_of("\\/:");
    if (cut != std::string_view::npos) argv0.remove_prefix(cut + 1);
    // A bare ".exe" is stripped to nothing here and so ends as the fallback.
    if (argv0.size() >= 4) {
        std::string ext(argv0.substr(argv0.size() - 4));
        for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (ext == ".exe") argv0.remove_suffix(4);
    }
    return argv0.empty() ? fallback : argv0;
}

}  // namespace win
