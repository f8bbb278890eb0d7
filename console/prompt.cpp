#include "console/prompt.h"

#include <algorithm>
#include <utility>

#include "console/pc_keys.h"
#include "console/text.h"

namespace console {

namespace {

// The answer being typed: its bytes and where they stand on the screen.
struct Edit {
    Screen& screen;
    int start_row;
    int start_column;
    std::string answer;
    std::size_t cursor = 0;
    bool insert = false;

    int offset(std::size_t index) const { return start_column - 1 + static_cast<int>(index); }
    int max_row() const { return std::max(kScrollRows, start_row); }

    // Returns the row and column of the cell for an index; scrolls when the answer runs
    // past row 24.
    std::pair<int, int> cell(std::size_t index) {
        int row = start_row + offset(index) / kColumns;
        while (row > max_row()) {
            screen.scroll_up();
            --start_row;
            --row;
        }
        return {row, offset(index) % kColumns + 1};
    }

    // Returns where the cursor stands for an index: on that byte of the answer. At the end of
    // an answer whose last byte is in column 80 it stands at column 81 of that row with the
    // wrap pending, on whatever row, and a cursor drawn then shows in column 80.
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

    // Types a character; returns false when the answer is full.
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

    // Handles the editing keys without a character: the moves, Insert and Delete.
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

    // Handles a key with a character other than Enter and Ctrl+C; returns false when the
    // key must be refused with a beep because the answer is full.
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

}  // namespace

std::optional<std::string> edit_answer(Screen& screen, const std::function<Key()>& wait_key,
                                       const std::function<void()>& changed) {
    Edit edit{screen, screen.row(), screen.column(), {}, 0, false};
    screen.set_prompting(true);
    for (;;) {
        changed();
        const Key key = wait_key();
        if (key.unmappable) {
            screen.ring_bell();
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
            screen.set_prompting(false);
            const auto [row, column] = edit.place(edit.answer.size());
            screen.place_cursor(row, column);
            changed();
            return edit.answer;
        }
        if (byte == 3) {
            screen.set_prompting(false);
            edit.cursor = edit.answer.size();
            edit.show_cursor();
            return std::nullopt;
        }
        if (!edit.character(byte)) screen.ring_bell();
    }
}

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

NumberAnswer parse_number_answer(const std::string& answer) {
    const ParsedNumber number = parse_number(answer);
    const bool rest_blank = answer.find_first_not_of(' ', number.used) == std::string::npos;
    return NumberAnswer{rest_blank && !number.overflow, rest_blank && number.overflow, number.value};
}

}  // namespace console
