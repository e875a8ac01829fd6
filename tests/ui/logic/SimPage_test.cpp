/*
 * Tests ui::SimPage, mostly its control table. Covered are how a variable set's members are laid
 * out into sections, the texts each role writes into its columns, cell styles and title spans, and
 * rows whose variable is deleted or belongs to another processor. Other tests cover the value
 * dialog opened by a double click and what applying it writes and logs, the init, calibration and
 * rules grids, link values, how often charts are built, and the attributes tab. Tests add
 * variables with the fixture, call Fill() to open the page, and then read the grids or call the
 * page's refresh, style and double-click methods; the fake dialog's User callback plays what the
 * user does.
 */
#include <gmock/gmock.h>

#include <cmath>

#include "SimPageFixture.h"
#include "model/uDatabase.h"
#include "model/znConvert.h"
#include "model/znEF.h"
#include "model/znError.h"
#include "rules/znRules.h"
#include "servers/znLink.h"
#include "ui/logic/AllVarAttributes.h"
#include "ui/logic/GridLook.h"

namespace zr::test {
namespace {

using namespace zr::ui;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The layout's rows as texts: "#<marker>" for a header, the variable's name for a member.
std::vector<std::string> Layout(const TProc &p) {
  // Marker entries from 32000 up are printed with "#" and their number; every other entry is a
  // variable index.
  std::vector<std::string> rows;
  for (std::int32_t e : p.OpLayout.OpRows)
    rows.push_back(e >= 32000 ? "#" + std::to_string(e) : p.VarAt(e).Name);
  return rows;
}

TEST_F(SimPageTest, LayoutGroupsTheSetBySectionInMemberOrder) {
  struct Member {
    const char *name;
    std::uint8_t role, io;
    bool hidden;
  };
  struct Case {
    const char *what;
    std::vector<Member> members;
    std::vector<std::string> rows;
  };
  // Read against its rows, the first case puts MV1 and MV2 together after the first two markers,
  // then CV1 and CV2, then DV1. A second 32000 marker follows, and the calculated CV3 and the POV
  // come after it, so the same marker number opens both row 0 and that last section.
  const Case cases[] = {
      {"every kind once",
       {{"MV1", vrMV, ioBasic, false},
        {"CV1", vrCV, ioBasic, false},
        {"CV3", vrCV, ioCalc, false},
        {"DV1", vrDV, ioBasic, false},
        {"MV2", vrMV, ioBasic, false},
        {"CV2", vrCV, ioBasic, false},
        {"POV1", vrPOV, ioBasic, false}},
       {"#32000", "#32002", "MV1", "MV2", "#32001", "CV1", "CV2", "#32003", "DV1", "#32000", "CV3", "POV1"}},
      {"calculated MVs go to the others",
       {{"MV1", vrMV, ioCalc, false}, {"MV2", vrMV, ioLab, false}},
       {"#32000", "#32002", "#32000", "MV1", "MV2"}},
      {"a hidden POV still opens the others", {{"POV1", vrPOV, ioBasic, true}}, {"#32000", "#32000"}},
      {"hidden members and user variables of any kind",
       {{"UV1", vrUV, ioInput, false}, {"CV1", vrCV, ioBasic, true}, {"UV2", vrUV, ioBasic, true}},
       {"#32000", "#32001", "#32004", "UV1"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a cleared processor. AddSet makes set 0 again, since Var adds members
    // to set 0 by default.
    p->Clear();
    AddSet();
    for (const Member &m : c.members)
      Var(m.name, m.role, m.io).Hidden = m.hidden;
    Fill();
    EXPECT_THAT(Layout(*p), ElementsAreArray(c.rows));
    // The counts include row 0 and every header row, so both must equal the layout's length.
    EXPECT_EQ(p->OpLayout.OpRowCount, static_cast<std::int32_t>(c.rows.size()));
    EXPECT_EQ(Grid().RowCount(), static_cast<int>(c.rows.size()));
  }
  // The first case again, with the texts of its headers and rows.
  p->Clear();
  AddSet();
  for (const Member &m : cases[0].members)
    Var(m.name, m.role, m.io).Comment = std::string("к ") + m.name;
  // CV3 is index 2 in add order, and its unit is shown in column 2 of its row.
  p->VarAt(2).UnitStr = "т/ч";
  Fill();
  EXPECT_THAT(Row(0), ElementsAre("Название", "Описание", "Ед.изм.", "Значение", "Уст.знач.", "Min", "",
                                  "Max", "Состояние", "Запрос", "Примеч.", "", "Статус"));
  EXPECT_EQ(Row(1)[0], "MV");
  EXPECT_EQ(Row(1)[1], "Управляющие воздействия (2)");
  EXPECT_EQ(Row(1)[6], "Шаг");
  EXPECT_EQ(Row(4)[1], "Контролируемые переменные (2)");
  EXPECT_EQ(Row(4)[6], "Уставка");
  EXPECT_EQ(Row(7)[1], "Возмущения (1)");
  // Row 9 is the second 32000 marker; its short-name cell holds two spaces where the other
  // sections show their role.
  EXPECT_EQ(Row(9)[0], "  ");
  EXPECT_EQ(Row(9)[1], "Прочие переменные (2)");
  // Row 10 is the first row after that header, and its calculated variable's name gains " (Calc)".
  const std::vector<std::string> calc = Row(10);
  EXPECT_THAT(std::vector<std::string>(calc.begin(), calc.begin() + 3),
              ElementsAre("CV3 (Calc)", "к CV3", "т/ч"));
  // OpCVCount counts CV1 and CV2 only; the calculated CV3 sits among the others.
  EXPECT_EQ(p->OpLayout.OpOtherRow, 9);
  EXPECT_EQ(p->OpLayout.OpCVCount, 2);
}

TEST_F(SimPageTest, AFullSetUsingEverySectionNeedsMoreThanAHundredRows) {
  const std::uint8_t roles[] = {vrMV, vrCV, vrDV, vrUV, vrPOV};
  // With i % 5, each of the five roles gets 20 of the 100 variables.
  for (int i = 0; i < 100; ++i)
    Var("V" + std::to_string(i), roles[i % 5]);
  Fill();
  // 100 member rows, row 0 and five section headers make 106, so the last variable, V99, lands on
  // row 105.
  EXPECT_EQ(p->OpLayout.OpRowCount, 106);
  EXPECT_EQ(Grid().RowCount(), 106);
  EXPECT_EQ(Row(105)[0], "V99");
  EXPECT_EQ(Row(p->OpLayout.OpUserRow)[1], "Пользовательские переменные (20)");
}

TEST_F(SimPageTest, RefreshWritesEachRolesColumns) {
  TVar &mv = Var("MV1", vrMV);
  mv.Limited = true;
  // ControlMax 100 and ControlH 90 differ, so the high column reads "100(90)". ControlMin and
  // ControlL are both 10, so the low column shows a single "10".
  mv.ControlMax = 100;
  mv.ControlH = 90;
  mv.ControlMin = 10;
  mv.ControlL = 10;
  mv.Move = 1.5;
  mv.SSValue = 3;
  mv.SolverControl = false;
  TVar &lim = Var("CV1", vrCV);
  lim.OptimizationDirect = odLimits;
  lim.ControlMax = 50;
  lim.ControlH = 50;
  lim.ControlMin = 10;
  // Here the minimum (10) and ControlL (12) differ, so the low column reads "10(12)", while the
  // equal maximum and ControlH give a plain "50".
  lim.ControlL = 12;
  TVar &sv = Var("CV2", vrCV);
  sv.OptimizationDirect = odSetpoint;
  sv.SV = 7.25;
  sv.EFOptDirection = odMax; // the solver's choice wins over the variable's own
  TVar &low = Var("CV3", vrCV);
  low.OptimizationDirect = odMin;
  low.Limited = true;
  low.ControlL = 4;
  TVar &dv = Var("DV1", vrDV);
  dv.CorrValue = 5;
  dv.ProcValue = 6;
  Var("POV1", vrPOV).SSValue = 9;
  // The KPI and the application time are checked in the run labels below.
  p->kpipr = 75;
  app->CurTime = 12;
  Fill();
  const auto cols = [&](const TVar &v, std::initializer_list<int> which) {
    std::vector<std::string> out;
    for (int c : which)
      out.push_back(Row(RowOf(v))[static_cast<std::size_t>(c)]);
    return out;
  };
  // The columns follow the header row's order. The MV shows SSValue, its low limit, Move, its high
  // limit, and "MAN" because SolverControl is off.
  EXPECT_THAT(cols(mv, {4, 5, 6, 7, 11}), ElementsAre("3", "10", "1.5", "100(90)", "MAN"));
  EXPECT_THAT(cols(lim, {5, 6, 7, 11}), ElementsAre("10(12)", "", "50", "LIM"));
  EXPECT_THAT(cols(sv, {5, 6, 7, 11}), ElementsAre("", "7.25", "", "MAX"));
  EXPECT_THAT(cols(low, {5, 6, 7, 11}), ElementsAre("4", "", "", "MIN"));
  // Offline, a DV's value column shows CorrValue (5), not ProcValue (6).
  EXPECT_THAT(cols(dv, {3, 8, 9}), ElementsAre("5", "Неактивно", "Неактивно"));
  // VarAt(5) is POV1, the sixth variable added.
  EXPECT_EQ(Row(RowOf(p->VarAt(5)))[4], "") << "a POV shows value and modes only";
  EXPECT_EQ(simView.Labels.Time, "12");
  EXPECT_EQ(simView.Labels.Kpi, "KPI: 75");

  // Online, the value column reads the process value; manual control ends.
  p->opcmode = true;
  mv.SolverControl = true;
  // Once ControlL equals ControlMin, the low column drops its bracket.
  lim.ControlL = 10;
  page->RefreshOperatorGrid();
  EXPECT_EQ(cols(dv, {3})[0], "6");
  EXPECT_EQ(cols(mv, {11})[0], "");
  EXPECT_EQ(cols(lim, {5})[0], "10");
}

TEST_F(SimPageTest, ControlTableColoursFollowRoleSourceAndEvent) {
  struct Case {
    std::uint8_t role, io;
    std::uint32_t background;
  };
  // Each case adds one variable, in order, so variable index i is case i. The expected backgrounds
  // are taken as given.
  const Case cases[] = {
      {vrCV, ioBasic, 0xE0FFE0}, {vrMV, ioBasic, 0xBCFFFF}, {vrDV, ioBasic, 0xEBECFF},
      {vrUV, ioInput, 0xFFE0E0}, {vrUV, ioBasic, 0xFFF0F0}, {vrPOV, ioOutput, 0xF0F0F0},
      {vrCV, ioCalc, 0xB4E5FF},  {vrPOV, ioLab, 0xFFE6DC},  {vrUV, ioEF, 0x97FDC4},
  };
  for (const Case &c : cases)
    Var("V", c.role, c.io);
  Fill();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const int row = RowOf(p->VarAt(static_cast<std::int32_t>(i)));
    const auto style = page->OperatorCellStyle(3, row);
    ASSERT_TRUE(style) << i;
    EXPECT_EQ(style->Background, cases[i].background) << i;
    EXPECT_EQ(style->Mode, gaCenter);
    // In every row, column 3 is centred and column 12 is left-aligned.
    EXPECT_EQ(page->OperatorCellStyle(12, row)->Mode, gaLeft);
  }
  // An MV or CV at a control limit marks its note column.
  p->VarAt(0).SSEvent = veControlMax;
  EXPECT_EQ(page->OperatorCellStyle(10, RowOf(p->VarAt(0)))->Background, 0xCCCCFFu);
  EXPECT_EQ(page->OperatorCellStyle(9, RowOf(p->VarAt(0)))->Background, 0xE0FFE0u);
  // Headers: row 0 centred, section titles bold in their first two columns only.
  EXPECT_EQ(page->OperatorCellStyle(0, 0), (GridCellStyle{0xFFB0B0, 0, gaCenter, false}));
  const int cvHeader = p->OpLayout.OpCVRow;
  EXPECT_EQ(page->OperatorCellStyle(1, cvHeader), (GridCellStyle{0xFFB0B0, 0, gaCenter, true}));
  EXPECT_FALSE(page->OperatorCellStyle(6, cvHeader)->Bold);
  // Past the layout the style comes back empty.
  EXPECT_FALSE(page->OperatorCellStyle(0, 500)) << "past the layout nothing is drawn";
}

TEST_F(SimPageTest, ASectionTitleRunsOnOverTheEmptyCellsOfItsRowUpToItsSubHeader) {
  Var("M", vrMV);
  Var("C", vrCV);
  Var("D", vrDV);
  Fill();
  const TOperatorLayout &l = p->OpLayout;
  for (int row : {l.OpMVRow, l.OpCVRow, l.OpDVRow}) {
    // A title in column 1 spans 5 columns (1 to 5), and cells 2 to 5 are left empty beneath it.
    ASSERT_EQ(ControlTableSpan(S(), 1, row), 5) << row;
    const std::vector<std::string> cells = Row(row);
    EXPECT_THAT(std::vector<std::string>(cells.begin() + 2, cells.begin() + 6), ::testing::Each(""))
        << "the cells it covers hold nothing";
  }
  // Column 6 is where the span stops, and it holds the sub-header.
  EXPECT_EQ(Row(l.OpCVRow)[6], "Уставка");
  EXPECT_EQ(ControlTableSpan(S(), 0, l.OpCVRow), 1) << "the short name keeps its cell";
  EXPECT_EQ(ControlTableSpan(S(), 1, RowOf(p->VarAt(1))), 1) << "a description keeps its cell";
  EXPECT_EQ(ControlTableSpan(S(), 1, 0), 1) << "the header row";
  EXPECT_EQ(ControlTableSpan(S(), 1, 500), 1) << "past the layout";
}

TEST_F(SimPageTest, ARowWhoseVariableIsDeletedGoesBlankAndOpensNothing) {
  Var("A", vrDV);
  TVar &b = Var("B", vrDV);
  b.CorrValue = 3;
  Fill();
  const int rowB = RowOf(b);
  // Deleting A shifts B down to index 0, while the layout filled before still holds the old index.
  p->DeleteVar(0);
  b.CorrValue = 4;
  page->RefreshOperatorGrid();
  // The refresh finds B again through the order saved in the layout, so its row follows the change
  // to 4.
  EXPECT_EQ(Row(rowB)[3], "4") << "found again by its Order";
  EXPECT_THAT(Row(rowB - 1), ::testing::Each(""));
  // The row that showed A has no style, and a double click on it opens no dialog.
  EXPECT_FALSE(page->OperatorCellStyle(3, rowB - 1));
  page->OperatorDoubleClick(rowB - 1);
  EXPECT_THAT(dialog.Shown, IsEmpty());
  page->OperatorDoubleClick(rowB);
  ASSERT_EQ(dialog.Shown.size(), 1u);
  EXPECT_EQ(dialog.Shown[0].Caption, "B");
}

TEST_F(SimPageTest, AnotherProcessorsValuesNeverGoIntoTheTable) {
  Var("A", vrDV).CorrValue = 1;
  Fill();
  // A second processor with a layout of the same shape becomes current without the page's fill.
  logic->Commands.AddProcessor();
  TProc &q = *app->Processors[1];
  const std::int32_t i = q.AddAndRegisterIndex(ctVar);
  q.VarAt(i).Role = vrDV;
  q.VarAt(i).CorrValue = 2;
  q.VarSets[0]->AddMember(i);
  // q's layout is copied from p's, and row 2 is pointed at q's variable, so only the processor
  // differs.
  q.OpLayout = p->OpLayout;
  q.OpLayout.OpRows[2] = i;
  q.OpLayout.OpOrders[2] = q.VarAt(i).Order;
  page->RefreshOperatorGrid();
  // Row 2 keeps p's value 1, not q's 2, and a double click on it opens nothing.
  EXPECT_EQ(Row(2)[3], "1");
  page->OperatorDoubleClick(2);
  EXPECT_THAT(dialog.Shown, IsEmpty());
}

TEST_F(SimPageTest, ValueDialogOpensByRoleModeDirectionAndManualFlag) {
  struct Case {
    const char *what;
    std::uint8_t role, io;
    std::uint8_t controlmode, direction;
    bool manual;
    // ValueDialogMode as expected here: 1 for a CV, 2 for an MV, 3 for a DV, UV or POV. The two
    // arrays give each of the four edit fields' enabled and visible flags.
    std::int32_t kind;
    std::array<bool, 4> enabled;
    std::array<bool, 4> visible;
    const char *label6;
    bool checkVisible, checked;
  };
  const Case cases[] = {
      {"CV by setpoint",
       vrCV,
       ioBasic,
       cmAut,
       odSetpoint,
       false,
       1,
       {false, false, false, true},
       {true, true, true, true},
       "Управление по уставке",
       false,
       false},
      {"CV by limits, MAN",
       vrCV,
       ioBasic,
       cmMan,
       odLimits,
       false,
       1,
       {false, true, true, true},
       {true, true, true, true},
       "Управление по пределам",
       false,
       false},
      {"CV by limits, AUT",
       vrCV,
       ioBasic,
       cmAut,
       odLimits,
       false,
       1,
       {false, true, true, false},
       {true, true, true, true},
       "Управление по пределам",
       false,
       false},
      {"CV not controlled",
       vrCV,
       ioCalc,
       cmMan,
       odNone,
       false,
       1,
       {false, false, false, false},
       {true, true, true, true},
       "Нет управления",
       true,
       false},
      {"CV to its minimum",
       vrCV,
       ioBasic,
       cmAut,
       odMin,
       false,
       1,
       {false, true, true, false},
       {true, true, true, true},
       "Управление по минимуму",
       false,
       false},
      {"MV automatic",
       vrMV,
       ioBasic,
       cmAut,
       0,
       false,
       2,
       {false, true, true, true},
       {true, true, true, false},
       "",
       true,
       false},
      {"MV manual",
       vrMV,
       ioBasic,
       cmAut,
       0,
       true,
       2,
       {true, true, true, true},
       {true, true, true, false},
       "",
       true,
       true},
      // Set by code, the box runs no handler: Edit1 stays enabled under a MAN processor.
      {"MV automatic, MAN",
       vrMV,
       ioBasic,
       cmMan,
       0,
       false,
       2,
       {true, true, true, true},
       {true, true, true, false},
       "",
       true,
       false},
      {"DV written out",
       vrDV,
       ioOutput,
       cmAut,
       0,
       false,
       3,
       {false, true, true, true},
       {true, false, false, false},
       "",
       false,
       false},
      {"UV",
       vrUV,
       ioBasic,
       cmAut,
       0,
       false,
       3,
       {true, true, true, true},
       {true, false, false, false},
       "",
       false,
       false},
      {"POV as a DV",
       vrPOV,
       ioBasic,
       cmAut,
       0,
       false,
       3,
       {true, true, true, true},
       {true, false, false, false},
       "",
       false,
       false},
  };
  for (const Case &c : cases) {
    // The variable is named after its case, so the dialog caption must equal the case text; index
    // i is case i.
    TVar &v = Var(c.what, c.role, c.io);
    v.OptimizationDirect = c.direction;
    v.SolverControl = !c.manual;
    // ControlH 80 and SV 1/3 are what a kind-1 dialog must show in Edit[2] and Edit[3].
    v.SetControlH(80);
    v.SV = 1.0 / 3;
  }
  Fill();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case &c = cases[i];
    SCOPED_TRACE(c.what);
    // controlmode is set per case after the single Fill, so one layout serves every case.
    p->controlmode = c.controlmode;
    dialog.Shown.clear();
    page->OperatorDoubleClick(RowOf(p->VarAt(static_cast<std::int32_t>(i))));
    ASSERT_EQ(dialog.Shown.size(), 1u);
    const ValueDialogState &d = dialog.Shown[0];
    EXPECT_EQ(page->ValueDialogMode, c.kind);
    EXPECT_EQ(d.Caption, c.what);
    EXPECT_EQ(d.EditEnabled, c.enabled);
    EXPECT_EQ(d.EditVisible, c.visible);
    EXPECT_EQ(d.Label6, c.label6);
    EXPECT_EQ(d.CheckVisible, c.checkVisible);
    EXPECT_EQ(d.Checked, c.checked);
    // Every variable keeps its default request mode, which is item 1 in every case.
    EXPECT_EQ(d.ReqModeItem, 1);
    if (c.kind == 1) {
      // The setpoint is written with 15 significant digits, not the table's short form.
      EXPECT_EQ(d.Edit[3], "0.333333333333333") << "the setpoint with full precision";
      EXPECT_EQ(d.Edit[2], "80");
    }
    if (c.kind == 3) {
      EXPECT_EQ(d.Edit[1], "");
    }
  }
  // A double click on a header or with no variables opens nothing.
  dialog.Shown.clear();
  page->OperatorDoubleClick(p->OpLayout.OpCVRow);
  page->OperatorDoubleClick(0);
  EXPECT_THAT(dialog.Shown, IsEmpty());
  p->Clear();
  page->OperatorDoubleClick(1);
  // Once the processor is cleared, a double click gives the information box instead of the dialog.
  EXPECT_THAT(boxes.Boxes, ElementsAre("! Сначала необходимо добавить переменные в процессор"));
}

TEST_F(SimPageTest, ApplyingTheDialogWritesOnlyWhatTheUserChangedAndLogsIt) {
  TVar &dv = Var("DV1", vrDV);
  dv.SetReqMode(cmActive);
  dv.CorrValue = 5;
  Fill();
  view.LogMemo.clear();
  // Only the mode changes while a step moves the value: the step's value stays.
  dialog.User = [&](ValueDialogState &d, const auto &) {
    d.ReqModeItem = 1;
    dv.CorrValue = 6;
    return true;
  };
  page->OperatorDoubleClick(RowOf(dv));
  EXPECT_THAT(view.LogTexts(), ElementsAre("Изменение ReqMode=Неактивно для DV1"));
  EXPECT_EQ(dv.ReqMode, cmInactive);
  EXPECT_EQ(dv.CorrValue, 6);

  // A typed value goes into all four values, logged as typed.
  view.LogMemo.clear();
  dialog.User = [&](ValueDialogState &d, const auto &) {
    // A comma works as the decimal point: "7,5" becomes 7.5, while the log keeps the text as
    // typed.
    d.Edit[0] = "7,5";
    return true;
  };
  page->OperatorDoubleClick(RowOf(dv));
  EXPECT_THAT(view.LogTexts(), ElementsAre("Изменение Value=7,5 для DV1"));
  EXPECT_EQ(dv.ProcValue, 7.5);
  EXPECT_EQ(dv.SSValue, 7.5);

  // A field without a number changes nothing: the dialog comes back, and Cancel leaves it so.
  view.LogMemo.clear();
  int opened = 0;
  // The first showing answers OK with "E5", which is refused, so the dialog comes back. The second
  // answers Cancel, so the mode item 0 typed alongside is not applied either.
  dialog.User = [&](ValueDialogState &d, const auto &) {
    d.Edit[0] = "E5";
    d.ReqModeItem = 0;
    return opened++ == 0;
  };
  page->OperatorDoubleClick(RowOf(dv));
  EXPECT_EQ(boxes.Errors().size(), 1u);
  EXPECT_EQ(dv.ReqMode, cmInactive);
  // The refused text wrote nothing, so CorrValue is still the 7.5 applied earlier.
  EXPECT_EQ(dv.CorrValue, 7.5);
  EXPECT_THAT(view.LogTexts(), IsEmpty());
}

TEST_F(SimPageTest, ATypedNumberThatIsNoNumberIsToldAndTheDialogComesBackWithIt) {
  TVar &mv = Var("FC_REFLUX", vrMV);
  mv.SolverControl = false;
  mv.CorrValue = mv.SSValue = 45;
  mv.SetControlMax(100);
  mv.SetControlH(60);
  mv.SetControlL(20);
  TVar &cv = Var("PI_TOP", vrCV);
  cv.OptimizationDirect = odSetpoint;
  cv.SV = 1.1;
  Fill();
  struct Case {
    TVar *var;
    int field; // Edit1 value, Edit2 low limit, Edit3 high limit, Edit4 setpoint
    const char *typed;
    bool refused;
  };
  // Letters, an empty field, two commas and an expression are refused. "44,5" and "1.05" parse.
  const Case cases[] = {{&mv, 0, "abc", true},   {&mv, 1, "", true},      {&mv, 2, "1,2,3", true},
                        {&cv, 3, "a = x", true}, {&mv, 0, "44,5", false}, {&cv, 3, "1.05", false}};
  for (const Case &c : cases) {
    boxes.Boxes.clear();
    dialog.Shown.clear();
    // The user types at the first showing and cancels a second.
    dialog.User = [&](ValueDialogState &d, const auto &) {
      // The first showing's answer decides the case: a refusal shows the dialog again, and that
      // second showing is cancelled here.
      if (dialog.Shown.size() > 1) return false;
      d.Edit[static_cast<std::size_t>(c.field)] = c.typed;
      return true;
    };
    page->OperatorDoubleClick(RowOf(*c.var));
    if (c.refused) {
      EXPECT_THAT(boxes.Errors(),
                  ElementsAre("Ошибка преобразования: '" + std::string(c.typed) + "' не является числом"));
      ASSERT_EQ(dialog.Shown.size(), 2u);
      // The dialog comes back with the refused text still in its field.
      EXPECT_EQ(dialog.Shown[1].Edit[static_cast<std::size_t>(c.field)], c.typed);
    } else {
      EXPECT_TRUE(boxes.Boxes.empty()) << c.typed;
      EXPECT_EQ(dialog.Shown.size(), 1u);
    }
  }
  // Only the two numbers accepted reached the variables.
  EXPECT_EQ(mv.SSValue, 44.5);
  EXPECT_EQ(mv.CorrValue, 44.5);
  // ControlL and ControlH keep 20 and 60, because the refused texts for them never reached the
  // variable.
  EXPECT_EQ(mv.ControlL, 20);
  EXPECT_EQ(mv.ControlH, 60);
  EXPECT_EQ(cv.SV, 1.05);

  // A limit that holds no number (as a file may give it) and is left untouched is no refusal.
  mv.ControlL = std::nan("");
  dialog.Shown.clear();
  dialog.User = [&](ValueDialogState &d, const auto &) {
    d.Edit[0] = "43";
    return dialog.Shown.size() == 1;
  };
  page->OperatorDoubleClick(RowOf(mv));
  // A NaN limit is shown as "NaN". Since it is left as shown, it is not parsed, and the typed 43
  // is still applied.
  EXPECT_EQ(dialog.Shown.front().Edit[1], "NaN");
  EXPECT_EQ(mv.SSValue, 43);
}

TEST_F(SimPageTest, ApplyingToACVComparesAtFullPrecisionAndSwitchesItsFormulasOptimisation) {
  TVar &cv = Var("CV1", vrCV, ioCalc);
  cv.SetReqMode(cmActive);
  cv.OptimizationDirect = odSetpoint;
  // SV has nine significant digits. An untouched setpoint compares equal at full precision, so
  // nothing is written or logged.
  cv.SV = 1.23456789;
  cv.SetControlMax(100);
  cv.SetControlH(100);
  TEF &ef = *static_cast<TEF *>(p->AddAndRegister(ctEF));
  // Output 0 is CV1, so the dialog's box drives this formula's optimisation flag.
  ef.outputid = 0;
  Fill();
  view.LogMemo.clear();
  // Untouched, a setpoint of more than four digits logs nothing and stays exact.
  dialog.User = [](ValueDialogState &, const auto &) { return true; };
  page->OperatorDoubleClick(RowOf(cv));
  EXPECT_EQ(cv.SV, 1.23456789);
  EXPECT_THAT(view.LogTexts(), IsEmpty());
  // A change in the eighth digit is kept whole; the box switches the formula's optimisation on.
  dialog.User = [](ValueDialogState &d, const auto &) {
    d.Edit[3] = "1.23456788";
    d.Checked = true;
    return true;
  };
  page->OperatorDoubleClick(RowOf(cv));
  EXPECT_EQ(cv.SV, 1.23456788);
  EXPECT_TRUE(ef.optimizationactive);
  // The log rounds the new setpoint to four significant digits ("1.235"), while SV keeps all of
  // them.
  EXPECT_THAT(view.LogTexts(), ElementsAre("Изменение SV =1.235 для CV1", "Включение оптимизации для CV1"));
  // Requested Inactive: the optimisation goes off without a line of its own.
  view.LogMemo.clear();
  dialog.User = [](ValueDialogState &d, const auto &) {
    // Item 1 requests Inactive, which turns the optimisation off; only the ReqMode line is logged.
    d.ReqModeItem = 1;
    return true;
  };
  page->OperatorDoubleClick(RowOf(cv));
  EXPECT_FALSE(ef.optimizationactive);
  EXPECT_THAT(view.LogTexts(), ElementsAre("Изменение ReqMode=Неактивно для CV1"));
}

TEST_F(SimPageTest, ApplyingToAnMVTakesManualControlAndNeverWritesTheMove) {
  TVar &mv = Var("MV1", vrMV);
  mv.SetReqMode(cmActive);
  mv.SolverControl = true;
  mv.CorrValue = 10;
  mv.SetControlMax(100);
  mv.SetControlH(100);
  Fill();
  view.LogMemo.clear();
  // The user ticks "Ручное управление" (Edit1 comes alive) and types a value; meanwhile a step moves.
  dialog.User = [&](ValueDialogState &d, const auto &onCheck) {
    EXPECT_FALSE(d.EditEnabled[0]);
    d.Checked = true;
    // onCheck is the page's handler for the box. After the tick it enables Edit1, which starts
    // disabled under solver control.
    onCheck(d);
    EXPECT_TRUE(d.EditEnabled[0]);
    d.Edit[0] = "42";
    mv.Move = 0.75;
    return true;
  };
  page->OperatorDoubleClick(RowOf(mv));
  // With the box ticked, applying ends solver control and writes 42 into SSValue, CorrValue and
  // CalcValue. The Move set during the dialog stays at 0.75.
  EXPECT_FALSE(mv.SolverControl);
  EXPECT_EQ(mv.SSValue, 42);
  EXPECT_EQ(mv.CorrValue, 42);
  EXPECT_EQ(mv.CalcValue, 42);
  EXPECT_EQ(mv.Move, 0.75);
  EXPECT_THAT(view.LogTexts(), ElementsAre("Изменение SSValue=42 для MV1"));
  EXPECT_EQ(Row(RowOf(mv))[11], "MAN");
  // Untouched, a manual MV is held where it stands now.
  view.LogMemo.clear();
  // Nothing is typed, so on applying SSValue takes CorrValue as it stands then (43), and no change
  // is logged.
  dialog.User = [&](ValueDialogState &, const auto &) {
    mv.CorrValue = 43;
    return true;
  };
  page->OperatorDoubleClick(RowOf(mv));
  EXPECT_EQ(mv.SSValue, 43);
  EXPECT_EQ(mv.CorrValue, 43);
  EXPECT_THAT(view.LogTexts(), IsEmpty());
}

TEST_F(SimPageTest, TheOtherGridsFillAndFollowTheSteps) {
  TVar &cv = Var("CV1", vrCV);
  cv.InitValue = 2.5;
  cv.PredictionT = 0;
  cv.CalibrationLoLimit = -1;
  Var("MV1", vrMV).UnitStr = "%";
  for (const char *name : {"RS0", "RS1"}) {
    auto &rs = *static_cast<TRuleSet *>(p->AddAndRegister(ctRuleSet));
    rs.Name = name;
    rs.AddRule().Name = "R0";
    rs.AddRule().Name = "R1";
  }
  p->RuleSets[1]->Comment = "второй";
  p->RuleSets[0]->Engine.Rules[1]->Active = 1;
  p->RuleSets[1]->Engine.Rules[0]->ResultA = true;
  Fill();
  const StringTable &init = page->InitGrid;
  // Three rows: the header, CV1 and MV1.
  ASSERT_EQ(init.RowCount(), 3);
  EXPECT_EQ(init.Cell(2, 1), "2.5");
  EXPECT_EQ(init.Cell(3, 2), "%");
  const StringTable &calib = page->CalibGrid;
  ASSERT_EQ(calib.RowCount(), 2);
  EXPECT_EQ(calib.Cell(2, 0), "Ед. изм.");
  EXPECT_EQ(calib.Cell(7, 1), "-1");
  // A PredictionT of 0 shows as "-"; after the step below it reads "3".
  EXPECT_EQ(calib.Cell(12, 1), "-");
  const StringTable &rules = page->RulesGrid;
  // Seven rows: the header, then for each of the three rule sets a title row and its two rules (1
  // + 3 × 2). The test adds two sets; the new processor holds one before them.
  ASSERT_EQ(rules.RowCount(), 7);
  const auto col = [&](int c) {
    std::vector<std::string> out;
    for (int r = 1; r < rules.RowCount(); ++r)
      out.push_back(rules.Cell(c, r));
    return out;
  };
  // Column 0 numbers the sets from 0 on every row of a set. Column 1 is empty on a set's title row
  // and holds the rule's index on its rules.
  EXPECT_THAT(col(0), ElementsAre("0", "1", "1", "1", "2", "2"));
  EXPECT_THAT(col(1), ElementsAre("", "0", "1", "", "0", "1"));
  EXPECT_THAT(col(2), ElementsAre("", "A", "", "", "A", "A"));
  EXPECT_THAT(col(3), ElementsAre("", "-", "-", "", "+", "-"));
  // The title row of RS1 joins its name and comment with " - ".
  EXPECT_EQ(rules.Cell(4, 4), "RS1 - второй");
  EXPECT_EQ(page->RulesCellStyle(0, 0), (GridCellStyle{0xFFB0B0, 0, gaCenter, true}));
  EXPECT_EQ(page->RulesCellStyle(4, 2)->Background, 0xCCCCFFu); // on, not fired
  EXPECT_EQ(page->RulesCellStyle(4, 2)->Mode, gaLeft);
  EXPECT_EQ(page->RulesCellStyle(1, 3)->Background, 0xFFFFFFu); // switched off
  EXPECT_EQ(page->RulesCellStyle(1, 5)->Background, 0xCCFFCCu); // fired

  // A step: live columns only, and only the rows of the fill.
  cv.PredictionT = 3;
  cv.ProcValue = 8;
  p->RuleSets[0]->Engine.Rules[0]->ResultA = true;
  // A rule added after the fill and a set deleted after it leave the row count alone: a refresh
  // only updates the live columns of the rows the fill made.
  p->RuleSets[1]->AddRule();
  page->RefreshOperatorGrid();
  EXPECT_EQ(calib.Cell(12, 1), "3");
  EXPECT_EQ(calib.Cell(3, 1), "8");
  EXPECT_EQ(rules.Cell(3, 2), "+");
  EXPECT_EQ(rules.RowCount(), 7);
  p->DeleteRuleSet(0);
  page->RefreshOperatorGrid();
  EXPECT_EQ(rules.RowCount(), 7);
}

TEST_F(SimPageTest, LinkValuesSkipRowsOfDeletedLinks) {
  p->AddLink();
  p->AddLink();
  p->Links[0]->Value = "1.5";
  p->Links[1]->Value = "(2)";
  // The grid is built by hand. The tag in column 0 gives the row's link number, where 1 is
  // Links[0], and the value goes into column 4.
  StringTable &g = S().LinkGrid;
  g.SetColCount(5);
  g.SetRowCount(3);
  g.SetFixedRows(1);
  g.SetTag(0, 1, 1);
  g.SetTag(0, 2, 2);
  page->RefreshLinkValues();
  EXPECT_EQ(g.Cell(4, 1), "1.5");
  EXPECT_EQ(g.Cell(4, 2), "(2)");
  // After the delete only one link is left, so row 1 shows the moved link's new value, and row 2,
  // whose tag names no link, keeps its old text.
  p->DeleteLink(0);
  p->Links[0]->Value = "3";
  page->RefreshLinkValues();
  EXPECT_EQ(g.Cell(4, 1), "3");
  EXPECT_EQ(g.Cell(4, 2), "(2)") << "its link is gone: left alone";
}

TEST_F(SimPageTest, ChartsAreBuiltOncePerProcessorChange) {
  Var("A", vrCV);
  charts.Calls.clear();
  // With the ready flag cleared, the next Fill runs init and build. A later Fill on the same
  // processor adds no calls.
  S().SimChartsReady = false;
  Fill();
  EXPECT_THAT(charts.Calls, ElementsAre("init", "build"));
  EXPECT_EQ(simView.ColumnsItem, 0) << "one member: one column";
  Var("B", vrCV);
  charts.Cols = 6;
  Fill();
  EXPECT_THAT(charts.Calls, ElementsAre("init", "build"));
  // The columns item comes from the chart fake's Columns(): 1 column gave item 0 above, and 6
  // columns give 4.
  EXPECT_EQ(simView.ColumnsItem, 4) << "the chart window's own count";
  // Another processor, made current by its creation: built again.
  logic->Commands.AddProcessor();
  p = app->Processors[1].get();
  Fill();
  // The second processor's first Fill builds the charts again, making two builds in all.
  EXPECT_EQ(std::count(charts.Calls.begin(), charts.Calls.end(), "build"), 2);
}

TEST_F(SimPageTest, AttributesTabListsTheChosenKindOfTheSetsMembersInTheSetsOrder) {
  // With no processor there is nothing to choose, so Selected is -1.
  EXPECT_EQ(FillVarSetChoice(nullptr).Selected, -1);
  p->VarSets[0]->Name = "S1"; // the new processor's own set
  AddSet("S2");
  for (auto [name, role] : {std::pair{"C", vrCV}, {"M", vrMV}, {"D", vrDV}, {"P", vrPOV}, {"C2", vrCV}})
    Var(name, role);
  const VarSetChoice choice = FillVarSetChoice(p);
  EXPECT_THAT(choice.Names, ElementsAre("S1", "S2"));
  EXPECT_EQ(choice.Selected, 0);

  const TAttrEditor &attrs = ctx().VarStartupTable;
  ASSERT_GT(attrs.Count(), 10);
  StringTable grid;
  // The "Bce" filter lists every member in the set's order; each role filter keeps only its own
  // role, and the POV shows only under "Bce".
  const std::pair<const char *, std::vector<std::string>> filters[] = {
      {"Bce", {"C", "M", "D", "P", "C2"}}, {"CV", {"C", "C2"}}, {"MV", {"M"}}, {"DV", {"D"}}};
  for (const auto &[kind, names] : filters) {
    SCOPED_TRACE(kind);
    ShowAllVarAttributes(p, 0, kind, grid, boxes);
    ASSERT_EQ(grid.ColCount(), attrs.Count());
    ASSERT_EQ(grid.RowCount(), static_cast<int>(names.size()) + 1);
    int nameCol = -1;
    for (int c = 0; c < grid.ColCount(); ++c) {
      // Header cells take the attribute names in order, and GetName is 1-based, hence c + 1.
      EXPECT_EQ(grid.Cell(c, 0), attrs.GetName(c + 1));
      if (EqualsAsciiNoCase(grid.Cell(c, 0), "name")) nameCol = c;
    }
    ASSERT_GE(nameCol, 0);
    for (std::size_t r = 0; r < names.size(); ++r)
      EXPECT_EQ(grid.Cell(nameCol, static_cast<int>(r) + 1), names[r]);
  }
  // No set chosen: the message, and the grid as it was.
  ShowAllVarAttributes(p, -1, "Bce", grid, boxes);
  EXPECT_THAT(boxes.Boxes, ElementsAre("! Выберите набор переменных!"));
  // The grid keeps the two rows of the last run, the DV filter's header and D.
  EXPECT_EQ(grid.RowCount(), 2);
}

} // namespace
} // namespace zr::test
