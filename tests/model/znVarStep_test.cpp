// The variable's per-step passes: averages, stand-in values, MV steps, prediction, laboratory
// calibration, simulated signals and the reset operations.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "VarFixture.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znVar.h"
#include "support/TestFolders.h"

namespace zr::test {
namespace {

// Fixture for the per-step tests: it adds only a builder for a variable that is ready to step, so
// every test starts from the same valid and limit ranges and changes just the fields it examines.
class VarStepTest : public VarTest {
protected:
  // An Active variable with valid -1000..1000 and limits -100..100; averagetime 1 unless given.
  std::unique_ptr<TVar> Active(std::uint8_t role, double averageTime = 1) {
    auto v = NewVar(role);
    SetNested(*v);
    // averagetime sets the filter factor 1 / averagetime, so the default of 1 makes each average
    // equal to its newest value and keeps the later numbers simple.
    v->SetParam("averagetime", std::to_string(averageTime));
    v->SetModesActive();
    return v;
  }
};

// ---- Averages and stand-in values ---------------------------------------------------------------

TEST_F(VarStepTest, FilterFactorIsOneOverAverageTime) {
  // With averagetime 10 the factor is 0.1, and every average starts from 0.
  auto v = Active(vrDV, 10);
  v->CalcValue = 10; // a DV stands in its calculated value for the measurement
  v->BeforeStep();
  EXPECT_DOUBLE_EQ(v->ProcValue, 10);
  // First pass: 0 + 0.1 × (10 − 0) = 1. The calculated and corrected averages follow the same
  // rule.
  EXPECT_DOUBLE_EQ(v->ProcAverage, 1);
  // OldProcAverage already holds 1 after this first pass, so it is expected to be set after the
  // new average is computed.
  EXPECT_DOUBLE_EQ(v->OldProcAverage, 1);
  EXPECT_DOUBLE_EQ(v->CalcAverage, 1);
  EXPECT_DOUBLE_EQ(v->CorrAverage, 1);
  EXPECT_DOUBLE_EQ(v->OldValue, 10);
  // Second pass: 1 + 0.1 × (10 − 1) = 1.9, so the average closes a tenth of the remaining gap on
  // each step.
  v->BeforeStep();
  EXPECT_DOUBLE_EQ(v->ProcAverage, 1.9);
}

TEST_F(VarStepTest, StandInValuesOnlyWithTheSwitchOff) {
  // The loop runs the same three variables once with the switch off and once with it on; the
  // expected values branch on extra.
  for (bool extra : {false, true}) {
    ExtraChecksGuard guard(extra);
    auto cv = Active(vrCV);
    cv->CorrValue = 8;
    cv->ProcValue = 3;
    cv->SV = 10;
    cv->BeforeStep();
    // With the switch off a CV's measurement is replaced by its corrected value 8; with it on, the
    // 3 that was written stays.
    EXPECT_DOUBLE_EQ(cv->ProcValue, extra ? 3 : 8) << extra;
    // EV is SV minus the measurement the step ended up with: 10 − 8 = 2 with the switch off and 10
    // − 3 = 7 with it on.
    EXPECT_DOUBLE_EQ(cv->EV, extra ? 7 : 2) << extra;

    auto dv = Active(vrDV);
    dv->CalcValue = 5;
    dv->ProcValue = 6;
    dv->Innovation = 2;
    dv->BeforeStep();
    EXPECT_DOUBLE_EQ(dv->ProcValue, extra ? 6 : 5) << extra;
    // Whatever the switch, a DV takes its corrected value from CalcValue, copies the measurement
    // into SSValue and has its innovation cleared.
    EXPECT_DOUBLE_EQ(dv->CorrValue, 5);
    EXPECT_DOUBLE_EQ(dv->SSValue, dv->ProcValue);
    EXPECT_DOUBLE_EQ(dv->Innovation, 0);

    auto mv = Active(vrMV);
    mv->LinkedRead = mv->LinkedWrite = true;
    mv->ProcValue = 4;
    mv->BeforeStep();
    // For an MV linked both ways, SSValue takes the measurement 4 only with the switch off and
    // stays 0 with it on.
    EXPECT_DOUBLE_EQ(mv->SSValue, extra ? 0 : 4) << extra;
  }
}

// Here the copy runs the other way: an online, read-linked DV pushes its measurement 6 into
// CalcValue and CorrValue.
TEST_F(VarStepTest, DVReadsItsMeasurementOnlineAndReadLinked) {
  ExtraChecksGuard on(true);
  Proc().opcmode = true;
  auto dv = Active(vrDV);
  dv->LinkedRead = true;
  dv->ProcValue = 6;
  dv->BeforeStep();
  EXPECT_DOUBLE_EQ(dv->CalcValue, 6);
  EXPECT_DOUBLE_EQ(dv->CorrValue, 6);
}

// A variable with io Lab averages its measurement only with the switch off: factor 1 gives 5. With
// the switch on the average stays at 0.
TEST_F(VarStepTest, LaboratoryAverageIsFrozenWithTheSwitchOn) {
  for (bool extra : {false, true}) {
    ExtraChecksGuard guard(extra);
    auto v = Active(vrUV);
    v->SetParam("io", "Lab");
    v->ProcValue = 5;
    v->BeforeStep();
    EXPECT_DOUBLE_EQ(v->ProcAverage, extra ? 0 : 5) << extra;
  }
}

// AfterStep of a write-linked CV or MV copies its corrected value into ProcValue only with the
// switch off. CorrValue itself stays at 7 in both cases.
TEST_F(VarStepTest, AfterStepWritesBackTheCorrectedValueOfAWriteLinkedCVAndMV) {
  for (bool extra : {false, true}) {
    ExtraChecksGuard guard(extra);
    for (std::uint8_t role : {vrCV, vrMV}) {
      auto v = Active(role);
      v->LinkedWrite = true;
      v->CorrValue = 7; // a CV writes back the value corrected in the step before
      v->CalcValue = 7;
      v->ProcValue = 1;
      v->AfterStep();
      EXPECT_DOUBLE_EQ(v->CorrValue, 7);
      EXPECT_DOUBLE_EQ(v->ProcValue, extra ? 1 : 7) << extra << int(role);
    }
  }
}

// A UV's corrected value, and its steady-state value, are CalcValue + Innovation = 5 + 1 = 6.
TEST_F(VarStepTest, UVCorrectsAndClampsIntoTheValidRange) {
  auto v = Active(vrUV);
  v->CalcValue = 5;
  v->Innovation = 1;
  v->AfterStep();
  EXPECT_DOUBLE_EQ(v->CorrValue, 6);
  EXPECT_DOUBLE_EQ(v->SSValue, 6);
  v->ProcValue = 5000;
  v->CalcValue = -5000;
  // BeforeStep clamps both the measurement and the calculated value into the valid range
  // -1000..1000 set by the fixture.
  v->BeforeStep();
  EXPECT_DOUBLE_EQ(v->ProcValue, 1000);
  EXPECT_DOUBLE_EQ(v->CalcValue, -1000);
}

// ---- Modes and re-synchronisation ---------------------------------------------------------------

TEST_F(VarStepTest, WithTheSwitchOffTheVariableTakesItsRequestEachStep) {
  // NewVar without Active leaves the variable Inactive. SetReqMode only records the request, and
  // the next BeforeStep carries it out.
  auto v = NewVar(vrPOV);
  v->SetReqMode(cmActive);
  EXPECT_EQ(v->ActMode, cmInactive);
  v->BeforeStep();
  EXPECT_EQ(v->ActMode, cmActive);
  EXPECT_EQ(v->Status, kVarStatusOk);
  v->SetReqMode(cmInactive);
  v->BeforeStep();
  EXPECT_EQ(v->ActMode, cmInactive);
  EXPECT_EQ(v->Status, kVarStatusOff);
  // Switching off sets Status to kVarStatusOff and ValueStatus to 3.
  EXPECT_EQ(v->ValueStatus, 3);
}

TEST_F(VarStepTest, InactiveCVAndMVAreResynchronisedFromTheirMeasurement) {
  ExtraChecksGuard on(true);
  struct Case {
    std::uint8_t role;
    bool linked;
    std::uint8_t io;
    bool synced;
  };
  // Only a read-linked MV with basic io and a read-linked CV with Input io are resynchronised. An
  // unlinked MV, a Lab CV, a UV and a DV keep their values.
  const Case cases[] = {{vrMV, true, ioBasic, true},   {vrCV, true, ioInput, true},
                        {vrMV, false, ioBasic, false}, {vrCV, true, ioLab, false},
                        {vrUV, true, ioBasic, false},  {vrDV, true, ioBasic, false}};
  for (const Case &c : cases) {
    auto v = Active(c.role);
    v->SetModesInactive();
    v->LinkedRead = c.linked;
    v->Io = c.io;
    v->ProcValue = 9;
    v->Innovation = 1;
    v->CalcValue = 2;
    // PendingResync asks for the resync. A case that cannot take it keeps the flag set for a later
    // step.
    v->PendingResync = true;
    v->BeforeStep();
    EXPECT_EQ(v->ValueStatus, 3);
    const double expected = c.synced ? 9 : 2;
    // The whole set of state fields must equal the measurement 9 only in a synced case. In the
    // other cases CalcValue is checked below.
    for (double x : {v->InitValue, v->CalcValue, v->OldCalcValue, v->CorrValue, v->CorrAverage, v->SSValue,
                     v->OldProcAverage})
      EXPECT_DOUBLE_EQ(x, c.synced ? 9 : x) << int(c.role);
    EXPECT_DOUBLE_EQ(v->CalcValue, expected) << int(c.role);
    // A resync also drops the innovation, so the next corrected value starts again from the
    // measurement.
    EXPECT_DOUBLE_EQ(v->Innovation, c.synced ? 0 : 1);
    EXPECT_EQ(v->PendingResync, !c.synced);
  }
  // AfterStep of an inactive CV only sets ValueStatus. CorrValue stays at its zero start and does
  // not take CalcValue 4.
  auto v = Active(vrCV);
  v->SetModesInactive();
  v->CalcValue = 4;
  v->AfterStep();
  EXPECT_EQ(v->ValueStatus, 3);
  EXPECT_DOUBLE_EQ(v->CorrValue, 0); // nothing else happened
}

// ---- MV steps ---------------------------------------------------------------------------------

TEST_F(VarStepTest, MVStepLimits) {
  struct Case {
    double maxUp, maxDown, minMove, calc;
    double move, result;
  };
  // Traced from OldCalcValue 10: 15 asks for +5, limited to +2 and giving 12; 5 asks for -5,
  // limited to -3 and giving 7; 10.3 asks for 0.3, which is under minmove 0.5, so the move is 0;
  // 11 asks for 1, which is within every limit.
  const Case cases[] = {
      {2, 2, 0, 15, 2, 12},     // limited up
      {2, 3, 0, 5, -3, 7},      // limited down
      {2, 2, 0.5, 10.3, 0, 10}, // below minmove: the MV keeps its value
      {2, 2, 0.5, 11, 1, 11},   //
  };
  for (const Case &c : cases) {
    auto v = Active(vrMV);
    v->SetParam("maxmoveup", std::to_string(c.maxUp));
    v->SetParam("maxmovedown", std::to_string(c.maxDown));
    v->SetParam("minmove", std::to_string(c.minMove));
    v->SetParam("movecontrol", "1");
    v->OldCalcValue = 10;
    v->CalcValue = c.calc;
    v->AfterStep();
    EXPECT_DOUBLE_EQ(v->Move, c.move) << c.calc;
    EXPECT_DOUBLE_EQ(v->CalcValue, c.result) << c.calc;
    // The limited value goes into CalcValue, CorrValue and OldCalcValue, so the next step measures
    // its move from the value that was actually applied.
    EXPECT_DOUBLE_EQ(v->CorrValue, c.result);
    EXPECT_DOUBLE_EQ(v->OldCalcValue, c.result);
    EXPECT_EQ(v->EventType, veNormal); // the move events give way to the limit events
  }
  // Without movecontrol there is no limit: the jump from 10 to 50 goes through unchanged.
  auto free = Active(vrMV);
  free->OldCalcValue = 10;
  free->CalcValue = 50;
  free->AfterStep();
  EXPECT_DOUBLE_EQ(free->CalcValue, 50);
}

TEST_F(VarStepTest, TrajectoryIsRefreshedUnlessTheTuneWroteIt) {
  auto v = Active(vrCV);
  v->CalcValue = 4;
  v->Trajectory = {1, 2, 3, 4, 5};
  // HoldTrajectory lets AfterStep keep a trajectory written elsewhere; the last of its five
  // entries is still 5.
  v->HoldTrajectory = true;
  v->AfterStep();
  EXPECT_DOUBLE_EQ(v->Trajectory[4], 5);
  v->BeforeStep(); // a new step releases the hold
  EXPECT_FALSE(v->HoldTrajectory);
  // Once the hold is released, AfterStep fills every entry with the corrected value, a flat
  // prediction.
  v->AfterStep();
  for (double x : v->Trajectory)
    EXPECT_DOUBLE_EQ(x, v->CorrValue);
}

// The charts draw a prediction only once a step has made one for where the run stands.
TEST_F(VarStepTest, ATrajectoryIsMadeByAStepAndForgottenByEveryReset) {
  auto v = Active(vrCV);
  EXPECT_FALSE(v->TrajectoryMade);
  v->AfterStep();
  EXPECT_TRUE(v->TrajectoryMade);
  // Both reset paths clear TrajectoryMade, so the next AfterStep has to make a new trajectory.
  v->ResetToInitValue();
  EXPECT_FALSE(v->TrajectoryMade);
  v->AfterStep();
  v->ResetState();
  EXPECT_FALSE(v->TrajectoryMade);
}

// ---- Prediction -------------------------------------------------------------------------------

class PredictionTest : public VarStepTest {
protected:
  // A read-linked CV whose procaverage becomes the measurement (averagetime 1).
  std::unique_ptr<TVar> WithHistory(double h1, double h2, double next) {
    // With the default averagetime of 1 the process average equals the measurement, so next
    // becomes the newest history entry unchanged.
    auto v = Active(vrCV);
    v->LinkedRead = true;
    // History entries are oldest first. BeforeStep shifts them left and appends the new average.
    v->PredictionHistory = {0, h1, h2};
    v->ProcValue = next;
    return v;
  }
};

TEST_F(PredictionTest, ExtrapolatesTheSteadyState) {
  // The history becomes 1, 2, 4. The differences 1 and 2 give a ratio f = 2, and the geometric end
  // 4 + 2 × 2 / (1 − 2) = 0.
  auto v = WithHistory(1, 2, 4);
  v->PredictionSSValue = 7;
  v->BeforeStep();
  EXPECT_DOUBLE_EQ(v->PredictionHistory[0], 1);
  EXPECT_DOUBLE_EQ(v->PredictionHistory[2], 4);
  EXPECT_DOUBLE_EQ(v->PrevPredictionSSValue, 7);
  EXPECT_DOUBLE_EQ(v->PredictionSSValue, 0);
  // The time constant is −1 / ln f, negative here because f > 1 diverges, yet the prediction is
  // still marked valid.
  EXPECT_DOUBLE_EQ(v->PredictionT, -1 / std::log(2.0));
  EXPECT_TRUE(v->PredictionValid);
  EXPECT_DOUBLE_EQ(v->PredictionError, 0 - v->SSValue);
}

TEST_F(PredictionTest, AStraightHistoryIsNoExtrapolation) {
  // History 1, 2, 3 has equal differences, f = 1, and there is no finite end. The old end and time
  // constant stay, and only the valid flag drops.
  auto v = WithHistory(1, 2, 3);
  v->PredictionSSValue = 7;
  v->PredictionValid = true;
  v->PredictionT = 5;
  v->BeforeStep();
  EXPECT_DOUBLE_EQ(v->PredictionSSValue, 7);
  EXPECT_DOUBLE_EQ(v->PredictionT, 5);
  EXPECT_FALSE(v->PredictionValid);
}

TEST_F(PredictionTest, SettledExtrapolationSetsTheInnovation) {
  struct Case {
    std::uint8_t io;
    double maxInnovation;
    double prev;
    double innovation;
  };
  // History 0, 5, 7.5 settles at 10 with f = 0.5; ssvalue 8, ssedge 0.05 (r = 0.5).
  const Case cases[] = {{ioBasic, 100, 10, 2},
                        {ioBasic, 1.5, 10, 1.5},
                        {ioLab, 100, 10, 0},
                        {ioBasic, 100, 11, 0}}; // not settled yet
  for (const Case &c : cases) {
    auto v = WithHistory(0, 5, 7.5);
    v->SetParam("ssedge", "0.05");
    v->SetParam("innovationrate", "1");
    v->SetParam("maxinnovationsize", std::to_string(c.maxInnovation));
    v->SetParam("predictioncontrol", "1");
    v->Io = c.io;
    v->PredictionSSValue = c.prev;
    v->PredictionValid = true;
    v->PredictionValue = 6;
    v->SSValue = 8;
    v->BeforeStep();
    EXPECT_DOUBLE_EQ(v->PredictionSSValue, 10);
    EXPECT_GT(v->PredictionT, 0);
    EXPECT_DOUBLE_EQ(v->PredictionError, 7.5 - 6); // procvalue - predictionvalue
    EXPECT_DOUBLE_EQ(v->Innovation, c.innovation) << int(c.io) << " " << c.maxInnovation << " " << c.prev;
  }
}

TEST_F(PredictionTest, RecalibratesOnADriftOverTenPercent) {
  // PredictionRaw 10 is replaced only when CalcValue drifts from it by more than 10%: 10.5 is 5%
  // and stays, 12 is 20% and is taken.
  for (double calc : {10.5, 12.0}) {
    auto v = WithHistory(1, 2, 3);
    v->RecalibratePrediction = false;
    v->PredictionRaw = 10;
    v->CalcValue = calc;
    v->BeforeStep();
    EXPECT_DOUBLE_EQ(v->PredictionRaw, calc > 11 ? 12 : 10) << calc;
    v->Innovation = 1;
    v->AfterStep();
    EXPECT_FALSE(v->RecalibratePrediction);
    // AfterStep makes the prediction the raw value plus the innovation and leaves the
    // recalibration flag off.
    EXPECT_DOUBLE_EQ(v->PredictionValue, v->PredictionRaw + 1);
  }
}

// ---- Laboratory calibration ---------------------------------------------------------------------

class CalibrationTest : public VarStepTest {
protected:
  // kind is the calibrationstatus text; the tests below use 1 for min/max, 2 for the mean and 3
  // for the flow countdown. The low limits and ssedge 0.05 make the thresholds easy to trace.
  std::unique_ptr<TVar> CV(const char *kind) {
    auto v = Active(vrCV);
    v->LinkedRead = true;
    v->SetParam("calibrationstatus", kind);
    v->SetParam("ssedge", "0.05");
    v->SetParam("innovationrate", "1");
    v->SetParam("maxinnovationsize", "100");
    v->SetParam("calibrationhilimit", "0.01");
    v->SetParam("calibrationlolimit", "0.01");
    return v;
  }
};

TEST_F(CalibrationTest, SteadyStateThreshold) {
  struct Case {
    double corrAverage, corr, controlMin, controlMax;
    bool steady;
  };
  // Steady means |corrvalue − corraverage| is below the threshold. The threshold takes the first
  // non-zero base in the order shown, times ssedge, and falls back to 1.
  const Case cases[] = {
      {10, 10.4, -50, 50, true}, {10, 10.6, -50, 50, false}, // |corraverage| x ssedge = 0.5
      {0, 2, -50, 50, true},     {0, 3, -50, 50, false},     // then |controlmin| x ssedge = 2.5
      {0, 2, 0, 50, true},       {0, 3, 0, 50, false},       // then |controlmax| x ssedge
      {0, 0.9, 0, 0, true},      {0, 1.1, 0, 0, false},      // then 1
  };
  for (const Case &c : cases) {
    auto v = CV("2");
    v->ControlMin = c.controlMin;
    v->ControlMax = c.controlMax;
    v->ControlL = c.controlMin;
    v->ControlH = c.controlMax;
    v->CorrAverage = c.corrAverage;
    v->OldCorrAverage = c.corrAverage;
    v->CorrValue = c.corr;
    // ControlL and ControlH mirror the min and max so the range is consistent. The measurement is
    // set to the average.
    v->ProcValue = c.corrAverage;
    v->BeforeStep();
    EXPECT_EQ(v->SSDetected, c.steady) << c.corrAverage << " " << c.corr << " " << c.controlMin;
  }
}

TEST_F(CalibrationTest, ByMeanInSteadyState) {
  struct Case {
    double proc, corr, maxInnovation;
    std::uint8_t event;
    double innovation;
  };
  // Bias is procaverage − corraverage, for example 10.5 − 10 = 0.5, which is over hilimit 0.01, so
  // the event is Hi. The innovation uses calcvalue 9 instead: 10.5 − 9 = 1.5.
  const Case cases[] = {
      {10.5, 10, 100, veCalibrationHi, 1.5}, // (procaverage - calcvalue) x innovationrate
      {10.5, 10, 1, veCalibrationHi, 1},     // limited to maxinnovationsize
      {9.5, 10, 100, veCalibrationLow, 0.5},
      {10.5, 12, 100, veCalibrationHi, 0}, // not steady: the event but no innovation
      {10.005, 10, 100, veNormal, 0},      // within the limits
  };
  for (const Case &c : cases) {
    auto v = CV("2");
    v->SetParam("maxinnovationsize", std::to_string(c.maxInnovation));
    v->CorrAverage = 10;
    v->CorrValue = c.corr;
    v->CalcValue = 9;
    v->ProcValue = c.proc;
    v->BeforeStep();
    EXPECT_EQ(v->EventType, c.event) << c.proc << " " << c.corr;
    EXPECT_DOUBLE_EQ(v->Innovation, c.innovation) << c.proc << " " << c.corr;
    EXPECT_DOUBLE_EQ(v->Bias, c.proc - 10);
  }
}

TEST_F(CalibrationTest, ByMinMax) {
  struct Case {
    double proc;
    bool hiAction, loAction;
    std::uint8_t event;
    double innovation;
  };
  // corrvalue 10, calcvalue 9; steady as long as procvalue stays within 0.5 of corraverage 10.
  const Case cases[] = {
      {10.3, true, true, veCalibrationHi, 0.01},
      {10.3, false, true, veCalibrationHi, 1.3},
      {10.005, true, true, veCalibrationLow, 0},
      {10.005, true, false, veCalibrationLow, 1.005},
  };
  for (const Case &c : cases) {
    auto v = CV("1");
    v->SetParam("calibrationhilimitaction", c.hiAction ? "1" : "0");
    v->SetParam("calibrationlolimitaction", c.loAction ? "1" : "0");
    v->CorrAverage = 10;
    v->CorrValue = 10;
    v->CalcValue = 9;
    v->ProcValue = c.proc;
    v->BeforeStep();
    EXPECT_EQ(v->EventType, c.event) << c.proc;
    EXPECT_NEAR(v->Innovation, c.innovation, 1e-12) << c.proc << c.hiAction << c.loAction;
  }
}

TEST_F(CalibrationTest, NothingWithoutALiveLinkOrWithPredictionOrForALabVariable) {
  ExtraChecksGuard on(true); // keeps the measurement of an unlinked CV
  struct Case {
    bool linked, active, force, prediction;
    std::uint8_t io;
    bool runs;
  };
  // Calibration runs only for a read-linked, Active variable, or under LabForce; never with
  // prediction on, and never with io Lab. When it runs the innovation is 10.5 − 9 = 1.5.
  const Case cases[] = {
      {true, true, false, false, ioBasic, true}, {false, true, false, false, ioBasic, false},
      {false, true, true, false, ioBasic, true}, {true, true, false, true, ioBasic, false},
      {true, true, false, false, ioLab, false},  {true, false, false, false, ioBasic, false},
      {true, false, true, false, ioBasic, true}};
  for (const Case &c : cases) {
    auto v = CV("2");
    v->LinkedRead = c.linked;
    v->LabForce = c.force;
    // Standby skips calibration by link, yet LabForce still calibrates, as the last case shows.
    if (!c.active) v->ActMode = cmStandby; // runs its step, but only an Active variable calibrates by link
    v->SetParam("predictioncontrol", c.prediction ? "1" : "0");
    v->Io = c.io;
    v->CorrAverage = 10;
    v->CorrValue = 10;
    v->CalcValue = 9;
    v->ProcValue = 10.5;
    v->BeforeStep();
    EXPECT_DOUBLE_EQ(v->Innovation, c.runs ? 1.5 : 0) << c.linked << c.force << c.prediction << int(c.io);
  }
}

TEST_F(CalibrationTest, FlowMeasurementCountdown) {
  ExtraChecksGuard on(true); // the status is left to the variable
  auto v = CV("3");
  // The measurement counts as live when it moves by between 0.1 and 10 since OldValue.
  // validatetime 3 is the countdown length in steps.
  v->SetParam("deviationhi", "10");
  v->SetParam("deviationlow", "0.1");
  v->SetParam("validatetime", "3");
  v->CalcValue = 4;
  v->OldValue = 5;
  v->ProcValue = 6; // a live measurement: moved by 1
  v->BeforeStep();
  // A live step calibrates: 6 − 4 = 2. The timer stays idle.
  EXPECT_DOUBLE_EQ(v->Innovation, 2);
  EXPECT_DOUBLE_EQ(v->ValidTimer, kValidTimerIdle);

  // A still measurement: the countdown is loaded, runs down and ends in status 39 at 0.
  const double timers[] = {3, 2, 1};
  // The measurement now repeats 6, a move of 0, which is below deviationlow. The timer loads 3 and
  // counts down while the status stays 0.
  for (double t : timers) {
    v->BeforeStep();
    EXPECT_DOUBLE_EQ(v->ValidTimer, t);
    EXPECT_EQ(v->Status, 0);
  }
  v->BeforeStep();
  EXPECT_EQ(v->Status, kVarStatusOutOfRange);
  EXPECT_DOUBLE_EQ(v->ValidTimer, kValidTimerIdle);
  v->BeforeStep(); // the next still step starts a new countdown
  EXPECT_DOUBLE_EQ(v->ValidTimer, 3);
  // A move of 94 is over deviationhi 10 and counts as still, so the countdown carries on.
  v->ProcValue = 100; // an implausible jump counts as still
  v->BeforeStep();
  EXPECT_DOUBLE_EQ(v->ValidTimer, 2);
  // A move of 1 is live again, and the countdown is dropped back to idle.
  v->ProcValue = 101;
  v->BeforeStep();
  EXPECT_DOUBLE_EQ(v->ValidTimer, kValidTimerIdle);
}

// ---- Simulated signals -------------------------------------------------------------------------

class SignalTest : public VarStepTest {
protected:
  // The amplitude, times and base are written straight into the fields. InitSignalSim then derives
  // the period defaults and the per-step increment from them.
  std::unique_ptr<TVar> Signal(int kind, double a, double t1, double t2, double a0) {
    auto v = Active(vrUV);
    v->SetParam("signalsimtype", std::to_string(kind));
    v->SignalSimA = a;
    v->SignalSimT1 = t1;
    v->SignalSimT2 = t2;
    v->SignalSimA0 = a0;
    v->InitSignalSim();
    return v;
  }
  // Each simulated step must write the same value into the measurement, calculated, corrected and
  // steady-state fields. Only the measurement is collected.
  std::vector<double> Run(TVar &v, int steps) {
    std::vector<double> out;
    for (int i = 0; i < steps; ++i) {
      v.StepSignalSim();
      EXPECT_DOUBLE_EQ(v.CalcValue, v.ProcValue);
      EXPECT_DOUBLE_EQ(v.CorrValue, v.ProcValue);
      EXPECT_DOUBLE_EQ(v.SSValue, v.ProcValue);
      out.push_back(v.ProcValue);
    }
    return out;
  }
  void ExpectSeries(const std::vector<double> &got, const std::vector<double> &want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
      EXPECT_NEAR(got[i], want[i], 1e-9) << i;
  }
};

TEST_F(SignalTest, InitPreparesPeriodAmplitudeAndStep) {
  // The time step of 2 scales each per-step increment.
  App().TimeStep = 2;
  auto sine = Signal(ssSine, 0, 0, 0, 0);
  // A sine given no period or amplitude takes the period 30 and the amplitude 1. Its step is 6.28
  // / 30 × 2 radians.
  EXPECT_DOUBLE_EQ(sine->SignalSimT1, 30);
  EXPECT_DOUBLE_EQ(sine->SignalSimA, 1);
  EXPECT_DOUBLE_EQ(sine->SignalStep, 6.28 / 30 * 2);
  // The ramp step is amplitude × time step = 3 × 2 = 6. The falling saw step is amplitude / period
  // × time step = 10 / 5 × 2 = 4.
  EXPECT_DOUBLE_EQ(Signal(ssRamp, 3, 5, 0, 0)->SignalStep, 6);
  EXPECT_DOUBLE_EQ(Signal(ssSawDown, 10, 5, 0, 0)->SignalStep, 4);
  EXPECT_DOUBLE_EQ(Signal(ssPulses, 1, 5, 0, 0)->SignalStep, 1);
  auto none = Signal(ssNone, 0, 0, 0, 0);
  // With no signal kind, InitSignalSim derives nothing, and the period stays 0.
  EXPECT_DOUBLE_EQ(none->SignalSimT1, 0);
}

TEST_F(SignalTest, EveryKind) {
  App().TimeStep = 1;
  App().CurTime = 123.5;
  // A constant gives its amplitude 4 alone. The pulses alternate between A0 + A = 6 and A0 = 1.
  ExpectSeries(Run(*Signal(ssConstant, 4, 0, 0, 100), 2), {4, 4}); // A0 is not added
  ExpectSeries(Run(*Signal(ssPulses, 5, 2, 3, 1), 8), {6, 1, 1, 1, 6, 6, 1, 1});
  // With a time step of 1 the ramp adds 2 per step from its base 1: 3, 5, 7.
  ExpectSeries(Run(*Signal(ssRamp, 2, 0, 0, 1), 3), {3, 5, 7});
  // The rising saw climbs 10 / 10 = 1 per step from 5 to 15, then falls back to its base 5.
  ExpectSeries(Run(*Signal(ssSawUp, 10, 10, 0, 5), 12), {6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 5, 6});
  ExpectSeries(Run(*Signal(ssSawDown, 4, 2, 0, 0), 4), {4, 2, 0, 4});
  // The triangle rises by 4 / 2 = 2 to 4, stays there, falls by 1 to 0 and stays again.
  ExpectSeries(Run(*Signal(ssTriangle, 4, 2, 4, 0), 8), {2, 4, 4, 3, 2, 1, 0, 0});
  // A period of 6.28 with a time step of 1 makes the step exactly 1 radian, so the samples are 2
  // sin 1 + 1 and 2 sin 2 + 1.
  auto sine = Signal(ssSine, 2, 6.28, 0, 1);
  const auto s = Run(*sine, 2);
  ExpectSeries(s, {2 * std::sin(1.0) + 1, 2 * std::sin(2.0) + 1});
  // The time kind puts the application's CurTime in as the value.
  ExpectSeries(Run(*Signal(ssTime, 0, 0, 0, 0), 1), {123.5});
  // Kind 11 is not one of the handled kinds and gives 0. ssNone, below, writes nothing, so the 9
  // that was set survives.
  auto other = Signal(11, 3, 0, 0, 3);
  other->ProcValue = 9;
  ExpectSeries(Run(*other, 1), {0});
  auto none = Signal(ssNone, 3, 0, 0, 3);
  none->ProcValue = 9;
  none->StepSignalSim();
  EXPECT_DOUBLE_EQ(none->ProcValue, 9);
}

TEST_F(SignalTest, TriangleWithAPhaseTimeOfZeroTurnsAtOnce) {
  auto v = Signal(ssTriangle, 4, 2, 0, 0);
  ExpectSeries(Run(*v, 4), {2, 4, 4, 0});
  // Changing the fields after InitSignalSim skips its preparation. The step 1 and state 0 show the
  // turn is then taken at once.
  v->SignalSimT1 = -1; // changed after the preparation
  v->SignalState = 0;
  v->SignalStep = 1;
  ExpectSeries(Run(*v, 2), {4, 0});
}

TEST_F(SignalTest, RandomKindsDrawFromTheInjectedSource) {
  std::vector<std::int32_t> asked;
  std::vector<std::int32_t> answers = {7, 2, 1234, 0};
  // The injected source records each bound it is asked for and hands out the queued answers in
  // order. Four answers cover the four draws expected below.
  ctx().SignalRandom = [&](std::int32_t n) {
    asked.push_back(n);
    const std::int32_t a = answers.front();
    answers.erase(answers.begin());
    return a;
  };
  auto pulses = Signal(ssRandomPulses, 5, 0, 0, 1);
  // Random pulses draw with bound 10; the answers 7 and 2 select the high A0 + A = 6 and then the
  // low A0 = 1.
  ExpectSeries(Run(*pulses, 2), {6, 1});
  auto noise = Signal(ssNoise, 20.125, 0, 0, 1); // round(2012.5) = 2012, a tie to even
  // Noise draws with bound round(A × 100) and adds the draw / 100 to A0: 1 + 1234 / 100 = 13.34,
  // then 1 + 0 = 1.
  ExpectSeries(Run(*noise, 2), {13.34, 1});
  EXPECT_EQ(asked, (std::vector<std::int32_t>{10, 10, 2012, 2012}));

  auto tiny = Signal(ssNoise, 0.004, 0, 0, 1); // round(0.4) = 0: nothing to draw from
  ExpectSeries(Run(*tiny, 1), {1});
  // A bound of 0 skips the draw entirely, so no fifth answer is asked for.
  EXPECT_EQ(asked.size(), 4u);
}

// Without an injected source, two noise variables in one context get different draws, and so do
// successive steps of one variable.
TEST_F(SignalTest, DefaultSourceIsSeededOnceSoNoiseVariablesDiffer) {
  auto a = Signal(ssNoise, 10000, 0, 0, 0);
  auto b = Signal(ssNoise, 10000, 0, 0, 0);
  a->StepSignalSim();
  b->StepSignalSim();
  const double first = a->ProcValue;
  EXPECT_NE(first, b->ProcValue);
  a->StepSignalSim();
  EXPECT_NE(first, a->ProcValue);
  // The same clock gives the same sequence after a reset.
  ResetContext();
  ctx().Now = [] { return 46000.5; };
  auto c = Signal(ssNoise, 10000, 0, 0, 0);
  c->StepSignalSim();
  EXPECT_DOUBLE_EQ(c->ProcValue, first);
}

// In BeforeStep a UV steps its signal only with the switch off. With it on the measurement stays
// 0.
TEST_F(SignalTest, SignalRunsInTheUVStepOnlyWithTheSwitchOff) {
  for (bool extra : {false, true}) {
    ExtraChecksGuard guard(extra);
    auto v = Signal(ssConstant, 4, 0, 0, 0);
    v->BeforeStep();
    EXPECT_DOUBLE_EQ(v->ProcValue, extra ? 0 : 4) << extra;
  }
}

// ---- Resets -------------------------------------------------------------------------------------

TEST_F(VarStepTest, ResetToInitValue) {
  for (bool innoToZero : {true, false}) {
    // initinnotozero decides only whether the innovation is cleared by ResetToInitValue.
    Proc().initinnotozero = innoToZero;
    auto v = Active(vrCV);
    v->InitValue = 3;
    v->Innovation = 2;
    v->Bias = 1;
    v->EventType = 4;
    v->SSEvent = 4;
    v->EV = 5;
    v->ResetToInitValue();
    // Every value and average, current and old, and the steady state take the initial value 3.
    for (double x : {v->ProcValue, v->CorrValue, v->CalcValue, v->OldValue, v->OldCalcValue, v->OldCorrValue,
                     v->ProcAverage, v->CalcAverage, v->CorrAverage, v->OldProcAverage, v->OldCalcAverage,
                     v->OldCorrAverage, v->SSValue})
      EXPECT_DOUBLE_EQ(x, 3);
    EXPECT_DOUBLE_EQ(v->Innovation, innoToZero ? 0 : 2);
    // The bias, both events and EV always go back to 0.
    EXPECT_DOUBLE_EQ(v->Bias, 0);
    EXPECT_EQ(v->EventType, 0);
    EXPECT_EQ(v->SSEvent, 0);
    EXPECT_DOUBLE_EQ(v->EV, 0);
  }
}

TEST_F(VarStepTest, SetInitFromCurrent) {
  for (bool linked : {false, true}) {
    auto v = Active(vrMV);
    v->LinkedRead = linked;
    v->ProcValue = 7;
    v->CalcValue = 8;
    v->SetInitFromCurrent();
    // A read-linked variable takes its initial value from the measurement 7, an unlinked one from
    // CalcValue 8. The same value goes into the calculated, corrected and steady-state fields.
    const double init = linked ? 7 : 8;
    EXPECT_DOUBLE_EQ(v->InitValue, init);
    EXPECT_DOUBLE_EQ(v->CalcValue, init);
    EXPECT_DOUBLE_EQ(v->CorrValue, init);
    EXPECT_DOUBLE_EQ(v->SSValue, init);
  }
  // A variable that was never made Active keeps InitValue 0, although CalcValue is 8.
  auto off = NewVar(vrMV);
  off->CalcValue = 8;
  off->SetInitFromCurrent();
  EXPECT_DOUBLE_EQ(off->InitValue, 0);
}

TEST_F(VarStepTest, ResetStatePreparesARun) {
  // SetNested without SetModesActive gives the valid range ±1000 but skips the activation.
  // ResetState does the preparing.
  auto cv = NewVar(vrCV);
  SetNested(*cv);
  cv->InitValue = 5000;
  cv->CalcValue = 4;
  cv->Innovation = 1;
  cv->CalcAverage = 3;
  cv->AverageTime = 0;
  cv->ValidTimer = 5;
  cv->ResetState();
  // The initial value is clamped to 1000, and an averagetime of 0 is raised to 1.
  EXPECT_DOUBLE_EQ(cv->InitValue, 1000);
  EXPECT_DOUBLE_EQ(cv->AverageTime, 1);
  // OldCalcValue takes CalcAverage 3. CorrValue is CalcValue + Innovation = 4 + 1 = 5.
  EXPECT_DOUBLE_EQ(cv->OldCalcValue, 3);
  EXPECT_DOUBLE_EQ(cv->CorrValue, 5);
  EXPECT_DOUBLE_EQ(cv->OldCorrAverage, 5);
  // The prediction is the clamped initial value plus the innovation, 1000 + 1, and the history
  // starts from 1000.
  EXPECT_DOUBLE_EQ(cv->PredictionValue, 1001);
  EXPECT_DOUBLE_EQ(cv->PredictionHistory[0], 1000);
  EXPECT_TRUE(cv->RecalibratePrediction);
  EXPECT_DOUBLE_EQ(cv->ValidTimer, kValidTimerIdle);
  EXPECT_TRUE(cv->SSDetected);

  auto mv = NewVar(vrMV);
  mv->SetParam("maxmoveup", "2");
  mv->SetParam("movecontrol", "1");
  mv->ResetState();
  // Move control needs both maxmove limits; with maxmovedown 0 it is switched off.
  EXPECT_FALSE(mv->MoveControl); // maxmovedown 0

  for (bool online : {false, true}) {
    Proc().opcmode = online;
    auto v = NewVar(vrDV);
    v->LinkedRead = true;
    v->ProcValue = 6;
    v->ProcAverage = 5;
    v->InitValue = 1;
    v->ResetState();
    // Only online does a read-linked DV take its initial value from the measurement and its
    // calculated average from the process average.
    EXPECT_DOUBLE_EQ(v->InitValue, online ? 6 : 1);
    EXPECT_DOUBLE_EQ(v->CalcAverage, online ? 5 : 0);
  }
}

// ---- The guard of the numbers --------------------------------------------------------------------

// Every field a real-valued key reads is guarded: made NaN through the guard's own list, each key
// reads NaN, and KeepFinite gives each field back the value KeepNumbers found; a field that stayed
// finite keeps what the work made of it, and only the first of a run of faults is told.
TEST_F(VarStepTest, KeepFiniteGivesBackEveryFieldThatIsNoLongerFiniteAndNoOther) {
  auto v = Active(vrCV);
  v->Name = "T";
  // RealFields is the guard's list of pointers to members. Giving each field and entry a distinct
  // value 1, 2, 3, … lets every restore be checked exactly.
  const auto &fields = TVar::RealFields();
  double x = 1;
  for (const auto &f : fields)
    v.get()->*f.field = x++;
  for (double &t : v->Trajectory)
    t = x++;
  for (double &h : v->PredictionHistory)
    h = x++;
  std::vector<std::string> told;
  ctx().CalcPrn.SetCallback([&](const std::string &line) { told.push_back(line); });

  for (int run = 0; run < 2; ++run) {
    // KeepNumbers records the values the guard gives back later.
    v->KeepNumbers();
    const double nan = std::nan(""), inf = HUGE_VAL;
    for (std::size_t i = 0; i < fields.size(); ++i)
      v.get()->*fields[i].field = i % 2 == 0 ? nan : -inf;
    v->Trajectory[4] = inf;
    v->PredictionHistory[0] = nan;
    v->SV = 1234.5; // made finite by the work: left as it is
    // Every real-valued key except sv must now read non-finite; any key that does not is reading a
    // field missing from the list.
    for (std::string_view key : TVar::ParamKeys()) {
      if (key == "sv" || !v->IsRealParam(std::string(key))) continue;
      EXPECT_FALSE(std::isfinite(v->GetParamValue(std::string(key)))) << key << " is not in the guard's list";
    }
    // KeepFinite reports true when it restored anything.
    EXPECT_TRUE(v->KeepFinite());
    double want = 1;
    for (const auto &f : fields) {
      // SV was finite again at the check, so it keeps 1234.5, and every other field gets its
      // recorded number back.
      const double kept = f.field == &TVar::SV ? 1234.5 : want;
      EXPECT_EQ(v.get()->*f.field, kept) << f.name;
      ++want;
    }
    for (double t : v->Trajectory)
      EXPECT_EQ(t, want++);
    for (double h : v->PredictionHistory)
      EXPECT_EQ(h, want++);
    // SV's first value is its position in the list plus one. Setting it back keeps the recorded
    // snapshot the same for the second run.
    v->SV = 28; // its first value again, for the next run
  }
  // Both runs fault, but the message comes only once. It names the first five fields and then ends
  // with "...".
  EXPECT_EQ(told, (std::vector<std::string>{
                      "Ошибка: расчет оставил переменной T не конечные числа (innovation, ssedge, validll, "
                      "validhl, controll, ...), возвращены прежние значения"}))
      << "told once while it lasts";
  v->KeepNumbers();
  // A check that finds everything finite ends the run of faults, so the next fault, in EV alone,
  // is reported again.
  EXPECT_FALSE(v->KeepFinite()) << "all finite ends the run";
  v->EV = HUGE_VAL;
  EXPECT_TRUE(v->KeepFinite());
  EXPECT_EQ(told.size(), 2u);
  EXPECT_EQ(told.back(),
            "Ошибка: расчет оставил переменной T не конечные числа (ev), возвращены прежние значения");
  ctx().CalcPrn.SetCallback(nullptr);
}

// Each number alone, a field of the list or an entry of the trajectory or the prediction history,
// made NaN or infinite between the guard's entry and its leave is given back and named, and nothing
// else moves: a number the check or the restore leaves out fails here on its own.
TEST_F(VarStepTest, EachNumberAloneIsGivenBackAndNamed) {
  auto v = Active(vrCV);
  v->Name = "T";
  const auto &fields = TVar::RealFields();
  // A slot points at one number and carries the name the message should show; the trajectory and
  // history entries share their array's name.
  struct Slot {
    double *at;
    std::string name;
  };
  std::vector<Slot> slots;
  for (const auto &f : fields)
    slots.push_back({&(v.get()->*f.field), std::string(f.name)});
  for (double &t : v->Trajectory)
    slots.push_back({&t, "trajectory"});
  for (double &h : v->PredictionHistory)
    slots.push_back({&h, "predictionhistory"});
  // The slots must cover every guarded number: the list's fields plus the five trajectory and
  // three history entries.
  ASSERT_EQ(slots.size(), kVarRealFields);
  double x = 1;
  for (const Slot &s : slots)
    *s.at = x++;
  std::vector<std::string> told;
  ctx().CalcPrn.SetCallback([&](const std::string &line) { told.push_back(line); });
  const double faults[] = {std::nan(""), HUGE_VAL, -HUGE_VAL};
  for (std::size_t k = 0; k < slots.size(); ++k) {
    SCOPED_TRACE(slots[k].name + " #" + std::to_string(k));
    told.clear();
    v->EnterGuard();
    *slots[k].at = faults[k % 3];
    EXPECT_TRUE(v->LeaveGuard());
    for (std::size_t i = 0; i < slots.size(); ++i)
      EXPECT_EQ(*slots[i].at, static_cast<double>(i + 1)) << slots[i].name;
    EXPECT_EQ(told, (std::vector<std::string>{"Ошибка: расчет оставил переменной T не конечные числа (" +
                                              slots[k].name + "), возвращены прежние значения"}));
    // An empty guarded pass after each fault ends the run, so the next slot's fault is reported
    // afresh.
    v->EnterGuard();
    EXPECT_FALSE(v->LeaveGuard()) << "all finite ends the run";
  }
  ctx().CalcPrn.SetCallback(nullptr);
}

// Guards nest: the inner one leaves everything to the outer one, which gives back what it found on
// entry; the variable's reset and its signal's start are guarded on their own, and inside a step's
// guard they give back what the step began with.
TEST_F(VarStepTest, GuardsNestAndTheResetAndTheSignalStartAreGuardedWhoeverCallsThem) {
  auto v = Active(vrDV);
  v->Name = "D";
  std::vector<std::string> told;
  ctx().CalcPrn.SetCallback([&](const std::string &line) { told.push_back(line); });
  v->CorrValue = 1;
  v->EnterGuard();
  v->CorrValue = 2;
  v->EnterGuard();
  v->CorrValue = HUGE_VAL;
  // The inner LeaveGuard neither checks nor restores; it returns false and leaves the infinity in
  // place.
  EXPECT_FALSE(v->LeaveGuard());
  EXPECT_EQ(v->CorrValue, HUGE_VAL) << "the inner guard leaves it to the outer one";
  EXPECT_TRUE(v->LeaveGuard());
  // The outer guard gives back 1, the value it found on entry, not the 2 written in between.
  EXPECT_EQ(v->CorrValue, 1);
  EXPECT_FALSE(v->LeaveGuard()) << "a guard never entered changes nothing";
  v->EnterGuard();
  EXPECT_FALSE(v->LeaveGuard()) << "all finite ends the run";

  // The reset: prediction = initial value + innovation, corrected value = calculated value + innovation.
  v->SetParam("validll", "-1.7e308");
  v->SetParam("validhl", "1.7e308");
  v->SetParam("innovation", "1e308");
  v->InitValue = v->CalcValue = 1.7e308;
  v->PredictionValue = 5;
  v->CorrValue = v->CorrAverage = 6;
  told.clear();
  v->ResetState();
  EXPECT_EQ(v->PredictionValue, 5);
  EXPECT_EQ(v->CorrValue, 6);
  EXPECT_EQ(v->CorrAverage, 6);
  // PredictionRaw takes 1.7e308 without a sum; it stays finite and keeps that value.
  EXPECT_EQ(v->PredictionRaw, 1.7e308) << "a finite number is never changed";
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], "Ошибка: расчет оставил переменной D не конечные числа (corrvalue, oldcorrvalue, "
                     "corraverage, oldcorraverage, predictionvalue), возвращены прежние значения");

  // Inside an outer guard the reset tells nothing and the outer one gives back its own start.
  told.clear();
  v->EnterGuard();
  v->PredictionValue = 7;
  // Inside the outer guard the reset reports nothing. The outer LeaveGuard gives back 5, its entry
  // value, not the 7 written after it.
  v->ResetState();
  EXPECT_TRUE(told.empty());
  EXPECT_TRUE(v->LeaveGuard());
  EXPECT_EQ(v->PredictionValue, 5);
  v->EnterGuard();
  EXPECT_FALSE(v->LeaveGuard());

  // The signal's start: a ramp's step is its amplitude times the time step.
  v->SignalSimType = ssRamp;
  v->SignalSimA = 1e308;
  v->SignalSimT1 = 30;
  App().TimeStep = 2;
  // The ramp step 1e308 × 2 overflows, so the guard around InitSignalSim restores the previous
  // step 0.5 and names signalstep.
  v->SignalStep = 0.5;
  told.clear();
  v->InitSignalSim();
  EXPECT_EQ(v->SignalStep, 0.5);
  EXPECT_EQ(told, (std::vector<std::string>{
                      "Ошибка: расчет оставил переменной D не конечные числа (signalstep), возвращены "
                      "прежние значения"}));
  ctx().CalcPrn.SetCallback(nullptr);
}

// The guard's list is the class's own: every member of TVar that holds doubles has its row, named
// by the member in lower case, and every row names such a member. A number added to the class
// without its row fails here; a row dropped fails the build.
TEST(VarGuardListTest, EveryRealValuedMemberOfTheClassHasItsRow) {
  // SourceDir comes from the test support. The header is read as text, so a member added to the
  // class shows up here without any registration.
  std::ifstream in(std::filesystem::path(SourceDir()) / "model" / "znVar.h");
  ASSERT_TRUE(in) << SourceDir();
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::size_t begin = text.find("class TVar ");
  // The body ends at the first "};" at the start of a line, so an indented nested type does not
  // cut it short.
  const std::size_t end = text.find("\n};", begin);
  ASSERT_NE(begin, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  const std::string body = text.substr(begin, end - begin);
  // A declaration of one or more doubles, or of an array of them: "double A = 0, B;".
  const std::regex declaration(R"(\n\s*(?:double|std::array<double,[^>]*>)\s+([^;()]*);)");
  std::set<std::string> members;
  for (auto m = std::sregex_iterator(body.begin(), body.end(), declaration); m != std::sregex_iterator();
       ++m) {
    std::stringstream declarators((*m)[1].str());
    std::string one;
    // One declaration can hold several comma-separated declarators, and each one yields a member
    // name.
    while (std::getline(declarators, one, ',')) {
      if (one.find("::*") != std::string::npos) continue; // the list's own row type
      std::smatch name;
      // The first identifier of a declarator is its name; anything after it, such as an
      // initialiser, is ignored.
      ASSERT_TRUE(std::regex_search(one, name, std::regex(R"([A-Za-z_]\w*)"))) << one;
      if (name.str() != "kept_") members.insert(LowerLatin(name.str())); // the guard's own copy
    }
  }
  // The two arrays each stand as one row, named like the keys the guard uses.
  std::set<std::string> rows{"trajectory", "predictionhistory"};
  for (const auto &f : TVar::RealFields()) {
    EXPECT_TRUE(rows.insert(std::string(f.name)).second) << f.name << " twice";
  }
  EXPECT_EQ(members, rows);
  // The two array rows stand for eight numbers, which accounts for the difference of 8 − 2 = 6.
  EXPECT_EQ(rows.size(), kVarRealFields - 6) << "five trajectory and three history entries in two rows";
}

} // namespace
} // namespace zr::test
