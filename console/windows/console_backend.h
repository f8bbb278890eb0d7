// The console in a Windows console window: key events in, the screen written cell by
// cell, and the console's modes, code pages, cursor and colours given back as they were
// found however the program ends.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "console/backend.h"
#include "console/screen.h"
#include "console/cell_writer.h"

namespace console {

class WindowsConsoleBackend : public Backend {
public:
    // Takes over the console of standard input and output: key events only (Ctrl+C arrives
    // as a key), a control handler that gives the console back. Throws std::runtime_error
    // when either is no console.
    WindowsConsoleBackend();
    ~WindowsConsoleBackend() override;
    WindowsConsoleBackend(const WindowsConsoleBackend&) = delete;
    WindowsConsoleBackend& operator=(const WindowsConsoleBackend&) = delete;

    void screen_changed(const Screen& screen) override;
    void flush(const Screen& screen) override;
    std::optional<Key> next_key(const Screen& screen, bool wait) override;
    double clock_seconds() override;
    void sleep(const Screen& screen, double seconds) override;
    void finish(const Screen& screen) override;

private:
    void read_events();
    void wait_input(int timeout_ms);
    void check_size(const Screen& screen);
    bool read_size();
    void draw(const CellUpdate& update);
    void clear_window();
    void show_notice();
    void give_back(bool farewell);

    void* in_;
    void* out_;
    CellWriter writer_;
    std::deque<Key> keys_;
    bool size_event_ = false;
    bool clear_ = true;  // the window shows what was there before, or a notice
    bool small_ = false;
    bool notice_shown_ = false;
    bool given_back_ = false;
    int columns_ = kColumns;  // the window's size, and where its top left cell is
    int rows_ = kRows;
    int left_ = 0;
    int top_ = 0;
    // screen_changed comes once per printed text: look at the clock only now and then.
    int countdown_ = 1;
    int interval_ = 1;
    std::int64_t last_check_ms_ = 0;
    std::int64_t last_flush_ms_ = 0;
};

}  // namespace console
