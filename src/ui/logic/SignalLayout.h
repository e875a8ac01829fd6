#pragma once
// The signal dialog's layout per signal kind: the four field labels, which fields show, and the
// waveform picture.
#include <array>
#include <string>
#include <vector>

namespace zr::ui {

struct SignalLayoutView {
  // False for a kind outside 0..10: labels and fields stay as they are.
  bool Known = false;
  std::array<std::string, 4> Labels;
  std::array<bool, 4> Shown{};
  // 1..8, or 0 for none.
  int Picture = 0;
};

// The selector's items; the item index is the signal kind.
const std::vector<std::string> &SignalKindItems();
SignalLayoutView ShowSignalLayout(int kind);
// The variable page's link caption for a kind; empty for a kind outside 0..10 (the caption stays).
std::string SignalKindCaption(int kind);

} // namespace zr::ui
