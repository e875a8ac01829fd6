/*
 * Computes steady-state values for a processor's variables by choosing values for the free MV
 * variables, so that the CV variables stay inside their bands and follow their optimization
 * directions. Run builds a linear model from the processor's formulas and tunes: gains, link
 * kinds, bands, targets and directions. It then splits the variables into subsystems joined by
 * manipulated links and solves each one. Each subsystem gets several candidates from weighted
 * least squares over MV and CV plans and from iterative improvement; each candidate is checked by
 * running the processor's chain and scored, and the best is written back. Per-variable arrays are
 * 1-based, sized n+1, and rebuilt by BuildModel before any solve; the solve steps share V, Target,
 * the plans and the scratch vectors, so they must run in the order SolveSubsystem gives.
 */
#include "calc/znSolven.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "calc/uCoreHelper.h"
#include "calc/znTune.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znEF.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znVar.h"
#include "model/znVocabulary.h"
#include "servers/znDateTime.h"

namespace zr {

namespace {

// Stands for an unbounded limit: unlimited variables get bands of plus or minus 1e20, and
// BuildModel resets every band to it before filling the real ones.
constexpr double kBig = 1e20;
// Starting best cost for the trials, so the first trial whose finite cost lies below it becomes
// the best.
constexpr double kNoCost = 1e32;
// Caps the item count used for plan counts at 30, so a plan search runs at most 2^30-1 trials.
constexpr std::int32_t kMaxPlanItems = 30;
const std::string kRule(36, '=');

void Print(const std::string &text) {
  ctx().CalcPrn.Print(text);
}

// Weight of a priority rank: 1 for ranks below 2, otherwise 6^(p-1). Rank 2 weighs 6 and rank 3
// weighs 36, so one miss at a higher rank outweighs several at lower ranks.
double PriorityWeight(std::int32_t p) {
  return p < 2 ? 1.0 : std::pow(6.0, p - 1);
}

std::string NowText() {
  return FormatDateTime("dd.mm.yyyy hh:nn:ss", ctx().Now(), StandardServerFormats());
}

// Sets SolverReady back on every way out once the calculation took it.
class SolverBusy {
public:
  SolverBusy() { ctx().SolverReady = false; }
  ~SolverBusy() { ctx().SolverReady = true; }
  SolverBusy(const SolverBusy &) = delete;
  SolverBusy &operator=(const SolverBusy &) = delete;
};

// Adds without wrapping past the int64 maximum. Only a positive b is checked, which covers the
// priority score, where counts and powers are not negative.
std::int64_t SaturatedAdd(std::int64_t a, std::int64_t b) {
  if (b > 0 && a > std::numeric_limits<std::int64_t>::max() - b)
    return std::numeric_limits<std::int64_t>::max();
  return a + b;
}

// Multiplies, returning the int64 maximum when a*b would exceed it; for example 2^62 times 4 gives
// the maximum. A zero factor returns 0 before the division is reached.
std::int64_t SaturatedMul(std::int64_t a, std::int64_t b) {
  if (a == 0 || b == 0) return 0;
  if (a > std::numeric_limits<std::int64_t>::max() / b) return std::numeric_limits<std::int64_t>::max();
  return a * b;
}

// Number of non-empty subsets of the items, 2^k-1 with k capped at kMaxPlanItems: 3 items give 7
// plans and 0 items give 0.
std::int64_t PlanCountOf(std::size_t items) {
  const auto bits = static_cast<std::int32_t>(std::min<std::size_t>(items, kMaxPlanItems));
  return (std::int64_t{1} << bits) - 1;
}

} // namespace

// Every per-variable array is sized n+1 because indices run 1..n with slot 0 unused; the gain and
// link matrices are (n+1)x(n+1), flattened. The constructor throws before sizing when the
// processor holds more variables than kSolverCapacity.
TSolver::TSolver(TProc &p, TSolverChain chain) : proc_(p), chain_(std::move(chain)) {
  if (p.Vars.size() > static_cast<std::size_t>(kSolverCapacity))
    throw Error("Ошибка: в процессоре " + p.Name + " больше " + IntToText(kSolverCapacity) +
                " переменных для расчета управлений");
  n = static_cast<std::int32_t>(p.Vars.size());
  const auto size = static_cast<std::size_t>(n + 1);
  Kmatr.assign(size * size, 0);
  CtrlM.assign(size * size, 0);
  for (auto *a : {&V, &Inno, &Vmin, &Vmax, &Lo, &Hi, &Target, &VurBefore, &VurOpt, &Scale, &MScale, &sums_,
                  &x0_, &x_, &StartV, &BestV})
    a->assign(size, 0);
  for (auto *a :
       {&OptMode, &MainOptMode, &Prior, &InCalc, &Ctrl, &CtrlCV, &OutLim, &SubNet, &Mask, &direction_})
    a->assign(size, 0);
  done_.assign(size, 0);
}

// Maps a 1-based solver index to the processor's 0-based variable list without a range check;
// callers pass 1..n or an index from CheckedIndex.
TVar &TSolver::Var(std::int32_t i) const {
  return *proc_.Vars[static_cast<std::size_t>(i - 1)];
}

// Turns a 0-based list index, read from a formula, tune or loop, into a 1-based solver index. It
// throws when the index lies outside 0..n-1, so a bad reference stops the run before any array is
// indexed with it.
std::int32_t TSolver::CheckedIndex(std::int32_t listIndex) const {
  if (listIndex < 0 || listIndex >= n)
    throw Error("Ошибка: индекс переменной " + IntToText(listIndex) + " вне списка процессора " + proc_.Name);
  return listIndex + 1;
}

// Runs the processor's calculation chain once so dependent variables follow the values just
// written. It uses the chain given to the constructor when there is one, otherwise the processor's
// short chain, and counts each run in ChainRuns.
void TSolver::RunChain() {
  ++ChainRuns;
  if (chain_)
    chain_(proc_);
  else
    proc_.CalcChainShort();
}

// ---- Entry ---------------------------------------------------------------------------------

void TSolver::LogHeader() const {
  const TApp *app = proc_.App();
  Print("РАСЧЕТ УПРАВЛЕНИЙ (ВРЕМЯ " + NowText() + " | " + FloatToText(app != nullptr ? app->CurTime : 0) +
        ")");
}

// Steps: print the header, and skip when there are no variables or when another calculation holds
// the ready flag. Then build the model, stop if any relevant value is not finite, and solve unless
// no free control exists. The values taken before the solve let KeepFiniteValues restore any
// variable the solve left non-finite.
void TSolver::Run() {
  Print(kRule);
  LogHeader();
  if (n == 0) {
    Print("Нет переменных для расчета");
    return;
  }
  // This check comes before SolverBusy is created, so a refused run leaves the flag as the running
  // calculation set it.
  if (!ctx().SolverReady) {
    Print("В процессе...");
    return;
  }
  SolverBusy busy;
  LogTuneSequences();
  // BuildModel runs before the finite check because it fills InCalc, which selects the variables
  // that are checked.
  BuildModel();
  if (!ValuesAreNumbers()) {
    Print(kRule);
    return;
  }
  if (ctx().SolverSwitches.DumpArraysOn) DumpArrays();
  if (NoControls) {
    Print("Нет включенных управлений. Решение искать не требуется.");
  } else {
    const std::vector<TValues> before = TakeValues();
    SolveAll();
    KeepFiniteValues(before);
  }
  if (ctx().SolverSwitches.CVInfoOn) LogActiveAttributes();
  Print(kRule);
}

// Checks all four values of MV, CV and DV variables and of every variable the model calculates.
// NotNumberTold prints the error once per stretch of non-finite values and clears when the values
// are finite again.
bool TSolver::ValuesAreNumbers() const {
  bool all = true;
  for (std::int32_t i = 1; i <= n; ++i) {
    TVar &v = Var(i);
    if (v.Role != vrMV && v.Role != vrCV && v.Role != vrDV && InCalc[i] == 0) continue;
    const bool finite = std::isfinite(v.SSValue) && std::isfinite(v.CalcValue) &&
                        std::isfinite(v.CorrValue) && std::isfinite(v.Innovation);
    if (!finite && !v.NotNumberTold) Print("Ошибка: значение " + v.Name + " не является числом");
    v.NotNumberTold = !finite;
    all = all && finite;
  }
  return all;
}

// Snapshot of the SS, Calc and Corr values, indexed 1..n like the solver arrays; slot 0 keeps its
// default.
std::vector<TSolver::TValues> TSolver::TakeValues() const {
  std::vector<TValues> values(static_cast<std::size_t>(n + 1));
  for (std::int32_t i = 1; i <= n; ++i) {
    const TVar &v = Var(i);
    values[static_cast<std::size_t>(i)] = {v.SSValue, v.CalcValue, v.CorrValue};
  }
  return values;
}

// Finite bounds at the edge of the doubles overflow the sums of the candidates: a variable the solve
// left without a finite value keeps the one it came with, and the print tells it once.
void TSolver::KeepFiniteValues(const std::vector<TValues> &before) {
  for (std::int32_t i = 1; i <= n; ++i) {
    TVar &v = Var(i);
    const bool finite = std::isfinite(v.SSValue) && std::isfinite(v.CalcValue) && std::isfinite(v.CorrValue);
    if (!finite) {
      const TValues &kept = before[static_cast<std::size_t>(i)];
      v.SSValue = kept.SS;
      v.CalcValue = kept.Calc;
      v.CorrValue = kept.Corr;
      if (!v.SolutionFaultTold)
        Print("Ошибка: решение для " + v.Name + " не является числом, оставлено прежнее значение");
    }
    v.SolutionFaultTold = !finite;
  }
}

// Subsystems are found first because each solve works only on the variables its mask selects. The
// numbered subsystems are solved in turn. Subsystem 0 then solves all of them together, but only
// when forced solutions are on, there is more than one subsystem, and the solutions applied so far
// left CVs outside (OutCVSum).
void TSolver::SolveAll() {
  FindSubsystems();
  Print(SubNetCount > 1 ? "Количество подсистем: " + IntToText(SubNetCount) : "Обнаружена одна подсистема");
  Print("Все управления:");
  std::string line = "MV: ";
  for (std::int32_t i = 1; i <= n; ++i) {
    const TVar &v = Var(i);
    if (v.Role == vrMV && v.ActMode != cmInactive) line += v.Name + "=" + FloatToText(v.SSValue) + ", ";
  }
  Print(line);
  // FindSubsystems keeps only labels with at least two members, so this size test passes for each
  // numbered subsystem.
  for (std::int32_t k = 1; k <= SubNetCount; ++k)
    if (SubsystemSize(k) > 1) SolveSubsystem(k);
  if (ctx().SolverSwitches.ForcedSolutionOn && SubNetCount > 1 && OutCVSum > 0) SolveSubsystem(0);
}

// Prints each tune's output sequence by name. Negative entries name no variable and are skipped,
// and the count is clamped to the tune's capacity.
void TSolver::LogTuneSequences() const {
  for (const auto &tp : proc_.Tunes) {
    const TTune &t = *tp;
    std::string line = "Последовательность для " + t.Name + ": ";
    for (std::int32_t k = 1; k <= std::clamp(t.VVN, 0, kTuneCapacity); ++k) {
      const std::int32_t index = t.OutputSequence[k];
      if (index < 0) continue;
      line += Var(CheckedIndex(index)).Name + ", ";
    }
    Print(line);
  }
}

// ---- Model -----------------------------------------------------------------------------------

void TSolver::BuildModel() {
  // Every array is reset first because SolveNonlinear calls BuildModel again, and the new build
  // must not keep entries from an earlier one. K(i,j) is the gain from variable i into variable j.
  // The diagonal starts at 1 and is zeroed for each variable that a formula or tune defines.
  NoControls = false;
  MVPlanCount = CVPlanCount = 0;
  OutCVSum = 0;
  std::fill(Kmatr.begin(), Kmatr.end(), 0.0);
  std::fill(CtrlM.begin(), CtrlM.end(), std::uint8_t{0});
  for (auto *a : {&OptMode, &MainOptMode, &Prior, &InCalc, &Ctrl, &CtrlCV, &OutLim, &direction_})
    std::fill(a->begin(), a->end(), 0);
  for (auto *a : {&Inno, &V, &Target, &VurBefore, &VurOpt, &Scale, &MScale, &sums_})
    std::fill(a->begin(), a->end(), 0.0);
  std::fill(Vmin.begin(), Vmin.end(), -kBig);
  std::fill(Lo.begin(), Lo.end(), -kBig);
  std::fill(Vmax.begin(), Vmax.end(), kBig);
  std::fill(Hi.begin(), Hi.end(), kBig);
  std::fill(done_.begin(), done_.end(), std::uint8_t{0});
  for (std::int32_t i = 1; i <= n; ++i)
    K(i, i) = 1;

  for (std::int32_t i = 1; i <= n; ++i) {
    const TVar &v = Var(i);
    V[i] = v.SSValue;
    Inno[i] = v.Innovation;
    // Both the working and the main direction start from the variable's own optimization
    // direction. Formulas and derived directions may later change OptMode, while MainOptMode keeps
    // what the variable or its formula set.
    OptMode[i] = MainOptMode[i] = v.OptimizationDirect;
  }

  // Formulas.
  std::vector<std::pair<std::int32_t, double>> links;
  // Formulas are read before tunes. done_ marks an output once a formula with inputs defines it,
  // and any later formula or tune for that same output is skipped.
  for (const auto &fp : proc_.EFs) {
    TEF &f = *fp;
    const std::int32_t out = f.OutputIndex();
    // A formula with an input that names no variable is left out, as the cycle leaves it out.
    if (out < 0 || !f.InputsResolved()) continue;
    // An output index outside the list (a script may write one): told once, as the step tells it.
    if (out >= n) {
      // Evaluated only so that its error is reported; the output gets no row in the model.
      f.CalculateGuarded();
      continue;
    }
    const std::int32_t j = CheckedIndex(out);
    if (done_[j] != 0 || Var(j).ActMode == cmInactive) continue;
    links.clear();
    double free = 0;
    // A linear formula gives its gains and free term directly. An expression is linearized at the
    // current point: its derivatives become the gains and its remaining constant becomes the free
    // term.
    if (f.EFtyp == efLinear) {
      for (std::int32_t q = 1; q <= std::clamp(f.pvnum, 0, kSolverCapacity); ++q)
        links.emplace_back(CheckedIndex(f.pvid[q]), f.k[q]);
      free = f.c;
    } else if (f.EFtyp == efExpression) {
      // A formula whose linear form cannot be computed stays out of the model.
      const TLinearForm form = f.expression.Linearize();
      bool ok = form.FreeTerm.Ok;
      for (const TExprTerm &t : form.Terms)
        ok = ok && t.Derivative.Ok;
      if (!ok) continue;
      for (const TExprTerm &t : form.Terms)
        links.emplace_back(CheckedIndex(t.Index), static_cast<double>(t.Derivative.Value));
      free = static_cast<double>(form.FreeTerm.Value);
    } else {
      continue;
    }
    // Calculated as the step calculates it: a formula that raises is told once and stays out.
    if (!f.CalculateGuarded()) continue;
    // The output is now calculated by the model, so its diagonal is cleared and only its inputs
    // feed it. Every input joins the calculation with priority 1. Inputs that are CV or MV form
    // manipulated links (kind 1); other inputs form no link.
    InCalc[j] = 1;
    K(j, j) = 0;
    for (const auto &[i, coefficient] : links) {
      InCalc[i] = 1;
      K(i, j) = coefficient;
      const std::uint8_t role = Var(i).Role;
      if (role == vrCV || role == vrMV) Link(i, j) = 1;
      Prior[i] = 1;
    }
    // A formula with optimization on overrides the variable's directions. A formula without it
    // clears only the working direction and leaves MainOptMode as it was.
    if (f.optimizationactive) {
      OptMode[j] = MainOptMode[j] = f.optimizationdirect;
    } else {
      OptMode[j] = 0;
    }
    direction_[j] = OptMode[j];
    // The formula's free term is folded into the output's innovation offset.
    Inno[j] += free;
    // An output is marked done only when the formula had inputs, so a constant formula still lets
    // a tune define the same output.
    if (!links.empty()) done_[j] = 1;
  }

  // Tunes, as the last rebuild left their gains.
  for (const auto &tp : proc_.Tunes) {
    const TTune &t = *tp;
    if (t.HVN < 1 || t.VVN < 1) continue;
    const std::int32_t hvn = std::min(t.HVN, kTuneCapacity), vvn = std::min(t.VVN, kTuneCapacity);
    for (std::int32_t o = 1; o <= vvn; ++o) {
      if (t.VVID[o] < 0) continue;
      const std::int32_t j = CheckedIndex(t.VVID[o]);
      if (done_[j] != 0 || Var(j).ActMode == cmInactive) continue;
      InCalc[j] = 1;
      K(j, j) = 0;
      Prior[j] = Var(j).PriorityCV;
      for (std::int32_t h = 1; h <= hvn; ++h) {
        // An input or an element that names no variable acts on nothing.
        if (t.Ctrl(h, o) == 0 || !t.TF(h, o) || t.TF(h, o)->ETFtyp == 0 || !t.TF(h, o)->Bound() || t.HVID[h] < 0)
          continue;
        const std::int32_t i = CheckedIndex(t.HVID[h]);
        const TVar &in = Var(i);
        InCalc[i] = 1;
        K(i, j) = t.Kmodel(h, o);
        // The link is kind 1 (manipulated) when the tune marks the pair as controlled and the
        // input allows solver control. Any other bound element is a disturbance link (kind 2),
        // whose effect ComputeTargets removes from the target.
        Link(i, j) = t.Ctrl(h, o) == 1 && in.SolverControl ? 1 : 2;
        Prior[i] = in.Priority;
      }
      direction_[j] = OptMode[j];
      done_[j] = 1;
    }
    // This second pass covers every output and sets its offset so the model reproduces the initial
    // point: Inno = init(out) - sum of K times init(in). For example, init(out) 10 with one input
    // of gain 2 and init 3 gives Inno 4.
    for (std::int32_t o = 1; o <= vvn; ++o) {
      if (t.VVID[o] < 0) continue;
      const std::int32_t j = CheckedIndex(t.VVID[o]);
      double s = 0;
      for (std::int32_t h = 1; h <= hvn; ++h) {
        if (t.HVID[h] < 0) continue;
        const std::int32_t i = CheckedIndex(t.HVID[h]);
        s += K(i, j) * Var(i).InitValue;
      }
      Inno[j] = Var(j).InitValue - s;
    }
  }

  // Inactive variables lose every link in both directions, so they take no part in directions,
  // free controls or subsystems.
  for (std::int32_t i = 1; i <= n; ++i)
    if (Var(i).ActMode == cmInactive)
      for (std::int32_t k = 1; k <= n; ++k)
        Link(i, k) = Link(k, i) = 0;

  // Bands in model units.
  for (std::int32_t i = 1; i <= n; ++i) {
    const TVar &v = Var(i);
    // Each band subtracts the offset. Lo/Hi are the hard control limits and Vmin/Vmax the soft
    // ones. A limited CV uses its control limits and any other limited variable its L/H limits,
    // each narrowed by the soft deltas and 1e-5; for example, ControlMin 10, Inno 2 and
    // SoftDeltaMin 0.5 give Vmin 8.50001.
    Lo[i] = v.ControlMin - Inno[i];
    Hi[i] = v.ControlMax - Inno[i];
    if (v.Limited) {
      const bool cv = v.Role == vrCV;
      const double low = cv ? v.ControlMin : v.ControlL, high = cv ? v.ControlMax : v.ControlH;
      Vmin[i] = low - Inno[i] + v.SoftDeltaMin + 1e-5;
      Vmax[i] = high - Inno[i] - v.SoftDeltaMax - 1e-5;
    } else {
      Vmin[i] = -kBig;
      Vmax[i] = kBig;
    }
    // A set-point variable (mode 4) gets its soft and hard bands both from SV less the offset,
    // widened by its soft deltas.
    if (OptMode[i] == 4) {
      Vmin[i] = v.SV - Inno[i] - v.SoftDeltaMin;
      Vmax[i] = v.SV - Inno[i] + v.SoftDeltaMax;
      Lo[i] = Vmin[i];
      Hi[i] = Vmax[i];
    }
    // Scale normalizes costs by a band edge: 1/Vmax, or 1/Vmin when Vmax is negligible, or 1 when
    // both are negligible.
    if (!IsNegligible(Vmax[i]))
      Scale[i] = 1 / Vmax[i];
    else if (!IsNegligible(Vmin[i]))
      Scale[i] = 1 / Vmin[i];
    else
      Scale[i] = 1;
    const double width = Vmax[i] - Vmin[i];
    // MScale weights a CV's residual in least squares by its full limit span against its soft band
    // width. A span of 100 over a band of 20 gives 5; a negligible band gives 1.
    MScale[i] = IsNegligible(width) ? 1 : (v.LimitMax - v.LimitMin) / width;
  }

  // Targets computed before directions are derived are kept as VurBefore; SolveSubsystem aims its
  // second least-squares candidate at them.
  ComputeTargets();
  VurBefore = Target;

  // Directions: set ones first, then backward through the manipulated links, then forward.
  for (std::int32_t i = 1; i <= n; ++i)
    if (Var(i).ActMode != cmInactive && OptMode[i] != 0 && OptMode[i] != 3) direction_[i] = OptMode[i];
  // Derived directions never overwrite a set-point variable (mode 4) or a DV or UV variable.
  auto derives = [this](std::int32_t q) {
    const std::uint8_t role = Var(q).Role;
    return OptMode[q] != 4 && role != vrDV && role != vrUV;
  };
  // Backward pass, repeated n times so a direction can travel back along a chain of up to n links.
  // For each manipulated link, an output with direction 1 adds its input's gain into sums_ and one
  // with direction 2 subtracts it. An input whose sum lies beyond plus or minus 1e-5 takes
  // direction 1 or 2; an output to minimize fed with gain -2 makes its input maximized.
  for (std::int32_t r = 0; r < n; ++r) {
    for (std::int32_t p = 1; p <= n; ++p) {
      if (Var(p).ActMode == cmInactive) continue;
      for (std::int32_t q = 1; q <= n; ++q) {
        if (Link(q, p) != 1) continue;
        if (direction_[p] == 1) sums_[q] += K(q, p);
        if (direction_[p] == 2) sums_[q] -= K(q, p);
      }
    }
    for (std::int32_t q = 1; q <= n; ++q) {
      if (!derives(q)) continue;
      if (sums_[q] > 1e-5)
        direction_[q] = 1;
      else if (sums_[q] < -1e-5)
        direction_[q] = 2;
    }
  }
  // Forward pass: a variable with no direction, or with mode 3, takes the sign of its manipulated
  // inputs' gains. Each gain counts plus for an input with direction 1 and minus for one with
  // direction 2.
  for (std::int32_t r = 0; r < n; ++r) {
    for (std::int32_t p = 1; p <= n; ++p) {
      if (Var(p).ActMode == cmInactive || (direction_[p] != 0 && direction_[p] != 3)) continue;
      double s = 0;
      for (std::int32_t q = 1; q <= n; ++q) {
        if (Link(q, p) != 1) continue;
        if (direction_[q] == 1) s += K(q, p);
        if (direction_[q] == 2) s -= K(q, p);
      }
      if (!derives(p)) continue;
      if (s > 1e-5)
        direction_[p] = 1;
      else if (s < -1e-5)
        direction_[p] = 2;
    }
  }
  // The derived directions become the working modes used by targets, costs and limit checks.
  for (std::int32_t i = 1; i <= n; ++i)
    OptMode[i] = direction_[i];

  // Free controls.
  for (std::int32_t i = 1; i <= n; ++i)
    for (std::int32_t k = 1; k <= n; ++k)
      if (Link(i, k) == 1) Ctrl[i] = 1;
  // A free control is an MV that drives a manipulated link and is not itself the output of one.
  // The first loop marks every driver, this loop clears every driven variable, and the next keeps
  // MVs only.
  for (std::int32_t i = 1; i <= n; ++i)
    for (std::int32_t j = 1; j <= n; ++j)
      if (Link(i, j) == 1) Ctrl[j] = 0;
  for (std::int32_t i = 1; i <= n; ++i)
    if (Var(i).Role != vrMV) Ctrl[i] = 0;

  // Targets are computed again with the derived directions; VurOpt is what least squares normally
  // aims at.
  ComputeTargets();
  VurOpt = Target;

  // Priorities 1..10 are compacted into consecutive ranks in ascending order, so {1,3,3,7} becomes
  // {1,2,2,3}. A new rank is never above the value it replaces, so a renamed entry is not matched
  // again; values outside 1..10 stay as they are.
  PriorityCount = 0;
  for (std::int32_t p = 1; p <= 10; ++p) {
    bool found = false;
    for (std::int32_t i = 1; i <= n; ++i) {
      if (Prior[i] != p) continue;
      if (!found) {
        ++PriorityCount;
        found = true;
      }
      Prior[i] = PriorityCount;
    }
  }

  // Variables held by a running control loop are left to the loop.
  for (const auto &tp : proc_.Tunes) {
    const TTune &t = *tp;
    for (std::int32_t l = 1; l <= std::clamp(t.LoopN, 0, kTuneCapacity); ++l) {
      const TControlLoop &loop = t.Loops[l];
      // Only proportional loops, PID loops, and integral loops with the integral regulator on take
      // their CV and MV out of the calculation; other loop kinds leave them in.
      if (loop.kind == clProportional || loop.kind == clPID || (loop.kind == clIntegral && t.IRegulatorOn)) {
        InCalc[CheckedIndex(loop.CVIndex)] = 0;
        InCalc[CheckedIndex(loop.MVIndex)] = 0;
      }
    }
  }

  // Slot 0 is skipped. With no free control there is nothing to solve, and Run stops before
  // SolveAll.
  NoControls = std::none_of(Ctrl.begin() + 1, Ctrl.end(), [](std::int32_t c) { return c != 0; });
}

// Sets a target per direction in model units. Mode 1 aims at the lower soft edge, 2 at the upper,
// 3 at the middle, and 4 at SV less the offset, narrowing the soft band to plus or minus 2e-5
// around it; other modes aim at 0. Each disturbance link (kind 2) then subtracts gain times its
// input's Corr value, so the MVs only need to cover what the disturbances leave.
void TSolver::ComputeTargets() {
  for (std::int32_t i = 1; i <= n; ++i) {
    switch (OptMode[i]) {
    case 1:
      Target[i] = Vmin[i];
      break;
    case 2:
      Target[i] = Vmax[i];
      break;
    case 3:
      Target[i] = (Vmin[i] + Vmax[i]) * 0.5;
      break;
    case 4: {
      const double a = Var(i).SV - Inno[i];
      Target[i] = a;
      Vmin[i] = a - 2e-5;
      Vmax[i] = a + 2e-5;
      break;
    }
    default:
      Target[i] = 0;
      break;
    }
  }
  for (std::int32_t i = 1; i <= n; ++i)
    for (std::int32_t j = 1; j <= n; ++j)
      if (Link(i, j) == 2) Target[j] -= K(i, j) * Var(i).CorrValue;
}

// Simulates the model from the current V, with absolute values x0 = V + Inno. In each of seven
// Jacobi passes, a calculated non-control variable becomes its offset plus the gains applied to
// the previous pass; controls and variables out of the calculation hold. Effects therefore reach
// at most seven links deep, and V is returned in model units.
void TSolver::PropagateModel() {
  for (std::int32_t i = 1; i <= n; ++i)
    x0_[i] = V[i] + Inno[i];
  for (int pass = 0; pass < 7; ++pass) {
    for (std::int32_t i = 1; i <= n; ++i) {
      if (Ctrl[i] != 0 || InCalc[i] == 0) {
        x_[i] = x0_[i];
        continue;
      }
      double s = 0;
      for (std::int32_t k = 1; k <= n; ++k)
        s += K(k, i) * x0_[k];
      x_[i] = Inno[i] + s;
    }
    std::swap(x0_, x_);
  }
  for (std::int32_t i = 1; i <= n; ++i)
    V[i] = x0_[i] - Inno[i];
}

// Labels variables by the connected groups their manipulated links form, in either direction;
// disturbance links do not join groups. When a link reaches a variable that already has a label,
// every member of the current label moves to that label. With fewer than two variables there is no
// subsystem.
void TSolver::FindSubsystems() {
  std::fill(SubNet.begin(), SubNet.end(), 0);
  SubNetCount = 0;
  if (n < 2) return;
  std::int32_t count = 0;
  for (std::int32_t j = 1; j <= n; ++j) {
    std::int32_t a = SubNet[j];
    if (a == 0) {
      ++count;
      SubNet[j] = count;
      a = count;
    }
    for (std::int32_t k = j + 1; k <= n; ++k) {
      if (Link(j, k) != 1 && Link(k, j) != 1) continue;
      if (SubNet[k] < 1) {
        SubNet[k] = a;
      } else {
        const std::int32_t b = SubNet[k];
        for (std::int32_t i = 1; i <= n; ++i)
          if (SubNet[i] == a) SubNet[i] = b;
        a = b;
      }
    }
  }
  // Inactive variables drop out. Then labels with fewer than two members become 0 and the rest are
  // renumbered 1..SubNetCount, so {1,1,2,3,3} becomes {1,1,0,2,2}.
  for (std::int32_t i = 1; i <= n; ++i)
    if (Var(i).ActMode == cmInactive) SubNet[i] = 0;
  std::vector<std::int32_t> relabel(static_cast<std::size_t>(count + 1), 0);
  std::int32_t next = 0;
  for (std::int32_t k = 1; k <= count; ++k)
    if (std::count(SubNet.begin() + 1, SubNet.end(), k) >= 2) relabel[static_cast<std::size_t>(k)] = ++next;
  for (std::int32_t i = 1; i <= n; ++i)
    SubNet[i] = relabel[static_cast<std::size_t>(SubNet[i])];
  SubNetCount = next;
}

std::int32_t TSolver::SubsystemSize(std::int32_t k) const {
  return static_cast<std::int32_t>(std::count(SubNet.begin() + 1, SubNet.end(), k));
}

// Mask selects the variables one solve works on; k = 0 selects every variable in any subsystem,
// for the joint solve.
void TSolver::SelectSubsystem(std::int32_t k) {
  for (std::int32_t i = 1; i <= n; ++i)
    Mask[i] = k == 0 ? (SubNet[i] > 0 ? 1 : 0) : (SubNet[i] == k ? 1 : 0);
}

// ---- Logs ------------------------------------------------------------------------------------

void TSolver::DumpArrays() const {
  // Debug dump of the model arrays, entries 1..n of each, which Run prints only when DumpArraysOn
  // is set.
  auto numbers = [this](const std::vector<double> &a) {
    std::string line;
    for (std::int32_t i = 1; i <= n; ++i)
      line += FloatToText(a[static_cast<std::size_t>(i)]) + " ";
    return line;
  };
  auto ints = [this](const std::vector<std::int32_t> &a) {
    std::string line;
    for (std::int32_t i = 1; i <= n; ++i)
      line += IntToText(a[static_cast<std::size_t>(i)]) + " ";
    return line;
  };
  Print("Kmatr:");
  for (std::int32_t i = 1; i <= n; ++i) {
    std::string line;
    for (std::int32_t j = 1; j <= n; ++j)
      line += FloatToText(K(i, j)) + " ";
    Print(line);
  }
  const std::pair<const char *, const std::vector<std::int32_t> *> flags[] = {
      {"Ctrl:", &Ctrl}, {"CtrlCV:", &CtrlCV}, {"InCalc:", &InCalc}, {"OutLim:", &OutLim}};
  for (const auto &[caption, a] : flags) {
    Print(caption);
    Print(ints(*a));
  }
  Print("CtrlM:");
  for (std::int32_t i = 1; i <= n; ++i) {
    std::string line;
    for (std::int32_t j = 1; j <= n; ++j)
      line += IntToText(Link(i, j)) + " ";
    Print(line);
  }
  const std::pair<const char *, const std::vector<std::int32_t> *> modes[] = {
      {"SubNet:", &SubNet}, {"MainOptMode:", &MainOptMode}, {"OptMode:", &OptMode}};
  for (const auto &[caption, a] : modes) {
    Print(caption);
    Print(ints(*a));
  }
  std::string line = "V:  ";
  for (std::int32_t i = 1; i <= n; ++i)
    line += IntToText(i) + ")" + Var(i).Name + "=" + FloatToText(V[static_cast<std::size_t>(i)]) + " ";
  Print(line);
  const std::pair<const char *, const std::vector<double> *> values[] = {
      {"Vmin:", &Vmin},     {"Vmax:", &Vmax},   {"VurBefore:", &VurBefore},
      {"VurOpt:", &VurOpt}, {"Scale:", &Scale}, {"MScale:", &MScale},
      {"Inno:", &Inno}};
  for (const auto &[caption, a] : values) {
    Print(caption);
    Print(numbers(*a));
  }
  Print("Prior:");
  Print(ints(Prior));
}

// Prints one '&'-separated record per active variable after its caption, in the order the header
// line names.
void TSolver::LogActiveAttributes() const {
  Print(" ");
  Print("Атрибуты активных переменных (Name_SS_Calc_Inno_Corr_Proc_L_H_predictionDone): &" + NowText());
  for (std::int32_t i = 1; i <= n; ++i) {
    const TVar &v = Var(i);
    if (v.ActMode == cmInactive) continue;
    Print(v.GetCaption() + FloatToText(v.SSValue) + "&" + FloatToText(v.CalcValue) + "&" +
          FloatToText(v.Innovation) + "&" + FloatToText(v.CorrValue) + "&" + FloatToText(v.ProcValue) + "&" +
          FloatToText(v.ControlL) + "&" + FloatToText(v.ControlH) + "&" +
          (v.HoldTrajectory ? "true" : "false"));
  }
  Print("&");
}

// Lists the masked variables with their role and SS value, followed by their count.
void TSolver::LogSubsystemVars() const {
  std::int32_t count = 0;
  std::string names;
  for (std::int32_t i = 1; i <= n; ++i) {
    if (Mask[i] == 0) continue;
    ++count;
    const TVar &v = Var(i);
    names += v.Name + "(" + RoleText(v.Role) + ") = " + FloatToText(v.SSValue) + ",  ";
  }
  Print("Переменные подсистемы (" + IntToText(count) + " шт): " + names);
}

void TSolver::LogMask() const {
  std::string line = "Mask: ";
  for (std::int32_t i = 1; i <= n; ++i)
    line += IntToText(Mask[i]) + " ";
  Print(line);
}

void TSolver::LogBestMask() const {
  // Nothing fills the best mask: it stays zero.
  std::string line = "BestMask: ";
  for (std::int32_t i = 1; i <= n; ++i)
    line += "0 ";
  Print(line);
}

// Names the CVs that the current CV plan switches on, with their SS values.
void TSolver::LogUsedCVs() const {
  std::string line = "Задействованы как CV:";
  for (std::size_t t = 0; t < CVItems.size(); ++t)
    if (t < CVPlan.size() && CVPlan[t] != 0)
      line += "  " + Var(CVItems[t]).Name + "=" + FloatToText(Var(CVItems[t]).SSValue);
  Print(line);
}

void TSolver::LogUsedMVs() const {
  std::string line = "Задействованы как MV:";
  for (std::size_t t = 0; t < MVItems.size(); ++t)
    if (t < MVPlan.size() && MVPlan[t] != 0)
      line += "  " + Var(MVItems[t]).Name + "=" + FloatToText(Var(MVItems[t]).SSValue);
  Print(line);
}

// ---- One subsystem ---------------------------------------------------------------------------

void TSolver::CollectPlanItems() {
  // MV items are the masked free controls in the calculation. CV items are the masked, active CVs
  // in the calculation that have a direction; they are also marked in CtrlCV for
  // EliminateIntermediateCVs. Plans are one byte per item and start with every item on.
  MVItems.clear();
  CVItems.clear();
  for (std::int32_t i = 1; i <= n; ++i) {
    if (Mask[i] == 0) continue;
    const TVar &v = Var(i);
    if (InCalc[i] != 0 && Ctrl[i] != 0) MVItems.push_back(i);
    if (InCalc[i] != 0 && v.ActMode != cmInactive && v.Role == vrCV && OptMode[i] != 0) {
      CVItems.push_back(i);
      CtrlCV[i] = 1;
    }
  }
  MVPlanCount = PlanCountOf(MVItems.size());
  CVPlanCount = PlanCountOf(CVItems.size());
  MVPlan.assign(MVItems.size(), 1);
  CVPlan.assign(CVItems.size(), 1);
}

// Fills order with item positions sorted by ascending Prior; with lowByte set, only the low 8 bits
// of each priority are compared.
void TSolver::SortedItems(const std::vector<std::int32_t> &items, bool lowByte,
                          std::vector<std::size_t> &order) const {
  order.resize(items.size());
  for (std::size_t t = 0; t < items.size(); ++t)
    order[t] = t;
  auto key = [&](std::size_t t) {
    const std::int32_t p = Prior[static_cast<std::size_t>(items[t])];
    return lowByte ? (p & 0xFF) : p;
  };
  // Exchange sort: equal priorities may change places, as the plans have always counted them.
  for (std::size_t a = 0; a < order.size(); ++a)
    for (std::size_t b = a + 1; b < order.size(); ++b)
      if (key(order[b]) < key(order[a])) std::swap(order[a], order[b]);
}

// The first MV plan switches on only the MV with the smallest Prior, the earliest among equals; if
// every priority is 100 or more, the first item is chosen.
void TSolver::FirstMVPlan() {
  std::fill(MVPlan.begin(), MVPlan.end(), std::uint8_t{0});
  if (MVItems.empty()) return;
  std::size_t best = 0;
  std::int32_t least = 100;
  for (std::size_t t = 0; t < MVItems.size(); ++t)
    if (Prior[static_cast<std::size_t>(MVItems[t])] < least) {
      least = Prior[static_cast<std::size_t>(MVItems[t])];
      best = t;
    }
  MVPlan[best] = 1;
}

void TSolver::NextMVPlan() {
  SortedItems(MVItems, false, order_);
  // Binary increment with the first sorted item as the least significant bit.
  for (std::size_t t : order_) {
    // For example, sorted bits 1,1,0 become 0,0,1, and all ones wrap to all zeros.
    if (MVPlan[t] == 0) {
      MVPlan[t] = 1;
      return;
    }
    MVPlan[t] = 0;
  }
}

// Counts the CV plan down in binary, with the first sorted CV as the least significant bit: 1,1,1
// becomes 0,1,1, then 1,0,1, then 0,0,1. CVPlansDone is raised once the new plan switches off a CV
// whose low-byte priority is above the first sorted one; the caller still tries that plan and then
// stops. With priorities 1,1,2 the search ends after plan 1,1,0.
void TSolver::NextCVPlan() {
  SortedItems(CVItems, true, order_);
  for (std::size_t t : order_) {
    if (CVPlan[t] != 0) {
      CVPlan[t] = 0;
      break;
    }
    CVPlan[t] = 1;
  }
  if (order_.empty()) return;
  const std::int32_t first = Prior[static_cast<std::size_t>(CVItems[order_[0]])] & 0xFF;
  for (std::size_t t = 0; t < CVItems.size(); ++t)
    if ((Prior[static_cast<std::size_t>(CVItems[t])] & 0xFF) > first && CVPlan[t] == 0) CVPlansDone = true;
}

// Folds each CV marked in CtrlCV out of the gain matrix. For every output j the CV feeds, each
// input k of the CV gains K(k,i)*K(i,j) towards j; a gain of 2 into the CV and 3 out of it adds 6
// to K(k,j). The CV's outgoing gains are then cleared, so chains through it become direct links.
// The matrix stays changed until the next BuildModel.
void TSolver::EliminateIntermediateCVs() {
  for (std::int32_t i = 1; i <= n; ++i) {
    if (CtrlCV[i] == 0) continue;
    bool any = false;
    for (std::int32_t j = 1; j <= n; ++j) {
      if (IsNegligible(K(i, j))) continue;
      any = true;
      for (std::int32_t k = 1; k <= n; ++k)
        if (!IsNegligible(K(k, i))) K(k, j) = K(k, j) + K(i, j) * K(k, i);
    }
    if (any)
      for (std::int32_t j = 1; j <= n; ++j)
        K(i, j) = 0;
  }
}

// Weighted least squares over the MVs the plan switches on; the passive MVs keep their V, and
// their contribution is taken off the targets. The normal matrix is N(a,b) = sum over plan CVs of
// K(a,j)*MScale_j*K(b,j), and the right side is sum of K(a,j)*MScale_j*residual_j. When the linear
// solve fails, the fallback finds the least-squares point nearest the current values.
void TSolver::SolveLeastSquares() {
  active_.clear();
  passive_.clear();
  for (std::size_t t = 0; t < MVItems.size(); ++t)
    (MVPlan[t] != 0 ? active_ : passive_).push_back(MVItems[t]);
  // A plan with no MV on moves nothing.
  if (active_.empty()) return;
  const auto na = static_cast<std::int32_t>(active_.size());
  // Weighted residual targets: the targets less what the MVs off the plan contribute.
  std::vector<double> &w = x_;
  std::int32_t nc = 0;
  for (std::size_t t = 0; t < CVItems.size(); ++t) {
    if (CVPlan[t] == 0) continue;
    const std::int32_t j = CVItems[t];
    double r = 0;
    for (std::int32_t b : passive_)
      r += K(b, j) * V[static_cast<std::size_t>(b)];
    w[static_cast<std::size_t>(++nc)] = Target[static_cast<std::size_t>(j)] - r;
  }
  normal_.SetSize(na, na);
  rhs_.SetCount(na);
  for (std::int32_t a1 = 1; a1 <= na; ++a1) {
    const std::int32_t i1 = active_[static_cast<std::size_t>(a1 - 1)];
    for (std::int32_t a2 = 1; a2 <= na; ++a2) {
      const std::int32_t i2 = active_[static_cast<std::size_t>(a2 - 1)];
      double s = 0;
      for (std::size_t t = 0; t < CVItems.size(); ++t) {
        if (CVPlan[t] == 0) continue;
        const std::int32_t j = CVItems[t];
        s += K(i1, j) * MScale[static_cast<std::size_t>(j)] * K(i2, j);
      }
      normal_.Raw(a1, a2) = s;
    }
    double s = 0;
    std::int32_t c = 0;
    for (std::size_t t = 0; t < CVItems.size(); ++t) {
      if (CVPlan[t] == 0) continue;
      const std::int32_t j = CVItems[t];
      s += K(i1, j) * MScale[static_cast<std::size_t>(j)] * w[static_cast<std::size_t>(++c)];
    }
    rhs_.Raw(a1) = s;
  }
  if (um::SolveLinear(normal_, rhs_, solution_)) {
    for (std::int32_t a = 1; a <= na; ++a)
      V[static_cast<std::size_t>(active_[static_cast<std::size_t>(a - 1)])] = solution_.Raw(a);
    return;
  }
  // The fallback starts from the active MVs' current values, 1-based like the normal system.
  std::vector<double> start(static_cast<std::size_t>(na + 1), 0);
  for (std::int32_t a = 1; a <= na; ++a)
    start[static_cast<std::size_t>(a)] =
        V[static_cast<std::size_t>(active_[static_cast<std::size_t>(a - 1)])];
  LeastSquaresFallback(na, start);
}

// The least-squares point nearest the start: the start plus the pseudo-inverse of the normal matrix
// applied to the remaining right-hand side (eigen-decomposition by cyclic Jacobi rotations).
void TSolver::LeastSquaresFallback(std::int32_t na, const std::vector<double> &start) {
  const auto m = static_cast<std::size_t>(na);
  // a is the normal matrix, diagonalized in place; e collects the rotations as eigenvector
  // columns; r = rhs - N*start is what the step away from start must cover.
  std::vector<double> a(m * m), e(m * m, 0), r(m, 0);
  auto A = [&](std::size_t i, std::size_t j) -> double & { return a[i * m + j]; };
  auto E = [&](std::size_t i, std::size_t j) -> double & { return e[i * m + j]; };
  for (std::size_t i = 0; i < m; ++i) {
    E(i, i) = 1;
    double s = rhs_.Raw(static_cast<int>(i + 1));
    for (std::size_t j = 0; j < m; ++j) {
      A(i, j) = normal_.Raw(static_cast<int>(i + 1), static_cast<int>(j + 1));
      s -= A(i, j) * start[j + 1];
    }
    r[i] = s;
  }
  // Cyclic Jacobi sweeps continue until the off-diagonal sum of squares falls to 1e-300 or is not
  // a number, or until 100 sweeps have run. Each rotation zeroes one off-diagonal pair, and t is
  // the smaller tangent root, which keeps the angle small.
  for (int sweep = 0; sweep < 100; ++sweep) {
    double off = 0;
    for (std::size_t p = 0; p < m; ++p)
      for (std::size_t q = p + 1; q < m; ++q)
        off += A(p, q) * A(p, q);
    if (!(off > 1e-300)) break;
    for (std::size_t p = 0; p < m; ++p)
      for (std::size_t q = p + 1; q < m; ++q) {
        if (A(p, q) == 0) continue;
        const double theta = (A(q, q) - A(p, p)) / (2 * A(p, q));
        const double t = (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
        const double c = 1 / std::sqrt(t * t + 1), s = t * c;
        for (std::size_t k = 0; k < m; ++k) {
          const double akp = A(k, p), akq = A(k, q);
          A(k, p) = c * akp - s * akq;
          A(k, q) = s * akp + c * akq;
        }
        for (std::size_t k = 0; k < m; ++k) {
          const double apk = A(p, k), aqk = A(q, k);
          A(p, k) = c * apk - s * aqk;
          A(q, k) = s * apk + c * aqk;
        }
        for (std::size_t k = 0; k < m; ++k) {
          const double ekp = E(k, p), ekq = E(k, q);
          E(k, p) = c * ekp - s * ekq;
          E(k, q) = s * ekp + c * ekq;
        }
      }
  }
  double largest = 0;
  for (std::size_t k = 0; k < m; ++k)
    largest = std::max(largest, std::fabs(A(k, k)));
  // Eigenvalues at or below largest*m*1e-12 count as zero and are skipped, which yields the
  // pseudo-inverse; with m = 3 and largest 10 the cut is 3e-11. An all-zero matrix skips every
  // direction and leaves start unchanged.
  const double cut = largest * static_cast<double>(m) * 1e-12;
  std::vector<double> y(m, 0);
  for (std::size_t k = 0; k < m; ++k) {
    const double lambda = A(k, k);
    if (!(std::fabs(lambda) > cut)) continue;
    double proj = 0;
    for (std::size_t i = 0; i < m; ++i)
      proj += E(i, k) * r[i];
    for (std::size_t i = 0; i < m; ++i)
      y[i] += E(i, k) * proj / lambda;
  }
  for (std::size_t i = 0; i < m; ++i) {
    const double x = start[i + 1] + y[i];
    // A non-finite component leaves that MV at its current V.
    if (std::isfinite(x)) V[static_cast<std::size_t>(active_[i])] = x;
  }
}

// Only free controls are clamped, and only to their soft band; calculated variables keep whatever
// the model gives them.
void TSolver::ClampControls() {
  for (std::int32_t i = 1; i <= n; ++i) {
    if (Ctrl[i] == 0) continue;
    if (V[i] < Vmin[i]) V[i] = Vmin[i];
    if (V[i] > Vmax[i]) V[i] = Vmax[i];
  }
}

// Writes the model results of masked variables back as absolute values (V + Inno): MVs get Calc
// and SS, CVs only SS.
void TSolver::WriteModelValues() {
  for (std::int32_t i = 1; i <= n; ++i) {
    if (Mask[i] == 0) continue;
    TVar &v = Var(i);
    if (v.Role == vrMV) v.CalcValue = V[i] + Inno[i];
    if (v.Role == vrMV || v.Role == vrCV) v.SSValue = V[i] + Inno[i];
  }
}

// Propagates the model first, which changes V of calculated variables. Each plan CV adds its
// priority weight times its distance outside the soft band, times Penalty and |Scale|. It also
// adds a direction term: +v to minimize, -v to maximize, or the distance from the band centre for
// modes 3 and 4, all scaled. For example, priority 2, v 12, Vmax 10, Penalty 1 and Scale 0.1 add
// 6*2*1*0.1 = 1.2.
double TSolver::PlanCost() {
  PropagateModel();
  double s = 0;
  for (std::size_t t = 0; t < CVItems.size(); ++t) {
    if (CVPlan[t] == 0) continue;
    const auto i = static_cast<std::size_t>(CVItems[t]);
    const double v = V[i], scale = std::fabs(Scale[i]);
    s += PriorityWeight(Prior[i]) * (std::max(0.0, Vmin[i] - v) + std::max(0.0, v - Vmax[i])) *
         Var(CVItems[t]).Penalty * scale;
    switch (OptMode[i]) {
    case 1:
      s += v * scale;
      break;
    case 2:
      s -= v * scale;
      break;
    case 3:
    case 4:
      s += std::fabs(v - 0.5 * Vmin[i] - 0.5 * Vmax[i]) * scale;
      break;
    default:
      break;
    }
  }
  CostLast = s;
  return s;
}

// Checks plan CVs against the hard bands Lo/Hi widened by factor*1e-5: mode 0 only when the CV is
// limited, mode 3 always, and mode 4 against its target. Directions 1 and 2 never count as out
// here. Off-plan CVs are cleared in OutLim and not counted.
bool TSolver::CheckCVLimits(double factor) {
  const double b = factor * 1e-5;
  OutLimCount = 0;
  for (std::size_t t = 0; t < CVItems.size(); ++t) {
    const auto i = static_cast<std::size_t>(CVItems[t]);
    OutLim[i] = 0;
    if (CVPlan[t] == 0) continue;
    bool out = false;
    switch (OptMode[i]) {
    case 0:
      out = Var(CVItems[t]).Limited && (V[i] < Lo[i] - b || V[i] > Hi[i] + b);
      break;
    case 3:
      out = V[i] < Lo[i] - b || V[i] > Hi[i] + b;
      break;
    case 4:
      out = std::fabs(V[i] - Target[i]) > b;
      break;
    default:
      break;
    }
    if (out) {
      OutLim[i] = 1;
      ++OutLimCount;
    }
  }
  return OutLimCount == 0;
}

// Each trial restarts from StartV, so earlier plans do not carry into the next one; the cheapest
// clamped result is kept in BestV.
void TSolver::Trial() {
  ++PlanTrials;
  V = StartV;
  SolveLeastSquares();
  ClampControls();
  const double cost = PlanCost();
  if (cost < CostBest) {
    BestV = V;
    CostBest = cost;
  }
}

// Hands the masked variables and modes to ImproveMVs; its chain callback counts runs the same way
// RunChain does.
void TSolver::Improve() {
  ImproveMVs(proc_, Mask, OptMode, MainOptMode, [this](TProc &p) {
    ++ChainRuns;
    if (chain_)
      chain_(p);
    else
      p.CalcChainShort();
  });
}

// Candidates in order: solution 0 is the state before any change, then a preliminary least-squares
// solve, then a second solve with the pre-direction targets when an extremum is wanted. Next come
// a search over MV plans, a search that drops low-priority CVs, and three iterative improvements.
// Each step after the preliminary one runs in its own try, so a failure there skips to the next
// step.
void TSolver::SolveSubsystem(std::int32_t k) {
  const bool info = ctx().SolverSwitches.SubsystemInfoOn;
  if (info) {
    Print(std::string(36, '-'));
    Print(k == 0 ? "ВСЯ СИСТЕМА:" : "ПОДСИСТЕМА " + IntToText(k) + ":");
  }
  SelectSubsystem(k);
  LogSubsystemVars();
  Solutions.clear();
  RegisterSolution("Начальное состояние");

  // An extremum is wanted when any masked variable minimizes or maximizes; AllCVsInside was set
  // when the initial state was registered.
  NeedExtremum = false;
  for (std::int32_t i = 1; i <= n; ++i)
    if (Mask[i] != 0 && (OptMode[i] == 1 || OptMode[i] == 2)) NeedExtremum = true;
  Print(NeedExtremum ? "Требуется поиск экстремума" : "Поиск экстремумов не требуется");
  if (AllCVsInside) Print("Все SS в пределах");
  if (AllCVsInside && !NeedExtremum) {
    Print("Не стоит ничего менять");
    return;
  }

  CollectPlanItems();
  // PlanCost propagates the model from the starting V; StartV, BestV and CostStart record that
  // propagated point for the trials.
  PlanCost();
  StartV = V;
  BestV = V;
  CostStart = CostLast;
  CostBest = kNoCost;
  if (MVItems.empty()) {
    Print("Итог: Нет управлений MV");
    return;
  }
  if (CVItems.empty()) {
    Print("Итог: Нечем управлять (нет CV)");
    return;
  }

  // The preliminary solve aims at the direction-derived targets without clamping to soft bands;
  // RegisterSolution still clamps the MVs to their hard limits.
  Target = VurOpt;
  SolveLeastSquares();
  WriteModelValues();
  RegisterSolution("Предварительное");

  if (NeedExtremum) {
    try {
      // The second candidate aims at the targets from before directions were derived, then
      // restores VurOpt for the plan searches.
      Target = VurBefore;
      SolveLeastSquares();
      ClampControls();
      WriteModelValues();
      RegisterSolution("Решение №2");
      Target = VurOpt;
    } catch (...) {
      Print("Ошибка при расчете решения №2 с оптимизациями");
    }
  }

  try {
    Print("Рассматриваются разные планы для MV.");
    FirstMVPlan();
    std::fill(CVPlan.begin(), CVPlan.end(), std::uint8_t{1});
    bool found = false;
    // Tries up to MVPlanCount plans, starting with one MV and counting upward through subsets in
    // priority order. It stops at the first plan whose CVs meet every limit that is checked.
    for (std::int64_t t = 1;; ++t) {
      Trial();
      found = CheckCVLimits(1);
      if (t >= MVPlanCount || found) break;
      NextMVPlan();
    }
    // A trial that met every limit is the one taken; otherwise the cheapest.
    if (!found) V = BestV;
    ClampControls();
    WriteModelValues();
    RegisterSolution("При разных планах MV");
    if (found) Print("Решение найдено (2)");
    // AllCVsInside here reflects the candidate just registered.
    if (!AllCVsInside) {
      Print("Итерации улучшают решение");
      Improve();
    }
  } catch (...) {
    Print("Ошибка при расчете решения №2");
  }

  if (!AllCVsInside && !NeedExtremum) {
    try {
      Print("Решения для учета всех ограничений НЕТ.");
      Print("Попытки попробовать исключать CV с малыми приоритетами");
      // Reached only without an extremum and with some CV still outside. CVs are folded out of the
      // model, all MVs go on, and CV plans count down from all on. The search ends when a plan
      // meets the limits, CVPlanCount runs out, or NextCVPlan ends it.
      EliminateIntermediateCVs();
      std::fill(CVPlan.begin(), CVPlan.end(), std::uint8_t{1});
      std::fill(MVPlan.begin(), MVPlan.end(), std::uint8_t{1});
      CVPlansDone = false;
      bool found = false;
      for (std::int64_t t = 1;; ++t) {
        Trial();
        found = CheckCVLimits(1);
        if (t >= CVPlanCount || found || CVPlansDone) break;
        NextCVPlan();
      }
      ClampControls();
      WriteModelValues();
      RegisterSolution("Попытки отключать CV с малыми приоритетами");
      if (found) Print("Промежуточное решение найдено (3)");
    } catch (...) {
      Print("Ошибка при расчете решения №3");
    }
  }

  if (!AllCVsInside || NeedExtremum) {
    try {
      Print("Поиск лучшего решения итеративно");
      Improve();
      RegisterSolution("Итеративно");
    } catch (...) {
      Print("Ошибка при расчете решения с итерациями");
    }
  }
  if (!AllCVsInside || NeedExtremum) {
    try {
      // This candidate restarts the improvement from the initial values of the masked variables.
      for (std::int32_t i = 1; i <= n; ++i)
        if (Mask[i] != 0) Var(i).SSValue = Var(i).InitValue;
      Improve();
      RegisterSolution("Итерации от н.у.");
    } catch (...) {
      Print("Ошибка при расчете с итерациями от н.у.");
    }
  }
  if (!AllCVsInside || NeedExtremum) {
    try {
      for (std::int32_t i = 1; i <= n; ++i) {
        if (Mask[i] == 0) continue;
        TVar &v = Var(i);
        // Random start inside each masked variable's L..H range, drawn from the context's random
        // source.
        v.SSValue = v.ControlL + ctx().SolverRandom() * (v.ControlH - v.ControlL);
      }
      Improve();
      RegisterSolution("Итерации от случайной точки");
    } catch (...) {
      Print("Ошибка при расчете от случайной точки");
    }
  }
  ChooseBestSolution();
}

// Checks a candidate through the process itself. It clamps masked MVs to their hard control
// limits, setting Corr and Calc too, runs the chain, and stores the SS values of all variables.
// Scores compare the candidate with solution 0, or with itself when it is the first, so the
// initial state shows no MV moves. AllCVsInside ends false if any masked CV is out.
void TSolver::RegisterSolution(const std::string &name) {
  // Built aside: a candidate whose evaluation fails is not registered.
  TOneSolve s;
  const auto size = static_cast<std::size_t>(n + 1);
  s.Values.assign(size, 0);
  s.CVOut.assign(size, 0);
  s.MVUsed.assign(size, 0);
  s.Name = name;
  AllCVsInside = true;

  for (std::int32_t i = 1; i <= n; ++i) {
    if (Mask[i] == 0) continue;
    TVar &v = Var(i);
    if (v.Role != vrMV) continue;
    if (v.SSValue > v.ControlMax)
      v.SSValue = v.CorrValue = v.CalcValue = v.ControlMax;
    else if (v.SSValue < v.ControlMin)
      v.SSValue = v.CorrValue = v.CalcValue = v.ControlMin;
  }
  RunChain();
  for (std::int32_t i = 1; i <= n; ++i)
    s.Values[static_cast<std::size_t>(i)] = Var(i).SSValue;

  const TOneSolve &initial = Solutions.empty() ? s : Solutions.front();
  std::int64_t cvCount = 0;
  for (std::int32_t i = 1; i <= n; ++i) {
    if (Mask[i] == 0) continue;
    const TVar &v = Var(i);
    const double x = v.SSValue;
    if (v.Role == vrCV) {
      ++cvCount;
      // A CV that is no number is never inside, and scores nothing that could hide it.
      bool out = !std::isfinite(x);
      // A non-finite CV enters the switch as mode 0, which keeps out true.
      switch (out ? 0 : OptMode[i]) {
      case 1:
      case 2: {
        // Directions 1 and 2 count as out only when the CV is limited and past its hard limits.
        // The score adds x to minimize and -x to maximize, 10001 times over when the main
        // direction agrees, so those CVs dominate the score.
        out = v.Limited && (x > v.ControlMax + 1e-5 || x < v.ControlMin - 1e-5);
        const double sign = OptMode[i] == 1 ? 1 : -1;
        s.CVScore += sign * x;
        if (MainOptMode[i] == OptMode[i]) s.CVScore += sign * x * 10000;
        break;
      }
      case 3: {
        double d = 0;
        if (x > v.ControlMax + 1e-5) {
          d = x - v.ControlMax;
          out = true;
        } else if (x < v.ControlMin - 1e-5) {
          d = x - v.ControlMin;
          out = true;
        }
        // Mode 3 scores only when outside: priority weight times the excess relative to the full
        // limit span. ControlMax 50, x 55, span 100 and priority 2 give 6*0.05 = 0.3.
        if (out) s.CVScore += PriorityWeight(Prior[i]) * std::fabs(d / (v.LimitMax - v.LimitMin));
        break;
      }
      case 4:
        out = x > v.SV + v.SoftDeltaMax + 1e-5 || x < v.SV - v.SoftDeltaMin - 1e-5;
        if (out) s.CVScore += PriorityWeight(Prior[i]) * std::fabs(x - v.SV);
        break;
      default:
        break;
      }
      if (out) {
        s.CVOut[static_cast<std::size_t>(i)] = 1;
        ++s.OutCount;
        // Out CVs are counted per compacted priority rank for the priority score; ranks outside
        // 1..10 are not counted.
        if (Prior[i] >= 1 && Prior[i] <= 10) ++s.PriorityCounts[static_cast<std::size_t>(Prior[i])];
        AllCVsInside = false;
      }
    } else if (v.Role == vrMV) {
      // An MV that moved from solution 0 scores the square of its move as a percent of its limit
      // span: a move of 5 on a span of 50 is 10%, which scores 100.
      const double move = initial.Values[static_cast<std::size_t>(i)] - x;
      if (!IsNegligible(move)) {
        const double percent = move / (v.LimitMax - v.LimitMin) * 100;
        s.MVScore += percent * percent;
        ++s.UsedMVCount;
        s.MVUsed[static_cast<std::size_t>(i)] = 1;
      }
    }
  }
  // Saturated: with many CVs the powers outgrow 64 bits.
  std::int64_t power = 1;
  // PriorityScore is the sum of count_p * cvCount^(p-1), so one out CV at rank p weighs as much as
  // every CV out at the rank below. With 3 CVs, one out at rank 1 and one at rank 2 give 1 + 3 =
  // 4. MaxOutPriority is the highest rank with an out CV.
  for (std::int32_t p = 1; p <= 10; ++p) {
    const std::int64_t count = s.PriorityCounts[static_cast<std::size_t>(p)];
    if (count != 0) s.MaxOutPriority = p;
    s.PriorityScore = SaturatedAdd(s.PriorityScore, SaturatedMul(count, power));
    power = SaturatedMul(power, cvCount);
  }
  Solutions.push_back(std::move(s));
  Report(Solutions.size() - 1);
}

// Prints a candidate when subsystem info is on; solution 0 skips the MV part because it moved
// nothing.
void TSolver::Report(std::size_t index) const {
  if (!ctx().SolverSwitches.SubsystemInfoOn) return;
  const TOneSolve &s = Solutions[index];
  if (index > 0) {
    Print("------ Решение № " + IntToText(static_cast<std::int32_t>(index)) + " (" + s.Name + ")");
    std::string line =
        "Предлагается задействовать для управления " + IntToText(s.UsedMVCount) + " переменных MV:  ";
    for (std::int32_t i = 1; i <= n; ++i)
      if (s.MVUsed[static_cast<std::size_t>(i)] != 0)
        line += Var(i).Name + "=" + FloatToText(Var(i).SSValue) + ", ";
    Print(line);
    Print("Оценка MV =" + FloatToText(s.MVScore));
  }
  std::string line = "Получаемые значения CV: ";
  std::string outside = "(!) Вышли за пределы CV: ";
  for (std::int32_t i = 1; i <= n; ++i) {
    if (Mask[i] == 0 || Var(i).Role != vrCV) continue;
    const bool out = s.CVOut[static_cast<std::size_t>(i)] != 0;
    const std::string value = Var(i).Name + "=" + FloatToText(Var(i).SSValue);
    line += value + (out ? "(!)" : "") + ", ";
    if (out) outside += value + ", ";
  }
  Print(line);
  Print("Оценка CV =" + FloatToText(s.CVScore));
  if (s.OutCount == 0) {
    Print("Все CV в пределах");
    return;
  }
  Print("К-во CV, вышедших за пределы =" + IntToText(s.OutCount));
  Print(outside);
  Print("Максимальный приоритет для вышедшей за пределы CV =" + IntToText(s.MaxOutPriority));
  Print("Оценка за приоритеты =" + std::to_string(s.PriorityScore));
}

// Filters candidates in stages, each running only while more than one remains flagged. The stages
// keep the lowest priority score, then the fewest used MVs, then a CV score within 1e-8 of the
// least, then the least product of CV and MV scores. After each stage the highest-numbered
// candidate still flagged becomes best, so later candidates win ties. With only solution 0 nothing
// changes.
void TSolver::ChooseBestSolution() {
  const std::size_t last = Solutions.size() - 1;
  if (last == 0) {
    Print("Наилучшее решение: ничего не менять");
    ApplySolution(0);
    return;
  }
  std::vector<std::uint8_t> flag(last + 1, 1);
  std::size_t best = 0;
  auto flagged = [&] { return static_cast<std::size_t>(std::count(flag.begin(), flag.end(), 1)); };
  // If a stage clears every flag, best keeps its previous choice.
  auto settle = [&] {
    for (std::size_t r = last + 1; r-- > 0;)
      if (flag[r] != 0) {
        best = r;
        break;
      }
    if (!ctx().SolverSwitches.ChoiceFlagsOn) return;
    std::string line = "Flags: ";
    for (std::uint8_t f : flag)
      line += IntToText(f) + " ";
    Print(line + " best=" + IntToText(static_cast<std::int32_t>(best)));
  };

  std::int64_t leastScore = Solutions[0].PriorityScore;
  for (const TOneSolve &s : Solutions)
    leastScore = std::min(leastScore, s.PriorityScore);
  for (std::size_t r = 0; r <= last; ++r)
    if (Solutions[r].PriorityScore > leastScore) flag[r] = 0;
  settle();

  if (flagged() > 1) {
    std::int32_t least = std::numeric_limits<std::int32_t>::max();
    // Solution 0 is exempt from this stage and keeps its flag.
    for (std::size_t r = 1; r <= last; ++r)
      if (flag[r] != 0) least = std::min(least, Solutions[r].UsedMVCount);
    for (std::size_t r = 1; r <= last; ++r)
      if (flag[r] != 0 && Solutions[r].UsedMVCount > least) flag[r] = 0;
    settle();
  }
  if (flagged() > 1) {
    double m = Solutions[0].CVScore;
    for (std::size_t r = 1; r <= last; ++r)
      if (flag[r] != 0 && Solutions[r].CVScore < m) m = Solutions[r].CVScore;
    for (std::size_t r = 0; r <= last; ++r)
      if (flag[r] != 0 && Solutions[r].CVScore - m > 1e-8) flag[r] = 0;
    settle();
  }
  if (flagged() > 1) {
    // The minimum starts from twice candidate 1's product and considers only candidates from 1 on.
    double m = 2 * Solutions[1].CVScore * Solutions[1].MVScore;
    for (std::size_t r = 1; r <= last; ++r)
      if (flag[r] != 0) m = std::min(m, Solutions[r].CVScore * Solutions[r].MVScore);
    for (std::size_t r = 1; r <= last; ++r)
      if (flag[r] != 0 && Solutions[r].CVScore * Solutions[r].MVScore - m > 1e-8) flag[r] = 0;
    settle();
  }
  ApplySolution(best);
  Print(best == 0 ? std::string("Наилучшее решение: ничего не менять")
                  : "Наилучшее решение: " + IntToText(static_cast<std::int32_t>(best)));
}

// Writes the SS of every variable from the candidate and gives moved MVs the same Calc and Corr.
// It also adds the candidate's out-of-limit CV count to OutCVSum, which SolveAll reads to decide
// on the joint solve.
void TSolver::ApplySolution(std::size_t r) {
  const TOneSolve &s = Solutions[r];
  for (std::int32_t i = 1; i <= n; ++i) {
    TVar &v = Var(i);
    v.SSValue = s.Values[static_cast<std::size_t>(i)];
    if (v.Role == vrMV && s.MVUsed[static_cast<std::size_t>(i)] != 0) v.CalcValue = v.CorrValue = v.SSValue;
  }
  OutCVSum += s.OutCount;
}

// Sets Corr of the masked variables to SS, recomputes tune gains at those values, and rebuilds the
// model. It then registers one least-squares candidate and one after improvement.
void TSolver::SolveNonlinear() {
  for (std::int32_t i = 1; i <= n; ++i)
    if (Mask[i] != 0) Var(i).CorrValue = Var(i).SSValue;
  for (const auto &t : proc_.Tunes)
    t->ComputeGains();
  BuildModel();
  SolveLeastSquares();
  ClampControls();
  WriteModelValues();
  RegisterSolution("При нелинейностях");
  Improve();
  RegisterSolution("После итераций");
}

// Builds a solver over the processor's variables and runs one calculation; the constructor throws
// when there are too many variables.
void SolveControls(TProc &p) {
  auto solver = std::make_unique<TSolver>(p);
  solver->Run();
}

} // namespace zr
