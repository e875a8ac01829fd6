// A model's output keeps what its model gives for the inputs it has, however often its application
// is loaded, run, saved and put back to the start, also outside the processor's current set.
#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "calc/znTune.h"
#include "model/znConvert.h"
#include "model/znVS.h"
#include "rules/uExpr.h"
#include "support/ExampleFixture.h"

namespace zr {
namespace {

// One model element FI_X -> TI_X, what it gives one step after FI_X went from 50 to 60 with TI_X at
// its initial 10, and what it gives at rest. An expression, which every preparation rests, gives its
// share at a reset also to a member of the current set.
struct ElementCase {
  const char *what;
  std::int32_t kind;
  double k;
  const char *denum;
  double delay;
  const char *expression;
  double oneStep;
  double atRest;
  bool restsAtReset = false;
};

const ElementCase kCases[] = {
    {"static gain", etfStatic, 0.5, "1", 0, "", 15, 15},
    {"1/(3s+1)", etfTransfer, 0.5, "3 1", 0, "", 11.25, 15},
    {"1/(3s+1) delayed", etfTransfer, 0.5, "3 1", 2, "", 10, 15},
    {"pass-through", etfPass, 1, "1", 0, "", 20, 20},
    {"expression", etfExpression, 1, "1", 0, "0.5*FI_X", 15, 15, true},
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

  // A set of the members named and a tune bound to it, with an element from its first input to its
  // first output.
  static TETF &AddModel(TProc &p, const char *name, std::initializer_list<const TVar *> members) {
    auto &set = static_cast<TVarSet &>(*p.AddAndRegister(ctVarSet));
    set.SetName(name);
    for (const TVar *v : members)
      set.AddMember(p.IndexOfComponent(v));
    auto &tune = static_cast<TTune &>(*p.AddAndRegister(ctTune));
    tune.SetName(name);
    tune.AssociateVarSet(p.VarSetCount() - 1);
    tune.Ctrl(1, 1) = 2;
    TETF &e = tune.CreateElement(1, 1);
    e.inputOrder = p.Vars[static_cast<std::size_t>(tune.HVID[1])]->Order;
    e.OutputOrder = p.Vars[static_cast<std::size_t>(tune.VVID[1])]->Order;
    return e;
  }

  static std::string Saved(TApp &app) {
    std::string text = ctx().AppFile->AppText(app);
    DeleteApp(AppCount() - 1);
    return text;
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
    if (outputInCurrentSet) p.VarSets[0]->AddMember(p.IndexOfComponent(&ti));
    TETF &e = AddModel(p, "Второй режим", {&fi, &ti, &other});
    e.ETFtyp = c.kind;
    e.k = c.k;
    e.denum = c.denum;
    e.timeDelay = c.delay;
    e.expression->Expression = c.expression;
    return Saved(app);
  }

  struct Element {
    std::int32_t kind;
    double k;
    const char *denum;
  };
  static constexpr Element kGain{etfStatic, 0.5, "1"};
  static constexpr Element kIntegrator{etfTransfer, 1, "1 0"};

  // The example with TI_X (10) modelled by two tunes bound to two sets: FI_X (50) through the first
  // element (0.5) and FI_Y (20) through the second (1). Saved.
  std::string TwoTunes(bool outputInCurrentSet, Element first = kGain, Element second = {etfStatic, 1, "1"}) {
    TApp &app = LoadText(test::ExampleText());
    TProc &p = *app.Processors[0];
    TVar &fx = AddVariable(p, "FI_X", vrDV, 50);
    TVar &fy = AddVariable(p, "FI_Y", vrDV, 20);
    TVar &ti = AddVariable(p, "TI_X", vrCV, 10);
    if (outputInCurrentSet) p.VarSets[0]->AddMember(p.IndexOfComponent(&ti));
    for (const auto &[name, in, element] : {std::tuple{"Второй режим", &fx, first}, {"Третий режим", &fy, second}}) {
      TETF &e = AddModel(p, name, {in, &ti});
      e.ETFtyp = element.kind;
      e.k = element.k;
      e.denum = element.denum;
    }
    return Saved(app);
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

// A member of the current set is put back to its initial value at every load and "На начало", and its
// model's response comes again as the run goes on; an output outside the set holds what its model
// gives at once and keeps it.
TEST_F(ModelReload, AnOutputHoldsWhatItsModelGivesOverLoadsAndResets) {
  for (const ElementCase &c : kCases)
    for (const bool inCurrentSet : {false, true})
      for (const int steps : {1, 60}) {
        SCOPED_TRACE(std::string(c.what) + (inCurrentSet ? ", TI_X in the current set" : "") + ", " +
                     std::to_string(steps) + " steps a day");
        std::string text = Built(c, inCurrentSet);
        const bool fromStart = inCurrentSet && !c.restsAtReset;
        const double atStart = fromStart ? 10 : c.atRest;
        const double oneStep = fromStart ? c.oneStep : c.atRest;
        for (int day = 0; day < 6; ++day) {
          TApp &app = LoadText(text);
          TProc &p = *app.Processors[0];
          TVar &ti = Var(p, "TI_X");
          ASSERT_EQ(log.back(), "Приложение загружено!");
          if (day == 0) {
            EXPECT_EQ(ti.CorrValue, 10);
            Apply(p, "FI_X", kParamValue, 60);
          } else {
            EXPECT_NEAR(ti.CorrValue, atStart, 1e-9) << "loaded on day " << day;
            if (!fromStart) {
              EXPECT_NEAR(ti.PredictionValue, c.atRest, 1e-9) << "loaded on day " << day;
            }
          }
          EXPECT_EQ(Var(p, "TI_Y").CorrValue, 33) << "driven by no element, day " << day;
          Run(app, steps);
          const double ran = steps == 60 ? c.atRest : day == 0 ? c.oneStep : oneStep;
          EXPECT_NEAR(ti.CorrValue, ran, 1e-6) << "run on day " << day;
          if (ran == c.atRest) {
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
          EXPECT_NEAR(Var(p, "TI_X").CorrValue, atStart, 1e-9) << "reset " << again;
          EXPECT_EQ(Var(p, "TI_Y").CorrValue, 33) << "reset " << again;
          Run(app, 1);
          EXPECT_NEAR(Var(p, "TI_X").CorrValue, oneStep, 1e-9) << "one step after reset " << again;
          Run(app, 59);
          EXPECT_NEAR(Var(p, "TI_X").CorrValue, c.atRest, 1e-6) << "run after reset " << again;
        }
        DeleteApp(AppCount() - 1);
      }
}

// Two tunes that model one output both give it their share at every load and reset, whether the
// processor puts it back to its initial value or keeps it.
TEST_F(ModelReload, AnOutputOfTwoTunesKeepsBothTunesShares) {
  for (const bool inCurrentSet : {false, true}) {
    SCOPED_TRACE(inCurrentSet ? "TI_X in the current set" : "TI_X outside the current set");
    std::string text = TwoTunes(inCurrentSet);
    const double atStart = inCurrentSet ? 10 : 25;
    for (int day = 0; day < 4; ++day) {
      TApp &app = LoadText(text);
      TProc &p = *app.Processors[0];
      if (day == 0) {
        Apply(p, "FI_X", kParamValue, 60);
        Apply(p, "FI_Y", kParamValue, 30);
      } else {
        EXPECT_NEAR(Var(p, "TI_X").CorrValue, atStart, 1e-9) << "loaded on day " << day;
      }
      Run(app, 1);
      EXPECT_NEAR(Var(p, "TI_X").CorrValue, 25, 1e-9) << "run on day " << day;
      text = ctx().AppFile->AppText(app);
      if (day < 3) DeleteApp(AppCount() - 1);
    }
    TApp &app = *AppAt(AppCount() - 1);
    TProc &p = *app.Processors[0];
    for (int again = 0; again < 3; ++again) {
      p.ResetToStart();
      EXPECT_NEAR(Var(p, "TI_X").CorrValue, atStart, 1e-9) << "reset " << again;
      Run(app, 1);
      EXPECT_NEAR(Var(p, "TI_X").CorrValue, 25, 1e-9) << "run after reset " << again;
    }
    DeleteApp(AppCount() - 1);
  }
}

// An output that an integrating element of either tune drives has no rest: outside the current set
// a reset and a load keep it where its run left it, at its valid limit, whatever the other tune's
// element is; in the set it starts again from its initial value.
TEST_F(ModelReload, AResetKeepsAnIntegratedOutputWhateverItsOtherTuneIs) {
  const struct {
    const char *what;
    Element first, second;
  } cases[] = {
      {"static, then integrating", kGain, kIntegrator},
      {"integrating, then static", kIntegrator, kGain},
      {"both integrating", kIntegrator, kIntegrator},
  };
  for (const auto &c : cases)
    for (const bool inCurrentSet : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (inCurrentSet ? ", TI_X in the current set" : ""));
      TApp &app = LoadText(TwoTunes(inCurrentSet, c.first, c.second));
      TProc &p = *app.Processors[0];
      TVar &ti = Var(p, "TI_X");
      Apply(p, "FI_X", kParamValue, 60);
      Apply(p, "FI_Y", kParamValue, 30);
      const double kept = inCurrentSet ? 10 : 1000;
      for (int again = 0; again < 3; ++again) {
        Run(app, 1);
        Run(app, 99);
        ASSERT_EQ(ti.CorrValue, 1000) << "run " << again;
        p.ResetToStart();
        EXPECT_EQ(ti.CorrValue, kept) << "reset " << again;
        EXPECT_EQ(ti.ProcValue, kept) << "reset " << again;
        EXPECT_LE(ti.SSValue, 1000) << "reset " << again;
      }
      Run(app, 10);
      TApp &loaded = LoadText(Saved(app));
      EXPECT_EQ(Var(*loaded.Processors[0], "TI_X").CorrValue, kept) << "loaded";
      DeleteApp(AppCount() - 1);
    }
}

// After "На начало" an Inactive input adds nothing to a member of the current set until it is Active
// again, and an output outside the set keeps its share without gaining it again.
TEST_F(ModelReload, AnInactiveInputAddsNothingAfterAReset) {
  for (const bool inCurrentSet : {false, true}) {
    SCOPED_TRACE(inCurrentSet ? "TI_X in the current set" : "TI_X outside the current set");
    TApp &app = LoadText(Built(kCases[1], inCurrentSet));
    TProc &p = *app.Processors[0];
    TVar &fi = Var(p, "FI_X"), &ti = Var(p, "TI_X");
    Apply(p, "FI_X", kParamValue, 60);
    Run(app, 60);
    ASSERT_NEAR(ti.CorrValue, 15, 1e-6);
    fi.SetActMode(cmInactive);
    fi.SetReqMode(cmInactive);
    for (int again = 0; again < 2; ++again) {
      p.ResetToStart();
      EXPECT_NEAR(ti.CorrValue, inCurrentSet ? 10 : 15, 1e-9) << "reset " << again;
      Run(app, 1);
      Run(app, 9);
      EXPECT_NEAR(ti.CorrValue, inCurrentSet ? 10 : 15, 1e-9) << "10 steps after reset " << again;
    }
    ASSERT_EQ(fi.ActMode, cmInactive);
    fi.SetActMode(cmActive);
    fi.SetReqMode(cmActive);
    Run(app, 1);
    EXPECT_NEAR(ti.CorrValue, inCurrentSet ? 11.25 : 15, 1e-9);
    Run(app, 59);
    EXPECT_NEAR(ti.CorrValue, 15, 1e-6);
    DeleteApp(AppCount() - 1);
  }
}

// An expression element, which every preparation rests at the present values, gives its response at
// a reset also from an Inactive input, to a member of the current set too, and keeps it as it runs.
TEST_F(ModelReload, AnExpressionGivesItsResponseAtAResetFromAnInactiveInput) {
  for (const bool inCurrentSet : {false, true}) {
    SCOPED_TRACE(inCurrentSet ? "TI_X in the current set" : "TI_X outside the current set");
    TApp &app = LoadText(Built(kCases[4], inCurrentSet));
    TProc &p = *app.Processors[0];
    TVar &fi = Var(p, "FI_X"), &ti = Var(p, "TI_X");
    Apply(p, "FI_X", kParamValue, 60);
    Run(app, 1);
    fi.SetActMode(cmInactive);
    fi.SetReqMode(cmInactive);
    for (int again = 0; again < 2; ++again) {
      p.ResetToStart();
      EXPECT_NEAR(ti.CorrValue, 15, 1e-9) << "reset " << again;
      Run(app, 1);
      Run(app, 9);
      EXPECT_NEAR(ti.CorrValue, 15, 1e-9) << "10 steps after reset " << again;
    }
    DeleteApp(AppCount() - 1);
  }
}

// An output that two tunes model is named with its tunes once, when the load prepares its run: not
// again at a run's start or step that changes nothing, whatever the tunes' modes. An output that
// comes to be shared later is named at the next run's start.
TEST_F(ModelReload, AnOutputOfTwoTunesIsNamedOnceWhenItsRunIsPrepared) {
  const auto told = [](const char *var, const char *first, const char *second) {
    return std::string("Внимание: переменную ") + var + " моделируют несколько конфигураций (" + first + ", " +
           second + "): на каждом шаге она получает приращения всех, в любом их режиме, а решатель берет ее " +
           "модель только из конфигурации " + first;
  };
  const auto times = [this](const std::string &line) { return std::count(calc.begin(), calc.end(), line); };
  const std::string tiX = told("TI_X", "Второй режим", "Третий режим");
  TApp &app = LoadText(TwoTunes(false));
  TProc &p = *app.Processors[0];
  EXPECT_EQ(log.back(), "Приложение загружено!");
  EXPECT_EQ(times(tiX), 1);
  p.Tunes.back()->SetActMode(cmInactive);
  for (int run = 0; run < 3; ++run) {
    app.PrepareRun();
    Run(app, 1);
    Run(app, 5);
  }
  p.ResetToStart();
  Run(app, 1);
  EXPECT_EQ(times(tiX), 1);

  TVar &tiZ = AddVariable(p, "TI_Z", vrCV, 0);
  AddModel(p, "Четвертый режим", {&Var(p, "FI_X"), &tiZ});
  AddModel(p, "Пятый режим", {&Var(p, "FI_Y"), &tiZ});
  Run(app, 1);
  EXPECT_EQ(times(tiX), 1);
  EXPECT_EQ(times(told("TI_Z", "Четвертый режим", "Пятый режим")), 1);
  Run(app, 1);
  EXPECT_EQ(times(told("TI_Z", "Четвертый режим", "Пятый режим")), 1);
  DeleteApp(AppCount() - 1);
}

} // namespace
} // namespace zr
