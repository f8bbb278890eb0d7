// What the message tests share: actions that note what the scanner hands them, and the
// copy of timed.msg made with them in a scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picker/message.h"
#include "support.h"

namespace message_test {

// Writes every line back unchanged (a following line with CR LF) and notes the lines that
// have an action of their own; all other lines are copied as they are, so the bytes
// written show them.
class Recorder : public picker::ScanActions {
public:
    explicit Recorder(picker::Next after_pair = picker::Next::next_line) : after_pair_(after_pair) {}

    picker::Next tear_line(picker::MessageCopy& copy, const picker::MessageLine& line, const picker::FollowingLine& f) override {
        note("tear", line, f);
        copy.write_text(line);
        copy.write_line(f.text);
        return picker::is_origin_line(f.text) ? after_pair_ : picker::Next::next_line;
    }
    picker::Next origin_line(picker::MessageCopy& copy, const picker::MessageLine& line, const picker::FollowingLine& f) override {
        note("origin", line, f);
        copy.write_text(line);
        copy.write_line(f.text);
        return picker::Next::next_line;
    }
    void final_line(picker::MessageCopy& copy, const picker::MessageLine& line) override {
        seen.push_back("final " + std::string(line.head()));
        copy.write_text(line);
    }

    std::vector<std::string> seen;

private:
    void note(const char* kind, const picker::MessageLine& line, const picker::FollowingLine& f) {
        seen.push_back(std::string(kind) + " " + std::string(line.head()) + "+" + std::string(f.text.head()) + (f.read ? "" : " (failed)") +
                       (f.at_end ? " (end)" : ""));
    }
    picker::Next after_pair_;
};

struct Fixture : ::testing::Test {
    testing_support::ScratchDir dir;
    console::HeadlessBackend keys;
    console::Console con{keys, "TEST", ""};
    void SetUp() override { con.install_error_trap(); }

    // Copies timed.msg with the actions; returns how the replacement came out.
    picker::Replacement copy_with(picker::ScanActions& actions) {
        con.lock_file(picker::kMessageName, picker::kLockSeconds);
        con.open_read(picker::kMessageName, 1);
        con.open_copy(picker::kCopyName, 2);
        if (!con.channel_open(1) || !con.channel_open(2)) {
            con.abandon_rewrite();
            return picker::Replacement::failed;
        }
        picker::MessageCopy copy(con);
        copy.scan(actions);
        return copy.replace();
    }
};

}  // namespace message_test
