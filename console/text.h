// Numbers as text and the string helpers of the console layer. Numbers hold single
// precision: seven significant digits, and nothing above about 3.4E+38.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace console {

struct ParsedNumber {
    double value = 0;
    std::size_t used = 0;   // bytes of the text taken by the number (blanks included)
    bool overflow = false;  // too large to hold
};

// Reads the number at the start of the text; blanks, tabs, CR and LF are skipped anywhere.
ParsedNumber parse_number(std::string_view text);

std::string number_to_text(double number);
double text_to_number(std::string_view text);

std::string upper_case(std::string_view text);
std::string lower_case(std::string_view text);
std::string trim_left(std::string_view text);
std::string trim_right(std::string_view text);
std::string trim(std::string_view text);
int find_text(std::string_view text, std::string_view wanted);
std::string left_part(std::string_view text, long n);
std::string right_part(std::string_view text, long n);

}  // namespace console
