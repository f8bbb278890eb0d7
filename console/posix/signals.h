// The signals while a program owns the terminal. A signal that ends the program lets it
// end through its own end (lines written, the terminal given back); a second one, the time
// running out or a crash gives the terminal back at once. A stop gives the terminal back
// until the program continues; a resize is noted for a redraw.
#pragma once

#include <termios.h>

namespace console {

// Installs the handlers for a terminal on `in` and `out`: `saved` are the modes to give it
// back in, `raw` those to take it again in after a stop.
void take_signals(int in, int out, const termios& saved, const termios& raw);
// Puts the handlers back as they were found. The terminal's modes must be given back first.
void give_back_signals();
// True while the handlers of take_signals are installed.
bool signals_taken();

// The signal that asked the program to end (0 when none came).
int ending_signal();
// True when the terminal was resized or the program continued after a stop, since the last
// take_redraw.
bool redraw_asked();
// As redraw_asked, and forgets the request.
bool take_redraw();

// Lets the signal do its default: ends the program, or stops it and returns once it continues.
void raise_with_default(int sig);

}  // namespace console
