#include "servers/znLink.h"

#include "model/znConvert.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "servers/znServer.h"

namespace zr {

namespace {
constexpr std::size_t kMaxLinkText = 255;
const char *const kNotImplemented = "Не реализовано";
} // namespace

TZantLink::TZantLink(TProc *owner) : Proc(owner) {
  SetOutProcOrder(-1);
}

TZantLink::~TZantLink() {
  Proc = nullptr;
}

void TZantLink::SetServerIndex(std::int32_t index) {
  if (index < -1) return;
  ServerID = index;
  if (index == -1)
    Protocol = spInternal;
  else if (Proc != nullptr && index < Proc->ServerCount())
    Protocol = Proc->Servers[static_cast<std::size_t>(index)]->Protocol;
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
  if (NodeIDType == kNodeIdNumeric) return "ns=" + IntToText(ns) + ";i=" + IntToText(i);
  if (NodeIDType == kNodeIdString) return "ns=" + IntToText(ns) + ";s=" + s;
  return "Не задан NodeIDType";
}

void TZantLink::SetLinkHealth(std::uint8_t state) {
  LinkHealth = state;
}

TWDLink::TWDLink(TProc *owner)
    : ValueLink(std::make_unique<TZantLink>(owner)), ReqModeLink(std::make_unique<TZantLink>(owner)) {
  ValueLink->LinkDir = ldFromServer;
  ValueLink->Attr = "WDValue";
  ValueLink->ComponentType = ctVar;
  ReqModeLink->LinkDir = ldToServer;
  ReqModeLink->Attr = "ReqMode";
  ReqModeLink->ComponentType = ctVar;
}

TWDProc::TWDProc(TProc *owner)
    : IsAliveLink(std::make_unique<TZantLink>(owner)), HeIsAliveLink(std::make_unique<TZantLink>(owner)) {
  IsAliveLink->LinkDir = ldToServer;
  IsAliveLink->Attr = "IsAlive";
  HeIsAliveLink->LinkDir = ldFromServer;
  HeIsAliveLink->Attr = "HeIsAlive";
  for (TZantLink *link : {IsAliveLink.get(), HeIsAliveLink.get()}) {
    link->ComponentType = ctProc;
    link->Value = "1";
  }
  SetProcOrder(owner != nullptr ? owner->Order : -1);
}

std::int32_t TWDProc::ServerIndex() const {
  return IsAliveLink->ServerID;
}

void TWDProc::SetProcOrder(std::int32_t order) {
  if (order < 0) return;
  for (TZantLink *link : {IsAliveLink.get(), HeIsAliveLink.get()})
    if (link->Proc != nullptr && link->Proc->Order == order) link->ComponentOrder = order;
}

} // namespace zr
