/*
 * Tests the file layer in two groups: first the value readers and list writers, under both decimal
 * marks, then header, processor, variable, variable-set and script records on the shipped tables.
 * Most object tests follow one path: a Write function fills an empty document, the matching Read
 * function fills a fresh object from the saved text, and a second write must give the same text.
 * Faults are reported in two ways. Refused values throw Error. Limits that are no finite number
 * are left out and recorded on the document, where TakeDrops returns them.
 */
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "files/uJSON.h"
#include "files/znFileFormat.h"
#include "files/znFileValues.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znTables.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "model/znVocabulary.h"
#include "rules/znScript.h"
#include "support/ContextFixture.h"
#include "support/FileTables.h"

namespace zr {
namespace {

// A one-object document whose root holds the given members, ready for reading.
void LoadMembers(TJSONDoc &doc, const std::string &members) {
  // ASSERT in a void helper ends only the helper, so a caller that goes on after a bad load reads
  // from an empty document.
  ASSERT_TRUE(doc.LoadFromText("{" + members + "}"));
}

class FileValues : public test::ContextTest {};

TEST_F(FileValues, WrittenFormsUnderBothMarks) {
  NumVector nums;
  // Lists are filled from position 1, and the count passed to a writer covers positions 1 to
  // count.
  nums[1] = 3;
  nums[2] = 0.0166667;
  nums[3] = 12345.6;
  IntVector ints;
  ints[1] = 3;
  ints[2] = -5;
  StrVector names;
  names[1] = "value";
  names[2] = "ssvalue";
  // Numbers are written to four significant digits under either mark: 0.0166667 becomes 0,01667
  // and 12345.6 becomes 1,235E4 under a comma. Integers and names come out the same under both
  // marks, each followed by a space, and a count of 0 gives no text.
  for (char mark : {'.', ','}) {
    // The mark is set on the shared context, so each pass writes under the mark it chose.
    ctx().DecimalMark = mark;
    const std::string small = mark == '.' ? "0.01667" : "0,01667";
    const std::string big = mark == '.' ? "1.235E4" : "1,235E4";
    EXPECT_EQ(NumListText(nums, 3), "3 " + small + " " + big + " ");
    EXPECT_EQ(IntListText(ints, 2), "3 -5 ");
    EXPECT_EQ(NameListText(names, 2), "value ssvalue ");
    EXPECT_EQ(NumListText(nums, 0), "");
  }
}

TEST_F(FileValues, ReadersTable) {
  TJSONDoc doc;
  LoadMembers(doc, R"("s":"-12","bad":"12abc","f":"1.5","tol":"7,9","b1":"Да","b0":"0",)"
                   R"("big":"1,235E4","nan":"NaN",)"
                   R"("cnt":"101","byte":"256","half":"0.5 1.5 2.5 -2.5 ","names":"a\tbb ccc")");
  // Starting at 99 shows which reads change the target and which leave it alone.
  std::int32_t i = 99;
  EXPECT_TRUE(GetStrictInt(doc, "s", i));
  EXPECT_EQ(i, -12);
  // A strict read throws on trailing letters and on a fraction, and the target keeps its last good
  // value of -12.
  EXPECT_THROW(GetStrictInt(doc, "bad", i), Error);
  EXPECT_THROW(GetStrictInt(doc, "f", i), Error);
  EXPECT_EQ(i, -12) << "a failed read keeps the value";
  // A missing key is not an error: the read returns false and the target is unchanged.
  EXPECT_FALSE(GetStrictInt(doc, "missing", i));
  // A tolerant read takes the leading digits, so "7,9" gives 7, and it still returns true on
  // "12abc".
  EXPECT_TRUE(GetTolerantInt(doc, "tol", i));
  EXPECT_EQ(i, 7);
  EXPECT_TRUE(GetTolerantInt(doc, "bad", i));

  double x = 0;
  // "1,235E4" reads with a comma under the default mark, giving 12350.
  EXPECT_TRUE(GetNumber(doc, "big", x));
  EXPECT_DOUBLE_EQ(x, 12350);
  // A NaN returns false and leaves x at its previous 12350.
  EXPECT_FALSE(GetNumber(doc, "nan", x)) << "left out and told";
  EXPECT_DOUBLE_EQ(x, 12350);

  bool b = false;
  // "Да" reads as true and "0" as false.
  EXPECT_TRUE(GetBool(doc, "b1", b));
  EXPECT_TRUE(b);
  EXPECT_TRUE(GetBool(doc, "b0", b));
  EXPECT_FALSE(b);

  // 101 is above the bound of 100 and throws; 256 does not fit a byte and throws, leaving the byte
  // at 7.
  EXPECT_THROW(GetBoundedInt(doc, "cnt", 0, 100, i), Error);
  std::uint8_t byte = 7;
  EXPECT_THROW(GetByte(doc, "byte", byte), Error);
  EXPECT_EQ(byte, 7);

  IntVector ints;
  std::int32_t count = 0;
  // Fractions round half to even: 0.5 gives 0, 1.5 gives 2, 2.5 gives 2 and -2.5 gives -2.
  // Position 0 stays untouched.
  EXPECT_TRUE(GetIntList(doc, "half", ints, count));
  ASSERT_EQ(count, 4);
  EXPECT_EQ(ints[0], 0) << "lists start at position 1";
  EXPECT_EQ(ints[1], 0);
  EXPECT_EQ(ints[2], 2);
  EXPECT_EQ(ints[3], 2);
  EXPECT_EQ(ints[4], -2);

  StrVector names;
  // A tab separates names as a space does, so "a\tbb ccc" gives three names.
  EXPECT_TRUE(GetNameList(doc, "names", names, count));
  ASSERT_EQ(count, 3);
  EXPECT_EQ(names[1], "a");
  EXPECT_EQ(names[3], "ccc");
}

TEST_F(FileValues, ListsStopAtCapacityAndTextsCutAtWholeCharacters) {
  std::string longList;
  // 150 entries are offered, and the read keeps the first 100 with count 100, so the rest are
  // dropped without an error.
  for (int k = 1; k <= 150; ++k)
    longList += std::to_string(k) + " ";
  std::string cyr;
  for (int k = 0; k < 20; ++k)
    cyr += "Ж"; // 40 bytes
  TJSONDoc doc;
  LoadMembers(doc, "\"l\":\"" + longList + "\",\"t\":\"" + cyr + "\"");
  NumVector nums;
  std::int32_t count = 0;
  EXPECT_TRUE(GetNumList(doc, "l", nums, count));
  EXPECT_EQ(count, 100);
  EXPECT_EQ(nums[100], 100);
  std::string text;
  // With FileShortBytes the text ends at 30 bytes. A limit of 29 would split the fifteenth
  // character, so the cut falls back to 28.
  EXPECT_TRUE(GetText(doc, "t", text, FileShortBytes));
  EXPECT_EQ(text.size(), 30u);
  EXPECT_TRUE(GetText(doc, "t", text, 29));
  EXPECT_EQ(text.size(), 28u) << "never half a character";
}

// Header, processor, variables and sets on the shipped tables.
class FileObjects : public test::FileTablesTest {
protected:
  // Writes what fill adds and reads it back through read into a fresh object.
  template <class Write> std::string Text(Write write) {
    // Init gives an empty root, so the returned text holds only what the callback wrote. The same
    // helper serves both substring checks and the second-write comparisons.
    TJSONDoc doc;
    doc.Init();
    write(doc);
    return doc.SaveToText();
  }
  // A limited CV (valid 0..150, limits 30..90, band 50..66, rates 1) given the band lo..hi as the
  // value dialog applies it: its sliding limits set off towards it.
  static TVar &ApproachingCV(TProc &p, const char *lo, const char *hi) {
    // Each call registers a new variable on the processor. The band is first set to 50..66 with
    // the sliding limits pinned there, and only then replaced by lo..hi. After that, ControlMin
    // and ControlMax start away from the new band, and FollowControlLimits moves them toward it.
    auto &v = static_cast<TVar &>(*p.AddAndRegister(ctVar));
    v.Role = vrCV;
    v.SetParam("limited", "true");
    v.SetValidRange("0", "150");
    v.SetLimitRange("30", "90");
    v.SetControlRange("50", "66");
    v.SetSlidingLimits(50, 66); // as the variable page leaves them
    v.SetParam("maxmoveup", "1");
    v.SetParam("maxmovedown", "1");
    v.SetControlRange(lo, hi);
    v.CorrectLimits();
    return v;
  }
};

TEST_F(FileObjects, HeaderRoundTripsAtFourDigits) {
  TApp app;
  app.SetName("Установка");
  app.ID = 12345678;
  // 12345.6 is saved as 1.235E4 and so reads back as 12350. The header keeps four significant
  // digits, not the exact value.
  app.TimeStep = 12345.6;
  app.CurTime = 0.0166667;
  app.SimMode = false;
  app.RunN = 3;
  app.OrderN = 42;
  const std::string text = Text([&](TJSONDoc &d) { WriteAppHeader(d, app); });
  EXPECT_NE(text.find("\"TimeStep\":\"1.235E4\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"Version\":\"3\""), std::string::npos);

  TJSONDoc doc;
  ASSERT_TRUE(doc.LoadFromText(text));
  TApp back;
  // ReadAppIdentity reads name and ID, and ReadAppHeader reads the rest and returns the version it
  // found.
  ReadAppIdentity(doc, back);
  EXPECT_EQ(back.Name, "Установка");
  EXPECT_EQ(back.ID, 12345678);
  EXPECT_EQ(ReadAppHeader(doc, back), 3);
  EXPECT_DOUBLE_EQ(back.TimeStep, 12350);
  EXPECT_DOUBLE_EQ(back.CurTime, 0.01667);
  EXPECT_FALSE(back.SimMode);
  EXPECT_EQ(back.RunN, 3);
  EXPECT_EQ(back.OrderN, 42);
  // The rounded values, written again, reproduce the same digits, so the text is stable after one
  // round trip.
  EXPECT_EQ(Text([&](TJSONDoc &d) { WriteAppHeader(d, back); }), text)
      << "a second write gives the same text";

  TJSONDoc older;
  // Keys are matched without regard to letter case: "NAME", "id", "RUNN" and "version" all read,
  // and the version comes back as 2.
  ASSERT_TRUE(older.LoadFromText(R"({"NAME":"x","id":"7","RUNN":"2","version":"2"})"));
  TApp old;
  ReadAppIdentity(older, old);
  EXPECT_EQ(old.ID, 7) << "keys in capitals read as the writer's";
  EXPECT_EQ(ReadAppHeader(older, old), 2);
  TJSONDoc none;
  ASSERT_TRUE(none.LoadFromText(R"({"ID":"x1"})"));
  // An ID that is not an integer throws, unlike a missing one.
  EXPECT_THROW(ReadAppIdentity(none, old), Error);
}

TEST_F(FileObjects, ProcessorControlModeAndWatchdogBinding) {
  TApp app;
  TProc *p = app.AddProcessor();
  p->controlmode = 0;
  // 12346 is written as 1.235E4 and reads back as 12350.
  p->alivetime = 12346;
  const std::string text = Text([&](TJSONDoc &d) { WriteProcessor(d, *p); });
  EXPECT_NE(text.find("\"AliveTime\":\"1.235E4\""), std::string::npos);
  // A processor with no watchdog server is written with WDServerID -1.
  EXPECT_NE(text.find("\"WDServerID\":\"-1\""), std::string::npos);

  struct Row {
    const char *members;
    bool extra;
    int mode;
  } rows[] = {{R"("ControlMode":"0")", false, 0},
              {R"("ControlMode":"5")", false, 1},
              {R"("ControlMode":"0")", true, 1},
              {R"("Order":"0")", false, 1}};
  for (const Row &r : rows) {
    // The guard sets the extra-check switch for one row and is destroyed at the end of each pass.
    ExtraChecksGuard guard(r.extra);
    TJSONDoc doc;
    ASSERT_TRUE(doc.LoadFromText(std::string("{") + r.members + "}"));
    TProc *q = app.AddProcessor();
    ReadProcessor(doc, *q);
    EXPECT_EQ(q->controlmode, r.mode) << r.members;
  }
  TJSONDoc doc;
  ASSERT_TRUE(doc.LoadFromText(text));
  TProc *q = app.AddProcessor();
  ReadProcessor(doc, *q);
  EXPECT_EQ(q->alivetime, 12350);
  EXPECT_EQ(q->controlmode, 0);
}

TEST_F(FileObjects, VariablesRoundTripAndKeepLimitsOutsideTheDefaults) {
  for (char mark : {'.', ','}) {
    ctx().DecimalMark = mark;
    TApp app;
    TProc *p = app.AddProcessor();
    auto &v = static_cast<TVar &>(*p->AddAndRegister(ctVar));
    v.SetName("TI-101");
    v.Role = vrCV;
    // Engineering limits wholly above the defaults: read in row order, "LimitMin" would be refused.
    for (auto [key, value] : {std::pair{"validll", "-5000"},
                              {"validhl", "5000"},
                              {"limitmax", "3000"},
                              {"limitmin", "2000"},
                              {"controlmax", "2900"},
                              {"controlmin", "2100"},
                              {"value", "2500.25"}})
      v.SetParam(key, value);
    ASSERT_DOUBLE_EQ(v.LimitMin, 2000);
    const std::string text = Text([&](TJSONDoc &d) { WriteVariable(d, v); });
    // The variable writer never writes an "actmode" key.
    EXPECT_EQ(text.find("\"actmode\""), std::string::npos);

    TJSONDoc doc;
    ASSERT_TRUE(doc.LoadFromText(text));
    auto &w = static_cast<TVar &>(*p->AddAndRegister(ctVar));
    ReadVariable(doc, w);
    EXPECT_EQ(w.Name, "TI-101");
    // The limits come back under both marks, so the written limits do not depend on the mark for
    // reading.
    EXPECT_DOUBLE_EQ(w.LimitMin, 2000) << mark;
    EXPECT_DOUBLE_EQ(w.LimitMax, 3000) << mark;
    EXPECT_EQ(Text([&](TJSONDoc &d) { WriteVariable(d, w); }), text) << "a second write gives the same text";
  }
}

TEST_F(FileObjects, ALimitedCVsSlidingLimitsReadBackAsStored) {
  const struct {
    const char *members;
    double min, max;
  } rows[] = {
      {R"("Role":"CV","ControlMax":"0","ControlH":"200")", -1000, 0},
      {R"("Role":"CV","ControlMin":"50","ControlMax":"60","ControlL":"-200","ControlH":"300","MaxMoveUp":"5",)"
       R"("MaxMoveDown":"5")",
       50, 60},
      {R"("Role":"CV","ControlMin":"-900","ControlMax":"-800","ControlL":"-950","ControlH":"-850")", -900,
       -800},
      // Without the limit flag, or outside a CV, the sliding limits follow the operator's.
      {R"("Role":"CV","Limited":"false","ControlMax":"0","ControlH":"200")", -1000, 200},
      {R"("Role":"MV","ControlMax":"0","ControlH":"200")", -1000, 200},
  };
  TApp app;
  TProc *p = app.AddProcessor();
  for (const auto &row : rows) {
    TJSONDoc doc;
    LoadMembers(doc, row.members);
    auto &v = static_cast<TVar &>(*p->AddAndRegister(ctVar));
    ReadVariable(doc, v);
    // Each variable is read, written and read once more, and its second write must match its
    // first.
    EXPECT_DOUBLE_EQ(v.ControlMin, row.min) << row.members;
    EXPECT_DOUBLE_EQ(v.ControlMax, row.max) << row.members;
    // Load, save, load, save: the same text.
    const std::string text = Text([&](TJSONDoc &d) { WriteVariable(d, v); });
    TJSONDoc again;
    ASSERT_TRUE(again.LoadFromText(text));
    auto &w = static_cast<TVar &>(*p->AddAndRegister(ctVar));
    ReadVariable(again, w);
    EXPECT_EQ(Text([&](TJSONDoc &d) { WriteVariable(d, w); }), text) << row.members;
  }
}

// A limited CV saved at any step of its sliding limits' approach to a band comes back with both
// pairs as saved: the keys "controlmin" and "controlmax" set the operator's limits too on the way.
TEST_F(FileObjects, ALimitedCVSavedOnItsApproachLoadsWithBothPairsAsSaved) {
  // The bands lie above, below, across and inside the start band 50..66, and 58..58 is a single
  // point, so the approach moves the two sliding limits in different directions.
  const std::pair<const char *, const char *> bands[] = {{"80", "85"}, {"70", "80"}, {"60", "85"},
                                                         {"66", "90"}, {"20", "30"}, {"30", "40"},
                                                         {"40", "45"}, {"58", "58"}};
  TApp app;
  TProc *p = app.AddProcessor();
  for (const auto &[lo, hi] : bands) {
    TVar &v = ApproachingCV(*p, lo, hi);
    // Step 0 saves before any approach, and steps 1 to 40 save once per FollowControlLimits call,
    // so every point of the approach is saved and read.
    for (int step = 0; step <= 40; ++step) {
      if (step > 0) v.FollowControlLimits();
      const std::string what = std::string(lo) + ".." + hi + " after " + std::to_string(step) + " steps";
      const std::string text = Text([&](TJSONDoc &d) { WriteVariable(d, v); });
      TJSONDoc doc;
      ASSERT_TRUE(doc.LoadFromText(text));
      auto &w = static_cast<TVar &>(*p->AddAndRegister(ctVar));
      ReadVariable(doc, w);
      // The operator's band and the sliding limits are compared separately, since reading either
      // key pair could overwrite the other.
      EXPECT_EQ(w.ControlL, v.ControlL) << what;
      EXPECT_EQ(w.ControlH, v.ControlH) << what;
      EXPECT_EQ(w.ControlMin, v.ControlMin) << what;
      EXPECT_EQ(w.ControlMax, v.ControlMax) << what;
      EXPECT_EQ(Text([&](TJSONDoc &d) { WriteVariable(d, w); }), text) << what;
    }
  }
}

// A variable saved after a key switched "limited" off while its sliding limits were still on their
// way: the keys "controlmin" and "controlmax" would move the band onto them.
TEST_F(FileObjects, ABandSavedWhileItsSlidingLimitsWereOnTheirWayLoadsAsSavedLimitedOrNot) {
  const std::pair<const char *, const char *> bands[] = {
      {"80", "85"}, {"20", "30"}, {"60", "85"}, {"58", "58"}};
  TApp app;
  TProc *p = app.AddProcessor();
  const auto read = [&](const std::string &text) -> TVar & {
    TJSONDoc doc;
    EXPECT_TRUE(doc.LoadFromText(text));
    auto &w = static_cast<TVar &>(*p->AddAndRegister(ctVar));
    ReadVariable(doc, w);
    return w;
  };
  for (const auto &[lo, hi] : bands) {
    // Zero steps switches "limited" off at once. Three steps switches it off partway along the
    // approach.
    for (int steps : {0, 3}) {
      TVar &v = ApproachingCV(*p, lo, hi);
      for (int step = 0; step < steps; ++step)
        v.FollowControlLimits();
      v.SetParam("limited", "false");
      const std::string what = std::string(lo) + ".." + hi + " after " + std::to_string(steps) + " steps";
      const std::string text = Text([&](TJSONDoc &d) { WriteVariable(d, v); });
      TVar &w = read(text);
      EXPECT_EQ(w.ControlL, v.ControlL) << what;
      EXPECT_EQ(w.ControlH, v.ControlH) << what;
      // Unlimited, the sliding limits stand on the band.
      EXPECT_EQ(w.ControlMin, w.ControlL) << what;
      EXPECT_EQ(w.ControlMax, w.ControlH) << what;
      // A second save and read of the unlimited variable keeps the band and gives identical text.
      const std::string again = Text([&](TJSONDoc &d) { WriteVariable(d, w); });
      TVar &x = read(again);
      EXPECT_EQ(x.ControlL, v.ControlL) << what;
      EXPECT_EQ(x.ControlH, v.ControlH) << what;
      EXPECT_EQ(Text([&](TJSONDoc &d) { WriteVariable(d, x); }), again) << what;
    }
  }
}

// A limit the file gives as no finite number is left out, as its key would leave it, and told.
TEST_F(FileObjects, ALimitThatIsNoFiniteNumberIsLeftOutAndTold) {
  const struct {
    const char *members;
    std::set<std::pair<std::string, std::string>> dropped; // key and what it held
  } rows[] = {
      {R"("ControlL":"NaN","ControlH":"20")", {{"ControlL", "\"NaN\""}}},
      {R"("ValidLL":"Inf","ValidHL":"Inf")", {{"ValidLL", "\"Inf\""}, {"ValidHL", "\"Inf\""}}},
      {R"("ValidLL":"-Inf","LimitMin":"-inf","ControlL":"nan")",
       {{"ValidLL", "\"-Inf\""}, {"LimitMin", "\"-inf\""}, {"ControlL", "\"nan\""}}},
      {R"("ControlMin":"NaN","ControlMax":"Inf","SoftDeltaMax":"NaN")",
       {{"ControlMin", "\"NaN\""}, {"ControlMax", "\"Inf\""}, {"SoftDeltaMax", "\"NaN\""}}},
      {R"("LabHiLimit":"Inf","DeviationLow":"NaN")",
       {{"LabHiLimit", "\"Inf\""}, {"DeviationLow", "\"NaN\""}}},
      {R"("SoftDeltaMin":"-Inf")", {{"SoftDeltaMin", "\"-Inf\""}}},
      {R"("LabLoLimit":"NaN")", {{"LabLoLimit", "\"NaN\""}}},
      {R"("DeviationHi":"Inf")", {{"DeviationHi", "\"Inf\""}}},
  };
  TApp app;
  TProc *p = app.AddProcessor();
  for (const auto &row : rows) {
    TJSONDoc doc;
    LoadMembers(doc, row.members);
    auto &v = static_cast<TVar &>(*p->AddAndRegister(ctVar));
    // The variable is given finite limits first, so a dropped key leaves a finite value in place,
    // and the check below can find any non-finite value that got through.
    v.Role = vrCV;
    v.SetParam("limited", "true");
    v.SetValidRange("0", "150");
    v.SetLimitRange("30", "90");
    v.SetControlRange("50", "66");
    ReadVariable(doc, v);
    const double bounds[] = {v.ValidLL,    v.ValidHL,    v.LimitMin,     v.LimitMax,     v.ControlL,
                             v.ControlH,   v.ControlMin, v.ControlMax,   v.SoftDeltaMin, v.SoftDeltaMax,
                             v.LabLoLimit, v.LabHiLimit, v.DeviationLow, v.DeviationHi};
    for (double x : bounds)
      EXPECT_TRUE(std::isfinite(x)) << row.members;
    // TakeDrops returns what the reads of this document left out, one entry per key and the text
    // it held.
    const std::vector<TJSONDrop> drops = doc.TakeDrops();
    std::set<std::pair<std::string, std::string>> told;
    for (const TJSONDrop &d : drops) {
      EXPECT_EQ(d.Wanted, "конечное число") << row.members;
      told.emplace(d.Key, d.Found);
    }
    EXPECT_EQ(told, row.dropped) << row.members;
    // Equal sizes mean no key appears twice among the drops.
    EXPECT_EQ(drops.size(), told.size()) << "once each, though read twice";
  }
}

TEST_F(FileObjects, CodesWithoutANameFailTheVariable) {
  const std::pair<const char *, const char *> unnamed[] = {
      {"WDStatus", "10"},
      {"OutputErrorAction", "9"},
      {"LimitStatus", "9"},
      {"OptimizationDirect", "9"},
      {"LabUpdateStatus", "5"},
      {"LabUpdateRequest", "9"},
      {"ValueStatus", "9"},
      {"LabValidationStatus", "4"},
      {"CalibrationStatus", "9"},
      {"VarStatus", "250"},
      {"Role", "9"},
      {"IO", "9"},
  };
  TApp app;
  TProc *p = app.AddProcessor();
  for (const auto &[key, code] : unnamed) {
    TJSONDoc doc;
    LoadMembers(doc, std::string("\"Name\":\"V\",\"") + key + "\":\"" + code + "\"");
    auto &v = static_cast<TVar &>(*p->AddAndRegister(ctVar));
    try {
      ReadVariable(doc, v);
      // A read that does not throw is itself a failure, and the code it read is printed.
      ADD_FAILURE() << key << " " << code << " read as " << v.GetParam(LowerLatin(key));
    } catch (const Error &e) {
      const std::string text = e.what();
      EXPECT_EQ(text.rfind("Ошибка чтения: ", 0), 0u) << text;
      // The full message is checked only for the code keys. Role and IO are checked for the common
      // prefix alone.
      if (std::string_view(key) != "Role" && std::string_view(key) != "IO") {
        EXPECT_EQ(text, "Ошибка чтения: код " + std::string(code) + " ключа \"" + key +
                            "\" переменной V не имеет названия");
      }
    }
  }
  // Named codes, by number or by text, read and write back as they were read.
  const std::pair<const char *, const char *> named[] = {
      {"WDStatus", "0"},         {"WDStatus", "Fail"},         {"OutputErrorAction", "3"},
      {"LimitStatus", "4"},      {"OptimizationDirect", "4"},  {"LabUpdateStatus", "40"},
      {"LabUpdateRequest", "3"}, {"LabValidationStatus", "9"},
  };
  for (const auto &[key, code] : named) {
    TJSONDoc doc;
    LoadMembers(doc, std::string("\"") + key + "\":\"" + code + "\"");
    auto &v = static_cast<TVar &>(*p->AddAndRegister(ctVar));
    ASSERT_NO_THROW(ReadVariable(doc, v)) << key << " " << code;
    const std::string text = Text([&](TJSONDoc &d) { WriteVariable(d, v); });
    TJSONDoc again;
    ASSERT_TRUE(again.LoadFromText(text));
    auto &w = static_cast<TVar &>(*p->AddAndRegister(ctVar));
    ASSERT_NO_THROW(ReadVariable(again, w)) << key << " " << code;
    EXPECT_EQ(w.GetParamRaw(LowerLatin(key)), v.GetParamRaw(LowerLatin(key))) << key << " " << code;
  }
}

TEST_F(FileObjects, EmptyVariableTableRefusesToWrite) {
  TApp app;
  TProc *p = app.AddProcessor();
  auto &v = static_cast<TVar &>(*p->AddAndRegister(ctVar));
  // Emptying the startup table leaves the writer no rows, and WriteVariable throws rather than
  // write an empty record.
  ctx().VarStartupTable.Init();
  TJSONDoc doc;
  doc.Init();
  EXPECT_THROW(WriteVariable(doc, v), Error);
}

TEST_F(FileObjects, VariableSetsInBothLayouts) {
  TApp app;
  TProc *p = app.AddProcessor();
  auto &set = static_cast<TVarSet &>(*p->AddAndRegister(ctVarSet));
  set.VSEssential = 2;
  set.SetVarN(2);
  set.SetMemberOrder(1, 11);
  set.SetMemberOrder(2, 12);
  set.SetMemberEssential(2, true);
  const std::string text = Text([&](TJSONDoc &d) { WriteVarSet(d, set); });
  // Version 3 writes the members as one object in a "Vars" array, numbered per member.
  EXPECT_NE(text.find(R"("Vars":[{"Order1":"11","Order2":"12","Essential1":"0","Essential2":"1"}])"),
            std::string::npos)
      << text;

  TJSONDoc doc;
  ASSERT_TRUE(doc.LoadFromText(text));
  auto &back = static_cast<TVarSet &>(*p->AddAndRegister(ctVarSet));
  // The third argument is the file version and chooses the layout to read.
  ReadVarSet(doc, back, 3);
  EXPECT_EQ(back.VarN(), 2);
  EXPECT_EQ(back.MemberOrder(2), 12);
  EXPECT_TRUE(back.MemberEssential(2));
  EXPECT_EQ(back.VSEssential, 2);

  const std::string old = R"({"name":"S","VarN":"2","CVN":"1","VarID":"4 5 ","VarOrder":"21 22 ","CV":"5 ",)"
                          R"("Vars":[{"Order1":"99"}]})";
  TJSONDoc olderDoc;
  ASSERT_TRUE(olderDoc.LoadFromText(old));
  auto &older = static_cast<TVarSet &>(*p->AddAndRegister(ctVarSet));
  // Under version 2, the set reads the older "VarOrder", "VarID" and "CV" lists and ignores
  // "Vars", so member 1 is 21 and not 99.
  ReadVarSet(olderDoc, older, 2);
  EXPECT_EQ(older.Name, "S");
  EXPECT_EQ(older.MemberOrder(1), 21) << "the older layout reads the lists, not \"Vars\"";
  EXPECT_EQ(older.MemberIndex(2), 5);
  EXPECT_EQ(older.RoleCount(1), 1);
  EXPECT_EQ(older.RoleList(1)[1], 5);

  TJSONDoc sameUnder3;
  ASSERT_TRUE(sameUnder3.LoadFromText(old));
  auto &current = static_cast<TVarSet &>(*p->AddAndRegister(ctVarSet));
  // The same text under version 3 reads "Vars", so member 1 is 99.
  ReadVarSet(sameUnder3, current, 3);
  EXPECT_EQ(current.MemberOrder(1), 99);

  TJSONDoc tooMany;
  ASSERT_TRUE(tooMany.LoadFromText(R"({"VarN":"101"})"));
  auto &refused = static_cast<TVarSet &>(*p->AddAndRegister(ctVarSet));
  // 101 members is more than a set can hold, and the read throws.
  EXPECT_THROW(ReadVarSet(tooMany, refused, 3), Error);
}

TEST_F(FileObjects, ScriptsInBothLayouts) {
  TApp app;
  TProc *p = app.AddProcessor();
  auto fresh = [&] { return static_cast<TScript *>(p->AddAndRegister(ctScript)); };
  TScript &script = *fresh();
  script.SetName("Пересчёт");
  script.Source = {"a = 1", "", "б = \"x\""};
  // The empty middle line is written as an empty member, so line numbering keeps its gaps.
  const std::string text = Text([&](TJSONDoc &d) { WriteScript(d, script); });
  EXPECT_NE(
      text.find(
          R"("ScriptRunMemoOn":"true","sN":"3","Lines":[{"line0":"a = 1","line1":"","line2":"б = \"x\""}])"),
      std::string::npos)
      << text;
  TJSONDoc doc;
  ASSERT_TRUE(doc.LoadFromText(text));
  TScript &back = *fresh();
  ReadScript(doc, back, 3);
  EXPECT_EQ(back.Name, "Пересчёт");
  EXPECT_EQ(back.Source, script.Source);

  struct Case {
    const char *members;
    std::int32_t version;
    std::vector<std::string> lines; // ignored when the read must fail
    bool fails;
  };
  const Case cases[] = {
      // Present lines in number order, whatever their place or letter case; "line01" is no line.
      {R"("sN":"2147483647","Lines":[{"line5":"f","LINE0":"a","line01":"x","line2":"c"}])",
       3,
       {"a", "c", "f"},
       false},
      {R"("sN":"2","Lines":[{"line0":"a","line1":"b","line2":"c"}])", 3, {"a", "b"}, false},
      {R"("sN":"0","Lines":[{"line0":"a"}])", 3, {}, false},
      {R"("sN":"1","Lines":[{"line0":["a"]}])", 3, {}, false},
      {R"("sN":"1","Lines":["line0"])", 3, {}, true},
      {R"("sN":"x1","Lines":[{"line0":"a"}])", 3, {}, true},
      // The older layout: lines among the script's members, a missing one empty.
      {R"("sN":"3","line0":"a","line2":"c")", 2, {"a", "", "c"}, false},
      {R"("sN":"2","Lines":[{"line0":"a"}])", 2, {"", ""}, false},
      {R"("sN":"1000000000","line0":"a")", 4, {}, true},
  };
  for (const Case &c : cases) {
    TJSONDoc d;
    ASSERT_TRUE(d.LoadFromText(std::string("{") + c.members + "}"));
    TScript &s = *fresh();
    // "before" is preset to show that a successful read replaces the old source.
    s.Source = {"before"};
    if (c.fails) {
      EXPECT_THROW(ReadScript(d, s, c.version), Error) << c.members;
      continue;
    }
    ReadScript(d, s, c.version);
    EXPECT_EQ(s.Source, c.lines) << c.members;
  }
}

} // namespace
} // namespace zr
