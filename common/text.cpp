/*
 * Converts between code points and UTF-8 bytes, and swaps UTF-8 text for ASCII when the global
 * flag is off. for_locale reads that flag, which starts false, so text comes out as ASCII until
 * set_locale_utf8(true) is called. to_ascii walks its input with decode_utf8, which moves the
 * index on, and looks up what is not ASCII in a small table.
 */
#include "text.h"

namespace text {

namespace {
bool g_utf8 = false;

struct Translit {
    char32_t cp;
    const char* ascii;
};
constexpr Translit kTranslit[] = {
    {U'ä', "ae"}, {U'ö', "oe"}, {U'ü', "ue"}, {U'Ä', "Ae"}, {U'Ö', "Oe"},
    {U'Ü', "Ue"}, {U'ß', "ss"}, {U'é', "e"},  {U'è', "e"},  {U'à', "a"},
};

}  // namespace

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        // The lead byte takes the bits above the low six: ü (0xFC) becomes 0xC3 0xBC.
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

char32_t decode_utf8(std::string_view s, size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i++]);
    if (b0 < 0x80) return b0;
    // 0x80 to 0xC1 cannot start a sequence: they are continuation bytes or would encode ASCII in
    // two bytes.
    const int extra = b0 >= 0xF8 ? -1 : b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC2 ? 1 : -1;
    if (extra < 0) return U'\uFFFD';
    char32_t cp = b0 & (0x3F >> extra);
    // i moves past the continuation bytes only once all have checked out, so after a broken
    // sequence decoding resumes at the byte behind the lead.
    size_t j = i;
    for (int k = 0; k < extra; ++k, ++j) {
        if (j >= s.size() || (static_cast<unsigned char>(s[j]) & 0xC0) != 0x80) return U'\uFFFD';
        cp = (cp << 6) | (static_cast<unsigned char>(s[j]) & 0x3F);
    }
    i = j;
    return cp;
}

bool locale_is_utf8() {
    return g_utf8;
}
void set_locale_utf8(bool utf8) {
    g_utf8 = utf8;
}

std::string to_ascii(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const char32_t cp = decode_utf8(utf8, i);
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
            continue;
        }
        // Malformed input arrives as U+FFFD, which the table lacks, so it also prints as "?".
        const char* sub = "?";
        for (const auto& t : kTranslit) {
            if (t.cp == cp) sub = t.ascii;
        }
        out += sub;
    }
    return out;
}

std::string for_locale(std::string_view utf8) {
    return g_utf8 ? std::string(utf8) : to_ascii(utf8);
}

}  // namespace text
