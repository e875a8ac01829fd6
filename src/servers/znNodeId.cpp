/*
 * Reads and writes the text form of an OPC UA node id. ParseNodeIdText strips blanks, checks the
 * shape and the ranges, and fills TNodeIdParts. NodeIdTextOf writes the parts back in the same
 * shape.
 */
#include "servers/znNodeId.h"

#include <algorithm>
#include <charconv>

namespace zr {

namespace {

bool ReadDecimal(std::string_view text, std::int64_t maxValue, std::int32_t &value) {
  // At most ten digits keep the value inside int64, so only maxValue limits it; leading zeros are
  // accepted.
  if (text.empty() || text.size() > 10 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  std::int64_t v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  if (v > maxValue) return false;
  value = static_cast<std::int32_t>(v);
  return true;
}

std::string Decimal(std::int32_t value) {
  char buf[16];
  // Sixteen bytes hold any int32 with its sign.
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
}

} // namespace

bool ParseNodeIdText(std::string_view text, TNodeIdParts &parts) {
  parts = TNodeIdParts{};
  std::string t;
  t.reserve(text.size());
  for (char c : text)
    if (c != ' ') t += c;
  // Exactly one ';' and two '=' are allowed, so a string id can hold neither; "ns = 2 ; i = 85"
  // becomes "ns=2;i=85".
  if (std::count(t.begin(), t.end(), ';') != 1 || std::count(t.begin(), t.end(), '=') != 2) return false;
  const std::size_t semi = t.find(';');
  // At least "ns=" and one digit must come before the ';', and a type letter, '=' and at least one
  // character after it.
  if (semi < 4 || t.size() - semi - 1 < 3) return false;
  if (t.compare(0, 3, "ns=") != 0 || (t[semi + 1] != 'i' && t[semi + 1] != 's') || t[semi + 2] != '=')
    return false;
  std::int32_t ns = 0;
  if (!ReadDecimal(std::string_view(t).substr(3, semi - 3), 65535, ns)) return false;
  const std::string_view id = std::string_view(t).substr(semi + 3);
  if (t[semi + 1] == 'i') {
    std::int32_t numeric = 0;
    if (!ReadDecimal(id, 2147483647, numeric)) return false;
    parts.Ns = ns;
    parts.IdType = nidNumeric;
    parts.NumericId = numeric;
    return true;
  }
  if (id.empty()) return false;
  parts.Ns = ns;
  parts.IdType = nidString;
  parts.StringId = std::string(id);
  return true;
}

std::string NodeIdTextOf(const TNodeIdParts &parts) {
  switch (parts.IdType) {
  case nidNumeric:
    return "ns=" + Decimal(parts.Ns) + ";i=" + Decimal(parts.NumericId);
  case nidString:
    return "ns=" + Decimal(parts.Ns) + ";s=" + parts.StringId;
  default:
    // An unset or unknown type gives a fixed message text.
    return "Не задан NodeIDType";
  }
}

} // namespace zr
