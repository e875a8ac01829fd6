/*
 * Converts TDateTime numbers (whole days from 30.12.1899, with the time of day as the fraction) to
 * and from calendar parts, and to and from text. Writing runs DecodeDateTime and then Format,
 * which walks the format token by token and may recurse once into the short or long formats of
 * TServerFormats. Reading runs TextToDateTime, which splits at the first blank, hands the pieces
 * to ParseDate and ParseTime, and passes the parts to EncodeDateTime. EncodeDateTime is where the
 * calendar range is checked. Two-digit years are placed around the year taken from the context's
 * Now hook, or from the system clock when no hook is set.
 */
#include "servers/znDateTime.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "model/znContext.h"
#include "model/znConvert.h"

namespace zr {

namespace {

constexpr std::int64_t kMsPerDay = 86400000;

// Days from 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // The year is counted from March so that a leap day falls last: January and February move into
  // the previous year, so February 29 of 2000 is handled in year 1999.
  y -= m <= 2;
  // Floor division into 400-year eras also for negative years: y = -1 gives (-1 - 399) / 400 = -1,
  // not 0.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // Day of the March-based year, 0..365: March 1 gives (153 * 0 + 2) / 5 + 0 = 0, and January 1
  // gives (153 * 10 + 2) / 5 = 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era holds 146097 days (400 * 365 plus 97 leap days); the last constant moves the count so
  // that 1970-01-01 is day 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverse of DaysFromCivil: splits a day number into era, year of era and March-based day of year,
// then turns these back into the January-based year, month and day.
void CivilFromDays(std::int64_t z, int &year, int &month, int &day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Takes the era's leap days out so that dividing by 365 yields the year of era, 0..399.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // mp 0..9 are March to December; 10 and 11 are January and February.
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February belong to the next civil year, which undoes the shift made in
  // DaysFromCivil.
  year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

// Day number of 30.12.1899 counted from 1970-01-01, that is -25569; subtracting it makes
// 1970-01-01 come out as TDateTime 25569.
const std::int64_t kEpochShift = DaysFromCivil(1899, 12, 30);

bool IsLeap(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // m must lie in 1..12; EncodeDateTime checks the month before it calls here.
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Writes the sign, then zeros up to width digits, then the digits; width counts digits only and
// never truncates: (7, 2) gives "07", (-5, 3) gives "-005" and (123, 2) gives "123".
void AppendPadded(std::string &out, long value, int width) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, value < 0 ? -value : value);
  const int len = static_cast<int>(res.ptr - buf);
  if (value < 0) out += '-';
  for (int k = len; k < width; ++k)
    out += '0';
  out.append(buf, res.ptr);
}

bool IsLetter(char c, char lower) {
  // Matches the given lowercase letter in either case; the result only means something when lower
  // lies in a..z.
  return c == lower || c == lower - 'a' + 'A';
}

bool StartsWithNoCase(std::string_view text, std::size_t pos, std::string_view word) {
  // word must be lowercase, because only the text is folded; a word that would run past the end
  // gives false.
  if (pos + word.size() > text.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k) {
    char c = text[pos + k];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[k]) return false;
  }
  return true;
}

// The whole format is scanned, so one am/pm or a/p anywhere switches every hour token to the
// 12-hour clock.
bool UsesAmPm(std::string_view format) {
  for (std::size_t k = 0; k < format.size(); ++k)
    if (StartsWithNoCase(format, k, "am/pm") || StartsWithNoCase(format, k, "a/p")) return true;
  return false;
}

void AppendDateTime(std::string &out, const TDateTimeParts &p, double dateTime, const TServerFormats &f);

// Tokens naming other formats expand at depth 0 only; "c" expands only where `withC` holds, so a
// format holding "c" cannot expand into itself.
void Format(std::string &out, std::string_view format, const TDateTimeParts &p, double dateTime,
            const TServerFormats &f, int depth, bool withC) {
  const bool twelve = UsesAmPm(format);
  bool afterHour = false;
  std::size_t k = 0;
  while (k < format.size()) {
    const char c = format[k];
    // A single or double quote copies everything up to the same quote character literally; an
    // unterminated quote copies the rest of the format.
    if (c == '\'' || c == '"') {
      const std::size_t end = format.find(c, k + 1);
      const std::size_t stop = end == std::string_view::npos ? format.size() : end;
      out.append(format.substr(k + 1, stop - k - 1));
      k = stop == format.size() ? stop : stop + 1;
      continue;
    }
    // Checked before the run grouping so that "am/pm" is not read as the letters a and m; hours
    // before 12 give am and hours from 12 give pm.
    if (StartsWithNoCase(format, k, "am/pm")) {
      out += p.Hour < 12 ? "am" : "pm";
      k += 5;
      continue;
    }
    if (StartsWithNoCase(format, k, "a/p")) {
      out += p.Hour < 12 ? 'a' : 'p';
      k += 3;
      continue;
    }
    // Consecutive copies of one letter, in any case, form one token: "dD" is a run of 2 and "yyyy"
    // a run of 4.
    std::size_t run = 1;
    const char low = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    // Only letters group; a non-letter always forms a run of 1, so "//" is two separator tokens.
    while (k + run < format.size() && IsLetter(format[k + run], low) && low >= 'a' && low <= 'z')
      ++run;
    bool hour = false;
    switch (low) {
    case 'd':
      // One or two d write the day, five write the short date, six or more the long date; three
      // and four write nothing, as day names are empty.
      if (run <= 2)
        AppendPadded(out, p.Day, static_cast<int>(run));
      else if (run == 5 && depth == 0)
        Format(out, f.ShortDateFormat, p, dateTime, f, 1, false);
      else if (run >= 6 && depth == 0)
        Format(out, f.LongDateFormat, p, dateTime, f, 1, false);
      break;
    case 'm':
      // An m right after an hour token means minutes, so "hh:mm" writes minutes and "dd.mm" writes
      // the month; three or more m write nothing.
      if (afterHour && run <= 2)
        AppendPadded(out, p.Minute, static_cast<int>(run));
      else if (run <= 2)
        AppendPadded(out, p.Month, static_cast<int>(run));
      break;
    case 'y':
      // One or two y give the last two digits (year 1987 gives "87"); three or more give the full
      // year padded to four digits.
      if (run <= 2)
        AppendPadded(out, p.Year % 100, 2);
      else
        AppendPadded(out, p.Year, 4);
      break;
    case 'h': {
      int h = p.Hour;
      // Hour 0 becomes 12 and hour 13 becomes 1; hh pads to two digits.
      if (twelve) {
        h %= 12;
        if (h == 0) h = 12;
      }
      AppendPadded(out, h, run >= 2 ? 2 : 1);
      hour = true;
      break;
    }
    case 'n':
      AppendPadded(out, p.Minute, run >= 2 ? 2 : 1);
      break;
    case 's':
      AppendPadded(out, p.Second, run >= 2 ? 2 : 1);
      break;
    case 'z':
      // One or two z write the milliseconds unpadded; three or more pad them to three digits.
      AppendPadded(out, p.MilliSecond, run >= 3 ? 3 : 1);
      break;
    case 't':
      // t expands the short time and tt or more the long time, and only at the top level.
      if (depth == 0) Format(out, run >= 2 ? f.LongTimeFormat : f.ShortTimeFormat, p, dateTime, f, 1, false);
      break;
    case 'c':
      // Only FormatDateTime passes withC, so a c inside an expanded format writes nothing.
      if (withC) AppendDateTime(out, p, dateTime, f);
      break;
    case '/':
      // Each separator character of the format becomes the server's separator, once per character.
      out.append(run, f.DateSeparator);
      break;
    case ':':
      out.append(run, f.TimeSeparator);
      break;
    default:
      // Any other letter run or character, such as "T" or a blank, is copied as it stands.
      out.append(format.substr(k, run));
      break;
    }
    // Minutes follow an hour token, with at most separators and blanks between them.
    if (hour)
      afterHour = true;
    else if (low >= 'a' && low <= 'z')
      afterHour = false;
    k += run;
  }
}

// The short date, a blank and the long time, with "c" in them taken as empty.
void AppendDateTime(std::string &out, const TDateTimeParts &p, double dateTime, const TServerFormats &f) {
  // Both formats run at depth 0, so their t and ddddd tokens still expand once; withC is false.
  Format(out, f.ShortDateFormat, p, dateTime, f, 0, false);
  // At exactly 00:00:00.000 only the date is written.
  if (p.Hour != 0 || p.Minute != 0 || p.Second != 0 || p.MilliSecond != 0) {
    out += ' ';
    Format(out, f.LongTimeFormat, p, dateTime, f, 0, false);
  }
}

// Reads a run of decimal digits; false for an empty or too long run.
bool ReadNumber(std::string_view text, int &value) {
  // At most nine digits keep the value inside int, so the from_chars result needs no check.
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return true;
}

// Empty text gives one empty part, and two adjacent separators give an empty part between them;
// ReadNumber rejects both.
std::vector<std::string_view> Split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t pos = text.find(sep, start);
    if (pos == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, pos - start));
    start = pos + 1;
  }
}

int CurrentYear() {
  // A hook set in the context takes precedence over the system clock.
  const auto &now = ctx().Now;
  return DecodeDateTime(now ? now() : SystemNow()).Year;
}

bool ParseDate(std::string_view text, const TServerFormats &f, TDateTimeParts &p) {
  // A date has two or three fields; one field, or four and more, is rejected.
  const auto fields = Split(text, f.DateSeparator);
  if (fields.size() < 2 || fields.size() > 3) return false;
  // Order of day, month and year as the short date format names them first.
  std::string order;
  for (char c : f.ShortDateFormat) {
    const char low = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    // "dd.MM.yyyy" gives the order "dmy" and "yyyy-MM-dd" would give "ymd"; letters the format
    // lacks are appended in d, m, y order.
    if ((low == 'd' || low == 'm' || low == 'y') && order.find(low) == std::string::npos) order += low;
  }
  for (char c : std::string("dmy"))
    if (order.find(c) == std::string::npos) order += c;
  // Two fields carry only day and month, and the year stays the current one.
  if (fields.size() == 2) order.erase(order.find('y'), 1);
  int year = CurrentYear(), month = 0, day = 0;
  bool shortYear = false;
  for (std::size_t k = 0; k < fields.size(); ++k) {
    int v = 0;
    if (!ReadNumber(fields[k], v)) return false;
    switch (order[k]) {
    case 'd':
      day = v;
      break;
    case 'm':
      month = v;
      break;
    default:
      year = v;
      // A year written with one or two digits goes through the window below; three or four digits
      // are taken as written.
      shortYear = fields[k].size() <= 2;
      break;
    }
  }
  if (shortYear) {
    // Moves the year into the hundred years that start 50 years back: with a current year of 2024,
    // low is 1974, so 80 becomes 1980, and 30 becomes 1930, which is below 1974 and so becomes
    // 2030.
    const int low = CurrentYear() - 50;
    year += low / 100 * 100;
    if (year < low) year += 100;
  }
  // No range check is done here; EncodeDateTime rejects month 13, or day 31 in a 30-day month.
  p.Year = year;
  p.Month = month;
  p.Day = day;
  return true;
}

bool ParseTime(std::string_view text, const TServerFormats &f, TDateTimeParts &p) {
  text = TrimBlanks(text);
  int shift = -1; // -1 no am/pm, 0 am, 12 pm
  // The suffix may follow the digits directly or after blanks: "7:30pm" and "7:30 pm" both reduce
  // to "7:30" with shift 12.
  if (text.size() >= 2) {
    const std::string_view tail = text.substr(text.size() - 2);
    if (StartsWithNoCase(tail, 0, "am"))
      shift = 0;
    else if (StartsWithNoCase(tail, 0, "pm"))
      shift = 12;
    if (shift >= 0) text = TrimBlanks(text.substr(0, text.size() - 2));
  }
  const auto fields = Split(text, f.TimeSeparator);
  // One to three fields, read as hour, minute and second; missing fields stay 0.
  if (fields.size() > 3) return false;
  int values[3] = {0, 0, 0};
  int ms = 0;
  for (std::size_t k = 0; k < fields.size(); ++k) {
    std::string_view field = fields[k];
    // A fraction is allowed only on the seconds, and only when there are exactly three fields.
    if (k == fields.size() - 1 && k == 2) {
      const std::size_t dot = field.find_first_of(std::string{'.', f.DecimalSeparator});
      if (dot != std::string_view::npos) {
        std::string_view frac = field.substr(dot + 1);
        field = field.substr(0, dot);
        if (frac.size() > 3 || !ReadNumber(frac, ms)) return false;
        // Scales to milliseconds: ".5" reads 5 and becomes 500, and ".05" becomes 50.
        for (std::size_t d = frac.size(); d < 3; ++d)
          ms *= 10;
      }
    }
    if (!ReadNumber(field, values[k])) return false;
  }
  if (shift >= 0) {
    if (values[0] < 1 || values[0] > 12) return false;
    // With a suffix the hour must be 1..12: 12 am gives 0, 12 pm gives 12 and 1 pm gives 13.
    values[0] = values[0] % 12 + shift;
  }
  p.Hour = values[0];
  p.Minute = values[1];
  p.Second = values[2];
  p.MilliSecond = ms;
  // The parts are stored even when this range check fails.
  return p.Hour < 24 && p.Minute < 60 && p.Second < 60;
}

} // namespace

// One instance holding the TServerFormats defaults, built on first use.
const TServerFormats &StandardServerFormats() {
  static const TServerFormats standard;
  return standard;
}

std::optional<double> EncodeDateTime(const TDateTimeParts &p) {
  // Every caller is checked here, whether the parts were parsed or built directly.
  if (p.Year < 1 || p.Year > 9999 || p.Month < 1 || p.Month > 12 || p.Day < 1 ||
      p.Day > DaysInMonth(p.Year, p.Month))
    return std::nullopt;
  if (p.Hour < 0 || p.Hour > 23 || p.Minute < 0 || p.Minute > 59 || p.Second < 0 || p.Second > 59 ||
      p.MilliSecond < 0 || p.MilliSecond > 999)
    return std::nullopt;
  const auto days = static_cast<double>(
      DaysFromCivil(p.Year, static_cast<unsigned>(p.Month), static_cast<unsigned>(p.Day)) - kEpochShift);
  // The time in milliseconds, at most 86399999, fits int before the division; 12:00 gives 0.5, and
  // day -1 at 06:00 gives -1.25 because the fraction is subtracted.
  const double time = static_cast<double>(((p.Hour * 60 + p.Minute) * 60 + p.Second) * 1000 + p.MilliSecond) /
                      static_cast<double>(kMsPerDay);
  // Before 30.12.1899 the fraction still counts forward from midnight.
  return days < 0 ? days - time : days + time;
}

TDateTimeParts DecodeDateTime(double dateTime) {
  TDateTimeParts p;
  // NaN, infinity, or a value beyond 3e6 days either way decodes to all-zero parts, which
  // EncodeDateTime rejects.
  if (!std::isfinite(dateTime) || std::fabs(dateTime) > 3.0e6) return p;
  const double whole = std::trunc(dateTime);
  // The fraction is taken without its sign, matching EncodeDateTime: -1.25 decodes to 29.12.1899
  // 06:00.
  auto ms = static_cast<std::int64_t>(std::llround(std::fabs(dateTime - whole) * kMsPerDay));
  // Rounding can reach a whole day, so the time is held at 23:59:59.999 and does not spill into
  // the next date.
  if (ms >= kMsPerDay) ms = kMsPerDay - 1;
  CivilFromDays(static_cast<std::int64_t>(whole) + kEpochShift, p.Year, p.Month, p.Day);
  p.MilliSecond = static_cast<int>(ms % 1000);
  ms /= 1000;
  p.Second = static_cast<int>(ms % 60);
  ms /= 60;
  p.Minute = static_cast<int>(ms % 60);
  p.Hour = static_cast<int>(ms / 60);
  return p;
}

std::string FormatDateTime(std::string_view format, double dateTime, const TServerFormats &formats) {
  std::string out;
  // Depth 0 with withC set: only this top level expands c, t and ddddd.
  Format(out, format, DecodeDateTime(dateTime), dateTime, formats, 0, true);
  return out;
}

std::string DateTimeToText(double dateTime, const TServerFormats &formats) {
  std::string out;
  AppendDateTime(out, DecodeDateTime(dateTime), dateTime, formats);
  return out;
}

std::optional<double> TextToDateTime(std::string_view text, const TServerFormats &formats) {
  text = TrimBlanks(text);
  if (text.empty()) return std::nullopt;
  TDateTimeParts p;
  const std::size_t blank = text.find(' ');
  // Without a blank the text is a date alone or a time alone; with one, the first blank splits
  // date from time, and any further blanks go to ParseTime, which trims them.
  if (blank == std::string_view::npos) {
    // One part: a time when it holds the time separator and no date separator.
    if (text.find(formats.TimeSeparator) != std::string_view::npos &&
        text.find(formats.DateSeparator) == std::string_view::npos) {
      if (!ParseTime(text, formats, p)) return std::nullopt;
      // A time alone lies on day 0, so "12:00" encodes as 0.5.
      p.Year = 1899;
      p.Month = 12;
      p.Day = 30;
      return EncodeDateTime(p);
    }
    if (!ParseDate(text, formats, p)) return std::nullopt;
    return EncodeDateTime(p);
  }
  if (!ParseDate(text.substr(0, blank), formats, p) || !ParseTime(text.substr(blank + 1), formats, p))
    return std::nullopt;
  return EncodeDateTime(p);
}

} // namespace zr
