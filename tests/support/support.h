// Helpers shared by the tests: a scratch folder, file bytes, and pictures of the screen.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/headless.h"

namespace testing_support {

// A fresh folder that becomes the current directory for the test's lifetime.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string previous_;
};

// While it lasts, no file that this process writes may grow past `bytes`: a write beyond
// fails as one to a full disk does (with SIGXFSZ ignored, as the programs have it). POSIX
// only (support/posix.cpp).
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    unsigned long long saved_current_ = 0;
    unsigned long long saved_most_ = 0;
    void (*saved_handler_)(int) = nullptr;
};

void write_file(const std::string& name, std::string_view bytes);
std::string read_file(const std::string& name);
bool file_exists(const std::string& name);
// The names in a folder, sorted.
std::vector<std::string> names_in(const std::string& folder);
// Takes away every write permission (on Windows: sets the read-only attribute).
void make_read_only(const std::string& name);

// Rows first..last of the screen, one line per row: the glyphs as UTF-8, then "|", then
// one character per cell for the foreground (hex digit 0-f) and background (0-7).
// Trailing blank cells in 7 on 0 are kept, so a picture shows every column.
std::string picture(const console::Screen& screen, int first = 1, int last = console::kRows);
// Only the text of rows first..last, trailing blanks removed, one line per row.
std::string text(const console::Screen& screen, int first = 1, int last = console::kRows);
// The foreground and background of one cell as "fg/bg".
std::string colours(const console::Screen& screen, int row, int column);

// The paths of the byte scans that this build and this processor have, the plainest first:
// the tests that hold the scans to the plain rules go through each of them.
std::vector<console::ScanPath> scan_paths();

// Runs a program on a headless console until it ends; returns true when it ended
// through end_program (false when it stopped because the key script ran out).
bool run_headless(console::Console& con, const std::function<void(console::Console&)>& program);

}  // namespace testing_support
