#pragma once
// A clean context whose main log is captured, for the application and processor tests.
#include <string>
#include <vector>

#include "support/ContextFixture.h"

namespace zr::test {

class AppTest : public ContextTest {
protected:
  void SetUp() override {
    ContextTest::SetUp();
    ctx().LogPrn.SetCallback([this](const std::string &line) { Log.push_back(line); });
  }
  void TearDown() override {
    ResetContext();
    Log.clear();
  }
  std::vector<std::string> Log;
};

} // namespace zr::test
