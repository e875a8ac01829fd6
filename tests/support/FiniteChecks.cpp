/*
 * Walks a processor's numbers with gtest EXPECT checks, which record a failure and go on, so one
 * call reports every non-finite value it finds. Each failure is labelled with the field's name and
 * the caller's when text. SavedVariables lists the variables as a read of a saved file gives them
 * back.
 */
#include "support/FiniteChecks.h"

#include <cmath>

#include <gtest/gtest.h>

#include "calc/uCoreHelper.h"
#include "calc/znTune.h"
#include "model/znConvert.h"
#include "model/znEF.h"
#include "model/znProc.h"
#include "model/znVar.h"
#include "rules/uRule.h"
#include "rules/znRules.h"

namespace zr::test {

namespace {
void ExpectFinite(double x, const std::string &what, const std::string &when) {
  EXPECT_TRUE(std::isfinite(x)) << what << " " << when;
}
} // namespace

void ExpectNumbersFinite(TProc &p, const std::string &when) {
  for (const auto &v : p.Vars) {
    for (const auto &f : TVar::RealFields())
      ExpectFinite(v.get()->*f.field, v->Name + "." + std::string(f.name), when);
    for (double x : v->Trajectory)
      ExpectFinite(x, v->Name + " trajectory", when);
    for (double x : v->PredictionHistory)
      ExpectFinite(x, v->Name + " prediction history", when);
  }
  for (const auto &set : p.RuleSets)
    for (const auto &rule : set->Engine.Rules)
      for (const auto *terms : {&rule->IF, &rule->THEN})
        for (const auto &t : *terms) {
          ExpectFinite(t->OldLeftValue, "OldLeftValue", when);
          for (const TTermVar *op : {&t->Left, &t->Right}) {
            ExpectFinite(op->Value, op->Text, when);
            // The text is parsed for a non-finite number only when the operand holds no text of
            // its own.
            if (!op->HoldsText()) {
              EXPECT_FALSE(ReadsNotFinite(op->Text)) << op->Text << " " << when;
            }
          }
        }
  for (const auto &f : p.EFs) {
    ExpectFinite(f->c, f->Name + ".c", when);
    ExpectFinite(f->output, f->Name + ".output", when);
    for (double k : f->k)
      ExpectFinite(k, f->Name + ".k", when);
  }
  for (const auto &t : p.Tunes) {
    const auto element = [&](const TETF *e) {
      // Elements that were never created are null and are skipped.
      if (e == nullptr) return;
      for (double x : {e->y, e->yPrev, e->y0, e->k, e->c})
        ExpectFinite(x, t->Name + " element", when);
    };
    // Indexes start at 1 and stop at kTuneCapacity as well as at the count, so a count above the
    // capacity does not index past the arrays.
    for (std::int32_t i = 1; i <= t->HVN && i <= kTuneCapacity; ++i) {
      element(t->MVTF[i].get());
      element(t->MVFilter[i].get());
      for (std::int32_t j = 1; j <= t->VVN && j <= kTuneCapacity; ++j)
        element(t->TF(i, j).get());
    }
  }
}

std::vector<std::tuple<std::string, int, int>> SavedVariables(const TProc &p) {
  std::vector<std::tuple<std::string, int, int>> vars;
  for (const auto &v : p.Vars)
    vars.emplace_back(v->Name, v->Role, v->Role == vrUV && v->Io < ioLab ? v->Io + ioInput : v->Io);
  return vars;
}

} // namespace zr::test
