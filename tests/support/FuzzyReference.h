#pragma once
// One 20-rule fuzzy system built twice: as a rule set of a processor and as a fuzzylite engine of
// the zero-order Takagi-Sugeno form (trapezoid inputs, constant outputs at the level centres,
// Minimum/Maximum, General activation, no aggregation, weighted average), which computes the
// same weighted average of level centres. Header-only: the tests and the benchmarks use it, and
// only they link fuzzylite.
#include <fl/Headers.h>

#include <memory>
#include <string>
#include <vector>

#include "model/znApp.h"
#include "model/znProc.h"
#include "model/znVar.h"
#include "rules/znRules.h"

namespace zr::test {

struct FuzzyRefVar {
  const char *Name;
  double Min;
  double Max;
  std::int32_t Levels;
};

inline constexpr FuzzyRefVar kFuzzyRefInputs[] = {{"X1", 0, 100, 5}, {"X2", -50, 50, 3}, {"X3", 0, 10, 7}};
inline constexpr FuzzyRefVar kFuzzyRefOutputs[] = {{"Y1", 0, 1000, 5}, {"Y2", -1, 1, 3}};

struct FuzzyRefCondition {
  int Input;
  std::int32_t Level; // from 1
};

struct FuzzyRefRule {
  std::vector<std::vector<FuzzyRefCondition>> Groups; // AND within a group, OR between groups
  int Output;
  std::int32_t Level;
};

// Twenty rules with one to three OR groups of one or two conditions each.
inline std::vector<FuzzyRefRule> FuzzyRefRules() {
  std::vector<FuzzyRefRule> rules;
  for (int i = 0; i < 20; ++i) {
    FuzzyRefRule r;
    for (int g = 0; g < 1 + i % 3; ++g) {
      std::vector<FuzzyRefCondition> group;
      for (int c = 0; c < 1 + (i + g) % 2; ++c) {
        const int input = (i + g + c) % 3;
        group.push_back({input, 1 + (i * 7 + g * 3 + c) % kFuzzyRefInputs[input].Levels});
      }
      r.Groups.push_back(group);
    }
    r.Output = i % 2;
    r.Level = 1 + (i * 5) % kFuzzyRefOutputs[r.Output].Levels;
    rules.push_back(r);
  }
  return rules;
}

// The system on a rule set of the processor: the inputs' variables first, then the outputs';
// each variable has one fuzzy set of default levels over its range. Linked and Active.
struct FuzzyRefRuleSet {
  std::vector<TVar *> Inputs;
  std::vector<TVar *> Outputs;
  TRuleSet *Rules = nullptr;

  explicit FuzzyRefRuleSet(TProc &p) {
    auto addVar = [&](const FuzzyRefVar &d) {
      auto &v = static_cast<TVar &>(*p.AddAndRegister(ctVar));
      v.SetParam("name", d.Name);
      return &v;
    };
    for (const auto &d : kFuzzyRefInputs)
      Inputs.push_back(addVar(d));
    for (const auto &d : kFuzzyRefOutputs)
      Outputs.push_back(addVar(d));
    Rules = static_cast<TRuleSet *>(p.AddAndRegister(ctRuleSet));
    TFRuleSet &e = Rules->Engine;
    auto addSet = [&](const TVar *v, const FuzzyRefVar &d) {
      e.AddFuzzySet(p.IndexOfComponent(v), "value", d.Levels).MakeDefaultLevels(d.Levels, d.Min, d.Max);
    };
    for (std::size_t i = 0; i < Inputs.size(); ++i)
      addSet(Inputs[i], kFuzzyRefInputs[i]);
    for (std::size_t i = 0; i < Outputs.size(); ++i)
      addSet(Outputs[i], kFuzzyRefOutputs[i]);
    auto isTerm = [](TTerm &t, const TVar &v, TTermSign sign, const std::string &level) {
      t.TermTyp = tkTerm;
      t.Sign = sign;
      t.Left.Typ = okVar;
      t.Left.SetVarByName(v.Name);
      t.Left.SetAttr("value");
      t.Right.Typ = okFuzzyLevel;
      t.Right.Text = level;
    };
    for (const FuzzyRefRule &fr : FuzzyRefRules()) {
      TRule &r = Rules->AddRule();
      for (std::size_t g = 0; g < fr.Groups.size(); ++g) {
        if (g > 0) r.AddCondition().TermTyp = tkOr;
        for (const FuzzyRefCondition &c : fr.Groups[g])
          isTerm(r.AddCondition(), *Inputs[c.Input], tsIs, InputSet(c.Input).Level(c.Level).Name);
      }
      isTerm(r.AddAction(), *Outputs[fr.Output], tsIsAction, OutputSet(fr.Output).Level(fr.Level).Name);
    }
    Rules->SetParam("active", "0");
    Rules->PrepareRun();
  }

  TFuzzySet &InputSet(int i) const { return *Rules->Engine.FuzzySets[static_cast<std::size_t>(i)]; }
  TFuzzySet &OutputSet(int i) const {
    return *Rules->Engine.FuzzySets[std::size(kFuzzyRefInputs) + static_cast<std::size_t>(i)];
  }
  void SetInputs(const double (&x)[3]) {
    for (std::size_t i = 0; i < Inputs.size(); ++i)
      Inputs[i]->SetParam("value", RunTimeFloatText(x[i]));
  }
};

// The same system in fuzzylite, with the levels' corners and centres taken from the rule set.
inline std::unique_ptr<fl::Engine> MakeFuzzyliteReference(const FuzzyRefRuleSet &rs) {
  auto engine = std::make_unique<fl::Engine>("reference");
  for (std::size_t i = 0; i < std::size(kFuzzyRefInputs); ++i) {
    auto *in = new fl::InputVariable(kFuzzyRefInputs[i].Name, kFuzzyRefInputs[i].Min, kFuzzyRefInputs[i].Max);
    const TFuzzySet &set = rs.InputSet(static_cast<int>(i));
    for (std::int32_t k = 1; k <= set.fuzzyLevelCount; ++k) {
      const TFuzzyLevel &l = set.Level(k);
      in->addTerm(new fl::Trapezoid(l.Name, l.a0, l.a1, l.a2, l.a3));
    }
    engine->addInputVariable(in);
  }
  for (std::size_t i = 0; i < std::size(kFuzzyRefOutputs); ++i) {
    auto *out =
        new fl::OutputVariable(kFuzzyRefOutputs[i].Name, kFuzzyRefOutputs[i].Min, kFuzzyRefOutputs[i].Max);
    const TFuzzySet &set = rs.OutputSet(static_cast<int>(i));
    for (std::int32_t k = 1; k <= set.fuzzyLevelCount; ++k)
      out->addTerm(new fl::Constant(set.Level(k).Name, set.Level(k).sred));
    out->setAggregation(fl::null);
    out->setDefuzzifier(new fl::WeightedAverage(fl::WeightedDefuzzifier::TakagiSugeno));
    out->setDefaultValue(fl::nan);
    out->setLockPreviousValue(false);
    engine->addOutputVariable(out);
  }
  auto *block = new fl::RuleBlock("rules");
  block->setConjunction(new fl::Minimum);
  block->setDisjunction(new fl::Maximum);
  block->setImplication(fl::null);
  block->setActivation(new fl::General);
  for (const FuzzyRefRule &fr : FuzzyRefRules()) {
    std::string text = "if ";
    for (std::size_t g = 0; g < fr.Groups.size(); ++g) {
      text += g > 0 ? " or (" : "(";
      for (std::size_t c = 0; c < fr.Groups[g].size(); ++c) {
        const FuzzyRefCondition &cond = fr.Groups[g][c];
        text += (c > 0 ? " and " : "") + std::string(kFuzzyRefInputs[cond.Input].Name) + " is " +
                rs.InputSet(cond.Input).Level(cond.Level).Name;
      }
      text += ")";
    }
    text += " then " + std::string(kFuzzyRefOutputs[fr.Output].Name) + " is " +
            rs.OutputSet(fr.Output).Level(fr.Level).Name;
    block->addRule(fl::Rule::parse(text, engine.get()));
  }
  engine->addRuleBlock(block);
  return engine;
}

} // namespace zr::test
