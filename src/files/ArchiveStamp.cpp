/*
 * Reads stamp text back against a date or time pattern of field letters and quoted literals, and
 * gives a day number and the milliseconds of the day. Pieces splits the pattern into letter runs
 * and literal text. ParsePattern walks those pieces over the text in order, reading each field's
 * digits with ReadDigits, and afterwards fixes a two-digit year and an AM/PM hour. It then checks
 * the moment through EncodeDateTime. The remaining functions build the archive's stamp pattern and
 * current stamp text from the context's formats, using the context's clock when one is set.
 */
#include "files/ArchiveStamp.h"

#include <cmath>
#include <vector>

#include "model/znContext.h"
#include "model/znError.h"
#include "model/znVocabulary.h"
#include "servers/znDateTime.h"

namespace zr {

namespace {

// One piece of a pattern: literal text, or a field letter with its run length.
struct Piece {
  char Letter = 0; // 0: literal
  // How many times the letter repeats, e.g. 4 for "yyyy"; it decides how many digits the field
  // takes.
  std::size_t Run = 0;
  std::string Text;
};

// True at an "AP" pair in any mix of cases. It is tested before the letter runs, so "ap" becomes
// one two-character marker.
bool IsMarker(std::string_view pattern, std::size_t i) {
  return (pattern[i] == 'A' || pattern[i] == 'a') && i + 1 < pattern.size() &&
         (pattern[i + 1] == 'P' || pattern[i + 1] == 'p');
}

// E.g. "dd.MM" gives d with run 2, literal ".", and M with run 2; consecutive literal parts merge
// into one piece.
std::vector<Piece> Pieces(std::string_view pattern) {
  std::vector<Piece> out;
  const auto literal = [&out](std::string_view text) {
    if (out.empty() || out.back().Letter != 0) out.push_back(Piece{});
    out.back().Text += text;
  };
  std::size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    std::size_t run = 1;
    while (i + run < pattern.size() && pattern[i + run] == c)
      ++run;
    if (c == '\'') {
      // Two quotes in a row stand for one quote; otherwise the text up to the next quote is literal.
      if (run >= 2) {
        // E.g. four quotes give two literal quotes. An odd run of three gives one quote, and the
        // third quote then opens a literal.
        literal(std::string(run / 2, '\''));
        i += run / 2 * 2;
        continue;
      }
      const std::size_t close = pattern.find('\'', i + 1);
      // An unclosed quote makes the rest of the pattern literal.
      const std::size_t end = close == std::string_view::npos ? pattern.size() : close;
      literal(pattern.substr(i + 1, end - i - 1));
      i = end == pattern.size() ? end : end + 1;
      continue;
    }
    if (IsMarker(pattern, i)) {
      out.push_back(Piece{'A', 2, {}});
      i += 2;
      continue;
    }
    // Any other character, such as ":" or "/", is literal text that the input must repeat exactly.
    if (c == 'd' || c == 'M' || c == 'y' || c == 'H' || c == 'h' || c == 'm' || c == 's' || c == 'z')
      out.push_back(Piece{c, run, {}});
    else
      literal(pattern.substr(i, run));
    i += run;
  }
  return out;
}

// Digits of a field: exactly `most` when the run is long, else one up to `most`.
bool ReadDigits(std::string_view text, std::size_t &pos, std::size_t least, std::size_t most, int &value) {
  std::size_t n = 0;
  value = 0;
  // At most `most` digits are taken, so "0930" under "HHmm" splits into 09 and 30. Fewer than
  // `least` digits is a failure.
  while (n < most && pos + n < text.size() && text[pos + n] >= '0' && text[pos + n] <= '9') {
    value = value * 10 + (text[pos + n] - '0');
    ++n;
  }
  if (n < least) return false;
  pos += n;
  return true;
}

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

std::optional<TArchiveStamp> ParsePattern(std::string_view text, std::string_view pattern, int currentYear) {
  TDateTimeParts t{1899, 12, 30, 0, 0, 0, 0};
  int marker = -1; // 0 AM, 1 PM
  bool shortYear = false;
  std::size_t pos = 0;
  for (const Piece &p : Pieces(pattern)) {
    // One or two digits for a single letter, exactly two for a doubled one.
    const std::size_t least = p.Run >= 2 ? 2 : 1;
    const std::size_t most = 2;
    switch (p.Letter) {
    case 0:
      if (text.substr(pos, p.Text.size()) != p.Text) return std::nullopt;
      pos += p.Text.size();
      break;
    case 'd':
      if (p.Run > 2) break; // a day name is never written
      if (!ReadDigits(text, pos, least, most, t.Day)) return std::nullopt;
      break;
    case 'M':
      if (!ReadDigits(text, pos, least, most, t.Month)) return std::nullopt;
      break;
    case 'y':
      // A run of two or three means a two-digit year; any other run reads exactly four digits.
      shortYear = p.Run == 2 || p.Run == 3;
      if (!ReadDigits(text, pos, shortYear ? 2 : 4, shortYear ? 2 : 4, t.Year)) return std::nullopt;
      break;
    case 'H':
    case 'h':
      if (!ReadDigits(text, pos, least, most, t.Hour)) return std::nullopt;
      break;
    case 'm':
      if (!ReadDigits(text, pos, least, most, t.Minute)) return std::nullopt;
      break;
    case 's':
      if (!ReadDigits(text, pos, least, most, t.Second)) return std::nullopt;
      break;
    case 'z':
      // Milliseconds take one to three digits under a short run and exactly three under "zzz".
      if (!ReadDigits(text, pos, p.Run >= 3 ? 3 : 1, 3, t.MilliSecond)) return std::nullopt;
      break;
    case 'A': {
      // The marker needs two characters, A or P followed by M, in any case.
      if (pos + 2 > text.size() || Upper(text[pos + 1]) != 'M') return std::nullopt;
      const char c = Upper(text[pos]);
      if (c != 'A' && c != 'P') return std::nullopt;
      marker = c == 'P' ? 1 : 0;
      pos += 2;
      break;
    }
    }
  }
  // Text left over after the last piece makes the whole match fail.
  if (pos != text.size()) return std::nullopt;
  if (shortYear) {
    // E.g. with currentYear 2024, "74" becomes 2074, while "75" becomes 2075, which exceeds 2074,
    // and so turns into 1975. Two-digit years therefore land in 1975..2074.
    t.Year += currentYear - currentYear % 100;
    if (t.Year > currentYear + 50) t.Year -= 100;
    if (t.Year <= currentYear - 50) t.Year += 100;
  }
  if (marker >= 0) {
    // 12 AM becomes hour 0, 12 PM stays 12 and 1 PM becomes 13. Under a marker, hours 0 and 13..23
    // are refused.
    if (t.Hour < 1 || t.Hour > 12) return std::nullopt;
    t.Hour = t.Hour % 12 + (marker == 1 ? 12 : 0);
  }
  // An empty encoding means the parts name no real moment, and the match fails.
  const std::optional<double> encoded = EncodeDateTime(t);
  if (!encoded) return std::nullopt;
  const TDateTimeParts dateOnly{t.Year, t.Month, t.Day, 0, 0, 0, 0};
  const double day = *EncodeDateTime(dateOnly);
  // The day comes from the date at midnight, so Ms alone carries the time of day.
  return TArchiveStamp{static_cast<std::int64_t>(day),
                       ((t.Hour * 60 + t.Minute) * 60 + t.Second) * 1000 + t.MilliSecond};
}

std::string ArchiveStampPattern() {
  // The slash is quoted, so the pattern reads it as literal text between date and time.
  return ctx().ShortDateFormat + "'/'" + ctx().LongTimeFormat;
}

std::string ArchiveStampText() {
  // A clock set in the context replaces the system clock, so stamps and the year follow it.
  const double now = ctx().Now ? ctx().Now() : SystemNow();
  return FormatLocalDateTime(now, ctx().ShortDateFormat) + "/" +
         FormatLocalDateTime(now, ctx().LongTimeFormat);
}

int ClockYear() {
  return DecodeDateTime(ctx().Now ? ctx().Now() : SystemNow()).Year;
}

TArchiveStamp ParseArchiveStamp(std::string_view field) {
  const auto stamp = ParsePattern(field, ArchiveStampPattern(), ClockYear());
  if (!stamp) throw Error("Ошибка преобразования даты и времени \"" + std::string(field) + "\"");
  return *stamp;
}

} // namespace zr
