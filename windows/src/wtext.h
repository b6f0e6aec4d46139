// Text between the program's UTF-8 and what Windows takes and gives: UTF-16
// for the wide calls, and CRLF line ends for text that goes to a file.
#pragma once

#include <string>
#include <string_view>

namespace win {

std::wstring to_utf16(std::string_view utf8);
std::string to_utf8(std::wstring_view utf16);

// `text` with every line end that is a bare LF made CRLF, as Windows text
// files have them; a CRLF already there stays as it is.
std::string crlf_lines(std::string_view text);

// The name a program was started under, as a user typed it: without its
// folder (split at '\\', '/' and a drive's ':') and without ".exe" in any
// case; `fallback` when that leaves nothing. A view into one of them.
std::string_view program_name(std::string_view argv0, std::string_view fallback);

}  // namespace win
