// The processor's run-time cycle.
#include "model/znProc.h"

namespace zr {

void TProc::Calculate() {}

void TProc::PrepareRun() {}

void TProc::UpdateStatistics() {}

} // namespace zr
