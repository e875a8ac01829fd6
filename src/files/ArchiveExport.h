#pragma once
// Export of chosen archive columns into a CSV file, optionally only the rows inside a date range
// and a daily time window, and the value a column held at a given moment.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/UnitArchive.h"

namespace zr {

// Reads the mask file: one entry per line, trimmed of codes 0 to 32 and lower-cased.
void LoadArchiveMask();
// The numbers (1-based) of the header's columns the mask entries select, in increasing order.
std::vector<std::int32_t> SelectArchiveColumns(std::string_view header, const std::vector<std::string> &mask);
// The file the export reads: the one picked by "Выбрать архив", else the run-time archive.
std::string ExportSourceFileName();
// "Выбрать архив": the export reads this file; the run-time archive stays where it is.
void SelectExportSource(const std::string &path);
// Writes the export file from the export source and answers the confirmation text. With usePeriod
// the bounds are stored and only rows on the days from..to and at the times of day from..to pass.
std::string ExportArchive(bool usePeriod, double fromDate, double fromTime, double toDate, double toTime,
                          const TArchiveProgress &progress = {});
// The text under the column at the moment, or at the last row before it; "NaN" when there is none.
std::string ArchiveValueAt(const std::string &dateText, const std::string &timeText,
                           const std::string &columnName);

} // namespace zr
