#pragma once
// Variable set: up to 100 of a processor's variables, kept by Order and by list index,
// with per-member essential flags, five role lists and the share of Active members.
#include <array>
#include <cstdint>
#include <string>

#include "model/znComponent.h"

namespace zr {

class TProc;
class TVar;

class TVarSet : public TZantComponent {
public:
  static constexpr std::int32_t kMaxMembers = 100;
  // Element 0 is never used; members and role entries sit at 1..100.
  using Slots = std::array<std::int32_t, kMaxMembers + 1>;

  explicit TVarSet(TZantComponent *owner);
  ~TVarSet() override;

  // Member positions are 1-based; a position outside 1..100 raises zr::Error.
  std::int32_t MemberIndex(std::int32_t position) const;
  std::int32_t MemberOrder(std::int32_t position) const;
  bool MemberEssential(std::int32_t position) const;
  void SetMemberIndex(std::int32_t position, std::int32_t index);
  void SetMemberOrder(std::int32_t position, std::int32_t order);
  void SetMemberEssential(std::int32_t position, bool essential);

  // Role lists hold 0-based variable indices at 1..count. Role codes outside 0..4 raise zr::Error.
  const Slots &RoleList(std::uint8_t role) const;
  std::int32_t RoleCount(std::uint8_t role) const;
  // Sets entry `position` (1..100) of a role list, as a file of the older layout stores them.
  void SetRoleEntry(std::uint8_t role, std::int32_t position, std::int32_t index);

  // Counts are kept within 0..100.
  std::int32_t VarN() const { return varn_; }
  void SetVarN(std::int32_t n);
  void SetRoleCount(std::uint8_t role, std::int32_t n);

  double KPIVS = 0;
  std::uint8_t VSEssential = 0;
  std::int32_t TimerWaitingVS = 0;

  // The essential flag of the first member at that variable index; false when none.
  bool IsEssential(std::int32_t varIndex) const;
  void SetEssential(std::int32_t varIndex, bool essential);
  // Appends the variable at that index, not essential; false, changing nothing, when the set is full
  // or the index is outside the variable list.
  bool AddMember(std::int32_t varIndex);
  // Marks the members of that Order removed, then compacts.
  void RemoveVar(std::int32_t order);
  // Resolves every member's index from its Order and rebuilds the role lists.
  void ResolveIndices();
  void RebuildLists();
  // Drops repeated and removed members and members that are no variable of this processor,
  // moves the rest up with their flags, then resolves indices and role lists.
  void Compact();
  void CalcKPI();
  void PrepareCurrent() {}
  // Copies another set of the same processor; raises zr::Error for a set of another processor.
  void Assign(const TVarSet &source);

  // The core variable-set parameter table: display texts in, writable rows out.
  void ParamsToEditor();
  void ParamsFromEditor();

  bool CanSetActMode(TComponentMode mode) override;
  void ActModeChanged(TComponentMode mode) override;
  void ReqModeChanged(TComponentMode mode) override;

  void SetParam(const std::string &key, const std::string &value) override;
  std::string GetParam(const std::string &key) override;
  std::string GetParamRaw(const std::string &key) override;
  double GetParamValue(const std::string &key) const;

  TProc *Proc() const;

private:
  Slots memberIndex_;
  Slots memberOrder_;
  std::array<bool, kMaxMembers + 1> essential_{};
  std::array<Slots, 5> roleLists_{};
  std::int32_t varn_ = 0;
  std::array<std::int32_t, 5> roleCounts_{};

  // The variable of this processor that holds the Order, with its index; nullptr and -1 when none.
  TVar *ResolveOrder(std::int32_t order, std::int32_t &index) const;
  // The member's variable, found by its index when that still holds its Order, else by its Order.
  TVar *MemberVar(std::int32_t position) const;
  void AppendToRoleList(std::int32_t varIndex);
  std::string ParamText(const std::string &key, bool raw) const;
};

} // namespace zr
