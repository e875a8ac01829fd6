#pragma once
// The abstract data server: one connection of a processor to an outside source of tag values, with its
// eight tag groups, the read and write gates, the reconnection rule and the per-server conversions.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/znVocabulary.h"
#include "servers/znDateTime.h"

namespace zr {

class TProc;
class TZantLink;
class TZantComponent;
class TOPCServer;
class TOPCGroup;

// Server status codes; only 0, 1, 7, 9 and 10 are set by the server kinds.
enum TServerStatus : std::uint8_t {
  ssUndefined = 0,
  ssRunning = 1,
  ssFailed = 2,
  ssNotConfigured = 3,
  ssSuspended = 4,
  ssTesting = 5,
  ssComError = 6,
  ssNoConnection = 7,
  ssNoAnswer = 8,
  ssNoAccess = 9,
  ssReadOnly = 10,
};

// The text of a status code; empty for a code outside 0..10.
std::string ServerStatusText(std::uint8_t status);

// The eight tag groups, in the order every server creates them.
enum TGroupIndex : std::uint8_t {
  gControlRead = 0,
  gControlWrite,
  gOPCRead,
  gOPCWrite,
  gWDRead,
  gWDWrite,
  gWDProcRead,
  gWDProcWrite,
};
constexpr std::size_t kGroupCount = 8;

// The least time between two automatic connects of a server that does not answer, counted from the
// end of the last one: a server that takes the connection and says nothing blocks the window for a
// connect time-out at most once in that time.
inline constexpr std::int64_t kReconnectSpacingNs = 5'000'000'000;

// What a group took a link for: its address and the attribute it feeds. A link that now says
// otherwise was edited and joins its group again.
struct TLinkAddress {
  explicit TLinkAddress(const TZantLink &link);
  // Compares field by field, so that a pass over unchanged links makes no text.
  bool Same(const TZantLink &link) const;

  std::uint8_t Protocol;
  std::string Tag;
  std::int32_t Ns;
  std::uint8_t NodeIdType;
  std::int32_t NumericId;
  std::string StringId;
  std::uint8_t ComponentType;
  std::int32_t ComponentOrder;
  std::string Attr;
};

// One tag of a group. Refers to its link without owning it; freeing it clears the linked variable's flags.
class TOPCItem {
public:
  // Raises when there is no link.
  TOPCItem(TOPCGroup &group, TZantLink *link);
  virtual ~TOPCItem();
  TOPCItem(const TOPCItem &) = delete;
  TOPCItem &operator=(const TOPCItem &) = delete;

  TOPCGroup &Group;
  TZantLink *Link; // not owned
  std::int32_t LinkIndex() const;
};

class TOPCGroup {
public:
  TOPCGroup(TOPCServer &server, std::string name, std::uint8_t direction);
  virtual ~TOPCGroup();
  TOPCGroup(const TOPCGroup &) = delete;
  TOPCGroup &operator=(const TOPCGroup &) = delete;

  TOPCServer &Server;
  std::string Name;
  std::uint8_t Direction; // 1 read, 0 write
  std::vector<std::unique_ptr<TOPCItem>> Items;

  // A link the group took (whether or not its add succeeded): its address then, and the last
  // synchronisation that found it still wanted as it was.
  struct TJoined {
    TLinkAddress Address;
    std::uint64_t Seen = 0;
  };
  std::unordered_map<const TZantLink *, TJoined> Joined;

  // The server kind's add; the link counts as joined either way.
  bool AddVar(TZantLink *link);
  // From the last item: the value text marked stale, the state unset, the item freed.
  bool ClearGroup();
  // Every item once, each under its own guard; a failed item gives false, else GroupHealthy.
  bool ReadGroup();
  bool WriteGroup();
  // True when any item's link has a state the server kind counts as healthy.
  bool GroupHealthy() const;
  // Frees the items of the link without touching it; the number freed.
  std::size_t DropLink(const TZantLink *link);
};

class TOPCServer {
public:
  TOPCServer();
  // Frees the groups; each kind disconnects an open connection in its own destructor first.
  virtual ~TOPCServer();
  TOPCServer(const TOPCServer &) = delete;
  TOPCServer &operator=(const TOPCServer &) = delete;

  bool Connected = false;
  std::uint8_t RetryCount = 0;
  // 1 OPC DA, 2 OPC UA, 3 MQTT, 5 PI; set by each server kind.
  std::uint8_t Protocol = 255;
  // 0..10; 1 "works" is the state in which reads and writes happen, 7 follows a disconnect.
  std::uint8_t Status = 0;
  std::string Alias = "Source";
  TServerFormats Formats;
  TProc *Proc = nullptr; // not owned; set by the processor
  // Position in the owner processor's server list; set by the processor.
  std::int32_t Index = -1;
  // A reconnection may be tried before a read or write.
  bool AutoReconnect = true;
  // A read or write was asked of the server and it did not answer (no connection, no status 1).
  // Told once when it begins and once when the server answers again.
  bool Outage = false;
  // Links whose exchange failed in the last read or write pass, those that never joined their group
  // for want of their node included.
  std::int32_t PassFailures = 0;
  // No automatic connect before this time (the context's monotonic clock, ns); 0: at the next pass.
  std::int64_t RetryAt = 0;
  // Counts the synchronisations of the groups with the links.
  std::uint64_t SyncCount = 0;
  std::array<std::unique_ptr<TOPCGroup>, kGroupCount> Groups;

  TOPCGroup &Group(TGroupIndex index) { return *Groups[index]; }
  // The group of that name; null for another name.
  TOPCGroup *GroupByName(std::string_view name);

  // Group operations; the reads and writes answer false while the kind's library is not loaded.
  virtual bool ReadControlGroup();
  virtual bool ReadWDGroup();
  virtual bool ReadWDProcGroup();
  virtual bool ReadOPCGroup();
  virtual bool WriteControlGroup();
  virtual bool WriteWDGroup();
  virtual bool WriteWDProcGroup();
  virtual bool WriteOPCGroup();
  // Hands the connection to the groups and sorts the links in; false without an owning processor.
  virtual bool PrepareGroups();
  virtual bool ReleaseGroups();
  // Sorts the owner's links of this server into the groups; nothing when the processor has no links.
  virtual bool AddLinks();
  // The owner's links of this server with the group each belongs to, in the order AddLinks adds them.
  void RouteLinks(const std::function<void(TGroupIndex, TZantLink &)> &to) const;
  // Clears every group, "OPCGroupRead" first.
  virtual bool ClearGroups();
  // Opens the connection; true when it is open.
  virtual bool Connect() = 0;
  // Closes the connection, sets Status 7 and Connected false.
  virtual bool Disconnect() = 0;
  // Answers false in every server kind.
  virtual bool Reserved();
  // Recomputes Status from the connection.
  virtual void UpdateStatus() = 0;

  // Reads (writes) the tag groups of a mode: 0 all four, 1 control, 2 other links, 3 MV watchdogs,
  // 4 processor watchdog. True when a group read (wrote) something. Never raises.
  virtual bool ReadData(std::int32_t mode);
  virtual bool WriteData(std::int32_t mode);
  bool ReadAll() { return ReadData(0); }
  bool WriteAll() { return WriteData(0); }

  // When connected or allowed to reconnect: Disconnect, and when that succeeds, Connect.
  bool Reconnect();
  // One attempt when one is due; a failure sets status 7 and puts the next attempt
  // kReconnectSpacingNs later. Automatic reconnection goes on as long as AutoReconnect is set.
  bool TryReconnect();
  // A connect failed: the next automatic one waits its spacing.
  void NoteFailedConnect();
  // The open connection stopped answering: status 7, and the first new attempt after the spacing.
  void NoteConnectionLost();
  // Links added, edited or moved since the groups were filled leave and join them; each joins
  // once per address, so that a failure is told once. Only on a server that answers.
  void SyncGroups();
  void SetConnected(bool value);
  void SetRetryCount(std::uint8_t count);
  bool RebuildGroups();

  void SetAlias(const std::string &alias);
  void SetProtocol(std::uint8_t protocol);
  void SetStatus(std::uint8_t status);
  std::string GetStatusText() const;
  std::string GetCaption() const;

  std::string GetDateFormat() const { return Formats.LongDateFormat; }
  void SetDateFormat(const std::string &format);
  std::string GetTimeFormat() const { return Formats.LongTimeFormat; }
  void SetTimeFormat(const std::string &format);
  char GetDateSeparator() const { return Formats.DateSeparator; }
  void SetDateSeparator(char c) { Formats.DateSeparator = c; }
  char GetTimeSeparator() const { return Formats.TimeSeparator; }
  void SetTimeSeparator(char c) { Formats.TimeSeparator = c; }
  char GetDecSeparator() const { return Formats.DecimalSeparator; }
  void SetDecSeparator(char c) { Formats.DecimalSeparator = c; }
  char GetThousandSeparator() const { return Formats.ThousandSeparator; }
  void SetThousandSeparator(char c) { Formats.ThousandSeparator = c; }
  void SetFormats(const std::string &timeFormat, char timeSeparator, const std::string &dateFormat,
                  char dateSeparator, char decimalSeparator, char thousandSeparator);
  std::string DateTimeFormatText() const;

  std::string ValueToServer(std::string_view text) const;
  std::string ValueFromServer(std::string_view text) const;
  std::string DateToServer(std::string_view text) const;
  std::string DateFromServer(std::string_view text) const;

  // Kind hooks over the shared group code. The base adds nothing and exchanges nothing.
  virtual bool AddVar(TOPCGroup &group, TZantLink *link);
  virtual bool ReadItem(TOPCItem &item);
  virtual bool WriteItem(TOPCItem &item);
  // What an empty group answers to a read.
  virtual bool EmptyReadResult() const { return true; }
  virtual bool IsHealthyState(std::uint8_t state) const { return state == lhOk; }
  // False while the kind's client library is not loaded: the group operations then answer false.
  virtual bool GroupsAvailable() const { return true; }

  // Shared pieces of the kinds' adds and passes.
  // The link's own server is connected and the link goes the group's way.
  bool CanAdd(const TOPCGroup &group, const TZantLink &link) const;
  TOPCItem &AppendItem(TOPCGroup &group, std::unique_ptr<TOPCItem> item);
  // Sets the variable's read or write flag for a link of its value.
  void MarkVarLinked(const TZantLink &link);
  // The component's text as the server wants it; stored in the link's Value.
  std::string GetServerValue(TZantLink &link, bool convert);
  // Carries a server text into the linked attribute: date conversion and the server's number format
  // (when asked), the Boolean rule, the heartbeat echo, otherwise only writable attributes. A text
  // that is no number for a numeric attribute is refused: the attribute keeps its value, the link
  // fails (value "-", state 2) and says why once; the result is then false.
  bool SetComponentValue(TZantLink &link, const std::string &serverText, bool convert);
  // Tells a link's failure once, through the exchange sink: again only after the link exchanged or
  // left its group. reason completes "Ошибка: связь <component>.<attribute> (<tag>, <server>): ".
  void TellLinkFault(TZantLink &link, const std::string &reason) const;
  // The server stopped answering: told once, when the outage begins.
  void NoteOutage();

  // Frees the items of a link about to be freed.
  void DropLink(const TZantLink *link);

protected:
  using GroupOperation = bool (TOPCServer::*)();
  using PassGroups = std::array<GroupOperation, 4>;
  static const PassGroups kReadGroups;
  static const PassGroups kWriteGroups;
  // Runs one group operation under its own guard.
  bool Guarded(GroupOperation operation);
  // The gate every read and write pass shares, then the groups of the mode.
  bool Pass(std::int32_t mode, const PassGroups &groups, bool read);
  // A pass the server could not take: every link of the mode's groups fails (a read link shows "-",
  // a write link its value as not written), and the outage is told when it begins.
  bool Unanswered(std::int32_t mode, bool read);
  // A pass the server takes: the end of an outage is told.
  void Answered();

  bool ReadGroupIfAvailable(TGroupIndex index);
  bool WriteGroupIfAvailable(TGroupIndex index);
};

// The component registered under the link's Order; raises when there is none.
TZantComponent &LinkedComponent(const TZantLink &link);

// Makers of the server kinds by protocol; null for a protocol without a kind. Makers set in the context
// take the place of the built-in ones.
std::unique_ptr<TOPCServer> MakeServer(std::uint8_t protocol);

} // namespace zr
