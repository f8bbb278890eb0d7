// What the file tests share: a console with its trap installed, in a scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/headless.h"
#include "support.h"

namespace files_test {

struct FilesTest : ::testing::Test {
    testing_support::ScratchDir dir;
    console::HeadlessBackend keys;
    console::Console con{keys, "TEST", ""};
    void SetUp() override { con.install_error_trap(); }

    // Every line read_line gives until at_end, each followed by "|".
    std::string lines_of(const std::string& bytes) {
        testing_support::write_file("in.txt", bytes);
        con.open_read("in.txt", 1);
        std::string out;
        std::string line;
        while (!con.at_end(1)) {
            if (!con.read_line(1, line)) break;
            out += line + "|";
        }
        con.close_file(1);
        return out;
    }
};

}  // namespace files_test
