/*
 * Writes and reads a data server's settings, the links between variables and server tags or
 * another processor's attributes, the variable watchdogs and the processor watchdog. ReadServer
 * picks the kind's own members by the server object's dynamic type, so the caller creates the
 * right kind first, from ReadServerProtocol. Link and watchdog readers bind to the server index
 * they are given before anything else. Older key names are accepted beside the current ones, and
 * the order of the reads decides which key wins.
 */
#include "files/znFileServers.h"

#include <string>

#include "files/znFileValues.h"
#include "model/znProc.h"
#include "model/znVocabulary.h"
#include "servers/znLink.h"
#include "servers/znServer.h"
#include "servers/znServerDA.h"
#include "servers/znServerPI.h"
#include "servers/znServerUA.h"

namespace zr {

namespace {

// A format or separator that is missing or empty takes its default.
std::string FormatOr(TJSONDoc &doc, std::string_view key, const char *fallback) {
  std::string text;
  if (!GetText(doc, key, text) || text.empty()) return fallback;
  return text;
}

// Separators are single bytes: a first character that is not ASCII gives the default.
char SeparatorOr(TJSONDoc &doc, std::string_view key, char fallback) {
  if (!doc.GetValue(key) || doc.Value.empty()) return fallback;
  const auto c = static_cast<unsigned char>(doc.Value.front());
  return c < 0x80 ? static_cast<char>(c) : fallback;
}

// Answers the byte under key, or current when the key is missing.
std::uint8_t ByteOf(TJSONDoc &doc, std::string_view key, std::uint8_t current) {
  std::uint8_t b = current;
  GetByte(doc, key, b);
  return b;
}

// The caller names the four keys, so a watchdog's two links keep their node ids in one object
// without clashing.
void WriteNodeId(TJSONDoc &doc, const TZantLink &link, const char *ns, const char *type, const char *id,
                 const char *str) {
  PutInt(doc, ns, link.ns);
  PutInt(doc, type, link.NodeIDType);
  PutInt(doc, id, link.i);
  PutText(doc, str, link.s);
}

// Missing keys leave the link's values as they were. The text has no length limit.
void ReadNodeId(TJSONDoc &doc, TZantLink &link, const char *ns, const char *type, const char *id,
                const char *str) {
  GetStrictInt(doc, ns, link.ns);
  link.NodeIDType = ByteOf(doc, type, link.NodeIDType);
  GetStrictInt(doc, id, link.i);
  GetText(doc, str, link.s, std::string::npos);
}

} // namespace

// Only the members of the server's own kind are written. Each separator is written as a
// one-character text, which SeparatorOr reads back.
void WriteServer(TJSONDoc &doc, TOPCServer &server) {
  PutText(doc, "Alias", server.Alias);
  PutText(doc, "Protocol", ProtocolText(server.Protocol));
  if (auto *da = dynamic_cast<TDAServer *>(&server)) {
    PutText(doc, "CLSID", da->CLSID);
    PutText(doc, "Host", da->Host);
  } else if (auto *ua = dynamic_cast<TUAServer *>(&server)) {
    PutText(doc, "ServerAddress", ua->ServerAddress);
  } else if (auto *pi = dynamic_cast<TPIServer *>(&server)) {
    PutText(doc, "IP", pi->IP);
    PutInt(doc, "Port", pi->Port);
  }
  PutText(doc, "DateFormat", server.GetDateFormat());
  PutText(doc, "TimeFormat", server.GetTimeFormat());
  PutText(doc, "DateSeparator", std::string(1, server.GetDateSeparator()));
  PutText(doc, "TimeSeparator", std::string(1, server.GetTimeSeparator()));
  PutText(doc, "DecSeparator", std::string(1, server.GetDecSeparator()));
  PutText(doc, "ThousandSeparator", std::string(1, server.GetThousandSeparator()));
}

// ParseProtocol's result is kept only when it is one of the three server kinds.
std::uint8_t ReadServerProtocol(TJSONDoc &doc) {
  if (!doc.GetValue("Protocol")) return 0;
  const std::uint8_t kind = ParseProtocol(doc.Value);
  return kind == spDA || kind == spUA || kind == spPI ? kind : 0;
}

// For each kind's member the first key present wins. For a DA server that is "CLSID", else "Name",
// and "Host", else "IP". Missing formats become "dd.MM.yyyy" and "HH:mm:ss", and missing
// separators become '.', ':', ',' and a space.
void ReadServer(TJSONDoc &doc, TOPCServer &server) {
  std::string text;
  if (GetText(doc, "Alias", text)) server.SetAlias(text);
  if (auto *da = dynamic_cast<TDAServer *>(&server)) {
    if (GetText(doc, "CLSID", text) || GetText(doc, "Name", text)) da->CLSID = text;
    if (GetText(doc, "Host", text) || GetText(doc, "IP", text)) da->Host = text;
  } else if (auto *ua = dynamic_cast<TUAServer *>(&server)) {
    if (GetText(doc, "ServerAddress", text) || GetText(doc, "Name", text) || GetText(doc, "IP", text))
      ua->ServerAddress = text;
  } else if (auto *pi = dynamic_cast<TPIServer *>(&server)) {
    if (GetText(doc, "IP", text)) pi->IP = text;
    GetTolerantInt(doc, "Port", pi->Port);
  }
  server.SetDateFormat(FormatOr(doc, "DateFormat", "dd.MM.yyyy"));
  server.SetTimeFormat(FormatOr(doc, "TimeFormat", "HH:mm:ss"));
  server.SetDateSeparator(SeparatorOr(doc, "DateSeparator", '.'));
  server.SetTimeSeparator(SeparatorOr(doc, "TimeSeparator", ':'));
  server.SetDecSeparator(SeparatorOr(doc, "DecSeparator", ','));
  server.SetThousandSeparator(SeparatorOr(doc, "ThousandSeparator", ' '));
}

// ReadLink reads neither "ServerID" nor "Protocol": the binding comes from its serverIndex
// argument. Only UA links write a node id, and only internal links write a source.
void WriteLink(TJSONDoc &doc, TZantLink &link) {
  PutInt(doc, "ServerID", link.ServerID);
  PutInt(doc, "Protocol", link.Protocol);
  PutText(doc, "Tag", link.TagText());
  PutInt(doc, "ComponentID", link.ComponentIndex());
  PutInt(doc, "ComponentOrder", link.ComponentOrder);
  PutInt(doc, "ComponentType", link.ComponentType);
  PutBool(doc, "ControlLink", link.ControlLink);
  PutText(doc, "Attr", link.Attr);
  PutInt(doc, "LinkDir", link.LinkDir);
  if (link.Protocol == spUA) {
    PutInt(doc, "i", link.i);
    PutInt(doc, "ns", link.ns);
    PutText(doc, "s", link.s);
    PutInt(doc, "NodeIDType", link.NodeIDType);
  } else if (link.Protocol == spInternal) {
    PutInt(doc, "OutProcOrder", link.OutProcOrder);
    PutInt(doc, "OutOrder", link.OutOrder);
    PutText(doc, "OutAttr", link.OutAttr);
  }
}

bool ReadLink(TJSONDoc &doc, TZantLink &link, std::int32_t serverIndex) {
  // Binding sets the kind, which decides what "Tag" means.
  link.SetServerIndex(serverIndex);
  std::string text;
  if (GetText(doc, "Tag", text, std::string::npos)) link.SetTag(text);
  std::int32_t n = 0;
  // "ComponentOrder" is read after the older "VarOrder" and wins.
  if (GetStrictInt(doc, "VarOrder", n)) link.ComponentOrder = n;
  if (GetStrictInt(doc, "ComponentOrder", n)) link.ComponentOrder = n;
  std::uint8_t b = 0;
  if (GetByte(doc, "ComponentType", b)) link.SetComponentType(b);
  GetBool(doc, "ControlLink", link.ControlLink);
  if (GetText(doc, "Attr", text)) link.SetAttr(text);
  if (GetByte(doc, "LinkDir", b)) link.SetLinkDir(b);
  // A link that reads another processor's attribute has no server: the writer puts it among the
  // cross links, which read back unbound, so unbind it here already. An element of the cross
  // links is one whatever its direction says: another would have no place in the file.
  if (serverIndex < 0) link.SetLinkDir(ldFromAttr);
  if (link.LinkDir == ldFromAttr && link.ServerID >= 0) link.SetServerIndex(-1);
  // The node id is read whatever the link's kind.
  GetStrictInt(doc, "i", link.i);
  GetStrictInt(doc, "ns", link.ns);
  GetText(doc, "s", link.s, std::string::npos);
  link.NodeIDType = ByteOf(doc, "NodeIDType", link.NodeIDType);
  // Only a cross link has a source: one given to a server's link would unbind it from its server
  // and leave it a link the file has no place for.
  if (link.LinkDir == ldFromAttr) {
    // A negative "OutProcOrder" is ignored. "OutOrder" and "OutAttr" override the older
    // "InputVarOrder" and "InputAttr".
    if (GetStrictInt(doc, "OutProcOrder", n) && n >= 0) link.SetOutProcOrder(n);
    if (GetStrictInt(doc, "InputVarOrder", n)) link.OutOrder = n;
    if (GetStrictInt(doc, "OutOrder", n)) link.OutOrder = n;
    if (GetText(doc, "InputAttr", text)) link.OutAttr = text;
    if (GetText(doc, "OutAttr", text)) link.OutAttr = text;
  }
  return link.ComponentOrder >= 0;
}

// "VarID" and "ServerID" are written but not read: ReadWDLink uses "VarOrder" and the index it is
// given. Node ids are written for UA only.
void WriteWDLink(TJSONDoc &doc, TWDLink &wd) {
  PutText(doc, "Tag", wd.ValueLink->TagText());
  PutText(doc, "TagReqMode", wd.ReqModeLink->TagText());
  PutInt(doc, "VarID", wd.VarIndex());
  PutInt(doc, "VarOrder", wd.VarOrder());
  PutInt(doc, "ServerID", wd.ServerIndex());
  PutInt(doc, "Action", wd.Action);
  if (wd.Protocol() == spUA) {
    WriteNodeId(doc, *wd.ValueLink, "nsInput", "NodeIDTypeVal", "iInput", "sInput");
    WriteNodeId(doc, *wd.ReqModeLink, "nsOutput", "NodeIDTypeReq", "iOutput", "sOutput");
  }
}

// Both tags have no length limit. The node ids are read whatever the protocol.
bool ReadWDLink(TJSONDoc &doc, TWDLink &wd, std::int32_t serverIndex) {
  wd.SetServerIndex(serverIndex);
  std::string text;
  if (GetText(doc, "Tag", text, std::string::npos)) wd.ValueLink->SetTag(text);
  if (GetText(doc, "TagReqMode", text, std::string::npos)) wd.ReqModeLink->SetTag(text);
  std::int32_t order = 0;
  if (GetStrictInt(doc, "VarOrder", order)) wd.SetVarOrder(order);
  GetByte(doc, "Action", wd.Action);
  ReadNodeId(doc, *wd.ValueLink, "nsInput", "NodeIDTypeVal", "iInput", "sInput");
  ReadNodeId(doc, *wd.ReqModeLink, "nsOutput", "NodeIDTypeReq", "iOutput", "sOutput");
  return wd.VarOrder() >= 0;
}

// HeIsAliveLink is the incoming link and IsAliveLink the outgoing one. Their node ids use a
// variable watchdog's keys, except for the types "NodeIDTypeI" and "NodeIDTypeO".
void WriteWDProc(TJSONDoc &doc, TProc &proc) {
  TZantLink &in = *proc.WDProc->HeIsAliveLink;
  TZantLink &out = *proc.WDProc->IsAliveLink;
  PutInt(doc, "ServerID", proc.GetWDServerID());
  PutText(doc, "ItIsAliveTag", proc.GetItIsAliveTag());
  PutText(doc, "IsAliveTag", proc.GetIsAliveTag());
  if (proc.WDProc->Protocol() == spUA) {
    WriteNodeId(doc, in, "nsInput", "NodeIDTypeI", "iInput", "sInput");
    WriteNodeId(doc, out, "nsOutput", "NodeIDTypeO", "iOutput", "sOutput");
  }
}

void ReadWDProc(TJSONDoc &doc, TProc &proc, std::int32_t serverIndex) {
  proc.SetWDServerID(serverIndex);
  TZantLink &in = *proc.WDProc->HeIsAliveLink;
  TZantLink &out = *proc.WDProc->IsAliveLink;
  std::string text;
  // The older keys are read after the current ones and win.
  if (GetText(doc, "ItIsAliveTag", text, std::string::npos)) proc.SetItIsAliveTag(text);
  if (GetText(doc, "taginput", text, std::string::npos)) proc.SetItIsAliveTag(text);
  if (GetText(doc, "IsAliveTag", text, std::string::npos)) proc.SetIsAliveTag(text);
  if (GetText(doc, "tagOutput", text, std::string::npos)) proc.SetIsAliveTag(text);
  ReadNodeId(doc, in, "nsInput", "NodeIDTypeI", "iInput", "sInput");
  ReadNodeId(doc, out, "nsOutput", "NodeIDTypeO", "iOutput", "sOutput");
  // The watchdog takes the processor's Order as it stands at this call.
  proc.WDProc->SetProcOrder(proc.Order);
}

// The watchdog's own index goes back through the setter, which binds it again.
void FinishServers(TProc &proc, bool hadServers) {
  proc.SetWDServerID(hadServers ? proc.GetWDServerID() : -1);
}

} // namespace zr
