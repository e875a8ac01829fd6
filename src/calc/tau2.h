#pragma once
// The discrete blocks every dynamic model steps: a second-order transfer function and a pure delay,
// both discretised by the backward difference s = (1 - z^-1) / T with the process-wide sample period.
#include <cstdint>
#include <vector>

namespace zr {

// The sample period T (the application's time step, set when an application is prepared).
double SamplePeriod();
// Refuses a value that is not finite and positive, keeping the old one; false then.
bool SetSamplePeriod(double t);

// The sample period t for a scope (a value SetSamplePeriod refuses leaves the current one), the old
// one back when it ends: what a check or a single preparation sees of a run that has not begun.
class SamplePeriodScope {
public:
  explicit SamplePeriodScope(double t);
  ~SamplePeriodScope();
  SamplePeriodScope(const SamplePeriodScope &) = delete;
  SamplePeriodScope &operator=(const SamplePeriodScope &) = delete;

private:
  double saved_;
};

// Steps whose output is not finite come in runs: the first step of a run is the one told, and the
// first finite output ends the run.
class TNotFiniteRun {
public:
  void Mark(bool finite) { state_ = finite ? 0 : (state_ == 0 ? 1 : 2); }
  bool Began() const { return state_ == 1; }
  bool Active() const { return state_ != 0; }

private:
  std::uint8_t state_ = 0; // 0 none, 1 the run's first step, 2 a later one
};

// As TNotFiniteRun for a value asked for many times in a step, where trial inputs make it finite
// and not by turns: a finite value inside the step does not end the run, only a step whose every
// mark was finite does. A step that marked nothing leaves the run as it was.
class TNotFiniteStepRun {
public:
  void Mark(bool finite) {
    seen_ |= finite ? kFinite : kFault;
    if (!finite)
      state_ = state_ == 0 ? 1 : 2;
    else if (state_ == 1)
      state_ = 2;
  }
  void EndStep() {
    if (seen_ == kFinite) state_ = 0;
    seen_ = 0;
  }
  bool Began() const { return state_ == 1; }
  bool Active() const { return state_ != 0; }

private:
  static constexpr std::uint8_t kFinite = 1, kFault = 2;
  std::uint8_t state_ = 0; // as in TNotFiniteRun
  std::uint8_t seen_ = 0;  // the marks of this step
};

// Most places a delay ring may have; a longer delay leaves the block passing its input through.
inline constexpr std::int32_t kMaxDelayPlaces = 100000;

// W(s) = k (q2 s^2 + q1 s + q0) / (p2 s^2 + p1 s + p0) in difference form.
class block2 {
public:
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double b0 = 0, b1 = 0, b2 = 0;
  double a1 = 0, a2 = 0; // added, not subtracted, in a step
  double gain = 0;
  std::int32_t kind = 0; // 0 normal, 1 integrating, 2 double integrating

  // False (and a zero block) when the model divides by zero: p0 = p1 = p2 = 0 or a zero D.
  bool Setup(double k, double p0, double p1, double p2, double q0, double q1, double q2, double x1v,
             double y1v, double x2v, double y2v);
  // Keeps the state, gain and kind; false (and zero coefficients) when D is 0 or a coefficient is not finite.
  bool SetCoefficients(double k, double p0, double p1, double p2, double q0, double q1, double q2);
  void SetState(double x1v, double y1v, double x2v, double y2v);
  void Assign(const block2 &source) { *this = source; }
  double Peek(double u) const { return b1 * x1 + b0 * u + b2 * x2 + a1 * y1 + a2 * y2; }
  double Step(double u);
  // The output is limited to [lo, hi] before it enters the state; hi wins when the two cross.
  double StepClamped(double u, double lo, double hi);

private:
  void Shift(double u, double y);
};

// A pure delay: a 1-based ring of n places (element 0 unused); below 2 places the input passes through.
class blockT {
public:
  double delay = 0;
  std::int32_t n = 0;
  std::int32_t pos = 0;
  std::vector<double> buf;

  // The place count a delay gives under the current sample period; -1 when the delay is not finite
  // or needs more than kMaxDelayPlaces places.
  static std::int32_t Places(double delay);
  // False (and a pass-through block) for a delay Places refuses.
  bool Setup(double delayValue, double fill);
  // As Setup, but a ring that already has the new place count keeps its history.
  bool SetupKeeping(double delayValue, double fill);
  double Push(double u);
  double Peek(double u) const;
  // What Peek(u) would return after Push(pushed); nothing changes.
  double PeekAfterPush(double pushed, double u) const;
  void Assign(const blockT &source);
  void Clear();
  bool Reset(double delayValue, double fill);
};

} // namespace zr
