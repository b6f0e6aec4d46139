// The command line as the program's main wants it: UTF-8 arguments, taken
// from the wide command line, so that a name with ü arrives whole whatever
// the ANSI code page.
#pragma once

#include <string>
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

}  // namespace win
