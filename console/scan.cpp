#include "console/scan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
// The AVX2 path is built into every x86 build and taken only where the processor has it:
// its functions carry the instructions as an attribute, and nothing else here does.
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define ZASK_WIDE_SCANS 1
#include <immintrin.h>
// For functions that the ordinary code calls: the attribute lets their bodies use AVX2 although
// the rest is built without it, so they may be entered only after the processor check in
// widest_path.
#define ZASK_AVX2 __attribute__((target("avx2")))
// For the small helpers that take or return vectors: being inlined by force, they pass no vector
// through a real call. Their callers must carry the AVX2 attribute as well.
#define ZASK_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline
#endif

namespace console {

namespace {

constexpr char kCr = 13;
constexpr char kLf = 10;
constexpr char kCtrlZ = 26;

// The test for i == 0 comes before the look at bytes[i - 1], which would otherwise read in front
// of the buffer. In "a CR LF b LF" the LF at 2 follows a CR and passes, the LF at 4 breaks.
bool breaks_line_at(std::string_view bytes, std::size_t i) {
    const char c = bytes[i];
    return c == 0 || c == kCtrlZ || (c == kLf && (i == 0 || bytes[i - 1] != kCr));
}

// Stricter than breaks_line_at: a CR stops here too, and so does a LF whatever stands before it.
bool stops_line(char c) { return c == kCr || c == kLf || c == 0 || c == kCtrlZ; }

// The end of a breaker scan, a byte at a time from `i` on (never 0), with `crs` CRs before it.
LineBreaker breaker_tail(std::string_view bytes, std::size_t i, std::size_t crs, bool count) {
    // The vector scans also come here with `i` at the start of a block known to hold a breaker, so
    // this loop finds its exact place and counts just the CRs in front of it.
    for (; i < bytes.size(); ++i) {
        if (breaks_line_at(bytes, i)) return {i, crs};
        if (count) crs += bytes[i] == kCr ? 1 : 0;
    }
    return {bytes.size(), crs};
}

}  // namespace

namespace portable {

LineBreaker first_line_breaker(std::string_view bytes) {
    // Byte 0 has no byte before it, so it is settled alone and the loop can start at 1. For "CR LF
    // a b LF" the result is {4, 1}.
    if (bytes.empty() || breaks_line_at(bytes, 0)) return {0, 0};
    return breaker_tail(bytes, 1, bytes[0] == kCr ? 1 : 0, true);
}

std::size_t count_crs(std::string_view bytes) {
    std::size_t count = 0;
    for (const char c : bytes) count += c == kCr ? 1 : 0;
    return count;
}

// A `from` at or past the end skips the loop and gives bytes.size(), so a search may go on from
// just after the last hit.
std::size_t find_either(std::string_view bytes, char a, char b, std::size_t from) {
    for (std::size_t i = from; i < bytes.size(); ++i)
        if (bytes[i] == a || bytes[i] == b) return i;
    return bytes.size();
}

std::size_t find_line_stop(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size() && !stops_line(bytes[i])) ++i;
    return i;
}

}  // namespace portable

#ifdef __SSE2__

namespace {
namespace sse2 {

std::size_t lane_sum(__m128i counted) {
    const __m128i sums = _mm_sad_epu8(counted, _mm_setzero_si128());
    return static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
           static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
}

// The unaligned load is needed: the scans start at any address, and breaker_scan also loads from
// one byte before a block.
__m128i load(const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

template <bool kCount>
LineBreaker breaker_scan(std::string_view bytes) {
    const char* data = bytes.data();
    const std::size_t size = bytes.size();
    if (size == 0 || breaks_line_at(bytes, 0)) return {0, 0};
    const __m128i cr = _mm_set1_epi8(kCr);
    const __m128i lf = _mm_set1_epi8(kLf);
    const __m128i ctrl_z = _mm_set1_epi8(kCtrlZ);
    const __m128i nul = _mm_setzero_si128();
    std::size_t crs = data[0] == kCr ? 1 : 0;
    // Each block is looked at next to the same bytes one place earlier, for the CR before a
    // LF; its CRs are counted in the lanes, up to 252 each.
    __m128i counted = nul;
    int rounds = 0;
    // Sixteen bytes: their breakers, and their CRs counted.
    const auto block = [&](std::size_t at, __m128i& breakers) {
        const __m128i here = load(data + at);
        const __m128i after_cr = _mm_cmpeq_epi8(load(data + at - 1), cr);
        breakers =
            _mm_or_si128(breakers, _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(here, nul), _mm_cmpeq_epi8(here, ctrl_z)),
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
            if (++rounds == 63) {
                crs += lane_sum(counted);
                counted = nul;
                rounds = 0;
            }
        }
    }
    return breaker_tail(bytes, i, crs + lane_sum(counted), kCount);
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
        // `i < end` with size - 31 means the same as i + 32 <= size, and the outer condition keeps
        // the subtraction from going below zero. The other bound stops after 255 rounds, one count
        // a lane each. With 100 bytes, end is 69, blocks start at 0, 32 and 64, and the last 4
        // bytes go to the portable loop.
        const std::size_t end = std::min(size - 31, i + 32 * 255);
        for (; i < end; i += 32) {
            first = _mm_sub_epi8(first, _mm_cmpeq_epi8(load(data + i), cr));
            second = _mm_sub_epi8(second, _mm_cmpeq_epi8(load(data + i + 16), cr));
        }
        count += lane_sum(first) + lane_sum(second);
    }
    return count + portable::count_crs(bytes.substr(i));
}

std::size_t find_either(std::string_view bytes, char a, char b, std::size_t from) {
    const char* data = bytes.data();
    const std::size_t size = bytes.size();
    const __m128i a_bytes = _mm_set1_epi8(a);
    const __m128i b_bytes = _mm_set1_epi8(b);
    const auto either = [&](std::size_t at) {
        const __m128i here = load(data + at);
        return _mm_or_si128(_mm_cmpeq_epi8(here, a_bytes), _mm_cmpeq_epi8(here, b_bytes));
    };
    std::size_t i = from;
    for (; i + 64 <= size; i += 64) {
        const __m128i found =
            _mm_or_si128(_mm_or_si128(either(i), either(i + 16)), _mm_or_si128(either(i + 32), either(i + 48)));
        if (_mm_movemask_epi8(found) != 0) break;
    }
    for (; i + 16 <= size; i += 16)
        if (const int mask = _mm_movemask_epi8(either(i)))
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    return portable::find_either(bytes, a, b, i);
}

std::size_t find_line_stop(std::string_view bytes) {
    const char* data = bytes.data();
    const std::size_t size = bytes.size();
    const __m128i cr = _mm_set1_epi8(kCr);
    const __m128i lf = _mm_set1_epi8(kLf);
    const __m128i ctrl_z = _mm_set1_epi8(kCtrlZ);
    const __m128i nul = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + 16 <= size; i += 16) {
        const __m128i v = load(data + i);
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                                          _mm_or_si128(_mm_cmpeq_epi8(v, ctrl_z), _mm_cmpeq_epi8(v, nul)));
        if (const int mask = _mm_movemask_epi8(hits))
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
    return i + portable::find_line_stop(bytes.substr(i));
}

}  // namespace sse2
}  // namespace

#endif

#ifdef ZASK_WIDE_SCANS

namespace {

// Thirty-two bytes a vector. No lambdas here: they would not carry the instructions; and no
// vector lives across a call (on some systems a vector spilled to the stack would not be
// aligned).
namespace avx2 {

ZASK_AVX2_INLINE __m256i load(const char* at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }

ZASK_AVX2_INLINE std::size_t lane_sum(__m256i counted) {
    const __m256i sums = _mm256_sad_epu8(counted, _mm256_setzero_si256());
    const __m128i halves = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    return static_cast<std::size_t>(_mm_cvtsi128_si32(halves)) +
           static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(halves, halves)));
}

// Thirty-two bytes from `at` (never 0): where a breaker stands, in the lanes.
ZASK_AVX2_INLINE __m256i breakers_at(const char* data, std::size_t at, __m256i here) {
    const __m256i after_cr = _mm256_cmpeq_epi8(load(data + at - 1), _mm256_set1_epi8(kCr));
    return _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(here, _mm256_setzero_si256()),
                                           _mm256_cmpeq_epi8(here, _mm256_set1_epi8(kCtrlZ))),
                           _mm256_andnot_si256(after_cr, _mm256_cmpeq_epi8(here, _mm256_set1_epi8(kLf))));
}

template <bool kCount>
ZASK_AVX2 LineBreaker breaker_scan(std::string_view bytes) {
    const char* data = bytes.data();
    const std::size_t size = bytes.size();
    if (size == 0 || breaks_line_at(bytes, 0)) return {0, 0};
    const __m256i cr = _mm256_set1_epi8(kCr);
    std::size_t crs = data[0] == kCr ? 1 : 0;
    __m256i counted = _mm256_setzero_si256();  // the CRs, up to 254 a lane
    int rounds = 0;
    std::size_t i = 1;
    for (; i + 64 <= size; i += 64) {
        const __m256i a = load(data + i);
        const __m256i b = load(data + i + 32);
        const __m256i breakers = _mm256_or_si256(breakers_at(data, i, a), breakers_at(data, i + 32, b));
        // testz gives 1 when no bit is set, so the loop is left at the first block with a breaker,
        // before its CRs are counted.
        if (!_mm256_testz_si256(breakers, breakers)) break;
        if constexpr (kCount) {
            counted = _mm256_sub_epi8(_mm256_sub_epi8(counted, _mm256_cmpeq_epi8(a, cr)), _mm256_cmpeq_epi8(b, cr));
            // Two vectors a round add up to 2 to a lane: 127 rounds make 254, and one more could
            // reach 256 and wrap.
            if (++rounds == 127) {
                crs += lane_sum(counted);
                counted = _mm256_setzero_si256();
                rounds = 0;
            }
        }
    }
    return breaker_tail(bytes, i, crs + lane_sum(counted), kCount);
}

ZASK_AVX2 std::size_t count_crs(std::string_view bytes) {
    const char* data = bytes.data();
    const std::size_t size = bytes.size();
    const __m256i cr = _mm256_set1_epi8(kCr);
    std::size_t count = 0;
    std::size_t i = 0;
    while (i + 64 <= size) {
        __m256i first = _mm256_setzero_si256();
        __m256i second = _mm256_setzero_si256();
        // Same bounds as in the SSE2 version with blocks of 64: size - 63 keeps both loads inside
        // the buffer, and 255 rounds fill a lane at most to 255.
        const std::size_t end = std::min(size - 63, i + 64 * 255);
        for (; i < end; i += 64) {
            first = _mm256_sub_epi8(first, _mm256_cmpeq_epi8(load(data + i), cr));
            second = _mm256_sub_epi8(second, _mm256_cmpeq_epi8(load(data + i + 32), cr));
        }
        count += lane_sum(first) + lane_sum(second);
    }
    return count + portable::count_crs(bytes.substr(i));
}

ZASK_AVX2_INLINE __m256i either_at(const char* at, __m256i a, __m256i b) {
    const __m256i here = load(at);
    return _mm256_or_si256(_mm256_cmpeq_epi8(here, a), _mm256_cmpeq_epi8(here, b));
}

ZASK_AVX2 std::size_t find_either(std::string_view bytes, char a, char b, std::size_t from) {
    const char* data = bytes.data();
    const std::size_t size = bytes.size();
    const __m256i a_bytes = _mm256_set1_epi8(a);
    const __m256i b_bytes = _mm256_set1_epi8(b);
    std::size_t i = from;
    for (; i + 128 <= size; i += 128) {
        const __m256i found = _mm256_or_si256(
            _mm256_or_si256(either_at(data + i, a_bytes, b_bytes), either_at(data + i + 32, a_bytes, b_bytes)),
            _mm256_or_si256(either_at(data + i + 64, a_bytes, b_bytes), either_at(data + i + 96, a_bytes, b_bytes)));
        if (!_mm256_testz_si256(found, found)) break;
    }
    for (; i + 32 <= size; i += 32)
        if (const auto mask = static_cast<unsigned>(_mm256_movemask_epi8(either_at(data + i, a_bytes, b_bytes))))
            return i + static_cast<std::size_t>(__builtin_ctz(mask));
    return portable::find_either(bytes, a, b, i);
}

ZASK_AVX2 std::size_t find_line_stop(std::string_view bytes) {
    const char* data = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    for (; i + 32 <= size; i += 32) {
        const __m256i v = load(data + i);
        const __m256i hits = _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(kCr)), _mm256_cmpeq_epi8(v, _mm256_set1_epi8(kLf))),
            _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(kCtrlZ)),
                            _mm256_cmpeq_epi8(v, _mm256_setzero_si256())));
        if (const auto mask = static_cast<unsigned>(_mm256_movemask_epi8(hits)))
            return i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
    return i + portable::find_line_stop(bytes.substr(i));
}

}  // namespace avx2

}  // namespace

#endif

namespace {

ScanPath widest_path() {
#ifdef ZASK_WIDE_SCANS
    // Needed before __builtin_cpu_supports when this runs ahead of the program's constructors, as
    // it can when a static object's initialiser makes a scan.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return ScanPath::avx2;
#endif
#ifdef __SSE2__
    return ScanPath::sse2;
#else
    return ScanPath::portable;
#endif
}

// The path asked for where there is one, else the widest one below it.
ScanPath usable(ScanPath path) { return std::min(path, fastest_scan_path()); }

}  // namespace

ScanPath fastest_scan_path() {
    // A local static is set up on the first call, also when several threads make it at once, so
    // the processor is asked once and later calls just read the answer.
    static const ScanPath fastest = widest_path();
    return fastest;
}

// Relies on ScanPath running from plainest to widest: usable takes the smaller value, so a path
// comes back unchanged unless it lies above the fastest one.
bool scan_path_available(ScanPath path) { return usable(path) == path; }

const char* scan_path_name(ScanPath path) {
    switch (path) {
    case ScanPath::sse2: return "SSE2";
    case ScanPath::avx2: return "AVX2";
    default: return "portable";
    }
}

// Each scan goes the path asked for, or the widest one below it that is there.
LineBreaker first_line_breaker(std::string_view bytes, [[maybe_unused]] bool count, ScanPath path) {
    switch (usable(path)) {
#ifdef ZASK_WIDE_SCANS
    case ScanPath::avx2: return count ? avx2::breaker_scan<true>(bytes) : avx2::breaker_scan<false>(bytes);
#endif
#ifdef __SSE2__
    case ScanPath::sse2: return count ? sse2::breaker_scan<true>(bytes) : sse2::breaker_scan<false>(bytes);
#endif
    default: return portable::first_line_breaker(bytes);
    }
}

std::size_t count_crs(std::string_view bytes, ScanPath path) {
    switch (usable(path)) {
#ifdef ZASK_WIDE_SCANS
    case ScanPath::avx2: return avx2::count_crs(bytes);
#endif
#ifdef __SSE2__
    case ScanPath::sse2: return sse2::count_crs(bytes);
#endif
    default: return portable::count_crs(bytes);
    }
}

std::size_t find_either(std::string_view bytes, char a, char b, std::size_t from, ScanPath path) {
    switch (usable(path)) {
#ifdef ZASK_WIDE_SCANS
    case ScanPath::avx2: return avx2::find_either(bytes, a, b, from);
#endif
#ifdef __SSE2__
    case ScanPath::sse2: return sse2::find_either(bytes, a, b, from);
#endif
    default: return portable::find_either(bytes, a, b, from);
    }
}

std::size_t find_line_stop(std::string_view bytes, ScanPath path) {
    switch (usable(path)) {
#ifdef ZASK_WIDE_SCANS
    case ScanPath::avx2: return avx2::find_line_stop(bytes);
#endif
#ifdef __SSE2__
    case ScanPath::sse2: return sse2::find_line_stop(bytes);
#endif
    default: return portable::find_line_stop(bytes);
    }
}

// n must be at least 1, as 0 would wrap at --n. For "ab CR cd CR LF", 7 bytes long, n = 1 gives 3,
// n = 2 gives 7 and n = 3 gives 8.
std::size_t after_nth_line_end(std::string_view bytes, std::size_t n, ScanPath path) {
    // Counted a stretch at a time; the stretch that holds the CR is gone through CR by CR.
    constexpr std::size_t kStretch = 512;
    std::size_t at = 0;
    for (;;) {
        const std::size_t size = std::min(kStretch, bytes.size() - at);
        // One past the size means too few CRs; the size itself is a real answer, when the line end
        // closes the buffer.
        if (size == 0) return bytes.size() + 1;
        const std::size_t here = count_crs(bytes.substr(at, size), path);
        // `n` is from here on counted from `at`: with n = 5 and 3 CRs in the first 512 bytes, the
        // search goes on for the 2nd CR from 512.
        if (here < n) {
            n -= here;
            at += size;
            continue;
        }
        for (;;) {
            // memchr cannot come back empty, since the count has shown at least n CRs from `at`
            // on; without that the subtraction below would have no valid pointer.
            const auto* cr = static_cast<const char*>(std::memchr(bytes.data() + at, kCr, bytes.size() - at));
            at = static_cast<std::size_t>(cr - bytes.data()) + 1;
            // The LF is looked for in the whole buffer, not the stretch, so a CR on the last byte
            // of a stretch still takes its LF along.
            if (--n == 0) return at < bytes.size() && bytes[at] == kLf ? at + 1 : at;
        }
    }
}

}  // namespace console
