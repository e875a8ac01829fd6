#pragma once
#include <gtest/gtest.h>

#include "model/znContext.h"
#include "support/TestFolders.h" // most tests that start from a clean context load the shipped tables

namespace zr::test {

// Every test starts from a clean context with a fixed clock.
class ContextTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetContext();
    ctx().Now = [] { return 46000.5; };
  }
  void TearDown() override { ResetContext(); }
};

} // namespace zr::test
