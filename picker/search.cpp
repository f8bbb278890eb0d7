#include "picker/search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
// The AVX2 path is built into every x86 build and taken only where the processor has it
// (console::fastest_scan_path): its functions carry the instructions as an attribute, and
// nothing else here does.
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define ZASK_WIDE_SEARCH 1
#include <immintrin.h>
#define ZASK_AVX2 __attribute__((target("avx2")))
#define ZASK_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline
#endif

namespace picker {

namespace {

using Lower = std::array<unsigned char, 256>;

unsigned char lowered(const Lower& lower, char c) { return lower[static_cast<unsigned char>(c)]; }

// The bytes of a line that a byte of the text (in lower case) stands for: itself and its
// capital. Where the two differ in one bit that the small letter has (a-z, and most pairs
// of the code pages), setting that bit in the line's bytes finds both with one compare;
// for the other pairs ("p" and "P" of 866) both are compared.
struct WantedForm {
    char value;
    char fold;   // the bit, or 0
    char other;  // the capital, or the byte itself when it has none
    bool pair;   // the capital is not one bit away
};

WantedForm form_of(char wanted, const console::CodePage& page) {
    const auto small = static_cast<unsigned char>(wanted);
    const unsigned char capital = page.capital(small);
    const auto bit = static_cast<unsigned char>(small ^ capital);
    const auto other = static_cast<char>(capital);
    if (bit == 0) return {wanted, 0, other, false};
    if ((bit & (bit - 1)) == 0 && (small & bit) != 0) return {wanted, static_cast<char>(bit), other, false};
    return {wanted, 0, other, true};
}

#ifdef __SSE2__
// Sixteen bytes at a time: which of them are, in lower case, the wanted byte (and some
// that are not, where the text is checked in full anyway).
template <bool kPairs>
class WantedByte {
public:
    explicit WantedByte(const WantedForm& form)
        : value_(_mm_set1_epi8(form.value)), fold_(_mm_set1_epi8(form.fold)), other_(_mm_set1_epi8(form.other)) {}
    __m128i in(__m128i bytes) const {
        if constexpr (kPairs)
            return _mm_or_si128(_mm_cmpeq_epi8(bytes, value_), _mm_cmpeq_epi8(bytes, other_));
        else
            return _mm_cmpeq_epi8(_mm_or_si128(bytes, fold_), value_);
    }

private:
    __m128i value_;
    __m128i fold_;
    __m128i other_;
};

// The places of the line where the text's first two bytes fit, sixteen at a time, each
// looked at closer by found_at: whether the text stands at one of them.
template <bool kPairs, class FoundAt>
bool sse2_contains(std::string_view line, const WantedForm& one, const WantedForm& two, std::size_t starts,
                   FoundAt&& found_at) {
    const WantedByte<kPairs> first(one);
    const WantedByte<kPairs> second(two);
    std::size_t at = 0;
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

}  // namespace

bool contains_lowered(std::string_view line, std::string_view wanted, const console::CodePage& page) {
    const std::size_t size = wanted.size();
    if (line.empty() || line.size() < size) return false;
    if (size == 0) return true;
    const Lower& lower = page.lower_table();
    const auto found_at = [&](std::size_t at) {
        for (std::size_t k = 0; k < size; ++k)
            if (lowered(lower, line[at + k]) != static_cast<unsigned char>(wanted[k])) return false;
        return true;
    };
    const std::size_t starts = line.size() - size + 1;  // places where the text can begin
#ifdef __SSE2__
    // Every line of a list comes through here: only the places where the first two bytes
    // fit are looked at closer, and those are few even for a common letter.
    if (size >= 2 && line.size() >= 17) {
        const WantedForm first = form_of(wanted[0], page);
        const WantedForm second = form_of(wanted[1], page);
        return first.pair || second.pair ? sse2_contains<true>(line, first, second, starts, found_at)
                                         : sse2_contains<false>(line, first, second, starts, found_at);
    }
#endif
    const auto first = static_cast<unsigned char>(wanted[0]);
    for (std::size_t at = 0; at < starts; ++at)
        if (lowered(lower, line[at]) == first && found_at(at)) return true;
    return false;
}

void PieceSearch::restart() {
    tail_.clear();
    found_ = false;
}

void PieceSearch::add(std::string_view piece) {
    if (found_ || piece.empty()) return;
    if (wanted_.empty()) {
        found_ = true;
        return;
    }
    // A text that begins in the bytes before this piece ends within its first bytes.
    const std::size_t keep = wanted_.size() - 1;
    if (!tail_.empty()) {
        joint_.assign(tail_);
        joint_.append(piece.substr(0, std::min(keep, piece.size())));
        if (contains_lowered(joint_, wanted_, *page_)) {
            found_ = true;
            return;
        }
    }
    if (contains_lowered(piece, wanted_, *page_)) {
        found_ = true;
        return;
    }
    if (piece.size() >= keep) {
        tail_.assign(piece.substr(piece.size() - keep));
    } else {
        tail_.append(piece);
        if (tail_.size() > keep) tail_.erase(0, tail_.size() - keep);
    }
}

namespace {

// How often a byte stands in the lines of a list, roughly, A-Z counted with a-z: letters as
// in English text, the blank most of all, some punctuation and digits, a code page's own
// letters as a letter of middling use; every other byte hardly ever.
int commonness(unsigned char byte, const console::CodePage& page) {
    static constexpr int kLetters[26] = {82, 15, 28, 43, 127, 22, 20, 61, 70, 2,  8, 40, 24,
                                         67, 75, 19, 1,  60,  63, 91, 28, 10, 24, 2, 20, 1};
    if (byte >= 'a' && byte <= 'z') return kLetters[byte - 'a'];
    if (byte >= 'A' && byte <= 'Z') return kLetters[byte - 'A'];
    switch (byte) {
    case ' ': return 180;
    case '.': return 10;
    case ',': return 8;
    case '\'': return 3;
    case '-':
    case '!':
    case '?':
    case '"': return 2;
    default: break;
    }
    if (byte >= '0' && byte <= '9') return 2;
    return byte >= 0x80 && (page.lowered(byte) != byte || page.capital(byte) != byte) ? 20 : 0;
}

bool breaks_lines(char c) { return c == '\r' || c == '\n' || c == '\0' || c == '\x1A'; }

// A byte of the text in a line: a letter as itself or in capitals, anything else as itself.
bool same(const Lower& lower, char in_line, char wanted) {
    return lowered(lower, in_line) == static_cast<unsigned char>(wanted);
}

}  // namespace

SearchText::SearchText(std::string_view wanted, console::ScanPath path)
    : SearchText(wanted, console::CodePage::pc(), path) {}

SearchText::SearchText(std::string_view wanted, const console::CodePage& page, console::ScanPath path)
    : text_(wanted), page_(&page), path_(path) {
    across_lines_ = !text_.empty() && std::none_of(text_.begin(), text_.end(), breaks_lines);
    const auto rarer = [&](std::size_t a, std::size_t b) {
        return commonness(static_cast<unsigned char>(text_[a]), page) <
               commonness(static_cast<unsigned char>(text_[b]), page);
    };
    for (std::size_t at = 1; at < text_.size(); ++at)
        if (rarer(at, first_at_)) first_at_ = at;
    second_at_ = first_at_;
    for (std::size_t at = 0; at < text_.size(); ++at)
        if (at != first_at_ && (second_at_ == first_at_ || rarer(at, second_at_))) second_at_ = at;
}

namespace {

bool fits_at(const Lower& lower, std::string_view bytes, std::size_t at, std::string_view text) {
    for (std::size_t k = 0; k < text.size(); ++k)
        if (!same(lower, bytes[at + k], text[k])) return false;
    return true;
}

// How many bits are set, and where the highest one stands, without instructions that not
// every processor has.
template <class Mask>
int ones(Mask bits) {
    constexpr Mask kAll = static_cast<Mask>(~Mask{0});
    bits -= (bits >> 1) & (kAll / 3);
    bits = (bits & (kAll / 15 * 3)) + ((bits >> 2) & (kAll / 15 * 3));
    bits = (bits + (bits >> 4)) & (kAll / 255 * 15);
    return static_cast<int>(static_cast<Mask>(bits * (kAll / 255)) >> (sizeof(Mask) * 8 - 8));
}

template <class Mask>
int lowest(Mask bits) {
    return std::countr_zero(bits);
}
template <class Mask>
int highest(Mask bits) {
    return static_cast<int>(std::bit_width(bits)) - 1;
}

// The look through lines of matching_lines, shared by its paths. A wide path hands it the
// bytes a round at a time (bit k of a round's masks for the byte k places on), or counts the
// CRs of a quiet round (where the text cannot begin) itself; the rest goes a byte at a time.
class LineWalk {
public:
    LineWalk(std::string_view lines, std::string_view text, const Lower& lower, SearchText::LineScan& scan,
             SearchText::LineHit* hits, std::size_t room)
        : lines_(lines),
          text_(text),
          lower_(lower),
          scan_(scan),
          hits_(hits),
          room_(room),
          index_(scan.index),
          begin_(scan.at) {}

    std::size_t found() const { return found_; }
    // The line being looked at holds the text already: every round must be taken place by place.
    bool marked() const { return marked_; }

    // A quiet round with `crs` CRs in it (or, when it comes to that, several).
    void quiet(long crs) {
        index_ += crs;
        quiet_ = true;
    }

    // A round from `at` with CRs and places where the text's rare bytes stand as in the
    // text; true when the batch is full, and the scan then stands after the last line found.
    template <class Mask>
    bool round(std::size_t at, Mask crs, Mask places) {
        constexpr int kLast = sizeof(Mask) * 8 - 1;
        after_quiet(at);
        for (;;) {
            if (marked_) {
                if (crs == 0) return false;
                const int end = lowest(crs);
                crs &= crs - 1;
                // The places up to the line end belong to the line already marked.
                places &= end == kLast ? Mask{0} : static_cast<Mask>(~Mask{0} << (end + 1));
                ++index_;
                begin_ = line_after(at + static_cast<std::size_t>(end));
                marked_ = false;
                continue;
            }
            if (places == 0) {
                if (crs != 0) {
                    index_ += ones(crs);
                    begin_ = line_after(at + static_cast<std::size_t>(highest(crs)));
                }
                return false;
            }
            const int place = lowest(places);
            places &= places - 1;
            if (const Mask before = crs & static_cast<Mask>((Mask{1} << place) - 1)) {
                index_ += ones(before);
                begin_ = line_after(at + static_cast<std::size_t>(highest(before)));
                crs &= ~before;
            }
            if (fits_at(lower_, lines_, at + static_cast<std::size_t>(place), text_) &&
                mark(at + static_cast<std::size_t>(place)))
                return true;
        }
    }

    // The rest of the lines from `at` on, a byte at a time; returns how many were found.
    std::size_t finish(std::size_t at) {
        after_quiet(at);
        const std::size_t size = lines_.size();
        for (; at < size; ++at) {
            if (lines_[at] == '\r') {
                ++index_;
                begin_ = line_after(at);
                marked_ = false;
            } else if (!marked_ && at + text_.size() <= size && fits_at(lower_, lines_, at, text_) && mark(at)) {
                return found_;
            }
        }
        scan_.at = size;
        scan_.index = index_;
        scan_.done = true;
        return found_;
    }

private:
    std::size_t line_after(std::size_t cr) const {
        return cr + 1 < lines_.size() && lines_[cr + 1] == '\n' ? cr + 2 : cr + 1;
    }

    // After quiet rounds the line goes on from the last CR before `at`, if any came since.
    void after_quiet(std::size_t at) {
        if (!quiet_) return;
        const std::size_t cr_at = lines_.substr(begin_, at - begin_).rfind('\r');
        if (cr_at != std::string_view::npos) begin_ = line_after(begin_ + cr_at);
        quiet_ = false;
    }

    // A line with the text; with the batch full, the scan stops at the end of that line.
    bool mark(std::size_t place) {
        hits_[found_++] = {index_, begin_};
        marked_ = true;
        if (found_ < room_) return false;
        const auto* cr = static_cast<const char*>(std::memchr(lines_.data() + place, '\r', lines_.size() - place));
        scan_.at = line_after(static_cast<std::size_t>(cr - lines_.data()));
        scan_.index = index_ + 1;
        scan_.done = scan_.at >= lines_.size();
        return true;
    }

    std::string_view lines_;
    std::string_view text_;
    const Lower& lower_;
    SearchText::LineScan& scan_;
    SearchText::LineHit* hits_;
    std::size_t room_;
    std::size_t found_ = 0;
    long index_;           // the number of the line being looked at
    std::size_t begin_;    // where it begins
    bool marked_ = false;  // it holds the text
    bool quiet_ = false;   // begin_ is that of a line before quiet rounds
};

// The text's two rarest bytes and where they stand in it, for the paths many bytes at a
// time: the text may begin at a place where both stand that many places on.
struct RareBytes {
    WantedForm first;
    std::size_t first_at;
    WantedForm second;
    std::size_t second_at;
    bool pairs() const { return first.pair || second.pair; }
};

#ifdef __SSE2__
long lane_sum(__m128i counted) {
    const __m128i sums = _mm_sad_epu8(counted, _mm_setzero_si128());
    return _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums));
}

// Thirty-two places a round.
template <bool kPairs>
std::size_t sse2_lines(LineWalk& walk, std::string_view lines, const RareBytes& rare, std::size_t length,
                       std::size_t at) {
    const char* data = lines.data();
    const std::size_t size = lines.size();
    if (size < 31 + length) return walk.finish(at);
    const std::size_t last = size - 31 - length;  // where the last round may begin
    const WantedByte<kPairs> first(rare.first);
    const WantedByte<kPairs> second(rare.second);
    const char* one = data + rare.first_at;
    const char* two = data + rare.second_at;
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i zero = _mm_setzero_si128();
    const auto load = [](const char* from) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)); };
    const auto mask_of = [](__m128i low, __m128i high) {
        return static_cast<std::uint32_t>(_mm_movemask_epi8(low)) | static_cast<std::uint32_t>(_mm_movemask_epi8(high))
                                                                        << 16;
    };
    __m128i places_low;
    __m128i places_high;
    __m128i crs_low;
    __m128i crs_high;
    const auto look = [&] {
        places_low = _mm_and_si128(first.in(load(one + at)), second.in(load(two + at)));
        places_high = _mm_and_si128(first.in(load(one + at + 16)), second.in(load(two + at + 16)));
        crs_low = _mm_cmpeq_epi8(load(data + at), cr);
        crs_high = _mm_cmpeq_epi8(load(data + at + 16), cr);
        return _mm_movemask_epi8(_mm_or_si128(places_low, places_high)) != 0;
    };
    while (at <= last) {
        if (!look() && !walk.marked()) {
            // Quiet rounds one after another: only their CRs are counted, in the lanes.
            __m128i counted = zero;
            int rounds = 0;
            long crs = 0;
            do {
                counted = _mm_sub_epi8(_mm_sub_epi8(counted, crs_low), crs_high);
                if (++rounds == 127) {
                    crs += lane_sum(counted);
                    counted = zero;
                    rounds = 0;
                }
                at += 32;
            } while (at <= last && !look());
            walk.quiet(crs + lane_sum(counted));
            if (at > last) break;
        }
        if (walk.round(at, mask_of(crs_low, crs_high), mask_of(places_low, places_high))) return walk.found();
        at += 32;
    }
    return walk.finish(at);
}
#endif

#ifdef ZASK_WIDE_SEARCH
// Sixty-four places a round, in two vectors of thirty-two. No lambdas here: they would not
// carry the instructions. No vector lives across a call either (on some systems a vector
// spilled to the stack would not be aligned): the quiet rounds are gone through in a
// function of their own, which hands back the masks of the next round.
ZASK_AVX2_INLINE __m256i avx2_load(const char* from) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
}

// Which bytes are, in lower case, the wanted byte (and some that are not): see WantedByte.
template <bool kPairs>
ZASK_AVX2_INLINE __m256i avx2_in(const char* from, __m256i wanted, __m256i fold, __m256i other) {
    const __m256i bytes = avx2_load(from);
    if constexpr (kPairs)
        return _mm256_or_si256(_mm256_cmpeq_epi8(bytes, wanted), _mm256_cmpeq_epi8(bytes, other));
    else
        return _mm256_cmpeq_epi8(_mm256_or_si256(bytes, fold), wanted);
}

ZASK_AVX2_INLINE long avx2_lane_sum(__m256i counted) {
    const __m256i sums = _mm256_sad_epu8(counted, _mm256_setzero_si256());
    const __m128i halves = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    return _mm_cvtsi128_si32(halves) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(halves, halves));
}

ZASK_AVX2_INLINE std::uint64_t avx2_mask(__m256i low, __m256i high) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
           std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32;
}

// The rounds from `at` (at most `last`) that the walk takes place by place: from the first
// one where the text may begin (or, for a line marked already, the one at `at`) the rounds
// one after another, up to kRounds of them, or up to one where the text cannot begin that
// ends a line (no line is then marked). Also the CRs of the quiet rounds before them.
struct Rounds {
    static constexpr int kRounds = 8;
    std::size_t at;  // where the first one begins, or the end
    int count;
    std::uint64_t crs[kRounds];
    std::uint64_t places[kRounds];
    long quiet_crs;
    bool quiet;
};

template <bool kPairs>
ZASK_AVX2 void avx2_rounds(const char* data, const RareBytes& rare, std::size_t at, std::size_t last, bool marked,
                           Rounds& out) {
    const __m256i first = _mm256_set1_epi8(rare.first.value);
    const __m256i first_fold = _mm256_set1_epi8(rare.first.fold);
    const __m256i first_other = _mm256_set1_epi8(rare.first.other);
    // For a text of one byte, the second byte is the first one again.
    const __m256i second = _mm256_set1_epi8(rare.second.value);
    const __m256i second_fold = _mm256_set1_epi8(rare.second.fold);
    const __m256i second_other = _mm256_set1_epi8(rare.second.other);
    const __m256i cr = _mm256_set1_epi8('\r');
    const char* one = data + rare.first_at;
    const char* two = data + rare.second_at;
    __m256i counted = _mm256_setzero_si256();  // up to 254 a lane
    int rounds = 0;
    out.count = 0;
    out.quiet_crs = 0;
    out.quiet = false;
    for (; at <= last; at += 64) {
        const __m256i places_low = _mm256_and_si256(avx2_in<kPairs>(one + at, first, first_fold, first_other),
                                                    avx2_in<kPairs>(two + at, second, second_fold, second_other));
        const __m256i places_high = _mm256_and_si256(avx2_in<kPairs>(one + at + 32, first, first_fold, first_other),
                                                     avx2_in<kPairs>(two + at + 32, second, second_fold, second_other));
        const __m256i crs_low = _mm256_cmpeq_epi8(avx2_load(data + at), cr);
        const __m256i crs_high = _mm256_cmpeq_epi8(avx2_load(data + at + 32), cr);
        const __m256i places = _mm256_or_si256(places_low, places_high);
        const bool quiet = _mm256_testz_si256(places, places) != 0;
        if (out.count > 0 || marked || !quiet) {
            if (out.count == 0) out.at = at;
            out.crs[out.count] = avx2_mask(crs_low, crs_high);
            out.places[out.count] = avx2_mask(places_low, places_high);
            if (++out.count == Rounds::kRounds || (quiet && out.crs[out.count - 1] != 0)) break;
            continue;
        }
        counted = _mm256_sub_epi8(_mm256_sub_epi8(counted, crs_low), crs_high);
        out.quiet = true;
        if (++rounds == 127) {
            out.quiet_crs += avx2_lane_sum(counted);
            counted = _mm256_setzero_si256();
            rounds = 0;
        }
    }
    if (out.count == 0) out.at = at;
    out.quiet_crs += avx2_lane_sum(counted);
}

template <bool kPairs>
std::size_t avx2_lines(LineWalk& walk, std::string_view lines, const RareBytes& rare, std::size_t length,
                       std::size_t at) {
    const std::size_t size = lines.size();
    if (size < 63 + length) return walk.finish(at);
    const std::size_t last = size - 63 - length;  // where the last round may begin
    Rounds rounds;
    while (at <= last) {
        avx2_rounds<kPairs>(lines.data(), rare, at, last, walk.marked(), rounds);
        at = rounds.at;
        if (rounds.quiet) walk.quiet(rounds.quiet_crs);
        for (int k = 0; k < rounds.count; ++k, at += 64)
            if (walk.round(at, rounds.crs[k], rounds.places[k])) return walk.found();
    }
    return walk.finish(at);
}

#endif

}  // namespace

// One look at every byte: where the text's two rare bytes stand and where the CRs stand,
// a round of places at a time. A round where neither byte stands (most of a list, for most
// texts) only has its CRs counted; elsewhere the places are taken in order: a place where
// the text stands marks its line, and the next CR ends that line.
std::size_t SearchText::matching_lines(std::string_view lines, LineScan& scan, LineHit* hits, std::size_t room) const {
    LineWalk walk(lines, text_, page_->lower_table(), scan, hits, room);
    [[maybe_unused]] const RareBytes rare{form_of(text_[first_at_], *page_), first_at_,
                                          form_of(text_[second_at_], *page_), second_at_};
    switch (std::min(path_, console::fastest_scan_path())) {
#ifdef ZASK_WIDE_SEARCH
    case console::ScanPath::avx2:
        return rare.pairs() ? avx2_lines<true>(walk, lines, rare, text_.size(), scan.at)
                            : avx2_lines<false>(walk, lines, rare, text_.size(), scan.at);
#endif
#ifdef __SSE2__
    case console::ScanPath::sse2:
        return rare.pairs() ? sse2_lines<true>(walk, lines, rare, text_.size(), scan.at)
                            : sse2_lines<false>(walk, lines, rare, text_.size(), scan.at);
#endif
    default: return walk.finish(scan.at);
    }
}

}  // namespace picker
