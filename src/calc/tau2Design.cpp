/*
 * Analysis of a transfer function Gain Num(s)/Den(s) e^(-Delay s), coefficients in ascending
 * powers, results in 1-based tables. A step response runs StepImage (the image times 1/s,
 * optionally with initial values), then PolesAndResidues (denominator roots and partial-fraction
 * coefficients), then TransientTable and TransientText. Frequency and D-partition tables evaluate
 * the function point by point along a line or ray of the s-plane, AreaMethod fits nine candidate
 * models to a sampled step response, and the Indices functions read quality measures from tables
 * or roots. Both simulations share LoopRun, which sets the process-wide sample period, steps a
 * blockN plant through a blockT delay and samples the run into coarse and fine tables.
 */
#include "calc/tau2Design.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <complex>
#include <vector>

#include "calc/tau2.h"
#include "calc/uMatrix.h"
#include "model/znConvert.h"
#include "model/znError.h"

namespace zr {

namespace {

using um::FixedText;

// Non-finite values become the undefined marker, so tables hold no NaN or infinity.
double Kept(double x) {
  return std::isfinite(x) ? x : kUndefinedPart;
}

void CheckCount(std::int32_t count) {
  if (count < 0 || count > kTableHigh)
    throw Error("Ошибка: число точек таблицы " + IntToText(count) + " вне 0..200");
}

void CheckOrders(const TransferFunction &tf) {
  CheckPolyOrder(tf.DenOrder);
  CheckPolyOrder(tf.NumOrder);
}

std::size_t At(std::int32_t i) {
  return static_cast<std::size_t>(i);
}

// Coefficients (i + 1) c[i + 1].
PFVector DerivativeOf(const PFVector &c, std::int32_t order, std::int32_t &derivativeOrder) {
  PFVector d{};
  for (std::int32_t i = 0; i < order; ++i)
    d[At(i)] = (i + 1) * c[At(i + 1)];
  derivativeOrder = order > 0 ? order - 1 : 0;
  return d;
}

// A simple pole's coefficient, Gain num(p)/den'(p); a derivative near zero at p makes it undefined
// through CDiv.
complex Residue(const TransferFunction &tf, const complex &p) {
  complex r = PolyValue(tf.Num, tf.NumOrder, p);
  CScale(r, tf.Gain);
  std::int32_t nd = 0;
  const PFVector d = DerivativeOf(tf.Den, tf.DenOrder, nd);
  CDiv(r, PolyValue(d, nd, p));
  return r;
}

// The coefficients of 1/(s - p)^j, j = 1..k, of Gain num(s) / den(s) at the real pole p of
// multiplicity k, the other poles given: the Taylor series of (s - p)^k times the function.
void RepeatedResidues(const TransferFunction &tf, const PoleSet &poles,
                      const std::vector<std::int32_t> &group, double p, std::vector<double> &residues) {
  using cd = std::complex<double>;
  const std::size_t k = group.size();
  // Numerator as a series in h = s - p.
  std::vector<cd> num(k, 0.0);
  // num(p + h) expands into powers of h with weights C(i, j) p^(i - j); only the first k terms are
  // needed.
  for (std::int32_t i = 0; i <= tf.NumOrder; ++i) {
    double binomial = 1, power = 1; // C(i, j) and p^(i - j) built from j = 0 up
    for (std::size_t j = 0; j < k && static_cast<std::int32_t>(j) <= i; ++j) {
      power = std::pow(p, i - static_cast<std::int32_t>(j));
      num[j] += tf.Num[At(i)] * binomial * power;
      // C(i, j + 1) = C(i, j)(i - j)/(j + 1): for i = 3 the weights run 1, 3, 3, 1.
      binomial = binomial * (i - static_cast<double>(j)) / (static_cast<double>(j) + 1);
    }
  }
  // Denominator without the group: the leading coefficient times (h + p - q) over the other poles.
  std::vector<cd> den(k, 0.0);
  den[0] = tf.Den[At(tf.DenOrder)];
  for (std::int32_t i = 1; i <= poles.Count; ++i) {
    if (std::find(group.begin(), group.end(), i) != group.end()) continue;
    const cd shift = p - cd(poles.Roots[At(i)].re, poles.Roots[At(i)].im);
    // j runs downward so den[j - 1] is still the old coefficient when read, multiplying the series
    // by (h + shift) in place.
    for (std::size_t j = k; j-- > 0;)
      den[j] = den[j] * shift + (j > 0 ? den[j - 1] : cd(0));
  }
  std::vector<cd> g(k, 0.0);
  // g = Gain num/den as a series in h, solved term by term: den[0] g[i] = Gain num[i] minus the
  // sum of den[j] g[i - j].
  for (std::size_t i = 0; i < k; ++i) {
    cd v = tf.Gain * num[i];
    for (std::size_t j = 1; j <= i; ++j)
      v -= den[j] * g[i - j];
    g[i] = v / den[0];
  }
  residues.assign(k, 0);
  // The coefficient of 1/(s - p)^j is g[k - j]: for k = 2, residues[0] (the 1/(s - p) term) is
  // g[1] and residues[1] is g[0]. Only the real part is kept.
  for (std::size_t j = 1; j <= k; ++j)
    residues[j - 1] = Kept(g[k - j].real());
}

double Factorial(std::int32_t n) {
  double f = 1;
  for (std::int32_t i = 2; i <= n; ++i)
    f *= i;
  return f;
}

// No decimals, left-padded to four characters: 2.4 prints as "   2".
std::string WholeText(double x) {
  if (!std::isfinite(x)) return std::isnan(x) ? "NaN" : (x > 0 ? "Inf" : "-Inf");
  char buf[400];
  const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 0);
  std::string s(buf, res.ptr);
  if (s.size() < 4) s.insert(0, 4 - s.size(), ' ');
  return s;
}

void StoreEntry(TablAFH &t, std::int32_t k, double w, const complex &z) {
  const std::size_t i = At(k);
  t.W[i] = Kept(w);
  t.Re[i] = Kept(z.re);
  t.Im[i] = Kept(z.im);
  t.Mod[i] = Kept(CAbs(z));
  // The first entry takes the principal angle; each later one continues from the previous stored
  // phase, so the curve has no 360-degree jumps.
  const double phase = k == 1 ? CArg(z) : CArgNext(z, t.Phase[i - 1]);
  t.Phase[i] = Kept(phase);
}

// fixedReal puts s on the vertical line Re s = m; otherwise on the ray s = w(-m + j), whose real
// part is -m times w.
complex PointOf(bool fixedReal, double m, double w) {
  return fixedReal ? complex{m, w} : complex{-m * w, w};
}

} // namespace

void PolesAndResidues(const TransferFunction &tf, PoleSet &poles) {
  CheckOrders(tf);
  // Reset so Complex, Pair and Repeat stay zero for any root not set below.
  poles = PoleSet{};
  PolyRoots(tf.Den, tf.DenOrder, poles.Roots, poles.Count);
  std::array<bool, 11> done{};
  for (std::int32_t i = 1; i <= poles.Count; ++i) {
    if (done[At(i)]) continue;
    const complex p = poles.Roots[At(i)];
    done[At(i)] = true;
    // A complex root gets its residue directly; its conjugate partner (within 1e-8 per part) gets
    // the conjugate residue, and the two point at each other through Pair. A complex root without
    // a partner keeps Pair 0, which TransientTable and TransientText both skip.
    if (std::fabs(p.im) > 1e-8) {
      poles.Complex[At(i)] = 1;
      poles.Residues[At(i)] = Residue(tf, p);
      for (std::int32_t j = i + 1; j <= poles.Count; ++j) {
        if (done[At(j)] || !CEqual(poles.Roots[At(j)], complex{p.re, -p.im})) continue;
        done[At(j)] = true;
        poles.Complex[At(j)] = 1;
        poles.Residues[At(j)] = complex{poles.Residues[At(i)].re, -poles.Residues[At(i)].im};
        poles.Pair[At(i)] = static_cast<std::uint8_t>(j);
        poles.Pair[At(j)] = static_cast<std::uint8_t>(i);
        break;
      }
      continue;
    }
    // Real roots within 1e-8 of this one form a group solved at their mean; member j from 0 gets
    // Repeat j + 1 and the coefficient of 1/(s - p)^(j + 1).
    std::vector<std::int32_t> group{i};
    double sum = p.re;
    for (std::int32_t j = i + 1; j <= poles.Count; ++j) {
      const complex q = poles.Roots[At(j)];
      if (done[At(j)] || std::fabs(q.im) > 1e-8 || std::fabs(q.re - p.re) > 1e-8) continue;
      done[At(j)] = true;
      group.push_back(j);
      sum += q.re;
    }
    if (group.size() == 1) {
      poles.Residues[At(i)] = Residue(tf, p);
      continue;
    }
    std::vector<double> residues;
    RepeatedResidues(tf, poles, group, sum / static_cast<double>(group.size()), residues);
    for (std::size_t j = 0; j < group.size(); ++j) {
      poles.Repeat[At(group[j])] = static_cast<std::uint8_t>(j + 1);
      poles.Residues[At(group[j])] = complex{residues[j], 0};
    }
  }
}

// The image of the response to a step of size x: Den moved up one place is Den(s) s, and Gain and
// x go into the numerator, so the result has Gain 1. With initial values, numerator entry i also
// gets the sum over m from i to n of Den[m] init[m - i], and the numerator takes order n.
void StepImage(const PFVector &init, bool withInit, TransferFunction &result, double x,
               const TransferFunction &tf) {
  CheckOrders(tf);
  // The extra factor s raises the order by one, so the denominator may be of order 9 at most.
  if (tf.DenOrder > kMaxPolyOrder - 1)
    throw Error("Ошибка: порядок знаменателя " + IntToText(tf.DenOrder) + " больше 9 для переходной функции");
  TransferFunction image;
  const std::int32_t n = tf.DenOrder;
  image.DenOrder = static_cast<std::uint8_t>(n + 1);
  for (std::int32_t i = 0; i <= n; ++i)
    image.Den[At(i + 1)] = tf.Den[At(i)];
  image.Gain = 1;
  image.Delay = tf.Delay;
  if (!withInit) {
    image.NumOrder = tf.NumOrder;
    for (std::int32_t i = 0; i <= tf.NumOrder; ++i)
      image.Num[At(i)] = tf.Gain * tf.Num[At(i)] * x;
  } else {
    image.NumOrder = static_cast<std::uint8_t>(n);
    for (std::int32_t i = 0; i <= n; ++i) {
      double v = i <= tf.NumOrder ? tf.Gain * tf.Num[At(i)] * x : 0.0;
      for (std::int32_t m = i; m <= n; ++m)
        v += tf.Den[At(m)] * init[At(m - i)];
      image.Num[At(i)] = v;
    }
  }
  result = image;
}

void TransientTable(const PoleSet &poles, std::int32_t count, TablPK &table, double t0, double dt,
                    double tau) {
  CheckCount(count);
  TablPK out;
  out.Count = count;
  for (std::int32_t k = 1; k <= count; ++k) {
    const double t = t0 + (k - 1) * dt;
    double y = 0;
    // Before tau the output is 0; after it time is counted from tau.
    if (t >= tau) {
      const double s = t - tau;
      for (std::int32_t i = 1; i <= poles.Count; ++i) {
        const complex p = poles.Roots[At(i)], r = poles.Residues[At(i)];
        if (poles.Complex[At(i)] != 0) {
          // A pair is summed once, at its lower index, as 2 Re(r e^(ps)) = 2 e^(Re p s)(Re r
          // cos(Im p s) - Im r sin(Im p s)).
          if (poles.Pair[At(i)] > i)
            y += 2 * std::exp(p.re * s) * (r.re * std::cos(p.im * s) - r.im * std::sin(p.im * s));
        } else {
          // A real pole with Repeat j adds r s^(j - 1)/(j - 1)! e^(ps), the inverse of r/(s -
          // p)^j; a simple pole has Repeat 0, read as 1.
          const std::int32_t j = std::max<std::int32_t>(poles.Repeat[At(i)], 1);
          y += r.re * std::pow(s, j - 1) / Factorial(j - 1) * std::exp(p.re * s);
        }
      }
    }
    out.T[At(k)] = Kept(t);
    out.Y[At(k)] = Kept(y);
  }
  table = out;
}

std::string TransientText(const PoleSet &poles, double tau) {
  // The delay is printed rounded to whole units by WholeText: tau = 2.4 gives "(t-   2)".
  const std::string time = tau < 1e-8 ? "t" : "(t-" + WholeText(tau) + ")";
  std::string s = "y(t) =";
  for (std::int32_t i = 1; i <= poles.Count; ++i) {
    const complex p = poles.Roots[At(i)], r = poles.Residues[At(i)];
    if (poles.Complex[At(i)] != 0) {
      if (poles.Pair[At(i)] < i) continue;
      if (i > 1) s += " +";
      if (std::fabs(p.re) < 1e-8)
        s += " 2*(" + FixedText(r.re) + "*cos(" + FixedText(p.im) + "*" + time + ") ";
      else
        s += " 2*exp(" + FixedText(p.re) + "*" + time + ")*(" + FixedText(r.re) + "*cos(" + FixedText(p.im) +
             "*" + time + ") ";
      // The sign before the sine term follows r.im, matching the minus Im r sin of TransientTable,
      // with the magnitude printed after it.
      s += r.im >= 0 ? "-" : "+";
      s += " " + FixedText(std::fabs(r.im)) + "*sin(" + FixedText(p.im) + "*" + time + "))";
      continue;
    }
    const std::int32_t j = std::max<std::int32_t>(poles.Repeat[At(i)], 1);
    const double c = r.re / Factorial(j - 1);
    // A " +" goes only before a positive coefficient after the first term; a negative one brings
    // its own sign.
    if (i > 1 && c > 0) s += " +";
    s += " " + FixedText(c);
    if (j == 2) s += "*" + time;
    if (j > 2) s += "*" + time + "^" + IntToText(j - 1);
    if (std::fabs(p.re) >= 1e-8) s += "*exp(" + FixedText(p.re) + "*" + time + ")";
  }
  return s;
}

void StepResponse(const PFVector &init, bool withInit, std::int32_t count, TablPK &table, std::string &text,
                  double x, double t0, double dt, const TransferFunction &tf) {
  CheckCount(count);
  TransferFunction image;
  StepImage(init, withInit, image, x, tf);
  PoleSet poles;
  PolesAndResidues(image, poles);
  TransientTable(poles, count, table, t0, dt, image.Delay);
  text = TransientText(poles, image.Delay);
}

namespace {

// gain num(s) e^(-delay s).
complex DelayedNumerator(const PFVector &num, std::int32_t order, double gain, double delay,
                         const complex &s) {
  complex n = PolyValue(num, order, s);
  CScale(n, gain);
  complex e = s;
  CScale(e, -delay);
  CExp(e);
  CMul(n, e);
  return n;
}

} // namespace

complex TransferValue(const TransferFunction &tf, const complex &s) {
  CheckOrders(tf);
  complex w = DelayedNumerator(tf.Num, tf.NumOrder, tf.Gain, tf.Delay, s);
  CDiv(w, PolyValue(tf.Den, tf.DenOrder, s));
  return w;
}

void FrequencyTable(std::int32_t count, bool fixedReal, TablAFH &table, double m, double w0, double dw,
                    const TransferFunction &tf) {
  CheckCount(count);
  CheckOrders(tf);
  TablAFH out;
  out.Count = count;
  for (std::int32_t k = 1; k <= count; ++k) {
    const double w = w0 + (k - 1) * dw;
    StoreEntry(out, k, w, TransferValue(tf, PointOf(fixedReal, m, w)));
  }
  table = out;
}

void LoopFrequencyTables(std::int32_t count, bool fixedReal, TablAFH &open, TablAFH &characteristic,
                         TablAFH &closed, TablAFH &error, TablAFH &control, double m, double w0, double dw,
                         const TransferFunction &object, const TransferFunction &controller) {
  CheckCount(count);
  CheckOrders(object);
  CheckOrders(controller);
  TablAFH t[5];
  for (TablAFH &x : t)
    x.Count = count;
  for (std::int32_t k = 1; k <= count; ++k) {
    const double w = w0 + (k - 1) * dw;
    const complex s = PointOf(fixedReal, m, w);
    const complex w1 = TransferValue(object, s), w2 = TransferValue(controller, s);
    complex open1 = w1;
    CMul(open1, w2);
    // Point by point: the product of the two denominators may pass order 10.
    complex chain = DelayedNumerator(object.Num, object.NumOrder, object.Gain * controller.Gain,
                                     object.Delay + controller.Delay, s);
    CMul(chain, PolyValue(controller.Num, controller.NumOrder, s));
    complex dens = PolyValue(object.Den, object.DenOrder, s);
    CMul(dens, PolyValue(controller.Den, controller.DenOrder, s));
    CAdd(chain, dens);
    complex onePlus{1, 0};
    CAdd(onePlus, open1);
    complex closed1 = open1, error1{1, 0}, control1 = w2;
    CDiv(closed1, onePlus);
    CDiv(error1, onePlus);
    CDiv(control1, onePlus);
    StoreEntry(t[0], k, w, open1);
    StoreEntry(t[1], k, w, chain);
    StoreEntry(t[2], k, w, closed1);
    StoreEntry(t[3], k, w, error1);
    StoreEntry(t[4], k, w, control1);
  }
  open = t[0];
  characteristic = t[1];
  closed = t[2];
  error = t[3];
  control = t[4];
}

namespace {

// At least 1e-30 in absolute value, the sign kept (0 counting as negative).
double AwayFromZero(double x) {
  if (std::fabs(x) >= 1e-30) return x;
  return x > 0 ? 1e-30 : -1e-30;
}

} // namespace

void DPartitionTable(bool fixedReal, std::int32_t count, TablD &table, double m, double alpha, double w0,
                     double dw, const TransferFunction &tf) {
  CheckCount(count);
  CheckOrders(tf);
  TablD out;
  out.Count = count;
  for (std::int32_t k = 1; k <= count; ++k) {
    const double w = w0 + (k - 1) * dw;
    // At w = 0 the point moves to j dw/5, since s.im is divided by below.
    const complex s = std::fabs(w) < 1e-8 ? complex{0, dw / 5} : PointOf(fixedReal, m, w);
    const complex n = DelayedNumerator(tf.Num, tf.NumOrder, tf.Gain, tf.Delay, s);
    const complex d = PolyValue(tf.Den, tf.DenOrder, s);
    double ki = 0, kp = 0;
    // PI case: with controller (ki + kp s)/s, s d + (ki + kp s) n = 0 gives ki + kp s = -l for l =
    // s d/n; the imaginary part yields kp, the real part ki.
    if (alpha < 1e-8) {
      complex l = s;
      CMul(l, d);
      CDiv(l, n);
      kp = -l.im / s.im;
      ki = -s.re * kp - l.re;
    } else {
      // PID case with kd = alpha kp^2/ki: multiplying s d + n(ki + kp s + kd s^2) = 0 by ki gives
      // ki h + ki^2 n + kp ki l + kp^2 o = 0 with h = s d, l = s n, o = alpha s^2 n. Imaginary
      // minus rho times real removes the o term and leaves kp = dd + f ki; the real part then
      // becomes a2 ki^2 + a1 ki + a0 = 0.
      complex h = s, l = s, o = s;
      CMul(h, d);
      CMul(l, n);
      CMul(o, s);
      CMul(o, n);
      CScale(o, alpha);
      o.re = AwayFromZero(o.re);
      o.im = AwayFromZero(o.im);
      const double rho = o.im / o.re;
      const double a = h.im - rho * h.re;
      const double b = AwayFromZero(l.im - rho * l.re);
      const double c = n.im - rho * n.re;
      const double dd = -a / b, f = -c / b;
      const double a2 = AwayFromZero(o.re * f * f + l.re * f + n.re);
      const double a1 = 2 * o.re * dd * f + l.re * dd + h.re;
      const double a0 = o.re * dd * dd;
      // Putting the sign of a2 on the root picks the larger root, -a1/(2 a2) + sqrt/(2|a2|);
      // without a real root the vertex -a1/(2 a2) is used.
      if (a1 * a1 > 4 * a0 * a2)
        ki = ((a2 > 0 ? 1.0 : -1.0) * std::sqrt(a1 * a1 - 4 * a0 * a2) - a1) / (2 * a2);
      else
        ki = -a1 / (2 * a2);
      kp = f * ki + dd;
    }
    // kd is 0 when ki is 0.
    const double kd = ki == 0 ? 0.0 : alpha * kp * kp / ki;
    out.W[At(k)] = Kept(w);
    out.Ki[At(k)] = Kept(ki);
    out.Kp[At(k)] = Kept(kp);
    out.Kd[At(k)] = Kept(kd);
  }
  table = out;
}

void AreaMethod(PFArray &candidates, std::int32_t &candidateCount, std::array<double, 5> &areas,
                std::array<double, 6> &coefficients, double x, std::int32_t sampleCount, double t1, double t2,
                std::span<const double> samples) {
  if (sampleCount < 1 || static_cast<std::size_t>(sampleCount) > samples.size())
    throw Error("Ошибка: число отсчетов " + IntToText(sampleCount) + " вне 1.." +
                IntToText(static_cast<std::int32_t>(samples.size())));
  const std::int32_t N = sampleCount - 1;
  // Simpson's rule needs an even number N of intervals, so an odd sample count.
  if (N % 2 != 0) throw Error("Ошибка: метод площадей требует нечетного числа отсчетов");
  const double yEnd = samples[At(N)];
  // A zero final value returns with no output written.
  if (yEnd == 0) return;
  std::vector<double> q(samples.begin(), samples.begin() + sampleCount);
  // Normalised so the last sample is 1, which makes its (1 - q) terms 0.
  for (double &v : q)
    v /= yEnd;
  const double dt = t2 - t1;
  const std::int32_t L = N / 2;
  std::array<double, 5> area{};
  // area[n] = (1/n!) times the integral of (1 - q(t))(-t)^n by Simpson's rule: weights 4 on odd
  // and 2 on even samples, times dt/3, with t = i dt from the first sample.
  for (std::int32_t n = 0; n <= 4; ++n) {
    double s = 0;
    if (n == 0) {
      double even = 0, odd = 0;
      for (std::int32_t l = 1; l <= L; ++l) {
        even += 1 - q[At(2 * l)];
        odd += 1 - q[At(2 * l - 1)];
      }
      s = 2 * even + 4 * odd + (1 - q[0]) + (1 - q[At(N)]);
    } else {
      double odd = 0, even = 0;
      for (std::int32_t l = 1; l <= L; ++l) {
        odd += (1 - q[At(2 * l - 1)]) * std::pow((1 - 2 * l) * dt, n);
        even += (1 - q[At(2 * l)]) * std::pow(-2 * l * dt, n);
      }
      s = 4 * odd + 2 * even + (1 - q[At(N)]) * std::pow(-N * dt, n);
    }
    area[At(n)] = dt / (3 * Factorial(n)) * s;
  }
  std::array<double, 6> F{};
  F[0] = 1;
  F[1] = area[0];
  // F[k] = area[k - 1] plus the sum over j up to k - 2 of area[j] F[k - 1 - j]; F[5] is as far as
  // the shape of numerator order 2 over order 3 reads.
  for (std::int32_t k = 2; k <= 5; ++k) {
    double v = area[At(k - 1)];
    for (std::int32_t j = 0; j <= k - 2; ++j)
      v += area[At(j)] * F[At(k - 1 - j)];
    F[At(k)] = v;
  }
  struct Shape {
    std::int32_t num, den;
  };
  // Pairs of numerator and denominator orders, one per candidate.
  static constexpr Shape kShapes[9] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5},
                                       {1, 2}, {1, 3}, {1, 4}, {2, 3}};
  for (std::int32_t c = 0; c < 9; ++c) {
    const Shape shape = kShapes[c];
    const std::int32_t n = shape.den;
    double b1 = 0, b2 = 0;
    // One numerator term: b1 makes the denominator coefficient at n + 1, F[n + 1] + b1 F[n], zero.
    if (shape.num == 1) {
      b1 = -F[At(n + 1)] / F[At(n)];
    } else if (shape.num == 2) {
      b2 = (F[At(n + 1)] * F[At(n + 1)] - F[At(n)] * F[At(n + 2)]) /
           (F[At(n)] * F[At(n)] - F[At(n - 1)] * F[At(n + 1)]);
      b1 = (-F[At(n + 1)] - b2 * F[At(n - 1)]) / F[At(n)];
    }
    TransferFunction tf;
    tf.NumOrder = static_cast<std::uint8_t>(shape.num);
    tf.DenOrder = static_cast<std::uint8_t>(n);
    tf.Num[0] = 1;
    if (shape.num >= 1) tf.Num[1] = Kept(b1);
    if (shape.num >= 2) tf.Num[2] = Kept(b2);
    // Den[i] = F[i] + b1 F[i - 1] + b2 F[i - 2], the series F times the numerator, cut at order n.
    for (std::int32_t i = 0; i <= n; ++i) {
      double v = F[At(i)];
      if (i >= 1) v += b1 * F[At(i - 1)];
      if (i >= 2) v += b2 * F[At(i - 2)];
      tf.Den[At(i)] = Kept(v);
    }
    // Gain is the final value over the step size x.
    tf.Gain = Kept(yEnd / x);
    tf.Delay = 0;
    candidates[At(c)] = tf;
  }
  candidateCount = 9;
  for (std::size_t i = 0; i < 5; ++i)
    areas[i] = Kept(area[i]);
  for (std::size_t i = 0; i < 6; ++i)
    coefficients[i] = Kept(F[i]);
}

void TransientIndices(TypePPK &result, std::int32_t &code, double x, const TablPK &table) {
  const std::int32_t count = table.Count;
  CheckCount(count);
  code = 0;
  // code 2 for fewer than two points or a time step under 1e-8 (NaN included through the negated
  // test), with nothing else written.
  if (count < 2 || !(table.T[2] - table.T[1] >= 1e-8)) {
    code = 2;
    return;
  }
  const auto &t = table.T;
  const auto &y = table.Y;
  const std::size_t c = At(count);
  // code 1 when the final slope is not under 1 % of the final value per unit time; the indices are
  // still computed.
  if (!(std::fabs((y[c] - y[c - 1]) / (t[c] - t[c - 1])) < std::fabs(0.01 * y[c]))) code = 1;
  TypePPK r;
  const double v = y[c];
  r.SteadyValue = Kept(v);
  r.StaticError = Kept(std::fabs(x - v));
  // a1 is the largest value up to the first fall from above the final value v; after that fall a2
  // is the largest rising value above v. Example: 0, 1.3, 1.1, 0.95, 1.05, 1.0 with v = 1 gives a1
  // = 1.3 and a2 = 1.05.
  double a1 = y[0], a2 = v;
  bool fell = false;
  for (std::size_t i = 1; i <= c; ++i) {
    if (!fell) {
      if (y[i] > a1) a1 = y[i];
      if (y[i] < y[i - 1] && y[i - 1] > v) fell = true;
    } else if (y[i] > y[i - 1] && y[i] > a2) {
      a2 = y[i];
    }
  }
  r.FirstPeak = Kept(a1 - v);
  r.SecondPeak = Kept(a2 - v);
  // For the example, 1 - 0.05/0.3, about 0.83; 1 when no fall was seen or the first peak is within
  // 1e-8 of v.
  r.DecayRatio = fell && std::fabs(a1 - v) >= 1e-8 ? Kept(1 - (a2 - v) / (a1 - v)) : 1.0;
  // Relative to v, or absolute when v is near 0.
  r.Overshoot = Kept(std::fabs(v) >= 1e-8 ? (a1 - v) / v : a1 - v);
  double lo = 0, hi = 0;
  // The band is 5 % of v each side, or 5 % of the first peak's excess when v is near 0; swapped
  // into order for negative values.
  if (std::fabs(v) < 1e-8) {
    lo = -0.05 * (a1 - v);
    hi = 0.05 * (a1 - v);
  } else {
    lo = 0.95 * v;
    hi = 1.05 * v;
  }
  if (lo > hi) std::swap(lo, hi);
  r.SettlingTime = t[1];
  // Scanning back from the end, the settling time is the last sample on or outside the band; t[1]
  // when none is.
  for (std::size_t i = c; i >= 1; --i) {
    if (y[i] <= lo || y[i] >= hi) {
      r.SettlingTime = t[i];
      break;
    }
  }
  result = r;
}

void RootIndices(TypeKPK &result, std::int32_t &code, const TransferFunction &tf) {
  CheckOrders(tf);
  PFComplexVector roots{};
  std::int32_t count = 0;
  PolyRoots(tf.Den, tf.DenOrder, roots, count);
  code = 0;
  // code 1 when no root was found, as for a constant denominator.
  if (count == 0) {
    code = 1;
    return;
  }
  TypeKPK r;
  // The minimums start at 1000000, which Oscillation keeps when no root is complex.
  r.Stability = 1000000;
  r.Oscillation = 1000000;
  for (std::int32_t i = 1; i <= count; ++i) {
    const complex p = roots[At(i)];
    // Stability is the smallest -Re p, the distance of the rightmost root left of the imaginary
    // axis; negative when a root lies right of it.
    r.Stability = std::min(r.Stability, -p.re);
    if (std::fabs(p.im) > 1e-8) r.Oscillation = std::min(r.Oscillation, std::fabs(p.re / p.im));
  }
  // A root on the axis, Stability 0, counts as stable.
  r.Stable = !(r.Stability < 0);
  result = r;
}

void FrequencyIndices(TypeFPK &result, std::int32_t &code, const TablAFH &open, const TablAFH &second,
                      const TablAFH &third) {
  CheckCount(open.Count);
  CheckCount(second.Count);
  CheckCount(third.Count);
  code = 0;
  // code 3 when the open-loop frequency step is under 1e-8.
  if (!(open.W[2] - open.W[1] >= 1e-8)) {
    code = 3;
    return;
  }
  TypeFPK r;
  // The largest Mod over indices 0 to Count; flag goes to code when a new maximum appears at the
  // last point, and a flag from the third table overwrites one from the second.
  auto peak = [&](const TablAFH &t, double &value, double &frequency, std::int32_t flag) {
    value = t.Mod[0];
    frequency = t.W[0];
    for (std::int32_t i = 1; i <= t.Count; ++i) {
      if (t.Mod[At(i)] > value) {
        value = t.Mod[At(i)];
        frequency = t.W[At(i)];
        if (i == t.Count) code = flag;
      }
    }
  };
  peak(second, r.Peak2, r.PeakFrequency2, 1);
  peak(third, r.Peak3, r.PeakFrequency3, 2);
  r.RealCrossing = open.Mod[0];
  r.PhaseMargin = open.Phase[0];
  // Scanning downward, each hit overwrites, so the lowest-frequency crossing wins: RealCrossing is
  // -Re where Im changes sign with Re negative, PhaseMargin the phase minus 180 where Mod falls
  // through 1.
  for (std::int32_t i = open.Count; i >= 1; --i) {
    const std::size_t k = At(i);
    if (open.Re[k] < 0 && open.Im[k] * open.Im[k - 1] < 0) r.RealCrossing = -open.Re[k];
    if (open.Mod[k] < 1 && open.Mod[k - 1] > 1) r.PhaseMargin = Kept(open.Phase[k] - 180);
  }
  result = r;
}

namespace {

// Shared part of both simulations: the plant, the sample period and the sampling into tables.
class LoopRun {
public:
  explicit LoopRun(LoopTables &tables) : tables_(tables) {}

  // False (every count 0) for a record the simulation cannot run.
  bool Start() {
    const TASRdata &r = ASR();
    tables_ = LoopTables{};
    // The span from 0 to TStart + NPoints TStep is split into kSimulationSteps steps: NPoints =
    // 100, TStep = 0.5 and TStart = 0 give a period of 0.005.
    const double period = (r.NPoints * r.TStep + r.TStart) / 10000;
    if (r.NPoints < 1 || r.NPoints > kTableHigh || !std::isfinite(r.TStep) || !(r.TStep > 0) ||
        !std::isfinite(period) || !(period > 0))
      return false;
    CheckOrders(r.Plant);
    // The process-wide period must be set before SetCoefficients and Setup read it; it stays in
    // effect after the run.
    if (!SetSamplePeriod(period)) return false;
    plant_.Init();
    plant_.ngain = r.Plant.Gain;
    for (std::int32_t i = 0; i <= r.Plant.NumOrder; ++i)
      plant_.nnum[At(i)] = r.Plant.Num[At(i)];
    for (std::int32_t i = 0; i <= r.Plant.DenOrder; ++i)
      plant_.nden[At(i)] = r.Plant.Den[At(i)];
    // Output history, delay ring and y_ start at Init[0], input history at 0.
    plant_.ny.fill(r.Init[0]);
    plant_.SetCoefficients();
    delay_.Setup(r.Plant.Delay, r.Init[0]);
    // Coarse tables take NPoints samples TStep apart from TStart; the fine ones kTableHigh samples
    // over the same span.
    tables_.Output.Count = tables_.Error.Count = tables_.Control.Count = r.NPoints;
    tables_.FineOutput.Count = tables_.FineError.Count = tables_.FineControl.Count = kTableHigh;
    y_ = r.Init[0];
    nextCoarse_ = nextFine_ = r.TStart;
    fineStep_ = r.NPoints * r.TStep / kTableHigh;
    period_ = period;
    return true;
  }
  double Output() const { return y_; }
  double Period() const { return period_; }
  double NextCoarse() const { return nextCoarse_; }
  // At step k, time k period, at most one coarse and one fine sample are taken, each once its
  // scheduled time is reached and labelled with that scheduled time.
  void Advance(std::int32_t k, double e, double u) {
    y_ = delay_.Push(plant_.Step(u));
    const double t = k * period_;
    if (nextCoarse_ <= t) {
      Put(tables_.Output, tables_.Error, tables_.Control, coarse_++, nextCoarse_, e, u);
      nextCoarse_ += ASR().TStep;
    }
    if (nextFine_ <= t) {
      Put(tables_.FineOutput, tables_.FineError, tables_.FineControl, fine_++, nextFine_, e, u);
      nextFine_ += fineStep_;
    }
  }

private:
  void Put(TablPK &out, TablPK &err, TablPK &ctl, std::int32_t m, double time, double e, double u) {
    // Indices above kTableHigh are dropped.
    if (m > kTableHigh) return;
    const std::size_t i = At(m);
    out.T[i] = err.T[i] = ctl.T[i] = Kept(time);
    out.Y[i] = Kept(y_);
    err.Y[i] = Kept(e);
    ctl.Y[i] = Kept(u);
  }

  LoopTables &tables_;
  blockN plant_;
  blockT delay_;
  double y_ = 0, nextCoarse_ = 0, nextFine_ = 0, fineStep_ = 0, period_ = 0;
  std::int32_t coarse_ = 0, fine_ = 0;
};

constexpr std::int32_t kSimulationSteps = 10000;

} // namespace

void SimulateLinearLoop(LoopTables &tables) {
  LoopRun run(tables);
  if (!run.Start()) return;
  const TASRdata &r = ASR();
  block2 controller;
  // Setup with denominator s and numerator Ki + Kp s + Kd s^2 gives a PID controller; RegKind 1
  // drops the derivative term.
  controller.Setup(1, 0, 1, 0, r.Ki, r.Kp, r.RegKind == 1 ? 0.0 : r.Kd, 0, 0, 0, 0);
  for (std::int32_t k = 0; k <= kSimulationSteps; ++k) {
    // The error uses the output of the previous step.
    const double e = r.Setpoint - run.Output();
    const double u = controller.Step(e);
    run.Advance(k, e, u);
  }
}

void SimulateRelayLoop(LoopTables &tables) {
  LoopRun run(tables);
  if (!run.Start()) return;
  const TASRdata &r = ASR();
  // RegKind 3 starts at UMax, the others at 0.
  double u = r.RegKind == 3 ? r.UMax : 0.0;
  double e1 = 0, e2 = 0;
  for (std::int32_t k = 0; k <= kSimulationSteps; ++k) {
    const double e = r.Setpoint - run.Output();
    // Kinds 3 and 4 are relays with hysteresis: between RelayLow and RelayHigh u keeps its last
    // value, and kind 4 sets it to 0 there when e is inside the dead zone. Kind 5 updates u only
    // at coarse sampling instants, by the test Advance uses, and holds it between; any other kind
    // leaves u at 0.
    if (r.RegKind == 3 || r.RegKind == 4) {
      if (e < r.RelayLow)
        u = r.UMin;
      else if (e > r.RelayHigh)
        u = r.UMax;
      else if (r.RegKind == 4 && e > r.DeadLow && e < r.DeadHigh)
        u = 0;
    } else if (r.RegKind == 5 && run.NextCoarse() <= k * run.Period()) {
      // e1 and e2 are the errors at the two previous sampling instants.
      u = u + r.Q0 * e + r.Q1 * e1 + r.Q2 * e2;
      e2 = e1;
      e1 = e;
    }
    run.Advance(k, e, u);
  }
}

} // namespace zr
