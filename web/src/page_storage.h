// The count file's home in the browser: the directory /leerbau in the page's
// memory, with the count file kept in the browser's IndexedDB. The first
// visit stores the delivered file; setup's new file is stored as it takes
// the old one's place, before setup reports it. Several tabs of one browser
// share that storage: a program reads the stored file before it decides,
// and setup's write is stored only if the stored file is still the one it
// read (one IndexedDB transaction, which the browser runs one at a time on
// every origin); the browser's lock (Web Locks) is taken on top where it
// has one.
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

// Reads the count file as the browser stores it now into the directory,
// for what another tab has written since (a no-op when nothing is kept);
// waits for the browser's first answer if it has not come yet. Where the
// stored file is gone (the site's data cleared), the delivered one takes
// its place, stored again, and the answer is true.
bool reload_storage();

// Once the browser has answered, and only once: reads what it stores, and
// stores the delivered file where it has none (a first visit). Meant for
// when the prompt is up, so that the prompt does not wait for it.
void fetch_once();

// Whether the last setup's new file was not stored because another tab had
// stored one since this tab read it; cleared by reload_storage.
bool lost_to_another_tab();

// Holds the browser's lock on the count file across its tabs (the Web
// Locks API), where the browser has one and grants it: on a plain-HTTP
// site and where the site's data is blocked it has none, and the stored
// file's check alone keeps setups apart. Ctrl-C while it waits throws
// Interrupted.
class StorageLock {
  public:
    StorageLock();
    ~StorageLock();
    StorageLock(const StorageLock&) = delete;
    StorageLock& operator=(const StorageLock&) = delete;
};

// The count file's system calls as setup makes them, with the new file
// stored as part of its rename over the count file: setup reports success
// only after the browser holds it. A rename whose file another tab's came
// before fails (lost_to_another_tab); a store that fails otherwise leaves
// the file in the page for the rest of the visit, and storage_state says
// why.
const countfile::Io& page_io();

}  // namespace web
