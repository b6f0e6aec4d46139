// What the Windows walk decides from a directory entry's attributes alone.
#pragma once

#include <windows.h>

namespace scanner {

// True if the walk goes into an entry with these attributes: a directory
// that is no reparse point (junction, symbolic link, mount point), no cloud
// placeholder (RECALL_ON_OPEN, RECALL_ON_DATA_ACCESS) and not offline.
bool walk_enters(DWORD attributes);

}  // namespace scanner
