// The terminal backend runs the console on a real terminal. It reads raw keys, writes
// ECMA-48 with UTF-8 glyphs, and gives the terminal back as it was found however the
// program ends.
#pragma once

#include <termios.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "console/backend.h"
#include "console/escape_writer.h"
#include "console/flush_pacer.h"
#include "console/keys.h"
#include "console/screen.h"

namespace console {

class TerminalBackend : public Backend {
public:
    // Takes over the terminal: it sets raw mode (Ctrl+C arrives as a key) and installs the
    // signal handlers that give it back. Throws std::runtime_error when input is no terminal.
    // The screen shows, and the keys arrive in, the code page given.
    explicit TerminalBackend(int input_fd = 0, int output_fd = 1, const CodePage& page = CodePage::pc());
    ~TerminalBackend() override;
    TerminalBackend(const TerminalBackend&) = delete;
    TerminalBackend& operator=(const TerminalBackend&) = delete;

    void screen_changed(const Screen& screen) override;
    void flush(const Screen& screen) override;
    void poll_flush(const Screen& screen) override;
    std::optional<Key> next_key(const Screen& screen, bool wait) override;
    double clock_seconds() override;
    void sleep(const Screen& screen, double seconds) override;
    void finish(const Screen& screen) override;
    const CodePage& code_page() const override { return *code_page_; }

private:
    // Ends the program as end_program would (ProgramEnd) when a signal has asked it to end.
    static void end_if_asked();
    void handle_signals(const Screen& screen);
    void read_size();
    void wait_input(int timeout_ms);
    // A key has been typed that the program has not read yet.
    bool key_waiting();
    std::optional<Key> hand_over(std::optional<Key> key);
    // Writes what the screen shows now (or the notice of a small terminal).
    void show(const Screen& screen);
    void catch_up_clock();
    void write_all(const std::string& bytes);
    void give_back();

    int in_;
    int out_;
    const CodePage* code_page_;
    termios saved_{};
    ScreenWriter writer_;
    KeyDecoder decoder_;
    std::int64_t start_ms_;
    bool small_ = false;
    bool notice_shown_ = false;
    bool given_back_ = false;
    int columns_ = kColumns;
    int rows_ = kRows;
    FlushPacer pacer_;
    // For the sleep of a poll: the flushes since the last poll wrote something, and the
    // last poll found no key.
    bool flush_wrote_ = true;
    bool polled_empty_ = false;
    // A flush found a key waiting and sent nothing.
    bool held_back_ = false;
    // A poll found the screen drawn just now and sent nothing yet, since then.
    bool paced_ = false;
    std::int64_t paced_since_ms_ = 0;
};

}  // namespace console
