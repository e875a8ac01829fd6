/*
 * Checks the variable page and the helpers around it. Confirm reads each typed field, refuses a
 * bad name or a text that is no number without storing anything, writes the fields to the TVar in
 * a set order and shows the processor page again. The limit repair (CorrectLimits) is shared by
 * the page, the value dialog, single-key sets and scenario actions. VarPageTest builds variables
 * one by one and opens them through the shared selection state S(). ExampleLimitsTest edits the
 * loaded example and follows each edit through solver steps, a save and a reload. Free functions
 * such as LayoutVarPage, KindItemOf and ShowSignalLayout are checked on plain inputs, with boxes
 * recording every message and view recording the page shown.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "ExampleWindowFixture.h"
#include "PageFixture.h"
#include "SimPageFixture.h"
#include "files/znScenario.h"
#include "model/uDatabase.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "support/TempDir.h"
#include "ui/logic/SignalLayout.h"
#include "ui/logic/VarPage.h"

namespace zr::test {
namespace {

using namespace zr::ui;
using ::testing::ElementsAre;

// Opens variables the way the processor list does, so each test can drive Confirm, Cancel and the
// selectors on the same VarPage object.
class VarPageTest : public PageTest {
protected:
  // Opens variable v on the page, as the processor list's double click does.
  VarForm Open(std::int32_t v, TDWantedAction action = waEditVar) {
    // Points the shared selection at variable v of application 0 on proc. The wanted action tells
    // Confirm whether it edits a variable, edits a set member (waVSetEditVar) or finishes an add.
    S().CurProcessor = proc;
    S().CurApp = 0;
    S().CurVar = v;
    S().CurKind = nkVar;
    S().WantedAction = action;
    // RefreshWindow runs before Show so the page reads the selection just set. Show returns a
    // fresh VarForm filled from the variable, which a case edits and hands back to Confirm.
    S().RefreshWindow();
    return Pages().Var.Show();
  }
  VarPage &Page() { return Pages().Var; }
};

// Each case types a name into variable 1 ("Second") and confirms it. A refused name leaves exactly
// one box and keeps pgVar shown. An accepted name is stored and the view goes back to pgProc.
TEST_F(VarPageTest, NameRulesRefuseAndKeepThePage) {
  AddVar(vrCV, "First");
  AddVar(vrMV, "Second");
  // long30 is 30 bytes: "L" and 29 'x'. The case long30 + "zzz" is 33 bytes but matches the third
  // variable on its first 30, so it counts as a duplicate.
  const std::string long30 = "L" + std::string(29, 'x');
  AddVar(vrDV, long30);
  const struct {
    std::string typed;
    const char *box; // nullptr: accepted
  } cases[] = {
      {"", "? Имя переменной должно начинаться с латинской буквы, \"_\" или \"$\"!"},
      {"1abc", "? Имя переменной должно начинаться с латинской буквы, \"_\" или \"$\"!"},
      {"Жара", "? Имя переменной должно начинаться с латинской буквы, \"_\" или \"$\"!"},
      {"first", "? Переменная с таким именем уже есть!"},        // the first variable, any case
      {long30 + "zzz", "? Переменная с таким именем уже есть!"}, // equal on its first 30 bytes
      {"SECOND", nullptr},                                       // its own name
      {"_x", nullptr},
      {"$y", nullptr},
  };
  for (const auto &c : cases) {
    // Boxes are cleared per case so ElementsAre sees only this case's message.
    boxes.Boxes.clear();
    // The page is reopened for every case because an accepted case renames variable 1, and the
    // next form must start from the stored name.
    VarForm f = Open(1);
    f.Name = c.typed;
    const bool left = Page().Confirm(f);
    if (c.box) {
      EXPECT_FALSE(left) << c.typed;
      EXPECT_THAT(boxes.Boxes, ElementsAre(c.box)) << c.typed;
      EXPECT_EQ(view.PageShown, pgVar);
    } else {
      EXPECT_TRUE(left) << c.typed;
      EXPECT_EQ(proc->VarAt(1).Name, c.typed);
      EXPECT_EQ(view.PageShown, pgProc);
    }
  }
  // A long name is stored as it was checked: cut at a whole character.
  VarForm f = Open(1);
  // 29 one-byte letters plus a Cyrillic letter of two bytes make 31 bytes. A 30-byte cut would
  // split that letter, so the stored name drops it whole and keeps 29 bytes.
  f.Name = "N" + std::string(28, 'n') + "Ж";
  ASSERT_TRUE(Page().Confirm(f));
  EXPECT_EQ(proc->VarAt(1).Name, "N" + std::string(28, 'n'));
}

// The example loaded from its file, its variables edited on the page as the engineer types them.
using ExampleLimitsTest = ExampleWindowTest;

// Each case types fields on the example's variable page and confirms them. It then checks the
// eight limits, the nesting, 100 solver steps and a save and reload of the result.
TEST_F(ExampleLimitsTest, EveryEditThatLeavesABandBeyondItsHolderIsRepairedToldAndKeptOverASave) {
  // The repair message. A case expects it only when the apply had to correct the set.
  const std::string told = "! Пределы были указаны некорректно! Исправлено.";
  using Typed = std::vector<std::pair<std::string VarForm::*, const char *>>;
  struct Case {
    const char *what;
    const char *var;
    Typed before; // an edit applied first, without a repair
    Typed edit;
    bool repaired;
    std::array<double, 8> want; // valid, limits, control, sliding
  };
  // A typed value that breaks the order of valid range and limits is repaired and told, for
  // example ValidHL 40 pulls LimitMax 90 and the whole band down to 40. A band left wholly beyond
  // new limits is moved silently: 48..56 under limits 58..62 becomes 58..58.
  const Case cases[] = {
      {"RVP_BOT's valid range narrowed to 0..40",
       "RVP_BOT",
       {},
       {{&VarForm::ValidHL, "40"}},
       true,
       {0, 40, 30, 40, 40, 40, 40, 40}},
      {"RVP_BOT's valid range moved to 100..150",
       "RVP_BOT",
       {},
       {{&VarForm::ValidLL, "100"}},
       true,
       {100, 150, 100, 100, 100, 100, 100, 100}},
      // The band the page still shows lies wholly beyond the new limits: its setter lands it on their
      // nearest end, a clamp, which is told by the fields alone.
      {"FC_REFLUX's limits moved to 58..62 above its band 48..56",
       "FC_REFLUX",
       {{&VarForm::ControlL, "48"}, {&VarForm::ControlH, "56"}},
       {{&VarForm::LimitMin, "58"}, {&VarForm::LimitMax, "62"}},
       false,
       {58, 62, 58, 62, 58, 58, 58, 58}},
      {"FC_REFLUX's limits moved to 0..15 below its band",
       "FC_REFLUX",
       {},
       {{&VarForm::LimitMin, "0"}, {&VarForm::LimitMax, "15"}},
       false,
       {0, 15, 0, 15, 15, 15, 15, 15}},
      {"TI_TOP's limits typed as 300..400 above its valid range",
       "TI_TOP",
       {},
       {{&VarForm::LimitMin, "300"}, {&VarForm::LimitMax, "400"}},
       true,
       {0, 200, 200, 200, 200, 200, 200, 200}},
      {"FC_STEAM's control limits typed below its limits",
       "FC_STEAM",
       {},
       {{&VarForm::ControlL, "-7.46"}, {&VarForm::ControlH, "-5.55"}},
       false,
       {2, 15, 2, 15, 2, 2, 2, 2}},
  };
  // Writes each text through its member pointer in the listed order.
  const auto type = [](VarForm &f, const Typed &fields) {
    for (const auto &[field, text] : fields)
      f.*field = text;
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The "before" edit is confirmed on its own first, so the measured edit meets a band already
    // stored by a separate apply.
    if (!c.before.empty()) {
      VarForm f = Open(c.var);
      type(f, c.before);
      ASSERT_TRUE(logic->Pages.Var.Confirm(f));
    }
    boxes.Boxes.clear();
    VarForm f = Open(c.var);
    type(f, c.edit);
    // Only this confirm's boxes count, since they were cleared just before the page was reopened.
    ASSERT_TRUE(logic->Pages.Var.Confirm(f));
    EXPECT_EQ(boxes.Boxes, c.repaired ? std::vector<std::string>{told} : std::vector<std::string>{});
    TVar *v = &Var(c.var);
    EXPECT_EQ(Limits(*v), c.want);
    ExpectNests(*v, "applied");

    // The solver plans within the band, and every member stays nested.
    AppAt(0)->RunN = 100;
    logic->Run.NSteps();
    for (const auto &member : Proc().Vars) {
      ExpectNests(*member, "after 100 steps");
      // An MV's steady-state value must sit inside its band ControlL..ControlH after the run.
      if (member->Role == vrMV) {
        EXPECT_GE(member->SSValue, member->ControlL) << member->Name;
        EXPECT_LE(member->SSValue, member->ControlH) << member->Name;
      }
    }
    // No scenario action touches an MV's limits.
    if (v->Role == vrMV) {
      EXPECT_EQ(Limits(*v), c.want);
    }

    // Saves, loads and starts the example again, so the next case edits the example's own values
    // rather than the last case's result.
    ExpectKeptOverASaveThenStartAgain(c.var);
  }
  // Repair messages are expected. An error box in any case fails the test.
  EXPECT_TRUE(boxes.Errors().empty());
}

// Single-key sets (a script's, a rule's, a link's) can leave the band reversed; the page, the value
// dialog and the scenario engine each nest the set with one repair, and the file keeps it.
TEST_F(ExampleLimitsTest, ABandTheKeysLeftReversedIsNestedByOneRepairOnEveryCaller) {
  const std::string told = "! Пределы были указаны некорректно! Исправлено.";
  enum Caller { page, dialog, scenario };
  using Keys = std::vector<std::pair<const char *, const char *>>;
  // Each key is applied alone, with no repair between them. In this order they leave RVP_BOT's
  // band reversed (70..66), as the first case's text says.
  const Keys upward = {{"limitmin", "70"}, {"controll", "60"}, {"limitmax", "150"}, {"limitmin", "100"}};
  struct Case {
    const char *what;
    const char *var;
    Keys keys;
    Caller caller;
    std::array<double, 8> want; // valid, limits, control, sliding
  };
  const Case cases[] = {
      {"RVP_BOT's band 70..66, its valid maximum typed as 80 on the page",
       "RVP_BOT",
       upward,
       page,
       {0, 80, 80, 80, 80, 80, 80, 80}},
      {"RVP_BOT's band 70..66 and valid maximum 80, then the value dialog",
       "RVP_BOT",
       [&] {
         Keys k = upward;
         k.emplace_back("validhl", "80");
         return k;
       }(),
       dialog,
       {0, 80, 80, 80, 80, 80, 80, 80}},
      {"RVP_BOT's band 50..-15 under limits -20..-15, then the scenario's low limit 55",
       "RVP_BOT",
       {{"limitmin", "-20"}, {"limitmax", "-10"}, {"controlh", "60"}, {"limitmax", "-15"}},
       scenario,
       {0, 150, 0, 0, 0, 0, 0, 0}},
      {"FC_REFLUX's band 100..75 above its valid range, then the value dialog",
       "FC_REFLUX",
       {{"limitmin", "75"}, {"controll", "60"}, {"limitmax", "150"}, {"limitmin", "100"}, {"validhl", "80"}},
       dialog,
       {0, 80, 80, 80, 80, 80, 80, 80}},
      {"FC_REFLUX's band 20..5 below its valid range, then the value dialog",
       "FC_REFLUX",
       {{"limitmax", "15"}, {"controlh", "30"}, {"limitmin", "0"}, {"limitmax", "5"}, {"validll", "10"}},
       dialog,
       {10, 120, 10, 10, 10, 10, 10, 10}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TVar *v = &Var(c.var);
    // SetParam writes the keys straight to the variable. The band is still reversed when the
    // caller below runs.
    for (const auto &[key, text] : c.keys)
      v->SetParam(key, text);
    boxes.Boxes.clear();
    switch (c.caller) {
    case page: {
      VarForm f = Open(c.var);
      // Only the page case uses upward unchanged, so this types the maximum 80 that the dialog
      // cases set by key.
      if (c.keys == upward) f.ValidHL = "80";
      ASSERT_TRUE(logic->Pages.Var.Confirm(f));
      // The page tells its repair with a box. The dialog repairs the same kind of set without one.
      EXPECT_EQ(boxes.Boxes, std::vector<std::string>{told});
      break;
    }
    case dialog:
      ApplyInTheValueDialog(c.var);
      EXPECT_TRUE(boxes.Boxes.empty());
      break;
    case scenario: {
      TAction action;
      action.VarName = c.var;
      action.VarIndex = -1;
      // A low-limit action with value 55 on a variable named, not indexed (VarIndex -1). An empty
      // return means the action was applied without a complaint.
      action.ParamName = std::string(kParamLowLimit);
      action.ParamValue = 55;
      EXPECT_EQ(ApplyScenarioAction(Proc(), action), "");
      break;
    }
    }
    // The variable is looked up again by name after the caller, as the other checks in this file
    // do after an apply.
    v = &Var(c.var);
    EXPECT_EQ(Limits(*v), c.want);
    // The repair leaves both soft margins at zero for these sets.
    EXPECT_EQ(v->SoftDeltaMin, 0);
    EXPECT_EQ(v->SoftDeltaMax, 0);
    // CorrectLimits returns true only when it changed something. A second call on a nested set
    // must change nothing, which the comparison just after it checks.
    EXPECT_FALSE(v->CorrectLimits()) << "a second repair";
    EXPECT_EQ(Limits(*v), c.want);

    AppAt(0)->RunN = 20;
    logic->Run.NSteps();
    for (const auto &member : Proc().Vars)
      ExpectNests(*member, "after 20 steps");
    ExpectKeptOverASaveThenStartAgain(c.var);
  }
  EXPECT_TRUE(boxes.Errors().empty());
}

// A save made while a limited CV's sliding limits are on their way to the band loses neither pair.
TEST_F(ExampleLimitsTest, ASaveOnTheWayToTheBandLoadsWithTheOperatorsBandAndTheSlidingLimits) {
  // With a rate of 1 the sliding limits move one unit per step toward the band. After 3 steps
  // 51..67 becomes 54..70.
  SetRates("RVP_BOT", "1");
  // The band 80..85 is stored at once, while the sliding pair starts at 51..67 and has to travel
  // toward it.
  ApplyInTheValueDialog("RVP_BOT", "80", "85");
  const TVar *v = &Var("RVP_BOT");
  EXPECT_EQ(Limits(*v), (std::array<double, 8>{0, 150, 30, 90, 80, 85, 51, 67}));
  AppAt(0)->RunN = 3;
  logic->Run.NSteps();
  v = &Var("RVP_BOT");
  EXPECT_EQ(Limits(*v), (std::array<double, 8>{0, 150, 30, 90, 80, 85, 54, 70}));
  SaveCloseAndLoad();
  EXPECT_EQ(Limits(Var("RVP_BOT")), (std::array<double, 8>{0, 150, 30, 90, 80, 85, 54, 70}));
  // The approach goes on from where it was saved.
  AppAt(0)->RunN = 30;
  logic->Run.NSteps();
  // From 54..70 the high end needs 15 steps to reach 85 and the low end 26 to reach 80. Within 30
  // steps both arrive and stop on the band.
  EXPECT_EQ(Limits(Var("RVP_BOT")), (std::array<double, 8>{0, 150, 30, 90, 80, 85, 80, 85}));
}

// Whatever a key (a script's, a rule's, a link's) or a file gives a limit, no value and no sliding
// limit becomes NaN or infinite; one repair leaves every bound a number and the set nested.
TEST_F(ExampleLimitsTest, NoValueOrSlidingLimitTakesWhatIsNoFiniteNumberFromAKeyOrAFile) {
  using Sets = std::vector<std::pair<const char *, const char *>>;
  const struct {
    const char *var;
    Sets keys;    // single-key sets on the loaded example
    Sets members; // or the file's members of the variable
  } cases[] = {
      {"FC_REFLUX", {{"controlh", "20"}, {"controll", "NaN"}}, {}},
      {"FC_REFLUX", {}, {{"ControlL", "NaN"}, {"ControlH", "20"}}},
      {"FC_STEAM", {}, {{"ControlL", "NaN"}, {"ControlH", "4"}}},
      {"RVP_BOT", {{"validhl", "Inf"}, {"limitmax", "Inf"}, {"controlh", "Inf"}}, {}},
      {"FC_REFLUX", {{"validhl", "Inf"}, {"limitmax", "Inf"}, {"controlh", "Inf"}}, {}},
      {"RVP_BOT", {{"validll", "-Inf"}, {"limitmin", "-Inf"}, {"controll", "-Inf"}}, {}},
      {"RVP_BOT", {{"validll", "-Inf"}, {"limitmin", "-Inf"}, {"controll", "NaN"}}, {}},
      {"RVP_BOT", {}, {{"ValidHL", "Inf"}, {"LimitMax", "Inf"}, {"ControlH", "Inf"}}},
      {"TI_TOP", {}, {{"ValidLL", "Inf"}, {"ValidHL", "Inf"}}},
      {"PI_TOP", {{"softdeltamin", "NaN"}, {"softdeltamax", "Inf"}}, {}},
  };
  // Checks 17 numbers of every variable in the processor: values, averages, the limits, the
  // sliding pair and both soft margins.
  const auto expectFinite = [&](const std::string &when) {
    for (const auto &v : Proc().Vars) {
      const double xs[] = {v->ProcValue,    v->CalcValue,   v->CorrValue, v->SSValue,    v->ProcAverage,
                           v->CalcAverage,  v->CorrAverage, v->ValidLL,   v->ValidHL,    v->LimitMin,
                           v->LimitMax,     v->ControlL,    v->ControlH,  v->ControlMin, v->ControlMax,
                           v->SoftDeltaMin, v->SoftDeltaMax};
      for (double x : xs)
        EXPECT_TRUE(std::isfinite(x)) << v->Name << " " << when;
    }
  };
  for (const auto &c : cases) {
    const std::string what = std::string(c.var) + (c.keys.empty() ? " from the file" : " by keys");
    SCOPED_TRACE(what);
    if (!c.members.empty()) {
      // The first three bytes of the example are dropped before JSON parsing. The named variable's
      // members under the first processor's PVs are overwritten with the case's texts.
      auto doc = nlohmann::ordered_json::parse(ExampleBytes().substr(3));
      for (auto &member : doc["Procs"][0]["PVs"])
        if (member["Name"] == c.var)
          for (const auto &[key, text] : c.members)
            member[key] = text;
      // The same three bytes are put back in front, and the example is started again from the
      // edited text.
      StartAgain("\xEF\xBB\xBF" + doc.dump());
      // Each left out and told, as the load tells every value it leaves out.
      const std::vector<std::string> &losses = ctx().AppFile->LoadLosses;
      for (const auto &[key, text] : c.members) {
        // Only a text that does not parse to a finite number is expected among the losses. "20" is
        // read normally and has no loss line.
        if (std::isfinite(TextToFloat(text))) continue;
        const std::string told =
            std::string("ключ \"") + key + "\" не прочитан: значение — \"" + text + "\", а не конечное число";
        // Exactly one loss line must end with the message for this key and text, so a value left
        // out is neither silent nor told twice.
        EXPECT_EQ(std::count_if(losses.begin(), losses.end(),
                                [&](const std::string &line) { return line.ends_with(told); }),
                  1)
            << told;
      }
    }
    TVar *v = &Var(c.var);
    for (const auto &[key, text] : c.keys)
      v->SetParam(key, text);
    expectFinite("as set");
    AppAt(0)->RunN = 10;
    logic->Run.NSteps();
    expectFinite("after 10 steps");
    v = &Var(c.var);
    // Even when the keys set LimitMax to Inf, 10 steps must leave the sliding maximum at or below
    // the limit.
    EXPECT_LE(v->ControlMax, v->LimitMax) << "the sliding maximum climbs no further than the limit";
    // The result is not checked here because some sets are already nested. The call after it must
    // then find nothing left to repair.
    v->CorrectLimits();
    expectFinite("repaired");
    ExpectNests(*v, "repaired");
    const auto repaired = Limits(*v);
    EXPECT_FALSE(v->CorrectLimits()) << "a second repair";
    EXPECT_EQ(Limits(*v), repaired);
    logic->Run.NSteps();
    expectFinite("after 10 more steps");
    // The application node is selected so that SaveApp writes this application, whose text Saved
    // returns.
    view.Selected = NodeOf(nkApp, 0);
    logic->Commands.SaveApp();
    const std::string saved = Saved();
    // A finite set must not write the words NaN or Inf anywhere in the saved text.
    EXPECT_EQ(saved.find("NaN"), std::string::npos);
    EXPECT_EQ(saved.find("Inf"), std::string::npos);
    ExpectKeptOverASaveThenStartAgain(c.var);
  }
  EXPECT_TRUE(boxes.Errors().empty());
}

// Whatever a key (a script's, a rule's, a link's, the attribute table's), a scenario's value or the file
// gives a variable's real-valued attribute, none of its numbers becomes NaN or infinite: the key
// leaves the attribute as it was, the file's member is left out and told.
TEST_F(ExampleLimitsTest, NoNumberOfAVariableTakesWhatIsNoFiniteNumberFromAKeyAScenarioOrTheFile) {
  enum Way { key, scenario, file };
  const struct {
    Way way;
    const char *var, *name, *text;
  } cases[] = {
      {key, "FI_FEED", "value", "NaN"},           {key, "FI_FEED", "", "Inf"},
      {scenario, "FI_FEED", "", "NaN"},           {key, "TI_TOP", "innovation", "NaN"},
      {key, "RVP_BOT", "initvalue", "NaN"},       {key, "TI_TOP", "averagetime", "Inf"},
      {key, "TI_TOP", "ssedge", "NaN"},           {key, "FC_STEAM", "procvalue", "Inf"},
      {key, "FC_STEAM", "calcvalue", "-Inf"},     {key, "TI_TOP", "procaverage", "NaN"},
      {key, "TI_TOP", "corraverage", "-Inf"},     {key, "RVP_BOT", "average", "NaN"},
      {key, "RVP_BOT", "maxmoveup", "NaN"},       {key, "RVP_BOT", "maxmovedown", "Inf"},
      {file, "TI_TOP", "InitValue", "NaN"},       {file, "TI_TOP", "Average", "Inf"},
      {file, "TI_TOP", "AverageTime", "Inf"},     {file, "TI_TOP", "SSedge", "NaN"},
      {file, "TI_TOP", "PredictionError", "NaN"}, {file, "RVP_BOT", "predictionSSValue", "-Inf"},
      {file, "FI_FEED", "Value", "Inf"},          {file, "FI_FEED", "ProcValue", "NaN"},
      {file, "FC_STEAM", "MaxMoveUp", "Inf"},
  };
  // Each case puts one non-finite text into a variable attribute by a key, a scenario value or a
  // file member. The checks below then run steps, a reset to start, more steps and a save.
  for (const auto &c : cases) {
    const std::string what = std::string(c.var) + " " + c.name + " " + c.text;
    SCOPED_TRACE(what);
    if (c.way == file) {
      auto doc = nlohmann::ordered_json::parse(ExampleBytes().substr(3));
      for (auto &member : doc["Procs"][0]["PVs"])
        if (member["Name"] == c.var) member[c.name] = c.text;
      StartAgain("\xEF\xBB\xBF" + doc.dump());
      const std::vector<std::string> &losses = ctx().AppFile->LoadLosses;
      const std::string told = std::string("ключ \"") + c.name + "\" не прочитан: значение — \"" + c.text +
                               "\", а не конечное число";
      EXPECT_EQ(std::count_if(losses.begin(), losses.end(),
                              [&](const std::string &line) { return line.ends_with(told); }),
                1)
          << told;
    } else {
      // The raw text of every key before the set. The comparison after the set must find all of
      // them unchanged, because the set is refused as a whole.
      const std::vector<std::string> before = [&] {
        std::vector<std::string> all;
        for (std::string_view k : TVar::ParamKeys())
          all.push_back(Var(c.var).GetParamRaw(std::string(k)));
        return all;
      }();
      if (c.way == key) {
        // The cases include an empty key name with "Inf". That set must also leave every key as it
        // was.
        Var(c.var).SetParam(c.name, c.text);
      } else {
        TAction action;
        action.VarName = c.var;
        action.VarIndex = -1;
        action.ParamName = std::string(kParamValue);
        // The scenario's value is read from the same text, so it arrives as a non-finite double
        // rather than as a string.
        action.ParamValue = TextToFloat(c.text);
        ApplyScenarioAction(Proc(), action);
      }
      // k walks before in the same ParamKeys order that filled it.
      std::size_t k = 0;
      for (std::string_view name : TVar::ParamKeys())
        EXPECT_EQ(Var(c.var).GetParamRaw(std::string(name)), before[k++]) << name << " left as it was";
    }
    ExpectEveryNumberFinite("as set");
    AppAt(0)->RunN = 10;
    logic->Run.NSteps();
    ExpectEveryNumberFinite("after 10 steps");
    // A reset to start must also produce finite numbers, and the steps after it start from that
    // state.
    logic->Run.ResetToStart();
    ExpectEveryNumberFinite("at the start");
    logic->Run.NSteps();
    ExpectEveryNumberFinite("after 10 more steps");
    ExpectAFiniteSaveThenStartAgain();
  }
  EXPECT_TRUE(boxes.Errors().empty());
}

// Finite bounds at the edge of the doubles overflow the solver's and the prediction's own sums: such a
// result never reaches a variable, the step keeps the last finite value and the print tells it once.
TEST_F(ExampleLimitsTest, TheSolversAndThePredictionsOverflowNeverReachAVariable) {
  // Two cases push FC_STEAM's six bounds to a huge negative value and make another variable an MV.
  // The third sets TI_TOP's band to ±1e300 and its average to 1e200.
  const struct {
    const char *what, *low, *mv, *told;
  } cases[] = {
      {"FC_STEAM at -1e308, RVP_BOT an MV", "-1e308", "RVP_BOT",
       "Ошибка: решение для RVP_BOT не является числом, оставлено прежнее значение"},
      {"FC_STEAM at -1.7e308, TI_TOP an MV", "-1.7e308", "TI_TOP",
       "Ошибка: решение для TI_TOP не является числом, оставлено прежнее значение"},
      {"TI_TOP's averages beyond 1e154", nullptr, nullptr,
       "Ошибка: прогноз TI_TOP не является числом, оставлен прежний"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.low) {
      VarForm f = Open("FC_STEAM");
      // All six fields get the same text, so valid range, limits and band collapse to one point
      // far below zero.
      f.ValidLL = f.LimitMin = f.ControlL = f.ValidHL = f.LimitMax = f.ControlH = c.low;
      ASSERT_TRUE(logic->Pages.Var.Confirm(f));
      f = Open(c.mv);
      f.Role = vrMV - 1;
      ASSERT_TRUE(logic->Pages.Var.Confirm(f));
    } else {
      VarForm f = Open("TI_TOP");
      f.ValidLL = f.LimitMin = f.ControlL = "-1e300";
      f.ValidHL = f.LimitMax = f.ControlH = "1e300";
      ASSERT_TRUE(logic->Pages.Var.Confirm(f));
      Var("TI_TOP").SetParam("average", "1e200");
    }
    std::vector<std::string> printed;
    // Every line the calculation prints is collected. The callback is cleared again after the
    // steps because it holds a reference to printed, a local vector.
    ctx().CalcPrn.SetCallback([&](const std::string &line) { printed.push_back(line); });
    AppAt(0)->RunN = 30;
    logic->Run.NSteps();
    ExpectEveryNumberFinite("after 30 steps");
    ctx().CalcPrn.SetCallback(nullptr);
    // Counts exact copies of the expected line. At least one means the overflow was told.
    const auto told = std::count(printed.begin(), printed.end(), c.told);
    EXPECT_GE(told, 1);
    // For the prediction the line must appear exactly once, because the averages are not moved on
    // by the step that overflows.
    if (!c.low) {
      EXPECT_EQ(told, 1) << "the averages stay where the prediction overflows";
    }
    ExpectAFiniteSaveThenStartAgain();
  }
  EXPECT_TRUE(boxes.Errors().empty());
}

// A band typed wholly beyond the engineering limits, on the page or in the value dialog, lands on
// their nearest end without a message; one that reaches into them is clamped as before.
TEST_F(ExampleLimitsTest, ATypedBandBeyondTheLimitsLandsOnTheirNearestEndOnThePageAndInTheDialog) {
  // RVP_BOT's limits are 30..90, FC_REFLUX's 10..90 and FC_STEAM's 2..15. A band wholly above
  // lands on the top end (95..100 gives 90..90) and one wholly below on the bottom end. 20..60
  // reaches into RVP_BOT's limits, so only its low end is clamped, giving 30..60.
  const struct {
    const char *var, *lo, *hi;
    double wantLo, wantHi;
  } cases[] = {
      {"RVP_BOT", "95", "100", 90, 90},     {"RVP_BOT", "-10", "20", 30, 30},
      {"FC_REFLUX", "95", "100", 90, 90},   {"FC_REFLUX", "0", "5", 10, 10},
      {"FC_STEAM", "-7.46", "-5.55", 2, 2}, {"RVP_BOT", "20", "60", 30, 60},
      {"RVP_BOT", "70", "100", 70, 90},
  };
  // The same cases run first on the page and then in the value dialog, with no box expected on
  // either.
  for (bool onPage : {true, false}) {
    for (const auto &c : cases) {
      const std::string what =
          std::string(c.var) + " " + c.lo + ".." + c.hi + (onPage ? " on the page" : " in the dialog");
      SCOPED_TRACE(what);
      boxes.Boxes.clear();
      // The wrapper stops this case if TypeBand itself fails an assertion.
      ASSERT_NO_FATAL_FAILURE(TypeBand(c.var, c.lo, c.hi, onPage));
      EXPECT_TRUE(boxes.Boxes.empty());
      const TVar &v = Var(c.var);
      EXPECT_EQ(v.ControlL, c.wantLo);
      EXPECT_EQ(v.ControlH, c.wantHi);
      ExpectNests(v, what);
      ExpectKeptOverASaveThenStartAgain(c.var);
    }
  }
}

// A band typed inside a band the keys left reversed is placed whole: neither end is refused by the
// other's old place, and the repair after it finds nothing.
TEST_F(ExampleLimitsTest, ABandTypedOverABandTheKeysLeftReversedLandsAsTyped) {
  using Keys = std::vector<std::pair<const char *, const char *>>;
  // Each key set leaves the band reversed, for example 70..66 for RVP_BOT. A band then typed
  // inside or across that pair, such as 67..69, is stored exactly as typed.
  const Keys rvpUp = {{"limitmin", "70"}, {"controll", "60"}, {"limitmin", "30"}};    // 70..66
  const Keys rvpDown = {{"limitmax", "40"}, {"controlh", "55"}, {"limitmax", "90"}};  // 50..40
  const Keys tiUp = {{"limitmin", "85"}, {"controll", "70"}, {"limitmin", "40"}};     // TI_TOP
  const Keys refluxUp = {{"limitmin", "75"}, {"controll", "30"}, {"limitmin", "10"}}; // FC_REFLUX
  const struct {
    const char *var;
    const Keys &keys;
    const char *lo, *hi;
    double wantLo, wantHi;
  } cases[] = {
      {"RVP_BOT", rvpUp, "67", "69", 67, 69},  {"RVP_BOT", rvpUp, "66.5", "69.5", 66.5, 69.5},
      {"RVP_BOT", rvpUp, "40", "60", 40, 60},  {"RVP_BOT", rvpDown, "42", "48", 42, 48},
      {"TI_TOP", tiUp, "82", "84", 82, 84},    {"FC_REFLUX", refluxUp, "71", "74", 71, 74},
      {"RVP_BOT", rvpUp, "95", "100", 90, 90},
  };
  for (bool onPage : {true, false}) {
    for (const auto &c : cases) {
      const std::string what =
          std::string(c.var) + " " + c.lo + ".." + c.hi + (onPage ? " on the page" : " in the dialog");
      SCOPED_TRACE(what);
      TVar *v = &Var(c.var);
      for (const auto &[key, text] : c.keys)
        v->SetParam(key, text);
      // The case only means something when the keys really left ControlL above ControlH.
      ASSERT_GT(v->ControlL, v->ControlH) << "the keys left the band reversed";
      boxes.Boxes.clear();
      ASSERT_NO_FATAL_FAILURE(TypeBand(c.var, c.lo, c.hi, onPage));
      EXPECT_TRUE(boxes.Boxes.empty());
      v = &Var(c.var);
      EXPECT_EQ(v->ControlL, c.wantLo);
      EXPECT_EQ(v->ControlH, c.wantHi);
      ExpectNests(*v, what);
      EXPECT_FALSE(v->CorrectLimits()) << "the repair after it";
      ExpectKeptOverASaveThenStartAgain(c.var);
    }
  }
}

// The keys "controlmin" and "controlmax" move the sliding limit and the band after it; one that is no
// finite number changes neither, and a finite one the sliding setter refuses still moves the band.
TEST_F(ExampleLimitsTest, ASlidingLimitKeyThatIsNoFiniteNumberChangesNothing) {
  // A rate of 0.001 keeps the sliding pair away from the band after the dialog. With no rate, as
  // in the RVP_BOT controlmin case, the sliding pair equals the band at once (45..60).
  const struct {
    const char *var, *rate, *lo, *hi, *key, *text;
    std::array<double, 4> want; // band, then sliding
  } cases[] = {
      {"PI_TOP", "0.001", "1.2", "1.3", "controlmin", "NaN", {1.2, 1.3, 0.951, 1.151}},
      {"PI_TOP", "0.001", "1.2", "1.3", "controlmax", "-Inf", {1.2, 1.3, 0.951, 1.151}},
      {"RVP_BOT", "0.001", "45", "60", "controlmax", "NaN", {45, 60, 49.999, 65.999}},
      {"RVP_BOT", "0.001", "45", "60", "controlmax", "Inf", {45, 60, 49.999, 65.999}},
      {"RVP_BOT", nullptr, "45", "60", "controlmin", "-Inf", {45, 60, 45, 60}},
      // Refused by the sliding setter: the band comes to the sliding limit.
      {"PI_TOP", "0.001", "1.2", "1.3", "controlmin", "2", {0.951, 1.3, 0.951, 1.151}},
  };
  for (const auto &c : cases) {
    const std::string what = std::string(c.var) + " " + c.key + " " + c.text;
    SCOPED_TRACE(what);
    // Rates are set only where the case gives one, so the RVP_BOT case without a rate keeps the
    // example's own.
    if (c.rate) SetRates(c.var, c.rate);
    ApplyInTheValueDialog(c.var, c.lo, c.hi);
    Var(c.var).SetParam(c.key, c.text);
    const TVar &v = Var(c.var);
    const std::array<double, 4> got{v.ControlL, v.ControlH, v.ControlMin, v.ControlMax};
    // The values are compared within 1e-12 because the sliding ends come from steps of 0.001.
    for (std::size_t k = 0; k < got.size(); ++k)
      EXPECT_NEAR(got[k], c.want[k], 1e-12) << k;
    // Only the band is compared after the reload, against what this apply left.
    SaveCloseAndLoad();
    EXPECT_EQ(Var(c.var).ControlL, got[0]) << "saved";
    EXPECT_EQ(Var(c.var).ControlH, got[1]) << "saved";
    // Starts the example again, so every case begins from the loaded values.
    StartAgain();
  }
}

// A band saved while its sliding limits were on their way, after a key switched "limited" off,
// comes back from the file as saved.
TEST_F(ExampleLimitsTest, ABandSavedAfterLimitedWasSwitchedOffOnItsWayLoadsAsSaved) {
  SetRates("PI_TOP", "0.001");
  ApplyInTheValueDialog("PI_TOP", "1.2", "1.3");
  ASSERT_NEAR(Var("PI_TOP").ControlMin, 0.951, 1e-12);
  ASSERT_NEAR(Var("PI_TOP").ControlMax, 1.151, 1e-12);
  // The key switches "limited" off while the sliding pair (0.951..1.151) is still below the band.
  Var("PI_TOP").SetParam("limited", "false");
  SaveCloseAndLoad();
  EXPECT_EQ(Var("PI_TOP").ControlL, 1.2);
  EXPECT_EQ(Var("PI_TOP").ControlH, 1.3);
  // A second save and load must write the loaded band again, not the sliding pair.
  SaveCloseAndLoad();
  EXPECT_EQ(Var("PI_TOP").ControlL, 1.2) << "a save of what was loaded writes it again";
  EXPECT_EQ(Var("PI_TOP").ControlH, 1.3);
  // The saved JSON holds ControlL as the text "1.2".
  EXPECT_NE(Saved().find(R"("ControlL":"1.2")"), std::string::npos);
}

// A soft margin typed as the band's whole width is no correction, though the subtraction rounds.
TEST_F(ExampleLimitsTest, AMarginTypedAsTheBandsWidthIsKeptWithoutAMessage) {
  // The band width is typed as both margins. In doubles 1.15 - 0.95 may not equal 0.2 exactly, yet
  // no correction is told. For TI_TOP a margin of 14.5 exceeds the width 80.1 - 65.7 = 14.4, so
  // the repair sets both margins to the width divided by three, about 4.8.
  const struct {
    const char *var, *lo, *hi, *margin;
    bool told;
  } cases[] = {
      {"PI_TOP", "0.95", "1.15", "0.2", false},
      {"TI_TOP", "65.7", "80.1", "14.4", false},
      {"TI_TOP", "65.7", "80.1", "14.5", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.var) + " " + c.margin);
    boxes.Boxes.clear();
    VarForm f = Open(c.var);
    f.ControlL = c.lo;
    f.ControlH = c.hi;
    f.SoftMin = c.margin;
    f.SoftMax = c.margin;
    ASSERT_TRUE(logic->Pages.Var.Confirm(f));
    EXPECT_EQ(boxes.Boxes, c.told
                               ? std::vector<std::string>{"! Пределы были указаны некорректно! Исправлено."}
                               : std::vector<std::string>{});
    const TVar &v = Var(c.var);
    EXPECT_EQ(v.SoftDeltaMin, c.told ? (v.ControlH - v.ControlL) / 3 : TextToFloat(c.margin));
    EXPECT_EQ(v.SoftDeltaMax, v.SoftDeltaMin);
  }
}

// What a narrowed valid range moves and what it leaves, as the README tells it.
TEST_F(ExampleLimitsTest, ANarrowedRangeMovesTheInitialValueForGoodAndLeavesTheModelsAverage) {
  // Narrowing ValidHL from 150 to 40 moves InitValue to 40 at once. Each of 5 steps then reads
  // ProcValue 40, while CalcAverage stays at 60 because the models' sum is not limited.
  VarForm f = Open("RVP_BOT");
  f.ValidHL = "40";
  ASSERT_TRUE(logic->Pages.Var.Confirm(f));
  EXPECT_EQ(Var("RVP_BOT").InitValue, 40) << "at the apply";
  for (int step = 1; step <= 5; ++step) {
    logic->Run.OneStep();
    const TVar &v = Var("RVP_BOT");
    EXPECT_EQ(v.ProcValue, 40) << step;
    EXPECT_EQ(v.CalcAverage, 60) << "the models' sum is not limited, step " << step;
    if (step == 1) {
      EXPECT_NEAR(v.ProcAverage, 58, 1e-9);
    }
  }
  f = Open("RVP_BOT");
  f.ValidHL = "150";
  ASSERT_TRUE(logic->Pages.Var.Confirm(f));
  // Widening the range again does not give InitValue back its old value.
  EXPECT_EQ(Var("RVP_BOT").InitValue, 40) << "widened again";
  // A variable's mode is not in the file: one saved Inactive comes back Active.
  Var("FI_FEED").SetReqMode(cmInactive);
  // One step is needed before ActMode takes on the requested inactive mode.
  logic->Run.OneStep();
  ASSERT_EQ(Var("FI_FEED").ActMode, cmInactive);
  SaveCloseAndLoad();
  EXPECT_EQ(Var("FI_FEED").ReqMode, cmActive);
  EXPECT_EQ(Var("FI_FEED").ActMode, cmActive);
  EXPECT_EQ(Var("RVP_BOT").InitValue, 40) << "loaded";
  // After the load, a reset to start gives CorrValue from the stored initial value 40.
  logic->Run.ResetToStart();
  EXPECT_EQ(Var("RVP_BOT").CorrValue, 40) << "from the start";
}

// The file has no keys for a simulated signal: a load brings every variable back without one.
TEST_F(ExampleLimitsTest, ASimulatedSignalIsNotKeptOverASaveAndALoad) {
  // A sine-type signal (kind 4), shown on the page as its caption. After a load its kind is 0 and
  // the page shows the caption for none.
  TVar &v = Var("FI_FEED");
  v.SignalSimType = 4;
  v.SignalSimA = 2;
  v.SignalSimT1 = 30;
  v.InitSignalSim();
  ASSERT_EQ(Open("FI_FEED").Signal, "Синусоида");
  SaveCloseAndLoad();
  EXPECT_EQ(Var("FI_FEED").SignalSimType, 0);
  EXPECT_EQ(Open("FI_FEED").Signal, "Нет");
}

// Each case lists the right-hand groups, the left-hand groups and the header colour for a role,
// kind, condition and action. Every left list ends with the same three groups, so left() appends
// tail to the head each case names.
TEST(VarLayout, GroupsByRoleConditionKindAndAction) {
  using G = std::vector<VarGroup>;
  const G tail = {vgHidden, vgAttrButton, vgButtons};
  const auto left = [&](G head) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  const struct {
    int role, kind, condition;
    TDWantedAction action;
    G right, left;
    std::uint32_t colour;
    bool cvMoves;
  } cases[] = {
      {vrCV, 0, 0, waEditVar, {vgValid, vgLimits, vgCondition}, left({vgCalibration}), 0xE0FFE0, true},
      {vrCV,
       2,
       3,
       waEditVar,
       {vgValid, vgLimits, vgCondition, vgControl, vgSoft},
       left({vgCalibration}),
       0xE0FFE0,
       true},
      {vrCV,
       1,
       4,
       waVSetEditVar,
       {vgValid, vgLimits, vgCondition, vgControl, vgSoft},
       left({vgEssential}),
       0xE0FFE0,
       true},
      {vrMV, 0, 2, waAddVar, {vgLimits, vgControl, vgMoveMV}, left({}), 0xBCFFFF, false},
      {vrDV, 0, 0, waVSetEditVar, {}, left({vgAverage, vgEssential}), 0xEBECFF, true},
      {vrUV, 1, 0, waEditVar, {vgValid, vgLimits}, left({vgSignal}), 0xFFE0E0, true},
  };
  for (const auto &c : cases) {
    const VarLayout l = LayoutVarPage(c.role, c.kind, c.condition, c.action);
    EXPECT_EQ(l.Right, c.right) << c.role << c.kind << c.condition;
    EXPECT_EQ(l.Left, c.left) << c.role << c.kind << c.condition;
    EXPECT_EQ(l.HeaderColor, c.colour);
    EXPECT_EQ(l.CVMovesEnabled, c.cvMoves);
  }
  // The condition passed in is kept in the layout as given.
  EXPECT_EQ(LayoutVarPage(vrCV, 0, 3, waEditVar).Condition, 3);
  // A POV of kind -1 gets header colour 0.
  EXPECT_FALSE(LayoutVarPage(vrPOV, -1, 0, waEditVar).HeaderColor);
}

// Each selector handler returns a new layout and may rewrite the form or the condition it is
// handed.
TEST_F(VarPageTest, SelectorsRebuildKindsAndTheConditionQuirksHold) {
  AddVar(vrCV, "a");
  VarForm f = Open(0);
  EXPECT_THAT(f.KindItems,
              ElementsAre("Базовая (В)", "Вычисляемая (Calc)", "Лабораторная (Lab)", "Экономическая (EF)"));
  // Role item 3 gives a UV's two kind items, resets Kind to item 0 and gives the UV's header
  // colour.
  VarLayout l = Page().RoleChanged(3, 2, f); // "Пользовательский"
  EXPECT_THAT(f.KindItems, ElementsAre("Входная (I)", "Выходная (O)"));
  EXPECT_EQ(f.Kind, 0);
  EXPECT_EQ(l.HeaderColor, 0xFFE0E0u);

  int condition = 3;
  // Kind item 1 for a CV resets the condition to 0, but the returned layout still ends in vgSoft,
  // as for the condition it had before.
  l = Page().KindChanged(vrCV, 1, condition); // Calc: no calibration, condition reset
  EXPECT_EQ(condition, 0);
  EXPECT_EQ(l.Condition, 0);
  EXPECT_EQ(l.Left.front(), vgHidden);
  EXPECT_EQ(l.Right.back(), vgSoft); // the layout is not redone for the reset condition

  // Condition 4 gives the same three right-hand groups as condition 0. Going from there to
  // condition 1 adds vgSoft again.
  l = Page().ConditionChanged(LayoutVarPage(vrCV, 0, 2, waEditVar), 4, 0);
  EXPECT_EQ(l.Right, (std::vector<VarGroup>{vgValid, vgLimits, vgCondition}));
  l = Page().ConditionChanged(l, 1, 0);
  EXPECT_EQ(l.Right.back(), vgSoft);

  // Kind items by io; codes without an item show none and are kept on apply.
  EXPECT_EQ(KindItemOf(vrUV, ioOutput), 1);
  EXPECT_EQ(KindItemOf(vrUV, ioBasic), 0);
  EXPECT_EQ(KindItemOf(vrUV, ioLab), -1);
  EXPECT_EQ(KindItemOf(vrMV, ioLab), -1);
  EXPECT_EQ(KindItemOf(vrPOV, ioBasic), -1);
  EXPECT_EQ(KindFromSelector(vrUV, 0, ioBasic), ioInput); // a UV of io 0 is saved as 4
  EXPECT_EQ(KindFromSelector(vrCV, 3, ioBasic), ioEF);
  EXPECT_EQ(KindFromSelector(vrPOV, -1, ioLab), ioLab);
}

// Each case confirms one form and then reads the variable. A CV takes its move from CVMoveUp (2,
// not MoveUp 5) and its averaging from CalAverage (3, not DVAverage 9).
TEST_F(VarPageTest, ApplyWritesTheFieldsInOrder) {
  AddVar(vrCV, "a").SSValue = 7;
  VarForm f = Open(0);
  f.Limited = true;
  f.Condition = 0; // "без условий" clears "учитывать"
  f.ValidLL = "0";
  f.ValidHL = "200";
  f.LimitMin = "0";
  f.LimitMax = "110";
  f.ControlL = "10";
  f.ControlH = "90";
  f.CVMoveUp = "2";
  f.MoveUp = "5";
  f.CalAverage = "3";
  f.DVAverage = "9";
  // "кг/ч" is 7 bytes in UTF-8, and 40 'u' make 47 bytes in all. The stored unit is cut to 30.
  f.Unit = "кг/ч" + std::string(40, 'u');
  ASSERT_TRUE(Page().Confirm(f));
  TVar &a = proc->VarAt(0);
  EXPECT_FALSE(a.Limited);
  EXPECT_EQ(a.ValidHL, 200);
  EXPECT_EQ(a.LimitMax, 110);
  EXPECT_TRUE(boxes.Boxes.empty());
  // With no rate the sliding pair takes the band 10..90 at once.
  EXPECT_EQ(a.ControlMin, 10);
  EXPECT_EQ(a.ControlMax, 90);
  EXPECT_EQ(a.MaxMoveUp, 2); // a CV's move comes from "вверх"
  EXPECT_EQ(a.AverageTime, 3);
  EXPECT_EQ(a.UnitStr.size(), 30u);
  EXPECT_TRUE(app->PrepareNeeded);

  f = Open(0);
  f.Condition = 4; // "по уставке"
  // Condition 4 copies the steady-state value 7 into SV.
  ASSERT_TRUE(Page().Confirm(f));
  EXPECT_EQ(a.SV, 7);

  // An MV's measured range is its engineering range; a DV's averaging field is applied last.
  f = Open(0);
  // Role item 1 makes the variable an MV. Its valid range then follows the limits 5..50 and its
  // move comes from MoveUp.
  f.Role = 1;
  f.LimitMin = "5";
  f.LimitMax = "50";
  f.MoveUp = "4";
  ASSERT_TRUE(Page().Confirm(f));
  EXPECT_EQ(a.Role, vrMV);
  EXPECT_EQ(a.ValidLL, 5);
  EXPECT_EQ(a.ValidHL, 50);
  EXPECT_EQ(a.MaxMoveUp, 4);
  f = Open(0);
  // Role item 2 makes a DV, whose AverageTime comes from DVAverage (9) even though CalAverage is
  // typed too.
  f.Role = 2;
  f.CalAverage = "3";
  f.DVAverage = "9";
  ASSERT_TRUE(Page().Confirm(f));
  EXPECT_EQ(a.AverageTime, 9);
  // A UV of kind item 0 becomes io 4.
  f = Open(0);
  f.Role = 3;
  f.KindItems = KindItems(vrUV);
  f.Kind = 0;
  ASSERT_TRUE(Page().Confirm(f));
  EXPECT_EQ(a.Io, ioInput);
}

// An apply that changes nothing shows no box. A valid range typed reversed, 50..10, is repaired
// and told once.
TEST_F(VarPageTest, LimitsBoxOnlyWhenARepairWasMadeAndABadNumberChangesNothing) {
  AddVar(vrCV, "a");
  VarForm f = Open(0);
  ASSERT_TRUE(Page().Confirm(f));
  EXPECT_TRUE(boxes.Boxes.empty());
  f = Open(0);
  f.ValidLL = "50";
  f.ValidHL = "10";
  ASSERT_TRUE(Page().Confirm(f));
  EXPECT_THAT(boxes.Boxes, ElementsAre("! Пределы были указаны некорректно! Исправлено."));

  boxes.Boxes.clear();
  const double before = proc->VarAt(0).ValidHL;
  f = Open(0);
  f.Name = "renamed";
  // "E5" is no number. The rename typed in the same form must not be stored either.
  f.ValidHL = "E5";
  EXPECT_FALSE(Page().Confirm(f));
  ASSERT_EQ(boxes.Errors().size(), 1u);
  EXPECT_EQ(proc->VarAt(0).Name, "a");
  EXPECT_EQ(proc->VarAt(0).ValidHL, before);
}

// Every key's display text, to see that a refused apply stored nothing at all.
std::vector<std::string> AllParams(TVar &v) {
  std::vector<std::string> texts;
  for (const std::string_view key : TVar::ParamKeys())
    texts.push_back(v.GetParam(std::string(key)));
  return texts;
}

// Each case renames the variable and types LimitMin 95 before its own edit. A refusal must leave
// every key's text as before, rename and minimum included, and keep pgVar shown.
TEST_F(VarPageTest, ATypedTextThatIsNoNumberIsRefusedAndNothingOfTheApplyIsStored) {
  TVar &v = AddVar(vrCV, "TI_TOP");
  v.SetLimitRange("90", "140");
  TAttrEditor &table = ctx().VarParamTable;
  // Writes a text into the attribute table's row for the key, as a user editing the grid would.
  const auto attr = [&table](const char *key, const char *text) { table.SetValue(table.IndexOf(key), text); };
  const std::string notANumber = "Ошибка преобразования: 'abc' не является числом";
  struct Case {
    const char *what;
    std::function<void(VarForm &)> edit;
    std::string refusal; // empty: accepted
    std::function<void(const TVar &)> check = nullptr;
  };
  const Case cases[] = {
      {"a maximum", [](VarForm &f) { f.LimitMax = "abc"; }, notANumber},
      {"an empty maximum", [](VarForm &f) { f.LimitMax = ""; },
       "Ошибка преобразования: '' не является числом"},
      {"digits before a word", [](VarForm &f) { f.LimitMax = "150abc"; },
       "Ошибка преобразования: '150abc' не является числом"},
      {"the measured range", [](VarForm &f) { f.ValidHL = "abc"; }, notANumber},
      {"the initial value", [](VarForm &f) { f.InitValue = "abc"; }, notANumber},
      {"a control limit", [](VarForm &f) { f.ControlH = "-"; },
       "Ошибка преобразования: '-' не является числом"},
      {"a CV's move", [](VarForm &f) { f.CVMoveUp = "abc"; }, notANumber},
      {"a soft limit", [](VarForm &f) { f.SoftMin = "abc"; }, notANumber},
      {"the averaging time", [](VarForm &f) { f.CalAverage = "abc"; }, notANumber},
      {"the largest offset", [](VarForm &f) { f.MaxInno = "abc"; }, notANumber},
      {"the least move", [](VarForm &f) { f.MinMove = "abc"; }, notANumber},
      {"a calibration limit read by its status",
       [](VarForm &f) {
         f.Calibration = 1;
         f.CalHi = "abc";
       },
       notANumber},
      {"an MV's step",
       [](VarForm &f) {
         f.Role = 1;
         f.MoveDown = "abc";
       },
       notANumber},
      {"a DV's averaging",
       [](VarForm &f) {
         f.Role = 2;
         f.DVAverage = "abc";
       },
       notANumber},
      {"a setpoint in the attribute table", [&](VarForm &) { attr("sv", "abc"); }, notANumber},
      {"a fraction where the variable keeps a whole number, after a good value",
       [&](VarForm &) {
         attr("procvalue", "500");
         attr("priority", "1,5");
       },
       "Ошибка преобразования: '1,5' не является целым числом"},
      // Taken: a number with blanks or the other mark, and fields the apply does not read.
      {"a maximum with blanks and a mark", [](VarForm &f) { f.LimitMax = " 1,5e2 "; }, "",
       [](const TVar &a) { EXPECT_EQ(a.LimitMax, 150); }},
      {"a calibration limit its status does not read",
       [](VarForm &f) {
         f.Calibration = 0;
         f.CalHi = "abc";
         f.MoveUp = "abc"; // a CV's move is "вверх"
       },
       "", [](const TVar &a) { EXPECT_EQ(a.CalibrationStatus, 0); }},
      {"typed table values",
       [&](VarForm &) {
         attr("sv", "12.5");
         attr("priority", " 3 ");
         attr("x", "-7");
       },
       "",
       [](const TVar &a) {
         EXPECT_EQ(a.SV, 12.5);
         EXPECT_EQ(a.Priority, 3);
         EXPECT_EQ(a.X, -7);
       }},
  };
  // Every case starts from a reopened form of variable 0, with boxes cleared.
  for (const Case &c : cases) {
    boxes.Boxes.clear();
    VarForm f = Open(0);
    const std::vector<std::string> before = AllParams(v);
    f.Name = "renamed";
    f.LimitMin = "95";
    c.edit(f);
    const bool left = Page().Confirm(f);
    if (!c.refusal.empty()) {
      EXPECT_FALSE(left) << c.what;
      EXPECT_EQ(boxes.Errors(), std::vector<std::string>{c.refusal}) << c.what;
      EXPECT_EQ(AllParams(v), before) << c.what;
      EXPECT_EQ(view.PageShown, pgVar) << c.what;
    } else {
      EXPECT_TRUE(left) << c.what;
      EXPECT_TRUE(boxes.Errors().empty()) << c.what;
      EXPECT_EQ(v.LimitMin, 95) << c.what;
      c.check(v);
    }
    // Accepted cases store "renamed". The name is set back so the next case starts from the same
    // variable.
    v.SetName("TI_TOP");
  }
}

// A field the form shows as stored and the user does not change is not parsed again. Only typed
// texts are refused.
TEST_F(VarPageTest, AFieldLeftAsFilledIsNoRefusalThoughItHoldsNoNumber) {
  // As no key or file leaves them now, but a set stored before may: a NaN, and a lab time of any text.
  TVar &v = AddVar(vrCV, "a");
  v.SoftDeltaMax = std::nan("");
  v.LabTime = "вчера";
  VarForm f = Open(0);
  // The stored NaN margin is shown as the text "NaN".
  EXPECT_EQ(f.SoftMax, "NaN");
  f.LimitMax = "120";
  ASSERT_TRUE(Page().Confirm(f));
  // The repair that follows gives the margin a number within the band's width, and says so.
  EXPECT_EQ(v.SoftDeltaMax, 0);
  EXPECT_THAT(boxes.Boxes, ElementsAre("! Пределы были указаны некорректно! Исправлено."));
  EXPECT_EQ(v.LabTime, "вчера");
  EXPECT_EQ(v.LimitMax, 120);
  // Typed, the same texts are refused.
  f = Open(0);
  // The trailing blank makes this a typed text rather than the text the form was filled with, so
  // it is parsed and refused.
  f.SoftMax = "NaN ";
  EXPECT_FALSE(Page().Confirm(f));
  f = Open(0);
  // The lab time typed into the table is parsed as a number and refused. The stored text stays as
  // it was.
  ctx().VarParamTable.SetValue(ctx().VarParamTable.IndexOf("labtime"), "сегодня");
  EXPECT_FALSE(Page().Confirm(f));
  EXPECT_EQ(boxes.Errors(),
            (std::vector<std::string>{"Ошибка преобразования: 'NaN ' не является числом",
                                      "Ошибка преобразования: 'сегодня' не является числом"}));
  EXPECT_EQ(v.LabTime, "вчера");
}

// Add creates the variable at once and opens the page through the hook. Cancel while the action is
// still waAddVar deletes it again, and later cancels delete nothing.
TEST_F(VarPageTest, AddAppliesOrCancelsTheNewVariable) {
  AddVar(vrCV, "a");
  S().CurProcessor = proc;
  S().CurApp = 0;
  int shown = 0;
  S().Hook.OpenVarPage = [&] { ++shown; };
  // The processor holds 2 variables right after Add, before the page is even confirmed.
  Page().Add();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(proc->VarCount(), 2);
  EXPECT_EQ(S().WantedAction, waAddVar);
  VarForm f = Page().Show();
  Page().Cancel();
  EXPECT_EQ(proc->VarCount(), 1);
  EXPECT_EQ(view.PageShown, pgProc);
  Page().Cancel(); // a second cancel deletes nothing more
  EXPECT_EQ(proc->VarCount(), 1);

  Page().Add();
  f = Page().Show();
  f.Name = "b";
  // The initial value 12.5 is copied into the process, calculated, steady-state and average values
  // of the new variable.
  f.InitValue = "12.5";
  ASSERT_TRUE(Page().Confirm(f));
  ASSERT_EQ(proc->VarCount(), 2);
  const TVar &b = proc->VarAt(1);
  EXPECT_EQ(b.ProcValue, 12.5);
  EXPECT_EQ(b.CalcValue, 12.5);
  EXPECT_EQ(b.SSValue, 12.5);
  EXPECT_EQ(b.ProcAverage, 12.5);
  // A confirmed add turns the action into waEditVar, so the next Cancel keeps the variable.
  EXPECT_EQ(S().WantedAction, waEditVar);
  Page().Cancel(); // an edit's cancel keeps the variable
  EXPECT_EQ(proc->VarCount(), 2);
}

// The set's members are added as variable 1 then variable 0, so with VarSetMember set to 2
// variable 0 is the member being edited. Confirm writes the essential flag only at that position.
TEST_F(VarPageTest, TheMembersEssentialBoxWritesItsOwnPosition) {
  AddVar(vrCV, "a");
  AddVar(vrUV, "u", ioInput);
  set->AddMember(1);
  set->AddMember(0);
  S().CurObj = 0;
  S().VarSetMember = 2;
  VarForm f = Open(0, waVSetEditVar);
  EXPECT_FALSE(f.Essential);
  EXPECT_TRUE(f.EssentialEnabled);
  f.Essential = true;
  ASSERT_TRUE(Page().Confirm(f));
  EXPECT_TRUE(set->MemberEssential(2));
  EXPECT_FALSE(set->MemberEssential(1));
  EXPECT_EQ(view.PageShown, pgVarSet);

  S().VarSetMember = 1;
  f = Open(1, waVSetEditVar);
  // A UV's essential box is disabled.
  EXPECT_FALSE(f.EssentialEnabled); // not for a UV
  // A position that no longer holds the variable is left alone.
  S().VarSetMember = 2;
  f = Open(1, waVSetEditVar);
  f.Essential = false;
  ASSERT_TRUE(Page().Confirm(f));
  EXPECT_TRUE(set->MemberEssential(2));
}

// Every key's text is taken before the page opens and compared after a confirm that changes
// nothing, so the table must write back exactly what it read.
TEST_F(VarPageTest, TheAttributeTableReadsBackUnchanged) {
  TVar &a = AddVar(vrCV, "a");
  a.SetComment("Расход");
  a.UnitStr = "т/ч";
  a.SetValidRange("0", "200");
  a.SetLimitRange("0", "200");
  a.SetControlRange("20", "180");
  a.SetControlMin(20);
  a.SetControlMax(180);
  a.AverageTime = 5;
  a.InitValue = 50;
  // As a reset leaves them, so that only the table could change a value.
  a.PredictionValue = a.PredictionRaw = a.PredictionSSValue = 50;
  a.OptimizationDirect = 3;
  a.Limited = true;
  const TAttrEditor &table = ctx().VarParamTable;
  ASSERT_TRUE(table.HasGrid());
  std::vector<std::string> before;
  for (const std::string_view key : TVar::ParamKeys())
    before.push_back(a.GetParam(std::string(key)));
  VarForm f = Open(0);
  ASSERT_GT(table.Count(), 100);
  EXPECT_EQ(table.GetValue(table.IndexOf("name")), "a");
  // View 2 sorts the rows by key, and rows are still found by key rather than by position.
  Page().ApplyAttrView(2); // sorted by key: still read by key
  ASSERT_TRUE(Page().Confirm(f));
  std::vector<std::string> after;
  for (const std::string_view key : TVar::ParamKeys())
    after.push_back(a.GetParam(std::string(key)));
  for (std::size_t k = 0; k < before.size(); ++k)
    EXPECT_EQ(after[k], before[k]) << TVar::ParamKeys()[k];
  // The grid's editing rule: only a writable row's value cell.
  const int name = table.IndexOf("name");
  const int unit = table.IndexOf("unitstr");
  // Column 2 is the value cell. It is editable only for a writable row such as unitstr, never for
  // name and never in column 1.
  EXPECT_EQ(table.EditingFor(2, unit), std::optional<bool>(true));
  EXPECT_EQ(table.EditingFor(1, unit), std::optional<bool>(false));
  EXPECT_EQ(table.EditingFor(2, name), std::optional<bool>(false)); // read-only
  EXPECT_TRUE(table.CellBackground(0, name).has_value());
}

// Opening the table and closing it again does not reset the variable, so the average of 42 set
// after Open survives both toggles.
TEST_F(VarPageTest, TheAttributeTableShowsAndHidesWithoutAReset) {
  TVar &a = AddVar(vrCV, "a");
  Open(0);
  a.ProcAverage = 42; // a live average
  EXPECT_TRUE(Page().ToggleAttrTable());
  EXPECT_FALSE(Page().ToggleAttrTable());
  EXPECT_EQ(a.ProcAverage, 42);
}

// Kinds 0 to 10 are known, and 10 shows no field, like 0. A field is shown exactly when its label
// is not empty, and -1 and 11 are unknown.
TEST(SignalLayout, EveryKindAndOneOutOfRange) {
  const std::string amp = "Амплитуда \xD0\x90",
                    t1 = "Время \xD0\xA2"
                         "1",
                    t2 = "Время \xD0\xA2"
                         "2",
                    period = "Период \xD0\xA2", offset = "Смещение a";
  const struct {
    int kind;
    std::array<std::string, 4> labels;
    int picture;
  } cases[] = {{0, {"", "", "", ""}, 0},          {1, {"Значение", "", "", ""}, 0},
               {2, {amp, t1, t2, offset}, 1},     {3, {"Коэфф. наклона", "", "", offset}, 2},
               {4, {amp, period, "", offset}, 3}, {5, {amp, period, "", offset}, 4},
               {6, {amp, period, "", offset}, 5}, {7, {amp, t1, t2, offset}, 6},
               {8, {amp, "", "", offset}, 7},     {9, {amp, "", "", offset}, 8},
               {10, {"", "", "", ""}, 0}};
  for (const auto &c : cases) {
    const SignalLayoutView v = ShowSignalLayout(c.kind);
    EXPECT_TRUE(v.Known);
    EXPECT_EQ(v.Labels, c.labels) << c.kind;
    for (std::size_t i = 0; i < 4; ++i)
      EXPECT_EQ(v.Shown[i], !c.labels[i].empty()) << c.kind << i;
    EXPECT_EQ(v.Picture, c.picture) << c.kind;
  }
  EXPECT_FALSE(ShowSignalLayout(11).Known);
  EXPECT_FALSE(ShowSignalLayout(-1).Known);
  EXPECT_EQ(SignalKindCaption(8), "Случ.импульсы");
  EXPECT_EQ(SignalKindCaption(11), "");
}

// The dialog is filled from the stored kind and numbers. On OK all four numbers are stored, hidden
// fields included, and EditSignal returns the caption of the kind then stored.
TEST_F(VarPageTest, SignalOkStoresAllFourNumbersAndCancelNothing) {
  TVar &u = AddVar(vrUV, "u", ioInput);
  u.SignalSimType = 4;
  u.SignalSimA = 2;
  u.SignalSimT1 = 30;
  u.SignalSimT2 = 7;
  u.SignalSimA0 = 1;
  Open(0);
  boxes.SignalAnswer = [](SignalForm &form) {
    form.Kind = 1; // "Константа (const)"; the hidden fields are stored too
    form.Fields[0] = "5";
    // "8,5" is read with a comma mark and stored as 8.5 in SignalSimT2. The fields left as filled
    // keep 30 and 1.
    form.Fields[2] = "8,5";
    return true;
  };
  EXPECT_EQ(Page().EditSignal(), "Константа");
  ASSERT_EQ(boxes.SignalForms.size(), 1u);
  EXPECT_EQ(boxes.SignalForms[0].Kind, 4);
  EXPECT_EQ(boxes.SignalForms[0].Fields[1], "30");
  EXPECT_EQ(u.SignalSimType, 1);
  EXPECT_EQ(u.SignalSimA, 5);
  EXPECT_EQ(u.SignalSimT1, 30);
  EXPECT_EQ(u.SignalSimT2, 8.5);
  EXPECT_EQ(u.SignalSimA0, 1);

  // A cancelled dialog stores neither the kind nor the number typed.
  boxes.SignalAnswer = [](SignalForm &form) {
    form.Kind = 9;
    form.Fields[0] = "100";
    return false;
  };
  EXPECT_EQ(Page().EditSignal(), "Константа");
  EXPECT_EQ(u.SignalSimType, 1);
  EXPECT_EQ(u.SignalSimA, 5);

  // No kind chosen (a stored kind outside the list) keeps the stored kind.
  u.SignalSimType = 42;
  boxes.SignalAnswer = [](SignalForm &form) {
    form.Kind = -1;
    return true;
  };
  EXPECT_EQ(Page().EditSignal(), "");
  EXPECT_EQ(u.SignalSimType, 42);
}

// A refused number is told, and the dialog is shown again with the user's texts. Only the answer
// that parses is stored: A 5 and T1 45.
TEST_F(VarPageTest, ASignalNumberThatIsNoNumberIsToldAndTheDialogComesBackWithIt) {
  TVar &u = AddVar(vrUV, "u", ioInput);
  u.SignalSimType = 4;
  u.SignalSimA = 2;
  u.SignalSimT1 = 30;
  Open(0);
  // The user types over the period, is told, sees the text again and corrects it.
  boxes.SignalAnswer = [this](SignalForm &form) {
    // The first showing types over two fields, one of them with a unit word. The second showing
    // corrects only the period.
    if (boxes.SignalForms.size() == 1) {
      form.Fields[0] = "5";
      form.Fields[1] = "30 мин";
    } else {
      form.Fields[1] = "45";
    }
    return true;
  };
  EXPECT_EQ(Page().EditSignal(), "Синусоида");
  ASSERT_EQ(boxes.SignalForms.size(), 2u);
  EXPECT_EQ(boxes.SignalForms[1].Fields[0], "5");
  EXPECT_EQ(boxes.SignalForms[1].Fields[1], "30 мин");
  EXPECT_EQ(u.SignalSimA, 5);
  EXPECT_EQ(u.SignalSimT1, 45);
  // A cancel after a refusal stores nothing.
  boxes.SignalForms.clear();
  // The first answer is accepted but refused for "abc", and the second showing is cancelled.
  // Nothing of the kind 1 and the 7 is stored.
  boxes.SignalAnswer = [this](SignalForm &form) {
    form.Kind = 1;
    form.Fields[0] = "7";
    form.Fields[1] = "abc";
    return boxes.SignalForms.size() == 1;
  };
  EXPECT_EQ(Page().EditSignal(), "Синусоида");
  EXPECT_EQ(boxes.SignalForms.size(), 2u);
  EXPECT_EQ(u.SignalSimType, 4);
  EXPECT_EQ(u.SignalSimA, 5);
  EXPECT_EQ(u.SignalSimT1, 45);
  EXPECT_EQ(boxes.Errors(), (std::vector<std::string>{"Ошибка преобразования: '30 мин' не является числом",
                                                      "Ошибка преобразования: 'abc' не является числом"}));
}

} // namespace
} // namespace zr::test
