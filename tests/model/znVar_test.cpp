// The variable's construction, parameter keys and small services.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "VarFixture.h"
#include "model/znContext.h"
#include "model/znError.h"
#include "model/znVS.h"
#include "model/znVar.h"

namespace zr::test {
namespace {

using VarKeysTest = VarTest;

// ---- Construction ------------------------------------------------------------------------------

TEST_F(VarKeysTest, DefaultsComeFromTheStartupTableRowByRow) {
  // Rows are applied top to bottom as NewVar constructs the variable. The Unknown row names no
  // parameter, yet construction still succeeds, so such rows are passed over.
  UseStartupRows("Role|Роль|CV|cr+++\n"
                 "ValidHL|Верх|1000|ra-++\n"
                 "ValidLL|Низ|-1000|ra-++\n"
                 "LimitMin|Мин|-50|ra++-\n"
                 "LimitMax|Макс|50|ra++-\n"
                 "ProcValue|Изм|7|ra+++\n"
                 "Unknown|Нет|1|ra+++\n");
  // NewVar builds a fresh variable from the rows set in force just above.
  auto v = NewVar();
  EXPECT_EQ(v->Role, vrCV);
  EXPECT_DOUBLE_EQ(v->LimitMin, -50);
  EXPECT_DOUBLE_EQ(v->LimitMax, 50);
  EXPECT_DOUBLE_EQ(v->ProcValue, 7);
  EXPECT_DOUBLE_EQ(v->InitValue, 7); // taken from procvalue after the rows
  // SolverControl, LinkedRead and FuzzySetIndex have no row here, so these are the variable's own
  // defaults.
  EXPECT_TRUE(v->SolverControl);
  EXPECT_FALSE(v->LinkedRead);
  EXPECT_DOUBLE_EQ(v->AverageTime, 1); // no row: the run preparation makes it 1
  EXPECT_EQ(v->FuzzySetIndex, -1);
}

TEST_F(VarKeysTest, RowOrderMattersForNestedBounds) {
  UseStartupRows("LimitMin|Мин|50|ra++-\nLimitMax|Макс|100|ra++-\n");
  // Applied first, the 50 would sit above the LimitMax of 0 that holds at that moment, and the
  // test expects LimitMin to end at 0.
  EXPECT_DOUBLE_EQ(NewVar()->LimitMin, 0); // 50 lay above the limitmax 0 of the moment
  // With LimitMax raised to 100 first, the later LimitMin of 50 fits below it and is kept.
  UseStartupRows("LimitMax|Макс|100|ra++-\nLimitMin|Мин|50|ra++-\n");
  EXPECT_DOUBLE_EQ(NewVar()->LimitMin, 50);
}

// A bad startup row fails at construction, not at some later read.
TEST_F(VarKeysTest, AStrictIntegerRowThatIsNotAnIntegerRaises) {
  UseStartupRows("Priority|Приоритет|1.5|ra-++\n");
  // Priority accepts only integers, so 1.5 makes NewVar itself throw Error.
  EXPECT_THROW(NewVar(), Error);
}

TEST_F(VarKeysTest, ShippedTableGivesTheReferenceDefaults) {
  UseShippedStartupTable();
  auto v = NewVar();
  struct Case {
    const char *key;
    double value;
  };
  // Enumeration keys are compared by their numeric codes, for example ioBasic and vrUV, not by
  // their texts.
  const Case numbers[] = {
      {"innovation", 0},
      {"ssedge", 0.05},
      {"validll", -1000},
      {"validhl", 1000},
      {"controll", -1000},
      {"controlh", 1000},
      {"deviationlow", 0},
      {"deviationhi", 100},
      {"controlmin", -1000},
      {"controlmax", 1000},
      {"limitmin", -1000},
      {"limitmax", 1000},
      {"lablolimit", -1000},
      {"labhilimit", 1000},
      {"averagetime", 10},
      {"move", 0},
      {"minmove", 0},
      {"maxmoveup", 100},
      {"maxmovedown", 100},
      {"movecontrol", 0},
      {"io", ioBasic},
      {"role", vrUV},
      {"hidden", 0},
      {"procvalue", 0},
      {"valuestatus", 0},
      {"limited", 1},
      {"trendmin", 0},
      {"trendmax", 100},
      {"timelimit", 10000},
      {"timelimitleft", 10000},
      {"penalty", 10},
      {"outputerroraction", 0},
      {"eventtype", 0},
      {"optimizationdirect", 3},
      {"priority", 1},
      {"prioritycv", 1},
      {"xfactor", 1},
      {"validatetime", 10000},
      {"labmode", 0},
      {"labperiod", 10000},
      {"labupdatestatus", 0},
      {"labvalidationstatus", 0},
      {"labupdaterequest", 0},
      {"calibrationstatus", 2},
      {"calibrationhilimitaction", 1},
      {"calibrationlolimitaction", 1},
      {"calibrationhilimit", 0.01},
      {"calibrationlolimit", 0.01},
      {"innovationrate", 1},
      {"calibrationcontrol", 1},
      {"calibrationmaxlimit", 100},
      {"maxinnovationsize", 100},
      {"predictioncontrol", 0},
      {"wdstatus", 1},
      {"servicemode", 1},
      {"limitstatus", 0},
      {"actmode", cmInactive},
      {"reqmode", cmInactive},
      {"status", 0},
      {"order", -1},
  };
  // The key is streamed on failure so that a mismatch names its row.
  for (const Case &c : numbers)
    EXPECT_DOUBLE_EQ(v->GetParamValue(c.key), c.value) << c.key;
  // LabTime is a text key, so it is compared as the exact stored string; its number would be only
  // the integer part.
  EXPECT_EQ(v->LabTime, "44562,0000115741");
  EXPECT_EQ(v->LabUpdateTime, "0");
  // GetParam gives the display text of an enumeration ("UV", "B"), while GetParamValue above gave
  // its code.
  EXPECT_EQ(v->GetParam("role"), "UV");
  EXPECT_EQ(v->GetParam("io"), "B");
  // SSDetected has no row in the reference numbers; the run preparation sets it.
  EXPECT_TRUE(v->SSDetected); // the run preparation's
}

TEST_F(VarKeysTest, EveryShippedRowWithAKeyIsAnswered) {
  UseShippedStartupTable();
  auto v = NewVar();
  // These four shipped rows have no parameter key, so GetParamRaw answers "null" for them.
  const std::set<std::string> withoutKey = {"FV", "Trajectory", "OldProcValue", "OldCalcValue"};
  const TAttrEditor &table = ctx().VarStartupTable;
  // Guards against a missing table, which would make the loop below pass without checking
  // anything.
  ASSERT_GT(table.Count(), 100);
  // Table rows are numbered from 1 through Count inclusive.
  for (int row = 1; row <= table.Count(); ++row) {
    const std::string &key = table.GetName(row);
    // The equality checks both ways: each of the four named rows must answer "null", and every
    // other row must not.
    EXPECT_EQ(v->GetParamRaw(key) == "null", withoutKey.count(key) == 1) << key;
  }
}

// ---- Keys ------------------------------------------------------------------------------------

TEST_F(VarKeysTest, KeyListHoldsTheHundredAndTwentyKeysInOrder) {
  // The order matters, because keys are compared index by index against TVar::ParamKeys().
  const char *expected[] = {"name",
                            "unitstr",
                            "comment",
                            "order",
                            "io",
                            "role",
                            "eventtype",
                            "hidden",
                            "value",
                            "valuestatus",
                            "procvalue",
                            "calcvalue",
                            "oldvalue",
                            "corrvalue",
                            "ssvalue",
                            "sv",
                            "ev",
                            "limitmin",
                            "limitmax",
                            "softdeltamin",
                            "softdeltamax",
                            "limited",
                            "trendmin",
                            "trendmax",
                            "controlmin",
                            "controlmax",
                            "controll",
                            "controlh",
                            "validhl",
                            "validll",
                            "move",
                            "maxmoveup",
                            "maxmovedown",
                            "minmove",
                            "movecontrol",
                            "timelimit",
                            "timelimitleft",
                            "optimizationdirect",
                            "penalty",
                            "predictionvalue",
                            "predictionerror",
                            "predictionraw",
                            "innovation",
                            "innovationrate",
                            "bias",
                            "predictioncontrol",
                            "calibrationhilimitaction",
                            "calibrationlolimitaction",
                            "calibrationhilimit",
                            "calibrationlolimit",
                            "maxinnovationsize",
                            "average",
                            "averagetime",
                            "alarmh",
                            "alarml",
                            "actmode",
                            "reqmode",
                            "priority",
                            "prioritycv",
                            "xfactor",
                            "tr",
                            "deviationhi",
                            "deviationlow",
                            "validatetime",
                            "labmode",
                            "labperiod",
                            "lableft",
                            "lablastvalue",
                            "labtime",
                            "calibrationmaxlimit",
                            "kalman",
                            "kalmanspeed",
                            "calibrationstatus",
                            "averagecontrol",
                            "hlcontrol",
                            "llcontrol",
                            "limitstatus",
                            "wdstatus",
                            "healthstatus",
                            "mvoutput",
                            "outputerror",
                            "outputerroraction",
                            "varstatus",
                            "status",
                            "timefilter",
                            "labhilimit",
                            "lablolimit",
                            "labvalue",
                            "labupdatestatus",
                            "calibrationcontrol",
                            "servicemode",
                            "labvalidationstatus",
                            "labupdaterequest",
                            "flaglimitdev",
                            "labupdatetime",
                            "oldcorrvalue",
                            "procaverage",
                            "calcaverage",
                            "corraverage",
                            "oldprocaverage",
                            "oldcalcaverage",
                            "oldcorraverage",
                            "ssdetected",
                            "initvalue",
                            "signalsimtype",
                            "signalsima",
                            "signalsimt1",
                            "signalsimt2",
                            "signalsima0",
                            "ssedge",
                            "testopcvalue",
                            "predictionssvalue",
                            "predictiont",
                            "x",
                            "y",
                            "wdaction",
                            "dborder",
                            "timerfreze",
                            "timeracceleration",
                            "labcalibrationoldval"};
  const auto &keys = TVar::ParamKeys();
  // Sizes are asserted first so that indexing expected with the key list's bounds stays in range.
  ASSERT_EQ(std::size(expected), keys.size());
  auto v = NewVar();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(keys[i], expected[i]) << i;
    // Every listed key gives real raw text on a fresh variable. The empty key, which is not in the
    // list, answers "null" raw.
    EXPECT_NE(v->GetParamRaw(expected[i]), "null") << expected[i];
  }
}

TEST_F(VarKeysTest, EachKindInTheThreeGetterFormsAndTheSetter) {
  struct Case {
    const char *key;
    const char *text;
    const char *display;
    const char *raw;
    double number;
  };
  // In the io case with 260, the value is 256 + 4, so the low byte 4 is stored and shown as "I".
  // The timelimit case shows 10000 in both text forms as "1E4".
  const Case cases[] = {
      {"SV", "12,25", "12.25", "12.25", 12.25},    // R, any letter case
      {"timelimit", "10000", "1E4", "1E4", 10000}, // R: 4 significant digits stored too
      {"bias", "x", "0", "0", 0},                  // R: unreadable text is 0
      {"priority", "-7", "-7", "-7", -7},          // I
      {"hidden", "Yes", "true", "1", 1},           // B
      {"limited", "no", "false", "0", 0},          //
      {"io", "lab", "Lab", "2", 2},                // E through the parser
      {"io", "260", "I", "4", 4},                  // E: an integer's low byte
      {"role", "mv", "MV", "2", 2},                //
      {"role", "3", "DV", "3", 3},                 //
      {"optimizationdirect", "по уставке", "по уставке", "4", 4},
      {"unitstr", "кг/ч", "кг/ч", "кг/ч", 0},                           // T
      {"testopcvalue", " free text ", " free text ", " free text ", 0}, // S
  };
  // Each case gets a fresh variable so that no case sees state left by an earlier one.
  for (const Case &c : cases) {
    auto v = NewVar();
    v->SetParam(c.key, c.text);
    // The three getters give the display text, the stored raw text and the number. Text kinds (T,
    // S) give 0 as a number.
    EXPECT_EQ(v->GetParam(c.key), c.display) << c.key;
    EXPECT_EQ(v->GetParamRaw(c.key), c.raw) << c.key;
    EXPECT_DOUBLE_EQ(v->GetParamValue(c.key), c.number) << c.key;
  }
}

TEST_F(VarKeysTest, KeysWithRulesOfTheirOwn) {
  // An MV is used because the value rule writes every value field for any role other than CV.
  auto v = NewVar(vrMV);
  v->CorrValue = 3;
  v->ProcValue = 4;
  // The empty key reads CorrValue for display and number (3), yet its raw form is "null".
  EXPECT_EQ(v->GetParam(""), "3");
  EXPECT_EQ(v->GetParamRaw(""), "null");
  EXPECT_DOUBLE_EQ(v->GetParamValue(""), 3);
  // For "value", display and number follow CorrValue (3), while the raw form follows ProcValue
  // (4).
  EXPECT_EQ(v->GetParam("value"), "3");
  EXPECT_EQ(v->GetParamRaw("value"), "4");
  EXPECT_DOUBLE_EQ(v->GetParamValue("value"), 3);

  // One write to "average" sets both ProcAverage and CalcAverage.
  v->SetParam("average", "6");
  EXPECT_DOUBLE_EQ(v->ProcAverage, 6);
  EXPECT_DOUBLE_EQ(v->CalcAverage, 6);
  v->ProcAverage = 5;
  // Display stays 6 after ProcAverage alone changes, while raw follows ProcAverage to 5, so the
  // two forms read different fields.
  EXPECT_EQ(v->GetParam("average"), "6");
  EXPECT_EQ(v->GetParamRaw("average"), "5");

  // movecontrol accepts "Да" and shows Yes/No texts, but stores the digits 1 and 0.
  v->SetParam("movecontrol", "Да");
  EXPECT_EQ(v->GetParam("movecontrol"), "Да");
  EXPECT_EQ(v->GetParamRaw("movecontrol"), "1");
  v->SetParam("movecontrol", "0");
  EXPECT_EQ(v->GetParam("movecontrol"), "Нет");

  v->AverageTime = 0.5;
  // Reading kalman with AverageTime below 1 raises AverageTime to 1 as a side effect and answers
  // "1".
  EXPECT_EQ(v->GetParam("kalman"), "1");
  EXPECT_DOUBLE_EQ(v->AverageTime, 1); // the getter raised it
  v->SetParam("averagetime", "4");
  // kalmanspeed is the reciprocal of averagetime: 1/4 = 0.25.
  EXPECT_DOUBLE_EQ(v->GetParamValue("kalmanspeed"), 0.25);
  v->SetParam("kalman", "0.5"); // derived: no effect
  EXPECT_DOUBLE_EQ(v->AverageTime, 4);

  // The text is kept whole with its comma fraction, and its number drops the fraction: 44562.
  v->SetParam("labtime", "44562,75");
  EXPECT_EQ(v->GetParam("labtime"), "44562,75");
  EXPECT_DOUBLE_EQ(v->GetParamValue("labtime"), 44562);

  v->SetParam("status", "39");
  EXPECT_EQ(v->Status, 39);
  // "status" and "varstatus" share the Status field, so the raw form of varstatus shows the 39
  // just set.
  EXPECT_EQ(v->GetParamRaw("varstatus"), "39");
  EXPECT_EQ(v->GetParam("status"), v->StatusText());
  // varstatus also accepts a status name: "ok" gives kVarStatusOk.
  v->SetParam("varstatus", "ok");
  EXPECT_EQ(v->Status, kVarStatusOk);
  v->SetParam("status", v->GetParam("status")); // the prefixed display form is no status name
  EXPECT_EQ(v->Status, 0);

  // "TRUE" parses to automatic lab mode and displays as "Автоматический".
  v->SetParam("labmode", "TRUE");
  EXPECT_EQ(v->GetParam("labmode"), "Автоматический");
  v->SetParam("labmode", "Ручной");
  EXPECT_FALSE(v->LabMode);
  v->SetParam("labmode", "auto");
  EXPECT_TRUE(v->LabMode);
  // servicemode shows its texts but stores the digit; false is "Удаленная", and "Локальная" sets
  // it true.
  v->SetParam("servicemode", "0");
  EXPECT_EQ(v->GetParam("servicemode"), "Удаленная");
  EXPECT_EQ(v->GetParamRaw("servicemode"), "0");
  v->SetParam("servicemode", "Локальная");
  EXPECT_TRUE(v->ServiceMode);

  // These five keys display "null" and read as 0, even though their raw forms give the field
  // values below.
  for (const char *key : {"wdaction", "dborder", "timerfreze", "timeracceleration", "labcalibrationoldval"}) {
    EXPECT_EQ(v->GetParam(key), "null") << key;
    EXPECT_DOUBLE_EQ(v->GetParamValue(key), 0) << key;
  }
  v->DBOrder = 12;
  v->TimerFreze = 3;
  v->LabCalibrationOldVal = 2.5;
  EXPECT_EQ(v->GetParamRaw("dborder"), "12");
  EXPECT_EQ(v->GetParamRaw("timerfreze"), "3");
  EXPECT_EQ(v->GetParamRaw("labcalibrationoldval"), "2.5");
  EXPECT_EQ(v->GetParamRaw("wdaction"), "0");
  // Writes to dborder and timerfreze are ignored; the fields keep 12 and 3.
  v->SetParam("dborder", "5");
  v->SetParam("timerfreze", "5");
  EXPECT_EQ(v->DBOrder, 12);
  EXPECT_EQ(v->TimerFreze, 3);

  // An unknown key gives "null" in both text forms and 0 as a number, and setting it does not
  // throw.
  EXPECT_EQ(v->GetParam("nosuchkey"), "null");
  EXPECT_EQ(v->GetParamRaw("nosuchkey"), "null");
  EXPECT_DOUBLE_EQ(v->GetParamValue("nosuchkey"), 0);
  v->SetParam("nosuchkey", "1");
}

TEST_F(VarKeysTest, ValueRuleWritesAllFourValuesOutsideACV) {
  // Every value key is written with 5 under every role, and then all four value fields are
  // checked.
  for (const char *key : {"", "value", "procvalue", "calcvalue", "corrvalue", "ssvalue"}) {
    for (std::uint8_t role : {vrPOV, vrCV, vrMV, vrDV, vrUV}) {
      auto v = NewVar(role);
      v->SetParam(key, "5");
      const std::string k = key;
      const auto expect = [&](double field, const char *name) {
        // Outside a CV, all four fields take the value. A CV takes it only in the field named by
        // the key, and the empty key writes CorrValue. For example, key "value" under vrCV names
        // no field, so all four stay 0.
        const bool written = role != vrCV || k == name || (k.empty() && std::string(name) == "corrvalue");
        EXPECT_DOUBLE_EQ(field, written ? 5 : 0) << "key '" << k << "' role " << int(role) << " " << name;
      };
      expect(v->ProcValue, "procvalue");
      expect(v->CalcValue, "calcvalue");
      expect(v->CorrValue, "corrvalue");
      expect(v->SSValue, "ssvalue");
    }
  }
}

TEST_F(VarKeysTest, DisplayTextsOfEveryEnumerationReadBack) {
  struct Case {
    const char *key;
    std::initializer_list<int> codes;
  };
  const Case cases[] = {
      {"io", {0, 1, 2, 3, 4, 5}},
      {"role", {0, 1, 2, 3, 4}},
      {"valuestatus", {0, 1, 2, 3}},
      {"optimizationdirect", {0, 1, 2, 3, 4}},
      {"calibrationstatus", {0, 1, 2, 3}},
      {"limitstatus", {0, 1, 2, 3, 4}},
      {"wdstatus", {0, 1}},
      {"outputerroraction", {0, 1, 2, 3}},
      {"labupdatestatus", {0, 10, 20, 30, 40}},
      {"labvalidationstatus", {0, 1, 2, 3, 5, 8, 9}},
      {"labupdaterequest", {0, 1, 2, 3}},
      {"actmode", {0, 1}},
      {"labmode", {0, 1}},
      {"servicemode", {0, 1}},
  };
  for (const Case &c : cases) {
    for (int code : c.codes) {
      auto v = NewVar();
      // The code goes in as digits, and its display text is captured below.
      v->SetParam(c.key, std::to_string(code));
      ASSERT_DOUBLE_EQ(v->GetParamValue(c.key), code) << c.key;
      const std::string shown = v->GetParam(c.key);
      // A different code is written first, so the final write of the shown text must really change
      // the field back.
      v->SetParam(c.key, std::to_string(code == 0 ? 1 : 0));
      v->SetParam(c.key, shown);
      EXPECT_DOUBLE_EQ(v->GetParamValue(c.key), code) << c.key << " '" << shown << "'";
    }
  }
  auto v = NewVar();
  // "Неопределено" is not among the round-tripped codes; its text reaches the parser, which gives
  // 255.
  v->SetParam("labvalidationstatus", "Неопределено"); // the catch-all text goes to the parser
  EXPECT_EQ(v->LabValidationStatus, 255);
  // Parser words are also accepted: "accepted" gives 20.
  v->SetParam("labupdatestatus", "accepted");
  EXPECT_EQ(v->LabUpdateStatus, 20);
}

TEST_F(VarKeysTest, StrictIntegerKeysRaiseAndKeepWhatWasSetBefore) {
  // Each key is tried with a fraction, a non-number and a number beyond 32-bit range. All three
  // must throw Error and leave both the key and the earlier SV unchanged.
  for (const char *key : {"order", "eventtype", "priority", "prioritycv", "timefilter", "x", "y"}) {
    auto v = NewVar();
    v->SetParam("sv", "3");
    const double before = v->GetParamValue(key);
    EXPECT_THROW(v->SetParam(key, "1.5"), Error) << key;
    EXPECT_THROW(v->SetParam(key, "abc"), Error) << key;
    EXPECT_THROW(v->SetParam(key, "99999999999"), Error) << key;
    EXPECT_DOUBLE_EQ(v->GetParamValue(key), before) << key;
    EXPECT_DOUBLE_EQ(v->SV, 3);
  }
  auto v = NewVar();
  // An integer that does fit is kept by its low byte: 257 = 256 + 1, so EventType becomes 1.
  v->SetParam("eventtype", "257");
  EXPECT_EQ(v->EventType, 1);
  v->SetParam("signalsimtype", "4.7"); // tolerant
  EXPECT_EQ(v->SignalSimType, 4);
  // order rejects -2, although its default is -1.
  EXPECT_THROW(v->SetParam("order", "-2"), Error);
  EXPECT_THROW(v->SetParam("sv", "E5"), Error); // the number reader's own error
}

TEST_F(VarKeysTest, LabTimeNumbersNeverRaiseForStoredTexts) {
  auto v = NewVar();
  const struct {
    const char *text;
    double value;
  } cases[] = {
      {"44562,75", 44562}, {"-3.5", -3}, {"Sep 5", 0}, {"E5", 0}, {"1E400", 0}, {"-1.798E308", 0}, {"", 0},
  };
  // Both date-text keys store and display any text unchanged. Their number is the integer part cut
  // toward zero (-3.5 gives -3), and 0 when the text is no number, is empty or is too large in
  // magnitude.
  for (const char *key : {"labtime", "labupdatetime"})
    for (const auto &c : cases) {
      v->SetParam(key, c.text);
      EXPECT_EQ(v->GetParam(key), c.text) << key;
      // Exact equality is used, since the expected numbers are whole or 0.
      EXPECT_EQ(v->GetParamValue(key), c.value) << key << " " << c.text;
    }
}

TEST_F(VarKeysTest, TextsAreCutAtAWholeCharacter) {
  auto v = NewVar();
  // The string is 32 bytes, so appending "x" gives 33 bytes.
  const std::string cyr16 = "абвгдеёжзийклмно"; // 16 two-byte letters
  for (const char *key : {"unitstr", "labtime", "labupdatetime"}) {
    v->SetParam(key, cyr16 + "x");
    // These keys keep at most 30 bytes, which is exactly 15 whole two-byte letters.
    EXPECT_EQ(v->GetParam(key), cyr16.substr(0, 30)) << key;
  }
  v->SetParam("unitstr", "x" + cyr16); // 33 bytes: the 15th letter would be split
  EXPECT_EQ(v->UnitStr, "x" + cyr16.substr(0, 28));
  std::string longName;
  for (int i = 0; i < 20; ++i)
    longName += cyr16;
  v->SetParam("name", longName);
  // longName is 640 bytes and Name keeps 254 of them. That is an even count, so 127 whole letters
  // survive.
  EXPECT_EQ(v->Name, longName.substr(0, 254));
  v->SetParam("testopcvalue", longName); // stored unchanged
  EXPECT_EQ(v->TestOPCValue, longName);
}

// ---- Modes --------------------------------------------------------------------------------------

TEST_F(VarKeysTest, ModeReactionsWithTheSwitchOff) {
  // Without ExtraChecksGuard, mode writes take effect with fewer checks.
  auto v = NewVar();
  v->SetParam("actmode", "Наблюдение");
  EXPECT_EQ(v->ActMode, cmInactive); // Standby is for processors and applications
  // The digit sets the code directly, although ParseMode alone gives 255 for "0".
  v->SetParam("actmode", "0");
  EXPECT_EQ(v->ActMode, cmActive);
  // PendingResync stays false when going Active with the switch off.
  EXPECT_FALSE(v->PendingResync);
  v->SetParam("reqmode", "Неактивно");
  EXPECT_EQ(v->ReqMode, cmInactive);
  EXPECT_EQ(v->ActMode, cmActive); // the request waits for the next step
}

TEST_F(VarKeysTest, ModeReactionsWithTheSwitchOn) {
  // The guard turns on the extra checks for the rest of this test.
  ExtraChecksGuard on(true);
  auto v = NewVar();
  // While the processor is Inactive, the variable can become neither Active nor Standby.
  Proc().ActMode = cmInactive;
  v->SetActMode(cmActive);
  EXPECT_EQ(v->ActMode, cmInactive);
  v->SetActMode(cmStandby);
  EXPECT_EQ(v->ActMode, cmInactive);

  Proc().ActMode = cmActive;
  v->SetParam("actmode", "xyz"); // 255 from the parser stays refused
  EXPECT_EQ(v->ActMode, cmInactive);
  // With the switch on, an unknown code such as 7 is refused like the parser's 255.
  v->SetActMode(7);
  EXPECT_EQ(v->ActMode, cmInactive);
  v->SetActMode(cmStandby);
  EXPECT_EQ(v->ActMode, cmStandby);
  // Entering Standby does not ask for a resync.
  EXPECT_FALSE(v->PendingResync);
  v->SetActMode(cmActive);
  // Going Active from Standby does ask for a resync.
  EXPECT_TRUE(v->PendingResync);

  // With the switch on, a request for Inactive reaches ActMode at once, unlike the switch-off case
  // above.
  v->SetReqMode(cmActive);
  v->SetReqMode(cmInactive);
  EXPECT_EQ(v->ActMode, cmInactive);
}

TEST_F(VarKeysTest, GoingInactiveShedsTheSetsThatHoldItAsEssential) {
  ExtraChecksGuard on(true);
  Proc().ActMode = cmActive;
  TVar &v = AddRegisteredVar();
  // Set members refer to the variable by its list index, which is derived from its Order.
  const std::int32_t index = Proc().OrderToIndex(v.Order);
  v.SetActMode(cmActive);
  struct Case {
    bool essential;
    std::uint8_t status;
    bool shed;
  };
  // Only the set that holds the variable as essential and has status 1 is shed. A non-essential
  // member, or a set already at status 3, is left as it was.
  const Case cases[] = {{true, 1, true}, {false, 1, false}, {true, 3, false}};
  std::vector<TVarSet *> sets;
  for (const Case &c : cases) {
    auto &set = static_cast<TVarSet &>(*Proc().AddAndRegister(ctVarSet));
    // Each set has one member slot, filled with this variable and the case's essential flag, and
    // starts with both modes Active.
    set.SetVarN(1);
    set.SetMemberIndex(1, index);
    set.SetMemberEssential(1, c.essential);
    set.SetModesActive();
    set.Status = c.status;
    sets.push_back(&set);
  }
  // Going Inactive runs the shedding pass over the registered sets.
  v.SetActMode(cmInactive);
  for (std::size_t i = 0; i < sets.size(); ++i) {
    EXPECT_EQ(sets[i]->ActMode, cases[i].shed ? cmInactive : cmActive) << i;
    EXPECT_EQ(sets[i]->ReqMode, cases[i].shed ? cmInactive : cmActive) << i;
    // A shed set ends with status 3 and both modes Inactive; the others keep their status.
    EXPECT_EQ(sets[i]->Status, cases[i].shed ? 3 : cases[i].status) << i;
  }
}

// ---- Services -----------------------------------------------------------------------------------

TEST_F(VarKeysTest, CaptionAndEventTexts) {
  auto v = NewVar(vrCV);
  v->SetName("FI101");
  EXPECT_EQ(v->GetCaption(), "FI101 (CV)");
  // A role code outside the known roles shows as "-".
  v->Role = 9;
  EXPECT_EQ(v->GetCaption(), "FI101 (-)");
  v->EventType = veAtMaxLimit;
  EXPECT_EQ(v->GetEventText(), "[10] At Max Limit");
  v->EventType = 0;
  EXPECT_EQ(v->GetEventText(), "[0] Normal");
  v->SetParam("eventtype", "200"); // any byte; the text table has eleven entries
  EXPECT_EQ(v->GetEventText(), "[200] -");
  v->SSEvent = veControlMin;
  EXPECT_EQ(v->GetSSEventText(), "Control Min");
  // 11 is just past the last entry (index 10) of the eleven-entry event table, so it shows as "-".
  v->SSEvent = 11;
  EXPECT_EQ(v->GetSSEventText(), "-");
}

TEST_F(VarKeysTest, WatchdogActionOfTheLinkWatchingTheVariable) {
  TVar &a = AddRegisteredVar();
  TVar &b = AddRegisteredVar();
  TVar &c = AddRegisteredVar();
  AddWatchdog(-1, 3);      // watches nothing
  AddWatchdog(b.Order, 2); //
  AddWatchdog(b.Order, 1); // a later link for the same variable does not count
  // This link watches an order that no registered variable has, so c gets nothing from it.
  AddWatchdog(c.Order + 100, 1);
  EXPECT_EQ(a.GetWDAction(), 0);
  EXPECT_EQ(b.GetWDAction(), 2);
  // The raw "wdaction" key reads the same action as GetWDAction.
  EXPECT_EQ(b.GetParamRaw("wdaction"), "2");
  EXPECT_EQ(c.GetWDAction(), 0);
  auto loose = NewVar(); // not registered: no list index, so no link can watch it
  EXPECT_EQ(loose->GetWDAction(), 0);
}

TEST_F(VarKeysTest, EditorPairWritesOnlyEditableRows) {
  // The second letter of each row's flags decides write-back: rows marked "a" and "w" are written
  // back, while "s", "h" and "r" rows are not.
  UseCoreTable("Name|Имя|Var|sr+++\n"
               "SV|Задание|0|ra-+-\n"
               "TrendMax|Тренд|0|rh+++\n"
               "ProcValue|Изм|0|rw+++\n"
               "Role|Роль|0|cr+++\n");
  auto v = NewVar(vrMV);
  v->SetName("PV1");
  v->SV = 2;
  v->TrendMax = 9;
  v->ProcValue = 4;
  // ParamsToEditor copies the variable's parameters into VarParamTable, row for row with the core
  // table.
  v->ParamsToEditor();
  TAttrEditor &t = ctx().VarParamTable;
  EXPECT_EQ(t.GetValue(1), "PV1");
  EXPECT_EQ(t.GetValue(2), "2");
  EXPECT_EQ(t.GetValue(3), "9");
  EXPECT_EQ(t.GetValue(5), "MV");

  // Row 5 gets a valid role text and row 1 a new name, so a refusal to write them back cannot come
  // from unreadable input.
  for (int row = 1; row <= t.Count(); ++row)
    t.SetValue(row, row == 5 ? "CV" : row == 1 ? "Other" : "11");
  // ParamsFromEditor reads the edited rows back, keeping only those whose flags allow it.
  v->ParamsFromEditor();
  EXPECT_EQ(v->Name, "PV1");          // "s"
  EXPECT_DOUBLE_EQ(v->SV, 11);        // "a"
  EXPECT_DOUBLE_EQ(v->TrendMax, 9);   // "h"
  EXPECT_DOUBLE_EQ(v->CalcValue, 11); // "w", through the value rule of an MV
  // Role stays MV, so the value rule above also ran as for an MV.
  EXPECT_EQ(v->Role, vrMV);           // "r"
}

} // namespace
} // namespace zr::test
