// DOSBox on an X display of its own (Xvfb), for the DOS edition's tests and
// figures: drive C: is a folder of the test's (the programs and the count
// file), drive D: another one for the test's own batch files, tools and
// output. Keys go in with xdotool; screens come out of DOSBox's screenshot
// key (Ctrl-F5) as PNGs in a captures folder of the test's. Every wait has a
// bound; DOSBox and Xvfb are ended by the destructor, and die with the test
// process whatever ends it (a parent-death signal), so nothing outlives it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "vga_cells.h"

namespace dos {

struct Options {
    // Fixed cycles, so that a second of DOS is a second here and the figures
    // compare: a 386 of about 3 MHz's worth, which any host keeps up with.
    std::string cycles = "fixed 3000";
    std::string machine = "svga_s3";
    // Without drive C: (D: is the current drive then).
    bool drive_c = true;
};

// A wait that ran out, or a tool that failed: the test fails with it.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Starts `argv` (found on PATH) with `env` added, descriptors 0-2 on
// /dev/null or `log`, `fd3` as descriptor 3 if not -1, in a process group of
// its own, killed when this process ends.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::filesystem::path& log = "/dev/null", int fd3 = -1);
// Kills `pid` (SIGKILL, after SIGTERM and `grace_s` seconds if that is
// more than 0) and reaps it; nothing if it is -1.
void end(pid_t& pid, double grace_s = 0);
// Whether `pid` has ended (reaped here), with its status.
bool ended(pid_t pid, int* status = nullptr);

class Session {
  public:
    // `dir` holds c/ (C:) and d/ (D:), filled by the test before.
    Session(const std::filesystem::path& dir, const Options& options = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    std::filesystem::path c() const { return dir_ / "c"; }
    std::filesystem::path d() const { return dir_ / "d"; }

    // Types `line` at the DOS prompt and presses Enter.
    void type(const std::string& line);
    // Presses keys, xdotool's names ("Return", "Right", "ctrl+c").
    void keys(std::initializer_list<std::string> names);
    // A screenshot, as soon as DOSBox has written it.
    Shot shot();

    // Takes screenshots until `ok` holds for one, for at most `timeout_s`;
    // throws Failure with `what` and the last screen as text otherwise.
    Shot wait_for(const std::function<bool(const Shot&)>& ok, double timeout_s,
                  const std::string& what);
    // Waits until the file `path` holds `needle` (a file the DOS side writes).
    std::string wait_file(const std::filesystem::path& path, const std::string& needle,
                          double timeout_s);

    bool running();
    void kill_dosbox() { end(dosbox_); }
    pid_t dosbox_pid() const { return dosbox_; }
    const std::string& display() const { return display_; }

  private:
    void tool(std::vector<std::string> argv, double timeout_s = 10);
    std::filesystem::path dir_;
    std::string display_;
    std::string window_;
    pid_t xvfb_ = -1;
    pid_t dosbox_ = -1;
    int shots_ = 0;
};

// The glyphs and colours of this DOSBox, cut from the chart program's screen
// once per test program.
const Font& font();

// Copies the tools of the tests (CHART.COM, PROBE.COM) into `to`.
void copy_tools(const std::filesystem::path& to);

}  // namespace dos
