#include "page_storage.h"

#include <emscripten.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "countfile.h"

// The macros' bodies are JavaScript, kept as written.
// clang-format off
// Mounts IndexedDB's file system at `dir` and loads it. Returns 1 when the
// browser's storage answered, 0 when it refused (no IndexedDB, private
// mode, an error opening the database).
EM_ASYNC_JS(int, page_mount, (const char* dir), {
    const path = UTF8ToString(dir);
    FS.mkdir(path);
    FS.mount(IDBFS, {}, path);
    try {
        await new Promise((resolve, reject) => FS.syncfs(true, (e) => e ? reject(e) : resolve()));
        return 1;
    } catch (e) {
        return 0;
    }
});

// Writes the in-memory directory out to IndexedDB: 0, or -1 on failure.
EM_ASYNC_JS(int, page_sync_out, (), {
    try {
        await new Promise((resolve, reject) => FS.syncfs(false, (e) => e ? reject(e) : resolve()));
        return 0;
    } catch (e) {
        return -1;
    }
});
// clang-format on

namespace web {

namespace {

// Where the build puts the count file as delivered.
constexpr const char* kDelivered = "/delivered/leerbau.1";

bool g_kept = false;

bool copy_file(const char* from, const char* to) {
    const int in = ::open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    std::string content;
    char buf[512];
    ssize_t n = 0;
    while ((n = ::read(in, buf, sizeof buf)) > 0) content.append(buf, static_cast<size_t>(n));
    ::close(in);
    if (n < 0) return false;
    const int out = ::open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) return false;
    const bool ok =
        ::write(out, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    return ::close(out) == 0 && ok;
}

int page_fsync(int fd) {
    if (::fsync(fd) != 0) return -1;
    if (g_kept && page_sync_out() != 0) {
        errno = EIO;
        return -1;
    }
    return 0;
}

}  // namespace

bool open_storage() {
    g_kept = page_mount(kHome) == 1;
    const std::string path = std::string(kHome) + "/" + countfile::kName;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT && copy_file(kDelivered, path.c_str()) &&
        g_kept) {
        page_sync_out();  // a failure here only means the next visit copies it again
    }
    ::chdir(kHome);
    return g_kept;
}

bool storage_kept() {
    return g_kept;
}

const countfile::Io& page_io() {
    static const countfile::Io io = [] {
        countfile::Io i = countfile::system_io();
        i.fsync = page_fsync;
        return i;
    }();
    return io;
}

}  // namespace web
