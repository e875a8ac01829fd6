#pragma once
// A clean context whose main log is captured, for the application and processor tests.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "model/znApp.h"
#include "model/znProc.h"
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

// One processor of a fresh application, and a journal for fake servers.
class ProcFixture : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    app = std::make_unique<TApp>();
    p = app->AddProcessor();
  }
  void TearDown() override {
    app.reset();
    AppTest::TearDown();
  }
  std::unique_ptr<TApp> app;
  TProc *p = nullptr;
  std::vector<std::string> journal;
};

// One key: the text set, then the display, stored and numeric answers.
struct KeyRow {
  const char *key, *set, *display, *raw;
  double value;
};

// Sets every row in turn and checks the four forms of its key.
template <class C> void ExpectKeyRows(C &c, std::span<const KeyRow> rows) {
  for (const KeyRow &r : rows) {
    c.SetParam(r.key, r.set);
    EXPECT_EQ(c.GetParam(r.key), r.display) << r.key;
    EXPECT_EQ(c.GetParamRaw(r.key), r.raw) << r.key;
    EXPECT_DOUBLE_EQ(c.GetParamValue(r.key), r.value) << r.key;
  }
}

} // namespace zr::test
