/*
 * Tests the scenario text format, the scenario's edits and run order, and how one action is
 * applied to a processor's variables. A TScenario keeps its actions in entry order and a separate
 * run order by step number; Rebuild renumbers that run order and sums the delays into activation
 * times, so every test calls it after editing and before reading RunAt, RunNames or SaveText.
 * SaveText, LoadText and the file calls go through one layout, checked byte by byte here.
 * ApplyScenarioAction finds the variable by name when the stored index no longer matches, and
 * returns a message when it finds nothing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "files/znAtomicWrite.h"
#include "files/znScenario.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znEF.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znVar.h"
#include "support/ContextFixture.h"
#include "support/TempDir.h"

namespace zr::test {
namespace {

// Builds an action with set "VS" and role "DV" fixed, so each test states only the step, delay,
// variable, parameter and value it checks.
TAction Action(std::int32_t step, std::int32_t delay, const std::string &var = "TI1",
               std::string_view param = kParamValue, double value = 0) {
  TAction a;
  a.VarSetName = "VS";
  a.RoleName = "DV";
  a.VarName = var;
  a.StepNo = step;
  a.ParamName = std::string(param);
  a.ParamValue = value;
  a.StepDelay = delay;
  return a;
}

// The run order's variable names, position 1 first.
std::string RunNames(const TScenario &s) {
  // Run positions are 1-based up to ActionCount, and no blank follows the last name, so a run of
  // C, A, D gives "C A D".
  std::string names;
  for (std::int32_t k = 1; k <= s.ActionCount(); ++k)
    names += s.RunAt(k).VarName + (k < s.ActionCount() ? " " : "");
  return names;
}

// Reads in binary so CR bytes and the exact saved bytes are compared unchanged.
std::string ReadAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class ScenarioFileTest : public ContextTest {
protected:
  // Two actions entered in the order B, A, where A runs first.
  TScenario Sample() {
    // B is added first at step 1, then A at step 1 goes first and B moves to step 2. With delays 2
    // and 5, Rebuild gives A the time 2 and B the time 2+5 = 7, as the expected layout shows.
    TScenario s;
    s.ScenarioName = "Пуск колонны";
    s.ScenarioComment = "нагрузка +10%";
    TAction b = Action(1, 5, "FC2", kParamHighLimit, 1.5);
    b.ActionID = 7;
    b.VarIndex = 3;
    TAction a = Action(1, 2, "TI1", kParamReqMode, 0);
    a.ActionID = -2;
    a.OnFlag = false;
    a.VarIndex = -1;
    s.Add(b);
    s.Add(a);
    s.Rebuild();
    return s;
  }
};

TEST_F(ScenarioFileTest, LayoutIsByteExactUnderBothDecimalMarks) {
  const TScenario s = Sample();
  // Entries are written in entry order (B first) but carry their run step. Each one is: ID, set,
  // role, variable, step, parameter name, flag, value, activation time, delay, variable index,
  // then a separator. The high-limit parameter is written as its long Russian name.
  const std::string expected =
      "Пуск колонны\nнагрузка +10%\n2\n"
      "7\nVS\nDV\nFC2\n2\nМаксимальное значение ограничения переменной\nTrue\n1{M}5\n7\n5\n3\n-------\n"
      "-2\nVS\nDV\nTI1\n1\nReqMode\nFalse\n0\n2\n2\n-1\n-------\n";
  // The value is written with the context's decimal mark, so both marks are checked, and so is
  // reading each text back to the same bytes.
  for (char mark : {'.', ','}) {
    ctx().DecimalMark = mark;
    std::string want = expected;
    want.replace(want.find("{M}"), 3, std::string(1, mark));
    EXPECT_EQ(s.SaveText(), want) << mark;
    TScenario back;
    back.LoadText(want);
    EXPECT_EQ(back.SaveText(), want) << mark;
  }
  // An empty scenario still writes the comment line (here empty) and a count of 0.
  TScenario empty;
  empty.ScenarioName = "E";
  EXPECT_EQ(empty.SaveText(), "E\n\n0\n");
}

TEST_F(ScenarioFileTest, EveryFieldSurvivesSaveAndLoad) {
  TScenario s;
  s.ScenarioName = "N";
  // Extreme values: the smallest int32 ID, the largest int32 index, a negative delay and a tiny
  // negative double; these check that each field is written at full range and precision.
  TAction a = Action(1, -4, "Имя переменной", kParamLowLimit, -1.234567890123e-300);
  a.ActionID = std::numeric_limits<std::int32_t>::min();
  a.VarIndex = std::numeric_limits<std::int32_t>::max();
  a.OnFlag = false;
  s.Add(a);
  s.Add(Action(2, 3, "", "произвольный параметр", 12345678901234.5));
  s.Rebuild();
  TScenario back;
  back.LoadText(s.SaveText());
  ASSERT_EQ(back.ActionCount(), 2);
  EXPECT_EQ(back.ScenarioName, "N");
  EXPECT_EQ(back.Entry(1), s.Entry(1));
  EXPECT_EQ(back.Entry(2), s.Entry(2));
  // The time is cumulative in run order: -4 from the first delay, then +3 gives -1.
  EXPECT_EQ(back.RunAt(2).ActivationTime, -1);
}

TEST_F(ScenarioFileTest, ReadingIsTolerantWhereTheFormatAllows) {
  // CR LF line ends, a comma value, a lower-case flag, a missing last separator, an unchecked
  // separator line and a stale activation time.
  TScenario s;
  // The first entry's flag is the lower-case "true", which reads as off. Its stored time 999 is
  // ignored; the second entry's value line is empty and reads as 0, and its final separator is
  // missing.
  s.LoadText("A\r\n\r\n2\r\n1\r\nS\r\nCV\r\nX\r\n2\r\nValue\r\ntrue\r\n1,5\r\n999\r\n4\r\n0\r\nanything\r\n"
             "2\nS\nCV\nY\n1\nReqMode\nTrue\n\n0\n3\n1");
  ASSERT_EQ(s.ActionCount(), 2);
  EXPECT_EQ(s.ScenarioName, "A");
  EXPECT_EQ(s.ScenarioComment, "");
  EXPECT_FALSE(s.Entry(1).OnFlag);
  EXPECT_DOUBLE_EQ(s.Entry(1).ParamValue, 1.5);
  EXPECT_TRUE(s.Entry(2).OnFlag);
  EXPECT_EQ(s.Entry(2).ParamValue, 0.0);
  // Activation times follow the delays, not the file.
  EXPECT_EQ(RunNames(s), "Y X");
  // Y runs first as step 1 with delay 3, so its time is 3; X follows with 3+4 = 7.
  EXPECT_EQ(s.RunAt(1).ActivationTime, 3);
  EXPECT_EQ(s.RunAt(2).ActivationTime, 7);
}

TEST_F(ScenarioFileTest, ARefusedFileNamesItsLineAndChangesNothing) {
  const std::string head = "N\nC\n";
  const std::string one = "1\nS\nDV\nX\n1\nValue\nTrue\n0\n0\n0\n0\n-------\n";
  struct Case {
    std::string text;
    const char *line;
  };
  // Each text fails at a known line: the count must be a plain integer from 0 to 100, each step
  // must lie between 1 and the count and appear once, the value must be a number, and the delay
  // and index must be whole numbers that fit in 32 bits. A file that ends early names the line it
  // expected.
  const Case cases[] = {
      {head + "два\n", "строка 3:"},
      {head + "\n", "строка 3:"},
      {head + " 1\n", "строка 3:"},
      {head, "строка 3: файл кончился"},
      {head + "101\n", "строка 3: число действий 101"},
      {head + "-1\n", "строка 3:"},
      {head + "1\nx\n", "строка 4:"},
      {head + "1\n1\nS\nDV\nX\n2\n", "строка 8: номер шага 2"},
      {head + "1\n1\nS\nDV\nX\n0\n", "строка 8: номер шага 0"},
      {head + "2\n" + one + one, "строка 20: номер шага 1 повторяется"},
      {head + "1\n1\nS\nDV\nX\n1\nValue\nTrue\nE5\n", "строка 11: значение"},
      {head + "1\n1\nS\nDV\nX\n1\nValue\nTrue\n1\n0\n1.5\n", "строка 13:"},
      {head + "1\n1\nS\nDV\nX\n1\nValue\nTrue\n1\n0\n0\n", "строка 14: файл кончился"},
      {head + "1\n1\nS\nDV\nX\n1\nValue\nTrue\n1\n0\n0\n99999999999\n", "строка 14:"},
  };
  // The scenario starts from Sample's content, so a refused load must leave both the saved text
  // and the run order as they were.
  for (const Case &c : cases) {
    TScenario s = Sample();
    const std::string before = s.SaveText();
    const std::string run = RunNames(s);
    try {
      s.LoadText(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const Error &e) {
      const std::string what = e.what();
      EXPECT_EQ(what.rfind("Ошибка", 0), 0u) << what;
      EXPECT_NE(what.find(c.line), std::string::npos) << what;
    }
    EXPECT_EQ(s.SaveText(), before) << c.text;
    EXPECT_EQ(RunNames(s), run);
  }
}

// The reader takes "NaN" and "Inf" for numbers; an action with one would write it into a variable.
// The shipped scenario's value for FI_FEED, line 11, given one is refused as a line it cannot read.
TEST_F(ScenarioFileTest, AValueThatIsNoFiniteNumberRefusesTheScenarioNamingItsLine) {
  std::ifstream in(std::filesystem::path(ExamplesDir()) / "stabilizer.scn", std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const std::string shipped = bytes.str();
  const std::string feed = "FI_FEED\n1\nValue\nTrue\n140\n";
  ASSERT_NE(shipped.find(feed), std::string::npos);
  const auto withValue = [&](const std::string &value) {
    std::string text = shipped;
    return text.replace(text.find(feed), feed.size(), "FI_FEED\n1\nValue\nTrue\n" + value + "\n");
  };
  // Each spelling, with or without a sign, any case and surrounding blanks, is refused with the
  // same message, quoted as written.
  for (const char *value : {"NaN", "Inf", "-Inf", "nan", "+Inf", " inf "}) {
    SCOPED_TRACE(value);
    TScenario s = Sample();
    const std::string before = s.SaveText();
    try {
      s.LoadText(withValue(value));
      ADD_FAILURE() << "accepted";
    } catch (const Error &e) {
      EXPECT_EQ(std::string(e.what()), "Ошибка чтения сценария: строка 11: значение \"" + std::string(value) +
                                           "\" не конечное число");
    }
    EXPECT_EQ(s.SaveText(), before);
  }
  // The largest finite numbers are values like any other.
  TScenario s;
  // A comma mark with an exponent at the edge of the double range loads; the shipped file has 6
  // actions.
  s.LoadText(withValue("-1,7976931348623157E308"));
  EXPECT_EQ(s.Entry(1).ParamValue, -std::numeric_limits<double>::max());
  EXPECT_EQ(s.ActionCount(), 6);
}

TEST_F(ScenarioFileTest, TheAtomicSaveKeepsTheOldFileOnEveryFault) {
  TempDir dir;
  const std::string path = dir.Write("a.scn", "old\n\n0\n");
  const TScenario s = Sample();
  for (AtomicWriteStage stage :
       {AtomicWriteStage::Created, AtomicWriteStage::Written, AtomicWriteStage::Synced}) {
    // The hook throws at one write stage per pass: after the file is created, after it is written,
    // or after it is synced. Each fault must leave the old content and no second file in the
    // folder.
    SetAtomicWriteFaultHook([stage](AtomicWriteStage at) {
      if (at == stage) throw Error("Ошибка: сбой записи");
    });
    EXPECT_THROW(s.SaveFile(path), Error);
    SetAtomicWriteFaultHook(nullptr);
    EXPECT_EQ(ReadAll(path), "old\n\n0\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
  }
  s.SaveFile(path);
  TScenario back;
  back.LoadFile(path);
  EXPECT_EQ(back.SaveText(), s.SaveText());
  // A folder or a missing path throws, and the scenario keeps what it last loaded.
  EXPECT_THROW(back.LoadFile(dir.Path().string()), Error); // a folder is no scenario file
  EXPECT_THROW(back.LoadFile((dir.Path() / "missing.scn").string()), Error);
  EXPECT_EQ(back.SaveText(), s.SaveText());
}

TEST_F(ScenarioFileTest, LineBreaksInTextsAreWrittenAsBlanksSoTheFileStaysReadable) {
  TScenario s;
  // A LF becomes one blank and a CR LF becomes two, so a name can never add lines and shift the
  // line-based layout.
  s.ScenarioName = "a\nb";
  s.ScenarioComment = "c\r\nd";
  TScenario back;
  back.LoadText(s.SaveText());
  EXPECT_EQ(back.ScenarioName, "a b");
  EXPECT_EQ(back.ScenarioComment, "c  d");
}

TEST(ScenarioEdits, AddInsertDeleteAndMoveKeepTheRunOrderNumbered) {
  TScenario s;
  s.Add(Action(0, 1, "A")); // below 1: appended
  s.Add(Action(9, 1, "B")); // past the end: appended
  s.Add(Action(1, 1, "C")); // first; the others move on
  s.Add(Action(3, 1, "D")); // the last position: the old last moves on
  s.Rebuild();
  EXPECT_EQ(RunNames(s), "C A D B");
  EXPECT_EQ(s.Entry(1).VarName, "A"); // entry order stays
  // Delete takes a run position (here A); entry order then loses A, so B becomes entry 1.
  // Positions 0 and 4 lie outside 1..3 and are refused.
  EXPECT_TRUE(s.Delete(2));
  s.Rebuild();
  EXPECT_EQ(RunNames(s), "C D B");
  EXPECT_EQ(s.Entry(1).VarName, "B");
  EXPECT_FALSE(s.Delete(0));
  EXPECT_FALSE(s.Delete(4));
  // Move(true, k) swaps run position k with k-1, so C D B becomes C B D. Moving up from 1 or down
  // from the last position, or a position past the end, returns false.
  EXPECT_TRUE(s.Move(true, 3));
  EXPECT_FALSE(s.Move(true, 1));
  EXPECT_FALSE(s.Move(false, 3));
  EXPECT_FALSE(s.Move(false, 7));
  s.Rebuild();
  EXPECT_EQ(RunNames(s), "C B D");
  TAction edited = Action(2, 5, "E");
  // Replace puts the action at the run position given by its step; step 4 has no position and is
  // refused. With delays 1, 5 and 1, D's time is 1+5+1 = 7.
  EXPECT_TRUE(s.Replace(edited));
  EXPECT_FALSE(s.Replace(Action(4, 0, "F")));
  s.Rebuild();
  EXPECT_EQ(RunNames(s), "C E D");
  EXPECT_EQ(s.RunAt(3).ActivationTime, 7);
}

TEST(ScenarioEdits, AHundredAndFirstActionIsRefusedAndChangesNothing) {
  TScenario s;
  // All 100 actions go in at step 0, so each is appended; the limit is kMaxActions.
  for (int i = 0; i < TScenario::kMaxActions; ++i)
    s.Add(Action(0, 1));
  s.Rebuild();
  const std::string before = s.SaveText();
  EXPECT_THROW(s.Add(Action(1, 1)), Error);
  EXPECT_EQ(s.SaveText(), before);
  EXPECT_EQ(s.ActionCount(), 100);
  // RunAt throws past the count, but RunAtOrDefault gives a default-constructed action instead.
  EXPECT_THROW(s.RunAt(101), Error);
  EXPECT_EQ(s.RunAtOrDefault(101), TAction{});
}

TEST(ScenarioEdits, ActivationTimesSumIn64BitsSaturatedAndTheSearchRoundsTheTime) {
  TScenario s;
  for (std::int32_t delay :
       {0, 2, std::numeric_limits<std::int32_t>::max(), 5, std::numeric_limits<std::int32_t>::min()})
    s.Add(Action(0, delay));
  s.Rebuild();
  const std::int32_t max = std::numeric_limits<std::int32_t>::max();
  // Sums run in 64 bits and are capped at the int32 maximum: 2 + max stays max, max + 5 stays max,
  // and adding the int32 minimum gives max + min = -1.
  const std::int32_t times[] = {0, 2, max, max, max + std::numeric_limits<std::int32_t>::min()};
  for (std::int32_t k = 1; k <= 5; ++k)
    EXPECT_EQ(s.RunAt(k).ActivationTime, times[k - 1]) << k;
  struct Case {
    double time;
    std::int32_t next;
  };
  // The cases show the time rounded with halves to even (0.5 to 0, 1.5 and 2.5 to 2), then the
  // first position whose time reaches it; 2.51 rounds to 3 and reaches max at position 3. A time
  // beyond every action gives 0, and NaN gives 1.
  for (const Case &c : {Case{0, 1}, Case{-3, 1}, Case{0.5, 1}, Case{1.5, 2}, Case{2.5, 2}, Case{2.51, 3},
                        Case{1e300, 0}, Case{std::numeric_limits<double>::quiet_NaN(), 1}})
    EXPECT_EQ(s.NextDue(c.time), c.next) << c.time;
  // An empty scenario still gives 1.
  EXPECT_EQ(TScenario().NextDue(50), 1);
}

class ScenarioApplyTest : public ContextTest {
protected:
  void SetUp() override {
    ContextTest::SetUp();
    app = std::make_unique<TApp>();
    p = app->AddProcessor();
    // The three variables take indices 0, 1 and 2 in this order, which dv, cv and mv rely on.
    for (auto [name, role] : {std::pair{"DV1", vrDV}, std::pair{"CV1", vrCV}, std::pair{"MV1", vrMV}}) {
      auto &v = static_cast<TVar &>(*p->AddAndRegister(ctVar));
      v.SetName(name);
      v.Role = role;
    }
    // Without tables every range starts at 0..0: the valid range must hold the limits, or the repair
    // after a limit's action pulls them into it.
    cv().SetValidRange("0", "100");
    cv().SetLimitRange("0", "100");
    cv().SetControlH(80);
    cv().SetControlL(20);
    ef = static_cast<TEF *>(p->AddAndRegister(ctEF));
    // The formula's output is index 1, CV1, so an optimisation action on CV1 acts on this formula.
    ef->outputid = 1;
  }
  TVar &dv() { return p->VarAt(0); }
  TVar &cv() { return p->VarAt(1); }
  TVar &mv() { return p->VarAt(2); }
  std::unique_ptr<TApp> app;
  TProc *p = nullptr;
  TEF *ef = nullptr;
};

TEST_F(ScenarioApplyTest, EachParameterActsOnItsVariable) {
  TAction a = Action(1, 0, "DV1", kParamValue, 42);
  a.VarIndex = 0;
  EXPECT_EQ(ApplyScenarioAction(*p, a), "");
  EXPECT_EQ(dv().CalcValue, 42);
  // Index 2 is the MV's, so the action reaches MV1, and a Value action changes nothing on an MV.
  a.VarName = "mv1"; // a Value on an MV changes nothing
  a.VarIndex = 2;
  EXPECT_EQ(ApplyScenarioAction(*p, a), "");
  EXPECT_EQ(mv().CalcValue, 0);

  TAction high = Action(1, 0, "CV1", kParamHighLimit, 70);
  high.VarIndex = 1;
  ApplyScenarioAction(*p, high);
  EXPECT_EQ(cv().ControlH, 70);
  TAction low = Action(1, 0, "CV1", kParamLowLimit, 30);
  low.VarIndex = 1;
  ApplyScenarioAction(*p, low);
  EXPECT_EQ(cv().ControlL, 30);

  // The flag, not the value, turns the formula's optimisation on or off.
  TAction opt = Action(1, 0, "CV1", kParamOptimization);
  opt.VarIndex = 1;
  opt.OnFlag = true;
  ApplyScenarioAction(*p, opt);
  EXPECT_TRUE(ef->optimizationactive);
  opt.OnFlag = false;
  ApplyScenarioAction(*p, opt);
  EXPECT_FALSE(ef->optimizationactive);

  TAction mode = Action(1, 0, "MV1", kParamReqMode);
  mode.VarIndex = 2;
  mode.OnFlag = false;
  mv().SetReqMode(mdActive);
  ApplyScenarioAction(*p, mode);
  EXPECT_EQ(mv().ReqMode, mdInactive);
  mode.OnFlag = true;
  ApplyScenarioAction(*p, mode);
  EXPECT_EQ(mv().ReqMode, mdActive);

  // An unknown parameter does nothing, even without its variable.
  EXPECT_EQ(ApplyScenarioAction(*p, Action(1, 0, "nothing", "ValueX", 5)), "");
}

TEST_F(ScenarioApplyTest, AStaleIndexFindsTheVariableByNameOrReportsIt) {
  TAction a = Action(4, 0, "DV1", kParamValue, 5);
  // Name and index disagree; the name wins, so DV1 takes 5 and MV1 keeps 0.
  a.VarIndex = 2; // another variable's index now
  EXPECT_EQ(ApplyScenarioAction(*p, a), "");
  EXPECT_EQ(dv().CalcValue, 5);
  EXPECT_EQ(mv().CalcValue, 0);
  a.VarIndex = -1;
  a.ParamValue = 6;
  ApplyScenarioAction(*p, a);
  EXPECT_EQ(dv().CalcValue, 6);

  // Optimisation follows the variable found, never the stale index.
  TAction opt = Action(1, 0, "CV1", kParamOptimization);
  // Index 0 is DV1, but the name leads to CV1, whose formula then turns on.
  opt.VarIndex = 0;
  ApplyScenarioAction(*p, opt);
  EXPECT_TRUE(ef->optimizationactive);
  opt.VarName = "gone";
  opt.VarIndex = -1;
  opt.OnFlag = false;
  ef->outputid = -1;
  // With no variable found the action is skipped and the message names the variable and step, even
  // though no formula has an output left; the formula keeps its earlier state.
  const std::string failure = ApplyScenarioAction(*p, opt);
  EXPECT_EQ(failure, "Ошибка сценария: переменная \"gone\" не найдена, действие шага 1 пропущено");
  EXPECT_TRUE(ef->optimizationactive);
}

} // namespace
} // namespace zr::test
