// Replacing the count file on Windows: the same promise as on Linux, made
// with Windows' own calls.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

#include "countfile_write.h"

namespace countfile {

struct WinReplaceResult {
    Replaced outcome = Replaced::No;
    DWORD error = 0;  // the Windows error of the failure
};

// Replaces the count file in the current directory by `content`: a new file
// of a name of its own (".leerbau.1.neu-" and random letters, made only if
// no file of that name exists) is written whole, flushed (FlushFileBuffers)
// and moved over the count file with MoveFileExW (REPLACE_EXISTING and
// WRITE_THROUGH), which is whole or not at all and on the disk when it
// returns. Until then the count file is not touched; on any failure the new
// file is removed again. A count file that another program holds open
// without FILE_SHARE_DELETE cannot be replaced: it is tried again for
// `held_ms`, then given up (Replaced::No).
//
// `dacl`, if given, is the old file's access control list: the new file
// gets it (`protect`: without the entries the folder passes on, as the old
// one had it), or, where it cannot, is not put in place (Replaced::AttrsLost).
//
// While it is written the new file is hidden and temporary (Explorer shows
// it not, and Windows keeps it in the cache); both are cleared, leaving the
// archive bit of a changed file, before it takes the count file's place.
// `written`, if given, is called with its name once it is written (tests).
WinReplaceResult replace_here(std::string_view content, PACL dacl = nullptr, bool protect = false,
                              unsigned held_ms = 1000,
                              const std::function<void(const std::wstring&)>& written = {});

// Removes the new files that a replacement cut short left in the current
// directory (a setup killed while writing): only files of replace_here's
// own names, no directory and no link. To be called with the directory's
// lock held, so that no running replacement loses its file.
void remove_leftovers();

}  // namespace countfile
