#pragma once
// The text form of an OPC UA node address, "ns=<n>;i=<n>" or "ns=<n>;s=<text>".
#include <cstdint>
#include <string>
#include <string_view>

namespace zr {

enum TNodeIdType : std::uint8_t { nidNumeric = 0, nidString = 3, nidUnset = 255 };

struct TNodeIdParts {
  std::int32_t Ns = -1;
  std::uint8_t IdType = nidUnset;
  std::int32_t NumericId = -1;
  std::string StringId;
};

// Blanks are dropped. The namespace must lie in 0..65535 and a numeric id in 0..2147483647, both in plain
// decimal; anything else would address another node. On failure every part is unset.
bool ParseNodeIdText(std::string_view text, TNodeIdParts &parts);
std::string NodeIdTextOf(const TNodeIdParts &parts);

} // namespace zr
