// Start-up: the -h switch, the start time, the hidden cursor and the count
// check that decides whether the menu may start.
#include <fcntl.h>
#include <unistd.h>

#include "countfile.h"
#include "scanner.h"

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
    const int fd = countfile::open_for_reading(AT_FDCWD);
    if (fd < 0) {
        con::printf("%s", countfile::open_failure_message(errno));
        return 1;
    }
    anzahl = countfile::read_first_value(fd);
    ::close(fd);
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

}  // namespace scanner
