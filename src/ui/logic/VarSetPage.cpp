/*
 * Runs the variable-set page's member grid and its add, add-all, remove and open actions, and the
 * add-variable window that the tune page also uses. The window records the application, the
 * processor and the target's Order when it opens. At "Применить" it finds them again by pointer
 * identity and by Order, because it does not block and the lists may change while it is open. A
 * set addresses its members by 1-based position, and each holds both an Order and a variable
 * index; grid rows carry their position in a tag. Every action that changes a set or a tune ends
 * with RefreshWindow.
 */
#include "ui/logic/VarSetPage.h"

#include <algorithm>
#include <map>

#include "calc/znTune.h"
#include "model/znApp.h"
#include "model/znConvert.h"
#include "model/znCreate.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "model/znVocabulary.h"
#include "ui/logic/ListViews.h"
#include "ui/logic/PageFills.h"

namespace zr::ui {

namespace {

// Columns 0 to 14 of the member grid, all written by ShowVarSetMembers.
constexpr int kMemberCols = 15;

// Linear search that answers the first item with this Order, or nullptr. Targets are kept by Order
// because list indices shift when items are removed.
template <class T> T *FindByOrder(const std::vector<std::unique_ptr<T>> &list, std::int32_t order) {
  for (const auto &item : list)
    if (item->Order == order) return item.get();
  return nullptr;
}

// The Order of the item at a list index, or -1 outside the list (index 3 on a list of three gives
// -1).
template <class T> std::int32_t OrderAt(const std::vector<std::unique_ptr<T>> &list, std::int32_t index) {
  return index >= 0 && index < static_cast<std::int32_t>(list.size())
             ? list[static_cast<std::size_t>(index)]->Order
             : -1;
}

} // namespace

std::string CapacityError() {
  return "Ошибка: можно добавить не более 100 переменных";
}

// ---- The window ----

void AddVarWindow::Open(const std::string &caption, TDWantedAction action,
                        const std::vector<std::int32_t> &varIndices) {
  TProc *proc = S.CurProcessor;
  if (!proc) return;
  // waAddVar2VS resolves CurObj among the sets; every other action resolves it among the tunes.
  const std::int32_t target =
      action == waAddVar2VS ? OrderAt(proc->VarSets, S.CurObj) : OrderAt(proc->Tunes, S.CurObj);
  // Returning here leaves the earlier capture untouched.
  if (target < 0) return;
  Action_ = action;
  App_ = proc->App();
  Proc_ = proc;
  TargetOrder_ = target;
  Candidates_.clear();
  Items_.clear();
  // Out-of-range indices are skipped in both lists, so Candidates_ and Items_ stay parallel by
  // position.
  for (const std::int32_t v : varIndices) {
    if (v < 0 || v >= proc->VarCount()) continue;
    const TVar &var = proc->VarAt(v);
    Candidates_.push_back(var.Order);
    Items_.push_back(var.Name + "(" + RoleText(var.Role) + ")");
  }
  S.WantedAction = action;
  // The callback holds this, so the window object must outlive the shown window.
  S.Boxes.ShowAddVarWindow(caption, Items_, [this](const std::string &typed) { Apply(typed); });
}

// Compares pointers only: it walks the open applications for App_, then that application's
// processors for Proc_. It answers nullptr once either has been removed.
TProc *AddVarWindow::Processor() const {
  for (std::int32_t a = 0; a < AppCount(); ++a) {
    const TApp *app = AppAt(a);
    if (app != App_) continue;
    for (const auto &p : app->Processors)
      if (p.get() == Proc_) return Proc_;
  }
  return nullptr;
}

void AddVarWindow::Apply(const std::string &typed) {
  // Qt keeps a stale index after typing: the chosen item is the one equal to the text.
  const auto item = std::find(Items_.begin(), Items_.end(), typed);
  if (typed.empty() || item == Items_.end()) return;
  TProc *proc = Processor();
  if (!proc) return;
  // The matched item's offset indexes Candidates_. When texts repeat, the first equal item wins.
  const std::int32_t order = Candidates_[static_cast<std::size_t>(item - Items_.begin())];
  // The variable is found again by Order because its list index may have changed since Open.
  const std::int32_t v = proc->VarIndexOfOrder(order);
  if (v < 0) return;
  if (Action_ == waAddVar2VS) {
    TVarSet *set = FindByOrder(proc->VarSets, TargetOrder_);
    if (!set) return;
    // A variable that is already a member returns silently. This test comes before the capacity
    // test, so a duplicate never shows the capacity box.
    for (std::int32_t p = 1; p <= set->VarN(); ++p)
      if (set->MemberOrder(p) == order) return;
    if (set->VarN() >= TVarSet::kMaxMembers) {
      S.Boxes.Message(CapacityError());
      return;
    }
    set->AddMember(v);
    // After AddMember the new member is at position VarN, and it starts as not essential.
    set->SetMemberEssential(set->VarN(), false);
  } else if (Action_ == waAddInpVar || Action_ == waAddOutpVar) {
    TTune *tune = FindByOrder(proc->Tunes, TargetOrder_);
    if (!tune) return;
    const bool input = Action_ == waAddInpVar;
    // count and orders refer to either the input or the output arrays, which are 1-based.
    std::int32_t &count = input ? tune->HVN : tune->VVN;
    auto &orders = input ? tune->HVOrder : tune->VVOrder;
    for (std::int32_t i = 1; i <= count; ++i)
      if (orders[i] == order) return;
    if (count >= kTuneCapacity) {
      S.Boxes.Message(CapacityError());
      return;
    }
    // The count grows first, so the new entry lands at the new count: HVN 2 becomes 3, then
    // HVID[3] = v and HVOrder[3] = order.
    ++count;
    (input ? tune->HVID : tune->VVID)[count] = v;
    orders[count] = order;
    if (input) tune->CreateInputElements(count);
    tune->RebuildNeeded = true;
  } else {
    // Any other action changes nothing and does not refresh.
    return;
  }
  S.RefreshWindow();
}

// ---- The set page ----

TVarSet *VarSetPage::CurrentSet() const {
  TProc *proc = S.CurProcessor;
  if (!proc || S.CurObj < 0 || S.CurObj >= proc->VarSetCount()) return nullptr;
  return proc->VarSets[static_cast<std::size_t>(S.CurObj)].get();
}

// Row i holds position i, and its tag in column 0 stores that position for RowMember.
void VarSetPage::ShowVarSetMembers() {
  const TVarSet *set = CurrentSet();
  if (!set) return;
  const TProc &proc = *S.CurProcessor;
  StringTable &grid = S.GridTable("StringGrid14");
  const std::int32_t m = set->VarN();
  PrepareList(grid, kMemberCols, m, "-");
  for (std::int32_t i = 1; i <= m; ++i) {
    grid.SetTag(0, i, i);
    const std::int32_t v = set->MemberIndex(i);
    // A position whose index is out of the processor's range shows "-" in every column.
    if (v < 0 || v >= proc.VarCount()) {
      // A member whose variable is gone.
      for (int c = 0; c < kMemberCols; ++c)
        grid.SetCell(c, i, "-");
      continue;
    }
    const TVar &var = proc.VarAt(v);
    const auto put = [&](int c, std::string text) { grid.SetCell(c, i, std::move(text)); };
    put(0, IoText(var.Io));
    put(1, RoleText(var.Role));
    put(2, var.Name);
    put(3, var.Comment);
    put(4, var.UnitStr);
    put(5, FloatToText(var.CalcValue));
    // Roles other than CV and MV fill only columns 0 to 5.
    if (var.Role != vrCV && var.Role != vrMV) continue;
    put(6, FloatToText(var.SSValue));
    put(7, FloatToText(var.ControlL));
    put(8, FloatToText(var.ControlH));
    // A CV fills column 9 and an MV fills columns 10 and 13; the other one's columns keep what
    // PrepareList put there.
    if (var.Role == vrCV) {
      put(9, FloatToText(var.ProcAverage));
    } else {
      put(10, FloatToText(var.Move));
      put(13, BoolText(var.MoveControl));
    }
    put(11, FloatToText(var.MaxMoveUp));
    put(12, FloatToText(var.MaxMoveDown));
    put(14, YesNoText(set->MemberEssential(i) ? 1 : 0));
  }
}

// Takes the position from the row's tag, not from the row number. Row 0, a tag outside 1..VarN and
// a variable index out of range all answer false.
bool VarSetPage::RowMember(int row, std::int32_t &position, std::int32_t &varIndex) const {
  const TVarSet *set = CurrentSet();
  const StringTable &grid = S.GridTable("StringGrid14");
  if (!set || row < 1 || row >= grid.RowCount() || grid.ColCount() < 1) return false;
  position = static_cast<std::int32_t>(grid.Tag(0, row));
  if (position < 1 || position > set->VarN()) return false;
  varIndex = set->MemberIndex(position);
  return varIndex >= 0 && varIndex < S.CurProcessor->VarCount();
}

int VarSetPage::RowRole(int row) const {
  std::int32_t position = -1, v = -1;
  if (!RowMember(row, position, v)) return -1;
  return S.CurProcessor->VarAt(v).Role;
}

void VarSetPage::AddVariable() {
  TProc *proc = S.CurProcessor;
  const TVarSet *set = CurrentSet();
  if (!set) return;
  if (proc->VarCount() == 0) {
    S.Boxes.Message("Сначала необходимо добавить переменные в процессор");
    return;
  }
  std::vector<std::int32_t> candidates;
  // Candidates are the variables whose index appears at no member position.
  for (std::int32_t v = 0; v < proc->VarCount(); ++v) {
    bool member = false;
    for (std::int32_t p = 1; p <= set->VarN() && !member; ++p)
      member = set->MemberIndex(p) == v;
    if (!member) candidates.push_back(v);
  }
  if (candidates.empty()) {
    S.Boxes.Message("Все переменные добавлены в набор");
    return;
  }
  Window.Open("Добавить переменную", waAddVar2VS, candidates);
}

void VarSetPage::AddAll() {
  TProc *proc = S.CurProcessor;
  TVarSet *set = CurrentSet();
  if (!set) return;
  const std::int32_t n = proc->VarCount();
  if (n == 0) {
    S.Boxes.Message("Сначала необходимо добавить переменные в процессор");
    return;
  }
  // Refuses before changing anything, so the set keeps its old members.
  if (n > TVarSet::kMaxMembers) {
    S.Boxes.Message(CapacityError());
    return;
  }
  // Flags stay with their variables, not with the positions.
  std::map<std::int32_t, bool> essential;
  // Essential flags are collected by Order, so a variable keeps its flag even when its position
  // moves.
  for (std::int32_t p = 1; p <= set->VarN(); ++p)
    if (set->MemberEssential(p)) essential[set->MemberOrder(p)] = true;
  // Rewrites every position up to kMaxMembers. With n = 3, positions 1 to 3 get variables 0 to 2
  // and the rest get -1. If Order 7 was essential and is now at index 1, position 2 becomes
  // essential.
  for (std::int32_t p = 1; p <= TVarSet::kMaxMembers; ++p) {
    const bool member = p <= n;
    const std::int32_t order = member ? proc->VarAt(p - 1).Order : -1;
    set->SetMemberOrder(p, order);
    set->SetMemberIndex(p, member ? p - 1 : -1);
    set->SetMemberEssential(p, member && essential.count(order) > 0);
  }
  set->SetVarN(n);
  set->RebuildLists();
  S.RefreshWindow();
}

void VarSetPage::RemoveMember() {
  TProc *proc = S.CurProcessor;
  TVarSet *set = CurrentSet();
  if (!set || proc->VarCount() == 0) return;
  std::int32_t position = -1, v = -1;
  if (!RowMember(S.View.GridRow(Grid::VarSetMembers), position, v)) return;
  // The Order is taken before the question so the check after it can tell whether the position
  // still holds the same member.
  const std::int32_t order = set->MemberOrder(position);
  // CurVar points at the member while the question is shown.
  S.CurVar = v;
  if (!S.Boxes.Confirm("Удалить переменную " + proc->VarAt(v).Name + "?")) return;
  // Timers run while the box is open: the set and the member must still be there.
  if (S.CurProcessor != proc || CurrentSet() != set || position > set->VarN() ||
      set->MemberOrder(position) != order)
    return;
  // The position is marked empty with -1 in both Order and index before CompactVarSets runs over
  // the processor.
  set->SetMemberOrder(position, -1);
  set->SetMemberIndex(position, -1);
  proc->CompactVarSets();
  S.RefreshWindow();
}

// Name and comment are both cut to kMaxNameBytes at a whole character. Then the tree is rebuilt so
// it shows the new name, and the page-mode hook runs.
void VarSetPage::ApplyHeader(const std::string &name, const std::string &comment) {
  TVarSet *set = CurrentSet();
  if (!set) return;
  set->SetName(CutUtf8(name, kMaxNameBytes));
  set->SetComment(CutUtf8(comment, kMaxNameBytes));
  S.RebuildTree();
  U1intf::Run(S.Hook.ShowPageModes);
}

void VarSetPage::OpenMember() {
  TProc *proc = S.CurProcessor;
  if (!proc || proc->VarCount() == 0) return;
  std::int32_t position = -1, v = -1;
  if (!RowMember(S.View.GridRow(Grid::VarSetMembers), position, v)) return;
  S.CurVar = v;
  S.VarSetMember = position;
  // The variable page finds the edited variable again by this Order, not by CurVar.
  S.EditedVarOrder = proc->VarAt(v).Order;
  S.CurKind = nkVar;
  S.WantedAction = waVSetEditVar;
  S.RefreshWindow();
}

// False without a processor; otherwise DeleteEntryVisible decides from whether variables exist,
// the row and the grid's row count.
bool VarSetPage::ContextPopup(int row) const {
  const TProc *proc = S.CurProcessor;
  return proc && DeleteEntryVisible(proc->VarCount() > 0, row, S.GridTable("StringGrid14").RowCount());
}

} // namespace zr::ui
