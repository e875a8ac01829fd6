#pragma once
// The shipped example driven as the window drives it ("На начало", runs), the check that every number
// a step, a command or a key reaches is finite, and the program's own save loaded back.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "files/znFile.h"
#include "model/znApp.h"
#include "model/znProc.h"
#include "support/ExampleFixture.h"
#include "support/FiniteChecks.h"

namespace zr::test {

class FiniteTest : public ExampleTest {
protected:
  using json = nlohmann::ordered_json;

  // The example's file with members replaced (by JSON pointer), loaded with nothing to report.
  TApp &LoadWith(const std::vector<std::pair<const char *, const char *>> &members) {
    json doc = json::parse(ExampleText().substr(3));
    for (const auto &[pointer, text] : members) {
      const json::json_pointer at(pointer);
      EXPECT_TRUE(doc.contains(at)) << pointer;
      doc[at] = text;
    }
    TApp &app = LoadText("\xEF\xBB\xBF" + doc.dump());
    EXPECT_TRUE(ctx().AppFile->LoadLosses.empty());
    return app;
  }
  static TVar &Var(TProc &p, const char *name) { return p.VarAt(p.VarIndexByName(name)); }
  // "На начало" as the window does it.
  static void ToStart(TApp &app) {
    app.Processors[0]->ResetToStart();
    app.PrepareNeeded = true;
    app.CurTime = 0;
  }
  static void Run(TApp &app, int steps) {
    app.goapp = true;
    for (int step = 0; step < steps; ++step)
      app.GuardedStep();
  }
  static void ExpectFinite(TProc &p, const std::string &when) { ExpectNumbersFinite(p, when); }
  // Ten steps, "На начало", ten steps, each followed by the check of every number.
  static void RunStartRun(TApp &app) {
    TProc &p = *app.Processors[0];
    Run(app, 10);
    ExpectFinite(p, "after 10 steps");
    ToStart(app);
    ExpectFinite(p, "at the start");
    Run(app, 10);
    ExpectFinite(p, "after 10 more steps");
  }
  // The program's own save of the first application, written with no number that is not finite
  // (unless a text attribute holds such a text), loads back with nothing to report and every
  // variable as it was; the loaded copy is returned in its place.
  TApp &SaveAndLoadBack(bool textsReadAsNumbers = false) {
    TApp &app = *AppAt(0);
    const auto before = SavedVariables(*app.Processors[0]);
    const std::string saved = ctx().AppFile->AppText(app);
    if (!textsReadAsNumbers) {
      EXPECT_EQ(saved.find("\"NaN\""), std::string::npos);
      EXPECT_EQ(saved.find("Inf\""), std::string::npos);
    }
    while (AppCount() > 0)
      DeleteApp(AppCount() - 1);
    TApp &loaded = LoadText(saved);
    const auto &losses = ctx().AppFile->LoadLosses;
    EXPECT_TRUE(losses.empty()) << losses.size() << " lines, the first: " << losses.front();
    EXPECT_EQ(SavedVariables(*loaded.Processors[0]), before);
    return loaded;
  }
  void CloseAll() {
    while (AppCount() > 0)
      DeleteApp(AppCount() - 1);
  }
  // The calculation print's lines that start with the text.
  long Told(const std::string &start) const {
    return std::count_if(calc.begin(), calc.end(),
                         [&](const std::string &line) { return line.starts_with(start); });
  }
};

} // namespace zr::test
