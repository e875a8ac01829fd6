/*
 * Tests the bounded, 1-based vector and matrix types of zr::um in their real and 32-bit integer
 * kinds. It covers element-wise arithmetic on unequal lengths, products, transpose and minors, and
 * row and column insertion under a limit of 100. It also covers range errors, inversion and linear
 * solving, determinant and rank, sorts with permutations, integer conversions, text output and
 * IsNear. Items copies a vector or matrix into std::vector form so whole results compare at once.
 * Numbered builds matrices with labelled rows for the insertion tests.
 */
#include "calc/uMatrix.h"

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <memory>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "model/znError.h"

namespace zr::um {
namespace {

template <class T> std::vector<T> Items(const VectorOf<T> &v) {
  std::vector<T> out;
  // Indices run 1..Count, matching the types' 1-based access.
  for (int i = 1; i <= v.Count(); ++i)
    out.push_back(v[i]);
  return out;
}

template <class T> std::vector<std::vector<T>> Items(const MatrixOf<T> &m) {
  std::vector<std::vector<T>> out;
  for (int i = 1; i <= m.Rows(); ++i) {
    out.emplace_back();
    for (int j = 1; j <= m.Cols(); ++j)
      out.back().push_back(m(i, j));
  }
  return out;
}

using Rows = std::vector<std::vector<double>>;
using IntRows = std::vector<std::vector<std::int32_t>>;

// A matrix of n rows whose row i holds i in every one of `cols` columns.
std::unique_ptr<matrica> Numbered(int n, int cols) {
  auto m = std::make_unique<matrica>();
  m->SetSize(n, cols);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= cols; ++j)
      (*m)(i, j) = i;
  return m;
}

TEST(MatrixVectorTest, ArithmeticKeepsItsQuirks) {
  vector r;
  r.Add(vector::Of({1, 2, 3}), vector::Of({10, 20, 30, 40, 50}));
  // Add yields the longer length and copies the extra tail unchanged, whichever operand is longer.
  EXPECT_EQ(Items(r), (std::vector<double>{11, 22, 33, 40, 50}));
  r.Add(vector::Of({10, 20, 30, 40, 50}), vector::Of({1, 2, 3}));
  EXPECT_EQ(Items(r), (std::vector<double>{11, 22, 33, 40, 50}));
  // Subtract keeps the first operand's length: surplus entries of the second are dropped and
  // missing ones count as zero.
  r.Subtract(vector::Of({5, 5}), vector::Of({1, 2, 3}));
  EXPECT_EQ(Items(r), (std::vector<double>{4, 3}));
  r.Subtract(vector::Of({5, 5, 5}), vector::Of({1}));
  EXPECT_EQ(Items(r), (std::vector<double>{4, 5, 5}));

  IntVector ir;
  ir.Subtract(IntVector::Of({1, 7}), IntVector::Of({3, 2}));
  EXPECT_EQ(Items(ir), (std::vector<std::int32_t>{254, 5}));
  // Integers wrap to their low 32 bits instead of overflowing.
  constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
  // Max + 1 wraps to the minimum.
  ir.Add(IntVector::Of({Max}), IntVector::Of({1}));
  EXPECT_EQ(ir[1], std::numeric_limits<std::int32_t>::min());
  // 2 * (2^31 - 1) = 2^32 - 2, whose low 32 bits read as -2.
  EXPECT_EQ(IntVector::Of({Max, Max}).Total(), -2);
  // Products run over the shorter length: 65536 * 65536 = 2^32 wraps to 0 and the 9 is never used;
  // likewise 1*4 + 2*5 = 14 below.
  EXPECT_EQ(IntDotProduct(IntVector::Of({65536}), IntVector::Of({65536, 9})), 0);
  EXPECT_EQ(DotProduct(vector::Of({1, 2, 3}), vector::Of({4, 5})), 14);

  // Two empty vectors are not equal, while Equals over the first operand's length accepts {1, 2}
  // against {1, 2, 7}.
  EXPECT_FALSE(vector().Equals(vector()));
  EXPECT_TRUE(vector::Of({1, 2}).Equals(vector::Of({1, 2, 7})));
  EXPECT_FALSE(vector::Of({1, 2}).Equals(vector::Of({1, 3})));
  // Greater holds when no element is smaller and one is larger: {3, 1} fails on its second element
  // although its first is larger.
  EXPECT_TRUE(vector::Of({2, 2}).Greater(vector::Of({1, 2})));
  EXPECT_FALSE(vector::Of({1, 2}).Greater(vector::Of({1, 2})));
  EXPECT_FALSE(vector::Of({3, 1}).Greater(vector::Of({1, 2})));
  EXPECT_FALSE(IntVector().Greater(IntVector()));
  EXPECT_EQ(vector::Of({1.5, 2.5}).Total(), 4);
  EXPECT_EQ(vector().Total(), 0);

  // An empty matrix compares equal to a 1 x 1 one.
  EXPECT_TRUE(matrica().Equals(matrica::Of({{1}})));
  EXPECT_TRUE(matrica::Of({{1, 2}}).NotLess(matrica::Of({{1, 1}})));
  EXPECT_FALSE(matrica::Of({{1, 2}}).NotLess(matrica::Of({{2, 1}})));
}

TEST(MatrixVectorTest, MatrixOperations) {
  auto a = std::make_unique<matrica>(matrica::Of({{1, 2}, {3, 4}}));
  a->Multiply(matrica::Of({{5, 6, 7}, {8, 9, 10}}));
  EXPECT_EQ(Items(*a), (Rows{{21, 24, 27}, {47, 54, 61}}));
  // B.rows is not compared: only self.cols terms are summed.
  a->Assign(matrica::Of({{1, 2}}));
  // A 1 x 2 times a 3 x 1: the sum runs over 2 terms, 1*1 + 2*1 = 3, and the 100 is never read.
  a->Multiply(matrica::Of({{1}, {1}, {100}}));
  EXPECT_EQ(Items(*a), (Rows{{3}}));

  a->Assign(matrica::Of({{1, 2, 3}, {4, 5, 6}}));
  a->Transpose();
  EXPECT_EQ(Items(*a), (Rows{{1, 4}, {2, 5}, {3, 6}}));
  // The matrix is its own source: dropping row 2 and column 1 of {{1, 4}, {2, 5}, {3, 6}} leaves
  // {{4}, {6}}.
  a->MinorOf(*a, 2, 1);
  EXPECT_EQ(Items(*a), (Rows{{4}, {6}}));

  a->Assign(matrica::Of({{1, 2}, {3, 4}}));
  // A smaller operand is added into the top-left corner only.
  a->Add(matrica::Of({{10}}));
  EXPECT_EQ(Items(*a), (Rows{{11, 2}, {3, 4}}));
  a->Subtract(matrica::Of({{1, 1}, {1, 1}}));
  EXPECT_EQ(Items(*a), (Rows{{10, 1}, {2, 3}}));
  EXPECT_EQ(a->RowSum(2), 5);
  EXPECT_EQ(a->ColSum(1), 12);
  // Row or column numbers out of range give a sum of 0.
  EXPECT_EQ(a->RowSum(3), 0);
  EXPECT_EQ(a->ColSum(0), 0);
  EXPECT_EQ(a->Total(), 16);

  vector v;
  a->GetRow(1, v);
  EXPECT_EQ(Items(v), (std::vector<double>{10, 1}));
  MatricaColumn(*a, 2, v);
  EXPECT_EQ(Items(v), (std::vector<double>{1, 3}));
  // The matrix's two columns set the term count, so the vector's third 1 is unused: 10 + 1 and 2 +
  // 3.
  MultiplyMatVec(*a, vector::Of({1, 1, 1}), v);
  EXPECT_EQ(Items(v), (std::vector<double>{11, 5}));
  // A shorter vector cuts the sum instead: only 1 * 1.
  MultiplyMatVec(matrica::Of({{1, 2, 3}}), vector::Of({1}), v);
  EXPECT_EQ(Items(v), (std::vector<double>{1}));

  IntVector iv;
  MultiplyIntMatVec(IntMatrica::Of({{1, 2}, {3, 4}}), IntVector::Of({1, 1}), iv);
  EXPECT_EQ(Items(iv), (std::vector<std::int32_t>{3, 7}));
  auto im = std::make_unique<IntMatrica>(IntMatrica::Of({{1, 2}, {3, 4}}));
  // The vector becomes a single row, replacing the 2 x 2 contents.
  im->FromIntVector(IntVector::Of({7, 8, 9}));
  EXPECT_EQ(Items(*im), (IntRows{{7, 8, 9}}));
  EXPECT_EQ(im->ColSum(3), 9);
}

TEST(MatrixVectorTest, InsertionsShiftAndStopAtCapacity) {
  auto m = Numbered(5, 2);
  // A short row is padded with zeros and the existing rows shift down one.
  m->InsertRow(1, vector::Of({9}));
  EXPECT_EQ(Items(*m), (Rows{{9, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}));

  m = Numbered(5, 2);
  // Rows longer than the matrix are cut to its 2 columns.
  m->InsertRows(1, matrica::Of({{7, 7, 7}, {8}}));
  EXPECT_EQ(Items(*m), (Rows{{7, 7}, {8, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}));

  m = Numbered(2, 2);
  // The appended row keeps only 6 and 7; the one-value column then pads the other rows with 0.
  m->AppendRow(vector::Of({6, 7, 8}));
  m->InsertCol(2, vector::Of({0.5}));
  m->AppendCols(matrica::Of({{1}, {2}, {3}}));
  EXPECT_EQ(Items(*m), (Rows{{1, 0.5, 1, 1}, {2, 0, 2, 2}, {6, 0, 7, 3}}));
  // Position 4 appends after the last row, and the inserted block is the 3 x 4 contents as they
  // were before the insert.
  m->InsertRows(4, *m); // a block taken from the matrix itself
  EXPECT_EQ(m->Rows(), 6);
  EXPECT_EQ(Items(*m)[5], (std::vector<double>{6, 0, 7, 3}));

  // At capacity nothing changes.
  m = Numbered(100, 1);
  const auto full = std::make_unique<matrica>(*m);
  m->InsertRow(1, vector::Of({9}));
  m->AppendRow(vector::Of({9}));
  EXPECT_TRUE(*m == *full);
  // 98 + 3 = 101 rows exceeds the limit and is refused whole, while 98 + 2 fits exactly.
  m = Numbered(98, 1);
  const auto almost = std::make_unique<matrica>(*m);
  m->InsertRows(1, matrica::Of({{1}, {2}, {3}}));
  EXPECT_TRUE(*m == *almost);
  m->InsertRows(1, matrica::Of({{1}, {2}}));
  EXPECT_EQ(m->Rows(), 100);
  // A 1 x 100 matrix refuses an extra column the same way.
  m = Numbered(1, 100);
  m->InsertCol(1, vector::Of({1}));
  EXPECT_EQ(m->Cols(), 100);

  auto im = std::make_unique<IntMatrica>(IntMatrica::Of({{1}, {2}}));
  im->InsertRow(2, IntVector::Of({5, 6}));
  // Inserting a 1 x 2 block at column 1 fills only the first row; the other rows get zeros.
  im->InsertCols(1, IntMatrica::Of({{3, 4}}));
  EXPECT_EQ(Items(*im), (IntRows{{3, 4, 1}, {0, 0, 5}, {0, 0, 2}}));
}

// The indices below are refused before any access, but an optimiser that inlines the check still
// sees the access behind it and reports it out of bounds.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
TEST(MatrixVectorTest, SizesAndPositionsBeyondCapacityRaise) {
  vector v;
  // Counts run 0..100 and indices 1..100.
  EXPECT_THROW(v.SetCount(101), Error);
  EXPECT_THROW(v.SetCount(-1), Error);
  EXPECT_THROW(v[0] = 1, Error);
  EXPECT_THROW(v[101] = 1, Error);
  EXPECT_NO_THROW(v[100] = 1);
  auto m = std::make_unique<matrica>();
  EXPECT_THROW(m->SetSize(101, 1), Error);
  EXPECT_THROW((*m)(1, 0) = 1, Error);
  EXPECT_THROW((*m)(101, 1) = 1, Error);
  EXPECT_THROW(m->GetRow(0, v), Error);
  EXPECT_THROW(m->GetCol(101, v), Error);
  EXPECT_THROW(m->MinorOf(*m, 0, 1), Error);
  EXPECT_THROW(m->InsertRow(0, v), Error);
  // On an empty matrix a row may be inserted only at position 1.
  EXPECT_THROW(m->InsertRow(2, v), Error); // past the new last row
  EXPECT_THROW(m->InsertCols(3, matrica::Of({{1}})), Error);
  try {
    v.SetCount(101);
  } catch (const Error &e) {
    EXPECT_STREQ(e.what(), "Ошибка: размер вектора 101 вне границ 0..100");
  }
}
#pragma GCC diagnostic pop

TEST(MatrixVectorTest, InversionAndSingularSystems) {
  auto m = std::make_unique<matrica>(matrica::Of({{0, 1}, {1, 0}}));
  ASSERT_TRUE(m->Invert());
  EXPECT_EQ(Items(*m), (Rows{{0, 1}, {1, 0}}));
  m->Assign(matrica::Of({{4, 7}, {2, 6}}));
  ASSERT_TRUE(m->Invert());
  // {{4, 7}, {2, 6}} has determinant 10, so its inverse is {{6, -7}, {-2, 4}} / 10.
  EXPECT_NEAR((*m)(1, 1), 0.6, 1e-15);
  EXPECT_NEAR((*m)(1, 2), -0.7, 1e-15);
  EXPECT_NEAR((*m)(2, 1), -0.2, 1e-15);
  EXPECT_NEAR((*m)(2, 2), 0.4, 1e-15);

  // A singular system is refused and its target left as it was.
  const Rows singular[] = {{{1, 0}, {2, 0}}, {{1, 2}, {2, 4}}, {{0, 0}, {0, 0}}, {{1e200, 1}, {1, 1e-200}}};
  // The last matrix has determinant 1e200 * 1e-200 - 1 * 1 = 0 despite its wide scale.
  for (const Rows &rows : singular) {
    m->SetSize(2, 2);
    for (int i = 1; i <= 2; ++i)
      for (int j = 1; j <= 2; ++j)
        (*m)(i, j) = rows[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)];
    const auto before = std::make_unique<matrica>(*m);
    EXPECT_FALSE(m->Invert());
    EXPECT_TRUE(*m == *before);
  }
  vector x = vector::Of({42});
  EXPECT_FALSE(SolveLinear(matrica::Of({{1, 2}, {2, 4}}), vector::Of({1, 1}), x));
  // A refused solve leaves x as it was.
  EXPECT_EQ(Items(x), (std::vector<double>{42}));

  // Normal equations of dependent columns are singular only up to round-off.
  auto a = std::make_unique<matrica>(matrica::Of({{0.1, 0.3}, {0.7, 2.1}, {1.3, 3.9}, {0.2, 0.6}}));
  // The second column is three times the first, so A^T A is singular, though round-off may leave a
  // tiny non-zero pivot; the solve must still refuse.
  auto n = std::make_unique<matrica>(*a);
  n->Transpose();
  n->Multiply(*a);
  EXPECT_FALSE(SolveLinear(*n, vector::Of({1, 1}), x));

  auto d = std::make_unique<matrica>(matrica::Of({{1, 2}, {3, 4}}));
  // DivideBy multiplies on the right by the argument's inverse: {{1, 2}, {3, 4}} times diag(0.5,
  // 0.25) below. A singular divisor is refused and the matrix kept.
  EXPECT_FALSE(d->DivideBy(matrica::Of({{1, 1}, {1, 1}})));
  EXPECT_EQ(Items(*d), (Rows{{1, 2}, {3, 4}}));
  const auto b = matrica::Of({{2, 0}, {0, 4}});
  ASSERT_TRUE(d->DivideBy(b));
  EXPECT_EQ(Items(*d), (Rows{{0.5, 0.5}, {1.5, 1}}));
  // The divisor itself is not modified.
  EXPECT_EQ(Items(b), (Rows{{2, 0}, {0, 4}}));
}

TEST(MatrixVectorTest, SolveLinearCutsToTheLeadingSquareSystem) {
  vector x;
  // Only the leading 2 x 2 block and the first two right-hand values are used: 2x = 2 and 4y = 8.
  ASSERT_TRUE(SolveLinear(matrica::Of({{2, 0, 9}, {0, 4, 9}}), vector::Of({2, 8, 100}), x));
  EXPECT_EQ(Items(x), (std::vector<double>{1, 2}));
  ASSERT_TRUE(SolveLinear(matrica::Of({{2, 0}, {0, 4}, {9, 9}}), vector::Of({2, 8, 100}), x));
  EXPECT_EQ(Items(x), (std::vector<double>{1, 2}));
}

TEST(MatrixVectorTest, RandomWellConditionedSystemsSolveWithATightResidual) {
  std::mt19937 rng(20261214);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  for (int n : {1, 2, 3, 7, 20, 50, 100}) {
    SCOPED_TRACE(n);
    auto a = std::make_unique<matrica>();
    a->SetSize(n, n);
    vector b;
    b.SetCount(n);
    // Off-diagonal entries lie in [-1, 1], and adding n to each diagonal entry keeps every system
    // far from singular.
    for (int i = 1; i <= n; ++i) {
      for (int j = 1; j <= n; ++j)
        (*a)(i, j) = dist(rng);
      (*a)(i, i) += n; // diagonally dominant
      b[i] = dist(rng) * 100;
    }
    vector x, ax;
    ASSERT_TRUE(SolveLinear(*a, b, x));
    ASSERT_EQ(x.Count(), n);
    MultiplyMatVec(*a, x, ax);
    // The residual must be within 1e-11 absolute, for right-hand values of up to 100.
    for (int i = 1; i <= n; ++i)
      EXPECT_NEAR(ax[i], b[i], 1e-11);
  }
}

TEST(MatrixVectorTest, DeterminantAndNestedRank) {
  // An empty matrix has determinant 0.
  EXPECT_EQ(matrica().Determinant(), 0);
  EXPECT_EQ(matrica::Of({{7}}).Determinant(), 7);
  EXPECT_EQ(matrica::Of({{1, 2}, {3, 4}}).Determinant(), -2);
  // Expanding along the first row: 2 * (3*2 - 2*1) + 1 * (1*1 - 3*1) = 8 - 2 = 6.
  EXPECT_EQ(matrica::Of({{2, 0, 1}, {1, 3, 2}, {1, 1, 2}}).Determinant(), 6);
  EXPECT_EQ(matrica::Of({{0, 1}, {1, 0}}).Determinant(), -1);

  EXPECT_EQ(MatricaRank(matrica::Of({{1, 0}, {0, 1}})), 2);
  EXPECT_EQ(MatricaRank(matrica::Of({{0, 1}, {1, 0}})), 1);
  EXPECT_EQ(MatricaRank(matrica::Of({{1, 2, 5}, {2, 4, 6}})), 1);
  // 3 x 3: the full block, rows/columns 2..3, then element (2,2) again.
  EXPECT_EQ(MatricaRank(matrica::Of({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}})), 3);
  EXPECT_EQ(MatricaRank(matrica::Of({{1, 0, 0}, {0, 0, 1}, {0, 1, 0}})), 2);
  EXPECT_EQ(MatricaRank(matrica::Of({{1, 0, 0}, {0, 1, 0}, {0, 0, 0}})), 1);
  EXPECT_EQ(MatricaRank(matrica()), 0);
}

TEST(MatrixVectorTest, SortsGivePermutations) {
  vector s;
  IntVector perm;
  SortVector(vector::Of({3, 1, 2}), s, perm);
  EXPECT_EQ(Items(s), (std::vector<double>{1, 2, 3}));
  // perm[i] is the source position of the i-th sorted value: 1 came from place 2, 2 from place 3
  // and 3 from place 1.
  EXPECT_EQ(Items(perm), (std::vector<std::int32_t>{2, 3, 1}));
  SortVectorDesc(vector::Of({3, 1, 2}), s, perm);
  EXPECT_EQ(Items(s), (std::vector<double>{3, 2, 1}));
  EXPECT_EQ(Items(perm), (std::vector<std::int32_t>{1, 3, 2}));

  s = vector::Of({9, 9});
  // A single value gives the identity permutation and leaves the output vector untouched.
  SortVector(vector::Of({5}), s, perm);
  EXPECT_EQ(Items(perm), (std::vector<std::int32_t>{1}));
  EXPECT_EQ(Items(s), (std::vector<double>{9, 9})); // not written

  IntVector is;
  SortIntVectorDesc(IntVector::Of({2, 5, 5, 1}), is, perm);
  EXPECT_EQ(Items(is), (std::vector<std::int32_t>{5, 5, 2, 1}));
  // The two 5s keep their order here.
  EXPECT_EQ(Items(perm), (std::vector<std::int32_t>{2, 3, 1, 4}));
  // An exchange over a distance reorders equal values.
  SortIntVector(IntVector::Of({2, 2, 1}), is, perm);
  EXPECT_EQ(Items(is), (std::vector<std::int32_t>{1, 2, 2}));
  EXPECT_EQ(Items(perm), (std::vector<std::int32_t>{3, 2, 1}));
  // The input may also be an output.
  is = IntVector::Of({3, 1, 2});
  // Input and output may be the same vector.
  SortIntVector(is, is, perm);
  EXPECT_EQ(Items(is), (std::vector<std::int32_t>{1, 2, 3}));
}

TEST(MatrixVectorTest, IntegerConversions) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  IntVector iv;
  // Halves round to the even neighbour (2.5 to 2, 3.5 to 4, -2.5 to -2), and 4294967301 = 2^32 + 5
  // keeps its low 32 bits, 5. NaN and values outside the 64-bit range give 0.
  VectorToIntVector(vector::Of({2.5, 3.5, -2.5, -0.6, 4294967301.0, nan, 1e19, -1e300}), iv);
  EXPECT_EQ(Items(iv), (std::vector<std::int32_t>{2, 4, -2, -1, 5, 0, 0, 0}));
  // FromVector truncates toward zero instead; 9.3e18 is just above the 64-bit maximum of about
  // 9.22e18, so it gives 0.
  iv.FromVector(vector::Of({2.9, -2.9, 4294967301.7, nan, 9.3e18}));
  EXPECT_EQ(Items(iv), (std::vector<std::int32_t>{2, -2, 5, 0, 0}));
  vector v;
  IntVectorToVector(IntVector::Of({-4, 7}), v);
  EXPECT_EQ(Items(v), (std::vector<double>{-4, 7}));

  auto im = std::make_unique<IntMatrica>();
  im->FromMatrica(matrica::Of({{254.9, 255.0, -3.7}, {1e300, nan, 0.2}}));
  EXPECT_EQ(Items(*im), (IntRows{{254, 0, -3}, {0, 0, 0}}));
  // This conversion rounds halves to even, 0.5 to 0 and 1.5 to 2.
  MatricaToIntMatrica(matrica::Of({{0.5, 1.5, 255.4}}), *im);
  EXPECT_EQ(Items(*im), (IntRows{{0, 2, 255}}));
  auto m = std::make_unique<matrica>();
  IntMatricaToMatrica(*im, *m);
  EXPECT_EQ(Items(*m), (Rows{{0, 2, 255}}));
}

struct CommaPunct : std::numpunct<char> {
  // Supplies a comma as the decimal mark for the C++ locale.
  char do_decimal_point() const override { return ','; }
};

TEST(MatrixVectorTest, TextsUseAPointInAnyLocale) {
  // A comma as the decimal mark both for C++ streams and, where installed, for the C library.
  const std::locale oldGlobal = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
  const std::string old = std::setlocale(LC_ALL, nullptr);
  // The first installed locale of the two is used; if neither is installed, only the C++ locale
  // has a comma.
  for (const char *l : {"ru_RU.UTF-8", "de_DE.UTF-8"})
    if (std::setlocale(LC_ALL, l)) break;
  // FixedText pads to width 8 with 4 decimals and grows past that width for wider values.
  EXPECT_EQ(FixedText(3.5), "  3.5000");
  EXPECT_EQ(FixedText(-1234.56789), "-1234.5679");
  EXPECT_EQ(FixedText(123456.5), "123456.5000");
  EXPECT_EQ(TrimmedText(3.5), "3.5");
  // TrimmedText drops trailing zeros but keeps the point; values below its precision, like 1e-7,
  // become 0.
  EXPECT_EQ(TrimmedText(2), "2.");
  EXPECT_EQ(TrimmedText(-0.1250004), "-0.125");
  EXPECT_EQ(TrimmedText(1e-7), "0.");
  EXPECT_EQ(vector::Of({1, -2}).Text(), "    1.0000   -2.0000");
  EXPECT_EQ(IntVector::Of({1, -2}).Text(), " 1 -2");
  EXPECT_EQ(vector().Text(), "");
  EXPECT_EQ(matrica::Of({{0.25}}).RowText(1), "    0.2500");
  // Integer rows print one character per value where it fits, 12 as C and 35 as Z, matching
  // DigitText below.
  EXPECT_EQ(IntMatrica::Of({{7, 12, 35}}).RowText(1), " 7 C Z");
  // A row number out of range gives empty text.
  EXPECT_EQ(IntMatrica::Of({{7}}).RowText(2), "");
  EXPECT_EQ(IntMatrica::Of({{7}}).RowText(-1), "");
  std::setlocale(LC_ALL, old.c_str());
  // Restoring both locales keeps later tests unaffected.
  std::locale::global(oldGlobal);

  EXPECT_EQ(DigitText(11), "B");
  EXPECT_EQ(DigitText(10), "A");
  EXPECT_EQ(DigitText(7), "7");
  EXPECT_EQ(DigitText(-12), "-12");
  // DigitText writes one character for values up to 71, and plain decimal for larger or negative
  // values.
  EXPECT_EQ(DigitText(71), "~");
  EXPECT_EQ(DigitText(72), "72");
  EXPECT_EQ(DigitText(std::numeric_limits<std::int32_t>::max()), "2147483647");
  EXPECT_EQ(IntText(-5), "-5");

  testing::internal::CaptureStdout();
  IntVector::Of({3, 4}).WriteLine();
  IntMatrica::Of({{1, 2}, {3, 4}}).WriteLines();
  matrica().WriteLines();
  vector::Of({1}).WriteLine();
  // Integers print with a space after each value, reals in fields of width 10, and an empty matrix
  // prints nothing.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "3 4 \n1 2 \n3 4 \n    1.0000\n");
}

TEST(MatrixVectorTest, IsNearIsRelativeToTheFirstValue) {
  // The cases bracket a bound of 5 around 100 and of 0.05 around 0, each bound excluded; -1 and 1
  // are not near.
  EXPECT_TRUE(IsNear(100, 104.9));
  EXPECT_FALSE(IsNear(100, 105));
  EXPECT_TRUE(IsNear(0, 0.049));
  EXPECT_FALSE(IsNear(0, -0.05));
  EXPECT_FALSE(IsNear(-1, 1));
}

} // namespace
} // namespace zr::um
