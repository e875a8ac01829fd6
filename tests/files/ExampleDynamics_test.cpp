// The shipped example stepped as the main window steps it, for what a model element and the speed
// coefficient do to the MVs: nothing that is no number reaches a variable, and a speed coefficient
// changes how fast the MVs move but never where they jump.
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calc/znTune.h"
#include "support/ExampleFixture.h"
#include "files/znScenario.h"
#include "model/znApp.h"
#include "model/znConvert.h"
#include "model/znCreate.h"
#include "model/znProc.h"
#include "model/znVar.h"
#include "model/znVocabulary.h"

namespace zr {
namespace {

class ExampleRun : public test::ExampleTest {
protected:
  std::size_t LinesWith(const std::string &part) const {
    std::size_t n = 0;
    for (const auto *lines : {&log, &calc})
      for (const std::string &line : *lines)
        n += line.find(part) != std::string::npos ? 1 : 0;
    return n;
  }
};

TEST_F(ExampleRun, AnMVElementThatGivesNoNumberIsToldOnceAndTheMVKeepsItsValue) {
  TApp &app = LoadText(Replaced(
      test::ExampleText(),
      R"("inputOrder":"5","OutputOrder":"5","dispersion":"0","freq":"0","timeDelay":"0","k":"1")",
      R"("inputOrder":"5","OutputOrder":"5","dispersion":"0","freq":"0","timeDelay":"0","k":"1e308")"));
  TProc &p = *app.Processors[0];
  const double topBefore = Values(p).at("TI_TOP");
  app.PrepareRun();
  log.clear();
  calc.clear();
  Apply(p, "FI_FEED", kParamValue, 140);
  for (int step = 1; step <= 50; ++step) {
    app.Step();
    for (const auto &v : p.Vars)
      for (const double x : {v->CorrValue, v->CalcValue, v->SSValue, v->ProcValue})
        ASSERT_TRUE(std::isfinite(x)) << v->Name << " at step " << step;
  }
  EXPECT_EQ(LinesWith("не является числом"), 1u);
  EXPECT_EQ(
      LinesWith("Ошибка: выход звена MV входа 1 конфигурации Модель колонны не является числом, FC_REFLUX "
                "сохраняет прежнее значение"),
      1u);
  EXPECT_EQ(LinesWith("Ошибка при просчете"), 0u);
  EXPECT_EQ(Values(p).at("FC_REFLUX"), 45);
  EXPECT_GT(Values(p).at("TI_TOP"), topBefore + 0.5) << "the model still answers the feed";
}

// The solver asks for the steady state at many trial MVs in a step, and with a gain of 1e308 some
// give a number (no move) and others none: the fault is told once while it lasts, and anew only
// after a whole step in which the steady state was a number.
TEST_F(ExampleRun, ASteadyStateThatIsNoNumberIsToldOnceWhileItLasts) {
  const std::string gain = R"("timeDelay":"2","k":"-0.35")";
  TApp &app = LoadText(Replaced(test::ExampleText(), gain, R"("timeDelay":"2","k":"1e308")"));
  TProc &p = *app.Processors[0];
  TETF &element = *p.Tunes[0]->TF(1, 1);
  const auto setGain = [&](double k) { // as the element's page applies an edit
    element.k = k;
    FullElementResetGuard restart;
    element.Prepare();
  };
  const std::string told = "Ошибка: установившийся выход звена 1-1 конфигурации Модель колонны не "
                           "является числом, TI_TOP сохраняет прежнее значение";
  app.PrepareRun();
  log.clear();
  calc.clear();
  Apply(p, "FI_FEED", kParamValue, 140);
  Apply(p, "RVP_BOT", kParamHighLimit, 58); // the solver has to move the MVs
  std::vector<int> toldAt;
  const auto steps = [&](int from, int to) {
    for (int step = from; step <= to; ++step) {
      const std::size_t before = LinesWith(told);
      app.Step();
      for (std::size_t n = LinesWith(told); n > before; --n)
        toldAt.push_back(step);
    }
  };
  steps(1, 20);
  ASSERT_EQ(toldAt.size(), 1u) << "told once while the fault lasts";
  EXPECT_TRUE(element.SteadyFault.Active());
  // One step with a sound gain clears the fault; the gain back gives a new fault, told again.
  setGain(-0.35);
  steps(21, 21);
  EXPECT_FALSE(element.SteadyFault.Active());
  setGain(1e308);
  steps(22, 40);
  ASSERT_EQ(toldAt.size(), 2u);
  EXPECT_EQ(toldAt[1], 22);
  EXPECT_EQ(LinesWith("Ошибка при просчете"), 0u);
}

// "Применить" in the dynamics dialog, "На начало", then "На 1 шаг": the first step moves each MV
// no more than without a speed coefficient. Then a feed raise with a tighter RVP limit, run on
// ("Старт"): the coefficient shapes the MVs' moves, and every run settles where the one without it does.
TEST_F(ExampleRun, ASpeedCoefficientChangesHowFastTheMVsMoveNeverWhereTheyJump) {
  struct Outcome {
    std::map<std::string, double> firstStep, firstAnswer, settled;
  };
  const double coefficients[] = {0.0, 1.0, 10.0, -5.0};
  std::map<double, Outcome> outcomes;
  const char *mvs[] = {"FC_REFLUX", "FC_STEAM"};
  auto moves = [&](const std::map<std::string, double> &before, const std::map<std::string, double> &after) {
    std::map<std::string, double> m;
    for (const char *mv : mvs)
      m[mv] = after.at(mv) - before.at(mv);
    return m;
  };
  for (const double kk : coefficients) {
    TApp &app = LoadText(test::ExampleText());
    TProc &p = *app.Processors[0];
    TTune &tune = *p.Tunes[0];
    // "Применить" for TI_TOP: every CV sharing an input with it takes the coefficient.
    for (std::int32_t j = 1; j <= tune.VVN; ++j)
      tune.KK[j] = kk;
    if (!IsNegligible(kk)) {
      tune.CorrectorOn = true;
      tune.UpdateDynamics();
    }
    app.PrepareNeeded = true;
    // "На начало".
    p.ResetToStart();
    app.CurTime = 0;
    // "На 1 шаг".
    const auto start = Values(p);
    app.PrepareRun();
    app.Step();
    Outcome &o = outcomes[kk];
    o.firstStep = moves(start, Values(p));
    for (const auto &v : p.Vars)
      if (v->Role == vrCV) {
        EXPECT_GE(v->CorrValue, v->ControlMin) << v->Name;
        EXPECT_LE(v->CorrValue, v->ControlMax) << v->Name;
      }

    Apply(p, "FI_FEED", kParamValue, 140);
    Apply(p, "RVP_BOT", kParamHighLimit, 58);
    const auto disturbed = Values(p);
    app.Step();
    o.firstAnswer = moves(disturbed, Values(p));
    for (int step = 0; step < 1200; ++step) // five of the slowest filter's time constants and more
      app.Step();
    o.settled = Values(p);
    DeleteApp(AppCount() - 1);
  }

  const Outcome &plain = outcomes.at(0);
  for (const double kk : coefficients) {
    const Outcome &o = outcomes.at(kk);
    std::printf("KK %g: first step", kk);
    for (const char *mv : mvs)
      std::printf(" %s %+.4g", mv, o.firstStep.at(mv));
    std::printf("; first answer to the feed");
    for (const char *mv : mvs)
      std::printf(" %s %+.4g", mv, o.firstAnswer.at(mv));
    std::printf("; settled");
    for (const char *name : {"FC_REFLUX", "FC_STEAM", "TI_TOP", "PI_TOP", "RVP_BOT"})
      std::printf(" %s %.4g", name, o.settled.at(name));
    std::printf("\n");
    for (const char *mv : mvs)
      EXPECT_LE(std::fabs(o.firstStep.at(mv)), std::fabs(plain.firstStep.at(mv)) + 1e-9) << kk << " " << mv;
    for (const auto &[name, value] : plain.settled)
      EXPECT_NEAR(o.settled.at(name), value, 0.01) << kk << " " << name;
    EXPECT_LE(o.settled.at("RVP_BOT"), 58 + 1e-3) << kk;
  }
  // A lag moves less than the plain answer, a lead more.
  EXPECT_GT(std::fabs(plain.firstAnswer.at("FC_STEAM")), 0.1);
  for (const double kk : {1.0, 10.0})
    EXPECT_LT(std::fabs(outcomes.at(kk).firstAnswer.at("FC_STEAM")),
              std::fabs(plain.firstAnswer.at("FC_STEAM")))
        << kk;
  EXPECT_GT(std::fabs(outcomes.at(-5).firstAnswer.at("FC_STEAM")),
            std::fabs(plain.firstAnswer.at("FC_STEAM")));
}

} // namespace
} // namespace zr
