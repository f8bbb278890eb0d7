// The key decoder over any bytes and any time steps.
//
// Input: a list of steps. A byte with bit 7 set lets its low seven bits in milliseconds go
// by; any other byte feeds the next (its low five bits + 1) bytes, and with bit 6 set also
// tries a lone Escape once the decoder has nothing waiting. Whatever comes:
//  - every key is one byte other than NUL, or NUL and a scan code of the PC key table
//    (arrows, Home, End, Page Up/Down, Insert, Delete, F1-F12, Shift+Tab, and the code of a
//    whole sequence that names none of them); a key that has no code page 437 byte comes
//    as "?" marked unmappable;
//  - no more keys come out than bytes went in, and nothing is still waiting once 50 ms
//    have gone by since the last bytes (ms_until_settled never says more than 50);
//  - what waits is never longer than a key sequence can be: bytes wait only when an ESC is
//    among the last 32 bytes fed or a UTF-8 lead byte among the last 3;
//  - a printable ASCII byte fed on its own, with nothing waiting, is that key;
//  - a lone ESC, with nothing waiting, followed by 50 ms or more of silence is Escape and
//    nothing else.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/keys.h"
#include "fuzz/fuzz_support.h"

namespace {

using console::KeyDecoder;
using fuzz::expect;
using fuzz::shown;

// No key sequence is longer; a longer run is not a key.
constexpr std::size_t kLongestSequence = 32;
constexpr std::string_view kScanCodes = "HPMKGOIQRS;<=>?@ABCD\x0F\x85\x86\xFF";

bool is_pc_key(const console::Key& key) {
    if (key.unmappable) return key.code == "?";
    if (key.code.size() == 1) return key.code[0] != '\0';
    return key.code.size() == 2 && key.code[0] == '\0' && kScanCodes.find(key.code[1]) != std::string_view::npos;
}

struct Run {
    KeyDecoder decoder;
    std::string trail;  // what happened, for the report
    std::size_t fed = 0;
    std::size_t keys = 0;
    std::int64_t last_feed = 0;
    std::string recent;  // the last bytes fed

    std::string report(const std::string& what) const { return what + "\n  steps (the last of them) " + trail; }
    void note(const std::string& step) {
        trail += step;
        if (trail.size() > 4000) trail.erase(0, trail.size() - 2000);
    }

    // Takes the keys that are ready, checking each.
    std::string drain() {
        std::string codes;
        while (auto key = decoder.next()) {
            ++keys;
            expect(is_pc_key(*key), [&] { return report("a key that is no PC key: " + shown(key->code)); });
            codes += key->code;
            note("=>" + shown(key->code) + " ");
        }
        expect(keys <= fed, [&] { return report("more keys than bytes"); });
        return codes;
    }
    void feed(std::string_view bytes) {
        note("feed " + shown(bytes) + " ");
        decoder.feed(bytes);
        fed += bytes.size();
        last_feed = decoder.now();
        recent.append(bytes);
        if (recent.size() > 256) recent.erase(0, recent.size() - 64);
        expect(!decoder.waiting() || may_wait(), [&] { return report("bytes wait that are no start of a key"); });
    }
    bool may_wait() const {
        const std::string_view last(recent);
        const std::string_view sequence =
            last.substr(last.size() > kLongestSequence ? last.size() - kLongestSequence : 0);
        if (sequence.find('\x1b') != std::string_view::npos) return true;
        const std::string_view utf8 = last.substr(last.size() > 3 ? last.size() - 3 : 0);
        for (const char c : utf8)
            if (static_cast<unsigned char>(c) >= 0xC2) return true;
        return false;
    }
    void elapse(std::int64_t ms) {
        note("wait " + std::to_string(ms) + " ");
        decoder.elapse(ms);
        expect(decoder.ms_until_settled() <= KeyDecoder::kEscapeTimeoutMs &&
                   (decoder.waiting() || decoder.ms_until_settled() == 0),
               [&] { return report("ms_until_settled says " + std::to_string(decoder.ms_until_settled())); });
        expect(decoder.now() - last_feed < KeyDecoder::kEscapeTimeoutMs || !decoder.waiting(),
               [&] { return report("bytes still wait after the timeout"); });
    }
    void lone_escape(std::int64_t first_wait) {
        drain();
        feed("\x1b");
        expect(!decoder.has_key() && decoder.waiting(), [&] { return report("a lone ESC did not wait for more"); });
        elapse(first_wait);
        const std::string early = drain();
        elapse(KeyDecoder::kEscapeTimeoutMs - first_wait);
        const std::string codes = early + drain();
        expect(codes == "\x1b" && !decoder.waiting(),
               [&] { return report("a lone ESC and silence gave " + shown(codes)); });
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Run run;
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t step = data[i++];
        if ((step & 0x80) != 0) {
            run.elapse(step & 0x7F);
            run.drain();
            continue;
        }
        const std::size_t count = std::min<std::size_t>((step & 0x1F) + 1u, size - i);
        const std::string_view bytes(reinterpret_cast<const char*>(data) + i, count);
        i += count;
        if (bytes.empty()) break;
        const bool idle = !run.decoder.waiting() && !run.decoder.has_key();
        run.feed(bytes);
        const std::string codes = run.drain();
        const auto c = static_cast<unsigned char>(bytes[0]);
        if (idle && bytes.size() == 1 && c >= 0x20 && c < 0x7F)
            expect(codes == std::string(bytes), [&] { return run.report("a printable byte gave " + shown(codes)); });
        if ((step & 0x40) != 0 && !run.decoder.waiting()) run.lone_escape(step & 0x1F);
    }
    run.elapse(KeyDecoder::kEscapeTimeoutMs);
    run.drain();
    run.lone_escape(0);
    return 0;
}
