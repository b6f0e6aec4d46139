// setup: draws the chip count once per computer and writes the count file.
#pragma once

#include <fcntl.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace countfile {
struct Io;            // the replacement's system calls (countfile_write.h)
enum class Replaced;  // how the replacement came out (countfile_write.h)
}  // namespace countfile

namespace setup {

// Messages on standard output (UTF-8 here; printed in the locale's encoding).
inline constexpr std::string_view kAlreadyDone =
    "\nSETUP wurde auf diesen Rechner schon durchgeführt\n";
inline constexpr std::string_view kSucceeded = "\nSETUP erfolgreich beendet\n";
// The 400 lines could not be written; leerbau.1 is as it was.
inline constexpr std::string_view kNotWritten = "\nKann die Anzahl nicht in LEERBAU.1 schreiben\n";
// The new content has taken the place of the old, but could not be made
// sure on the disk: after a power cut it may be the old one again.
inline constexpr std::string_view kNotDurable =
    "\nDie Anzahl steht in LEERBAU.1, ist aber nicht sicher auf der Platte\n";
// leerbau.1 is a symbolic link: setup reads through it but does not write.
inline constexpr std::string_view kSymlink =
    "\nLEERBAU.1 ist ein symbolischer Link, SETUP schreibt nicht hinein\n";
// leerbau.1 has further names: written in place they would all change, and
// replaced they would no longer be the same file; so neither is done.
inline constexpr std::string_view kHardLink =
    "\nLEERBAU.1 hat weitere Namen (harter Link), SETUP schreibt nicht hinein\n";
// leerbau.1 is larger than any count file; it is left as it is.
inline constexpr std::string_view kTooLarge =
    "\nKann die Anzahl nicht in LEERBAU.1 schreiben: die Datei ist zu groß (über 16 MiB)\n";
// The new content is written beside the old file and then takes its place;
// where the directory allows no new file, leerbau.1 is left as it was.
inline constexpr std::string_view kNoNewFile =
    "\nKann die Anzahl nicht in LEERBAU.1 schreiben: im Verzeichnis kann keine neue Datei "
    "angelegt werden\n";
// The new file would have another group than leerbau.1, which lets its
// group do more than everyone else: its members would lose the count.
inline constexpr std::string_view kGroupLost =
    "\nKann die Anzahl nicht in LEERBAU.1 schreiben: SETUP kann die Gruppe der Datei nicht "
    "beibehalten, und ihre Mitglieder verlören den Zugriff\n";
// The ACL or the user.* attributes of leerbau.1 cannot be given to the new
// file; without them it would allow others more or less than before.
inline constexpr std::string_view kAttrsLost =
    "\nKann die Anzahl nicht in LEERBAU.1 schreiben: die Zugriffsrechte (ACL) oder die "
    "erweiterten Attribute der Datei lassen sich nicht übernehmen\n";
// Someone put another file under the new file's name before it took the
// place of leerbau.1; that is not installed.
inline constexpr std::string_view kSwapped =
    "\nKann die Anzahl nicht in LEERBAU.1 schreiben: die neue Datei wurde vor dem Umbenennen "
    "ausgetauscht\n";
// Another program holds the lock on leerbau.1; said after kLockNoticeMs.
inline constexpr std::string_view kWaitingForLock =
    "\nSETUP wartet auf ein anderes Programm, das LEERBAU.1 gesperrt hält (Strg-C bricht ab)\n";
inline constexpr int kLockNoticeMs = 1000;

// Exit codes. A run that drew and wrote the count, or found nothing to do,
// ends with 0; only a count that could not be written ends otherwise.
inline constexpr int kExitOk = 0;
inline constexpr int kExitNotWritten = 1;
inline constexpr int kExitNotDurable = 2;
// Standard input, output or error was closed and could not be filled, so
// setup did not start: the count file is untouched, as with kExitNotWritten.
inline constexpr int kExitCannotStart = 1;

// The files of the run, in its directory (Options::dir: the current one).
inline constexpr const char* kOldProgram = "leerbau#.exe";
inline constexpr const char* kTempFile = "temp.tmp";
inline constexpr std::string_view kTempContent = "001101010010101";
inline constexpr int kPauseMs = 2000;

// A count file larger than this is left alone: no count file setup writes
// comes near it, so such a file is not what it seems.
inline constexpr int64_t kMaxCountFileSize = 16 * 1024 * 1024;

// A real pause, and a message to standard output in the locale's encoding
// (a message that cannot be written is told on standard error and does not
// change the exit code: the count file is what the run is about).
void sleep_ms(int ms);
void print_stdout(std::string_view utf8);

struct Options {
    int dir = AT_FDCWD;  // directory of the files: AT_FDCWD, the current one
    uint16_t seed = 0;   // low 16 bits of time()
    std::function<void(int ms)> delay = sleep_ms;  // the pause before the last message
    std::function<void(std::string_view)> print = print_stdout;
    const countfile::Io* io = nullptr;  // the replacement's system calls; nullptr: the system's
    // Called with the count file locked, after its first value said that it
    // is to be written and before anything is written (for tests).
    std::function<void()> before_write;
};

class Rand15;

// The count file's 400 lines as a run draws them from `rng`: the count
// first, then 399 filler values.
std::string draw_lines(Rand15& rng);

// The end of a run once the count file's replacement came out as
// `replaced`: what went wrong said and its exit code, or the pause, the
// success message and kExitOk.
int finish(countfile::Replaced replaced, const Options& o);

// The whole run; returns the exit code. From reading the first value until
// the new content has replaced the old, the count file is locked (flock), so
// that a second setup started meanwhile waits and then finds it set up.
int run(const Options& options);

// The run as the program does it: seeded from the clock, a real pause, the
// messages on standard output.
int main();

}  // namespace setup
