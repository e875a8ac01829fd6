#pragma once
// The variable-set page's members (grid, add, add all, remove, open) and the non-modal
// add-variable window, which the tune page also uses for its inputs and outputs.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/logic/U1intf.h"

namespace zr {
class TVarSet;
class TTune;
} // namespace zr

namespace zr::ui {

// The window's target is captured when it opens and resolved again at "Применить": the window does
// not block, so the selection, the set or the candidates may have changed in between.
class AddVarWindow {
public:
  explicit AddVarWindow(U1intf &state) : S(state) {}

  // Offers the variables at these list indices of the current processor for the action
  // (waAddVar2VS on the set at CurObj, waAddInpVar / waAddOutpVar on the tune at CurObj).
  // Items read "name(ROLE)". Opens nothing without a current processor or target.
  void Open(const std::string &caption, TDWantedAction action, const std::vector<std::int32_t> &varIndices);
  // The window's "Применить" with the selector's text: the item equal to it is added; nothing when
  // no item matches, or anything captured is gone or the variable is already there.
  void Apply(const std::string &typed);
  const std::vector<std::string> &Items() const { return Items_; }

private:
  // The captured processor when it still belongs to the captured application.
  TProc *Processor() const;

  U1intf &S;
  TDWantedAction Action_ = waNoAction;
  const TApp *App_ = nullptr;
  TProc *Proc_ = nullptr;
  std::int32_t TargetOrder_ = -1;
  std::vector<std::int32_t> Candidates_; // the candidates' Orders, by item
  std::vector<std::string> Items_;
};

class VarSetPage {
public:
  explicit VarSetPage(U1intf &state) : Window(state), S(state) {}

  // The member grid "StringGrid14" of the set at CurObj; each row tagged with its member position.
  void ShowVarSetMembers();
  // "Добавить переменную": the window over the variables that are not members yet.
  void AddVariable();
  // "Добавить все": every variable of the processor a member, in list order, flags by variable.
  void AddAll();
  // "Удалить переменную" on the selected row, after the question.
  void RemoveMember();
  // "Применить" of the header.
  void ApplyHeader(const std::string &name, const std::string &comment);
  // Double click: the selected row's member on the variable page.
  void OpenMember();
  // The context menu at a table row (-1 outside the cells): whether "Удалить переменную" shows.
  bool ContextPopup(int row) const;
  // The role of the member in a data row; -1 for the header, an empty set or a row without a member.
  int RowRole(int row) const;

  // The set at CurObj of the current processor; none outside its list.
  TVarSet *CurrentSet() const;

  AddVarWindow Window;

private:
  // The set's member position in a table row, and its variable index; false without one.
  bool RowMember(int row, std::int32_t &position, std::int32_t &varIndex) const;

  U1intf &S;
};

// The refusal when a set or a tune already holds its 100 variables.
std::string CapacityError();

} // namespace zr::ui
