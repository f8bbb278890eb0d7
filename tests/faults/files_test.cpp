// Files in the way: a read-only message or folder, a message that is a folder or a named
// pipe, lists that are such or that change between the search or the pages and the fetch
// of the chosen line. Each ends as the pickers' rules say, and the message changes only
// when the user confirmed and the rewrite could be completed; otherwise the error screen
// says that nothing went in.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "faults.h"

namespace faults {
namespace {

using testing_support::file_exists;
using testing_support::read_file;
using testing_support::shell_quote;
using testing_support::write_file;

const std::string kMessage = "Hello\r" + kMessageEnd;

enum class Result {
    error_screen,   // the picker's error screen; the message as it was, no copy left
    replaced,       // the message is `expected`, no copy left
    as_the_folder_lets,  // replaced where the folder can be written to, else error_screen
};

struct FileCase {
    const char* name;
    const Picker* picker;
    std::function<void()> arrange;          // after the lists and the message are written
    std::function<bool(PaneRun&)> drive;    // from the start to the last answer; false when a screen did not come
    Result result;
    std::string expected = {};              // the new message, for `replaced`
    bool as_ordinary_user = false;          // run as user nobody (needs root to get there)
};
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> numbered(const std::string& word, int n) {
    std::vector<std::string> lines;
    for (int i = 1; i <= n; ++i) lines.push_back(word + " " + std::to_string(i));
    return lines;
}

// A tagline list, an origin list and an address list of 30 lines each: more than a page.
void write_long_lists() {
    write_file(work("tag.lin"), list_of(numbered("Line", 30)));
    write_file(work("zaskline.lin"), list_of(numbered("Line", 30)));
    write_file(work("zaskline.add"), list_of(numbered("Addr", 30)));
}

bool at_menu_choose(PaneRun& run, int item) {
    if (!run.tmux().wait_for_text("Highlight desired option and [ENTER]")) return false;
    send(run.tmux(), menu(item));
    return true;
}

// Waits for a list page showing `entry`, does `meanwhile`, then answers.
bool at_page_answer(PaneRun& run, const std::string& entry, const std::string& answer,
                    const std::function<void()>& meanwhile = [] {}) {
    auto& tmux = run.tmux();
    if (!tmux.wait_for([&](const std::string& s) {
            return s.find(entry) != std::string::npos && s.find("Choose a number, or [enter] for more") != std::string::npos;
        }))
        return false;
    meanwhile();
    send(tmux, typed(answer));
    return true;
}

bool at_confirmation_answer_y(PaneRun& run, const std::string& shown) {
    if (!run.tmux().wait_for_text(shown) || !run.tmux().wait_for_text(" Okay? [y/n]")) return false;
    send(run.tmux(), typed("y"));
    return true;
}

std::string zasktag_message(const std::string& tagline) {
    return "Hello\r... " + tagline + "\r\n___ Bob's ZaskTag v1.01+ for timEd\r\n--- \r * Origin: Old (1:1/1)\r\n";
}

void unlink_work(const std::string& name) { ASSERT_EQ(::unlink(work(name).c_str()), 0); }
void shorten_work(const std::string& name, const std::string& word) { write_file(work(name), list_of(numbered(word, 3))); }
void folder_instead(const std::string& name) {
    ::unlink(work(name).c_str());
    ASSERT_EQ(::mkdir(work(name).c_str(), 0755), 0);
}
// A named pipe that nobody writes to: opening it for reading would wait for ever.
void fifo_instead(const std::string& name) {
    ::unlink(work(name).c_str());
    ASSERT_EQ(::mkfifo(work(name).c_str(), 0644), 0);
}

// A copy of the program that user nobody can reach (the build folder may lie where nobody
// cannot go), in the scratch folder opened to everyone.
std::string copy_for_anyone(const Picker& picker) {
    ::chmod(".", 0755);
    const std::string copy = here() + "/" + picker.name;
    std::filesystem::copy_file(picker.path(), copy, std::filesystem::copy_options::overwrite_existing);
    ::chmod(copy.c_str(), 0755);
    return copy;
}

class FilesInTheWay : public InScratch, public ::testing::WithParamInterface<FileCase> {};

TEST_P(FilesInTheWay, EndAsTheRulesSay) {
    const FileCase& c = GetParam();
    const Picker& picker = *c.picker;
    if (c.as_ordinary_user && (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0))
        GTEST_SKIP() << "needs root and setpriv to run as another user";
    write_lists(picker);
    write_file(work("timed.msg"), kMessage);
    c.arrange();
    const auto message_type = std::filesystem::status(work("timed.msg")).type();
    Result result = c.result;
    if (result == Result::as_the_folder_lets) {
        // Root may write into a read-only folder; anyone else may not.
        const bool writable = !c.as_ordinary_user && ::access(kWork.c_str(), W_OK) == 0;
        result = writable ? Result::replaced : Result::error_screen;
    }
    const std::string program =
        c.as_ordinary_user
            ? launch("setpriv", "--reuid=65534 --regid=65534 --clear-groups " + shell_quote(copy_for_anyone(picker)))
            : launch(picker.path());

    PaneRun run(program);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(c.drive(run)) << run.tmux().screen();
    if (result == Result::error_screen) {
        ASSERT_TRUE(error_screen_shown(run, picker)) << run.tmux().screen();
        leave_error_screen(run, picker);
    }
    ASSERT_TRUE(run.ended()) << run.tmux().screen();
    EXPECT_EQ(run.status(), result == Result::error_screen ? 1 : 0);
    EXPECT_TRUE(run.modes_kept());
    EXPECT_EQ(run.cursor_flag(), "1");

    switch (result) {
    case Result::replaced:
        EXPECT_EQ(read_file(work("timed.msg")), c.expected.empty() ? new_message(picker, "Hello\r") : c.expected);
        EXPECT_FALSE(file_exists(work("timed.$$$")));
        break;
    default:
        // A folder or a pipe in the message's place stays what it was.
        EXPECT_EQ(std::filesystem::status(work("timed.msg")).type(), message_type);
        if (message_type == std::filesystem::file_type::regular) {
            EXPECT_EQ(read_file(work("timed.msg")), kMessage);
        }
        EXPECT_FALSE(file_exists(work("timed.$$$")));
        break;
    }
    // Nothing was told on the screen but the error screen.
    if (result != Result::error_screen) {
        const std::string screen = run.tmux().screen();
        EXPECT_EQ(screen.find("There seems to be a problem"), std::string::npos) << screen;
        EXPECT_EQ(screen.find("Error reading timEd's text files"), std::string::npos) << screen;
    }
}

std::vector<FileCase> file_cases() {
    std::vector<FileCase> cases;
    // The message's own troubles, the same for both pickers.
    struct Names {
        const Picker* picker;
        const char* read_only_message;
        const char* read_only_folder;
        const char* read_only_folder_ordinary_user;
        const char* message_is_a_folder;
        const char* message_is_a_fifo;
    };
    for (const Names& n : {Names{&zasktag(), "ZaskTagReadOnlyMessage", "ZaskTagReadOnlyFolder",
                                 "ZaskTagReadOnlyFolderOrdinaryUser", "ZaskTagMessageIsAFolder", "ZaskTagMessageIsAFifo"},
                           Names{&zaskline(), "ZaskLineReadOnlyMessage", "ZaskLineReadOnlyFolder",
                                 "ZaskLineReadOnlyFolderOrdinaryUser", "ZaskLineMessageIsAFolder", "ZaskLineMessageIsAFifo"}}) {
        const Picker* p = n.picker;
        const auto confirm_it = [p](PaneRun& run) { return confirm(run, *p); };
        const auto read_only_folder = [] { ASSERT_EQ(::chmod(kWork.c_str(), 0555), 0); };
        // A message that may not be deleted is not replaced either.
        cases.push_back({n.read_only_message, p, [] { ASSERT_EQ(::chmod(work("timed.msg").c_str(), 0444), 0); },
                         confirm_it, Result::error_screen});
        cases.push_back({n.read_only_folder, p, read_only_folder, confirm_it, Result::as_the_folder_lets});
        cases.push_back({n.read_only_folder_ordinary_user, p, read_only_folder, confirm_it, Result::as_the_folder_lets,
                         "", true});
        cases.push_back({n.message_is_a_folder, p, [] { folder_instead("timed.msg"); }, confirm_it,
                         Result::error_screen});
        cases.push_back({n.message_is_a_fifo, p, [] { fifo_instead("timed.msg"); }, confirm_it, Result::error_screen});
    }

    // ZaskTag's list modes: the page is read from the list left open, the chosen line from
    // the list opened again; a failed opening or reads past the end leave the line last read.
    cases.push_back({"ZaskTagListIsAFolder", &zasktag(), [] { folder_instead("tag.lin"); },
                     [](PaneRun&) { return true; }, Result::error_screen});
    cases.push_back({"ZaskTagListIsAFifo", &zasktag(), [] { fifo_instead("tag.lin"); }, [](PaneRun&) { return true; },
                     Result::error_screen});
    cases.push_back({"ZaskTagListRemovedBeforeTheFetch", &zasktag(), write_long_lists,
                     [](PaneRun& run) {
                         return at_menu_choose(run, 4) && at_page_answer(run, "\n21 - Line 21 ", "5", [] { unlink_work("tag.lin"); }) &&
                                at_confirmation_answer_y(run, "\n... Line 21 ");
                     },
                     Result::replaced, zasktag_message("Line 21")});
    cases.push_back({"ZaskTagListShortenedBeforeTheFetch", &zasktag(), write_long_lists,
                     [](PaneRun& run) {
                         return at_menu_choose(run, 4) &&
                                at_page_answer(run, "\n21 - Line 21 ", "5", [] { shorten_work("tag.lin", "New"); }) &&
                                at_confirmation_answer_y(run, "\n... New 3 ");
                     },
                     Result::replaced, zasktag_message("New 3")});

    // ZaskLine tests the error number after each opening: a list that cannot be opened, or
    // a read past the end of a shortened one, shows the error screen at the next opening.
    cases.push_back({"ZaskLineOriginListIsAFolder", &zaskline(), [] { folder_instead("zaskline.lin"); },
                     [](PaneRun& run) { return at_menu_choose(run, 1); }, Result::error_screen});
    cases.push_back({"ZaskLineOriginListIsAFifo", &zaskline(), [] { fifo_instead("zaskline.lin"); },
                     [](PaneRun& run) { return at_menu_choose(run, 1); }, Result::error_screen});
    cases.push_back({"ZaskLineAddressListIsAFolder", &zaskline(), [] { folder_instead("zaskline.add"); },
                     [](PaneRun& run) { return at_menu_choose(run, 4) && at_page_answer(run, " 1 - Text", "1"); },
                     Result::error_screen});
    cases.push_back({"ZaskLineOriginListRemovedBeforeTheFetch", &zaskline(), write_long_lists,
                     [](PaneRun& run) {
                         return at_menu_choose(run, 4) && at_page_answer(run, " 20 - Line 20", "5") &&
                                at_page_answer(run, " 20 - Addr 20", "1", [] { unlink_work("zaskline.lin"); });
                     },
                     Result::error_screen});
    cases.push_back({"ZaskLineOriginListShortenedBeforeTheFetch", &zaskline(), write_long_lists,
                     [](PaneRun& run) {
                         return at_menu_choose(run, 4) && at_page_answer(run, " 20 - Line 20", "5") &&
                                at_page_answer(run, " 20 - Addr 20", "1", [] { shorten_work("zaskline.lin", "New"); });
                     },
                     Result::error_screen});
    cases.push_back({"ZaskLineAddressListRemovedBeforeTheFetch", &zaskline(), write_long_lists,
                     [](PaneRun& run) {
                         return at_menu_choose(run, 4) && at_page_answer(run, " 20 - Line 20", "5") &&
                                at_page_answer(run, " 20 - Addr 20", "5", [] { unlink_work("zaskline.add"); });
                     },
                     Result::error_screen});
    // The last address read stands in the origin line; the error shows after the answer.
    cases.push_back({"ZaskLineAddressListShortenedBeforeTheFetch", &zaskline(), write_long_lists,
                     [](PaneRun& run) {
                         return at_menu_choose(run, 4) && at_page_answer(run, " 20 - Line 20", "5") &&
                                at_page_answer(run, " 20 - Addr 20", "5", [] { shorten_work("zaskline.add", "New"); }) &&
                                at_confirmation_answer_y(run, " * Origin: Line 5 (New 3) ");
                     },
                     Result::error_screen});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Files, FilesInTheWay, ::testing::ValuesIn(file_cases()),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace faults

namespace faults {
namespace {

// Between the search of a random pick and the fetch of the chosen line ZaskTag only draws
// its banner: there, in-process, the list goes away or loses lines. The fetch then fails
// or reads past the end, and the line last read stands, as the rules say: the search's
// last line, or the new list's last line.
class ChangesAtTheBanner : public K {
public:
    explicit ChangesAtTheBanner(std::function<void()> change) : change_(std::move(change)) {}
    void screen_changed(const console::Screen& screen) override {
        if (change_ && testing_support::text(screen, 1, 5).find(" Choosing a random tagline") != std::string::npos) {
            change_();
            change_ = nullptr;
        }
    }

private:
    std::function<void()> change_;
};

struct BannerCase {
    const char* name;
    std::function<void()> change;
    std::string tagline;
};
void PrintTo(const BannerCase& c, std::ostream* os) { *os << c.name; }

class ListChangedAtTheBanner : public ::testing::TestWithParam<BannerCase> {};

TEST_P(ListChangedAtTheBanner, LeavesTheLineLastRead) {
    testing_support::ScratchDir dir;
    write_file("zasktag.ini", "Bob\r\non\r\n25\r\n");
    write_file("tag.lin", list_of({"Alpha", "Bravo", "Charlie"}));
    write_file("timed.msg", kMessage);
    ChangesAtTheBanner backend(GetParam().change);
    for (const auto& key : menu(2) + typed("bravo") + typed("y")) backend.keys({key});
    console::Console con(backend, "ZASKTAG", "");
    ASSERT_TRUE(testing_support::run_headless(con, zasktag().run));
    EXPECT_EQ(read_file("timed.msg"), zasktag_message(GetParam().tagline));
    EXPECT_FALSE(file_exists("timed.$$$"));
}

INSTANTIATE_TEST_SUITE_P(
    RandomMatch, ListChangedAtTheBanner,
    ::testing::Values(BannerCase{"Removed", [] { ::unlink("tag.lin"); }, "Charlie"},
                      BannerCase{"Shortened", [] { write_file("tag.lin", list_of({"New"})); }, "New"},
                      BannerCase{"Unchanged", [] {}, "Bravo"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace faults
