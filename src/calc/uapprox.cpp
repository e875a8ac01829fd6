/*
 * Turns a continuous transfer function into a difference equation by the substitution s = (1 -
 * z^-1) / t. Each coefficient of s^i is divided by t^i, and the matrix of powers of (1 - x) maps
 * the result to coefficients of z^-i. Every coefficient is then divided by the substituted
 * denominator's constant term, so that a[0] is 1.
 */
#include "calc/uapprox.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "calc/uMatrix.h"
#include "model/znError.h"

namespace zr {

namespace {

void CheckCoefficientCount(std::int32_t count) {
  if (count < 0 || count > 99)
    throw Error("Ошибка: число коэффициентов передаточной функции " + IntToText(count) + " вне 0..99");
}

// r := the first rows x rows block of columns of powers of (1 - x) applied to the scaled coefficients.
void Substitute(um::matrica &powers, std::int32_t count, double first, const NumVector &coefficients,
                double t, um::vector &r) {
  um::vector v;
  v.SetCount(count + 1);
  v[1] = first;
  double power = 1;
  for (std::int32_t i = 1; i <= count; ++i) {
    power *= t;
    v[i + 1] = coefficients[i] / power;
  }
  powers.SetSize(count + 1, count + 1);
  um::MultiplyMatVec(powers, v, r);
}

} // namespace

// Row 1 is all ones, and the recurrence follows from (1 - x)^(j-1) = (1 - x)^(j-2) (1 - x). Size 3
// gives column 3 = 1, -2, 1.
void PowersOfOneMinusX(std::int32_t size, um::matrica &p) {
  p.SetSize(size, size);
  for (std::int32_t j = 1; j <= size; ++j)
    p(1, j) = 1;
  for (std::int32_t i = 2; i <= size; ++i) {
    p(i, 1) = 0;
    for (std::int32_t j = 2; j <= size; ++j)
      p(i, j) = p(i, j - 1) - p(i - 1, j - 1);
  }
}

void ContinuousToDiscrete(std::int32_t m, std::int32_t n, const NumVector &num, const NumVector &den,
                          NumVector &b, NumVector &a, double t) {
  CheckCoefficientCount(m);
  CheckCoefficientCount(n);
  if (!std::isfinite(t) || t <= 0)
    throw Error("Ошибка: период дискретизации " + FloatToText(t) + " должен быть положительным");
  auto powers = std::make_unique<um::matrica>();
  PowersOfOneMinusX(std::max(m, n) + 1, *powers);
  um::matrica &p = *powers;
  um::vector r;
  // Example: den = 1 + 2s, num = 1 and t = 1 give r = 3, -2 and c = 3, so a[1] = -2/3 and b[0] =
  // 1/3, which is y[k] = (2/3) y[k-1] + (1/3) u[k].
  Substitute(p, n, 1.0, den, t, r);
  const double c = r[1];
  if (IsNegligible(c) || !std::isfinite(c)) throw Error("Ошибка: знаменатель передаточной функции вырожден");
  ClearNumVector(a);
  ClearNumVector(b);
  a[0] = 1;
  for (std::int32_t i = 1; i <= n; ++i)
    a[i] = r[i + 1] / c;
  Substitute(p, m, num[0], num, t, r);
  for (std::int32_t i = 0; i <= m; ++i)
    b[i] = r[i + 1] / c;
  for (std::int32_t i = 0; i <= std::max(m, n); ++i)
    if (!std::isfinite(a[i]) || !std::isfinite(b[i]))
      throw Error("Ошибка: коэффициенты передаточной функции вне диапазона чисел");
}

} // namespace zr
