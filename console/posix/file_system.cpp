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

// Extended attributes, and with them the access lists, are copied where the calls have the
// Linux form; macOS and the BSDs name them differently, and there the copy gets the owner
// and the permission bits alone.
#ifdef __linux__
#include <sys/xattr.h>
#define ZASK_COPIES_ATTRIBUTES 1
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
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
    case ENOENT: return parent_exists(name) ? kFileNotFound : kPathNotFound;
    case ENOTDIR: return kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return kPathFileAccessError;
    case EMFILE:
    case ENFILE: return kTooManyFiles;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
    case ELOOP: return kBadFileName;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDiskFull;
    case ETXTBSY:
    case EBUSY:
    case EAGAIN: return kPermissionDenied;
    case EXDEV: return kRenameAcrossDisks;
    case EEXIST: return kFileAlreadyExists;
    default: return reading ? kFileNotFound : kPathFileAccessError;
    }
}

int write_error(int os_error) {
    switch (os_error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDiskFull;
    case EAGAIN: return kPermissionDenied;
    default: return kPathFileAccessError;
    }
}

int rename_error(int os_error, const std::string& to) {
    switch (os_error) {
    case EEXIST:
    case ENOTEMPTY: return kFileAlreadyExists;
    case EXDEV: return kRenameAcrossDisks;
    case ENOENT: return open_error(os_error, to, true) == kPathNotFound ? kPathNotFound : kFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return kPathFileAccessError;
    case EBUSY: return kPermissionDenied;
    case ENOSPC:
    case EDQUOT: return kDiskFull;
    default: return kIllegalFunctionCall;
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

namespace {

#ifdef ZASK_COPIES_ATTRIBUTES
constexpr char kAccessList[] = "system.posix_acl_access";

FileState state_of(const struct stat& st) {
    const auto nanoseconds = [](const timespec& t) {
        return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + static_cast<std::int64_t>(t.tv_nsec);
    };
    return FileState{identity_of(st), static_cast<std::uint64_t>(st.st_size), nanoseconds(st.st_mtim),
                     nanoseconds(st.st_ctim)};
}

std::string base_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path of a name in the target's folder, as the rest of the program names files.
std::string beside(const std::string& target, const std::string& name) {
    return target.find('/') == std::string::npos ? name : folder_of(target) + "/" + name;
}

// The system's own check whether this user may write the file, its access list included.
bool may_write(int folder, const std::string& name) {
    return ::faccessat(folder, name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
}

// The value of an extended attribute; false when it cannot be read.
bool attribute_of(int fd, const char* name, std::vector<char>& value) {
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, name, nullptr, 0);
        if (size < 0) return false;
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::fgetxattr(fd, name, value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return true;
        }
        if (errno != ERANGE) return false;  // grown meanwhile: asked again
    }
}

// The names of a file's extended attributes; false when they cannot be listed. A file
// system without them has none.
bool attribute_names(int fd, std::vector<std::string>& names) {
    std::vector<char> list;
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0) return errno == ENOTSUP;
        list.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::flistxattr(fd, list.data(), list.size());
        if (got >= 0) {
            list.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE) return false;
    }
    for (std::size_t at = 0; at < list.size();) {
        const std::string name(list.data() + at);
        at += name.size() + 1;
        if (!name.empty()) names.push_back(name);
    }
    return true;
}
#endif

// The copy's access rights made those of the message, before anything is written to it:
// the owner and group where this user may give them (root both, others the group when they
// belong to it), the permission bits, and every extended attribute, the access list among
// them. What the folder's default access list gave the new file goes. 0, or the error
// number: a copy that cannot have exactly the message's rights is not to be used.
int give_rights(int message_fd, const struct stat& message, int fd) {
    struct stat made {};
    if (::fstat(fd, &made) != 0) return kPathFileAccessError;
    const bool root = ::geteuid() == 0;
    const uid_t owner = root && message.st_uid != made.st_uid ? message.st_uid : static_cast<uid_t>(-1);
    const gid_t group =
        (root || in_group(message.st_gid)) && message.st_gid != made.st_gid ? message.st_gid : static_cast<gid_t>(-1);
    if ((owner != static_cast<uid_t>(-1) || group != static_cast<gid_t>(-1)) && ::fchown(fd, owner, group) != 0)
        return kPathFileAccessError;
#ifdef ZASK_COPIES_ATTRIBUTES
    std::vector<std::string> names;
    if (!attribute_names(message_fd, names)) return kPathFileAccessError;
    const bool own_list = std::find(names.begin(), names.end(), kAccessList) != names.end();
    if (!own_list && ::fremovexattr(fd, kAccessList) != 0 && errno != ENODATA && errno != ENOTSUP)
        return kPathFileAccessError;
#endif
    // After the owner, which may clear some bits, and before the access list, which then
    // agrees with them.
    if (::fchmod(fd, message.st_mode & 07777) != 0) return kPathFileAccessError;
#ifdef ZASK_COPIES_ATTRIBUTES
    std::vector<char> value;
    for (const std::string& name : names) {
        if (!attribute_of(message_fd, name.c_str(), value)) return kPathFileAccessError;
        if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0) return kPathFileAccessError;
    }
#else
    (void)message_fd;
#endif
    return 0;
}

// Removes what earlier runs of this user left under the copy's names in the folder: plain
// files that no run holds locked (a run that writes a copy holds its lock until the copy is
// in place), and links (the link itself). Never the locked file, never a file of another
// user, never a file with another name as well.
void remove_leftovers(int folder, std::string_view copy_name, const FileIdentity& locked) {
    const int listing = ::dup(folder);
    if (listing < 0) return;
    DIR* dir = ::fdopendir(listing);
    if (dir == nullptr) {
        ::close(listing);
        return;
    }
    ::rewinddir(dir);
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(dir))
        if (is_copy_name(entry->d_name, copy_name)) found.emplace_back(entry->d_name);
    ::closedir(dir);
    for (const std::string& name : found) {
        struct stat st {};
        if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (st.st_uid != ::geteuid() || identity_of(st) == locked) continue;
        if (S_ISLNK(st.st_mode)) {
            ::unlinkat(folder, name.c_str(), 0);
            continue;
        }
        if (!S_ISREG(st.st_mode) || st.st_nlink != 1) continue;
        const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) continue;
        struct stat opened {};
        if (::fstat(fd, &opened) == 0 && identity_of(opened) == identity_of(st) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(folder, name.c_str(), 0);
        ::close(fd);
    }
}

// A new file in the folder with the permission bits (less the umask) that has no name yet,
// or -1 where the file system cannot make one.
int unnamed_file(int folder, mode_t bits) {
#ifdef O_TMPFILE
    return ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, bits);
#else
    (void)folder;
    (void)bits;
    errno = EOPNOTSUPP;
    return -1;
#endif
}

// Gives an unnamed file a name that nothing has yet: false with errno EEXIST when it is taken.
bool name_file(int fd, int folder, const std::string& name) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, path, folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// The first of the copy's names that `take` can have: the copy's own name, then others of
// its stem; never the target's own. Empty, errno set, when none can be had.
std::string free_name(std::string_view copy_name, const std::string& target_name,
                      const std::function<bool(const std::string&)>& take) {
    constexpr int kNames = 100;
    for (int attempt = 0; attempt < kNames; ++attempt) {
        const std::string name = attempt == 0 ? std::string(copy_name) : other_copy_name(copy_name);
        if (name == target_name) continue;
        if (take(name)) return name;
        if (errno != EEXIST) return {};
    }
    errno = EEXIST;
    return {};
}

}  // namespace

int FileRewrite::lock(const std::string& name, double seconds, FileRewrite& out, const std::function<bool()>& waiting) {
    constexpr long kRetryNanoseconds = 20'000'000;
    const double deadline = monotonic_seconds() + seconds;
    for (;;) {
        FileRewrite rewrite;
        rewrite.name_ = name;
        int error = 0;
        if (!target_of(name, rewrite.target_, error)) return error;
        if (const int opened = SystemFile::open(rewrite.target_, SystemFile::Mode::read, rewrite.locked_))
            return opened;
        // The lock belongs to this open file: it goes with the last descriptor of it, so a
        // program that was killed never holds it.
        const int fd = fd_of(rewrite.locked_.handle_);
        for (;;) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
            if (errno == EINTR) continue;
            // A file system that cannot lock: two rewrites at once could each take the
            // other's copy for a leftover, so there is none.
            if (errno != EWOULDBLOCK) return kPermissionDenied;
            if (monotonic_seconds() >= deadline || (waiting && !waiting())) return kPermissionDenied;
            timespec pause{0, kRetryNanoseconds};
            ::nanosleep(&pause, nullptr);
        }
        // Whoever held the lock may have put a new file in the place of the one locked:
        // then that one is locked instead.
        std::string target_now;
        struct stat now {};
        if (target_of(name, target_now, error) && target_now == rewrite.target_ && ::stat(name.c_str(), &now) == 0 &&
            identity_of(now) == rewrite.identity()) {
            // The folder as it is now: the copy goes there, and the rename happens there.
            const int folder = ::open(folder_of(rewrite.target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (folder < 0) return open_error(errno, rewrite.target_, true);
            rewrite.folder_.handle_ = folder;
            struct stat locked {};
            if (::fstat(fd, &locked) != 0) return kPathFileAccessError;
            rewrite.locked_state_ = state_of(locked);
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
    const int folder = ::open(folder_of(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return open_error(errno, name, false);
    rewrite.folder_.handle_ = folder;
    out = std::move(rewrite);
    return 0;
}

int FileRewrite::create_copy(std::string_view copy_name, SystemFile& out) {
    if ((!locked_.is_open() && !fresh_) || !folder_.is_open()) return kBadFileNameOrNumber;
    remove_copy();
    copy_hold_.close();
    const int folder = fd_of(folder_.handle_);
    const int message_fd = fd_of(locked_.handle_);
    const std::string target_name = base_of(target_);
    struct stat message {};
    if (!fresh_) {
        if (::fstat(message_fd, &message) != 0) return kPathFileAccessError;
        // A message that may not be deleted, or that this user may not write, is not replaced.
        if (read_only(message) || !may_write(folder, target_name)) return kPathFileAccessError;
    }
    remove_leftovers(folder, copy_name, fresh_ ? FileIdentity{} : identity_of(message));

    // The copy's lock tells other runs that it is no leftover; then it gets the message's
    // rights, before its first byte. The copy of a file that is new keeps the bits that the
    // umask gives every new file.
    const auto prepare = [&](int fd) -> int {
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return kPermissionDenied;
        return fresh_ ? 0 : give_rights(message_fd, message, fd);
    };
    const mode_t bits = fresh_ ? 0666 : 0600;
    // The copy is a file of this run's own from the start, under a name that nobody had:
    // made without a name where the system can, locked, given its rights and only then
    // named, so that it never shows with others; elsewhere made under a name that did not
    // exist, then locked and given its rights.
    std::string name;
    int fd = unnamed_file(folder, bits);
    if (fd >= 0) {
        if (const int error = prepare(fd)) {
            ::close(fd);
            return error;
        }
        name = free_name(copy_name, target_name, [&](const std::string& n) { return name_file(fd, folder, n); });
        if (name.empty()) {
            const int failure = errno;
            ::close(fd);
            fd = -1;
            if (failure != ENOENT) return failure == EEXIST ? kFileAlreadyExists : open_error(failure, target_, false);
            // No /proc to name it through: made under a name instead.
        }
    }
    const bool named_late = fd < 0;
    if (named_late) {
        name = free_name(copy_name, target_name, [&](const std::string& n) {
            fd = ::openat(folder, n.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, bits);
            return fd >= 0;
        });
        if (name.empty())
            return errno == EEXIST ? kFileAlreadyExists
                                   : open_error(errno, beside(target_, std::string(copy_name)), false);
    }
    SystemFile copy;
    copy.handle_ = fd;
    copy_path_ = beside(target_, name);
    struct stat made {};
    if (::fstat(fd, &made) != 0) {
        ::unlinkat(folder, name.c_str(), 0);
        return kPathFileAccessError;
    }
    copy_identity_ = identity_of(made);
    copy_made_ = true;
    note_partial_copy(copy_path_);
    copy.identity_ = copy_identity_;
    // A second handle holds the copy's lock until the copy is in place.
    const int hold = ::dup(fd);
    if (hold < 0) {
        remove_copy();
        return kTooManyFiles;
    }
    copy_hold_.handle_ = hold;
    if (named_late) {
        if (const int error = prepare(fd)) {
            remove_copy();
            return error;
        }
    }
    out = std::move(copy);
    return 0;
}

int FileRewrite::replace(std::uint64_t copy_size) {
    if ((!locked_.is_open() && !fresh_) || !folder_.is_open() || !copy_made_) return kBadFileNameOrNumber;
    const int folder = fd_of(folder_.handle_);
    const std::string target_name = base_of(target_);
    const std::string copy_name = base_of(copy_path_);
    struct stat message {};
    struct stat named {};
    struct stat at_target {};
    struct stat copy {};
    std::string target_now;
    int error = 0;
    const auto whole_copy = [&] {
        return ::fstatat(folder, copy_name.c_str(), &copy, AT_SYMLINK_NOFOLLOW) == 0 &&
               identity_of(copy) == copy_identity_ && static_cast<std::uint64_t>(copy.st_size) == copy_size;
    };
    if (fresh_) {
        if (!whole_copy())
            error = kPermissionDenied;
        else if (::renameat(folder, copy_name.c_str(), folder, target_name.c_str()) != 0)
            error = rename_error(errno, target_);
    } else if (::fstat(fd_of(locked_.handle_), &message) != 0) {
        error = kPathFileAccessError;
    } else if (read_only(message) || !may_write(folder, target_name)) {
        error = kPathFileAccessError;  // made read-only meanwhile
    } else if (state_of(message) != locked_state_) {
        error = kPermissionDenied;  // written meanwhile: the new text stays
    } else if (!target_of(name_, target_now, error) || target_now != target_ || ::stat(name_.c_str(), &named) != 0 ||
               identity_of(named) != identity() ||
               ::fstatat(folder, target_name.c_str(), &at_target, AT_SYMLINK_NOFOLLOW) != 0 ||
               identity_of(at_target) != identity()) {
        error = kPermissionDenied;  // the name leads elsewhere now, or the file has moved
    } else if (!whole_copy()) {
        error = kPermissionDenied;  // not the copy this run wrote, or not all of it
    } else if (::renameat(folder, copy_name.c_str(), folder, target_name.c_str()) != 0) {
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
    if (::fsync(folder) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP) error = write_error(errno);
    // The name still leads to the file put in place.
    if (::stat(name_.c_str(), &named) != 0 || identity_of(named) != copy_identity_) error = kPermissionDenied;
    copy_hold_.close();
    locked_.close();
    folder_.close();
    return error;
}

void FileRewrite::remove_copy() {
    if (copy_made_ && folder_.is_open()) {
        // Only the file this run made: another one of that name is not this run's to remove.
        const int folder = fd_of(folder_.handle_);
        const std::string name = base_of(copy_path_);
        struct stat st {};
        if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && identity_of(st) == copy_identity_)
            ::unlinkat(folder, name.c_str(), 0);
    }
    copy_made_ = false;
    forget_partial_copy();
}

}  // namespace console
