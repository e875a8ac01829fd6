#pragma once
// Fixed-capacity vectors and matrices of the control calculation (at most 100 per dimension).
//
// API summary (namespace zr::um; all indices are 1-based):
//   vector (double) / IntVector (int32): Count(), SetCount(n), v[i], Init(), Assign, Add, Subtract,
//     Equals, Greater, Total, Text, WriteLine; vector::Of({...}) builds one from values.
//   matrica (double) / IntMatrica (int32): Rows(), Cols(), SetSize(r, c), m(i, j), Init(), Assign,
//     Add, Subtract, Multiply, MinorOf, Transpose, Equals, NotLess, RowSum, ColSum, Total, RowText,
//     WriteLines, FromVector, GetRow, GetCol, Insert/Append Row(s)/Col(s); matrica::Of({{...}, ...}).
//   matrica only: Determinant(), [[nodiscard]] Invert(), [[nodiscard]] DivideBy(B).
//   Free: DotProduct, IntDotProduct, MultiplyMatVec, MultiplyIntMatVec, [[nodiscard]] SolveLinear,
//     MatricaRank, MatricaRow/Column, IntMatricaRow/Column, the four conversions, the four sorts,
//     IntText, FixedText, TrimmedText, DigitText, IsNear.
// Sizes, element indices and row/column/insert positions outside 1..100 (0..100 for sizes) raise
// zr::Error. Invert, DivideBy and SolveLinear return false and leave their result untouched when the
// system is singular or too badly conditioned to give a trustworthy answer.
// Integer operations keep the low 32 bits of the exact result; conversions from doubles give 0 for
// NaN and for values beyond the 64-bit range.
// A matrica is 80 KB and zero-filled: pass it by const reference.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>

namespace zr::um {

inline constexpr int Capacity = 100;

enum class what_type { Row, Col };

// Raises zr::Error unless low <= value <= Capacity; `what` names the argument in the message.
void CheckRange(int value, int low, const char *what);

template <class T> class VectorOf {
public:
  using value_type = T;

  VectorOf() = default;
  static VectorOf Of(std::initializer_list<T> values);

  void Init() { *this = VectorOf(); }
  int Count() const { return count_; }
  void SetCount(int n) {
    CheckRange(n, 0, "размер вектора");
    count_ = n;
  }
  T &operator[](int i) {
    CheckRange(i, 1, "индекс вектора");
    return items_[static_cast<std::size_t>(i - 1)];
  }
  const T &operator[](int i) const {
    CheckRange(i, 1, "индекс вектора");
    return items_[static_cast<std::size_t>(i - 1)];
  }
  // Unchecked access for the module's own loops.
  T &Raw(int i) { return items_[static_cast<std::size_t>(i - 1)]; }
  const T &Raw(int i) const { return items_[static_cast<std::size_t>(i - 1)]; }

  void Assign(const VectorOf &v) { *this = v; }
  // self := the longer of a and b, then a[i] + b[i] over the shorter length.
  void Add(const VectorOf &a, const VectorOf &b);
  // self := a, then a[i] - b[i] over the shorter length; integers add 256 to a negative difference.
  void Subtract(const VectorOf &a, const VectorOf &b);
  // False for an empty self; v's count is not compared.
  bool Equals(const VectorOf &v) const;
  bool Greater(const VectorOf &v) const;
  T Total() const;
  // double: "  " + FixedText per element; integer: " " + decimal per element.
  std::string Text() const;
  void WriteLine() const;

  // Integer vector only: each element truncated toward zero.
  void FromVector(const VectorOf<double> &v) requires std::is_same_v<T, std::int32_t>;

  friend bool operator==(const VectorOf &, const VectorOf &) = default;

private:
  std::int32_t count_ = 0;
  std::array<T, Capacity> items_{};
};

template <class T> class MatrixOf {
public:
  using value_type = T;
  using row_vector = VectorOf<T>;

  MatrixOf() = default;
  static MatrixOf Of(std::initializer_list<std::initializer_list<T>> rows);

  void Init() { *this = MatrixOf(); }
  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  void SetSize(int rows, int cols) {
    CheckRange(rows, 0, "число строк матрицы");
    CheckRange(cols, 0, "число столбцов матрицы");
    rows_ = rows;
    cols_ = cols;
  }
  T &operator()(int i, int j) {
    Check(i, j);
    return Raw(i, j);
  }
  const T &operator()(int i, int j) const {
    Check(i, j);
    return Raw(i, j);
  }
  T &Raw(int i, int j) { return items_[static_cast<std::size_t>((i - 1) * Capacity + (j - 1))]; }
  const T &Raw(int i, int j) const { return items_[static_cast<std::size_t>((i - 1) * Capacity + (j - 1))]; }

  // Over B's rows and columns; sizes unchanged.
  void Add(const MatrixOf &B);
  void Subtract(const MatrixOf &B);
  void Assign(const MatrixOf &B) { *this = B; }
  // self := self x B over self.cols; B.rows is not compared.
  void Multiply(const MatrixOf &B);
  // self := A without row r and column c (each removed only when inside A); A may be self.
  void MinorOf(const MatrixOf &A, int r, int c);
  void Transpose();
  // Over self's size: true for an empty self.
  bool Equals(const MatrixOf &B) const;
  bool NotLess(const MatrixOf &B) const;
  T RowSum(int i) const;
  T ColSum(int j) const;
  T Total() const;
  std::string RowText(int i) const;
  void WriteLines() const;
  // The one-row matrix of v (IntMatrica::FromIntVector is the same).
  void FromVector(const row_vector &v);
  void FromIntVector(const row_vector &v) { FromVector(v); }
  void GetRow(int i, row_vector &v) const;
  void GetCol(int j, row_vector &v) const;
  // At capacity nothing happens; a position outside 1..the new size raises.
  void InsertRow(int p, const row_vector &v);
  void InsertCol(int p, const row_vector &v);
  void AppendRow(const row_vector &v) { InsertRow(rows_ + 1, v); }
  void AppendCol(const row_vector &v) { InsertCol(cols_ + 1, v); }
  void InsertRows(int p, const MatrixOf &B);
  void InsertCols(int p, const MatrixOf &B);
  void AppendRows(const MatrixOf &B) { InsertRows(rows_ + 1, B); }
  void AppendCols(const MatrixOf &B) { InsertCols(cols_ + 1, B); }

  // double only. Laplace expansion along the first column over rows x rows: factorial cost.
  double Determinant() const requires std::is_same_v<T, double>;
  // Gauss-Jordan with a row exchange on a zero pivot. False, self untouched, when no pivot is
  // non-zero, a result is not finite or the 1-norm condition number reaches 2^52.
  [[nodiscard]] bool Invert() requires std::is_same_v<T, double>;
  // self := self x inverse(B); false, self untouched, when B cannot be inverted as above.
  [[nodiscard]] bool DivideBy(const MatrixOf &B) requires std::is_same_v<T, double>;

  // Integer matrix only: truncated toward zero, 255 and more become 0.
  void FromMatrica(const MatrixOf<double> &M) requires std::is_same_v<T, std::int32_t>;

  friend bool operator==(const MatrixOf &, const MatrixOf &) = default;

private:
  static void Check(int i, int j) {
    CheckRange(i, 1, "строка матрицы");
    CheckRange(j, 1, "столбец матрицы");
  }
  std::int32_t rows_ = 0;
  std::int32_t cols_ = 0;
  std::array<T, Capacity * Capacity> items_{};
};

using vector = VectorOf<double>;
using IntVector = VectorOf<std::int32_t>;
using matrica = MatrixOf<double>;
using IntMatrica = MatrixOf<std::int32_t>;
using pvector = vector *;
using pIntVector = IntVector *;
using pmatrica = matrica *;
using pIntMatrica = IntMatrica *;

extern template class VectorOf<double>;
extern template class VectorOf<std::int32_t>;
extern template class MatrixOf<double>;
extern template class MatrixOf<std::int32_t>;

double DotProduct(const vector &a, const vector &b);
std::int32_t IntDotProduct(const IntVector &a, const IntVector &b);

// r(k) := sum over l = 1..min(A.cols, v.count) of A(k,l) v(l); r.count := A.rows. r may be v.
void MultiplyMatVec(const matrica &A, const vector &v, vector &r);
void MultiplyIntMatVec(const IntMatrica &A, const IntVector &v, IntVector &r);
// A x = b through the inverse of A cut to its leading square block (b cut alike when A has more
// columns than rows). False, x untouched, when the inversion fails or x is not finite.
[[nodiscard]] bool SolveLinear(const matrica &A, const vector &b, vector &x);
// The count of non-zero determinants of the nested leading minors, not the algebraic rank.
std::int32_t MatricaRank(const matrica &A);

void MatricaRow(const matrica &A, int i, vector &v);
void MatricaColumn(const matrica &A, int j, vector &v);
void IntMatricaRow(const IntMatrica &A, int i, IntVector &v);
void IntMatricaColumn(const IntMatrica &A, int j, IntVector &v);

// Nearest integer, a tie to the even one.
void VectorToIntVector(const vector &v, IntVector &iv);
void IntVectorToVector(const IntVector &iv, vector &v);
void MatricaToIntMatrica(const matrica &M, IntMatrica &A);
void IntMatricaToMatrica(const IntMatrica &A, matrica &M);

// sorted gets v in order and perm[k] the position in v of the k-th sorted element. With fewer than
// two elements only perm is written (count v.count, perm[1] = 1).
void SortVector(const vector &v, vector &sorted, IntVector &perm);
void SortVectorDesc(const vector &v, vector &sorted, IntVector &perm);
void SortIntVector(const IntVector &v, IntVector &sorted, IntVector &perm);
void SortIntVectorDesc(const IntVector &v, IntVector &sorted, IntVector &perm);

std::string IntText(std::int32_t n);
// Four decimals, "." in any locale, right-aligned in 8 characters.
std::string FixedText(double x);
// Six decimals, trailing zeros dropped, the point always kept ("2.", "3.5").
std::string TrimmedText(double x);
// "A" for 10, "B" for 11 ... up to "~" for 71; decimal text otherwise.
std::string DigitText(std::int32_t n);
bool IsNear(double a, double b);

} // namespace zr::um
