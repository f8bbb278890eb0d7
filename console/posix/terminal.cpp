#include "console/posix/terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "console/console.h"
#include "console/file_system.h"

namespace console {

namespace {

// PC colour number (low three bits) to the ANSI colour of the same name.
constexpr std::array<int, 8> kAnsiOf = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr int kIdlePollMs = 10;        // an empty poll_key sleeps this long
// ... and this long once the screen stayed as it was since the poll before: a key, a
// resize or a signal still ends the sleep at once.
constexpr int kQuietPollMs = 1000;
constexpr int kWaitSliceMs = 1000;     // a blocked wait still looks at signals this often
constexpr int kSleepSliceMs = 50;
constexpr int kBridgeCells = 3;        // resending a few unchanged cells is cheaper than a move

const char kHideCursor[] = "\x1b[?25l";
const char kShowCursor[] = "\x1b[?25h";
// What a signal handler sends on the way out: default colours, a cursor, a fresh row.
const char kGiveBackText[] = "\x1b[0m\x1b[?25h\r\n";

std::int64_t monotonic_ms() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void append_number(std::string& out, int n) { out += std::to_string(n); }

// A signal handler cannot reach the backend object, so what it needs to give the terminal
// back lives here, set while a TerminalBackend owns the terminal.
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

// Signals whose default ends the program and that may wait for its own end: pending lines
// are written, a copy being made is finished or removed. The real-time ones come on top.
constexpr std::array<int, 14> kEndingSignals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM,   SIGUSR1, SIGUSR2, SIGPIPE,
                                                SIGALRM, SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR};
// Signals of a fault in the program itself (or a call that it may not make): nothing of it
// can be trusted to go on.
constexpr std::array<int, 7> kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
constexpr int kMaxSignal = 65;
std::array<struct sigaction, kMaxSignal> g_previous{};

std::vector<int> ending_signals() {
    std::vector<int> all(kEndingSignals.begin(), kEndingSignals.end());
    for (int sig = SIGRTMIN; sig <= SIGRTMAX && sig < kMaxSignal; ++sig) all.push_back(sig);
    return all;
}

void restore_modes_now() {
    if (!g_signals.active) return;
    ssize_t ignored = ::write(g_signals.out, kGiveBackText, sizeof kGiveBackText - 1);
    (void)ignored;
    ::tcsetattr(g_signals.in, TCSANOW, &g_signals.saved);
}

// The way out that cannot wait: the terminal given back, no partial copy left, and the
// signal's own default.
[[noreturn]] void end_now(int sig) {
    restore_modes_now();
    remove_partial_copy_now();
    g_signals.active = 0;
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(sig, &fallback, nullptr);
    sigset_t mask;
    ::sigemptyset(&mask);
    ::sigaddset(&mask, sig);
    ::sigprocmask(SIG_UNBLOCK, &mask, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);
}

// Noted, for the program to end through its own end at its next look at the terminal; a
// second signal, or the time running out, ends it at once.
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

void on_stop(int) {
    const int saved_errno = errno;
    if (g_signals.active) {
        ssize_t ignored = ::write(g_signals.out, kShowCursor, sizeof kShowCursor - 1);
        (void)ignored;
        ::tcsetattr(g_signals.in, TCSANOW, &g_signals.saved);
    }
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    ::sigaction(SIGTSTP, &stop, nullptr);
    sigset_t mask;
    ::sigemptyset(&mask);
    ::sigaddset(&mask, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &mask, nullptr);
    ::raise(SIGTSTP);
    // Continued: take the terminal again and redraw it all.
    install(SIGTSTP, on_stop, 0);
    if (g_signals.active) ::tcsetattr(g_signals.in, TCSANOW, &g_signals.raw);
    g_signals.resumed = 1;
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
    for (const int sig : {SIGWINCH, SIGTSTP}) ::sigaction(sig, nullptr, &g_previous[static_cast<std::size_t>(sig)]);
    // No SA_RESTART: a resize wakes a waiting poll() at once.
    install(SIGWINCH, on_resize, 0);
    if (g_previous[SIGTSTP].sa_handler != SIG_IGN) install(SIGTSTP, on_stop, 0);
}

void remove_handlers() {
    ::alarm(0);
    for (const int sig : ending_signals()) ::sigaction(sig, &g_previous[static_cast<std::size_t>(sig)], nullptr);
    for (const int sig : kCrashSignals) ::sigaction(sig, &g_previous[static_cast<std::size_t>(sig)], nullptr);
    for (const int sig : {SIGWINCH, SIGTSTP}) ::sigaction(sig, &g_previous[static_cast<std::size_t>(sig)], nullptr);
}

termios raw_modes(termios modes) {
    modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    // ISIG off: Ctrl+C is a key, and the prompt answers it with *Break*.
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    modes.c_cflag |= CS8;
    modes.c_cc[VMIN] = 0;
    modes.c_cc[VTIME] = 0;
    return modes;
}

}  // namespace

int ansi_foreground(int pc_colour) {
    const int ansi = kAnsiOf[static_cast<std::size_t>(pc_colour & 7)];
    return (pc_colour & 8) != 0 ? 90 + ansi : 30 + ansi;
}

int ansi_background(int pc_colour) { return 40 + kAnsiOf[static_cast<std::size_t>(pc_colour & 7)]; }

// ---- ScreenWriter -------------------------------------------------------------------

void ScreenWriter::colours(std::string& out, const Cell& cell) {
    const int fg = ansi_foreground(cell.foreground & 15);
    const int bg = ansi_background(cell.background & 7);
    if (fg == sgr_foreground_ && bg == sgr_background_) return;
    out += "\x1b[";
    // The Linux console turns bold on with 90-97 and keeps it through 30-37, showing colours
    // 0-7 bright: a dark colour after a bright one ends the bold first.
    if (fg < 90 && sgr_foreground_ >= 90) out += "22;";
    if (fg != sgr_foreground_) append_number(out, fg);
    if (fg != sgr_foreground_ && bg != sgr_background_) out += ';';
    if (bg != sgr_background_) append_number(out, bg);
    out += 'm';
    sgr_foreground_ = fg;
    sgr_background_ = bg;
}

void ScreenWriter::cursor_to(std::string& out, int row, int column) {
    out += "\x1b[";
    append_number(out, row);
    out += ';';
    append_number(out, column);
    out += 'H';
    cursor_row_ = row;
    cursor_column_ = column;
}

std::string ScreenWriter::render(const Screen& screen) {
    if (drawn_ && screen.version() == version_) return {};
    std::string out;
    const bool full = !drawn_;
    if (full) {
        out += "\x1b[0m\x1b[H\x1b[2J";
        sgr_foreground_ = sgr_background_ = -1;
        cursor_row_ = cursor_column_ = 0;
        cursor_shown_ = -1;
    }
    drawn_ = true;
    version_ = screen.version();
    const bool wrote = draw_cells(out, screen, full);
    show_cursor(out, screen, wrote);
    if (screen.bells() < bells_) bells_ = screen.bells();
    for (; bells_ < screen.bells(); ++bells_) out += '\a';
    return out;
}

bool ScreenWriter::draw_cells(std::string& out, const Screen& screen, bool full) {
    const auto changed = [&](int row, int column) {
        return full || screen.cell(row, column) != shown_[static_cast<std::size_t>((row - 1) * kColumns + column - 1)];
    };
    // A program that waits at a menu prints the same cells again and again: one look at all
    // of them finds that nothing is to be sent. Cells have no padding, so their bytes
    // compare as the cells do.
    static_assert(sizeof(Cell) == 4);
    if (!full && std::memcmp(shown_.data(), &screen.cell(1, 1), sizeof shown_) == 0) return false;
    bool wrote = false;
    for (int row = 1; row <= kRows; ++row) {
        int column = 1;
        while (column <= kColumns) {
            if (!changed(row, column)) {
                ++column;
                continue;
            }
            int last = column;
            for (int next = column + 1; next <= kColumns && next - last <= kBridgeCells + 1; ++next)
                if (changed(row, next)) last = next;
            if (!wrote && cursor_shown_ != 0) {
                out += kHideCursor;  // no cursor flickering across the screen while drawing
                cursor_shown_ = 0;
            }
            wrote = true;
            draw_run(out, screen, row, column, last);
            column = last + 1;
        }
    }
    return wrote;
}

void ScreenWriter::draw_run(std::string& out, const Screen& screen, int row, int first, int last) {
    cursor_to(out, row, first);
    for (int c = first; c <= last; ++c) {
        const Cell& cell = screen.cell(row, c);
        colours(out, cell);
        out += screen.utf8(cell);
        shown_[static_cast<std::size_t>((row - 1) * kColumns + c - 1)] = cell;
    }
    cursor_row_ = cursor_column_ = 0;
}

// After drawing, the terminal's cursor always goes back to the model's: nothing is ever
// sent after a glyph in column 80 (row 25 would scroll) without a move first.
void ScreenWriter::show_cursor(std::string& out, const Screen& screen, bool wrote) {
    const int row = screen.row();
    const int column = screen.cursor_column();
    const bool visible = screen.cursor_visible();
    if (wrote || (visible && (cursor_row_ != row || cursor_column_ != column))) cursor_to(out, row, column);
    if (visible && cursor_shown_ != 1) {
        out += kShowCursor;
        cursor_shown_ = 1;
    } else if (!visible && cursor_shown_ != 0) {
        out += kHideCursor;
        cursor_shown_ = 0;
    }
}

std::string ScreenWriter::finish(const Screen& screen) {
    std::string out = render(screen);
    cursor_to(out, screen.row(), screen.cursor_column());
    out += "\x1b[0;";
    append_number(out, ansi_foreground(screen.foreground() & 15));
    out += ';';
    append_number(out, ansi_background(screen.background() & 7));
    out += 'm';
    if (screen.column() > kColumns) out += "\r\n";
    out += kShowCursor;
    cursor_shown_ = 1;
    return out;
}

std::string ScreenWriter::notice(int columns, int rows) {
    return "\x1b[0m\x1b[H\x1b[2JPlease make this terminal at least 80x25 (it is " + std::to_string(columns) + "x" +
           std::to_string(rows) + ").";
}

// ---- TerminalBackend ----------------------------------------------------------------

TerminalBackend::TerminalBackend(int input_fd, int output_fd, const CodePage& page)
    : in_(input_fd), out_(output_fd), code_page_(&page), decoder_(page), start_ms_(monotonic_ms()) {
    if (g_signals.active) throw std::runtime_error("the terminal is already taken");
    if (::tcgetattr(in_, &saved_) != 0) throw std::runtime_error("standard input is not a terminal");
    g_signals.in = in_;
    g_signals.out = out_;
    g_signals.saved = saved_;
    g_signals.raw = raw_modes(saved_);
    g_signals.resized = 0;
    g_signals.resumed = 0;
    g_signals.pending = 0;
    install_handlers();
    g_signals.active = 1;
    if (::tcsetattr(in_, TCSANOW, &g_signals.raw) != 0) {
        g_signals.active = 0;
        remove_handlers();
        throw std::runtime_error("cannot put the terminal into raw mode");
    }
    read_size();
    pacer_ = FlushPacer(monotonic_ms());
}

TerminalBackend::~TerminalBackend() {
    if (!given_back_) {
        write_all(kGiveBackText);
        give_back();
    }
}

void TerminalBackend::give_back() {
    given_back_ = true;
    // Modes first: a signal arriving in between finds the handler still able to do it.
    ::tcsetattr(in_, TCSADRAIN, &saved_);
    g_signals.active = 0;
    remove_handlers();
}

void TerminalBackend::write_all(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(out_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{out_, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else if (!(n < 0 && errno == EINTR)) {
            return;  // the terminal is gone
        }
    }
}

void TerminalBackend::read_size() {
    winsize size{};
    if (::ioctl(out_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        columns_ = size.ws_col;
        rows_ = size.ws_row;
    } else {
        columns_ = kColumns;  // size unknown: assume it fits
        rows_ = kRows;
    }
    small_ = columns_ < kColumns || rows_ < kRows;
}

void TerminalBackend::handle_signals(const Screen& screen) {
    if (g_signals.resumed) {
        g_signals.resumed = 0;
        g_signals.resized = 1;
    }
    if (!g_signals.resized) return;
    g_signals.resized = 0;
    read_size();
    writer_.invalidate();
    notice_shown_ = false;
    flush(screen);
}

void TerminalBackend::end_if_asked() {
    if (g_signals.pending) throw ProgramEnd{0};
}

void TerminalBackend::flush(const Screen& screen) {
    end_if_asked();
    if (g_signals.resized || g_signals.resumed) {
        handle_signals(screen);
        return;
    }
    pacer_.shown(monotonic_ms());
    if (small_) {
        if (!notice_shown_) write_all(ScreenWriter::notice(columns_, rows_));
        flush_wrote_ = flush_wrote_ || !notice_shown_;
        notice_shown_ = true;
        return;
    }
    const std::string out = writer_.render(screen);
    if (!out.empty()) write_all(out);
    flush_wrote_ = flush_wrote_ || !out.empty();
}

void TerminalBackend::screen_changed(const Screen& screen) {
    end_if_asked();
    if (pacer_.look() && pacer_.due(monotonic_ms())) flush(screen);
}

void TerminalBackend::catch_up_clock() { decoder_.elapse(monotonic_ms() - start_ms_ - decoder_.now()); }

void TerminalBackend::wait_input(int timeout_ms) {
    pollfd p{in_, POLLIN, 0};
    const int ready = ::poll(&p, 1, timeout_ms);
    catch_up_clock();
    end_if_asked();
    if (ready <= 0) return;
    // The terminal is gone (it hung up, or its input has ended: in raw mode a read finds
    // at least a byte once poll says there is one): the program ends as on a hang-up.
    if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) throw ProgramEnd{0};
    if ((p.revents & POLLIN) == 0) return;
    char buffer[512];
    const ssize_t n = ::read(in_, buffer, sizeof buffer);
    if (n > 0)
        decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    else if (n == 0 || (errno != EINTR && errno != EAGAIN))
        throw ProgramEnd{0};
}

std::optional<Key> TerminalBackend::next_key(const Screen& screen, bool wait) {
    end_if_asked();
    handle_signals(screen);
    if (!wait) {
        // One poll, which returns at once when a key is there: a program that polls while
        // it waits wakes as seldom as it can. A program that polls and shows the same
        // screen each time (a menu waiting for a key) is asleep until something happens.
        const bool quiet = polled_empty_ && !flush_wrote_;
        flush_wrote_ = false;
        if (auto key = decoder_.next()) {
            polled_empty_ = false;
            return key;
        }
        const int timeout = decoder_.waiting()
                                ? static_cast<int>(std::min<std::int64_t>(decoder_.ms_until_settled(), kIdlePollMs))
                                : (quiet ? kQuietPollMs : kIdlePollMs);
        wait_input(timeout);
        auto key = decoder_.next();
        polled_empty_ = !key;
        return key;
    }
    wait_input(0);
    if (auto key = decoder_.next()) return key;
    for (;;) {
        const int timeout = decoder_.waiting() ? static_cast<int>(std::max<std::int64_t>(decoder_.ms_until_settled(), 1))
                                               : kWaitSliceMs;
        wait_input(timeout);
        handle_signals(screen);
        if (auto key = decoder_.next()) return key;
    }
}

double TerminalBackend::clock_seconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    ::localtime_r(&ts.tv_sec, &local);
    const long hundredths = ts.tv_nsec / 10000000;
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + static_cast<double>(hundredths) / 100.0;
}

void TerminalBackend::sleep(const Screen& screen, double seconds) {
    const std::int64_t deadline = monotonic_ms() + static_cast<std::int64_t>(seconds * 1000.0 + 0.999);
    for (;;) {
        const std::int64_t left = deadline - monotonic_ms();
        if (left <= 0) return;
        const std::int64_t slice = std::min<std::int64_t>(left, kSleepSliceMs);
        // Asleep, but awake to a terminal that goes away; a signal cuts it short, and the
        // loop goes on to the deadline.
        pollfd p{in_, 0, 0};
        if (::poll(&p, 1, static_cast<int>(slice)) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
            throw ProgramEnd{0};
        end_if_asked();
        handle_signals(screen);
    }
}

int TerminalBackend::ending_signal() { return g_signals.pending; }

void TerminalBackend::end_with(int sig) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(sig, &fallback, nullptr);
    sigset_t mask;
    ::sigemptyset(&mask);
    ::sigaddset(&mask, sig);
    ::sigprocmask(SIG_UNBLOCK, &mask, nullptr);
    ::raise(sig);
}

void TerminalBackend::finish(const Screen& screen) {
    if (given_back_) return;
    handle_signals(screen);
    write_all(small_ ? std::string(kGiveBackText) : writer_.finish(screen));
    give_back();
}

}  // namespace console
