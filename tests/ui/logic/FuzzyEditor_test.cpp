/*
 * Tests drive the fuzzy-set editor held by the rule page fixture. Open picks a set, a level and
 * the text fields for one variable attribute; the clicks step levels, make or remake the set,
 * store corners and append levels; Paint draws into a recording canvas whose call strings are
 * compared. The pixel mapping underlies the click and drawing checks: with the view these tests
 * see, the variable's range spans x 20..500 and membership 0..1 spans y 160..30. Refused input
 * either throws Error or answers with a box, and in every refused case the set keeps its levels.
 */
#include <gmock/gmock.h>

#include <array>
#include <cstdio>

#include "Refusal.h"
#include "RuleFixture.h"
#include "diag/simCanvas.h"
#include "support/RecordingCanvas.h"
#include "ui/logic/FuzzyEditor.h"

namespace zr::test {
namespace {

using ::testing::ElementsAre;
using Calls = std::vector<std::string>;

class FuzzyEditorTest : public RulePageTest {
protected:
  // The editor under test, owned by the rule page fixture.
  ui::FuzzyEditor &E() { return editor->Fuzzy; }
  // A set over T1 (0..100) with the default levels: corners 0 0 25 50 | 25 50 50 75 | 50 75 100 100.
  TFuzzySet &ThreeLevels() { return rs->Engine.AddFuzzySet(IndexOf(*t1), "Value", 3); }
  // Paints once and returns the canvas calls, one string each.
  Calls Draw() {
    RecordingCanvas c;
    E().Paint(c);
    return c.Calls;
  }
};

// The box runs from x 20 to 500 (480 pixels). Half pixels round to even: 2.5 on 0..480 is 22.5 and
// goes to 22, while 3.5 is 23.5 and goes to 24. On -10..10, 0 lands at 20 + 240 = 260. A range of
// 1e-7 counts as empty, so every x maps to the left edge.
TEST_F(FuzzyEditorTest, TheViewMapsTheRangeOntoTheBoxRoundingHalvesToEven) {
  struct Case {
    double lo, hi, x;
    std::int32_t px;
  };
  const Case xs[] = {
      {0, 100, 0, 20},   {0, 100, 100, 500}, {0, 100, 12.5, 80},     {-10, 10, 0, 260}, {0, 480, 2.5, 22},
      {0, 480, 3.5, 24}, {5, 5, 7, 20},      {5, 5 + 1e-7, 1e9, 20}, // zero range: scale 0
  };
  for (const Case &c : xs) {
    E().SetFuzzyView(20, 30, 500, 160, c.lo, c.hi);
    EXPECT_EQ(E().FuzzyPixelX(c.x), c.px) << c.lo << ".." << c.hi << " at " << c.x;
  }
  // Membership runs from y 160 down to 30, 130 pixels per unit: 0.5 gives 95.
  EXPECT_EQ(E().FuzzyPixelY(0), 160);
  EXPECT_EQ(E().FuzzyPixelY(1), 30);
  EXPECT_EQ(E().FuzzyPixelY(0.5), 95);
  EXPECT_EQ(E().FuzzyPixelY(1.25), -2); // -162.5 rounds to -162
}

// Opening with no set for the attribute gives index -1, level 0, zero corners and an empty name.
// The typed count is kept, and Paint only clears the 512 by 193 picture. Every command then does
// nothing.
TEST_F(FuzzyEditorTest, WithoutASetTheImageIsBlankAndTheLevelCommandsChangeNothing) {
  E().CountText = "4";
  E().Open(rs->Engine, IndexOf(*t1), "Value", 2);
  EXPECT_EQ(E().FuzzySetIndex, -1);
  EXPECT_EQ(E().FuzzyLevel, 0);
  EXPECT_EQ(E().LevelLabel, "Множество не задано");
  EXPECT_THAT(E().Corners, ElementsAre("0", "0", "0", "0"));
  EXPECT_EQ(E().Name, "");
  EXPECT_EQ(E().CountText, "4"); // kept
  EXPECT_THAT(Draw(), ElementsAre("brush FFFFFF", "fill 0,0,512,193"));
  E().PreviousClick();
  E().NextClick();
  E().ImageClick(100);
  E().Corners = {"1", "2", "3", "4"};
  E().ApplyClick();
  E().AddLevelClick();
  EXPECT_EQ(rs->Engine.FuzzySetCount(), 0);
  EXPECT_EQ(E().FuzzyLevel, 0);
}

// Of the two sets on T1 the later one (index 2) is taken and written back to the variable. The
// wanted level is brought into 1..5: 0 and -3 give 1, and 9 gives 5.
TEST_F(FuzzyEditorTest, OpeningFindsTheLastSetAndKeepsTheLevelWithinIt) {
  rs->Engine.AddFuzzySet(IndexOf(*p2), "Value", 4);
  TFuzzySet &first = ThreeLevels();
  TFuzzySet &later = rs->Engine.AddFuzzySet(IndexOf(*t1), "Value", 5);
  struct Case {
    std::int32_t wanted, level;
  };
  for (const Case c : {Case{0, 1}, Case{-3, 1}, Case{4, 4}, Case{9, 5}}) {
    E().Open(rs->Engine, IndexOf(*t1), "Value", c.wanted);
    EXPECT_EQ(E().FuzzySetIndex, 2);
    EXPECT_EQ(E().FuzzyLevel, c.level) << c.wanted;
  }
  EXPECT_EQ(E().Set(), &later);
  EXPECT_NE(E().Set(), &first);
  EXPECT_EQ(t1->FuzzySetIndex, 2);
  EXPECT_EQ(E().CountText, "5");
  EXPECT_EQ(E().LevelLabel, "Множество " + later.Level(5).Name);
}

// The first level hides a0 and a1, the last hides a2 and a3, and a middle level shows all four. A
// single level hides every corner but still shows their values.
TEST_F(FuzzyEditorTest, TheOuterCornersOfTheEndLevelsAreHidden) {
  TFuzzySet &set = rs->Engine.AddFuzzySet(IndexOf(*t1), "Value", 5);
  using V = std::array<bool, 4>;
  const std::pair<std::int32_t, V> cases[] = {
      {1, V{false, false, true, true}}, {3, V{true, true, true, true}}, {5, V{true, true, false, false}}};
  for (const auto &[level, visible] : cases) {
    E().Open(rs->Engine, IndexOf(*t1), "Value", level);
    EXPECT_EQ(E().CornerVisible, visible) << level;
  }
  set.SetLevelCount(0);
  set.AddLevel("Один", 1, 2, 3, 4);
  E().Open(rs->Engine, IndexOf(*t1), "Value", 1);
  EXPECT_EQ(E().CornerVisible, (V{false, false, false, false}));
  EXPECT_THAT(E().Corners, ElementsAre("1", "2", "3", "4"));
  EXPECT_EQ(E().Name, "Один");
}

// Create makes a set for P2's "Pv" with four levels. Creating again on the same variable and
// attribute remakes that set in place with six levels and goes back to level 1.
TEST_F(FuzzyEditorTest, CreateMakesOrRemakesTheSetAndWarnsOnAnEmptyRange) {
  E().Open(rs->Engine, IndexOf(*p2), "Pv", 1);
  E().CountText = "4";
  E().CreateClick();
  ASSERT_EQ(rs->Engine.FuzzySetCount(), 1);
  TFuzzySet &set = *rs->Engine.FuzzySets[0];
  EXPECT_EQ(set.fuzzyLevelCount, 4);
  EXPECT_EQ(set.attr, "Pv");
  EXPECT_EQ(E().FuzzySetIndex, 0);
  EXPECT_EQ(p2->FuzzySetIndex, 0);
  EXPECT_EQ(E().FuzzyLevel, 1);
  EXPECT_DOUBLE_EQ(set.Level(1).a0, -10);

  E().NextClick();
  E().CountText = "6";
  E().CreateClick(); // the same set, new levels
  EXPECT_EQ(rs->Engine.FuzzySetCount(), 1);
  EXPECT_EQ(set.fuzzyLevelCount, 6);
  EXPECT_EQ(E().FuzzyLevel, 1);
  EXPECT_TRUE(boxes.Boxes.empty());

  // An empty range still adds a set, but with no levels and an error box. The editor then shows no
  // level, and Apply has nothing to write.
  TVar &flat = AddVar("F", 5, 5);
  E().Open(rs->Engine, IndexOf(flat), "Value", 1);
  E().CreateClick();
  ASSERT_EQ(rs->Engine.FuzzySetCount(), 2);
  EXPECT_EQ(rs->Engine.FuzzySets[1]->fuzzyLevelCount, 0);
  EXPECT_EQ(E().FuzzyLevel, 0);
  EXPECT_EQ(E().LevelLabel, "Множество не задано");
  EXPECT_THAT(boxes.Boxes, ElementsAre("x Ошибка: диапазон переменной пуст, уровни не созданы!"));
  // Nothing a rule would read: applying edits no level.
  E().Corners = {"1", "2", "3", "4"};
  E().ApplyClick();
  EXPECT_EQ(rs->Engine.FuzzySets[1]->fuzzyLevelCount, 0);

  // A count that is no whole number throws.
  E().CountText = "5e-";
  EXPECT_THROW(E().CreateClick(), Error);
}

// Stepping stops at the ends: Previous on level 1 and Next on level 3 stay put.
TEST_F(FuzzyEditorTest, LevelsStepWithinTheSetAndClicksHitOnlyInsideACore) {
  TFuzzySet &set = ThreeLevels();
  E().Open(rs->Engine, IndexOf(*t1), "Value", 1);
  E().PreviousClick();
  EXPECT_EQ(E().FuzzyLevel, 1);
  E().NextClick();
  E().NextClick();
  E().NextClick();
  EXPECT_EQ(E().FuzzyLevel, 3);
  EXPECT_EQ(E().Name, set.Level(3).Name);

  // Cores in pixels: level 1 between 20 and 200, level 2 200..320, level 3 320..500 (strict).
  struct Case {
    std::int32_t x, level;
  };
  // A level is hit strictly between the middles of its two edges. For level 2 (25 50 50 75) these
  // are 37.5 and 62.5, which map to 200 and 320. A miss keeps the level already shown, so 20 and
  // 200 stay on 1, 320 stays on 2, and 600 stays on 3.
  const Case cases[] = {{100, 1}, {21, 1}, {20, 1}, {200, 1}, {201, 2}, {320, 2}, {499, 3}, {600, 3}};
  for (const Case &c : cases) {
    E().ImageClick(c.x);
    EXPECT_EQ(E().FuzzyLevel, c.level) << c.x;
  }
  // Overlapping cores: the later level wins.
  set.Level(2).SetParams(0, 50, 50, 75); // core from (20 + 260) / 2 = 140
  E().ImageClick(150);
  EXPECT_EQ(E().FuzzyLevel, 2);
}

// Apply writes all four corners, hidden ones included, and reads the comma in "1,5" as a decimal
// point. The name is cut to 30 letters.
TEST_F(FuzzyEditorTest, ApplyStoresTheShownLevelHiddenCornersIncludedAndRefusesBadNumbers) {
  TFuzzySet &set = ThreeLevels();
  E().Open(rs->Engine, IndexOf(*t1), "Value", 1);
  EXPECT_THAT(E().Corners, ElementsAre("0", "0", "25", "50"));
  E().Corners = {"1,5", "10", "20", "30"};
  E().Name = "Очень_низкий_уровень_температуры";
  E().ApplyClick();
  const TFuzzyLevel &l = set.Level(1);
  EXPECT_DOUBLE_EQ(l.a0, 1.5);
  EXPECT_DOUBLE_EQ(l.a3, 30);
  EXPECT_EQ(l.Name, CutUtf8("Очень_низкий_уровень_температуры", 30));

  // A bad corner throws before anything is stored, so the name stays as it was.
  E().Corners = {"1", "2", "3e-", "4"};
  E().Name = "Другое";
  EXPECT_THROW(E().ApplyClick(), Error);
  EXPECT_DOUBLE_EQ(l.a0, 1.5);
  EXPECT_NE(l.Name, "Другое");
}

// Each field must be a number, and the corners must not decrease; equal corners are accepted. A
// refusal leaves level 2 as it was, and adding a level refuses the same fields, so the count stays
// 3.
TEST_F(FuzzyEditorTest, CornersThatAreNoNumbersOrDecreaseAreRefusedAndTheLevelKept) {
  TFuzzySet &set = ThreeLevels();
  E().Open(rs->Engine, IndexOf(*t1), "Value", 2);
  EXPECT_THAT(E().Corners, ElementsAre("25", "50", "50", "75"));
  struct Case {
    std::array<const char *, 4> corners;
    const char *refusal; // empty where the level takes the corners
  };
  const Case cases[] = {
      {{"25", "abc", "50", "75"}, "Ошибка преобразования: 'abc' не является числом"},
      {{"25", "50", "", "75"}, "Ошибка преобразования: '' не является числом"},
      {{"25", "50", "50", "40"},
       "Ошибка: уровни множества должны не убывать (a0 <= a1 <= a2 <= a3), а заданы 25; 50; 50; 40"},
      {{"60", "50", "50", "75"},
       "Ошибка: уровни множества должны не убывать (a0 <= a1 <= a2 <= a3), а заданы 60; 50; 50; 75"},
      {{"20", "40", "60", "80"}, ""},
      {{"30", "30", "30", "30"}, ""},
  };
  for (const Case &c : cases) {
    const TFuzzyLevel before = set.Level(2);
    E().Corners = {c.corners[0], c.corners[1], c.corners[2], c.corners[3]};
    E().Name = "Новое";
    EXPECT_EQ(RefusalOf([&] { E().ApplyClick(); }), c.refusal);
    if (*c.refusal) {
      const TFuzzyLevel &l = set.Level(2);
      EXPECT_EQ((std::array{l.a0, l.a1, l.a2, l.a3}),
                (std::array{before.a0, before.a1, before.a2, before.a3}));
      EXPECT_EQ(l.Name, before.Name);
      EXPECT_EQ(RefusalOf([&] { E().AddLevelClick(); }), c.refusal) << "appending refuses the same corners";
      EXPECT_EQ(set.fuzzyLevelCount, 3);
    } else {
      const TFuzzyLevel &l = set.Level(2);
      EXPECT_EQ(l.a0, TextToFloat(c.corners[0]));
      EXPECT_EQ(l.a3, TextToFloat(c.corners[3]));
      EXPECT_EQ(l.Name, "Новое");
    }
  }
}

// A whole count, blanks allowed, is brought into 3..7: 9 gives 7 and 1 gives 3, and the field then
// shows that count. A refused text throws, stays in the field and leaves five levels.
TEST_F(FuzzyEditorTest, TheCountFieldTakesAWholeNumberAndShowsTheLevelsDrawn) {
  TFuzzySet &set = ThreeLevels();
  E().Open(rs->Engine, IndexOf(*t1), "Value", 1);
  struct Case {
    const char *typed;
    bool refused;
    std::int32_t levels;
    const char *shown;
  };
  const Case cases[] = {{"9", false, 7, "7"},    {"1", false, 3, "3"},    {" 5 ", false, 5, "5"},
                        {"abc", true, 5, "abc"}, {"4,5", true, 5, "4,5"}, {"", true, 5, ""}};
  for (const Case &c : cases) {
    E().CountText = c.typed;
    if (c.refused)
      EXPECT_THROW(E().CreateClick(), Error) << c.typed;
    else
      E().CreateClick();
    EXPECT_EQ(set.fuzzyLevelCount, c.levels) << c.typed;
    EXPECT_EQ(E().CountText, c.shown) << c.typed;
  }
}

// Appending takes the corners and name from the fields, shows the new level and updates the count.
// An eighth level throws and the count stays 7.
TEST_F(FuzzyEditorTest, AddLevelAppendsFromTheFieldsUpToSeven) {
  TFuzzySet &set = ThreeLevels();
  E().Open(rs->Engine, IndexOf(*t1), "Value", 1);
  E().Corners = {"90", "95", "100", "100"};
  E().Name = "Авария";
  E().AddLevelClick();
  EXPECT_EQ(set.fuzzyLevelCount, 4);
  EXPECT_EQ(E().FuzzyLevel, 4);
  EXPECT_EQ(E().CountText, "4");
  EXPECT_EQ(E().LevelLabel, "Множество Авария");
  for (int i = 0; i < 3; ++i)
    E().AddLevelClick();
  EXPECT_EQ(set.fuzzyLevelCount, 7);
  EXPECT_THROW(E().AddLevelClick(), Error);
  EXPECT_EQ(set.fuzzyLevelCount, 7);
}

// Level 2 is current, so it is filled with its colour lightened by 90 and drawn with the widest
// pen (widths 1, 2, 3, 2 for the axes and the three curves). Each curve runs across the whole
// axis, from x 20 to 500.
TEST_F(FuzzyEditorTest, DrawsAxesTheCurrentLevelFilledAndEveryLevelWithItsValues) {
  TFuzzySet &set = ThreeLevels();
  set.Level(1).Name = "Н";
  set.Level(2).Name = "Ср";
  set.Level(3).Name = "Выс";
  E().Open(rs->Engine, IndexOf(*t1), "Value", 2);
  RecordingCanvas c;
  E().Paint(c);
  const auto hex = [](TMnemoColor color) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%06X", static_cast<unsigned>(color) & 0xFFFFFFu);
    return std::string(buf);
  };
  const Calls head(c.Calls.begin(), c.Calls.begin() + 16);
  EXPECT_THAT(head, ElementsAre("brush FFFFFF", "fill 0,0,512,193", "width 1",
                                // vertical axis up to membership 1.25 with "m(x)"; its "0" left of the origin
                                "pen 000000", "line 20,160 20,-2", "line 20,-2 15,7", "line 20,-2 25,7",
                                "text 25,3 m(x)", "text 11,154 0",
                                // horizontal axis with "x" above its tip
                                "pen 000000", "line 20,160 500,160", "line 500,160 491,155",
                                "line 500,160 491,165", "text 505,145 x",
                                // the current (middle) level filled, outlined by the axes' pen
                                "brush " + hex(LightenColor(set.Level(2).color, 90)),
                                "polygon 140,160 260,30 260,30 380,160"));
  EXPECT_THAT(c.Starting("width"), ElementsAre("width 1", "width 2", "width 3", "width 2"));
  EXPECT_THAT(c.Starting("polyline"), ElementsAre("polyline 20,30 140,30 260,160 500,160",
                                                  "polyline 20,160 140,160 260,30 260,30 380,160 500,160",
                                                  "polyline 20,160 260,160 380,30 500,30"));
  // Values under the axis, each once, the last one moved inside the picture; names centred over
  // each level's centre, one text height + 2 above the top.
  EXPECT_THAT(c.Starting("text"),
              ElementsAre("text 25,3 m(x)", "text 11,154 0", "text 505,145 x", "text 20,162 0",
                          "text 140,162 25", "text 260,162 50", "text 77,15 Н", "text 380,162 75",
                          "text 254,15 Ср", "text 494,162 100", "text 431,15 Выс"));
  // Each level's colour is taken up as a pen once.
  EXPECT_EQ(c.Starting("pen " + hex(set.Level(3).color)).size(), 1u);

  // A single level is both the first and the last: two fills, two curves, its name twice.
  set.SetLevelCount(1);
  E().Open(rs->Engine, IndexOf(*t1), "Value", 1);
  RecordingCanvas one;
  E().Paint(one);
  EXPECT_EQ(one.Starting("polygon").size(), 2u);
  EXPECT_EQ(one.Starting("polyline").size(), 2u);
  EXPECT_EQ(one.Starting("text 77,15").size(), 2u);
}

// Over a normal range, a wide range with corners outside it, an empty range and a tiny one, every
// text box lies inside the picture. No two boxes overlap, except level names on the name row above
// y 30.
TEST_F(FuzzyEditorTest, CaptionsStayInsideThePictureAndValuesNeverCoverEachOther) {
  struct Case {
    double lo, hi;
    std::int32_t levels;
    std::array<double, 4> corners; // typed over level 2, also outside the range
  };
  const Case cases[] = {
      {0, 100, 5, {20, 20, 30, 40}},
      {-1000, 100000, 7, {-5000, 0, 1, 2e6}},
      {5, 5, 5, {5, 5, 5, 5}}, // zero range: every value at one pixel
      {0, 0.001, 1, {0, 0, 0.001, 0.001}},
  };
  for (const Case &k : cases) {
    t1->SetParam("limitmin", FloatToText(k.lo));
    t1->SetParam("limitmax", FloatToText(k.hi));
    // Clearing the sets leaves the new one as the only set for T1, so Open finds it.
    rs->Engine.FuzzySets.clear();
    TFuzzySet &set = rs->Engine.AddFuzzySet(IndexOf(*t1), "Value", k.levels);
    // With a single level there is no level 2 to type over.
    if (k.levels >= 2) set.Level(2).SetParams(k.corners[0], k.corners[1], k.corners[2], k.corners[3]);
    E().Open(rs->Engine, IndexOf(*t1), "Value", 1);
    RecordingCanvas c;
    E().Paint(c);
    struct Box {
      std::int32_t l, t, r, b;
      std::string text;
    };
    std::vector<Box> boxes;
    for (const std::string &call : c.Starting("text ")) {
      std::int32_t x = 0, y = 0, n = 0;
      // %n gives the offset where the caption starts, so its width can be measured from the
      // canvas.
      ASSERT_EQ(std::sscanf(call.c_str(), "text %d,%d %n", &x, &y, &n), 2) << call;
      const std::string text = call.substr(static_cast<std::size_t>(n));
      const std::int32_t w = c.TextExtent(text).Width;
      boxes.push_back({x, y, x + w, y + c.TextHeight, text});
    }
    ASSERT_FALSE(boxes.empty());
    for (std::size_t a = 0; a < boxes.size(); ++a) {
      const Box &p = boxes[a];
      EXPECT_TRUE(p.l >= 0 && p.t >= 0 && p.r <= ui::FuzzyEditor::ImageWidth &&
                  p.b <= ui::FuzzyEditor::ImageHeight)
          << k.lo << ".." << k.hi << ": " << p.text << " at " << p.l << "," << p.t;
      // Every caption but the level names (a single level's name is written twice) stands alone.
      for (std::size_t b = a + 1; b < boxes.size(); ++b) {
        const Box &q = boxes[b];
        const bool apart = p.r <= q.l || q.r <= p.l || p.b <= q.t || q.b <= p.t;
        const bool names = p.t == q.t && p.t < 30 && p.text != "m(x)" && q.text != "m(x)";
        EXPECT_TRUE(apart || names) << k.lo << ".." << k.hi << ": " << p.text << " / " << q.text;
      }
    }
  }
}

} // namespace
} // namespace zr::test
