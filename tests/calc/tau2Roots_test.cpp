/*
 * Checks the polynomial root finder PolyRoots against answers worked out independently. Random
 * real polynomials built from chosen roots are compared with the eigenvalues of their companion
 * matrix. Hand-worked cases are compared with their known roots, and non-finite or zero-order
 * input must give no roots. FromRoots expands roots into coefficients, CompanionEigenvalues gives
 * the reference roots, Found turns the 1-based result array into std::complex values, and
 * ExpectSameRoots pairs the two sets. Coefficients run from s^0 upward, and the order passed is
 * the index of the top coefficient.
 */
#include <Eigen/Eigenvalues>
#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <vector>

#include "calc/tau2Complex.h"
#include "support/ContextFixture.h"

namespace zr::test {
namespace {

using RootsTest = ContextTest;
using cd = std::complex<double>;

// Coefficients (s^0 first) of lead * prod (s - r).
PFVector FromRoots(const std::vector<cd> &roots, double lead) {
  // Multiplies by (s - r) once per root: the s term shifts each coefficient up one place and the
  // -r term adds below it. Roots {1, 2} with lead 1 give {1}, then {-1, 1}, then {2, -3, 1}, that
  // is s^2 - 3s + 2.
  std::vector<cd> c{lead};
  for (const cd &r : roots) {
    std::vector<cd> next(c.size() + 1, 0.0);
    for (std::size_t i = 0; i < c.size(); ++i) {
      next[i + 1] += c[i];
      next[i] -= r * c[i];
    }
    c = next;
  }
  PFVector p{};
  // Only real parts are kept; they are real only when complex roots come in conjugate pairs, whose
  // imaginary parts cancel up to round-off.
  for (std::size_t i = 0; i < c.size(); ++i)
    p[i] = c[i].real();
  return p;
}

std::vector<cd> CompanionEigenvalues(const PFVector &c, int order) {
  // Companion matrix of the polynomial divided by its top coefficient: ones below the diagonal and
  // the negated scaled coefficients in the last column, so its eigenvalues are the roots.
  Eigen::MatrixXd m = Eigen::MatrixXd::Zero(order, order);
  for (int i = 1; i < order; ++i)
    m(i, i - 1) = 1;
  for (int i = 0; i < order; ++i)
    m(i, order - 1) = -c[static_cast<std::size_t>(i)] / c[static_cast<std::size_t>(order)];
  Eigen::EigenSolver<Eigen::MatrixXd> solver(m, false);
  std::vector<cd> out;
  for (int i = 0; i < order; ++i)
    out.push_back(solver.eigenvalues()[i]);
  return out;
}

std::vector<cd> Found(const PFComplexVector &roots, std::int32_t count) {
  std::vector<cd> out;
  // The result array is 1-based, so entries 1..count are read and slot 0 is ignored.
  for (std::int32_t i = 1; i <= count; ++i)
    out.emplace_back(roots[static_cast<std::size_t>(i)].re, roots[static_cast<std::size_t>(i)].im);
  return out;
}

// Each expected root matched to a different found one within 1e-6 relative to max(1, |root|).
void ExpectSameRoots(std::vector<cd> found, const std::vector<cd> &expected, const std::string &what) {
  // Sizes must agree first, which also keeps the search below from reading an empty list.
  ASSERT_EQ(found.size(), expected.size()) << what;
  for (const cd &e : expected) {
    // Greedy nearest match; erasing each matched root from this by-value copy makes a repeated
    // expected root claim a different found one.
    std::size_t best = 0;
    for (std::size_t i = 1; i < found.size(); ++i)
      if (std::abs(found[i] - e) < std::abs(found[best] - e)) best = i;
    EXPECT_LE(std::abs(found[best] - e), 1e-6 * std::max(1.0, std::abs(e))) << what << " root " << e;
    found.erase(found.begin() + static_cast<std::ptrdiff_t>(best));
  }
}

TEST_F(RootsTest, RandomPolynomialsMatchTheCompanionMatrix) {
  std::mt19937 gen(20261214);
  std::uniform_real_distribution<double> logModulus(std::log(0.1), std::log(10.0)), angle(0.2, 2.9),
      logLead(std::log(1e-3), std::log(1e3)), sign(-1, 1);
  int made = 0;
  while (made < 300) {
    const int order = 3 + made % 8;
    std::vector<cd> roots;
    while (static_cast<int>(roots.size()) < order) {
      const double r = std::exp(logModulus(gen));
      // A conjugate pair is drawn only when two places are left, so the coefficients stay real;
      // angles of 0.2..2.9 keep both members off the real axis.
      if (static_cast<int>(roots.size()) + 2 <= order && sign(gen) > 0) {
        const double a = angle(gen);
        roots.push_back(std::polar(r, a));
        roots.push_back(std::polar(r, -a));
      } else {
        roots.emplace_back(sign(gen) > 0 ? r : -r, 0);
      }
    }
    // Separated roots only: a cluster is a different test.
    bool separated = true;
    for (std::size_t i = 0; i < roots.size(); ++i)
      for (std::size_t j = i + 1; j < roots.size(); ++j)
        if (std::abs(roots[i] - roots[j]) < 0.05 * std::max(1.0, std::abs(roots[i]))) separated = false;
    const PFVector c = FromRoots(roots, std::exp(logLead(gen)));
    // Rejected draws do not count towards the 300, so orders still cycle through 3..10.
    if (!separated || std::fabs(c[0]) < 1e-6) continue;
    ++made;
    PFComplexVector found{};
    std::int32_t count = 0;
    PolyRoots(c, order, found, count);
    const std::string what = "polynomial " + std::to_string(made) + " of order " + std::to_string(order);
    ExpectSameRoots(Found(found, count), CompanionEigenvalues(c, order), what);
    // Every complex root must be followed by its exact conjugate, bit for bit; the assert stops a
    // lone one at the end from reading past count.
    for (std::int32_t i = 1; i <= count; ++i) {
      const complex z = found[static_cast<std::size_t>(i)];
      if (z.im == 0) continue;
      ASSERT_LT(i, count) << what;
      const complex w = found[static_cast<std::size_t>(i + 1)];
      EXPECT_EQ(w.re, z.re) << what;
      EXPECT_EQ(w.im, -z.im) << what;
      ++i;
    }
  }
}

// In the first case 1e-6 s^3 + 1 = 0 gives s^3 = -1e6, so the roots have modulus 100: -100 and 50
// ± 86.6i. The case with top coefficient 1e-12 expects only -1 and -2, the roots of s^2 + 3s + 2.
TEST_F(RootsTest, WorkedCasesGiveTheirTrueRoots) {
  const double third = std::sqrt(3.0) / 2;
  struct Case {
    PFVector c;
    std::int32_t order;
    std::vector<cd> roots;
  } cases[] = {
      // No root inside the coefficient rectangle.
      {PFVector{1, 0, 0, 1e-6}, 3, {{-100, 0}, {50, 100 * third}, {50, -100 * third}}},
      // Roots outside it.
      {PFVector{0.1, 0, 0, 0.1}, 3, {{-1, 0}, {0.5, third}, {0.5, -third}}},
      // A large scale that an absolute residual test never accepts.
      {PFVector{-6e6, 11e6, -6e6, 1e6}, 3, {{1, 0}, {2, 0}, {3, 0}}},
      {PFVector{-6, 11, -6, 1}, 3, {{1, 0}, {2, 0}, {3, 0}}},
      // Repeated roots: (s + 1)^2 (s + 2) and (s + 1)^3 (s^2 + 1).
      {PFVector{2, 5, 4, 1}, 3, {{-1, 0}, {-1, 0}, {-2, 0}}},
      {PFVector{1, 3, 4, 4, 3, 1}, 5, {{-1, 0}, {-1, 0}, {-1, 0}, {0, 1}, {0, -1}}},
      // A negligible top coefficient lowers the order.
      {PFVector{2, 3, 1, 1e-12}, 3, {{-1, 0}, {-2, 0}}},
  };
  for (const Case &k : cases) {
    PFComplexVector found{};
    std::int32_t count = 0;
    PolyRoots(k.c, k.order, found, count);
    ExpectSameRoots(Found(found, count), k.roots, "c1 = " + std::to_string(k.c[1]));
  }
  // The real roots of (s - 1)(s - 2)(s - 3) come out real.
  PFComplexVector found{};
  std::int32_t count = 0;
  // Exact zero imaginary parts are required, not merely small ones.
  PolyRoots(PFVector{-6, 11, -6, 1}, 3, found, count);
  for (std::int32_t i = 1; i <= count; ++i)
    EXPECT_EQ(found[static_cast<std::size_t>(i)].im, 0);
  // s^3 - s: the zero root first, then 1 and -1.
  PolyRoots(PFVector{0, -1, 0, 1}, 3, found, count);
  // The test expects this exact order as well as the exact values.
  ASSERT_EQ(count, 3);
  EXPECT_EQ(found[1].re, 0);
  EXPECT_EQ(found[2].re, 1);
  EXPECT_EQ(found[3].re, -1);
}

TEST_F(RootsTest, NonFiniteCoefficientsGiveNone) {
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    PFComplexVector found{};
    // count starts at 7 so a call that leaves it unset would fail.
    std::int32_t count = 7;
    PolyRoots(PFVector{1, bad, 1, 1}, 3, found, count);
    EXPECT_EQ(count, 0);
  }
  PFComplexVector found{};
  std::int32_t count = 7;
  PolyRoots(PFVector{5}, 0, found, count);
  EXPECT_EQ(count, 0);
}

} // namespace
} // namespace zr::test
