// The message rewrite of both pickers: timed.msg comes from the input, ZaskTag and
// ZaskLine are each run on it in-process on the headless console in a scratch folder up to
// their confirmation, then each on the other's result, and every new timed.msg is held
// against the rules (M below is the message each run was given).
//
// Input: byte 0 holds the brag switch (bit 0) and whether filler lines come first (bits 1
// and 2 both set), ending bits 3-7 bytes before the end of the first 64 KiB, so that what
// follows meets the end of the reading buffer; the message is the filler and the rest of
// the input.
//
// With M the old message up to its first Ctrl-Z (nothing after it is read), O the new
// timed.msg and E the line end of the lines a program writes (a LF alone when the first line
// end in M's first 64 KiB is a LF alone, but CR LF right after a CR; else CR LF),
// each run must give:
//
//  1. O exactly as the rules make it of M (expected_tag and expected_origin below read the
//     rules the slow way, byte by byte, as they are written); the program ended normally and
//     no timed.$$$ is left.
//
//  2. ZaskTag, independently of that: O = K A T B, where
//     - K is the kludge line when the brag switch is off and M's first line (read whole)
//       does not begin with "xc:", else nothing;
//     - T is the tagline, and the brag line when the switch is on, each ended by E, and
//       the tagline is in O exactly once (it holds a marker that M does not);
//     - A is M up to where T went in, unchanged and in order: with its NUL bytes left out
//       and each line end (CR, CR LF or LF) as one mark, A is a start of M so, or all of it
//       and a line end. Reading a line whole (the line after a tear or origin line) drops
//       its NUL bytes and writes E as its end, so those are the only bytes that may go or
//       come; the line end added is the one that ends a last line without a line end;
//     - nothing of M is lost or added: A B holds M's bytes other than CR, LF and NUL, in
//       the same order (after T only line ends change: the tear line and what follows it,
//       or the old origin line with the lines kept after it).
//
//  3. ZaskLine: O = A N B, where N is the new origin line, either " * Origin: " text " ("
//     address ")" E in the place of an origin line, or the separator (LF CR CR LF, or two
//     empty lines), "--- " E and the origin line E after the message; N is in O exactly once;
//     A is as for ZaskTag; and A B holds M's bytes other than CR, LF and NUL, in order,
//     except for one line D that may disappear: the old origin line (the line after a tear
//     line, or the last line of M), when N takes its place, or a tear line that ends M,
//     when N is the separator form and nothing follows it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/headless.h"
#include "fuzz/fuzz_support.h"
#include "origin/zaskline.h"
#include "tagline/zasktag.h"

namespace {

using console::HeadlessBackend;
using fuzz::check;
using fuzz::expect;
using fuzz::shown;

constexpr std::size_t kBufferBytes = 1 << 16;  // what a channel reads at a time
const std::string kCrLf = "\r\n";
const std::string kKludge = "\x01TAG: ZaskTag v1.01+";
const std::string kBrag = "___ Bob's ZaskTag v1.01+ for timEd";
const std::string kTagWord = "Tag";
const std::string kOriginWord = "Text";
const std::string kAddress = "1:2/3";
const std::string kTear = "--- ";
const std::string kSeparator = "\n\r";

// What the programs end the lines they write with, and a last line that has no line end.
struct Ends {
    bool lf;
    std::string line;
    std::string last;
    // The end of a line written after `out`: in a message of LF line ends, CR LF right
    // after a CR, which a LF alone would join.
    std::string after(std::string_view out) const { return lf && !out.empty() && out.back() == '\r' ? kCrLf : line; }
};
Ends ends_of(std::string_view m) {
    const std::size_t at = m.substr(0, kBufferBytes).find_first_of("\r\n");
    const bool lf = at != std::string_view::npos && m[at] == '\n';
    return lf ? Ends{true, "\n", "\n"} : Ends{false, kCrLf, "\r"};
}

bool is_tear(std::string_view line) { return line.starts_with("---"); }
bool is_origin(std::string_view line) { return line.starts_with(" * Origin:"); }
bool ends_a_line(char c) { return c == '\r' || c == '\n'; }

// A text of one or two bytes that M does not hold (NUL bytes of M left out, as reading a
// line whole drops them) and none of the fixed texts either, so that where it turns up in
// O it came from the line the program put in.
std::string marker_for(std::string_view m) {
    std::array<bool, 256> fixed{};
    for (const std::string* text : {&kKludge, &kBrag, &kTagWord, &kOriginWord, &kAddress, &kTear})
        for (const char c : *text) fixed[static_cast<unsigned char>(c)] = true;
    static constexpr char kOthers[] = "\r\n\x1a\0 .*:()Origin";
    for (const char c : std::string_view(kOthers, sizeof kOthers - 1)) fixed[static_cast<unsigned char>(c)] = true;
    std::string plain(m);
    std::erase(plain, '\0');
    std::array<bool, 256> seen{};
    for (const char c : plain) seen[static_cast<unsigned char>(c)] = true;
    for (int b = 255; b > 0; --b)
        if (!fixed[b] && !seen[b]) return std::string(1, static_cast<char>(b));
    for (int a = 255; a > 0; --a)
        for (int b = 255; b > 0; --b) {
            if (fixed[a] || fixed[b]) continue;
            const std::string pair{static_cast<char>(a), static_cast<char>(b)};
            if (plain.find(pair) == std::string::npos) return pair;
        }
    fuzz::fail("no marker left");  // M would need far more bytes than a fuzz input has
}

// ---- the rules, read the slow way -----------------------------------------------------

// The scanner: each line taken byte by byte up to its CR, and the LF right after that CR
// with it, or up to a LF; when nothing is left after a byte (or after that LF), the bytes so
// far are the final line (the end test comes before the line end test).
template <class Actions>
void scan(std::string_view m, Actions& actions) {
    std::size_t pos = 0;
    for (;;) {
        const std::size_t start = pos;
        bool final = pos == m.size();
        while (!final) {
            const char c = m[pos++];
            if (c == '\r' && pos < m.size() && m[pos] == '\n') ++pos;
            if (pos == m.size())
                final = true;
            else if (c == '\r' || c == '\n')
                break;
        }
        const std::string_view line = m.substr(start, pos - start);
        if (final) {
            actions.final_line(line);
            return;
        }
        if (is_tear(line) || is_origin(line)) {
            const std::string following = fuzz::read_whole_line(m, pos);
            const bool at_end = pos == m.size();
            const bool go_on = is_tear(line) ? actions.tear_line(line, following, m.substr(pos))
                                             : actions.origin_line(line, following, at_end);
            if (!go_on) return;
        } else {
            actions.out += line;
        }
    }
}

struct TagRules {
    Ends ends;
    std::string insert;  // the tagline and the brag line
    std::string out;

    void add_line(std::string_view text) {
        out += text;
        out += ends.after(out);
    }

    bool tear_line(std::string_view line, const std::string& following, std::string_view rest) {
        const bool origin_follows = is_origin(following);
        if (origin_follows) out += insert;
        out += line;
        add_line(following);
        if (origin_follows) out += rest;
        return !origin_follows;
    }
    bool origin_line(std::string_view line, const std::string& following, bool at_end) {
        if (!at_end) {
            out += line;
            add_line(following);
            return true;
        }
        out += insert;
        add_line("");
        add_line("");
        out += line;
        if (!following.empty()) add_line(following);
        return false;
    }
    void final_line(std::string_view line) {
        if (is_origin(line)) {
            out += insert;
            if (line.back() == '\r' || line.ends_with(kCrLf) || (ends.lf && line.back() == '\n')) {
                out += line;
                return;
            }
            out += ends_a_line(line.back()) ? line.substr(0, line.size() - 1) : line;
            out += ends.last;
            return;
        }
        const bool tear = is_tear(line);
        if (tear) out += insert;
        out += line;
        if (!line.empty() && !ends_a_line(line.back())) out += ends.last;
        if (!tear) out += insert;
    }
};

struct OriginRules {
    Ends ends;
    std::string origin;  // the new origin line
    std::string out;

    void add_line(std::string_view text) {
        out += text;
        out += ends.after(out);
    }

    bool tear_line(std::string_view line, const std::string& following, std::string_view rest) {
        out += line;
        if (is_origin(following)) {
            add_line(origin);
            out += rest;
            return false;
        }
        add_line(following);
        return true;
    }
    bool origin_line(std::string_view line, const std::string& following, bool at_end) {
        out += line;
        if (at_end) {
            add_line(origin);
            if (!following.empty()) add_line(following);
            return false;
        }
        add_line(following);
        return true;
    }
    void final_line(std::string_view line) {
        if (is_origin(line)) {
            add_line(origin);
            return;
        }
        if (!line.empty() && !is_tear(line)) {
            out += line;
            if (!ends_a_line(line.back())) out += ends.last;
        }
        if (ends.lf) {
            add_line("");
            add_line("");
        } else {
            add_line(kSeparator);
        }
        add_line(kTear);
        add_line(origin);
    }
};

std::string expected_tag(std::string_view m, bool brag, const std::string& tagline) {
    TagRules rules;
    rules.ends = ends_of(m);
    rules.insert = tagline + rules.ends.line + (brag ? kBrag + rules.ends.line : "");
    if (!brag) {
        std::size_t pos = 0;
        const std::string first = m.empty() ? "" : fuzz::read_whole_line(m, pos);
        if (!first.starts_with("xc:")) rules.out += kKludge + rules.ends.line;
    }
    scan(m, rules);
    return rules.out;
}

std::string expected_origin(std::string_view m, const std::string& origin) {
    OriginRules rules;
    rules.ends = ends_of(m);
    rules.origin = origin;
    scan(m, rules);
    return rules.out;
}

// What the report of a failure shows.
struct Context {
    std::string program;
    std::string_view message;
    std::string_view written;
    std::string operator()() const {
        return "\n  " + program + "\n  message " + shown(message) + "\n  new     " + shown(written);
    }
};

// ---- the properties that need no reading of the rules ---------------------------------

// Bytes other than CR, LF and NUL.
std::string plain_bytes(std::string_view s) {
    std::string out(s.size(), '\0');
    std::size_t n = 0;
    for (const char c : s)
        if (c != '\r' && c != '\n' && c != '\0') out[n++] = c;
    out.resize(n);
    return out;
}

// The bytes other than NUL, each line end (CR, CR LF or LF) as one CR: the text and its
// line ends.
std::string as_lines(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\0' || (s[i] == '\n' && i > 0 && s[i - 1] == '\r')) continue;
        out += s[i] == '\n' ? '\r' : s[i];
    }
    return out;
}

std::size_t count_of(std::string_view text, std::string_view part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

void check_kept_in_order(std::string_view m, std::string_view before, const Context& context) {
    expect((as_lines(m) + "\r").starts_with(as_lines(before)),
           [&] { return "the message before the new line is not the old one, unchanged and in order" + context(); });
}

void check_tag_shape(std::string_view m, std::string_view o, bool brag, const std::string& marker,
                     const std::string& tagline, const Context& context) {
    std::size_t pos = 0;
    const std::string first = m.empty() ? "" : fuzz::read_whole_line(m, pos);
    const bool kludge = !brag && !first.starts_with("xc:");
    const Ends ends = ends_of(m);
    if (kludge) {
        expect(o.starts_with(kKludge + ends.line), [&] { return "the kludge line is not first" + context(); });
        o.remove_prefix(kKludge.size() + ends.line.size());
    }
    expect(count_of(o, marker) == 1 && o.find(marker) >= tagline.find(marker),
           [&] { return "the tagline is not there exactly once" + context(); });
    const std::string insert = tagline + ends.line + (brag ? kBrag + ends.line : "");
    const std::size_t at = o.find(marker) - tagline.find(marker);
    expect(o.substr(at, insert.size()) == insert,
           [&] { return "the tagline and brag line are not as written" + context(); });
    const std::string_view before = o.substr(0, at);
    const std::string_view after = o.substr(at + insert.size());
    check_kept_in_order(m, before, context);
    expect(plain_bytes(before) + plain_bytes(after) == plain_bytes(m),
           [&] { return "bytes of the message were lost or added" + context(); });
}

// What is wrong with O read as A N B, N beginning at `at` and the new origin line itself at
// `line_at` ("" when nothing is).
std::string origin_shape_fault(std::string_view m, std::string_view o, std::size_t at, std::size_t line_at,
                               const std::string& origin) {
    const bool appended = at < line_at;
    const std::string_view before = o.substr(0, at);
    const std::string_view after = o.substr(line_at + origin.size() + ends_of(m).line.size());
    if (!(as_lines(m) + "\r").starts_with(as_lines(before)))
        return "the message before the new line is not the old one, unchanged and in order";
    const std::string all = plain_bytes(m);
    const std::string head = plain_bytes(before);
    const std::string tail = plain_bytes(after);
    if (!all.starts_with(head) || all.size() < head.size() + tail.size() || !all.ends_with(tail))
        return "bytes of the message were lost, added or moved";
    const std::string gone = all.substr(head.size(), all.size() - head.size() - tail.size());
    if (!(gone.empty() || gone.starts_with(" * Origin:") || (gone.starts_with("---") && appended && after.empty())))
        return "more than the old origin line went: " + shown(gone);
    return "";
}

void check_origin_shape(std::string_view m, std::string_view o, const std::string& marker, const std::string& origin,
                        const Context& context) {
    expect(count_of(o, marker) == 1 && o.find(marker) >= origin.find(marker),
           [&] { return "the new origin line is not there exactly once" + context(); });
    const Ends ends = ends_of(m);
    const std::size_t line_at = o.find(marker) - origin.find(marker);
    expect(o.substr(line_at, origin.size() + ends.line.size()) == origin + ends.line,
           [&] { return "the new origin line is not as composed" + context(); });
    // The bytes in front of the new origin line may look like the appended separator and
    // tear line and yet be the message's own (a line read whole, then a tear line): either
    // reading will do. The longer of two heads that may both be there is looked for first.
    std::size_t appended_at = std::string::npos;
    for (const std::string& appended_head :
         {"\r\n\n" + kTear + "\n", ends.lf ? "\n\n" + kTear + "\n" : kSeparator + kCrLf + kTear + kCrLf})
        if (appended_at == std::string::npos && line_at >= appended_head.size() &&
            o.substr(line_at - appended_head.size(), appended_head.size()) == appended_head)
            appended_at = line_at - appended_head.size();
    std::string fault = origin_shape_fault(m, o, line_at, line_at, origin);
    if (!fault.empty() && appended_at != std::string::npos) fault = origin_shape_fault(m, o, appended_at, line_at, origin);
    expect(fault.empty(), [&] { return fault + context(); });
}

// ---- the runs -------------------------------------------------------------------------

// Runs a program to its end; false when it wanted more keys than the script had.
template <class Program>
bool run_to_end(console::Console& con) {
    try {
        Program(con).run();
    } catch (const console::ProgramEnd&) {
        return true;
    } catch (const console::ScriptExhausted&) {
        return false;
    }
    return false;
}

std::string rewrite_with_zasktag(const std::string& message, bool brag, const std::string& tag_text) {
    fuzz::write_file("zasktag.ini", std::string("Bob\r\n") + (brag ? "on" : "off") + "\r\n25\r\n");
    fuzz::write_file("tag.lin", tag_text + kCrLf);
    fuzz::write_file("timed.msg", message);
    HeadlessBackend keys;
    keys.keys({HeadlessBackend::enter});  // completely random: the one line of the list
    keys.type("y");
    console::Console con(keys, "ZASKTAG", "");
    check(run_to_end<tagline::ZaskTag>(con), "ZaskTag did not end after the confirmation");
    check(!fuzz::file_exists("timed.$$$"), "ZaskTag left timed.$$$ behind");
    return fuzz::read_file("timed.msg");
}

std::string rewrite_with_zaskline(const std::string& message, const std::string& origin_text) {
    fuzz::write_file("zaskline.lin", origin_text + kCrLf);
    fuzz::write_file("zaskline.add", kAddress + kCrLf);
    fuzz::write_file("timed.msg", message);
    HeadlessBackend keys;
    keys.keys({HeadlessBackend::up, HeadlessBackend::enter});  // show all
    keys.type("1");
    keys.type("1");
    keys.type("y");
    console::Console con(keys, "ZASKLINE", "");
    check(run_to_end<origin::ZaskLine>(con), "ZaskLine did not end after the confirmation");
    check(!fuzz::file_exists("timed.$$$"), "ZaskLine left timed.$$$ behind");
    return fuzz::read_file("timed.msg");
}

// Lines of 'x' ended by CR, `size` bytes in all.
std::string filler(std::size_t size) {
    std::string out;
    while (out.size() < size) {
        const std::size_t line = std::min<std::size_t>(size - out.size(), 70);
        out.append(line - 1, 'x');
        out += '\r';
    }
    return out;
}

// ZaskTag on the message: checked against the rules and the shape; returns the new message.
std::string check_zasktag(const std::string& message, bool brag, const std::string& program) {
    const std::string_view m = fuzz::before_ctrl_z(message);
    const std::string marker = marker_for(m);
    const std::string tagline = "... " + kTagWord + marker;
    const std::string out = rewrite_with_zasktag(message, brag, kTagWord + marker);
    const Context context{program + ", brag " + (brag ? "on" : "off"), m, out};
    const std::string expected = expected_tag(m, brag, tagline);
    expect(out == expected,
           [&] { return "ZaskTag's new message is not as the rules say" + context() + "\n  rules   " + shown(expected); });
    check_tag_shape(m, out, brag, marker, tagline, context);
    return out;
}

// ZaskLine on the message, the same way.
std::string check_zaskline(const std::string& message, const std::string& program) {
    const std::string_view m = fuzz::before_ctrl_z(message);
    const std::string marker = marker_for(m);
    const std::string origin = " * Origin: " + kOriginWord + marker + " (" + kAddress + ")";
    const std::string out = rewrite_with_zaskline(message, kOriginWord + marker);
    const Context context{program, m, out};
    const std::string expected = expected_origin(m, origin);
    expect(out == expected,
           [&] { return "ZaskLine's new message is not as the rules say" + context() + "\n  rules   " + shown(expected); });
    check_origin_shape(m, out, marker, origin, context);
    return out;
}

}  // namespace

// Each picker on the message, then each on the other's result (whose lines the programs
// wrote with E), every run held against the rules.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::ScratchFolder folder;
    if (size == 0) return 0;
    const std::uint8_t control = data[0];
    const bool brag = (control & 1) != 0;
    std::string message = (control & 6) == 6 ? filler(kBufferBytes - (control >> 3)) : std::string();
    message.append(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string tagged = check_zasktag(message, brag, "ZaskTag");
    const std::string placed = check_zaskline(message, "ZaskLine");
    check_zaskline(tagged, "ZaskLine after ZaskTag");
    check_zasktag(placed, brag, "ZaskTag after ZaskLine");
    return 0;
}
