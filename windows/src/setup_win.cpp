// setup's file layer on Windows (setup.h): the old program file and the
// temp marker, the count file under the directory's lock, its replacement
// (countfile_write_win.h); the run's steps are run_common.cpp's.
//
// The lock is a named mutex of the count file's directory (its volume
// serial number and file index), not a lock on the file: the file is
// replaced, and Windows cannot move a new file over one that is still open,
// so a lock on it would have to be let go before the replacement. The mutex
// is held from the first value read until the new file is in place; a setup
// that is killed meanwhile leaves it abandoned, which the next one takes.
#include <windows.h>
// (after windows.h, whose types it uses)
#include <aclapi.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "countfile.h"
#include "countfile_open_win.h"
#include "countfile_write_win.h"
#include "setup.h"
#include "wtext.h"

namespace setup {

namespace {

class Handle {
  public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }
    bool ok() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    void reset(HANDLE h = INVALID_HANDLE_VALUE) {
        if (ok()) CloseHandle(h_);
        h_ = h;
    }

  private:
    HANDLE h_;
};

// A file's identity on Windows: the volume's serial number and the file's
// index on it (the C runtime's st_dev and st_ino say nothing).
struct Identity {
    DWORD volume = 0;
    ULONGLONG index = 0;
    bool operator==(const Identity&) const = default;
};

bool info_of(HANDLE h, BY_HANDLE_FILE_INFORMATION* info) {
    return GetFileInformationByHandle(h, info) != 0;
}

Identity identity(const BY_HANDLE_FILE_INFORMATION& i) {
    return {i.dwVolumeSerialNumber, (ULONGLONG{i.nFileIndexHigh} << 32) | i.nFileIndexLow};
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Writes the marker into "temp.tmp", which is removed when it is closed.
// It is made only where no file of that name exists, so a "temp.tmp" of
// the user's own is neither overwritten nor deleted.
void write_and_remove_temp() {
    const Handle h(CreateFileW(win::to_utf16(kTempFile).c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                               CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                               nullptr));
    if (!h.ok()) return;
    DWORD n = 0;
    // The marker's content matters to nobody; a short write is not looked at.
    WriteFile(h.get(), kTempContent.data(), static_cast<DWORD>(kTempContent.size()), &n, nullptr);
}

// If "leerbau#.exe" can be opened for reading, it is deleted (a failure to
// delete is ignored) and the temp marker is written and removed.
void remove_old_program() {
    const std::wstring name = win::to_utf16(kOldProgram);
    {
        const Handle h(CreateFileW(name.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!h.ok()) return;  // missing, or a directory
    }
    DeleteFileW(name.c_str());
    write_and_remove_temp();
}

// The lock of the current directory: a mutex named after its identity, in
// the whole machine's name space where this user may make one, else in the
// session's. Held while it lives; none where no name can be made (the run
// goes on without one, as on a file system without locks).
class DirectoryLock {
  public:
    // `waiting` is told when another setup has held the lock for
    // kLockNoticeMs, and the wait goes on.
    explicit DirectoryLock(const std::function<void(std::string_view)>& waiting) {
        const Handle dir(CreateFileW(L".", FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        BY_HANDLE_FILE_INFORMATION info{};
        if (!dir.ok() || !info_of(dir.get(), &info)) return;
        const Identity id = identity(info);
        wchar_t name[96];
        for (const wchar_t* space : {L"Global", L"Local"}) {
            std::swprintf(name, 96, L"%ls\\Leerbau-Setup-%08lX-%016llX", space,
                          static_cast<unsigned long>(id.volume),
                          static_cast<unsigned long long>(id.index));
            mutex_ = CreateMutexW(nullptr, FALSE, name);
            if (mutex_ != nullptr) break;
        }
        if (mutex_ == nullptr) return;
        DWORD r = WaitForSingleObject(mutex_, kLockNoticeMs);
        if (r == WAIT_TIMEOUT) {
            waiting(kWaitingForLock);
            r = WaitForSingleObject(mutex_, INFINITE);
        }
        held_ = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
    }
    ~DirectoryLock() {
        if (held_) ReleaseMutex(mutex_);
        if (mutex_ != nullptr) CloseHandle(mutex_);
    }
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

  private:
    HANDLE mutex_ = nullptr;
    bool held_ = false;
};

// Why the count file read through `read` may not be replaced, or an empty
// text when it may.
std::string_view refusal(HANDLE read) {
    BY_HANDLE_FILE_INFORMATION read_info{};
    if (!info_of(read, &read_info)) return kNotWritten;
    const std::wstring name = win::to_utf16(countfile::kName);
    // The name itself, not what it leads to: a symbolic link or junction was
    // read through (as the scanner does), but is not written through.
    const Handle own(
        CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION own_info{};
    if (!own.ok() || !info_of(own.get(), &own_info)) return kNotWritten;
    if ((own_info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return kSymlink;
    if (identity(own_info) != identity(read_info)) return kNotWritten;
    if (read_info.nNumberOfLinks > 1) return kHardLink;
    const ULONGLONG size = (ULONGLONG{read_info.nFileSizeHigh} << 32) | read_info.nFileSizeLow;
    if (size > static_cast<ULONGLONG>(kMaxCountFileSize)) return kTooLarge;
    // The file is replaced, not written; but one that may not be written
    // (read-only, or held by another program that shares no writing) stays
    // unwritten by setup as well. The attribute is looked at itself, as an
    // administrator (or root under wine) may open a read-only file.
    if ((read_info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) return kNotWritten;
    const Handle w(CreateFileW(name.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!w.ok()) return kNotWritten;
    return {};
}

// The access control list of an open file, as the replacement is to keep
// it; none where the file system has none (FAT) or it cannot be read.
class Dacl {
  public:
    explicit Dacl(HANDLE h) {
        if (GetSecurityInfo(h, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl_,
                            nullptr, &sd_) != ERROR_SUCCESS) {
            dacl_ = nullptr;
            sd_ = nullptr;
            return;
        }
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        if (GetSecurityDescriptorControl(sd_, &control, &revision)) {
            protected_ = (control & SE_DACL_PROTECTED) != 0;
        }
    }
    ~Dacl() {
        if (sd_ != nullptr) LocalFree(sd_);
    }
    Dacl(const Dacl&) = delete;
    Dacl& operator=(const Dacl&) = delete;
    PACL get() const { return dacl_; }
    bool is_protected() const { return protected_; }

  private:
    PACL dacl_ = nullptr;
    PSECURITY_DESCRIPTOR sd_ = nullptr;
    bool protected_ = false;
};

// The files of a run on Windows, in the current directory: the count file
// opened under the directory's lock, which is held until the run is over.
class WinFiles : public Files {
  public:
    ~WinFiles() override { close(); }

    void remove_old_program() override { setup::remove_old_program(); }

    bool open_locked(const Options& o) override {
        lock_.emplace(o.print);
        file_ = win::open_count_file();
        return file_ != INVALID_HANDLE_VALUE;
    }

    int16_t first_value() override { return win::read_first_value(file_); }

    std::string_view refusal() override {
        const std::string_view why = setup::refusal(file_);
        dacl_.emplace(file_);  // who may do what with it stays as it was
        // Closed before the replacement: Windows moves no file over an open one.
        close();
        return why;
    }

    // Of the outcomes, Windows' replacement gives Yes, No, NoNewFile and
    // AttrsLost; the others are POSIX's alone.
    countfile::Replaced replace(std::string_view content) override {
        const PACL dacl = dacl_ ? dacl_->get() : nullptr;
        return countfile::replace_here(content, dacl, dacl_ && dacl_->is_protected()).outcome;
    }

  private:
    void close() {
        if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
        file_ = INVALID_HANDLE_VALUE;
    }

    std::optional<DirectoryLock> lock_;
    HANDLE file_ = INVALID_HANDLE_VALUE;
    std::optional<Dacl> dacl_;
};

}  // namespace

int run(const Options& o) {
    WinFiles files;
    return run_with(files, o);
}

void sleep_ms(int ms) {
    Sleep(static_cast<DWORD>(ms));
}

int main() {
    Options o;
    o.seed = static_cast<uint16_t>(std::time(nullptr) & 0xFFFF);
    return run(o);
}

}  // namespace setup
