#pragma once
// One scenario action applied as a step of the scenario applies it.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "files/znScenario.h"
#include "model/znProc.h"

namespace zr::test {

// Sets the named variable's scenario parameter (kParamValue, kParamHighLimit...) to the value;
// fails the test when the action is refused.
inline void ApplyAction(TProc &p, const char *var, std::string_view param, double value) {
  TAction a;
  a.VarName = var;
  a.ParamName = std::string(param);
  a.ParamValue = value;
  ASSERT_EQ(ApplyScenarioAction(p, a), "") << var;
}

} // namespace zr::test
