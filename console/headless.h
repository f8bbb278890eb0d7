// A backend for tests: scripted keys, a fake clock, and the screen model to read.
// A program that waits for a key after the script has run out fails at once.
#pragma once

#include <deque>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/backend.h"
#include "console/pc_keys.h"

namespace console {

struct ScriptExhausted : std::runtime_error {
    ScriptExhausted() : std::runtime_error("the program waited for a key after the script ran out") {}
};

class HeadlessBackend : public Backend {
public:
    // Named keys for scripts.
    static inline const std::string& up = console::keys::up;
    static inline const std::string& down = console::keys::down;
    static inline const std::string& left = console::keys::left;
    static inline const std::string& right = console::keys::right;
    static inline const std::string& home = console::keys::home;
    static inline const std::string& end = console::keys::end;
    static inline const std::string& insert = console::keys::insert;
    static inline const std::string& del = console::keys::del;
    static inline const std::string& page_up = console::keys::page_up;
    static inline const std::string& page_down = console::keys::page_down;
    static inline const std::string& f1 = console::keys::f1;
    static inline const std::string& f12 = console::keys::f12;
    static inline const std::string& unknown = console::keys::unknown;
    static inline const std::string& enter = console::keys::enter;
    static inline const std::string& escape = console::keys::escape;
    static inline const std::string& backspace = console::keys::backspace;
    static inline const std::string& tab = console::keys::tab;
    static inline const std::string& ctrl_c = console::keys::ctrl_c;
    // An entry of "" means one poll that finds no key waiting.
    static inline const std::string none;

    explicit HeadlessBackend(double clock = 12 * 3600.0) : clock_(clock) {}

    // Queues each key of the list in order.
    void keys(std::initializer_list<std::string> codes);
    // Queues every byte of the text as a key, then Enter when `enter` is set.
    void type(const std::string& text, bool enter = true);
    void unmappable();
    // The code page a console made afterwards takes.
    void set_code_page(const CodePage& page) { code_page_ = &page; }
    const CodePage& code_page() const override { return *code_page_; }
    std::size_t keys_left() const { return keys_.size(); }

    double now() const { return clock_; }
    void set_clock(double seconds) { clock_ = seconds; }
    double slept() const { return slept_; }
    int flushes() const { return flushes_; }

    void screen_changed(const Screen&) override {}
    void flush(const Screen&) override { ++flushes_; }
    std::optional<Key> next_key(const Screen& screen, bool wait) override;
    double clock_seconds() override { return clock_; }
    void sleep(const Screen& screen, double seconds) override;
    void finish(const Screen&) override {}

private:
    std::deque<Key> keys_;
    double clock_;
    double slept_ = 0;
    int flushes_ = 0;
    const CodePage* code_page_ = &CodePage::pc();
};

}  // namespace console
