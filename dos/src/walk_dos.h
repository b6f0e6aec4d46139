// The scan's disk activity on DOS: the directories of drive C: read through
// (FindFirst and FindNext), as "dir c: /s > NUL" reads them, without a
// command interpreter and without a word on the screen.
#pragma once

namespace dos {

// Bounded: at most kMaxEntries entries, kMaxSeconds seconds and the depth
// that a DOS path allows; a missing drive C:, or a drive that does not
// answer (the critical-error handler fails the call), ends it at once.
// Ctrl-C or Ctrl-Break during it end the program.
inline constexpr unsigned kMaxEntries = 20000;
inline constexpr unsigned kMaxSeconds = 15;
void walk_drive_c();

}  // namespace dos
