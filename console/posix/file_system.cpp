// The POSIX half of the file system (console/file_system.h).
#include "console/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "console/errors.h"

// A 32-bit build without large files cannot list a folder whose inode numbers pass 32 bits
// (readdir fails with EOVERFLOW), nor open a file of 2 GiB; cmake/options.cmake asks for them.
static_assert(sizeof(off_t) >= 8, "build with -D_FILE_OFFSET_BITS=64");
#ifdef __GLIBC__
static_assert(sizeof(time_t) >= 8, "build with -D_TIME_BITS=64");
#endif

namespace console {

namespace {

int fd_of(std::intptr_t handle) { return static_cast<int>(handle); }

FileIdentity identity_of(const struct stat& st) {
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool read_only(const struct stat& st) { return (st.st_mode & 0222) == 0; }

std::string folder_of(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool parent_exists(const std::string& name) {
    if (name.find('/') == std::string::npos) return true;
    struct stat st {};
    return ::stat(folder_of(name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Error numbers for what the system said.
int open_error(int os_error, const std::string& name, bool reading) {
    switch (os_error) {
    case ENOENT:
        return parent_exists(name) ? kFileNotFound : kPathNotFound;
    case ENOTDIR:
        return kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
        return kPathFileAccessError;
    case EMFILE:
    case ENFILE:
        return kTooManyFiles;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
    case ELOOP:
        return kBadFileName;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return kDiskFull;
    case ETXTBSY:
    case EBUSY:
    case EAGAIN:
        return kPermissionDenied;
    case EXDEV:
        return kRenameAcrossDisks;
    case EEXIST:
        return kFileAlreadyExists;
    default:
        return reading ? kFileNotFound : kPathFileAccessError;
    }
}

int write_error(int os_error) {
    switch (os_error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return kDiskFull;
    case EAGAIN:
        return kPermissionDenied;
    default:
        return kPathFileAccessError;
    }
}

int rename_error(int os_error, const std::string& to) {
    switch (os_error) {
    case EEXIST:
    case ENOTEMPTY:
        return kFileAlreadyExists;
    case EXDEV:
        return kRenameAcrossDisks;
    case ENOENT:
        return open_error(os_error, to, true) == kPathNotFound ? kPathNotFound : kFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return kPathFileAccessError;
    case EBUSY:
        return kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
        return kDiskFull;
    default:
        return kIllegalFunctionCall;
    }
}

// The place of a plain file: the name itself, or where its links lead. A name that is no
// link stays as it was given (relative names keep working whatever the folders above).
bool target_of(const std::string& name, std::string& target, int& error) {
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0) {
        error = open_error(errno, name, true);
        return false;
    }
    if (!S_ISLNK(st.st_mode)) {
        target = name;
        return true;
    }
    char resolved[PATH_MAX];
    if (::realpath(name.c_str(), resolved) == nullptr) {
        error = open_error(errno, name, true);
        return false;
    }
    target = resolved;
    return true;
}

bool in_group(gid_t group) {
    if (::getegid() == group) return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

double monotonic_seconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// The copy of a rewrite in progress, for a signal handler that must remove it: a fixed
// buffer, set before the copy exists and cleared once it is gone or in place.
char g_partial_copy[PATH_MAX] = {};
volatile sig_atomic_t g_partial_copy_set = 0;

void note_partial_copy(const std::string& path) {
    g_partial_copy_set = 0;
    if (path.size() >= sizeof g_partial_copy) return;
    std::memcpy(g_partial_copy, path.c_str(), path.size() + 1);
    g_partial_copy_set = 1;
}

void forget_partial_copy() { g_partial_copy_set = 0; }

}  // namespace

void remove_partial_copy_now() {
    if (g_partial_copy_set) ::unlink(g_partial_copy);
    g_partial_copy_set = 0;
}

// ---- names --------------------------------------------------------------------------

int look_up(const std::string& path, bool follow_links, NameFacts& facts) {
    struct stat st {};
    if ((follow_links ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0)
        return open_error(errno, path, true);
    facts.kind = S_ISREG(st.st_mode)   ? NameFacts::Kind::file
                 : S_ISLNK(st.st_mode) ? NameFacts::Kind::link
                 : S_ISDIR(st.st_mode) ? NameFacts::Kind::folder
                                       : NameFacts::Kind::other;
    facts.identity = identity_of(st);
    facts.read_only = read_only(st);
    return 0;
}

// Names are the bytes the system hands over and takes, whatever the code page.
std::string resolve_name(std::string_view name, const CodePage&) {
    std::string given(name);
    struct stat st {};
    if (given.empty() || ::lstat(given.c_str(), &st) == 0) return given;
    const auto slash = given.rfind('/');
    const std::string folder = folder_of(given);
    const std::string base = slash == std::string::npos ? given : given.substr(slash + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return given;
    std::string found;
    while (const dirent* entry = ::readdir(dir)) {
        if (::strcasecmp(entry->d_name, base.c_str()) == 0) {
            found = entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    if (found.empty()) return given;
    return slash == std::string::npos ? found : given.substr(0, slash + 1) + found;
}

// ---- open files ---------------------------------------------------------------------

int SystemFile::open(const std::string& path, Mode mode, SystemFile& out) {
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (mode == Mode::write && exists) {
        // A named pipe cannot be written as a file is; a read-only file may not be emptied.
        if (S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) || read_only(st)) return kPathFileAccessError;
    }
    // Never waiting in the opening itself: a pipe without a writer, a device. Only an
    // ordinary file is read: a device may never end, and a pipe cannot be read twice from
    // its start as the lists and the message are.
    const int flags = mode == Mode::read ? O_RDONLY : (O_WRONLY | O_CREAT | O_TRUNC);
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return open_error(errno, path, mode == Mode::read);
    SystemFile file;
    file.handle_ = fd;
    if (::fstat(fd, &st) != 0) return kPathFileAccessError;
    if (S_ISDIR(st.st_mode) || (mode == Mode::read && !S_ISREG(st.st_mode))) return kPathFileAccessError;
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) return kPathFileAccessError;
    file.identity_ = identity_of(st);
    out = std::move(file);
    return 0;
}

long SystemFile::read(char* into, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd_of(handle_), into, size);
        if (got < 0 && errno == EINTR) continue;
        return got < 0 ? -1 : static_cast<long>(got);
    }
}

long SystemFile::read_at(std::uint64_t offset, char* into, std::size_t size) {
    for (;;) {
        const ssize_t got = ::pread(fd_of(handle_), into, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        return got < 0 ? -1 : static_cast<long>(got);
    }
}

int SystemFile::write(std::string_view first, std::string_view second, std::size_t& written) {
    while (!first.empty() || !second.empty()) {
        if (first.empty()) std::swap(first, second);
        iovec parts[2] = {{const_cast<char*>(first.data()), first.size()},
                          {const_cast<char*>(second.data()), second.size()}};
        const ssize_t put = ::writev(fd_of(handle_), parts, second.empty() ? 1 : 2);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return write_error(put < 0 ? errno : ENOSPC);
        const auto done = static_cast<std::size_t>(put);
        written += done;
        const std::size_t from_first = std::min(done, first.size());
        first.remove_prefix(from_first);
        second.remove_prefix(done - from_first);
    }
    return 0;
}

int SystemFile::sync() { return ::fsync(fd_of(handle_)) == 0 ? 0 : write_error(errno); }

int SystemFile::close() {
    if (handle_ < 0) return 0;
    const int fd = fd_of(handle_);
    handle_ = -1;
    return ::close(fd) == 0 ? 0 : write_error(errno);
}

// ---- the rewrite of a file ----------------------------------------------------------

int FileRewrite::lock(const std::string& name, double seconds, FileRewrite& out) {
    constexpr long kRetryNanoseconds = 20'000'000;
    const double deadline = monotonic_seconds() + seconds;
    for (;;) {
        FileRewrite rewrite;
        rewrite.name_ = name;
        int error = 0;
        if (!target_of(name, rewrite.target_, error)) return error;
        if (const int opened = SystemFile::open(rewrite.target_, SystemFile::Mode::read, rewrite.locked_)) return opened;
        // The lock belongs to this open file: it goes with the last descriptor of it, so a
        // program that was killed never holds it.
        const int fd = fd_of(rewrite.locked_.handle_);
        for (;;) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
            if (errno == EINTR) continue;
            // A file system that cannot lock: the rewrite goes on without it.
            if (errno != EWOULDBLOCK) break;
            if (monotonic_seconds() >= deadline) return kPermissionDenied;
            timespec pause{0, kRetryNanoseconds};
            ::nanosleep(&pause, nullptr);
        }
        // Whoever held the lock may have put a new file in the place of the one locked:
        // then that one is locked instead.
        std::string target_now;
        struct stat now {};
        if (target_of(name, target_now, error) && target_now == rewrite.target_ && ::stat(name.c_str(), &now) == 0 &&
            identity_of(now) == rewrite.identity()) {
            out = std::move(rewrite);
            return 0;
        }
        if (monotonic_seconds() >= deadline) return kPermissionDenied;
    }
}

int FileRewrite::start_new(const std::string& name, FileRewrite& out) {
    struct stat st {};
    if (::lstat(name.c_str(), &st) == 0) return kFileAlreadyExists;
    FileRewrite rewrite;
    rewrite.name_ = rewrite.target_ = name;
    rewrite.fresh_ = true;
    out = std::move(rewrite);
    return 0;
}

int FileRewrite::create_copy(std::string_view copy_name, SystemFile& out) {
    if (!locked_.is_open() && !fresh_) return kBadFileNameOrNumber;
    remove_copy();
    const std::string folder = folder_of(target_);
    const std::string path =
        target_.find('/') == std::string::npos ? std::string(copy_name) : folder + "/" + std::string(copy_name);
    struct stat message {};
    if (!fresh_) {
        if (::fstat(fd_of(locked_.handle_), &message) != 0) return kPathFileAccessError;
        // A message that may not be deleted is not replaced either.
        if (read_only(message)) return kPathFileAccessError;
    }

    struct stat old {};
    if (::lstat(path.c_str(), &old) == 0) {
        // What an earlier run left, or a link planted there: the name goes, never what a
        // link leads to. A folder, a pipe or a device stays where it is.
        if (!S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode)) return kPathFileAccessError;
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) return open_error(errno, path, false);
    }
    // Always a new file of this run's own, readable by its owner alone until it has the
    // message's permission bits, whatever the umask says; the copy of a file that is new
    // has the bits the umask gives from the start.
    note_partial_copy(path);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, fresh_ ? 0666 : 0600);
    if (fd < 0) {
        forget_partial_copy();
        return open_error(errno, path, false);
    }
    SystemFile copy;
    copy.handle_ = fd;
    struct stat made {};
    if (::fstat(fd, &made) != 0) {
        ::unlink(path.c_str());
        forget_partial_copy();
        return kPathFileAccessError;
    }
    copy_path_ = path;
    copy_identity_ = identity_of(made);
    copy_made_ = true;
    copy.identity_ = copy_identity_;
    if (fresh_) {
        out = std::move(copy);
        return 0;
    }

    // The message's owner and group where this user may give them: root both, others the
    // group when they belong to it; else the copy stays the user's own.
    const bool root = ::geteuid() == 0;
    const uid_t owner = root && message.st_uid != made.st_uid ? message.st_uid : static_cast<uid_t>(-1);
    const gid_t group = (root || in_group(message.st_gid)) && message.st_gid != made.st_gid ? message.st_gid
                                                                                           : static_cast<gid_t>(-1);
    if ((owner != static_cast<uid_t>(-1) || group != static_cast<gid_t>(-1)) && ::fchown(fd, owner, group) != 0) {
        const int error = open_error(errno, path, false);
        remove_copy();
        return error;
    }
    // After the owner: a change of owner may clear some bits.
    if (::fchmod(fd, message.st_mode & 07777) != 0) {
        const int error = open_error(errno, path, false);
        remove_copy();
        return error;
    }
    out = std::move(copy);
    return 0;
}

int FileRewrite::replace() {
    if ((!locked_.is_open() && !fresh_) || !copy_made_) return kBadFileNameOrNumber;
    struct stat message {};
    struct stat named {};
    int error = 0;
    if (fresh_) {
        if (::rename(copy_path_.c_str(), target_.c_str()) != 0) error = rename_error(errno, target_);
    } else if (::fstat(fd_of(locked_.handle_), &message) != 0) {
        error = kPathFileAccessError;
    } else if (read_only(message)) {
        error = kPathFileAccessError;  // made read-only meanwhile
    } else if (::stat(name_.c_str(), &named) != 0 || identity_of(named) != identity()) {
        error = kPermissionDenied;  // another program has put a file of its own there
    } else if (::rename(copy_path_.c_str(), target_.c_str()) != 0) {
        error = rename_error(errno, target_);
    }
    if (error != 0) {
        abandon();
        return error;
    }
    copy_made_ = false;
    forget_partial_copy();
    // The new name made durable too. A file system that cannot sync a folder does not say
    // that anything went wrong.
    const int folder = ::open(folder_of(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        error = open_error(errno, target_, false);
    } else {
        if (::fsync(folder) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP) error = write_error(errno);
        ::close(folder);
    }
    locked_.close();
    return error;
}

void FileRewrite::remove_copy() {
    if (copy_made_) {
        // Only the file this run made: another one of that name is not this run's to remove.
        struct stat st {};
        if (::lstat(copy_path_.c_str(), &st) == 0 && identity_of(st) == copy_identity_) ::unlink(copy_path_.c_str());
        copy_made_ = false;
    }
    forget_partial_copy();
}

}  // namespace console
