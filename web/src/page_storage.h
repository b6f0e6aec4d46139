// The count file's home in the browser: the directory /leerbau, kept in the
// browser's IndexedDB. The first visit finds the delivered file there; every
// change setup makes is written back before setup reports it.
#pragma once

#include "countfile_write.h"

namespace web {

// The program's directory, the current directory once open_storage ran.
inline constexpr const char* kHome = "/leerbau";

// Mounts the directory, loads what the browser kept, puts the delivered
// count file there if there is none yet, and makes it the current
// directory. False when the browser keeps nothing (private mode, storage
// refused): the directory then lives only as long as the page.
bool open_storage();

// True when open_storage found the browser's storage usable.
bool storage_kept();

// The count file's system calls as setup makes them, with a flush to the
// browser's storage as part of every fsync: setup reports success only
// after the browser holds the new file.
const countfile::Io& page_io();

}  // namespace web
