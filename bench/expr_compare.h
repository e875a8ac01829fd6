#pragma once
// Formula-like expressions over four bound variables, evaluated by the expression object (the text
// route) and by muparser on the same values. The shared texts are parenthesised where the two
// differ: muparser's "^" associates to the right and its comparisons bind loosely.
#include <muParser.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "model/znApp.h"
#include "model/znProc.h"
#include "model/znVar.h"
#include "rules/uExpr.h"

namespace zr::bench {

struct ExprCase {
  const char *name;
  const char *ours;     // with its target
  const char *muparser; // the right side
};

inline const std::vector<ExprCase> &ExprCases() {
  static const std::vector<ExprCase> cases = {
      {"linear", "y = 2*a + 3*b - c/4 + 0.5*d", "2*a + 3*b - c/4 + 0.5*d"},
      {"product", "y = (a + b)*(c - d)/2", "(a + b)*(c - d)/2"},
      {"power", "y = (a^2 + b^2)^0.5 + (c^3)", "(a^2 + b^2)^0.5 + (c^3)"},
      {"functions", "y = sqrt(abs(a*b)) + exp(c/10) - ln(d)", "sqrt(abs(a*b)) + exp(c/10) - ln(d)"},
      {"trigonometry", "y = sin(a)*cos(b) + sin(c/d)", "sin(a)*cos(b) + sin(c/d)"},
      {"comparisons", "y = (a > b)*c + (a < b)*d", "(a > b)*c + (a < b)*d"},
      {"nested", "y = ((a + 1)*(b + 2) + (c + 3)*(d + 4))/((a + b + c + d)*2)",
       "((a + 1)*(b + 2) + (c + 3)*(d + 4))/((a + b + c + d)*2)"},
  };
  return cases;
}

// Sets of values for a, b, c and d (d stays positive for ln, c/d and a > b stay clear of the
// evaluator's comparison tolerance).
inline const std::vector<std::vector<double>> &ExprValueSets() {
  static const std::vector<std::vector<double>> sets = {
      {1.75, -0.5, 12.25, 3},
      {-2.5, 0.125, -7.75, 0.5},
      {1234.5678, 987.654321, 3.25, 1e-3},
      {0.001, 250, 0.3333333333333333, 42},
  };
  return sets;
}

// A processor with the variables y, a, b, c, d, and both evaluators bound to them.
class ExprBench {
public:
  ExprBench() : proc_(app_.AddProcessor()) {
    for (const char *name : {"y", "a", "b", "c", "d"}) {
      auto &v = static_cast<TVar &>(*proc_->AddAndRegister(ctVar));
      v.SetName(name);
    }
    for (const ExprCase &c : ExprCases()) {
      ours_.push_back(std::make_unique<TExpression>(proc_));
      ours_.back()->Expression = c.ours;
      ours_.back()->Compile(messages_.emplace_back());
      reference_.push_back(std::make_unique<mu::Parser>());
      mu::Parser &p = *reference_.back();
      for (std::size_t k = 0; k < 4; ++k)
        p.DefineVar(std::string(1, static_cast<char>('a' + k)), &values_[k]);
      p.SetExpr(c.muparser);
    }
  }

  void SetValues(const std::vector<double> &v) {
    for (std::size_t k = 0; k < 4; ++k) {
      values_[k] = v[k];
      proc_->Vars[k + 1]->CorrValue = v[k];
    }
  }

  std::size_t Count() const { return ours_.size(); }
  const std::string &Message(std::size_t i) const { return messages_[i]; }
  TExprValue Ours(std::size_t i) const { return ours_[i]->Evaluate(); }
  double Reference(std::size_t i) const { return reference_[i]->Eval(); }

  // Both sides agree within a relative 1e-12 (muparser computes in double).
  bool Agree(std::size_t i) const {
    const TExprValue r = Ours(i);
    const double want = Reference(i);
    return r.Ok && std::fabs(static_cast<double>(r.Value) - want) <= 1e-12 * std::fmax(1.0, std::fabs(want));
  }

private:
  TApp app_;
  TProc *proc_;
  double values_[4] = {};
  std::vector<std::unique_ptr<TExpression>> ours_;
  std::vector<std::unique_ptr<mu::Parser>> reference_;
  std::vector<std::string> messages_;
};

} // namespace zr::bench
