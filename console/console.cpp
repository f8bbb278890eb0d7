#include "console/console.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "console/command_line.h"
#include "console/prompt.h"
#include "console/text.h"

namespace console {

namespace {

// Each operation has an address of its own, which the report of a failure without a trap
// names.
enum Operation : int {
    kOpSetColour = 1,
    kOpMoveCursor,
    kOpOpenRead,
    kOpOpenWrite,
    kOpReadLine,
    kOpReadBytes,
    kOpAtEnd,
    kOpWrite,
    kOpClose,
    // 10 was the deletion of a file: the numbers after it stay, so that a report names the
    // same address for the same operation.
    kOpRename = 11,
    kOpCharOf,
    kOpSync,
    kOpLock,
};

}  // namespace

Console::Console(Backend& backend, std::string program_name, std::string tail, ScanPath scan_path)
    : backend_(backend), program_name_(std::move(program_name)), tail_(std::move(tail)), scan_path_(scan_path) {
    screen_.set_code_page(backend.code_page());
    if (!tail_.empty()) arguments_.push_back(tail_);
}

Console::Console(Backend& backend, std::string program_name, std::vector<std::string> arguments, ScanPath scan_path)
    : backend_(backend),
      program_name_(std::move(program_name)),
      tail_(command_line_tail(arguments)),
      arguments_(std::move(arguments)),
      scan_path_(scan_path) {
    screen_.set_code_page(backend.code_page());
}

// Channels go first because one of them may be writing the copy that rewrite_ looks after. Close
// errors are dropped here; a program that needs them calls close_file. After end_program the slots
// are already empty and the loop finds nothing.
Console::~Console() {
    for (auto& channel : channels_)
        if (channel) channel->close();
    rewrite_.reset();
}

void Console::changed() { backend_.screen_changed(screen_); }
void Console::wait_flush() { backend_.flush(screen_); }

// ---- screen -------------------------------------------------------------------------

void Console::clear_screen() {
    screen_.clear();
    changed();
}

void Console::set_colour(int foreground, int background) {
    last_operation_ = kOpSetColour;
    // Both colours are checked before either is set, so a refused call leaves the old pair in
    // force.
    if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
        fail(kIllegalFunctionCall);
        return;
    }
    screen_.set_colours(foreground, background);
}

void Console::move_cursor(std::optional<int> row, std::optional<int> column, std::optional<int> show,
                          std::optional<int> start, std::optional<int> stop) {
    last_operation_ = kOpMoveCursor;
    // An omitted row or column means the present one, so a call that only changes the cursor's
    // look goes through the same range check and placing as a move.
    const int new_row = row.value_or(screen_.row());
    const int new_column = column.value_or(screen_.cursor_column());
    const bool bad = new_row < 1 || new_row > kRows || new_column < 1 || new_column > kColumns ||
                     (show && (*show < 0 || *show > 1)) || (start && (*start < 0 || *start > 31)) ||
                     (stop && (*stop < 0 || *stop > 31)) || (stop && !start);
    // Nothing has been applied yet at this point, so one bad argument leaves position, visibility
    // and shape as they were. A stop without a start counts as bad; a start alone is fine and
    // serves as both ends, so start 7 gives the shape {7, 7}.
    if (bad) {
        fail(kIllegalFunctionCall);
        return;
    }
    screen_.place_cursor(new_row, new_column);
    if (show) screen_.set_cursor_flag(*show == 1);
    if (start) screen_.set_cursor_shape(CursorShape{*start, stop.value_or(*start)});
    changed();
}

void Console::print_text(std::string_view text) {
    screen_.print(text);
    changed();
}

void Console::print_mark(std::string_view text) {
    screen_.set_marking(true);
    screen_.print(text);
    screen_.set_marking(false);
    changed();
}

void Console::print_line(std::string_view text) {
    screen_.print(text);
    screen_.line_end();
    changed();
}

// ---- keyboard -----------------------------------------------------------------------

std::string Console::poll_key() {
    backend_.poll_flush(screen_);
    for (;;) {
        auto key = backend_.next_key(screen_, false);
        if (!key) return {};
        if (!key->unmappable) return key->code;
    }
}

// Unlike poll_key, this hands on unmappable keys too, because edit_answer answers them with a
// beep. An empty result from the backend just leads to another request.
Key Console::wait_key() {
    wait_flush();
    for (;;) {
        auto key = backend_.next_key(screen_, true);
        if (key) return *key;
    }
}

// Returns the answer as typed; Ctrl+C ends the program instead.
std::string Console::typed_answer() {
    std::optional<std::string> typed = edit_answer(
        screen_, [this] { return wait_key(); }, [this] { changed(); });
    if (!typed) {
        print_line("*Break*");
        end_program(kExitBreak);
    }
    return *std::move(typed);
}

std::string Console::prompt_line() {
    for (;;) {
        std::string result;
        if (parse_line_answer(typed_answer(), result)) return result;
        screen_.line_end();
        print_line("Redo from start");
    }
}

double Console::prompt_number() {
    for (;;) {
        const NumberAnswer number = parse_number_answer(typed_answer());
        if (number.taken) return number.value;
        screen_.line_end();
        if (number.overflow) print_line(error_text(kOverflow));
        print_line("Redo from start");
    }
}

// ---- files --------------------------------------------------------------------------

Channel* Console::channel(int number) {
    // A number out of range and a channel that is not open both give nullptr; a caller that has to
    // tell them apart asks valid_channel first. Valid numbers index the array directly, so slot 0
    // stays unused.
    if (!valid_channel(number)) return nullptr;
    return channels_[static_cast<std::size_t>(number)].get();
}

Channel* Console::checked_channel(int number, Channel::Mode mode) {
    Channel* ch = channel(number);
    if (ch == nullptr) {
        fail(kBadFileNameOrNumber);
        return nullptr;
    }
    if (ch->mode() != mode) {
        fail(kBadFileMode);
        return nullptr;
    }
    return ch;
}

Channel* Console::reading_channel(int number) {
    Channel* ch = channel(number);
    return ch != nullptr && ch->mode() == Channel::Mode::read ? ch : nullptr;
}

bool Console::free_channel(int number) {
    if (!valid_channel(number)) return fail(kBadFileNameOrNumber);
    if (channel(number) != nullptr) return fail(kFileAlreadyOpen);
    return true;
}

bool Console::channel_open(int number) const {
    return valid_channel(number) && channels_[static_cast<std::size_t>(number)] != nullptr;
}

int Console::file_error(int number) const {
    if (!channel_open(number)) return 0;
    const Channel& ch = *channels_[static_cast<std::size_t>(number)];
    return ch.read_error() != 0 ? ch.read_error() : ch.write_failure();
}

bool Console::open_anywhere(const FileIdentity& id) const {
    // Compares file identities, not names, so a file opened under another name is found as well.
    return std::any_of(channels_.begin(), channels_.end(),
                       [&](const auto& channel) { return channel && channel->identity() == id; });
}

void Console::open_read(std::string_view name, int number) {
    last_operation_ = kOpOpenRead;
    if (!free_channel(number)) return;
    auto opened = std::make_unique<Channel>();
    if (const int error = Channel::open(name, code_page(), Channel::Mode::read, *opened)) {
        fail(error);
        return;
    }
    // Read the file being rewritten only as it was when it was locked: another program that
    // has put a file of its own under that name since then has not taken the lock.
    if (rewrite_ && resolve_name(name, code_page()) == rewrite_->name() && opened->identity() != rewrite_->identity()) {
        fail(kPermissionDenied);
        return;
    }
    opened->use_scan_path(scan_path_);
    channels_[static_cast<std::size_t>(number)] = std::move(opened);
}

void Console::open_write(std::string_view name, int number) {
    last_operation_ = kOpOpenWrite;
    if (!free_channel(number)) return;
    NameFacts facts;
    if (!name.empty() && look_up(resolve_name(name, code_page()), true, facts) == 0 && open_anywhere(facts.identity)) {
        fail(kFileAlreadyOpen);
        return;
    }
    auto opened = std::make_unique<Channel>();
    if (const int error = Channel::open(name, code_page(), Channel::Mode::write, *opened)) {
        fail(error);
        return;
    }
    channels_[static_cast<std::size_t>(number)] = std::move(opened);
}

bool Console::read_line(int number, std::string& line, std::size_t most, LineExtent* extent) {
    return read_line(number, line, most, extent, nullptr);
}

bool Console::read_line(int number, std::string& line, std::size_t most, const Channel::Pieces& each) {
    return read_line(number, line, most, nullptr, &each);
}

bool Console::read_line(int number, std::string& line, std::size_t most, LineExtent* extent,
                        const Channel::Pieces* each) {
    last_operation_ = kOpReadLine;
    Channel* ch = checked_channel(number, Channel::Mode::read);
    if (ch == nullptr) return false;
    // Read into a scratch line and swap, so that both strings keep their room from line to line.
    if (!ch->read_line(line_scratch_, most, extent, each))
        return fail(ch->read_error() ? ch->read_error() : kInputPastEnd);
    if (ch->read_error() != 0) return fail(ch->read_error());
    line.swap(line_scratch_);
    return true;
}

long Console::count_lines(int number, std::string& line, std::size_t most) {
    long lines = 0;
    while (!at_end(number)) {
        // On a channel not open for reading at_end has recorded the failure, and the loop
        // would never end.
        Channel* ch = reading_channel(number);
        if (ch == nullptr) return lines;
        lines += ch->skip_plain_lines(std::numeric_limits<long>::max());
        read_line(number, line, most);
        ++lines;
        working();
    }
    return lines;
}

void Console::read_lines(int number, long count, std::string& line, std::size_t most) {
    while (count > 0) {
        if (Channel* ch = reading_channel(number)) count -= ch->skip_plain_lines(count - 1);
        // Once a read has failed, every further one fails the same way.
        if (!read_line(number, line, most)) return;
        --count;
        working();
    }
}

bool Console::read_through(int number, char stop, std::string& bytes, std::size_t most, LineExtent* extent) {
    return read_through(number, stop, stop, bytes, most, extent);
}

bool Console::read_through(int number, char stop, char other_stop, std::string& bytes, std::size_t most,
                           LineExtent* extent) {
    last_operation_ = kOpReadBytes;
    Channel* ch = checked_channel(number, Channel::Mode::read);
    if (ch == nullptr) return false;
    const std::size_t before = bytes.size();
    if (!ch->read_through(stop, other_stop, bytes, most, extent))
        return fail(ch->read_error() ? ch->read_error() : kInputPastEnd);
    if (ch->read_error() != 0) {
        bytes.resize(before);
        return fail(ch->read_error());
    }
    return true;
}

std::string_view Console::plain_lines(int number) {
    Channel* ch = reading_channel(number);
    if (ch == nullptr) return {};
    return ch->plain_lines();
}

long Console::plain_line_count(int number) {
    Channel* ch = reading_channel(number);
    if (ch == nullptr) return 0;
    return ch->plain_line_count();
}

bool Console::copy_extent(int from, const LineExtent& extent, bool drop_nul, int to) {
    // A failure counts as one of writing, even when it is the source channel that is closed or in
    // the wrong mode.
    last_operation_ = kOpWrite;
    Channel* in = channel(from);
    Channel* out = channel(to);
    if (in == nullptr || out == nullptr) return fail(kBadFileNameOrNumber);
    if (in->mode() != Channel::Mode::read || out->mode() != Channel::Mode::write) return fail(kBadFileMode);
    if (const int error = in->copy_extent(extent, drop_nul, *out)) return fail(error);
    return true;
}

std::string_view Console::peek_bytes(int number) {
    last_operation_ = kOpReadBytes;
    Channel* ch = checked_channel(number, Channel::Mode::read);
    if (ch == nullptr) return {};
    const std::string_view bytes = ch->buffered();
    if (ch->read_error() != 0) {
        fail(ch->read_error());
        return {};
    }
    return bytes;
}

void Console::skip_bytes(int number, std::size_t count) {
    if (Channel* ch = reading_channel(number)) ch->skip(count);
}

bool Console::at_end(int number) {
    last_operation_ = kOpAtEnd;
    Channel* ch = checked_channel(number, Channel::Mode::read);
    if (ch == nullptr) return false;
    const bool end = ch->at_end();
    if (end && ch->read_error() != 0) fail(ch->read_error());
    return end;
}

void Console::write_text(int number, std::string_view text) {
    last_operation_ = kOpWrite;
    Channel* ch = checked_channel(number, Channel::Mode::write);
    if (ch == nullptr) return;
    if (const int error = ch->write(text)) fail(error);
}

void Console::write_line(int number, std::string_view text) {
    last_operation_ = kOpWrite;
    Channel* ch = checked_channel(number, Channel::Mode::write);
    if (ch == nullptr) return;
    int error = ch->write(text);
    if (error == 0) error = ch->write("\r\n");
    if (error) fail(error);
}

bool Console::close_file(int number) {
    last_operation_ = kOpClose;
    if (!valid_channel(number)) return fail(kBadFileNameOrNumber);
    auto& slot = channels_[static_cast<std::size_t>(number)];
    if (!slot) return true;
    const int error = slot->close();
    // The copy's size, for the look at it before it takes the file's place.
    if (rewrite_ && rewrite_->is_copy(slot->identity()))
        copy_size_ = error == 0 ? std::optional(slot->bytes_written()) : std::nullopt;
    slot.reset();
    if (error) return fail(error);
    return true;
}

bool Console::sync_file(int number) {
    last_operation_ = kOpSync;
    Channel* ch = checked_channel(number, Channel::Mode::write);
    if (ch == nullptr) return false;
    if (const int error = ch->sync()) return fail(error);
    return true;
}

bool Console::lock_file(std::string_view name, double seconds) { return begin_rewrite(name, seconds, false); }

bool Console::lock_or_start_file(std::string_view name, double seconds) { return begin_rewrite(name, seconds, true); }

bool Console::begin_rewrite(std::string_view name, double seconds, bool may_be_new) {
    last_operation_ = kOpLock;
    if (name.empty()) return fail(kBadFileNameOrNumber);
    rewrite_.reset();
    // While another program holds the lock, one line says so, and Ctrl+C ends the wait and
    // the program; other keys typed meanwhile are dropped. The screen is then as before.
    std::optional<Screen> before;
    bool broken = false;
    const auto waiting = [&] {
        if (!before) {
            before = screen_;
            if (screen_.column() != 1) screen_.line_end();
            print_text(" Waiting for another program that rewrites " + std::string(name) + " (Ctrl+C ends the wait)");
        }
        wait_flush();
        while (const auto key = backend_.key_now(screen_)) {
            if (key->code == "\x03") {
                broken = true;
                return false;
            }
        }
        return true;
    };
    FileRewrite rewrite;
    const std::string path = resolve_name(name, code_page());
    int error = FileRewrite::lock(path, seconds, rewrite, waiting);
    if (before) {
        screen_.restore(*before);
        changed();
    }
    if (broken) break_program();
    if (error == kFileNotFound && may_be_new) error = FileRewrite::start_new(path, rewrite);
    if (error) return fail(error);
    rewrite_ = std::move(rewrite);
    return true;
}

void Console::open_copy(std::string_view copy_name, int number) {
    last_operation_ = kOpOpenWrite;
    if (!rewrite_) {
        fail(kBadFileNameOrNumber);
        return;
    }
    if (!free_channel(number)) return;
    SystemFile file;
    if (const int error = rewrite_->create_copy(copy_name, file)) {
        fail(error);
        return;
    }
    copy_name_ = copy_name;
    copy_size_.reset();
    channels_[static_cast<std::size_t>(number)] =
        std::make_unique<Channel>(Channel::on(std::move(file), Channel::Mode::write));
}

bool Console::replace_file(std::string_view copy_name, std::string_view name) {
    last_operation_ = kOpRename;
    if (!rewrite_ || copy_name != copy_name_ || resolve_name(name, code_page()) != rewrite_->name() || !copy_size_)
        return fail(kBadFileNameOrNumber);
    const int error = rewrite_->replace(*copy_size_);
    rewrite_.reset();
    if (error) return fail(error);
    return true;
}

void Console::abandon_rewrite() { rewrite_.reset(); }

// ---- program ------------------------------------------------------------------------

std::string Console::char_of(int n) {
    last_operation_ = kOpCharOf;
    if (n < 0 || n > 255) {
        fail(kIllegalFunctionCall);
        return {};
    }
    return std::string(1, static_cast<char>(n));
}

double Console::clock_seconds() { return backend_.clock_seconds(); }

void Console::seed_random(double seed) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &seed, sizeof bits);
    // The mixing brings the high bits down, as only the lowest 24 are kept. Small whole numbers
    // have zeros there: 1.0 is 0x3FF0000000000000 and 2.0 is 0x4000000000000000, so without it
    // both would give state 0.
    bits ^= bits >> 29;
    bits *= 0xBF58476D1CE4E5B9ull;
    bits ^= bits >> 32;
    random_state_ = static_cast<std::uint32_t>(bits) & 0xFFFFFFu;
}

double Console::random_fraction() {
    // The product may wrap at 32 bits without harm, because only the low 24 bits are kept. The
    // multiplier is 1 modulo 4 and the increment is odd, so the state goes through all 2^24 values
    // before repeating. Seed 0 gives state 0, then 0xC39EC3, a fraction of about 0.764; the result
    // is always below 1.
    random_state_ = (random_state_ * 0xFD43FDu + 0xC39EC3u) & 0xFFFFFFu;
    return static_cast<double>(random_state_) / 16777216.0;
}

void Console::pause(double seconds) {
    const double start = clock_seconds();
    for (;;) {
        double elapsed = clock_seconds() - start;
        // The clock starts again at midnight: from 86390 to 5 the difference is -86385, which
        // becomes 15 seconds. The pause therefore has to be shorter than a day.
        if (elapsed < 0) elapsed += 86400;  // past midnight
        if (elapsed >= seconds) return;
        wait_flush();
        // The remaining time is worked out anew each round, so a sleep that returns early is
        // simply continued.
        backend_.sleep(screen_, seconds - elapsed);
    }
}

void Console::end_program(int status) {
    for (auto& slot : channels_) {
        if (slot) slot->close();
        slot.reset();
    }
    // Remove a copy that has not taken the place of its file: nobody can use it.
    rewrite_.reset();
    wait_flush();
    throw ProgramEnd{status};
}

bool Console::fail(int number) {
    // With a trap the number replaces the one before it, and success does not clear it;
    // set_error_number does. The caller carries on, so a method must return right after a failure.
    // Without a trap report_failure does not come back, hence no return after it.
    if (trap_) {
        error_ = number;
        return false;
    }
    report_failure(number);
}

void Console::report_failure(int number) {
    std::string module = program_name_;
    module.resize(std::max<std::size_t>(module.size(), 8), ' ');
    char address[16];
    std::snprintf(address, sizeof address, "%04X:%04X", 0x1F3Au,
                  0x0100u + 0x40u * static_cast<unsigned>(last_operation_));
    if (screen_.column() != 1) screen_.line_end();
    print_line(std::string(error_text(number)) + " in module " + module + " at address " + address);
    end_program(kExitError);
}

int run_on(Backend& backend, const std::string& program_name, std::vector<std::string> arguments,
           const std::function<void(Console&)>& program) {
    int status = 0;
    Console con(backend, program_name, std::move(arguments));
    try {
        program(con);
    } catch (const ProgramEnd& end) {
        status = end.status;
    }
    backend.finish(con.screen());
    return status;
}

}  // namespace console
