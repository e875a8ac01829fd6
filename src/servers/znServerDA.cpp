/*
 * TDAServer keeps an OPC DA configuration (alias, CLSID and host) and answers every server call
 * with a fixed result. Reads set each linked item's value to "-". Writes, group setup and
 * connecting report false. Added items are marked failed. SetParams is the one place where a
 * change of settings meets the Connected flag.
 */
#include "servers/znServerDA.h"

#include "model/znError.h"
#include "servers/uOPCDA.h"
#include "servers/znLink.h"

namespace zr {

namespace {
// Byte cap for the alias and the CLSID.
constexpr std::size_t kMaxText = 255;
}

TDAServer::TDAServer() {
  Alias = "Server DA";
  Protocol = 1;
}

// Delegates to the default constructor so the alias and protocol code are set before the given
// values replace them.
TDAServer::TDAServer(const std::string &name, const std::string &clsid, const std::string &host)
    : TDAServer() {
  SetAlias(name);
  CLSID = CutUtf8(clsid, kMaxText);
  Host = host;
}

TDAServer::~TDAServer() {
  if (Connected) Disconnect();
}

void TDAServer::SetParams(const std::string &name, const std::string &clsid, const std::string &host) {
  // Compares the cut texts, so a name that differs only past 255 bytes counts as unchanged. Host
  // is neither cut nor compared in cut form.
  const std::string cutName = CutUtf8(name, kMaxText);
  const std::string cutClsid = CutUtf8(clsid, kMaxText);
  if (cutName == Alias && cutClsid == CLSID && host == Host) return;
  const bool wasConnected = Connected;
  if (wasConnected) Disconnect();
  Alias = cutName;
  CLSID = cutClsid;
  Host = host;
  if (wasConnected) Connect();
}

// Shared by the four Read*Group overrides. Each linked item shows "-" as "no value", and false is
// reported.
bool TDAServer::MarkRequested(TGroupIndex index) {
  for (const auto &item : Group(index).Items)
    if (item->Link != nullptr) item->Link->Value = "-";
  return false;
}

bool TDAServer::ReadControlGroup() {
  return MarkRequested(gControlRead);
}
bool TDAServer::ReadWDGroup() {
  return MarkRequested(gWDRead);
}
bool TDAServer::ReadWDProcGroup() {
  return MarkRequested(gWDProcRead);
}
bool TDAServer::ReadOPCGroup() {
  return MarkRequested(gOPCRead);
}
bool TDAServer::WriteControlGroup() {
  return false;
}
bool TDAServer::WriteWDGroup() {
  return false;
}
bool TDAServer::WriteWDProcGroup() {
  return false;
}
bool TDAServer::WriteOPCGroup() {
  return false;
}
bool TDAServer::PrepareGroups() {
  return false;
}
bool TDAServer::ReleaseGroups() {
  return true;
}
bool TDAServer::AddLinks() {
  return false;
}

// Always fails and leaves the server marked disconnected, so a reconnect in SetParams ends
// disconnected.
bool TDAServer::Connect() {
  SetConnected(false);
  return false;
}

bool TDAServer::Disconnect() {
  return true;
}

void TDAServer::UpdateStatus() {
  Status = ssUndefined;
}

// Throws for a null link. The variable is appended only when CanAdd allows it, and it is then
// marked failed. Every path returns false.
bool TDAServer::AddVar(TOPCGroup &group, TZantLink *link) {
  if (link == nullptr)
    throw Error("Ошибка при добавлении переменной OPC в группу " + group.Name + ": не определена связь.");
  link->Value = "-";
  if (CanAdd(group, *link)) {
    AppendItem(group, std::make_unique<TOPCDAVar>(group, link));
    link->LinkHealth = lhFailed;
  }
  return false;
}

bool TDAServer::ReadItem(TOPCItem &item) {
  if (item.Link != nullptr) item.Link->Value = "-";
  // Inactive items return before the link checks, leaving the value "-".
  if (!static_cast<TOPCDAVar &>(item).Active) return false;
  if (item.Link == nullptr) throw Error("Ошибка: для переменной OPC не назначена связь.");
  if (item.Link->LinkDir != ldFromServer)
    throw Error(
        "Ошибка: неправильно определено направление связи - вместо чтения в OPC определена чтение из OPC.");
  item.Link->LinkHealth = lhFailed;
  return false;
}

bool TDAServer::WriteItem(TOPCItem &item) {
  auto &da = static_cast<TOPCDAVar &>(item);
  if (!da.Active) return false;
  if (item.Link == nullptr) throw Error("Ошибка: для переменной OPC  не назначена связь.");
  if (item.Link->LinkDir != ldToServer)
    throw Error(
        "Ошибка: неправильно определено направление связи - вместо записи в OPC определено чтение из OPC.");
  // The value is kept on the item. Unless it is "null", the link's value is wrapped in parentheses
  // and marked failed to show it was not written.
  da.Value = GetServerValue(*item.Link, true);
  if (da.Value != "null") {
    item.Link->Value = CutUtf8("(" + item.Link->Value + ")", kMaxText);
    item.Link->LinkHealth = lhFailed;
  }
  return false;
}

} // namespace zr
