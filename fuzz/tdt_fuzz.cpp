// Reads the first 544 bytes as a ".tdt" record and runs every analysis and both simulations on it,
// with counts and switches taken from the bytes after it. A crash, a sanitizer report, a count past
// 200, an accepted record that does not save back byte for byte or a stored non-finite result
// fails the run.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "calc/tau2Design.h"
#include "calc/tau2Record.h"
#include "model/znContext.h"
#include "model/znError.h"

namespace {

using namespace zr;

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckFinite(double x) {
  Check(std::isfinite(x));
}

template <class Table> void CheckCount(const Table &t) {
  Check(t.Count >= 0 && t.Count <= kTableHigh);
}

// Walks the whole vector rather than only the first Count entries, so stored entries past Count
// must be finite too.
void CheckTable(const TablPK &t) {
  CheckCount(t);
  for (std::size_t i = 0; i < t.T.size(); ++i) {
    CheckFinite(t.T[i]);
    CheckFinite(t.Y[i]);
  }
}

void CheckTable(const TablAFH &t) {
  CheckCount(t);
  for (std::size_t i = 0; i < t.W.size(); ++i)
    for (double v : {t.W[i], t.Re[i], t.Im[i], t.Mod[i], t.Phase[i]})
      CheckFinite(v);
}

void CheckTable(const TablD &t) {
  CheckCount(t);
  for (std::size_t i = 0; i < t.W.size(); ++i)
    for (double v : {t.W[i], t.Ki[i], t.Kp[i], t.Kd[i]})
      CheckFinite(v);
}

// Each analysis may refuse its input with the core error; nothing else may escape.
template <class F> void Guarded(F &&f) {
  try {
    f();
  } catch (const Error &) {
  }
}

} // namespace

// Inputs shorter than one record are ignored. Only a record that ASRAcceptable passes goes on to
// the round trip and the analyses.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < kASRBytes) return 0;
  ResetContext();
  ctx().Now = [] { return 46000.5; };
  const std::span<const std::uint8_t, kASRBytes> bytes(data, kASRBytes);
  const TASRdata record = GetASR(bytes);
  if (!ASRAcceptable(record)) return 0;
  // The buffer starts zeroed, so any byte that PutASR does not write shows up as a mismatch unless
  // the input also had zero there.
  std::array<std::uint8_t, kASRBytes> back{};
  PutASR(record, back);
  Check(std::equal(back.begin(), back.end(), bytes.begin()));
  // r reads the record back from ASR(), and the two simulations below are passed no record
  // argument.
  ASR() = record;
  // Bytes past the record, with 0 for any that are missing. count is always 0..200; for example,
  // byte 250 gives 49. Only the low bit of the second byte sets flag.
  auto extra = [&](std::size_t i) { return kASRBytes + i < size ? data[kASRBytes + i] : std::uint8_t{0}; };
  const std::int32_t count = extra(0) % 201;
  const bool flag = (extra(1) & 1) != 0;
  const TASRdata &r = ASR();

  // Declared outside the guard so that AreaMethod below reads its T and Y. If StepResponse throws,
  // step keeps whatever it was constructed with.
  TablPK step;
  Guarded([&] {
    std::string text;
    StepResponse(r.Init, flag, count, step, text, r.Setpoint, r.TStart, r.TStep, r.Plant);
    CheckTable(step);
  });
  // Built from the record's own Ki, Kp and Kd, so the loop tables use the record's controller.
  TransferFunction controller;
  controller.NumOrder = 2;
  controller.Num = PFVector{r.Ki, r.Kp, r.Kd};
  controller.DenOrder = 1;
  controller.Den = PFVector{0, 1};
  controller.Gain = 1;
  TablAFH single, open, chain, closed, error, control;
  // One guard covers all three calls: a refusal by FrequencyTable skips the loop tables and the
  // indices for this input.
  Guarded([&] {
    FrequencyTable(count, flag, single, r.Spare5, r.TStart, r.TStep, r.Plant);
    CheckTable(single);
    LoopFrequencyTables(count, flag, open, chain, closed, error, control, r.Spare5, r.TStart, r.TStep,
                        r.Plant, controller);
    for (const TablAFH *t : {&open, &chain, &closed, &error, &control})
      CheckTable(*t);
    TypeFPK f;
    std::int32_t code = 0;
    FrequencyIndices(f, code, open, closed, error);
    for (double v : {f.Peak2, f.Peak3, f.PeakFrequency2, f.PeakFrequency3, f.RealCrossing, f.PhaseMargin})
      CheckFinite(v);
  });
  Guarded([&] {
    TablD d;
    DPartitionTable(flag, count, d, r.Spare5, r.Spare4, r.TStart, r.TStep, r.Plant);
    CheckTable(d);
  });
  Guarded([&] {
    PFArray candidates{};
    std::int32_t candidateCount = 0;
    std::array<double, 5> areas{};
    std::array<double, 6> f{};
    // Forced odd: count 4 becomes 5, count 7 stays 7, and count 200 becomes 201.
    const std::int32_t samples = count % 2 == 1 ? count : count + 1;
    AreaMethod(candidates, candidateCount, areas, f, r.Setpoint, samples, step.T[1], step.T[2],
               std::span<const double>(step.Y.data(), step.Y.size()));
    Check(candidateCount >= 0 && candidateCount <= 9);
    for (double v : areas)
      CheckFinite(v);
    for (double v : f)
      CheckFinite(v);
    for (const TransferFunction &tf : candidates) {
      for (double v : tf.Den)
        CheckFinite(v);
      for (double v : tf.Num)
        CheckFinite(v);
      CheckFinite(tf.Gain);
    }
  });
  Guarded([&] {
    TypePPK p;
    std::int32_t code = 0;
    TransientIndices(p, code, r.Setpoint, step);
    for (double v :
         {p.SettlingTime, p.StaticError, p.SteadyValue, p.FirstPeak, p.SecondPeak, p.DecayRatio, p.Overshoot})
      CheckFinite(v);
  });
  Guarded([&] {
    TypeKPK k;
    std::int32_t code = 0;
    RootIndices(k, code, r.Plant);
    CheckFinite(k.Stability);
    CheckFinite(k.Oscillation);
  });
  // Both simulations write into the same tables, which are checked after each one. A refusal by
  // the linear loop also skips the relay loop.
  LoopTables loop;
  Guarded([&] {
    SimulateLinearLoop(loop);
    for (const TablPK *t :
         {&loop.Output, &loop.Error, &loop.Control, &loop.FineOutput, &loop.FineError, &loop.FineControl})
      CheckTable(*t);
    SimulateRelayLoop(loop);
    for (const TablPK *t :
         {&loop.Output, &loop.Error, &loop.Control, &loop.FineOutput, &loop.FineError, &loop.FineControl})
      CheckTable(*t);
  });
  return 0;
}
