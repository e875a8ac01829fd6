#pragma once
// The tag item of an OPC DA group.
#include <string>

#include "servers/znServer.h"

namespace zr {

class TOPCDAVar : public TOPCItem {
public:
  TOPCDAVar(TOPCGroup &group, TZantLink *link) : TOPCItem(group, link) {}
  // The value prepared for the tag.
  std::string Value;
  // Nothing activates an item on this platform.
  bool Active = false;
};

} // namespace zr
