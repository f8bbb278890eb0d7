/*
 * Generates the files the bench measures on, from fixed word tables and a generator with a fixed
 * seed for each kind of file. The random lines come from sentence(), which can plant a given word,
 * and reach the disk through Output, which buffers and counts bytes. write_list records what it
 * plants as it goes, so its caller knows the matches without searching. write_long_message needs a
 * finished file from write_message: it cuts the text at the ending both share, kMessageEnd.
 */
#include "bench/data.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace bench {

namespace {

// splitmix64: the same files on every machine and every run.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1; n must not be 0.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
    bool one_in(std::size_t n) { return below(n) == 0; }

private:
    std::uint64_t state_;
};

// No word here may contain sysop, quokka, wombat or zyzzyx, or lines would match that write_list
// does not count. A word listed twice, as "never" is, comes up twice as often.
constexpr std::string_view kWords[] = {
    "the", "a", "my", "your", "is", "not", "of", "to", "and", "in", "it", "on", "for", "with", "never",
    "always", "only", "just", "again", "really", "computer", "modem", "keyboard", "mouse", "disk", "floppy",
    "drive", "printer", "screen", "cat", "dog", "coffee", "tea", "beer", "pizza", "manual", "program", "bug",
    "feature", "reboot", "backup", "tagline", "message", "echo", "node", "point", "board", "mail", "reply",
    "quote", "editor", "file", "byte", "bit", "memory", "chip", "cable", "phone", "line", "night", "morning",
    "Monday", "Friday", "weekend", "life", "time", "money", "work", "boss", "wife", "husband", "kids",
    "brain", "head", "mind", "idea", "thought", "answer", "question", "problem", "solution", "reason",
    "truth", "lie", "joke", "laugh", "smile", "read", "write", "type", "call", "dial", "hang", "crash",
    "fix", "break", "lose", "find", "eat", "drink", "sleep", "think", "know", "forget", "remember", "want",
    "need", "love", "hate", "try", "fail", "win", "run", "walk", "fly", "fall", "go", "come", "stay",
    "leave", "wait", "stop", "start", "old", "new", "big", "small", "fast", "slow", "good", "bad", "best",
    "worst", "last", "first", "second", "other", "every", "no", "some", "all", "more", "less", "too",
    "very", "quite", "almost", "never", "why", "how", "what", "when", "where", "who", "because", "but",
    "if", "or", "so", "then", "than", "now", "here",
};

// Words with code page 437 letters and signs: caf\x82 is cafe with an acute accent.
constexpr std::array<std::string_view, 12> kHighWords = {
    "caf\x82",  "na\x8Bve",  "Z\x81rich", "se\xA4or",      "r\x82sum\x82", "\x9C" "5",
    "20\xF8",   "fa\x87" "ade", "M\x94" "bius", "\xA8Qu\x82?", "\xABpint",     "\xE1" "eta",
};

constexpr std::array<std::string_view, 5> kSearchForms = {"sysop", "Sysop", "SYSOP", "SysOp", "sYsOp"};
constexpr std::array<std::string_view, 3> kScarceForms = {"quokka", "Quokka", "QUOKKA"};
constexpr std::array<char, 6> kEnds = {'.', '.', '.', '!', '?', '.'};

// Words until the line would pass `target` bytes, capitalised and with a full stop.
// `special`, when given, takes the place of one of the words.
std::string sentence(Random& random, std::size_t target, std::string_view special, bool high) {
    std::string line;
    // One of the first three slots, so that short lines get the word too. 99 means none: a line of
    // 79 bytes never has that many words.
    const std::size_t special_at = special.empty() ? 99 : random.below(3);
    const std::size_t high_at = high ? random.below(4) : 99;
    for (std::size_t slot = 0;; ++slot) {
        std::string_view word = kWords[random.below(std::size(kWords))];
        if (slot == high_at) word = kHighWords[random.below(kHighWords.size())];
        if (slot == special_at) word = special;
        // The length with a space, this word and the end mark. With 25 bytes so far, "coffee"
        // makes 25 + 1 + 6 + 1 = 33, so a target of 30 ends the line before it.
        const std::size_t size = line.size() + (line.empty() ? 0 : 1) + word.size() + 1;
        const bool placed = slot > special_at || special.empty();
        // The target cannot end the line before the special word is in, nor while the line is
        // empty.
        if (size > target && placed && !line.empty()) break;
        if (!line.empty()) line += ' ';
        line += word;
    }
    if (line[0] >= 'a' && line[0] <= 'z') line[0] = static_cast<char>(line[0] - 32);
    while (line.size() < 19) line += " too";
    // The padding has brought the line to 19 bytes or more, so with this mark it has at least 20.
    line += kEnds[random.below(kEnds.size())];
    if (line.size() > 79) line.resize(79);
    return line;
}

constexpr std::string_view kMessageEnd = "Cheers,\rAnn\r\r--- timEd 1.10+\r * Origin: The Bench Board, on all night (3:633/267)\r";

class Output {
public:
    explicit Output(const std::string& name) : out_(name, std::ios::binary) {
        if (!out_) throw std::runtime_error("cannot write " + name);
        buffer_.reserve(kChunk + 256);
    }
    // Writes the last, partly filled chunk; out_ then closes itself, so the file is complete only
    // once its Output is gone.
    ~Output() { flush(); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void put(std::string_view bytes) {
        buffer_ += bytes;
        // Bytes still waiting in the buffer count too, so written() does not lag behind put().
        written_ += static_cast<long>(bytes.size());
        if (buffer_.size() >= kChunk) flush();
    }
    long written() const { return written_; }

private:
    static constexpr std::size_t kChunk = 1 << 20;
    void flush() {
        out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        buffer_.clear();
    }

    std::ofstream out_;
    std::string buffer_;
    long written_ = 0;
};

}  // namespace

ListFacts write_list(const std::string& name, long lines) {
    Output out(name);
    Random random(1995);
    ListFacts facts;
    facts.lines = lines;
    std::string line;
    for (long number = 1; number <= lines; ++number) {
        const bool rare = number == kRareLine;
        // The kinds exclude each other, so a line holds at most one planted word. A list shorter
        // than kRareLine has no rare line.
        const bool search = !rare && random.one_in(100);
        const bool scarce = !rare && !search && random.one_in(10000);
        const bool high = random.one_in(12);
        if (!rare && !search && !scarce && random.one_in(1500)) {
            line.clear();
            ++facts.empty_lines;
        } else {
            const std::string_view special = rare     ? std::string_view("Wombat")
                                             : search ? kSearchForms[random.below(kSearchForms.size())]
                                             : scarce ? kScarceForms[random.below(kScarceForms.size())]
                                                      : "";
            if (scarce) ++facts.scarce;
            line = sentence(random, 20 + random.below(60), special, high);
            if (search) facts.matching.push_back(number);
            // Counted from the finished bytes, not from `high`: the high word is lost when the
            // planted word takes its slot or the line ends before it.
            if (std::any_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) > 127; }))
                ++facts.high_byte_lines;
        }
        line += "\r\n";
        out.put(line);
    }
    facts.bytes = out.written();
    return facts;
}

void write_message(const std::string& name, long bytes) {
    Output out(name);
    Random random(2001);
    out.put("Hello Bob!\r\r");
    // Tested only before each block of at most 718 bytes (4 quoted lines of 79, 5 answers of 80
    // and 2 empty lines), so the text passes `bytes` by less than that, before the ending is
    // added.
    while (out.written() < bytes) {
        // A few quoted lines, the answer to them, an empty line.
        const std::size_t quoted = 1 + random.below(4);
        for (std::size_t i = 0; i < quoted; ++i) out.put(" BB> " + sentence(random, 30 + random.below(44), "", false) + "\r");
        out.put("\r");
        const std::size_t answer = 1 + random.below(5);
        for (std::size_t i = 0; i < answer; ++i) {
            // Now and then a list, its lines beginning with a dash.
            const std::string_view start = random.one_in(40) ? "- " : "";
            // "- " and the longest sentence, 30 + 47 bytes, make 79.
            out.put(std::string(start) + sentence(random, 30 + random.below(48), "", random.one_in(30)) + "\r");
        }
        out.put("\r");
    }
    out.put(kMessageEnd);
}

void write_long_message(const std::string& name, const std::string& from, int times) {
    std::ifstream in(from, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::size_t end = text.rfind(kMessageEnd);
    // The iterators read the stream's buffer directly and leave its state alone, so !in still
    // means that the file did not open. Throwing here, before Output opens `name`, leaves that
    // file as it was.
    if (!in || end == std::string::npos) throw std::runtime_error("no message in " + from);
    Output out(name);
    // Each copy is everything before the ending, greeting included; with `times` 0 only the ending
    // is written.
    for (int k = 0; k < times; ++k) out.put(std::string_view(text).substr(0, end));
    out.put(kMessageEnd);
}

}  // namespace bench
