#pragma once
// Named variables and formulas on one processor, with the calculation log captured.
#include <string>
#include <utility>
#include <vector>

#include "model/VarFixture.h"
#include "model/znEF.h"
#include "model/znProc.h"
#include "model/znVar.h"

namespace zr::test {

// An Active linear formula c + sum k_i x_i into out on the processor, prepared.
inline TEF &AddLinearFormula(TProc &p, double c, const std::vector<std::pair<TVar *, double>> &inputs,
                             TVar *out) {
  TEF &f = static_cast<TEF &>(*p.AddAndRegister(ctEF));
  f.SetModesActive();
  f.c = c;
  f.pvnum = static_cast<std::int32_t>(inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    f.pvorder[static_cast<int>(i) + 1] = inputs[i].first->Order;
    f.k[static_cast<int>(i) + 1] = inputs[i].second;
  }
  f.outputorder = out != nullptr ? out->Order : -1;
  f.PrepareRun();
  return f;
}

class EFTest : public VarTest {
protected:
  void SetUp() override {
    VarTest::SetUp();
    ctx().CalcPrn.SetCallback([this](const std::string &line) { CalcLog.push_back(line); });
  }

  // A registered variable with every value at v.
  TVar &NamedVar(const std::string &name, double v = 0) {
    TVar &var = AddRegisteredVar();
    var.SetName(name);
    var.ProcValue = var.CalcValue = var.CorrValue = var.SSValue = var.InitValue = v;
    return var;
  }
  std::int32_t IndexOf(const TVar &v) { return Proc().IndexOfComponent(&v); }

  // An Active formula of the processor.
  TEF &NewFormula() {
    TEF &f = static_cast<TEF &>(*Proc().AddAndRegister(ctEF));
    f.SetModesActive();
    return f;
  }
  // A linear formula c + sum k_i x_i into out, prepared.
  TEF &Linear(double c, const std::vector<std::pair<TVar *, double>> &inputs, TVar *out) {
    return AddLinearFormula(Proc(), c, inputs, out);
  }
  // An expression formula into out, prepared (and so compiled).
  TEF &Expression(const std::string &text, TVar *out) {
    TEF &f = NewFormula();
    f.EFtyp = efExpression;
    f.SetParam("expression", text);
    f.outputorder = out != nullptr ? out->Order : -1;
    f.PrepareRun();
    return f;
  }

  std::vector<std::string> CalcLog;
};

} // namespace zr::test
