// The platform: what each edition's folder provides and the shared code
// asks of the system it runs on. Everything else the programs need of the
// machine goes through the console (console.h, with its machine.h), which
// the platform brings as well (platform::console below).
//
// A platform is one folder: it defines every function declared here and
// setup's file layer (setup.h: Files, setup::run, setup::main,
// setup::sleep_ms), names those sources in its CMakeLists with
// leerbau_platform() (cmake/platform.cmake), and has a main for each
// program that hands its arguments to the shared start and end
// (program.h). Nothing shared names a platform or calls the system around
// this interface.
//
// Declared without the C library's types, so that a platform without one
// (freestanding) compiles this header as it is; only the answer below makes
// a std::string, as about.h does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "countfile.h"

namespace con {
class Console;
}
namespace program {
struct Program;
}

namespace platform {

// --- The start of every program (program.h calls these in this order) ---

// Standard input, output and error, each made usable where it is closed
// (the null device in its place), so that no file the program opens later
// can become one of them: a count file on descriptor 1 would receive the
// program's messages. Called before anything opens a file. False when one
// could not be filled at all; the program then ends with exit code 1.
bool ensure_std_fds();

// Takes the user's locale for text, where the platform has one, and tells
// the text layer whether standard output takes UTF-8
// (text::set_locale_utf8): text for a locale that does not gets plain
// ASCII stand-ins (text.h).
void init_text();

// The name the program was started under, as the user typed it, taken from
// its first argument `argv0` (the path or the file name of the program):
// without its directory, and without what the platform's program files end
// in (".exe"); `fallback` when that leaves nothing. A view into `argv0` or
// `fallback`.
std::string_view program_name(std::string_view argv0, std::string_view fallback);

// The text that answers the command line before anything else happens, or
// nothing when the run is to go on: --help and --version as about::answer
// gives them, with `p`'s usage text. The shared answer.cpp is this for
// every platform that brings none of its own; one with switches of its own
// (/? on Windows) or usage texts of its own gives answer.cpp up
// (leerbau_platform REPLACE) and brings its counterpart, which may tell the
// programs apart by p.fallback_name.
std::optional<std::string> answer(const program::Program& p, int argc, const char* const* argv,
                                  std::string_view name);

// --- Standard output and standard error -------------------------------------

// Writes `utf8` to standard output as the platform's text: in the encoding
// it shows (text::for_locale where there is a locale, UTF-16 to a Windows
// console, code page 437 on DOS), with its line ends (CR LF where its text
// files have them); whatever the platform still buffers first, then every
// byte, on after a short write. Returns nullptr when it was written whole,
// else why not, in a few words, for the line "name: Fehler beim Schreiben:
// why" that out::write says once (out.h).
const char* write_stdout(std::string_view utf8);

// Writes `utf8`, whole lines, to standard error, as well as it can.
void write_stderr(std::string_view utf8);

// --- The scanner ------------------------------------------------------------

// The panel's edition line ("Linux-Ausgabe", "Windows-Ausgabe",
// "DOS-Ausgabe"): at most 18 characters, plain ASCII.
std::string_view edition();

// The platform's console for the scanner's screen, keys, clock, pauses and
// machine (console.h), made once; `program_name` begins any line it must
// say on standard error (no terminal, no console). The program installs
// it (con::install) and ends it (con::end) itself.
con::Console* console(std::string_view program_name);

// What reading the count file came to: its first value, or the message
// that says why there is none, which both programs print.
struct CountRead {
    CountRead(int16_t value) : first(value) {}
    // No count file to read: countfile::kMissingMessage, or a message that
    // says more where the platform knows more (another program holds the
    // file and lets nobody read it).
    CountRead(std::nullopt_t, const char* message = countfile::kMissingMessage) : why(message) {}

    std::optional<int16_t> first;
    const char* why = nullptr;  // set where `first` is not
};

// The first value of the count file "leerbau.1" in the current directory,
// read as countfile.h says (countfile::read_first_value_with); nothing
// (std::nullopt) when there is no count file. Only a regular file on a
// disk is one: a directory, a device, a pipe or a socket of that name
// counts as missing and is never opened (some devices act on the open
// alone), and a read error counts as the end of the file. The file is
// opened, read and closed here, and shared for writing and deleting
// meanwhile where the platform locks files, so that setup can put a new
// count file in its place.
CountRead read_count_file();

}  // namespace platform
