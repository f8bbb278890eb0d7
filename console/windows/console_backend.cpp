#include "console/windows/console_backend.h"

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX 1
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cwchar>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/file_system.h"
#include "console/key_events.h"

namespace console {

// The mapping is tested where these headers are missing: its numbers must be the system's.
static_assert(virtual_key::cancel == VK_CANCEL && virtual_key::back == VK_BACK && virtual_key::tab == VK_TAB);
static_assert(virtual_key::enter == VK_RETURN && virtual_key::shift == VK_SHIFT && virtual_key::control == VK_CONTROL);
static_assert(virtual_key::menu == VK_MENU && virtual_key::escape == VK_ESCAPE);
static_assert(virtual_key::page_up == VK_PRIOR && virtual_key::page_down == VK_NEXT && virtual_key::end == VK_END);
static_assert(virtual_key::home == VK_HOME && virtual_key::left == VK_LEFT && virtual_key::up == VK_UP);
static_assert(virtual_key::right == VK_RIGHT && virtual_key::down == VK_DOWN);
static_assert(virtual_key::insert == VK_INSERT && virtual_key::del == VK_DELETE);
static_assert(virtual_key::clear == VK_CLEAR && virtual_key::pause == VK_PAUSE && virtual_key::capital == VK_CAPITAL);
static_assert(virtual_key::left_windows == VK_LWIN && virtual_key::right_windows == VK_RWIN);
static_assert(virtual_key::numpad0 == VK_NUMPAD0 && virtual_key::numpad9 == VK_NUMPAD9);
static_assert(virtual_key::num_lock == VK_NUMLOCK && virtual_key::scroll == VK_SCROLL);
static_assert(virtual_key::left_shift == VK_LSHIFT && virtual_key::right_menu == VK_RMENU);
static_assert(virtual_key::process_key == VK_PROCESSKEY);
static_assert(virtual_key::f1 == VK_F1 && virtual_key::f10 == VK_F10 && virtual_key::f11 == VK_F11 &&
              virtual_key::f12 == VK_F12);
static_assert(control_key::right_alt == RIGHT_ALT_PRESSED && control_key::left_alt == LEFT_ALT_PRESSED);
static_assert(control_key::right_ctrl == RIGHT_CTRL_PRESSED && control_key::left_ctrl == LEFT_CTRL_PRESSED);
static_assert(control_key::shift == SHIFT_PRESSED && control_key::num_lock == NUMLOCK_ON &&
              control_key::enhanced == ENHANCED_KEY);

namespace {

constexpr int kIdlePollMs = 10;  // an empty poll_key sleeps this long
// ... and this long once the screen stayed as it was since the poll before: a key, a new
// window size or the window closing still ends the sleep at once.
constexpr int kQuietPollMs = 1000;
constexpr int kWaitSliceMs = 1000;          // a blocked wait still looks at the window size this often
constexpr std::int64_t kPacedMostMs = 100;  // a screen held by a poll waits for the next poll this long at most
constexpr DWORD kEventsPerRead = 64;
// A program that has not come to its end this long after the window was closed (it waits
// for a lock, or reads a huge list without a look at the console) is ended at once.
constexpr DWORD kEndWithinMs = 1000;
// What a process ended by its console ends with.
constexpr UINT kEndedByConsole = 0xC000013A;  // STATUS_CONTROL_C_EXIT

std::int64_t monotonic_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The control handler runs on a thread of its own and a crash may come anywhere: what they
// need to give the console back lives here, set while a WindowsConsoleBackend owns the
// console. The lock keeps a give-back from cutting into a write.
struct ConsoleState {
    SRWLOCK lock = SRWLOCK_INIT;
    bool active = false;
    HANDLE in = nullptr;
    HANDLE out = nullptr;
    DWORD in_mode = 0;
    DWORD out_mode = 0;
    UINT in_code_page = 0;
    UINT out_code_page = 0;
    CONSOLE_CURSOR_INFO cursor{};
    WORD attributes = 0x07;
    LPTOP_LEVEL_EXCEPTION_FILTER previous_filter = nullptr;
    void (*previous_abort)(int) = SIG_DFL;
    // Set by the control handler when the window closes: the program is to end; the wake
    // event ends any wait at once.
    volatile LONG ending = 0;
    HANDLE wake = nullptr;
};
ConsoleState g_console;

// Holds the lock; a crash on the thread that holds it goes on without.
class StateLock {
public:
    explicit StateLock(bool wait) {
        if (wait) {
            ::AcquireSRWLockExclusive(&g_console.lock);
            held_ = true;
        } else {
            held_ = ::TryAcquireSRWLockExclusive(&g_console.lock) != 0;
        }
    }
    ~StateLock() {
        if (held_) ::ReleaseSRWLockExclusive(&g_console.lock);
    }
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;
    void release() {
        if (held_) ::ReleaseSRWLockExclusive(&g_console.lock);
        held_ = false;
    }

private:
    bool held_ = false;
};

void write_text(HANDLE out, const wchar_t* text) {
    DWORD written = 0;
    ::WriteConsoleW(out, text, static_cast<DWORD>(std::wcslen(text)), &written, nullptr);
}

// Modes, code pages and cursor as they were found. With `farewell` (the screen was not
// finished) also the colours, and a fresh row so that what follows does not run into the
// last one. Called with the lock held.
void restore_console(bool farewell) {
    if (!g_console.active) return;
    if (farewell) {
        ::SetConsoleTextAttribute(g_console.out, g_console.attributes);
        write_text(g_console.out, L"\r\n");
    }
    ::SetConsoleMode(g_console.in, g_console.in_mode);
    ::SetConsoleMode(g_console.out, g_console.out_mode);
    ::SetConsoleCP(g_console.in_code_page);
    ::SetConsoleOutputCP(g_console.out_code_page);
    ::SetConsoleCursorInfo(g_console.out, &g_console.cursor);
    g_console.active = false;
}

// Ctrl+C goes into the input as the key it is, after the keys typed before it, so that
// it is read in turn as on a terminal. Ctrl+Break comes the same way.
void queue_break() {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = TRUE;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = 'C';
    record.Event.KeyEvent.uChar.UnicodeChar = 3;
    record.Event.KeyEvent.dwControlKeyState = LEFT_CTRL_PRESSED;
    DWORD written = 0;
    ::WriteConsoleInputW(g_console.in, &record, 1, &written);
}

BOOL WINAPI on_control(DWORD event) {
    StateLock lock(true);
    if (!g_console.active) return FALSE;
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        queue_break();
        return TRUE;
    }
    // The window closes, the user logs off, the system shuts down: the program ends through
    // its own end, which ends the process. The system ends it once this returns, so the
    // handler waits that long for it, then gives the console back and removes a partial copy
    // itself, and lets the default handler end the process.
    ::InterlockedExchange(&g_console.ending, 1);
    ::SetEvent(g_console.wake);
    lock.release();
    ::Sleep(kEndWithinMs);
    StateLock again(false);
    restore_console(true);
    remove_partial_copy_now();
    return FALSE;
}

LONG WINAPI on_crash(EXCEPTION_POINTERS* info) {
    {
        StateLock lock(false);
        restore_console(true);
    }
    remove_partial_copy_now();
    return g_console.previous_filter != nullptr ? g_console.previous_filter(info) : EXCEPTION_CONTINUE_SEARCH;
}

void on_abort(int sig) {
    {
        StateLock lock(false);
        restore_console(true);
    }
    remove_partial_copy_now();
    std::signal(sig, g_console.previous_abort);
    std::raise(sig);
}

void install_handlers() {
    ::SetConsoleCtrlHandler(on_control, TRUE);
    g_console.previous_filter = ::SetUnhandledExceptionFilter(on_crash);
    g_console.previous_abort = std::signal(SIGABRT, on_abort);
    if (g_console.previous_abort == SIG_ERR) g_console.previous_abort = SIG_DFL;
}

void remove_handlers() {
    // While the handler waits for the program to end (the window closes), the system holds
    // the list of handlers (Wine does): taking the handler out would wait for it in turn.
    // It stays, and does nothing once the console is given back.
    if (g_console.ending == 0) ::SetConsoleCtrlHandler(on_control, FALSE);
    ::SetUnhandledExceptionFilter(g_console.previous_filter);
    std::signal(SIGABRT, g_console.previous_abort);
}

// Key events only: no line editing, no echo, and Ctrl+C not taken by the system. Quick
// edit and insert mode stay as the user set them.
DWORD key_input_mode(DWORD saved) {
    return ENABLE_WINDOW_INPUT |
           (saved & (ENABLE_EXTENDED_FLAGS | ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE | ENABLE_AUTO_POSITION));
}

}  // namespace

WindowsConsoleBackend::WindowsConsoleBackend(const CodePage& page)
    : in_(::GetStdHandle(STD_INPUT_HANDLE)), out_(::GetStdHandle(STD_OUTPUT_HANDLE)), code_page_(&page) {
    DWORD in_mode = 0;
    DWORD out_mode = 0;
    CONSOLE_CURSOR_INFO cursor{};
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (::GetConsoleMode(in_, &in_mode) == 0) throw std::runtime_error("standard input is not a console");
    if (::GetConsoleMode(out_, &out_mode) == 0 || ::GetConsoleCursorInfo(out_, &cursor) == 0 ||
        ::GetConsoleScreenBufferInfo(out_, &info) == 0)
        throw std::runtime_error("standard output is not a console");
    {
        StateLock lock(true);
        if (g_console.active) throw std::runtime_error("the console is already taken");
        g_console.in = in_;
        g_console.out = out_;
        g_console.in_mode = in_mode;
        g_console.out_mode = out_mode;
        g_console.in_code_page = ::GetConsoleCP();
        g_console.out_code_page = ::GetConsoleOutputCP();
        g_console.cursor = cursor;
        g_console.attributes = info.wAttributes;
        g_console.ending = 0;
        if (g_console.wake == nullptr) g_console.wake = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ::ResetEvent(g_console.wake);
        g_console.active = true;
    }
    install_handlers();
    // The bell and the last line end are written as text: they need the processing of
    // control characters.
    if (::SetConsoleMode(in_, key_input_mode(in_mode)) == 0 ||
        ::SetConsoleMode(out_, out_mode | ENABLE_PROCESSED_OUTPUT) == 0) {
        {
            StateLock lock(true);
            restore_console(false);
        }
        remove_handlers();
        throw std::runtime_error("the console does not let its modes be set");
    }
    read_size();
    pacer_ = FlushPacer(monotonic_ms());
}

WindowsConsoleBackend::~WindowsConsoleBackend() {
    if (!given_back_) give_back(true);
}

void WindowsConsoleBackend::give_back(bool farewell) {
    given_back_ = true;
    {
        StateLock lock(true);
        restore_console(farewell);
    }
    remove_handlers();
}

bool WindowsConsoleBackend::read_size() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    int columns = kColumns;  // size unknown: assume it fits
    int rows = kRows;
    int left = left_;
    int top = top_;
    if (::GetConsoleScreenBufferInfo(out_, &info) != 0) {
        columns = info.srWindow.Right - info.srWindow.Left + 1;
        rows = info.srWindow.Bottom - info.srWindow.Top + 1;
        left = info.srWindow.Left;
        top = info.srWindow.Top;
    }
    const bool changed = columns != columns_ || rows != rows_;
    columns_ = columns;
    rows_ = rows;
    // Only a new size moves the screen: scrolling back through the window alone does not.
    if (changed || clear_) {
        left_ = left;
        top_ = top;
    }
    small_ = columns_ < kColumns || rows_ < kLeastRows;
    writer_.use_rows(rows_);
    return changed;
}

// A window that changed its size may have moved or rewrapped what it showed: draw it all.
void WindowsConsoleBackend::check_size(const Screen& screen) {
    const bool changed = read_size();
    if (!changed && !size_event_) return;
    size_event_ = false;
    writer_.invalidate();
    notice_shown_ = false;
    clear_ = true;
    show(screen);
}

// Blanks the whole window in the console's own colours before the screen or a notice is
// drawn, so that no old text stays beside a screen in a window larger than 80x24.
void WindowsConsoleBackend::clear_window() {
    StateLock lock(true);
    if (!g_console.active) return;
    for (int row = 0; row < rows_; ++row) {
        const COORD start{static_cast<SHORT>(left_), static_cast<SHORT>(top_ + row)};
        DWORD done = 0;
        ::FillConsoleOutputCharacterW(out_, L' ', static_cast<DWORD>(columns_), start, &done);
        ::FillConsoleOutputAttribute(out_, g_console.attributes, static_cast<DWORD>(columns_), start, &done);
    }
    clear_ = false;
}

void WindowsConsoleBackend::show_notice() {
    clear_window();
    const std::wstring text = L"Please make this window at least 80x24 (it is " + std::to_wstring(columns_) + L"x" +
                              std::to_wstring(rows_) + L").";
    StateLock lock(true);
    if (!g_console.active) return;
    DWORD done = 0;
    const COORD start{static_cast<SHORT>(left_), static_cast<SHORT>(top_)};
    ::WriteConsoleOutputCharacterW(out_, text.data(), static_cast<DWORD>(text.size()), start, &done);
    const COORD after{static_cast<SHORT>(left_ + std::min<int>(static_cast<int>(done), columns_ - 1)),
                      static_cast<SHORT>(top_)};
    ::SetConsoleCursorPosition(out_, after);
    ::SetConsoleCursorInfo(out_, &g_console.cursor);
}

void WindowsConsoleBackend::draw(const CellUpdate& update) {
    StateLock lock(true);
    if (!g_console.active || update.empty()) return;
    if (update.has_cells()) {
        const int width = update.right - update.left + 1;
        const int height = update.bottom - update.top + 1;
        std::vector<CHAR_INFO> cells(update.cells.size());
        for (std::size_t i = 0; i < cells.size(); ++i) {
            cells[i].Char.UnicodeChar = static_cast<WCHAR>(update.cells[i].character);
            cells[i].Attributes = update.cells[i].attributes;
        }
        SMALL_RECT area{static_cast<SHORT>(left_ + update.left - 1), static_cast<SHORT>(top_ + update.top - 1),
                        static_cast<SHORT>(left_ + update.right - 1), static_cast<SHORT>(top_ + update.bottom - 1)};
        ::WriteConsoleOutputW(out_, cells.data(), COORD{static_cast<SHORT>(width), static_cast<SHORT>(height)},
                              COORD{0, 0}, &area);
    }
    if (update.cursor) {
        CONSOLE_CURSOR_INFO cursor = g_console.cursor;
        cursor.bVisible = update.cursor->visible ? TRUE : FALSE;
        ::SetConsoleCursorInfo(out_, &cursor);
        ::SetConsoleCursorPosition(out_, COORD{static_cast<SHORT>(left_ + update.cursor->column - 1),
                                               static_cast<SHORT>(top_ + update.cursor->row - 1)});
    }
    for (int i = 0; i < update.bells; ++i) write_text(out_, L"\a");
}

bool WindowsConsoleBackend::ending_event() { return g_console.ending != 0; }

void WindowsConsoleBackend::end_for_event() { ::ExitProcess(kEndedByConsole); }

void WindowsConsoleBackend::end_if_asked() {
    if (g_console.ending != 0) throw ProgramEnd{0};
}

void WindowsConsoleBackend::flush(const Screen& screen) {
    end_if_asked();
    // A key is waiting: the program changes the screen again before anyone could see this
    // one, so it goes out once the keys have been read.
    read_events();
    if (!keys_.empty()) {
        held_back_ = true;
        return;
    }
    show(screen);
}

// A screen drawn just now often goes on being drawn once the poll has come back empty (the
// menu draws its bar in two rounds): it goes out once its first change is an interval old,
// or before the program waits or sleeps.
void WindowsConsoleBackend::poll_flush(const Screen& screen) {
    end_if_asked();
    read_events();
    if (!keys_.empty()) {
        held_back_ = true;
        return;
    }
    if (!small_ && !clear_ && writer_.cells_changed(screen) && pacer_.ms_until_due(monotonic_ms()) > 0) {
        if (!paced_) paced_since_ms_ = monotonic_ms();
        paced_ = true;
        return;
    }
    show(screen);
}

void WindowsConsoleBackend::show(const Screen& screen) {
    held_back_ = false;
    paced_ = false;
    pacer_.shown(monotonic_ms());
    if (small_) {
        if (!notice_shown_) show_notice();
        shown_something_ = shown_something_ || !notice_shown_;
        notice_shown_ = true;
        return;
    }
    shown_something_ = shown_something_ || clear_;
    if (clear_) clear_window();
    const CellUpdate update = writer_.render(screen);
    shown_something_ = shown_something_ || !update.empty();
    draw(update);
}

void WindowsConsoleBackend::screen_changed(const Screen& screen) {
    end_if_asked();
    if (!pacer_.look()) return;
    const std::int64_t now = monotonic_ms();
    // A screen held by a poll goes out at the next poll, not in the middle of the round that
    // the program draws between two polls; unless the polls stopped coming.
    if (pacer_.due(now) && (!paced_ || now - paced_since_ms_ > kPacedMostMs)) flush(screen);
}

// Takes every event waiting in the console's input, without blocking: keys into the
// queue, size changes noted, the rest (focus, menus, mouse) dropped.
void WindowsConsoleBackend::read_events() {
    for (;;) {
        DWORD waiting = 0;
        if (::GetNumberOfConsoleInputEvents(in_, &waiting) == 0) throw ProgramEnd{kExitError};  // the console is gone
        if (waiting == 0) return;
        INPUT_RECORD records[kEventsPerRead];
        DWORD count = 0;
        if (::ReadConsoleInputW(in_, records, kEventsPerRead, &count) == 0) throw ProgramEnd{kExitError};
        for (DWORD i = 0; i < count; ++i) {
            const INPUT_RECORD& record = records[i];
            if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
                size_event_ = true;
            } else if (record.EventType == KEY_EVENT) {
                const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
                const KeyEvent event{key.wVirtualKeyCode, static_cast<char16_t>(key.uChar.UnicodeChar),
                                     key.dwControlKeyState, key.bKeyDown != 0, key.wRepeatCount};
                for (Key& k : keys_of_event(event, *code_page_)) keys_.push_back(std::move(k));
            }
        }
    }
}

// Sleeps in the kernel until input comes, the program is asked to end or the time is up,
// then takes what came.
void WindowsConsoleBackend::wait_input(int timeout_ms) {
    const HANDLE waits[2] = {in_, g_console.wake};
    const DWORD result = ::WaitForMultipleObjects(2, waits, FALSE, static_cast<DWORD>(std::max(timeout_ms, 0)));
    end_if_asked();
    if (result == WAIT_FAILED) throw ProgramEnd{kExitError};
    if (result == WAIT_OBJECT_0) read_events();
}

std::optional<Key> WindowsConsoleBackend::next_key(const Screen& screen, bool wait) {
    end_if_asked();
    // A key goes to the program, which answers it on the screen: the frame held back is not
    // shown, and the pace counts from the program's next change.
    const auto take = [this]() -> std::optional<Key> {
        if (keys_.empty()) return std::nullopt;
        Key key = std::move(keys_.front());
        keys_.pop_front();
        if (held_back_ || paced_) {
            held_back_ = paced_ = false;
            pacer_.shown(monotonic_ms());
        }
        return key;
    };
    // Without waiting, one short sleep that ends at once when a key comes: a program that
    // polls while it waits wakes as seldom as it can. A program that polls and shows the
    // same screen each time (a menu waiting for a key) is asleep until something happens.
    const bool quiet = !wait && polled_empty_ && !shown_something_ && !paced_;
    shown_something_ = false;
    polled_empty_ = false;
    if (auto key = take()) return key;
    read_events();
    if (auto key = take()) return key;
    // The keys are read: what was held back goes out before a wait, and before the sleep of a
    // poll unless the poll holds it for its pace.
    if (wait || (!paced_ && (held_back_ || writer_.cells_changed(screen)))) show(screen);
    do {
        int timeout = wait ? kWaitSliceMs : (quiet ? kQuietPollMs : kIdlePollMs);
        if (paced_) timeout = static_cast<int>(std::min<std::int64_t>(timeout, pacer_.ms_until_due(monotonic_ms())));
        wait_input(timeout);
        check_size(screen);
        if (auto key = take()) return key;
    } while (wait);
    polled_empty_ = true;
    return std::nullopt;
}

std::optional<Key> WindowsConsoleBackend::key_now(const Screen&) {
    end_if_asked();
    if (keys_.empty()) read_events();
    if (keys_.empty()) return std::nullopt;
    Key key = std::move(keys_.front());
    keys_.pop_front();
    return key;
}

double WindowsConsoleBackend::clock_seconds() {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    return now.wHour * 3600.0 + now.wMinute * 60.0 + now.wSecond + static_cast<double>(now.wMilliseconds / 10) / 100.0;
}

// Keys typed meanwhile are taken into the queue, not lost, and wait there to be read.
void WindowsConsoleBackend::sleep(const Screen& screen, double seconds) {
    // A pause reads no keys: what it shows goes out even though keys wait.
    if (held_back_ || paced_) show(screen);
    // The clock counts whole milliseconds: one more keeps the pause from ending up to a
    // millisecond early.
    const std::int64_t deadline = monotonic_ms() + static_cast<std::int64_t>(seconds * 1000.0 + 0.999) + 1;
    for (;;) {
        const std::int64_t left = deadline - monotonic_ms();
        if (left <= 0) return;
        // One wait for the rest of the time; a key that comes is taken into the queue and
        // the wait goes on to the deadline.
        wait_input(static_cast<int>(std::min<std::int64_t>(left, 24L * 3600 * 1000)));
        check_size(screen);
    }
}

// The last screen stays, the cursor shown at the program's cursor, the console's own colours
// in force; a line end unless the cursor is at the start of a row, so what follows starts on
// a row of its own.
void WindowsConsoleBackend::finish(const Screen& screen) {
    if (given_back_) return;
    check_size(screen);
    if (small_) {
        give_back(true);
        return;
    }
    show(screen);
    {
        StateLock lock(true);
        if (g_console.active) {
            ::SetConsoleCursorPosition(out_, COORD{static_cast<SHORT>(left_ + screen.cursor_column() - 1),
                                                   static_cast<SHORT>(top_ + screen.row() - 1)});
            ::SetConsoleTextAttribute(out_, g_console.attributes);
            if (screen.column() != 1) write_text(out_, L"\r\n");
        }
    }
    give_back(false);
}

}  // namespace console
