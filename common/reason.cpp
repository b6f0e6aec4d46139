/*
 * Turns an errno value into message text by searching a constant table built from the error codes
 * this system defines, and formats the bare number when the search finds nothing. The result is
 * never null, so out::write can append it to its error line unchecked. Table texts are literals
 * that stay valid for the whole run; the numbered text is overwritten by later calls.
 */
#include "reason.h"

#include <cerrno>
#include <cstdio>

namespace reason {

namespace {

struct Known {
    int err;
    // UTF-8 without a final full stop or line break: out::write adds the line break itself, and
    // platform::write_stderr converts the finished line for the locale.
    const char* text;
};

// The reasons these programs can meet: writing a message or the count file,
// opening the terminal or a file, making a child. Only those outside the C
// standard's three are guarded, as not every system has each.
constexpr Known kKnown[] = {
#ifdef ENOSPC
    {ENOSPC, "kein Platz mehr auf dem Datenträger"},
#endif
#ifdef EDQUOT
    {EDQUOT, "Speicherkontingent erschöpft"},
#endif
#ifdef EFBIG
    {EFBIG, "Datei zu groß"},
#endif
#ifdef EPIPE
    {EPIPE, "der Empfänger liest nicht mehr"},
#endif
#ifdef EIO
    {EIO, "Ein-/Ausgabefehler"},
#endif
#ifdef EACCES
    {EACCES, "keine Berechtigung"},
#endif
#ifdef EPERM
    {EPERM, "nicht erlaubt"},
#endif
#ifdef EROFS
    {EROFS, "Dateisystem nur lesbar"},
#endif
#ifdef EMFILE
    {EMFILE, "zu viele offene Dateien"},
#endif
#ifdef ENFILE
    {ENFILE, "zu viele offene Dateien im System"},
#endif
#ifdef ENOMEM
    {ENOMEM, "nicht genug Speicher"},
#endif
#ifdef ENXIO
    {ENXIO, "kein solches Gerät"},
#endif
#ifdef ENODEV
    {ENODEV, "kein solches Gerät"},
#endif
#ifdef ENOENT
    {ENOENT, "nicht vorhanden"},
#endif
#ifdef ENOTTY
    {ENOTTY, "kein Terminal"},
#endif
#ifdef EBADF
    {EBADF, "ungültiger Dateideskriptor"},
#endif
#ifdef EINVAL
    {EINVAL, "ungültiges Argument"},
#endif
#ifdef EAGAIN
    {EAGAIN, "vorübergehend nicht verfügbar"},
#endif
#ifdef EINTR
    {EINTR, "durch ein Signal unterbrochen"},
#endif
#ifdef EISDIR
    {EISDIR, "ist ein Verzeichnis"},
#endif
#ifdef ENOTDIR
    {ENOTDIR, "kein Verzeichnis"},
#endif
#ifdef ELOOP
    {ELOOP, "zu viele symbolische Verknüpfungen"},
#endif
#ifdef EEXIST
    {EEXIST, "schon vorhanden"},
#endif
#ifdef EBUSY
    {EBUSY, "Gerät oder Ressource belegt"},
#endif
#ifdef ENAMETOOLONG
    {ENAMETOOLONG, "Name zu lang"},
#endif
#ifdef ENOTCONN
    {ENOTCONN, "keine Verbindung"},
#endif
#ifdef ECONNRESET
    {ECONNRESET, "Verbindung von der Gegenseite getrennt"},
#endif
#ifdef ETIMEDOUT
    {ETIMEDOUT, "Zeitüberschreitung"},
#endif
#ifdef ESTALE
    {ESTALE, "veraltete Netzwerkdatei"},
#endif
#ifdef ENOLCK
    {ENOLCK, "keine Sperren verfügbar"},
#endif
#ifdef ENOSYS
    {ENOSYS, "Funktion nicht vorhanden"},
#endif
};

}  // namespace

const char* german(int err) {
    // The first match wins, so if a system gives two of these codes the same number, the earlier
    // entry supplies the text; a switch would not compile there.
    for (const Known& k : kKnown) {
        if (k.err == err) return k.text;
    }
    // Static because the pointer outlives the call; being shared, it must not be used from two
    // threads at once.
    static char other[32];
    // The longest 32-bit value, -2147483648, takes 11 characters after the 11 of the prefix, 23
    // bytes with the NUL, so nothing is cut off.
    std::snprintf(other, sizeof other, "Fehler Nr. %d", err);
    return other;
}

}  // namespace reason
