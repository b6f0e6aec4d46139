// What the terminal named by TERM can do beyond plain ECMA-48 output, read
// from its compiled terminfo entry (the files tic writes; no curses
// library needed). Only what the renderer uses to send fewer bytes.
#pragma once

#include <string>
#include <string_view>

#include "term_caps.h"

namespace con {

// The capabilities in a compiled terminfo entry (its file's bytes); none for
// anything that is not a well-formed entry.
TermCaps term_caps_from_entry(std::string_view entry);

// The entry of terminal `term` found where the curses library looks
// ($TERMINFO, ~/.terminfo, $TERMINFO_DIRS, /etc/terminfo, /lib/terminfo,
// /usr/share/terminfo); none when TERM is unset, odd or not found. Only a
// regular file counts, and it is opened without waiting: a FIFO or a device
// of that name is passed over at once.
TermCaps term_caps(const char* term);

// term_caps(), looked up in a child process that is given up after
// `bound_ms`: a terminfo directory on a file system that does not answer (a
// hung NFS home) cannot hold up the start; none then. Where no child can be
// made, none either: looked up in the program itself, such a file system
// would hold it for good.
TermCaps term_caps_within(const char* term, int bound_ms);

}  // namespace con
