// These functions handle the signals while a program owns the terminal. A signal that ends
// the program lets it end through its own end, which writes the pending lines and gives the
// terminal back; a second one, the time running out or a crash gives the terminal back at
// once. A stop gives the terminal back until the program continues; a resize asks for a
// redraw.
#pragma once

#include <termios.h>

namespace console {

// Installs the handlers for a terminal on `in` and `out`. `saved` holds the modes that give
// the terminal back, `raw` those that take it again after a stop.
void take_signals(int in, int out, const termios& saved, const termios& raw);
// Puts the handlers back as they were found. The terminal's modes must be given back first.
void give_back_signals();
// Returns true while the handlers of take_signals are installed.
bool signals_taken();

// Returns the signal that asked the program to end (0 when none came).
int ending_signal();
// Returns true when the terminal was resized or the program continued after a stop since
// the last take_redraw.
bool redraw_asked();
// Returns what redraw_asked returns and forgets the request.
bool take_redraw();

// Lets the signal take its default action: it ends the program, or stops it and returns
// once the program continues.
void raise_with_default(int sig);

}  // namespace console
