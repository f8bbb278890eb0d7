// Numbers as text and back.
//
// Input: the first four bytes are a float x (its bits as stored), the first eight a double;
// all of it is a text to read.
//  - For any finite float x, text_to_number(number_to_text(x)) is x at 7 significant digits
//    (x rounded to 7 digits, held in single precision), that value gives the same text
//    again, and the text has the form of the rules (well_formed below).
//  - The same for a double within the float range, which is first held as a float.
//  - parse_number never fails on any bytes: it takes no more bytes than there are, its value
//    is held in single precision and is at most the largest float, the largest float with
//    its sign when the number is too large, and text_to_number gives the same value.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "console/text.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::expect;
using fuzz::shown;

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// x rounded to 7 significant digits, then held as a float.
double at_seven_digits(float x) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6e", static_cast<double>(x));
    return static_cast<float>(std::strtod(text, nullptr));
}

// A blank or "-", then the digits (at most seven, the first not 0 unless it is the only
// one) with at most one point and no 0 at the end behind a point; or in the exponent form
// one digit, maybe a point and more digits, then "E", a sign and two or more digits.
bool well_formed(const std::string& text, bool negative) {
    if (text.size() < 2 || text[0] != (negative ? '-' : ' ')) return false;
    const std::string_view body = std::string_view(text).substr(1);
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const std::size_t e = body.find('E');
    const std::string_view mantissa = body.substr(0, e);
    if (mantissa == "0") return e == std::string_view::npos;
    std::size_t points = 0;
    std::size_t digits = 0;
    for (const char c : mantissa) {
        if (c == '.')
            ++points;
        else if (digit(c))
            ++digits;
        else
            return false;
    }
    if (points > 1 || digits == 0 || digits > 7 || mantissa[0] == '0') return false;
    if (points == 1 && (mantissa.back() == '0' || mantissa.back() == '.')) return false;
    if (e == std::string_view::npos) return true;
    if (!digit(mantissa[0]) || (mantissa.size() > 1 && mantissa[1] != '.')) return false;
    const std::string_view exponent = body.substr(e + 1);
    if (exponent.size() < 3 || (exponent[0] != '+' && exponent[0] != '-')) return false;
    for (const char c : exponent.substr(1))
        if (!digit(c)) return false;
    return true;
}

void round_trip(float x, const char* from) {
    if (!std::isfinite(x)) return;
    const std::string text = console::number_to_text(static_cast<double>(x));
    const double back = console::text_to_number(text);
    const double expected = at_seven_digits(x);
    expect(back == expected, [&] {
        char report[160];
        std::snprintf(report, sizeof report, "%s %.9g gives the text %s, read back as %.9g, not %.9g", from,
                      static_cast<double>(x), shown(text).c_str(), back, expected);
        return std::string(report);
    });
    expect(well_formed(text, x < 0),
           [&] { return std::string(from) + " gave a text of the wrong form: " + shown(text); });
    const std::string again = console::number_to_text(back);
    expect(again == text, [&] { return "its value gives another text: " + shown(text) + " then " + shown(again); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const console::ParsedNumber parsed = console::parse_number(text);
    expect(parsed.used <= size, [&] { return "parse_number took more bytes than " + shown(text) + " has"; });
    expect(std::isfinite(parsed.value) && std::fabs(parsed.value) <= FLT_MAX &&
               parsed.value == static_cast<double>(static_cast<float>(parsed.value)),
           [&] { return "parse_number gave a value out of single precision for " + shown(text); });
    expect(!parsed.overflow || std::fabs(parsed.value) == FLT_MAX,
           [&] { return "an overflow without the largest value for " + shown(text); });
    expect(same_bits(console::text_to_number(text), parsed.value),
           [&] { return "text_to_number and parse_number differ for " + shown(text); });

    if (size >= 4) {
        float x = 0;
        std::memcpy(&x, data, sizeof x);
        round_trip(x, "the float");
    }
    if (size >= 8) {
        double d = 0;
        std::memcpy(&d, data, sizeof d);
        if (std::isfinite(d) && std::fabs(d) <= FLT_MAX) {
            const float x = static_cast<float>(d);
            const std::string text_of_d = console::number_to_text(d);
            expect(text_of_d == console::number_to_text(static_cast<double>(x)),
                   [&] { return "a double and its float give different texts: " + shown(text_of_d); });
            round_trip(x, "the double");
        }
    }
    return 0;
}
