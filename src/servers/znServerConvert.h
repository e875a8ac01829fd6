#pragma once
// Conversions of value and date texts between the program's standard format and a server's formats.
#include <optional>
#include <string>
#include <string_view>

#include "servers/znDateTime.h"

namespace zr {

// The date-time a server gives when its text cannot be read as one.
inline constexpr const char *kDefaultServerDate = "01.01.2022 00:00:01";

// A plain decimal number with the given decimal mark (and optionally a second accepted one); empty when
// the text is not such a number.
std::optional<double> ReadServerNumber(std::string_view text, char decimalMark, char otherMark = 0);
// The shortest general form of at most 15 significant digits with the given decimal mark.
std::string WriteServerNumber(double value, char decimalMark);

// Standard text to the server's text; texts that do not read pass unchanged. ValueToServer also accepts
// the program's own decimal mark.
std::string ValueToServer(std::string_view text, const TServerFormats &server);
std::string ValueFromServer(std::string_view text, const TServerFormats &server);
std::string DateToServer(std::string_view text, const TServerFormats &server);
// Server date text to the standard text; expands a two-digit year and falls back to kDefaultServerDate
// for texts without a date and time.
std::string DateFromServer(std::string_view text, const TServerFormats &server);

} // namespace zr
