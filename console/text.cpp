#include "console/text.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace console {

namespace {

bool skipped(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

// The programs' numbers are singles; anything beyond their range is held at the largest one.
float to_single(double number) {
    // NaN is caught first because clamp would pass it through; infinities end at the largest
    // single.
    if (std::isnan(number)) return 0.0f;
    return static_cast<float>(std::clamp(number, -double{FLT_MAX}, double{FLT_MAX}));
}

}  // namespace

// For 1 2.5E+1x the plain form is 12.5e+1, the value 125 and used 8, the position of the x.
ParsedNumber parse_number(std::string_view text) {
    // Collect the accepted characters into a plain form for strtod.
    std::string plain;
    std::size_t i = 0;
    auto skip = [&] {
        while (i < text.size() && skipped(text[i])) ++i;
    };
    auto accept_digits = [&] {
        bool any = false;
        for (skip(); i < text.size() && digit(text[i]); skip()) {
            plain.push_back(text[i++]);
            any = true;
        }
        return any;
    };

    ParsedNumber result;
    skip();
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) plain.push_back(text[i++]);
    bool mantissa = accept_digits();
    skip();
    if (i < text.size() && text[i] == '.') {
        plain.push_back(text[i++]);
        // accept_digits must come first: the other way round, digits before the point would
        // short-circuit it and leave the fraction unread.
        mantissa = accept_digits() || mantissa;
    }
    skip();
    if (mantissa && i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
        std::string exponent = "e";
        std::size_t j = i + 1;
        while (j < text.size() && skipped(text[j])) ++j;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent.push_back(text[j++]);
        i = j;
        bool any = false;
        for (skip(); i < text.size() && digit(text[i]); skip()) {
            exponent.push_back(text[i++]);
            any = true;
        }
        // Without digits the exponent is dropped, but its letter and sign stay consumed: 5E+ gives
        // 5 with used 3.
        if (any) plain += exponent;
    }
    result.used = i;
    if (!mantissa) return result;
    const double value = std::strtod(plain.c_str(), nullptr);
    // 1E39 is finite as a double but too large for a single, so both tests are needed.
    if (!std::isfinite(value) || std::fabs(value) > FLT_MAX) {
        result.overflow = true;
        result.value = std::copysign(FLT_MAX, value);
        return result;
    }
    result.value = static_cast<double>(static_cast<float>(value));
    return result;
}

double text_to_number(std::string_view text) { return parse_number(text).value; }

std::string number_to_text(double number) {
    const float single = to_single(number);
    std::string out = single < 0 ? "-" : " ";
    if (single == 0) return out + "0";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6e", std::fabs(static_cast<double>(single)));
    // buffer: d.dddddde±XX
    std::string digits;
    digits.push_back(buffer[0]);
    digits.append(buffer + 2, 6);
    const int power = std::atoi(buffer + 9);  // exponent of the first digit
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int n = static_cast<int>(digits.size());
    const int e = power - (n - 1);  // value = digits * 10^e
    if (std::abs(e) <= 7 && n + e <= 7) {
        if (e >= 0) return out + digits + std::string(static_cast<std::size_t>(e), '0');
        if (-e >= n) return out + "." + std::string(static_cast<std::size_t>(-e - n), '0') + digits;
        return out + digits.substr(0, static_cast<std::size_t>(n + e)) + "." +
               digits.substr(static_cast<std::size_t>(n + e));
    }
    out += digits.substr(0, 1);
    if (n > 1) out.append(".").append(digits, 1);
    std::snprintf(buffer, sizeof buffer, "E%c%02d", power < 0 ? '-' : '+', std::abs(power));
    return out + buffer;
}

std::string upper_case(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string lower_case(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Only spaces are removed, not tabs or line ends.
std::string trim_left(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

std::string trim_right(std::string_view text) {
    const auto last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

std::string trim(std::string_view text) { return trim_left(trim_right(text)); }

// An empty text gives 0 even for an empty wanted, which is found at 1 in other texts.
int find_text(std::string_view text, std::string_view wanted) {
    if (text.empty()) return 0;
    const auto at = text.find(wanted);
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

std::string left_part(std::string_view text, long n) {
    if (n <= 0) return {};
    return std::string(text.substr(0, static_cast<std::size_t>(n)));
}

std::string right_part(std::string_view text, long n) {
    if (n <= 0) return {};
    const auto size = static_cast<long>(text.size());
    // The length is compared first, since a negative size - n would become a huge position and
    // make substr throw.
    return std::string(n >= size ? text : text.substr(static_cast<std::size_t>(size - n)));
}

}  // namespace console
