/*
 * Turns the selectors' item indices and the context-menu entries of the four main-window lists
 * into list choices (no sort, sort on a column, filter a column by text, show all) and runs them
 * on sorted wrappers of the grids. The menu table and the selector items are static, built on
 * first use and kept for the program's life. ListViews binds one wrapper per grid at construction,
 * and every path, selector or menu, ends in Run. The row-colour rules for the variable and member
 * lists follow.
 */
#include "ui/logic/ListViews.h"

#include <optional>

#include "model/znVocabulary.h"
#include "ui/logic/U1intf.h"

namespace zr::ui {

namespace {

ListChoice SortBy(int col) {
  return {ListOp::Sort, col, {}};
}
ListChoice FilterBy(int col, std::string text) {
  return {ListOp::Filter, col, std::move(text)};
}
const ListChoice kNoSort{ListOp::NoSort, 0, {}};
const ListChoice kShowAll{ListOp::ShowAll, 0, {}};

// The 13 choices of the variables' and members' selectors; only the unit column differs.
std::optional<ListChoice> VarListChoice(int index, int unitCol) {
  if (index == 0) return kNoSort;
  if (index >= 1 && index <= 3) return SortBy(index - 1);
  if (index == 4) return SortBy(unitCol);
  if (index >= 5 && index <= 8) return FilterBy(0, IoText(static_cast<TVarIo>(index - 5)));
  if (index >= 9 && index <= 11) return FilterBy(1, RoleText(static_cast<TVarRole>(index - 8)));
  if (index == 12) return kShowAll;
  return std::nullopt;
}

// The watchdog selector only sorts. Indices 1 to 3 pick columns 0, 1 and 5 from kCols, so index 3
// sorts by column 5. Index 4 and above give no choice.
std::optional<ListChoice> WDListChoice(int index) {
  static constexpr int kCols[] = {0, 1, 5};
  if (index == 0) return kNoSort;
  if (index >= 1 && index <= 3) return SortBy(kCols[index - 1]);
  return std::nullopt;
}

} // namespace

// Each entry's SelectorIndex is the selector item that gives the same choice. For example, WDLinks
// "N61" sorts by column 1 and shows item 2, which WDListChoice(2) also maps to column 1.
const std::vector<ListMenuEntry> &ListMenuEntries() {
  using enum ListKind;
  // The filters take their texts from the vocabulary, so they match what the lists show.
  static const std::vector<ListMenuEntry> kEntries = {
      {ProcVars, "N1036", "Сортировать по типу", SortBy(0), 1},
      {ProcVars, "N42", "- по роли", SortBy(1), 2},
      {ProcVars, "N43", "- по имени", SortBy(2), 3},
      {ProcVars, "N44", "- по ед.изм.", SortBy(3), 4},
      {ProcVars, "NProcVarNoSort", "Без сортировки", kNoSort, 0},
      {ProcVars, "N46", "Выбрать базовые (В)", FilterBy(0, IoText(ioBasic)), 5},
      {ProcVars, "Calc1", "- вычисляемые (Calc)", FilterBy(0, IoText(ioCalc)), 6},
      {ProcVars, "Lab1", "- лабораторные (Lab)", FilterBy(0, IoText(ioLab)), 7},
      {ProcVars, "EF1", "- экономические (EF)", FilterBy(0, IoText(ioEF)), 8},
      {ProcVars, "CV1", "Оставить все CV", FilterBy(1, RoleText(vrCV)), 9},
      {ProcVars, "MV1", "- MV", FilterBy(1, RoleText(vrMV)), 10},
      {ProcVars, "DV1", "- DV", FilterBy(1, RoleText(vrDV)), 11},
      {ProcVars, "N48", "Отменить фильтр", kShowAll, 12},
      {SetMembers, "N66", "Сортировать по типу", SortBy(0), 1},
      {SetMembers, "N67", "- по роли", SortBy(1), 2},
      {SetMembers, "N68", "- по имени", SortBy(2), 3},
      {SetMembers, "N69", "- по ед.изм.", SortBy(4), 4},
      {SetMembers, "NVSVarNoSort", "Без сортировки", kNoSort, 0},
      {SetMembers, "N71", "Оставить все базовые (В)", FilterBy(0, IoText(ioBasic)), 5},
      {SetMembers, "Calc2", "- вычисляемые (Calc)", FilterBy(0, IoText(ioCalc)), 6},
      {SetMembers, "Lab2", "- лабораторные (Lab)", FilterBy(0, IoText(ioLab)), 7},
      {SetMembers, "EF2", "- экономические (EF)", FilterBy(0, IoText(ioEF)), 8},
      {SetMembers, "CV2", "Только CV", FilterBy(1, RoleText(vrCV)), 9},
      {SetMembers, "MV2", "Только MV", FilterBy(1, RoleText(vrMV)), 10},
      {SetMembers, "DV2", "Только DV", FilterBy(1, RoleText(vrDV)), 11},
      {SetMembers, "N74", "Без фильтров", kShowAll, 12},
      {Links, "N50", "Сортировать по имени", SortBy(0), 1},
      {Links, "N51", "- по серверу", SortBy(2), 2},
      {Links, "N52", "- по тэгу", SortBy(3), 3},
      {Links, "N53", "- по направлению", SortBy(1), 4},
      {Links, "NLinkNoSort", "Без сортировки", kNoSort, 0},
      {Links, "N55", "Выбрать читаемые из тэга", FilterBy(1, LinkDirectionText(1)), 5},
      {Links, "N56", "- записываемые в тэг", FilterBy(1, LinkDirectionText(0)), 6},
      {Links, "N57", "- читаемые из переменной", FilterBy(1, LinkDirectionText(2)), 7},
      {Links, "N59", "Без фильтра", kShowAll, 8},
      // The menu lists the name before the source; each entry shows its own selector item.
      {WDLinks, "N61", "Сортировать по имени", SortBy(1), 2},
      {WDLinks, "N62", "- по источнику", SortBy(0), 1},
      {WDLinks, "N63", "- по действию", SortBy(5), 3},
      {WDLinks, "N64", "Без сортировки", kNoSort, 0},
  };
  return kEntries;
}

// The pointers refer to the static table, so they stay valid after the call. The entries keep
// their menu order.
std::vector<const ListMenuEntry *> ListMenu(ListKind list) {
  std::vector<const ListMenuEntry *> entries;
  for (const ListMenuEntry &e : ListMenuEntries())
    if (e.List == list) entries.push_back(&e);
  return entries;
}

// The Links list gets the empty kNone. Because it is static, the returned reference outlives the
// call.
const std::vector<std::string> &SelectorItems(ListKind list) {
  static const std::vector<std::string> kVarItems = {"Без сортировки",
                                                     "Сортировать по типу",
                                                     "Сортировать по роли",
                                                     "Сортировать по имени",
                                                     "Сортировать по ед.изм.",
                                                     "Все базовые (В) (фильтр)",
                                                     "Все вычисляемые (Calc) (фильтр)",
                                                     "Все лабораторные (Lab) (фильтр)",
                                                     "Все экономические (EF) (фильтр)",
                                                     "Все CV (фильтр)",
                                                     "Все MV (фильтр)",
                                                     "Все DV (фильтр)",
                                                     "Без фильтров"};
  static const std::vector<std::string> kWDItems = {"Без сортировки", "Сортировать по источнику",
                                                    "Сортировать по имени", "Сортировать по действию"};
  static const std::vector<std::string> kNone;
  switch (list) {
  case ListKind::ProcVars:
  case ListKind::SetMembers:
    return kVarItems;
  case ListKind::WDLinks:
    return kWDItems;
  case ListKind::Links:
    break;
  }
  return kNone;
}

// Each wrapper is bound to its grid here. The members' grid is looked up by its designer name
// "StringGrid14".
ListViews::ListViews(U1intf &state) : S(state) {
  Vars_.Init(&S.VarGrid, 1);
  Links_.Init(&S.LinkGrid, 1);
  WDs_.Init(&S.WDGrid, 1);
  Members_.Init(&S.GridTable("StringGrid14"), 1);
}

// SetMembers falls through to Members_.
TSortedStringGrid &ListViews::Sorted(ListKind list) {
  switch (list) {
  case ListKind::ProcVars:
    return Vars_;
  case ListKind::Links:
    return Links_;
  case ListKind::WDLinks:
    return WDs_;
  case ListKind::SetMembers:
    break;
  }
  return Members_;
}

// NoSort and ShowAll ignore Col, so only Sort and Filter need their column checked. Every sort is
// ascending text.
void ListViews::Run(ListKind list, const ListChoice &choice) {
  TSortedStringGrid &grid = Sorted(list);
  // A column the table lacks (no headers yet, no rows) has nothing to arrange.
  if (choice.Op != ListOp::ShowAll && choice.Op != ListOp::NoSort && choice.Col >= grid.Grid()->ColCount())
    return;
  switch (choice.Op) {
  case ListOp::NoSort:
    grid.NoSort();
    break;
  case ListOp::Sort:
    grid.Sort(choice.Col, skText, sdAscending);
    break;
  case ListOp::Filter:
    grid.FilterBy(choice.Col, choice.Text);
    break;
  case ListOp::ShowAll:
    grid.ShowAll();
    break;
  }
}

void ListViews::ApplyVarSort(int index) {
  if (const auto choice = VarListChoice(index, 3)) Run(ListKind::ProcVars, *choice);
}

// For index 0, the unsort runs before the hook that fills the member grid again.
void ListViews::ApplySetSort(int index) {
  const auto choice = VarListChoice(index, 4);
  if (!choice) return;
  Run(ListKind::SetMembers, *choice);
  if (index == 0) U1intf::Run(S.Hook.ShowVarSetMembers);
}

void ListViews::ApplyWDSort(int index) {
  if (const auto choice = WDListChoice(index)) Run(ListKind::WDLinks, *choice);
}

// Only the list's operation runs. The caller shows the returned index in the selector.
int ListViews::MenuEntry(const ListMenuEntry &entry) {
  Run(entry.List, entry.Choice);
  return entry.SelectorIndex;
}

// Row 0 is the header row and -1 lies outside the cells, so both give false. So does any row at or
// past rowCount.
bool DeleteEntryVisible(bool processorHasVariables, int row, int rowCount) {
  return processorHasVariables && row >= 1 && row < rowCount;
}

// CV, MV and DV each have one colour. Only UV depends on io: ioInput takes one shade and any other
// io the other. Any other role takes the default.
std::uint32_t ProcVarRowColor(std::uint8_t role, std::uint8_t io) {
  switch (role) {
  case vrCV:
    return 0xE0FFE0;
  case vrMV:
    return 0xBCFFFF;
  case vrDV:
    return 0xEBECFF;
  case vrUV:
    return io == ioInput ? 0xFFE0E0 : 0xFFF0F0;
  default:
    return 0xFFFFFF;
  }
}

// Non-POV members go through ProcVarRowColor with ioInput, so a UV member always takes the input
// shade.
std::uint32_t SetMemberRowColor(std::uint8_t role) {
  // A POV member is grey here, white in the processor's list.
  return role == vrPOV ? 0xF0F0F0 : ProcVarRowColor(role, ioInput);
}

} // namespace zr::ui
