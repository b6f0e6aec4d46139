// Runs a program with system calls taken away (sandbox.h), for the tests
// that start the real programs:
//   sandboxed no-fork|no-openat2[,...] PROGRAM [ARG...]
#include <unistd.h>

#include <cstdio>
#include <string>

#include "sandbox.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: sandboxed no-fork|no-openat2[,...] PROGRAM [ARG...]\n");
        return 2;
    }
    std::vector<testutil::Denied> calls;
    std::string what = argv[1];
    // With <= as the bound, a trailing comma gives one more, empty name, which is refused below:
    // in "no-fork," (size 8) end is 7, so the next start is 8 and still enters the loop.
    for (size_t start = 0; start <= what.size();) {
        size_t end = what.find(',', start);
        if (end == std::string::npos) end = what.size();
        const std::string one = what.substr(start, end - start);
        const auto& add = one == "no-fork"      ? testutil::kNoFork
                          : one == "no-openat2" ? testutil::kNoOpenat2
                                                : std::vector<testutil::Denied>{};
        if (add.empty()) {
            std::fprintf(stderr, "sandboxed: unknown: %s\n", one.c_str());
            return 2;
        }
        calls.insert(calls.end(), add.begin(), add.end());
        start = end + 1;
    }
    std::string why;
    if (!testutil::deny(calls, why)) {
        std::fprintf(stderr, "sandboxed: %s\n", why.c_str());
        return 2;
    }
    // The filter loaded above stays in force across execv, so PROGRAM runs under it. argv + 2
    // makes PROGRAM its own argv[0] and keeps the closing null pointer.
    execv(argv[2], argv + 2);
    // Reached only when execv fails, as it does not return otherwise.
    std::perror("sandboxed: exec");
    return 127;
}
