#pragma once
// Seeded small control problems, the processor that carries one (variables with engineering limits
// of +-1000 and a static tune), and CLP on the same problem as a lexicographic LP: the CVs'
// violations by priority (highest first), then the MIN/MAX objective. Shared by the tests and the
// benchmark, which alone link CLP.
#include <ClpSimplex.hpp>
#include <CoinPackedMatrix.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "calc/SolverVars.h"
#include "calc/uCoreHelper.h"
#include "calc/znTune.h"
#include "model/znContext.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "model/znVar.h"

namespace zr::test {

constexpr double kTolerance = 1e-5;

// A seeded problem: MVs with bands, CVs with bands, modes and priorities, and the gains.
struct Problem {
  std::vector<double> uLo, uHi;
  std::vector<double> yLo, yHi;
  std::vector<std::uint8_t> mode; // 1 MIN, 2 MAX, 3 LIM, 4 SV (yLo = yHi = sv)
  std::vector<std::int32_t> priority;
  std::vector<std::vector<double>> k; // k[i][j]: MV i on CV j
};

// Violations per priority 10..1 and the MIN/MAX objective.
struct Outcome {
  std::array<double, 11> violation{};
  double objective = 0;
};

// Our own mapping of the engine to [0, 1), so that the problems do not depend on the library.
inline double Uniform(std::mt19937 &e) {
  return static_cast<double>(e() >> 5) / 134217728.0;
}

inline Outcome Evaluate(const Problem &p, const std::vector<double> &u) {
  Outcome o;
  for (std::size_t j = 0; j < p.yLo.size(); ++j) {
    double y = 0;
    for (std::size_t i = 0; i < u.size(); ++i)
      y += p.k[i][j] * u[i];
    o.violation[static_cast<std::size_t>(p.priority[j])] +=
        std::max(0.0, p.yLo[j] - y) + std::max(0.0, y - p.yHi[j]);
    if (p.mode[j] == 1) o.objective += y;
    if (p.mode[j] == 2) o.objective -= y;
  }
  return o;
}

// Columns: the MVs, then per CV the violation above and the one below; two rows per CV.
// Empty when CLP fails on a stage.
inline std::vector<double> SolveLP(const Problem &p) {
  bool ok = true;
  const int m = static_cast<int>(p.uLo.size()), c = static_cast<int>(p.yLo.size()), cols = m + 2 * c;
  std::vector<int> rows, columns;
  std::vector<double> values;
  std::vector<double> rowLo, rowHi;
  for (int j = 0; j < c; ++j) {
    for (int side = 0; side < 2; ++side) {
      const int r = 2 * j + side;
      for (int i = 0; i < m; ++i) {
        rows.push_back(r);
        columns.push_back(i);
        values.push_back(p.k[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]);
      }
      rows.push_back(r);
      columns.push_back(m + 2 * j + side);
      values.push_back(side == 0 ? -1 : 1);
      rowLo.push_back(side == 0 ? -COIN_DBL_MAX : p.yLo[static_cast<std::size_t>(j)]);
      rowHi.push_back(side == 0 ? p.yHi[static_cast<std::size_t>(j)] : COIN_DBL_MAX);
    }
  }
  CoinPackedMatrix matrix(true, rows.data(), columns.data(), values.data(),
                          static_cast<CoinBigIndex>(values.size()));
  std::vector<double> colLo(static_cast<std::size_t>(cols), 0),
      colHi(static_cast<std::size_t>(cols), COIN_DBL_MAX);
  for (int i = 0; i < m; ++i) {
    colLo[static_cast<std::size_t>(i)] = p.uLo[static_cast<std::size_t>(i)];
    colHi[static_cast<std::size_t>(i)] = p.uHi[static_cast<std::size_t>(i)];
  }
  std::vector<double> objective(static_cast<std::size_t>(cols), 0);
  ClpSimplex model;
  model.setLogLevel(0);
  model.loadProblem(matrix, colLo.data(), colHi.data(), objective.data(), rowLo.data(), rowHi.data());
  auto stage = [&](const std::vector<double> &obj) {
    for (int k = 0; k < cols; ++k)
      model.setObjectiveCoefficient(k, obj[static_cast<std::size_t>(k)]);
    model.primal();
    if (model.status() != 0) ok = false;
    // Kept at its optimum while the later stages run.
    std::vector<int> index;
    std::vector<double> coefficient;
    for (int k = 0; k < cols; ++k)
      if (obj[static_cast<std::size_t>(k)] != 0) {
        index.push_back(k);
        coefficient.push_back(obj[static_cast<std::size_t>(k)]);
      }
    if (!index.empty())
      model.addRow(static_cast<int>(index.size()), index.data(), coefficient.data(), -COIN_DBL_MAX,
                   model.objectiveValue() + 1e-9);
  };
  for (std::int32_t pr = 10; pr >= 1; --pr) {
    std::vector<double> obj(static_cast<std::size_t>(cols), 0);
    bool any = false;
    for (int j = 0; j < c; ++j)
      if (p.priority[static_cast<std::size_t>(j)] == pr) {
        obj[static_cast<std::size_t>(m + 2 * j)] = obj[static_cast<std::size_t>(m + 2 * j + 1)] = 1;
        any = true;
      }
    if (any) stage(obj);
  }
  std::vector<double> obj(static_cast<std::size_t>(cols), 0);
  for (int j = 0; j < c; ++j) {
    const std::uint8_t mode = p.mode[static_cast<std::size_t>(j)];
    if (mode != 1 && mode != 2) continue;
    for (int i = 0; i < m; ++i)
      obj[static_cast<std::size_t>(i)] +=
          (mode == 1 ? 1 : -1) * p.k[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
  }
  stage(obj);
  if (!ok) return {};
  const double *x = model.primalColumnSolution();
  return std::vector<double>(x, x + m);
}

inline Problem Random(std::mt19937 &e, std::size_t m, std::size_t c, bool extrema) {
  Problem p;
  for (std::size_t i = 0; i < m; ++i) {
    p.uLo.push_back(-10 * Uniform(e));
    p.uHi.push_back(p.uLo.back() + 1 + 20 * Uniform(e));
  }
  p.k.assign(m, std::vector<double>(c, 0));
  for (auto &row : p.k)
    for (double &g : row)
      g = Uniform(e) < 0.2 ? 0 : std::round((Uniform(e) * 6 - 3) * 100) / 100;
  for (std::size_t j = 0; j < c; ++j) {
    const double mid = Uniform(e) * 40 - 20, half = 1 + 10 * Uniform(e);
    p.yLo.push_back(mid - half);
    p.yHi.push_back(mid + half);
    p.mode.push_back(extrema && Uniform(e) < 0.3 ? static_cast<std::uint8_t>(1 + (e() & 1)) : 3);
    p.priority.push_back(1 + static_cast<std::int32_t>(e() % 3));
  }
  return p;
}

// The processor of the problem: every variable starts at 0, one static tune carries the gains.
struct ProblemVars {
  std::vector<TVar *> mvs, cvs;
};
inline ProblemVars BuildProblem(TProc &proc, const Problem &p) {
  ProblemVars out;
  auto add = [&](const std::string &name, std::uint8_t role, double lo, double hi) -> TVar & {
    auto &v = static_cast<TVar &>(*proc.AddAndRegister(ctVar));
    v.SetName(name);
    v.Role = role;
    v.ActMode = v.ReqMode = cmActive;
    v.ValidLL = -1e7;
    v.ValidHL = 1e7;
    SetSolverBand(v, lo, hi);
    return v;
  };
  for (std::size_t i = 0; i < p.uLo.size(); ++i)
    out.mvs.push_back(&add("u" + std::to_string(i + 1), vrMV, p.uLo[i], p.uHi[i]));
  for (std::size_t j = 0; j < p.yLo.size(); ++j) {
    TVar &y = add("y" + std::to_string(j + 1), vrCV, p.yLo[j], p.yHi[j]);
    y.OptimizationDirect = p.mode[j];
    y.SV = p.yLo[j];
    y.PriorityCV = p.priority[j];
    out.cvs.push_back(&y);
  }
  auto &set = static_cast<TVarSet &>(*proc.AddAndRegister(ctVarSet));
  for (const auto &v : proc.Vars)
    if (v->Role == vrMV || v->Role == vrCV) set.AddMember(proc.IndexOfComponent(v.get()));
  set.RebuildLists();
  set.ActMode = set.ReqMode = cmActive;
  auto &t = static_cast<TTune &>(*proc.AddAndRegister(ctTune));
  t.AssociateVarSet(proc.VarSetCount() - 1);
  auto position = [&](const TuneLine<std::int32_t> &ids, std::int32_t count, const TVar *v) {
    for (std::int32_t k = 1; k <= count; ++k)
      if (ids[k] == proc.IndexOfComponent(v)) return k;
    return 1;
  };
  for (std::size_t i = 0; i < out.mvs.size(); ++i)
    for (std::size_t j = 0; j < out.cvs.size(); ++j) {
      if (p.k[i][j] == 0) continue;
      const std::int32_t h = position(t.HVID, t.HVN, out.mvs[i]), o = position(t.VVID, t.VVN, out.cvs[j]);
      TETF &e = t.CreateElement(h, o);
      e.inputOrder = t.HVOrder[h];
      e.OutputOrder = t.VVOrder[o];
      e.ETFtyp = etfStatic;
      e.k = p.k[i][j];
      t.Ctrl(h, o) = 1;
    }
  FullElementResetGuard full;
  t.Rebuild();
  return out;
}

// Solver against LP: the violations compared from the highest priority, then the objective.
// Positive: the solver is worse; negative: it beats the LP.
inline double LexGap(const Outcome &solver, const Outcome &lp, bool &objectiveOnly) {
  objectiveOnly = false;
  for (std::size_t pr = 10; pr >= 1; --pr)
    if (std::fabs(solver.violation[pr] - lp.violation[pr]) > kTolerance)
      return solver.violation[pr] - lp.violation[pr];
  objectiveOnly = true;
  return solver.objective - lp.objective;
}

inline std::vector<double> Controls(const ProblemVars &vars) {
  std::vector<double> u;
  for (const TVar *v : vars.mvs)
    u.push_back(v->SSValue);
  return u;
}

} // namespace zr::test
