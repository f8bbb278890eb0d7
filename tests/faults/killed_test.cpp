// A picker killed outright (SIGKILL: nothing of its own runs) at a random moment while it
// rewrites a large message: afterwards timed.msg is byte for byte either the old message
// or the whole new one, never missing and never partial.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <thread>

#include "faults.h"

namespace faults {
namespace {

using testing_support::file_exists;

constexpr std::size_t kChunk = 1 << 20;
constexpr std::size_t kChunks = 256;  // a message of 256 MiB

// A megabyte of ordinary text lines, ended by CR; the message repeats it.
std::string chunk() {
    std::string text;
    for (int i = 1; text.size() < kChunk; ++i)
        text += "The quick brown fox number " + std::to_string(i) + " jumps over the lazy dog\r";
    // The last line is cut short, so that the tear line after the last chunk starts a line.
    text.resize(kChunk - 1);
    return text + "\r";
}

enum class When {
    not_at_all,       // the rewrite runs to its end
    part_copied,      // once the copy holds a random share of the new message
    copy_complete,    // once the copy is as long as the new message: syncing or renaming
    just_renamed,     // once the copy has taken the message's name: the program is ending
    after_some_time,  // a random time after the answer, up to what a whole rewrite took
};

const char* name_of(When when) {
    switch (when) {
    case When::not_at_all: return "not killed";
    case When::part_copied: return "part copied";
    case When::copy_complete: return "copy complete";
    case When::just_renamed: return "just renamed";
    default: return "after some time";
    }
}

class KilledWhileRewriting : public InScratch, public ::testing::WithParamInterface<const Picker*> {};

TEST_P(KilledWhileRewriting, LeavesTheOldOrTheWholeNewMessage) {
    const Picker& picker = *GetParam();
    const std::size_t size = kChunk * kChunks;
    // The original, a copy in the making and a new message may all be on the disk at once.
    if (free_bytes(here()) < 3 * size + (256u << 20)) GTEST_SKIP() << "not enough free disk space";

    // The original stays beside the work folder; each trial's timed.msg is a second name
    // of it, so that a rewrite (which renames a new file over timed.msg) never changes it.
    Checksum body_sum;
    {
        const std::string piece = chunk();
        std::ofstream out("original", std::ios::binary);
        for (std::size_t i = 0; i < kChunks; ++i) {
            out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
            body_sum.add(piece);
        }
        out << kMessageEnd;
        ASSERT_TRUE(out.good());
    }
    Checksum old_sum = body_sum;
    old_sum.add(kMessageEnd);
    Checksum new_sum = body_sum;
    const std::string new_end = new_message(picker, "");
    new_sum.add(new_end);
    const std::size_t new_size = size + new_end.size();
    ASSERT_EQ(checksum_of_file("original"), old_sum.value());

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    write_lists(picker);
    std::chrono::milliseconds whole_rewrite{0};
    int killed = 0;
    for (const When when : {When::not_at_all, When::part_copied, When::part_copied, When::part_copied,
                            When::copy_complete, When::just_renamed, When::after_some_time, When::after_some_time}) {
        ::unlink(work("timed.msg").c_str());
        ::unlink(work("timed.$$$").c_str());
        ASSERT_EQ(::link("original", work("timed.msg").c_str()), 0);
        const double share = std::uniform_real_distribution<double>(0.02, 0.98)(random);
        const auto delay = std::chrono::milliseconds(
            std::uniform_int_distribution<long>(0, static_cast<long>(whole_rewrite.count()))(random));
        SCOPED_TRACE(std::string(name_of(when)) + ", share " + std::to_string(share) + ", delay " +
                     std::to_string(delay.count()) + " ms");

        PaneRun run(launch(picker.path()));
        ASSERT_TRUE(run.started());
        const pid_t pid = run.pid();
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(confirm(run, picker)) << run.tmux().screen();
        const auto answered = std::chrono::steady_clock::now();
        const auto ended = [&] { return file_exists("done"); };
        const std::string copy = work("timed.$$$");
        switch (when) {
        case When::not_at_all:
            break;
        case When::part_copied:
            eventually([&] { return ended() || size_of(copy) >= static_cast<std::size_t>(share * static_cast<double>(new_size)); }, bound(60s), 500us);
            break;
        case When::copy_complete:
            eventually([&] { return ended() || size_of(copy) >= new_size; }, bound(60s), 500us);
            break;
        case When::just_renamed:
            eventually([&] { return ended() || size_of(copy) >= new_size; }, bound(60s), 500us);
            eventually([&] { return ended() || !file_exists(copy); }, bound(60s), 100us);
            break;
        case When::after_some_time:
            eventually([&] { return ended() || std::chrono::steady_clock::now() - answered >= delay; }, bound(60s), 500us);
            break;
        }
        if (when != When::not_at_all && !ended()) ::kill(pid, SIGKILL);
        ASSERT_TRUE(run.ended(bound_to_end(60s))) << run.tmux().screen();
        if (when == When::not_at_all) {
            EXPECT_EQ(run.status(), 0);
            whole_rewrite = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - answered);
        } else if (run.status() == 128 + SIGKILL) {
            ++killed;
        }

        ASSERT_TRUE(file_exists(work("timed.msg")));
        const auto sum = checksum_of_file(work("timed.msg"));
        ASSERT_TRUE(sum.has_value());
        if (when == When::not_at_all)
            EXPECT_EQ(*sum, new_sum.value());
        else
            EXPECT_TRUE(*sum == old_sum.value() || *sum == new_sum.value())
                << "timed.msg holds " << size_of(work("timed.msg")) << " bytes";
    }
    // The kills while the copy was still being written surely came in time.
    EXPECT_GE(killed, 3);
    EXPECT_EQ(checksum_of_file("original"), old_sum.value());
}

INSTANTIATE_TEST_SUITE_P(Pickers, KilledWhileRewriting, ::testing::Values(&zasktag(), &zaskline()),
                         [](const auto& p) { return p.param->name; });

}  // namespace
}  // namespace faults
