#pragma once
// A tune (and a variable of its processor) remembered by identity rather than by the selection, so
// that a dialog left open while the selection moves still stores into what it was opened for.
#include <cstdint>

namespace zr {
class TApp;
class TProc;
class TTune;
class TVar;
} // namespace zr

namespace zr::ui {

class U1intf;

struct TuneRef {
  const TApp *App = nullptr;
  const TProc *Proc = nullptr;
  const TTune *Tune = nullptr;
  std::int32_t TuneOrder = -1;

  // The tune the selection points at (CurProcessor, CurObj); empty when there is none.
  static TuneRef Current(const U1intf &s);
  // The tune when it still exists where it was; nullptr once it or its processor is gone.
  TTune *Resolve() const;
  TProc *Processor() const;
};

// The variable at a list index of the processor; nullptr outside the list.
TVar *VarAtOrNull(TProc &proc, std::int32_t index);
// The variable holding the Order in the processor; nullptr when none.
TVar *VarOfOrder(TProc &proc, std::int32_t order);

} // namespace zr::ui
