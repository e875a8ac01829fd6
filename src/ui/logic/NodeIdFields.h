#pragma once
// The boxes of one OPC UA node address in the link and watchdog dialogs: "ns", the identifier
// labelled "i" or "s" and the choice "Тип идентификатора узла".
#include <cstdint>
#include <string>

namespace zr {
class TZantLink;
}

namespace zr::ui {

enum NodeIdChoice : int { niNone = -1, niNumeric = 0, niString = 1 };

// Where a node address fails the link dialog's check.
enum class NodeIdFault { None, Empty, Namespace, Identifier };

struct NodeIdFields {
  std::string Ns;
  std::string Id;
  int Type = niNone;
  std::string Label = "i";

  // The choice sets the identifier's label; no choice leaves it.
  void Choose(int type);
  void Clear() {
    Ns.clear();
    Id.clear();
  }
  // The link's namespace and identifier with its own type; a type outside the codes shows as a
  // new address would (empty boxes, no choice).
  void Show(const TZantLink &link);
  // The link dialog's check: both boxes filled, the namespace 0..65535, a numeric identifier
  // 0..2147483647 (the only addresses that reach a node).
  NodeIdFault LinkFault() const;
  // The watchdog dialogs' check: as above, the choice made, and a string identifier not empty.
  bool WatchdogValid() const;
  // Stores the checked address into the link and makes it the link's tag.
  void Apply(TZantLink &link) const;
};

} // namespace zr::ui
