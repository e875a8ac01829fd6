/*
 * Improves the MVs without derivatives, judging each point by rerunning the chain and summing
 * weighted CV penalties. Search probes each MV to build a gradient step and line-searches along it
 * in ten rounds of shrinking steps. It then repeats the same from a shifted start, and finally
 * line-searches along the line from the worse end to the better one. best_ and bestCost_ are
 * shared by every line search, so a point is kept only if it is no worse than anything seen since
 * Search began.
 */
#pragma once
// The search state of one iterative MV improvement; the improvement's own unit and its tests use it.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "calc/uSolveIter.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znProc.h"
#include "model/znVar.h"

namespace zr {

namespace iter {
constexpr std::int32_t kStepDivisor = 5;
constexpr double kNoCost = 1e32;
constexpr std::int32_t kMaxPasses = 101;

// Priority below 2 weighs 1, and higher priorities weigh 6^(priority-1): priority 2 gives 6,
// priority 3 gives 36.
inline double Weight(std::int32_t priority) {
  return priority < 2 ? 1.0 : std::pow(6.0, priority - 1);
}
} // namespace iter

class TMVSearch {
public:
  // Collects the masked MVs in the processor's variable order, and best_ starts at their current
  // values. The spans are views, so the caller's arrays must outlive the object, and mvs_ points
  // into p.Vars.
  TMVSearch(TProc &p, std::span<const std::int32_t> mask, std::span<const std::int32_t> optMode,
            std::span<const std::int32_t> mainOptMode, const TSolverChain &chain)
      : proc_(p), mask_(mask), opt_(optMode), mainOpt_(mainOptMode), chain_(chain) {
    const auto n = static_cast<std::int32_t>(p.Vars.size());
    for (std::int32_t i = 1; i <= n; ++i) {
      TVar &v = *p.Vars[static_cast<std::size_t>(i - 1)];
      if (v.Role == vrMV && Masked(i)) mvs_.push_back(&v);
    }
    const std::size_t m = mvs_.size();
    steps_.assign(m, 0);
    saved_.assign(m, 0);
    gradient_.assign(m, 0);
    best_.resize(m);
    v1_.assign(m, 0);
    v2_.assign(m, 0);
    for (std::size_t j = 0; j < m; ++j)
      best_[j] = mvs_[j]->SSValue;
  }

  bool Empty() const { return mvs_.empty(); }

  void Search() {
    bestCost_ = iter::kNoCost;
    GradientSteps();
    saved_ = steps_;
    LineSearchRounds();
    Take(v1_);
    cost1_ = lastCost_;
    ShiftMVs();
    GradientSteps();
    LineSearchRounds();
    Take(v2_);
    cost2_ = lastCost_;
    // Ties make v1_ the end to move to. When the second phase finds nothing below the first
    // phase's best, its line searches end in RestoreBest, so v2_ can equal v1_ and the final steps
    // are then zero.
    const bool second = cost1_ > cost2_;
    const std::vector<double> &to = second ? v2_ : v1_;
    const std::vector<double> &from = second ? v1_ : v2_;
    for (std::size_t j = 0; j < mvs_.size(); ++j) {
      steps_[j] = to[j] - from[j];
      mvs_[j]->SSValue = to[j];
    }
    LineSearchRounds();
  }

  void RestoreBest() {
    for (std::size_t j = 0; j < mvs_.size(); ++j)
      mvs_[j]->SSValue = best_[j];
    lastCost_ = bestCost_;
  }

  void CopyToCorrected() {
    for (TVar *v : mvs_)
      v->CorrValue = v->SSValue;
  }

  const std::vector<TVar *> &MVs() const { return mvs_; }

  // Debugging logs that nothing calls: every variable with the last cost, the listed MVs' steps,
  // and the two end points with their costs.
  void LogValues() const {
    std::string line;
    for (const auto &v : proc_.Vars)
      line += v->Name + "=" + FloatToText(v->SSValue) + " ";
    ctx().CalcPrn.Print(line + "  Cost=" + FloatToText(lastCost_));
  }
  void LogSteps() const {
    std::string line;
    for (std::size_t j = 0; j < mvs_.size(); ++j)
      line += mvs_[j]->Name + "=" + FloatToText(steps_[j]) + " ";
    ctx().CalcPrn.Print(line);
  }
  void LogEnds() const {
    auto end = [](const char *caption, const std::vector<double> &v, double cost) {
      std::string line = caption;
      for (double x : v)
        line += FloatToText(x) + " ";
      ctx().CalcPrn.Print(line + "cost=" + FloatToText(cost));
    };
    end("V1: ", v1_, cost1_);
    end("V2: ", v2_, cost2_);
  }

private:
  bool Masked(std::int32_t i) const {
    return static_cast<std::size_t>(i) < mask_.size() && mask_[static_cast<std::size_t>(i)] != 0;
  }
  std::int32_t At(std::span<const std::int32_t> a, std::int32_t i) const {
    return static_cast<std::size_t>(i) < a.size() ? a[static_cast<std::size_t>(i)] : 0;
  }

  // Only active, masked CVs count. Example: a limited CV with band 0..10, x = 12, p = 2, mode 3
  // and priority 3 gives b = 2, adding 8e6; then c = 2*4 + |12 - 5| = 15, weighted by 36 to 540,
  // for 8,000,540 in all.
  double Cost() {
    if (chain_)
      chain_(proc_);
    else
      proc_.CalcChainShort();
    double s = 0;
    const auto n = static_cast<std::int32_t>(proc_.Vars.size());
    for (std::int32_t i = 1; i <= n; ++i) {
      const TVar &v = *proc_.Vars[static_cast<std::size_t>(i - 1)];
      if (v.ActMode == cmInactive || v.Role != vrCV || !Masked(i)) continue;
      const double x = v.SSValue, p = v.Penalty;
      double a = 0, b = 0;
      if (v.Limited) {
        if (x < v.ControlL) a = v.ControlL - x;
        if (x > v.ControlH) b = x - v.ControlH;
        s += (a + b) * p * p * 1000000;
      }
      double c = 0;
      switch (At(opt_, i)) {
      case 1:
        c = At(mainOpt_, i) == 1 ? p * x * 1000 : p * x;
        break;
      case 2:
        c = At(mainOpt_, i) == 2 ? -p * x * 1000 : -p * x;
        break;
      case 3:
        c = (a + b) * p * p + std::fabs(x - 0.5 * v.ControlL - 0.5 * v.ControlH);
        break;
      case 4:
        c = std::fabs(x - v.SV);
        break;
      default:
        break;
      }
      s += iter::Weight(v.PriorityCV) * c;
    }
    lastCost_ = s;
    return s;
  }

  static double Probe(const TVar &v) {
    // A 25th of the band's width: a band of 0..10 gives about 0.4.
    return std::fabs(v.ControlH - v.ControlL - 2e-5) / iter::kStepDivisor / iter::kStepDivisor;
  }

  // Each MV is probed alone from the same base cost, and gradient_ holds the cost drop, so a
  // positive entry means that moving up helped. g is the smallest |probe/drop|, which makes the
  // steepest MV's step five probes. Example: probes of 0.4 with drops 2 and 1 give g = 0.2 and
  // steps of 2 and 1.
  void GradientSteps() {
    const double c0 = Cost();
    for (std::size_t j = 0; j < mvs_.size(); ++j) {
      TVar &v = *mvs_[j];
      steps_[j] = Probe(v);
      v.SSValue += steps_[j];
      gradient_[j] = c0 - Cost();
      v.SSValue -= steps_[j];
    }
    double g = iter::kNoCost;
    for (std::size_t j = 0; j < mvs_.size(); ++j)
      if (!IsNegligible(gradient_[j])) g = std::min(g, std::fabs(steps_[j] / gradient_[j]));
    for (std::size_t j = 0; j < mvs_.size(); ++j) {
      gradient_[j] = g * gradient_[j];
      steps_[j] = iter::kStepDivisor * gradient_[j];
    }
  }

  // Steps the MVs, clamped to their bands, for at most kMaxPasses points. The first worse point
  // reverses direction from where it stands, so the next pass returns to the previous point and
  // continues beyond it. A second worse point restores the best point and ends the search.
  void LineSearch() {
    double previous = 0, scale = 1;
    bool reversal = true;
    for (std::int32_t pass = 1; pass <= iter::kMaxPasses; ++pass) {
      for (std::size_t j = 0; j < mvs_.size(); ++j) {
        TVar &v = *mvs_[j];
        v.SSValue += steps_[j];
        if (v.SSValue < v.ControlL) v.SSValue = v.ControlL;
        if (v.SSValue > v.ControlH) v.SSValue = v.ControlH;
      }
      const double c = Cost();
      // While the cost hardly changes the steps grow, so that a flat stretch is crossed quickly.
      if (pass > 1 && std::fabs(previous - c) < previous * 1e-5 * 0.1 && scale > 1e-5) {
        // The threshold is a millionth of the previous cost, and scale allows only a few tenfold
        // growths. With a negative previous cost the threshold is negative, so the steps never
        // grow.
        scale /= 10;
        for (double &s : steps_)
          if (s < 1e20) s *= 10;
      }
      previous = c;
      // An equal cost counts as better, so a return to the best point after a reversal is
      // accepted.
      if (c <= bestCost_) {
        Take(best_);
        bestCost_ = c;
      } else if (reversal) {
        for (double &s : steps_)
          s = -s;
        reversal = false;
      } else {
        RestoreBest();
        return;
      }
    }
  }

  void LineSearchRounds() {
    // The steps shrink fivefold after each round, so the tenth round starts at 1/5^9 of the first
    // round's steps, apart from any growth.
    for (int r = 0; r < 10; ++r) {
      LineSearch();
      for (double &s : steps_)
        s /= iter::kStepDivisor;
    }
  }

  void ShiftMVs() {
    for (std::size_t j = 0; j < mvs_.size(); ++j) {
      TVar &v = *mvs_[j];
      const double h = Probe(v);
      // Moves up by the probe when the value is below the probe, otherwise down, without clamping:
      // 0.2 with a probe of 0.4 becomes 0.6, and 5 becomes 4.6.
      if (v.SSValue < h)
        v.SSValue += h;
      else
        v.SSValue -= h;
      steps_[j] = saved_[j];
    }
  }

  void Take(std::vector<double> &to) const {
    for (std::size_t j = 0; j < mvs_.size(); ++j)
      to[j] = mvs_[j]->SSValue;
  }

  TProc &proc_;
  std::span<const std::int32_t> mask_, opt_, mainOpt_;
  TSolverChain chain_;
  std::vector<TVar *> mvs_;
  std::vector<double> steps_, saved_, gradient_, best_, v1_, v2_;
  // lastCost_ is the latest evaluation, or the best cost after RestoreBest; cost1_ and cost2_ are
  // the costs at the two ends.
  double bestCost_ = iter::kNoCost, cost1_ = 0, cost2_ = 0, lastCost_ = 0;
};

} // namespace zr
