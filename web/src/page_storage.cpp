#include "page_storage.h"

#include <emscripten.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "countfile.h"
#include "delivered.h"

// The macros' bodies are JavaScript, kept as written.
// clang-format off
// Begins to mount IndexedDB's file system at `dir` and load it, and returns
// at once: the program goes on while the browser answers. The answer, once
// there, is 0 when the browser's storage answered, else a web::Storage:
// 1 no IndexedDB, 2 it refused, 3 it did not answer. The page has opened
// the database once already, bounded in time (Module.leerbauProbeStorage),
// which tells these apart before emscripten's file system relies on it.
// The answer wakes a program that waits for a key, so that the prompt can
// say at once why the count is not kept.
EM_JS(void, page_mount_begin, (const char* dir, int timeout_ms), {
    const path = UTF8ToString(dir);
    FS.mkdir(path);
    Module.leerbauStored = -1;
    const mounted = async () => {
        const opened = await Module.leerbauProbeStorage(path, timeout_ms);
        if (opened !== 0) return opened;
        FS.mount(IDBFS, {}, path);
        const loaded = await Promise.race([
            new Promise((resolve) => FS.syncfs(true, (e) => resolve(e ? 2 : 0))),
            new Promise((resolve) => setTimeout(() => resolve(3), timeout_ms))]);
        if (loaded !== 0) FS.unmount(path);
        return loaded;
    };
    Module.leerbauStorage = mounted().catch(() => 2).then((code) => {
        Module.leerbauStored = code;
        if (Module.leerbauWake) Module.leerbauWake();
        return code;
    });
});

// The storage's answer, or -1 while there is none yet.
EM_JS(int, page_mount_answer, (), { return Module.leerbauStored; });

// Waits for the storage's answer (bounded by page_mount_begin's timeout).
EM_ASYNC_JS(int, page_mount_wait, (), { return await Module.leerbauStorage; });

// Reads the directory again from IndexedDB (0), or -1.
EM_ASYNC_JS(int, page_sync_in, (int timeout_ms), {
    return await Promise.race([
        new Promise((resolve) => FS.syncfs(true, (e) => resolve(e ? -1 : 0))),
        new Promise((resolve) => setTimeout(() => resolve(-1), timeout_ms))]);
});

// Writes the in-memory directory out to IndexedDB: 0, or a web::Storage:
// 4 for want of room, 5 for any other failure or no answer in time.
EM_ASYNC_JS(int, page_sync_out, (int timeout_ms), {
    return await Promise.race([
        new Promise((resolve) => FS.syncfs(false, (e) => {
            if (!e) return resolve(0);
            const quota = e.name === 'QuotaExceededError' || /quota/i.test(String(e && (e.message || e)));
            resolve(quota ? 4 : 5);
        })),
        new Promise((resolve) => setTimeout(() => resolve(5), timeout_ms))]);
});

// Waits for the browser's lock on the count file, and holds it until
// page_unlock.
EM_ASYNC_JS(void, page_lock, (), {
    if (!navigator.locks) return;
    await new Promise((held) => {
        navigator.locks.request('leerbau.1', () => new Promise((release) => {
            Module.leerbauUnlock = release;
            held();
        }));
    });
});

EM_JS(void, page_unlock, (), {
    if (Module.leerbauUnlock) Module.leerbauUnlock();
    Module.leerbauUnlock = null;
});
// clang-format on

namespace web {

namespace {

// How long the browser's storage may take to answer before the page goes
// on without it.
constexpr int kStorageTimeoutMs = 4000;

Storage g_state = Storage::Missing;
bool g_answered = false;

// Writes the count file as delivered to `to`, made only if there is no
// file of that name.
bool write_delivered(const char* to) {
    const int out = ::open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) return false;
    const bool ok = ::write(out, kDeliveredCountFile, sizeof kDeliveredCountFile) ==
                    static_cast<ssize_t>(sizeof kDeliveredCountFile);
    return ::close(out) == 0 && ok;
}

// Puts the delivered count file in place where there is none (the first
// visit, or after the site's data was cleared).
void deliver() {
    const std::string path = std::string(kHome) + "/" + countfile::kName;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT && write_delivered(path.c_str()) &&
        g_state == Storage::Kept) {
        page_sync_out(
            kStorageTimeoutMs);  // a failure here only means the next visit copies it again
    }
}

// Takes the storage's answer: the count file in place, and the directory
// the current one.
void settle(int answer) {
    g_answered = true;
    g_state = static_cast<Storage>(answer);
    deliver();
    ::chdir(kHome);
}

int page_fsync(int fd) {
    if (::fsync(fd) != 0) return -1;
    if (g_state != Storage::Kept) return 0;
    // A browser that cannot keep the file still has it in the page: setup's
    // count holds for this visit, and the prompt says that it is not kept.
    const int failed = page_sync_out(kStorageTimeoutMs);
    if (failed != 0) g_state = static_cast<Storage>(failed);
    return 0;
}

}  // namespace

void open_storage() {
    page_mount_begin(kHome, kStorageTimeoutMs);
}

bool storage_answered() {
    if (g_answered) return true;
    const int answer = page_mount_answer();
    if (answer < 0) return false;
    settle(answer);
    return true;
}

void wait_storage() {
    if (!g_answered) settle(page_mount_wait());
}

Storage storage_state() {
    return g_state;
}

void reload_storage() {
    wait_storage();
    if (g_state != Storage::Kept) return;
    if (page_sync_in(kStorageTimeoutMs) == 0) deliver();
}

StorageLock::StorageLock() {
    page_lock();
}

StorageLock::~StorageLock() {
    page_unlock();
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
