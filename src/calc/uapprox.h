#pragma once
// Continuous transfer functions turned into difference equations.
#include <cstdint>

#include "calc/uMatrix.h"
#include "model/znConvert.h"

namespace zr {

// The size x size matrix whose column j holds the coefficients of (1 - x)^(j-1), row i those of
// x^(i-1): the substitution s = 1 - z^-1, which is its own inverse.
void PowersOfOneMinusX(std::int32_t size, um::matrica &p);

// The backward-difference form (s = (1 - z^-1) / t) of num(s) / den(s), element i of each being
// the coefficient of s^i, for m numerator and n denominator coefficients. b[i] receives the
// coefficient of u[k-i] (i = 0..m), a[j] that of y[k-j] (j = 0..n, a[0] = 1), so that
// y[k] + a[1] y[k-1] + ... = b[0] u[k] + .... den[0] is not read: the denominator is taken as
// 1 + den[1] s + .... Raises zr::Error for a count outside 0..99, a t that is not finite and
// positive, or a substituted denominator whose constant term is negligible.
void ContinuousToDiscrete(std::int32_t m, std::int32_t n, const NumVector &num, const NumVector &den,
                          NumVector &b, NumVector &a, double t);

} // namespace zr
