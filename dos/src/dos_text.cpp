/*
 * Turns UTF-8 into code page 437 through a 128-byte buffer, carrying on after a short write but
 * then returning false.
 */
#include "dos_text.h"

#include <cstddef>

#include "cp437.h"
#include "dos_io.h"
#include "text.h"

namespace dos {

bool write_text(uint16_t handle, std::string_view utf8) {
    // In pieces that fit a small buffer.
    char buf[128];
    size_t n = 0;
    bool whole = true;
    auto flush = [&] {
        if (n != 0 && rt::dos_write(handle, buf, n) != static_cast<int>(n)) whole = false;
        n = 0;
    };
    for (size_t i = 0; i < utf8.size();) {
        const char32_t cp = text::decode_utf8(utf8, i);
        // Two bytes of room, since a line feed becomes CR LF: at n = 127 the buffer is flushed
        // first.
        if (n + 2 > sizeof buf) flush();
        if (cp == U'\n') {
            buf[n++] = '\r';
            buf[n++] = '\n';
            continue;
        }
        const int b = con::unicode_to_cp437(cp);
        buf[n++] = static_cast<char>(b < 0 ? '?' : b);
    }
    flush();
    return whole;
}

}  // namespace dos
