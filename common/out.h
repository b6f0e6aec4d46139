// Text for standard output, written one way for both programs: --help and
// --version, setup's messages, the scanner's start-up messages and its
// farewell when standard output is not the screen's terminal. The bytes go
// out through the platform (platform::write_stdout); what is done when they
// cannot is the same everywhere.
#pragma once

#include <string_view>

namespace out {

// The name in the error line below; "leerbau" until set.
void set_program_name(std::string_view name);

// Writes `utf8` to standard output as the platform shows text
// (platform::write_stdout). Returns false when it could not be written whole
// (a full disk, a closed descriptor); the first such failure of the run is
// told in one line on standard error ("name: Fehler beim Schreiben:
// reason"), later ones are not repeated. On POSIX a reader that went away
// ends the program through SIGPIPE, as it does any filter.
bool write(std::string_view utf8);

// Whether a write() of this run has failed: the program's exit code says so.
bool failed();

// While a program's screen holds the terminal, an error line on standard
// error would land on the screen and be painted over by the next frame:
// from hold_errors() on, the lines are kept, and release_errors() writes
// them, after `lead` (a line break where the cursor stands in a line's
// middle), once the screen has been given back.
void hold_errors();
void release_errors(std::string_view lead = {});

}  // namespace out
