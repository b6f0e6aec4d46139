// The program's state: every program-wide variable of the scanner, defined
// here beside the one function that puts them all back.
#include <cstring>

#include "scanner.h"

namespace scanner {

// Start-up and count check.
int16_t HW = 1;
con::time first_zeit{};
int16_t anzahl = 0;

// Hardware summary.
char CPU[4] = {};
char floppy[6] = {};
char BIOS[6] = {};
int16_t mem1 = 0;
uint16_t mem2 = 0;
uint16_t mem3 = 0;

// Clock records.
con::time zeit{};
con::date d{};

void reset_state() {
    HW = 1;
    first_zeit = {};
    anzahl = 0;
    std::memset(CPU, 0, sizeof CPU);
    std::memset(floppy, 0, sizeof floppy);
    std::memset(BIOS, 0, sizeof BIOS);
    mem1 = 0;
    mem2 = 0;
    mem3 = 0;
    zeit = {};
    d = {};
}

}  // namespace scanner
