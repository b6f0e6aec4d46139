// System calls taken away from a process, as a sandbox or an older kernel
// takes them: a seccomp filter (libseccomp) under which each named call
// fails with the errno given, for this process and every program it starts.
// It cannot be lifted again, so tests install it in a child of their own.
#pragma once

#include <seccomp.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace testutil {

struct Denied {
    int syscall;  // SCMP_SYS(name)
    int err;      // what the call then fails with
};

// The walk's kernel call, as on a kernel before 5.6 or in a sandbox.
inline const std::vector<Denied> kNoOpenat2 = {{SCMP_SYS(openat2), ENOSYS}};
// statx too, as before Linux 4.11: the walk has only lstat.
inline const std::vector<Denied> kNoOpenat2NoStatx = {{SCMP_SYS(openat2), ENOSYS},
                                                      {SCMP_SYS(statx), ENOSYS}};
// No new process, as at a process limit (RLIMIT_NPROC) or in a full pids
// cgroup, where fork fails with EAGAIN.
inline const std::vector<Denied> kNoFork = {{SCMP_SYS(fork), EAGAIN},
                                            {SCMP_SYS(vfork), EAGAIN},
                                            {SCMP_SYS(clone), EAGAIN},
                                            {SCMP_SYS(clone3), EAGAIN}};

// Installs the filter on this process (with no_new_privs, so that it needs
// no privilege); false and the reason in `why` if it cannot.
inline bool deny(const std::vector<Denied>& calls, std::string& why) {
    scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_ALLOW);
    if (ctx == nullptr) {
        why = "seccomp_init failed";
        return false;
    }
    int r = 0;
    for (const Denied& d : calls) {
        if ((r = seccomp_rule_add(ctx, SCMP_ACT_ERRNO(static_cast<uint32_t>(d.err)), d.syscall,
                                  0)) != 0)
            break;
    }
    if (r == 0) r = seccomp_load(ctx);
    seccomp_release(ctx);
    if (r != 0) why = std::string("no seccomp filter: ") + std::strerror(-r);
    return r == 0;
}

}  // namespace testutil
