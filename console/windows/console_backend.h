// The console in a Windows console window: key events in, the screen written cell by
// cell, and the console's modes, code pages, cursor and colours given back as they were
// found however the program ends.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "console/backend.h"
#include "console/cell_writer.h"
#include "console/flush_pacer.h"
#include "console/screen.h"

namespace console {

class WindowsConsoleBackend : public Backend {
public:
    // Takes over the console of standard input and output: key events only (Ctrl+C arrives
    // as a key), a control handler that gives the console back. Throws std::runtime_error
    // when either is no console.
    //
    // The console's window closed, the user logged off or the system shutting down ends the
    // program as a hang-up does on a terminal: noted, and the program comes to its end
    // through its own end at its next look at the console (pending lines are written, a copy
    // being made is finished or removed); one that has not come to its end soon after is
    // ended at once, its console given back and no partial copy left.
    // The window shows, and the keys arrive in, the code page given.
    explicit WindowsConsoleBackend(const CodePage& page = CodePage::pc());
    ~WindowsConsoleBackend() override;
    WindowsConsoleBackend(const WindowsConsoleBackend&) = delete;
    WindowsConsoleBackend& operator=(const WindowsConsoleBackend&) = delete;

    void screen_changed(const Screen& screen) override;
    void flush(const Screen& screen) override;
    void poll_flush(const Screen& screen) override;
    std::optional<Key> next_key(const Screen& screen, bool wait) override;
    std::optional<Key> key_now(const Screen& screen) override;
    double clock_seconds() override;
    void sleep(const Screen& screen, double seconds) override;
    void finish(const Screen& screen) override;
    const CodePage& code_page() const override { return *code_page_; }

    // Whether such an event asked the program to end: once it has come to its end and given
    // the console back, it ends with end_for_event, as a program ended by the console does.
    static bool ending_event();
    [[noreturn]] static void end_for_event();

private:
    // Such an event has come: the program ends as end_program would (ProgramEnd).
    static void end_if_asked();
    void show(const Screen& screen);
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
    const CodePage* code_page_;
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
    FlushPacer pacer_;
    // For the sleep of a poll: the console was drawn on since the last poll, and the last
    // poll found no key.
    bool shown_something_ = true;
    bool polled_empty_ = false;
    // A flush found a key waiting and showed nothing.
    bool held_back_ = false;
    // A poll found the screen drawn just now and showed nothing yet, since then.
    bool paced_ = false;
    std::int64_t paced_since_ms_ = 0;
};

}  // namespace console
