// The start and end that every program's main goes through, alike on
// every platform: a platform's main only makes the arguments (POSIX's argv,
// Windows' wide command line, DOS's command tail) and hands them here.
//
//   int main(int argc, char** argv) {
//       return program::start(scanner::kProgram, argc, argv);
//   }
#pragma once

#include <string_view>

namespace program {

// One program, as its start and end need it.
struct Program {
    // Its name where the first argument gives none ("scanner", "setup").
    std::string_view fallback_name;
    // The text of --help, with %s where the name goes.
    std::string_view usage;
    // The run once started, with the arguments and the name; returns the
    // exit code.
    int (*run)(int argc, char** argv, std::string_view name);
    // Whether text for standard output that could not be written (a full
    // disk) makes the exit code 1: the scanner's farewell is its result;
    // setup's result is the count file, and its messages do not change it.
    bool output_decides;
};

// Starts `p` with `argc` arguments in `argv` (UTF-8, argv[argc] a null
// pointer; argv[0] the program as it was started, or missing): the
// standard descriptors made usable (platform::ensure_std_fds; exit code 1
// where they cannot be), the text set up (platform::init_text), the name
// taken (platform::program_name) and given to out.h, --help and --version
// answered before anything else happens (platform::answer), then the run.
// Returns the exit code: the run's, or 1 where `p.output_decides` and text
// for standard output could not be written (out::failed), which standard
// error has been told.
int start(const Program& p, int argc, char** argv);

}  // namespace program
