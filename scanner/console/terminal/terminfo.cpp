#include "terminfo.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sys.h"
#include "worker.h"

namespace con {

namespace {

// The legacy format (16-bit numbers) and the extended one (32-bit).
constexpr int kMagic16 = 0432;
constexpr int kMagic32 = 01036;
// Positions in the standard boolean and string tables (term.h order).
constexpr size_t kBackColorErase = 28;
constexpr size_t kRepeatChar = 121;
constexpr size_t kMaxEntry = 1 << 16;

int le16(std::string_view s, size_t at) {
    const auto lo = static_cast<unsigned char>(s[at]);
    const auto hi = static_cast<unsigned char>(s[at + 1]);
    return static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
}

// The entry's bytes; empty unless `path` is a regular file. Opened without
// waiting and checked before it is read: a FIFO or a device of that name
// would otherwise block the start (or act on being opened).
std::string read_entry(const std::string& path) {
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return bytes;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return bytes;
    }
    char buf[4096];
    while (bytes.size() < kMaxEntry) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return bytes;
}

int64_t mono_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The child's answer in one byte: bit 0 says it is one, then bce and rep.
constexpr char kAnswered = 1;
constexpr char kHasBce = 2;
constexpr char kHasRep = 4;

}  // namespace

TermCaps term_caps_within(const char* term, int bound_ms) {
    if (term == nullptr || term[0] == '\0') return {};
    int done = -1;
    const pid_t pid = worker::start(
        [term](int answer) {
            const TermCaps c = term_caps(term);
            const char b =
                static_cast<char>(kAnswered | (c.bce ? kHasBce : 0) | (c.rep ? kHasRep : 0));
            [[maybe_unused]] const ssize_t n = ::write(answer, &b, 1);
        },
        done);
    // No child to be had (a process limit, a pids cgroup): no entry. Read
    // here, a terminfo directory on a file system that never answers would
    // hold the program in the kernel, deaf to every signal; without the
    // entry the plain set of sequences still draws every screen.
    if (pid < 0) return {};
    char b = 0;
    bool answered = false;
    const int64_t end = mono_ms() + bound_ms;
    for (int64_t left = bound_ms; left > 0; left = end - mono_ms()) {
        bool ready = false;
        const int r = sys::wait_readable(&done, &ready, 1, left * 1000000);
        if (r < 0 && errno == EINTR) continue;
        answered = r > 0 && ::read(done, &b, 1) == 1 && (b & kAnswered) != 0;
        break;
    }
    // Given up unless it answered: killed, and reaped once it can be (one
    // stuck in the kernel ends when the file system lets it go).
    worker::finish(pid, done, answered);
    TermCaps caps;
    if (answered) {
        caps.bce = (b & kHasBce) != 0;
        caps.rep = (b & kHasRep) != 0;
    }
    return caps;
}

TermCaps term_caps_from_entry(std::string_view e) {
    TermCaps caps;
    if (e.size() < 12) return caps;
    const int magic = le16(e, 0);
    if (magic != kMagic16 && magic != kMagic32) return caps;
    const int names = le16(e, 2);
    const int bools = le16(e, 4);
    const int nums = le16(e, 6);
    const int strings = le16(e, 8);
    if (names < 0 || bools < 0 || nums < 0 || strings < 0) return caps;
    size_t at = 12 + static_cast<size_t>(names);
    const size_t bool_at = at;
    at += static_cast<size_t>(bools);
    if (at % 2 != 0) ++at;  // the numbers start on an even byte
    at += static_cast<size_t>(nums) * (magic == kMagic32 ? 4 : 2);
    const size_t string_at = at;
    if (string_at + 2 * static_cast<size_t>(strings) > e.size()) return caps;
    caps.bce = kBackColorErase < static_cast<size_t>(bools) && e[bool_at + kBackColorErase] == 1;
    // An offset of -1 (absent) or -2 (cancelled) means the terminal lacks it.
    caps.rep =
        kRepeatChar < static_cast<size_t>(strings) && le16(e, string_at + 2 * kRepeatChar) >= 0;
    return caps;
}

TermCaps term_caps(const char* term) {
    if (term == nullptr || term[0] == '\0' || std::strchr(term, '/') != nullptr ||
        std::strcmp(term, "..") == 0 || std::strlen(term) > 128) {
        return {};
    }
    std::vector<std::string> dirs;
    if (const char* t = std::getenv("TERMINFO"); t != nullptr && *t != '\0') dirs.emplace_back(t);
    if (const char* h = std::getenv("HOME"); h != nullptr && *h != '\0') {
        dirs.push_back(std::string(h) + "/.terminfo");
    }
    if (const char* list = std::getenv("TERMINFO_DIRS"); list != nullptr) {
        std::string_view rest = list;
        while (!rest.empty()) {
            const size_t colon = rest.find(':');
            const std::string_view one = rest.substr(0, colon);
            if (!one.empty()) dirs.emplace_back(one);
            rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        }
    }
    for (const char* d : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
        dirs.emplace_back(d);
    }
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(term[0]));
    for (const auto& d : dirs) {
        // Entries lie under their first letter, or its hex code (macOS).
        for (const std::string& sub : {std::string(1, term[0]), std::string(hex)}) {
            const std::string entry = read_entry(d + "/" + sub + "/" + term);
            if (!entry.empty()) return term_caps_from_entry(entry);
        }
    }
    return {};
}

}  // namespace con
