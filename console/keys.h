// Turns the bytes a terminal sends into PC keys. Pure: it never reads a clock itself; the
// caller tells it how much time went by, so a lone Escape can be told from the start of a
// sequence without anything sleeping.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "console/backend.h"

namespace console {

class KeyDecoder {
public:
    // Typed characters arrive as their bytes in the code page.
    explicit KeyDecoder(const CodePage& page = CodePage::pc()) : code_page_(&page) {}

    // A terminal sends a whole sequence in one burst; a person never types that fast.
    static constexpr std::int64_t kEscapeTimeoutMs = 50;

    // Bytes that arrived now.
    void feed(std::string_view bytes);
    // Lets time go by; an unfinished sequence older than the timeout is settled.
    void elapse(std::int64_t ms);
    std::int64_t now() const { return now_; }

    // The next decoded key, if any.
    std::optional<Key> next();
    bool has_key() const { return !keys_.empty(); }
    // Bytes wait for more (an Escape or an unfinished sequence).
    bool waiting() const { return !pending_.empty(); }
    // Milliseconds until the waiting bytes are settled (0 when nothing waits).
    std::int64_t ms_until_settled() const;

private:
    enum class Parse { done, need_more };
    void decode(bool settle);
    void decode_plain(unsigned char byte);
    Parse decode_escape(std::string_view rest, std::size_t& used, bool settle);
    Parse decode_csi(std::string_view rest, std::size_t& used, bool settle);
    Parse decode_ss3(std::string_view rest, std::size_t& used, bool settle);
    Parse unfinished(std::string_view rest, std::size_t& used, bool settle);
    Parse decode_utf8(std::string_view rest, std::size_t& used, bool settle);
    void push(std::string code) { keys_.push_back(Key{std::move(code), false}); }

    const CodePage* code_page_;
    std::string pending_;
    std::deque<Key> keys_;
    std::int64_t now_ = 0;
    std::int64_t last_byte_ = 0;
};

}  // namespace console
