// Code page 437, the character set of the PC text screen. Screen cells hold
// code page 437 bytes; they are turned into the terminal's encoding only on
// output.
#pragma once

#include <cstdint>
#include <string_view>

namespace con {

// The Unicode character a code page 437 byte shows.
char32_t cp437_to_unicode(uint8_t ch);

// The code page 437 byte for a Unicode character, or -1 if it has none.
int unicode_to_cp437(char32_t cp);

// A plain ASCII character that stands in for a code page 437 byte on a
// terminal that cannot show it (box lines become - | = +, blocks #, ü u).
char cp437_to_ascii(uint8_t ch);

}  // namespace con
