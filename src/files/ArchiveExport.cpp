/*
 * Exports chosen columns of an archive CSV into another file, and looks up one column's value at a
 * given moment. LoadArchiveMask fills the shared archive state with name entries, and
 * SelectArchiveColumns turns them into column numbers of the source header. ExportArchive then
 * streams the source through ReadArchiveLines, filters rows by the stamp in their first field and
 * writes the selected fields through a writer committed only after the last line. The source is
 * the file picked for export, else the run-time archive. An empty mask selects no column, so each
 * exported line is then empty.
 */
#include "files/ArchiveExport.h"

#include "files/ArchiveStamp.h"
#include "files/SameFile.h"
#include "files/znAtomicWrite.h"
#include "model/znContext.h"
#include "model/znError.h"
#include "model/znVocabulary.h"
#include "servers/znDateTime.h"

namespace zr {

namespace {

// Strips bytes with codes up to 32 (space and control codes) from both ends; a line made only of
// such bytes becomes empty.
std::string_view TrimControls(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32)
    text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32)
    text.remove_suffix(1);
  return text;
}

// The header is recognised by its first field, lower-cased, being "systemtime", so callers can
// keep it away from stamp parsing.
bool IsHeaderLine(std::string_view line) {
  const std::size_t end = line.find(';');
  return LowerFull(line.substr(0, end)) == "systemtime";
}

// Splits a date-time into a day number, taken from the date at midnight, and milliseconds since
// midnight; a date that does not encode gives day 0. E.g. 14:30:05.250 gives Ms =
// ((14*60+30)*60+5)*1000+250 = 52205250.
TArchiveStamp StampOf(double dateTime) {
  const TDateTimeParts p = DecodeDateTime(dateTime);
  const double day = EncodeDateTime({p.Year, p.Month, p.Day, 0, 0, 0, 0}).value_or(0.0);
  return {static_cast<std::int64_t>(day), ((p.Hour * 60 + p.Minute) * 60 + p.Second) * 1000 + p.MilliSecond};
}

// Keeps what follows the last backslash, so the message names the file alone; a name with no
// backslash is kept whole.
std::string AfterLastBackslash(const std::string &name) {
  const std::size_t k = name.rfind('\\');
  return k == std::string::npos ? name : name.substr(k + 1);
}

} // namespace

void LoadArchiveMask() {
  TArchiveState &s = Archive();
  if (s.MaskFileName.empty()) throw Error("Ошибка: файл маски не выбран");
  std::vector<std::string> mask;
  ReadArchiveLines(s.MaskFileName, [&mask](std::string_view line) {
    mask.push_back(LowerFull(TrimControls(line)));
    return true;
  });
  // The mask is replaced only after the whole file was read, so a read error keeps the previous
  // mask.
  s.ArchiveMask = std::move(mask);
}

std::vector<std::int32_t> SelectArchiveColumns(std::string_view header,
                                               const std::vector<std::string> &mask) {
  std::vector<std::int32_t> selected;
  std::vector<std::string> entries;
  entries.reserve(mask.size());
  for (const std::string &m : mask)
    entries.push_back(m + ";");
  std::string field;
  std::size_t start = 0;
  // c counts the ";" seen so far, so it is the 1-based number of the field just closed; text after
  // the last ";" forms no column.
  std::int32_t c = 0;
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (header[i] != ';') continue;
    ++c;
    // A field with its ";", without digits: an entry selects the names that end with it.
    field.clear();
    for (char ch : header.substr(start, i + 1 - start))
      if (ch < '0' || ch > '9') field += ch;
    field = LowerFull(field);
    start = i + 1;
    // Digits are dropped before matching, so an entry "temp" selects both "Temp1;" and "Temp12;";
    // a column is added once even when several entries match it.
    for (const std::string &e : entries)
      if (field.find(e) != std::string::npos) {
        selected.push_back(c);
        break;
      }
  }
  return selected;
}

std::string ExportSourceFileName() {
  const TArchiveState &s = Archive();
  return s.SourceFileName.empty() ? s.ArchiveFileName : s.SourceFileName;
}

void SelectExportSource(const std::string &path) {
  Archive().SourceFileName = path;
}

std::string ExportArchive(bool usePeriod, double fromDate, double fromTime, double toDate, double toTime,
                          const TArchiveProgress &progress) {
  TArchiveState &s = Archive();
  // Without usePeriod the stored bounds keep their old values and no row is filtered.
  if (usePeriod) {
    s.ExportFromDate = fromDate;
    s.ExportFromTime = fromTime;
    s.ExportToDate = toDate;
    s.ExportToTime = toTime;
  }
  const std::string source = ExportSourceFileName();
  if (source.empty()) throw Error("Ошибка: файл архива не выбран");
  if (s.ExportFileName.empty()) throw Error("Ошибка: файл экспорта не выбран");
  // Exporting into the source or into the run-time archive would overwrite a file that is being
  // read, so both are refused.
  if (SameFile(s.ExportFileName, source) || SameFile(s.ExportFileName, s.ArchiveFileName))
    throw Error("Ошибка: файл " + s.ExportFileName + " - это сам архив, экспорт в него невозможен");

  const std::string header = ReadFirstLine(source);
  s.SelectedColumns = SelectArchiveColumns(header, s.ArchiveMask);
  // Days and times of day are compared separately: a row passes when its day lies in
  // fromDay..toDay and its time in fromMs..toMs, so 08:00..17:00 keeps only the daytime rows of
  // each day.
  const std::int64_t fromDay = StampOf(s.ExportFromDate).Day, toDay = StampOf(s.ExportToDate).Day;
  const std::int32_t fromMs = StampOf(s.ExportFromTime).Ms, toMs = StampOf(s.ExportToTime).Ms;

  AtomicFileWriter out(s.ExportFileName);
  std::vector<std::string_view> fields;
  std::string line;
  ReadArchiveLines(
      source,
      [&](std::string_view text) {
        if (!IsHeaderLine(text)) {
          // A row whose first field does not parse raises an error and ends the export before
          // Commit.
          const TArchiveStamp at = ParseArchiveStamp(text.substr(0, text.find(';')));
          if (usePeriod && (at.Day < fromDay || at.Day > toDay || at.Ms < fromMs || at.Ms > toMs))
            return true;
        }
        SplitArchiveFields(text, fields);
        line.clear();
        // A short row gives empty fields, so the columns stay aligned.
        for (std::int32_t c : s.SelectedColumns) {
          if (static_cast<std::size_t>(c) <= fields.size()) line += fields[static_cast<std::size_t>(c - 1)];
          line += ';';
        }
        line += '\n';
        out.Write(line);
        return true;
      },
      progress);
  out.Commit();
  return "Файл \"" + AfterLastBackslash(s.ExportFileName) + "\" успешно сохранен";
}

// Finds the column by exact, case-insensitive header name, then scans the rows in file order and
// keeps the value of the last row stamped at or before the moment.
std::string ArchiveValueAt(const std::string &dateText, const std::string &timeText,
                           const std::string &columnName) {
  // Date and time are parsed separately with the context's formats; the clock's year places
  // two-digit years.
  const int year = ClockYear();
  const auto date = ParsePattern(dateText, ctx().ShortDateFormat, year);
  const auto time = ParsePattern(timeText, ctx().LongTimeFormat, year);
  if (!date) throw Error("Ошибка преобразования даты \"" + dateText + "\"");
  if (!time) throw Error("Ошибка преобразования времени \"" + timeText + "\"");
  const TArchiveStamp target{date->Day, time->Ms};

  const std::string source = ExportSourceFileName();
  std::vector<std::string_view> fields;
  const std::string header = ReadFirstLine(source);
  SplitArchiveFields(header, fields);
  const std::string wanted = LowerFull(columnName);
  std::size_t column = fields.size();
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (LowerFull(fields[i]) == wanted) {
      column = i;
      break;
    }
  // An unknown column answers "NaN" without reading any row.
  if (column == fields.size()) return "NaN";

  std::string found = "NaN";
  ReadArchiveLines(source, [&](std::string_view text) {
    if (IsHeaderLine(text)) return true;
    const TArchiveStamp at = ParseArchiveStamp(text.substr(0, text.find(';')));
    // The scan stops at the first later stamp, so it relies on rows being in time order.
    if (at > target) return false;
    SplitArchiveFields(text, fields);
    // A row too short for the column gives an empty text, not "NaN".
    found = column < fields.size() ? std::string(fields[column]) : std::string();
    // An exact match stops the scan; otherwise a later row up to the moment may still replace
    // found.
    return at != target;
  });
  return found;
}

} // namespace zr
