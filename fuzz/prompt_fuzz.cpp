// The two prompts fed any keys through the headless console: the input is typed (a NUL and
// the byte after it make one extended key, NUL + scan code), then Enter, then a good answer
// and Enter, once into prompt_line and once into prompt_number.
//
// The editing, the taking apart of each answer and the refusals are worked out here from the
// rules and must match: the keys up to an Enter make one answer (a character replaces the
// one under the cursor or, in insert mode or at the end, goes in, up to 255; Backspace,
// Delete, Escape, Tab, Home, End and the arrows as the rules say; other control keys do
// nothing; Ctrl+C ends the program); a refused answer leads to the next one; the first answer
// taken is returned, and no key after its Enter is read.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/headless.h"
#include "fuzz/fuzz_support.h"

namespace {

using console::HeadlessBackend;
using fuzz::expect;
using fuzz::shown;

constexpr std::size_t kMaxAnswer = 255;

std::vector<std::string> keys_of(std::string_view input) {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (input[i] == '\0') {
            if (i + 1 < input.size()) keys.push_back(std::string{'\0', input[++i]});
        } else {
            keys.push_back(std::string(1, input[i]));
        }
    }
    return keys;
}

// The answers the keys make, each ended by Enter; `broken` when Ctrl+C came first.
struct Typed {
    std::vector<std::string> answers;
    std::vector<std::size_t> ends;  // how many keys were read when each answer was done
    bool broken = false;
    std::size_t broken_at = 0;
};

Typed type_out(const std::vector<std::string>& keys) {
    Typed typed;
    std::string answer;
    std::size_t cursor = 0;
    bool insert = false;
    const auto put = [&](char c) {
        if (insert || cursor == answer.size()) {
            if (answer.size() >= kMaxAnswer) return false;
            answer.insert(cursor, 1, c);
        } else {
            answer[cursor] = c;
        }
        ++cursor;
        return true;
    };
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const std::string& key = keys[k];
        if (key.size() == 2) {
            switch (key[1]) {
            case 'K': cursor -= cursor > 0 ? 1 : 0; break;
            case 'M': cursor += cursor < answer.size() ? 1 : 0; break;
            case 'G': cursor = 0; break;
            case 'O': cursor = answer.size(); break;
            case 'R': insert = !insert; break;
            case 'S':
                if (cursor < answer.size()) answer.erase(cursor, 1);
                break;
            default: break;
            }
            continue;
        }
        const auto c = static_cast<unsigned char>(key[0]);
        switch (c) {
        case '\r':
            typed.answers.push_back(answer);
            typed.ends.push_back(k + 1);
            answer.clear();
            cursor = 0;
            insert = false;
            break;
        case 3:
            typed.broken = true;
            typed.broken_at = k + 1;
            return typed;
        case '\b':
            if (cursor > 0) answer.erase(--cursor, 1);
            break;
        case 27:
            answer.clear();
            cursor = 0;
            break;
        case '\t':
            do {
                if (!put(' ')) break;
            } while (cursor % 8 != 0);
            break;
        default:
            if (c >= 32) put(static_cast<char>(c));
            break;
        }
    }
    return typed;
}

// prompt_line's reading of an answer: nothing when it is refused.
std::optional<std::string> line_answer(const std::string& answer) {
    std::size_t i = answer.find_first_not_of(" \t\n");
    if (i == std::string::npos) return std::string();
    if (answer[i] == '"') {
        const std::size_t close = answer.find('"', i + 1);
        if (close == std::string::npos) return answer.substr(i + 1);
        if (answer.find_first_not_of(' ', close + 1) != std::string::npos) return std::nullopt;
        return answer.substr(i + 1, close - i - 1);
    }
    const std::size_t comma = answer.find(',', i);
    std::string result = answer.substr(i, comma == std::string::npos ? std::string::npos : comma - i);
    if (comma != std::string::npos) return std::nullopt;  // a comma is never a blank
    result.erase(result.find_last_not_of(' ') + 1);
    return result;
}

// prompt_number's reading: blanks go wherever they stand; then a sign, digits, a point and
// digits, and an exponent letter with a sign and digits, and nothing more. The value is
// held in single precision.
struct NumberAnswer {
    bool taken = false;
    bool overflow = false;
    double value = 0;
};

NumberAnswer number_answer(const std::string& answer) {
    std::string s;
    for (const char c : answer)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') s += c;
    std::size_t i = 0;
    std::string plain;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') plain += s[i++];
        return i > from;
    };
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) plain += s[i++];
    bool mantissa = digits();
    if (i < s.size() && s[i] == '.') {
        plain += s[i++];
        mantissa = digits() || mantissa;
    }
    if (mantissa && i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        ++i;
        std::string exponent = "e";
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) exponent += s[i++];
        const std::size_t from = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') exponent += s[i++];
        if (i > from) plain += exponent;
    }
    NumberAnswer result;
    if (i != s.size()) return result;
    result.taken = true;
    if (!mantissa) return result;
    const double value = std::strtod(plain.c_str(), nullptr);
    if (!std::isfinite(value) || std::fabs(value) > FLT_MAX) {
        result.taken = false;
        result.overflow = true;
        return result;
    }
    result.value = static_cast<float>(value);
    return result;
}

struct Outcome {
    bool ended = false;  // the program ended (Ctrl+C)
    std::string line;
    double number = 0;
    std::size_t keys_read = 0;
    console::Screen screen;
};

template <class Prompt>
Outcome run_prompt(const std::vector<std::string>& keys, const std::string& good, Prompt prompt) {
    HeadlessBackend backend;
    for (const std::string& key : keys) backend.keys({key});
    backend.type(good);
    const std::size_t queued = backend.keys_left();
    console::Console con(backend, "PROMPT", "");
    Outcome outcome;
    try {
        prompt(con, outcome);
    } catch (const console::ProgramEnd&) {
        outcome.ended = true;
    } catch (const console::ScriptExhausted&) {
        fuzz::fail("the prompt read past the good answer");
    }
    outcome.keys_read = queued - backend.keys_left();
    outcome.screen = con.screen();
    return outcome;
}

// What the rules say comes of the typed answers, then the good one.
template <class Value>
struct Expected {
    bool broken = false;  // Ctrl+C before any answer was taken
    Value value{};
    std::string answer;  // the answer taken, as typed
    std::size_t keys_read = 0;
    bool refused = false;   // an answer was refused before it
    bool overflow = false;  // the last one refused held a number too large
};

template <class Value, class Judge>
Expected<Value> expected_of(const Typed& typed, std::size_t all_keys, const std::string& good, Judge judge) {
    Expected<Value> e;
    for (std::size_t n = 0; n < typed.answers.size(); ++n) {
        bool overflow = false;
        if (const std::optional<Value> value = judge(typed.answers[n], overflow)) {
            e.value = *value;
            e.answer = typed.answers[n];
            e.keys_read = typed.ends[n];
            return e;
        }
        e.refused = true;
        e.overflow = overflow;
    }
    if (typed.broken) {
        e.broken = true;
        e.keys_read = typed.broken_at;
        return e;
    }
    bool overflow = false;
    e.value = *judge(good, overflow);
    e.answer = good;
    e.keys_read = all_keys + good.size() + 1;
    return e;
}

std::string padded(const std::string& text) { return text + std::string(console::kColumns - text.size(), ' '); }

// The answer taken stands on the screen as typed, the cursor right after it; after a refusal
// it begins a row of its own under "Redo from start", and "Overflow" comes before that line
// when the number was too large.
template <class Value>
std::string screen_fault(const Expected<Value>& e, const console::Screen& screen) {
    const int length = static_cast<int>(e.answer.size());
    const bool pending = screen.column() > console::kColumns;
    const int first_row = screen.row() - length / console::kColumns + (pending ? 1 : 0);
    if (!pending && screen.column() != length % console::kColumns + 1) return "the cursor is not after the answer";
    for (int i = 0; i < length; ++i) {
        const int row = first_row + i / console::kColumns;
        if (row < 1 || row > console::kScrollRows) return "the answer runs off the screen";
        if (screen.cell(row, i % console::kColumns + 1).byte !=
            static_cast<unsigned char>(e.answer[static_cast<std::size_t>(i)]))
            return "the answer on the screen is not the answer taken";
    }
    if (!e.refused) return {};
    if (first_row < 2 || screen.row_text(first_row - 1) != padded("Redo from start"))
        return "no \"Redo from start\" above the answer";
    const bool overflow_shown = first_row >= 3 && screen.row_text(first_row - 2) == padded("Overflow");
    if (e.overflow && !overflow_shown) return "no \"Overflow\" before \"Redo from start\"";
    return {};
}

std::string shown_keys(const std::vector<std::string>& keys) {
    std::string all;
    for (const auto& key : keys) all += key;
    return shown(all);
}

std::string screen_text(const console::Screen& screen) {
    std::string out;
    for (int row = 1; row <= console::kRows; ++row) {
        std::string text = screen.row_text(row);
        text.erase(text.find_last_not_of(' ') + 1);
        out += "\n  |" + shown(text);
    }
    return out;
}

bool same(const std::string& a, const std::string& b) { return a == b; }
// -0 and 0 count as different answers.
bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

template <class Value>
void check(const char* prompt, const std::vector<std::string>& keys, const Outcome& got, Value value,
           const Expected<Value>& e, const std::function<std::string(Value)>& text_of) {
    const bool same_value = same(value, e.value);
    const std::string screen = e.broken ? std::string() : screen_fault(e, got.screen);
    expect(got.ended == e.broken && (e.broken || same_value) && got.keys_read == e.keys_read && screen.empty(), [&] {
        return std::string(prompt) + " took keys " + shown_keys(keys) + "\n  and gave " + text_of(value) +
               (got.ended ? " (ended)" : "") + " after " + std::to_string(got.keys_read) +
               " keys\n  the rules: " + (e.broken ? std::string("the end") : text_of(e.value)) + " after " +
               std::to_string(e.keys_read) + (screen.empty() ? "" : "\n  " + screen) +
               "\n  the screen:" + screen_text(got.screen);
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> keys = keys_of(input);
    keys.push_back(HeadlessBackend::enter);
    const Typed typed = type_out(keys);

    const Outcome line =
        run_prompt(keys, "ok", [](console::Console& con, Outcome& out) { out.line = con.prompt_line(); });
    const auto line_rules = expected_of<std::string>(
        typed, keys.size(), "ok", [](const std::string& answer, bool&) { return line_answer(answer); });
    check<std::string>("prompt_line", keys, line, line.line, line_rules, [](std::string text) { return shown(text); });

    const Outcome number =
        run_prompt(keys, "7", [](console::Console& con, Outcome& out) { out.number = con.prompt_number(); });
    const auto number_rules =
        expected_of<double>(typed, keys.size(), "7", [](const std::string& answer, bool& overflow) {
            const NumberAnswer reading = number_answer(answer);
            overflow = reading.overflow;
            return reading.taken ? std::optional<double>(reading.value) : std::nullopt;
        });
    check<double>("prompt_number", keys, number, number.number, number_rules, [](double value) {
        char text[40];
        std::snprintf(text, sizeof text, "%.9g", value);
        return std::string(text);
    });
    return 0;
}
