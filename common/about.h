// What the programs tell about themselves: the release, where to report a
// fault, and the answers to --help and --version, given as every Linux
// program gives them: only to the whole first argument, on standard output,
// before anything else happens.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace about {

// The release, as the panel, --version and the manual pages show it.
inline constexpr std::string_view kVersion = LEERBAU_VERSION;

// Where users send reports of faults (the farewell shows it as the contact).
inline constexpr std::string_view kContact = "leerbau-scanner@example.org";

// The text for "--help" (the usage text with %s replaced by `name`, then
// where to report a fault) or for "--version" (name and version, copyright
// and licence, as GNU programs show them); nothing for any other first
// argument, or none.
std::optional<std::string> answer(int argc, const char* const* argv, std::string_view name,
                                  std::string_view usage);

// Whether `arg` is one of the help switches that DOS and Windows programs
// answer: "/?", "-?" or "/help", in any case.
bool is_help_switch(std::string_view arg);

// answer() for a platform whose programs also take the help switches, and
// wherever they stand on the command line: a program that takes no
// arguments (setup) must not run because the question came second.
std::optional<std::string> answer_with_help_switches(int argc, const char* const* argv,
                                                     std::string_view name, std::string_view usage);

// Writes `text` to standard output in the locale's encoding. Returns the
// exit code: 0, or 1 with a line on standard error when it could not be
// written whole (a full disk).
int print_answer(std::string_view text, std::string_view name);

}  // namespace about
