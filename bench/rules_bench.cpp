// One pass of a rule set: a 50-rule crisp set, and the 20-rule fuzzy reference system with
// fuzzylite's process() on the same rules beside it.
#include <benchmark/benchmark.h>

#include <string>

#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znProc.h"
#include "model/znTables.h"
#include "model/znVar.h"
#include "rules/znRules.h"
#include "support/FuzzyReference.h"

namespace {

using namespace zr;

void Operand(TTermVar &op, const TVar &v) {
  op.Typ = okVar;
  op.SetVarByName(v.Name);
  op.SetAttr("value");
}

// The left operand is the variable's "value" attribute and the right a constant text, so the sign
// alone decides whether the term compares, crosses or acts.
void Term(TTerm &t, const TVar &v, TTermSign sign, const std::string &constant) {
  t.TermTyp = tkTerm;
  t.Sign = sign;
  Operand(t.Left, v);
  t.Right.Typ = okConst;
  t.Right.SetText(constant);
}

// Twenty variables; rules with every comparison and crossing sign, OR groups, pulse, event
// counting, delay, ":=" and "+=".
void BM_CrispRuleSet50(benchmark::State &state) {
  ResetContext();
  LoadParameterTables(std::string(ZR_SETTINGS_DIR) + "/");
  TApp app;
  TProc &p = *app.AddProcessor();
  std::vector<TVar *> vars;
  // Variables V0..V19 start at 0, 5, …, 95.
  for (int k = 0; k < 20; ++k) {
    auto &v = static_cast<TVar &>(*p.AddAndRegister(ctVar));
    v.SetParam("name", "V" + std::to_string(k));
    v.SetParam("value", IntToText(k * 5));
    vars.push_back(&v);
  }
  auto &rs = static_cast<TRuleSet &>(*p.AddAndRegister(ctRuleSet));
  const TTermSign signs[] = {tsEqual, tsGreater, tsLess, tsCrossUp, tsCrossDown};
  for (int i = 0; i < 50; ++i) {
    TRule &r = rs.AddRule();
    // Rule i tests variable i % 20 with the five signs in turn against (i·7) % 100; rule 13 gives
    // a cross-up on V13 at 91.
    Term(r.AddCondition(), *vars[i % 20], signs[i % 5], IntToText((i * 7) % 100));
    // The second term compares against −1, which every starting value passes.
    Term(r.AddCondition(), *vars[(i + 3) % 20], tsGreater, "-1");
    // Every fourth rule adds an OR marker with a third comparison after it.
    if (i % 4 == 0) {
      r.AddCondition().TermTyp = tkOr;
      Term(r.AddCondition(), *vars[(i + 7) % 20], tsLess, IntToText(i * 2));
    }
    // Every third rule assigns i; the others add 1 on even i and subtract 1 on odd i, so rule 4
    // adds 1 to V15.
    if (i % 3 == 0)
      Term(r.AddAction(), *vars[(i + 11) % 20], tsAssign, IntToText(i));
    else
      Term(r.AddAction(), *vars[(i + 11) % 20], i % 2 == 0 ? tsAdd : tsSubtract, "1");
    // Ten rules pulse, eight (0, 7, …, 49) count events, and five (0, 11, …, 44) wait two steps.
    r.Pulse = i % 5 == 0;
    if (i % 7 == 0) {
      r.EventType = etEveryNth;
      r.MaxEventCount = 3;
    }
    if (i % 11 == 0) r.Delay = 2;
  }
  rs.SetParam("active", "0");
  // Prepared once before the loop, so the loop times Execute alone.
  rs.PrepareRun();
  for (auto _ : state)
    rs.Execute();
}
BENCHMARK(BM_CrispRuleSet50);

// Both fuzzy benchmarks take these three inputs, so they evaluate the same point.
const double kFuzzyInputs[3] = {37.3, 12.9, 6.1};

void BM_FuzzyRuleSet20(benchmark::State &state) {
  ResetContext();
  TApp app;
  test::FuzzyRefRuleSet rs(*app.AddProcessor());
  rs.SetInputs(kFuzzyInputs);
  for (auto _ : state)
    rs.Rules->Execute();
  benchmark::DoNotOptimize(rs.OutputSet(0).output);
}
BENCHMARK(BM_FuzzyRuleSet20);

void BM_Fuzzylite20(benchmark::State &state) {
  ResetContext();
  TApp app;
  test::FuzzyRefRuleSet rs(*app.AddProcessor());
  auto engine = test::MakeFuzzyliteReference(rs);
  // The inputs go in under the reference input names, in the same order as kFuzzyInputs.
  for (int i = 0; i < 3; ++i)
    engine->setInputValue(test::kFuzzyRefInputs[i].Name, kFuzzyInputs[i]);
  for (auto _ : state)
    engine->process();
  benchmark::DoNotOptimize(engine->getOutputValue("Y1"));
}
BENCHMARK(BM_Fuzzylite20);

} // namespace
