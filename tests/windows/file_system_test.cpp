// The message's safety on Windows, with the real file system and another real process: a
// read-only attribute, the lock of another program that rewrites the message, a program that
// keeps the message open so that it cannot be replaced; the attributes kept; the error
// numbers of real failures.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX 1
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/origin/placement_fixture.h"
#include "tests/tagline/rewrite_fixture.h"
#include "timing.h"

namespace {

using namespace std::chrono_literals;

// A bound for the calls that wait in milliseconds, scaled for Wine and a busy machine.
DWORD within(std::chrono::milliseconds plain) { return static_cast<DWORD>(testing_support::bound(plain).count()); }

using testing_support::file_exists;
using testing_support::read_file;
using testing_support::write_file;

std::wstring here() {
    std::wstring path(MAX_PATH, L'\0');
    path.resize(::GetModuleFileNameW(nullptr, path.data(), MAX_PATH));
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

std::wstring widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Another program that holds the message (file_holder.exe) for some seconds.
class Holder {
public:
    Holder(const std::string& what, const std::string& name, double seconds) {
        std::wstring command = L"\"" + here() + L"file_holder.exe\" " + widen(what) + L" " + widen(name) +
                               L" holder.ready " + std::to_wstring(seconds);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        if (::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                             &process_) == 0)
            return;
        const DWORD start = ::GetTickCount();
        while (!file_exists("holder.ready") && ::GetTickCount() - start < within(10s))
            if (::WaitForSingleObject(process_.hProcess, 10) == WAIT_OBJECT_0) break;
        ready_ = file_exists("holder.ready");
        std::error_code still_open;  // the holder may not have closed it yet: then it stays
        std::filesystem::remove("holder.ready", still_open);
    }
    ~Holder() {
        if (process_.hProcess == nullptr) return;
        ::TerminateProcess(process_.hProcess, 9);
        ::WaitForSingleObject(process_.hProcess, within(10s));
        ::CloseHandle(process_.hThread);
        ::CloseHandle(process_.hProcess);
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    bool ready() const { return ready_; }
    bool ended() const { return ::WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0; }

private:
    PROCESS_INFORMATION process_{};
    bool ready_ = false;
};

DWORD attributes(const char* name) { return ::GetFileAttributesA(name); }

using zasktag_test::kBrag;
using zasktag_test::kMessage;
using zasktag_test::kTag;
using zasktag_test::list_error;
using zasktag_test::Rewrite;

const std::string kRewritten = "Hi\r" + kTag + kBrag + "--- \r * Origin: x\r\n";

TEST_F(Rewrite, AHiddenMessageStaysHiddenWithTheNewText) {
    write_file("timed.msg", kMessage);
    ASSERT_NE(::SetFileAttributesA("timed.msg", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE), 0);
    ASSERT_TRUE(confirm_as_it_is(true));
    EXPECT_EQ(read_file("timed.msg"), kRewritten);
    EXPECT_NE(attributes("timed.msg") & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_FALSE(file_exists("timed.$$$"));
}

TEST_F(Rewrite, TheReadOnlyAttributeKeepsTheMessage) {
    write_file("timed.msg", kMessage);
    ASSERT_NE(::SetFileAttributesA("timed.msg", FILE_ATTRIBUTE_READONLY), 0);
    ASSERT_TRUE(confirm_as_it_is(true, "x"));
    EXPECT_EQ(text(1, 2), list_error());
    EXPECT_EQ(read_file("timed.msg"), kMessage);
    EXPECT_NE(attributes("timed.msg") & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_FALSE(file_exists("timed.$$$"));
}

// The lock of another program that rewrites the message: the picker waits until it is
// given up, then writes its tagline into the message as the other program left it. (The
// other program keeps the message open all the while, so no replace could have come
// before it ended.)
TEST_F(Rewrite, ALockOfAnotherProgramIsWaitedFor) {
    write_file("timed.msg", kMessage);
    Holder holder("lock", "timed.msg", 2);
    ASSERT_TRUE(holder.ready());
    ASSERT_TRUE(confirm_as_it_is(true));
    EXPECT_TRUE(holder.ended());
    EXPECT_EQ(read_file("timed.msg"), kRewritten);
    EXPECT_FALSE(file_exists("timed.$$$"));
}

// One that holds it longer than the picker waits (10 s): the error screen, and the message
// as it was.
TEST_F(Rewrite, ALockHeldTooLongShowsTheErrorScreen) {
    write_file("timed.msg", kMessage);
    Holder holder("lock", "timed.msg", 30);
    ASSERT_TRUE(holder.ready());
    ASSERT_TRUE(confirm_as_it_is(true, "x"));
    EXPECT_FALSE(holder.ended());
    EXPECT_EQ(text(1, 2), list_error());
    EXPECT_EQ(read_file("timed.msg"), kMessage);
    EXPECT_FALSE(file_exists("timed.$$$"));
}

// A program that has the message open without letting it be deleted: the copy cannot take
// its place, so it is removed, and the message stays as it was.
TEST_F(Rewrite, AMessageKeptOpenByAnotherProgramStaysAsItWas) {
    write_file("timed.msg", kMessage);
    Holder holder("open", "timed.msg", 30);
    ASSERT_TRUE(holder.ready());
    ASSERT_TRUE(confirm_as_it_is(true, "x"));
    EXPECT_EQ(text(1, 2), list_error());
    EXPECT_EQ(read_file("timed.msg"), kMessage);
    EXPECT_FALSE(file_exists("timed.$$$"));
}

TEST_F(Rewrite, ALeftoverCopyWithTheReadOnlyAttributeIsReplaced) {
    write_file("timed.msg", kMessage);
    write_file("timed.$$$", "left by an earlier run");
    ASSERT_NE(::SetFileAttributesA("timed.$$$", FILE_ATTRIBUTE_READONLY), 0);
    ASSERT_TRUE(confirm_as_it_is(true));
    EXPECT_EQ(read_file("timed.msg"), kRewritten);
    EXPECT_FALSE(file_exists("timed.$$$"));
}

using zaskline_test::ZaskLinePlacement;

TEST_F(ZaskLinePlacement, AMessageKeptOpenByAnotherProgramStaysAsItWas) {
    write_file("timed.msg", "Hi\r--- \r * Origin: Old\r");
    Holder holder("open", "timed.msg", 30);
    ASSERT_TRUE(holder.ready());
    ASSERT_TRUE(pick_and_confirm());
    EXPECT_EQ(text(5, 7), " Okay? [y/n] y\n" + zaskline_test::kErrorFirst + "\n" + zaskline_test::kErrorSecond + "\n");
    EXPECT_EQ(read_file("timed.msg"), "Hi\r--- \r * Origin: Old\r");
    EXPECT_FALSE(file_exists("timed.$$$"));
}

// The error numbers of the console for what the system says.
struct FailureCase {
    const char* name;
    std::function<void(console::Console&)> operation;
    int error;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class SystemFailures : public ::testing::TestWithParam<FailureCase> {
protected:
    testing_support::ScratchDir dir;
    console::HeadlessBackend keys;
    console::Console con{keys, "TEST", ""};
};

TEST_P(SystemFailures, GiveTheirErrorNumbers) {
    write_file("exists.txt", "x");
    write_file("ro.txt", "x");
    ASSERT_NE(::SetFileAttributesA("ro.txt", FILE_ATTRIBUTE_READONLY), 0);
    std::filesystem::create_directory("folder");
    con.install_error_trap();
    GetParam().operation(con);
    EXPECT_EQ(con.error_number(), GetParam().error);
    EXPECT_FALSE(con.channel_open(1));
    EXPECT_EQ(read_file("exists.txt"), "x");
}

INSTANTIATE_TEST_SUITE_P(
    Windows, SystemFailures,
    ::testing::Values(
        FailureCase{"MissingFile", [](console::Console& c) { c.open_read("missing.txt", 1); }, 53},
        FailureCase{"MissingFolder", [](console::Console& c) { c.open_read("nowhere\\x.txt", 1); }, 76},
        FailureCase{"ReadOnlyForWriting", [](console::Console& c) { c.open_write("ro.txt", 1); }, 75},
        FailureCase{"FolderForReading", [](console::Console& c) { c.open_read("folder", 1); }, 75},
        FailureCase{"DeviceForReading", [](console::Console& c) { c.open_read("NUL", 1); }, 75},
        FailureCase{"NameTheSystemCannotTake", [](console::Console& c) { c.open_write("a?b.txt", 1); }, 64}),
    [](const auto& p) { return std::string(p.param.name); });

// A list that another program has open for itself alone is "locked by another process".
TEST(SharedFiles, AListOpenForAnotherProgramAloneIsPermissionDenied) {
    testing_support::ScratchDir dir;
    write_file("list.txt", "x\r\n");
    Holder holder("alone", "list.txt", 30);
    ASSERT_TRUE(holder.ready());
    console::HeadlessBackend keys;
    console::Console con{keys, "TEST", ""};
    con.install_error_trap();
    con.open_read("list.txt", 1);
    EXPECT_EQ(con.error_number(), 70);
    EXPECT_FALSE(con.channel_open(1));
}

}  // namespace
