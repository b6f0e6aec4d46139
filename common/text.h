// Text for standard output. The programs' messages are written in UTF-8 in
// the source; a terminal or file in a locale that is not UTF-8 gets plain
// ASCII stand-ins (ü -> ue, ß -> ss) instead of mojibake.
#pragma once

#include <string>
#include <string_view>

namespace text {

// Whether standard output takes UTF-8: the platform says so at the start
// (platform::init_text), a test where it needs to.
bool locale_is_utf8();
void set_locale_utf8(bool utf8);

// `utf8` as the locale can show it.
std::string for_locale(std::string_view utf8);

// ASCII stand-in for UTF-8 text, character by character.
std::string to_ascii(std::string_view utf8);

// Appends the UTF-8 form of Unicode character `cp` to `out`.
void append_utf8(std::string& out, char32_t cp);

// Decodes one UTF-8 sequence starting at s[i] and advances i; a malformed
// sequence gives U+FFFD and consumes one byte.
char32_t decode_utf8(std::string_view s, size_t& i);

}  // namespace text
