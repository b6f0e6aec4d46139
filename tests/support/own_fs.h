// File systems of a test's own, for tests that must act as root on
// something mounts would otherwise share: the test process moves into a
// mount namespace of its own first, so that nothing it mounts (and nothing
// it does to what it mounted) reaches the rest of the machine, and every
// mount sits on a folder of the test.
#pragma once

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace testutil {

// Moves this process into a mount namespace of its own, where mounts do not
// propagate to the rest of the machine; false (with the reason) if it cannot.
inline bool isolate_mounts(std::string& why) {
    static int done = -1;  // once per process: -1 not tried, else errno (0 on success)
    if (done < 0) {
        done = 0;
        if (::unshare(CLONE_NEWNS) != 0 ||
            // system path: this namespace's own view made private; no mount of the machine changes.
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            done = errno;
    }
    if (done != 0) why = std::string("no mount namespace of its own: ") + std::strerror(done);
    return done == 0;
}

// A small tmpfs mounted on `at` (a folder of the test's) in the test's own
// mount namespace, unmounted at the end. Programs the test starts
// afterwards share that namespace and see it.
class Tmpfs {
  public:
    explicit Tmpfs(const std::filesystem::path& at) {
        if (!isolate_mounts(why_)) return;
        if (::mount("leerbau-test", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                    "size=4m,mode=0755") != 0) {
            why_ = std::string("no tmpfs of its own: ") + std::strerror(errno);
            return;
        }
        at_ = at;
    }
    ~Tmpfs() {
        if (!at_.empty()) ::umount2(at_.c_str(), MNT_DETACH);
    }
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;

    bool ok() const { return !at_.empty(); }
    const std::string& why() const { return why_; }

  private:
    std::filesystem::path at_;
    std::string why_;
};

}  // namespace testutil
