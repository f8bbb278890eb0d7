// What the fuzz targets share: a scratch folder of their own, file bytes, and a failure
// report that shows the bytes involved before it aborts (libFuzzer then keeps the input).
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace fuzz {

// The bytes as C escapes, cut short when long.
inline std::string shown(std::string_view bytes, std::size_t limit = 600) {
    std::string out = "\"";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == limit) {
            out += "\"... (" + std::to_string(bytes.size()) + " bytes)";
            return out;
        }
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out + "\"";
}

// The scratch folder in use, so that a failure does not leave it behind.
inline std::string& scratch_path() {
    static std::string path;
    return path;
}

[[noreturn]] inline void fail(const std::string& what) {
    std::fprintf(stderr, "\n*** property failed: %s\n", what.c_str());
    std::fflush(stderr);
    if (!scratch_path().empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(scratch_path(), ignored);
    }
    std::abort();
}

inline void check(bool ok, const char* what) {
    if (!ok) fail(what);
}

// The report is only put together when the check fails.
template <class Report>
void expect(bool ok, Report&& report) {
    if (!ok) fail(report());
}

// A fresh folder that is the current directory while the target runs; on a memory file
// system when there is one, as every run replaces a file and syncs it.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string base = "/dev/shm";
        struct stat st {};
        if (::stat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || ::access(base.c_str(), W_OK) != 0) {
            const char* tmp = std::getenv("TMPDIR");
            base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
        }
        std::string pattern = base + "/zask-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) fail("cannot make a scratch folder in " + base);
        path_ = pattern;
        if (::chdir(path_.c_str()) != 0) fail("cannot enter " + path_);
        scratch_path() = path_;
    }
    ~ScratchFolder() {
        scratch_path().clear();
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

private:
    std::string path_;
};

inline void write_file(const std::string& name, std::string_view bytes) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail("cannot create " + name);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put <= 0) fail("cannot write " + name);
        done += static_cast<std::size_t>(put);
    }
    ::close(fd);
}

inline std::string read_file(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("cannot open " + name);
    std::string bytes;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) fail("cannot read " + name);
        if (got == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return bytes;
}

inline bool file_exists(const std::string& name) {
    struct stat st {};
    return ::lstat(name.c_str(), &st) == 0;
}

// The bytes a reader of the file sees: everything before the first Ctrl-Z.
inline std::string_view before_ctrl_z(std::string_view bytes) { return bytes.substr(0, bytes.find('\x1a')); }

// read_line of the console layer, straight from its rules, from `pos` (which must not be at
// the end): up to a CR, with one LF right after it taken too, or up to a LF, that LF taken
// too; NUL bytes dropped; the end of the bytes ends the last line.
inline std::string read_whole_line(std::string_view bytes, std::size_t& pos) {
    std::string line;
    while (pos < bytes.size()) {
        const char c = bytes[pos++];
        if (c == '\0') continue;
        if (c == '\n') break;
        if (c == '\r') {
            if (pos < bytes.size() && bytes[pos] == '\n') ++pos;
            break;
        }
        line += c;
    }
    return line;
}

}  // namespace fuzz
