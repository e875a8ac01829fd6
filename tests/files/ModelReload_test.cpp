// A model's output keeps what its model gives for the inputs it has, however often its application
// is loaded, run, saved and put back to the start, also outside the processor's current set.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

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

  // TI_X outside the current set, FI_Y's element integrating: FI_X at 60 and FI_Y at 30 for as many
  // steps, the first one prepared.
  TApp &IntegratedRun(int steps) {
    TApp &app = LoadText(TwoTunes(false, kGain, kIntegrator));
    TProc &p = *app.Processors[0];
    Apply(p, "FI_X", kParamValue, 60);
    Apply(p, "FI_Y", kParamValue, 30);
    Run(app, 1);
    Run(app, steps - 1);
    return app;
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

// Whatever its models' sums, a CV's value stands in its valid range after every preparation ("На 1
// шаг", "Запуск", the simulation page's "Применить", an applied edit of the variable), every "На
// начало" and every load, as after any step: its process value, steady state and averages follow,
// and a save writes it so. The sums themselves are kept.
TEST_F(ModelReload, ACVStaysInItsValidRangeOverPreparationsResetsAndLoads) {
  const Element lag{etfTransfer, -30, "12 1"}, unit{etfStatic, 1, "1"};
  const struct {
    const char *what;
    Element first, second;
    double fx, fy;
    bool inCurrentSet;
    double limit;   // where a step holds TI_X
    double atReset; // TI_X after "На начало" and after a load
  } cases[] = {
      {"static, then integrating", kGain, kIntegrator, 60, 30, false, 1000, 1000},
      {"integrating, then static", kIntegrator, kGain, 60, 30, false, 1000, 1000},
      {"static, then integrating, in the current set", kGain, kIntegrator, 60, 30, true, 1000, 10},
      {"two static tunes at 900", kGain, unit, 900, 900, false, 1000, 1000},
      {"two static tunes at 900, in the current set", kGain, unit, 900, 900, true, 1000, 10},
      {"a lag of gain -30", lag, unit, 90, 20, false, -1000, -1000},
      {"a lag of gain -30, in the current set", lag, unit, 90, 20, true, -1000, 10},
  };
  const auto expectInRange = [](const TVar &v, const std::string &when) {
    for (const auto &[what, x] : {std::pair{"CorrValue", v.CorrValue},
                                  {"ProcValue", v.ProcValue},
                                  {"SSValue", v.SSValue},
                                  {"CorrAverage", v.CorrAverage},
                                  {"ProcAverage", v.ProcAverage},
                                  {"OldCorrValue", v.OldCorrValue},
                                  {"OldCorrAverage", v.OldCorrAverage},
                                  {"OldProcAverage", v.OldProcAverage}}) {
      EXPECT_GE(x, v.ValidLL) << what << " " << when;
      EXPECT_LE(x, v.ValidHL) << what << " " << when;
    }
  };
  // What a save writes of TI_X.
  const auto expectSavedInRange = [](TApp &app, const std::string &when) {
    const std::string text = ctx().AppFile->AppText(app);
    const auto doc = nlohmann::json::parse(text.substr(text.find('{')));
    for (const auto &v : doc["Procs"][0]["PVs"])
      if (v["Name"] == "TI_X")
        for (const char *key : {"CorrValue", "ProcValue", "SSvalue", "CorrAverage", "ProcAverage"}) {
          const double x = TextToFloat(v[key].get<std::string>());
          EXPECT_TRUE(x >= -1000 && x <= 1000) << key << " " << x << " saved " << when;
        }
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TApp &app = LoadText(TwoTunes(c.inCurrentSet, c.first, c.second));
    TProc &p = *app.Processors[0];
    TVar &ti = Var(p, "TI_X");
    Apply(p, "FI_X", kParamValue, c.fx);
    Apply(p, "FI_Y", kParamValue, c.fy);
    Run(app, 1);
    Run(app, 199);
    ASSERT_EQ(ti.CorrValue, c.limit);
    ASSERT_GT(std::fabs(ti.CalcValue), 1000) << "the models' sum runs past the range";
    for (int again = 0; again < 3; ++again) {
      Run(app, 1);
      EXPECT_EQ(ti.CorrValue, c.limit) << "step " << again;
      expectInRange(ti, "after a step");
    }
    app.PrepareRun();
    EXPECT_EQ(ti.CorrValue, c.limit);
    expectInRange(ti, "after a run's start");
    expectSavedInRange(app, "after a run's start");
    ti.SetValidRange("-500", "500");
    ti.ResetState();
    EXPECT_EQ(ti.CorrValue, c.limit / 2) << "after an edit narrowed the range";
    ti.SetValidRange("-1000", "1000");
    ti.ResetState();
    EXPECT_EQ(ti.CorrValue, c.limit) << "after an edit widened it back";

    p.ResetToStart();
    app.PrepareNeeded = true;
    EXPECT_EQ(ti.CorrValue, c.atReset) << "reset";
    expectInRange(ti, "after a reset");
    expectSavedInRange(app, "after a reset");
    if (!c.inCurrentSet) {
      EXPECT_GT(std::fabs(ti.CalcValue), 1000) << "the reset keeps the models' sum";
    }
    Run(app, 1);
    expectInRange(ti, "one step after the reset");
    Run(app, 199);
    ASSERT_EQ(ti.CorrValue, c.limit);

    TApp &loaded = LoadText(Saved(app));
    TVar &back = Var(*loaded.Processors[0], "TI_X");
    EXPECT_EQ(back.CorrValue, c.atReset) << "loaded";
    expectInRange(back, "after a load");
    if (!c.inCurrentSet) {
      EXPECT_GT(std::fabs(back.CalcValue), 1000) << "the load keeps the models' sum";
    }
    // "На N шагов" prepares nothing more.
    loaded.Step();
    if (!c.inCurrentSet) {
      EXPECT_EQ(back.CorrValue, c.limit) << "a step after the load";
    }
    expectInRange(back, "a step after the load");
    DeleteApp(AppCount() - 1);
  }
}

// An integrator's own sum is not limited: an output it holds at its limit leaves the limit only once
// the sum has come back within the range, however often the run is prepared meanwhile.
TEST_F(ModelReload, AnOutputHeldAtItsLimitByAnIntegratorLeavesItOnceTheSumComesBack) {
  TApp &app = IntegratedRun(200);
  TProc &p = *app.Processors[0];
  TVar &ti = Var(p, "TI_X");
  ASSERT_GT(ti.CalcValue, 1500);
  // The integrator sums FI_Y itself: at -60 it takes 60 a step off.
  const int expected = static_cast<int>(std::floor((ti.CalcValue - 1000) / 60)) + 1;
  Apply(p, "FI_Y", kParamValue, -60);
  int held = 0;
  for (int step = 0; step < 300 && ti.CorrValue == 1000; ++step, ++held) {
    Run(app, 1);
    EXPECT_EQ(ti.CorrValue, std::min(ti.CalcValue + ti.Innovation, 1000.0)) << "step " << step;
    EXPECT_LE(ti.ProcValue, 1000) << "step " << step;
  }
  EXPECT_LT(ti.CorrValue, 1000);
  EXPECT_EQ(held, expected);
  DeleteApp(AppCount() - 1);
}

// "На начало" sets an integrated output's innovation to 0 and leaves the value shown; the next
// preparation, and a load of what was saved then, take it back to the integrator's sum. A file saved
// during the run loads with the value saved.
TEST_F(ModelReload, AResetDropsAnIntegratedOutputsInnovationAtTheNextPreparation) {
  TApp &app = IntegratedRun(10);
  TProc &p = *app.Processors[0];
  TVar &ti = Var(p, "TI_X");
  ti.SetParam("innovation", "7");
  Run(app, 1);
  const double sum = ti.CalcValue;
  ASSERT_EQ(ti.CorrValue, sum + 7);
  const std::string duringRun = ctx().AppFile->AppText(app);
  p.ResetToStart();
  EXPECT_EQ(ti.Innovation, 0);
  EXPECT_EQ(ti.CorrValue, sum + 7);
  const std::string afterReset = ctx().AppFile->AppText(app);
  app.PrepareRun();
  EXPECT_EQ(ti.CorrValue, sum);
  DeleteApp(AppCount() - 1);
  for (const auto &[text, value] : {std::pair{&duringRun, sum + 7}, {&afterReset, sum}}) {
    TVar &back = Var(*LoadText(*text).Processors[0], "TI_X");
    EXPECT_EQ(back.CorrValue, value);
    EXPECT_EQ(back.Innovation, 0);
    DeleteApp(AppCount() - 1);
  }
}

// Two elements of one tune on a member of the current set: an expression gives its response at the
// reset, beyond the range, while an integrator starts again; the member's value stands at the limit.
TEST_F(ModelReload, AResetOfAnIntegratedMemberGivesAnExpressionsResponseWithinTheRange) {
  TApp &built = LoadText(test::ExampleText());
  TProc &bp = *built.Processors[0];
  TVar &fx = AddVariable(bp, "FI_X", vrDV, 50);
  TVar &fy = AddVariable(bp, "FI_Y", vrDV, 20);
  TVar &tx = AddVariable(bp, "TI_X", vrCV, 10);
  bp.VarSets[0]->AddMember(bp.IndexOfComponent(&tx));
  TETF &integrator = AddModel(bp, "Второй режим", {&fx, &fy, &tx});
  integrator.ETFtyp = kIntegrator.kind;
  integrator.k = kIntegrator.k;
  integrator.denum = kIntegrator.denum;
  TTune &tune = *bp.Tunes.back();
  ASSERT_EQ(tune.HVN, 2);
  tune.Ctrl(2, 1) = 2;
  TETF &expression = tune.CreateElement(2, 1);
  expression.inputOrder = bp.Vars[static_cast<std::size_t>(tune.HVID[2])]->Order;
  expression.OutputOrder = tx.Order;
  expression.ETFtyp = etfExpression;
  expression.expression->Expression = "10*FI_Y";

  TApp &app = LoadText(Saved(built));
  TProc &p = *app.Processors[0];
  TVar &ti = Var(p, "TI_X");
  Apply(p, "FI_Y", kParamValue, 200);
  Run(app, 1);
  ASSERT_EQ(ti.CorrValue, 1000);
  p.ResetToStart();
  EXPECT_EQ(ti.CalcValue, 1810) << "10 + 10 x (200 - 20)";
  EXPECT_EQ(ti.CorrValue, 1000);
  TApp &loaded = LoadText(Saved(app));
  EXPECT_EQ(Var(*loaded.Processors[0], "TI_X").CorrValue, 1000);
  DeleteApp(AppCount() - 1);
}

// The edges of the mend: an MV starts from its value at a preparation, also outside its limits; a
// member of the current set whose range was narrowed since the last preparation (by a script) comes
// back at the reset to its initial value within the range.
TEST_F(ModelReload, AnMVKeepsItsValueAtAPreparationAndAResetMemberStartsInsideItsRange) {
  TApp &app = LoadText(test::ExampleText());
  TProc &p = *app.Processors[0];
  TVar &mv = AddVariable(p, "FC_X", vrMV, 0);
  for (const double x : {950.0, 1200.0}) {
    mv.CalcValue = x;
    app.PrepareRun();
    EXPECT_EQ(mv.CorrValue, x);
  }
  TVar &top = Var(p, "TI_TOP");
  ASSERT_EQ(top.InitValue, 72);
  top.SetParam("validhl", "60");
  p.ResetToStart();
  for (const double x : {top.InitValue, top.CorrValue, top.ProcValue, top.CalcValue, top.SSValue,
                         top.ProcAverage, top.CorrAverage})
    EXPECT_EQ(x, 60);
  DeleteApp(AppCount() - 1);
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
