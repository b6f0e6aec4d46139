// Start-up: the -h switch, the start time, the hidden cursor and the count
// check that decides whether the menu may start; and the scanner as the
// shared start and end run it.
#include "countfile.h"
#include "platform.h"
#include "program.h"
#include "scanner.h"
#include "scanner_usage.h"

namespace scanner {

int16_t probe_switch(int argc, const char* const* argv) {
    if (argc < 2 || argv[1] == nullptr) return 1;
    const char* a = argv[1];
    return (a[0] == '-' && (a[1] == 'h' || a[1] == 'H')) ? 0 : 1;
}

int ini() {
    probe();

    // Only a regular file is a count file: a directory or a pipe of that name
    // counts as missing, and never hangs the start.
    const platform::CountRead count = platform::read_count_file();
    if (!count.first) {
        con::printf("%s", count.why);
        return 1;
    }
    anzahl = *count.first;
    if (!countfile::is_set_up(anzahl)) {
        con::printf("\nSie müssen erst SETUP starten\n");
        return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    reset_state();
    HW = probe_switch(argc, argv);
    con::gettime(&first_zeit);
    con::_setcursortype(0);
    if (ini() == 0) win();
    return 0;
}

namespace {

// The run once --help and --version are answered: on the platform's
// console, which is given back at the end.
int run(int argc, char** argv, std::string_view name) {
    con::install(platform::console(name));
    const int code = main(argc, argv);
    con::end();
    return code;
}

}  // namespace

const program::Program kProgram = {"scanner", kUsage, run, true};

}  // namespace scanner
