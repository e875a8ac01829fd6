// The processor's editing operations: deleting variables and sets with what refers to them,
// and adding, deleting and replacing servers with the links and watchdogs bound to them.
#include <algorithm>
#include <utility>

#include "calc/znTune.h"
#include "model/znEF.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "servers/znLink.h"
#include "servers/znServer.h"

namespace zr {

namespace {

bool IsServerProtocol(std::uint8_t protocol) {
  return protocol == spDA || protocol == spUA || protocol == spPI;
}

// A server of the protocol from its maker; nothing when the maker has none or fails.
std::unique_ptr<TOPCServer> TryMakeServer(std::uint8_t protocol) noexcept {
  if (!IsServerProtocol(protocol)) return nullptr;
  try {
    return MakeServer(protocol);
  } catch (...) {
    return nullptr;
  }
}

// Binds the link to the server again (taking its protocol) and reads its NodeId from the stored tag.
void Rebind(TZantLink &link, std::int32_t index) {
  link.SetServerIndex(index);
  TZantLink::ParseNodeId(link.Tag, link.ns, link.NodeIDType, link.i, link.s);
}

void ShiftDown(TZantLink &link, std::int32_t deleted) {
  if (link.ServerID > deleted) link.SetServerIndex(link.ServerID - 1);
}

} // namespace

std::int32_t TProc::AddAndRegisterIndex(TComponentType type) {
  return AddAndRegister(type) != nullptr ? ComponentCount(type) - 1 : -1;
}

void TProc::DeleteVar(std::int32_t index) {
  if (index < 0 || index >= VarCount()) return;
  TVar *var = Vars[static_cast<std::size_t>(index)].get();
  // The registry no longer finds the variable from here on, so what refers to it goes by its Order.
  const std::int32_t order = var->Order;
  Unregister(var);
  if (order >= 0) {
    for (std::size_t i = 0; i < EFs.size(); ++i)
      EFs[i]->RemoveVariable(order);
    for (std::size_t i = 0; i < VarSets.size(); ++i)
      VarSets[i]->RemoveVar(order);
    for (std::size_t i = 0; i < Tunes.size(); ++i)
      Tunes[i]->RemoveVariable(order);
    for (std::int32_t i = LinkCount() - 1; i >= 0; --i) {
      const TZantLink &link = *Links[static_cast<std::size_t>(i)];
      if (link.ComponentType == ctVar && link.ComponentOrder == order) DeleteLink(i);
    }
    for (std::int32_t i = WDLinkCount() - 1; i >= 0; --i)
      if (WDLinks[static_cast<std::size_t>(i)]->VarOrder() == order) DeleteWDLink(i);
  }
  ForgetAll(var);
  const auto at = std::find_if(Vars.begin(), Vars.end(), [var](const auto &v) { return v.get() == var; });
  if (at != Vars.end()) Vars.erase(at);
  for (std::size_t i = 0; i < EFs.size(); ++i)
    EFs[i]->AfterVariableDeleted();
  for (std::size_t i = 0; i < VarSets.size(); ++i)
    VarSets[i]->ResolveIndices();
  for (std::size_t i = 0; i < Tunes.size(); ++i)
    Tunes[i]->ResolveOrders();
  UnbindScripts();
}

void TProc::DeleteVarLinks(std::int32_t varIndex) {
  if (varIndex < 0) return;
  for (std::int32_t i = LinkCount() - 1; i >= 0; --i) {
    const TZantLink &link = *Links[static_cast<std::size_t>(i)];
    if (link.ComponentType == ctVar && link.ComponentIndex() == varIndex) DeleteLink(i);
  }
}

void TProc::DeleteVarWDLinks(std::int32_t varIndex) {
  if (varIndex < 0) return;
  for (std::int32_t i = WDLinkCount() - 1; i >= 0; --i)
    if (WDLinks[static_cast<std::size_t>(i)]->VarIndex() == varIndex) DeleteWDLink(i);
}

void TProc::DeleteVarSet(std::int32_t index) {
  if (index < 0 || index >= VarSetCount()) return;
  const auto at = VarSets.begin() + index;
  TVarSet *set = at->get();
  Unregister(set);
  // Tunes drop the set before it is freed.
  for (std::size_t i = 0; i < Tunes.size(); ++i)
    Tunes[i]->RemoveVarSet(set);
  ForgetAll(set);
  VarSets.erase(at);
  UnbindScripts();
}

void TProc::DeleteComponent(std::int32_t index, TComponentType type) {
  if (index >= ComponentCount(type)) return;
  switch (type) {
  case ctVarSet:
    DeleteVarSet(index);
    break;
  case ctEF:
    DeleteEF(index);
    break;
  case ctRuleSet:
    DeleteRuleSet(index);
    break;
  case ctVar:
    DeleteVar(index);
    break;
  case ctScript:
    DeleteScript(index);
    break;
  case ctMnemo:
    DeleteMnemo(index);
    break;
  case ctTune:
    DeleteTune(index);
    break;
  default:
    break;
  }
}

std::int32_t TProc::AddServer(std::uint8_t protocol) {
  std::unique_ptr<TOPCServer> server = TryMakeServer(protocol);
  if (!server) return -1;
  try {
    return AppendServer(std::move(server));
  } catch (...) {
    return -1;
  }
}

void TProc::DeleteServer(std::int32_t index) {
  if (index < 0 || index >= ServerCount()) return;
  for (std::int32_t i = 0; i < ServerCount(); ++i) {
    TOPCServer &s = *Servers[static_cast<std::size_t>(i)];
    s.Disconnect();
    if (s.Index > index) --s.Index;
  }
  // Out of the list first, so a link rebound to a lower index takes the protocol of the server now there.
  std::unique_ptr<TOPCServer> gone = std::move(Servers[static_cast<std::size_t>(index)]);
  Servers.erase(Servers.begin() + index);
  // Its items go before the links they refer to; a link freed now no longer reaches this server.
  for (const auto &link : Links)
    gone->DropLink(link.get());
  for (const auto &wd : WDLinks) {
    gone->DropLink(wd->ValueLink.get());
    gone->DropLink(wd->ReqModeLink.get());
  }
  gone->DropLink(WDProc->IsAliveLink.get());
  gone->DropLink(WDProc->HeIsAliveLink.get());

  for (std::int32_t i = LinkCount() - 1; i >= 0; --i) {
    TZantLink &link = *Links[static_cast<std::size_t>(i)];
    if (link.ServerID == index)
      DeleteLink(i);
    else
      ShiftDown(link, index);
  }
  for (std::int32_t i = WDLinkCount() - 1; i >= 0; --i) {
    TWDLink &wd = *WDLinks[static_cast<std::size_t>(i)];
    if (wd.ServerIndex() == index)
      DeleteWDLink(i);
    else if (wd.ServerIndex() > index)
      wd.SetServerIndex(wd.ServerIndex() - 1);
  }
  if (WDProc->IsAliveLink->ServerID == index || WDProc->HeIsAliveLink->ServerID == index) {
    RecreateWDProc();
  } else {
    ShiftDown(*WDProc->IsAliveLink, index);
    ShiftDown(*WDProc->HeIsAliveLink, index);
  }
  gone.reset();
}

bool TProc::ChangeServerProtocol(std::int32_t index, std::uint8_t protocol) {
  if (index < 0 || index >= ServerCount() || !IsServerProtocol(protocol) ||
      Servers[static_cast<std::size_t>(index)]->Protocol == protocol)
    return false;
  // The new server is made first: when that fails, nothing has changed.
  std::unique_ptr<TOPCServer> fresh = TryMakeServer(protocol);
  if (!fresh) return false;
  std::unique_ptr<TOPCServer> &slot = Servers[static_cast<std::size_t>(index)];
  const bool wasConnected = slot->Connected;
  slot->Disconnect();
  fresh->Index = index;
  fresh->Proc = this;
  std::unique_ptr<TOPCServer> old = std::exchange(slot, std::move(fresh));
  old.reset();

  for (std::int32_t i = LinkCount() - 1; i >= 0; --i) {
    TZantLink &link = *Links[static_cast<std::size_t>(i)];
    if (link.ServerID == index) Rebind(link, index);
  }
  for (std::int32_t i = WDLinkCount() - 1; i >= 0; --i) {
    TWDLink &wd = *WDLinks[static_cast<std::size_t>(i)];
    if (wd.ServerIndex() == index) {
      Rebind(*wd.ValueLink, index);
      Rebind(*wd.ReqModeLink, index);
    }
  }
  for (TZantLink *link : {WDProc->HeIsAliveLink.get(), WDProc->IsAliveLink.get()})
    if (link->ServerID == index) Rebind(*link, index);
  if (wasConnected) Servers[static_cast<std::size_t>(index)]->Connect();
  return true;
}

void TProc::AddWDLink() {
  WDLinks.push_back(std::make_unique<TWDLink>(this));
}

void TProc::DeleteWDLink(std::int32_t index) {
  if (index >= 0 && index < WDLinkCount()) WDLinks.erase(WDLinks.begin() + index);
}

} // namespace zr
