/*
 * A data server owns the groups listed in kGroups: one read and one write group each for control
 * links, plain links, MV watchdogs and the processor watchdog. RouteLinks decides which of the
 * owner's links each group takes. At each answered pass, SyncGroups makes the groups match that
 * routing. ReadData and WriteData run one group or all of them; an unanswered pass marks the
 * routed links failed instead, and reconnects are spaced by RetryAt. A link's failure is printed
 * once, until the link succeeds or leaves. The base server adds, reads and writes nothing itself.
 */
#include "servers/znServer.h"

#include <algorithm>

#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znTables.h"
#include "model/znVar.h"
#include "model/znVocabulary.h"
#include "servers/znLink.h"
#include "servers/znServerConvert.h"

namespace zr {

namespace {

// Longest text, in bytes, kept for a link value or an alias.
constexpr std::size_t kMaxText = 255;
// A value quoted in a message is cut to this many bytes.
constexpr std::size_t kMaxShownValue = 64;

struct GroupLayout {
  const char *Name;
  // Compared with a link's LinkDir in CanAdd.
  std::uint8_t Direction;
};
// Indexed by TGroupIndex: pairs of a read group then a write group, in the order of the pass
// modes, which Unanswered relies on.
constexpr GroupLayout kGroups[kGroupCount] = {
    {"OPCGroupControlRead", 1}, {"OPCGroupControlWrite", 0}, {"OPCGroupRead", 1}, {"OPCGroupWrite", 0},
    {"WDGroupRead", 1},         {"WDGroupWrite", 0},         {"WDProcRead", 1},   {"WDProcWrite", 0},
};

// Clearing and releasing start with the plain links, then the control links, then the watchdogs.
constexpr TGroupIndex kClearOrder[kGroupCount] = {gOPCRead, gOPCWrite, gControlRead, gControlWrite,
                                                  gWDRead,  gWDWrite,  gWDProcRead,  gWDProcWrite};

bool IsDateAttr(const std::string &lowerAttr) {
  // lowerAttr must already be lowercase.
  return std::find(DateTimeAttrs.begin(), DateTimeAttrs.end(), lowerAttr) != DateTimeAttrs.end();
}

std::string Wrapped(const std::string &text) {
  // Parentheses mark the last known value of a link that no longer exchanges; "-" and an already
  // wrapped value stay as they are, so "12,5" becomes "(12,5)" only once.
  if (text == "-" || (text.size() >= 2 && text.front() == '(' && text.back() == ')')) return text;
  return CutUtf8("(" + text + ")", kMaxText);
}

// The exchange failed: the link is not in a state its server counts as healthy.
bool Failed(const TOPCServer &server, const TZantLink &link) {
  // An unset health counts as neither failed nor healthy.
  return link.LinkHealth != lhUnset && !server.IsHealthyState(link.LinkHealth);
}

// A failed exchange counts for the pass; one that succeeded may fail and be told again.
void CountOutcome(TOPCServer &server, TZantLink &link) {
  // An unset health is not counted and does not clear the told fault.
  if (Failed(server, link))
    ++server.PassFailures;
  else if (server.IsHealthyState(link.LinkHealth))
    link.ToldFault.clear();
}

// A numeric attribute by its kind's parameter table ('r' real, 'i' integer).
bool IsNumberParam(const TZantComponent &component, const std::string &lowerAttr) {
  const TAttrEditor *table = ParamTableFor(component.ComponentType);
  // A kind without a parameter table has no numeric attributes.
  if (table == nullptr) return false;
  const char type = table->TypeCharOf(lowerAttr);
  return type == 'r' || type == 'i';
}

// The variable an item's link feeds, or null; never raises.
TVar *LinkedVar(const TZantLink &link) noexcept {
  if (link.ComponentType != ctVar || link.Proc == nullptr) return nullptr;
  // The catch lets the item destructor call this without risking an exception.
  try {
    return dynamic_cast<TVar *>(link.Proc->ComponentByOrder(link.ComponentOrder));
  } catch (...) {
    return nullptr;
  }
}

} // namespace

// Snapshot of every field that decides where a link is exchanged; SyncGroups compares it with the
// live link through Same to spot an edited address.
TLinkAddress::TLinkAddress(const TZantLink &link)
    : Protocol(link.Protocol), Tag(link.Tag), Ns(link.ns), NodeIdType(link.NodeIDType), NumericId(link.i),
      StringId(link.s), ComponentType(link.ComponentType), ComponentOrder(link.ComponentOrder),
      Attr(link.Attr) {}

bool TLinkAddress::Same(const TZantLink &link) const {
  return Protocol == link.Protocol && Tag == link.Tag && Ns == link.ns && NodeIdType == link.NodeIDType &&
         NumericId == link.i && StringId == link.s && ComponentType == link.ComponentType &&
         ComponentOrder == link.ComponentOrder && Attr == link.Attr;
}

std::string ServerStatusText(std::uint8_t status) {
  static const char *const texts[] = {
      "Статус не определен", "Работает",         "Вышел из строя", "Не сконфигурирован",
      "Приостановлен",       "Тестирование",     "Ошибка COM",     "Нет соединения",
      "Сервер не отвечает",  "Нет прав доступа", "Только чтение",
  };
  // Indexed by the status itself; a status above ssReadOnly has no text.
  return status <= ssReadOnly ? texts[status] : std::string();
}

TZantComponent &LinkedComponent(const TZantLink &link) {
  TZantComponent *component =
      link.Proc != nullptr ? link.Proc->ComponentByOrder(link.ComponentOrder) : nullptr;
  // Also thrown when the link has no owner.
  if (component == nullptr)
    throw Error("Ошибка: компонент с порядковым номером " + IntToText(link.ComponentOrder) +
                " не зарегистрирован");
  return *component;
}

// ---- items and groups ----

TOPCItem::TOPCItem(TOPCGroup &group, TZantLink *link) : Group(group), Link(link) {
  // An item therefore always starts with a link.
  if (link == nullptr) throw Error("Ошибка: для OPC переменной не назначена связь.");
}

TOPCItem::~TOPCItem() {
  // Both flags are cleared even when another item still feeds the variable; after items leave,
  // SyncGroups marks again the variables of the items that remain.
  if (TVar *var = Link != nullptr ? LinkedVar(*Link) : nullptr) {
    var->LinkedRead = false;
    var->LinkedWrite = false;
  }
  Link = nullptr;
}

std::int32_t TOPCItem::LinkIndex() const {
  return Link != nullptr ? Link->ListIndex() : -1;
}

TOPCGroup::TOPCGroup(TOPCServer &server, std::string name, std::uint8_t direction)
    : Server(server), Name(std::move(name)), Direction(direction) {}

TOPCGroup::~TOPCGroup() {
  ClearGroup();
}

bool TOPCGroup::AddVar(TZantLink *link) {
  // The link is recorded as joined before the server is asked, so it stays recorded when the
  // server adds no item or throws, and SyncGroups does not retry it while its address is
  // unchanged.
  if (link != nullptr) Joined.insert_or_assign(link, TJoined{TLinkAddress(*link)});
  return Server.AddVar(*this, link);
}

bool TOPCGroup::ClearGroup() {
  Joined.clear();
  // Popping from the back destroys each item, and the item's destructor clears its variable's
  // flags.
  while (!Items.empty()) {
    if (TZantLink *link = Items.back()->Link) {
      // The value is wrapped so the last reading shows as stale; health and the told fault start
      // over.
      if (link->Value != "-") link->Value = CutUtf8("(" + link->Value + ")", kMaxText);
      link->LinkHealth = lhUnset;
      link->ToldFault.clear();
    }
    Items.pop_back();
  }
  return true;
}

bool TOPCGroup::ReadGroup() {
  // An empty read group leaves the result to the server, while an empty write group counts as
  // success.
  if (Items.empty()) return Server.EmptyReadResult();
  bool failed = false;
  for (const auto &item : Items) {
    try {
      Server.ReadItem(*item);
    } catch (...) {
      // A failing item does not stop the others: its value becomes "-" and its failure is printed
      // once.
      failed = true;
      if (item->Link != nullptr) {
        item->Link->Value = "-";
        item->Link->LinkHealth = lhFailed;
        Server.TellLinkFault(*item->Link, CurrentErrorText());
      }
    }
    // Failed and succeeded items are both counted, so PassFailures covers the whole group.
    if (item->Link != nullptr) CountOutcome(Server, *item->Link);
  }
  // True only when no item threw and at least one item ended healthy.
  return !failed && GroupHealthy();
}

bool TOPCGroup::WriteGroup() {
  if (Items.empty()) return true;
  bool failed = false;
  for (const auto &item : Items) {
    try {
      Server.WriteItem(*item);
    } catch (...) {
      failed = true;
      if (item->Link != nullptr) {
        // A failed write keeps the value it tried to send, in parentheses.
        item->Link->Value = Wrapped(item->Link->Value);
        item->Link->LinkHealth = lhFailed;
        Server.TellLinkFault(*item->Link, CurrentErrorText());
      }
    }
    if (item->Link != nullptr) CountOutcome(Server, *item->Link);
  }
  return !failed && GroupHealthy();
}

bool TOPCGroup::GroupHealthy() const {
  // One healthy item is enough.
  return std::any_of(Items.begin(), Items.end(), [this](const auto &item) {
    return item->Link != nullptr && Server.IsHealthyState(item->Link->LinkHealth);
  });
}

std::size_t TOPCGroup::DropLink(const TZantLink *link) {
  // Every item of the link goes, not only the first, and the number removed is returned.
  Joined.erase(link);
  const auto before = Items.size();
  Items.erase(
      std::remove_if(Items.begin(), Items.end(), [link](const auto &item) { return item->Link == link; }),
      Items.end());
  return before - Items.size();
}

// ---- the server ----

TOPCServer::TOPCServer() {
  // The index order matches kGroups and TGroupIndex.
  for (std::size_t k = 0; k < kGroupCount; ++k)
    Groups[k] = std::make_unique<TOPCGroup>(*this, kGroups[k].Name, kGroups[k].Direction);
}

TOPCServer::~TOPCServer() {
  // Groups go in kClearOrder, and each group's destructor clears its items.
  for (TGroupIndex index : kClearOrder)
    Groups[index].reset();
  Proc = nullptr;
}

TOPCGroup *TOPCServer::GroupByName(std::string_view name) {
  for (const auto &group : Groups)
    if (group->Name == name) return group.get();
  return nullptr;
}

bool TOPCServer::ReadGroupIfAvailable(TGroupIndex index) {
  // Nothing is tried when GroupsAvailable is false.
  return GroupsAvailable() && Group(index).ReadGroup();
}
bool TOPCServer::WriteGroupIfAvailable(TGroupIndex index) {
  return GroupsAvailable() && Group(index).WriteGroup();
}

bool TOPCServer::ReadControlGroup() {
  return ReadGroupIfAvailable(gControlRead);
}
bool TOPCServer::ReadWDGroup() {
  return ReadGroupIfAvailable(gWDRead);
}
bool TOPCServer::ReadWDProcGroup() {
  return ReadGroupIfAvailable(gWDProcRead);
}
bool TOPCServer::ReadOPCGroup() {
  return ReadGroupIfAvailable(gOPCRead);
}
bool TOPCServer::WriteControlGroup() {
  return WriteGroupIfAvailable(gControlWrite);
}
bool TOPCServer::WriteWDGroup() {
  return WriteGroupIfAvailable(gWDWrite);
}
bool TOPCServer::WriteWDProcGroup() {
  return WriteGroupIfAvailable(gWDProcWrite);
}
bool TOPCServer::WriteOPCGroup() {
  return WriteGroupIfAvailable(gOPCWrite);
}

bool TOPCServer::PrepareGroups() {
  if (Proc == nullptr) return false;
  AddLinks();
  return true;
}

bool TOPCServer::ReleaseGroups() {
  return ClearGroups();
}

bool TOPCServer::AddLinks() {
  // Adds every routed link without looking at Joined.
  RouteLinks([this](TGroupIndex group, TZantLink &link) { Group(group).AddVar(&link); });
  return true;
}

void TOPCServer::RouteLinks(const std::function<void(TGroupIndex, TZantLink &)> &to) const {
  // Links are taken in the owner's list order, then the MV watchdogs, then the processor watchdog.
  if (Proc == nullptr || Proc->Links.empty()) return;
  for (const auto &link : Proc->Links) {
    // Only links naming this server by ServerID are routed, and a LinkDir other than from or to
    // the server is skipped.
    if (link->ServerID != Index) continue;
    if (link->LinkDir == ldFromServer)
      to(link->ControlLink ? gControlRead : gOPCRead, *link);
    else if (link->LinkDir == ldToServer)
      to(link->ControlLink ? gControlWrite : gOPCWrite, *link);
  }
  for (const auto &wd : Proc->WDLinks) {
    // A watchdog pair is routed only when both of its links name this server.
    if (wd->ValueLink->ServerID == Index && wd->ReqModeLink->ServerID == Index) {
      to(gWDRead, *wd->ValueLink);
      to(gWDWrite, *wd->ReqModeLink);
    }
  }
  if (const TWDProc *wd = Proc->WDProc.get();
      wd != nullptr && wd->IsAliveLink->ServerID == Index && wd->HeIsAliveLink->ServerID == Index) {
    // The partner's echo is read, and the own heartbeat is written.
    to(gWDProcRead, *wd->HeIsAliveLink);
    to(gWDProcWrite, *wd->IsAliveLink);
  }
}

bool TOPCServer::ClearGroups() {
  for (TGroupIndex index : kClearOrder)
    Group(index).ClearGroup();
  // Links an unanswered pass failed outside any group leave the exchange as the group items did,
  // so that no failure outlives the connection.
  RouteLinks([](TGroupIndex, TZantLink &link) {
    // Links that ClearGroup already reset are skipped here.
    if (link.LinkHealth == lhUnset) return;
    link.Value = Wrapped(link.Value);
    link.LinkHealth = lhUnset;
    link.ToldFault.clear();
  });
  return true;
}

bool TOPCServer::Reserved() {
  return false;
}

bool TOPCServer::Guarded(GroupOperation operation) {
  try {
    // Any exception from a group counts as a failed group and does not end the pass.
    return (this->*operation)();
  } catch (...) {
    return false;
  }
}

// The group operations of a pass in mode order: control, other links, MV watchdogs, processor watchdog.
const TOPCServer::PassGroups TOPCServer::kReadGroups = {&TOPCServer::ReadControlGroup,
                                                        &TOPCServer::ReadOPCGroup, &TOPCServer::ReadWDGroup,
                                                        &TOPCServer::ReadWDProcGroup};
// Same order as kReadGroups: pass mode k runs element k - 1.
const TOPCServer::PassGroups TOPCServer::kWriteGroups = {
    &TOPCServer::WriteControlGroup, &TOPCServer::WriteOPCGroup, &TOPCServer::WriteWDGroup,
    &TOPCServer::WriteWDProcGroup};

bool TOPCServer::Pass(std::int32_t mode, const PassGroups &groups, bool read) {
  // PassFailures counts this pass only.
  PassFailures = 0;
  // With no connection and no automatic reconnect, no connect is tried.
  if (!Connected && !AutoReconnect) return Unanswered(mode, read);
  // With the switch off too: a server that went away, or whose address was edited, is found again
  // by the exchange itself.
  if (Status != ssRunning) TryReconnect();
  if (Status != ssRunning) return Unanswered(mode, read);
  Answered();
  // Group membership is brought up to date before any group runs.
  SyncGroups();
  if (mode == 0) {
    // Every group goes whatever the others answered.
    bool any = false;
    // Guarded is called before any is tested so that every group runs; with any first, the later
    // groups would be skipped once one group succeeded.
    for (GroupOperation operation : groups)
      any = Guarded(operation) || any;
    return any;
  }
  // Negative modes, or modes past the number of groups, run nothing; mode 2 runs ReadOPCGroup or
  // WriteOPCGroup.
  if (mode < 1 || mode > static_cast<std::int32_t>(groups.size())) return false;
  return Guarded(groups[static_cast<std::size_t>(mode - 1)]);
}

bool TOPCServer::ReadData(std::int32_t mode) {
  return Pass(mode, kReadGroups, true);
}

bool TOPCServer::WriteData(std::int32_t mode) {
  return Pass(mode, kWriteGroups, false);
}

bool TOPCServer::Unanswered(std::int32_t mode, bool read) {
  // Modes outside the pass range are refused without marking any link.
  if (mode < 0 || mode > static_cast<std::int32_t>(kReadGroups.size())) return false;
  // Groups come in pairs, read before write, in the order of the pass modes.
  RouteLinks([&](TGroupIndex group, TZantLink &link) {
    const bool readGroup = group % 2 == 0;
    // Mode 3 on a read pass takes only the group at index 4, because 4 % 2 == 0 and 4 / 2 == 3 -
    // 1.
    if (readGroup != read || (mode != 0 && group / 2 != mode - 1)) return;
    ++PassFailures;
    // Reads lose their value, and writes keep theirs in parentheses.
    link.Value = read ? std::string("-") : Wrapped(link.Value);
    link.LinkHealth = lhFailed;
  });
  NoteOutage();
  return false;
}

void TOPCServer::NoteOutage() {
  // One message per outage; Answered prints the recovery and rearms it.
  if (Outage) return;
  Outage = true;
  ctx().ExchangePrn.Print("Ошибка: сервер " + Alias + " не отвечает, обмен данными прерван");
}

void TOPCServer::Answered() {
  if (!Outage) return;
  Outage = false;
  ctx().ExchangePrn.Print("Сервер " + Alias + " снова отвечает, обмен данными восстановлен");
}

bool TOPCServer::Reconnect() {
  if (!Connected && !AutoReconnect) return false;
  // Connect is tried only after Disconnect succeeds.
  return Disconnect() && Connect();
}

bool TOPCServer::TryReconnect() {
  // Too early: nothing is tried and nothing changes.
  if (AutoReconnect && ctx().MonotonicNs() < RetryAt) return false;
  // Without AutoReconnect nothing is tried, ok stays false and Status is left untouched.
  const bool ok = AutoReconnect && Reconnect();
  if (AutoReconnect && !ok) Status = ssNoConnection;
  // A connection that opens and does not answer failed as well.
  if (AutoReconnect && Status != ssRunning) NoteFailedConnect();
  // A failed attempt disconnects, and a successful one resets RetryCount.
  SetConnected(ok);
  return ok;
}

void TOPCServer::NoteFailedConnect() {
  // RetryCount stops at 255 instead of wrapping.
  if (RetryCount < 255) ++RetryCount;
  // The next attempt comes no earlier than kReconnectSpacingNs from now, on the monotonic clock.
  RetryAt = ctx().MonotonicNs() + kReconnectSpacingNs;
}

void TOPCServer::NoteConnectionLost() {
  Status = ssNoConnection;
  RetryAt = ctx().MonotonicNs() + kReconnectSpacingNs;
}

void TOPCServer::SyncGroups() {
  if (!Connected || Proc == nullptr) return;
  // A fresh stamp per call separates entries confirmed in this call from stale ones.
  const std::uint64_t stamp = ++SyncCount;
  // What no group holds as it is now, in the order the links join.
  std::vector<std::pair<TGroupIndex, TZantLink *>> joining;
  RouteLinks([&](TGroupIndex group, TZantLink &link) {
    const auto it = Group(group).Joined.find(&link);
    // A link whose address was edited goes to joining while its old entry stays unseen, so it
    // first leaves and then joins again.
    if (it != Group(group).Joined.end() && it->second.Address.Same(link))
      it->second.Seen = stamp;
    else
      joining.emplace_back(group, &link);
  });
  // A link that moved to another server which took it already is that server's to show.
  const auto takenElsewhere = [this](const TZantLink &link) {
    // A link that is for this server, that names no valid server, or that has not joined elsewhere
    // yet is reset by this server.
    if (link.ServerID == Index || link.ServerID < 0 || link.ServerID >= Proc->ServerCount()) return false;
    const auto &groups = Proc->Servers[static_cast<std::size_t>(link.ServerID)]->Groups;
    return std::any_of(groups.begin(), groups.end(),
                       [&](const auto &g) { return g->Joined.count(&link) != 0; });
  };
  // Every leave before any join, so that a link moving between groups ends in its new state.
  bool left = false;
  for (const auto &group : Groups) {
    // Links are collected first because DropLink erases from Joined, which is being iterated.
    std::vector<TZantLink *> leaving;
    for (const auto &[link, joined] : group->Joined)
      if (joined.Seen != stamp) leaving.push_back(const_cast<TZantLink *>(link));
    for (TZantLink *link : leaving) {
      group->DropLink(link);
      left = true;
      // The other server already shows this link's state, so its value and health are left alone.
      if (takenElsewhere(*link)) continue;
      link->Value = Wrapped(link->Value);
      link->LinkHealth = lhUnset;
      link->ToldFault.clear();
    }
  }
  // A freed item clears its variable's flags, which other items (of any server) may still hold.
  if (left)
    for (const auto &server : Proc->Servers)
      for (const auto &group : server->Groups)
        for (const auto &item : group->Items)
          if (item->Link != nullptr) MarkVarLinked(*item->Link);
  // A join that throws marks only that link failed and lets the others join.
  for (const auto &[group, link] : joining) {
    try {
      Group(group).AddVar(link);
    } catch (...) {
      link->Value = "-";
      link->LinkHealth = lhFailed;
      TellLinkFault(*link, CurrentErrorText());
    }
  }
}

void TOPCServer::SetConnected(bool value) {
  // A successful connect resets RetryCount even when already connected.
  if (value) RetryCount = 0;
  if (value == Connected) return;
  // Disconnect calls back here: the flag is stored first so that the second call finds nothing to do.
  Connected = value;
  if (!value) Disconnect();
}

void TOPCServer::SetRetryCount(std::uint8_t count) {
  // A count of 1 or more turns AutoReconnect off and 0 leaves it unchanged; the counter itself
  // always restarts at 0.
  if (count >= 1) AutoReconnect = false;
  RetryCount = 0;
}

bool TOPCServer::RebuildGroups() {
  // Without SyncGroups' comparison, every routed link is added anew.
  ClearGroups();
  return AddLinks();
}

void TOPCServer::SetAlias(const std::string &alias) {
  std::string cut = CutUtf8(alias, kMaxText);
  // Assigns only when the cut text differs.
  if (cut != Alias) Alias = std::move(cut);
}

void TOPCServer::SetProtocol(std::uint8_t protocol) {
  // Values outside 1..5 are ignored.
  if (protocol >= 1 && protocol <= 5) Protocol = protocol;
}

void TOPCServer::SetStatus(std::uint8_t status) {
  // Unknown statuses are ignored, so GetStatusText always finds a text.
  if (status <= ssReadOnly) Status = status;
}

std::string TOPCServer::GetStatusText() const {
  return ServerStatusText(Status);
}

std::string TOPCServer::GetCaption() const {
  return Alias + " (" + ProtocolText(Protocol) + ")";
}

void TOPCServer::SetDateFormat(const std::string &format) {
  // Short and long forms are kept equal, so tokens expanding either one give the same text.
  Formats.ShortDateFormat = format;
  Formats.LongDateFormat = format;
}

void TOPCServer::SetTimeFormat(const std::string &format) {
  Formats.ShortTimeFormat = format;
  Formats.LongTimeFormat = format;
}

void TOPCServer::SetFormats(const std::string &timeFormat, char timeSeparator, const std::string &dateFormat,
                            char dateSeparator, char decimalSeparator, char thousandSeparator) {
  // A call replaces all six values; the formats are set before their separators.
  SetTimeFormat(timeFormat);
  Formats.TimeSeparator = timeSeparator;
  SetDateFormat(dateFormat);
  Formats.DateSeparator = dateSeparator;
  Formats.DecimalSeparator = decimalSeparator;
  Formats.ThousandSeparator = thousandSeparator;
}

std::string TOPCServer::DateTimeFormatText() const {
  return GetDateFormat() + " " + GetTimeFormat();
}

std::string TOPCServer::ValueToServer(std::string_view text) const {
  // Conversions use this server's own Formats.
  return zr::ValueToServer(text, Formats);
}
std::string TOPCServer::ValueFromServer(std::string_view text) const {
  return zr::ValueFromServer(text, Formats);
}
std::string TOPCServer::DateToServer(std::string_view text) const {
  return zr::DateToServer(text, Formats);
}
std::string TOPCServer::DateFromServer(std::string_view text) const {
  return zr::DateFromServer(text, Formats);
}

bool TOPCServer::AddVar(TOPCGroup &, TZantLink *link) {
  // The base server adds no item for a valid link.
  if (link == nullptr) throw Error("Ошибка: для OPC переменной не назначена связь.");
  return false;
}

bool TOPCServer::ReadItem(TOPCItem &) {
  return false;
}
bool TOPCServer::WriteItem(TOPCItem &) {
  return false;
}

bool TOPCServer::CanAdd(const TOPCGroup &group, const TZantLink &link) const {
  // The server checked is the one the link names, which must exist and be connected, and the
  // link's direction must equal the group's.
  if (link.LinkDir != group.Direction || Proc == nullptr || link.ServerID < 0 ||
      link.ServerID >= static_cast<std::int32_t>(Proc->Servers.size()))
    return false;
  const auto &server = Proc->Servers[static_cast<std::size_t>(link.ServerID)];
  return server != nullptr && server->Connected;
}

TOPCItem &TOPCServer::AppendItem(TOPCGroup &group, std::unique_ptr<TOPCItem> item) {
  // The group takes ownership; the returned reference stays valid while the group holds the item.
  group.Items.push_back(std::move(item));
  return *group.Items.back();
}

void TOPCServer::MarkVarLinked(const TZantLink &link) {
  const std::string attr = LowerLatin(link.Attr);
  // Only the value attributes mark the variable; other attributes, or a LinkDir other than to or
  // from the server, mark nothing.
  if (attr != "procvalue" && attr != "value") return;
  TVar *var = LinkedVar(link);
  if (var == nullptr) return;
  if (link.LinkDir == ldToServer)
    var->LinkedWrite = true;
  else if (link.LinkDir == ldFromServer)
    var->LinkedRead = true;
}

std::string TOPCServer::GetServerValue(TZantLink &link, bool convert) {
  // Only write links that name a server are accepted.
  if (link.LinkDir != ldToServer)
    throw Error("Ошибка: неправильно задано направление связи с тэгом " + link.TagText());
  if (link.ServerID == -1) throw Error("Ошибка: не задан индекс сервера для связи с тэгом " + link.TagText());
  TZantComponent &component = LinkedComponent(link);
  const std::string attr = LowerLatin(link.Attr);
  // Components above ctScript give empty text.
  std::string text = component.ComponentType <= ctScript ? component.GetParamRaw(attr) : std::string();
  // Date attributes use the date conversion, and all others the number conversion.
  if (convert) text = IsDateAttr(attr) ? DateToServer(text) : ValueToServer(text);
  // The stored copy is cut, while the returned text is whole.
  link.Value = CutUtf8(text, kMaxText);
  return text;
}

bool TOPCServer::SetComponentValue(TZantLink &link, const std::string &serverText, bool convert) {
  if (link.LinkDir != ldFromServer)
    throw Error("Ошибка: неправильно задано направление связи для тэга " + link.TagText());
  TZantComponent &component = LinkedComponent(link);
  // Components above ctScript are accepted and ignored.
  if (component.ComponentType > ctScript) return true;
  const std::string attr = LowerLatin(link.Attr);
  std::string text = serverText;
  if (convert) text = IsDateAttr(attr) ? DateFromServer(text) : ValueFromServer(text);
  // The tolerant reader would take such a text for 0: the value read is not used at all.
  if (!IsDateAttr(attr) && IsNumberParam(component, attr) && !ReadServerNumber(text, ',', '.')) {
    link.Value = "-";
    link.LinkHealth = lhFailed;
    // The message quotes the server's text before conversion, cut to kMaxShownValue bytes.
    TellLinkFault(link, "значение \"" + CutUtf8(serverText, kMaxShownValue) + "\" не является числом");
    return false;
  }
  // The partner's echo is fixed by the system, whatever the table says of "heisalive".
  if (Proc != nullptr && Proc->WDProc != nullptr && &link == Proc->WDProc->HeIsAliveLink.get()) {
    // SetParam skips the checks that SetParamChecked applies.
    component.SetParam(attr, text);
    return true;
  }
  // A server's true may come as "-1", which the text reader takes for false.
  if (component.IsBoolParam(attr)) {
    // Any nonzero number becomes true, so "-1" and "1" both give the true text.
    if (const auto number = ReadServerNumber(text, ',', '.')) text = BoolToText(*number != 0);
  }
  component.SetParamChecked(attr, text);
  return true;
}

void TOPCServer::TellLinkFault(TZantLink &link, const std::string &reason) const {
  const TZantComponent *component =
      link.Proc != nullptr ? link.Proc->ComponentByOrder(link.ComponentOrder) : nullptr;
  // The component shows as "?" when it is not registered.
  const std::string text = "Ошибка: связь " + (component != nullptr ? component->Name : std::string("?")) +
                           "." + link.Attr + " (" + link.TagText() + ", " + Alias + "): " + reason;
  // One line per run of failures: a value that changes at every step must not make a line each.
  if (!link.ToldFault.empty()) return;
  // Only the first failure of a run is kept and printed; later ones, even with other reasons, are
  // dropped until ToldFault is cleared.
  link.ToldFault = text;
  ctx().ExchangePrn.Print(text);
}

void TOPCServer::DropLink(const TZantLink *link) {
  // Also removes the link from each group's Joined.
  for (const auto &group : Groups)
    if (group) group->DropLink(link);
}

} // namespace zr
