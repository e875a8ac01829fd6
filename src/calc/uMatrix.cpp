/*
 * Fixed-capacity, 1-based vectors and matrices of doubles and 32-bit integers, with arithmetic,
 * conversion, sorting, linear algebra and text formatting. All element arithmetic goes through
 * Plus, Minus and Times, so integer results wrap to 32 bits instead of overflowing. Conversions
 * from double truncate or round and map NaN and values beyond 64 bits to 0. Many operations build
 * their result in a copy, often on the heap, and assign it at the end, so an argument may also be
 * the target. The determinant uses Laplace expansion, inversion and division use Gauss-Jordan with
 * finiteness and condition checks, and printing goes to standard output.
 */
#include "calc/uMatrix.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

#include "model/znConvert.h"
#include "model/znError.h"

namespace zr::um {

namespace {

void CheckBetween(int value, int low, int high, const char *what) {
  // Both bounds are inclusive, and a value outside them throws zr::Error naming what was checked.
  if (value < low || value > high)
    throw Error(std::string("Ошибка: ") + what + " " + IntToText(value) + " вне границ " + IntToText(low) +
                ".." + IntToText(high));
}

// An inserted row or column lands at most just behind the last one (appending to a full matrix
// is the no-op of a full matrix, not an error).
void CheckPosition(int p, int high) {
  CheckBetween(p, 1, high, "позиция вставки");
}

constexpr double Limit64 = 9223372036854775808.0; // 2^63

std::int32_t Low32(std::int64_t v) {
  // Only the low 32 bits are kept and then read as signed, so 2^32 + 5 gives 5 and 2^31 gives
  // -2^31.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

// A whole double to its low 32 bits; 0 for NaN and beyond the 64-bit range.
std::int32_t WholeToInt(double w) {
  // Converting to int64 is defined only inside the 64-bit range, hence the guards. -2^63 itself is
  // still converted.
  if (std::isnan(w) || w >= Limit64 || w < -Limit64) return 0;
  return Low32(static_cast<std::int64_t>(w));
}
std::int32_t TruncToInt(double x) {
  // Rounds toward zero, so -2.7 gives -2.
  return WholeToInt(std::trunc(x));
}
// nearbyint rounds a tie to the even neighbour in the default rounding mode.
std::int32_t RoundToInt32(double x) {
  // 2.5 gives 2 and 3.5 gives 4.
  return WholeToInt(std::nearbyint(x));
}

// Integer arithmetic wraps to the low 32 bits instead of overflowing.
template <class T> T Plus(T a, T b) {
  if constexpr (std::is_same_v<T, double>)
    return a + b;
  else
    return static_cast<T>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
template <class T> T Minus(T a, T b) {
  if constexpr (std::is_same_v<T, double>)
    return a - b;
  else
    return static_cast<T>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
template <class T> T Times(T a, T b) {
  if constexpr (std::is_same_v<T, double>)
    return a * b;
  else
    return static_cast<T>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

std::string NumberText(double x, int decimals) {
  // NaN and infinities are written out before to_chars is reached.
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "Inf" : "-Inf";
  // 400 characters hold the widest finite double in fixed form, about 309 integer digits, with the
  // 4 or 6 decimals asked for in this file.
  char buf[400];
  const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
  return std::string(buf, res.ptr);
}

template <class T> std::string ElementText(T x) {
  if constexpr (std::is_same_v<T, double>)
    return "  " + FixedText(x);
  else
    return " " + IntText(x);
}

template <class T> std::unique_ptr<MatrixOf<T>> HeapCopy(const MatrixOf<T> &m) {
  // The source is copied before any in-place write, so reading from the copy sees the original
  // even when the source is this matrix.
  return std::make_unique<MatrixOf<T>>(m);
}

} // namespace

void CheckRange(int value, int low, const char *what) {
  // The upper bound is always Capacity.
  CheckBetween(value, low, Capacity, what);
}

// --- vectors ----------------------------------------------------------------------------

template <class T> VectorOf<T> VectorOf<T>::Of(std::initializer_list<T> values) {
  VectorOf v;
  v.SetCount(static_cast<int>(values.size()));
  int i = 1;
  for (T x : values)
    v.Raw(i++) = x;
  return v;
}

template <class T> void VectorOf<T>::Add(const VectorOf &a, const VectorOf &b) {
  const int n = std::min(a.count_, b.count_);
  // The result takes the longer length, and its tail comes from the longer vector: (1, 2, 3) +
  // (10, 20) gives (11, 22, 3).
  VectorOf r = a.count_ >= b.count_ ? a : b;
  for (int i = 1; i <= n; ++i)
    r.Raw(i) = Plus(a.Raw(i), b.Raw(i));
  *this = r;
}

template <class T> void VectorOf<T>::Subtract(const VectorOf &a, const VectorOf &b) {
  const int n = std::min(a.count_, b.count_);
  // The result keeps a's length, and entries past b's length are kept from a.
  VectorOf r = a;
  for (int i = 1; i <= n; ++i) {
    if constexpr (std::is_same_v<T, double>) {
      r.Raw(i) = a.Raw(i) - b.Raw(i);
    } else {
      std::int64_t d = std::int64_t{a.Raw(i)} - b.Raw(i);
      if (d < 0) d += 256;
      r.Raw(i) = Low32(d);
    }
  }
  *this = r;
}

template <class T> bool VectorOf<T>::Equals(const VectorOf &v) const {
  // Only this vector's entries are compared, so extra entries in v are ignored, and an empty
  // vector equals nothing.
  if (count_ == 0) return false;
  for (int i = 1; i <= count_; ++i)
    if (!(Raw(i) == v.Raw(i))) return false;
  return true;
}

template <class T> bool VectorOf<T>::Greater(const VectorOf &v) const {
  if (count_ == 0) return false;
  for (int i = 1; i <= count_; ++i)
    if (!(Raw(i) >= v.Raw(i))) return false;
  return !Equals(v);
}

template <class T> T VectorOf<T>::Total() const {
  T s{};
  for (int i = 1; i <= count_; ++i)
    s = Plus(s, Raw(i));
  return s;
}

template <class T> std::string VectorOf<T>::Text() const {
  std::string s;
  for (int i = 1; i <= count_; ++i)
    s += ElementText(Raw(i));
  return s;
}

template <class T> void VectorOf<T>::WriteLine() const {
  std::string s;
  // Integers print as plain numbers each followed by a space, while doubles use the padded form of
  // Text.
  if constexpr (std::is_same_v<T, double>) {
    s = Text();
  } else {
    for (int i = 1; i <= count_; ++i)
      s += IntText(Raw(i)) + " ";
  }
  s += "\n";
  std::fputs(s.c_str(), stdout);
}

template <class T>
void VectorOf<T>::FromVector(const VectorOf<double> &v) requires std::is_same_v<T, std::int32_t> {
  count_ = v.Count();
  // Each entry is truncated toward zero through TruncToInt.
  for (int i = 1; i <= count_; ++i)
    Raw(i) = TruncToInt(v.Raw(i));
}

double DotProduct(const vector &a, const vector &b) {
  double s = 0;
  // Only the shorter length is summed, so missing entries count as zero.
  const int n = std::min(a.Count(), b.Count());
  for (int i = 1; i <= n; ++i)
    s += a.Raw(i) * b.Raw(i);
  return s;
}

std::int32_t IntDotProduct(const IntVector &a, const IntVector &b) {
  std::int32_t s = 0;
  const int n = std::min(a.Count(), b.Count());
  for (int i = 1; i <= n; ++i)
    s = Plus(s, Times(a.Raw(i), b.Raw(i)));
  return s;
}

// --- matrices ---------------------------------------------------------------------------

template <class T> MatrixOf<T> MatrixOf<T>::Of(std::initializer_list<std::initializer_list<T>> rows) {
  MatrixOf m;
  const int nr = static_cast<int>(rows.size());
  int nc = 0;
  for (const auto &r : rows)
    nc = std::max(nc, static_cast<int>(r.size()));
  m.SetSize(nr, nc);
  int i = 1;
  for (const auto &r : rows) {
    int j = 1;
    for (T x : r)
      m.Raw(i, j++) = x;
    ++i;
  }
  return m;
}

template <class T> void MatrixOf<T>::Add(const MatrixOf &B) {
  // Only B's rows and columns are covered, so any part of this matrix outside B keeps its values.
  for (int i = 1; i <= B.rows_; ++i)
    for (int j = 1; j <= B.cols_; ++j)
      Raw(i, j) = Plus(Raw(i, j), B.Raw(i, j));
}

template <class T> void MatrixOf<T>::Subtract(const MatrixOf &B) {
  for (int i = 1; i <= B.rows_; ++i)
    for (int j = 1; j <= B.cols_; ++j)
      Raw(i, j) = Minus(Raw(i, j), B.Raw(i, j));
}

template <class T> void MatrixOf<T>::Multiply(const MatrixOf &B) {
  // The product is built separately and assigned at the end, because its entries need the
  // unchanged rows of this matrix and B may be this matrix.
  auto C = std::make_unique<MatrixOf>();
  C->rows_ = rows_;
  C->cols_ = B.cols_;
  for (int i = 1; i <= rows_; ++i)
    for (int k = 1; k <= B.cols_; ++k) {
      T s{};
      for (int l = 1; l <= cols_; ++l)
        s = Plus(s, Times(Raw(i, l), B.Raw(l, k)));
      C->Raw(i, k) = s;
    }
  *this = *C;
}

template <class T> void MatrixOf<T>::MinorOf(const MatrixOf &A, int r, int c) {
  CheckRange(r, 1, "строка матрицы");
  CheckRange(c, 1, "столбец матрицы");
  // An index past the matrix removes nothing, so a 3x3 matrix with r = 2 and c = 5 becomes 2x3.
  // Indices are still checked against 1..Capacity.
  const bool dropRow = r <= A.rows_;
  const bool dropCol = c <= A.cols_;
  const int nr = A.rows_, nc = A.cols_;
  // Every target index is at most its source index, so copying forward works in place too.
  int ii = 0;
  for (int i = 1; i <= nr; ++i) {
    if (dropRow && i == r) continue;
    ++ii;
    int jj = 0;
    for (int j = 1; j <= nc; ++j) {
      if (dropCol && j == c) continue;
      Raw(ii, ++jj) = A.Raw(i, j);
    }
  }
  rows_ = dropRow ? nr - 1 : nr;
  cols_ = dropCol ? nc - 1 : nc;
}

template <class T> void MatrixOf<T>::Transpose() {
  // Copying first lets a non-square matrix transpose in place: a 2x3 matrix becomes 3x2.
  const auto copy = HeapCopy(*this);
  std::swap(rows_, cols_);
  for (int i = 1; i <= rows_; ++i)
    for (int j = 1; j <= cols_; ++j)
      Raw(i, j) = copy->Raw(j, i);
}

template <class T> bool MatrixOf<T>::Equals(const MatrixOf &B) const {
  // Only this matrix's size is walked, and B's size is not compared.
  for (int i = 1; i <= rows_; ++i)
    for (int j = 1; j <= cols_; ++j)
      if (!(Raw(i, j) == B.Raw(i, j))) return false;
  return true;
}

template <class T> bool MatrixOf<T>::NotLess(const MatrixOf &B) const {
  for (int i = 1; i <= rows_; ++i)
    for (int j = 1; j <= cols_; ++j)
      if (!(Raw(i, j) >= B.Raw(i, j))) return false;
  return true;
}

template <class T> T MatrixOf<T>::RowSum(int i) const {
  T s{};
  // A row outside the matrix sums to zero.
  if (i < 1 || i > rows_) return s;
  for (int j = 1; j <= cols_; ++j)
    s = Plus(s, Raw(i, j));
  return s;
}

template <class T> T MatrixOf<T>::ColSum(int j) const {
  T s{};
  if (j < 1 || j > cols_) return s;
  for (int i = 1; i <= rows_; ++i)
    s = Plus(s, Raw(i, j));
  return s;
}

template <class T> T MatrixOf<T>::Total() const {
  T s{};
  for (int i = 1; i <= rows_; ++i)
    for (int j = 1; j <= cols_; ++j)
      s = Plus(s, Raw(i, j));
  return s;
}

template <class T> std::string MatrixOf<T>::RowText(int i) const {
  std::string s;
  if (i < 1 || i > rows_) return s;
  for (int j = 1; j <= cols_; ++j) {
    if constexpr (std::is_same_v<T, double>)
      s += "  " + FixedText(Raw(i, j));
    else
      s += " " + DigitText(Raw(i, j));
  }
  return s;
}

template <class T> void MatrixOf<T>::WriteLines() const {
  std::string s;
  for (int i = 1; i <= rows_; ++i) {
    if constexpr (std::is_same_v<T, double>) {
      s += RowText(i);
    } else {
      for (int j = 1; j <= cols_; ++j)
        s += IntText(Raw(i, j)) + " ";
    }
    s += "\n";
  }
  std::fputs(s.c_str(), stdout);
}

template <class T> void MatrixOf<T>::FromVector(const row_vector &v) {
  // The result is a single row as long as the vector.
  rows_ = 1;
  cols_ = v.Count();
  for (int j = 1; j <= cols_; ++j)
    Raw(1, j) = v.Raw(j);
}

template <class T> void MatrixOf<T>::GetRow(int i, row_vector &v) const {
  // i is checked only against 1..Capacity, not against the row count.
  CheckRange(i, 1, "строка матрицы");
  row_vector r;
  r.SetCount(cols_);
  for (int j = 1; j <= cols_; ++j)
    r.Raw(j) = Raw(i, j);
  v = r;
}

template <class T> void MatrixOf<T>::GetCol(int j, row_vector &v) const {
  CheckRange(j, 1, "столбец матрицы");
  row_vector r;
  r.SetCount(rows_);
  for (int i = 1; i <= rows_; ++i)
    r.Raw(i) = Raw(i, j);
  v = r;
}

template <class T> void MatrixOf<T>::InsertRow(int p, const row_vector &v) {
  // A position outside 1..Capacity + 1 throws, a full matrix is left unchanged, and only then must
  // the position be at most one past the last row.
  CheckPosition(p, Capacity + 1);
  if (rows_ == Capacity) return;
  CheckPosition(p, rows_ + 1);
  ++rows_;
  // Rows move down from the bottom so none is overwritten before it has moved. A short v pads the
  // new row with T{}.
  for (int j = rows_ - 1; j >= p; --j)
    for (int g = 1; g <= cols_; ++g)
      Raw(j + 1, g) = Raw(j, g);
  for (int g = 1; g <= cols_; ++g)
    Raw(p, g) = g <= v.Count() ? v.Raw(g) : T{};
}

template <class T> void MatrixOf<T>::InsertCol(int p, const row_vector &v) {
  CheckPosition(p, Capacity + 1);
  if (cols_ == Capacity) return;
  CheckPosition(p, cols_ + 1);
  ++cols_;
  for (int j = cols_ - 1; j >= p; --j)
    for (int g = 1; g <= rows_; ++g)
      Raw(g, j + 1) = Raw(g, j);
  for (int g = 1; g <= rows_; ++g)
    Raw(g, p) = g <= v.Count() ? v.Raw(g) : T{};
}

template <class T> void MatrixOf<T>::InsertRows(int p, const MatrixOf &B) {
  CheckPosition(p, Capacity + 1);
  // An insert that would pass Capacity is refused as a whole, without error.
  if (rows_ + B.rows_ > Capacity) return;
  CheckPosition(p, rows_ + 1);
  const auto src = HeapCopy(B); // B may be self
  const int old = rows_;
  rows_ = old + src->rows_;
  for (int j = old; j >= p; --j)
    for (int g = 1; g <= cols_; ++g)
      Raw(j + src->rows_, g) = Raw(j, g);
  for (int i = 1; i <= src->rows_; ++i)
    for (int g = 1; g <= cols_; ++g)
      Raw(p + i - 1, g) = g <= src->cols_ ? src->Raw(i, g) : T{};
}

template <class T> void MatrixOf<T>::InsertCols(int p, const MatrixOf &B) {
  CheckPosition(p, Capacity + 1);
  // Same rules as InsertRows, with rows and columns exchanged.
  if (cols_ + B.cols_ > Capacity) return;
  CheckPosition(p, cols_ + 1);
  const auto src = HeapCopy(B);
  const int old = cols_;
  cols_ = old + src->cols_;
  for (int j = old; j >= p; --j)
    for (int g = 1; g <= rows_; ++g)
      Raw(g, j + src->cols_) = Raw(g, j);
  for (int i = 1; i <= src->cols_; ++i)
    for (int g = 1; g <= rows_; ++g)
      Raw(g, p + i - 1) = g <= src->rows_ ? src->Raw(g, i) : T{};
}

template <class T>
void MatrixOf<T>::FromMatrica(const MatrixOf<double> &M) requires std::is_same_v<T, std::int32_t> {
  rows_ = M.Rows();
  cols_ = M.Cols();
  for (int i = 1; i <= rows_; ++i)
    for (int j = 1; j <= cols_; ++j) {
      const std::int32_t t = TruncToInt(M.Raw(i, j));
      Raw(i, j) = t >= 255 ? 0 : t;
    }
}

namespace {

// Laplace expansion along the first remaining column over the rows still flagged in `used`.
double LaplaceDet(const matrica &A, const std::array<int, Capacity> &rowsOf, std::array<bool, Capacity> &used,
                  int n, int col, int size) {
  // used marks rows taken by outer columns. Alternating the sign over the rows still free gives
  // each cofactor's sign within the remaining minor: [[a, b], [c, d]] gives a*d - c*b. The cost
  // grows with the factorial of size.
  if (size == 1) {
    for (int t = 0; t < n; ++t)
      if (!used[static_cast<std::size_t>(t)]) return A.Raw(rowsOf[static_cast<std::size_t>(t)], col);
    return 0;
  }
  double det = 0;
  double sign = 1;
  for (int t = 0; t < n; ++t) {
    if (used[static_cast<std::size_t>(t)]) continue;
    used[static_cast<std::size_t>(t)] = true;
    const double minor = LaplaceDet(A, rowsOf, used, n, col + 1, size - 1);
    used[static_cast<std::size_t>(t)] = false;
    det += sign * A.Raw(rowsOf[static_cast<std::size_t>(t)], col) * minor;
    sign = -sign;
  }
  return det;
}

// Determinant of the square block of A over the given rows and the columns first..first+n-1.
double BlockDet(const matrica &A, const std::array<int, Capacity> &rowsOf, int n, int firstCol) {
  // An empty block has determinant 0.
  if (n <= 0) return 0;
  std::array<bool, Capacity> used{};
  return LaplaceDet(A, rowsOf, used, n, firstCol, n);
}

double Norm1(const matrica &A) {
  // The result is the largest absolute column sum. A column sum that is NaN replaces the best
  // because the comparison fails.
  double best = 0;
  for (int j = 1; j <= A.Cols(); ++j) {
    double s = 0;
    for (int i = 1; i <= A.Rows(); ++i)
      s += std::fabs(A.Raw(i, j));
    if (!(s <= best)) best = s;
  }
  return best;
}

bool AllFinite(const matrica &A) {
  for (int i = 1; i <= A.Rows(); ++i)
    for (int j = 1; j <= A.Cols(); ++j)
      if (!std::isfinite(A.Raw(i, j))) return false;
  return true;
}

// Gauss-Jordan of A into inv; false when no pivot is non-zero, a result is not finite or the
// condition number reaches 2^52 (rank-deficient systems land there by round-off).
bool GaussJordan(const matrica &A, matrica &inv) {
  const int n = A.Rows(), m = A.Cols();
  auto W = HeapCopy(A);
  auto I = std::make_unique<matrica>();
  I->SetSize(n, m);
  for (int j = 1; j <= std::min(n, m); ++j)
    I->Raw(j, j) = 1;
  bool exchange = false;
  for (int k = 1; k <= n; ++k) {
    int l = k;
    // The search moves down from row k for a non-zero pivot and fails when the last row is
    // reached.
    while (W->Raw(l, k) == 0) {
      exchange = true;
      if (l >= n) return false;
      ++l;
    }
    if (exchange)
      for (int g = 1; g <= m; ++g) {
        std::swap(W->Raw(l, g), W->Raw(k, g));
        std::swap(I->Raw(l, g), I->Raw(k, g));
      }
    const double pivot = W->Raw(k, k);
    for (int g = m; g >= 1; --g)
      I->Raw(k, g) /= pivot;
    for (int g = m; g >= k; --g)
      W->Raw(k, g) /= pivot;
    // Column k is cleared from every other row, above as well as below, which leaves W reduced to
    // the identity rather than to a triangle.
    for (int r = 1; r <= n; ++r) {
      if (r == k) continue;
      const double f = W->Raw(r, k);
      for (int g = m; g >= 1; --g)
        I->Raw(r, g) -= I->Raw(k, g) * f;
      for (int g = m; g >= k; --g)
        W->Raw(r, g) -= W->Raw(k, g) * f;
    }
  }
  if (!AllFinite(*I)) return false;
  constexpr double MaxCondition = 4503599627370496.0; // 2^52
  // The estimated condition number must stay below 2^52. The negated test also rejects NaN.
  if (!(Norm1(A) * Norm1(*I) < MaxCondition)) return false;
  inv = *I;
  return true;
}

} // namespace

// The bodies sit under `if constexpr`: clang 14 instantiates constrained members for every
// explicitly instantiated specialisation, and the fuzz build uses clang.
template <class T> double MatrixOf<T>::Determinant() const requires std::is_same_v<T, double> {
  if constexpr (std::is_same_v<T, double>) {
    std::array<int, Capacity> rowsOf{};
    for (int t = 0; t < rows_; ++t)
      rowsOf[static_cast<std::size_t>(t)] = t + 1;
    // Rows 1..rows_ and the first rows_ columns are used, so an empty matrix gives 0.
    return BlockDet(*this, rowsOf, rows_, 1);
  } else {
    return 0;
  }
}

template <class T> bool MatrixOf<T>::Invert() requires std::is_same_v<T, double> {
  if constexpr (std::is_same_v<T, double>)
    return GaussJordan(*this, *this);
  else
    return false;
}

// The result is this * inverse(B), and the matrix is left unchanged when either step fails.
template <class T> bool MatrixOf<T>::DivideBy(const MatrixOf &B) requires std::is_same_v<T, double> {
  if constexpr (std::is_same_v<T, double>) {
    auto inv = std::make_unique<matrica>();
    if (!GaussJordan(B, *inv)) return false;
    auto product = HeapCopy(*this);
    product->Multiply(*inv);
    if (!AllFinite(*product)) return false;
    *this = *product;
    return true;
  } else {
    return false;
  }
}

// Explicit instantiations for the two element types, the only ones whose members are compiled
// here.
template class VectorOf<double>;
template class VectorOf<std::int32_t>;
template class MatrixOf<double>;
template class MatrixOf<std::int32_t>;

// --- free operations --------------------------------------------------------------------

namespace {
template <class M, class V> void MulMatVec(const M &A, const V &v, V &r) {
  V out;
  out.SetCount(A.Rows());
  // Only the leading min(columns, length) terms are used. The result has one entry per row and is
  // built apart, so r may be v.
  const int n = std::min(A.Cols(), v.Count());
  for (int k = 1; k <= A.Rows(); ++k) {
    typename V::value_type s{};
    for (int l = 1; l <= n; ++l)
      s = Plus(s, Times(A.Raw(k, l), v.Raw(l)));
    out.Raw(k) = s;
  }
  r = out;
}
} // namespace

void MultiplyMatVec(const matrica &A, const vector &v, vector &r) {
  MulMatVec(A, v, r);
}
void MultiplyIntMatVec(const IntMatrica &A, const IntVector &v, IntVector &r) {
  MulMatVec(A, v, r);
}

bool SolveLinear(const matrica &A, const vector &b, vector &x) {
  auto a = HeapCopy(A);
  vector bb = b;
  // A non-square system is cut to its leading square block: a 2x3 A uses its left 2x2 with b cut
  // to 2. For a 3x2 A the extra entries of b are ignored by the product.
  if (a->Cols() > a->Rows()) {
    a->SetSize(a->Rows(), a->Rows());
    bb.SetCount(a->Rows());
  }
  if (a->Rows() > a->Cols()) a->SetSize(a->Cols(), a->Cols());
  if (!a->Invert()) return false;
  vector r;
  MultiplyMatVec(*a, bb, r);
  for (int i = 1; i <= r.Count(); ++i)
    if (!std::isfinite(r.Raw(i))) return false;
  // x is left unchanged unless every entry is finite.
  x = r;
  return true;
}

std::int32_t MatricaRank(const matrica &A) {
  // Each nested minor drops the same position from the rows and the columns of the leading square
  // block, so one list of original indices describes both.
  const int n = std::min(A.Rows(), A.Cols());
  std::array<int, Capacity> idx{};
  for (int t = 0; t < n; ++t)
    idx[static_cast<std::size_t>(t)] = t + 1;
  int size = n;
  std::int32_t count = 0;
  auto block = std::make_unique<matrica>();
  std::array<int, Capacity> rowsOf{};
  for (int t = 0; t < n; ++t)
    rowsOf[static_cast<std::size_t>(t)] = t + 1;
  for (int k = 1; k <= n; ++k) {
    block->SetSize(size, size);
    for (int i = 1; i <= size; ++i)
      for (int j = 1; j <= size; ++j)
        block->Raw(i, j) = A.Raw(idx[static_cast<std::size_t>(i - 1)], idx[static_cast<std::size_t>(j - 1)]);
    // The block is already extracted, so its rows 1..size and columns from 1 address it directly.
    // The test is exact, with no tolerance.
    if (BlockDet(*block, rowsOf, size, 1) != 0) ++count;
    // A position past the block removes nothing.
    if (k <= size) {
      for (int t = k - 1; t < size - 1; ++t)
        idx[static_cast<std::size_t>(t)] = idx[static_cast<std::size_t>(t + 1)];
      --size;
    }
  }
  return count;
}

void MatricaRow(const matrica &A, int i, vector &v) {
  A.GetRow(i, v);
}
void MatricaColumn(const matrica &A, int j, vector &v) {
  A.GetCol(j, v);
}
void IntMatricaRow(const IntMatrica &A, int i, IntVector &v) {
  A.GetRow(i, v);
}
void IntMatricaColumn(const IntMatrica &A, int j, IntVector &v) {
  A.GetCol(j, v);
}

void VectorToIntVector(const vector &v, IntVector &iv) {
  IntVector r;
  r.SetCount(v.Count());
  for (int i = 1; i <= v.Count(); ++i)
    r.Raw(i) = RoundToInt32(v.Raw(i));
  iv = r;
}

void IntVectorToVector(const IntVector &iv, vector &v) {
  vector r;
  r.SetCount(iv.Count());
  for (int i = 1; i <= iv.Count(); ++i)
    r.Raw(i) = iv.Raw(i);
  v = r;
}

void MatricaToIntMatrica(const matrica &M, IntMatrica &A) {
  A.SetSize(M.Rows(), M.Cols());
  // A matrix with no columns only takes the size.
  if (M.Cols() == 0) return;
  for (int i = 1; i <= M.Rows(); ++i)
    for (int j = 1; j <= M.Cols(); ++j)
      A.Raw(i, j) = RoundToInt32(M.Raw(i, j));
}

void IntMatricaToMatrica(const IntMatrica &A, matrica &M) {
  M.SetSize(A.Rows(), A.Cols());
  for (int i = 1; i <= A.Rows(); ++i)
    for (int j = 1; j <= A.Cols(); ++j)
      M.Raw(i, j) = A.Raw(i, j);
}

namespace {
template <class V> void ExchangeSort(const V &v, V &sorted, IntVector &perm, bool descending) {
  // perm(k) is the 1-based position in v of sorted(k): ascending (3, 1, 2) gives (1, 2, 3) and
  // perm (2, 3, 1). Equal entries are never swapped, but later swaps can still reorder them.
  const V copy = v; // sorted or perm may alias v
  perm.SetCount(copy.Count());
  perm.Raw(1) = 1;
  if (copy.Count() < 2) return;
  const int n = copy.Count();
  for (int i = 1; i <= n; ++i)
    perm.Raw(i) = i;
  V s = copy;
  for (int k = 1; k <= n - 1; ++k)
    for (int l = k + 1; l <= n; ++l) {
      const bool swap = descending ? s.Raw(l) > s.Raw(k) : s.Raw(l) < s.Raw(k);
      if (swap) {
        std::swap(s.Raw(k), s.Raw(l));
        std::swap(perm.Raw(k), perm.Raw(l));
      }
    }
  sorted = s;
}
} // namespace

void SortVector(const vector &v, vector &sorted, IntVector &perm) {
  ExchangeSort(v, sorted, perm, false);
}
void SortVectorDesc(const vector &v, vector &sorted, IntVector &perm) {
  ExchangeSort(v, sorted, perm, true);
}
void SortIntVector(const IntVector &v, IntVector &sorted, IntVector &perm) {
  ExchangeSort(v, sorted, perm, false);
}
void SortIntVectorDesc(const IntVector &v, IntVector &sorted, IntVector &perm) {
  ExchangeSort(v, sorted, perm, true);
}

// --- texts ------------------------------------------------------------------------------

std::string IntText(std::int32_t n) {
  return IntToText(n);
}

std::string FixedText(double x) {
  std::string s = NumberText(x, 4);
  // Four decimals padded to 8 characters: 3.14159 gives "  3.1416".
  if (s.size() < 8) s.insert(0, 8 - s.size(), ' ');
  return s;
}

std::string TrimmedText(double x) {
  std::string s = NumberText(x, 6);
  if (!std::isfinite(x)) return s;
  // Six decimals with trailing zeros cut, so 2.5 gives "2.5".
  while (!s.empty() && s.back() == '0')
    s.pop_back();
  return s;
}

std::string DigitText(std::int32_t n) {
  // Codes past "~" are no printable character (and past 127 no valid text at all).
  if (n > 9 && n <= 126 - 55) return std::string(1, static_cast<char>(n + 55));
  return IntText(n);
}

bool IsNear(double a, double b) {
  // Relative to a within 5%, so 100 and 104 are near. When a is zero, b must be below 0.05 in
  // size.
  if (a != 0) return std::fabs((a - b) / a) < 0.05;
  return std::fabs(b) < 0.05;
}

} // namespace zr::um
