// The Windows half of the file system (console/file_system.h), a twin of the POSIX one.
// Names are bytes of the code page in the programs, UTF-8 here (resolve_name turns the one
// into the other) and UTF-16 in the system's calls; the system matches them without regard
// to case, so a name is used as it is given.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX 1
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "console/errors.h"
#include "console/file_system.h"
#include "console/text.h"

namespace console {

namespace {

HANDLE handle_of(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
std::intptr_t value_of(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }
constexpr std::intptr_t kClosed = -1;  // INVALID_HANDLE_VALUE

std::wstring wide(const std::string& name) {
    if (name.empty()) return {};
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), text.data(), size);
    return text;
}

std::string narrow(const std::wstring& name) {
    if (name.empty()) return {};
    const int size =
        ::WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), text.data(), size, nullptr, nullptr);
    return text;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

FileIdentity identity_of(const BY_HANDLE_FILE_INFORMATION& info) {
    return FileIdentity{info.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

bool read_only(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_READONLY) != 0; }

// Error numbers for what the system said.
int open_error(DWORD error, bool reading) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND: return kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:  // a file where a folder of the name should be
    case ERROR_INVALID_DRIVE:
    case ERROR_NOT_READY:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return kPathNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_CANNOT_MAKE:
    case ERROR_DELETE_PENDING: return kPathFileAccessError;
    case ERROR_TOO_MANY_OPEN_FILES: return kTooManyFiles;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE: return kBadFileName;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_FILE_TOO_LARGE: return kDiskFull;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return kPermissionDenied;
    case ERROR_NOT_SAME_DEVICE: return kRenameAcrossDisks;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return kFileAlreadyExists;
    default: return reading ? kFileNotFound : kPathFileAccessError;
    }
}

int write_error(DWORD error) {
    switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_FILE_TOO_LARGE: return kDiskFull;
    case ERROR_LOCK_VIOLATION: return kPermissionDenied;
    default: return kPathFileAccessError;
    }
}

int rename_error(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_DRIVE:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_NOT_SAME_DEVICE:
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME: return open_error(error, true);
    default: return kIllegalFunctionCall;
    }
}

// A handle that closes itself, for the looks at a name.
class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() {
        if (open()) ::CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool open() const { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return h_; }

private:
    HANDLE h_;
};

// The name opened for a look at it alone: no data is read, so no other program's sharing
// stands in the way.
HANDLE open_for_look(const std::string& path, bool follow_links) {
    return ::CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | (follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
}

// The state of an open file: false when the system does not tell it.
bool state_of(HANDLE h, FileState& state) {
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_BASIC_INFO times{};
    if (::GetFileInformationByHandle(h, &info) == 0 ||
        ::GetFileInformationByHandleEx(h, FileBasicInfo, &times, sizeof times) == 0)
        return false;
    state.identity = identity_of(info);
    state.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    state.modified = times.LastWriteTime.QuadPart;
    state.changed = times.ChangeTime.QuadPart;
    return true;
}

// The size of a file by its name, the largest number when it cannot be told.
std::uint64_t size_of(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (::GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data) == 0) return ~std::uint64_t{0};
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The system's own check whether this user may write the file: an opening for writing
// that reads and writes nothing, and lets others do anything meanwhile.
bool may_write(const std::string& path) {
    const HANDLE h = ::CreateFileW(wide(path).c_str(), FILE_WRITE_DATA, kShareAll, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(h);
    return true;
}

// Where the folder part of a name ends (0 when there is none): after the last \ or /, or
// after the drive of a name such as C:timed.msg.
std::size_t folder_end(const std::string& path) {
    const auto at = path.find_last_of("\\/:");
    return at == std::string::npos ? 0 : at + 1;
}

// The place of a plain file: the name itself, or where its link leads.
bool target_of(const std::string& name, std::string& target, int& error) {
    NameFacts facts;
    if (const int looked = look_up(name, false, facts)) {
        error = looked;
        return false;
    }
    if (facts.kind != NameFacts::Kind::link) {
        target = name;
        return true;
    }
    Handle file(open_for_look(name, true));
    if (!file.open()) {
        error = open_error(::GetLastError(), true);
        return false;
    }
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetFinalPathNameByHandleW(file.get(), path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
        if (length == 0) {
            error = open_error(::GetLastError(), true);
            return false;
        }
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(length + 1);
    }
    // The long form \\?\C:\... as a plain name.
    if (path.rfind(L"\\\\?\\", 0) == 0 && path.rfind(L"\\\\?\\UNC\\", 0) != 0) path.erase(0, 4);
    target = narrow(path);
    return true;
}

double monotonic_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The copy of a rewrite in progress, for the control handler or a crash that must remove
// it: a fixed buffer, set before the copy exists and cleared once it is gone or in place.
wchar_t g_partial_copy[32768] = {};
std::atomic<bool> g_partial_copy_set{false};

void note_partial_copy(const std::wstring& path) {
    g_partial_copy_set = false;
    if (path.size() >= std::size(g_partial_copy)) return;
    std::memcpy(g_partial_copy, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
    g_partial_copy_set = true;
}

void forget_partial_copy() { g_partial_copy_set = false; }

// The lock of a rewrite: one byte far beyond the end of any file, so that it keeps other
// rewrites waiting without keeping anyone from reading the file itself (a lock of its bytes
// would, even for this program's own other handles on it).
constexpr DWORD kLockOffsetLow = 0xFFFFFFFE;
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

}  // namespace

void remove_partial_copy_now() {
    if (g_partial_copy_set.exchange(false)) ::DeleteFileW(g_partial_copy);
}

// ---- names --------------------------------------------------------------------------

int look_up(const std::string& path, bool follow_links, NameFacts& facts) {
    Handle file(open_for_look(path, follow_links));
    if (!file.open()) return open_error(::GetLastError(), true);
    NameFacts found;
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(file.get()) != FILE_TYPE_DISK || ::GetFileInformationByHandle(file.get(), &info) == 0) {
        found.kind = NameFacts::Kind::other;  // a device: NUL, CON, a port
    } else {
        found.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0       ? NameFacts::Kind::folder
                     : (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? NameFacts::Kind::link
                                                                                   : NameFacts::Kind::file;
        found.identity = identity_of(info);
        found.read_only = read_only(info.dwFileAttributes);
    }
    facts = found;
    return 0;
}

std::string resolve_name(std::string_view name, const CodePage& page) {
    const std::u16string text = page.to_utf16(name);
    return narrow(std::wstring(text.begin(), text.end()));
}

// ---- open files ---------------------------------------------------------------------

int SystemFile::open(const std::string& path, Mode mode, SystemFile& out) {
    const std::wstring name = wide(path);
    if (mode == Mode::write) {
        // A read-only file may not be emptied.
        const DWORD attributes = ::GetFileAttributesW(name.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES &&
            ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || read_only(attributes)))
            return kPathFileAccessError;
    }
    // Every other program may go on reading, writing, renaming or deleting the file: it is
    // as on POSIX, where nothing is kept from a file that is open, and the message can be
    // replaced while it is read.
    const HANDLE h = mode == Mode::read ? ::CreateFileW(name.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr)
                                        // Opened, then emptied: an existing file keeps its attributes (a
                                        // hidden one too, which creating it afresh would refuse).
                                        : ::CreateFileW(name.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS,
                                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return open_error(::GetLastError(), mode == Mode::read);
    SystemFile file;
    file.handle_ = value_of(h);
    // Only an ordinary file is read: a device may never end, and a pipe cannot be read twice
    // from its start as the lists and the message are. A pipe cannot be written as a file is.
    const DWORD type = ::GetFileType(h);
    if (type == FILE_TYPE_PIPE || (mode == Mode::read && type != FILE_TYPE_DISK)) return kPathFileAccessError;
    if (type == FILE_TYPE_DISK) {
        BY_HANDLE_FILE_INFORMATION info{};
        if (::GetFileInformationByHandle(h, &info) == 0) return kPathFileAccessError;
        if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return kPathFileAccessError;
        file.identity_ = identity_of(info);
        if (mode == Mode::write && ::SetEndOfFile(h) == 0) return write_error(::GetLastError());
    }
    out = std::move(file);
    return 0;
}

long SystemFile::read(char* into, std::size_t size) {
    DWORD got = 0;
    const auto wanted = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (::ReadFile(handle_of(handle_), into, wanted, &got, nullptr) == 0)
        return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return static_cast<long>(got);
}

long SystemFile::read_at(std::uint64_t offset, char* into, std::size_t size) {
    // A read at a place moves the place where read() goes on: it is put back afterwards.
    const HANDLE h = handle_of(handle_);
    LARGE_INTEGER here{};
    if (::SetFilePointerEx(h, LARGE_INTEGER{}, &here, FILE_CURRENT) == 0) return -1;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    const auto wanted = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    const BOOL read = ::ReadFile(h, into, wanted, &got, &at);
    const DWORD error = ::GetLastError();
    if (::SetFilePointerEx(h, here, nullptr, FILE_BEGIN) == 0) return -1;
    if (read == 0) return error == ERROR_HANDLE_EOF ? 0 : -1;
    return static_cast<long>(got);
}

int SystemFile::write(std::string_view first, std::string_view second, std::size_t& written) {
    for (std::string_view piece : {first, second}) {
        while (!piece.empty()) {
            DWORD put = 0;
            const auto size = static_cast<DWORD>(std::min<std::size_t>(piece.size(), 1u << 30));
            if (::WriteFile(handle_of(handle_), piece.data(), size, &put, nullptr) == 0)
                return write_error(::GetLastError());
            if (put == 0) return kDiskFull;
            written += put;
            piece.remove_prefix(put);
        }
    }
    return 0;
}

int SystemFile::sync() { return ::FlushFileBuffers(handle_of(handle_)) != 0 ? 0 : write_error(::GetLastError()); }

int SystemFile::close() {
    if (handle_ == kClosed) return 0;
    const HANDLE h = handle_of(handle_);
    handle_ = kClosed;
    return ::CloseHandle(h) != 0 ? 0 : kPathFileAccessError;
}

// ---- the rewrite of a file ----------------------------------------------------------

int FileRewrite::lock(const std::string& name, double seconds, FileRewrite& out, const std::function<bool()>& waiting) {
    constexpr auto kRetry = std::chrono::milliseconds(20);
    const double deadline = monotonic_seconds() + seconds;
    for (;;) {
        FileRewrite rewrite;
        rewrite.name_ = name;
        int error = 0;
        if (!target_of(name, rewrite.target_, error)) return error;
        if (const int opened = SystemFile::open(rewrite.target_, SystemFile::Mode::read, rewrite.locked_))
            return opened;
        // The lock belongs to this handle: it goes when the handle is closed, or when the
        // program ends however it ends, so a program that was killed never holds it.
        OVERLAPPED place{};
        place.Offset = kLockOffsetLow;
        place.OffsetHigh = kLockOffsetHigh;
        if (::LockFileEx(handle_of(rewrite.locked_.handle_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1,
                         0, &place) == 0) {
            // A file system that cannot lock: two rewrites at once could each take the
            // other's copy for a leftover, so there is none.
            const DWORD failure = ::GetLastError();
            if (failure != ERROR_LOCK_VIOLATION && failure != ERROR_IO_PENDING) return kPermissionDenied;
            {
                // Held by another program, which cannot put its copy in place while a file
                // that it replaces is open here: the file is closed while this one waits.
                rewrite.locked_.close();
                if (monotonic_seconds() >= deadline || (waiting && !waiting())) return kPermissionDenied;
                std::this_thread::sleep_for(kRetry);
                continue;
            }
        }
        // Whoever held the lock may have put a new file in the place of the one locked:
        // then that one is locked instead.
        std::string target_now;
        NameFacts now;
        if (target_of(name, target_now, error) && target_now == rewrite.target_ && look_up(name, true, now) == 0 &&
            now.identity == rewrite.identity()) {
            if (!state_of(handle_of(rewrite.locked_.handle_), rewrite.locked_state_)) return kPathFileAccessError;
            out = std::move(rewrite);
            return 0;
        }
        if (monotonic_seconds() >= deadline) return kPermissionDenied;
    }
}

int FileRewrite::start_new(const std::string& name, FileRewrite& out) {
    NameFacts facts;
    if (look_up(name, false, facts) == 0) return kFileAlreadyExists;
    FileRewrite rewrite;
    rewrite.name_ = rewrite.target_ = name;
    rewrite.fresh_ = true;
    out = std::move(rewrite);
    return 0;
}

int FileRewrite::create_copy(std::string_view copy_name, SystemFile& out) {
    constexpr int kNames = 100;
    if (!locked_.is_open() && !fresh_) return kBadFileNameOrNumber;
    remove_copy();
    const std::string folder = target_.substr(0, folder_end(target_));
    const std::string target_name = target_.substr(folder_end(target_));
    BY_HANDLE_FILE_INFORMATION message{};
    if (!fresh_) {
        if (::GetFileInformationByHandle(handle_of(locked_.handle_), &message) == 0) return kPathFileAccessError;
        // A message that may not be deleted, or that this user may not write, is not replaced.
        if (read_only(message.dwFileAttributes) || !may_write(target_)) return kPathFileAccessError;
    }

    // Always a new file of this run's own (never through a name that exists, so never
    // through a link), with the message's attributes from the start: hidden stays hidden.
    constexpr DWORD kKept =
        FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD attributes = message.dwFileAttributes & kKept;
    HANDLE h = INVALID_HANDLE_VALUE;
    std::string path;
    for (int attempt = 0; attempt < kNames && h == INVALID_HANDLE_VALUE; ++attempt) {
        const std::string name = attempt == 0 ? std::string(copy_name) : other_copy_name(copy_name);
        if (lower_case(name) == lower_case(target_name)) continue;
        path = folder + name;
        NameFacts old;
        if (attempt == 0 && look_up(path, false, old) == 0) {
            // What an earlier run left, or a link planted there: the name goes, never what a
            // link leads to. The locked file itself stays, and so does a folder or a device.
            if ((!fresh_ && old.identity == identity()) ||
                (old.kind != NameFacts::Kind::file && old.kind != NameFacts::Kind::link))
                continue;
            const std::wstring leftover = wide(path);
            ::SetFileAttributesW(leftover.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (::DeleteFileW(leftover.c_str()) == 0 && ::GetLastError() != ERROR_FILE_NOT_FOUND) continue;
        }
        h = ::CreateFileW(wide(path).c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                          attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return open_error(error, false);
        }
    }
    if (h == INVALID_HANDLE_VALUE) return kFileAlreadyExists;
    // Noted once it is this run's own: a name that another file holds is never removed.
    note_partial_copy(wide(path));
    SystemFile made;
    made.handle_ = value_of(h);
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(h, &info) == 0) {
        made.close();
        ::DeleteFileW(wide(path).c_str());
        forget_partial_copy();
        return kPathFileAccessError;
    }
    copy_path_ = path;
    copy_identity_ = identity_of(info);
    copy_made_ = true;
    made.identity_ = copy_identity_;
    out = std::move(made);
    return 0;
}

namespace {

// The copy renamed to the file's name, replacing it, with the file still open here (it
// holds the lock): a rename of the system's that leaves open files alone (Windows 10 and
// later, on NTFS). 0, the error number, or -1 where the system or the file system has no
// such rename.
int rename_over_open_file(const std::wstring& copy, const std::wstring& target) {
    constexpr FILE_INFO_BY_HANDLE_CLASS kRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
    constexpr DWORD kReplaceIfExists = 0x1;
    constexpr DWORD kPosixSemantics = 0x2;
    Handle file(::CreateFileW(copy.c_str(), GENERIC_WRITE | DELETE | SYNCHRONIZE, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.open()) return open_error(::GetLastError(), false);
    std::vector<unsigned char> request(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(request.data());
    const DWORD flags = kReplaceIfExists | kPosixSemantics;
    std::memcpy(info, &flags, sizeof flags);  // the flags share their place with ReplaceIfExists
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, target.data(), target.size() * sizeof(wchar_t));
    if (::SetFileInformationByHandle(file.get(), kRenameInfoEx, info, static_cast<DWORD>(request.size())) == 0) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION)
            return -1;
        return rename_error(error);
    }
    // The new name made durable with the file.
    ::FlushFileBuffers(file.get());
    return 0;
}

// The same with a plain rename that replaces, which the system refuses while anyone has the
// file open: a moment's refusal (another program that looks at the file for its lock, a
// virus scanner) is waited out.
int rename_over_closed_file(const std::wstring& copy, const std::wstring& target) {
    constexpr int kTries = 50;
    for (int attempt = 1;; ++attempt) {
        if (::MoveFileExW(copy.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0)
            return 0;
        const DWORD error = ::GetLastError();
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || attempt == kTries)
            return rename_error(error);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

int FileRewrite::replace(std::uint64_t copy_size) {
    if ((!locked_.is_open() && !fresh_) || !copy_made_) return kBadFileNameOrNumber;
    BY_HANDLE_FILE_INFORMATION message{};
    NameFacts named;
    NameFacts at_target;
    NameFacts copy_facts;
    FileState now;
    std::string target_now;
    int error = 0;
    const auto whole_copy = [&] {
        return look_up(copy_path_, false, copy_facts) == 0 && copy_facts.identity == copy_identity_ &&
               size_of(copy_path_) == copy_size;
    };
    if (fresh_) {
        error = whole_copy() ? rename_over_closed_file(wide(copy_path_), wide(target_)) : kPermissionDenied;
    } else if (::GetFileInformationByHandle(handle_of(locked_.handle_), &message) == 0) {
        error = kPathFileAccessError;
    } else if (read_only(message.dwFileAttributes) || !may_write(target_)) {
        error = kPathFileAccessError;  // made read-only meanwhile
    } else if (!state_of(handle_of(locked_.handle_), now) || now != locked_state_) {
        error = kPermissionDenied;  // written meanwhile: the new text stays
    } else if (!target_of(name_, target_now, error) || target_now != target_ || look_up(name_, true, named) != 0 ||
               named.identity != identity() || look_up(target_, false, at_target) != 0 ||
               at_target.identity != identity()) {
        error = kPermissionDenied;  // the name leads elsewhere now, or the file has moved
    } else if (!whole_copy()) {
        error = kPermissionDenied;  // not the copy this run wrote, or not all of it
    } else {
        // One rename that replaces: the message is always there, the old one or the new one.
        // A program that has the message open without letting it be deleted keeps it from
        // being replaced.
        const std::wstring copy = wide(copy_path_);
        const std::wstring target = wide(target_);
        error = rename_over_open_file(copy, target);
        if (error < 0) {
            // Where that rename is missing, the lock is given up just before the rename: a
            // program that takes it then finds the new file in place, or that the file it
            // locked is no longer the message when it comes to replace it.
            locked_.close();
            error = rename_over_closed_file(copy, target);
        }
    }
    if (error != 0) {
        abandon();
        return error;
    }
    copy_made_ = false;
    forget_partial_copy();
    locked_.close();
    return 0;
}

void FileRewrite::remove_copy() {
    if (copy_made_) {
        // Only the file this run made: another one of that name is not this run's to remove.
        NameFacts facts;
        if (look_up(copy_path_, false, facts) == 0 && facts.identity == copy_identity_)
            ::DeleteFileW(wide(copy_path_).c_str());
        copy_made_ = false;
    }
    forget_partial_copy();
}

}  // namespace console
