/*
 * Builds the replies to the information switches as strings and leaves printing to a separate
 * step, so an empty optional tells the caller that no reply was asked for. The help-switch variant
 * passes its case on to the plain one, which keeps the wording the same.
 */
#include "about.h"

#include "out.h"

namespace about {

std::optional<std::string> answer(int argc, const char* const* argv, std::string_view name,
                                  std::string_view usage) {
    if (argc < 2 || argv == nullptr || argv[1] == nullptr) return std::nullopt;
    const std::string_view arg = argv[1];
    if (arg == "--version") {
        return std::string(name) + " (Leerbau-Scanner) " + std::string(kVersion) +
               "\n"
               "Copyright (C) 2026 the Leerbau-Scanner authors\n"
               "Lizenz MIT (Expat) <https://opensource.org/license/mit>, ohne Gewährleistung.\n";
    }
    if (arg != "--help") return std::nullopt;
    std::string out;
    // Replaced by hand, not through printf: any other percent sign, even one at the very end, is
    // copied as it stands.
    for (size_t i = 0; i < usage.size(); ++i) {
        if (usage[i] == '%' && i + 1 < usage.size() && usage[i + 1] == 's') {
            out += name;
            ++i;
        } else {
            out += usage[i];
        }
    }
    out += "\nFehler bitte an <";
    out += kContact;
    out += "> melden.\n";
    return out;
}

bool is_help_switch(std::string_view arg) {
    std::string lower(arg);
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower == "/?" || lower == "-?" || lower == "/help";
}

std::optional<std::string> answer_with_help_switches(int argc, const char* const* argv,
                                                     std::string_view name,
                                                     std::string_view usage) {
    // Help wins over the rest: "--version /?" becomes a made-up command line with --help first.
    // Without such a switch the real arguments go on unchanged, so --version still counts only in
    // first place.
    for (int i = 1; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
        if (is_help_switch(argv[i])) {
            const char* const help[] = {argv[0], "--help", nullptr};
            return answer(2, help, name, usage);
        }
    }
    return answer(argc, argv, name, usage);
}

int print_answer(std::string_view text_utf8, std::string_view name) {
    out::set_program_name(name);
    return out::write(text_utf8) ? 0 : 1;
}

}  // namespace about
