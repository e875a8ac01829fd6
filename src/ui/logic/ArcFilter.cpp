/*
 * Drives the archive filter dialog through injected ports. Show resets the pickers and SetPeriod
 * switches the layout. The pickers put file paths into the shared archive state. Save exports with
 * or without the chosen period and reports either the result or the error.
 */
#include "ui/logic/ArcFilter.h"

#include <cmath>
#include <exception>

#include "files/ArchiveExport.h"
#include "model/znContext.h"

namespace zr::ui {

namespace {

// A picker's time holds whole seconds.
double WholeSeconds(double time) {
  // Drops the date part and cuts the time to whole seconds: 2.50001 gives 0.50001 days, or
  // 43200.864 seconds, so 43200 seconds, which is 0.5. The 1e-6 keeps a time that rounding leaves
  // a hair under a whole second from falling a second short.
  const double fraction = time - std::floor(time);
  return std::floor(fraction * 86400.0 + 1e-6) / 86400.0;
}

} // namespace

ArcFilterLogic::ArcFilterLogic(ArcFilterPorts ports) : ports_(std::move(ports)) {}

void ArcFilterLogic::Show() {
  const double now = ports_.Now ? ports_.Now() : (ctx().Now ? ctx().Now() : SystemNow());
  FromDate = ToDate = std::floor(now);
  FromTime = ToTime = 0.5;
}

void ArcFilterLogic::SetPeriod(bool on) {
  PeriodOn = on;
  Height = on ? kPeriodHeight : kCompactHeight;
  ButtonsTop = on ? kPeriodButtonsTop : kCompactButtonsTop;
}

void ArcFilterLogic::PickMask() {
  const auto path = ports_.OpenFile(kArcOpenFilter);
  if (!path) return;
  Archive().MaskFileName = *path;
  MaskText = *path;
}

void ArcFilterLogic::PickArchive() {
  const auto path = ports_.OpenFile(kArcOpenFilter);
  if (path) SelectExportSource(*path);
}

std::string ArcFilterLogic::ExportNameFor(const std::string &chosen) {
  return chosen.ends_with("csv") ? chosen : chosen + ".csv";
}

bool ArcFilterLogic::Save() {
  const auto chosen = ports_.SaveFile(kArcSaveFilter);
  if (!chosen) return false;
  try {
    Archive().ExportFileName = ExportNameFor(*chosen);
    LoadArchiveMask();
    const TArchiveProgress progress = ports_.Progress ? ports_.Progress() : TArchiveProgress{};
    const std::string message = PeriodOn ? ExportArchive(true, std::floor(FromDate), WholeSeconds(FromTime),
                                                         std::floor(ToDate), WholeSeconds(ToTime), progress)
                                         : ExportArchive(false, 0, 0, 0, 0, progress);
    ports_.Info(message);
    return true;
  } catch (const std::exception &e) {
    ports_.Error(e.what());
    return false;
  }
}

} // namespace zr::ui
