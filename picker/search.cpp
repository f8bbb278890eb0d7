#include "picker/search.h"

#include <algorithm>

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

}  // namespace picker
