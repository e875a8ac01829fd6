/*
 * Wraps the loaded OPC UA library in client set-up and connect, attribute services, type-table
 * lookups, typed variant access and NodeId builders. A client from UANewClient is connected by
 * UAConnect or UAConnectUsername, then read and written through services that each check
 * UAClientUsable first, and ended by UAFreeClient. Type(index) points into the library's type
 * table, and UATypeIndex maps such a pointer back to its index. Records the library allocates are
 * released through its UA_clear, either by the caller or by TUAOwned, whose Clear calls nothing
 * once the library is unloaded.
 */
#include "servers/uOPCUA.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstring>

namespace zr {

namespace {

const TOPCUALibrary &Lib() {
  return OPCUALib();
}

// The index is a UA_TYPES_* constant at every call here.
const UA_DataType *Type(int index) {
  return &Lib().Types[index];
}

// The library's log goes nowhere: it would otherwise print to stdout.
void QuietLog(void *, UA_LogLevel, UA_LogCategory, const char *, va_list) {}

void Silence(UA_ClientConfig &config) {
  // The event loop keeps a pointer to this logger, so only its callback is replaced.
  if (config.logging) config.logging->log = QuietLog;
}

// Borrows text's bytes without copying; the result lives only as long as text and is used here
// only as the source of a library copy, never cleared.
UA_String View(std::string_view text) {
  return UA_String{text.size(), reinterpret_cast<UA_Byte *>(const_cast<char *>(text.data()))};
}

// A scalar has arrayLength 0 and data above the empty-array sentinel; null or sentinel data means
// an empty variant.
bool IsScalarOf(const UA_Variant &value, int typeIndex) {
  return value.type == Type(typeIndex) && value.arrayLength == 0 &&
         reinterpret_cast<std::uintptr_t>(value.data) >
             reinterpret_cast<std::uintptr_t>(UA_EMPTY_ARRAY_SENTINEL);
}

} // namespace

std::string BaseNameNoExt(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  // "/opt/lib.so.1" gives "lib.so.1" here, then "lib" below, since the cut is at the first point.
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return std::string(name.substr(0, name.find('.')));
}

std::string TextAfterLastPoint(std::string_view text) {
  const std::size_t point = text.rfind('.');
  // "Tag.Sub.Value" gives "Value".
  return std::string(point == std::string_view::npos ? text : text.substr(point + 1));
}

std::string UAStatusText(UA_StatusCode code) {
  char hex[16];
  // to_chars writes lower-case hexadecimal with no leading zeros, so 0x00AB0000 becomes "AB0000"
  // after upper-casing.
  const auto end = std::to_chars(hex, hex + sizeof(hex), code, 16).ptr;
  std::string text(hex, end);
  for (char &c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const char *name = Lib().UA_StatusCode_name(code);
  // A code the library cannot name leaves the part after ":" empty.
  return text + ":" + (name ? name : "");
}

UA_Client *UANewClient() {
  const TOPCUALibrary &lib = Lib();
  UA_Client *client = lib.UA_Client_new();
  if (!client) return nullptr;
  UA_ClientConfig *config = lib.UA_Client_getConfig(client);
  // Silenced before the defaults so that their set-up logs nothing, and again after them so that
  // whatever logger they leave is silent too.
  Silence(*config);
  UA_LocalizedText &name = config->clientDescription.applicationName;
  // The old name is released first, as assigning the new strings would otherwise leave it
  // unreleased.
  lib.UA_clear(&name, Type(UA_TYPES_LOCALIZEDTEXT));
  name.locale = lib.UA_String_fromChars("ru-RU");
  name.text = lib.UA_String_fromChars("Morvane Client");
  // On failure the half-configured client is deleted, so callers get either a ready client or
  // null.
  if (lib.UA_ClientConfig_setDefault(config) != UA_STATUSCODE_GOOD) {
    lib.UA_Client_delete(client);
    return nullptr;
  }
  Silence(*config);
  // Set after the defaults, which bring their own time-out.
  config->timeout = kUACallTimeoutMs;
  // With mode None, UAConnectUsername refuses this client until its mode is set to SignAndEncrypt.
  config->securityMode = UA_MESSAGESECURITYMODE_NONE;
  return client;
}

void UAFreeClient(UA_Client *&client) {
  // With the library unloaded nothing is called, but the pointer is still cleared.
  if (client && OPCUALibraryLoaded()) {
    Lib().UA_Client_disconnect(client);
    Lib().UA_Client_delete(client);
  }
  client = nullptr;
}

UA_StatusCode UAConnect(UA_Client *client, const std::string &address) {
  using Clock = std::chrono::steady_clock;
  const TOPCUALibrary &lib = Lib();
  UA_ClientConfig *config = lib.UA_Client_getConfig(client);
  // Asks for a session, not a bare channel.
  config->noSession = false;
  // The previous URL is released before the new copy replaces it.
  lib.UA_clear(&config->endpointUrl, Type(UA_TYPES_STRING));
  config->endpointUrl = lib.UA_String_fromChars(address.c_str());
  // The library's own limit on each handshake request lies beyond both of ours, so that it never
  // gives up between a session made and the session activated.
  config->timeout = kUAConnectTimeoutMs + kUASessionGraceMs + kUACallTimeoutMs;
  const Clock::time_point start = Clock::now();
  const Clock::time_point beforeSession = start + std::chrono::milliseconds(kUAConnectTimeoutMs);
  const Clock::time_point withSession = beforeSession + std::chrono::milliseconds(kUASessionGraceMs);
  // The true argument starts the connect without blocking; the loop below drives it and watches
  // the deadlines.
  UA_StatusCode rc = lib.__UA_Client_connect(client, true);
  while (rc == UA_STATUSCODE_GOOD) {
    UA_SecureChannelState channel = UA_SECURECHANNELSTATE_CLOSED;
    UA_SessionState session = UA_SESSIONSTATE_CLOSED;
    UA_StatusCode connect = UA_STATUSCODE_GOOD;
    lib.UA_Client_getState(client, &channel, &session, &connect);
    // A failure the library records ends the wait with that code.
    if (connect != UA_STATUSCODE_GOOD) {
      rc = connect;
      break;
    }
    if (channel == UA_SECURECHANNELSTATE_OPEN && session == UA_SESSIONSTATE_ACTIVATED) break;
    const Clock::time_point now = Clock::now();
    // Once a session has been asked for (the enum is ordered), the deadline moves from 2 s to 4 s
    // after start; a request made at 1.9 s still has 2.1 s left.
    const Clock::time_point end = session >= UA_SESSIONSTATE_CREATE_REQUESTED ? withSession : beforeSession;
    if (now >= end) {
      rc = UA_STATUSCODE_BADTIMEOUT;
      break;
    }
    // Rounding up waits at least 1 ms for a remainder such as 0.3 ms; each turn lasts at most 50
    // ms so that state changes are seen promptly.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now).count();
    lib.UA_Client_run_iterate(client, static_cast<UA_UInt32>(std::min<long long>(left, 50)));
  }
  // Reads and writes after the connect use the short call time-out again, whatever the outcome.
  config->timeout = kUACallTimeoutMs;
  // Whatever the attempt opened goes: the connection, and a session that was activated.
  if (rc != UA_STATUSCODE_GOOD) lib.UA_Client_disconnect(client);
  return rc;
}

bool UAClientUsable(UA_Client *client) {
  if (client == nullptr) return false;
  UA_SecureChannelState channel = UA_SECURECHANNELSTATE_CLOSED;
  UA_SessionState session = UA_SESSIONSTATE_CLOSED;
  UA_StatusCode connect = UA_STATUSCODE_GOOD;
  Lib().UA_Client_getState(client, &channel, &session, &connect);
  return connect == UA_STATUSCODE_GOOD && channel == UA_SECURECHANNELSTATE_OPEN &&
         session == UA_SESSIONSTATE_ACTIVATED;
}

UA_StatusCode UAConnectUsername(UA_Client *client, const std::string &address, const std::string &userName,
                                const std::string &password) {
  const TOPCUALibrary &lib = Lib();
  UA_ClientConfig *config = lib.UA_Client_getConfig(client);
  if (config->securityMode != UA_MESSAGESECURITYMODE_SIGNANDENCRYPT)
    return UA_STATUSCODE_BADSECURITYMODEINSUFFICIENT;
  // The token goes into the config, which then owns it; clearing the old token first releases any
  // earlier identity.
  auto *token = static_cast<UA_UserNameIdentityToken *>(lib.UA_new(Type(UA_TYPES_USERNAMEIDENTITYTOKEN)));
  if (!token) return UA_STATUSCODE_BADOUTOFMEMORY;
  token->userName = lib.UA_String_fromChars(userName.c_str());
  token->password = lib.UA_String_fromChars(password.c_str());
  lib.UA_clear(&config->userIdentityToken, Type(UA_TYPES_EXTENSIONOBJECT));
  config->userIdentityToken.encoding = UA_EXTENSIONOBJECT_DECODED;
  config->userIdentityToken.content.decoded.type = Type(UA_TYPES_USERNAMEIDENTITYTOKEN);
  config->userIdentityToken.content.decoded.data = token;
  return UAConnect(client, address);
}

UA_StatusCode UAReadValue(UA_Client *client, const UA_NodeId &node, UA_Variant &value) {
  // The output is cleared before the usability check, so a closed client leaves it empty rather
  // than stale.
  Lib().UA_clear(&value, Type(UA_TYPES_VARIANT));
  if (!UAClientUsable(client)) return UA_STATUSCODE_BADCONNECTIONCLOSED;
  return Lib().__UA_Client_readAttribute(client, &node, UA_ATTRIBUTEID_VALUE, &value, Type(UA_TYPES_VARIANT));
}

UA_StatusCode UAReadDataType(UA_Client *client, const UA_NodeId &node, UA_NodeId &dataType) {
  Lib().UA_clear(&dataType, Type(UA_TYPES_NODEID));
  if (!UAClientUsable(client)) return UA_STATUSCODE_BADCONNECTIONCLOSED;
  return Lib().__UA_Client_readAttribute(client, &node, UA_ATTRIBUTEID_DATATYPE, &dataType,
                                         Type(UA_TYPES_NODEID));
}

UA_StatusCode UAWriteValue(UA_Client *client, const UA_NodeId &node, const UA_Variant &value) {
  if (!UAClientUsable(client)) return UA_STATUSCODE_BADCONNECTIONCLOSED;
  return Lib().__UA_Client_writeAttribute(client, &node, UA_ATTRIBUTEID_VALUE, &value,
                                          Type(UA_TYPES_VARIANT));
}

int UATypeIndex(const UA_DataType *type) {
  const auto first = reinterpret_cast<std::uintptr_t>(Lib().Types);
  const auto at = reinterpret_cast<std::uintptr_t>(type);
  // A pointer to Types[5] gives 5; a type outside the table, such as one the library does not
  // list, gives -1.
  if (!type || !first || at < first || at >= first + UA_TYPES_COUNT * sizeof(UA_DataType)) return -1;
  return static_cast<int>((at - first) / sizeof(UA_DataType));
}

int UAVariantTypeIndex(const UA_Variant &value) {
  return UATypeIndex(value.type);
}

int UAFindDataTypeIndex(const UA_NodeId &dataType) {
  // An unknown NodeId finds no type, which UATypeIndex turns into -1.
  return UATypeIndex(Lib().UA_findDataType(&dataType));
}

template <int TypeIndex>
UA_StatusCode UAVariantSet(UA_Variant &value, const typename UAScalar<TypeIndex>::Type &x) {
  const TOPCUALibrary &lib = Lib();
  lib.UA_clear(&value, Type(UA_TYPES_VARIANT));
  // A std::string is wrapped as a borrowed view and copied, so the variant owns its bytes and x
  // may go away afterwards.
  if constexpr (TypeIndex == UA_TYPES_STRING) {
    const UA_String view = View(x);
    return lib.UA_Variant_setScalarCopy(&value, &view, Type(TypeIndex));
  } else {
    return lib.UA_Variant_setScalarCopy(&value, &x, Type(TypeIndex));
  }
}

template <int TypeIndex>
std::optional<typename UAScalar<TypeIndex>::Type> UAVariantGet(const UA_Variant &value) {
  if (!IsScalarOf(value, TypeIndex)) return std::nullopt;
  if constexpr (TypeIndex == UA_TYPES_STRING) {
    return UAText(*static_cast<const UA_String *>(value.data));
  } else if constexpr (TypeIndex == UA_TYPES_BOOLEAN) {
    // Any non-zero byte is true; reading it as bool directly would be undefined.
    return *static_cast<const UA_Byte *>(value.data) != 0;
  } else {
    typename UAScalar<TypeIndex>::Type x;
    // memcpy reads the value without assuming how the library aligned its data.
    std::memcpy(&x, value.data, sizeof(x));
    return x;
  }
}

// The definitions live only in this file, so only these explicitly instantiated indexes can be
// linked by callers.
#define ZR_UA_SCALAR_INSTANCES(index)                                                                        \
  template UA_StatusCode UAVariantSet<index>(UA_Variant &, const UAScalar<index>::Type &);                   \
  template std::optional<UAScalar<index>::Type> UAVariantGet<index>(const UA_Variant &);
ZR_UA_SCALAR_INSTANCES(UA_TYPES_BOOLEAN)
ZR_UA_SCALAR_INSTANCES(UA_TYPES_SBYTE)
ZR_UA_SCALAR_INSTANCES(UA_TYPES_BYTE)
ZR_UA_SCALAR_INSTANCES(UA_TYPES_INT16)
ZR_UA_SCALAR_INSTANCES(UA_TYPES_UINT16)
ZR_UA_SCALAR_INSTANCES(UA_TYPES_INT32)
ZR_UA_SCALAR_INSTANCES(UA_TYPES_UINT32)
ZR_UA_SCALAR_INSTANCES(UA_TYPES_INT64)
ZR_UA_SCALAR_INSTANCES(UA_TYPES_UINT64)
ZR_UA_SCALAR_INSTANCES(UA_TYPES_FLOAT)
ZR_UA_SCALAR_INSTANCES(UA_TYPES_DOUBLE)
ZR_UA_SCALAR_INSTANCES(UA_TYPES_STRING)
ZR_UA_SCALAR_INSTANCES(UA_TYPES_DATETIME)
#undef ZR_UA_SCALAR_INSTANCES

std::string UAText(const UA_String &text) {
  // Null data or zero length gives empty text.
  if (!text.data || text.length == 0) return {};
  return std::string(reinterpret_cast<const char *>(text.data), text.length);
}

bool UAStringEqual(const UA_String &a, const UA_String &b) {
  // Lengths are compared first; two zero-length strings are equal whatever their data pointers.
  return a.length == b.length && (a.length == 0 || std::memcmp(a.data, b.data, a.length) == 0);
}

UA_DateTimeStruct UADateTimeToStruct(UA_DateTime time) {
  return Lib().UA_DateTime_toStruct(time);
}

UA_DateTime UADateTimeFromStruct(const UA_DateTimeStruct &fields) {
  return Lib().UA_DateTime_fromStruct(fields);
}

template <class T, int TypeIndex> void TUAOwned<T, TypeIndex>::Clear() noexcept {
  // Without the library the content cannot be released; owners must go before the last free.
  if (OPCUALibraryLoaded()) Lib().UA_clear(&value_, Type(TypeIndex));
  // The record is reset to empty even when nothing could be released, so a second Clear never
  // releases twice.
  value_ = T{};
}

// The three owner types the header names are instantiated here, beside Clear's definition.
template class TUAOwned<UA_Variant, UA_TYPES_VARIANT>;
template class TUAOwned<UA_NodeId, UA_TYPES_NODEID>;
template class TUAOwned<UA_String, UA_TYPES_STRING>;

namespace {

UA_NodeId NodeIdOfKind(UA_UInt16 ns, UA_NodeIdType kind) {
  // Zero-initialised, so the identifier stays zero until the caller sets it.
  UA_NodeId node{};
  node.namespaceIndex = ns;
  node.identifierType = kind;
  return node;
}

// A text identifier (string or byte string share one layout) as a view or an owned copy.
UA_NodeId TextNodeIdView(UA_UInt16 ns, UA_NodeIdType kind, std::string_view id) {
  UA_NodeId node = NodeIdOfKind(ns, kind);
  node.identifier.string = View(id);
  return node;
}

TUANodeId TextNodeIdCopy(UA_UInt16 ns, UA_NodeIdType kind, std::string_view id) {
  UA_NodeId node = NodeIdOfKind(ns, kind);
  const UA_String view = View(id);
  // UA_copy makes the library's own copy of the bytes, which TUANodeId later releases through
  // UA_clear; the view into id is used only during this call.
  Lib().UA_copy(&view, &node.identifier.string, Type(UA_TYPES_STRING));
  return TUANodeId(node);
}

} // namespace

TUANodeId UANodeIdNumeric(UA_UInt16 ns, UA_UInt32 id) {
  UA_NodeId node = NodeIdOfKind(ns, UA_NODEIDTYPE_NUMERIC);
  node.identifier.numeric = id;
  return TUANodeId(node);
}

TUANodeId UANodeIdString(UA_UInt16 ns, std::string_view id) {
  return TextNodeIdCopy(ns, UA_NODEIDTYPE_STRING, id);
}

UA_NodeId UANodeIdStringView(UA_UInt16 ns, std::string_view id) {
  return TextNodeIdView(ns, UA_NODEIDTYPE_STRING, id);
}

TUANodeId UANodeIdGuid(UA_UInt16 ns, const UA_Guid &id) {
  UA_NodeId node = NodeIdOfKind(ns, UA_NODEIDTYPE_GUID);
  // A GUID is stored by value, so nothing is allocated.
  node.identifier.guid = id;
  return TUANodeId(node);
}

TUANodeId UANodeIdByteString(UA_UInt16 ns, std::string_view id) {
  return TextNodeIdCopy(ns, UA_NODEIDTYPE_BYTESTRING, id);
}

UA_NodeId UANodeIdByteStringView(UA_UInt16 ns, std::string_view id) {
  return TextNodeIdView(ns, UA_NODEIDTYPE_BYTESTRING, id);
}

UA_ExpandedNodeId UAExpandedNodeIdNumeric(UA_UInt16 ns, UA_UInt32 id) {
  // Zero initialisation leaves namespaceUri empty and serverIndex 0; nothing is allocated, so no
  // owner is needed.
  UA_ExpandedNodeId node{};
  node.nodeId = NodeIdOfKind(ns, UA_NODEIDTYPE_NUMERIC);
  node.nodeId.identifier.numeric = id;
  return node;
}

TUAString UAString(std::string_view text) {
  UA_String copy{};
  const UA_String view = View(text);
  // The library allocates the copy, so TUAString releases it through the library.
  Lib().UA_copy(&view, &copy, Type(UA_TYPES_STRING));
  return TUAString(copy);
}

} // namespace zr
