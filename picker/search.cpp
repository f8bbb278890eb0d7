#include "picker/search.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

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

namespace {

#ifdef __SSE2__
int ones(std::uint32_t bits) {
    bits -= (bits >> 1) & 0x55555555u;
    bits = (bits & 0x33333333u) + ((bits >> 2) & 0x33333333u);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0Fu;
    return static_cast<int>((bits * 0x01010101u) >> 24);
}

int highest(std::uint32_t bits) { return 31 - __builtin_clz(bits); }

std::uint32_t mask_of(__m128i low, __m128i high) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(low)) | static_cast<std::uint32_t>(_mm_movemask_epi8(high)) << 16;
}
#endif

}  // namespace

// One look at every byte: where the text's two rare bytes stand and where the CRs stand,
// thirty-two places at a time. A stretch where neither byte stands (most of a list, for
// most texts) only has its CRs counted, in the lanes; elsewhere the places are taken in
// order: a place where the text stands marks its line, and the next CR ends that line.
std::size_t SearchText::matching_lines(std::string_view lines, LineScan& scan, LineHit* hits, std::size_t room) const {
    const char* data = lines.data();
    const std::size_t size = lines.size();
    const std::size_t length = text_.size();
    std::size_t found = 0;
    long index = scan.index;       // the number of the line being looked at
    std::size_t begin = scan.at;   // where it begins
    bool marked = false;           // it holds the text
    std::size_t at = scan.at;      // the next place to look at
    const auto line_after = [&](std::size_t cr) { return cr + 1 < size && data[cr + 1] == '\n' ? cr + 2 : cr + 1; };
    // A line with the text; with the batch full, the scan stops at the end of that line.
    const auto mark = [&](std::size_t place) {
        hits[found++] = {index, begin};
        marked = true;
        if (found < room) return false;
        const auto* cr = static_cast<const char*>(std::memchr(data + place, '\r', size - place));
        scan.at = line_after(static_cast<std::size_t>(cr - data));
        scan.index = index + 1;
        scan.done = scan.at >= size;
        return true;
    };
#ifdef __SSE2__
    if (size >= 31 + length) {
        const WantedByte first(text_[first_at_]);
        const WantedByte second(text_[second_at_]);
        const bool pair = first_at_ != second_at_;
        const char* one = data + first_at_;
        const char* two = data + second_at_;
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i zero = _mm_setzero_si128();
        __m128i counted = zero;  // the CRs of quiet stretches, up to 254 a lane
        int rounds = 0;
        bool quiet = false;  // begin is that of a line before a quiet stretch
        const auto add_counted = [&] {
            const __m128i sums = _mm_sad_epu8(counted, zero);
            index += static_cast<long>(_mm_cvtsi128_si64(sums) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
            counted = zero;
            rounds = 0;
        };
        const auto load = [](const char* from) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)); };
        const auto places_at = [&](std::size_t here) {
            const __m128i places = first.in(load(one + here));
            return pair ? _mm_and_si128(places, second.in(load(two + here))) : places;
        };
        for (; at + 31 + length <= size; at += 32) {
            const __m128i places_low = places_at(at);
            const __m128i places_high = places_at(at + 16);
            const __m128i crs_low = _mm_cmpeq_epi8(load(data + at), cr);
            const __m128i crs_high = _mm_cmpeq_epi8(load(data + at + 16), cr);
            if (!marked && _mm_movemask_epi8(_mm_or_si128(places_low, places_high)) == 0) {
                counted = _mm_sub_epi8(_mm_sub_epi8(counted, crs_low), crs_high);
                if (++rounds == 127) add_counted();
                quiet = true;
                continue;
            }
            if (rounds > 0) add_counted();
            if (quiet) {
                // The line goes on from the last CR before here, if any came since.
                const std::size_t cr_at = lines.substr(begin, at - begin).rfind('\r');
                if (cr_at != npos) begin = line_after(begin + cr_at);
                quiet = false;
            }
            std::uint32_t crs = mask_of(crs_low, crs_high);
            std::uint32_t places = mask_of(places_low, places_high);
            for (;;) {
                if (marked) {
                    if (crs == 0) break;
                    const int end = __builtin_ctz(crs);
                    crs &= crs - 1;
                    // The places up to the line end belong to the line already marked.
                    places &= end == 31 ? 0u : ~0u << (end + 1);
                    ++index;
                    begin = line_after(at + static_cast<std::size_t>(end));
                    marked = false;
                    continue;
                }
                if (places == 0) {
                    if (crs != 0) {
                        index += ones(crs);
                        begin = line_after(at + static_cast<std::size_t>(highest(crs)));
                    }
                    break;
                }
                const int place = __builtin_ctz(places);
                places &= places - 1;
                if (const std::uint32_t before = crs & ((1u << place) - 1)) {
                    index += ones(before);
                    begin = line_after(at + static_cast<std::size_t>(highest(before)));
                    crs &= ~before;
                }
                if (fits_at(lines, at + static_cast<std::size_t>(place)) && mark(at + static_cast<std::size_t>(place)))
                    return found;
            }
        }
        add_counted();
        if (quiet) {
            const std::size_t cr_at = lines.substr(begin, at - begin).rfind('\r');
            if (cr_at != npos) begin = line_after(begin + cr_at);
        }
    }
#endif
    for (; at < size; ++at) {
        if (data[at] == '\r') {
            ++index;
            begin = line_after(at);
            marked = false;
        } else if (!marked && at + length <= size && fits_at(lines, at) && mark(at)) {
            return found;
        }
    }
    scan.at = size;
    scan.index = index;
    scan.done = true;
    return found;
}

}  // namespace picker
