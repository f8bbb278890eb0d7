#include "picker/search.h"

#include <algorithm>
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace picker {

namespace {

unsigned char lowered(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return static_cast<unsigned char>(byte - 'A') < 26 ? static_cast<unsigned char>(byte + 32) : byte;
}

#ifdef __SSE2__
// Sixteen bytes at a time: which of them are, in lower case, the wanted byte. A letter a-z
// is that byte with or without the 0x20 bit, so setting the bit finds both cases at once.
class WantedByte {
public:
    explicit WantedByte(char wanted)
        : value_(_mm_set1_epi8(wanted)), fold_(_mm_set1_epi8(wanted >= 'a' && wanted <= 'z' ? 0x20 : 0)) {}
    __m128i in(__m128i bytes) const { return _mm_cmpeq_epi8(_mm_or_si128(bytes, fold_), value_); }

private:
    __m128i value_;
    __m128i fold_;
};
#endif

}  // namespace

bool contains_lowered(std::string_view line, std::string_view wanted) {
    const std::size_t size = wanted.size();
    if (line.empty() || line.size() < size) return false;
    if (size == 0) return true;
    const auto found_at = [&](std::size_t at) {
        for (std::size_t k = 0; k < size; ++k)
            if (lowered(line[at + k]) != static_cast<unsigned char>(wanted[k])) return false;
        return true;
    };
    const std::size_t starts = line.size() - size + 1;  // places where the text can begin
    std::size_t at = 0;
#ifdef __SSE2__
    // Every line of a list comes through here: only the places where the first two bytes
    // fit are looked at closer, and those are few even for a common letter.
    if (size >= 2 && line.size() >= 17) {
        const WantedByte first(wanted[0]);
        const WantedByte second(wanted[1]);
        for (;;) {
            // The last sixteen places are those that end the line, less the ones seen already.
            const std::size_t from = std::min(at, line.size() - 17);
            const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + from));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + from + 1));
            auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(first.in(here), second.in(next))));
            mask &= ~0u << (at - from);
            if (starts - from < 16) mask &= (1u << (starts - from)) - 1;
            for (; mask != 0; mask &= mask - 1)
                if (found_at(from + static_cast<std::size_t>(__builtin_ctz(mask)))) return true;
            at = from + 16;
            if (at >= starts) return false;
        }
    }
#endif
    const auto first = static_cast<unsigned char>(wanted[0]);
    for (; at < starts; ++at)
        if (lowered(line[at]) == first && found_at(at)) return true;
    return false;
}

namespace {

// How often a byte stands in the lines of a list, roughly, A-Z counted with a-z: letters as
// in English text, the blank most of all, some punctuation and digits; every other byte
// hardly ever.
int commonness(unsigned char byte) {
    static constexpr int kLetters[26] = {82, 15, 28, 43, 127, 22, 20, 61, 70, 2, 8, 40, 24,
                                         67, 75, 19, 1, 60, 63, 91, 28, 10, 24, 2, 20, 1};
    if (byte >= 'a' && byte <= 'z') return kLetters[byte - 'a'];
    if (byte >= 'A' && byte <= 'Z') return kLetters[byte - 'A'];
    switch (byte) {
    case ' ': return 180;
    case '.': return 10;
    case ',': return 8;
    case '\'': return 3;
    case '-': case '!': case '?': case '"': return 2;
    default: return byte >= '0' && byte <= '9' ? 2 : 0;
    }
}

bool breaks_lines(char c) { return c == '\r' || c == '\n' || c == '\0' || c == '\x1A'; }

// A byte of the text in a line: a letter a-z as itself or in capitals, anything else as itself.
bool same(char in_line, char wanted) {
    return lowered(in_line) == static_cast<unsigned char>(wanted);
}

}  // namespace

SearchText::SearchText(std::string_view wanted) : text_(wanted) {
    across_lines_ = !text_.empty() && std::none_of(text_.begin(), text_.end(), breaks_lines);
    const auto rarer = [&](std::size_t a, std::size_t b) {
        return commonness(static_cast<unsigned char>(text_[a])) < commonness(static_cast<unsigned char>(text_[b]));
    };
    for (std::size_t at = 1; at < text_.size(); ++at)
        if (rarer(at, first_at_)) first_at_ = at;
    second_at_ = first_at_;
    for (std::size_t at = 0; at < text_.size(); ++at)
        if (at != first_at_ && (second_at_ == first_at_ || rarer(at, second_at_))) second_at_ = at;
}

bool SearchText::fits_at(std::string_view bytes, std::size_t at) const {
    for (std::size_t k = 0; k < text_.size(); ++k)
        if (!same(bytes[at + k], text_[k])) return false;
    return true;
}

std::size_t SearchText::find(std::string_view bytes, std::size_t from) const {
    const std::size_t size = text_.size();
    if (size == 0) return from < bytes.size() ? from : npos;
    if (bytes.size() < size || from > bytes.size() - size) return npos;
    const std::size_t last = bytes.size() - size;  // the last place where the text can begin
    std::size_t at = from;
#ifdef __SSE2__
    const WantedByte first(text_[first_at_]);
    const WantedByte second(text_[second_at_]);
    const char* one = bytes.data() + first_at_;
    const char* two = bytes.data() + second_at_;
    const auto places = [&](std::size_t here) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(one + here));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(two + here));
        return _mm_and_si128(first.in(a), second.in(b));
    };
    // Thirty-two places a round: most rounds find neither byte.
    for (; at + 31 <= last; at += 32) {
        const auto low = static_cast<unsigned>(_mm_movemask_epi8(places(at)));
        const auto high = static_cast<unsigned>(_mm_movemask_epi8(places(at + 16)));
        for (std::uint32_t mask = low | high << 16; mask != 0; mask &= mask - 1) {
            const std::size_t place = at + static_cast<std::size_t>(__builtin_ctz(mask));
            if (fits_at(bytes, place)) return place;
        }
    }
    for (; at + 15 <= last; at += 16) {
        for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(places(at))); mask != 0; mask &= mask - 1) {
            const std::size_t place = at + static_cast<std::size_t>(__builtin_ctz(mask));
            if (fits_at(bytes, place)) return place;
        }
    }
#endif
    const char rare = text_[first_at_];
    for (; at <= last; ++at)
        if (same(bytes[at + first_at_], rare) && fits_at(bytes, at)) return at;
    return npos;
}

}  // namespace picker
