#pragma once
// Run-time binding of the OPC UA library open62541 1.4. The library is opened by name when the
// first OPC UA server needs it and closed when the last one lets it go; nothing links it, so a
// direct call of a library function (or of a header inline that makes one) fails to link. Every
// entry point is typed with decltype of the header's own declaration and called through the table.
#include <cstdint>
#include <functional>
#include <string>

#include <open62541/client.h>
#include <open62541/client_config_default.h>
#include <open62541/client_highlevel.h>
#include <open62541/client_subscriptions.h>
#include <open62541/plugin/pki_default.h>
#include <open62541/server.h>
#include <open62541/server_config_default.h>

// Every function looked up, in the order of lookup. "UA_Client_connect" and "UA_String_equal" are
// header inlines in 1.4: the connect goes through "__UA_Client_connect" (see UAConnect) and
// strings are compared locally. Most names are only required to be present.
#define ZR_OPCUA_FUNCTIONS(X)                                                                                \
  X(UA_Client_new)                                                                                           \
  X(UA_Client_newWithConfig)                                                                                 \
  X(UA_Client_getState)                                                                                      \
  X(UA_Client_getConfig)                                                                                     \
  X(UA_ClientConfig_setDefault)                                                                              \
  X(UA_CertificateVerification_AcceptAll)                                                                    \
  X(UA_Client_delete)                                                                                        \
  X(UA_StatusCode_name)                                                                                      \
  X(__UA_Client_connect)                                                                                     \
  X(UA_Client_disconnect)                                                                                    \
  X(__UA_Client_Service)                                                                                     \
  X(UA_Client_run_iterate)                                                                                   \
  X(UA_String_fromChars)                                                                                     \
  X(UA_NodeId_isNull)                                                                                        \
  X(UA_NodeId_print)                                                                                         \
  X(UA_NumericRange_parse)                                                                                   \
  X(UA_Variant_setScalar)                                                                                    \
  X(UA_Variant_setScalarCopy)                                                                                \
  X(UA_Variant_setArray)                                                                                     \
  X(UA_Variant_setArrayCopy)                                                                                 \
  X(UA_DateTime_toStruct)                                                                                    \
  X(UA_DateTime_fromStruct)                                                                                  \
  X(UA_findDataType)                                                                                         \
  X(UA_new)                                                                                                  \
  X(UA_copy)                                                                                                 \
  X(UA_clear)                                                                                                \
  X(UA_delete)                                                                                               \
  X(UA_Array_delete)                                                                                         \
  X(__UA_Client_readAttribute)                                                                               \
  X(UA_Client_readArrayDimensionsAttribute)                                                                  \
  X(__UA_Client_writeAttribute)                                                                              \
  X(UA_Client_writeArrayDimensionsAttribute)                                                                 \
  X(UA_Client_call)                                                                                          \
  X(UA_Client_Subscriptions_create)                                                                          \
  X(UA_Client_Subscriptions_delete)                                                                          \
  X(UA_Client_Subscriptions_deleteSingle)                                                                    \
  X(UA_Client_MonitoredItems_createDataChange)                                                               \
  X(UA_Client_MonitoredItems_deleteSingle)                                                                   \
  X(UA_Server_new)                                                                                           \
  X(UA_ServerConfig_setMinimalCustomBuffer)                                                                  \
  X(UA_Server_delete)                                                                                        \
  X(UA_Server_getConfig)                                                                                     \
  X(UA_Server_run)                                                                                           \
  X(UA_Server_run_startup)                                                                                   \
  X(UA_Server_run_iterate)                                                                                   \
  X(UA_Server_run_shutdown)                                                                                  \
  X(__UA_Server_addNode)                                                                                     \
  X(UA_Server_addReference)                                                                                  \
  X(UA_Server_deleteReference)                                                                               \
  X(__UA_Server_write)                                                                                       \
  X(UA_Server_addNamespace)                                                                                  \
  X(UA_Server_addMethodNodeEx)

// The default attribute records copied at load; each is looked up as "<type>_default".
#define ZR_OPCUA_DEFAULTS(X)                                                                                 \
  X(UA_VariableAttributes)                                                                                   \
  X(UA_MethodAttributes)                                                                                     \
  X(UA_ObjectAttributes)                                                                                     \
  X(UA_ObjectTypeAttributes)                                                                                 \
  X(UA_ReferenceTypeAttributes)                                                                              \
  X(UA_DataTypeAttributes)

namespace zr {

// The binding state; one per process (OPCUALib()).
struct TOPCUALibrary {
  void *Handle = nullptr;
  // How many users hold the library; 0 = not loaded.
  std::int32_t RefCount = 0;
  // The library's type table "UA_TYPES" (UA_TYPES_COUNT entries in the standard order).
  const UA_DataType *Types = nullptr;
#define ZR_OPCUA_DEFAULT_FIELD(type) type type##_default{};
  ZR_OPCUA_DEFAULTS(ZR_OPCUA_DEFAULT_FIELD)
#undef ZR_OPCUA_DEFAULT_FIELD
#define ZR_OPCUA_FUNCTION_FIELD(name) decltype(&::name) name = nullptr;
  ZR_OPCUA_FUNCTIONS(ZR_OPCUA_FUNCTION_FIELD)
#undef ZR_OPCUA_FUNCTION_FIELD
};

// File name under which the library is opened.
inline constexpr const char *OPCUALibraryName = "libopen62541.so";

// The binding state. Its entry points are valid only while RefCount > 0.
const TOPCUALibrary &OPCUALib();
bool OPCUALibraryLoaded();
std::int32_t OPCUALibraryRefCount();

// Takes one reference to the library, opening it and resolving every entry point on the first.
// Answers true; raises zr::Error with the loader's message and the line
// "Подключение по протоколу OPC UA не доступно." when the library or one name is missing, and
// then leaves the library closed with the count at 0.
bool LoadOPCUALibrary();

// Gives one reference back. Answers true only when this closed the library; with no reference
// held it answers false and changes nothing.
bool FreeOPCUALibrary();

// Where the binding's reports go until the program's message sinks take them over.
using TOPCUALog = std::function<void(const std::string &)>;
void SetOPCUALog(TOPCUALog log);

// LoadOPCUALibrary for a server being created: a failure goes to the log as one message and
// answers false, so the server lives on without OPC UA.
bool AcquireOPCUALibrary();

} // namespace zr
