#include "support.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>


namespace testing_support {

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
    std::error_code error;
    previous_ = fs::current_path(error).string();
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; path_.empty(); ++attempt) {
        if (attempt == 100) throw std::runtime_error("no scratch folder could be made");
        char name[32];
        std::snprintf(name, sizeof name, "zask-test-%012llx",
                      static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
        const fs::path folder = fs::temp_directory_path() / name;
        // create_directory returns false for a folder that already exists, so a name in use leads
        // to another attempt and is never shared.
        if (fs::create_directory(folder, error)) path_ = folder.string();
    }
    fs::current_path(path_, error);
    if (error) throw std::runtime_error("cannot go into the scratch folder");
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    // Leave the folder before deleting it; if the way back fails, the destructor returns and the
    // folder stays.
    if (!previous_.empty()) fs::current_path(previous_, ignored);
    if (ignored) return;
    // Give back write bits so that read-only fixtures can be removed.
    for (auto it = fs::recursive_directory_iterator(path_, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow, ignored);
    // Inside the loop a subfolder gets its bits before the iterator descends into it, and nofollow
    // keeps the targets of symbolic links unchanged; the top folder is not among the entries, so
    // it is done here.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

void write_file(const std::string& name, std::string_view bytes) {
    // Binary mode keeps CR, LF and NUL bytes as given on every platform.
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream all;
    // A file that cannot be opened comes back as an empty string, the same as an empty file.
    all << in.rdbuf();
    return all.str();
}

bool file_exists(const std::string& name) {
    std::error_code ignored;
    // The link itself is looked at, so a symbolic link with a missing target still counts as
    // existing.
    return fs::exists(fs::symlink_status(name, ignored));
}

std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void make_read_only(const std::string& name) {
    fs::permissions(name, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

std::string picture(const console::Screen& screen, int first, int last) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (int row = first; row <= last; ++row) {
        std::string glyphs, fg, bg;
        for (int column = 1; column <= console::kColumns; ++column) {
            const auto& cell = screen.cell(row, column);
            glyphs += screen.utf8(cell);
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
            line += screen.utf8(screen.cell(row, column));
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
        // A program that simply returns gives false, like one that runs out of keys; any other
        // exception passes through to the test.
        program(con);
    } catch (const console::ProgramEnd&) {
        return true;
    } catch (const console::ScriptExhausted&) {
        return false;
    }
    return false;
}

}  // namespace testing_support
