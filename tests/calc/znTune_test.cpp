// The tune: binding, editing, rebuild, steps, ordering and pairing.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "calc/TuneFixture.h"
#include "model/znError.h"

namespace zr::test {
namespace {

class TuneModel : public TuneTest {
protected:
  // A tune with these inputs and outputs by hand, bound to a set of all of them.
  TTune &Manual(const std::vector<TVar *> &inputs, const std::vector<TVar *> &outputs) {
    TVarSet &set = Set({});
    TTune &t = NewTune();
    t.AssociatedVSOrder = set.Order;
    t.HVN = static_cast<std::int32_t>(inputs.size());
    t.VVN = static_cast<std::int32_t>(outputs.size());
    for (std::int32_t i = 1; i <= t.HVN; ++i) {
      t.HVID[i] = IndexOf(*inputs[static_cast<std::size_t>(i - 1)]);
      t.HVOrder[i] = inputs[static_cast<std::size_t>(i - 1)]->Order;
      t.CreateInputElements(i);
    }
    for (std::int32_t j = 1; j <= t.VVN; ++j) {
      t.VVID[j] = IndexOf(*outputs[static_cast<std::size_t>(j - 1)]);
      t.VVOrder[j] = outputs[static_cast<std::size_t>(j - 1)]->Order;
    }
    return t;
  }
  static std::vector<std::int32_t> List(const TuneLine<std::int32_t> &l, std::int32_t n) {
    std::vector<std::int32_t> out;
    for (std::int32_t k = 1; k <= n; ++k)
      out.push_back(l[k]);
    return out;
  }
};

TEST_F(TuneModel, BindsToASetAndRebindsKeepingTheMatrix) {
  TVar &mv1 = Var("mv1", vrMV), &mv2 = Var("mv2", vrMV), &dv = Var("dv", vrDV);
  TVar &cv1 = Var("cv1", vrCV), &cv2 = Var("cv2", vrCV), &calc = Var("calc", vrCV);
  calc.Io = ioCalc;
  Set({&cv1, &mv1, &calc, &dv, &mv2, &cv2});
  TVarSet &small = Set({&mv2, &cv2});
  TTune &t = NewTune();
  t.AssociateVarSet(5); // out of range: nothing
  EXPECT_EQ(t.HVN, 0);
  t.AssociateVarSet(0);
  EXPECT_EQ(t.AssociatedVSID, 0);
  EXPECT_EQ(t.HVN, 3);
  EXPECT_EQ(t.MVN, 2);
  EXPECT_EQ(t.DVN, 1);
  EXPECT_EQ(List(t.HVID, 3), (std::vector<std::int32_t>{IndexOf(mv1), IndexOf(mv2), IndexOf(dv)}));
  EXPECT_EQ(List(t.VVOrder, 2), (std::vector<std::int32_t>{cv1.Order, cv2.Order}));
  EXPECT_EQ(t.VVN, 2);
  for (std::int32_t i = 1; i <= 3; ++i) {
    ASSERT_TRUE(t.MVTF[i] && t.MVFilter[i]);
    EXPECT_EQ(t.MVTF[i]->ETFtyp, etfTransfer);
  }
  Link(t, 3, 2, etfStatic);
  t.AssociateVarSet(1);
  EXPECT_EQ(t.AssociatedVS, &small);
  EXPECT_EQ(t.HVN, 1);
  EXPECT_FALSE(t.MVTF[2] || t.MVFilter[3]);
  EXPECT_TRUE(t.TF(3, 2) != nullptr);
  EXPECT_EQ(t.Ctrl(3, 2), 1);
}

TEST_F(TuneModel, DeletingARowOrAColumnMovesTheRest) {
  TVar &a = Var("a", vrMV), &b = Var("b", vrMV), &c = Var("c", vrDV), &d = Var("d", vrMV);
  TVar &x = Var("x", vrCV), &y = Var("y", vrCV), &z = Var("z", vrCV);
  TTune &t = Manual({&a, &b, &c, &d}, {&x, &y, &z});
  t.MVN = 3;
  t.MVI[1] = 1;
  t.MVI[2] = 2;
  t.MVI[3] = 4;
  t.DVN = 1;
  t.DVI[1] = 3;
  for (std::int32_t i = 1; i <= 4; ++i) {
    t.T[i] = i;
    Link(t, i, 2, etfStatic).k = i;
    t.Kmodel(i, 3) = 10 * i;
  }
  TETF *movedUp = t.TF(3, 2).get();
  t.DeleteInput(2);
  EXPECT_EQ(t.HVN, 3);
  EXPECT_EQ(List(t.HVID, 3), (std::vector<std::int32_t>{IndexOf(a), IndexOf(c), IndexOf(d)}));
  EXPECT_EQ(t.T[2], 3);
  EXPECT_EQ(t.T[4], 0);
  EXPECT_EQ(t.TF(2, 2).get(), movedUp);
  EXPECT_EQ(t.Kmodel(3, 3), 40);
  EXPECT_TRUE(t.TF(4, 2) == nullptr && t.Ctrl(4, 2) == 0 && !t.MVTF[4]);
  EXPECT_EQ(List(t.MVI, t.MVN), (std::vector<std::int32_t>{1, 3}));
  EXPECT_EQ(List(t.DVI, t.DVN), (std::vector<std::int32_t>{2}));
  EXPECT_EQ(t.MVI[3], -1);

  t.K0[2] = 5;
  t.KK[3] = 7;
  t.CVN = 3;
  for (std::int32_t j = 1; j <= 3; ++j)
    t.CVI[j] = j;
  t.DeleteOutput(1);
  EXPECT_EQ(t.VVN, 2);
  EXPECT_EQ(List(t.VVOrder, 2), (std::vector<std::int32_t>{y.Order, z.Order}));
  EXPECT_EQ(t.K0[1], 5);
  EXPECT_EQ(t.KK[2], 7);
  EXPECT_EQ(t.TF(2, 1).get(), movedUp);
  EXPECT_EQ(t.Kmodel(3, 2), 40);
  EXPECT_EQ(List(t.CVI, t.CVN), (std::vector<std::int32_t>{1, 2}));
  t.DeleteOutput(0); // out of range: nothing
  t.DeleteInput(4);
  EXPECT_EQ(t.VVN, 2);
  EXPECT_EQ(t.HVN, 3);
}

TEST_F(TuneModel, DeletedVariableLeavesRowsColumnsAndLoops) {
  TVar &mv1 = Var("mv1", vrMV), &mv2 = Var("mv2", vrMV), &cv1 = Var("cv1", vrCV), &cv2 = Var("cv2", vrCV);
  TTune &t = Manual({&mv1, &mv2}, {&cv1, &cv2});
  Link(t, 1, 1, etfTransfer, 1, "1", "1 0");
  Link(t, 2, 2, etfTransfer, 1, "1", "1 0");
  Link(t, 2, 1, etfStatic);
  RebuildFresh(t);
  ASSERT_EQ(t.LoopN, 2);
  Proc().DeleteVar(IndexOf(mv1));
  EXPECT_EQ(t.HVN, 1);
  EXPECT_EQ(t.HVID[1], IndexOf(mv2));
  EXPECT_EQ(t.VVID[1], IndexOf(cv1));
  EXPECT_EQ(t.LoopN, 1);
  EXPECT_EQ(t.Loops[1].MVIndex, IndexOf(mv2));
  EXPECT_EQ(t.Loops[1].CVIndex, IndexOf(cv2));
  EXPECT_EQ(t.TF(1, 1)->inputID, IndexOf(mv2));
  EXPECT_EQ(t.TF(1, 2)->outputID, IndexOf(cv2));
  Proc().DeleteVar(IndexOf(cv2));
  EXPECT_EQ(t.VVN, 1);
  EXPECT_EQ(t.LoopN, 0);
  EXPECT_NO_THROW(t.Rebuild());
}

TEST_F(TuneModel, DeletedSetUnbindsItsTunesAndShiftsTheOthers) {
  TVar &mv = Var("mv", vrMV), &cv = Var("cv", vrCV);
  Set({&mv, &cv});
  Set({&mv, &cv});
  Set({&mv, &cv});
  TTune &onFirst = NewTune(), &onThird = NewTune();
  onFirst.AssociateVarSet(0);
  onThird.AssociateVarSet(2);
  Link(onFirst, 1, 1, etfStatic);
  Proc().DeleteVarSet(1);
  EXPECT_EQ(onFirst.AssociatedVSID, 0);
  EXPECT_EQ(onThird.AssociatedVSID, 1);
  EXPECT_EQ(onThird.AssociatedVS, Proc().VarSets[1].get());
  Proc().DeleteVarSet(0);
  EXPECT_EQ(onFirst.AssociatedVSID, -1);
  EXPECT_EQ(onFirst.AssociatedVSOrder, -1);
  EXPECT_EQ(onFirst.AssociatedVS, nullptr);
  EXPECT_EQ(onThird.AssociatedVSID, 0);
  // A tune with rows and no set cannot be rebuilt until it is bound again.
  EXPECT_THROW(onFirst.Rebuild(), Error);
  onFirst.AssociateVarSet(0);
  EXPECT_NO_THROW(onFirst.Rebuild());
}

TEST_F(TuneModel, CorrectionFiltersAndSettlingTimes) {
  TVar &a = Var("a", vrMV), &b = Var("b", vrMV), &c = Var("c", vrMV), &x = Var("x", vrCV),
       &y = Var("y", vrCV);
  TTune &t = Manual({&a, &b, &c}, {&x, &y});
  Link(t, 1, 1, etfTransfer, 1, "1", "10 1");
  Link(t, 2, 2, etfTransfer, 1, "1", "10 1");
  Link(t, 3, 1, etfStatic); // no transfer function: the unit filter
  t.KK[1] = 1;
  t.KK[2] = -1;
  RebuildFresh(t);
  EXPECT_DOUBLE_EQ(t.SettleTime[1], 42);
  EXPECT_DOUBLE_EQ(t.SettleTime[2], 3 * 9.05);
  EXPECT_EQ(t.MVFilter[1]->num, "10 1");
  EXPECT_EQ(t.MVFilter[1]->denum, "14 1");
  EXPECT_EQ(t.MVFilter[2]->denum, "9.05 1");
  EXPECT_EQ(t.MVFilter[3]->num, "0 1");
  EXPECT_EQ(t.MVFilter[3]->denum, "0 1");
  t.KK[1] = 0;
  t.UpdateDynamics();
  EXPECT_EQ(t.MVFilter[1]->denum, "0 1");
  EXPECT_EQ(t.SettleTime[1], 0);
}

// The filter passes its first input on unchanged (from a load or from the start), so a speed
// coefficient changes how fast the MV follows its target, never where it jumps.
TEST_F(TuneModel, ASpeedCoefficientShapesTheMoveAndNeverMakesTheMVJump) {
  TVar &mv = Var("mv", vrMV, 45), &cv = Var("cv", vrCV, 72);
  TTune &t = Manual({&mv}, {&cv});
  Link(t, 1, 1, etfTransfer, 1, "1", "10 1");
  t.KK[1] = 1;
  t.CorrectorOn = true;
  RebuildFresh(t); // as a load: the filter's history is zeros
  Proc().controlmode = cmMan;
  auto step = [&](double target) {
    mv.SSValue = target;
    t.StepMVs();
    return mv.CorrValue;
  };
  EXPECT_DOUBLE_EQ(step(45), 45) << "not 45 * 11 / 15";
  const double first = step(50);
  EXPECT_GT(first, 45);
  EXPECT_LT(first, 50);
  t.Rebuild(); // the same coefficients, as every single step's preparation: the lag goes on
  const double second = step(50);
  EXPECT_GT(second, first);
  EXPECT_LT(second, 50);
  t.KK[1] = 10; // new dynamics go on from where the filter stands
  t.UpdateDynamics();
  const double third = step(50);
  EXPECT_GT(third, second);
  EXPECT_LT(third, 50);
  for (int k = 0; k < 2000; ++k) // 40 of the new lag's time constants
    step(50);
  EXPECT_NEAR(mv.CorrValue, 50, 1e-9) << "a unit gain";
  Proc().ResetToStart(); // the filter forgets where it stood
  EXPECT_DOUBLE_EQ(step(45), 45);
}

TEST_F(TuneModel, RebuildClassifiesInputsAndFillsGains) {
  TVar &mv = Var("mv", vrMV), &model = Var("model", vrMV), &off = Var("off", vrMV);
  TVar &x = Var("x", vrCV), &p = Var("p", vrPOV);
  TTune &t = Manual({&mv, &model, &off}, {&x, &p});
  Link(t, 1, 1, etfStatic).k = 2;
  Link(t, 2, 1, etfStatic, 2).k = 3; // model only: a disturbance whose gain still counts
  Link(t, 3, 2, etfStatic).k = 4;
  off.ActMode = cmInactive;
  t.HVID[1] = -1; // resolved again from its Order
  RebuildFresh(t);
  EXPECT_EQ(t.HVID[1], IndexOf(mv));
  EXPECT_EQ(List(t.MVI, t.MVN), (std::vector<std::int32_t>{1, 3}));
  EXPECT_EQ(List(t.DVI, t.DVN), (std::vector<std::int32_t>{2}));
  EXPECT_EQ(List(t.CVI, t.CVN), (std::vector<std::int32_t>{1}));
  EXPECT_EQ(t.Kmodel(1, 1), 2);
  EXPECT_EQ(t.Kmodel(2, 1), 3);
  EXPECT_EQ(t.Kmodel(3, 2), 0); // Inactive input
  off.ActMode = cmActive;
  t.ComputeGains();
  EXPECT_EQ(t.Kmodel(3, 2), 4);
  EXPECT_EQ(t.MessageText, "");

  Link(t, 1, 2, etfTransfer, 1, "1", "0");
  t.Rebuild();
  EXPECT_EQ(t.MessageText.rfind("Ошибка", 0), 0u);
}

TEST_F(TuneModel, CountsAndPositionsOutsideTheirRangesRaise) {
  TVar &mv = Var("mv", vrMV), &cv = Var("cv", vrCV);
  TTune &t = Manual({&mv}, {&cv});
  Link(t, 1, 1, etfStatic);
  EXPECT_THROW(t.CreateElement(0, 1), Error);
  EXPECT_THROW(t.CreateElement(1, 101), Error);
  RebuildFresh(t);
  struct Row {
    std::int32_t *field;
    std::int32_t value;
    bool rebuild;
  } rows[] = {{&t.HVN, 101, true},
              {&t.VVN, -1, false},
              {&t.MVN, 101, true},
              {&t.MVI[1], 2, false},
              {&t.CVI[1], 0, false}};
  for (const Row &r : rows) {
    const std::int32_t kept = *r.field;
    *r.field = r.value;
    EXPECT_THROW(t.Step(), Error) << r.value;
    if (r.rebuild) {
      EXPECT_THROW(t.Rebuild(), Error) << r.value;
    }
    *r.field = kept;
  }
  EXPECT_NO_THROW(t.Step());
}

TEST_F(TuneModel, MVMovesAreLimited) {
  TVar &mv = Var("mv", vrMV), &cv = Var("cv", vrCV);
  TTune &t = Manual({&mv}, {&cv});
  Link(t, 1, 1, etfStatic);
  RebuildFresh(t);
  Proc().controlmode = cmMan;
  mv.MoveControl = true;
  mv.MaxMoveUp = 2;
  mv.MaxMoveDown = 3;
  mv.MinMove = 0.5;
  struct Row {
    double target, controlMax, controlMin, result;
  } rows[] = {{15, 1e5, -1e5, 12},
              {10.3, 1e5, -1e5, 10},
              {5, 1e5, -1e5, 7},
              {15, 11, -1e5, 11},
              {15, 11, 11.5, 11.5}};
  for (const Row &r : rows) {
    mv.OldCalcValue = 10;
    mv.SSValue = r.target;
    mv.ControlMax = r.controlMax;
    mv.ControlMin = r.controlMin;
    t.StepMVs();
    EXPECT_DOUBLE_EQ(mv.CalcValue, r.result) << r.target;
    EXPECT_DOUBLE_EQ(mv.CorrValue, r.result) << r.target;
    EXPECT_TRUE(mv.HoldTrajectory);
    EXPECT_EQ(mv.Trajectory[4], r.result);
  }
}

TEST_F(TuneModel, DisturbanceFirstMVSecondStepsThroughTheMVsOwnElements) {
  TVar &dv = Var("dv", vrDV), &mv = Var("mv", vrMV), &cv = Var("cv", vrCV);
  TTune &t = Manual({&dv, &mv}, {&cv});
  Link(t, 1, 1, etfStatic, 2);
  Link(t, 2, 1, etfStatic);
  RebuildFresh(t);
  ASSERT_EQ(List(t.MVI, t.MVN), std::vector<std::int32_t>{2});
  t.MVTF[2]->ETFtyp = etfStatic;
  t.MVTF[2]->k = 2;
  t.CorrectorOn = true;
  t.MVFilter[2]->ETFtyp = etfPass;
  mv.SSValue = 4;
  dv.SSValue = 100;
  t.StepMVs();
  EXPECT_EQ(mv.CalcValue, 8);
  EXPECT_EQ(dv.CalcValue, 0);
}

TEST_F(TuneModel, OutputOrder) {
  TVar &a = Var("a", vrCV), &b = Var("b", vrCV), &c = Var("c", vrCV), &mv = Var("mv", vrMV);
  // None: the outputs in their own order.
  TTune &plain = Manual({&mv}, {&a, &b, &c});
  Link(plain, 1, 1, etfStatic);
  plain.OrderOutputs();
  EXPECT_EQ(List(plain.OutputSequence, 3), (std::vector<std::int32_t>{IndexOf(a), IndexOf(b), IndexOf(c)}));
  // A chain: b (also input 1) drives a, so b comes first and a reads b's value of the same step.
  TTune &chain = Manual({&b, &mv}, {&a, &b});
  Link(chain, 1, 1, etfStatic).k = 2;
  Link(chain, 2, 2, etfStatic).k = 1;
  RebuildFresh(chain);
  EXPECT_EQ(List(chain.OutputSequence, 2), (std::vector<std::int32_t>{IndexOf(b), IndexOf(a)}));
  Proc().controlmode = cmMan;
  mv.SSValue = 5;
  chain.Step();
  EXPECT_DOUBLE_EQ(b.CorrValue, 5);
  EXPECT_DOUBLE_EQ(a.CorrValue, 10);
}

TEST_F(TuneModel, OutputOrderScoresSaturateInsteadOfOverflowing) {
  // Twelve outputs that are all inputs driving every output: the path counts grow as 12^14.
  std::vector<TVar *> vars;
  for (int n = 0; n < 12; ++n)
    vars.push_back(&Var("v" + std::to_string(n), vrCV));
  TTune &t = Manual(vars, vars);
  for (std::int32_t i = 1; i <= 12; ++i)
    for (std::int32_t j = 1; j <= 12; ++j)
      t.Ctrl(i, j) = i == 12 && j == 1 ? 0 : 1;
  t.OrderOutputs();
  std::vector<std::int32_t> order = List(t.OutputSequence, 12), sorted = order;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted.front(), IndexOf(*vars.front()));
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
}

TEST_F(TuneModel, PairingServesSingleCandidatesFirst) {
  TVar &mv1 = Var("mv1", vrMV), &mv2 = Var("mv2", vrMV), &cv1 = Var("cv1", vrCV), &cv2 = Var("cv2", vrCV);
  TTune &t = Manual({&mv1, &mv2}, {&cv1, &cv2});
  Link(t, 1, 1, etfTransfer, 1, "1", "1 0");
  Link(t, 1, 2, etfTransfer, 1, "1", "1 0");
  Link(t, 2, 2, etfTransfer, 1, "0", "1 0"); // gain 0
  RebuildFresh(t);
  ASSERT_EQ(t.LoopN, 2);
  EXPECT_EQ(t.Loops[1].MVIndex, IndexOf(mv2));
  EXPECT_EQ(t.Loops[1].CVIndex, IndexOf(cv2));
  EXPECT_EQ(t.Loops[1].kind, clPID);
  EXPECT_DOUBLE_EQ(t.Loops[1].Ki, 0.05);
  EXPECT_DOUBLE_EQ(t.Loops[1].Kp, 0.1);
  EXPECT_EQ(t.Loops[2].MVIndex, IndexOf(mv1));
  EXPECT_EQ(t.Loops[2].CVIndex, IndexOf(cv1));
  EXPECT_DOUBLE_EQ(t.Loops[2].Ki, 0.5);
  EXPECT_DOUBLE_EQ(t.Loops[2].q0, 0.5 + 1);
  EXPECT_TRUE(cv1.LabForce && cv2.LabForce);
}

TEST_F(TuneModel, IntegralRegulators) {
  TVar &mv = Var("mv", vrMV), &cv = Var("cv", vrCV);
  mv.LimitMin = 0;
  mv.LimitMax = 100;
  cv.LimitMin = cv.LimitMax = 5;
  cv.OptimizationDirect = kOptimizeSetpoint;
  TTune &t = Manual({&mv}, {&cv});
  Link(t, 1, 1, etfStatic);
  t.K0[1] = 0.2;
  RebuildFresh(t);
  EXPECT_EQ(t.LoopN, 0); // regulators are off
  t.IRegulatorOn = true;
  ASSERT_TRUE(SetSamplePeriod(2));
  t.Rebuild();
  ASSERT_EQ(t.LoopN, 1);
  EXPECT_EQ(t.Loops[1].kind, clIntegral);
  EXPECT_DOUBLE_EQ(t.Loops[1].Ki, 0.2 * 100 / 1 / 2);
}

TEST_F(TuneModel, NoMoreThanAHundredLoops) {
  // 101 setpoint outputs of one MV each ask for an integral regulator.
  TVar &mv = Var("mv", vrMV);
  std::vector<TVar *> outputs;
  for (int n = 0; n < 100; ++n) {
    TVar &cv = Var("cv" + std::to_string(n), vrCV);
    cv.OptimizationDirect = kOptimizeSetpoint;
    outputs.push_back(&cv);
  }
  TVar &extra = Var("extra", vrMV);
  TTune &t = Manual({&mv, &extra}, outputs);
  t.IRegulatorOn = true;
  for (std::int32_t j = 1; j <= 100; ++j) {
    Link(t, 1, j, etfStatic);
    t.K0[j] = 1;
  }
  Link(t, 2, 1, etfStatic);
  RebuildFresh(t);
  EXPECT_EQ(t.LoopN, 100);
  EXPECT_EQ(t.MessageText, "Ошибка: больше 100 контуров регулирования, лишние не созданы");
}

class TuneSteps : public TuneModel {
protected:
  void SetUp() override {
    TuneModel::SetUp();
    mv = &Var("mv", vrMV);
    dv = &Var("dv", vrDV);
    cv = &Var("cv", vrCV);
    t = &Manual({mv, dv}, {cv});
    Link(*t, 1, 1, etfStatic).k = 2;
    Link(*t, 2, 1, etfStatic, 2).k = 1;
    RebuildFresh(*t);
    mv->SSValue = 3;
    dv->CorrValue = dv->SSValue = 1;
  }
  TVar *mv = nullptr, *dv = nullptr, *cv = nullptr;
  TTune *t = nullptr;
};

TEST_F(TuneSteps, StepPredictsValuesTrajectoriesAndSteadyStates) {
  Proc().controlmode = cmMan;
  cv->SetInnovation(0.5);
  t->Step();
  EXPECT_DOUBLE_EQ(mv->CorrValue, 3);
  EXPECT_DOUBLE_EQ(cv->CalcValue, 7);
  EXPECT_DOUBLE_EQ(cv->CorrValue, 7.5);
  EXPECT_DOUBLE_EQ(cv->SSValue, 0 + 2 * 3 + 1 + 0.5);
  EXPECT_TRUE(cv->HoldTrajectory);
  for (double v : cv->Trajectory)
    EXPECT_DOUBLE_EQ(v, 7);

  Proc().PredictTrajectory = false;
  cv->HoldTrajectory = false;
  t->Step();
  EXPECT_FALSE(cv->HoldTrajectory);

  // Another control mode only orders the outputs.
  Proc().controlmode = 7;
  mv->SSValue = 50;
  t->Step();
  EXPECT_DOUBLE_EQ(mv->CorrValue, 3);
}

TEST_F(TuneSteps, InactiveOutputIsNeitherPredictedNorRangeTested) {
  Proc().controlmode = cmAut;
  cv->ActMode = cmInactive;
  cv->SSValue = 1e9;
  t->Step();
  EXPECT_EQ(cv->CalcValue, 0);
  EXPECT_FALSE(t->RebuildNeeded);
  cv->ActMode = cmActive;
  cv->ControlMax = 5;
  t->Step();
  EXPECT_TRUE(t->RebuildNeeded);
}

TEST_F(TuneSteps, AutomaticModeStepsLoopsAndHoldsTheirCVsAtTheSetpoint) {
  TTune &loop = Manual({mv}, {cv});
  Link(loop, 1, 1, etfTransfer, 1, "1", "1 0");
  RebuildFresh(loop);
  ASSERT_EQ(loop.LoopN, 1);
  Proc().controlmode = cmAut;
  cv->SV = 4;
  mv->SSValue = 0;
  loop.Step();
  EXPECT_DOUBLE_EQ(cv->SSValue, 4);
  EXPECT_NE(mv->CalcValue, 0); // the loop moved the MV
  Proc().controlmode = cmMan;
  loop.PredictSteadyState();
  EXPECT_EQ(cv->SSValue, cv->ValidHL); // the marker, held in the valid range
}

// An integrating model-only element at rest gives no steady-state marker, so AUT does not rebuild.
TEST_F(TuneSteps, IntegratingElementAtRestKeepsTheSteadyState) {
  TVar &level = Var("level", vrCV, 20);
  TTune &m = Manual({dv}, {&level});
  Link(m, 1, 1, etfTransfer, 2, "1", "1 0");
  RebuildFresh(m);
  ASSERT_EQ(m.LoopN, 0);
  Proc().controlmode = cmAut;
  dv->CorrValue = dv->SSValue = dv->InitValue;
  m.Step();
  EXPECT_EQ(level.SSValue, 20);
  EXPECT_FALSE(m.RebuildNeeded);
}

// A reset to the start shares the outputs out among the tunes. One the processor keeps (outside its
// current set) holds its initial value plus every tune's rest, whatever it held, and a run adds
// nothing to it, also once an Inactive input is Active again. A member of the current set is put back
// to its initial value and its elements start from zero state, so a run gives the response again,
// and an Inactive input gives nothing until it is Active. An integrating output has no rest: it keeps
// its value and its innovation is zeroed.
TEST_F(TuneModel, AResetRestsTheOutputsItKeepsAndStartsTheCurrentSetsOnesAnew) {
  TVar &mv = Var("mv", vrMV), &dv = Var("dv", vrDV), &off = Var("off", vrDV);
  TVar &x = Var("x", vrCV, 10), &level = Var("level", vrCV, 7);
  TTune &m = Manual({&mv, &dv, &off}, {&x, &level});
  Link(m, 1, 1, etfTransfer, 1, "1", "2 1", 1);
  Link(m, 2, 1, etfStatic, 2).k = 4;
  Link(m, 3, 1, etfStatic, 2).k = 100;
  Link(m, 1, 2, etfTransfer, 2, "1", "1 0");
  Link(m, 2, 2, etfStatic, 2).k = 4;
  TTune &second = Manual({&dv}, {&x});
  Link(second, 1, 1, etfStatic, 2).k = 2;
  RebuildFresh(m);
  RebuildFresh(second);
  Proc().controlmode = cmMan;
  Proc().initinnotozero = false;
  mv.CorrValue = mv.SSValue = 3;
  dv.CorrValue = dv.SSValue = 1;
  off.CorrValue = 1;
  off.ActMode = cmInactive;
  x.CalcValue = 50;
  x.SetInnovation(1);
  level.CalcValue = 9;
  level.SetInnovation(2);
  const auto run = [&](int steps) {
    for (int s = 0; s < steps; ++s) {
      m.Step();
      second.Step();
    }
  };

  Proc().vsid = -1;
  Proc().ResetToStart();
  const TETF &lag = *m.TF(1, 1);
  EXPECT_EQ(lag.Block.x1, 3);
  EXPECT_EQ(lag.Block.y1, 3);
  EXPECT_EQ(lag.Delay.Peek(0), 3);
  EXPECT_EQ(lag.yPrev, 3);
  EXPECT_EQ(m.TF(3, 1)->yPrev, 100);
  EXPECT_EQ(m.TF(1, 2)->Block.y1, 0) << "no rest: from zero";
  EXPECT_EQ(m.TF(2, 2)->yPrev, 4);
  EXPECT_EQ(x.CalcValue, 10 + 3 + 4 + 100 + 2) << "both tunes' shares";
  EXPECT_EQ(x.Innovation, 1);
  EXPECT_EQ(x.CorrValue, 120);
  EXPECT_EQ(x.SSValue, 120);
  EXPECT_EQ(x.PredictionRaw, 119);
  EXPECT_EQ(x.PredictionValue, 120);
  EXPECT_EQ(level.Innovation, 0) << "an integrating element zeroes it whatever the switch";
  EXPECT_EQ(level.CalcValue, 9);
  run(3);
  EXPECT_DOUBLE_EQ(x.CalcValue, 119) << "at rest: nothing is added again";
  Proc().ResetToStart();
  EXPECT_DOUBLE_EQ(x.CalcValue, 119) << "again";
  off.ActMode = cmActive;
  run(1);
  EXPECT_DOUBLE_EQ(x.CalcValue, 119) << "nor once the input is Active";

  // The current set's members start from their initial values: the response comes again.
  off.ActMode = cmInactive;
  const TVarSet &current = Set({&x, &level});
  Proc().vsid = Proc().IndexOfComponent(&current);
  Proc().initinnotozero = true;
  Proc().ResetToStart();
  EXPECT_EQ(x.CalcValue, 10);
  EXPECT_EQ(x.CorrValue, 10);
  EXPECT_EQ(x.SSValue, 10);
  EXPECT_EQ(lag.Block.y1, 0);
  EXPECT_EQ(lag.yPrev, 0);
  EXPECT_EQ(level.CalcValue, 7);
  run(1);
  EXPECT_DOUBLE_EQ(x.CalcValue, 10 + 0 + 4 + 2) << "the lag's delay holds its share back";
  run(60);
  EXPECT_NEAR(x.CalcValue, 19, 1e-9);
  off.ActMode = cmActive;
  run(1);
  EXPECT_NEAR(x.CalcValue, 119, 1e-9) << "the input made Active gives its response";
}

// A model element, an MV element, a correction filter or a loop that gives no number is told once
// per run of such steps, by its place, and leaves its variable as it was.
TEST_F(TuneSteps, AnOutputThatIsNoNumberIsToldOncePerRunAndWritesNothing) {
  std::vector<std::string> log;
  ctx().CalcPrn.SetCallback([&](const std::string &line) { log.push_back(line); });
  TTune &loop = Manual({mv}, {cv});
  loop.Name = "С контуром";
  Link(loop, 1, 1, etfTransfer, 1, "1", "1 0");
  RebuildFresh(loop);
  ASSERT_EQ(loop.LoopN, 1);
  cv->SV = 4;
  const double q0 = loop.Loops[1].q0;
  auto told = [](const TTune &tune, const std::string &what, const TVar &v) {
    return "Ошибка: " + what + " конфигурации " + tune.Name + " не является числом, " + v.Name +
           " сохраняет прежнее значение";
  };
  auto rebuilt = [](TETF &e, double k) {
    e.k = k;
    e.Prepare();
  };
  struct Row {
    TTune *tune;
    std::uint8_t mode;
    std::function<void(bool)> spoil;
    TVar *var;
    std::vector<std::string> lines;
  } rows[] = {
      {t,
       cmMan,
       [&](bool on) { rebuilt(*t->MVTF[1], on ? 1e308 : 1); },
       mv,
       {told(*t, "выход звена MV входа 1", *mv)}},
      {t,
       cmMan,
       [&](bool on) {
         t->CorrectorOn = true;
         rebuilt(*t->MVFilter[1], on ? 1e308 : 1);
       },
       mv,
       {told(*t, "выход фильтра коррекции входа 1", *mv)}},
      {t,
       cmMan,
       [&](bool on) { t->TF(1, 1)->k = on ? 1e308 : 2; },
       cv,
       {told(*t, "выход звена 1-1", *cv), told(*t, "установившийся выход звена 1-1", *cv)}},
      {&loop,
       cmAut,
       [&](bool on) { loop.Loops[1].q0 = on ? std::numeric_limits<double>::infinity() : q0; },
       mv,
       {told(loop, "выход контура регулирования mv - cv", *mv)}},
  };
  for (const Row &r : rows) {
    Proc().controlmode = r.mode;
    r.spoil(false);
    r.tune->Step();
    r.tune->Step();
    for (const bool begins : {true, false, true}) {
      const double calc = r.var->CalcValue, corr = r.var->CorrValue, steady = r.var->SSValue;
      log.clear();
      r.spoil(true);
      r.tune->Step();
      r.tune->Step();
      EXPECT_EQ(log, begins ? r.lines : std::vector<std::string>{}) << r.lines[0];
      EXPECT_EQ(r.var->CalcValue, calc) << r.lines[0];
      EXPECT_EQ(r.var->CorrValue, corr) << r.lines[0];
      EXPECT_EQ(r.var->SSValue, steady) << r.lines[0];
      // A number again ends the run; the next one is told anew.
      if (!begins) {
        r.spoil(false);
        r.tune->Step();
      }
    }
    r.spoil(false);
  }
}

// The solver asks for the steady state at many trial MVs before the tune steps, and 1e308 times a
// move is no number while no move is one: the fault is judged over the whole step, so it is told
// when it begins and again only after a step whose every steady state was a number.
TEST_F(TuneSteps, ASteadyStateThatIsNoNumberIsToldOncePerStepsOfFault) {
  std::vector<std::string> log;
  ctx().CalcPrn.SetCallback([&](const std::string &line) {
    if (line.find("установившийся") != std::string::npos) log.push_back(line);
  });
  Proc().controlmode = cmMan;
  t->TF(1, 1)->k = 1e308;
  struct Row {
    std::vector<double> trials; // the MV's steady state at each of the solver's trials
    double stepped;             // and at the tune's own step
    std::uint8_t mode;
    std::size_t told;
  } rows[] = {
      {{0, 3, 0, 3}, 0, cmMan, 1}, // begins at a trial
      {{3, 0}, 0, cmMan, 0},       // numbers in a step of fault do not clear it
      {{}, 3, cmMan, 0},
      {{}, 0, 7, 0}, // a step that asks for no steady state leaves the fault as it was
      {{0, 3}, 0, cmMan, 0},
      {{0, 0}, 0, cmMan, 0}, // numbers only: cleared
      {{0}, 3, cmMan, 1},    // a new fault
  };
  for (std::size_t n = 0; n < std::size(rows); ++n) {
    const Row &r = rows[n];
    log.clear();
    for (const double ss : r.trials) {
      mv->SSValue = ss;
      t->PredictSteadyState();
    }
    mv->SSValue = r.stepped;
    Proc().controlmode = r.mode;
    t->Step();
    EXPECT_EQ(log.size(), r.told) << "step " << n + 1;
    EXPECT_TRUE(std::isfinite(cv->SSValue)) << "step " << n + 1;
  }
  EXPECT_EQ(log.at(0), "Ошибка: установившийся выход звена 1-1 конфигурации " + t->Name +
                           " не является числом, cv сохраняет прежнее значение");
}

TEST_F(TuneSteps, ViewsAndEdges) {
  EXPECT_EQ(t->InputCount(), 2);
  EXPECT_EQ(t->OutputVar(1), IndexOf(*cv));
  EXPECT_EQ(t->MVCount(), 1);
  EXPECT_EQ(t->CVCount(), 1);
  const TTune::TElementView e = t->Element(2, 1);
  EXPECT_TRUE(e.Present);
  EXPECT_EQ(e.Kind, etfStatic);
  EXPECT_EQ(e.Ctrl, 2);
  EXPECT_EQ(e.InputVar, IndexOf(*dv));
  EXPECT_FALSE(t->Element(1, 2).Present);
  const std::vector<TVarEdgeTerm> terms = t->DependencyTerms();
  ASSERT_EQ(terms.size(), 2u);
  EXPECT_EQ(terms[1].From, IndexOf(*dv));
  EXPECT_EQ(terms[1].To, IndexOf(*cv));
  EXPECT_EQ(terms[1].Kind, 2);
  EXPECT_EQ(terms[0].Value, 2);
}

TEST_F(TuneSteps, AssignCopiesTheModel) {
  TTune &copy = NewTune();
  copy.Assign(*t);
  EXPECT_EQ(copy.HVN, 2);
  ASSERT_TRUE(copy.TF(1, 1) != nullptr);
  EXPECT_NE(copy.TF(1, 1).get(), t->TF(1, 1).get());
  EXPECT_EQ(copy.TF(1, 1)->k, 2);
  EXPECT_EQ(copy.Ctrl(2, 1), 2);
  EXPECT_TRUE(copy.MVTF[2] != nullptr);
  EXPECT_EQ(copy.AssociatedVS, t->AssociatedVS);
}

} // namespace
} // namespace zr::test
