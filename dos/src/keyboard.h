// The keyboard through the BIOS (int 0x16), with the keys as getch hands
// them out: an extended key (an arrow, a function key) as 0 and then its
// scan code, the codes every edition's console makes (pc_codes.h).
#pragma once

namespace dos {

// Whether a key is waiting, without taking it.
bool key_waiting();
// The next key's code, taking it; 0 for an extended key, whose scan code
// the next call returns. Waits (idle) for one. Ctrl-C and Ctrl-Break end
// the program.
int read_key();
// Whether a Ctrl-C waits anywhere in the BIOS's key buffer: a pause looks
// for it there, since nobody reads the keys queued during the scan.
bool ctrl_c_queued();
// Takes every key still queued: after Ctrl-C nothing typed before it (nor
// the Ctrl-C itself) reaches the prompt.
void flush_keys();

}  // namespace dos
