/*
 * Keeps the sample period in the shared context and builds two discrete blocks on it: block2, a
 * second-order section whose difference coefficients are worked out from s-polynomial coefficients
 * and the period, and blockT, a ring buffer that delays by a whole number of sample periods. Both
 * read the period only in their Setup calls, so the period has to be set first; changing it later
 * leaves coefficients and ring lengths already computed as they were. SamplePeriodScope sets a
 * period for its own lifetime and puts the old one back when it ends.
 */
#include "calc/tau2.h"

#include <cmath>

#include "model/znContext.h"
#include "model/znConvert.h"

namespace zr {

double SamplePeriod() {
  return ctx().SamplePeriod;
}

bool SetSamplePeriod(double t) {
  if (!std::isfinite(t) || t <= 0) return false;
  ctx().SamplePeriod = t;
  return true;
}

SamplePeriodScope::SamplePeriodScope(double t) : saved_(SamplePeriod()) {
  SetSamplePeriod(t);
}

SamplePeriodScope::~SamplePeriodScope() {
  ctx().SamplePeriod = saved_;
}

// ---- block2 ----

bool block2::Setup(double k, double p0, double p1, double p2, double q0, double q1, double q2, double x1v,
                   double y1v, double x2v, double y2v) {
  // The gain divides by the lowest-order denominator coefficient that is not negligible. For
  // example, k=1, p0=0, p1=2, q0=3 gives kind 1 and gain 1.5; if p0, p1 and p2 are all negligible,
  // Setup fails.
  kind = 0;
  bool ok = true;
  if (!IsNegligible(p0)) {
    gain = k * q0 / p0;
  } else if (IsNegligible(p1)) {
    kind = 2;
    ok = !IsNegligible(p2);
    gain = ok ? k * q0 / p2 : 0;
  } else {
    kind = 1;
    gain = k * q0 / p1;
  }
  if (!std::isfinite(gain)) {
    gain = 0;
    ok = false;
  }
  // SetCoefficients comes before && so that it runs even when ok is already false.
  ok = SetCoefficients(k, p0, p1, p2, q0, q1, q2) && ok;
  if (!ok) {
    gain = 0;
    kind = 0;
    b0 = b1 = b2 = a1 = a2 = 0;
  }
  SetState(x1v, y1v, x2v, y2v);
  return ok;
}

bool block2::SetCoefficients(double k, double p0, double p1, double p2, double q0, double q1, double q2) {
  const double t = SamplePeriod();
  // Worked case: t=1, k=1, p0=p1=1, p2=0, q0=1, q1=q2=0 gives d=2, b0=0.5, b1=b2=a2=0 and a1=0.5.
  // When d is zero, or any result is not finite, every coefficient is zeroed.
  const double d = p0 * t * t + p1 * t + p2;
  if (d != 0) {
    b0 = k * (q0 * t * t + q1 * t + q2) / d;
    b1 = -k * (2 * q2 + q1 * t) / d;
    b2 = k * q2 / d;
    a1 = (2 * p2 + p1 * t) / d;
    a2 = -p2 / d;
    if (std::isfinite(b0) && std::isfinite(b1) && std::isfinite(b2) && std::isfinite(a1) && std::isfinite(a2))
      return true;
  }
  b0 = b1 = b2 = a1 = a2 = 0;
  return false;
}

void block2::SetState(double x1v, double y1v, double x2v, double y2v) {
  x1 = x1v;
  y1 = y1v;
  x2 = x2v;
  y2 = y2v;
}

void block2::Shift(double u, double y) {
  x2 = x1;
  y2 = y1;
  x1 = u;
  y1 = y;
}

double block2::Step(double u) {
  const double y = Peek(u);
  Shift(u, y);
  return y;
}

double block2::StepClamped(double u, double lo, double hi) {
  double y = Peek(u);
  if (lo > y) y = lo;
  // Written as a negation so that a NaN, which fails the lo test, is also replaced by hi.
  if (!(y <= hi)) y = hi;
  Shift(u, y);
  return y;
}

// ---- blockT ----

std::int32_t blockT::Places(double delayValue) {
  if (!std::isfinite(delayValue)) return -1;
  if (delayValue < 0) delayValue = 0;
  // Adding 0.5 and then rounding ties to even. With period 1, delay 2 gives r=2.5 and so 2 places,
  // while delay 3 gives r=3.5 and so 4 places.
  const double r = delayValue / SamplePeriod() + 0.5;
  // Checked before converting: past the cap (or not finite) the count does not fit.
  if (!(r <= kMaxDelayPlaces)) return -1;
  return static_cast<std::int32_t>(std::nearbyint(r)); // ties to even under the default rounding
}

bool blockT::Setup(double delayValue, double fill) {
  const std::int32_t places = Places(delayValue);
  pos = 1;
  if (places < 0) {
    delay = 0;
    n = 0;
    return false;
  }
  delay = delayValue < 0 ? 0.0 : delayValue;
  n = places;
  // Slots 1..n are used and index 0 stays unused. Below 2 places no buffer is set up, and Push and
  // Peek return their input.
  if (n >= 2) buf.assign(static_cast<std::size_t>(n) + 1, fill);
  return true;
}

bool blockT::SetupKeeping(double delayValue, double fill) {
  const std::int32_t places = Places(delayValue);
  // With the same place count and a matching buffer, the delayed values are kept and only the
  // stored delay changes.
  if (places >= 2 && places == n && buf.size() == static_cast<std::size_t>(n) + 1) {
    delay = delayValue;
    return true;
  }
  return Setup(delayValue, fill);
}

double blockT::Push(double u) {
  if (n < 2) return u;
  buf[static_cast<std::size_t>(pos)] = u;
  // pos cycles through 1..n. With n=2 and pos starting at 1, pushing a and then b returns fill and
  // then a.
  pos = pos + 1 > n ? 1 : pos + 1;
  return buf[static_cast<std::size_t>(pos)];
}

double blockT::Peek(double u) const {
  if (n < 2) return u;
  return buf[static_cast<std::size_t>(pos == n ? 1 : pos + 1)];
}

double blockT::PeekAfterPush(double pushed, double u) const {
  if (n < 2) return u;
  const std::int32_t after = pos == n ? 1 : pos + 1;
  const std::int32_t next = after == n ? 1 : after + 1;
  return next == pos ? pushed : buf[static_cast<std::size_t>(next)];
}

void blockT::Assign(const blockT &source) {
  if (this == &source) return;
  delay = source.delay;
  n = source.n;
  pos = source.pos;
  // Keeps this ring's storage when it is large enough, so that a work copy made every step allocates nothing.
  if (n >= 2) buf.assign(source.buf.begin(), source.buf.end());
}

void blockT::Clear() {
  buf.clear();
  delay = 0;
  n = 0;
  pos = 0;
}

bool blockT::Reset(double delayValue, double fill) {
  Clear();
  return Setup(delayValue, fill);
}

} // namespace zr
