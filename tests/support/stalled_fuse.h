// A file system that never answers, for tests: mounted through /dev/fuse,
// it answers the kernel's INIT and nothing else. Every later request is read
// (so that, as with a stale network mount, the process that made it sleeps
// uninterruptibly) and left without a reply. Removing it aborts the
// connection, which wakes every such process with an error, and unmounts.
//
// The mount is made in a mount namespace of the test process's own, so that
// no other program on the machine that walks the file systems (another
// test run, say) meets it: isolate_mounts() first, before the program under
// test is started, so that it shares that namespace.
#pragma once

#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "own_fs.h"

namespace testutil {

class StalledFuse {
  public:
    // Mounts it on the directory `at`; ok() tells whether that worked and
    // why() why not.
    explicit StalledFuse(std::string at) : at_(std::move(at)) {
        if (!isolate_mounts(why_)) return;
        // system path: a new FUSE connection of the test's own; nothing else is touched.
        fd_ = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (fd_ < 0) {
            why_ = std::string("the FUSE device cannot be opened: ") + std::strerror(errno);
            return;
        }
        const std::string opts =
            "fd=" + std::to_string(fd_) + ",rootmode=40000,user_id=0,group_id=0,allow_other";
        if (::mount("stalled", at_.c_str(), "fuse", MS_NOSUID | MS_NODEV, opts.c_str()) != 0) {
            why_ = std::string("the FUSE mount is refused: ") + std::strerror(errno);
            ::close(fd_);
            fd_ = -1;
            return;
        }
        mounted_ = true;
        if (pipe2(stop_, O_CLOEXEC) != 0) return;
        server_ = std::thread([this] { serve(); });
    }

    ~StalledFuse() {
        if (server_.joinable()) {
            if (::write(stop_[1], "x", 1) < 0) {
            }
            server_.join();
        }
        for (int fd : stop_) {
            if (fd >= 0) ::close(fd);
        }
        if (fd_ >= 0) ::close(fd_);  // the last descriptor: the connection is aborted
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }

    bool ok() const { return mounted_ && server_.joinable(); }
    const std::string& why() const { return why_; }
    // Requests other than INIT that came (and were left unanswered).
    int requests() const { return requests_; }

  private:
    void serve() {
        std::vector<char> buf(FUSE_MIN_READ_BUFFER + 128 * 1024);
        for (;;) {
            pollfd p[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (poll(p, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (p[1].revents) return;
            const ssize_t n = ::read(fd_, buf.data(), buf.size());
            if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == ENOENT)) continue;
            if (n < static_cast<ssize_t>(sizeof(fuse_in_header))) return;
            fuse_in_header in{};
            std::memcpy(&in, buf.data(), sizeof in);
            if (in.opcode == FUSE_INIT) {
                answer_init(in, buf.data() + sizeof in);
            } else {
                ++requests_;
            }
        }
    }

    void answer_init(const fuse_in_header& in, const char* body) {
        fuse_init_in init{};
        std::memcpy(&init, body, sizeof init.major + sizeof init.minor + sizeof init.max_readahead);
        fuse_init_out out{};
        out.major = FUSE_KERNEL_VERSION;
        out.minor = FUSE_KERNEL_MINOR_VERSION;
        out.max_readahead = init.max_readahead;
        out.max_background = 16;
        out.congestion_threshold = 12;
        out.max_write = 4096;
        out.time_gran = 1;
        fuse_out_header head{};
        head.len = sizeof head + sizeof out;
        head.error = 0;
        head.unique = in.unique;
        iovec iov[2] = {{&head, sizeof head}, {&out, sizeof out}};
        if (::writev(fd_, iov, 2) < 0) {
        }
    }

    std::string at_;
    std::string why_;
    int fd_ = -1;
    int stop_[2] = {-1, -1};
    bool mounted_ = false;
    std::thread server_;
    std::atomic<int> requests_{0};
};

}  // namespace testutil
