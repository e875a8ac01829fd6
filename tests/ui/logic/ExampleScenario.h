#pragma once
// The example scenario of the shipped example application, made through the engine as the step
// dialog makes actions. Its text is committed as data/examples/stabilizer.scn.
#include <string>
#include <string_view>

#include "model/znProc.h"
#include "ui/logic/ScenarioEngine.h"

namespace zr::test {

inline void BuildStabilizerScenario(ui::ScenarioEngine &engine, const TProc &proc) {
  engine.NewScenario("Рост загрузки", "Пример: ступенька по сырью и ответ ограничений");
  struct Step {
    const char *role, *var;
    std::string_view param;
    double value;
    bool on;
    std::int32_t delay;
  };
  const Step steps[] = {
      {"DV", "FI_FEED", kParamValue, 140, true, 5},   {"CV", "RVP_BOT", kParamHighLimit, 58, true, 10},
      {"CV", "TI_TOP", kParamLowLimit, 68, true, 0},  {"MV", "FC_STEAM", kParamReqMode, 0, false, 10},
      {"MV", "FC_STEAM", kParamReqMode, 1, true, 10}, {"DV", "FI_FEED", kParamValue, 120, true, 15},
  };
  for (const Step &s : steps) {
    TAction a;
    a.ActionID = engine.TakeActionID();
    a.VarSetName = "Основной режим";
    a.RoleName = s.role;
    a.VarName = s.var;
    a.StepNo = engine.Scenario.ActionCount() + 1;
    a.ParamName = std::string(s.param);
    a.OnFlag = s.on;
    a.ParamValue = s.value;
    a.StepDelay = s.delay;
    a.VarIndex = proc.VarIndexByName(s.var);
    engine.ActionAdd(a);
  }
}

} // namespace zr::test
