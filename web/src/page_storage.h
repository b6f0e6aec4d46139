// The count file's home in the browser: the directory /leerbau, kept in the
// browser's IndexedDB. The first visit finds the delivered file there; every
// change setup makes is written back before setup reports it. Several tabs
// of one browser share that storage: a program reads it again before it
// starts, and setup holds the browser's lock from its read to its write.
#pragma once

#include "countfile_write.h"

namespace web {

// The program's directory, the current directory once the browser's storage
// has answered.
inline constexpr const char* kHome = "/leerbau";

// Why the browser keeps nothing, or Kept.
enum class Storage {
    Kept,
    Missing,     // the browser has no IndexedDB
    Refused,     // it refused to open it (private mode, settings)
    NoAnswer,    // it did not answer within a few seconds
    Full,        // a write failed for want of room
    WriteFailed  // a write failed otherwise
};

// Begins to mount the directory and load what the browser kept, and
// returns at once. Once the browser has answered, the delivered count file
// is put there if there is none yet, and the directory becomes the current
// one. When the browser keeps nothing, the directory lives only as long as
// the page.
void open_storage();

// Whether the browser has answered yet; false at once while it has not.
bool storage_answered();

// Waits until the browser has answered, a few seconds at most.
void wait_storage();

// How the storage stands now: Kept, or why the count is not kept. Only
// meaningful once the browser has answered.
Storage storage_state();

// Reads the directory again from the browser's storage, for what another
// tab has written since (a no-op when nothing is kept); waits for the
// browser's first answer if it has not come yet.
void reload_storage();

// Holds the browser's lock on the count file across its tabs (the Web
// Locks API; where a browser lacks it, one tab alone is assumed).
class StorageLock {
  public:
    StorageLock();
    ~StorageLock();
    StorageLock(const StorageLock&) = delete;
    StorageLock& operator=(const StorageLock&) = delete;
};

// The count file's system calls as setup makes them, with a flush to the
// browser's storage as part of every fsync: setup reports success only
// after the browser holds the new file. A flush that fails leaves the file
// in the page for the rest of the visit, and storage_state says why.
const countfile::Io& page_io();

}  // namespace web
