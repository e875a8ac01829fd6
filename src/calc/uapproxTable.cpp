/*
 * Fits models to columns of a numeric text table: a least-squares linear regression of one output
 * column on chosen input columns, their correlations, and an ARX difference equation that is also
 * turned into a continuous transfer function. TApproxTable keeps the loaded grid, the chosen
 * columns by group and the last results. Clicks on the grid pick the header row, the first data
 * row and the columns of the current group. Regression and Arx lay out rows and columns through
 * PrepareRows, and Correlations reuses that layout. Reports go to an attached line callback and
 * are dropped when none is attached.
 */
#include "calc/uapproxTable.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "calc/uapprox.h"
#include "model/znContext.h"
#include "model/znError.h"

namespace zr {

namespace {

const std::string kDashes = "--------------------------------------------------------------------";
const std::string kEquals = "====================================================================";
const std::string kSingular = "Ошибка: система уравнений вырождена, расчет невозможен!";

std::size_t At(std::int32_t i) {
  return static_cast<std::size_t>(i);
}

// Throws zr::Error unless low <= n <= high.
void CheckColumns(std::int32_t n, std::int32_t low, std::int32_t high, const char *what) {
  if (n < low || n > high)
    throw Error(std::string("Ошибка: ") + what + " " + IntToText(n) + " вне " + IntToText(low) + ".." +
                IntToText(high));
}

// Row-major samples: rows of kApproxColumns values.
double XAt(std::span<const double> X, std::int32_t row, std::int32_t col) {
  return X[At(row) * kApproxColumns + At(col)];
}

// rows must fit both arrays, and X takes kApproxColumns values per row whatever n is: 3 rows need
// 3 * kApproxColumns values.
void CheckArrays(std::span<const double> X, std::span<const double> y, std::int32_t rows, std::int32_t n) {
  CheckColumns(n, 1, kApproxColumns, "число входов");
  if (rows < 0 || At(rows) > y.size() || At(rows) * kApproxColumns > X.size())
    throw Error("Ошибка: число строк " + IntToText(rows) + " больше переданных данных");
}

// The coefficients sit at 1..n. equal lists pairs of 1-based rows of the normal matrix.
struct RegressionResult {
  std::array<double, kApproxColumns + 1> coefficients{};
  double freeTerm = 0;
  double meanError = 0;
  std::vector<std::pair<std::int32_t, std::int32_t>> equal;
};

enum class Outcome { Solved, EqualRows, Singular };

// The normal equations of y = k1 x1 + ... + kn xn (+ k0), refused on equal rows.
Outcome RegressCore(std::span<const double> X, std::span<const double> y, std::int32_t rows, std::int32_t n,
                    bool withFree, RegressionResult &out) {
  // With the free term, the extra unknown is the last one, at index size.
  const std::int32_t size = n + (withFree ? 1 : 0);
  if (size > um::Capacity) return Outcome::Singular;
  auto A = std::make_unique<um::matrica>();
  A->SetSize(size, size);
  um::vector b;
  b.SetCount(size);
  // A collects the sums of x_i x_j and b the sums of y x_i. The free term's row and column take
  // the sums of x_i and the row count, as a column of ones would.
  for (std::int32_t r = 0; r < rows; ++r) {
    for (std::int32_t i = 1; i <= n; ++i) {
      const double xi = XAt(X, r, i - 1);
      for (std::int32_t j = 1; j <= n; ++j)
        (*A)(i, j) += xi * XAt(X, r, j - 1);
      b[i] += y[At(r)] * xi;
      if (withFree) {
        (*A)(i, size) += xi;
        (*A)(size, i) += xi;
      }
    }
    if (withFree) b[size] += y[At(r)];
  }
  if (withFree) (*A)(size, size) = rows;
  // Rows that print equally are refused before solving: two identical input columns give two equal
  // rows. With no data rows every entry is zero, so two or more unknowns end here rather than in
  // the rows < 1 test.
  if (HasEqualRows(*A, &out.equal)) return Outcome::EqualRows;
  um::vector x;
  if (rows < 1 || !um::SolveLinear(*A, b, x)) return Outcome::Singular;
  double error = 0;
  for (std::int32_t r = 0; r < rows; ++r) {
    double f = withFree ? x[size] : 0.0;
    for (std::int32_t i = 1; i <= n; ++i)
      f += x[i] * XAt(X, r, i - 1);
    // Each residual becomes a relative error, and the mean error is their average as a percentage.
    error += RelErr(y[At(r)], f);
  }
  // Sums, coefficients or a percentage past the double range are no answer either.
  const double meanError = 100.0 / rows * error;
  bool finite = std::isfinite(error) && std::isfinite(meanError);
  for (std::int32_t i = 1; i <= size; ++i)
    finite = finite && std::isfinite(x[i]);
  if (!finite) return Outcome::Singular;
  for (std::int32_t i = 1; i <= n; ++i)
    out.coefficients[At(i)] = x[i];
  out.freeTerm = withFree ? x[size] : 0.0;
  out.meanError = meanError;
  return Outcome::Solved;
}

// The ARX normal equations over samples i = max(m, n) .. count - 1: regressors y[i-1..i-n],
// x[i..i-m] and 1 with the offset; target y[i].
bool ArxCore(std::span<const double> x, std::span<const double> y, std::int32_t count, std::int32_t m,
             std::int32_t n, bool withOffset, std::array<double, kApproxColumns + 1> &solution,
             std::int32_t &rows) {
  // Past outputs sit at 1..n, inputs at n+1..n+m+1 and the offset last. The first usable sample is
  // max(m, n), so y[i-n] and x[i-m] exist. Example: m = 1, n = 2 with an offset gives size 5 and
  // phi = y[i-1], y[i-2], x[i], x[i-1], 1 from i = 2.
  const std::int32_t size = m + n + 1 + (withOffset ? 1 : 0);
  const std::int32_t first = std::max(m, n);
  // rows is set even when the fit is refused.
  rows = count - first;
  if (rows < 1) return false;
  auto A = std::make_unique<um::matrica>();
  A->SetSize(size, size);
  um::vector b;
  b.SetCount(size);
  std::array<double, kApproxColumns + 1> phi{};
  for (std::int32_t i = first; i < count; ++i) {
    std::int32_t k = 0;
    for (std::int32_t j = 1; j <= n; ++j)
      phi[At(++k)] = y[At(i - j)];
    for (std::int32_t j = 0; j <= m; ++j)
      phi[At(++k)] = x[At(i - j)];
    if (withOffset) phi[At(++k)] = 1;
    for (std::int32_t r = 1; r <= size; ++r) {
      for (std::int32_t c = 1; c <= size; ++c)
        (*A)(r, c) += phi[At(r)] * phi[At(c)];
      b[r] += phi[At(r)] * y[At(i)];
    }
  }
  um::vector s;
  if (!um::SolveLinear(*A, b, s)) return false;
  solution.fill(0);
  for (std::int32_t r = 1; r <= size; ++r)
    solution[At(r)] = s[r];
  return true;
}

// A one-step prediction from measured past outputs, using the layout of ArxCore.
double ArxPrediction(std::span<const double> x, std::span<const double> y, std::int32_t i, std::int32_t m,
                     std::int32_t n, bool withOffset, const std::array<double, kApproxColumns + 1> &s) {
  double f = 0;
  std::int32_t k = 0;
  for (std::int32_t j = 1; j <= n; ++j)
    f += s[At(++k)] * y[At(i - j)];
  for (std::int32_t j = 0; j <= m; ++j)
    f += s[At(++k)] * x[At(i - j)];
  if (withOffset) f += s[At(++k)];
  return f;
}

// Throws for a negative order or for more unknowns than kApproxColumns.
void CheckArxOrders(std::int32_t m, std::int32_t n, bool withOffset) {
  if (m < 0 || n < 0 || m + n + 1 + (withOffset ? 1 : 0) > kApproxColumns)
    throw Error("Ошибка: порядки модели ARX " + IntToText(m) + " и " + IntToText(n) +
                " дают больше 100 коэффициентов или отрицательны");
}

// Terms from the highest power down: the first plain, the rest signed.
std::string PolynomialText(const NumVector &c, std::int32_t order) {
  // The constant term carries no power of s.
  std::string s;
  for (std::int32_t i = order; i >= 0; --i) {
    s += i == order ? FloatToText(c[i]) : SignedTermText(c[i]);
    if (i > 0) s += "*s^" + IntToText(i);
  }
  return s;
}

} // namespace

std::uint8_t SameByte(std::uint8_t b) {
  return b;
}

// Outputs near zero are judged absolutely: y = 0 with f = 0.5 counts as 1, and with f = 1e-8 as 0.
double RelErr(double y, double f) {
  if (std::fabs(y) > 1e-7) return std::fabs(y - f) / y;
  return std::fabs(y - f) < 1e-7 ? 0.0 : 1.0;
}

// Rows are compared through their fixed-format text, so rows equal to that precision count as
// equal. Every equal pair is listed, 1-based, when pairs is given.
bool HasEqualRows(const um::matrica &m, std::vector<std::pair<std::int32_t, std::int32_t>> *pairs) {
  std::vector<std::string> texts;
  for (std::int32_t i = 1; i <= m.Rows(); ++i) {
    std::string t;
    for (std::int32_t j = 1; j <= m.Cols(); ++j)
      t += (j > 1 ? "   " : "") + um::FixedText(m(i, j));
    texts.push_back(std::move(t));
  }
  bool found = false;
  for (std::size_t i = 0; i < texts.size(); ++i)
    for (std::size_t j = i + 1; j < texts.size(); ++j)
      if (texts[i] == texts[j]) {
        found = true;
        if (pairs) pairs->emplace_back(static_cast<std::int32_t>(i + 1), static_cast<std::int32_t>(j + 1));
      }
  return found;
}

bool Regress(std::span<const double> X, std::span<const double> y, std::int32_t rows, std::int32_t n,
             std::array<double, kApproxColumns + 1> &coefficients, double &meanError) {
  CheckArrays(X, y, rows, n);
  RegressionResult r;
  if (RegressCore(X, y, rows, n, false, r) != Outcome::Solved) return false;
  coefficients = r.coefficients;
  meanError = r.meanError;
  return true;
}

bool RegressWithFreeTerm(std::span<const double> X, std::span<const double> y, std::int32_t rows,
                         std::int32_t n, std::array<double, kApproxColumns + 1> &coefficients,
                         double &freeTerm, double &meanError) {
  CheckArrays(X, y, rows, n);
  // The free term takes one unknown, so at most kApproxColumns - 1 inputs are allowed, one fewer
  // than CheckArrays admits.
  if (n > kApproxColumns - 1) CheckColumns(n, 1, kApproxColumns - 1, "число входов");
  RegressionResult r;
  if (RegressCore(X, y, rows, n, true, r) != Outcome::Solved) return false;
  coefficients = r.coefficients;
  freeTerm = r.freeTerm;
  meanError = r.meanError;
  return true;
}

void CorrelationMatrix(std::span<const double> X, std::span<const double> y, std::int32_t rows,
                       std::int32_t n, um::matrica &R, um::vector &ry) {
  CheckArrays(X, y, rows, n);
  if (rows < 1) throw Error("Ошибка: для корреляций нужна хотя бы одна строка");
  std::vector<double> mean(At(n) + 1, 0.0);
  double meanY = 0;
  // Means, variances and covariances all divide by rows, not rows - 1.
  for (std::int32_t r = 0; r < rows; ++r) {
    for (std::int32_t i = 0; i < n; ++i)
      mean[At(i)] += XAt(X, r, i) / rows;
    meanY += y[At(r)] / rows;
  }
  std::vector<double> cov(At(n) * At(n), 0.0), covY(At(n), 0.0);
  double varY = 0;
  for (std::int32_t r = 0; r < rows; ++r) {
    const double dy = y[At(r)] - meanY;
    varY += dy * dy / rows;
    for (std::int32_t i = 0; i < n; ++i) {
      const double di = XAt(X, r, i) - mean[At(i)];
      covY[At(i)] += di * dy / rows;
      for (std::int32_t j = 0; j < n; ++j)
        cov[At(i) * At(n) + At(j)] += di * (XAt(X, r, j) - mean[At(j)]) / rows;
    }
  }
  // Variances are floored at 1e-7, so a constant column gives correlations of 0 rather than a
  // division by zero, while the diagonal of any other column stays 1.
  varY = std::max(varY, 1e-7);
  R.SetSize(n, n);
  ry.SetCount(n);
  for (std::int32_t i = 0; i < n; ++i) {
    const double vi = std::max(cov[At(i) * At(n) + At(i)], 1e-7);
    ry[i + 1] = covY[At(i)] / std::sqrt(vi * varY);
    for (std::int32_t j = 0; j < n; ++j) {
      const double vj = std::max(cov[At(j) * At(n) + At(j)], 1e-7);
      R(i + 1, j + 1) = cov[At(i) * At(n) + At(j)] / std::sqrt(vi * vj);
    }
  }
}

bool ArxFromArrays(std::span<const double> x, std::span<const double> y, std::int32_t m, std::int32_t n,
                   std::int32_t count, std::array<double, kApproxColumns + 1> &coefficients,
                   NumVector &numerator, NumVector &denominator, double &meanError) {
  // Fits without an offset. The denominator is 1 - a1 z^-1 - ..., because y[i] = a1 y[i-1] + ...
  // is moved to the left side.
  CheckArxOrders(m, n, false);
  if (count < 0 || At(count) > x.size() || At(count) > y.size())
    throw Error("Ошибка: число отсчетов " + IntToText(count) + " больше переданных данных");
  // Throws when there are more than kArxRows usable samples.
  if (count - std::max(m, n) > kArxRows)
    throw Error("Ошибка: модель ARX строится не более чем по 500 строкам, а их " +
                IntToText(count - std::max(m, n)));
  std::array<double, kApproxColumns + 1> s{};
  std::int32_t rows = 0;
  if (!ArxCore(x, y, count, m, n, false, s, rows)) return false;
  double error = 0;
  for (std::int32_t i = std::max(m, n); i < count; ++i)
    error += std::fabs(y[At(i)] - ArxPrediction(x, y, i, m, n, false, s)) / y[At(i)];
  if (!std::isfinite(error)) return false; // an output of 0 divides by 0
  coefficients = s;
  // The outputs change only when the fit succeeds.
  ClearNumVector(denominator);
  ClearNumVector(numerator);
  denominator[0] = 1;
  for (std::int32_t j = 1; j <= n; ++j)
    denominator[j] = -s[At(j)];
  for (std::int32_t k = 0; k <= m; ++k)
    numerator[k] = s[At(n + 1 + k)];
  meanError = 100.0 / rows * error;
  return true;
}

namespace {

// r := M v for the first `count` coefficients of v, M of size N + 1.
void Substituted(const um::matrica &M, const NumVector &v, std::int32_t count, um::vector &r) {
  // Copies the first count coefficients into a 1-based vector as wide as M before multiplying.
  um::vector w;
  w.SetCount(M.Cols());
  for (std::int32_t i = 0; i < count; ++i)
    w[i + 1] = v[i];
  um::MultiplyMatVec(M, w, r);
}

// normaliserAt < 0 scans for the first coefficient that is not negligible.
bool ToContinuous(std::int32_t m, std::int32_t n, std::int32_t normaliserAt, const NumVector &num,
                  const NumVector &den, NumVector &cnum, NumVector &cden, double t) {
  // Reverses ContinuousToDiscrete: the same powers matrix maps the z^-1 coefficients back to
  // coefficients of (1 - z^-1), which are divided by the normaliser and multiplied by powers of t.
  // Example: den = 1, -2/3, num = 1/3 and t = 1 give r = 1/3, 2/3 and a normaliser of 1/3, so cden
  // = 1 + 2s and cnum = 1.
  CheckColumns(m, 0, 99, "степень числителя");
  CheckColumns(n, 0, 99, "степень знаменателя");
  if (!std::isfinite(t) || !(t > 0)) return false;
  const std::int32_t N = std::max(m, n);
  auto M = std::make_unique<um::matrica>();
  PowersOfOneMinusX(N + 1, *M);
  NumVector v;
  v[0] = 1;
  for (std::int32_t i = 1; i <= n; ++i)
    v[i] = den[i];
  um::vector r;
  Substituted(*M, v, n + 1, r);
  std::int32_t d = normaliserAt;
  // Without a given position, the first coefficient that is not negligible normalises, and the
  // denominator's entries below it are not written.
  if (d < 0) {
    d = 0;
    while (d <= n && IsNegligible(r[d + 1]))
      ++d;
  }
  if (d > n || IsNegligible(r[d + 1])) return false;
  const double normaliser = r[d + 1];
  NumVector outDen, outNum;
  for (std::int32_t i = d; i <= n; ++i)
    outDen[i] = r[i + 1] / normaliser;
  Substituted(*M, num, m + 1, r);
  for (std::int32_t i = 0; i <= m; ++i)
    outNum[i] = r[i + 1] / normaliser;
  double power = 1;
  // Both polynomials are scaled up to the higher order N.
  for (std::int32_t i = 1; i <= N; ++i) {
    power *= t;
    outDen[i] *= power;
    outNum[i] *= power;
  }
  for (std::int32_t i = 0; i <= N; ++i)
    if (!std::isfinite(outNum[i]) || !std::isfinite(outDen[i])) return false;
  cnum = outNum;
  cden = outDen;
  return true;
}

} // namespace

bool DiscreteToContinuous(std::int32_t m, std::int32_t n, const NumVector &num, const NumVector &den,
                          NumVector &cnum, NumVector &cden, double t) {
  return ToContinuous(m, n, -1, num, den, cnum, cden, t);
}

bool DiscreteToContinuousAt(std::int32_t m, std::int32_t n, std::int32_t k, const NumVector &num,
                            const NumVector &den, NumVector &cnum, double t, NumVector &cden) {
  // k picks the normalising denominator coefficient; outside 0..n nothing is converted.
  if (k < 0 || k > n) return false;
  return ToContinuous(m, n, k, num, den, cnum, cden, t);
}

// ---- the table ----

TApproxTable::TApproxTable() : InputCorr(std::make_unique<um::matrica>()) {
  // Nothing is attached yet, so Reset only sets the fields.
  Reset();
}

// Empties any attached grids and the memo, then detaches the grids and callbacks, which must be
// attached again after a reset. A ColumnGroup of 200 marks an unused position. GroupLimit lets
// group 1 take up to 99 columns, group 2 one column and the other groups none.
void TApproxTable::Reset() {
  for (StringTable *g : {Grid_, CorrGrid_}) {
    if (!g) continue;
    g->Clear();
    g->SetRowCount(1);
    g->SetColCount(1);
    g->SetCell(0, 0, "");
  }
  if (MemoClear_) MemoClear_();
  Grid_ = CorrGrid_ = nullptr;
  MemoLine_ = nullptr;
  MemoClear_ = nullptr;
  Repaint_ = nullptr;
  FileName.clear();
  Loaded = false;
  HeaderRow = DataRow = -1;
  ClickMode = CurrentGroup = 0;
  GroupLimit = {0, 99, 1, 0, 0, 0};
  GroupCount.fill(0);
  Columns.fill(0);
  ColumnGroup.fill(200);
  ColumnCount = InputCount = RowCount = 0;
  ClearStrVector(Names);
  *InputCorr = um::matrica();
  OutputCorr.fill(0);
  Coefficients.fill(0);
  WithFreeTerm = true;
  FreeTerm = 0;
  OrderX = OrderY = RegressorCount = 0;
  SampleTime = 1;
  ClearNumVector(ArxNum);
  ClearNumVector(ArxDen);
  ClearNumVector(TfNum);
  ClearNumVector(TfDen);
  ArxWithOffset_ = false;
  ArxSolution_.fill(0);
}

void TApproxTable::AttachMemo(TWriteln line, std::function<void()> clear) {
  MemoLine_ = std::move(line);
  MemoClear_ = std::move(clear);
}

void TApproxTable::Print(const std::string &line) const {
  if (MemoLine_) MemoLine_(line);
}

void TApproxTable::DoRepaint() const {
  if (Repaint_) Repaint_();
}

void TApproxTable::LoadFile(const std::string &name) {
  if (!Grid_) return;
  std::error_code ec;
  // A missing file keeps the old grid contents but clears FileName and Loaded.
  if (!std::filesystem::exists(name, ec)) {
    ctx().Notifier("Файла " + name + " на указанном месте не обнаружено!");
    Loaded = false;
    FileName.clear();
    return;
  }
  FileName = name;
  // Emptied whole, so that a narrower file keeps no cell of the one before.
  Grid_->Clear();
  Grid_->SetRowCount(1);
  Grid_->SetColCount(1);
  Loaded = false;
  const std::string ext = name.size() >= 4 ? name.substr(name.size() - 4) : std::string();
  // Only names ending exactly in .txt or .dat are read; any other name leaves an empty grid with
  // Loaded false. The column selection is kept across loads.
  if (ext == ".txt" || ext == ".dat") Loaded = TextToGrid(name, *Grid_);
  DoRepaint();
}

// Positions are 1-based, and 0 means the column is not chosen.
std::int32_t TApproxTable::PositionOf(std::int32_t column) const {
  for (std::int32_t p = ColumnCount; p >= 1; --p)
    if (Columns[At(p)] == column) return p;
  return 0;
}

std::int32_t TApproxTable::GroupOf(std::int32_t column) const {
  const std::int32_t p = PositionOf(column);
  return p == 0 ? 0 : ColumnGroup[At(p)];
}

void TApproxTable::RemoveColumn(std::int32_t position) {
  if (position < 1 || position > ColumnCount) return;
  const std::uint8_t g = ColumnGroup[At(position)];
  // The positions after the removed one move down one place and keep their order.
  if (g >= 1 && g <= kApproxGroups) --GroupCount[g];
  for (std::int32_t p = position; p < ColumnCount; ++p) {
    Columns[At(p)] = Columns[At(p + 1)];
    ColumnGroup[At(p)] = ColumnGroup[At(p + 1)];
  }
  Columns[At(ColumnCount)] = 0;
  ColumnGroup[At(ColumnCount)] = 200;
  --ColumnCount;
}

// A chosen column is removed whatever its group. Otherwise it joins the current group if that
// group and the whole selection have room. Example: with group 2 holding its one column, clicking
// another column does nothing, and clicking the chosen one frees the place.
void TApproxTable::ToggleColumn(std::int32_t column) {
  if (CurrentGroup < 1 || CurrentGroup > kApproxGroups) return;
  const std::int32_t p = PositionOf(column);
  if (p != 0) {
    RemoveColumn(p);
    return;
  }
  if (GroupCount[CurrentGroup] >= GroupLimit[CurrentGroup] || ColumnCount >= kApproxColumns) return;
  ++ColumnCount;
  Columns[At(ColumnCount)] = column;
  ColumnGroup[At(ColumnCount)] = CurrentGroup;
  ++GroupCount[CurrentGroup];
}

void TApproxTable::ClearSelection() {
  Columns.fill(0);
  ColumnGroup.fill(200);
  GroupCount.fill(0);
  ColumnCount = 0;
  DoRepaint();
}

void TApproxTable::TableClick(std::int32_t column, std::int32_t row) {
  if (!Grid_ || column < 0 || row < 0 || column >= Grid_->ColCount() || row >= Grid_->RowCount()) return;
  // Puts the label in column 0 of the clicked row and gives the previously marked row its number
  // back. The mode then returns to 0, so each armed click acts only once.
  auto mark = [&](std::int32_t &field, const char *label) {
    if (field >= 0 && field < Grid_->RowCount()) Grid_->SetCell(0, field, IntToText(field));
    Grid_->SetCell(0, row, label);
    field = row;
    ClickMode = 0;
  };
  switch (ClickMode) {
  case 1:
    mark(HeaderRow, "Загол.");
    DoRepaint();
    break;
  case 2:
    mark(DataRow, "Данные");
    break;
  case 3:
    ToggleColumn(column);
    DoRepaint();
    break;
  default:
    break;
  }
}

std::uint32_t TApproxTable::TableCellColour(std::int32_t column, std::int32_t row) const {
  std::uint32_t c = kCellWhite;
  const std::int32_t g = GroupOf(column);
  // The header row overrides the fixed row and column, which in turn override the group colours.
  if (g >= 1 && g <= kApproxGroups) c = kGroupColours[At(g)];
  if (row == 0 || column == 0) c = kCellFixed;
  if (row == HeaderRow) c = kCellHeader;
  return c;
}

std::uint32_t TApproxTable::CorrCellColour(std::int32_t column, std::int32_t row) const {
  return row == 0 || column == 0 ? kCellFixed : kCellWhite;
}

std::int32_t TApproxTable::FirstDataRow() const {
  // Row 0 holds the column numbers: a first data row above 1 follows the header row.
  if (DataRow >= 1) return DataRow;
  // A header in row 3 with no data row gives 4; with neither set, the result is 1.
  return HeaderRow >= 0 ? HeaderRow + 1 : 1;
}

void TApproxTable::PrepareRows() {
  DataRow = FirstDataRow();
  // Every grid row from DataRow down is data, and an empty remainder gives 0.
  RowCount = std::max(0, Grid_->RowCount() - DataRow);
  PrepareNames();
}

double TApproxTable::Cell(std::int32_t column, std::int32_t row) const {
  return TextToFloat(Grid_->Cell(column, row));
}

// Sorts the positions by group, so the inputs (group 1) come first and the output is the first
// column after them; the order within a group can change. InputCount becomes the last group-1
// position.
void TApproxTable::PrepareNames() {
  for (std::int32_t i = 1; i <= ColumnCount; ++i)
    for (std::int32_t j = i + 1; j <= ColumnCount; ++j)
      if (ColumnGroup[At(i)] > ColumnGroup[At(j)]) {
        std::swap(Columns[At(i)], Columns[At(j)]);
        std::swap(ColumnGroup[At(i)], ColumnGroup[At(j)]);
      }
  InputCount = 0;
  for (std::int32_t i = 1; i <= ColumnCount; ++i)
    if (ColumnGroup[At(i)] == 1) InputCount = i;
  ClearStrVector(Names);
  const bool header = Grid_ && HeaderRow >= 0 && HeaderRow < Grid_->RowCount();
  // Header cells name the columns; without a header row, a name is x or y followed by the column
  // number.
  auto name = [&](std::int32_t column, const char *prefix) {
    if (header && column < Grid_->ColCount()) return Grid_->Cell(column, HeaderRow);
    return prefix + IntToText(column);
  };
  for (std::int32_t i = 1; i <= InputCount; ++i)
    Names[i] = name(Columns[At(i)], "x");
  if (InputCount < ColumnCount) Names[0] = name(Columns[At(InputCount + 1)], "y");
}

bool TApproxTable::Regression() {
  if (ColumnCount < 2 || !Grid_) return false;
  PrepareRows();
  const std::int32_t n = InputCount;
  // The output is the first chosen column after the inputs, so a selection with no group-1 column,
  // or nothing after the inputs, is refused.
  if (n < 1 || n >= ColumnCount) return false;
  const std::int32_t output = Columns[At(n + 1)];
  // Read first: a cell that is no number raises before anything is reported or kept.
  std::vector<double> X(At(RowCount) * kApproxColumns), y(At(RowCount));
  for (std::int32_t r = 0; r < RowCount; ++r) {
    for (std::int32_t i = 1; i <= n; ++i)
      X[At(r) * kApproxColumns + At(i - 1)] = Cell(Columns[At(i)], DataRow + r);
    y[At(r)] = Cell(output, DataRow + r);
  }
  std::string columns, names;
  for (std::int32_t i = 1; i <= n; ++i) {
    columns += (i > 1 ? ", " : "") + IntToText(Columns[At(i)]);
    names += (i > 1 ? ", " : "") + Names[i];
  }
  Print("Файл: " + FileName);
  Print("Количество строк таблицы: " + IntToText(RowCount));
  Print("Количество входных параметров функции: " + IntToText(n));
  Print("Входные параметры берутся из колонок: " + columns);
  Print("Имена входных переменных: " + names);
  Print("Значения функции берутся из колонки: " + IntToText(output) + " (переменная " + Names[0] + ")");
  Print(kDashes);
  Print(WithFreeTerm ? "Аппроксимация функцией вида y=k1*x1+k2*x2+...+kn*xn+k0"
                     : "Аппроксимация функцией вида y=k1*x1+k2*x2+...+kn*xn");
  RegressionResult r;
  switch (RegressCore(X, y, RowCount, n, WithFreeTerm, r)) {
  case Outcome::EqualRows:
    // Pair entries past n are the free term's row and print as column 0.
    for (const auto &[a, b] : r.equal)
      Print("Значения колонок " + IntToText(a <= n ? Columns[At(a)] : 0) + " и " +
            IntToText(b <= n ? Columns[At(b)] : 0) + " сильно коррелируют!");
    Print("Из-за наличия сильно коррелирующих переменных расчет невозможен!");
    return false;
  case Outcome::Singular:
    Print(kSingular);
    return false;
  case Outcome::Solved:
    break;
  }
  // Values below 1e-7 in magnitude are flagged in the report.
  auto mark = [](double v) { return std::string(std::fabs(v) < 1e-7 ? " - малозначащий" : ""); };
  Print(" ");
  Print("Вектор коэффициентов:");
  for (std::int32_t i = 1; i <= n; ++i) {
    const double k = r.coefficients[At(i)];
    Print("K[" + IntToText(Columns[At(i)]) + "] = " + FloatToText(k) + mark(k));
  }
  if (WithFreeTerm) Print("Свободный член =" + FloatToText(r.freeTerm) + mark(r.freeTerm));
  Print(kDashes);
  Print("Вид функции:");
  std::string form = Names[0] + " = " + FloatToText(r.coefficients[1]) + "*" + Names[1];
  for (std::int32_t i = 2; i <= n; ++i)
    form += SignedTermText(r.coefficients[At(i)]) + "*" + Names[i];
  if (WithFreeTerm) form += SignedTermText(r.freeTerm);
  Print(form);
  Print("Средняя погрешность " + FloatToText(r.meanError) + " %");
  if (WithFreeTerm) Print(kEquals);
  Coefficients.fill(0);
  for (std::int32_t i = 1; i <= n; ++i)
    Coefficients[At(i)] = r.coefficients[At(i)];
  // Coefficients holds the inputs' factors at 1..n and the mean error at 102.
  Coefficients[102] = r.meanError;
  FreeTerm = r.freeTerm;
  return true;
}

bool TApproxTable::Correlations() {
  // Uses RowCount, DataRow and InputCount from the last Regression or Arx, because it does not
  // call PrepareRows. Nothing is stored when a sum overflows.
  if (!Grid_ || RowCount < 1 || InputCount < 1 || InputCount >= ColumnCount) return false;
  const std::int32_t n = InputCount;
  std::vector<double> X(At(RowCount) * kApproxColumns), y(At(RowCount));
  for (std::int32_t r = 0; r < RowCount; ++r) {
    for (std::int32_t i = 1; i <= n; ++i)
      X[At(r) * kApproxColumns + At(i - 1)] = Cell(Columns[At(i)], DataRow + r);
    y[At(r)] = Cell(Columns[At(n + 1)], DataRow + r);
  }
  auto R = std::make_unique<um::matrica>();
  um::vector ry;
  CorrelationMatrix(X, y, RowCount, n, *R, ry);
  for (std::int32_t i = 1; i <= n; ++i) {
    bool finite = std::isfinite(ry[i]);
    for (std::int32_t j = 1; j <= n; ++j)
      finite = finite && std::isfinite((*R)(i, j));
    if (!finite) return false; // sums past the double range
  }
  *InputCorr = *R;
  OutputCorr.fill(0);
  for (std::int32_t i = 1; i <= n; ++i)
    OutputCorr[At(i)] = ry[i];
  if (CorrGrid_) {
    StringTable &g = *CorrGrid_;
    // The grid is (n + 2) cells square, with names in row 0 and column 0, the output last and 1 on
    // the diagonal.
    g.SetRowCount(n + 2);
    g.SetColCount(n + 2);
    g.SetCell(0, 0, "");
    for (std::int32_t i = 1; i <= n + 1; ++i) {
      const std::string &name = i <= n ? Names[i] : Names[0];
      g.SetCell(i, 0, name);
      g.SetCell(0, i, name);
    }
    for (std::int32_t i = 1; i <= n; ++i) {
      for (std::int32_t j = 1; j <= n; ++j)
        g.SetCell(j, i, i == j ? "1" : um::FixedText((*R)(i, j)));
      g.SetCell(n + 1, i, um::FixedText(ry[i]));
      g.SetCell(i, n + 1, um::FixedText(ry[i]));
    }
    g.SetCell(n + 1, n + 1, "1");
  }
  return true;
}

bool TApproxTable::Arx(std::int32_t m, std::int32_t n, bool withOffset, double sampleTime) {
  if (ColumnCount < 2 || !Grid_) return false;
  // Bad orders or a bad period throw before any cell is read.
  CheckArxOrders(m, n, withOffset);
  if (!std::isfinite(sampleTime) || !(sampleTime > 0))
    throw Error("Ошибка: период дискретизации " + FloatToText(sampleTime) + " должен быть положительным");
  PrepareRows();
  const std::int32_t size = m + n + 1 + (withOffset ? 1 : 0);
  std::vector<double> x(At(RowCount)), y(At(RowCount));
  // Position 1 is taken as the input and position 2 as the output, in the group order that
  // PrepareRows has just applied.
  for (std::int32_t r = 0; r < RowCount; ++r) {
    x[At(r)] = Cell(Columns[1], DataRow + r);
    y[At(r)] = Cell(Columns[2], DataRow + r);
  }
  std::array<double, kApproxColumns + 1> s{};
  std::int32_t rows = 0;
  if (!ArxCore(x, y, RowCount, m, n, withOffset, s, rows)) {
    Print(kSingular);
    return false;
  }
  NumVector num, den, cnum, cden;
  den[0] = 1;
  for (std::int32_t j = 1; j <= n; ++j)
    den[j] = -s[At(j)];
  for (std::int32_t k = 0; k <= m; ++k)
    num[k] = s[At(n + 1 + k)];
  // A failed conversion does not refuse the model: TfNum and TfDen stay zero and a message follows
  // the report.
  const bool continuous = DiscreteToContinuous(m, n, num, den, cnum, cden, sampleTime);
  double error = 0;
  for (std::int32_t i = std::max(m, n); i < RowCount; ++i) {
    const double f = ArxPrediction(x, y, i, m, n, withOffset, s);
    // An output near zero adds the prediction's magnitude instead of a relative error.
    error += IsNegligible(y[At(i)]) ? std::fabs(f) : std::fabs(y[At(i)] - f) / y[At(i)];
  }
  // Huge measurements can overflow the error percentage or a coefficient even when the sum stays
  // finite: such a model is refused like a singular one, never stored.
  const double errorPercent = std::fabs(100.0 / rows * error);
  bool finite = std::isfinite(error) && std::isfinite(errorPercent);
  for (std::int32_t i = 1; i <= size; ++i)
    finite = finite && std::isfinite(s[At(i)]);
  for (std::int32_t i = 0; i <= 100; ++i)
    finite = finite && std::isfinite(num[i]) && std::isfinite(den[i]);
  if (!finite) {
    Print(kSingular);
    return false;
  }
  OrderX = m;
  OrderY = n;
  RegressorCount = size;
  SampleTime = sampleTime;
  ArxWithOffset_ = withOffset;
  ArxSolution_ = s;
  Coefficients.fill(0);
  for (std::int32_t i = 1; i <= size; ++i)
    Coefficients[At(i)] = s[At(i)];
  Coefficients[102] = errorPercent;
  ArxNum = num;
  ArxDen = den;
  ClearNumVector(TfNum);
  ClearNumVector(TfDen);
  if (continuous) {
    TfNum = cnum;
    TfDen = cden;
  }
  FreeTerm = 0;
  // The offset's steady-state output: y = sum a_j y + c gives y = c / (1 - sum a_j), so a1 = 0.5
  // with c = 2 gives 4.
  bool offsetDefined = true;
  if (withOffset) {
    double sum = 1;
    for (std::int32_t j = 1; j <= n; ++j)
      sum -= s[At(j)];
    offsetDefined = !IsNegligible(sum) && std::isfinite(s[At(size)] / sum);
    if (offsetDefined) FreeTerm = s[At(size)] / sum;
  }
  // The full report needs the line callback. The two notes below also go through Print, which
  // drops them when no callback is attached.
  if (MemoLine_) ArxReport();
  if (!continuous) Print("Передаточная функция не определена: знаменатель вырожден");
  if (!offsetDefined) Print("Смещение не определено: 1 - a1 - ... - an близко к нулю");
  return true;
}

void TApproxTable::ArxReport() {
  Print("Файл: " + FileName);
  Print("Количество строк таблицы: " + IntToText(RowCount));
  Print("Входные параметры берутся из колонки: " + IntToText(Columns[1]) + ", выходные - из колонки " +
        IntToText(Columns[2]));
  Print("Степень по Х: " + IntToText(OrderX) + ". Степень по Y: " + IntToText(OrderY));
  Print(kDashes);
  Print(std::string(
            "Аппроксимация функцией вида y[i]=a1*y[i-1]+a2*y[i-2]+...+an*y[i-n] + b0*x[i]+...+bm*x[i-m]") +
        (ArxWithOffset_ ? " + y0" : ""));
  Print(" ");
  Print("Вектор коэффициентов (вектор К):");
  for (std::int32_t i = 1; i <= RegressorCount; ++i)
    Print(FloatToText(Coefficients[At(i)]));
  Print("Средняя погрешность " + FloatToText(Coefficients[102]) + " %");
  Print(kDashes);
  for (const std::string &line : DifferenceEquationText())
    Print(line);
}

// Follows the stored solution's layout: a_j at j, b_k at n+1+k and the offset at m+n+2. The first
// term is written without a sign.
std::vector<std::string> TApproxTable::DifferenceEquationText() const {
  const std::int32_t n = OrderY, m = OrderX;
  std::string s = "y[i] = ";
  bool first = true;
  auto term = [&](double v, const std::string &what) {
    s += (first ? FloatToText(v) : SignedTermText(v)) + what;
    first = false;
  };
  for (std::int32_t j = 1; j <= n; ++j)
    term(ArxSolution_[At(j)], "*y[i-" + IntToText(j) + "]");
  for (std::int32_t k = 0; k <= m; ++k)
    term(ArxSolution_[At(n + 1 + k)], "*x[i-" + IntToText(k) + "]");
  if (ArxWithOffset_) s += SignedTermText(ArxSolution_[At(m + n + 2)]);
  return {"Вид разностного уравнения:", s};
}

// The orders come from the last Arx, and the polynomials are zero when its conversion failed.
std::vector<std::string> TApproxTable::TransferFunctionText() const {
  std::vector<std::string> lines{"Передаточная функция:", "Числитель:   " + PolynomialText(TfNum, OrderX),
                                 "Знаменатель: " + PolynomialText(TfDen, OrderY)};
  if (ArxWithOffset_) lines.push_back("Смещение: " + FloatToText(FreeTerm));
  return lines;
}

// Converts the stored discrete model again with the current SampleTime, without refitting; on
// failure the transfer function stays as it was.
bool TApproxTable::RecomputeTransferFunction() {
  NumVector cnum, cden;
  if (!DiscreteToContinuous(OrderX, OrderY, ArxNum, ArxDen, cnum, cden, SampleTime)) return false;
  TfNum = cnum;
  TfDen = cden;
  return true;
}

} // namespace zr
