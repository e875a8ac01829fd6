#pragma once
// A processor of a fresh application with scripts on it, and the main log captured.
#include <memory>
#include <string>
#include <vector>

#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znProc.h"
#include "rules/znScript.h"
#include "support/ContextFixture.h"

namespace zr::test {

// The script page's memo: what it was shown, and the lines the user typed.
class RecordingEditor : public ScriptEditor {
public:
  void ShowLines(const std::vector<std::string> &lines) override { Shown.push_back(lines); }
  // Each call is counted in Asked, which is mutable because this method is const.
  std::vector<std::string> Lines() const override {
    ++Asked;
    return Typed;
  }
  std::vector<std::vector<std::string>> Shown;
  std::vector<std::string> Typed;
  mutable int Asked = 0;
};

class ScriptTest : public ContextTest {
protected:
  void SetUp() override {
    ContextTest::SetUp();
    // The callback is set before TApp is created, so anything logged while the application is
    // built is captured too.
    ctx().LogPrn.SetCallback([this](const std::string &line) { Log.push_back(line); });
    app = std::make_unique<TApp>();
    p = app->AddProcessor();
  }
  void TearDown() override {
    // p points into the application, so it is cleared before app.reset destroys its target.
    p = nullptr;
    app.reset();
    ContextTest::TearDown();
  }

  TScript &AddScript(const std::vector<std::string> &source, const std::string &name = "S") {
    auto &s = static_cast<TScript &>(*p->AddAndRegister(ctScript));
    s.SetName(name);
    s.Source = source;
    return s;
  }
  std::vector<std::string> VarNames(const TScript &s) const {
    std::vector<std::string> names;
    // Variables occupy indices 1 through VarCount inclusive; slot 0 is never read.
    for (std::int32_t i = 1; i <= s.VarCount; ++i)
      names.push_back(s.Vars[static_cast<std::size_t>(i)].name);
    return names;
  }
  double Value(const TScript &s, const std::string &name) const {
    // The search runs from the highest index down, so with duplicate names the last one wins. An
    // unknown name records a test failure and yields 0.
    for (std::int32_t i = s.VarCount; i >= 1; --i)
      if (s.Vars[static_cast<std::size_t>(i)].name == name) return s.Vars[static_cast<std::size_t>(i)].value;
    ADD_FAILURE() << "no variable " << name;
    return 0;
  }

  std::unique_ptr<TApp> app;
  TProc *p = nullptr;
  std::vector<std::string> Log;
};

} // namespace zr::test
