// WALKBENCH.EXE [ROOT]: one scan walk of ROOT (the system drive without
// one) as the scan does it, bounded at 3 s; prints the entries seen and the
// time it took.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "walk.h"

int main(int argc, char** argv) {
    std::string root = argc > 1 ? argv[1] : "";
    if (root.empty()) {
        char drive[MAX_PATH] = {};
        const DWORD n = GetEnvironmentVariableA("SystemDrive", drive, MAX_PATH);
        root = n > 0 && n < MAX_PATH ? std::string(drive) + "\\" : "C:\\";
    }
    const auto start = std::chrono::steady_clock::now();
    const scanner::WalkResult r = scanner::walk_tree(root.c_str(), scanner::WalkLimits{});
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("walk of %s: %zu entries in %.1f ms%s\n", root.c_str(), r.entries, ms,
                r.stopped ? " (stopped at its bound)" : "");
    return r.opened ? 0 : 1;
}
