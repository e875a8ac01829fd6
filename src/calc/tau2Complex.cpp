/*
 * Complex arithmetic in which an undefined result is a pair of parts inside a fixed band of large
 * values rather than NaN, so each operation tests its operands first and passes an undefined value
 * on. Polynomials are coefficient arrays in ascending powers of s, evaluated, divided and
 * multiplied up to order 10. PolyRoots strips zero roots, then repeatedly finds one root of what
 * is left by a shrinking-rectangle search in the upper half-plane with Newton polishing, refines
 * it for multiplicity, stores it with its conjugate and deflates, closing with the formulas for
 * order 1 and 2. blockN turns a transfer function of order up to 10 into a difference equation
 * under the shared sample period, and blockWave draws uniform noise.
 */
#include "calc/tau2Complex.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <numbers>

#include "calc/tau2.h"
#include "calc/uMatrix.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znError.h"

namespace zr {

namespace {

bool Undefined(const complex &z) {
  return !CIsFinite(z);
}

// Both parts get kUndefinedPart, 2.1e9, which lies inside both bands CIsFinite rejects.
void SetUndefined(complex &z) {
  z.re = kUndefinedPart;
  z.im = kUndefinedPart;
}

} // namespace

void CAssign(complex &z, double re, double im) {
  z.re = re;
  z.im = im;
}

// Only the band counts: a part above 2.52e9, an infinity or a NaN fails both comparisons and
// passes as finite here.
bool CIsFinite(const complex &z) {
  const bool reBad = z.re > 1.89e9 && z.re < 2.52e9;
  const bool imBad = z.im > 1.68e9 && z.im < 2.52e9;
  return !reBad && !imBad;
}

void CAdd(complex &x, const complex &y) {
  if (Undefined(x) || Undefined(y)) return SetUndefined(x);
  x.re += y.re;
  x.im += y.im;
}

void CSub(complex &x, const complex &y) {
  if (Undefined(x) || Undefined(y)) return SetUndefined(x);
  x.re -= y.re;
  x.im -= y.im;
}

void CMul(complex &x, const complex &y) {
  if (Undefined(x) || Undefined(y)) return SetUndefined(x);
  // The new real part waits in a temporary because x.re is still needed for the imaginary part.
  const double re = x.re * y.re - x.im * y.im;
  x.im = x.re * y.im + x.im * y.re;
  x.re = re;
}

void CDiv(complex &x, const complex &y) {
  // A defined numerator over an undefined divisor gives 0, as for division by an unbounded value;
  // an undefined numerator stays undefined.
  if (Undefined(y)) {
    if (Undefined(x)) return SetUndefined(x);
    return CAssign(x, 0, 0);
  }
  const double d = y.re * y.re + y.im * y.im;
  // A divisor with |y|^2 below 1e-8, so |y| below 1e-4, makes the quotient undefined: y = (1e-5,
  // 0) gives d = 1e-10.
  if (d < 1e-8) return SetUndefined(x);
  const double re = (x.re * y.re + x.im * y.im) / d;
  x.im = (x.im * y.re - x.re * y.im) / d;
  x.re = re;
}

void CScale(complex &x, double k) {
  // An undefined value is returned untouched, since scaling 2.1e9 could move it out of the band
  // and make it look defined.
  if (Undefined(x)) return;
  x.re *= k;
  x.im *= k;
}

void CExp(complex &x) {
  if (Undefined(x)) return SetUndefined(x);
  const double r = std::exp(x.re);
  const double im = x.im;
  x.re = r * std::cos(im);
  x.im = r * std::sin(im);
}

double CAbs(const complex &z) {
  return std::hypot(z.re, z.im);
}

bool CEqual(const complex &a, const complex &b) {
  return std::fabs(a.re - b.re) < 1e-8 && std::fabs(a.im - b.im) < 1e-8;
}

double CArg(const complex &z) {
  // A purely imaginary z gives 90 or -90, and z = 0 gives 90.
  if (z.re == 0) return z.im >= 0 ? 90.0 : -90.0;
  // atan gives (-90, 90); the left half-plane is moved by 180 with the sign of im, so (-1, -1)
  // gives 45 - 180 = -135 and (-1, 0) gives 180.
  double a = std::atan(z.im / z.re) * 180.0 / std::numbers::pi;
  if (z.re < 0) a += z.im >= 0 ? 180.0 : -180.0;
  return a;
}

double CArgNext(const complex &z, double previous) {
  // The new angle a and the previous phase reduced mod 360 (b) are both put in [0, 360), then
  // brought within 180 of each other, so the step a - b added to previous is at most 180 in size.
  // Example: previous 350 and z at 10 degrees give a = 10, b = 350, b lowered to -10, result 370
  // rather than 10.
  double a = CArg(z);
  if (a < 0) a += 360;
  double turns = previous / 360;
  double b = (turns - std::trunc(turns)) * 360;
  if (b < 0) b += 360;
  if (a - b > 180) a -= 360;
  if (b - a > 180) b -= 360;
  return previous + a - b;
}

complex PolarToComplex(double r, double degrees) {
  const double rad = degrees * std::numbers::pi / 180.0;
  return {r * std::cos(rad), r * std::sin(rad)};
}

std::string ComplexText(const complex &z) {
  if (Undefined(z)) return "Infinity";
  return "(" + um::FixedText(z.re) + ")+j*(" + um::FixedText(z.im) + ") = (" + um::FixedText(CAbs(z)) +
         ")*e^j(" + um::FixedText(CArg(z)) + ")";
}

void CheckPolyOrder(std::int32_t order) {
  if (order < 0 || order > kMaxPolyOrder)
    throw Error("Ошибка: порядок многочлена " + IntToText(order) + " вне 0..10");
}

// Sums c[k] z^k from k = 0 up with a running power of z; an undefined z gives an undefined sum,
// and an undefined intermediate spreads through CAdd and CMul.
complex PolyValue(const PFVector &c, std::int32_t order, const complex &z) {
  CheckPolyOrder(order);
  complex sum{0, 0};
  if (Undefined(z)) {
    SetUndefined(sum);
    return sum;
  }
  complex power{1, 0};
  for (std::int32_t k = 0; k <= order; ++k) {
    complex term = power;
    CScale(term, c[static_cast<std::size_t>(k)]);
    CAdd(sum, term);
    CMul(power, z);
  }
  return sum;
}

namespace {

// The true order of a divisor: the highest index up to bound with |d[i]| above 1e-8, or -1 when
// every coefficient is negligible.
std::int32_t DivisorOrder(const PFVector &d, std::int32_t bound) {
  CheckPolyOrder(bound);
  for (std::int32_t i = bound; i >= 0; --i)
    if (std::fabs(d[static_cast<std::size_t>(i)]) > 1e-8) return i;
  return -1;
}

} // namespace

void PolyDivide(const PFVector &a, std::int32_t orderA, const PFVector &d, std::int32_t bound, PFVector &q,
                std::int32_t &orderQ) {
  CheckPolyOrder(orderA);
  const std::int32_t nd = DivisorOrder(d, bound);
  if (nd < 0) throw Error("Ошибка: деление на нулевой многочлен");
  q[0] = 0;
  // When a has lower order than the divisor the quotient is zero, written as q[0] = 0 with order
  // 0.
  if (orderA < nd) {
    orderQ = 0;
    return;
  }
  PFVector r = a;
  PFVector quotient{};
  const std::int32_t nq = orderA - nd;
  const double lead = d[static_cast<std::size_t>(nd)];
  // Long division from the top: each pass takes the quotient coefficient that cancels the current
  // leading term of r. Example: a = 2 + 3s + s^2 over d = 1 + s gives t = 1 at k = 1, leaving 2 +
  // 2s, then t = 2 at k = 0, so q = 2 + s.
  for (std::int32_t k = nq; k >= 0; --k) {
    const double t = r[static_cast<std::size_t>(k + nd)] / lead;
    quotient[static_cast<std::size_t>(k)] = t;
    for (std::int32_t j = 0; j <= nd; ++j)
      r[static_cast<std::size_t>(k + j)] -= t * d[static_cast<std::size_t>(j)];
  }
  q = quotient;
  orderQ = nq;
}

void PolyMultiply(const PFVector &a, std::int32_t orderA, const PFVector &d, std::int32_t bound, PFVector &p,
                  std::int32_t &orderP) {
  CheckPolyOrder(orderA);
  std::int32_t nd = DivisorOrder(d, bound);
  // A negligible divisor counts as the constant d[0] of order 0.
  if (nd < 0) nd = 0;
  // The order is checked before any product term is formed.
  if (orderA + nd > kMaxPolyOrder)
    throw Error("Ошибка: порядок произведения многочленов " + IntToText(orderA + nd) + " больше 10");
  PFVector product{};
  for (std::int32_t i = 0; i <= orderA; ++i)
    for (std::int32_t j = 0; j <= nd; ++j)
      product[static_cast<std::size_t>(i + j)] +=
          a[static_cast<std::size_t>(i)] * d[static_cast<std::size_t>(j)];
  p = product;
  orderP = orderA + nd;
}

double IntPow(std::int32_t n, double x) {
  if (x == 0) return 0;
  if (n == 0) return 1;
  // The magnitude comes from exp(n ln|x|) and the sign is restored for negative x with odd n, so
  // negative n works too: n = -1, x = -2 gives -0.5.
  const double r = std::exp(n * std::log(std::fabs(x)));
  return x < 0 && n % 2 != 0 ? -r : r;
}

// ---- roots ----

namespace {

using cd = std::complex<double>;

// Acceptance of a polished root: its residual against the size of the terms at that point.
constexpr double kRootResidual = 1e-10;
// A derivative this small against its terms marks one more multiplicity.
constexpr double kMultipleDerivative = 1e-3;

// Coefficients c[0..n] in ascending powers; n is the order.
struct Poly {
  std::array<double, 11> c{};
  std::int32_t n = 0;

  // Horner's scheme from the leading coefficient down.
  cd Value(cd z) const {
    cd v = c[static_cast<std::size_t>(n)];
    for (std::int32_t k = n - 1; k >= 0; --k)
      v = v * z + c[static_cast<std::size_t>(k)];
    return v;
  }
  // Sum of |c_k| |z|^k: the scale of the rounding in Value.
  double Terms(double r) const {
    double s = std::fabs(c[static_cast<std::size_t>(n)]);
    for (std::int32_t k = n - 1; k >= 0; --k)
      s = s * r + std::fabs(c[static_cast<std::size_t>(k)]);
    return s;
  }
  Poly Derivative() const {
    Poly d;
    // The derivative of a constant is the zero constant of order 0.
    d.n = std::max(0, n - 1);
    for (std::int32_t k = 1; k <= n; ++k)
      d.c[static_cast<std::size_t>(k - 1)] = k * c[static_cast<std::size_t>(k)];
    return d;
  }
  // The residual is measured against the sum of term sizes at |z|, so the test scales with the
  // coefficients and with |z|.
  bool IsRoot(cd z) const {
    return std::isfinite(z.real()) && std::isfinite(z.imag()) &&
           std::abs(Value(z)) <= kRootResidual * Terms(std::abs(z));
  }
};

bool Finite(cd z) {
  return std::isfinite(z.real()) && std::isfinite(z.imag());
}

// Newton's iteration from z; true when it ends on a root of p.
bool Polish(const Poly &p, cd &z) {
  // A constant has no root to polish.
  if (p.n < 1) return false;
  const Poly d = p.Derivative();
  cd x = z;
  // At most 300 steps; the loop ends early at a residual at rounding level, a zero or non-finite
  // derivative, or a step tiny against |x|, and the end point must still pass IsRoot before z is
  // written.
  for (int it = 0; it < 300; ++it) {
    const cd v = p.Value(x);
    if (!Finite(v)) return false;
    if (std::abs(v) <= 1e-16 * p.Terms(std::abs(x))) break;
    const cd dv = d.Value(x);
    if (dv == cd(0, 0) || !Finite(dv)) break;
    const cd step = v / dv;
    x -= step;
    if (!Finite(x)) return false;
    if (std::abs(step) <= 1e-16 * std::max(1.0, std::abs(x))) break;
  }
  if (!p.IsRoot(x)) return false;
  z = x;
  return true;
}

// A root of p refined for its multiplicity (on the derivative that has it as a simple root: Newton
// ends a multiple root far from it) and made real when a real point nearby is a root as good.
cd Refine(const Poly &p, cd z) {
  std::array<Poly, 11> derivatives;
  derivatives[0] = p;
  std::int32_t m = 1;
  // Each further derivative that is also near zero at z, against its own terms, raises the
  // multiplicity guess m, up to the order of p. Example: p = (s - 1)^2 near z = 1 has p' = 2s - 2
  // near 0, so m = 2.
  while (m < p.n) {
    const Poly next = derivatives[static_cast<std::size_t>(m - 1)].Derivative();
    if (std::abs(next.Value(z)) > kMultipleDerivative * next.Terms(std::abs(z))) break;
    derivatives[static_cast<std::size_t>(m++)] = next;
  }
  // A guessed multiplicity counts only when its point is a root of p itself.
  for (; m > 1; --m) {
    cd y = z;
    if (Polish(derivatives[static_cast<std::size_t>(m - 1)], y) && p.IsRoot(y)) {
      z = y;
      break;
    }
  }
  // q is the polynomial on which z is now a simple root.
  const Poly &q = derivatives[static_cast<std::size_t>(std::max(m, 1) - 1)];
  const double size = std::max(1.0, std::abs(z));
  // An imaginary part between 1e-8 and 1e-6 of the size is tried as real: Newton from the real
  // axis must land on a root of p whose imaginary part is at most 1e-8.
  if (std::fabs(z.imag()) > 1e-8 && std::fabs(z.imag()) <= 1e-6 * size) {
    cd y(z.real(), 0);
    if (Polish(q, y) && p.IsRoot(y) && std::fabs(y.imag()) <= 1e-8) z = cd(y.real(), 0);
  }
  // Returned in the upper half-plane, so PolyRoots stores each pair with the positive imaginary
  // part first.
  if (z.imag() < 0) z = std::conj(z);
  return z;
}

// Searches [-half, half] by [0, half] for one root of p; complex roots of a real polynomial come
// in conjugate pairs, so the upper half with the real axis holds one of each pair.
class RectangleSearch {
public:
  explicit RectangleSearch(const Poly &p) : p_(p) {}

  bool Find(double half, cd &root) {
    Run(-half, half, 0, half, 0);
    if (found_) root = root_;
    return found_;
  }

private:
  // Each sample is |p|^2 and counts toward the evaluation budget.
  double Sample(double x, double y) {
    ++evaluations_;
    return std::norm(p_.Value(cd(x, y)));
  }
  // Once a root is found or kRootSearchEvaluations is passed, every pending Run returns at once.
  bool Exhausted() const { return found_ || evaluations_ > kRootSearchEvaluations; }

  void Run(double x1, double x2, double y1, double y2, std::int32_t depth) {
    if (Exhausted()) return;
    double a = x1, b = x2, lo = y1, hi = y2;
    // Each pass keeps 60 % of both sides until the half width is at most 1e-8: for half = 10 a
    // width of 20 needs 41 passes, 164 samples.
    while ((b - a) / 2 > 1e-8 && !Exhausted()) {
      const double w = b - a, h = hi - lo;
      const double x40 = a + 0.4 * w, x60 = a + 0.6 * w, y40 = lo + 0.4 * h, y60 = lo + 0.6 * h;
      // Corners in the order upper right, upper left, lower left, lower right, as the index tests
      // below read them: 0 and 3 are right, 0 and 1 upper.
      const double f[4] = {Sample(x60, y60), Sample(x40, y60), Sample(x40, y40), Sample(x60, y40)};
      int k = 0;
      for (int i = 1; i < 4; ++i)
        if (f[i] > f[k]) k = i;
      // Keep the 60 % of each side away from the largest sample.
      if (k == 0 || k == 3)
        b = a + 0.6 * w;
      else
        a = b - 0.6 * w;
      if (k == 0 || k == 1)
        hi = lo + 0.6 * h;
      else
        lo = hi - 0.6 * h;
    }
    const double cx = (a + b) / 2, cy = (lo + hi) / 2;
    cd z(cx, cy);
    // The Newton attempt is charged two evaluations.
    evaluations_ += 2;
    if (Polish(p_, z)) {
      found_ = true;
      root_ = z;
      return;
    }
    // Failing Newton, the rectangle is split into four at the final centre, each searched one
    // level deeper up to kRootSearchDepth, upper right first.
    if (depth >= kRootSearchDepth) return;
    Run(cx, x2, cy, y2, depth + 1);
    Run(x1, cx, cy, y2, depth + 1);
    Run(x1, cx, y1, cy, depth + 1);
    Run(cx, x2, y1, cy, depth + 1);
  }

  const Poly &p_;
  std::int64_t evaluations_ = 0;
  bool found_ = false;
  cd root_;
};

// Divides p by the found factor and drops the remainder, near zero for a true root.
void Deflate(Poly &p, const PFVector &divisor, std::int32_t bound) {
  PFVector q{};
  std::int32_t nq = 0;
  PolyDivide(p.c, p.n, divisor, bound, q, nq);
  p.c = q;
  p.n = nq;
}

} // namespace

void PolyRoots(const PFVector &c, std::int32_t order, PFComplexVector &roots, std::int32_t &count) {
  CheckPolyOrder(order);
  count = 0;
  // A coefficient that is not finite leaves count at 0 and roots untouched.
  for (std::int32_t k = 0; k <= order; ++k)
    if (!std::isfinite(c[static_cast<std::size_t>(k)])) return;
  // store writes 1-based and refuses past kMaxPolyOrder roots or a non-finite root; each caller
  // stops on a refusal.
  auto store = [&](double re, double im) {
    // A root past the double range (a huge coefficient over a tiny one) ends the search.
    if (count >= kMaxPolyOrder || !std::isfinite(re) || !std::isfinite(im)) return false;
    roots[static_cast<std::size_t>(++count)] = complex{re, im};
    return true;
  };
  // Zero roots for the negligible coefficients from s^0 up.
  std::int32_t zeros = 0;
  while (zeros <= order && std::fabs(c[static_cast<std::size_t>(zeros)]) < 1e-8)
    ++zeros;
  // Capped at order, so an all-negligible polynomial keeps order 0 and yields order zero roots.
  // Example: c = 0, 0, 2, 1 of order 3 gives two zero roots and p = 2 + s.
  zeros = std::min(zeros, order);
  Poly p;
  p.n = order - zeros;
  for (std::int32_t k = 0; k <= p.n; ++k)
    p.c[static_cast<std::size_t>(k)] = c[static_cast<std::size_t>(k + zeros)];
  for (std::int32_t k = 0; k < zeros; ++k)
    store(0, 0);
  // Negligible leading coefficients lower the order.
  while (p.n > 0 && IsNegligible(p.c[static_cast<std::size_t>(p.n)]))
    p.c[static_cast<std::size_t>(p.n--)] = 0;

  double biggest = 0, ratio = 0;
  for (std::int32_t k = 0; k <= p.n; ++k) {
    biggest = std::max(biggest, std::fabs(p.c[static_cast<std::size_t>(k)]));
    if (k < p.n)
      ratio =
          std::max(ratio, std::fabs(p.c[static_cast<std::size_t>(k)] / p.c[static_cast<std::size_t>(p.n)]));
  }
  // Every root has modulus at most 1 + max |c_k / c_n|, so the square of half-side half holds
  // every root.
  const double half = std::max(2 * biggest + 1e-7, 1 + ratio);

  // From order 3 down, each pass stores a real root and deflates by (s - r), or a pair and
  // deflates by s^2 - 2 Re z s + |z|^2: z = -1 + 2j gives 5 + 2s + s^2. A failed search ends with
  // the roots found so far.
  while (p.n >= 3) {
    if (count >= kMaxPolyOrder) return;
    RectangleSearch search(p);
    cd z;
    if (!search.Find(half, z)) return;
    z = Refine(p, z);
    if (std::fabs(z.imag()) <= 1e-8) {
      if (!store(z.real(), 0)) return;
      Deflate(p, PFVector{-z.real(), 1}, 1);
    } else {
      if (!store(z.real(), z.imag()) || !store(z.real(), -z.imag())) return;
      Deflate(p, PFVector{std::norm(z), -2 * z.real(), 1}, 2);
    }
  }
  // Deflation leaves zeros above the order, so c2 is 0 when the order is 1; order 0 stores
  // nothing.
  const double c0 = p.c[0], c1 = p.c[1], c2 = p.c[2];
  if (p.n == 1) {
    store(-c0 / c1, 0);
  } else if (p.n == 2) {
    double disc = c1 * c1 - 4 * c2 * c0;
    // A discriminant at the rounding of its terms is a double root, not a pair split by noise.
    if (std::fabs(disc) <= 1e-14 * std::max(c1 * c1, std::fabs(4 * c2 * c0))) disc = 0;
    if (disc > 0) {
      // The product of the roots gives the smaller one without cancellation.
      const double root = std::sqrt(disc);
      // Example: c = 2 - 3s + s^2 gives disc = 1, q = 2, big = 2 and small = 1, stored 2 then 1
      // because c1 is negative.
      const double q = -0.5 * (c1 + std::copysign(root, c1));
      const double big = q / c2, small = q != 0 ? c0 / q : 0;
      if (c1 >= 0) {
        if (store(small, 0)) store(big, 0);
      } else {
        if (store(big, 0)) store(small, 0);
      }
    } else {
      // A zero discriminant stores the double root twice with im = 0.
      const double re = -c1 / (2 * c2), im = std::sqrt(-disc) / (2 * c2);
      if (store(re, im)) store(re, -im);
    }
  }
}

// ---- blocks ----

void blockN::Init() {
  nb.fill(0);
  na.fill(0);
  nden.fill(0);
  nnum.fill(0);
  nu.fill(0);
  ny.fill(0);
  ngain = 1;
}

// Substitutes s = (1 - x)/T, x the one-step delay: den[i] = nden[i]/T^i, (1 - x)^i expands by
// signed Pascal rows, and dividing by the constant term c makes na[0] = 1. Example: nden = 1 + s,
// nnum = 1, T = 0.1 give den = 1, 10, c = 11, na = 1, -10/11, nb[0] = 1/11, so y = u/11 + (10/11)
// y_prev.
void blockN::SetCoefficients() {
  const double t = SamplePeriod();
  if (t == 0) return;
  // Row i: the coefficients of (1 - x)^i.
  double pascal[11][11] = {};
  for (int i = 0; i <= 10; ++i) {
    pascal[i][0] = 1;
    for (int j = 1; j <= i; ++j)
      pascal[i][j] = pascal[i - 1][j] - pascal[i - 1][j - 1];
  }
  PFVector den{}, num{};
  double power = 1;
  double c = 0;
  for (std::size_t i = 0; i <= 10; ++i) {
    den[i] = nden[i] / power;
    num[i] = ngain * nnum[i] / power;
    c += den[i];
    power *= t;
  }
  // c is the x^0 coefficient, the plain sum of den, since each Pascal row starts with 1.
  if (c == 0) return;
  for (std::size_t j = 0; j <= 10; ++j) {
    double b = 0, a = 0;
    for (std::size_t i = 0; i <= 10; ++i) {
      b += num[i] * pascal[i][j];
      a += den[i] * pascal[i][j];
    }
    nb[j] = b / c;
    na[j] = a / c;
  }
}

double blockN::Step(double u) {
  // Histories shift first, so nu[i] and ny[i] hold values i steps back when the sum reads them;
  // na[0] = 1 makes the sum the solved output.
  for (std::size_t i = 10; i >= 1; --i) {
    nu[i] = nu[i - 1];
    ny[i] = ny[i - 1];
  }
  double y = nb[0] * u;
  for (std::size_t i = 1; i <= 10; ++i)
    y = nb[i] * nu[i] + y - na[i] * ny[i];
  nu[0] = u;
  ny[0] = y;
  return y;
}

void blockWave::Init(double amplitudeValue, double secondValue) {
  amplitude = amplitudeValue;
  second = secondValue;
  // The clock reading's 64 bits fold to 32 by xor of their halves, so runs started at different
  // moments get different sequences; the context clock is used when it has one.
  const auto bits = std::bit_cast<std::uint64_t>(ctx().Now ? ctx().Now() : SystemNow());
  engine.seed(static_cast<std::mt19937::result_type>(bits ^ (bits >> 32)));
}

double blockWave::Noise() {
  double u = std::generate_canonical<double, 53>(engine);
  // The clamp keeps the top end of the range excluded.
  if (u >= 1) u = std::nextafter(1.0, 0.0); // the library may round up to 1
  return -amplitude / 5 + u * 2 * amplitude / 5;
}

} // namespace zr
