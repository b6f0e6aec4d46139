// The terminal console.
//
// The terminal is opened only when the screen is first drawn; from then on
// it is given back on every path out, as tty.h sets out. Here are the normal
// end (atexit), the hang-up and the taking again after a continue.
//
// Output goes out only when time is about to pass: before work that takes
// time (present), at the end, and in every key wait and pause, which all run
// through one wait loop (pump). It first sends the frame (render.h) in one
// write and then sleeps in one wait (sys.h) on the terminal and the self-pipe of
// the signal handlers, until a key, the deadline, a signal or the end of an
// escape sequence's wait (keys.h). Keys already queued are handed out
// without a frame in between, so a paste costs one frame per read, not two
// whole-screen comparisons per key. Work that takes time runs in a child
// (worker.h) while the parent waits in the same loop.
#include "terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "keys.h"
#include "out.h"
#include "pacing.h"
#include "platform.h"
#include "proc_machine.h"
#include "reason.h"
#include "render.h"
#include "sys.h"
#include "term_check.h"
#include "term_query.h"
#include "terminfo.h"
#include "text.h"
#include "tty.h"
#include "walk.h"
#include "worker.h"
#include "write_all.h"

namespace con {

namespace {

constexpr int kExitNoTerminal = 1;  // the screen was to be drawn, but there is no terminal
constexpr int kExitHangUp = 2;      // the terminal went away (and SIGHUP is ignored)
constexpr size_t kMaxQueuedKeys = 4096;
// How long the start-up query waits for the terminal's answer: a terminal
// answers within a round trip; one that does not answer costs this once.
constexpr int kQueryBoundMs = 250;
// How long the terminfo entry may take to read: a local file takes well
// under a millisecond.
constexpr int kTerminfoBoundMs = 500;
// A repaint that Ctrl-L asks for goes out at most once in this time (and
// otherwise with the next frame that has something to send): a key held
// down, or a paste of them, must not send a whole screen for each read.
constexpr int64_t kKeyRepaintGapNs = 1000000000;

// The modes to give back: as the terminal reported them, else the usual.
FoundModes found_modes(const TermReport& r) {
    FoundModes m;
    m.autowrap = r.wrap != ModeState::reset;
    m.cursor_shown = r.cursor != ModeState::reset;
    return m;
}

int64_t mono_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

timespec to_timespec(int64_t ns) {
    return timespec{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

[[noreturn]] void no_terminal(const std::string& program, int err) {
    std::fflush(stdout);
    std::string line = program;
    line += ": kein Terminal vorhanden: ";
    line += reason::german(err);
    line += '\n';
    std::fputs(text::for_locale(line).c_str(), stderr);
    std::exit(kExitNoTerminal);
}

termios raw_modes(const termios& found) {
    termios t = found;
    // Keys one by one, no echo, no line editing, 8 bits clean; ISIG stays,
    // so that Ctrl-C, Ctrl-Z and Ctrl-\ still raise their signals.
    t.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    t.c_cflag |= CS8;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return t;
}

class TerminalConsole : public Console {
  public:
    static TerminalConsole* instance() {
        // Never destroyed: the atexit handler needs it after static destructors.
        static TerminalConsole* c = new TerminalConsole;
        return c;
    }

    void set_program_name(std::string_view name) { program_ = name; }

    bool kbhit() override {
        ensure_taken();
        return pump(mono_ns(), true);
    }

    int getch() override {
        ensure_taken();
        while (!pump(-1, true)) {
        }
        const int k = keys_.front();
        keys_.pop_front();
        return k;
    }

    bool wait_key(unsigned max_ms) override {
        ensure_taken();
        return pump(mono_ns() + static_cast<int64_t>(max_ms) * 1000000, true);
    }

    unsigned ms_to_next_second() override {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        const long rest_ns = 1000000000L - ts.tv_nsec;
        // Rounded up, plus one, so that the clock shows the next second
        // once the wait is over.
        return static_cast<unsigned>((rest_ns + 999999) / 1000000 + 1);
    }

    void delay(unsigned ms) override {
        // Counted from when the last pause was due (pacing.h), so that
        // the drawing between pauses does not add up.
        const int64_t end = pause_start_ns(mono_ns(), due_) + static_cast<int64_t>(ms) * 1000000;
        due_ = end;
        if (tty::fd() >= 0) {
            pump(end, false);
            return;
        }
        // No terminal taken yet: a plain sleep.
        timespec ts = to_timespec(std::max<int64_t>(0, end - mono_ns()));
        while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
        }
    }

    void gettime(time* t) override {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        tm lt{};
        localtime_r(&ts.tv_sec, &lt);
        *t = time_of(lt, static_cast<int>(ts.tv_nsec / 10000000));
    }

    void getdate(date* d) override {
        const time_t now = ::time(nullptr);
        tm lt{};
        localtime_r(&now, &lt);
        *d = date_of(lt);
    }

    bool stdout_is_screen() const override { return stdout_same_; }

    void write_stdout(std::string_view utf8) override { out::write(utf8); }

    Machine& machine() override { return machine_; }

    // The root file system (or the tree of LEERBAU_WALK_ROOT), for at most
    // three seconds, in a child process given up at that bound: a walk that
    // hangs anyway must not hold up the program, and signals, a hang-up, a
    // resize or a continue are seen to at once while it runs. Where no child
    // can be made, there is no walk: in the program itself a hung file
    // system could hold it for good.
    void walk_disk() override {
        const std::string root = walk_root();
        const WalkLimits limits;
        run_bounded([&] { walk_tree(root.c_str(), limits); },
                    static_cast<unsigned>(limits.time.count()));
    }

  protected:
    // The screen as it stands, after a pending continue or resize has been
    // seen to.
    void present() override {
        if (tty::fd() < 0) return;
        handle_signals();
        send_frame();
    }

    void give_back() override { at_exit(); }

    void take_screen() override {
        std::fflush(stdout);
        // The terminfo entry is read before the terminal is even opened, and
        // given up at a bound: a file there that does not answer must not
        // leave a raw, blank terminal, nor hold up the start (nor a child
        // stuck on it keep the terminal open).
        const TermCaps listed = term_caps_within(std::getenv("TERM"), kTerminfoBoundMs);
        const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) no_terminal(program_, errno);
        require_drawing_term(program_);  // before any mode or byte reaches the terminal
        termios found{};
        if (tcgetattr(fd, &found) != 0 || !tty::adopt(fd, found)) {
            const int e = errno;
            ::close(fd);
            no_terminal(program_, e);
        }
        // Standard output is the screen's terminal when it is this session's
        // controlling terminal. The device numbers alone do not tell: fstat
        // of a descriptor opened as /dev/tty reports /dev/tty itself (5,0).
        struct stat tty_st {};
        struct stat out_st {};
        fstat(fd, &tty_st);
        stdout_same_ = isatty(STDOUT_FILENO) && fstat(STDOUT_FILENO, &out_st) == 0 &&
                       S_ISCHR(out_st.st_mode) &&
                       (out_st.st_rdev == tty_st.st_rdev || tcgetsid(STDOUT_FILENO) == getsid(0));

        raw_ = raw_modes(found);
        set_restore(0);
        hup_ignored_ = tty::install_handlers();
        std::atexit(at_exit);
        // Marked before the modes change, so that a signal in between still
        // gives the terminal back (restoring modes never changed is harmless).
        tty::mark_raw();
        if (tcsetattr(fd, TCSADRAIN, &raw_) != 0) {
            const int e = errno;
            tty::give_back(true);  // nothing to undo but the descriptor
            no_terminal(program_, e);
        }
        // Asked with the modes raw, so that the answer is never echoed.
        std::string typed;
        const TermReport report = query_terminal(fd, kQueryBoundMs, typed);
        found_ = found_modes(report);
        set_restore(0);
        // A repeat only where the entry lists it and the terminal did one;
        // never an erase in the current colour (bce), which no answer can
        // show: a cursor report tells where the cursor is, not the colour
        // of the cells.
        TermCaps caps;
        caps.rep = listed.rep && report.rep;
        renderer_.emplace(color_mode_from_env(std::getenv("TERM"), std::getenv("COLORTERM"),
                                              std::getenv("NO_COLOR")),
                          text::locale_is_utf8(), caps);
        read_size();
        need_modes_ = true;
        out::hold_errors();  // until the screen is given back
        if (!typed.empty()) take_bytes(typed);
    }

  private:
    // The work runs in a child; the wait for it is a pause that the child's
    // end cuts short. A child that has not ended at the bound is given up.
    // Without a child (a process limit, a pids cgroup) the work is skipped:
    // run here, a file system that never answers would hold the program in
    // the kernel, where no signal but SIGKILL can end it.
    bool run_bounded(const std::function<void()>& work, unsigned max_ms) {
        const int64_t end = mono_ns() + static_cast<int64_t>(max_ms) * 1000000;
        int done = -1;
        const pid_t pid = tty::fd() >= 0 ? worker::start(work, done) : -1;
        if (pid < 0) return false;
        const bool ended = pump(end, false, done);
        worker::finish(pid, done, ended);
        return ended;
    }

    static void at_exit() {
        TerminalConsole* c = instance();
        if (tty::fd() < 0) return;
        c->exiting_ = true;
        c->present();  // the last screen (the farewell) stays on the terminal
        const bool mid_line = c->leave();
        out::release_errors(mid_line && isatty(STDERR_FILENO) ? "\n" : "");
    }

    // The normal end. The cursor, and with it the shell's prompt, goes where
    // the program's own output left it. Under the size notice the screen
    // cannot be seen: its lines follow the notice as plain text instead.
    // True if the cursor is left in the middle of a line.
    bool leave() {
        if (too_small_) {
            tty::give_back(false);
            write_tty(plain_lines());
            tty::give_back(true);
            return false;
        }
        const int y = screen_.y();
        const int trow =
            y > kRows ? terminal_row(kRows, term_rows_) + 1 : terminal_row(y, term_rows_);
        const int col = y > kRows ? 1 : screen_.x();
        if (trow > 0) tty::set_restore(restore_sequence(trow, term_rows_, col, found_));
        tty::give_back(true);
        return trow > 0 && col > 1;
    }

    // The screen's rows down to the last one with text, blanks at their ends
    // left out, as lines for a terminal whose modes are given back.
    std::string plain_lines() const {
        std::vector<std::string> rows;
        size_t last = 0;
        for (int r = 1; r <= kRows; ++r) {
            std::string line = screen_.row_text(r);
            line.erase(line.find_last_not_of(' ') + 1);
            rows.push_back(std::move(line));
            if (!rows.back().empty()) last = rows.size();
        }
        std::string out;
        for (size_t i = 0; i < last; ++i) out += text::for_locale(rows[i]) + "\r\n";
        return out;
    }

    // Sends what changed since the last frame, in one write. A repaint
    // asked for by a key waits, unless the frame sends something anyway or
    // the last one is long enough ago.
    void send_frame() {
        if (tty::fd() < 0) return;
        out_.clear();
        if (need_modes_) {
            out_ += "\x1b[?7l";  // auto-wrap off: the last cell must not scroll
            need_modes_ = false;
        }
        if (repaint_asked_ && mono_ns() >= key_repaint_due()) key_repaint();
        if (too_small_) {
            if (!notice_shown_) show_notice();
        } else {
            const size_t modes = out_.size();
            renderer_->frame(screen_, out_);
            if (repaint_asked_ && out_.size() > modes) {
                out_.resize(modes);
                key_repaint();
                renderer_->frame(screen_, out_);
            }
        }
        if (out_.empty()) return;
        // The give-back string first: a signal during or right after the
        // write must already place the cursor under this frame's text.
        set_restore(too_small_ ? notice_rows_ + 1 : renderer_->row_below_text());
        write_tty(out_);
    }

    // Keys are handed out only while the screen can be seen: behind the
    // size notice they stay queued.
    bool keys_ready() const { return !too_small_ && !keys_.empty(); }

    // The wait loop behind every key wait and pause: sends the frame, then
    // sleeps until a key (if `stop_on_key`), the deadline (-1: none), the end
    // of an escape sequence's wait or, if `watch` is a descriptor, until that
    // is readable. A handled signal wakes it through the self-pipe. True if a
    // key is ready or `watch` became readable.
    bool pump(int64_t deadline, bool stop_on_key, int watch = -1) {
        bool polled = false;
        for (;;) {
            handle_signals();
            // A key already queued is taken without sending the frame: the
            // frame goes out when the queue is empty or time is to pass.
            if (stop_on_key && keys_ready()) return true;
            send_frame();
            const int64_t now = mono_ns();
            int64_t wake = deadline;
            if (repaint_asked_) {
                const int64_t due = key_repaint_due();
                wake = wake < 0 ? due : std::min(wake, due);
            }
            if (decoder_.pending()) {
                const int64_t esc_end = last_byte_ + decoder_.wait_ms() * int64_t{1000000};
                if (now >= esc_end) {
                    decode_timeout();
                    continue;
                }
                wake = wake < 0 ? esc_end : std::min(wake, esc_end);
            }
            if (polled && deadline >= 0 && now >= deadline) return stop_on_key && keys_ready();
            const int fds[3] = {tty::fd(), tty::wake_fd(), watch};
            bool ready[3] = {};
            const int r = sys::wait_readable(fds, ready, watch >= 0 ? 3 : 2,
                                             wake < 0 ? -1 : std::max<int64_t>(0, wake - now));
            polled = true;
            if (r < 0) {
                if (errno == EINTR) continue;
                hang_up();
            }
            if (ready[1]) tty::drain_wake();
            if (ready[0]) read_tty();
            if (watch >= 0 && ready[2]) return true;
        }
    }

    void read_tty() {
        char buf[256];
        const ssize_t n = ::read(tty::fd(), buf, sizeof buf);
        if (n > 0) {
            take_bytes(std::string_view(buf, static_cast<size_t>(n)));
            return;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
        hang_up();  // end of file or EIO: the terminal is gone
    }

    // Bytes from the terminal, decoded into keys.
    void take_bytes(std::string_view bytes) {
        decoded_.clear();
        decoder_.feed(bytes, decoded_);
        queue_decoded();
        last_byte_ = mono_ns();
    }

    void decode_timeout() {
        decoded_.clear();
        decoder_.timeout(decoded_);
        queue_decoded();
    }

    // A full queue drops whole keys: an extended key's 0 never stays
    // without its scan code. Ctrl-L is the console's own key.
    void queue_decoded() {
        for (size_t i = 0; i < decoded_.size(); ++i) {
            const size_t n = (decoded_[i] == key::kExtended && i + 1 < decoded_.size()) ? 2 : 1;
            if (n == 1 && decoded_[i] == key::kCtrlL) {
                repaint_asked_ = true;  // many in one read (or in a paste) make one
            } else if (keys_.size() + n <= kMaxQueuedKeys) {
                keys_.insert(keys_.end(), decoded_.begin() + static_cast<std::ptrdiff_t>(i),
                             decoded_.begin() + static_cast<std::ptrdiff_t>(i + n));
            }
            i += n - 1;
        }
    }

    // What the handlers flagged: take the terminal again after a stop,
    // repaint after a size change.
    void handle_signals() {
        if (tty::take_continued()) {
            // Always: after a stop the shell may have set modes of its own.
            tty::mark_raw();
            if (tcsetattr(tty::fd(), TCSADRAIN, &raw_) != 0 && errno == EIO) hang_up();
            need_modes_ = true;
            repaint();
        }
        if (tty::take_resized()) repaint();
    }

    int64_t key_repaint_due() const { return key_repainted_ + kKeyRepaintGapNs; }

    void key_repaint() {
        repaint_asked_ = false;
        key_repainted_ = mono_ns();
        repaint();
    }

    void repaint() {
        read_size();
        renderer_->invalidate();
        notice_shown_ = false;
    }

    void read_size() {
        winsize ws{};
        int rows = kRows - 1;  // a terminal that does not say: the common 80x24
        int cols = kCols;
        if (ioctl(tty::fd(), TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
            rows = ws.ws_row;
            cols = ws.ws_col;
        }
        term_rows_ = rows;
        term_cols_ = cols;
        too_small_ = rows < kRows - 1 || cols < kCols;
        if (!too_small_) renderer_->set_rows(rows);
    }

    void show_notice() {
        out_ += "\x1b[0m\x1b[H\x1b[2J\x1b[?25l";
        const auto lines = size_notice(term_cols_, term_rows_);
        int row = 1;
        for (const auto& l : lines) {
            out_ += "\x1b[";
            out_ += std::to_string(row++);
            out_ += ";1H";
            out_ += text::for_locale(l);
        }
        notice_rows_ = static_cast<int>(lines.size());
        notice_shown_ = true;
        renderer_->invalidate();  // the screen returns whole when there is room
    }

    void set_restore(int below) {
        tty::set_restore(restore_sequence(below, term_rows_, 1, found_));
    }

    void write_tty(const std::string& s) {
        if (out::write_all(tty::fd(), s, ::write, sys::wait_writable) != 0) hang_up();
    }

    // The terminal is gone: give back what can be given back, then end as
    // the hang-up signal would have ended us. Never loops on a dead tty.
    [[noreturn]] void hang_up() {
        tty::give_back(true);
        out::release_errors();
        if (!hup_ignored_) {
            tty::set_default(SIGHUP);
            raise(SIGHUP);
        }
        if (exiting_) _exit(kExitHangUp);  // exit() inside an atexit handler is undefined
        std::exit(kExitHangUp);
    }

    std::string program_ = "scanner";
    ProcMachine machine_;
    termios raw_{};
    FoundModes found_;
    std::optional<Renderer> renderer_;
    KeyDecoder decoder_;
    std::vector<int> decoded_;
    std::deque<int> keys_;
    int64_t last_byte_ = 0;
    bool repaint_asked_ = false;             // by Ctrl-L, not yet sent
    int64_t key_repainted_ = INT64_MIN / 2;  // when Ctrl-L last repainted
    int64_t due_ = 0;  // when the last pause was due to end, 0 before the first
    std::string out_;
    bool need_modes_ = false;
    bool exiting_ = false;
    bool hup_ignored_ = false;
    bool stdout_same_ = false;
    bool too_small_ = false;
    bool notice_shown_ = false;
    int notice_rows_ = 0;
    int term_rows_ = kRows;
    int term_cols_ = kCols;
};

}  // namespace

Console* terminal_console(std::string_view program_name) {
    TerminalConsole* c = TerminalConsole::instance();
    c->set_program_name(program_name);
    return c;
}

}  // namespace con

namespace platform {

con::Console* console(std::string_view program_name) {
    return con::terminal_console(program_name);
}

}  // namespace platform
