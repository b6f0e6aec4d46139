// The hardware probe.
#include <cstring>

#include "scanner.h"

namespace scanner {

char CPU[4] = {};
char floppy[6] = {};
char BIOS[6] = {};
int16_t mem1 = 0;
uint16_t mem2 = 0;
uint16_t mem3 = 0;

void probe() {
    // Placeholders until the probe lands.
    std::strcpy(BIOS, "???");
    std::strcpy(floppy, "???");
    std::strcpy(CPU, "???");
    mem1 = 0;
    mem2 = 0;
    mem3 = 0;
}

}  // namespace scanner
