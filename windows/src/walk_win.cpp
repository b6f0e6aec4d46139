// The scan's disk walk on Windows (walk.h): the system drive listed
// directory by directory with FindFirstFileExW, depth first, nothing kept
// but the directories still to visit. Listing a directory opens no file.
// It never enters:
// - a reparse point (a junction, a symbolic link, a mount point of another
//   volume): seen by name only;
// - a cloud placeholder or an offline file (RECALL_ON_OPEN,
//   RECALL_ON_DATA_ACCESS, OFFLINE), which opening or listing would fetch
//   from the network;
// - a network drive: a root on one is not walked at all.
#include "walk_win.h"

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "walk.h"
#include "wtext.h"

namespace con {

namespace {

#ifndef FILE_ATTRIBUTE_RECALL_ON_OPEN
#define FILE_ATTRIBUTE_RECALL_ON_OPEN 0x00040000
#endif
#ifndef FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS
#define FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS 0x00400000
#endif

constexpr DWORD kNotEntered = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_RECALL_ON_OPEN |
                              FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS | FILE_ATTRIBUTE_OFFLINE;

bool is_dot_or_dotdot(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0));
}

// True if `root` lies on a network drive (or its drive cannot be told).
bool on_network(const std::wstring& root) {
    wchar_t volume[MAX_PATH + 1] = {};
    if (!GetVolumePathNameW(root.c_str(), volume, MAX_PATH)) return true;
    const UINT type = GetDriveTypeW(volume);
    return type == DRIVE_REMOTE || type == DRIVE_NO_ROOT_DIR || type == DRIVE_UNKNOWN;
}

}  // namespace

bool walk_enters(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (attributes & kNotEntered) == 0;
}

WalkResult walk_tree(const char* root, const WalkLimits& limits,
                     const std::function<void(const char* path)>& on_entry) {
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + limits.time;
    WalkResult result;

    std::wstring top = win::to_utf16(root);
    while (top.size() > 3 && (top.back() == L'\\' || top.back() == L'/')) top.pop_back();
    const DWORD attrs = GetFileAttributesW(top.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_DIRECTORY) == 0) return result;
    if (on_network(top)) return result;
    result.opened = true;

    // The root is taken as given; below it nothing in kNotEntered is entered.
    std::vector<std::wstring> pending{top};
    while (!pending.empty()) {
        const std::wstring dir = std::move(pending.back());
        pending.pop_back();
        const bool drive_root = dir.size() <= 3 && dir.size() >= 2 && dir[1] == L':';
        const std::wstring prefix = drive_root ? dir.substr(0, 2) + L"\\" : dir + L"\\";

        WIN32_FIND_DATAW fd{};
        const HANDLE h =
            FindFirstFileExW((prefix + L"*").c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch,
                             nullptr, FIND_FIRST_EX_LARGE_FETCH);
        if (h == INVALID_HANDLE_VALUE) continue;  // not ours to read, or gone: skipped
        do {
            if (is_dot_or_dotdot(fd.cFileName)) continue;
            if (result.entries >= limits.max_entries || clock::now() >= deadline) {
                result.stopped = true;
                FindClose(h);
                return result;
            }
            ++result.entries;
            const bool enter = walk_enters(fd.dwFileAttributes);
            if (!enter && !on_entry) continue;
            std::wstring path = prefix + fd.cFileName;
            if (on_entry) on_entry(win::to_utf8(path).c_str());
            if (enter) pending.push_back(std::move(path));
        } while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    return result;
}

std::string walk_root() {
    // The tests point the walk at a tree of their own.
    if (const char* r = std::getenv("LEERBAU_WALK_ROOT"); r != nullptr && *r != '\0') return r;
    wchar_t drive[MAX_PATH] = {};
    const DWORD n = GetEnvironmentVariableW(L"SystemDrive", drive, MAX_PATH);
    if (n >= 2 && n < MAX_PATH) return win::to_utf8(std::wstring(drive, n)) + "\\";
    if (GetWindowsDirectoryW(drive, MAX_PATH) >= 3) return win::to_utf8(std::wstring(drive, 3));
    return {};
}

}  // namespace con
