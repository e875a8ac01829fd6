#pragma once
// The four sorted and filtered lists of the main window (processor variables, links, MV watchdogs,
// set members): their selectors, their context-menu entries, and the visibility and colour rules.
#include <cstdint>
#include <string>
#include <vector>

#include "model/sortgrid.h"

namespace zr::ui {

class U1intf;

enum class ListKind { ProcVars, Links, WDLinks, SetMembers };
enum class ListOp { NoSort, Sort, Filter, ShowAll };

// One choice on a list: the operation, its column and, for a filter, the text to keep.
struct ListChoice {
  ListOp Op = ListOp::NoSort;
  int Col = 0;
  std::string Text;
};

// One context-menu entry: its designer name and caption, what it does and the selector item it shows.
struct ListMenuEntry {
  ListKind List;
  const char *Name;
  const char *Caption;
  ListChoice Choice;
  int SelectorIndex;
};

// Every list's menu entries, in menu order.
const std::vector<ListMenuEntry> &ListMenuEntries();
// The menu entries of one list, in menu order.
std::vector<const ListMenuEntry *> ListMenu(ListKind list);
// The items of a list's selector: "ComboBox17" and "ComboBox21" (13 items), "ComboBox18" (4).
const std::vector<std::string> &SelectorItems(ListKind list);

class ListViews {
public:
  explicit ListViews(U1intf &state);

  TSortedStringGrid &Sorted(ListKind list);
  void Run(ListKind list, const ListChoice &choice);

  // The selectors' choices; an index without a choice does nothing. The set members' item 0
  // also fills the member grid anew in member order.
  void ApplyVarSort(int index);
  void ApplySetSort(int index);
  void ApplyWDSort(int index);
  // A menu entry: its operation only (the selector's handler does not run); answers the selector
  // index the window then shows.
  int MenuEntry(const ListMenuEntry &entry);

private:
  U1intf &S;
  TSortedStringGrid Vars_, Links_, WDs_, Members_;
};

// "Удалить переменную", "Удалить источник", "Удалить сторож": shown only over a data row of a
// processor with variables. row is the table row under the mouse, -1 outside the cells.
bool DeleteEntryVisible(bool processorHasVariables, int row, int rowCount);

// Row backgrounds ($BBGGRR) of the processor's variables and of the set members.
inline constexpr std::uint32_t kListHeaderColor = 0xF0CAA6;
std::uint32_t ProcVarRowColor(std::uint8_t role, std::uint8_t io);
std::uint32_t SetMemberRowColor(std::uint8_t role);

} // namespace zr::ui
