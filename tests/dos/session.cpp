/*
 * Runs DOSBox on an X display of its own and drives it from the host: keys go in through xdotool,
 * screenshots and text files come back through the session's folder. The constructor starts Xvfb,
 * then DOSBox on its display, and returns once the drives are mounted and the window has the
 * focus. After that the waiting functions poll against a deadline and throw Failure when it
 * passes. Processes start through spawn, are polled with ended and stopped with end, which share
 * the rule that a pid of -1 means nothing is left to stop.
 */
#include "session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "now.h"

namespace dos {

namespace fs = std::filesystem;

namespace {

void pause_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A file that is missing or cannot be opened gives an empty string, so callers can poll a path or
// quote a log without checking first.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// Starts argv[0], looked up in PATH, in a process group of its own, with no input and with both
// outputs appended to `log`. A program that cannot be executed shows up only later, as exit code
// 127; a failed fork throws here.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const fs::path& log, int fd3) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> vars;
    for (char** e = environ; *e != nullptr; ++e) vars.emplace_back(*e);
    vars.insert(vars.end(), env.begin(), env.end());
    // Pointers are taken only once `vars` is complete, since growing the vector would move the
    // strings they point to.
    std::vector<char*> envp;
    for (auto& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (out < 0 || null < 0) throw Failure("cannot open " + log.string());
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // Dies with the test, however the test ends.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died between fork and prctl, the death signal would never come, so the
        // child checks for itself.
        if (getppid() != parent) _exit(126);
        // The group bears the child's pid, which lets end() kill the child's own children along
        // with it.
        setpgid(0, 0);
        dup2(null, 0);
        dup2(out, 1);
        dup2(out, 2);
        if (fd3 >= 0) dup2(fd3, 3);
        execvpe(args[0], args.data(), envp.data());
        _exit(127);
    }
    close(out);
    close(null);
    if (pid < 0) throw Failure("fork failed");
    return pid;
}

// Never blocks. The call that reaps the child fills in `status`; later calls get ECHILD, still
// answer true and leave `status` alone, so asking twice is harmless.
bool ended(pid_t pid, int* status) {
    int st = 0;
    const pid_t got = waitpid(pid, &st, WNOHANG);
    if (got == pid && status) *status = st;
    return got == pid || (got < 0 && errno == ECHILD);
}

// With a grace time the process first gets SIGTERM and may leave by itself; without one, or when
// the time runs out, the whole group is killed. Setting the caller's pid to -1 makes a second call
// do nothing.
void end(pid_t& pid, double grace_s) {
    if (pid <= 0) return;
    if (grace_s > 0) {
        kill(pid, SIGTERM);
        const double until = testutil::now_s() + grace_s;
        while (!ended(pid) && testutil::now_s() < until) pause_ms(5);
        if (ended(pid)) {
            pid = -1;
            return;
        }
    }
    kill(-pid, SIGKILL);
    // The pid as well as the group, in case the child has not reached its setpgid yet.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

Session::Session(const fs::path& dir, const Options& options) : dir_(dir) {
    fs::create_directories(c());
    fs::create_directories(d());
    fs::create_directories(dir_ / "captures");
    // Xvfb picks a free display itself and says its number on descriptor 3.
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) throw Failure("pipe failed");
    xvfb_ = spawn(
        {"Xvfb", "-displayfd", "3", "-screen", "0", "800x600x24", "-nolisten", "tcp", "-noreset"},
        {}, dir_ / "xvfb.log", pipe_fds[1]);
    // With the parent's writing end closed, read returns 0 as soon as Xvfb exits, instead of the
    // pipe staying open.
    close(pipe_fds[1]);
    std::string number;
    const double until = testutil::now_s() + 15;
    // Without blocking, the loop can watch the deadline and Xvfb's end between reads.
    fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
    // The number may arrive in pieces; only the newline says it is whole. "99\n" becomes display
    // ":99".
    while (testutil::now_s() < until && number.find('\n') == std::string::npos) {
        char buf[16];
        const ssize_t n = read(pipe_fds[0], buf, sizeof buf);
        if (n > 0)
            number.append(buf, static_cast<size_t>(n));
        else if (n == 0 || ended(xvfb_))
            break;
        else
            pause_ms(10);
    }
    close(pipe_fds[0]);
    if (number.find('\n') == std::string::npos) {
        end(xvfb_);
        throw Failure("Xvfb did not start: " + slurp(dir_ / "xvfb.log"));
    }
    display_ = ":" + number.substr(0, number.find('\n'));

    std::ofstream conf(dir_ / "dosbox.conf");
    conf << "[sdl]\nfullscreen=false\noutput=surface\nautolock=false\n"
         << "[dosbox]\nmachine=" << options.machine << "\ncaptures=" << (dir_ / "captures").string()
         << "\nmemsize=16\n"
         << "[render]\nframeskip=0\naspect=false\nscaler=none\n"
         << "[cpu]\ncore=normal\ncputype=386\ncycles=" << options.cycles << "\n"
         << "[mixer]\nnosound=true\n[midi]\nmpu401=none\nmididevice=none\n"
         << "[sblaster]\nsbtype=none\n[gus]\ngus=false\n[speaker]\npcspeaker=false\ntandy=off\n"
         << "[joystick]\njoysticktype=none\n[serial]\nserial1=disabled\nserial2=disabled\n"
         << "serial3=disabled\nserial4=disabled\n[dos]\nxms=true\nems=true\numb=true\n"
         << "keyboardlayout=none\n";
    // Closed now so that the whole configuration is in the file before DOSBox reads it.
    conf.close();
    std::vector<std::string> argv = {"dosbox", "-conf", (dir_ / "dosbox.conf").string(),
                                     "-noconsole"};
    if (options.drive_c) argv.insert(argv.end(), {"-c", "mount c \"" + c().string() + "\""});
    // DOSBox runs these commands in order, so READY.TXT appears only after the mounts and the
    // change of drive.
    argv.insert(argv.end(),
                {"-c", "mount d \"" + d().string() + "\"", "-c",
                 options.drive_c ? "c:" : "d:", "-c", "cls", "-c", "@echo ready> d:\\READY.TXT"});
    dosbox_ = spawn(argv,
                    {"DISPLAY=" + display_, "SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER=x11",
                     "HOME=" + dir_.string()},
                    dir_ / "dosbox.log");
    // A constructor that throws gets no destructor call, so both processes are ended here.
    try {
        wait_file(d() / "READY.TXT", "ready", 30);
        // The window, and the keyboard's focus on it.
        const double wait_until = testutil::now_s() + 15;
        for (;;) {
            const fs::path out = dir_ / "window.txt";
            // spawn appends, so the last search's output has to go before the next one.
            fs::remove(out);
            const pid_t p =
                spawn({"xdotool", "search", "--class", "dosbox"}, {"DISPLAY=" + display_}, out);
            int st = 0;
            // One search may take 5 s; the 15 s for the window are checked after each search that
            // found none.
            const double bound = testutil::now_s() + 5;
            while (!ended(p, &st) && testutil::now_s() < bound) pause_ms(10);
            pid_t left = p;
            if (!ended(p)) end(left);
            std::istringstream in(slurp(out));
            if (in >> window_) break;
            if (testutil::now_s() > wait_until) throw Failure("no DOSBox window");
            pause_ms(100);
        }
        tool({"xdotool", "windowfocus", "--sync", window_});
        fs::remove(d() / "READY.TXT");
    } catch (...) {
        end(dosbox_);
        end(xvfb_);
        throw;
    }
}

Session::~Session() {
    // DOSBox goes first, while the display it draws on still exists.
    end(dosbox_);
    // Xvfb given the chance to remove its lock file and socket.
    end(xvfb_, 2);
}

// Returns only when the command has exited with 0, so successive calls reach DOSBox in their
// order. A timeout, a signal or another exit code throws.
void Session::tool(std::vector<std::string> argv, double timeout_s) {
    pid_t p = spawn(argv, {"DISPLAY=" + display_}, dir_ / "xdotool.log");
    const double until = testutil::now_s() + timeout_s;
    int status = 0;
    while (!ended(p, &status)) {
        if (testutil::now_s() > until) {
            end(p);
            throw Failure(argv[0] + " " + argv[1] + " took too long");
        }
        pause_ms(2);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw Failure(argv[0] + " " + argv[1] + " failed: " + slurp(dir_ / "xdotool.log"));
}

void Session::type(const std::string& line) {
    tool({"xdotool", "type", "--delay", "20", line});
    keys({"Return"});
}

void Session::keys(std::initializer_list<std::string> names) {
    std::vector<std::string> argv = {"xdotool", "key", "--delay", "40"};
    argv.insert(argv.end(), names.begin(), names.end());
    tool(argv);
}

// Ctrl-F5 makes DOSBox write a PNG into the captures folder, which is polled until one can be
// read.
Shot Session::shot() {
    if (!running()) throw Failure("DOSBox has ended");
    const fs::path caps = dir_ / "captures";
    tool({"xdotool", "key", "ctrl+F5"});
    const double until = testutil::now_s() + 10;
    for (;;) {
        for (const auto& e : fs::directory_iterator(caps)) {
            if (e.path().extension() != ".png") continue;
            // A file that is still being written reads as nothing yet.
            if (std::optional<Shot> s = read_png(e.path())) {
                // Removed at once, or the next call would take this old picture for its own.
                fs::remove(e.path());
                // The time of reading the file, slightly later than the moment pictured.
                s->at_s = testutil::now_s();
                ++shots_;
                return *s;
            }
        }
        if (testutil::now_s() > until) throw Failure("DOSBox wrote no screenshot");
        pause_ms(5);
    }
}

// The deadline is checked after the picture, so at least one screenshot is judged even with a
// timeout of 0. The failure carries the last screen as text.
Shot Session::wait_for(const std::function<bool(const Shot&)>& ok, double timeout_s,
                       const std::string& what) {
    const double until = testutil::now_s() + timeout_s;
    for (;;) {
        Shot s = shot();
        if (ok(s)) return s;
        if (testutil::now_s() > until)
            throw Failure("waited " + std::to_string(timeout_s) + " s for " + what +
                          "; the screen:\n" + font().text(s));
        pause_ms(50);
    }
}

// Waits for the text and not just the file, which can exist before its contents do. The contents
// are looked at before DOSBox's state, so text written just before it ended still counts.
std::string Session::wait_file(const fs::path& path, const std::string& needle, double timeout_s) {
    const double until = testutil::now_s() + timeout_s;
    for (;;) {
        if (fs::exists(path)) {
            std::string got = slurp(path);
            if (got.find(needle) != std::string::npos) return got;
        }
        if (testutil::now_s() > until)
            throw Failure("waited " + std::to_string(timeout_s) + " s for \"" + needle + "\" in " +
                          path.filename().string());
        if (!running())
            throw Failure("DOSBox ended before " + path.filename().string() + " said \"" + needle +
                          "\"");
        pause_ms(20);
    }
}

bool Session::running() {
    if (dosbox_ <= 0) return false;
    if (ended(dosbox_)) {
        // The pid has been reaped and the system may give it to another process, so it is
        // forgotten before end() could signal it.
        dosbox_ = -1;
        return false;
    }
    return true;
}

void copy_tools(const fs::path& to) {
    for (const char* name : {"CHART.COM", "PROBE.COM", "BREAKKEY.COM"})
        fs::copy_file(fs::path(DOS_TOOLS_DIR) / name, to / name,
                      fs::copy_options::overwrite_existing);
}

// The first call starts a DOSBox session just to photograph the chart and cut the glyphs from it;
// later calls return the same Font. After a failure `cut` stays empty and the next call tries
// afresh.
const Font& font() {
    static std::optional<Font> cut;
    if (cut) return *cut;
    char tmpl[] = "/tmp/leerbau-dos-chart-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) throw Failure("no temporary folder");
    const fs::path dir = tmpl;
    std::string why = "no screenshot";
    {
        fs::create_directories(dir / "d");
        copy_tools(dir / "d");
        // The session lives in this inner block so that its processes are gone before the folder
        // is removed.
        Session s(dir);
        s.type("D:\\CHART.COM");
        const double until = testutil::now_s() + 20;
        // The first pictures may come before the chart is drawn, so cutting is tried again; `why`
        // keeps the reason for the failure message.
        while (!cut && testutil::now_s() < until) {
            cut = Font::from_chart(s.shot(), why);
            if (!cut) pause_ms(100);
        }
    }
    fs::remove_all(dir);
    if (!cut) throw Failure("the chart could not be read: " + why);
    return *cut;
}

}  // namespace dos
