#include "console/scan.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace console {

namespace {

constexpr char kCr = 13;
constexpr char kLf = 10;
constexpr char kCtrlZ = 26;

}  // namespace

namespace portable {

LineBreaker first_line_breaker(std::string_view bytes) {
    std::size_t crs = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == 0 || bytes[i] == kCtrlZ) return {i, crs};
        if (bytes[i] == kLf && (i == 0 || bytes[i - 1] != kCr)) return {i, crs};
        crs += bytes[i] == kCr ? 1 : 0;
    }
    return {bytes.size(), crs};
}

std::size_t count_crs(std::string_view bytes) {
    std::size_t count = 0;
    for (const char c : bytes) count += c == kCr ? 1 : 0;
    return count;
}

std::size_t find_either(std::string_view bytes, char a, char b, std::size_t from) {
    for (std::size_t i = from; i < bytes.size(); ++i)
        if (bytes[i] == a || bytes[i] == b) return i;
    return bytes.size();
}

}  // namespace portable

#ifdef __SSE2__

namespace {

template <bool kCount>
LineBreaker breaker_scan(std::string_view bytes) {
    const char* data = bytes.data();
    const std::size_t size = bytes.size();
    if (size == 0) return {0, 0};
    if (data[0] == 0 || data[0] == kLf || data[0] == kCtrlZ) return {0, 0};
    const __m128i cr = _mm_set1_epi8(kCr);
    const __m128i lf = _mm_set1_epi8(kLf);
    const __m128i ctrl_z = _mm_set1_epi8(kCtrlZ);
    const __m128i nul = _mm_setzero_si128();
    std::size_t crs = data[0] == kCr ? 1 : 0;
    // Each block is looked at next to the same bytes one place earlier, for the CR before a
    // LF; its CRs are counted in the lanes, up to 252 each.
    __m128i counted = nul;
    int rounds = 0;
    const auto add_counted = [&] {
        const __m128i sums = _mm_sad_epu8(counted, nul);
        crs += static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) + static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
        counted = nul;
        rounds = 0;
    };
    const auto load = [&](std::size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at)); };
    // Sixteen bytes: their breakers, and their CRs counted.
    const auto block = [&](std::size_t at, __m128i& breakers) {
        const __m128i here = load(at);
        const __m128i after_cr = _mm_cmpeq_epi8(load(at - 1), cr);
        breakers = _mm_or_si128(breakers, _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(here, nul), _mm_cmpeq_epi8(here, ctrl_z)),
                                                       _mm_andnot_si128(after_cr, _mm_cmpeq_epi8(here, lf))));
        return _mm_cmpeq_epi8(here, cr);
    };
    std::size_t i = 1;
    for (; i + 64 <= size; i += 64) {
        __m128i breakers = nul;
        const __m128i a = block(i, breakers);
        const __m128i b = block(i + 16, breakers);
        const __m128i c = block(i + 32, breakers);
        const __m128i d = block(i + 48, breakers);
        if (_mm_movemask_epi8(breakers) != 0) break;
        if constexpr (kCount) {
            counted = _mm_sub_epi8(_mm_sub_epi8(_mm_sub_epi8(_mm_sub_epi8(counted, a), b), c), d);
            if (++rounds == 63) add_counted();
        }
    }
    add_counted();
    for (; i < size; ++i) {
        if (data[i] == 0 || data[i] == kCtrlZ || (data[i] == kLf && data[i - 1] != kCr)) return {i, crs};
        if constexpr (kCount) crs += data[i] == kCr ? 1 : 0;
    }
    return {size, crs};
}

}  // namespace

LineBreaker first_line_breaker(std::string_view bytes, bool count) {
    return count ? breaker_scan<true>(bytes) : breaker_scan<false>(bytes);
}

std::size_t count_crs(std::string_view bytes) {
    const char* data = bytes.data();
    const std::size_t size = bytes.size();
    const __m128i cr = _mm_set1_epi8(kCr);
    const __m128i zero = _mm_setzero_si128();
    std::size_t count = 0;
    std::size_t i = 0;
    // Each lane counts up to 255 before the counts are added up.
    while (i + 32 <= size) {
        __m128i first = zero;
        __m128i second = zero;
        const std::size_t end = std::min(size - 31, i + 32 * 255);
        for (; i < end; i += 32) {
            first = _mm_sub_epi8(first, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i)), cr));
            second = _mm_sub_epi8(second, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 16)), cr));
        }
        const __m128i sums = _mm_add_epi64(_mm_sad_epu8(first, zero), _mm_sad_epu8(second, zero));
        count += static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
                 static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    }
    return count + portable::count_crs(bytes.substr(i));
}

std::size_t find_either(std::string_view bytes, char a, char b, std::size_t from) {
    const char* data = bytes.data();
    const std::size_t size = bytes.size();
    const __m128i a_bytes = _mm_set1_epi8(a);
    const __m128i b_bytes = _mm_set1_epi8(b);
    const auto either = [&](std::size_t at) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        return _mm_or_si128(_mm_cmpeq_epi8(here, a_bytes), _mm_cmpeq_epi8(here, b_bytes));
    };
    std::size_t i = from;
    for (; i + 64 <= size; i += 64) {
        const __m128i found = _mm_or_si128(_mm_or_si128(either(i), either(i + 16)), _mm_or_si128(either(i + 32), either(i + 48)));
        if (_mm_movemask_epi8(found) != 0) break;
    }
    for (; i + 16 <= size; i += 16)
        if (const int mask = _mm_movemask_epi8(either(i))) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    return portable::find_either(bytes, a, b, i);
}

#else

LineBreaker first_line_breaker(std::string_view bytes, bool) { return portable::first_line_breaker(bytes); }
std::size_t count_crs(std::string_view bytes) { return portable::count_crs(bytes); }
std::size_t find_either(std::string_view bytes, char a, char b, std::size_t from) {
    return portable::find_either(bytes, a, b, from);
}

#endif

std::size_t after_nth_line_end(std::string_view bytes, std::size_t n) {
    // Counted a stretch at a time; the stretch that holds the CR is gone through CR by CR.
    constexpr std::size_t kStretch = 512;
    std::size_t at = 0;
    for (;;) {
        const std::size_t size = std::min(kStretch, bytes.size() - at);
        if (size == 0) return bytes.size() + 1;
        const std::size_t here = count_crs(bytes.substr(at, size));
        if (here < n) {
            n -= here;
            at += size;
            continue;
        }
        for (;;) {
            const auto* cr = static_cast<const char*>(std::memchr(bytes.data() + at, kCr, bytes.size() - at));
            at = static_cast<std::size_t>(cr - bytes.data()) + 1;
            if (--n == 0) return at < bytes.size() && bytes[at] == kLf ? at + 1 : at;
        }
    }
}

}  // namespace console
