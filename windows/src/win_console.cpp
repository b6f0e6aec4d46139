#include "win_console.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "console_order.h"
#include "cp437.h"
#include "give_back_win.h"
#include "keys_win.h"
#include "machine_win.h"
#include "mono.h"
#include "out.h"
#include "pacing.h"
#include "platform.h"
#include "render.h"
#include "walk.h"
#include "wtext.h"

namespace win {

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

constexpr int kExitNoConsole = 1;  // the screen was to be drawn, but there is no console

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
        last_attr_ = -1;  // what the text left in wine's terminal colours is not known
    }

    void end() {
        if (!taken_handles()) return;
        present();
        EnterCriticalSection(&g_out_lock);
        const int row = screen_.y();
        win::give_back(row > con::kRows ? 1 : screen_.x(), too_small_         ? notice_rows_ + 1
                                                           : row > con::kRows ? shown_rows_ + 1
                                                                              : console_row(row));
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
        keep_found(in, out, in_mode, out_mode, info);
        in_ = in;
        out_ = out;

        guard_exits();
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
        std::vector<int> keys;
        const bool resized = read_console_input(in_, keys);
        if (resized) size_changed_ = true;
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
        // A window of 24 rows shows the screen without its row 24, which
        // holds nothing but the frame's side walls, so that the bottom
        // border stays in sight (as in a terminal of 24 rows).
        const int shown = rows == con::kRows - 1 ? con::kRows - 1 : con::kRows;
        if (shown != shown_rows_) {
            shown_rows_ = shown;
            InterlockedExchange(&g_found.screen_rows, shown);
            sent_valid_ = false;
        }
        // The screen's place in the buffer; a buffer made smaller moves it up.
        SHORT top = g_found.origin.Y;
        if (top + shown > info.dwSize.Y) top = static_cast<SHORT>(info.dwSize.Y - shown);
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
        for (int row = 1; row <= shown_rows_; ++row) {
            for (int col = 1; col <= con::kCols; ++col) {
                const CHAR_INFO want = cell(col, screen_row(row));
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
        if (last_row >= 0) send_cells(first_col, first_row, last_col, last_row);
        send_cursor();
    }

    // Sends the cells of sent_ in the rectangle from (first_col, first_row)
    // to (last_col, last_row), counted from 0, in one call, or in as many as
    // wine needs to draw it right (console_order.h).
    void send_cells(int first_col, int first_row, int last_col, int last_row) {
        const int width = last_col - first_col + 1;
        std::vector<WORD> attrs;
        attrs.reserve(static_cast<size_t>(width * (last_row - first_row + 1)));
        for (int row = first_row; row <= last_row; ++row) {
            for (int col = first_col; col <= last_col; ++col) {
                attrs.push_back(sent_[row][col].Attributes);
            }
        }
        const std::vector<size_t> entries = grey_entries(attrs, last_attr_);
        size_t from = 0;
        for (size_t i = 0; i <= entries.size(); ++i) {
            const size_t to = i < entries.size() ? entries[i] : attrs.size();
            send_range(first_col, first_row, width, from, to);
            if (i < entries.size()) {
                const int col = first_col + static_cast<int>(to % width);
                const int row = first_row + static_cast<int>(to / width);
                CHAR_INFO entry = sent_[row][col];
                entry.Attributes = kGreyEntry;
                SMALL_RECT at{static_cast<SHORT>(g_found.origin.X + col),
                              static_cast<SHORT>(g_found.origin.Y + row),
                              static_cast<SHORT>(g_found.origin.X + col),
                              static_cast<SHORT>(g_found.origin.Y + row)};
                WriteConsoleOutputW(out_, &entry, {1, 1}, {0, 0}, &at);
            }
            from = to;
        }
        last_attr_ = attrs.back();
    }

    // The cells `from` to `to` (not included) of the rectangle `width` wide
    // from (first_col, first_row), counted row by row: up to three
    // rectangles, the rest of the first row, the whole rows, the start of
    // the last.
    void send_range(int first_col, int first_row, int width, size_t from, size_t to) {
        const auto send = [&](int col0, int row0, int col1, int row1) {
            SMALL_RECT rect{static_cast<SHORT>(g_found.origin.X + col0),
                            static_cast<SHORT>(g_found.origin.Y + row0),
                            static_cast<SHORT>(g_found.origin.X + col1),
                            static_cast<SHORT>(g_found.origin.Y + row1)};
            WriteConsoleOutputW(out_, &sent_[0][0], {con::kCols, con::kRows},
                                {static_cast<SHORT>(col0), static_cast<SHORT>(row0)}, &rect);
        };
        const auto w = static_cast<size_t>(width);
        while (from < to) {
            const int row = first_row + static_cast<int>(from / w);
            const int col = first_col + static_cast<int>(from % w);
            if (from % w != 0 || to - from < w) {
                // Within one row: to its end or to `to`.
                const size_t end = std::min(to, (from / w + 1) * w);
                send(col, row, first_col + static_cast<int>((end - 1) % w), row);
                from = end;
            } else {
                const size_t rows = (to - from) / w;
                send(first_col, row, first_col + width - 1, row + static_cast<int>(rows) - 1);
                from += rows * w;
            }
        }
    }

    // The screen row that console row `row` shows, and the console row of
    // screen row `row` (row 24 of the screen, not shown in a window of 24
    // rows, as row 23), both counted from 1.
    int screen_row(int row) const {
        return shown_rows_ < con::kRows && row == shown_rows_ ? con::kRows : row;
    }
    int console_row(int row) const {
        const int at = con::terminal_row(row, shown_rows_);
        return at == 0 ? con::kRows - 2 : at;
    }

    CHAR_INFO cell(int col, int row) const {
        const con::Cell& c = screen_.at(col, row);
        CHAR_INFO ci{};
        ci.Char.UnicodeChar = static_cast<WCHAR>(con::cp437_to_unicode(c.ch));
        ci.Attributes = cell_attribute(c.ch, c.attr, mono_);
        return ci;
    }

    bool cells_changed() const {
        for (int row = 1; row <= shown_rows_; ++row) {
            for (int col = 1; col <= con::kCols; ++col) {
                const CHAR_INFO want = cell(col, screen_row(row));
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
        const int row = console_row(screen_.y() > con::kRows ? con::kRows : screen_.y());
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
        last_attr_ = -1;
    }

    std::string name_;
    WindowsMachine machine_;
    bool mono_ = false;  // no colours (NO_COLOR)
    HANDLE in_ = INVALID_HANDLE_VALUE;
    HANDLE out_ = INVALID_HANDLE_VALUE;
    std::deque<int> keys_;
    int64_t last_due_ns_ = 0;  // when the last pause was due to end
    // What the console shows, by console row (the screen's rows as shown).
    CHAR_INFO sent_[con::kRows][con::kCols]{};
    int shown_rows_ = con::kRows;
    int last_attr_ = -1;  // the attribute of the last cell sent, -1: not known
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
