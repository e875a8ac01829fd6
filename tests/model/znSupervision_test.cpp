// The supervision pass, step by step, and one outcome followed through the mode reactions.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znEF.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znSupervision.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "servers/znLink.h"
#include "support/CycleFakes.h"

#include "AppFixture.h"

namespace zr::test {
namespace {

// One-letter modes keep the case tables narrow.
constexpr auto A = cmActive;
constexpr auto I = cmInactive;
constexpr auto S = cmStandby;

// Each test starts with the application and processor Active, processor status 1 and ExtraChecks
// on. Fresh rebuilds the whole fixture and empties seams, so references taken before it must not
// be used after it.
class SupervisionTest : public ProcFixture {
public:
  void SetUp() override {
    ProcFixture::SetUp();
    ctx().ExtraChecks = true;
    app->ActMode = app->ReqMode = A;
    p->ActMode = p->ReqMode = A;
    p->Status = 1;
  }
  void Fresh() {
    TearDown();
    SetUp();
    seams = CycleJournal{};
  }

  // Adds a variable to the processor with both modes set to mode, and status 1 if that mode is
  // Active, else 0.
  TVar &AddVar(TVarRole role, TComponentMode mode = A) {
    auto &v = static_cast<TVar &>(*p->AddAndRegister(ctVar));
    v.Role = role;
    v.ActMode = v.ReqMode = mode;
    v.Status = mode == A ? 1 : 0;
    return v;
  }
  // Set members and tune inputs and outputs are given by this index in the processor, while links
  // and formulas refer to a component's Order.
  std::int32_t Index(const TVar &v) const { return p->IndexOfComponent(&v); }
  TVarSet &AddSet(std::initializer_list<const TVar *> members, TComponentMode mode = A) {
    auto &s = static_cast<TVarSet &>(*p->AddAndRegister(ctVarSet));
    s.ActMode = s.ReqMode = mode;
    s.Status = mode == A ? 1 : 0;
    for (const TVar *v : members)
      s.AddMember(Index(*v));
    // The role lists are rebuilt after all members are added; a member added later needs another
    // RebuildLists, as the pass test does.
    s.RebuildLists();
    return s;
  }
  // A CV whose validity range is 0..10, with a few passes of patience.
  TVar &AddRangedVar(TVarRole role, double timelimit) {
    // The deviation band 0..1000 and a validate time and output error of 1000 keep the speed and
    // output checks quiet unless a test narrows them.
    TVar &v = AddVar(role);
    v.ValidLL = 0;
    v.ValidHL = 10;
    v.TimeLimit = v.TimeLimitLeft = timelimit;
    v.DeviationLow = 0;
    v.DeviationHi = 1000;
    v.ValidateTime = 1000;
    v.OutputError = 1000;
    return v;
  }

  // Records the calls of the recording tunes and formulas; Fresh empties it.
  CycleJournal seams;
};

// ---- Consecutive-pass counters ------------------------------------------------------------------

TEST_F(SupervisionTest, ASetWithoutAnMVRequestedActiveIsShedInTheFifthPass) {
  struct Case {
    const char *name;
    std::vector<bool> mvRequested; // per pass: the MV member requested Active
    bool noModel;
    TComponentMode proc;
    int shedInPass; // 0: never
  };
  // ShedSetsWithoutMV counts consecutive passes in which no MV member requests Active, and the
  // fifth sheds the set. In "one pass on restarts", passes 1-3 count, pass 4 resets the count, and
  // passes 5-9 are five more, so the set goes in pass 9. With NoModel or a Standby processor the
  // set is never shed.
  const Case cases[] = {
      {"all off", {false, false, false, false, false}, false, A, 5},
      {"one pass on restarts", {false, false, false, true, false, false, false, false, false}, false, A, 9},
      {"no model", {false, false, false, false, false, false}, true, A, 0},
      {"standby processor", {false, false, false, false, false, false}, false, S, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    TVar &mv = AddVar(vrMV);
    TVarSet &s = AddSet({&mv});
    p->NoModel = c.noModel;
    p->ActMode = p->ReqMode = c.proc;
    int shed = 0;
    // The loop stops at the first shed, so shed holds that pass's number.
    for (std::size_t pass = 0; pass < c.mvRequested.size() && shed == 0; ++pass) {
      mv.ReqMode = c.mvRequested[pass] ? A : I;
      ShedSetsWithoutMV(*p);
      if (s.ActMode == I) shed = static_cast<int>(pass) + 1;
    }
    EXPECT_EQ(shed, c.shedInPass);
    if (shed != 0) {
      EXPECT_EQ(s.ReqMode, I);
      // A shed set shows status 2, and its counter is back at 0.
      EXPECT_EQ(s.Status, 2);
      EXPECT_EQ(s.TimerWaitingVS, 0);
      ShedSetsWithoutMV(*p);
      EXPECT_EQ(s.Status, 0) << "an Inactive set's reason is cleared in the next pass";
    }
  }
}

TEST_F(SupervisionTest, ASetWithNoMVAtAllIsShedTooAndFollowsItsRequestedMode) {
  TVar &cv = AddVar(vrCV);
  TVarSet &s = AddSet({&cv});
  // A set with no MV member counts as well. During passes 1-4 the pass still brings it to its
  // requested Active mode with status 1.
  s.ActMode = I; // requested Active: it is switched on first
  s.Status = 0;
  for (int pass = 1; pass <= 4; ++pass) {
    ShedSetsWithoutMV(*p);
    EXPECT_EQ(s.ActMode, A);
    EXPECT_EQ(s.Status, 1);
  }
  ShedSetsWithoutMV(*p);
  EXPECT_EQ(s.ActMode, I);
  EXPECT_EQ(s.Status, 2);
}

TEST_F(SupervisionTest, AProcessorWithoutASetRequestedActiveIsShedInTheFifthPass) {
  // The processor counts in TimerWaitingActiveVS the passes with no set requesting Active. The
  // set's single Active request resets it, so four more passes reach 4 and the fifth sheds.
  TVarSet &s = AddSet({}, I);
  ShedProcWithoutSets(*p);
  s.ReqMode = A; // one pass with a set: the count starts again
  ShedProcWithoutSets(*p);
  s.ReqMode = I;
  for (int pass = 1; pass <= 4; ++pass)
    ShedProcWithoutSets(*p);
  EXPECT_EQ(p->ActMode, A);
  EXPECT_EQ(p->TimerWaitingActiveVS, 4);
  ShedProcWithoutSets(*p);
  EXPECT_EQ(p->ActMode, I);
  EXPECT_EQ(p->ReqMode, I);
  EXPECT_EQ(p->Status, 2);
  EXPECT_EQ(p->TimerWaitingActiveVS, 0);
}

// ---- Processor watchdog -------------------------------------------------------------------------

TEST_F(SupervisionTest, ProcessorWatchdogComparesAdvancesAndSheds) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  struct Case {
    TComponentMode mode;
    std::int32_t isalive, heisalive, alivetime;
    std::uint8_t status;
    std::int32_t isaliveAfter;
    std::uint8_t statusAfter;
    bool shed;
  };
  // Gap is isalive minus heisalive, taken across the wrap from 10000 to 1 (2 against 9998 is 4). A
  // gap of alivetime or more sheds, with status 4 and the counter not advanced. Otherwise a gap of
  // 0 or 1 turns waiting status 3 into 1, and a larger gap sets 3. An Active pass advances isalive
  // by one; in any other mode isalive only copies heisalive.
  const Case cases[] = {
      {A, 9999, 9999, 5, 3, 10000, 1, false}, // in step: a waiting status clears
      {A, 10000, 10000, 5, 1, 1, 1, false},   // the counter wraps to 1
      {A, 2, 9998, 5, 1, 3, 3, false},        // gap 4 across the wrap: waiting
      {A, 3, 9998, 5, 1, 3, 4, true},         // gap 5 = alivetime: shed, counter kept
      {A, 5, 4, 1, 1, 5, 4, true},            // alivetime 1: a gap of 1 sheds
      {A, 5, 4, 5, 3, 6, 1, false},           // gap 1 clears a waiting status
      {A, 5, 4, 5, 0, 6, 0, false},           // and leaves any other
      {A, 6, 4, 5, 1, 7, 3, false},           // gap 2: waiting
      {A, 1, 0, 0, 1, 1, 4, true},            // the default alivetime 0: any gap sheds
      {A, 5, kMin, 100, 1, 5, 4, true},       // an extreme echo is no healthy gap
      {S, 7, 3, 5, 1, 3, 1, false},           // not Active: copied, not advanced
      {I, 7, 3, 5, 0, 3, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.isalive) + "/" + std::to_string(c.heisalive) + "/" +
                 std::to_string(c.alivetime));
    Fresh();
    p->ActMode = p->ReqMode = c.mode;
    p->isalive = c.isalive;
    p->heisalive = c.heisalive;
    p->alivetime = c.alivetime;
    p->Status = c.status;
    ProcWatchdogStep(*p);
    EXPECT_EQ(p->isalive, c.isaliveAfter);
    EXPECT_EQ(p->Status, c.statusAfter);
    // Shed shows as both modes Inactive, and an Inactive row counts as such from the start.
    EXPECT_EQ(p->ActMode == I && p->ReqMode == I, c.shed || c.mode == I);
  }
}

// ---- Statuses and member modes ------------------------------------------------------------------

TEST_F(SupervisionTest, StatusesAreNormalisedBySetModeAndMemberState) {
  struct Case {
    const char *name;
    TComponentMode set, act, req;
    std::uint8_t status;
    TComponentMode actAfter;
    std::uint8_t statusAfter;
  };
  // In an Active set, a variable requested off goes Inactive with status 0 unless its status is an
  // off reason. One that is Inactive but requested Active gets 2. An Active one keeps a normal
  // status such as 27, and any other becomes 1. In an Inactive set, only Inactive members change,
  // from 1 to 0, with off reasons kept.
  const Case cases[] = {
      {"requested off", A, A, I, 1, I, 0},
      {"requested off keeps its reason", A, A, I, 21, I, 21},
      {"switching on", A, I, A, 0, I, 2},
      {"on, not normal", A, A, A, 38, A, 1},
      {"on, normal kept", A, A, A, 27, A, 27},
      {"off in an off set", I, I, I, 1, I, 0},
      {"off in an off set keeps its reason", I, I, I, 30, I, 30},
      {"on in an off set untouched", I, A, A, 38, A, 38},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    TVar &v = AddVar(vrCV);
    TVarSet &s = AddSet({&v}, c.set);
    // The set starts with the opposite of its expected status, so the final value shows the pass
    // set it.
    s.Status = c.set == A ? 0 : 1;
    v.ActMode = c.act;
    v.ReqMode = c.req;
    v.Status = c.status;
    NormaliseStatuses(*p);
    EXPECT_EQ(v.ActMode, c.actAfter);
    EXPECT_EQ(v.Status, c.statusAfter);
    EXPECT_EQ(s.Status, c.set == A ? 1 : 0);
  }
  Fresh();
  TVarSet &kept = AddSet({}, I);
  kept.Status = 3;
  std::vector<TEF *> efs;
  // An Inactive formula keeps off reason 12 but loses 10 to 0, while an Active or Standby one ends
  // at 10 from 11 or 0. The Inactive set's status 3, an off reason, is kept.
  for (auto [mode, status] : {std::pair{I, 12}, {I, 10}, {A, 11}, {S, 0}}) {
    TEF &f = static_cast<TEF &>(*p->AddAndRegister(ctEF));
    f.ActMode = f.ReqMode = mode;
    f.Status = static_cast<std::uint8_t>(status);
    efs.push_back(&f);
  }
  NormaliseStatuses(*p);
  EXPECT_EQ(kept.Status, 3);
  EXPECT_EQ(efs[0]->Status, 12);
  EXPECT_EQ(efs[1]->Status, 0);
  EXPECT_EQ(efs[2]->Status, 10);
  EXPECT_EQ(efs[3]->Status, 10);
}

// ---- MV watchdogs -------------------------------------------------------------------------------

TEST_F(SupervisionTest, MVWatchdogStatesAndActions) {
  struct Case {
    const char *text;
    std::uint8_t action;
    TComponentMode act, req;
    std::uint8_t status;
    TComponentMode actAfter, reqAfter;
    std::uint8_t statusAfter;
    bool procShed;
  };
  // The link text is read as an integer state, and "-", "10.0" and 99999999999 all act as state 0.
  // State 0 gives 21, and the action adds to it: 1 takes the MV off, 2 sheds the processor with
  // status 6, and 0 and 3 change no mode. States 1, 2 and 3 give 22, 23 and 24, with state 1
  // keeping ReqMode Active. State 10 turns a switching-on MV Active with 27; 7 and -5 give 25 and
  // take the MV off.
  const Case cases[] = {
      {"0", 0, A, A, 1, A, A, 21, false},
      {"-", 1, A, A, 1, I, I, 21, false},   // no integer: state 0
      {"10.0", 2, A, A, 1, A, A, 21, true}, // sheds the processor
      {"0", 3, A, A, 1, A, A, 21, false},   // the set is not shed
      {"1", 0, A, A, 1, I, A, 22, false},
      {"2", 0, A, A, 1, I, I, 23, false},
      {"3", 0, A, A, 1, I, I, 24, false},
      {"10", 0, I, A, 2, A, A, 27, false}, // switching on: remote control
      {"11", 0, I, A, 1, I, A, 1, false},  // not switching on: nothing
      {"7", 0, A, A, 1, I, I, 25, false},
      {"-5", 0, A, A, 1, I, I, 25, false},
      {"99999999999", 0, A, A, 1, A, A, 21, false},
      {"10", 0, A, I, 22, I, I, 0, false}, // requested off: off, whatever the link says
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.text) + " action " + std::to_string(c.action));
    Fresh();
    TVar &v = AddVar(vrMV);
    v.ActMode = c.act;
    v.ReqMode = c.req;
    v.Status = c.status;
    // The watchdog finds its MV through ValueLink's ComponentOrder, which holds the variable's
    // Order.
    auto link = std::make_unique<TWDLink>(p);
    link->ValueLink->ComponentOrder = v.Order;
    link->ValueLink->Value = c.text;
    link->Action = c.action;
    p->WDLinks.push_back(std::move(link));
    CheckMVWatchdogs(*p);
    EXPECT_EQ(v.ActMode, c.actAfter);
    EXPECT_EQ(v.ReqMode, c.reqAfter);
    EXPECT_EQ(v.Status, c.statusAfter);
    EXPECT_EQ(p->ActMode == I, c.procShed);
    // Processor status 6 appears only when action 2 shed the processor; otherwise the fixture's 1
    // stays.
    EXPECT_EQ(p->Status, c.procShed ? 6 : 1);
  }
}

TEST_F(SupervisionTest, ABrokenWatchdogLinkDoesNotCostTheOthers) {
  TVar &v = AddVar(vrMV);
  // The link to the absent order 12345 comes first, so the second link is handled only if the
  // first one's failure is contained. State 2 then gives 23.
  for (std::int32_t order : {12345, v.Order}) {
    auto link = std::make_unique<TWDLink>(p);
    link->ValueLink->ComponentOrder = order;
    link->ValueLink->Value = "2";
    p->WDLinks.push_back(std::move(link));
  }
  EXPECT_NO_THROW(CheckMVWatchdogs(*p));
  EXPECT_EQ(v.Status, 23);
}

// ---- Validity and speed -------------------------------------------------------------------------

TEST_F(SupervisionTest, CVsOutOfRangeWaitTheirTimeThenAreShed) {
  TVar &cv = AddRangedVar(vrCV, 3);
  TVarSet &s = AddSet({&cv});
  std::vector<std::uint8_t> statuses;
  std::vector<double> left;
  // With TimeLimit 3, the values 11 and 12 count the wait down to 2 and 1. The value 5 is inside
  // and restores 3, though status stays 38. Then -1 counts 2, 1, 0, and the fourth pass outside
  // reaches -1 and sheds with 39. Being below ValidLL sets AlarmL only.
  for (double value : {11.0, 12.0, 5.0, -1.0, -1.0, -1.0, -1.0, -1.0}) {
    cv.ProcValue = value;
    CheckCVValidity(s);
    statuses.push_back(cv.Status);
    left.push_back(cv.TimeLimitLeft);
  }
  EXPECT_EQ(statuses, (std::vector<std::uint8_t>{38, 38, 38, 38, 38, 38, 39, 39}));
  EXPECT_EQ(left, (std::vector<double>{2, 1, 3, 2, 1, 0, -1, -1})) << "inside the range restores the wait";
  EXPECT_EQ(cv.ActMode, I);
  EXPECT_EQ(cv.ReqMode, I);
  EXPECT_TRUE(cv.AlarmL);
  EXPECT_FALSE(cv.AlarmH);
}

TEST_F(SupervisionTest, SpeedChecksCountConsecutivePasses) {
  struct Case {
    const char *name;
    TVarRole role;
    double step; // change of the value per pass
    std::uint8_t status;
    TComponentMode modeAfter;
  };
  const Case cases[] = {
      {"CV frozen", vrCV, 0, 31, I}, {"CV too fast", vrCV, 5, 32, I}, {"CV normal", vrCV, 0.5, 1, A},
      {"MV frozen", vrMV, 0, 31, A}, {"MV too fast", vrMV, 5, 32, A},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    // The range is widened and CalcValue follows ProcValue, so only the speed check can act. A
    // step below DeviationLow 0.1 is frozen and one above DeviationHi 1 too fast. With
    // ValidateTime 2 the status changes in the third pass; a CV is switched off, an MV only gets
    // the status, and ReqMode stays Active.
    TVar &v = AddRangedVar(c.role, 100);
    v.ValidHL = 1000;
    v.DeviationLow = 0.1;
    v.DeviationHi = 1;
    v.ValidateTime = 2;
    TVarSet &s = AddSet({&v});
    std::vector<std::uint8_t> statuses;
    for (int pass = 0; pass < 3; ++pass) {
      v.ProcValue += c.step;
      v.CalcValue = v.ProcValue;
      if (c.role == vrCV)
        CheckCVValidity(s);
      else
        CheckMVs(*p, s);
      statuses.push_back(v.Status);
      // OldValue is taken up in every pass, so each step is measured against the previous pass.
      EXPECT_EQ(v.OldValue, v.ProcValue);
    }
    EXPECT_EQ(statuses, (std::vector<std::uint8_t>{1, 1, c.status})) << "in the pass after validatetime";
    EXPECT_EQ(v.ActMode, c.modeAfter);
    EXPECT_EQ(v.ReqMode, A);
  }
}

TEST_F(SupervisionTest, DVsAreCheckedForRangeOnlyAndOnlyTheSetsOwn) {
  // The stranger is out of range with TimeLimit 0 yet left untouched, because CheckDVValidity
  // looks only at the set's own members.
  TVar &stranger = AddRangedVar(vrCV, 0); // first in the processor, in no set
  TVar &dv = AddRangedVar(vrDV, 1);
  TVarSet &s = AddSet({&dv});
  stranger.ProcValue = dv.ProcValue = 50;
  dv.OldValue = 7;
  // The DV with TimeLimit 1 waits one pass with 38 and is shed with 39 in the second. Its OldValue
  // stays 7, so no speed tracking is done for DVs.
  CheckDVValidity(s);
  EXPECT_EQ(dv.Status, 38);
  EXPECT_EQ(dv.ActMode, A);
  CheckDVValidity(s);
  EXPECT_EQ(dv.Status, 39);
  EXPECT_EQ(dv.ActMode, I);
  EXPECT_EQ(dv.OldValue, 7);
  EXPECT_EQ(stranger.Status, 1);
  EXPECT_EQ(stranger.ActMode, A);
}

TEST_F(SupervisionTest, MVOutputErrorActsOnTheMVTheSetOrTheProcessor) {
  struct Case {
    std::uint8_t action;
    double error;
    std::uint8_t status;
    TComponentMode mv, set, proc;
  };
  // An error is ProcValue minus CalcValue above OutputError 2 and gives status 34. The action then
  // takes off nothing (0), the MV (1), the set too (2) or the processor as well (3).
  const Case cases[] = {
      {0, 3, 34, A, A, A}, {1, 3, 34, I, A, A},
      {2, 3, 0, I, I, A},                      // the set going off clears its members' statuses
      {3, 3, 0, I, I, I},  {1, 2, 1, A, A, A}, // exactly the allowed error
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.action) + " " + std::to_string(c.error));
    Fresh();
    TVar &mv = AddRangedVar(vrMV, 100);
    mv.OutputError = 2;
    mv.OutputErrorAction = c.action;
    mv.ProcValue = 5;
    mv.CalcValue = 5 - c.error;
    TVarSet &s = AddSet({&mv});
    CheckMVs(*p, s);
    EXPECT_EQ(mv.Status, c.status);
    EXPECT_EQ(mv.ActMode, c.mv);
    EXPECT_EQ(s.ActMode, c.set);
    EXPECT_EQ(p->ActMode, c.proc);
  }
}

// ---- Checks on the tune -------------------------------------------------------------------------

class TuneCheckTest : public SupervisionTest {
public:
  using ProcFixture::p; // the table's tweaks reach it
  // MV1 -> CV1 a control element, MV2 -> CV2 a model-only element.
  void Build() {
    // Element (1,1) gets 1 and element (2,2) gets 2 as Link's third argument. The case lambdas
    // reach p through the using declaration above.
    mv1 = &AddRangedVar(vrMV, 100);
    mv2 = &AddRangedVar(vrMV, 100);
    cv1 = &AddRangedVar(vrCV, 100);
    cv2 = &AddRangedVar(vrCV, 100);
    set = &AddSet({mv1, mv2, cv1, cv2});
    tune = &AddRecTune(*p, seams, "T");
    tune->AssociatedVS = set;
    tune->Inputs = {Index(*mv1), Index(*mv2)};
    tune->Outputs = {Index(*cv1), Index(*cv2)};
    tune->Link(1, 1, 1);
    tune->Link(2, 2, 2);
  }
  TVar *mv1 = nullptr, *mv2 = nullptr, *cv1 = nullptr, *cv2 = nullptr;
  TVarSet *set = nullptr;
  RecTune *tune = nullptr;
};

TEST_F(TuneCheckTest, MVsWithoutAnActiveCVAndCVsWithoutAControllingMV) {
  struct Case {
    const char *name;
    void (*tweak)(TuneCheckTest &);
    void (*check)(TProc &);
    std::uint8_t mv1, mv2, cv1, cv2;
    TComponentMode cv2Mode;
  };
  // CheckMVsHaveCV gives 30 to an MV that has no requested-Active CV through an element of nonzero
  // Kind; it does nothing for a Standby processor, NoModel or an Inactive set. CheckCVsHaveMV
  // gives 33 to a CV not reached from an Active-requested MV through element kind 1, switching CV2
  // off, unless NoModel is set. CheckMVs gives 42 to an MV whose CV is in fault and 30 to one
  // whose CV is off.
  const Case cases[] = {
      {"all requested", [](TuneCheckTest &) {}, CheckMVsHaveCV, 1, 1, 1, 1, A},
      {"CV1 requested off", [](TuneCheckTest &t) { t.cv1->ReqMode = I; }, CheckMVsHaveCV, 30, 1, 1, 1, A},
      {"element without a model",
       [](TuneCheckTest &t) {
         t.tune->Elements[{1, 1}].Kind = 0;
       },
       CheckMVsHaveCV, 30, 1, 1, 1, A},
      {"standby processor",
       [](TuneCheckTest &t) {
         t.cv1->ReqMode = I;
         t.p->ActMode = S;
       },
       CheckMVsHaveCV, 1, 1, 1, 1, A},
      {"no model",
       [](TuneCheckTest &t) {
         t.cv1->ReqMode = I;
         t.p->NoModel = true;
       },
       CheckMVsHaveCV, 1, 1, 1, 1, A},
      {"set off",
       [](TuneCheckTest &t) {
         t.cv1->ReqMode = I;
         t.set->ActMode = I;
       },
       CheckMVsHaveCV, 1, 1, 1, 1, A},
      {"model-only element controls nothing", [](TuneCheckTest &) {}, CheckCVsHaveMV, 1, 1, 1, 33, I},
      {"MV1 requested off", [](TuneCheckTest &t) { t.mv1->ReqMode = I; }, CheckCVsHaveMV, 1, 1, 33, 33, I},
      {"no model keeps CVs", [](TuneCheckTest &t) { t.p->NoModel = true; }, CheckCVsHaveMV, 1, 1, 1, 1, A},
      {"CV in fault", [](TuneCheckTest &t) { t.cv1->Status = 38; },
       [](TProc &p) { CheckMVs(p, *p.VarSets[0]); }, 42, 1, 38, 1, A},
      {"CV off", [](TuneCheckTest &t) { t.cv2->ActMode = I; }, [](TProc &p) { CheckMVs(p, *p.VarSets[0]); },
       1, 30, 1, 1, I},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Build();
    c.tweak(*this);
    c.check(*p);
    EXPECT_EQ(mv1->Status, c.mv1);
    EXPECT_EQ(mv2->Status, c.mv2);
    EXPECT_EQ(cv1->Status, c.cv1);
    EXPECT_EQ(cv2->Status, c.cv2);
    EXPECT_EQ(cv2->ActMode, c.cv2Mode);
  }
}

TEST_F(TuneCheckTest, ThePassSwitchesMembersByStatusAndRequest) {
  for (bool noModel : {false, true}) {
    SCOPED_TRACE(noModel);
    Fresh();
    Build();
    p->NoModel = noModel;
    cv1->ReqMode = I; // MV1 loses its only CV
    mv2->ActMode = I; // requested Active: left to its watchdog
    TVar &dv = AddRangedVar(vrDV, 100);
    dv.ActMode = I;
    set->AddMember(Index(dv));
    set->RebuildLists();
    // Matching heisalive to isalive makes the processor watchdog's gap 0, so the pass does not
    // shed the processor; later tests do the same before each pass.
    p->heisalive = p->isalive;
    SupervisionPass(*p);
    // Without NoModel, MV1 gets 30 and goes off with ReqMode kept. In the same pass the Inactive
    // DV requested Active is switched on with status 1, while MV2 only gets 2.
    EXPECT_EQ(mv1->Status, noModel ? 1 : 30);
    EXPECT_EQ(mv1->ActMode, noModel ? A : I) << "a shed status switches a member off";
    EXPECT_EQ(mv1->ReqMode, A);
    EXPECT_EQ(dv.ActMode, A);
    EXPECT_EQ(dv.Status, 1);
    EXPECT_EQ(mv2->ActMode, I);
    EXPECT_EQ(mv2->Status, 2);
  }
}

TEST_F(TuneCheckTest, AnMVWithoutAnActiveCVGoesOffAndATuneOfAnotherSetStillCounts) {
  Build();
  tune->AssociatedVS = nullptr; // the MV check looks at every tune
  cv2->ActMode = I;
  // MV2's only CV is Inactive, so MV2 gets 30 and goes off although the tune belongs to no set;
  // MV1, whose CV1 is Active, keeps 1.
  CheckMVs(*p, *set);
  EXPECT_EQ(mv2->Status, 30);
  EXPECT_EQ(mv2->ActMode, I);
  EXPECT_EQ(mv2->ReqMode, A);
  EXPECT_EQ(mv1->Status, 1);
}

// ---- Formulas and links -------------------------------------------------------------------------

TEST_F(SupervisionTest, FormulasCountActiveInputsAndWaitForTheLaboratory) {
  struct Case {
    const char *name;
    TComponentMode in1, in2;
    double lableft, labperiod;
    std::uint8_t status;
    TComponentMode mode;
    double lableftAfter;
  };
  // All inputs Active gives 10, some gives 11, and none gives 1 with the formula Inactive. A
  // LabLeft that has reached LabPeriod gives 12 and Inactive and stays as it is; otherwise LabLeft
  // goes from 0 to 1.
  const Case cases[] = {
      {"all inputs", A, A, 0, 10, 10, A, 1},
      {"some inputs", A, I, 0, 10, 11, A, 1},
      {"no input", I, I, 0, 10, 1, I, 1},
      {"laboratory late", A, A, 10, 10, 12, I, 10},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    TVar &a = AddVar(vrPOV, c.in1);
    TVar &b = AddVar(vrPOV, c.in2);
    TVar &out = AddVar(vrPOV);
    out.LabLeft = c.lableft;
    out.LabPeriod = c.labperiod;
    RecEF &broken = AddRecEF(*p, seams, "X"); // no output: dropped alone
    broken.InputOrders = {a.Order};
    RecEF &f = AddRecEF(*p, seams, "F");
    for (TEF *e : {static_cast<TEF *>(&broken), static_cast<TEF *>(&f)})
      e->ActMode = e->ReqMode = A;
    f.InputOrders = {a.Order, b.Order};
    f.OutOrder = out.Order;
    CheckFormulas(*p);
    EXPECT_EQ(f.Status, c.status);
    EXPECT_EQ(f.ActMode, c.mode);
    EXPECT_EQ(out.LabLeft, c.lableftAfter);
  }
}

TEST_F(SupervisionTest, ReadLinksInBadHealthMarkCVsMVsAndDVs) {
  struct Case {
    const char *name;
    TLinkDir dir;
    const char *attr;
    TVarRole role;
    std::uint8_t health, status, statusAfter;
  };
  // Only read links on the "ProcValue" attribute count, matched without case. Health 1 or 2 marks
  // a CV, MV or DV with 43 unless its status is already a fault, off reason or shed. A POV is left
  // alone.
  const Case cases[] = {
      {"bad quality", ldFromServer, "PROCVALUE", vrMV, 1, 1, 43},
      {"failed", ldFromServer, "ProcValue", vrCV, 2, 3, 43},
      {"healthy", ldFromServer, "ProcValue", vrCV, 0, 1, 1},
      {"fault kept", ldFromServer, "ProcValue", vrMV, 2, 31, 31},
      {"off reason kept", ldFromServer, "ProcValue", vrMV, 2, 21, 21},
      {"shed kept", ldFromServer, "ProcValue", vrCV, 2, 39, 39},
      {"a DV", ldFromServer, "ProcValue", vrDV, 2, 1, 43},
      {"a POV", ldFromServer, "ProcValue", vrPOV, 2, 1, 1},
      {"written", ldToServer, "ProcValue", vrMV, 2, 1, 1},
      {"another attribute", ldFromServer, "Value", vrMV, 2, 1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    TVar &v = AddVar(c.role);
    v.Status = c.status;
    // The link to the absent order 9999 comes first, so the marking has to get past it.
    p->AddLink(); // a link to nothing first
    p->Links.back()->LinkDir = ldFromServer;
    p->Links.back()->ComponentOrder = 9999;
    p->AddLink();
    TZantLink &l = *p->Links.back();
    l.LinkDir = c.dir;
    l.Attr = c.attr;
    l.ComponentOrder = v.Order;
    l.LinkHealth = c.health;
    MarkBadConnections(*p);
    EXPECT_EQ(v.Status, c.statusAfter);
  }
}

// ---- The pass -----------------------------------------------------------------------------------

TEST_F(SupervisionTest, NoModelSkipsTheMVWatchdogs) {
  for (bool noModel : {false, true}) {
    Fresh();
    TVar &mv = AddVar(vrMV);
    AddSet({&mv});
    auto link = std::make_unique<TWDLink>(p);
    link->ValueLink->ComponentOrder = mv.Order;
    // Watchdog state 7 takes the MV off, but with NoModel the pass does not read the watchdogs.
    link->ValueLink->Value = "7";
    p->WDLinks.push_back(std::move(link));
    p->NoModel = noModel;
    SupervisionPass(*p);
    EXPECT_EQ(mv.ActMode, noModel ? A : I);
  }
}

TEST_F(SupervisionTest, AShedEssentialMemberShedsItsSetAndTheProcessor) {
  TVar &mv = AddRangedVar(vrMV, 100);
  TVar &cv = AddRangedVar(vrCV, 1);
  TVarSet &s = AddSet({&mv, &cv});
  // The CV is essential, with TimeLimit 1 and 50 out of range. Pass 1 gives 38 and pass 2 sheds it
  // with 39. Its set then goes off with 3 and, with VSEssential 1, the processor with 5.
  s.SetEssential(Index(cv), true);
  s.VSEssential = 1;
  p->NoModel = true; // no tune in this processor
  cv.ProcValue = 50;
  for (int pass = 0; pass < 2; ++pass) {
    p->heisalive = p->isalive;
    SupervisionPass(*p);
  }
  EXPECT_EQ(cv.Status, 39);
  EXPECT_EQ(cv.ActMode, I);
  EXPECT_EQ(s.ActMode, I);
  EXPECT_EQ(s.Status, 3);
  EXPECT_EQ(p->ActMode, I);
  EXPECT_EQ(p->Status, 5);
  EXPECT_EQ(mv.ActMode, I) << "the set's members follow it";
}

TEST_F(SupervisionTest, GuardedErrorsAreDroppedAndUnguardedOnesReachTheCycle) {
  TVar &cv = AddRangedVar(vrCV, 100);
  TVarSet &s = AddSet({&cv});
  s.SetVarN(2);
  // Index -1 is passed over silently, unlike 57 below.
  s.SetMemberIndex(2, -1); // a member without a variable is skipped
  p->NoModel = true;
  p->heisalive = p->isalive;
  EXPECT_NO_THROW(SupervisionPass(*p));

  TVar &idle = AddVar(vrPOV, I);       // in no set
  // The missing output raises inside the pass, which drops that error and goes on.
  RecEF &f = AddRecEF(*p, seams, "F"); // no output variable
  f.InputOrders = {idle.Order};
  f.ActMode = f.ReqMode = A;
  p->heisalive = p->isalive;
  EXPECT_NO_THROW(SupervisionPass(*p));
  EXPECT_EQ(f.Status, 1) << "the inputs were counted before the output was missed";
  EXPECT_EQ(f.ActMode, I);

  // Index 57 names no variable. This error is not dropped, so SupervisionPass raises it and
  // Calculate catches it into exactly one log line.
  s.SetMemberIndex(2, 57);
  p->heisalive = p->isalive;
  EXPECT_THROW(SupervisionPass(*p), Error);
  p->heisalive = p->isalive;
  p->Calculate();
  ASSERT_EQ(Log.size(), 1u);
  EXPECT_EQ(Log[0], "Ошибка: нет переменной с индексом 57");
}

} // namespace
} // namespace zr::test
