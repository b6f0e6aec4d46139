// The disk activity of the scan: a read-only walk of a directory tree whose
// findings are thrown away. It stands in for the DOS listing of the whole
// drive into the null device, which did nothing but keep the disk busy.
// Each platform that walks a disk brings both functions (the terminal's in
// terminal/walk.cpp, Windows' in windows/src/walk_win.cpp).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace con {

struct WalkLimits {
    std::chrono::milliseconds time{3000};  // stop once this much time has passed
    size_t max_entries = SIZE_MAX;         // stop after this many entries
};

struct WalkResult {
    bool opened = false;   // the root could be opened as a directory
    bool stopped = false;  // a limit ended the walk before the tree did
    size_t entries = 0;    // directory entries looked at ("." and ".." not counted)
};

// Walks the tree under `root`, looking at every entry as lstat would. It stays
// on the file system of `root`, follows no symbolic link, skips directories
// it may not read and writes nothing. On Linux it touches no other file
// system, not even the root of one mounted below (its mount point is seen
// by name only); from POSIX alone, lstat asks that root (walk_look.h). `on_entry`, if given, sees
// the path of each entry (tests use it; the scan passes nothing).
WalkResult walk_tree(const char* root, const WalkLimits& limits,
                     const std::function<void(const char* path)>& on_entry = {});

// The tree the scan's disk walk goes through: the one that the environment
// variable LEERBAU_WALK_ROOT names (for tests), else the system's root ("/",
// Windows' system drive); empty where there is none. Each console walks it
// for at most WalkLimits' three seconds, bounded (Console::walk_disk): three
// seconds make the disk audibly busy on a cold cache and keep the scan,
// which walks twice, within about six seconds of its 79.5 planned ones.
std::string walk_root();

}  // namespace con
