// The prompt of the page: a DOS-like command line in the program's
// directory, from which the scanner and setup are started as they were on
// the PC.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace web {

// What a command line asks for.
enum class Command { None, Scanner, Setup, Unknown };

struct Parsed {
    Command command = Command::None;
    std::vector<std::string> args;  // the words after the command's name
};

// Splits a line at blanks; the first word names the program in any case,
// with or without ".exe" as DOS allowed.
Parsed parse_command(std::string_view line);

// Runs the prompt for ever: reads a line, runs what it names, and comes
// back when that program has ended.
[[noreturn]] void run_shell();

}  // namespace web
