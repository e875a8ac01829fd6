#pragma once
// Analyses of one single-loop control system: step and frequency responses, D-partition tuning,
// identification by the method of areas, quality indices and two closed-loop simulations.
// Table entries run 1..Count (entry 0 stays as value-initialised); counts outside 0..200 and
// polynomial orders outside 0..10 raise zr::Error. A result that would not be finite is stored as
// the undefined value kUndefinedPart.
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "calc/tau2Complex.h"
#include "calc/tau2Record.h"

namespace zr {

inline constexpr std::int32_t kTableHigh = 200;
using TableColumn = std::array<double, kTableHigh + 1>;

struct TablPK {
  std::int32_t Count = 0;
  TableColumn T{}, Y{};
};

struct TablAFH {
  std::int32_t Count = 0;
  TableColumn W{}, Re{}, Im{}, Mod{}, Phase{};
};

struct TablD {
  std::int32_t Count = 0;
  TableColumn W{}, Ki{}, Kp{}, Kd{};
};

struct TypePPK {
  double SettlingTime = 0, StaticError = 0, SteadyValue = 0, FirstPeak = 0, SecondPeak = 0, DecayRatio = 0,
         Overshoot = 0;
};

struct TypeKPK {
  double Oscillation = 0, Stability = 0;
  bool Stable = false;
};

struct TypeFPK {
  double Peak2 = 0, Peak3 = 0, PeakFrequency2 = 0, PeakFrequency3 = 0, RealCrossing = 0, PhaseMargin = 0;
};

using PFArray = std::array<TransferFunction, 10>;

// The poles of a transfer function with their residues. A real pole of multiplicity k has k entries
// whose repeat flags are 1..k: the residue of entry j is the coefficient of 1/(s - p)^j. A complex
// pole has its complex flag set and its partner's index in its pair mark.
struct PoleSet {
  PFComplexVector Roots{}, Residues{};
  std::int32_t Count = 0;
  PFByteVector Complex{}, Repeat{}, Pair{};
};

void PolesAndResidues(const TransferFunction &tf, PoleSet &poles);
// The image of the step response of amplitude x (denominator s den(s)); a denominator of order
// above 9 raises.
void StepImage(const PFVector &init, bool withInit, TransferFunction &result, double x,
               const TransferFunction &tf);
void TransientTable(const PoleSet &poles, std::int32_t count, TablPK &table, double t0, double dt,
                    double tau);
std::string TransientText(const PoleSet &poles, double tau);
void StepResponse(const PFVector &init, bool withInit, std::int32_t count, TablPK &table, std::string &text,
                  double x, double t0, double dt, const TransferFunction &tf);

// W(s) = Gain num(s) e^(-Delay s) / den(s).
complex TransferValue(const TransferFunction &tf, const complex &s);
void FrequencyTable(std::int32_t count, bool fixedReal, TablAFH &table, double m, double w0, double dw,
                    const TransferFunction &tf);
// Open loop W = W1 W2, characteristic expression, W / (1 + W), 1 / (1 + W), W2 / (1 + W).
void LoopFrequencyTables(std::int32_t count, bool fixedReal, TablAFH &open, TablAFH &characteristic,
                         TablAFH &closed, TablAFH &error, TablAFH &control, double m, double w0, double dw,
                         const TransferFunction &object, const TransferFunction &controller);
void DPartitionTable(bool fixedReal, std::int32_t count, TablD &table, double m, double alpha, double w0,
                     double dw, const TransferFunction &tf);

// samples[0..sampleCount-1]; an odd sampleCount - 1 or a count past the samples raises.
void AreaMethod(PFArray &candidates, std::int32_t &candidateCount, std::array<double, 5> &areas,
                std::array<double, 6> &coefficients, double x, std::int32_t sampleCount, double t1, double t2,
                std::span<const double> samples);

void TransientIndices(TypePPK &result, std::int32_t &code, double x, const TablPK &table);
void RootIndices(TypeKPK &result, std::int32_t &code, const TransferFunction &tf);
void FrequencyIndices(TypeFPK &result, std::int32_t &code, const TablAFH &open, const TablAFH &second,
                      const TablAFH &third);

struct LoopTables {
  TablPK Output, Error, Control, FineOutput, FineError, FineControl;
};

// Both run on the process-wide record and set the process-wide sample period. NPoints outside
// 1..200 or a TStep or sample period that is not finite and positive gives all counts 0.
void SimulateLinearLoop(LoopTables &tables);
void SimulateRelayLoop(LoopTables &tables);

} // namespace zr
