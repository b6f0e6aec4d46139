// The keyboard as the PC delivered it, read from the Windows console's
// input records: a character as its code page 437 byte, an extended key as
// 0 and its scan code.
#pragma once

#include <windows.h>

#include <vector>

namespace win {

// The PC key codes of one console key event (nothing for a key released or
// a key without a PC code of its own, such as Shift alone): a character as
// its code page 437 byte ('?' where there is none), Enter as 13, an
// extended key as 0 and its scan code. A repeat count repeats the key.
void keys_from_event(const KEY_EVENT_RECORD& e, std::vector<int>& keys);

// Takes the input records waiting on the console input `in` (as many as
// one read gives), appends the PC key codes of their key events to `keys`
// and says whether one of them reported a new size of the console's buffer.
bool read_console_input(HANDLE in, std::vector<int>& keys);

}  // namespace win
