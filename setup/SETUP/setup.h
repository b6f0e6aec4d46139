// setup: draws the chip count once per computer and writes the count file.
#pragma once

#include <fcntl.h>

#include <cstdint>
#include <functional>
#include <string_view>

#include "countfile_write.h"

namespace setup {

// Messages on standard output (UTF-8 here; printed in the locale's encoding).
inline constexpr std::string_view kAlreadyDone =
    "\nSETUP wurde auf diesen Rechner schon durchgeführt\n";
inline constexpr std::string_view kSucceeded = "\nSETUP erfolgreich beendet\n";
// The 400 lines could not be written; leerbau.1 is as it was.
inline constexpr std::string_view kNotWritten = "\nKann die Anzahl nicht in LEERBAU.1 schreiben\n";
// As above, and putting the old content back failed as well.
inline constexpr std::string_view kNotRestored =
    "\nKann die Anzahl nicht in LEERBAU.1 schreiben, alter Inhalt nicht wiederhergestellt\n";
// leerbau.1 is a symbolic link: setup reads through it but does not write.
inline constexpr std::string_view kSymlink =
    "\nLEERBAU.1 ist ein symbolischer Link, SETUP schreibt nicht hinein\n";

// Exit codes. Every path of the run ends with 0, except where the count
// could not be written.
inline constexpr int kExitOk = 0;
inline constexpr int kExitNotWritten = 1;
inline constexpr int kExitNotRestored = 2;

// The files of the run, in the current directory.
inline constexpr const char* kOldProgram = "leerbau#.exe";
inline constexpr const char* kTempFile = "temp.tmp";
inline constexpr std::string_view kTempContent = "001101010010101";
inline constexpr int kPauseMs = 2000;

// A real pause, and a message to standard output in the locale's encoding.
void sleep_ms(int ms);
void print_stdout(std::string_view utf8);

struct Options {
    int dir = AT_FDCWD;                                       // directory of the files
    uint16_t seed = 0;                                        // low 16 bits of time()
    std::function<void(int ms)> delay = sleep_ms;             // the pause before the last message
    std::function<void(std::string_view)> print = print_stdout;
    const countfile::Io* io = &countfile::system_io();        // the rewrite's system calls
};

// The whole run; returns the exit code.
int run(const Options& options);

// The run as the program does it: seeded from the clock, a real pause, the
// messages on standard output.
int main();

}  // namespace setup
