/*
 * Checks that ApplySwitch writes each switch's on/off value into the one field it governs, whether
 * that field lives in the global context, the application, the current processor or the current
 * script. It also checks that switches aimed at a component find nothing to write while nothing is
 * current.
 */
#include "LogicFixture.h"
#include "rules/znScript.h"
#include "ui/logic/Switches.h"

namespace zr::test {
namespace {

using namespace zr::ui;

class SwitchesTest : public LogicTest {};

TEST_F(SwitchesTest, EachBoxWritesItsTargetAndNothingWithoutOne) {
  // Nothing current: the per-component switches find no target and raise nothing.
  for (Switch s : {Switch::SimMode, Switch::InitInnoToZero, Switch::PredictTrajectory, Switch::ScriptRunMemo})
    ApplySwitch(S(), s, false);

  TApp &app = Create();
  TProc &proc = *app.Processors[0];
  proc.AddAndRegister(ctScript);
  S().RebuildTree();
  struct Case {
    Switch which;
    std::function<bool()> target;
  };
  // Each case pairs a switch with a reader of its target field, so one loop covers context-wide,
  // application, processor and solver flags alike.
  const Case cases[] = {
      {Switch::ExtraChecks, [] { return ctx().ExtraChecks; }},
      {Switch::SimMode, [&] { return app.SimMode; }},
      {Switch::InitInnoToZero, [&] { return proc.initinnotozero; }},
      {Switch::PredictTrajectory, [&] { return proc.PredictTrajectory; }},
      {Switch::DumpArrays, [] { return ctx().SolverSwitches.DumpArraysOn; }},
      {Switch::ChoiceFlags, [] { return ctx().SolverSwitches.ChoiceFlagsOn; }},
      {Switch::SubsystemInfo, [] { return ctx().SolverSwitches.SubsystemInfoOn; }},
      {Switch::CVInfo, [] { return ctx().SolverSwitches.CVInfoOn; }},
      {Switch::ForcedSolution, [] { return ctx().SolverSwitches.ForcedSolutionOn; }},
  };
  for (const Case &c : cases) {
    // Going true, false, true shows that each direction is written, not merely set once and left.
    for (bool on : {true, false, true}) {
      ApplySwitch(S(), c.which, on);
      EXPECT_EQ(c.target(), on) << static_cast<int>(c.which);
    }
  }
  // The script's switch needs the script current.
  TScript &script = *proc.Scripts[0];
  // With the variable set current, the script switch has no script to reach, so the script keeps
  // its true value.
  Click(NodeOf(nkVarSet));
  ApplySwitch(S(), Switch::ScriptRunMemo, false);
  EXPECT_TRUE(script.ScriptRunMemoOn);
  Click(NodeOf(nkScript));
  ApplySwitch(S(), Switch::ScriptRunMemo, false);
  EXPECT_FALSE(script.ScriptRunMemoOn);
}

} // namespace
} // namespace zr::test
