// The command line as the program's main wants it: UTF-8 arguments, taken
// from the wide command line, so that a name with ü arrives whole whatever
// the ANSI code page.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace win {

class Args {
  public:
    Args();
    int argc() const { return static_cast<int>(ptrs_.size()) - 1; }
    char** argv() { return ptrs_.data(); }

  private:
    std::vector<std::string> args_;
    std::vector<char*> ptrs_;
};

// Whether `arg` is one of the ways a Windows user asks a program for its
// help: /?, -? or /help, in any case (/HELP, /Help).
bool asks_for_help(std::string_view arg);

}  // namespace win
