#pragma once
// The steady-state control-action solver: a linear gain model from the processor's formulas and
// tunes, split into independent subsystems; each subsystem gets candidate solutions that are scored
// on the processor itself, and the best is written into the variables. Everything goes to CalcPrn.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "calc/uMatrix.h"
#include "calc/uSolveIter.h"

namespace zr {

class TProc;
class TVar;

inline constexpr std::int32_t kSolverCapacity = 100;

// One candidate solution of a subsystem; per-variable entries are 1-based.
struct TOneSolve {
  std::string Name;
  std::vector<double> Values;
  std::array<std::int32_t, 11> PriorityCounts{}; // 1..10
  std::vector<std::int32_t> CVOut;
  std::vector<std::int32_t> MVUsed;
  std::int32_t MaxOutPriority = 0;
  std::int32_t OutCount = 0;
  std::int32_t UsedMVCount = 0;
  double CVScore = 0;
  double MVScore = 0;
  std::int64_t PriorityScore = 0;
};

// The working state of one calculation, sized to the processor's variables; every per-variable
// array is 1-based (entry 0 unused), the matrices are (n + 1) x (n + 1) with row and column 0 unused.
class TSolver {
public:
  // Raises zr::Error for a processor with more than 100 variables.
  explicit TSolver(TProc &p, TSolverChain chain = {});

  // The whole calculation: header, guard, model, subsystems, attribute lines.
  void Run();

  // ---- Stages, public for tests.
  void BuildModel();
  void ComputeTargets();
  void PropagateModel();
  void FindSubsystems();
  std::int32_t SubsystemSize(std::int32_t k) const;
  void SelectSubsystem(std::int32_t k);
  void SolveSubsystem(std::int32_t k);
  void SolveLeastSquares();
  void ClampControls();
  void WriteModelValues();
  double PlanCost();
  bool CheckCVLimits(double factor);
  void CollectPlanItems();
  void FirstMVPlan();
  void NextMVPlan();
  void NextCVPlan();
  void EliminateIntermediateCVs();
  void RegisterSolution(const std::string &name);
  void ChooseBestSolution();
  void ApplySolution(std::size_t r);
  void SolveNonlinear();
  void DumpArrays() const;
  void LogActiveAttributes() const;
  void LogMask() const;
  void LogBestMask() const;
  void LogUsedCVs() const;
  void LogUsedMVs() const;

  // ---- State.
  std::int32_t n = 0;
  double &K(std::int32_t i, std::int32_t j) { return Kmatr[Cell(i, j)]; }
  double K(std::int32_t i, std::int32_t j) const { return Kmatr[Cell(i, j)]; }
  std::uint8_t &Link(std::int32_t i, std::int32_t j) { return CtrlM[Cell(i, j)]; }
  std::uint8_t Link(std::int32_t i, std::int32_t j) const { return CtrlM[Cell(i, j)]; }
  std::vector<double> Kmatr;
  std::vector<std::uint8_t> CtrlM;
  std::vector<double> V, Inno, Vmin, Vmax, Lo, Hi, Target, VurBefore, VurOpt, Scale, MScale;
  std::vector<std::int32_t> OptMode, MainOptMode, Prior, InCalc, Ctrl, CtrlCV, OutLim, SubNet, Mask;
  std::int32_t OutLimCount = 0;
  std::int32_t SubNetCount = 0;
  std::int32_t PriorityCount = 0;
  bool NoControls = false;

  // Candidates of the current subsystem and plan state.
  std::vector<TOneSolve> Solutions;
  bool AllCVsInside = true;
  bool NeedExtremum = false;
  std::int64_t OutCVSum = 0;
  std::vector<std::int32_t> MVItems, CVItems;
  std::vector<std::uint8_t> MVPlan, CVPlan; // one bit per item
  std::int64_t MVPlanCount = 0, CVPlanCount = 0;
  bool CVPlansDone = false;
  std::vector<double> StartV, BestV;
  double CostStart = 0, CostBest = 0, CostLast = 0;
  // Counters for the benchmark: plan trials and chain runs of this calculation.
  std::int64_t PlanTrials = 0;
  std::int64_t ChainRuns = 0;

private:
  std::size_t Cell(std::int32_t i, std::int32_t j) const {
    return static_cast<std::size_t>(i) * static_cast<std::size_t>(n + 1) + static_cast<std::size_t>(j);
  }
  TVar &Var(std::int32_t i) const;
  std::int32_t CheckedIndex(std::int32_t listIndex) const;
  void RunChain();
  // False when an MV, CV, DV or model variable holds no number: solving on it would hand NaN
  // targets on, so nothing is solved then. Each variable is told at the first calculation of a run
  // of such values, not again until it holds a number.
  bool ValuesAreNumbers() const;
  struct TValues {
    double SS, Calc, Corr;
  };
  std::vector<TValues> TakeValues() const;
  void KeepFiniteValues(const std::vector<TValues> &before);
  void SolveAll();
  void Trial();
  void SortedItems(const std::vector<std::int32_t> &items, bool lowByte,
                   std::vector<std::size_t> &order) const;
  void LeastSquaresFallback(std::int32_t na, const std::vector<double> &start);
  void Report(std::size_t index) const;
  void LogHeader() const;
  void LogTuneSequences() const;
  void LogSubsystemVars() const;
  void Improve();

  TProc &proc_;
  TSolverChain chain_;
  std::vector<std::int32_t> direction_;
  std::vector<std::uint8_t> done_;
  std::vector<double> sums_, x0_, x_;
  std::vector<std::int32_t> active_, passive_;
  std::vector<std::size_t> order_;
  um::matrica normal_;
  um::vector rhs_, solution_;
};

// The control-action calculation of one processor; what TProc::RunSolver calls in AUT.
void SolveControls(TProc &p);

} // namespace zr
