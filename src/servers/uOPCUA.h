#pragma once
// Thin helpers over the OPC UA binding for the OPC UA server: client set-up and connect, attribute
// reads and writes, typed variant access and owners that release library records. Every call
// needs the library loaded (LoadOPCUALibrary); owners must be released before the last
// FreeOPCUALibrary, since the library's clear functions go with it.
#include "servers/OPCUA.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zr {

// Last component of a path (after the last "/" or "\"), up to its first point.
std::string BaseNameNoExt(std::string_view path);
// Everything after the last point; the whole text when it has none.
std::string TextAfterLastPoint(std::string_view text);

// A list of lines, each with the object attached to it.
struct TStringObject {
  std::string Text;
  std::int64_t Object = 0;
};
using TStringsWithObjects = std::vector<TStringObject>;
// Appends every line with its object to the item list of a list control (anything with
// AddItem(text, object)).
template <class ListControl>
void CopyStringsWithObjects(const TStringsWithObjects &lines, ListControl &list) {
  for (const TStringObject &line : lines)
    list.AddItem(line.Text, line.Object);
}

// "<code in upper-case hexadecimal>:<library name of the code>", e.g. "803A0000:BadNotReadable".
std::string UAStatusText(UA_StatusCode code);

// How long one read or write call waits for the server.
inline constexpr UA_UInt32 kUACallTimeoutMs = 500;
// How long a connect waits for the server before it asks for a session: the channel and the
// endpoints. A network with 20 ms each way takes about 0.35 s for the whole handshake.
inline constexpr UA_UInt32 kUAConnectTimeoutMs = 2000;
// How much longer a connect waits once it asked for a session: the server is answering, and a
// session it made is finished so that it can be closed, never left behind.
inline constexpr UA_UInt32 kUASessionGraceMs = 2000;

// A client ready to connect: application name "Morvane Client" (locale "ru-RU"), time-out 500 ms,
// security mode None with every server certificate accepted, library log silenced. All client
// settings live here. Null when the library cannot make one.
UA_Client *UANewClient();
// Disconnects (closing an activated session) and deletes the client, leaving null.
void UAFreeClient(UA_Client *&client);

// Anonymous session with the server at address, waited for here within the connect time-outs
// above. A connect that fails closes what it opened on the server, as far as the server answers.
UA_StatusCode UAConnect(UA_Client *client, const std::string &address);
// The client has an open channel with an activated session. Only then do the attribute services
// below call the server: on any other client they answer BadConnectionClosed at once, so that no
// call reconnects on its own and blocks.
bool UAClientUsable(UA_Client *client);
// User-name session. A password never travels over a channel that is not encrypted: unless the
// client's security mode is SignAndEncrypt it answers BadSecurityModeInsufficient and sends nothing.
UA_StatusCode UAConnectUsername(UA_Client *client, const std::string &address, const std::string &userName,
                                const std::string &password);

// Attribute services. The output record is replaced (its old content released).
UA_StatusCode UAReadValue(UA_Client *client, const UA_NodeId &node, UA_Variant &value);
UA_StatusCode UAReadDataType(UA_Client *client, const UA_NodeId &node, UA_NodeId &dataType);
UA_StatusCode UAWriteValue(UA_Client *client, const UA_NodeId &node, const UA_Variant &value);

// Index of type in the library's type table; -1 for no type or one outside the table.
int UATypeIndex(const UA_DataType *type);
int UAVariantTypeIndex(const UA_Variant &value);
// Index of the data type with the NodeId dataType; -1 when the table does not know it.
int UAFindDataTypeIndex(const UA_NodeId &dataType);

// The scalar types the OPC UA server exchanges, by type-table index.
template <int TypeIndex> struct UAScalar;
template <> struct UAScalar<UA_TYPES_BOOLEAN> { using Type = UA_Boolean; };
template <> struct UAScalar<UA_TYPES_SBYTE> { using Type = UA_SByte; };
template <> struct UAScalar<UA_TYPES_BYTE> { using Type = UA_Byte; };
template <> struct UAScalar<UA_TYPES_INT16> { using Type = UA_Int16; };
template <> struct UAScalar<UA_TYPES_UINT16> { using Type = UA_UInt16; };
template <> struct UAScalar<UA_TYPES_INT32> { using Type = UA_Int32; };
template <> struct UAScalar<UA_TYPES_UINT32> { using Type = UA_UInt32; };
template <> struct UAScalar<UA_TYPES_INT64> { using Type = UA_Int64; };
template <> struct UAScalar<UA_TYPES_UINT64> { using Type = UA_UInt64; };
template <> struct UAScalar<UA_TYPES_FLOAT> { using Type = UA_Float; };
template <> struct UAScalar<UA_TYPES_DOUBLE> { using Type = UA_Double; };
template <> struct UAScalar<UA_TYPES_STRING> { using Type = std::string; };
template <> struct UAScalar<UA_TYPES_DATETIME> { using Type = UA_DateTime; };

// Sets value to a copy of x typed as TypeIndex (its old content released).
template <int TypeIndex>
UA_StatusCode UAVariantSet(UA_Variant &value, const typename UAScalar<TypeIndex>::Type &x);
// The scalar of exactly the type TypeIndex; nothing for any other type, an array or no value.
template <int TypeIndex>
std::optional<typename UAScalar<TypeIndex>::Type> UAVariantGet(const UA_Variant &value);

// Text of a UA string (its bytes; UA strings are not NUL-terminated).
std::string UAText(const UA_String &text);
// Same bytes; an empty string equals a null one. (The library has this only as a header inline.)
bool UAStringEqual(const UA_String &a, const UA_String &b);

// Splits a DateTime (UTC ticks) into its fields and back.
UA_DateTimeStruct UADateTimeToStruct(UA_DateTime time);
UA_DateTime UADateTimeFromStruct(const UA_DateTimeStruct &fields);

// Owns one library record of the type TypeIndex and releases it through the library.
template <class T, int TypeIndex> class TUAOwned {
public:
  TUAOwned() = default;
  // Takes over raw's content.
  explicit TUAOwned(const T &raw) : value_(raw) {}
  ~TUAOwned() { Clear(); }
  TUAOwned(const TUAOwned &) = delete;
  TUAOwned &operator=(const TUAOwned &) = delete;
  TUAOwned(TUAOwned &&other) noexcept : value_(other.value_) { other.value_ = T{}; }
  TUAOwned &operator=(TUAOwned &&other) noexcept {
    if (this != &other) {
      Clear();
      value_ = other.value_;
      other.value_ = T{};
    }
    return *this;
  }
  T &Get() { return value_; }
  const T &Get() const { return value_; }
  // Releases the content; the record is empty afterwards.
  void Clear() noexcept;

private:
  T value_{};
};

using TUAVariant = TUAOwned<UA_Variant, UA_TYPES_VARIANT>;
using TUANodeId = TUAOwned<UA_NodeId, UA_TYPES_NODEID>;
using TUAString = TUAOwned<UA_String, UA_TYPES_STRING>;

TUANodeId UANodeIdNumeric(UA_UInt16 ns, UA_UInt32 id);
// String NodeId holding its own copy of id.
TUANodeId UANodeIdString(UA_UInt16 ns, std::string_view id);
// String NodeId over id's own bytes: valid while they are, and never released.
UA_NodeId UANodeIdStringView(UA_UInt16 ns, std::string_view id);
TUANodeId UANodeIdGuid(UA_UInt16 ns, const UA_Guid &id);
// Byte-string NodeId holding its own copy of id (any bytes, NUL included).
TUANodeId UANodeIdByteString(UA_UInt16 ns, std::string_view id);
// Byte-string NodeId over id's own bytes: valid while they are, and never released.
UA_NodeId UANodeIdByteStringView(UA_UInt16 ns, std::string_view id);
// Numeric NodeId of this server: no namespace URI, server index 0.
UA_ExpandedNodeId UAExpandedNodeIdNumeric(UA_UInt16 ns, UA_UInt32 id);
TUAString UAString(std::string_view text);

} // namespace zr
