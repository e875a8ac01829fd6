#pragma once
// The two dynamics tabs of the tune page: the MV grid (move limits and the lag's time constant,
// edited in place, stored by "Прмименить") and the CV grid (KI, KK, settling time, penalty and the
// driving loop), whose rows open the dialog "Настройки динамики". Qt-free.
#include <cstdint>
#include <string>

#include "model/sortgrid.h"
#include "ui/logic/TuneRef.h"

namespace zr {
class TProc;
class TTune;
} // namespace zr

namespace zr::ui {

class U1intf;

// The dialog "Настройки динамики" and what it was opened for.
struct FormKState {
  TuneRef Tune;
  int Row = 0;
  std::int32_t Output = 0;
  std::int32_t VarOrder = -1;
  std::string Caption, KI, KK, Penalty;
  bool IRegulator = false;
};

// The denominator of an MV's first-order lag of time constant T typed as `typed`: "1" for a
// negligible T; the typed text and " 1" when the list reader reads it as T alone; else T's
// shortest text with the system's decimal mark and " 1".
std::string LagDenominator(const std::string &typed, double t);

class TuneDynamics {
public:
  explicit TuneDynamics(U1intf &state);

  // Data rows carry their position in column 0's tag (input or output number) and the variable's
  // Order in column 1's tag.
  StringTable MVGrid, CVGrid;

  void Fill(TTune &tune);
  // "Прмименить" of the MV grid on the current tune.
  void ApplyMV();
  // Opens the dialog for CV grid row b; false when the row is no CV row.
  bool OpenK(int row, FormKState &state);
  // "Применить" of the dialog.
  void ApplyK(const FormKState &state);
  // Gives x to every CV that shares a linked input with the output (one hop, not a closure).
  void SpreadSpeedFactor(TTune &tune, std::int32_t output, double x);

private:
  void FillCVRow(TTune &tune, int row, std::int32_t output, bool withLoop);
  // The output of a CV grid row whose variable still holds its place; 0 when none.
  std::int32_t CVRowOutput(TTune &tune, int row) const;

  U1intf &S;
  // The tune the grids show.
  const TTune *GridTune_ = nullptr;
};

} // namespace zr::ui
