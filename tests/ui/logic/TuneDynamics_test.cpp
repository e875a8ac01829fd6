/*
 * Tests the dynamics part of the tune page: how the grids are filled from a tune, how ApplyMV
 * turns MV grid text into limits, names and lag transfer functions, and how the per-CV dialog,
 * opened by OpenK and stored by ApplyK, sets KI, KK and the penalty. Each test shapes the model
 * with the TunePageTest fixture and calls Open() so the grids are filled. It then edits cells or a
 * FormKState, applies them, and checks both the model and the grids. A refusal, by a thrown Error
 * or by a box, must leave the model unchanged.
 */
#include <gmock/gmock.h>

#include "model/znConvert.h"
#include "model/znError.h"
#include "ui/logic/TuneFixture.h"

namespace zr::test {
namespace {

using ::testing::ElementsAre;

// Collects one row's cells from column 0 on; Cell takes the column first and the row second.
std::vector<std::string> Row(const StringTable &t, int row) {
  std::vector<std::string> cells;
  for (int c = 0; c < t.ColCount(); ++c)
    cells.push_back(t.Cell(c, row));
  return cells;
}

TEST_F(TunePageTest, DynamicsGridsShowMVsAndCVsWithTheirLoop) {
  TTune &t = Standard();
  mv2->Comment = "клапан";
  mv2->SetMaxMoveUp(1.5);
  mv2->SetMaxMoveDown(-2);
  mv2->SetMinMove(0.01);
  t.T[2] = 30;
  t.K0[2] = 0.5;
  t.KK[2] = -3;
  t.SettleTime[2] = 12;
  cv2->Penalty = 10;
  t.LoopN = 1;
  t.Loops[1].CVIndex = P().IndexOfComponent(cv2);
  t.Loops[1].MVIndex = P().IndexOfComponent(mv2);
  t.Loops[1].Kp = 2;
  t.Loops[1].Ki = 0.25;
  t.Loops[1].Kd = 0;
  Open();
  const StringTable &mv = Dynamics().MVGrid;
  // The grid has a header row plus one row per MV, with MV1 in row 1 and MV2 in row 2; the CV grid
  // has the same layout for CV1 and CV2.
  ASSERT_EQ(mv.RowCount(), 3);
  EXPECT_THAT(Row(mv, 0), ElementsAre("Название", "Комментарий", "maxMoveUp", "maxMoveDown", "MinMove", "T"));
  // The down limit set as -2 shows as its magnitude. ApplyMV stores typed limits by magnitude as
  // well, so "-1,5" typed as an up limit becomes 1.5.
  EXPECT_THAT(Row(mv, 2), ElementsAre("MV2", "клапан", "1.5", "2", "0.01", "30"));
  const StringTable &cv = Dynamics().CVGrid;
  ASSERT_EQ(cv.RowCount(), 3);
  EXPECT_THAT(Row(cv, 0), ElementsAre("Название", "Комментарий", "KI", "KK", "Tp\xD0\xB5\xD0\xB3", "Штраф",
                                      "Контур управления"));
  // CV2's empty comment shows as one space. The loop cell names the loop's MV, with Kp, Ki and Kd
  // shown as K1, K0 and K2.
  EXPECT_THAT(Row(cv, 2), ElementsAre("CV2", " ", "0.5", "-3", "12", "10", "MV2 (K1=2, K0=0.25, K2=0)"));
  EXPECT_EQ(cv.Cell(6, 1), "");
  EXPECT_EQ(mv.ColWidth(1), 220);
  EXPECT_EQ(cv.ColWidth(6), 234);
}

TEST_F(TunePageTest, LagDenominatorUsesTheTypedTextOnlyWhenItReadsAsT) {
  InitDecimalSeparator(',');
  struct Case {
    const char *typed;
    const char *den;
  };
  // The typed text is kept for "2,5", "2.5" and "0,1x", and "1 000" is reformatted as 1000. A
  // value of zero, an unreadable text or a value as small as 1e-9 leaves the bare denominator "1".
  for (const Case c : {Case{"5", "5 1"}, Case{"2,5", "2,5 1"}, Case{"2.5", "2.5 1"}, Case{"0", "1"},
                       Case{"abc", "1"}, Case{"1e-9", "1"}, Case{"1 000", "1000 1"}, Case{"0,1x", "0,1x 1"}})
    EXPECT_EQ(ui::LagDenominator(c.typed, TextToFloat(c.typed)), c.den) << c.typed;
}

TEST_F(TunePageTest, ApplyMVStoresLimitsNamesAndTheLagOfEveryRow) {
  InitDecimalSeparator(',');
  TTune &t = Standard();
  Open();
  StringTable &g = Dynamics().MVGrid;
  g.SetCell(0, 1, "MV1a");
  g.SetCell(2, 1, "-1,5");
  g.SetCell(3, 1, "2");
  g.SetCell(4, 1, "0,1");
  g.SetCell(5, 1, "2,5");
  g.SetCell(5, 2, "0");
  Dynamics().ApplyMV();
  EXPECT_EQ(mv1->Name, "MV1a");
  EXPECT_EQ(mv1->MaxMoveUp, 1.5);
  EXPECT_EQ(mv1->MaxMoveDown, 2);
  EXPECT_EQ(mv1->MinMove, 0.1);
  EXPECT_EQ(t.T[1], 2.5);
  // A nonzero lag T becomes the denominator "T 1" over the numerator "1", keyed to MV1's Order;
  // MV2's zero lag keeps the denominator "1".
  EXPECT_EQ(t.MVTF[1]->denum, "2,5 1");
  EXPECT_EQ(t.MVTF[1]->num, "1");
  EXPECT_EQ(t.MVTF[1]->inputOrder, mv1->Order);
  EXPECT_EQ(t.MVTF[2]->denum, "1");
  EXPECT_TRUE(AppAt(0)->PrepareNeeded);
}

// A lag of minus one step divides the block by zero: refused with the model's reason, nothing stored.
TEST_F(TunePageTest, ApplyMVRefusesALagTheModelCannotStep) {
  TTune &t = Standard();
  // With a step of 2, the lag of -2 typed below is exactly minus one step.
  AppAt(0)->TimeStep = 2;
  Open();
  StringTable &g = Dynamics().MVGrid;
  g.SetCell(2, 1, "7");
  g.SetCell(5, 1, "-2");
  try {
    Dynamics().ApplyMV();
    ADD_FAILURE() << "a lag of -2 at a step of 2 was stored";
  } catch (const Error &e) {
    EXPECT_THAT(e.what(), ::testing::StartsWith("Ошибка: передаточная функция"));
    EXPECT_THAT(e.what(), ::testing::EndsWith("(постоянная времени T переменной MV1)"));
  }
  EXPECT_EQ(t.T[1], 0);
  EXPECT_NE(mv1->MaxMoveUp, 7);
  // The same lag at another step is one the model can use.
  AppAt(0)->TimeStep = 1;
  Dynamics().ApplyMV();
  EXPECT_EQ(t.T[1], -2);
}

TEST_F(TunePageTest, ApplyMVReadsEveryRowBeforeStoringAndSkipsMovedRows) {
  TTune &t = Standard();
  Open();
  StringTable &g = Dynamics().MVGrid;
  g.SetCell(5, 1, "7");
  // Row 1's lag is valid, but row 2's "E5" is refused and T[1] stays 0, which shows that every row
  // is read before any is stored.
  g.SetCell(5, 2, "E5");
  EXPECT_THROW(Dynamics().ApplyMV(), Error);
  EXPECT_EQ(t.T[1], 0);
  // A name the variable page refuses stores nothing either, and shows the page's box.
  g.SetCell(5, 2, "3");
  g.SetCell(0, 2, "MV2");
  const std::pair<std::vector<std::string>, std::string> refused[] = {
      {{"MV1", "mv1"}, "Переменная с таким именем уже есть!"},
      {{"X", "x"}, "Переменная с таким именем уже есть!"},
      {{"1MV", "MV2"}, "Имя переменной должно начинаться с латинской буквы, \"_\" или \"$\"!"},
  };
  // Names are typed into rows 1 and 2. A pair that differs only in letter case is refused as an
  // existing name, and so is a name with a leading digit. ApplyMV does not throw here: it shows
  // exactly one "? " box and stores no lag.
  for (const auto &[names, box] : refused) {
    boxes.Boxes.clear();
    for (std::size_t k = 0; k < names.size(); ++k)
      g.SetCell(0, static_cast<int>(k) + 1, names[k]);
    Dynamics().ApplyMV();
    EXPECT_EQ(t.T[1], 0);
    EXPECT_EQ(mv1->Name, "MV1");
    EXPECT_EQ(mv2->Name, "MV2");
    EXPECT_EQ(boxes.Boxes, std::vector<std::string>{"? " + box}) << names[0];
  }
  g.SetCell(0, 1, "MV1");
  // Input 1 now holds another variable: its row is skipped.
  std::swap(t.HVID[1], t.HVID[3]);
  Dynamics().ApplyMV();
  EXPECT_EQ(t.T[1], 0);
  EXPECT_EQ(t.T[2], 3);
}

class FormKTest : public TunePageTest {
protected:
  // CV1 and CV2 share MV1; CV3 is driven by DV1 alone and MV2 drives nothing.
  TTune &Chain() {
    // Binding set 0 again makes CV3 output 3. The DV1 links carry Ctrl 2, which still counts when
    // KK spreads.
    TTune &t = Standard();
    cv3 = &Var("CV3", vrCV);
    P().VarSets[0]->AddMember(P().IndexOfComponent(cv3));
    P().VarSets[0]->RebuildLists();
    t.AssociateVarSet(0);
    Link(t, 1, 1, etfPass);
    Link(t, 1, 2, etfPass);
    Link(t, 3, 2, etfPass, 2);
    Link(t, 3, 3, etfPass, 2);
    Open();
    return t;
  }
  ui::FormKState OpenRow(int row) {
    ui::FormKState k;
    EXPECT_TRUE(Dynamics().OpenK(row, k));
    return k;
  }
  TVar *cv3 = nullptr;
};

TEST_F(FormKTest, OpensWithTheCVsSettingsAndOnlyOnCVRows) {
  TTune &t = Chain();
  t.K0[2] = 0.5;
  t.KK[2] = 3;
  cv2->Penalty = 12;
  t.IRegulatorOn = true;
  Open();
  const ui::FormKState k = OpenRow(2);
  EXPECT_EQ(k.Caption, "Настройки динамики CV2");
  EXPECT_EQ(k.KI, "0.5");
  EXPECT_EQ(k.KK, "3");
  EXPECT_EQ(k.Penalty, "12");
  EXPECT_TRUE(k.IRegulator);
  ui::FormKState none;
  EXPECT_FALSE(Dynamics().OpenK(0, none));
  EXPECT_FALSE(Dynamics().OpenK(4, none));
}

TEST_F(FormKTest, SpeedFactorIsClampedAndSpreadsOneHop) {
  TTune &t = Chain();
  ui::FormKState k = OpenRow(1);
  // 25 is clamped to 10, and KI typed with a comma is still read as 0.5.
  k.KK = "25";
  k.KI = "0,50";
  k.Penalty = "7.0";
  Dynamics().ApplyK(k);
  EXPECT_EQ(t.KK[1], 10);
  EXPECT_EQ(t.KK[2], 10); // shares MV1
  EXPECT_EQ(t.KK[3], 0);  // reached only through CV2's DV1: a closure would cross, one hop does not
  EXPECT_EQ(t.K0[1], 0.5);
  EXPECT_EQ(cv1->Penalty, 7);
  const StringTable &g = Dynamics().CVGrid;
  EXPECT_EQ(g.Cell(2, 1), "0,50"); // as typed
  EXPECT_EQ(g.Cell(5, 1), "7.0");
  EXPECT_EQ(g.Cell(3, 1), "10"); // formatted, limited
  EXPECT_EQ(g.Cell(3, 2), "10");
  EXPECT_EQ(g.Cell(3, 3), "0");
  EXPECT_TRUE(t.CorrectorOn);
  EXPECT_TRUE(AppAt(0)->PrepareNeeded);

  // From CV3, the one hop through DV1 reaches only CV2. So -12 clamps to -10 on both, and CV1
  // keeps the 10 set above.
  k = OpenRow(3);
  k.KK = "-12";
  Dynamics().ApplyK(k);
  EXPECT_EQ(t.KK[3], -10);
  EXPECT_EQ(t.KK[2], -10);
  EXPECT_EQ(t.KK[1], 10);
}

TEST_F(FormKTest, NegligibleSpeedFactorLeavesTheCorrectorAlone) {
  TTune &t = Chain();
  ui::FormKState k = OpenRow(2);
  // A KK of zero still spreads to CV1 through MV1. It does not switch the corrector on, but the
  // I-regulator flag is stored.
  k.KK = "0";
  k.IRegulator = true;
  Dynamics().ApplyK(k);
  EXPECT_FALSE(t.CorrectorOn);
  EXPECT_TRUE(t.IRegulatorOn);
  EXPECT_EQ(t.KK[1], 0);
}

TEST_F(FormKTest, EveryRowShowsTheSettlingTimeOfTheKKItNowHoldsAlsoForZero) {
  // CV1 and CV2 are first-order lags of MV1 with time constants 10 and 5.
  TTune &t = Standard();
  for (const auto &[j, den] : {std::pair{1, "10 1"}, std::pair{2, "5 1"}}) {
    TETF &e = Link(t, 1, j, etfTransfer);
    e.denum = den;
    e.Prepare();
  }
  Open();
  const StringTable &g = Dynamics().CVGrid;
  ui::FormKState k = OpenRow(1);
  k.KK = "1";
  Dynamics().ApplyK(k);
  // T2 = 1.4 T1 for KK 1, and the time shown is 3 T2: the spread row too.
  EXPECT_EQ(t.KK[2], 1);
  // Row 1: 1.4 × 10 = 14, and 3 × 14 = 42. Row 2 got KK 1 through MV1: 1.4 × 5 = 7, and 3 × 7 =
  // 21.
  EXPECT_EQ(g.Cell(4, 1), "42");
  EXPECT_EQ(g.Cell(4, 2), "21");

  // KK 0 on the other row: both rows lose their times, and the corrector stays as it was.
  k = OpenRow(2);
  k.KK = "0";
  Dynamics().ApplyK(k);
  EXPECT_EQ(t.KK[1], 0);
  EXPECT_EQ(g.Cell(4, 1), "0");
  EXPECT_EQ(g.Cell(4, 2), "0");
  EXPECT_TRUE(t.CorrectorOn);
  // A fresh fill shows the same figures.
  Open();
  EXPECT_EQ(g.Cell(4, 1), "0");
  EXPECT_EQ(g.Cell(4, 2), "0");
}

TEST_F(FormKTest, ATypedNumberThatIsNoNumberIsRefusedInEitherGrid) {
  TTune &t = Chain();
  t.KK[1] = t.KK[2] = 2;
  t.K0[1] = 0.5;
  cv1->Penalty = 10;
  mv1->SetMaxMoveUp(3);
  t.T[1] = 4;
  struct Case {
    int column; // of the MV grid, or -1..-3 for "KI =", "KK =", "Штраф"
    const char *typed;
    bool refused;
  };
  const Case cases[] = {{2, "abc", true}, {3, "", true},     {4, "1..2", true},
                        {5, "5 с", true}, {-1, "abc", true}, {-2, "x10", true},
                        {-3, "", true},   {5, " 6 ", false}, {-2, "-3", false}};
  for (const Case &c : cases) {
    boxes.Boxes.clear();
    // A fresh fill for each case stops a refused text left in a cell from reaching the next case.
    Open();
    if (c.column > 0) {
      Dynamics().MVGrid.SetCell(c.column, 1, c.typed);
      if (c.refused)
        EXPECT_THROW(Dynamics().ApplyMV(), Error) << c.typed;
      else
        Dynamics().ApplyMV();
    } else {
      ui::FormKState k = OpenRow(1);
      (c.column == -1 ? k.KI : c.column == -2 ? k.KK : k.Penalty) = c.typed;
      if (c.refused)
        EXPECT_THROW(Dynamics().ApplyK(k), Error) << c.typed;
      else
        Dynamics().ApplyK(k);
    }
  }
  // Only the two numbers accepted changed anything.
  EXPECT_EQ(mv1->MaxMoveUp, 3);
  // " 6 " was read as 6, and "-3" lies within the KK range, so both were stored unchanged.
  EXPECT_EQ(t.T[1], 6);
  EXPECT_EQ(t.K0[1], 0.5);
  EXPECT_EQ(cv1->Penalty, 10);
  EXPECT_EQ(t.KK[1], -3);
}

TEST_F(FormKTest, MalformedTextOrAMovedTargetStoresNothing) {
  TTune &t = Chain();
  ui::FormKState k = OpenRow(1);
  k.KK = "5";
  // "E5" has no digits before the exponent and is refused, so the KK of 5 beside it is not stored.
  k.Penalty = "E5";
  EXPECT_THROW(Dynamics().ApplyK(k), Error);
  EXPECT_EQ(t.KK[1], 0);
  k.Penalty = "1";
  cv1->Penalty = 3;
  t.DeleteOutput(1); // the output moved while the dialog was open
  // With its output gone, the dialog's apply stores nothing and throws nothing.
  Dynamics().ApplyK(k);
  EXPECT_EQ(t.KK[1], 0);
  EXPECT_EQ(cv1->Penalty, 3);
}

} // namespace
} // namespace zr::test
