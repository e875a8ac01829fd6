#pragma once
// Time stamps of the archive: the locale's short date, "/" and its long time, in Qt's pattern
// letters (d dd M MM yy yyyy H HH h hh m mm s ss z zzz AP ap and quoted text), read back the way
// FormatLocalDateTime writes them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zr {

// A moment split into its calendar day (days since 30.12.1899) and its time of day in milliseconds.
struct TArchiveStamp {
  std::int64_t Day = 0;
  std::int32_t Ms = 0;
  auto operator<=>(const TArchiveStamp &) const = default;
};

// Reads the whole text against the pattern; empty when it does not match or names no real moment.
// Parts the pattern lacks are 30.12.1899 and midnight; a two-digit year falls within 50 years of
// currentYear.
std::optional<TArchiveStamp> ParsePattern(std::string_view text, std::string_view pattern, int currentYear);

// The pattern of a row's first field: the context's short date format, "/" and long time format.
std::string ArchiveStampPattern();
// The first field of a row written now (the context's clock).
std::string ArchiveStampText();
// A row's first field read back; raises zr::Error naming the text when it does not parse.
TArchiveStamp ParseArchiveStamp(std::string_view field);
// The year of the context's clock.
int ClockYear();

} // namespace zr
