#include "win_console.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "cp437.h"
#include "machine_win.h"
#include "mono.h"
#include "out.h"
#include "pacing.h"
#include "platform.h"
#include "render.h"
#include "walk.h"
#include "wtext.h"

namespace win {

namespace {

constexpr int kExitNoConsole = 1;  // the screen was to be drawn, but there is no console

// --- Giving the console back ---------------------------------------------
// What was found, kept where the control handler's thread and the crash
// filter reach it. Output is sent under `g_out_lock`; a handler that must
// give the console back waits for a write in progress, but not for ever.

struct Found {
    HANDLE in = INVALID_HANDLE_VALUE;
    HANDLE out = INVALID_HANDLE_VALUE;
    DWORD in_mode = 0;
    DWORD out_mode = 0;
    CONSOLE_CURSOR_INFO cursor{};
    COORD origin{};  // the screen's top left cell in the console's buffer
    SHORT buffer_rows = 0;
    volatile LONG notice_rows = 0;  // rows of the size notice while it is shown, else 0
    volatile LONG taken = 0;
    volatile LONG given_back = 0;
};
Found g_found;
CRITICAL_SECTION g_out_lock;

// The cursor where a farewell or an interruption leaves it: `col`, `row`
// counted from 1 on the screen. A row below the buffer's last one is made
// by writing a line end there, which scrolls the buffer.
void place_cursor(int col, int row) {
    int y = g_found.origin.Y + row - 1;
    const int last = g_found.buffer_rows - 1;
    const bool past = y > last;
    if (past) y = last;
    COORD at{static_cast<SHORT>(g_found.origin.X + (past ? 0 : col - 1)), static_cast<SHORT>(y)};
    SetConsoleCursorPosition(g_found.out, at);
    if (past) {
        DWORD n = 0;
        WriteConsoleW(g_found.out, L"\n", 1, &n, nullptr);
    }
}

// Puts back what was found; the first call does it, later ones nothing.
// `col`, `row`: where the cursor is to stand.
void give_back(int col, int row) {
    if (InterlockedExchange(&g_found.given_back, 1) != 0) return;
    if (g_found.taken == 0) return;
    SetConsoleMode(g_found.in, g_found.in_mode);
    SetConsoleMode(g_found.out, g_found.out_mode);
    // The cursor shown first: a console (wine's among them) may not move
    // or scroll a hidden one where the user can see it.
    SetConsoleCursorInfo(g_found.out, &g_found.cursor);
    place_cursor(col, row);
}

// From another thread than the one that draws: waits up to a second for a
// frame being sent, so that the give-back is not written into its middle.
void give_back_from_outside() {
    bool locked = false;
    for (int i = 0; i < 100 && !(locked = TryEnterCriticalSection(&g_out_lock)); ++i) Sleep(10);
    // Below the screen (or the size notice), at the start of a line, where
    // the prompt belongs.
    const LONG notice = g_found.notice_rows;
    give_back(1, notice > 0 ? notice + 1 : con::kRows + 1);
    if (locked) LeaveCriticalSection(&g_out_lock);
}

BOOL WINAPI on_control(DWORD type) {
    switch (type) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            give_back_from_outside();
            // Ended at once, as Windows ends a console program without a
            // handler: no destructor or exit routine runs on this thread.
            TerminateProcess(GetCurrentProcess(), kExitInterrupted);
            return TRUE;
        default:
            return FALSE;
    }
}

LONG WINAPI on_crash(EXCEPTION_POINTERS* /*info*/) {
    give_back_from_outside();
    return EXCEPTION_CONTINUE_SEARCH;  // Windows reports it and ends the process as always
}

void on_abort(int sig) {
    give_back_from_outside();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// --- Keys --------------------------------------------------------------------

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

WORD console_attribute(uint8_t pc_attr) {
    return static_cast<WORD>(pc_attr & 0x7F);
}

WORD mono_attribute(uint8_t pc_attr) {
    const con::MonoLook look = con::mono_look(pc_attr);
    if (look.reverse) return 0x70;
    if (look.dim) return 0x08;
    return 0x07;
}

WORD cell_attribute(uint8_t ch, uint8_t pc_attr, bool mono) {
    const WORD a = mono ? mono_attribute(pc_attr) : console_attribute(pc_attr);
    if (ch != ' ') return a;
    // A blank shows only its background. Its foreground is sent as that
    // same colour: wine's console, drawing on a Unix terminal, turns light
    // grey text into a reset of all colours, and a blank area would lose
    // its background there.
    const WORD bg = (a >> 4) & 0x07;
    return static_cast<WORD>((a & 0xF0) | (bg == 7 ? 0 : bg));
}

namespace {

// --- The console ---------------------------------------------------------------

class WinConsole : public con::Console {
  public:
    explicit WinConsole(std::string_view name) : name_(name) {
        InitializeCriticalSection(&g_out_lock);
        const char* no_color = std::getenv("NO_COLOR");
        mono_ = no_color != nullptr && no_color[0] != '\0';
    }

    bool kbhit() override {
        present();
        pump(0);
        return !keys_.empty();
    }

    int getch() override {
        while (keys_.empty()) pump(INFINITE);
        const int k = keys_.front();
        keys_.pop_front();
        return k;
    }

    bool wait_key(unsigned max_ms) override {
        if (!keys_.empty()) return true;
        const ULONGLONG end = GetTickCount64() + max_ms;
        for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
            pump(static_cast<DWORD>(end - now));
            if (!keys_.empty()) return true;
        }
        return false;
    }

    unsigned ms_to_next_second() override {
        SYSTEMTIME t{};
        GetLocalTime(&t);
        // Plus one, so that the clock shows the next second once the wait ends.
        return 1000u - t.wMilliseconds + 1u;
    }

    void delay(unsigned ms) override {
        // Counted from when the pause before was due to end (pacing.h), so
        // that the drawing between the pauses of the scan does not add up.
        // Keys that come meanwhile are queued for later.
        const int64_t end = con::pause_start_ns(now_ns(), last_due_ns_) + int64_t{ms} * 1000000;
        last_due_ns_ = end;
        for (int64_t now = now_ns(); now < end; now = now_ns()) {
            pump(static_cast<DWORD>((end - now + 999999) / 1000000));
        }
    }

    void gettime(con::time* t) override {
        SYSTEMTIME s{};
        GetLocalTime(&s);
        t->ti_hour = static_cast<uint8_t>(s.wHour);
        t->ti_min = static_cast<uint8_t>(s.wMinute);
        t->ti_sec = static_cast<uint8_t>(s.wSecond);
        t->ti_hund = static_cast<uint8_t>(s.wMilliseconds / 10);
    }

    void getdate(con::date* d) override {
        SYSTEMTIME s{};
        GetLocalTime(&s);
        d->da_year = static_cast<int16_t>(s.wYear);
        d->da_mon = static_cast<uint8_t>(s.wMonth);
        d->da_day = static_cast<uint8_t>(s.wDay);
    }

    con::Machine& machine() override { return machine_; }
    // The system drive (or the tree of LEERBAU_WALK_ROOT), for at most
    // three seconds.
    void walk_disk() override {
        const std::string root = con::walk_root();
        if (root.empty()) return;
        const con::WalkLimits limits;
        run_bounded([root, limits] { con::walk_tree(root.c_str(), limits); },
                    static_cast<unsigned>(limits.time.count()));
    }

    // Standard output is the screen when it is the console itself.
    bool stdout_is_screen() const override {
        DWORD mode = 0;
        return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
    }

    void write_stdout(std::string_view utf8) override {
        present();
        out::write(utf8);
    }

    void end() {
        if (!taken_handles()) return;
        present();
        EnterCriticalSection(&g_out_lock);
        const int row = screen_.y();
        win::give_back(row > con::kRows ? 1 : screen_.x(), too_small_ ? notice_rows_ + 1 : row);
        LeaveCriticalSection(&g_out_lock);
    }

  protected:
    void present() override {
        if (!taken_handles()) return;
        EnterCriticalSection(&g_out_lock);
        send_frame();
        LeaveCriticalSection(&g_out_lock);
    }

    void give_back() override { end(); }

    void take_screen() override {
        const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
        DWORD in_mode = 0;
        if (in == nullptr || in == INVALID_HANDLE_VALUE || !GetConsoleMode(in, &in_mode)) {
            no_console(": die Eingabe ist umgeleitet");
        }
        // The screen goes to the console window even when standard output is
        // redirected, as the farewell's lines then go to the file.
        const HANDLE out =
            CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        DWORD out_mode = 0;
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (out == INVALID_HANDLE_VALUE || !GetConsoleMode(out, &out_mode) ||
            !GetConsoleScreenBufferInfo(out, &info)) {
            no_console(" vorhanden");
        }
        g_found.in = in;
        g_found.out = out;
        g_found.in_mode = in_mode;
        g_found.out_mode = out_mode;
        GetConsoleCursorInfo(out, &g_found.cursor);
        g_found.origin = {info.srWindow.Left, info.srWindow.Top};
        g_found.buffer_rows = info.dwSize.Y;
        in_ = in;
        out_ = out;

        SetConsoleCtrlHandler(on_control, TRUE);
        SetUnhandledExceptionFilter(on_crash);
        std::signal(SIGABRT, on_abort);
        InterlockedExchange(&g_found.taken, 1);
        // Keys one by one, no echo, no selection by mouse that would hold
        // the output; Ctrl-C stays a signal; resizes are reported.
        SetConsoleMode(in, ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
        std::atexit([] { end_console(); });
    }

  private:
    bool run_bounded(const std::function<void()>& work, unsigned max_ms) {
        // The work runs in a thread of its own that owns a copy of it, so
        // that one given up at its bound cannot reach into a caller that has
        // gone on; meanwhile keys are queued and resizes seen to.
        auto job = std::make_shared<std::function<void()>>(work);
        const HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (done == nullptr) {
            work();
            return true;
        }
        std::thread t([job, done] {
            (*job)();
            SetEvent(done);
        });
        const ULONGLONG end = GetTickCount64() + max_ms;
        bool finished = false;
        for (;;) {
            const ULONGLONG now = GetTickCount64();
            if (now >= end) break;
            HANDLE waits[2] = {done, in_};
            const DWORD n = taken_handles() ? 2 : 1;
            const DWORD r = WaitForMultipleObjects(n, waits, FALSE, static_cast<DWORD>(end - now));
            if (r == WAIT_OBJECT_0) {
                finished = true;
                break;
            }
            if (r == WAIT_OBJECT_0 + 1) {
                read_input();
            } else if (r != WAIT_TIMEOUT) {
                break;
            }
        }
        if (finished) {
            t.join();
            CloseHandle(done);
        } else {
            t.detach();  // it ends at its own bound, then closes nothing of ours
        }
        return finished;
    }

    static int64_t now_ns() {
        static const int64_t per_second = [] {
            LARGE_INTEGER f{};
            QueryPerformanceFrequency(&f);
            return static_cast<int64_t>(f.QuadPart);
        }();
        LARGE_INTEGER c{};
        QueryPerformanceCounter(&c);
        const int64_t ticks = c.QuadPart;
        return ticks / per_second * 1000000000 + ticks % per_second * 1000000000 / per_second;
    }

    bool taken_handles() const { return in_ != INVALID_HANDLE_VALUE; }

    // `why` ends the line: " vorhanden", or ": " and the reason.
    [[noreturn]] void no_console(const char* why) {
        std::fflush(stdout);
        const std::string line = name_ + ": keine Windows-Konsole" + why + "\n";
        const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
        DWORD mode = 0;
        DWORD n = 0;
        if (GetConsoleMode(err, &mode)) {
            const std::wstring w = to_utf16(line);
            WriteConsoleW(err, w.data(), static_cast<DWORD>(w.size()), &n, nullptr);
        } else {
            const std::string bytes = crlf_lines(line);
            WriteFile(err, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
        }
        ExitProcess(kExitNoConsole);
    }

    // Waits up to `ms` for console input and takes what came.
    void pump(DWORD ms) {
        if (!taken_handles()) {
            if (ms != 0) Sleep(ms == INFINITE ? 1000 : ms);
            return;
        }
        if (WaitForSingleObject(in_, ms) == WAIT_OBJECT_0) read_input();
    }

    void read_input() {
        DWORD waiting = 0;
        if (!GetNumberOfConsoleInputEvents(in_, &waiting) || waiting == 0) return;
        INPUT_RECORD records[64];
        DWORD n = 0;
        if (!ReadConsoleInputW(in_, records, 64, &n)) return;
        std::vector<int> keys;
        bool resized = false;
        for (DWORD i = 0; i < n; ++i) {
            if (records[i].EventType == KEY_EVENT) keys_from_event(records[i].Event.KeyEvent, keys);
            if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) resized = size_changed_ = true;
        }
        keys_.insert(keys_.end(), keys.begin(), keys.end());
        if (resized) present();
    }

    // Sends every cell that differs from what the console shows, in one
    // rectangle around them all, then the cursor. Each console call is a
    // round trip to the console's host, so a frame with no change makes
    // none, and the window's size is asked only when cells are to be sent
    // or the console reported a new size. Under the size notice nothing of
    // the screen is sent; once the window is large enough again it is sent
    // whole.
    void send_frame() {
        if (sent_valid_ && !size_changed_ && !too_small_ && !cells_changed() &&
            cursor_unchanged()) {
            return;
        }
        size_changed_ = false;
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (!GetConsoleScreenBufferInfo(out_, &info)) return;
        const int cols = info.srWindow.Right - info.srWindow.Left + 1;
        const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
        g_found.buffer_rows = info.dwSize.Y;
        const bool small = cols < con::kCols || rows < con::kRows - 1;
        if (small) {
            if (!too_small_ || cols != notice_cols_ || rows != notice_rows_seen_) {
                show_notice(info, cols, rows);
            }
            return;
        }
        if (too_small_) {
            too_small_ = false;
            InterlockedExchange(&g_found.notice_rows, 0);
            sent_valid_ = false;
        }
        // The screen's place in the buffer; a buffer made smaller moves it up.
        SHORT top = g_found.origin.Y;
        if (top + con::kRows > info.dwSize.Y) top = static_cast<SHORT>(info.dwSize.Y - con::kRows);
        if (top < 0) top = 0;
        if (top != g_found.origin.Y) sent_valid_ = false;
        g_found.origin.Y = top;
        if (g_found.origin.X + con::kCols > info.dwSize.X) {
            g_found.origin.X = 0;
            sent_valid_ = false;
        }

        int first_row = 0;
        int last_row = -1;
        int first_col = con::kCols;
        int last_col = -1;
        for (int row = 1; row <= con::kRows; ++row) {
            for (int col = 1; col <= con::kCols; ++col) {
                const CHAR_INFO want = cell(col, row);
                CHAR_INFO& have = sent_[row - 1][col - 1];
                if (sent_valid_ && have.Char.UnicodeChar == want.Char.UnicodeChar &&
                    have.Attributes == want.Attributes) {
                    continue;
                }
                have = want;
                if (last_row < 0) first_row = row - 1;
                last_row = row - 1;
                first_col = std::min(first_col, col - 1);
                last_col = std::max(last_col, col - 1);
            }
        }
        sent_valid_ = true;
        if (last_row >= 0) {
            SMALL_RECT rect{static_cast<SHORT>(g_found.origin.X + first_col),
                            static_cast<SHORT>(g_found.origin.Y + first_row),
                            static_cast<SHORT>(g_found.origin.X + last_col),
                            static_cast<SHORT>(g_found.origin.Y + last_row)};
            WriteConsoleOutputW(out_, &sent_[0][0], {con::kCols, con::kRows},
                                {static_cast<SHORT>(first_col), static_cast<SHORT>(first_row)},
                                &rect);
        }
        send_cursor();
    }

    CHAR_INFO cell(int col, int row) const {
        const con::Cell& c = screen_.at(col, row);
        CHAR_INFO ci{};
        ci.Char.UnicodeChar = static_cast<WCHAR>(con::cp437_to_unicode(c.ch));
        ci.Attributes = cell_attribute(c.ch, c.attr, mono_);
        return ci;
    }

    bool cells_changed() const {
        for (int row = 1; row <= con::kRows; ++row) {
            for (int col = 1; col <= con::kCols; ++col) {
                const CHAR_INFO want = cell(col, row);
                const CHAR_INFO& have = sent_[row - 1][col - 1];
                if (have.Char.UnicodeChar != want.Char.UnicodeChar ||
                    have.Attributes != want.Attributes) {
                    return true;
                }
            }
        }
        return false;
    }

    COORD cursor_place() const {
        const int row = screen_.y() > con::kRows ? con::kRows : screen_.y();
        return {static_cast<SHORT>(g_found.origin.X + screen_.x() - 1),
                static_cast<SHORT>(g_found.origin.Y + row - 1)};
    }

    bool cursor_unchanged() const {
        const COORD at = cursor_place();
        return cursor_valid_ && screen_.cursor_visible() == cursor_shown_ &&
               (!cursor_shown_ || (at.X == cursor_at_.X && at.Y == cursor_at_.Y));
    }

    void send_cursor() {
        const bool visible = screen_.cursor_visible();
        const COORD at = cursor_place();
        if (visible != cursor_shown_ || !cursor_valid_) {
            CONSOLE_CURSOR_INFO ci = g_found.cursor;
            ci.bVisible = visible ? TRUE : FALSE;
            SetConsoleCursorInfo(out_, &ci);
            cursor_shown_ = visible;
        }
        if (visible && (!cursor_valid_ || at.X != cursor_at_.X || at.Y != cursor_at_.Y)) {
            SetConsoleCursorPosition(out_, at);
            cursor_at_ = at;
        }
        cursor_valid_ = true;
    }

    void show_notice(const CONSOLE_SCREEN_BUFFER_INFO& info, int cols, int rows) {
        too_small_ = true;
        notice_cols_ = cols;
        notice_rows_seen_ = rows;
        const COORD top{info.srWindow.Left, info.srWindow.Top};
        DWORD n = 0;
        FillConsoleOutputCharacterW(out_, L' ', static_cast<DWORD>(cols * rows), top, &n);
        FillConsoleOutputAttribute(out_, console_attribute(con::make_attr(con::LIGHTGRAY, 0)),
                                   static_cast<DWORD>(cols * rows), top, &n);
        const std::vector<std::string> lines = con::size_notice(cols, rows);
        notice_rows_ = static_cast<int>(lines.size());
        InterlockedExchange(&g_found.notice_rows, notice_rows_);
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::wstring w = to_utf16(lines[i]);
            WriteConsoleOutputCharacterW(out_, w.data(), static_cast<DWORD>(w.size()),
                                         {top.X, static_cast<SHORT>(top.Y + i)}, &n);
        }
        g_found.origin = top;
        sent_valid_ = false;
        cursor_valid_ = false;
    }

    std::string name_;
    WindowsMachine machine_;
    bool mono_ = false;  // no colours (NO_COLOR)
    HANDLE in_ = INVALID_HANDLE_VALUE;
    HANDLE out_ = INVALID_HANDLE_VALUE;
    std::deque<int> keys_;
    int64_t last_due_ns_ = 0;  // when the last pause was due to end
    CHAR_INFO sent_[con::kRows][con::kCols]{};
    bool sent_valid_ = false;
    bool cursor_valid_ = false;
    bool cursor_shown_ = true;
    COORD cursor_at_{};
    bool too_small_ = false;
    bool size_changed_ = false;  // the console reported a new size since the last frame
    int notice_cols_ = 0;
    int notice_rows_seen_ = 0;
    int notice_rows_ = 0;
};

WinConsole* g_console = nullptr;

}  // namespace

con::Console* windows_console(std::string_view program_name) {
    if (g_console == nullptr) g_console = new WinConsole(program_name);
    return g_console;
}

void end_console() {
    if (g_console != nullptr) g_console->end();
}

}  // namespace win

namespace platform {

con::Console* console(std::string_view program_name) {
    return win::windows_console(program_name);
}

}  // namespace platform
