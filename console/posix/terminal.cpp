#include "console/posix/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "console/console.h"
#include "console/posix/signals.h"
#include "console/posix/terminfo.h"

namespace console {

namespace {

constexpr int kIdlePollMs = 10;  // an empty poll_key sleeps this long
// ... and this long once the screen stayed as it was since the poll before: a key, a
// resize or a signal still ends the sleep at once.
constexpr int kQuietPollMs = 1000;
constexpr int kWaitSliceMs = 1000;          // a blocked wait still looks at signals this often
constexpr std::int64_t kPacedMostMs = 100;  // a screen held by a poll waits for the next poll this long at most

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

// The terminal on `fd` opened once more, for writes that never wait; -1 when it cannot be.
int open_unwaiting(int fd) {
    struct stat given {};
    if (::fstat(fd, &given) != 0 || !S_ISCHR(given.st_mode)) return -1;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const int opened = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (opened < 0) return -1;
    struct stat again {};
    if (::fstat(opened, &again) != 0 || again.st_rdev != given.st_rdev) {
        ::close(opened);
        return -1;
    }
    return opened;
}

}  // namespace

OwnedDescriptor::~OwnedDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

TerminalBackend::TerminalBackend(int input_fd, int output_fd, const CodePage& page)
    : in_(input_fd),
      out_(output_fd),
      unwaiting_(open_unwaiting(output_fd)),
      write_fd_(unwaiting_.get() >= 0 ? unwaiting_.get() : output_fd),
      code_page_(&page),
      decoder_(page),
      start_ms_(monotonic_ms()) {
    if (signals_taken()) throw std::runtime_error("the terminal is already taken");
    if (::tcgetattr(in_, &saved_) != 0) throw std::runtime_error("standard input is not a terminal");
    const termios raw = raw_modes(saved_);
    take_signals(in_, write_fd_, saved_, raw);
    if (::tcsetattr(in_, TCSANOW, &raw) != 0) {
        give_back_signals();
        throw std::runtime_error("cannot put the terminal into raw mode");
    }
    read_size();
    writer_.set_background_erase(terminal_erases_in_colour(
        std::getenv("TERM"), terminfo_folders([](const char* name) { return std::getenv(name); })));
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
    // Modes first: a signal arriving in between finds the handler still able to do it. The
    // output is let out first, unless the program is asked to end: a terminal that does not
    // read would keep it waiting.
    if (ending_signal() != 0 || ::tcsetattr(in_, TCSADRAIN, &saved_) != 0) ::tcsetattr(in_, TCSANOW, &saved_);
    give_back_signals();
}

bool TerminalBackend::write_all(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(write_fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            // The program is to end: it does not wait for a terminal that is stuck.
            if (ending_signal() != 0) return true;
            pollfd p{write_fd_, POLLOUT, 0};
            if (errno == EAGAIN) ::poll(&p, 1, 100);
            continue;
        }
        gone_ = true;
        return false;
    }
    return true;
}

void TerminalBackend::end_if_gone() {
    if (gone_) throw ProgramEnd{kExitError};
    pollfd p{in_, 0, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        gone_ = true;
        throw ProgramEnd{kExitError};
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
    writer_.set_terminal_size(columns_, rows_);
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
    // A key is waiting: the program changes the screen again before anyone could see this
    // one, so it goes out once the keys have been read.
    if (key_waiting()) {
        held_back_ = true;
        return;
    }
    show(screen);
}

// A screen drawn just now often goes on being drawn once the poll has come back empty (the
// menu draws its bar in two rounds): it goes out once its first change is an interval old,
// or before the program waits or sleeps, so that what was drawn at once goes out at once.
void TerminalBackend::poll_flush(const Screen& screen) {
    end_if_asked();
    if (redraw_asked()) {
        handle_signals(screen);
        return;
    }
    if (key_waiting()) {
        held_back_ = true;
        return;
    }
    if (!small_ && writer_.cells_changed(screen) && pacer_.ms_until_due(monotonic_ms()) > 0) {
        if (!paced_) paced_since_ms_ = monotonic_ms();
        paced_ = true;
        return;
    }
    show(screen);
}

bool TerminalBackend::key_waiting() {
    if (decoder_.has_key()) return true;
    pollfd p{in_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

void TerminalBackend::show(const Screen& screen) {
    held_back_ = false;
    paced_ = false;
    pacer_.shown(monotonic_ms());
    if (small_) {
        if (!notice_shown_) write_all(ScreenWriter::notice(columns_, rows_));
        flush_wrote_ = flush_wrote_ || !notice_shown_;
        notice_shown_ = true;
        return;
    }
    const std::string out = writer_.render(screen);
    if (!out.empty() && !write_all(out)) throw ProgramEnd{kExitError};  // the terminal is gone
    flush_wrote_ = flush_wrote_ || !out.empty();
}

void TerminalBackend::screen_changed(const Screen& screen) {
    end_if_asked();
    if (!pacer_.look()) return;
    const std::int64_t now = monotonic_ms();
    if (!pacer_.due(now)) return;
    // A long pass sees a hang-up here, within a fraction of a second.
    end_if_gone();
    // A screen held by a poll goes out at the next poll, not in the middle of the round that
    // the program draws between two polls; unless the polls stopped coming.
    if (!paced_ || now - paced_since_ms_ > kPacedMostMs) flush(screen);
}

void TerminalBackend::working(const Screen& screen) { screen_changed(screen); }

std::optional<Key> TerminalBackend::key_now(const Screen& screen) {
    end_if_asked();
    handle_signals(screen);
    if (auto key = decoder_.next()) return hand_over(std::move(key));
    wait_input(0);
    return hand_over(decoder_.next());
}

// A key goes to the program, which answers it on the screen: the frame held back is not
// sent, and the pace counts from the program's next change.
std::optional<Key> TerminalBackend::hand_over(std::optional<Key> key) {
    if (key && (held_back_ || paced_)) {
        held_back_ = paced_ = false;
        pacer_.shown(monotonic_ms());
    }
    return key;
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
        if (auto key = decoder_.next()) {
            polled_empty_ = false;
            return hand_over(std::move(key));
        }
        // The keys are read: what was held back goes out before the sleep, unless a poll holds
        // it for its pace.
        if (!paced_ && (held_back_ || writer_.cells_changed(screen)) && !key_waiting()) show(screen);
        const bool quiet = polled_empty_ && !flush_wrote_ && !paced_;
        flush_wrote_ = false;
        int timeout = decoder_.waiting()
                          ? static_cast<int>(std::min<std::int64_t>(decoder_.ms_until_settled(), kIdlePollMs))
                          : (quiet ? kQuietPollMs : kIdlePollMs);
        // A screen held back for its pace is not slept past.
        if (paced_) timeout = static_cast<int>(std::min<std::int64_t>(timeout, pacer_.ms_until_due(monotonic_ms())));
        wait_input(timeout);
        auto key = decoder_.next();
        polled_empty_ = !key;
        return hand_over(std::move(key));
    }
    wait_input(0);
    if (auto key = decoder_.next()) return hand_over(std::move(key));
    for (;;) {
        if (!key_waiting()) show(screen);  // whatever was held back, before the wait
        const int timeout = decoder_.waiting()
                                ? static_cast<int>(std::max<std::int64_t>(decoder_.ms_until_settled(), 1))
                                : kWaitSliceMs;
        wait_input(timeout);
        handle_signals(screen);
        if (auto key = decoder_.next()) return hand_over(std::move(key));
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
    // A pause reads no keys: what it shows goes out even though keys wait.
    show(screen);
    // The clock counts whole milliseconds: one more keeps the pause from ending up to a
    // millisecond early.
    const std::int64_t deadline = monotonic_ms() + static_cast<std::int64_t>(seconds * 1000.0 + 0.999) + 1;
    for (;;) {
        const std::int64_t left = deadline - monotonic_ms();
        if (left <= 0) return;
        // One poll for the rest of the time, awake to a terminal that goes away. A key that
        // comes is kept for later, a resize redraws, and the poll goes on to the deadline.
        wait_input(static_cast<int>(std::min<std::int64_t>(left, 24L * 3600 * 1000)));
        handle_signals(screen);
    }
}

void TerminalBackend::finish(const Screen& screen) {
    if (given_back_) return;
    // The end is here already: a signal or a terminal gone changes nothing of it.
    try {
        handle_signals(screen);
    } catch (const ProgramEnd&) {
    }
    write_all(small_ ? std::string(kGiveBackText) : writer_.finish(screen));
    give_back();
}

}  // namespace console
