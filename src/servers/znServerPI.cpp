/*
 * TPIServer exchanges values with a PI server through a PiApi object, and only when one is present
 * and loaded (GroupsAvailable). Connect sets the node, logs in, updates the status and prepares
 * the groups; Disconnect releases the groups and ends the session. AddVar looks up each link's
 * point number and type and records the number per group. ReadItem reads a snapshot and turns it
 * into text by point type, for both the link and its component. WriteItem only marks the value as
 * not written. Status comes from a server-time call, narrowed by the login's Access.
 */
#include "servers/znServerPI.h"

#include "model/znComponent.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znError.h"
#include "servers/uOPCPI.h"
#include "servers/znLink.h"
#include "servers/znServerConvert.h"

namespace zr {

namespace {

// Byte cap for the alias and for values put on links.
constexpr std::size_t kMaxText = 255;

void Log(const std::string &text) {
  ctx().LogPrn.Print(text);
}

// Describes the Access code given at login: 0 is no rights, 1 is read only, and any other code is
// read and write.
const char *AccessText(std::int32_t access) {
  switch (access) {
  case 0:
    return "нет прав на чтение и запись";
  case 1:
    return "только чтение";
  default:
    return "чтение и запись";
  }
}

} // namespace

TPIServer::TPIServer() {
  Alias = "Server PI";
  Protocol = 5;
  // Each group's point-number list starts with ten zero entries.
  for (auto &numbers : PointNumbers)
    numbers.assign(10, 0);
}

TPIServer::TPIServer(const std::string &name, const std::string &node, std::int32_t port,
                     const std::string &userName, const std::string &password)
    : TPIServer() {
  SetAlias(name);
  IP = node;
  Port = port;
  UserName = userName;
  Password = password;
}

// The library counts as loaded only when a non-null API is given.
TPIServer::TPIServer(std::unique_ptr<PiApi> api) : TPIServer() {
  Api = std::move(api);
  LibLoaded = Api != nullptr;
}

TPIServer::~TPIServer() {
  // Disconnect calls the API, so its exceptions are swallowed to keep them out of the destructor.
  try {
    if (Connected) Disconnect();
  } catch (...) {
  }
  // The password's characters are overwritten with zeros before the string is released.
  std::fill(Password.begin(), Password.end(), '\0');
}

void TPIServer::SetParams(const std::string &name, const std::string &node, std::int32_t port,
                          const std::string &userName, const std::string &password) {
  const std::string cutName = CutUtf8(name, kMaxText);
  // Only the name is cut before comparing; the node, port, user and password are compared as
  // given.
  if (cutName == Alias && node == IP && port == Port && userName == UserName && password == Password) return;
  const bool wasConnected = Connected;
  if (wasConnected) Disconnect();
  Alias = cutName;
  IP = node;
  Port = port;
  UserName = userName;
  Password = password;
  if (wasConnected) Connect();
}

// The API fills a zeroed buffer and receives the size by reference. PIBufferText then reads the
// size it leaves. A missing API or a throwing call gives an empty text.
std::string TPIServer::PIErrorText(std::int32_t code, const std::string &call) {
  if (!GroupsAvailable()) return {};
  char buffer[kPIBufferSize] = {};
  std::int32_t size = kPIBufferSize;
  try {
    Api->piut_strerror(code, buffer, size, call);
  } catch (...) {
    return {};
  }
  return PIBufferText(buffer, size);
}

bool TPIServer::Connect() {
  // Checked in this order: no API fails, an open session succeeds without redoing anything, and an
  // empty node fails.
  if (!GroupsAvailable()) return false;
  if (Connected) return true;
  if (IP.empty()) return false;
  try {
    Api->piut_setprocname("MorvaneC");
    LastResult = Api->piut_setservernode(IP);
    Log("Подключение к PI (результат): " + PIErrorText(LastResult, "piut_setservernode"));
  } catch (const std::exception &e) {
    // The session is ended through the API directly, with its own exceptions swallowed, and the
    // flag is cleared.
    Log(std::string("Ошибка подключения: ") + e.what());
    try {
      Api->piut_disconnect();
    } catch (...) {
    }
    SetConnected(false);
    return false;
  }
  try {
    // A nonzero node result goes through Disconnect, which releases groups and sets
    // ssNoConnection.
    if (LastResult != 0) {
      Disconnect();
      return false;
    }
    // The flag is set before login so that Disconnect after a refused login actually calls
    // piut_disconnect, which it does only when Connected.
    SetConnected(true);
    // Starts at -1. A login that leaves it there is not logged and does not narrow the status in
    // UpdateStatus.
    std::int32_t access = -1;
    LastResult = Api->piut_login(UserName, Password, access);
    Access = access;
    Log("Аутентификация PI (результат): " + PIErrorText(LastResult, "piut_login"));
    // A refused login leaves no half-open session.
    if (LastResult != 0) {
      Disconnect();
      return false;
    }
    if (Access >= 0 && Access <= 2) Log("Права доступа " + UserName + " к PI: " + AccessText(Access));
    // The status is read before the groups are prepared.
    UpdateStatus();
    PrepareGroups();
    return true;
  } catch (...) {
    Disconnect();
    return false;
  }
}

bool TPIServer::Disconnect() {
  // Groups are released first. The API session is ended only when the API is present and
  // connected. Status and flag are reset every time, and true is always returned.
  ReleaseGroups();
  if (GroupsAvailable() && Connected) {
    try {
      Api->piut_disconnect();
    } catch (...) {
    }
  }
  Status = ssNoConnection;
  SetConnected(false);
  return true;
}

// With no API the status stays ssUndefined. A server-time result of 1 means running; any other
// result or an exception means no connection. Running is then narrowed by Access: 0 gives
// ssNoAccess and 1 gives ssReadOnly.
void TPIServer::UpdateStatus() {
  Status = ssUndefined;
  if (!GroupsAvailable()) return;
  std::int32_t serverTime = 0;
  try {
    Status = Api->pitm_servertime(serverTime) == 1 ? ssRunning : ssNoConnection;
  } catch (...) {
    Status = ssNoConnection;
  }
  if (Status == ssRunning && Access == 0)
    Status = ssNoAccess;
  else if (Status == ssRunning && Access == 1)
    Status = ssReadOnly;
}

// Finds the group by address among Groups. Its list grows ten entries at a time until the position
// fits: with size 10 and position 23 it grows to 20, then 30, and entry 23 gets the point. A group
// not found leaves every list unchanged.
void TPIServer::NotePointNumber(const TOPCGroup &group, std::size_t position, std::int32_t point) {
  for (std::size_t g = 0; g < kGroupCount; ++g) {
    if (Groups[g].get() != &group) continue;
    auto &numbers = PointNumbers[g];
    while (position >= numbers.size())
      numbers.resize(numbers.size() + 10, 0);
    numbers[position] = point;
  }
}

bool TPIServer::AddVar(TOPCGroup &group, TZantLink *link) {
  if (link == nullptr)
    throw Error("Ошибка: при добавлении переменной OPC в группу OPC - не определена связь");
  // When CanAdd refuses, nothing is added and the link's value is left as it was.
  if (!CanAdd(group, *link)) return false;
  link->Value = "-";
  auto &item = static_cast<TOPCPIVar &>(AppendItem(group, std::make_unique<TOPCPIVar>(group, link)));
  // Index of the item just appended, used as its place in the point-number list.
  const std::size_t position = group.Items.size() - 1;
  std::int32_t point = 0;
  std::int32_t type = PI_Type_bad;
  std::int32_t typeResult = 0;
  try {
    // Without the API the result is -1, handled like a point not found.
    item.LastResult = GroupsAvailable() ? Api->pipt_findpoint(link->TagText(), point) : -1;
    if (item.LastResult == 0) typeResult = Api->pipt_pointtypex(point, type);
  } catch (...) {
    link->LinkHealth = lhFailed;
    return false;
  }
  // The item stays in the group, but its link is failed and false is returned.
  if (item.LastResult != 0) {
    link->LinkHealth = lhFailed;
    return false;
  }
  item.PointNumber = point;
  // When the type lookup fails, the point number is kept, but neither the type nor the per-group
  // number is recorded. The link is failed, yet it is still marked linked and true is returned.
  if (typeResult != 0) {
    link->LinkHealth = lhFailed;
  } else {
    item.PointType = static_cast<std::uint8_t>(type);
    NotePointNumber(group, position, point);
  }
  MarkVarLinked(*link);
  return true;
}

bool TPIServer::ReadItem(TOPCItem &base) {
  auto &item = static_cast<TOPCPIVar &>(base);
  if (item.Link == nullptr) throw Error("Ошибка: для переменной OPC не назначена связь.");
  TZantLink &link = *item.Link;
  if (link.LinkDir != ldFromServer)
    throw Error(
        "Ошибка: неправильно определено направление связи - вместо чтения в OPC определена чтение из OPC.");
  // The link shows "-" until a value is obtained.
  link.Value = "-";
  PISnapshot snapshot;
  try {
    item.LastResult = Api->pisn_getsnapshotx(item.PointNumber, snapshot);
  } catch (...) {
    link.Value = "Ошибка при чтении из тэга!";
    link.LinkHealth = lhFailed;
    return false;
  }
  // Snapshot fields are copied onto the item even when the result code is nonzero.
  item.SnapshotValue = snapshot.Value;
  item.SnapshotInt = snapshot.IntValue;
  item.SnapshotTime = snapshot.TimeStamp;
  if (item.LastResult != 0) {
    link.LinkHealth = lhFailed;
    return false;
  }
  link.LinkHealth = lhOk;
  TZantComponent &component = LinkedComponent(link);
  std::string text;
  // Integer and float points with a nonzero snapshot status give lhBadQuality, which
  // IsHealthyState counts as healthy. Boolean, text, digital, point, status and timestamp types
  // ignore the status.
  switch (item.PointType) {
  case PI_Type_bool:
    text = IntToText(snapshot.IntValue);
    break;
  case PI_Type_uint8:
  case PI_Type_int8:
  case PI_Type_uint16:
  case PI_Type_int16:
  case PI_Type_uint32:
  case PI_Type_int32:
  case PI_Type_uint64:
  case PI_Type_int64:
    if (snapshot.Status != 0) {
      link.LinkHealth = lhBadQuality;
      return false;
    }
    text = IntToText(snapshot.IntValue);
    break;
  case PI_Type_char:
  case PI_Type_PIstring:
    text = PIBufferText(snapshot.Text, snapshot.TextSize);
    break;
  case PI_Type_float16:
  case PI_Type_float32:
  case PI_Type_float64:
    if (snapshot.Status != 0) {
      link.LinkHealth = lhBadQuality;
      return false;
    }
    // Written with up to 15 significant digits and the program's decimal mark.
    text = WriteServerNumber(snapshot.Value, ctx().DecimalMark);
    break;
  case PI_Type_digital:
  case PI_Type_PIpoint:
  case PI_Type_PIstatus:
    text = IntToText(snapshot.Status);
    break;
  case PI_Type_PItimestamp:
    text = PITimeStampText(snapshot.TimeStamp);
    break;
  default:
    // A type without a text form must not reach the attribute as a number.
    link.LinkHealth = lhFailed;
    return false;
  }
  // The link gets the text before the component type is checked, so it shows the value even when
  // no component is updated.
  link.Value = CutUtf8(text, kMaxText);
  // Components whose type is ordered after ctScript get no value, and false is returned.
  if (component.ComponentType > ctScript) return false;
  // The attribute is matched in any Latin case. After the value is set, the snapshot time with its
  // year widened by PIFullYear is written to the component's "labtime" parameter.
  if (component.ComponentType == ctVar && LowerLatin(link.Attr) == "labvalue") {
    Log("Лабораторное значение: " + text);
    if (!SetComponentValue(link, text, false)) return false;
    PITIMESTAMP stamp = snapshot.TimeStamp;
    stamp.year = PIFullYear(stamp.year);
    component.SetParamChecked("labtime", PITimeStampText(stamp));
    return true;
  }
  return SetComponentValue(link, text, false);
}

bool TPIServer::WriteItem(TOPCItem &item) {
  if (item.Link == nullptr) throw Error("Ошибка: для переменной OPC  не назначена связь.");
  TZantLink &link = *item.Link;
  if (link.LinkDir != ldToServer)
    throw Error(
        "Ошибка: неправильно определено направление связи - вместо записи в OPC определена чтение из OPC.");
  // The returned value is not used. The link is always wrapped, failed and reported false.
  GetServerValue(link, true);
  // Writing to PI is not offered: the value is shown as not written.
  link.Value = CutUtf8("(" + link.Value + ")", kMaxText);
  link.LinkHealth = lhFailed;
  return false;
}

} // namespace zr
