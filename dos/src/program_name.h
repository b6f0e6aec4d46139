// The name a DOS program was started as, from the path DOS gives it
// ("C:\LEERBAU\SCANNER.COM" -> "SCANNER"): pure, tested on the host.
#pragma once

#include <string_view>

namespace dos {

// Without drive and directory, and without the program files' ending
// (.COM or .EXE, in any case); `fallback` when nothing is left.
std::string_view program_name_of(std::string_view path, std::string_view fallback);

}  // namespace dos
