// The terminal check: compiled terminfo entries in both formats, where they are looked for,
// and which TERM values are refused.
#include "console/posix/terminfo.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support.h"

namespace {

using console::entry_has_background_erase;
using console::entry_has_cursor_address;
using console::terminal_refusal;
using console::terminfo_folders;

// Index of the cursor-address string among an entry's string offsets, counted from 0. An entry
// therefore needs at least 11 offsets to hold it, and a count of kCup stops just short.
constexpr int kCup = 10;

// A compiled entry laid out as tic writes it: header, names, booleans, a pad byte to an even
// offset, numbers (16 or 32 bits), string offsets (-1 absent), the string table.
struct Entry {
    bool wide = false;
    std::string names = "test|a test terminal";
    int booleans = 2;
    std::map<int, bool> flags;  // boolean -> value; others set
    int numbers = 3;
    int strings = 30;
    std::map<int, int> offsets;  // capability -> offset; others -1
    // 16 bytes with no closing NUL. Offsets from 0 to 15 fall inside the table.
    std::string table = "\x1b[%i%p1%d;%p2%dH";

    std::string bytes() const {
        std::string out;
        const auto put = [&](long value, int size) {
            for (int i = 0; i < size; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
        };
        put(wide ? 01036 : 0432, 2);
        put(static_cast<long>(names.size()) + 1, 2);
        put(booleans, 2);
        put(numbers, 2);
        put(strings, 2);
        put(static_cast<long>(table.size()), 2);
        out += names;
        out += '\0';
        for (int i = 0; i < booleans; ++i) out += flags.count(i) != 0 && !flags.at(i) ? '\0' : '\1';
        if (out.size() % 2 != 0) out += '\0';
        for (int i = 0; i < numbers; ++i) put(80, wide ? 4 : 2);
        for (int i = 0; i < strings; ++i) put(offsets.count(i) != 0 ? offsets.at(i) : -1, 2);
        return out + table;
    }
};

// The smallest change that gives the default entry a cursor address: its offset points at the
// start of the table.
Entry with_cup() {
    Entry e;
    e.offsets[kCup] = 0;
    return e;
}

TEST(Terminfo, CursorAddressInCompiledEntries) {
    struct Case {
        const char* name;
        std::string bytes;
        // True or false is the answer for an entry that can be read; nullopt means the bytes are
        // not a usable entry at all.
        std::optional<bool> expected;
    };
    std::vector<Case> cases;
    cases.push_back({"legacy format with cup", with_cup().bytes(), true});
    Entry wide = with_cup();
    wide.wide = true;  // read with 16-bit numbers, the offsets would start 6 bytes early
    cases.push_back({"32-bit numbers with cup", wide.bytes(), true});
    Entry odd = with_cup();
    odd.names = "odd|names";  // 10 bytes and 3 booleans: a pad byte before the numbers
    odd.booleans = 3;
    odd.offsets[kCup] = 5;
    cases.push_back({"pad byte before the numbers", odd.bytes(), true});
    cases.push_back({"no cup", Entry{}.bytes(), false});
    Entry cancelled;
    cancelled.offsets[kCup] = -2;
    cases.push_back({"cup cancelled", cancelled.bytes(), false});
    Entry outside;
    // The table holds 16 bytes, so 200 points well beyond it. The entry still counts as readable,
    // with the capability missing.
    outside.offsets[kCup] = 200;
    cases.push_back({"cup past the string table", outside.bytes(), false});
    Entry few = with_cup();
    // Leaves offsets 0 to 9, so the entry is well formed but has no slot for index 10.
    few.strings = kCup;
    few.offsets.clear();
    cases.push_back({"fewer strings than cup's place", few.bytes(), false});
    const std::string good = with_cup().bytes();
    // The header still promises a table of 16 bytes while 13 are left.
    cases.push_back({"cut short", good.substr(0, good.size() - 3), std::nullopt});
    // The six header fields take 12 bytes, so 11 bytes stop inside the last one.
    cases.push_back({"header only", good.substr(0, 11), std::nullopt});
    cases.push_back({"wrong magic", "\x1a\x02" + good.substr(2), std::nullopt});
    Entry negative = with_cup();
    negative.numbers = -1;
    cases.push_back({"negative count", negative.bytes(), std::nullopt});
    cases.push_back({"a text file", "xterm|an entry in source form,\n\tcup=\\E[%i%p1%d;%p2%dH,\n", std::nullopt});

    for (const auto& c : cases) EXPECT_EQ(entry_has_cursor_address(c.bytes), c.expected) << c.name;
}

// bce, the 29th boolean: an erase fills with the background in force.
TEST(Terminfo, BackgroundEraseInCompiledEntries) {
    constexpr int kBce = 28;
    Entry with = with_cup();
    with.booleans = 30;
    Entry without = with;
    without.flags[kBce] = false;
    Entry odd = with;  // an odd count of bytes before the numbers
    odd.names = "odd|names";
    Entry short_of_it = with_cup();
    short_of_it.booleans = kBce;  // the list of booleans ends before bce
    EXPECT_EQ(entry_has_background_erase(with.bytes()), true);
    EXPECT_EQ(entry_has_background_erase(odd.bytes()), true);
    EXPECT_EQ(entry_has_background_erase(without.bytes()), false);
    EXPECT_EQ(entry_has_background_erase(short_of_it.bytes()), false);
    EXPECT_EQ(entry_has_background_erase("xterm|an entry in source form,\n\tbce,\n"), std::nullopt);
}

// The entries of the system, as tic made them.
TEST(Terminfo, SystemEntries) {
    const auto folders = terminfo_folders([](const char*) -> const char* { return nullptr; });
    const auto find = [&](const std::string& name) -> std::optional<std::string> {
        for (const auto& folder : folders) {
            const std::string path = folder + "/" + name.substr(0, 1) + "/" + name;
            if (testing_support::file_exists(path)) return testing_support::read_file(path);
        }
        return std::nullopt;
    };
    const auto dumb = find("dumb");
    const auto xterm = find("xterm");
    const auto xterm256 = find("xterm-256color");
    if (!dumb || !xterm || !xterm256) GTEST_SKIP() << "the system has no terminfo entries for dumb and xterm";
    EXPECT_EQ(entry_has_cursor_address(*dumb), false);
    EXPECT_EQ(entry_has_cursor_address(*xterm), true);
    EXPECT_EQ(entry_has_cursor_address(*xterm256), true);
    EXPECT_EQ(entry_has_background_erase(*xterm256), true);
    EXPECT_EQ(entry_has_background_erase(*dumb), false);
}

TEST(Terminfo, FoldersInTheOrderTheyAreSearched) {
    const std::vector<std::string> system = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
    struct Case {
        std::map<std::string, std::string> env;
        std::vector<std::string> expected;
    };
    // TERMINFO comes first, then .terminfo under HOME, then the parts of TERMINFO_DIRS, then the
    // system folders. An empty part, as between the colons of /a::/b, stands for
    // /usr/share/terminfo, and the repeat at the end is kept. Empty variables add nothing, just
    // like unset ones.
    const std::vector<Case> cases = {
        {{}, system},
        {{{"TERMINFO", "/t"}, {"HOME", "/h"}, {"TERMINFO_DIRS", "/a::/b"}},
         {"/t", "/h/.terminfo", "/a", "/usr/share/terminfo", "/b", "/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}},
        {{{"TERMINFO", ""}, {"HOME", ""}, {"TERMINFO_DIRS", "/only"}},
         {"/only", "/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}},
    };
    for (const auto& c : cases) {
        const auto folders = terminfo_folders([&](const char* name) -> const char* {
            const auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        });
        EXPECT_EQ(folders, c.expected);
    }
}

TEST(Terminfo, WhichTerminalsAreRefused) {
    testing_support::ScratchDir dir;
    const std::string a = dir.path() + "/a";
    const std::string b = dir.path() + "/b";
    const auto put = [](const std::string& path, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        testing_support::write_file(path, bytes);
    };
    put(a + "/n/nocup", Entry{}.bytes());
    put(a + "/w/withcup", with_cup().bytes());
    // The same name has a different answer in each folder, so the order of the search decides the
    // result.
    put(a + "/t/twice", Entry{}.bytes());
    put(b + "/t/twice", with_cup().bytes());
    put(b + "/6c/lettercode", Entry{}.bytes());  // 'l' is 0x6c
    put(a + "/g/garbage", "not an entry at all");
    // Joining a, the first letter's folder and the name would give a/./../n/nocup, which leads to
    // this file. Since the entry has no cursor address, following that path would show up as a
    // refusal.
    put(dir.path() + "/n/nocup", Entry{}.bytes());  // reachable only through "../n/nocup"

    const auto refused = [](const std::string& name) {
        return "the terminal TERM=" + name + " cannot place the cursor, which the screen needs";
    };
    const std::string unset = "TERM is not set; the screen needs a terminal that can place the cursor";
    struct Case {
        const char* term;
        std::vector<std::string> folders;
        // The whole message, or an empty text when the terminal is accepted.
        std::string expected;
    };
    // Neither dumb nor unknown has an entry in these folders, so they are refused by name alone. A
    // terminal with no entry, or with one that cannot be read, is accepted: a refusal needs a
    // readable entry that lacks the capability.
    const std::vector<Case> cases = {
        {nullptr, {a, b}, unset},
        {"", {a, b}, unset},
        {"dumb", {a, b}, refused("dumb")},
        {"unknown", {a, b}, refused("unknown")},
        {"nocup", {a, b}, refused("nocup")},
        {"withcup", {a, b}, ""},
        {"not-anywhere", {a, b}, ""},
        {"twice", {a, b}, refused("twice")},  // the first one found counts
        {"twice", {b, a}, ""},
        {"lettercode", {a, b}, refused("lettercode")},
        {"garbage", {a, b}, ""},
        {"../n/nocup", {a}, ""},  // not an entry name: never a path
    };
    for (const auto& c : cases)
        EXPECT_EQ(terminal_refusal(c.term, c.folders), c.expected) << (c.term ? c.term : "(unset)");
}

}  // namespace
