// A number member of the application file that is not finite, in any component outside the
// variables, is left out and told at the load; steps, "На начало" and a save keep every number finite.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "files/znFile.h"
#include "model/znApp.h"
#include "model/znProc.h"
#include "model/znVar.h"
#include "support/ExampleFixture.h"

namespace zr {
namespace {

using json = nlohmann::ordered_json;

// Each row loads the shipped example, modified through its JSON, with LoadText from ExampleTest,
// and deletes that application at the end.
class FiniteMembers : public test::ExampleTest {
protected:
  // The example with a fuzzy set over FC_STEAM beside its rule, so that a level's members are read.
  static json Example() {
    // substr(3) removes the three-byte UTF-8 byte order mark, which every load below adds back.
    json doc = json::parse(test::ExampleText().substr(3));
    json &rules = doc["Procs"][0]["RuleSets"][0];
    // NFuzzySet is set to 1 to match the one fuzzy set added next, so that the levels' members are
    // reached.
    rules["NFuzzySet"] = "1";
    rules["FuzzySets"] = json::parse(R"([{"name":"Пар","varOrder":"6","varID":"4","attr":"value",
      "fuzzyLevelCount":"2","Levels":[
        {"name":"LOW","a0":"2","a1":"2","a2":"4","a3":"8","sred":"3","color":"0"},
        {"name":"HIGH","a0":"4","a1":"8","a2":"15","a3":"15","sred":"11.5","color":"0"}]}])");
    return doc;
  }
};

// Each row replaces a single number member with a text that is not a finite number, then loads,
// runs, resets and saves the result.
TEST_F(FiniteMembers, AMemberThatIsNoFiniteNumberIsLeftOutAndToldInEveryComponent) {
  const struct {
    const char *pointer, *text;
  } rows[] = {
      {"/TimeStep", "NaN"},
      {"/CurTime", "NaN"},
      {"/TimeSave", "Inf"},
      {"/TimeCounter", "-Inf"},
      {"/Procs/0/ProcPeriod", "NaN"},
      {"/Procs/0/Penalty", "Inf"},
      {"/Procs/0/VesCV", "NaN"},
      {"/Procs/0/EFs/0/c", "NaN"},
      {"/Procs/0/EFs/0/Output", "Inf"},
      {"/Procs/0/TUNs/0/TF/0/k", "Inf"},
      {"/Procs/0/TUNs/0/MVTF/0/k", "Inf"},
      {"/Procs/0/TUNs/0/TF/0/timeDelay", "NaN"},
      {"/Procs/0/TUNs/0/TF/1/c", "-Inf"},
      {"/Procs/0/TUNs/0/TF/2/dispersion", "NaN"},
      {"/Procs/0/TUNs/0/TF/3/freq", "Inf"},
      {"/Procs/0/RuleSets/0/Rules/0/THEN/0/RightValue", "NaN"},
      {"/Procs/0/RuleSets/0/Rules/0/IF/0/RightValue", "Inf"},
      {"/Procs/0/RuleSets/0/Rules/0/IF/0/OldLeftValue", "-Inf"},
      {"/Procs/0/RuleSets/0/FuzzySets/0/Levels/0/a1", "NaN"},
      {"/Procs/0/RuleSets/0/FuzzySets/0/Levels/1/sred", "Inf"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(std::string(row.pointer) + " " + row.text);
    json doc = Example();
    const json::json_pointer at(row.pointer);
    ASSERT_TRUE(doc.contains(at));
    doc[at] = row.text;
    TApp &app = LoadText("\xEF\xBB\xBF" + doc.dump());
    // Only the last token of the pointer is named in the message, for example k for
    // /Procs/0/TUNs/0/TF/0/k.
    const std::string key = at.back();
    const std::string told =
        "ключ \"" + key + "\" не прочитан: значение — \"" + row.text + "\", а не конечное число";
    const std::vector<std::string> &losses = ctx().AppFile->LoadLosses;
    // Exactly one loss line must end with the message, even where the same key name occurs
    // elsewhere in the file.
    EXPECT_EQ(std::count_if(losses.begin(), losses.end(),
                            [&](const std::string &line) { return line.ends_with(told); }),
              1)
        << told;
    EXPECT_EQ(app.ProcCount(), 1) << "the rest of the file loads";
    TProc &p = *app.Processors[0];
    // The remaining counts show that the rest of the file still loaded: 8 variables, one tune and
    // one rule set.
    EXPECT_EQ(p.VarCount(), 8);
    EXPECT_EQ(p.TuneCount(), 1);
    EXPECT_EQ(p.RuleSetCount(), 1);

    const auto run = [&] {
      app.goapp = true;
      // PrepareNeeded is set before each run, so the second run also prepares the application
      // again.
      app.PrepareNeeded = true;
      for (int step = 0; step < 10; ++step)
        app.GuardedStep();
    };
    const auto expectFinite = [&](const char *when) {
      for (double x : {app.TimeStep, app.CurTime, app.TimeSave, app.TimeCounter})
        EXPECT_TRUE(std::isfinite(x)) << when;
      for (const auto &v : p.Vars)
        for (std::string_view k : TVar::ParamKeys()) {
          const std::string name(k);
          // Only parameters that IsRealParam reports as numbers are checked. Text parameters are
          // skipped.
          if (!v->IsRealParam(name)) continue;
          EXPECT_TRUE(std::isfinite(v->GetParamValue(name))) << v->Name << "." << k << " " << when;
        }
    };
    run();
    expectFinite("after 10 steps");
    p.ResetToStart(); // "На начало"
    // CurTime is reset as well, matching what the window does for "На начало".
    app.CurTime = 0;
    run();
    expectFinite("after 10 more steps");
    const std::string saved = ctx().AppFile->AppText(app);
    // The save must contain no NaN or Inf anywhere, not just in the member that was replaced.
    EXPECT_EQ(saved.find("NaN"), std::string::npos);
    EXPECT_EQ(saved.find("Inf"), std::string::npos);
    // The application is removed, so the next row starts with none loaded.
    DeleteApp(AppCount() - 1);
  }
}

} // namespace
} // namespace zr
