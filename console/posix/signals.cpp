#include "console/posix/signals.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <vector>

#include "console/escape_writer.h"
#include "console/file_system.h"

namespace console {

namespace {

// A signal handler cannot reach the backend object, so what it needs to give the terminal
// back lives here, set while a program owns the terminal.
struct SignalState {
    volatile sig_atomic_t active = 0;
    volatile sig_atomic_t resized = 0;
    volatile sig_atomic_t resumed = 0;
    // The signal that asked the program to end; it ends through its own end soon after.
    volatile sig_atomic_t pending = 0;
    volatile sig_atomic_t alarm_ignored = 0;
    int in = -1;
    int out = -1;
    termios saved{};
    termios raw{};
};
SignalState g_signals;

// A program that has not come to its end this long after such a signal (it waits for a
// lock, or reads a huge list without a look at the terminal) is ended at once.
constexpr unsigned kEndWithinSeconds = 1;

// Signals whose default ends the program everywhere and that may wait for its own end:
// pending lines are written, a copy being made is finished or removed. Those that not every
// system has come on top (ending_signals).
constexpr std::array<int, 11> kEndingSignals = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGUSR1, SIGUSR2,
                                                SIGPIPE, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF};
// Signals of a fault in the program itself (or a call that it may not make): nothing of it
// can be trusted to go on.
constexpr std::array<int, 7> kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

// One more than the highest signal number: 64 on Linux, 128 on FreeBSD (its _SIG_MAXSIG;
// its NSIG counts only the signals below the real-time ones), 31 on macOS.
#if defined(_SIG_MAXSIG)
constexpr int kSignalSlots = _SIG_MAXSIG + 1;
#elif defined(_NSIG)
constexpr int kSignalSlots = _NSIG;
#else
constexpr int kSignalSlots = NSIG;
#endif
// What each signal did before take_signals, by number.
std::array<struct sigaction, kSignalSlots> g_previous{};

std::vector<int> ending_signals() {
    std::vector<int> all(kEndingSignals.begin(), kEndingSignals.end());
    // Each name that not every system has is asked for: SIGSTKFLT is Linux's, and so is
    // SIGPWR as a signal that ends a program (NetBSD's and Solaris's is ignored by default);
    // SIGPOLL, which Linux calls SIGIO too, is XSI's (BSD's SIGIO is ignored by default, and
    // is left alone).
#ifdef SIGSTKFLT
    all.push_back(SIGSTKFLT);
#endif
#ifdef SIGPOLL
    all.push_back(SIGPOLL);
#endif
#if defined(SIGPWR) && defined(__linux__)
    all.push_back(SIGPWR);
#endif
    // Real-time signals where the system has them (macOS has none): 34 to 64 on Linux with
    // glibc, where they are known only when the program runs, 65 to 126 on FreeBSD.
#if defined(SIGRTMIN) && defined(SIGRTMAX)
    for (int sig = SIGRTMIN; sig <= SIGRTMAX && sig < kSignalSlots; ++sig) all.push_back(sig);
#endif
    return all;
}

// A terminal that no longer reads must not hold the way out: the bytes go only where they
// fit at once (the descriptor does not wait), else they are left out.
void write_without_waiting(const char* text, std::size_t size) {
    pollfd p{g_signals.out, POLLOUT, 0};
    if (::poll(&p, 1, 0) != 1 || (p.revents & POLLOUT) == 0) return;
    ssize_t ignored = ::write(g_signals.out, text, size);
    (void)ignored;
}

void restore_modes_now() {
    if (!g_signals.active) return;
    write_without_waiting(kGiveBackText, sizeof kGiveBackText - 1);
    ::tcsetattr(g_signals.in, TCSANOW, &g_signals.saved);
}

// Ends the program at once: gives the terminal back, removes a partial copy and lets the
// signal take its default action.
[[noreturn]] void end_now(int sig) {
    restore_modes_now();
    remove_partial_copy_now();
    g_signals.active = 0;
    raise_with_default(sig);
    ::_exit(128 + sig);
}

// Notes the signal, so that the program ends through its own end the next time it looks at
// the terminal. A second signal, or the time running out, ends it at once.
void on_ending_signal(int sig) {
    const int saved_errno = errno;
    const int first = g_signals.pending;
    // An alarm that was ignored when the program started stays ignored, but for the one
    // that says the time is out.
    if (sig == SIGALRM && first == 0 && g_signals.alarm_ignored) return;
    if (first != 0 || !g_signals.active) end_now(first != 0 ? first : sig);
    g_signals.pending = sig;
    ::alarm(kEndWithinSeconds);
    errno = saved_errno;
}

// Gives the terminal back, then lets the signal do what it did before (end the program,
// or the sanitizer's report of a crash).
void on_crash_signal(int sig) {
    restore_modes_now();
    remove_partial_copy_now();
    g_signals.active = 0;
    ::sigaction(sig, &g_previous[static_cast<std::size_t>(sig)], nullptr);
    ::raise(sig);
}

void on_resize(int) { g_signals.resized = 1; }

void install(int sig, void (*handler)(int), int flags);

// Takes the terminal again after a stop, also one that the program did not make itself
// (SIGSTOP from outside, then fg): the shell has had the terminal meanwhile. Not from the
// background of its controlling terminal: a change of the modes there would stop the
// program again.
void take_terminal_again() {
    const pid_t foreground = ::tcgetpgrp(g_signals.in);
    if (g_signals.active && (foreground < 0 || foreground == ::getpgrp()))
        ::tcsetattr(g_signals.in, TCSANOW, &g_signals.raw);
    g_signals.resumed = 1;
}

void on_continue(int) {
    const int saved_errno = errno;
    take_terminal_again();
    errno = saved_errno;
}

void on_stop(int) {
    const int saved_errno = errno;
    if (g_signals.active) {
        write_without_waiting(kShowCursor, sizeof kShowCursor - 1);
        ::tcsetattr(g_signals.in, TCSANOW, &g_signals.saved);
    }
    raise_with_default(SIGTSTP);
    // Continued: take the terminal again and redraw it all.
    install(SIGTSTP, on_stop, 0);
    take_terminal_again();
    errno = saved_errno;
}

void install(int sig, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    ::sigaction(sig, &action, nullptr);
}

void install_handlers() {
    for (const int sig : ending_signals()) {
        auto& previous = g_previous[static_cast<std::size_t>(sig)];
        ::sigaction(sig, nullptr, &previous);
        // A signal the shell set to be ignored (nohup) stays ignored; the alarm is the
        // program's own way to end in time, so it is caught anyway.
        const bool ignored = previous.sa_handler == SIG_IGN;
        if (sig == SIGALRM) g_signals.alarm_ignored = ignored ? 1 : 0;
        if (!ignored || sig == SIGALRM) install(sig, on_ending_signal, 0);
    }
    for (const int sig : kCrashSignals) {
        ::sigaction(sig, nullptr, &g_previous[static_cast<std::size_t>(sig)]);
        install(sig, on_crash_signal, SA_NODEFER);
    }
    for (const int sig : {SIGWINCH, SIGTSTP, SIGCONT})
        ::sigaction(sig, nullptr, &g_previous[static_cast<std::size_t>(sig)]);
    // No SA_RESTART: a resize or a continue wakes a waiting poll() at once.
    install(SIGWINCH, on_resize, 0);
    install(SIGCONT, on_continue, 0);
    if (g_previous[SIGTSTP].sa_handler != SIG_IGN) install(SIGTSTP, on_stop, 0);
}

void remove_handlers() {
    ::alarm(0);
    for (const int sig : ending_signals()) ::sigaction(sig, &g_previous[static_cast<std::size_t>(sig)], nullptr);
    for (const int sig : kCrashSignals) ::sigaction(sig, &g_previous[static_cast<std::size_t>(sig)], nullptr);
    for (const int sig : {SIGWINCH, SIGTSTP, SIGCONT})
        ::sigaction(sig, &g_previous[static_cast<std::size_t>(sig)], nullptr);
}

}  // namespace

void take_signals(int in, int out, const termios& saved, const termios& raw) {
    g_signals.in = in;
    g_signals.out = out;
    g_signals.saved = saved;
    g_signals.raw = raw;
    g_signals.resized = 0;
    g_signals.resumed = 0;
    g_signals.pending = 0;
    install_handlers();
    g_signals.active = 1;
}

void give_back_signals() {
    g_signals.active = 0;
    remove_handlers();
}

bool signals_taken() { return g_signals.active != 0; }

int ending_signal() { return g_signals.pending; }

bool redraw_asked() { return g_signals.resized != 0 || g_signals.resumed != 0; }

bool take_redraw() {
    if (!redraw_asked()) return false;
    g_signals.resumed = 0;
    g_signals.resized = 0;
    return true;
}

void raise_with_default(int sig) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(sig, &fallback, nullptr);
    sigset_t mask;
    ::sigemptyset(&mask);
    ::sigaddset(&mask, sig);
    ::sigprocmask(SIG_UNBLOCK, &mask, nullptr);
    ::raise(sig);
}

}  // namespace console
