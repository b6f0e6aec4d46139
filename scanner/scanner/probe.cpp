// The hardware probe: the texts for the raw values and the summary made
// from them, with the machine of the installed console (each platform
// brings its own: scanner/console/terminal/proc_machine.h, the page's,
// windows/src/machine_win.h).
#include "probe.h"

#include <cstring>

#include "console.h"
#include "scanner.h"

namespace scanner {

const char* pc_type(uint8_t model) {
    switch (model) {
        case 0xFF:
            return "PC";
        case 0xFE:
            return "XT";
        case 0xFC:
            return "AT";
        default:
            return "???";
    }
}

const char* floppy_text(uint16_t equipment) {
    // Bit 0 says whether drives are fitted at all; it is not looked at.
    const int n = ((equipment >> 6) & 3) + 1;
    if (n == 1) return "A:";
    if (n == 2) return "A: B:";
    return "genug";
}

namespace {

void placeholders() {
    std::strcpy(BIOS, "???");
    mem1 = 0;
    mem2 = 0;
    mem3 = 0;
    std::strcpy(floppy, "???");
    std::strcpy(CPU, "???");
}

}  // namespace

void probe_with(con::Machine& m) {
    if (HW == 0) {
        placeholders();
        return;
    }
    std::strcpy(CPU, pc_type(m.model_byte()));
    std::strcpy(floppy, floppy_text(m.equipment()));

    const unsigned size = 64;  // paragraphs of 16 bytes
    mem2 = 0;
    mem1 = m.biosmemory();

    unsigned segp = 0;
    const unsigned err = m.allocmem(size, &segp);
    if (err == 0) {
        mem2 = static_cast<uint16_t>(segp);
        unsigned maxb = 0;
        if (m.setblock(segp, size * 2, &maxb) == 0) {
            mem3 = static_cast<uint16_t>(segp);
        } else {
            mem3 = static_cast<uint16_t>(maxb);
        }
        m.freemem(segp);  // a failed release changes nothing
    } else {
        mem3 = static_cast<uint16_t>(segp);
    }

    std::strcpy(BIOS, "c000h");
}

void probe() {
    // With -h nothing is asked, not even which machine there is. Else the
    // machine is the installed console's: the program never picks one.
    if (HW == 0) {
        placeholders();
        return;
    }
    probe_with(con::current().machine());
}

}  // namespace scanner
