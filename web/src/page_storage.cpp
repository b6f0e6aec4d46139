#include "page_storage.h"

#include <emscripten.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "countfile.h"
#include "delivered.h"
#include "page_console.h"

// The macros' bodies are JavaScript, kept as written.
// clang-format off
// Begins to open the browser's storage (the page's store, which boot.js
// began to open already, bounded in time) and returns at once: the program
// goes on while the browser answers. The answer, once there, is 0 when the
// storage answered, else a web::Storage: 1 no IndexedDB, 2 it refused, 3 it
// did not answer. It wakes a program that waits for a key, so that the
// prompt can say at once why the count is not kept.
EM_JS(void, page_store_begin, (), {
    Module.leerbauStored = -1;
    Module.leerbauStorage = Module.leerbauStore.opened().catch(() => 2).then((code) => {
        Module.leerbauStored = code;
        if (Module.leerbauWake) Module.leerbauWake();
        return code;
    });
});

// The storage's answer, or -1 while there is none yet.
EM_JS(int, page_store_answer, (), { return Module.leerbauStored; });

// Waits for the storage's answer (bounded by the store's own timeout).
EM_ASYNC_JS(int, page_store_wait, (), { return await Module.leerbauStorage; });

// Reads the stored count file: its length, with the bytes kept for
// page_take_bytes; -2 when none is stored; -1 when the storage failed.
EM_ASYNC_JS(int, page_read, (), {
    const r = await Module.leerbauStore.read();
    if (!r || r.failed) return -1;
    Module.leerbauBytes = r.bytes;
    return r.bytes ? r.bytes.length : -2;
});

// Copies the bytes page_read or page_write kept to `to`.
EM_JS(void, page_take_bytes, (char* to), {
    if (Module.leerbauBytes) HEAPU8.set(Module.leerbauBytes, to);
    Module.leerbauBytes = null;
});

// Stores `len` bytes at `bytes` as the count file if the stored one is
// still the `expected_len` bytes at `expected` (none: -1): 0 stored, 1 not,
// as another file is stored now, 4 not for want of room, 5 not for another
// failure or no answer in time.
EM_ASYNC_JS(int, page_write, (const char* expected, int expected_len, const char* bytes, int len), {
    const want = expected_len < 0 ? null : HEAPU8.slice(expected, expected + expected_len);
    const r = await Module.leerbauStore.write(want, HEAPU8.slice(bytes, bytes + len));
    if (!r || r.failed) return r && r.failed === 'quota' ? 4 : 5;
    return r.written ? 0 : 1;
});

// Waits for the browser's lock on the count file and holds it until
// page_unlock: 0 held, or none to be had (no Web Locks, or a request the
// browser rejects, as it does where the site's data is blocked); 1 Ctrl-C
// came first, and the request is withdrawn.
EM_ASYNC_JS(int, page_lock, (), {
    if (!navigator.locks || !navigator.locks.request) return 0;
    return await new Promise((resolve) => {
        const abort = new AbortController();
        let settled = false;
        const settle = (v) => {
            if (settled) return false;
            settled = true;
            Module.leerbauWake = null;
            resolve(v);
            return true;
        };
        Module.leerbauWakeOnKey = false;
        Module.leerbauWake = () => {
            if (!Module.leerbauBreak) return;
            abort.abort();
            settle(1);
        };
        try {
            navigator.locks.request('leerbau.1', { signal: abort.signal }, () => new Promise((release) => {
                // Granted after Ctrl-C: given back at once.
                if (!settle(0)) return release();
                Module.leerbauUnlock = release;
            })).catch(() => settle(0));
        } catch (e) {
            settle(0);
        }
    });
});

EM_JS(void, page_unlock, (), {
    if (Module.leerbauUnlock) Module.leerbauUnlock();
    Module.leerbauUnlock = null;
});
// clang-format on

namespace web {

namespace {

Storage g_state = Storage::Missing;
bool g_answered = false;
// The count file as last read from the storage or stored, or none; what a
// store must still find there.
std::optional<std::string> g_stored;
bool g_seen = false;  // a stored count file was read or stored in this visit
bool g_lost = false;
bool g_fetch_due = false;  // the stored file is still to be read once

std::string count_path() {
    return std::string(kHome) + "/" + countfile::kName;
}

const std::string& delivered() {
    static const std::string d(reinterpret_cast<const char*>(kDeliveredCountFile),
                               sizeof kDeliveredCountFile);
    return d;
}

// The whole content of the file `fd`, or none.
std::optional<std::string> read_fd(int fd) {
    std::string out;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) return std::nullopt;
        if (n == 0) return out;
        out.append(buf, static_cast<size_t>(n));
    }
}

std::optional<std::string> read_file(int dir, const char* name) {
    const int fd = ::openat(dir, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    auto content = read_fd(fd);
    ::close(fd);
    return content;
}

// The count file in the page's directory becomes `content`.
void put_file(const std::string& content) {
    const std::string path = count_path();
    if (read_file(AT_FDCWD, path.c_str()) == content) return;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const bool ok =
        ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    ::close(fd);
    if (!ok) ::unlink(path.c_str());
}

// Stores `content` if the stored file is still g_stored: 0 stored, else as
// page_write answers.
int store(const std::string& content) {
    const int expected_len = g_stored ? static_cast<int>(g_stored->size()) : -1;
    const int r = page_write(g_stored ? g_stored->data() : nullptr, expected_len, content.data(),
                             static_cast<int>(content.size()));
    if (r == 0) {
        g_stored = content;
        g_seen = true;
    }
    return r;
}

// The stored count file into the page's directory. Where none is stored,
// the delivered one goes there and is stored; true when one had been read
// or stored before in this visit, so that it is gone now.
bool fetch() {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int n = page_read();
        if (n == -1) return false;  // the page's copy stands; a store will say more
        if (n >= 0) {
            std::string bytes(static_cast<size_t>(n), '\0');
            page_take_bytes(bytes.data());
            put_file(bytes);
            g_stored = bytes;
            g_seen = true;
            return false;
        }
        const bool vanished = g_seen;
        g_stored.reset();
        put_file(delivered());
        // Another tab may store one meanwhile: then that one is read.
        const int r = store(delivered());
        if (r != 1) return vanished;
    }
    return false;
}

// Takes the storage's answer: the stored count file (or the delivered one)
// in place, and the directory the current one.
void settle(int answer) {
    g_answered = true;
    g_state = static_cast<Storage>(answer);
    ::mkdir(kHome, 0755);
    // What the browser stores is read once the prompt is up (fetch_once),
    // or by the first command.
    g_fetch_due = g_state == Storage::Kept;
    if (!read_file(AT_FDCWD, count_path().c_str())) put_file(delivered());
    ::chdir(kHome);
}

// Setup's rename of its new file over the count file: the new file is
// stored first, if the stored file is still the one setup read. If another
// tab stored one since, nothing is renamed and the rename fails; if the
// storage cannot take it, the file counts for the visit.
int page_rename(int from_dir, const char* from, int to_dir, const char* to) {
    if (g_state == Storage::Kept && std::string(to) == countfile::kName) {
        const auto content = read_file(from_dir, from);
        if (!content) return -1;
        const int r = store(*content);
        if (r == 1) {
            g_lost = true;
            errno = EAGAIN;
            return -1;
        }
        if (r != 0) g_state = static_cast<Storage>(r);
    }
    return ::renameat(from_dir, from, to_dir, to);
}

}  // namespace

void open_storage() {
    page_store_begin();
}

bool storage_answered() {
    if (g_answered) return true;
    const int answer = page_store_answer();
    if (answer < 0) return false;
    settle(answer);
    return true;
}

void wait_storage() {
    if (!g_answered) settle(page_store_wait());
}

Storage storage_state() {
    return g_state;
}

void fetch_once() {
    if (!storage_answered() || !g_fetch_due) return;
    g_fetch_due = false;
    fetch();
}

bool reload_storage() {
    wait_storage();
    g_lost = false;
    g_fetch_due = false;
    if (g_state != Storage::Kept) return false;
    return fetch();
}

bool lost_to_another_tab() {
    return g_lost;
}

StorageLock::StorageLock() {
    if (page_lock() != 0) throw Interrupted{};
}

StorageLock::~StorageLock() {
    page_unlock();
}

const countfile::Io& page_io() {
    static const countfile::Io io = [] {
        countfile::Io i = countfile::system_io();
        i.rename = page_rename;
        return i;
    }();
    return io;
}

}  // namespace web
