/*
 * Keeps a set of up to kMaxMembers variables of the owning processor. Each member sits at a
 * 1-based position and is held by its index in the processor's Vars list, by its Order and by an
 * essential flag. The Order is the lasting key: ResolveOrder maps it back to a variable and its
 * current index, and RebuildLists and Compact rewrite the indices from it and refill the five role
 * lists. Those lists hold variable indices grouped by each variable's Role. Mode changes spread
 * from the set to its member variables and, for an essential set, to the processor.
 */
#include "model/znVS.h"

#include "model/znBaseParams.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znStatus.h"
#include "model/znVar.h"
#include "model/znVocabulary.h"

namespace zr {

namespace {

// Role codes 0..4; the five count keys and the five role lists follow this order.
constexpr std::uint8_t kRoleCount = 5;
// The status a processor gets when an essential set sheds it; ActModeChanged does not shed a
// processor that already has it.
constexpr std::uint8_t kProcShedBySet = 5;

// Keeps counts from keys and files within the arrays: -3 gives 0, 150 gives 100, 42 stays 42.
std::int32_t ClampCount(std::int32_t n) {
  return n < 0 ? 0 : (n > TVarSet::kMaxMembers ? TVarSet::kMaxMembers : n);
}

// Element 0 of the arrays is unused, so position 0 is refused just like 101.
void CheckPosition(std::int32_t position) {
  if (position < 1 || position > TVarSet::kMaxMembers)
    throw Error("Ошибка: позиция " + IntToText(position) + " вне набора переменных");
}

void CheckRole(std::uint8_t role) {
  if (role >= kRoleCount) throw Error("Ошибка: недопустимая роль переменной " + IntToText(role));
}

// Key of a role count, and the role it counts.
bool RoleOfCountKey(const std::string &key, std::uint8_t &role) {
  // The index in this table is the role code, so "cvn" gives role 1 and "uvn" role 4.
  static constexpr const char *keys[kRoleCount] = {"povn", "cvn", "mvn", "dvn", "uvn"};
  for (std::uint8_t r = 0; r < kRoleCount; ++r)
    if (key == keys[r]) {
      role = r;
      return true;
    }
  return false;
}

} // namespace

// Index and Order -1 mean no variable at a position; the essential flags and role lists start
// zeroed by their initializers.
TVarSet::TVarSet(TZantComponent *owner) : TZantComponent(ctVarSet, owner) {
  memberIndex_.fill(-1);
  memberOrder_.fill(-1);
}

TVarSet::~TVarSet() = default;

TProc *TVarSet::Proc() const {
  // A set whose owner is not a processor has none, and every lookup by Order then finds nothing.
  return Owner != nullptr && Owner->ComponentType == ctProc ? static_cast<TProc *>(Owner) : nullptr;
}

std::int32_t TVarSet::MemberIndex(std::int32_t position) const {
  CheckPosition(position);
  return memberIndex_[static_cast<std::size_t>(position)];
}

std::int32_t TVarSet::MemberOrder(std::int32_t position) const {
  CheckPosition(position);
  return memberOrder_[static_cast<std::size_t>(position)];
}

bool TVarSet::MemberEssential(std::int32_t position) const {
  CheckPosition(position);
  return essential_[static_cast<std::size_t>(position)];
}

void TVarSet::SetMemberIndex(std::int32_t position, std::int32_t index) {
  CheckPosition(position);
  memberIndex_[static_cast<std::size_t>(position)] = index;
}

void TVarSet::SetMemberOrder(std::int32_t position, std::int32_t order) {
  CheckPosition(position);
  memberOrder_[static_cast<std::size_t>(position)] = order;
}

void TVarSet::SetMemberEssential(std::int32_t position, bool essential) {
  CheckPosition(position);
  essential_[static_cast<std::size_t>(position)] = essential;
}

const TVarSet::Slots &TVarSet::RoleList(std::uint8_t role) const {
  CheckRole(role);
  return roleLists_[role];
}

std::int32_t TVarSet::RoleCount(std::uint8_t role) const {
  CheckRole(role);
  return roleCounts_[role];
}

void TVarSet::SetRoleEntry(std::uint8_t role, std::int32_t position, std::int32_t index) {
  CheckRole(role);
  CheckPosition(position);
  roleLists_[role][static_cast<std::size_t>(position)] = index;
}

void TVarSet::SetVarN(std::int32_t n) {
  varn_ = ClampCount(n);
}

void TVarSet::SetRoleCount(std::uint8_t role, std::int32_t n) {
  CheckRole(role);
  roleCounts_[role] = ClampCount(n);
}

// Three checks must agree: the component of that Order is a variable owned by this processor, the
// Order's list index is in range, and the list entry there is the same object. Otherwise index
// stays -1.
TVar *TVarSet::ResolveOrder(std::int32_t order, std::int32_t &index) const {
  index = -1;
  TProc *proc = Proc();
  if (proc == nullptr || order < 0) return nullptr;
  TZantComponent *c = proc->ComponentByOrder(order);
  if (c == nullptr || c->ComponentType != ctVar || c->Owner != proc) return nullptr;
  const std::int32_t i = proc->OrderToIndex(order);
  if (i < 0 || i >= proc->VarCount() || proc->Vars[static_cast<std::size_t>(i)].get() != c) return nullptr;
  index = i;
  return static_cast<TVar *>(c);
}

// The stored index is tried first and is accepted only while the variable there still has the
// member's Order; otherwise the Order is looked up again. The stored index is not refreshed here,
// since the method is const.
TVar *TVarSet::MemberVar(std::int32_t position) const {
  const auto p = static_cast<std::size_t>(position);
  const std::int32_t order = memberOrder_[p];
  TProc *proc = Proc();
  if (order < 0 || proc == nullptr) return nullptr;
  const std::int32_t i = memberIndex_[p];
  if (i >= 0 && i < proc->VarCount() && proc->Vars[static_cast<std::size_t>(i)].get()->Order == order)
    return proc->Vars[static_cast<std::size_t>(i)].get();
  std::int32_t index = -1;
  return ResolveOrder(order, index);
}

// The count is raised before it is used as the position, so the first entry of a role lands in
// slot 1. A role code outside 0..4, or a full list, drops the entry without notice. Callers pass
// an index already resolved against the processor.
void TVarSet::AppendToRoleList(std::int32_t varIndex) {
  const std::uint8_t role = Proc()->Vars[static_cast<std::size_t>(varIndex)]->Role;
  if (role >= kRoleCount || roleCounts_[role] >= kMaxMembers) return;
  roleLists_[role][static_cast<std::size_t>(++roleCounts_[role])] = varIndex;
}

// Only positions 1..varn_ are searched; when an index is listed twice, the flag at the first
// position answers.
bool TVarSet::IsEssential(std::int32_t varIndex) const {
  for (std::int32_t p = 1; p <= varn_; ++p)
    if (memberIndex_[static_cast<std::size_t>(p)] == varIndex) return essential_[static_cast<std::size_t>(p)];
  return false;
}

void TVarSet::SetEssential(std::int32_t varIndex, bool essential) {
  // Only the first matching position is changed; a variable not in the set changes nothing.
  for (std::int32_t p = 1; p <= varn_; ++p)
    if (memberIndex_[static_cast<std::size_t>(p)] == varIndex) {
      essential_[static_cast<std::size_t>(p)] = essential;
      return;
    }
}

bool TVarSet::AddMember(std::int32_t varIndex) {
  TProc *proc = Proc();
  // Duplicates are not refused here; a later Compact keeps only the first position of an Order.
  if (varn_ >= kMaxMembers || varIndex < 0 || proc == nullptr || varIndex >= proc->VarCount()) return false;
  ++varn_;
  const auto at = static_cast<std::size_t>(varn_);
  memberIndex_[at] = varIndex;
  memberOrder_[at] = proc->Vars[static_cast<std::size_t>(varIndex)].get()->Order;
  // The position may hold the flag of a member removed before; a new member starts not essential.
  essential_[at] = false;
  return true;
}

// Every position holding the Order is cleared, then Compact closes the gaps, so later members move
// up by one for each cleared entry.
void TVarSet::RemoveVar(std::int32_t order) {
  if (varn_ == 0) return;
  for (std::int32_t p = 1; p <= varn_; ++p)
    if (memberOrder_[static_cast<std::size_t>(p)] == order) {
      memberIndex_[static_cast<std::size_t>(p)] = -1;
      memberOrder_[static_cast<std::size_t>(p)] = -1;
    }
  Compact();
}

// The role lists follow the indices, which shift when a variable leaves the list.
void TVarSet::ResolveIndices() {
  RebuildLists();
}

// Counts are zeroed first and entries are appended in member order, so each role list follows the
// member order. A member whose Order no longer resolves keeps its position but gets index -1 and
// no role entry.
void TVarSet::RebuildLists() {
  roleCounts_.fill(0);
  for (std::int32_t p = 1; p <= varn_; ++p) {
    std::int32_t index = -1;
    ResolveOrder(memberOrder_[static_cast<std::size_t>(p)], index);
    memberIndex_[static_cast<std::size_t>(p)] = index;
    if (index >= 0) AppendToRoleList(index);
  }
}

// Works in two passes. The first pass marks every repeat of an Order after its first position with
// -1. The second copies each member whose Order still resolves to the next free position, with its
// new index and flag, and rebuilds the role lists along the way. Example: orders 7, 9, 7, -1, 12,
// with 9 no longer resolving, leave 7 and 12 at positions 1 and 2 and varn_ 2.
void TVarSet::Compact() {
  if (varn_ == 0) return;
  for (std::int32_t n = 1; n < varn_; ++n) {
    const std::int32_t order = memberOrder_[static_cast<std::size_t>(n)];
    if (order < 0) continue;
    for (std::int32_t later = n + 1; later <= varn_; ++later)
      if (memberOrder_[static_cast<std::size_t>(later)] == order)
        memberOrder_[static_cast<std::size_t>(later)] = -1;
  }
  const std::int32_t oldCount = varn_;
  varn_ = 0;
  roleCounts_.fill(0);
  // Copying in place works because the target position ++varn_ is never past the source position
  // p.
  for (std::int32_t p = 1; p <= oldCount; ++p) {
    const auto from = static_cast<std::size_t>(p);
    std::int32_t index = -1;
    if (memberOrder_[from] < 0 || ResolveOrder(memberOrder_[from], index) == nullptr) continue;
    const auto to = static_cast<std::size_t>(++varn_);
    memberIndex_[to] = index;
    memberOrder_[to] = memberOrder_[from];
    essential_[to] = essential_[from];
    AppendToRoleList(index);
  }
  // Vacated positions start clean, so a member added later does not inherit a flag.
  for (std::int32_t p = varn_ + 1; p <= oldCount; ++p) {
    memberIndex_[static_cast<std::size_t>(p)] = -1;
    memberOrder_[static_cast<std::size_t>(p)] = -1;
    essential_[static_cast<std::size_t>(p)] = false;
  }
}

// The percentage of members whose variable is Active. A member that resolves to no variable counts
// in varn_ but not as active. Example: 3 Active of 4 gives 75. With no active member, an empty set
// included, the division is skipped and the result is 0.
void TVarSet::CalcKPI() {
  std::int32_t active = 0;
  for (std::int32_t p = 1; p <= varn_; ++p) {
    const TVar *v = MemberVar(p);
    if (v != nullptr && v->ActMode == cmActive) ++active;
  }
  KPIVS = active == 0 ? 0.0 : static_cast<double>(active) / varn_ * 100.0;
}

void TVarSet::Assign(const TVarSet &source) {
  // Owners are compared by Order, since member indices and orders only mean something within one
  // processor.
  if (Owner == nullptr || source.Owner == nullptr || Owner->Order != source.Owner->Order)
    throw Error("ќшибка при операции присвоени¤ набора переменных");
  SetName(source.Name);
  SetComment(source.Comment);
  SetActMode(source.ActMode);
  SetReqMode(source.ReqMode);
  SetStatus(source.Status);
  SetOrder(source.Order);
  SetDBOrder(source.DBOrder);
  // Only positions up to the source count are copied; the counts themselves are set after the
  // loops.
  for (std::int32_t p = 1; p <= source.varn_; ++p) {
    const auto i = static_cast<std::size_t>(p);
    memberIndex_[i] = source.memberIndex_[i];
    memberOrder_[i] = source.memberOrder_[i];
    essential_[i] = source.essential_[i];
  }
  for (std::uint8_t r = 0; r < kRoleCount; ++r)
    for (std::int32_t p = 1; p <= source.roleCounts_[r]; ++p)
      roleLists_[r][static_cast<std::size_t>(p)] = source.roleLists_[r][static_cast<std::size_t>(p)];
  varn_ = source.varn_;
  roleCounts_ = source.roleCounts_;
  KPIVS = source.KPIVS;
  VSEssential = source.VSEssential;
  TimerWaitingVS = source.TimerWaitingVS;
}

void TVarSet::ParamsToEditor() {
  ParamsToTable(*this, ctx().VarSetParamTable);
}

void TVarSet::ParamsFromEditor() {
  ParamsFromTable(*this, ctx().VarSetParamTable);
}

// With ExtraChecks off the decision is ModeAllowedByKind's. With ExtraChecks on, any mode other
// than Inactive is refused while the owning processor is Inactive, and a set with no processor
// accepts any mode.
bool TVarSet::CanSetActMode(TComponentMode mode) {
  if (!ctx().ExtraChecks) return ModeAllowedByKind(mode);
  const TProc *proc = Proc();
  return !(proc != nullptr && proc->ActMode == cmInactive && mode != cmInactive);
}

// Acts only with ExtraChecks on and only on a switch to Inactive. Each member variable is made
// Inactive, and its status is set to 0 unless it already holds an off reason. KPIVS falls to 0
// because no member is left active.
void TVarSet::ActModeChanged(TComponentMode mode) {
  if (!ctx().ExtraChecks || mode != cmInactive) return;
  // Every member switch may re-enter this set through the sets its variable is essential to,
  // so nothing is carried across the calls: each round reads the count and the member again.
  for (std::int32_t p = 1; p <= varn_; ++p) {
    TVar *v = MemberVar(p);
    if (v == nullptr) continue;
    v->SetActMode(cmInactive);
    if (!IsVarStatusOffReason(v->Status)) v->SetStatus(0);
  }
  KPIVS = 0;
  TProc *proc = Proc();
  // An essential set (VSEssential 1) takes its processor down with it. A processor already at
  // kProcShedBySet or already Inactive is left alone, so repeated calls do not set it again.
  if (VSEssential == 1 && proc != nullptr && proc->Status != kProcShedBySet && proc->ActMode != cmInactive) {
    proc->SetActMode(cmInactive);
    proc->SetReqMode(cmInactive);
    proc->SetStatus(kProcShedBySet);
  }
}

// A request other than Inactive goes to the base handling. An Inactive request first makes the set
// Inactive through SetActMode, so the set's own reactions run before its members are asked to go
// Inactive by role.
void TVarSet::ReqModeChanged(TComponentMode mode) {
  if (mode != cmInactive) {
    TZantComponent::ReqModeChanged(mode);
    return;
  }
  SetActMode(cmInactive);
  for (const std::uint8_t role : {std::uint8_t{2}, std::uint8_t{1}}) // MVs first, then CVs
    for (std::int32_t p = 1; p <= varn_; ++p) {
      TVar *v = MemberVar(p);
      if (v != nullptr && v->Role == role) v->SetReqMode(cmInactive);
    }
}

// Common keys are tried first. The rest are matched lower-cased, and unknown keys are ignored.
// varn and the role counts pass through the clamped setters, so a stored 120 reads back as 100.
void TVarSet::SetParam(const std::string &key, const std::string &value) {
  if (SetCommonParam(*this, key, value)) return;
  const std::string k = LowerLatin(key);
  std::uint8_t role = 0;
  if (k == "varn")
    SetVarN(TextToInt(value));
  else if (RoleOfCountKey(k, role))
    SetRoleCount(role, TextToInt(value));
  else if (k == "kpivs")
    KPIVS = TextToFloat(value);
  else if (k == "vsessential")
    VSEssential = static_cast<std::uint8_t>(TextToInt(value));
}

// A set shows its status as the decimal code in both forms.
std::string TVarSet::ParamText(const std::string &key, bool raw) const {
  // The set's keys are matched before GetCommonParam, so status, varn and the counts never reach
  // the common table; raw only matters for the common keys.
  const std::string k = LowerLatin(key);
  std::uint8_t role = 0;
  if (k == "status") return IntToText(Status);
  if (k == "varn") return IntToText(varn_);
  if (RoleOfCountKey(k, role)) return IntToText(roleCounts_[role]);
  if (k == "kpivs") return FloatToText(KPIVS);
  if (k == "vsessential") return FloatToText(VSEssential);
  return GetCommonParam(*this, key, raw);
}

std::string TVarSet::GetParam(const std::string &key) {
  return ParamText(key, false);
}

std::string TVarSet::GetParamRaw(const std::string &key) {
  return ParamText(key, true);
}

// The same keys as ParamText except status, which falls through to GetCommonParamValue.
double TVarSet::GetParamValue(const std::string &key) const {
  const std::string k = LowerLatin(key);
  std::uint8_t role = 0;
  if (k == "varn") return varn_;
  if (RoleOfCountKey(k, role)) return roleCounts_[role];
  if (k == "kpivs") return KPIVS;
  if (k == "vsessential") return VSEssential;
  return GetCommonParamValue(*this, key);
}

} // namespace zr
