// The keys terminals send as escape sequences, as a table from bytes to PC
// key. Each line is one sequence in its bare form: the introducer (CSI is
// ESC [, SS3 is ESC O), the key's own number where it has one, the final
// byte. The decoder (keys.cpp) reduces what a terminal sends to this form
// before it looks it up: it drops a modifier (ESC [ 1 ; 5 C is Ctrl-Right,
// looked up as ESC [ C), reads rxvt's ^, @ and $ endings as ~, and takes
// anything not here for no key. A new terminal's key is one more line.
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

#include "pc_codes.h"

namespace con {

struct KeySequence {
    std::string_view bytes;
    bool extended;  // the key is kExtended and `code` as its scan code
    int code;
};

namespace key_sequences {

constexpr KeySequence ext(std::string_view bytes, int scan_code) {
    return {bytes, true, scan_code};
}
constexpr KeySequence plain(std::string_view bytes, int code) {
    return {bytes, false, code};
}

// clang-format off
inline constexpr KeySequence kTable[] = {
    // The cursor keys, Home, End and F1..F4: CSI in the cursor keys'
    // normal mode, SS3 in their application mode. Lower-case a..d are
    // rxvt's arrows with Shift (CSI) or Ctrl (SS3).
    ext("\x1b[A", scan::kUp),      ext("\x1bOA", scan::kUp),
    ext("\x1b[B", scan::kDown),    ext("\x1bOB", scan::kDown),
    ext("\x1b[C", scan::kRight),   ext("\x1bOC", scan::kRight),
    ext("\x1b[D", scan::kLeft),    ext("\x1bOD", scan::kLeft),
    ext("\x1b[a", scan::kUp),      ext("\x1bOa", scan::kUp),
    ext("\x1b[b", scan::kDown),    ext("\x1bOb", scan::kDown),
    ext("\x1b[c", scan::kRight),   ext("\x1bOc", scan::kRight),
    ext("\x1b[d", scan::kLeft),    ext("\x1bOd", scan::kLeft),
    ext("\x1b[H", scan::kHome),    ext("\x1bOH", scan::kHome),
    ext("\x1b[F", scan::kEnd),     ext("\x1bOF", scan::kEnd),
    ext("\x1b[P", scan::kF1),      ext("\x1bOP", scan::kF1),
    ext("\x1b[Q", scan::kF1 + 1),  ext("\x1bOQ", scan::kF1 + 1),
    ext("\x1b[R", scan::kF1 + 2),  ext("\x1bOR", scan::kF1 + 2),
    ext("\x1b[S", scan::kF1 + 3),  ext("\x1bOS", scan::kF1 + 3),
    ext("\x1b[Z", scan::kShiftTab),
    // CSI n ~ in the VT220's and xterm's numbering (16 and 22 are no
    // key there); 7 and 8 are rxvt's Home and End.
    ext("\x1b[1~", scan::kHome),   ext("\x1b[7~", scan::kHome),
    ext("\x1b[4~", scan::kEnd),    ext("\x1b[8~", scan::kEnd),
    ext("\x1b[2~", scan::kInsert),
    ext("\x1b[3~", scan::kDelete),
    ext("\x1b[5~", scan::kPgUp),
    ext("\x1b[6~", scan::kPgDn),
    ext("\x1b[11~", scan::kF1),
    ext("\x1b[12~", scan::kF1 + 1),
    ext("\x1b[13~", scan::kF1 + 2),
    ext("\x1b[14~", scan::kF1 + 3),
    ext("\x1b[15~", scan::kF1 + 4),
    ext("\x1b[17~", scan::kF1 + 5),
    ext("\x1b[18~", scan::kF1 + 6),
    ext("\x1b[19~", scan::kF1 + 7),
    ext("\x1b[20~", scan::kF1 + 8),
    ext("\x1b[21~", scan::kF1 + 9),
    ext("\x1b[23~", scan::kF11),
    ext("\x1b[24~", scan::kF12),
    // The Linux console's F1..F5.
    ext("\x1b[[A", scan::kF1),
    ext("\x1b[[B", scan::kF1 + 1),
    ext("\x1b[[C", scan::kF1 + 2),
    ext("\x1b[[D", scan::kF1 + 3),
    ext("\x1b[[E", scan::kF1 + 4),
    // The keypad in application mode: Enter and the characters on its keys.
    plain("\x1bOM", key::kEnter),
    plain("\x1bOj", '*'), plain("\x1bOk", '+'),
    plain("\x1bOl", ','), plain("\x1bOm", '-'),
    plain("\x1bOn", '.'), plain("\x1bOo", '/'),
    plain("\x1bOp", '0'), plain("\x1bOq", '1'),
    plain("\x1bOr", '2'), plain("\x1bOs", '3'),
    plain("\x1bOt", '4'), plain("\x1bOu", '5'),
    plain("\x1bOv", '6'), plain("\x1bOw", '7'),
    plain("\x1bOx", '8'), plain("\x1bOy", '9'),
};
// clang-format on

// No sequence stands twice, so that no line hides another.
constexpr bool all_distinct() {
    for (size_t i = 0; i < std::size(kTable); ++i) {
        for (size_t j = i + 1; j < std::size(kTable); ++j) {
            if (kTable[i].bytes == kTable[j].bytes) return false;
        }
    }
    return true;
}
static_assert(all_distinct(), "a key sequence stands twice in the table");

}  // namespace key_sequences
}  // namespace con
