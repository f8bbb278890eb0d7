#include "support.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "console/cp437.h"

namespace testing_support {

ScratchDir::ScratchDir() {
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) != nullptr) previous_ = cwd;
    std::string pattern = (std::filesystem::temp_directory_path() / "zask-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    if (::chdir(path_.c_str()) != 0) throw std::runtime_error("chdir failed");
}

ScratchDir::~ScratchDir() {
    if (!previous_.empty() && ::chdir(previous_.c_str()) != 0) return;
    std::error_code ignored;
    // Give back write bits so that read-only fixtures can be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
        ::chmod(it->path().c_str(), 0755);
    ::chmod(path_.c_str(), 0755);
    std::filesystem::remove_all(path_, ignored);
}

FileSizeLimit::FileSizeLimit(unsigned long long bytes) {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    saved_current_ = limit.rlim_cur;
    saved_most_ = limit.rlim_max;
    saved_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit failed");
}

FileSizeLimit::~FileSizeLimit() {
    const rlimit limit{saved_current_, saved_most_};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, saved_handler_);
}

void write_file(const std::string& name, std::string_view bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

bool file_exists(const std::string& name) {
    struct stat st {};
    return ::lstat(name.c_str(), &st) == 0;
}

std::string picture(const console::Screen& screen, int first, int last) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (int row = first; row <= last; ++row) {
        std::string glyphs, fg, bg;
        for (int column = 1; column <= console::kColumns; ++column) {
            const auto& cell = screen.cell(row, column);
            glyphs += console::cp437_utf8(cell.byte);
            fg.push_back(hex[cell.foreground & 15]);
            bg.push_back(hex[cell.background & 7]);
        }
        out += glyphs + "|" + fg + "|" + bg + "\n";
    }
    return out;
}

std::string text(const console::Screen& screen, int first, int last) {
    std::string out;
    for (int row = first; row <= last; ++row) {
        std::string line;
        for (int column = 1; column <= console::kColumns; ++column)
            line += console::cp437_utf8(screen.cell(row, column).byte);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
    }
    return out;
}

std::string colours(const console::Screen& screen, int row, int column) {
    const auto& cell = screen.cell(row, column);
    return std::to_string(cell.foreground) + "/" + std::to_string(cell.background);
}

std::vector<console::ScanPath> scan_paths() {
    std::vector<console::ScanPath> paths;
    for (const auto path : {console::ScanPath::portable, console::ScanPath::sse2, console::ScanPath::avx2})
        if (console::scan_path_available(path)) paths.push_back(path);
    return paths;
}

bool run_headless(console::Console& con, const std::function<void(console::Console&)>& program) {
    try {
        program(con);
    } catch (const console::ProgramEnd&) {
        return true;
    } catch (const console::ScriptExhausted&) {
        return false;
    }
    return false;
}

}  // namespace testing_support
