// Why a call failed, in German: the programs' messages are German, and the
// C library's texts (strerror) are English in most locales a user of these
// programs has ("kein Terminal vorhanden: Too many open files").
#pragma once

namespace reason {

// The reason for `err` (an errno value) as a short German phrase in UTF-8,
// starting in lower case, as it follows a colon; "Fehler Nr. N" for a value
// not known here (in a buffer of its own that the next such call reuses).
const char* german(int err);

}  // namespace reason
