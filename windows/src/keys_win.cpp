#include "keys_win.h"

#include "cp437.h"
#include "pc_codes.h"

namespace win {

namespace {

struct ExtendedKey {
    WORD vk;
    int scan;
};
// The PC's codes for the keys that have no character: the scan codes of the
// keyboard, F11 and F12 as the BIOS's extended codes for them.
constexpr ExtendedKey kExtendedKeys[] = {
    {VK_F1, con::scan::kF1},         {VK_F2, con::scan::kF1 + 1},   {VK_F3, con::scan::kF1 + 2},
    {VK_F4, con::scan::kF1 + 3},     {VK_F5, con::scan::kF1 + 4},   {VK_F6, con::scan::kF1 + 5},
    {VK_F7, con::scan::kF1 + 6},     {VK_F8, con::scan::kF1 + 7},   {VK_F9, con::scan::kF1 + 8},
    {VK_F10, con::scan::kF1 + 9},    {VK_F11, con::scan::kF11},     {VK_F12, con::scan::kF12},
    {VK_HOME, con::scan::kHome},     {VK_UP, con::scan::kUp},       {VK_PRIOR, con::scan::kPgUp},
    {VK_LEFT, con::scan::kLeft},     {VK_RIGHT, con::scan::kRight}, {VK_END, con::scan::kEnd},
    {VK_DOWN, con::scan::kDown},     {VK_NEXT, con::scan::kPgDn},   {VK_INSERT, con::scan::kInsert},
    {VK_DELETE, con::scan::kDelete},
};

}  // namespace

void keys_from_event(const KEY_EVENT_RECORD& e, std::vector<int>& keys) {
    if (!e.bKeyDown) return;
    const wchar_t ch = e.uChar.UnicodeChar;
    const bool shift = (e.dwControlKeyState & SHIFT_PRESSED) != 0;
    std::vector<int> one;
    if (ch == L'\t' && shift) {
        one = {con::key::kExtended, con::scan::kShiftTab};
    } else if (ch == L'\r' || ch == L'\n') {
        one = {con::key::kEnter};
    } else if (ch > 0 && ch < 0x80) {
        one = {static_cast<int>(ch)};  // ASCII and its control keys as they are
    } else if (ch != 0) {
        if (ch >= 0xD800 && ch <= 0xDFFF) {
            // Half of a character beyond the PC's: its first half stands for it.
            if (ch <= 0xDBFF) one = {'?'};
        } else {
            const int b = con::unicode_to_cp437(static_cast<char32_t>(ch));
            one = {b < 0 ? '?' : b};
        }
    } else {
        for (const auto& k : kExtendedKeys) {
            if (k.vk == e.wVirtualKeyCode) one = {con::key::kExtended, k.scan};
        }
    }
    for (WORD i = 0; i < (e.wRepeatCount == 0 ? 1 : e.wRepeatCount); ++i) {
        keys.insert(keys.end(), one.begin(), one.end());
    }
}

bool read_console_input(HANDLE in, std::vector<int>& keys) {
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(in, &waiting) || waiting == 0) return false;
    INPUT_RECORD records[64];
    DWORD n = 0;
    if (!ReadConsoleInputW(in, records, 64, &n)) return false;
    bool resized = false;
    for (DWORD i = 0; i < n; ++i) {
        if (records[i].EventType == KEY_EVENT) keys_from_event(records[i].Event.KeyEvent, keys);
        if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) resized = true;
    }
    return resized;
}

}  // namespace win
