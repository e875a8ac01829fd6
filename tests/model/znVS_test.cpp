/*
 * Tests the variable-set component on a fixture processor: reading keys, member arrays and their
 * bounds, compaction, role lists, the KPI, essential flags, adding and removing members, mode
 * changes, assignment and the editor table. The helpers register variables and sets on processor
 * p, then fill member arrays by Order with index -1, so Compact or RebuildLists must resolve each
 * Order to a position in p->Vars. A shared journal records, in order, the requested-mode changes
 * of recording variables and the writes of a fake server. ExtraChecksGuard turns a switch on or
 * off, and several mode rules depend on it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/uDatabase.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "model/znVocabulary.h"
#include "support/FakeServer.h"

#include "AppFixture.h"

namespace zr::test {
namespace {

// Notes every requested-mode change of the variable into a shared journal.
class RecordingVar : public TVar {
public:
  // Keeps only a reference to the journal, so the journal must outlive the variable; here it is
  // the fixture's own journal.
  RecordingVar(TProc *owner, std::vector<std::string> &journal) : TVar(owner), journal_(journal) {}
  // Writes the entry before calling the base, so the journal order is the order in which the set
  // reaches its members. For example, mode 1 on variable "mv" records "mv.req1".
  void ReqModeChanged(TComponentMode mode) override {
    journal_.push_back(Name + ".req" + std::to_string(mode));
    TVar::ReqModeChanged(mode);
  }

private:
  std::vector<std::string> &journal_;
};

// Builds on ProcFixture, which supplies the processor p, the application app, the journal and the
// context used below.
class VarSetTest : public ProcFixture {
protected:
  // Registers the variable through the processor so it gets its Order; an empty name keeps the
  // default name.
  TVar &AddVar(std::uint8_t role, const std::string &name = "") {
    auto *v = static_cast<TVar *>(p->AddAndRegister(ctVar));
    v->Role = role;
    if (!name.empty()) v->SetName(name);
    return *v;
  }
  // A variable that notes its requested-mode changes, registered like any other.
  TVar &AddRecordingVar(std::uint8_t role, const std::string &name) {
    // Builds the subclass itself, because AddAndRegister picks the type from a component code,
    // then registers it with the application just as AddAndRegister would.
    p->Vars.push_back(std::make_unique<RecordingVar>(p, journal));
    TVar &v = *p->Vars.back();
    app->RegisterNew(&v);
    v.Role = role;
    v.SetName(name);
    return v;
  }
  TVarSet &AddSet() { return *static_cast<TVarSet *>(p->AddAndRegister(ctVarSet)); }
  // Members given by Order, with their essential flags.
  static void SetMembers(TVarSet &s, const std::vector<std::int32_t> &orders,
                         const std::vector<bool> &flags = {}) {
    // Positions are 1-based. Each index is set to -1 so that only Compact or RebuildLists fill it
    // in. Flags missing from a short list default to false.
    s.SetVarN(static_cast<std::int32_t>(orders.size()));
    for (std::size_t i = 0; i < orders.size(); ++i) {
      const auto pos = static_cast<std::int32_t>(i + 1);
      s.SetMemberOrder(pos, orders[i]);
      s.SetMemberIndex(pos, -1);
      s.SetMemberEssential(pos, i < flags.size() && flags[i]);
    }
  }
  // Reads back positions 1 to VarN only; slots beyond the count are not part of the result.
  static std::vector<std::int32_t> Orders(const TVarSet &s) {
    std::vector<std::int32_t> out;
    for (std::int32_t pos = 1; pos <= s.VarN(); ++pos)
      out.push_back(s.MemberOrder(pos));
    return out;
  }
  static std::vector<std::int32_t> Indices(const TVarSet &s) {
    std::vector<std::int32_t> out;
    for (std::int32_t pos = 1; pos <= s.VarN(); ++pos)
      out.push_back(s.MemberIndex(pos));
    return out;
  }
  static std::vector<bool> Flags(const TVarSet &s) {
    std::vector<bool> out;
    for (std::int32_t pos = 1; pos <= s.VarN(); ++pos)
      out.push_back(s.MemberEssential(pos));
    return out;
  }
  // Slot 0 of a role list is skipped: entries start at 1 and run for RoleCount(role) items.
  static std::vector<std::int32_t> RoleEntries(const TVarSet &s, std::uint8_t role) {
    const auto &list = s.RoleList(role);
    return std::vector<std::int32_t>(list.begin() + 1, list.begin() + 1 + s.RoleCount(role));
  }
};

// The varn key clamps to 0..100, so 250 gives 100 and -5 gives 0, and mvn 101 also gives 100.
// vsessential keeps the low byte, so 257 gives 1. An empty or unknown key reads as null.
TEST_F(VarSetTest, KeysInTheirThreeFormsWithCountsClamped) {
  TVarSet &s = AddSet();
  const KeyRow rows[] = {
      {"Name", "Колонна", "Колонна", "Колонна", 0},
      {"comment", "к", "к", "к", 0},
      {"ORDER", "7", "7", "7", 7},
      {"actmode", "0", "Активно", "0", 0},
      {"reqmode", "0", "Активно", "0", 0},
      {"reqmode", "Неактивно", "Неактивно", "1", 1},
      {"status", "3", "3", "3", 3},
      {"varn", "12", "12", "12", 12},
      {"varn", "250", "100", "100", 100},
      {"varn", "-5", "0", "0", 0},
      {"cvn", "7", "7", "7", 7},
      {"mvn", "101", "100", "100", 100},
      {"dvn", "-1", "0", "0", 0},
      {"povn", "2", "2", "2", 2},
      {"uvn", "100", "100", "100", 100},
      {"kpivs", "12.5", "12.5", "12.5", 12.5},
      {"vsessential", "1", "1", "1", 1},
      {"vsessential", "257", "1", "1", 1}, // low byte
      {"", "x", "null", "null", 0},
      {"kpi", "x", "null", "null", 0},
  };
  ExpectKeyRows(s, rows);
  // A request Inactive took the actual mode with it.
  EXPECT_EQ(s.ActMode, cmInactive);
  // The cvn and uvn rows wrote the role counts directly, with no members behind them.
  EXPECT_EQ(s.RoleCount(vrCV), 7);
  EXPECT_EQ(s.RoleCount(vrUV), 100);
}

// These bounds are array capacities, not the member count: position 100 is writable even though
// VarN is 0, while 0, 101 and -1 raise. Role 5 is past the last role list.
TEST_F(VarSetTest, PositionsAndRolesOutsideTheArraysRaise) {
  TVarSet &s = AddSet();
  EXPECT_THROW(s.MemberIndex(0), Error);
  EXPECT_THROW(s.MemberOrder(101), Error);
  EXPECT_THROW(s.SetMemberOrder(101, 3), Error);
  EXPECT_THROW(s.SetMemberEssential(-1, true), Error);
  EXPECT_THROW(s.RoleList(5), Error);
  EXPECT_THROW(s.SetRoleEntry(vrMV, 101, 0), Error);
  EXPECT_NO_THROW(s.SetMemberIndex(100, 3));
  EXPECT_EQ(s.MemberIndex(100), 3);
}

// Trace of the input c,a,c,-1,formula,999,b with flags T,F,F,T,T,T,T. The second c is dropped
// along with its false flag. -1, the formula's Order and 999 resolve to no variable and are also
// dropped. b keeps its true flag.
TEST_F(VarSetTest, CompactDropsRepeatedRemovedAndForeignMembersKeepingFlags) {
  // Variables in list order: a (Order 2) b (3) c (4); the formula holds an Order that is no variable.
  TVar &a = AddVar(vrMV, "a");
  TVar &b = AddVar(vrCV, "b");
  TVar &c = AddVar(vrDV, "c");
  const std::int32_t formula = p->AddAndRegister(ctEF)->Order;
  TVarSet &s = AddSet();
  SetMembers(s, {c.Order, a.Order, c.Order, -1, formula, 999, b.Order},
             {true, false, false, true, true, true, true});
  s.Compact();
  EXPECT_EQ(Orders(s), (std::vector<std::int32_t>{c.Order, a.Order, b.Order}));
  // Indices are positions in p->Vars, in the order the variables were added: a is 0, b is 1, c is
  // 2.
  EXPECT_EQ(Indices(s), (std::vector<std::int32_t>{2, 0, 1}));
  EXPECT_EQ(Flags(s), (std::vector<bool>{true, false, true}));
  // Each role list holds variable indices, not member positions: a sits at member position 2, but
  // its MV entry is 0.
  EXPECT_EQ(RoleEntries(s, vrMV), std::vector<std::int32_t>{0});
  EXPECT_EQ(RoleEntries(s, vrCV), std::vector<std::int32_t>{1});
  EXPECT_EQ(RoleEntries(s, vrDV), std::vector<std::int32_t>{2});
  // The vacated positions start clean.
  for (std::int32_t pos = 4; pos <= 7; ++pos) {
    EXPECT_EQ(s.MemberOrder(pos), -1);
    EXPECT_FALSE(s.MemberEssential(pos));
  }
  // A variable of another processor does not resolve here either.
  TProc *other = app->AddProcessor();
  const std::int32_t foreign = other->AddAndRegister(ctVar)->Order;
  SetMembers(s, {foreign, a.Order});
  s.Compact();
  EXPECT_EQ(Orders(s), std::vector<std::int32_t>{a.Order});
}

// Variable indices by creation order are pov 0, cv 1, mv1 2, dv 3, uv 4, mv2 5, odd 6. The
// unresolved 999 keeps index -1. odd resolves to 6 but has a role with no list, so it appears in
// no role list.
TEST_F(VarSetTest, RebuildListsSortsMembersByRoleAndLeavesTheUnresolvedOut) {
  TVar &pov = AddVar(vrPOV);
  TVar &cv = AddVar(vrCV);
  TVar &mv1 = AddVar(vrMV);
  TVar &dv = AddVar(vrDV);
  TVar &uv = AddVar(vrUV);
  TVar &mv2 = AddVar(vrMV);
  TVar &odd = AddVar(vrMV);
  odd.Role = 9; // no role list
  TVarSet &s = AddSet();
  SetMembers(s, {mv2.Order, uv.Order, 999, dv.Order, mv1.Order, cv.Order, pov.Order, odd.Order});
  s.RebuildLists();
  EXPECT_EQ(Indices(s), (std::vector<std::int32_t>{5, 4, -1, 3, 2, 1, 0, 6}));
  // Entries follow member order, not variable order, so mv2 (5) comes before mv1 (2).
  EXPECT_EQ(RoleEntries(s, vrMV), (std::vector<std::int32_t>{5, 2}));
  EXPECT_EQ(RoleEntries(s, vrCV), std::vector<std::int32_t>{1});
  EXPECT_EQ(RoleEntries(s, vrDV), std::vector<std::int32_t>{3});
  EXPECT_EQ(RoleEntries(s, vrPOV), std::vector<std::int32_t>{0});
  EXPECT_EQ(RoleEntries(s, vrUV), std::vector<std::int32_t>{4});
  EXPECT_EQ(s.VarN(), 8); // rebuilding drops nobody
}

// The KPI is the percentage of members whose variable is active. An unresolved member still counts
// in the total, so {0,-1} with 0 active gives 50. A repeated member counts each time, so {2,2}
// gives 100. An empty set gives 0, with no division.
TEST_F(VarSetTest, KpiIsTheShareOfActiveMembers) {
  for (int i = 0; i < 4; ++i)
    AddVar(vrCV);
  struct Case {
    std::vector<int> members; // variable indices; -1 an Order that resolves to nothing
    std::vector<int> active;
    double kpi;
  };
  const Case cases[] = {
      {{0, 1, 2, 3}, {0, 1, 3}, 75.0},
      {{0, 1, 2, 3}, {}, 0.0},
      {{}, {0, 1}, 0.0},
      {{0, -1}, {0}, 50.0},
      {{2, 2}, {2}, 100.0},
  };
  for (const Case &c : cases) {
    // The variables are shared by all cases, so every mode is reset before the case marks its
    // active ones.
    for (auto &v : p->Vars)
      v->ActMode = cmInactive;
    for (int i : c.active)
      p->Vars[static_cast<std::size_t>(i)]->ActMode = cmActive;
    TVarSet &s = AddSet();
    std::vector<std::int32_t> orders;
    for (int i : c.members)
      orders.push_back(i < 0 ? 999 : p->Vars[static_cast<std::size_t>(i)]->Order);
    SetMembers(s, orders);
    s.RebuildLists();
    // Set to -1 first, so that a CalcKPI result of 0 is seen to have been written.
    s.KPIVS = -1;
    s.CalcKPI();
    EXPECT_DOUBLE_EQ(s.KPIVS, c.kpi) << c.members.size() << " members, " << c.active.size() << " active";
  }
}

// Members at positions 1, 2 and 3 get indices 1, 0 and 1. The flag for index 1 goes to position 1
// only, the first member with that index, and position 3 stays false.
TEST_F(VarSetTest, EssentialFlagsFollowTheFirstMemberOfAnIndex) {
  AddVar(vrCV);
  AddVar(vrMV);
  TVarSet &s = AddSet();
  s.AddMember(1);
  s.AddMember(0);
  s.AddMember(1);
  EXPECT_FALSE(s.IsEssential(1));
  s.SetEssential(1, true);
  EXPECT_TRUE(s.IsEssential(1));
  EXPECT_TRUE(s.MemberEssential(1));
  EXPECT_FALSE(s.MemberEssential(3));
  // An index held by no member changes nothing and reads back false.
  s.SetEssential(7, true); // no such member
  EXPECT_FALSE(s.IsEssential(7));
  EXPECT_FALSE(s.IsEssential(0));
}

TEST_F(VarSetTest, AddMemberTakesTheOrderAndRefusesBadIndicesAndAFullSet) {
  TVar &a = AddVar(vrCV);
  TVar &b = AddVar(vrMV);
  TVarSet &s = AddSet();
  // Indices outside 0..p->Vars.size()-1 are refused. Here there are two variables, so -1 and 2 are
  // refused and the count stays 0.
  EXPECT_FALSE(s.AddMember(-1));
  EXPECT_FALSE(s.AddMember(2));
  EXPECT_EQ(s.VarN(), 0);
  EXPECT_TRUE(s.AddMember(1));
  EXPECT_EQ(s.VarN(), 1);
  EXPECT_EQ(s.MemberIndex(1), 1);
  EXPECT_EQ(s.MemberOrder(1), b.Order);
  for (int i = 2; i <= 100; ++i)
    ASSERT_TRUE(s.AddMember(0)) << i;
  EXPECT_EQ(s.VarN(), 100);
  EXPECT_EQ(s.MemberIndex(100), 0);
  // A full set refuses and keeps its last member as it was.
  s.SetMemberEssential(100, true);
  EXPECT_FALSE(s.AddMember(1));
  EXPECT_EQ(s.VarN(), 100);
  EXPECT_EQ(s.MemberOrder(100), a.Order);
  EXPECT_TRUE(s.MemberEssential(100));
}

TEST_F(VarSetTest, AddedMemberIsNotEssentialWhateverItsPositionHeldBefore) {
  TVar &a = AddVar(vrCV);
  TVar &b = AddVar(vrMV);
  TVarSet &s = AddSet();
  SetMembers(s, {a.Order, b.Order}, {true, true});
  // A count cut by its key leaves the flag of the dropped position behind.
  s.SetVarN(1);
  // The member goes into position VarN+1. Position 2 still held b with a true flag; AddMember
  // writes b again and clears the flag.
  ASSERT_TRUE(s.AddMember(1));
  EXPECT_EQ(Orders(s), (std::vector<std::int32_t>{a.Order, b.Order}));
  EXPECT_EQ(Flags(s), (std::vector<bool>{true, false}));
  EXPECT_FALSE(s.IsEssential(1));
}

TEST_F(VarSetTest, RemoveVarMarksItsMembersAndCompacts) {
  TVar &a = AddVar(vrCV);
  TVar &b = AddVar(vrMV);
  TVarSet &s = AddSet();
  // Removing a leaves b at positions 2 (true) and 4 (false). Compaction keeps the first
  // occurrence, so the single b is essential.
  SetMembers(s, {a.Order, b.Order, a.Order, b.Order}, {false, true, true, false});
  s.RemoveVar(a.Order);
  EXPECT_EQ(Orders(s), std::vector<std::int32_t>{b.Order});
  EXPECT_EQ(Flags(s), std::vector<bool>{true});
  // An Order that is no member only compacts.
  SetMembers(s, {b.Order, b.Order, a.Order});
  // Compaction still runs, so the repeated b is dropped and the order becomes b,a.
  s.RemoveVar(500);
  EXPECT_EQ(Orders(s), (std::vector<std::int32_t>{b.Order, a.Order}));
  TVarSet &empty = AddSet();
  empty.RemoveVar(a.Order);
  EXPECT_EQ(empty.VarN(), 0);
}

TEST_F(VarSetTest, RequestInactiveReachesMVsThenCVsButNotDVs) {
  // Each pass clears the journal and the variables, so names and Orders start fresh under the new
  // switch setting.
  for (const bool checks : {false, true}) {
    ExtraChecksGuard guard(checks);
    journal.clear();
    p->Vars.clear();
    TVar &cv = AddRecordingVar(vrCV, "cv");
    TVar &dv = AddRecordingVar(vrDV, "dv");
    TVar &mv = AddRecordingVar(vrMV, "mv");
    for (TVar *v : {&cv, &dv, &mv})
      v->SetModesActive();
    TVarSet &s = AddSet();
    SetMembers(s, {cv.Order, dv.Order, mv.Order});
    s.RebuildLists();
    // The set must be active first, so that the Inactive request is a real change.
    s.SetModesActive();
    s.SetReqMode(cmInactive);
    EXPECT_EQ(s.ActMode, cmInactive) << checks;
    EXPECT_EQ(journal, (std::vector<std::string>{"mv.req1", "cv.req1"})) << checks;
    EXPECT_EQ(dv.ReqMode, cmActive) << checks;
    // Only with the switch on does the variable's own request rule make it Inactive.
    EXPECT_EQ(mv.ActMode, checks ? cmInactive : cmActive);
  }
}

TEST_F(VarSetTest, ModeRuleFollowsTheSwitchAndTheProcessor) {
  TVarSet &s = AddSet();
  struct Case {
    bool checks;
    TComponentMode procMode, asked;
    bool allowed;
  };
  // With the switch on, an active processor allows any mode, including the out-of-range 7, and an
  // inactive processor allows only Inactive. With it off, Standby is refused under an active
  // processor and Active is allowed under an inactive one.
  const Case cases[] = {
      {false, cmActive, cmStandby, false},  {false, cmInactive, cmActive, true},
      {true, cmActive, cmStandby, true},    {true, cmActive, 7, true},
      {true, cmInactive, cmActive, false},  {true, cmInactive, cmStandby, false},
      {true, cmInactive, cmInactive, true},
  };
  for (const Case &c : cases) {
    ExtraChecksGuard guard(c.checks);
    // The same set is reused for every case; only the processor mode and the switch change.
    p->ActMode = c.procMode;
    EXPECT_EQ(s.CanSetActMode(c.asked), c.allowed)
        << c.checks << " " << int(c.procMode) << " " << int(c.asked);
  }
}

TEST_F(VarSetTest, SwitchingOffStopsMembersAndShedsTheProcessorOnce) {
  ExtraChecksGuard on(true);
  // The fake server writes into the same journal, so the test can count the processor's server
  // writes.
  p->AppendServer(MakeFakeServer(journal, "S0"));
  TVar &a = AddVar(vrMV);
  TVar &b = AddVar(vrCV);
  TVar &c = AddVar(vrDV);
  a.SetModesActive();
  b.SetModesActive();
  b.Status = 21; // a reason an Inactive variable keeps
  c.SetModesActive();
  c.Status = 3;
  TVarSet &first = AddSet();
  TVarSet &second = AddSet();
  SetMembers(first, {a.Order, b.Order});
  SetMembers(second, {c.Order});
  first.RebuildLists();
  second.RebuildLists();
  for (TVarSet *s : {&first, &second}) {
    s->SetModesActive();
    // Both sets are essential and fully active by KPI, so switching either off brings in the
    // processor.
    s->VSEssential = 1;
    s->KPIVS = 100;
  }
  app->SetModesActive();
  p->SetModesActive();
  // Status is set to 1 so that the later value 5 can be seen to have been written.
  p->Status = 1;

  // The member a, an MV, goes Inactive and loses its status, while b keeps its reason code 21. The
  // processor ends Inactive in both modes with status 5.
  first.SetActMode(cmInactive);
  EXPECT_EQ(a.ActMode, cmInactive);
  EXPECT_EQ(a.Status, 0);
  EXPECT_EQ(b.Status, 21);
  EXPECT_EQ(first.KPIVS, 0);
  EXPECT_EQ(p->ActMode, cmInactive);
  EXPECT_EQ(p->ReqMode, cmInactive);
  EXPECT_EQ(p->Status, 5);
  // The processor took the other essential set down without shedding itself again.
  EXPECT_EQ(second.ActMode, cmInactive);
  EXPECT_EQ(c.ActMode, cmInactive);
  EXPECT_EQ(journal, (std::vector<std::string>{"S0.Write(1)", "S0.Write(3)"}));
}

TEST_F(VarSetTest, ProcessorAlreadyShedOrOffOrSwitchOffIsLeftAlone) {
  struct Case {
    bool checks;
    TComponentMode procMode;
    std::uint8_t procStatus;
  };
  // The processor is left alone in three cases: it is already at status 5, it is already inactive,
  // or the switch is off. With the switch off, members also keep running and the KPI stays 50.
  for (const Case c : {Case{true, cmActive, 5}, {true, cmInactive, 0}, {false, cmActive, 1}}) {
    ExtraChecksGuard guard(c.checks);
    TVar &v = AddVar(vrMV);
    v.SetModesActive();
    TVarSet &s = AddSet();
    SetMembers(s, {v.Order});
    s.SetModesActive();
    s.VSEssential = 1;
    s.KPIVS = 50;
    // The requested and actual modes are set together, so no pending request changes the result.
    p->ActMode = p->ReqMode = c.procMode;
    p->Status = c.procStatus;
    s.SetActMode(cmInactive);
    EXPECT_EQ(p->ActMode, c.procMode);
    EXPECT_EQ(p->Status, c.procStatus);
    EXPECT_EQ(v.ActMode, c.checks ? cmInactive : cmActive);
    EXPECT_EQ(s.KPIVS, c.checks ? 0 : 50);
  }
}

TEST_F(VarSetTest, AssignCopiesASetOfTheSameProcessorOnly) {
  TVar &a = AddVar(vrCV);
  TVar &b = AddVar(vrMV);
  TVarSet &src = AddSet();
  SetMembers(src, {a.Order, b.Order}, {false, true});
  src.RebuildLists();
  src.SetName("Источник");
  src.Status = 2;
  src.KPIVS = 50;
  src.VSEssential = 1;
  src.TimerWaitingVS = 4;

  TProc *other = app->AddProcessor();
  auto *foreign = static_cast<TVarSet *>(other->AddAndRegister(ctVarSet));
  try {
    // A set of another processor must be rejected with Error, without touching the target's name
    // or members.
    foreign->Assign(src);
    FAIL() << "no error";
  } catch (const Error &e) {
    EXPECT_STREQ(e.what(), "ќшибка при операции присвоени¤ набора переменных");
  }
  EXPECT_EQ(foreign->Name, "Набор переменных 1");
  EXPECT_EQ(foreign->VarN(), 0);

  TVarSet &copy = AddSet();
  copy.Assign(src);
  EXPECT_EQ(copy.Name, "Источник");
  // Assign copies the Order too, so afterwards both sets carry the same Order.
  EXPECT_EQ(copy.Order, src.Order);
  EXPECT_EQ(copy.Status, 2);
  EXPECT_EQ(Orders(copy), Orders(src));
  EXPECT_EQ(Indices(copy), Indices(src));
  EXPECT_EQ(Flags(copy), Flags(src));
  // The role lists come across as well, not only the member arrays: b (index 1) is the MV entry
  // and a (index 0) the CV entry.
  EXPECT_EQ(RoleEntries(copy, vrMV), std::vector<std::int32_t>{1});
  EXPECT_EQ(RoleEntries(copy, vrCV), std::vector<std::int32_t>{0});
  EXPECT_EQ(copy.KPIVS, 50);
  EXPECT_EQ(copy.VSEssential, 1);
  EXPECT_EQ(copy.TimerWaitingVS, 4);
}

TEST_F(VarSetTest, EditorPairUsesTheCoreTable) {
  // Loads the parameter layout from the settings directory into the context's shared table, which
  // both ParamsToEditor and ParamsFromEditor use.
  ctx().VarSetParamTable.LoadFromFile(std::string(ZR_SETTINGS_DIR) + "/p2vs.ini");
  TAttrEditor &table = ctx().VarSetParamTable;
  TVarSet &s = AddSet();
  s.SetName("Колонна");
  s.VSEssential = 1;
  s.ParamsToEditor();
  auto value = [&](const char *key) { return table.GetValue(table.IndexOf(key)); };
  EXPECT_EQ(value("Name"), "Колонна");
  EXPECT_EQ(value("VSEssential"), "1");
  // A new set is not active, so its actual mode reads as the Inactive text.
  EXPECT_EQ(value("ActMode"), "Неактивно");
  EXPECT_EQ(value("DBorder"), "null");

  // ParamsFromEditor reads back only the editable rows. The values typed into the read-only Name
  // and VarN rows are ignored, while Comment and VSEssential take effect.
  table.SetValue(table.IndexOf("Name"), "Другое");     // read-only
  table.SetValue(table.IndexOf("Comment"), "заметка"); // editable
  table.SetValue(table.IndexOf("VSEssential"), "0");   // editable
  table.SetValue(table.IndexOf("VarN"), "5");          // read-only
  s.ParamsFromEditor();
  EXPECT_EQ(s.Name, "Колонна");
  EXPECT_EQ(s.Comment, "заметка");
  EXPECT_EQ(s.VSEssential, 0);
  EXPECT_EQ(s.VarN(), 0);
}

} // namespace
} // namespace zr::test
