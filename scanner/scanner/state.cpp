#include <cstring>

#include "scanner.h"

namespace scanner {

void reset_state() {
    HW = 1;
    first_zeit = {};
    anzahl = 0;
    zeit = {};
    d = {};
    std::memset(CPU, 0, sizeof CPU);
    std::memset(floppy, 0, sizeof floppy);
    std::memset(BIOS, 0, sizeof BIOS);
    mem1 = 0;
    mem2 = 0;
    mem3 = 0;
}

}  // namespace scanner
