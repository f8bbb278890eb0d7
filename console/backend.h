// What a console needs from the outside world: a place to show the screen model, keys,
// and the time of day. The terminal and the headless test backend implement it.
#pragma once

#include <optional>
#include <string>

#include "console/code_page.h"
#include "console/screen.h"

namespace console {

// One key as poll_key hands it over: "" never appears here.
struct Key {
    std::string code;         // one byte, or NUL + scan code
    bool unmappable = false;  // a typed character with no byte in the code page
    bool operator==(const Key&) const = default;
};

class Backend {
public:
    virtual ~Backend() = default;

    // The code page of the screen and the keys.
    virtual const CodePage& code_page() const { return CodePage::pc(); }

    // The model changed and nobody waits yet: show it when convenient (rate-limited).
    virtual void screen_changed(const Screen& screen) = 0;
    // Show the model now: the program is about to wait.
    virtual void flush(const Screen& screen) = 0;
    // The program looks for a key without waiting, and may draw on at once when none has
    // come: show the model now or soon, at the latest before the program waits or sleeps.
    virtual void poll_flush(const Screen& screen) { flush(screen); }
    // The next key; with wait false it returns at once (after a few ms at most) when none
    // is pending, with wait true it blocks until a key arrives.
    virtual std::optional<Key> next_key(const Screen& screen, bool wait) = 0;
    // Seconds since midnight, in hundredths.
    virtual double clock_seconds() = 0;
    // Let about that many seconds go by (the caller re-reads the clock).
    virtual void sleep(const Screen& screen, double seconds) = 0;
    // Everything has ended; the last screen stays on view.
    virtual void finish(const Screen& screen) = 0;
};

}  // namespace console
