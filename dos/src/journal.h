// Replacing the count file on DOS, which cannot rename over an existing
// file and has no locks: a journal of two names. The new content is written
// whole under a name of its own (LEERBAU.NEU), committed to the disk and
// closed; then LEERBAU.1 is deleted and the new file renamed into its
// place. Whatever moment the power goes, one of the two names holds a
// whole file, and both programs finish or drop what a cut left at their
// start (recover):
//   LEERBAU.1 missing, LEERBAU.NEU whole  -> it is renamed to LEERBAU.1
//   LEERBAU.1 present, LEERBAU.NEU too    -> the old stands, the new goes
//   LEERBAU.NEU not whole                 -> it goes
// "Whole" is the form setup writes: 400 lines, each a drawn value from 0 to
// 19, the first of them the count.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace journal {

inline constexpr const char* kCountFile = "LEERBAU.1";
inline constexpr const char* kNewFile = "LEERBAU.NEU";

// The file calls the journal makes, so that a test can cut the power
// between any two of them (DOS's own in journal_dos.cpp).
class Files {
  public:
    virtual ~Files() = default;
    virtual bool exists(const char* name) = 0;
    // Up to `cap` bytes of the file into `buf` (`n` of them); false when it
    // cannot be opened.
    virtual bool read(const char* name, char* buf, size_t cap, size_t& n) = 0;
    // Creates (or empties) the file, writes `content`, commits it to the
    // disk and closes it; false if any of that failed.
    virtual bool write_new(const char* name, std::string_view content) = 0;
    virtual bool remove(const char* name) = 0;
    virtual bool rename(const char* from, const char* to) = 0;
};

// The largest file that can be whole: 400 lines of "19" and CR LF.
inline constexpr size_t kMaxWhole = 400 * 4;

// Whether `content` is a whole count file as setup writes it (lines ending
// in CR LF, or LF alone).
bool is_whole(std::string_view content);

enum class Recovery {
    Nothing,    // no leftover
    Installed,  // LEERBAU.NEU was whole and LEERBAU.1 missing: renamed
    Dropped,    // LEERBAU.NEU was removed
};
Recovery recover(Files& files);

enum class Outcome {
    Replaced,    // LEERBAU.1 holds the new content
    NotWritten,  // LEERBAU.1 is as it was (or, if only the last rename
                 // failed, the new file waits under its own name for the
                 // next start's recovery)
};
Outcome replace(Files& files, std::string_view content);

// `text` with every LF turned into CR LF, as a DOS text file has it.
std::string dos_lines(std::string_view text);

}  // namespace journal
