/*
 * Carries out the journal's calls on DOS handles, repeating partial reads and writes and closing
 * the handle before returning.
 */
#include "journal_dos.h"

#include "files.h"

namespace dos {

bool DosFiles::exists(const char* name) {
    // The dos:: is needed: a plain exists would call this method again.
    return dos::exists(name);
}

bool DosFiles::read(const char* name, char* buf, size_t cap, size_t& n) {
    const int h = open_read(name);
    if (h == kNoHandle) return false;
    n = 0;
    while (n < cap) {
        const int got = dos::read(h, buf + n, cap - n);
        // 0 is the end of the file, -1 an error; both keep the bytes so far and return true,
        // leaving the caller to judge the content.
        if (got <= 0) break;
        n += static_cast<size_t>(got);
    }
    close(h);
    return true;
}

bool DosFiles::write_new(const char* name, std::string_view content) {
    const int h = create(name);
    if (h == kNoHandle) return false;
    bool ok = true;
    for (size_t done = 0; ok && done < content.size();) {
        const int n = dos::write(h, content.data() + done, content.size() - done);
        ok = n > 0;  // 0 bytes written: the disk is full
        if (ok) done += static_cast<size_t>(n);
    }
    // Before DOS 3.3 there is no commit; closing writes the buffers too.
    commit(h);
    // close stands first so that the handle is released even after a failed write.
    return close(h) && ok;
}

bool DosFiles::remove(const char* name) {
    return dos::remove(name);
}

bool DosFiles::rename(const char* from, const char* to) {
    return dos::rename(from, to);
}

}  // namespace dos
