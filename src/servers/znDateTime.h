#pragma once
// A small date-time engine over TDateTime numbers (days since 30.12.1899, the time as the fraction).
// It writes and reads the format tokens of the server dialog without the C library's locale.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zr {

// Number and date formats of a data server.
struct TServerFormats {
  char ThousandSeparator = ' ';
  char DecimalSeparator = ',';
  char DateSeparator = '.';
  char TimeSeparator = ':';
  std::string ShortDateFormat = "dd.MM.yyyy";
  std::string LongDateFormat = "dd.MM.yyyy";
  std::string ShortTimeFormat = "HH:mm:ss";
  std::string LongTimeFormat = "HH:mm:ss";
  bool operator==(const TServerFormats &) const = default;
};

// The fixed format every server value is converted against.
const TServerFormats &StandardServerFormats();

struct TDateTimeParts {
  int Year = 0, Month = 0, Day = 0;
  int Hour = 0, Minute = 0, Second = 0, MilliSecond = 0;
};

// Empty for a date or time outside the calendar (years 1..9999).
std::optional<double> EncodeDateTime(const TDateTimeParts &parts);
TDateTimeParts DecodeDateTime(double dateTime);

// Writes a date-time by format tokens: d dd m mm (month, or minutes after an hour) yy yyyy h hh n nn s ss
// z zzz t tt c, "/" and ":" for the separators, quoted literals, am/pm and a/p. Names of days and months
// are empty, as the server formats carry none. "c" is DateTimeToText, expanded once.
std::string FormatDateTime(std::string_view format, double dateTime, const TServerFormats &formats);
// The short date, a blank and the long time, with any "c" in them taken as empty; the time is left out
// at exactly midnight.
std::string DateTimeToText(double dateTime, const TServerFormats &formats);
// Reads a date, a time, or a date, blanks and a time. The order of day, month and year follows the short
// date format; two-digit years fall within 50 years around the current year.
std::optional<double> TextToDateTime(std::string_view text, const TServerFormats &formats);

} // namespace zr
