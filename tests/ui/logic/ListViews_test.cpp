#include <gmock/gmock.h>

#include "PageFixture.h"
#include "ui/logic/ListViews.h"
#include "ui/logic/PageFills.h"

namespace zr::test {
namespace {

using namespace zr::ui;
using ::testing::ElementsAre;

class ListViewsTest : public PageTest {
protected:
  // z (CV, B), y (MV, Calc), x (DV, B), w (CV, Lab), v (POV, EF), with units in reverse.
  void Fill() {
    const struct {
      std::uint8_t role, io;
      const char *name, *unit;
    } vars[] = {{vrCV, ioBasic, "z", "a"},
                {vrMV, ioCalc, "y", "b"},
                {vrDV, ioBasic, "x", "c"},
                {vrCV, ioLab, "w", "d"},
                {vrPOV, ioEF, "v", "e"}};
    for (const auto &v : vars)
      AddVar(v.role, v.name, v.io).UnitStr = v.unit;
    S().CurProcessor = proc;
    FillProcPage(S());
    for (std::int32_t i : {0, 1, 2, 3, 4})
      set->AddMember(i);
    ShowSet();
  }
  // The shown rows' variable indices (tag - 1).
  std::vector<int> Indices(const StringTable &grid) const {
    std::vector<int> out;
    for (int r = 1; r < grid.RowCount(); ++r)
      if (!grid.RowHidden(r)) out.push_back(static_cast<int>(grid.Tag(0, r)) - 1);
    return out;
  }
};

TEST_F(ListViewsTest, SelectorsSortAndFilterTheProcessorVariables) {
  Fill();
  ListViews &l = Pages().Lists;
  l.ApplyVarSort(3); // by name
  EXPECT_THAT(Column(S().VarGrid, 2), ElementsAre("v", "w", "x", "y", "z"));
  EXPECT_THAT(Indices(S().VarGrid), ElementsAre(4, 3, 2, 1, 0)); // tags travel with their rows
  l.ApplyVarSort(0); // "Без сортировки" keeps the order
  EXPECT_THAT(Column(S().VarGrid, 2), ElementsAre("v", "w", "x", "y", "z"));
  l.ApplyVarSort(4); // the unit is column 3 here
  EXPECT_THAT(Column(S().VarGrid, 3), ElementsAre("a", "b", "c", "d", "e"));
  l.ApplyVarSort(9); // all CV
  EXPECT_THAT(Column(S().VarGrid, 2), ElementsAre("z", "w"));
  l.ApplyVarSort(5); // all "B": filters replace each other
  EXPECT_THAT(Column(S().VarGrid, 2), ElementsAre("z", "x"));
  l.ApplyVarSort(3); // a sort keeps hidden rows in place
  EXPECT_THAT(Column(S().VarGrid, 2), ElementsAre("x", "z"));
  l.ApplyVarSort(12);
  EXPECT_EQ(Column(S().VarGrid, 2).size(), 5u);
  l.ApplyVarSort(-1);
  l.ApplyVarSort(13);
  // A refill shows every row again, in list order.
  l.ApplyVarSort(10);
  FillProcPage(S());
  EXPECT_THAT(Indices(S().VarGrid), ElementsAre(0, 1, 2, 3, 4));
}

TEST_F(ListViewsTest, SetSelectorUsesTheUnitColumnFourAndItemZeroRefills) {
  Fill();
  ListViews &l = Pages().Lists;
  l.ApplySetSort(4);
  EXPECT_THAT(Column(Members(), 4), ElementsAre("a", "b", "c", "d", "e"));
  l.ApplySetSort(2); // by role
  EXPECT_THAT(Column(Members(), 1), ElementsAre("CV", "CV", "DV", "MV", "POV"));
  l.ApplySetSort(11);
  EXPECT_THAT(Column(Members(), 2), ElementsAre("x"));
  l.ApplySetSort(0); // no sorting, then the members in member order
  EXPECT_THAT(Column(Members(), 2), ElementsAre("z", "y", "x", "w", "v"));
}

TEST_F(ListViewsTest, MenuEntriesDoWhatTheirSelectorItemDoesWithoutItsHandler) {
  Fill();
  ListViews &l = Pages().Lists;
  int refills = 0;
  const auto fill = S().Hook.ShowVarSetMembers;
  S().Hook.ShowVarSetMembers = [&] {
    ++refills;
    fill();
  };
  for (const ListKind list : {ListKind::ProcVars, ListKind::SetMembers}) {
    StringTable &grid = list == ListKind::ProcVars ? S().VarGrid : Members();
    for (const ListMenuEntry *entry : ListMenu(list)) {
      // From a scrambled order, the entry and its selector item leave the same rows.
      l.Run(list, {ListOp::ShowAll, 0, {}});
      l.Run(list, {ListOp::Sort, 3, {}});
      const int shown = l.MenuEntry(*entry);
      const std::vector<int> byMenu = Indices(grid);
      l.Run(list, {ListOp::ShowAll, 0, {}});
      l.Run(list, {ListOp::Sort, 3, {}});
      if (list == ListKind::ProcVars) l.ApplyVarSort(shown);
      if (list == ListKind::SetMembers && shown != 0) l.ApplySetSort(shown);
      EXPECT_EQ(Indices(grid), byMenu) << entry->Name;
    }
  }
  EXPECT_EQ(refills, 0); // the members' "Без сортировки" only leaves the order
  // The watchdog menu lists the name first; each entry shows its own item.
  std::vector<std::pair<std::string, int>> wd;
  for (const ListMenuEntry *entry : ListMenu(ListKind::WDLinks))
    wd.emplace_back(entry->Caption, entry->SelectorIndex);
  EXPECT_THAT(wd, ElementsAre(std::pair<std::string, int>{"Сортировать по имени", 2},
                              std::pair<std::string, int>{"- по источнику", 1},
                              std::pair<std::string, int>{"- по действию", 3},
                              std::pair<std::string, int>{"Без сортировки", 0}));
  EXPECT_EQ(SelectorItems(ListKind::WDLinks)[2], "Сортировать по имени");
}

TEST_F(ListViewsTest, WatchdogAndLinkListsSortByTheirColumns) {
  StringTable &wd = S().WDGrid;
  wd.SetColCount(6);
  wd.SetRowCount(4);
  const char *rows[3][6] = {
      {"s2", "b", "", "", "", "z"}, {"s1", "c", "", "", "", "x"}, {"s3", "a", "", "", "", "y"}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 6; ++c)
      wd.SetCell(c, r + 1, rows[r][c]);
  ListViews &l = Pages().Lists;
  l.ApplyWDSort(1);
  EXPECT_THAT(Column(wd, 0), ElementsAre("s1", "s2", "s3"));
  l.ApplyWDSort(2);
  EXPECT_THAT(Column(wd, 1), ElementsAre("a", "b", "c"));
  l.ApplyWDSort(3);
  EXPECT_THAT(Column(wd, 5), ElementsAre("x", "y", "z"));
  l.ApplyWDSort(4); // no such item
  EXPECT_THAT(Column(wd, 5), ElementsAre("x", "y", "z"));

  StringTable &links = S().LinkGrid;
  links.SetColCount(5);
  links.SetRowCount(4);
  const std::string dirs[3] = {LinkDirectionText(0), LinkDirectionText(1), LinkDirectionText(1)};
  for (int r = 0; r < 3; ++r)
    links.SetCell(1, r + 1, dirs[r]);
  for (const ListMenuEntry *entry : ListMenu(ListKind::Links))
    if (std::string(entry->Name) == "N55") l.MenuEntry(*entry);
  EXPECT_THAT(Column(links, 1), ElementsAre("<<< чтение из OPC", "<<< чтение из OPC"));
}

TEST(ListRules, VisibilityAndColours) {
  // Shown only over a data row of a processor with variables.
  const struct {
    bool vars;
    int row, rows;
    bool shown;
  } menu[] = {{true, 1, 3, true},  {true, 2, 3, true},   {true, 0, 3, false},
              {true, 3, 3, false}, {true, -1, 3, false}, {false, 1, 3, false}};
  for (const auto &c : menu)
    EXPECT_EQ(DeleteEntryVisible(c.vars, c.row, c.rows), c.shown) << c.row;

  const struct {
    std::uint8_t role, io;
    std::uint32_t procList, members;
  } colours[] = {{vrPOV, ioBasic, 0xFFFFFF, 0xF0F0F0}, {vrCV, ioBasic, 0xE0FFE0, 0xE0FFE0},
                 {vrMV, ioCalc, 0xBCFFFF, 0xBCFFFF},   {vrDV, ioBasic, 0xEBECFF, 0xEBECFF},
                 {vrUV, ioInput, 0xFFE0E0, 0xFFE0E0},  {vrUV, ioOutput, 0xFFF0F0, 0xFFE0E0}};
  for (const auto &c : colours) {
    EXPECT_EQ(ProcVarRowColor(c.role, c.io), c.procList) << int(c.role) << int(c.io);
    EXPECT_EQ(SetMemberRowColor(c.role), c.members) << int(c.role);
  }
  EXPECT_EQ(kListHeaderColor, 0xF0CAA6u);
}

} // namespace
} // namespace zr::test
