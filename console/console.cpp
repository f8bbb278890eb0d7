#include "console/console.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "console/command_line.h"
#include "console/pc_keys.h"
#include "console/text.h"

namespace console {

namespace {

// Where a failure without a trap is reported to have happened: one address per operation.
enum Operation : int {
    kOpSetColour = 1,
    kOpMoveCursor,
    kOpOpenRead,
    kOpOpenWrite,
    kOpReadLine,
    kOpReadChar,
    kOpAtEnd,
    kOpWrite,
    kOpClose,
    kOpDelete,
    kOpRename,
    kOpCharOf,
    kOpSync,
    kOpLock,
};

constexpr std::size_t kMaxAnswer = 255;

}  // namespace

Console::Console(Backend& backend, std::string program_name, std::string tail)
    : backend_(backend), program_name_(std::move(program_name)), tail_(std::move(tail)) {
    if (!tail_.empty()) arguments_.push_back(tail_);
}

Console::Console(Backend& backend, std::string program_name, std::vector<std::string> arguments)
    : backend_(backend),
      program_name_(std::move(program_name)),
      tail_(command_line_tail(arguments)),
      arguments_(std::move(arguments)) {}

Console::~Console() {
    for (auto& channel : channels_)
        if (channel) channel->close();
    rewrite_.reset();
}

void Console::changed() { backend_.screen_changed(screen_); }
void Console::wait_flush() { backend_.flush(screen_); }

// ---- screen -------------------------------------------------------------------------

void Console::reset_screen() {
    // Already the 80-column colour text mode: nothing visible changes.
}

void Console::clear_screen() {
    screen_.clear();
    changed();
}

void Console::set_colour(int foreground, int background) {
    last_operation_ = kOpSetColour;
    if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
        fail(kIllegalFunctionCall);
        return;
    }
    screen_.set_colours(foreground, background);
}

void Console::move_cursor(std::optional<int> row, std::optional<int> column, std::optional<int> show,
                          std::optional<int> start, std::optional<int> stop) {
    last_operation_ = kOpMoveCursor;
    const int new_row = row.value_or(screen_.row());
    const int new_column = column.value_or(screen_.cursor_column());
    const bool bad = new_row < 1 || new_row > kRows || new_column < 1 || new_column > kColumns ||
                     (show && (*show < 0 || *show > 1)) || (start && (*start < 0 || *start > 31)) ||
                     (stop && (*stop < 0 || *stop > 31)) || (stop && !start);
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

void Console::print_line(std::string_view text) {
    screen_.print(text);
    screen_.line_end();
    changed();
}

// ---- keyboard -----------------------------------------------------------------------

std::string Console::poll_key() {
    wait_flush();
    for (;;) {
        auto key = backend_.next_key(screen_, false);
        if (!key) return {};
        if (!key->unmappable) return key->code;
    }
}

Key Console::wait_key() {
    wait_flush();
    for (;;) {
        auto key = backend_.next_key(screen_, true);
        if (key) return *key;
    }
}

// The answer being typed: its bytes and where they stand on the screen.
struct Console::Edit {
    Screen& screen;
    int start_row;
    int start_column;
    std::string answer;
    std::size_t cursor = 0;
    bool insert = false;

    int offset(std::size_t index) const { return start_column - 1 + static_cast<int>(index); }
    int max_row() const { return std::max(kScrollRows, start_row); }

    // Row and column of the cell for an index, scrolling when the answer runs past row 24.
    std::pair<int, int> cell(std::size_t index) {
        int row = start_row + offset(index) / kColumns;
        while (row > max_row()) {
            screen.scroll_up();
            --start_row;
            --row;
        }
        return {row, offset(index) % kColumns + 1};
    }

    // Where the cursor stands for an index: on that byte of the answer, or, at the end of an
    // answer whose last byte is in column 80, at column 81 of that row with the wrap pending
    // (a cursor drawn then shows in column 80), on whatever row.
    std::pair<int, int> place(std::size_t index) {
        const int off = offset(index);
        if (index > 0 && index == answer.size() && off % kColumns == 0)
            return {start_row + off / kColumns - 1, kColumns + 1};
        return cell(index);
    }

    void draw_from(std::size_t index, std::size_t old_size) {
        for (std::size_t i = index; i < std::max(answer.size(), old_size); ++i) {
            const auto [row, column] = cell(i);
            screen.poke(row, column, i < answer.size() ? static_cast<unsigned char>(answer[i]) : ' ');
        }
        show_cursor();
    }

    void show_cursor() {
        const auto [row, column] = place(cursor);
        screen.place_cursor(row, column);
    }

    // A typed character; false when the answer is full.
    bool type(char c) {
        const std::size_t old = answer.size();
        if (insert || cursor == answer.size()) {
            if (answer.size() >= kMaxAnswer) return false;
            answer.insert(cursor, 1, c);
        } else {
            answer[cursor] = c;
        }
        draw_from(cursor, old);
        ++cursor;
        show_cursor();
        return true;
    }

    // The editing keys without a character: moving, Insert and Delete.
    void extended(ScanCode scan) {
        switch (scan) {
        case ScanCode::left:
            if (cursor > 0) --cursor;
            break;
        case ScanCode::right:
            if (cursor < answer.size()) ++cursor;
            break;
        case ScanCode::home: cursor = 0; break;
        case ScanCode::end: cursor = answer.size(); break;
        case ScanCode::insert: insert = !insert; break;
        case ScanCode::del:
            if (cursor < answer.size()) {
                const std::size_t old = answer.size();
                answer.erase(cursor, 1);
                draw_from(cursor, old);
            }
            break;
        default: break;
        }
        show_cursor();
    }

    // A key with a character other than Enter and Ctrl+C; false when it must be refused
    // with a beep (the answer is full).
    bool character(unsigned char byte) {
        const std::size_t old = answer.size();
        switch (byte) {
        case 8:
            if (cursor > 0) {
                --cursor;
                answer.erase(cursor, 1);
                draw_from(cursor, old);
            }
            return true;
        case 27:
            answer.clear();
            cursor = 0;
            draw_from(0, old);
            return true;
        case 9:
            do {
                if (!type(' ')) return false;
            } while (cursor % 8 != 0);
            return true;
        default:
            if (byte < 32 && byte != 0) return true;  // other control keys do nothing here
            return type(static_cast<char>(byte));
        }
    }
};

std::string Console::edit_answer() {
    Edit edit{screen_, screen_.row(), screen_.column(), {}, 0, false};
    screen_.set_prompting(true);
    for (;;) {
        changed();
        const Key key = wait_key();
        if (key.unmappable) {
            screen_.ring_bell();
            continue;
        }
        ScanCode scan{};
        if (scan_code_of(key.code, scan)) {
            edit.extended(scan);
            continue;
        }
        if (key.code.size() != 1) continue;
        const auto byte = static_cast<unsigned char>(key.code[0]);
        if (byte == 13) {
            screen_.set_prompting(false);
            const auto [row, column] = edit.place(edit.answer.size());
            screen_.place_cursor(row, column);
            changed();
            return edit.answer;
        }
        if (byte == 3) {
            screen_.set_prompting(false);
            edit.cursor = edit.answer.size();
            edit.show_cursor();
            print_line("*Break*");
            end_program();
        }
        if (!edit.character(byte)) screen_.ring_bell();
    }
}

namespace {

// Takes a prompt_line answer apart; false when the answer must be refused.
bool parse_line_answer(const std::string& answer, std::string& result) {
    std::size_t i = 0;
    while (i < answer.size() && (answer[i] == ' ' || answer[i] == '\t' || answer[i] == '\n')) ++i;
    if (i < answer.size() && answer[i] == '"') {
        const auto close = answer.find('"', i + 1);
        if (close == std::string::npos) {
            result = answer.substr(i + 1);
            return true;
        }
        if (answer.find_first_not_of(' ', close + 1) != std::string::npos) return false;
        result = answer.substr(i + 1, close - i - 1);
        return true;
    }
    const auto comma = answer.find(',', i);
    if (comma != std::string::npos) return false;
    result = trim_right(answer.substr(i));
    return true;
}

}  // namespace

std::string Console::prompt_line() {
    for (;;) {
        const std::string answer = edit_answer();
        std::string result;
        if (parse_line_answer(answer, result)) return result;
        screen_.line_end();
        print_line("Redo from start");
    }
}

double Console::prompt_number() {
    for (;;) {
        const std::string answer = edit_answer();
        const ParsedNumber number = parse_number(answer);
        const bool rest_blank = answer.find_first_not_of(' ', number.used) == std::string::npos;
        if (rest_blank && !number.overflow) return number.value;
        screen_.line_end();
        if (rest_blank) print_line(error_text(kOverflow));
        print_line("Redo from start");
    }
}

// ---- files --------------------------------------------------------------------------

Channel* Console::channel(int number) {
    if (!valid_channel(number)) return nullptr;
    return channels_[static_cast<std::size_t>(number)].get();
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
    return std::any_of(channels_.begin(), channels_.end(),
                       [&](const auto& channel) { return channel && channel->identity() == id; });
}

void Console::open_read(std::string_view name, int number) {
    last_operation_ = kOpOpenRead;
    if (!valid_channel(number)) {
        fail(kBadFileNameOrNumber);
        return;
    }
    if (channel(number) != nullptr) {
        fail(kFileAlreadyOpen);
        return;
    }
    auto opened = std::make_unique<Channel>();
    if (const int error = Channel::open(name, Channel::Mode::read, *opened)) {
        fail(error);
        return;
    }
    // The file being rewritten is read only as it was locked: another program that put a
    // file of its own under that name meanwhile has not taken the lock.
    if (rewrite_ && resolve_name(name) == rewrite_->name() && opened->identity() != rewrite_->identity()) {
        fail(kPermissionDenied);
        return;
    }
    opened->use_scan_path(scan_path_);
    channels_[static_cast<std::size_t>(number)] = std::move(opened);
}

void Console::use_scan_path(ScanPath path) {
    scan_path_ = path;
    for (const auto& open : channels_)
        if (open != nullptr) open->use_scan_path(path);
}

void Console::open_write(std::string_view name, int number) {
    last_operation_ = kOpOpenWrite;
    if (!valid_channel(number)) {
        fail(kBadFileNameOrNumber);
        return;
    }
    if (channel(number) != nullptr) {
        fail(kFileAlreadyOpen);
        return;
    }
    NameFacts facts;
    if (!name.empty() && look_up(resolve_name(name), true, facts) == 0 && open_anywhere(facts.identity)) {
        fail(kFileAlreadyOpen);
        return;
    }
    auto opened = std::make_unique<Channel>();
    if (const int error = Channel::open(name, Channel::Mode::write, *opened)) {
        fail(error);
        return;
    }
    channels_[static_cast<std::size_t>(number)] = std::move(opened);
}

bool Console::read_line(int number, std::string& line, std::size_t most, LineExtent* extent) {
    last_operation_ = kOpReadLine;
    Channel* ch = channel(number);
    if (ch == nullptr) return fail(kBadFileNameOrNumber);
    if (ch->mode() != Channel::Mode::read) return fail(kBadFileMode);
    // Read into a scratch line and swap, so that both keep their room from line to line.
    if (!ch->read_line(line_scratch_, most, extent)) return fail(ch->read_error() ? ch->read_error() : kInputPastEnd);
    if (ch->read_error() != 0) return fail(ch->read_error());
    line.swap(line_scratch_);
    return true;
}

long Console::count_lines(int number, std::string& line) {
    long lines = 0;
    while (!at_end(number)) {
        // at_end has recorded the failure of a channel not open for reading, where the loop
        // would never end.
        Channel* ch = channel(number);
        if (ch == nullptr || ch->mode() != Channel::Mode::read) return lines;
        lines += ch->skip_plain_lines(std::numeric_limits<long>::max());
        read_line(number, line);
        ++lines;
    }
    return lines;
}

long Console::read_each_line(int number, std::string& line, const std::function<void(std::string_view)>& each) {
    long lines = 0;
    while (!at_end(number)) {
        // As in count_lines: the loop would never end on a channel not open for reading.
        Channel* ch = channel(number);
        if (ch == nullptr || ch->mode() != Channel::Mode::read) return lines;
        lines += ch->give_lines(each);
        read_line(number, line);
        each(line);
        ++lines;
    }
    return lines;
}

void Console::read_lines(int number, long count, std::string& line) {
    while (count > 0) {
        if (Channel* ch = channel(number); ch != nullptr && ch->mode() == Channel::Mode::read)
            count -= ch->skip_plain_lines(count - 1);
        // Once a read has failed, every further one fails the same way.
        if (!read_line(number, line)) return;
        --count;
    }
}

bool Console::read_char(int number, std::string& byte) {
    last_operation_ = kOpReadChar;
    Channel* ch = channel(number);
    if (ch == nullptr) return fail(kBadFileNameOrNumber);
    if (ch->mode() != Channel::Mode::read) return fail(kBadFileMode);
    char c = 0;
    if (!ch->read_char(c)) return fail(ch->read_error() ? ch->read_error() : kInputPastEnd);
    byte.assign(1, c);
    return true;
}

bool Console::read_through(int number, char stop, std::string& bytes, std::size_t most, LineExtent* extent) {
    last_operation_ = kOpReadChar;
    Channel* ch = channel(number);
    if (ch == nullptr) return fail(kBadFileNameOrNumber);
    if (ch->mode() != Channel::Mode::read) return fail(kBadFileMode);
    const std::size_t before = bytes.size();
    if (!ch->read_through(stop, bytes, most, extent)) return fail(ch->read_error() ? ch->read_error() : kInputPastEnd);
    if (ch->read_error() != 0) {
        bytes.resize(before);
        return fail(ch->read_error());
    }
    return true;
}

std::string_view Console::plain_lines(int number) {
    Channel* ch = channel(number);
    if (ch == nullptr || ch->mode() != Channel::Mode::read) return {};
    return ch->plain_lines();
}

long Console::plain_line_count(int number) {
    Channel* ch = channel(number);
    if (ch == nullptr || ch->mode() != Channel::Mode::read) return 0;
    return ch->plain_line_count();
}

bool Console::copy_extent(int from, const LineExtent& extent, bool drop_nul, int to) {
    last_operation_ = kOpWrite;
    Channel* in = channel(from);
    Channel* out = channel(to);
    if (in == nullptr || out == nullptr) return fail(kBadFileNameOrNumber);
    if (in->mode() != Channel::Mode::read || out->mode() != Channel::Mode::write) return fail(kBadFileMode);
    if (const int error = in->copy_extent(extent, drop_nul, *out)) return fail(error);
    return true;
}

std::string_view Console::peek_bytes(int number) {
    last_operation_ = kOpReadChar;
    Channel* ch = channel(number);
    if (ch == nullptr) {
        fail(kBadFileNameOrNumber);
        return {};
    }
    if (ch->mode() != Channel::Mode::read) {
        fail(kBadFileMode);
        return {};
    }
    const std::string_view bytes = ch->buffered();
    if (ch->read_error() != 0) {
        fail(ch->read_error());
        return {};
    }
    return bytes;
}

void Console::skip_bytes(int number, std::size_t count) {
    if (Channel* ch = channel(number); ch != nullptr && ch->mode() == Channel::Mode::read) ch->skip(count);
}

bool Console::at_end(int number) {
    last_operation_ = kOpAtEnd;
    Channel* ch = channel(number);
    if (ch == nullptr) {
        fail(kBadFileNameOrNumber);
        return false;
    }
    if (ch->mode() != Channel::Mode::read) {
        fail(kBadFileMode);
        return false;
    }
    const bool end = ch->at_end();
    if (end && ch->read_error() != 0) fail(ch->read_error());
    return end;
}

void Console::write_text(int number, std::string_view text) {
    last_operation_ = kOpWrite;
    Channel* ch = channel(number);
    if (ch == nullptr) {
        fail(kBadFileNameOrNumber);
        return;
    }
    if (ch->mode() != Channel::Mode::write) {
        fail(kBadFileMode);
        return;
    }
    if (const int error = ch->write(text)) fail(error);
}

void Console::write_line(int number, std::string_view text) {
    last_operation_ = kOpWrite;
    Channel* ch = channel(number);
    if (ch == nullptr) {
        fail(kBadFileNameOrNumber);
        return;
    }
    if (ch->mode() != Channel::Mode::write) {
        fail(kBadFileMode);
        return;
    }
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
    if (rewrite_ && rewrite_->is_copy(slot->identity())) copy_size_ = error == 0 ? std::optional(slot->bytes_written()) : std::nullopt;
    slot.reset();
    if (error) return fail(error);
    return true;
}

bool Console::sync_file(int number) {
    last_operation_ = kOpSync;
    Channel* ch = channel(number);
    if (ch == nullptr) return fail(kBadFileNameOrNumber);
    if (ch->mode() != Channel::Mode::write) return fail(kBadFileMode);
    if (const int error = ch->sync()) return fail(error);
    return true;
}

void Console::delete_file(std::string_view name) {
    last_operation_ = kOpDelete;
    if (name.empty()) {
        fail(kBadFileNameOrNumber);
        return;
    }
    const std::string path = resolve_name(name);
    NameFacts facts;
    if (const int error = look_up(path, false, facts)) {
        fail(error);
        return;
    }
    if (facts.kind == NameFacts::Kind::folder || facts.read_only) {
        fail(kPathFileAccessError);
        return;
    }
    if (open_anywhere(facts.identity)) {
        fail(kFileAlreadyOpen);
        return;
    }
    if (const int error = remove_name(path)) fail(error);
}

void Console::rename_file(std::string_view old_name, std::string_view new_name) {
    last_operation_ = kOpRename;
    if (old_name.empty() || new_name.empty()) {
        fail(kBadFileNameOrNumber);
        return;
    }
    const std::string from = resolve_name(old_name);
    NameFacts facts;
    if (const int error = look_up(from, false, facts)) {
        fail(error);
        return;
    }
    if (open_anywhere(facts.identity)) {
        fail(kFileAlreadyOpen);
        return;
    }
    if (const int error = rename_to_free_name(from, resolve_name(new_name))) fail(error);
}

bool Console::lock_file(std::string_view name, double seconds) {
    last_operation_ = kOpLock;
    if (name.empty()) return fail(kBadFileNameOrNumber);
    rewrite_.reset();
    FileRewrite rewrite;
    if (const int error = FileRewrite::lock(resolve_name(name), seconds, rewrite)) return fail(error);
    rewrite_ = std::move(rewrite);
    return true;
}

void Console::open_copy(std::string_view copy_name, int number) {
    last_operation_ = kOpOpenWrite;
    if (!valid_channel(number) || !rewrite_) {
        fail(kBadFileNameOrNumber);
        return;
    }
    if (channel(number) != nullptr) {
        fail(kFileAlreadyOpen);
        return;
    }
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
    if (!rewrite_ || copy_name != copy_name_ || resolve_name(name) != rewrite_->name() || !copy_size_)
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

std::string Console::command_tail() const { return upper_case(trim_left(tail_)); }

double Console::clock_seconds() { return backend_.clock_seconds(); }

void Console::seed_random(double seed) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &seed, sizeof bits);
    bits ^= bits >> 29;
    bits *= 0xBF58476D1CE4E5B9ull;
    bits ^= bits >> 32;
    random_state_ = static_cast<std::uint32_t>(bits) & 0xFFFFFFu;
}

double Console::random_fraction() {
    random_state_ = (random_state_ * 0xFD43FDu + 0xC39EC3u) & 0xFFFFFFu;
    return static_cast<double>(random_state_) / 16777216.0;
}

void Console::pause(double seconds) {
    const double start = clock_seconds();
    for (;;) {
        double elapsed = clock_seconds() - start;
        if (elapsed < 0) elapsed += 86400;  // past midnight
        if (elapsed >= seconds) return;
        wait_flush();
        backend_.sleep(screen_, seconds - elapsed);
    }
}

void Console::end_program() {
    for (auto& slot : channels_) {
        if (slot) slot->close();
        slot.reset();
    }
    // A copy that has not taken the place of its file is of no use.
    rewrite_.reset();
    wait_flush();
    throw ProgramEnd{0};
}

bool Console::fail(int number) {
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
    std::snprintf(address, sizeof address, "%04X:%04X", 0x1F3Au, 0x0100u + 0x40u * static_cast<unsigned>(last_operation_));
    if (screen_.column() != 1) screen_.line_end();
    print_line(std::string(error_text(number)) + " in module " + module + " at address " + address);
    end_program();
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
