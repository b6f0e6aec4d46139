// The start and the end of a DOS program: the segment made ours, the run-time
// set up, the command line from the PSP, the handlers for Ctrl-C,
// Ctrl-Break and critical errors, and one way out that puts everything back.
#pragma once

#include <cstdint>

namespace dos {

// Each program defines it (scanner_main.cpp, setup_main.cpp): the whole run,
// with the arguments of the command line (argv[0] the program's name); its
// result is the exit code.
int program_main(int argc, char** argv);

// The exit code when Ctrl-C or Ctrl-Break ended the program: 128 plus the
// signal's number, as a POSIX shell reports a program that Ctrl-C ended.
inline constexpr uint8_t kExitInterrupted = 130;

// Run on every way out, the last registered first (the console gives the
// screen back before the vectors are put back). At most a few.
void at_exit(void (*fn)());

// Ends the program with `code`, after the functions above.
[[noreturn]] void exit(uint8_t code);

// Whether Ctrl-C or Ctrl-Break has been pressed (the handlers set it); the
// key waits and pauses look at it and end the program through
// end_interrupted.
bool break_requested();
// Ctrl-C read as a key is the same request.
void request_break();
[[noreturn]] void end_interrupted();
// Whether the program is ending through end_interrupted.
bool interrupted();

// Whether the environment has `name` with a value that is not empty
// (NO_COLOR). DOS keeps the names in capitals.
bool env_set(const char* name);

// The DOS version (major * 256 + minor).
uint16_t version();

}  // namespace dos
