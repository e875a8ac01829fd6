/*
 * A TZantLink records where one component attribute of its owning processor is exchanged: a server
 * tag, an OPC UA node id, or another processor's attribute as a cross link. Its setters keep
 * ServerID, OutProcOrder and Protocol consistent, and its indices are looked up through the
 * owner's Order registry. The owner's servers hold items that point at links, so the destructor
 * and Assign remove those items through the owner before a link goes away or changes owner.
 * TWDLink and TWDProc each pair a read link with a write link that always share one server.
 */
#include "servers/znLink.h"

#include "model/znConvert.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "servers/znNodeId.h"
#include "servers/znServer.h"

namespace zr {

namespace {
constexpr std::size_t kMaxLinkText = 255;
const char *const kNotImplemented = "Не реализовано";
} // namespace

TZantLink::TZantLink(TProc *owner) : Proc(owner) {
  // With -1 this only stores -1, so a new link starts unbound, on the internal protocol given by
  // the field defaults.
  SetOutProcOrder(-1);
}

namespace {
// Frees the server items of a link of that processor.
void DropItems(TProc *proc, const TZantLink *link) {
  // Without an owner no server can be reached.
  if (proc == nullptr) return;
  for (const auto &server : proc->Servers)
    if (server) server->DropLink(link);
}
} // namespace

TZantLink::~TZantLink() {
  // Must run before Proc is cleared, since the servers are found through it.
  DropItems(Proc, this);
  Proc = nullptr;
}

void TZantLink::SetServerIndex(std::int32_t index) {
  if (index < -1) return;
  ServerID = index;
  // An index past the owner's servers still becomes ServerID but leaves Protocol as it was.
  if (index == -1)
    Protocol = spInternal;
  else if (Proc != nullptr && index < Proc->ServerCount())
    Protocol = Proc->Servers[static_cast<std::size_t>(index)]->Protocol;
  // A server link has no cross-link source, so the source processor, component and attribute go
  // back to their defaults.
  if (index >= 0) {
    OutProcOrder = -1;
    OutOrder = -1;
    OutAttr = "ProcValue";
  }
}

void TZantLink::SetOutProcOrder(std::int32_t order) {
  if (order < -1) return;
  OutProcOrder = order;
  if (order >= 0) {
    Protocol = spInternal;
    ServerID = -1;
  }
}

void TZantLink::SetTag(const std::string &text) {
  // Other protocols, the internal one included, leave Tag as it was; MQTT stores a fixed text
  // instead of the given one.
  if (Protocol == spDA || Protocol == spUA || Protocol == spPI)
    Tag = CutUtf8(text, kMaxLinkText);
  else if (Protocol == spMQTT)
    Tag = kNotImplemented;
}

std::string TZantLink::TagText() const {
  switch (Protocol) {
  case spDA:
  case spPI:
    return Tag;
  case spUA:
    // OPC UA shows the node id built from ns, NodeIDType, i and s, not Tag.
    return CutUtf8(NodeIdText(), kMaxLinkText);
  case spMQTT:
    return kNotImplemented;
  case spInternal: {
    // A source that is not registered shows no text.
    const TZantComponent *source = Proc != nullptr ? Proc->ComponentByOrder(OutOrder) : nullptr;
    return source != nullptr ? CutUtf8(source->Name + "." + OutAttr, kMaxLinkText) : std::string();
  }
  default:
    return {};
  }
}

std::string TZantLink::NodeIdText() const {
  TNodeIdParts parts;
  parts.Ns = ns;
  parts.IdType = NodeIDType;
  parts.NumericId = i;
  parts.StringId = s;
  return NodeIdTextOf(parts);
}

void TZantLink::SetLinkHealth(std::uint8_t state) {
  LinkHealth = state;
}
void TZantLink::SetComponentOrder(std::int32_t order) {
  ComponentOrder = order;
}
void TZantLink::SetComponentType(std::uint8_t type) {
  ComponentType = type;
}
void TZantLink::SetLinkDir(std::uint8_t dir) {
  LinkDir = dir;
}
void TZantLink::SetAttr(const std::string &attr) {
  Attr = CutUtf8(attr, kMaxLinkText);
}

std::int32_t TZantLink::ComponentIndex() const {
  return Proc != nullptr ? Proc->OrderToIndex(ComponentOrder) : -1;
}

std::int32_t TZantLink::OutProcIndex() const {
  return Proc != nullptr ? Proc->OrderToIndex(OutProcOrder) : -1;
}

std::int32_t TZantLink::OutVarIndex() const {
  if (Proc == nullptr) return -1;
  // Only a registered variable gives an index; any other component type under OutOrder gives -1.
  const TZantComponent *source = Proc->ComponentByOrder(OutOrder);
  return source != nullptr && source->ComponentType == ctVar ? Proc->OrderToIndex(OutOrder) : -1;
}

std::int32_t TZantLink::ListIndex() const {
  if (Proc == nullptr) return -1;
  // Linear search by identity of the object.
  for (std::size_t k = 0; k < Proc->Links.size(); ++k)
    if (Proc->Links[k].get() == this) return static_cast<std::int32_t>(k);
  return -1;
}

bool TZantLink::ParseNodeId(const std::string &text, std::int32_t &nsOut, std::uint8_t &typeOut,
                            std::int32_t &idOut, std::string &stringOut) {
  TNodeIdParts parts;
  // The outputs are written on failure too; ParseNodeIdText has reset the parts, so they come back
  // as -1, the unset type, -1 and empty.
  const bool ok = ParseNodeIdText(text, parts);
  nsOut = parts.Ns;
  typeOut = parts.IdType;
  idOut = parts.NumericId;
  stringOut = parts.StringId;
  return ok;
}

void TZantLink::Assign(const TZantLink &other) {
  if (&other == this) return;
  // Items are looked for through the owner: none may stay behind with the old one.
  if (other.Proc != Proc) DropItems(Proc, this);
  // ToldFault is not copied and keeps this link's own value.
  ServerID = other.ServerID;
  Protocol = other.Protocol;
  Tag = other.Tag;
  ComponentOrder = other.ComponentOrder;
  ComponentType = other.ComponentType;
  Attr = other.Attr;
  LinkDir = other.LinkDir;
  LinkHealth = other.LinkHealth;
  ControlLink = other.ControlLink;
  Value = other.Value;
  OutProcOrder = other.OutProcOrder;
  OutOrder = other.OutOrder;
  OutAttr = other.OutAttr;
  Proc = other.Proc;
  ns = other.ns;
  NodeIDType = other.NodeIDType;
  i = other.i;
  s = other.s;
}

TWDLink::TWDLink(TProc *owner)
    : ValueLink(std::make_unique<TZantLink>(owner)), ReqModeLink(std::make_unique<TZantLink>(owner)) {
  // The value is read from the server into the variable's WDValue, and the requested mode is
  // written out from ReqMode.
  ValueLink->LinkDir = ldFromServer;
  ValueLink->Attr = "WDValue";
  ValueLink->ComponentType = ctVar;
  ReqModeLink->LinkDir = ldToServer;
  ReqModeLink->Attr = "ReqMode";
  ReqModeLink->ComponentType = ctVar;
}

std::int32_t TWDLink::ServerIndex() const {
  return ValueLink->ServerID;
}
std::uint8_t TWDLink::Protocol() const {
  return ValueLink->Protocol;
}
std::int32_t TWDLink::VarOrder() const {
  return ValueLink->ComponentOrder;
}
std::int32_t TWDLink::VarIndex() const {
  return ValueLink->Proc != nullptr ? ValueLink->Proc->OrderToIndex(ValueLink->ComponentOrder) : -1;
}
std::uint8_t TWDLink::VarType() const {
  return ValueLink->ComponentType;
}

void TWDLink::SetServerIndex(std::int32_t index) {
  // Both links go to one server because RouteLinks takes a watchdog pair only when both ServerIDs
  // name that server; -1 is refused, so a watchdog never becomes a cross link.
  if (index < 0) return;
  ValueLink->SetServerIndex(index);
  ReqModeLink->SetServerIndex(index);
}

void TWDLink::SetVarOrder(std::int32_t order) {
  // Both links always address the same variable.
  if (order < 0) return;
  ValueLink->ComponentOrder = order;
  ReqModeLink->ComponentOrder = order;
}

void TWDLink::Assign(const TWDLink &other) {
  // Each inner Assign drops the items of its own link when the owner changes.
  ValueLink->Assign(*other.ValueLink);
  ReqModeLink->Assign(*other.ReqModeLink);
  Action = other.Action;
}

TWDProc::TWDProc(TProc *owner)
    : IsAliveLink(std::make_unique<TZantLink>(owner)), HeIsAliveLink(std::make_unique<TZantLink>(owner)) {
  IsAliveLink->LinkDir = ldToServer;
  IsAliveLink->Attr = "IsAlive";
  HeIsAliveLink->LinkDir = ldFromServer;
  HeIsAliveLink->Attr = "HeIsAlive";
  for (TZantLink *link : {IsAliveLink.get(), HeIsAliveLink.get()}) {
    // Both links address a processor and carry the value 1.
    link->ComponentType = ctProc;
    link->Value = "1";
  }
  // Without an owner the order is -1, and nothing is bound.
  SetProcOrder(owner != nullptr ? owner->Order : -1);
}

std::int32_t TWDProc::ServerIndex() const {
  return IsAliveLink->ServerID;
}
std::uint8_t TWDProc::Protocol() const {
  return IsAliveLink->Protocol;
}
std::int32_t TWDProc::ProcOrder() const {
  return IsAliveLink->ComponentOrder;
}
std::int32_t TWDProc::ProcIndex() const {
  return IsAliveLink->Proc != nullptr ? IsAliveLink->Proc->OrderToIndex(IsAliveLink->ComponentOrder) : -1;
}
std::uint8_t TWDProc::ComponentType() const {
  return IsAliveLink->ComponentType;
}

void TWDProc::SetServerIndex(std::int32_t index) {
  if (index < 0) return;
  IsAliveLink->SetServerIndex(index);
  HeIsAliveLink->SetServerIndex(index);
}

void TWDProc::Assign(const TWDProc &other) {
  IsAliveLink->Assign(*other.IsAliveLink);
  HeIsAliveLink->Assign(*other.HeIsAliveLink);
}

void TWDProc::SetProcOrder(std::int32_t order) {
  if (order < 0) return;
  // A link without an owner, or an order other than its owner's Order, keeps its ComponentOrder.
  for (TZantLink *link : {IsAliveLink.get(), HeIsAliveLink.get()})
    if (link->Proc != nullptr && link->Proc->Order == order) link->ComponentOrder = order;
}

} // namespace zr
