// A model's output keeps what its model gives for the inputs it has, however often its application
// is loaded, run, saved and put back to the start, also outside the processor's current set.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "calc/znTune.h"
#include "model/znConvert.h"
#include "model/znVS.h"
#include "rules/uExpr.h"
#include "support/ExampleFixture.h"

namespace zr {
namespace {

// One model element FI_X -> TI_X and what it gives at rest for FI_X 60 (initially 50) and TI_X
// initially 10.
struct ElementCase {
  const char *what;
  std::int32_t kind;
  double k;
  const char *denum;
  double delay;
  const char *expression;
  double atRest;
};

const ElementCase kCases[] = {
    {"static gain", etfStatic, 0.5, "1", 0, "", 15},
    {"1/(3s+1)", etfTransfer, 0.5, "3 1", 0, "", 15},
    {"1/(3s+1) delayed", etfTransfer, 0.5, "3 1", 2, "", 15},
    {"pass-through", etfPass, 1, "1", 0, "", 20},
    {"expression", etfExpression, 1, "1", 0, "0.5*FI_X", 15},
};

class ModelReload : public test::ExampleTest {
protected:
  static TVar &AddVariable(TProc &p, const char *name, std::uint8_t role, double value) {
    auto &v = static_cast<TVar &>(*p.AddAndRegister(ctVar));
    v.SetName(name);
    v.SetParam("role", IntToText(role));
    for (const auto &[key, x] : {std::pair{"validhl", 1000.0},
                                 {"validll", -1000.0},
                                 {"limitmax", 900.0},
                                 {"limitmin", -900.0},
                                 {"controlmax", 800.0},
                                 {"controlmin", -800.0},
                                 {"initvalue", value}})
      v.SetParam(key, FloatToText(x));
    v.ProcValue = v.CalcValue = v.CorrValue = v.SSValue = value;
    return v;
  }

  // The example with DV FI_X (50), CV TI_X (10) and CV TI_Y (33, no element) in the set "Второй
  // режим", not the current one, and a tune bound to that set with the case's element; TI_X also
  // in the current set when asked. Saved.
  std::string Built(const ElementCase &c, bool outputInCurrentSet) {
    TApp &app = LoadText(test::ExampleText());
    TProc &p = *app.Processors[0];
    TVar &fi = AddVariable(p, "FI_X", vrDV, 50);
    TVar &ti = AddVariable(p, "TI_X", vrCV, 10);
    TVar &other = AddVariable(p, "TI_Y", vrCV, 0);
    other.ProcValue = other.CalcValue = other.CorrValue = other.SSValue = 33;
    auto &set = static_cast<TVarSet &>(*p.AddAndRegister(ctVarSet));
    set.SetName("Второй режим");
    for (const TVar *v : {&fi, &ti, &other})
      set.AddMember(p.IndexOfComponent(v));
    if (outputInCurrentSet) p.VarSets[0]->AddMember(p.IndexOfComponent(&ti));
    auto &tune = static_cast<TTune &>(*p.AddAndRegister(ctTune));
    tune.SetName("Второй режим");
    tune.AssociateVarSet(1);
    tune.Ctrl(1, 1) = 2;
    TETF &e = tune.CreateElement(1, 1);
    e.inputOrder = fi.Order;
    e.OutputOrder = ti.Order;
    e.ETFtyp = c.kind;
    e.k = c.k;
    e.denum = c.denum;
    e.timeDelay = c.delay;
    e.expression->Expression = c.expression;
    std::string text = ctx().AppFile->AppText(app);
    DeleteApp(AppCount() - 1);
    return text;
  }

  static TVar &Var(TProc &p, const char *name) {
    return *p.Vars[static_cast<std::size_t>(p.VarIndexByName(name))];
  }

  // "На 1 шаг", or "Просчитать N шагов" after a load, which prepares nothing more.
  static void Run(TApp &app, int steps) {
    if (steps == 1) app.PrepareRun();
    for (int s = 0; s < steps; ++s)
      app.Step();
  }
};

TEST_F(ModelReload, AnOutputHoldsWhatItsModelGivesOverLoadsAndResets) {
  for (const ElementCase &c : kCases)
    for (const bool inCurrentSet : {false, true})
      for (const int steps : {1, 60}) {
        SCOPED_TRACE(std::string(c.what) + (inCurrentSet ? ", TI_X in the current set" : "") + ", " +
                     std::to_string(steps) + " steps a day");
        std::string text = Built(c, inCurrentSet);
        for (int day = 0; day < 6; ++day) {
          TApp &app = LoadText(text);
          TProc &p = *app.Processors[0];
          TVar &ti = Var(p, "TI_X");
          ASSERT_EQ(log.back(), "Приложение загружено!");
          if (day == 0) {
            EXPECT_EQ(ti.CorrValue, 10);
            Apply(p, "FI_X", kParamValue, 60);
          } else {
            EXPECT_NEAR(ti.CorrValue, c.atRest, 1e-9) << "loaded on day " << day;
            EXPECT_NEAR(ti.PredictionValue, c.atRest, 1e-9) << "loaded on day " << day;
          }
          EXPECT_EQ(Var(p, "TI_Y").CorrValue, 33) << "driven by no element, day " << day;
          Run(app, steps);
          if (day > 0 || steps == 60) {
            EXPECT_NEAR(ti.CorrValue, c.atRest, 1e-6) << "run on day " << day;
            EXPECT_NEAR(ti.PredictionValue, c.atRest, 1e-6) << "run on day " << day;
          }
          EXPECT_EQ(Var(p, "FI_X").CorrValue, 60);
          text = ctx().AppFile->AppText(app);
          if (day < 5) DeleteApp(AppCount() - 1);
        }
        // "На начало", then a run, within the last day's session.
        TApp &app = *AppAt(AppCount() - 1);
        TProc &p = *app.Processors[0];
        for (int again = 0; again < 3; ++again) {
          p.ResetToStart();
          app.PrepareNeeded = true;
          EXPECT_NEAR(Var(p, "TI_X").CorrValue, c.atRest, 1e-9) << "reset " << again;
          EXPECT_EQ(Var(p, "TI_Y").CorrValue, 33) << "reset " << again;
          app.PrepareRun();
          for (int s = 0; s < steps; ++s)
            app.Step();
          EXPECT_NEAR(Var(p, "TI_X").CorrValue, c.atRest, 1e-6) << "run after reset " << again;
        }
        DeleteApp(AppCount() - 1);
      }
}

} // namespace
} // namespace zr
