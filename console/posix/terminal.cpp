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
#include "console/posix/signals.h"

namespace console {

namespace {

constexpr int kIdlePollMs = 10;        // an empty poll_key sleeps this long
// ... and this long once the screen stayed as it was since the poll before: a key, a
// resize or a signal still ends the sleep at once.
constexpr int kQuietPollMs = 1000;
constexpr int kWaitSliceMs = 1000;     // a blocked wait still looks at signals this often
constexpr int kSleepSliceMs = 50;

std::int64_t monotonic_ms() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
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

TerminalBackend::TerminalBackend(int input_fd, int output_fd, const CodePage& page)
    : in_(input_fd), out_(output_fd), code_page_(&page), decoder_(page), start_ms_(monotonic_ms()) {
    if (signals_taken()) throw std::runtime_error("the terminal is already taken");
    if (::tcgetattr(in_, &saved_) != 0) throw std::runtime_error("standard input is not a terminal");
    const termios raw = raw_modes(saved_);
    take_signals(in_, out_, saved_, raw);
    if (::tcsetattr(in_, TCSANOW, &raw) != 0) {
        give_back_signals();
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
    give_back_signals();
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
    small_ = columns_ < kColumns || rows_ < kLeastRows;
    writer_.use_rows(rows_);
}

void TerminalBackend::handle_signals(const Screen& screen) {
    if (!take_redraw()) return;
    read_size();
    writer_.invalidate();
    notice_shown_ = false;
    flush(screen);
}

void TerminalBackend::end_if_asked() {
    if (ending_signal() != 0) throw ProgramEnd{0};
}

void TerminalBackend::flush(const Screen& screen) {
    end_if_asked();
    if (redraw_asked()) {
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
    if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) throw ProgramEnd{kExitError};
    if ((p.revents & POLLIN) == 0) return;
    char buffer[512];
    const ssize_t n = ::read(in_, buffer, sizeof buffer);
    if (n > 0)
        decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    else if (n == 0 || (errno != EINTR && errno != EAGAIN))
        throw ProgramEnd{kExitError};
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
            throw ProgramEnd{kExitError};
        end_if_asked();
        handle_signals(screen);
    }
}

void TerminalBackend::finish(const Screen& screen) {
    if (given_back_) return;
    handle_signals(screen);
    write_all(small_ ? std::string(kGiveBackText) : writer_.finish(screen));
    give_back();
}

}  // namespace console
