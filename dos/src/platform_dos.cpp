// The platform interface (platform.h) on DOS: the start of every program,
// standard output and error through DOS's handles, the count file's first
// value, the edition line.
#include "countfile.h"
#include "dos_text.h"
#include "files.h"
#include "platform.h"
#include "program_name.h"
#include "text.h"

namespace platform {

bool ensure_std_fds() {
    // DOS opens standard input, output and error for every program.
    return true;
}

void init_text() {
    // Standard output takes the programs' UTF-8: dos::write_text turns it
    // into code page 437, which has every character of their texts.
    text::set_locale_utf8(true);
}

std::string_view program_name(std::string_view argv0, std::string_view fallback) {
    return dos::program_name_of(argv0, fallback);
}

const char* write_stdout(std::string_view utf8) {
    return dos::write_text(1, utf8) ? nullptr : "der Datenträger ist voll";
}

void write_stderr(std::string_view utf8) {
    dos::write_text(2, utf8);
}

CountRead read_count_file() {
    const int h = dos::open_read(countfile::kName);
    if (h == dos::kNoHandle) return {std::nullopt};
    // A read error counts as the end of the file.
    const int16_t first =
        countfile::read_first_value_with([h](char* buf, size_t n) { return dos::read(h, buf, n); });
    dos::close(h);
    return first;
}

}  // namespace platform
