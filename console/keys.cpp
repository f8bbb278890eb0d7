#include "console/keys.h"

#include "console/pc_keys.h"

namespace console {

namespace {

constexpr char kEsc = '\x1b';
// Longer than any key sequence: a flood of parameter bytes is not a key.
constexpr std::size_t kMaxSequence = 32;

bool is_parameter(unsigned char c) { return c >= 0x30 && c <= 0x3F; }
bool is_intermediate(unsigned char c) { return c >= 0x20 && c <= 0x2F; }
bool is_final(unsigned char c) { return c >= 0x40 && c <= 0x7E; }
// A byte that cannot be part of a sequence: it ends a broken one and is decoded afresh.
bool breaks_sequence(unsigned char c) { return c < 0x20 || c >= 0x7F; }

// Arrows, Home and End by their final letter (CSI or SS3), upper or rxvt's lower case.
std::optional<std::string> cursor_key(unsigned char final) {
    switch (final) {
    case 'A':
    case 'a': return keys::up;
    case 'B':
    case 'b': return keys::down;
    case 'C':
    case 'c': return keys::right;
    case 'D':
    case 'd': return keys::left;
    case 'H': return keys::home;
    case 'F': return keys::end;
    default: return std::nullopt;
    }
}

std::optional<std::string> tilde_key(int n) {
    switch (n) {
    case 1:
    case 7: return keys::home;
    case 2: return keys::insert;
    case 3: return keys::del;
    case 4:
    case 8: return keys::end;
    case 5: return keys::page_up;
    case 6: return keys::page_down;
    default: break;
    }
    if (n >= 11 && n <= 15) return function_key(n - 10);
    if (n >= 17 && n <= 21) return function_key(n - 11);
    if (n == 23 || n == 24) return function_key(n - 12);
    return std::nullopt;
}

// The first parameter of a CSI: missing means 1; -1 when it is not a plain number.
int first_parameter(std::string_view params) {
    const auto end = params.find_first_of(";:");
    const std::string_view first = params.substr(0, end);
    if (first.empty()) return 1;
    int n = 0;
    for (const char c : first) {
        if (c < '0' || c > '9') return -1;
        if (n < 1000) n = n * 10 + (c - '0');
    }
    return n;
}

std::optional<std::string> csi_key(std::string_view params, unsigned char final) {
    const int n = first_parameter(params);
    if (n < 0) return std::nullopt;
    if (auto key = cursor_key(final)) return key;
    switch (final) {
    case '~':
    case '$':
    case '^':
    case '@': return tilde_key(n);
    case 'P':
        // Bare, st's Delete (its keypad in numeric mode); with a modifier, xterm's Shift+F1.
        if (params.empty()) return keys::del;
        return keys::f1;
    case 'Q':
    case 'R':
    case 'S':
        if (params.empty()) return std::nullopt;
        return function_key(final - 'P' + 1);
    case 'h':
        // st's Insert: the sequence that would set insert mode.
        if (params == "4") return keys::insert;
        return std::nullopt;
    case 'Z': return keys::shift_tab;
    default: return std::nullopt;
    }
}

std::optional<std::string> ss3_key(unsigned char final) {
    if (auto key = cursor_key(final)) return key;
    switch (final) {
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return function_key(final - 'P' + 1);
    case 'M': return keys::enter;
    default: return std::nullopt;
    }
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes) {
    if (bytes.empty()) return;
    last_byte_ = now_;
    pending_.append(bytes);
    decode(false);
}

void KeyDecoder::elapse(std::int64_t ms) {
    now_ += ms;
    if (!pending_.empty() && now_ - last_byte_ >= kEscapeTimeoutMs) decode(true);
}

std::optional<Key> KeyDecoder::next() {
    if (keys_.empty()) return std::nullopt;
    Key key = std::move(keys_.front());
    keys_.pop_front();
    return key;
}

std::int64_t KeyDecoder::ms_until_settled() const {
    if (pending_.empty()) return 0;
    const std::int64_t left = last_byte_ + kEscapeTimeoutMs - now_;
    return left > 0 ? left : 0;
}

void KeyDecoder::decode(bool settle) {
    std::size_t start = 0;
    while (start < pending_.size()) {
        std::size_t used = 0;
        const std::string_view rest = std::string_view(pending_).substr(start);
        if (rest.front() == kEsc) {
            if (decode_escape(rest, used, settle) == Parse::need_more) break;
        } else if (static_cast<unsigned char>(rest.front()) >= 0x80) {
            if (decode_utf8(rest, used, settle) == Parse::need_more) break;
        } else {
            decode_plain(static_cast<unsigned char>(rest.front()));
            used = 1;
        }
        start += used;
    }
    pending_.erase(0, start);
}

void KeyDecoder::decode_plain(unsigned char byte) {
    switch (byte) {
    case 0x0D:
    case 0x0A: push(keys::enter); break;  // Ctrl+J is Enter too
    case 0x7F:
    case 0x08: push(keys::backspace); break;
    case 0x00: break;  // a lone NUL would read as the start of an extended key
    default: push(std::string(1, static_cast<char>(byte))); break;
    }
}

// A sequence that has not come whole yet: before the timeout more bytes are awaited; on it,
// what came so far is dropped (a lone ESC is the Escape key).
KeyDecoder::Parse KeyDecoder::unfinished(std::string_view rest, std::size_t& used, bool settle) {
    if (!settle) return Parse::need_more;
    if (rest.size() == 1) push(keys::escape);
    used = rest.size();
    return Parse::done;
}

KeyDecoder::Parse KeyDecoder::decode_escape(std::string_view rest, std::size_t& used, bool settle) {
    if (rest.size() < 2) return unfinished(rest, used, settle);
    switch (rest[1]) {
    case '[': return decode_csi(rest, used, settle);
    case 'O': return decode_ss3(rest, used, settle);
    case '\t':  // the Linux console's Shift+Tab
        push(keys::shift_tab);
        used = 2;
        return Parse::done;
    default:
        // Escape, then the next byte on its own (also what Alt+letter looks like).
        push(keys::escape);
        used = 1;
        return Parse::done;
    }
}

// ESC [ parameters, intermediates and a final byte; the Linux console's ESC [ [ letter too.
KeyDecoder::Parse KeyDecoder::decode_csi(std::string_view rest, std::size_t& used, bool settle) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(rest[i]); };
    if (rest.size() < 3) return unfinished(rest, used, settle);
    if (at(2) == '[') {  // the Linux console's F1-F5, before the general rule
        if (rest.size() < 4) return unfinished(rest, used, settle);
        const unsigned char f = at(3);
        if (f >= 'A' && f <= 'E') {
            push(function_key(f - 'A' + 1));
            used = 4;
        } else if (breaks_sequence(f)) {
            used = 3;
        } else {
            push(keys::unknown);
            used = 4;
        }
        return Parse::done;
    }
    std::size_t i = 2;
    while (i < rest.size() && is_parameter(at(i))) ++i;
    const std::size_t params_end = i;
    // rxvt ends Shift+Insert and friends with '$', which is an intermediate byte.
    const bool rxvt_dollar = i < rest.size() && at(i) == '$' && i > 2;
    if (!rxvt_dollar)
        while (i < rest.size() && is_intermediate(at(i))) ++i;
    if (i >= kMaxSequence) {
        used = i;
        return Parse::done;
    }
    if (i >= rest.size()) return unfinished(rest, used, settle);
    const unsigned char final = at(i);
    if (!rxvt_dollar && !is_final(final)) {
        used = i;  // broken off: the stray byte is decoded afresh
        return Parse::done;
    }
    used = i + 1;
    // A whole sequence is one key, also when it names none the programs know.
    std::optional<std::string> key;
    if (rxvt_dollar || i == params_end) key = csi_key(rest.substr(2, params_end - 2), final);
    push(key ? *key : keys::unknown);
    return Parse::done;
}

// ESC O and one byte, with old xterm's modifier digits before it.
KeyDecoder::Parse KeyDecoder::decode_ss3(std::string_view rest, std::size_t& used, bool settle) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(rest[i]); };
    std::size_t i = 2;
    while (i < rest.size() && at(i) >= '0' && at(i) <= '9') ++i;
    if (i >= kMaxSequence) {
        used = i;
        return Parse::done;
    }
    if (i >= rest.size()) return unfinished(rest, used, settle);
    const unsigned char final = at(i);
    if (breaks_sequence(final)) {
        used = i;
        return Parse::done;
    }
    used = i + 1;
    const auto key = ss3_key(final);
    push(key ? *key : keys::unknown);
    return Parse::done;
}

KeyDecoder::Parse KeyDecoder::decode_utf8(std::string_view rest, std::size_t& used, bool settle) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(rest[i]); };
    const unsigned char lead = at(0);
    std::size_t length = 0;
    char32_t c = 0;
    char32_t smallest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, c = lead & 0x1Fu, smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, c = lead & 0x0Fu, smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, c = lead & 0x07u, smallest = 0x10000;
    } else {
        keys_.push_back(Key{"?", true});
        used = 1;
        return Parse::done;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= rest.size()) {
            if (!settle) return Parse::need_more;
            used = rest.size();  // cut off: dropped
            return Parse::done;
        }
        if ((at(i) & 0xC0u) != 0x80u) {
            keys_.push_back(Key{"?", true});
            used = i;
            return Parse::done;
        }
        c = (c << 6) | (at(i) & 0x3Fu);
    }
    used = length;
    const bool valid = c >= smallest && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
    const auto byte = valid ? code_page_->byte_of(c) : std::nullopt;
    if (byte)
        push(std::string(1, static_cast<char>(*byte)));
    else
        keys_.push_back(Key{"?", true});
    return Parse::done;
}

}  // namespace console
