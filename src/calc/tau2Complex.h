#pragma once
// Complex numbers with an "undefined" band instead of NaN, polynomials of order up to 10 and their
// roots, and the two helper blocks of the loop-design toolkit.
#include <array>
#include <cstdint>
#include <random>
#include <string>

#include "calc/tau2Record.h"

namespace zr {

struct complex {
  double re = 0;
  double im = 0;
};
using PFComplexVector = std::array<complex, 11>;

// The value the operations store for an undefined result.
inline constexpr double kUndefinedPart = 2.1e9;

void CAssign(complex &z, double re, double im);
void CAdd(complex &x, const complex &y);
void CSub(complex &x, const complex &y);
void CMul(complex &x, const complex &y);
void CDiv(complex &x, const complex &y);
void CScale(complex &x, double k);
void CExp(complex &x);
double CAbs(const complex &z);
bool CEqual(const complex &a, const complex &b);
// False inside the undefined band (real part in (1.89e9, 2.52e9) or imaginary part in (1.68e9, 2.52e9)).
bool CIsFinite(const complex &z);
// Degrees, in (-180, 180].
double CArg(const complex &z);
// The angle of z continued from the previous phase (no jump of 360).
double CArgNext(const complex &z, double previous);
complex PolarToComplex(double r, double degrees);
std::string ComplexText(const complex &z);

// Raises zr::Error for an order outside 0..10.
void CheckPolyOrder(std::int32_t order);
complex PolyValue(const PFVector &c, std::int32_t order, const complex &z);
// The divisor's order is the highest index up to `bound` whose coefficient exceeds 1e-8; the
// remainder is dropped. A zero divisor raises.
void PolyDivide(const PFVector &a, std::int32_t orderA, const PFVector &d, std::int32_t bound, PFVector &q,
                std::int32_t &orderQ);
// A product above order 10 raises.
void PolyMultiply(const PFVector &a, std::int32_t orderA, const PFVector &d, std::int32_t bound, PFVector &p,
                  std::int32_t &orderP);
// x^n through exp(n ln|x|); 0 for x = 0 (0^0 too).
double IntPow(std::int32_t n, double x);

// Search limits of the root finder: past either the search stops quietly with the roots found.
inline constexpr std::int32_t kRootSearchDepth = 8;
inline constexpr std::int64_t kRootSearchEvaluations = 400000;

// Roots of c[0] + c[1] s + ... into roots[1..count]; a conjugate pair is stored adjacent. A
// non-finite coefficient gives none.
void PolyRoots(const PFVector &c, std::int32_t order, PFComplexVector &roots, std::int32_t &count);

// An order-10 discrete block: the backward-difference form of ngain nnum(s) / nden(s).
struct blockN {
  PFVector nb{}, na{}, nden{}, nnum{}, nu{}, ny{};
  double ngain = 1;

  void Init();
  // Under the sample period T; nothing changes when T or the substituted denominator is exactly 0.
  void SetCoefficients();
  double Step(double u);
};

// Uniform noise in [-amplitude/5, amplitude/5) from an engine of its own.
struct blockWave {
  double amplitude = 0;
  double second = 0;
  std::mt19937 engine;

  // Reseeds the engine from the context clock.
  void Init(double amplitudeValue, double secondValue);
  double Noise();
};

} // namespace zr
