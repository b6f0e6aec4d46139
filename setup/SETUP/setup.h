// setup: draws the chip count once per computer and writes the count file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace countfile {
struct Io;            // the replacement's system calls (countfile_write.h)
enum class Replaced;  // how the replacement came out (countfile_write.h)
}  // namespace countfile
namespace program {
struct Program;  // program.h
}  // namespace program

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
// The new file would have another group than leerbau.1, which lets its
// group do less than everyone else: its members would be let do more.
inline constexpr std::string_view kGroupWidened =
    "\nKann die Anzahl nicht in LEERBAU.1 schreiben: SETUP kann die Gruppe der Datei nicht "
    "beibehalten, und ihren Mitgliedern wäre mehr erlaubt als bisher\n";
// The new file would have another owner than leerbau.1, who would lose
// what the old file let him do.
inline constexpr std::string_view kOwnerLost =
    "\nKann die Anzahl nicht in LEERBAU.1 schreiben: SETUP kann den Besitzer der Datei nicht "
    "beibehalten, und er verlöre den Zugriff\n";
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

// A real pause (the platform's), and a message to standard output
// (out::write: a message that cannot be written is told on standard error
// and does not change the exit code: the count file is what the run is
// about).
void sleep_ms(int ms);
void print_stdout(std::string_view utf8);

// Options::dir for the current directory. This header is shared with
// platforms that have no <fcntl.h>: the POSIX file layer turns it into
// AT_FDCWD.
inline constexpr int kCurrentDir = -1;

// `dir` and `io` are for the POSIX file layer (setup.cpp); another
// platform's ignores them.
struct Options {
    int dir = kCurrentDir;  // directory of the files (a descriptor), or the current one
    uint16_t seed = 0;      // low 16 bits of time()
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

// --- Setup's file layer: the part of the run that a platform provides ---
//
// The files of the run as the platform's file system holds them, in the
// current directory (or Options::dir). The shared run (run_with) asks them
// in the order below; a platform's run() makes its Files and calls it.
class Files {
  public:
    virtual ~Files() = default;
    // If "leerbau#.exe" can be opened for reading, it is deleted (a failure
    // to delete is ignored) and the marker kTempContent is written into
    // "temp.tmp", which is removed again. Only a regular file counts: a
    // device, a pipe or a directory of that name is left alone and never
    // opened. "temp.tmp" is made only where no file of that name exists, so
    // one of the user's own is neither overwritten nor deleted.
    virtual void remove_old_program() = 0;
    // Opens the count file (a regular file only, as
    // platform::read_count_file) and locks it against another setup,
    // waiting for one that holds it; after kLockNoticeMs of waiting,
    // `o.print` is given kWaitingForLock. A file system without locks is no
    // reason to stop. The lock is held at least until replace() has
    // returned. False when there is no count file.
    virtual bool open_locked(const Options& o) = 0;
    // What the run says when open_locked found no count file to open:
    // countfile::kMissingMessage, or more where the platform knows more
    // (another program holds the file and lets nobody read it).
    virtual const char* not_opened_message() const;
    // The first value of the count file open_locked opened (countfile.h).
    virtual int16_t first_value() = 0;
    // Why the count file may not be replaced (kSymlink, kHardLink,
    // kTooLarge, kNotWritten), or an empty text when it may.
    virtual std::string_view refusal() = 0;
    // Puts `content` in the count file's place: afterwards the name holds
    // the old file untouched or the whole new content, whenever the program
    // is killed or the power fails (countfile_write.h), and nothing else is
    // left behind.
    virtual countfile::Replaced replace(std::string_view content) = 0;
};

// The run on `files`, step by step: seed, remove the old program file,
// open the count file under the lock, read its first value, draw 400
// values, put them in its place, pause, report (finish). Returns the exit
// code. The same on every platform.
int run_with(Files& files, const Options& o);

// The whole run on the platform's files; returns the exit code. From
// reading the first value until the new content has replaced the old, the
// count file is locked, so that a second setup started meanwhile waits and
// then finds it set up. Each platform defines it (POSIX: setup.cpp, with
// flock).
int run(const Options& options);

// The run as the program does it: seeded from the clock, a real pause, the
// messages on standard output. Each platform defines it.
int main();

// setup as the shared start and end run it (program.h): --help, --version,
// then main().
extern const program::Program kProgram;

}  // namespace setup
