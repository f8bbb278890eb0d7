// The file system as the console layer uses it, in words of its own: what a name stands
// for, an open file, removing and renaming, and the rewrite of a file in one step (its lock,
// a new copy beside it, the copy put in its place). Every call of the operating system is
// in posix/file_system.cpp, or in its twin windows/file_system.cpp; the build takes one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "console/code_page.h"

namespace console {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// What tells that a file has been changed: which file, its size and its times (each as
// the system keeps it).
struct FileState {
    FileIdentity identity;
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    std::int64_t changed = 0;
    bool operator==(const FileState&) const = default;
};

// What a name stands for.
struct NameFacts {
    enum class Kind { file, link, folder, other };  // other: a pipe, a device, a socket
    Kind kind = Kind::file;
    FileIdentity identity;
    // No write permission bit (Windows: the read-only attribute): read-only for everyone,
    // root included.
    bool read_only = false;
};

// The facts of a name (of a link itself unless follow_links); 0, or the error number when
// there is no such name.
int look_up(const std::string& path, bool follow_links, NameFacts& facts);

// The name to use for a fixed or typed file name, in bytes of the code page `page`: the name
// itself when such a file exists, else a file of the same name in another letter case in
// that folder, else the name. It comes in the system's form, which the other calls here
// take: on POSIX systems the bytes as they are, on Windows UTF-8 of the characters.
std::string resolve_name(std::string_view name, const CodePage& page);

// The other names that a copy called `copy_name` may take in its folder when that one is
// taken: its stem, a dot, six letters or digits of this run's choosing, and its extension
// ("timed.$$$" gives "timed.k3X9q2.$$$").
std::string other_copy_name(std::string_view copy_name);
// Whether a file name is `copy_name` or one of its other names.
bool is_copy_name(std::string_view name, std::string_view copy_name);

// An open file that closes itself.
class SystemFile {
public:
    enum class Mode { read, write };

    SystemFile() = default;
    SystemFile(SystemFile&& other) noexcept;
    SystemFile& operator=(SystemFile&& other) noexcept;
    SystemFile(const SystemFile&) = delete;
    SystemFile& operator=(const SystemFile&) = delete;
    ~SystemFile();

    // Reading: only an ordinary file; a folder, a pipe or a device is error 75, and the
    // opening never waits on one. Writing: the file is created, or emptied. 0 or the error
    // number.
    static int open(const std::string& path, Mode mode, SystemFile& out);

    bool is_open() const { return handle_ >= 0; }
    const FileIdentity& identity() const { return identity_; }

    // The bytes read (0 at the end of the file), or -1 when the read failed.
    long read(char* into, std::size_t size);
    // The same from a place of the file, without moving where read() goes on.
    long read_at(std::uint64_t offset, char* into, std::size_t size);
    // Writes both pieces whole, in order; 0 or the error number. `written` grows by the
    // bytes that reached the file.
    int write(std::string_view first, std::string_view second, std::size_t& written);
    // The bytes written so far made durable; 0 or the error number.
    int sync();
    // Closes now; 0 or the error number of a write that the closing reported.
    int close();

private:
    friend class FileRewrite;
    std::intptr_t handle_ = -1;
    FileIdentity identity_;
};

// The rewrite of one file in one step, so that the file is always there whole, the old one
// or the new one. lock() takes the file's lock, which keeps every other program that
// rewrites files this way waiting until replace() has put the copy made by create_copy()
// in the file's place. Whatever ends the rewrite before that removes the copy and leaves
// the file as it was. Where the file system cannot lock, there is no rewrite.
class FileRewrite {
public:
    FileRewrite() = default;
    FileRewrite(FileRewrite&&) noexcept;
    FileRewrite& operator=(FileRewrite&&) noexcept;
    FileRewrite(const FileRewrite&) = delete;
    FileRewrite& operator=(const FileRewrite&) = delete;
    ~FileRewrite();

    // Locks the file of the name (a link: the file it leads to), waiting up to `seconds`
    // for a program that holds the lock, and makes sure that the name still leads to the
    // file locked. 0, or the error number: 70 when the time runs out or the file system
    // cannot lock; 75 for a folder, a pipe or a device. `waiting` (when given) is called at
    // each try while another program holds the lock; when it returns false, the wait ends
    // as when the time runs out.
    static int lock(const std::string& name, double seconds, FileRewrite& out,
                    const std::function<bool()>& waiting = {});
    // The same for a name that leads to no file yet: there is nothing to lock, and
    // replace() puts the copy, made with the permission bits every new file gets, there.
    // 0, or the error number: 58 when the name leads to a file after all.
    static int start_new(const std::string& name, FileRewrite& out);

    const std::string& name() const { return name_; }
    const FileIdentity& identity() const { return locked_.identity(); }

    // Creates the copy, a new file of this run's own in the locked file's folder, with its
    // permission bits, its access list and other extended attributes and, where the user may
    // give them, its owner and group (Windows: its attributes, hidden or archive), before
    // anything is written. It is called `copy_name` unless that name is taken by anything
    // but a copy that an earlier run of this user left there, which is removed (a link
    // itself, never what it leads to); else it takes a name of the same stem that no file
    // has yet. It is never the locked file itself, nor a copy that another run is still
    // writing. A locked file that the user may not write is not replaced: error 75; a
    // copy that cannot be given the file's access rights exactly is not made: error 75.
    int create_copy(std::string_view copy_name, SystemFile& out);
    // Where the copy stands, once it is made.
    const std::string& copy_path() const { return copy_path_; }
    // Whether an open file is this rewrite's copy.
    bool is_copy(const FileIdentity& identity) const { return copy_made_ && identity == copy_identity_; }
    // Puts the copy, written (`copy_size` bytes) and closed, in the locked file's place and
    // gives up the lock. It is put there only when the file is unchanged since it was
    // locked, the name still leads to it, and the copy is the one this run wrote, whole; on
    // failure the copy is removed and the file is as it was. 0 or the error number.
    int replace(std::uint64_t copy_size);
    // Removes a copy that is not to be put in place, and gives up the lock.
    void abandon();

private:
    void remove_copy();

    SystemFile locked_;       // the file, open for reading: it holds the lock
    SystemFile folder_;       // POSIX: the target's folder, where the copy and the rename go
    SystemFile copy_hold_;    // POSIX: the copy, held open with its lock until it is in place
    std::string name_;        // as given
    std::string target_;      // the file itself: the name, or where its links lead
    std::string copy_path_;   // the copy, beside the target
    FileState locked_state_;  // the file as it was locked
    FileIdentity copy_identity_;
    bool copy_made_ = false;
    bool fresh_ = false;  // no file had the name when the rewrite began
};

// For a signal that ends the program at once: removes the copy of a rewrite that is not in
// place yet, so that no partial copy is left beside the file. Safe in a signal handler.
void remove_partial_copy_now();

}  // namespace console
