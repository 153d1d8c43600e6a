// ScratchDirTest: a fixture with a fresh directory under /tmp for a test's
// files (links to pseudo-terminals, logs, traces, firmware), named after the
// kind of test, removed after a test that passed and kept after one that
// failed, to be looked at.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <utility>

namespace isdnta::test {

class ScratchDirTest : public ::testing::Test {
  protected:
    explicit ScratchDirTest(std::string kind = "e2e") : kind_(std::move(kind)) {}

    void SetUp() override {
        std::string tmpl = "/tmp/isdnta-" + kind_ + "-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        if (!dir_.empty() && !HasFailure())
            std::filesystem::remove_all(dir_);
    }

    std::string dir_;

  private:
    std::string kind_;
};

}  // namespace isdnta::test
