/*
 * Turns raw PI API answers into text: vendor character buffers into strings, time stamps into
 * day-first text and two-digit years into full years.
 */
#include "servers/uOPCPI.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "model/znConvert.h"

namespace zr {

namespace {
// Pads to at least two digits and keeps the sign: 5 gives "05", -5 gives "-05", 123 gives "123".
std::string Pad2(std::int32_t value) {
  std::string text = IntToText(value < 0 ? -value : value);
  if (text.size() < 2) text.insert(0, 1, '0');
  return value < 0 ? "-" + text : text;
}
} // namespace

std::string PIBufferText(const char *buffer, std::int64_t size) {
  // The size is clamped to 0..100, so a negative or oversized reported size never reads past the
  // buffer; 101 reads 100 bytes.
  const auto limit = static_cast<std::size_t>(std::clamp<std::int64_t>(size, 0, kPIBufferText));
  const void *nul = std::memchr(buffer, '\0', limit);
  const std::size_t length =
      nul != nullptr ? static_cast<std::size_t>(static_cast<const char *>(nul) - buffer) : limit;
  return std::string(buffer, length);
}

std::string PITimeStampText(const PITIMESTAMP &stamp) {
  // Non-finite seconds become 0; 59.9 truncates to 59.
  const double second = std::isfinite(stamp.second) ? std::clamp(std::trunc(stamp.second), -99.0, 99.0) : 0.0;
  return Pad2(stamp.day) + "." + Pad2(stamp.month) + "." + IntToText(stamp.year) + " " + Pad2(stamp.hour) +
         ":" + Pad2(stamp.minute) + ":" + Pad2(static_cast<std::int32_t>(second));
}

std::int32_t PIFullYear(std::int32_t year) {
  if (year < 0 || year >= 100) return year;
  // 79 gives 2079, 80 gives 1980.
  return year < 80 ? 2000 + year : 1900 + year;
}

} // namespace zr
