// The files the bench measures on: tagline lists and timEd messages, made the same on
// every run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bench {

// In about one line in a hundred, in mixed case.
inline constexpr std::string_view kSearchWord = "sysop";
// In about one line in ten thousand, in mixed case.
inline constexpr std::string_view kScarceWord = "quokka";
// In no line: letters that hardly ever stand in a list.
inline constexpr std::string_view kAbsentWord = "zyzzyx";
// In exactly one line, kRareLine, so that a random match has to fetch that line.
inline constexpr std::string_view kRareWord = "wombat";
inline constexpr long kRareLine = 900'000;

struct ListFacts {
    long lines = 0;
    long bytes = 0;
    std::vector<long> matching;  // the numbers of the lines holding kSearchWord
    long scarce = 0;             // lines holding kScarceWord
    long empty_lines = 0;
    long high_byte_lines = 0;  // lines with a code page 437 byte above 127
};

// Taglines of 20 to 79 bytes (and a few empty lines), each ended by CR LF.
ListFacts write_list(const std::string& name, long lines);

// A reply of about `bytes` bytes: text, quotes and empty lines ended by CR, then a tear
// line and an origin line.
void write_message(const std::string& name, long bytes);

// A reply `times` as long as the one in `from`: its text that many times over, then its end.
void write_long_message(const std::string& name, const std::string& from, int times);

}  // namespace bench
