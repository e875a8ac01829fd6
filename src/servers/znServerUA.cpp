/*
 * Binds OPC UA nodes to component values through one UA_Client held by TUAServer. Free helpers
 * convert between UA_Variant scalars and the program's texts. TOPCUAVar holds each item's node,
 * variant, status and client, and TOPCUAGroup carries the client for its items. Connect creates
 * and connects the client, probes the status and calls PrepareGroups, which hands the client to
 * every group and adds the links. AddVar resolves each node and its data type once, and ReadItem
 * and WriteItem then move values, turning status codes into link health. A lost connection sets
 * Lost, after which adds, reads and writes fail without network calls until Disconnect and a new
 * Connect.
 */
#include "servers/znServerUA.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "model/znApp.h"
#include "model/znComponent.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znError.h"
#include "servers/znDateTime.h"
#include "servers/znLink.h"
#include "servers/znServerConvert.h"

namespace zr {

namespace {

// Byte cap for texts put on links and into error messages.
constexpr std::size_t kMaxText = 255;

const char *const kNoTypeRead =
    "Ошибка: не определена функция преобразования значения OPC в строку для типа с кодом ";
const char *const kNoTypeWrite = "Ошибка: не определена функция определения значения OPC для типа с кодом ";
const char *const kNoLink = "Ошибка: для переменной OPC не назначена связь.";
const char *const kReadDirection =
    "Ошибка: неправильно определено направление связи - вместо чтения в OPC определена чтение из OPC.";
const char *const kWriteDirection =
    R"(Ошибка: неправильно определено направление связи - вместо "запись в OPC" определено "чтение из OPC".)";

// The quoted input is cut to 255 bytes.
[[noreturn]] void ThrowConversion(std::string_view text, const std::string &what) {
  throw Error("Ошибка преобразования: '" + CutUtf8(text, kMaxText) + "' " + what);
}

// 32 bytes hold any 64-bit integer: up to 20 digits and a sign.
template <class T> std::string IntegerText(T x) {
  char buf[32];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, x).ptr);
}

// Gives nullopt when the variant does not hold a scalar of that type.
template <int TypeIndex> std::optional<std::string> IntegerValueText(const UA_Variant &value) {
  const auto x = UAVariantGet<TypeIndex>(value);
  if (!x) return std::nullopt;
  return IntegerText(*x);
}

// The shortest decimal text of the 32-bit value, written as a double with 15 digits: a text of at most
// nine significant digits comes back unchanged, in the program's number form.
std::string FloatText(float x) {
  // Non-finite values are passed through as they are.
  if (!std::isfinite(x)) return RunTimeFloatText(x);
  char buf[64];
  // 0.1f gives the shortest text "0.1", which reads back as the double 0.1. Converting the float
  // directly would give 0.100000001490116.
  const auto end = std::to_chars(buf, buf + sizeof buf, x).ptr;
  double shortest = 0;
  std::from_chars(buf, end, shortest);
  return RunTimeFloatText(shortest);
}

// Exactly the range of T, in plain decimal with an optional sign.
template <class T> T IntegerFromText(std::string_view text, const char *typeName) {
  // Only an optional sign and plain digits are accepted; anything else is "not an integer". The
  // magnitude is read as uint64, and a value past that also counts as out of range.
  std::string_view digits = TrimBlanks(text);
  const bool negative = !digits.empty() && digits.front() == '-';
  if (!digits.empty() && (digits.front() == '+' || negative)) digits.remove_prefix(1);
  if (digits.empty() ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    ThrowConversion(text, "не является целым числом");
  std::uint64_t magnitude = 0;
  const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  const auto outOfRange = [&] {
    ThrowConversion(text, std::string("вне диапазона значений типа ") + typeName);
  };
  if (ec != std::errc() || ptr != digits.data() + digits.size()) outOfRange();
  if (!negative) {
    if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) outOfRange();
    return static_cast<T>(magnitude);
  }
  // "-0" gives 0 for unsigned types too, while "-1" is out of range for them.
  if (magnitude == 0) return 0;
  if constexpr (std::is_unsigned_v<T>) {
    outOfRange();
  } else {
    // The magnitude of the most negative value is one more than the largest positive one.
    const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<T>::max()) + 1;
    if (magnitude > limit) outOfRange();
    // Negating magnitude-1 and then subtracting 1 avoids negating 2^63 for Int64.
    return static_cast<T>(-static_cast<std::int64_t>(magnitude - 1) - 1);
  }
  return 0;
}

// A number with the program's decimal mark (the other mark is taken too).
std::optional<double> ProgramNumber(std::string_view text) {
  const char mark = ctx().DecimalMark;
  // With '.' as the program's mark, ',' is accepted too, so "2,5" reads as 2.5, and the other way
  // round.
  return ReadServerNumber(text, mark, mark == ',' ? '.' : ',');
}

double NumberFromText(std::string_view text) {
  const auto x = ProgramNumber(text);
  if (!x) ThrowConversion(text, "не является числом");
  return *x;
}

float FloatFromText(std::string_view text) {
  const double x = NumberFromText(text);
  // Numbers up to half a step above the largest value still round to it.
  constexpr double kLimit = 0x1.ffffffp+127;
  if (std::fabs(x) >= kLimit) ThrowConversion(text, "вне диапазона значений типа Float");
  // Values between FLT_MAX and the limit clamp to ±FLT_MAX; 3.5e38 is an error.
  if (std::fabs(x) > FLT_MAX) return x > 0 ? FLT_MAX : -FLT_MAX;
  return static_cast<float>(x);
}

bool BoolFromText(std::string_view text) {
  // Accepts "true" and "false" in any Latin case, otherwise any number: "-1" gives true and "0,0"
  // gives false.
  const std::string word = LowerLatin(std::string(TrimBlanks(text)));
  if (word == "true") return true;
  if (word == "false") return false;
  const auto x = ProgramNumber(text);
  if (!x) ThrowConversion(text, "не является логическим значением");
  return *x != 0;
}

template <int TypeIndex> void Set(UA_Variant &value, const typename UAScalar<TypeIndex>::Type &x) {
  // A status other than GOOD from storing the scalar raises an error that carries the status text.
  const UA_StatusCode rc = UAVariantSet<TypeIndex>(value, x);
  if (rc != UA_STATUSCODE_GOOD) throw Error("Ошибка: значение OPC UA не создано: " + UAStatusText(rc));
}

void LogToMain(const std::string &text) {
  ctx().LogPrn.Print(text);
}

// The node a link names; false for an unset type, a namespace outside 0..65535 or a negative
// identifier, which would otherwise address some unrelated node.
bool LinkNode(const TZantLink &link, TUANodeId &node) {
  if (link.ns < 0 || link.ns > 65535) return false;
  const auto ns = static_cast<UA_UInt16>(link.ns);
  // A numeric id is used only when it is not negative; a string id takes link.s as it is.
  if (link.NodeIDType == kNodeIdNumeric && link.i >= 0) {
    node = UANodeIdNumeric(ns, static_cast<UA_UInt32>(link.i));
    return true;
  }
  if (link.NodeIDType == kNodeIdString) {
    node = UANodeIdString(ns, link.s);
    return true;
  }
  return false;
}

// Null for an item that is not a UA variable; callers then return false.
TOPCUAVar *AsVar(TOPCItem &item) {
  return dynamic_cast<TOPCUAVar *>(&item);
}

} // namespace

// ---- conversions ----

std::optional<std::string> UAValueToText(const UA_Variant &value, int typeIndex) {
  // Integer types, DateTime included as its tick count, give decimal text. Boolean gives "-1" or
  // "0", floats give the program's number form, and String gives its text. The Variant index and a
  // variant of another type give nullopt, and an index outside the table throws.
  switch (typeIndex) {
  case UA_TYPES_BOOLEAN: {
    const auto b = UAVariantGet<UA_TYPES_BOOLEAN>(value);
    if (!b) return std::nullopt;
    return *b ? "-1" : "0";
  }
  case UA_TYPES_SBYTE:
    return IntegerValueText<UA_TYPES_SBYTE>(value);
  case UA_TYPES_BYTE:
    return IntegerValueText<UA_TYPES_BYTE>(value);
  case UA_TYPES_INT16:
    return IntegerValueText<UA_TYPES_INT16>(value);
  case UA_TYPES_UINT16:
    return IntegerValueText<UA_TYPES_UINT16>(value);
  case UA_TYPES_INT32:
    return IntegerValueText<UA_TYPES_INT32>(value);
  case UA_TYPES_UINT32:
    return IntegerValueText<UA_TYPES_UINT32>(value);
  case UA_TYPES_INT64:
    return IntegerValueText<UA_TYPES_INT64>(value);
  case UA_TYPES_UINT64:
    return IntegerValueText<UA_TYPES_UINT64>(value);
  case UA_TYPES_DATETIME:
    return IntegerValueText<UA_TYPES_DATETIME>(value);
  case UA_TYPES_FLOAT: {
    const auto x = UAVariantGet<UA_TYPES_FLOAT>(value);
    if (!x) return std::nullopt;
    return FloatText(*x);
  }
  case UA_TYPES_DOUBLE: {
    const auto x = UAVariantGet<UA_TYPES_DOUBLE>(value);
    if (!x) return std::nullopt;
    return RunTimeFloatText(*x);
  }
  case UA_TYPES_STRING:
    return UAVariantGet<UA_TYPES_STRING>(value);
  case UA_TYPES_VARIANT:
    return std::nullopt;
  default:
    throw Error(kNoTypeRead + std::to_string(typeIndex));
  }
}

// Converts text into a scalar of the node's type. A String node and a node left at the Variant
// index both receive a String. A text that does not fit the type raises a conversion error.
void UATextToValue(std::string_view text, int typeIndex, UA_Variant &value) {
  switch (typeIndex) {
  case UA_TYPES_BOOLEAN:
    return Set<UA_TYPES_BOOLEAN>(value, BoolFromText(text));
  case UA_TYPES_SBYTE:
    return Set<UA_TYPES_SBYTE>(value, IntegerFromText<UA_SByte>(text, "SByte"));
  case UA_TYPES_BYTE:
    return Set<UA_TYPES_BYTE>(value, IntegerFromText<UA_Byte>(text, "Byte"));
  case UA_TYPES_INT16:
    return Set<UA_TYPES_INT16>(value, IntegerFromText<UA_Int16>(text, "Int16"));
  case UA_TYPES_UINT16:
    return Set<UA_TYPES_UINT16>(value, IntegerFromText<UA_UInt16>(text, "UInt16"));
  case UA_TYPES_INT32:
    return Set<UA_TYPES_INT32>(value, IntegerFromText<UA_Int32>(text, "Int32"));
  case UA_TYPES_UINT32:
    return Set<UA_TYPES_UINT32>(value, IntegerFromText<UA_UInt32>(text, "UInt32"));
  case UA_TYPES_INT64:
    return Set<UA_TYPES_INT64>(value, IntegerFromText<UA_Int64>(text, "Int64"));
  case UA_TYPES_UINT64:
    return Set<UA_TYPES_UINT64>(value, IntegerFromText<UA_UInt64>(text, "UInt64"));
  case UA_TYPES_DATETIME:
    return Set<UA_TYPES_DATETIME>(value, IntegerFromText<UA_DateTime>(text, "DateTime"));
  case UA_TYPES_FLOAT:
    return Set<UA_TYPES_FLOAT>(value, FloatFromText(text));
  case UA_TYPES_DOUBLE:
    return Set<UA_TYPES_DOUBLE>(value, NumberFromText(text));
  case UA_TYPES_STRING:
  case UA_TYPES_VARIANT:
    return Set<UA_TYPES_STRING>(value, std::string(text));
  default:
    throw Error(kNoTypeWrite + std::to_string(typeIndex));
  }
}

// Same sign and digit rule as IntegerFromText, without a range check; "+" alone is false.
bool IsIntegerText(std::string_view text) {
  text = TrimBlanks(text);
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Nullopt when the parts do not form a valid date and time for EncodeDateTime.
std::optional<std::string> UADateTimeText(UA_DateTime ticks) {
  const UA_DateTimeStruct s = UADateTimeToStruct(ticks);
  const auto when = EncodeDateTime({s.year, s.month, s.day, s.hour, s.min, s.sec, s.milliSec});
  if (!when) return std::nullopt;
  return DateTimeToText(*when, StandardServerFormats());
}

// Reads a standard-format date text and rebuilds the library's date structure from its parts; the
// year is cast to Int16.
UA_DateTime UADateTimeFromText(std::string_view text) {
  const auto when = TextToDateTime(text, StandardServerFormats());
  if (!when) ThrowConversion(text, "не является датой и временем");
  const TDateTimeParts p = DecodeDateTime(*when);
  UA_DateTimeStruct s{};
  s.milliSec = static_cast<UA_UInt16>(p.MilliSecond);
  s.sec = static_cast<UA_UInt16>(p.Second);
  s.min = static_cast<UA_UInt16>(p.Minute);
  s.hour = static_cast<UA_UInt16>(p.Hour);
  s.day = static_cast<UA_UInt16>(p.Day);
  s.month = static_cast<UA_UInt16>(p.Month);
  s.year = static_cast<UA_Int16>(p.Year);
  return UADateTimeFromStruct(s);
}

// These codes mean the channel or session is gone; any other code is treated as a fault of the
// single item.
bool UAConnectionLost(UA_StatusCode code) {
  switch (code) {
  case UA_STATUSCODE_BADCOMMUNICATIONERROR:
  case UA_STATUSCODE_BADTIMEOUT:
  case UA_STATUSCODE_BADSHUTDOWN:
  case UA_STATUSCODE_BADSERVERNOTCONNECTED:
  case UA_STATUSCODE_BADSESSIONIDINVALID:
  case UA_STATUSCODE_BADSESSIONCLOSED:
  case UA_STATUSCODE_BADSECURECHANNELCLOSED:
  case UA_STATUSCODE_BADNOTCONNECTED:
  case UA_STATUSCODE_BADCONNECTIONREJECTED:
  case UA_STATUSCODE_BADDISCONNECT:
  case UA_STATUSCODE_BADCONNECTIONCLOSED:
    return true;
  default:
    return false;
  }
}

// Not-readable and not-writable get their own states; every other code gives lhFailed.
std::uint8_t UALinkState(UA_StatusCode code) {
  if (code == UA_STATUSCODE_BADNOTREADABLE) return lhNotReadable;
  if (code == UA_STATUSCODE_BADNOTWRITABLE) return lhNotWritable;
  return lhFailed;
}

// ---- items and groups ----

TOPCUAVar::TOPCUAVar(TOPCGroup &group, TZantLink *link, UA_Client *client)
    : TOPCItem(group, link), Client(client) {}

TOPCUAGroup::TOPCUAGroup(TOPCServer &server, std::string name, std::uint8_t direction)
    : TOPCGroup(server, std::move(name), direction) {}

TOPCUAGroup::~TOPCUAGroup() {
  // Items are cleared first, then the client pointer is reset.
  ClearGroup();
  Client = nullptr;
}

// Throws for an index past the items; the cast relies on every item being a TOPCUAVar.
TOPCUAVar &TOPCUAGroup::Var(std::size_t index) {
  if (index >= Items.size())
    throw Error("Ошибка: индекс " + std::to_string(index) + " вне списка переменных группы " + Name);
  return static_cast<TOPCUAVar &>(*Items[index]);
}

// ---- the server ----

TUAServer::TUAServer() {
  Alias = "Server UA";
  Protocol = spUA;
  // Each base group is replaced by a UA group with the same name and direction. The new group is
  // built while the old one is still alive, so its Name and Direction are read before the
  // assignment destroys it.
  for (auto &group : Groups)
    group = std::make_unique<TOPCUAGroup>(*this, group->Name, group->Direction);
  // ServerStatus CurrentTime in namespace 0, read by UpdateStatus as a liveness probe.
  StatusNode.namespaceIndex = 0;
  StatusNode.identifierType = UA_NODEIDTYPE_NUMERIC;
  StatusNode.identifier.numeric = UA_NS0ID_SERVER_SERVERSTATUS_CURRENTTIME;
  SetOPCUALog(LogToMain);
  // When the library is not acquired, Connect always returns false.
  LibLoaded = AcquireOPCUALibrary();
}

TUAServer::TUAServer(const std::string &name, const std::string &address) : TUAServer() {
  SetAlias(name);
  ServerAddress = address;
}

TUAServer::~TUAServer() {
  try {
    if (Connected) Disconnect();
    // Order: disconnect, free the client, clear the groups, and only then free the library; the
    // password is zeroed last.
    UAFreeClient(Client);
    // The items release their library records while the library is still open.
    ClearGroups();
  } catch (...) {
  }
  if (LibLoaded) FreeOPCUALibrary();
  LibLoaded = false;
  std::fill(Password.begin(), Password.end(), '\0');
}

TOPCUAGroup &TUAServer::UAGroup(TGroupIndex index) {
  return static_cast<TOPCUAGroup &>(Group(index));
}

void TUAServer::SetParams(const std::string &name, const std::string &address) {
  // The name is compared after cutting, as SetAlias stores it.
  if (CutUtf8(name, kMaxText) == Alias && address == ServerAddress) return;
  const bool wasConnected = Connected;
  if (wasConnected) Disconnect();
  SetAlias(name);
  // RetryAt is zeroed only when the address changes; a change of alias alone keeps it.
  if (address != ServerAddress) RetryAt = 0;
  ServerAddress = address;
  // A failed reconnect is recorded through NoteFailedConnect.
  if (wasConnected && !Connect()) NoteFailedConnect();
}

// Splits the status text at its first colon and removes line breaks from the name. With no colon,
// npos+1 is 0, so the whole text appears both as the code and as the name.
std::string TUAServer::StatusResultText(UA_StatusCode code) const {
  if (Client == nullptr || !LibLoaded) return "No Client - no status";
  const std::string text = UAStatusText(code); // "<hex>:<name>"
  const std::size_t colon = text.find(':');
  std::string name = text.substr(colon + 1);
  name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return c == '\n' || c == '\r'; }),
             name.end());
  return "Результат: [" + text.substr(0, colon) + "] " + name;
}

// Called with the live client by PrepareGroups and with nullptr by Disconnect; AddVar throws for a
// group whose client is null.
void TUAServer::HandClient(UA_Client *client) {
  for (std::size_t k = 0; k < kGroupCount; ++k)
    UAGroup(static_cast<TGroupIndex>(k)).Client = client;
}

bool TUAServer::Connect() {
  if (Connected) return true;
  if (ServerAddress.empty() || !LibLoaded) return false;
  try {
    // A client is created only when none is held, and its configuration pointer is kept with it.
    if (Client == nullptr) {
      Client = UANewClient();
      if (Client == nullptr) {
        LastStatus = UA_STATUSCODE_BADINTERNALERROR;
        return false;
      }
      ClientConfig = OPCUALib().UA_Client_getConfig(Client);
    }
    // A user name never goes out over this unencrypted channel: that connect answers Bad unsent.
    LastStatus = UserName.empty() ? UAConnect(Client, ServerAddress)
                                  : UAConnectUsername(Client, ServerAddress, UserName, Password);
    if (LastStatus != UA_STATUSCODE_GOOD) {
      // A failed connect goes through Disconnect, so groups and client are released.
      Disconnect();
      return false;
    }
    // Lost is cleared before UpdateStatus so that the probe is actually sent.
    Lost = false;
    SetConnected(true);
    UpdateStatus();
    PrepareGroups();
    return true;
  } catch (...) {
    // Any exception ends in Disconnect, with its own exceptions swallowed.
    try {
      Disconnect();
    } catch (...) {
    }
    return false;
  }
}

bool TUAServer::Disconnect() {
  // Groups are released before the client is freed, and the groups' client pointers are then
  // cleared.
  ReleaseGroups();
  UAFreeClient(Client);
  ClientConfig = nullptr;
  HandClient(nullptr);
  Lost = false;
  Status = ssNoConnection;
  SetConnected(false);
  return true;
}

// Without a client or the library the status stays ssUndefined. A failed probe sets Lost and
// leaves ssUndefined for this call; the next call reports ssNoConnection without a read.
void TUAServer::UpdateStatus() {
  Status = ssUndefined;
  if (Client == nullptr || !LibLoaded) return;
  // A connection known lost is not asked again: only a new connect, at its time, may block.
  if (Lost) {
    Status = ssNoConnection;
    return;
  }
  TUAVariant now;
  if (UAReadValue(Client, StatusNode, now.Get()) == UA_STATUSCODE_GOOD) {
    Status = ssRunning;
    return;
  }
  Lost = true;
  NoteConnectionLost();
}

// Called from items whose status codes mean the connection is gone. It sets Lost and records both
// the loss and the outage.
void TUAServer::ConnectionLost() {
  Lost = true;
  NoteConnectionLost();
  NoteOutage();
}

bool TUAServer::PrepareGroups() {
  // Without Proc nothing is handed out or added.
  if (Proc == nullptr) return false;
  HandClient(Client);
  AddLinks();
  return true;
}

bool TUAServer::AddVar(TOPCGroup &group, TZantLink *link) {
  const std::string head = "Ошибка при добавлении переменной OPC в группу " + group.Name;
  if (link == nullptr) throw Error(head + ": не определена связь");
  if (!CanAdd(group, *link)) return false;
  // The group must be a UA group whose client was set by PrepareGroups.
  auto *uaGroup = dynamic_cast<TOPCUAGroup *>(&group);
  if (uaGroup == nullptr || uaGroup->Client == nullptr) throw Error(head + ": не настроен клиент");
  link->Value = "-";
  auto &var =
      static_cast<TOPCUAVar &>(AppendItem(group, std::make_unique<TOPCUAVar>(group, link, uaGroup->Client)));
  // The variable is bound to the plant even when its node fails: it keeps its last value rather than
  // going on as simulated.
  MarkVarLinked(*link);
  // A node that cannot be formed fails the link and tells why.
  if (!LinkNode(*link, var.NodeId)) {
    link->LinkHealth = lhFailed;
    TellLinkFault(*link, "адрес узла не задан");
    return false;
  }
  // While the connection is lost, the item stays in the group but its link fails without any
  // network call.
  if (Lost) {
    link->LinkHealth = lhFailed;
    return false;
  }
  TUANodeId dataType;
  // The declared data type is read first. An unknown node id is told as a missing node; a lost
  // connection is handled once for the server.
  var.Status = UAReadDataType(var.Client, var.NodeId.Get(), dataType.Get());
  if (var.Status != UA_STATUSCODE_GOOD) {
    link->LinkHealth = lhFailed;
    if (UAConnectionLost(var.Status))
      ConnectionLost();
    else
      TellLinkFault(*link, var.Status == UA_STATUSCODE_BADNODEIDUNKNOWN
                               ? std::string("узла нет на сервере")
                               : "тип узла не прочитан: " + UAStatusText(var.Status));
    return false;
  }
  // Set only after the type read succeeds; ReadItem and WriteItem skip a variable that is not
  // valid.
  var.Valid = true;
  // The type of the current value is preferred. When that read fails or its type is outside the
  // table, the declared type is used if DataTypeIndex is still kUATypeUnknown, and failing that
  // the Variant index.
  if (UAReadValue(var.Client, var.NodeId.Get(), var.Variant.Get()) == UA_STATUSCODE_GOOD) {
    const int index = UAVariantTypeIndex(var.Variant.Get());
    if (index >= 0) var.DataTypeIndex = static_cast<std::uint16_t>(index);
  }
  if (var.DataTypeIndex == kUATypeUnknown) {
    const int index = UAFindDataTypeIndex(dataType.Get());
    var.DataTypeIndex = static_cast<std::uint16_t>(index >= 0 ? index : UA_TYPES_VARIANT);
  }
  return true;
}

bool TUAServer::ReadItem(TOPCItem &item) {
  TOPCUAVar *var = AsVar(item);
  if (var == nullptr || !var->Valid) return false;
  if (var->Link == nullptr) throw Error(kNoLink);
  TZantLink &link = *var->Link;
  if (link.LinkDir != ldFromServer) throw Error(kReadDirection);
  link.Value = "-";
  // Cleared before reading, so a failed read leaves no earlier value in the variant.
  var->Variant.Clear();
  if (var->Client == nullptr) return false;
  if (Lost) {
    link.LinkHealth = lhFailed;
    return false;
  }
  var->Status = UAReadValue(var->Client, var->NodeId.Get(), var->Variant.Get());
  if (var->Status != UA_STATUSCODE_GOOD) {
    // Not-readable gets its own state; other failures give lhFailed.
    link.LinkHealth = UALinkState(var->Status);
    // A lost connection is the server's outage, told once for all its links.
    if (UAConnectionLost(var->Status))
      ConnectionLost();
    else
      TellLinkFault(link, "значение не прочитано: " + UAStatusText(var->Status));
    return false;
  }
  return DeliverRead(*var);
}

bool TUAServer::DeliverRead(TOPCUAVar &var) {
  TZantLink &link = *var.Link;
  const UA_Variant &value = var.Variant.Get();
  const int index = UAVariantTypeIndex(value);
  // An empty variant maps to the Variant index, which UAValueToText turns into nullopt and so into
  // a told fault.
  var.DataTypeIndex = static_cast<std::uint16_t>(value.type == nullptr ? UA_TYPES_VARIANT
                                                 : index >= 0          ? index
                                                                       : kUATypeUnknown);
  // A type outside the table raises; the pass marks the link failed and goes on.
  const std::optional<std::string> text = UAValueToText(value, var.DataTypeIndex);
  std::optional<std::string> componentText = text;
  // For DateTime the component gets date text from the ticks; an invalid date leaves it nullopt
  // and fails the link.
  if (text && var.DataTypeIndex == UA_TYPES_DATETIME)
    componentText = UADateTimeText(*UAVariantGet<UA_TYPES_DATETIME>(value));
  if (!componentText) {
    link.Value = "-";
    link.LinkHealth = lhFailed;
    TellLinkFault(link, "значение не переводится в текст (не скаляр известного типа)");
    return false;
  }
  // The link shows the server's value (for a DateTime its tick count), the component gets its text.
  link.Value = CutUtf8(*text, kMaxText);
  // The link is marked ok only when the component accepts the value.
  if (!SetComponentValue(link, *componentText, false)) return false;
  link.LinkHealth = lhOk;
  return true;
}

std::string TUAServer::ValueToWrite(TOPCUAVar &var) {
  TZantLink &link = *var.Link;
  std::string text = GetServerValue(link, false);
  // A DateTime node accepts standard date text: it becomes ticks, and the link shows them. Integer
  // text, empty text and "null" pass unchanged.
  if (var.DataTypeIndex == UA_TYPES_DATETIME && !text.empty() && text != "null" && !IsIntegerText(text)) {
    text = IntegerText(UADateTimeFromText(text));
    link.Value = text;
  }
  return text;
}

bool TUAServer::WriteItem(TOPCItem &item) {
  TOPCUAVar *var = AsVar(item);
  if (var == nullptr || !var->Valid) return false;
  if (var->Link == nullptr) throw Error(kNoLink);
  TZantLink &link = *var->Link;
  if (link.LinkDir != ldToServer) throw Error(kWriteDirection);
  // Runs before the client and Lost checks, so a wrapped link value may already be in ticks.
  const std::string text = ValueToWrite(*var);
  if (var->Client == nullptr) return false;
  if (Lost) {
    // The parentheses show the value was not written.
    link.Value = CutUtf8("(" + link.Value + ")", kMaxText);
    link.LinkHealth = lhFailed;
    return false;
  }
  // Nothing to send: tested before any conversion, so that no node type turns it into an error.
  if (text.empty() || text == "null") {
    var->Variant.Clear();
    link.LinkHealth = lhFailed;
    return false;
  }
  // A text that does not fit the node type raises here, before any write.
  UATextToValue(text, var->DataTypeIndex, var->Variant.Get());
  var->Status = UAWriteValue(var->Client, var->NodeId.Get(), var->Variant.Get());
  if (var->Status != UA_STATUSCODE_GOOD) {
    link.Value = CutUtf8("(" + link.Value + ")", kMaxText);
    // Not-writable gets its own state; other failures give lhFailed.
    link.LinkHealth = UALinkState(var->Status);
    if (UAConnectionLost(var->Status))
      ConnectionLost();
    else
      TellLinkFault(link, "значение не записано: " + UAStatusText(var->Status));
    return false;
  }
  link.LinkHealth = lhOk;
  return true;
}

} // namespace zr
