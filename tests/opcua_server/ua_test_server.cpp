// OPC UA server for the client tests. Listens on 127.0.0.1 on a port chosen at run time, or on the
// port given as the second argument (a server started again where one was killed), and prints
// "PORT <n>" on stdout once it accepts connections. It ends on SIGTERM, when its parent dies, or
// after the lifetime given as the first argument (seconds, default 60).
//
// Nodes, namespace 2 (string identifiers unless said otherwise):
//   Boolean SByte Byte Int16 UInt16 Int32 UInt32 Int64 UInt64 Float Double String DateTime
//                  one writable scalar of each type
//   ReadOnly       Int32, readable only
//   Unreadable     Int32, writable only
//   Int32Array     Int32 [1, 2, 3];  EmptyArray: Int32 array of length 0
//   Guid           a type the client does not convert
//   NoValue        BaseDataType without a value
//   i=100          Double 2.5, numeric identifier
//   i=1            BaseDataType holding Int32 4242, writable by anyone: it must never change
//   Sessions       UInt32, read only: the sessions the server holds now, the reader's own included
#include <open62541/plugin/log.h>
#include <open62541/server.h>
#include <open62541/server_config_default.h>

#include <arpa/inet.h>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <string>
#include <string_view>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void OnSignal(int) {
  stopRequested = 1;
}

void QuietLog(void *, UA_LogLevel, UA_LogCategory, const char *, va_list) {}

UA_Logger quietLogger{QuietLog, nullptr, nullptr};

// A port the system considers free right now; the caller retries when another process takes it.
UA_UInt16 FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(addr);
  UA_UInt16 port = 0;
  if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  close(fd);
  return port;
}

bool Add(UA_Server *server, const UA_NodeId &id, const char *name, UA_UInt32 typeIndex,
         const UA_Variant &value, UA_Byte access, UA_Int32 valueRank = UA_VALUERANK_SCALAR) {
  UA_VariableAttributes attr = UA_VariableAttributes_default;
  attr.displayName = UA_LOCALIZEDTEXT(const_cast<char *>("en-US"), const_cast<char *>(name));
  attr.dataType = UA_TYPES[typeIndex].typeId;
  attr.valueRank = valueRank;
  attr.accessLevel = access;
  attr.userAccessLevel = access;
  attr.value = value;
  UA_UInt32 length = 0;
  if (valueRank == UA_VALUERANK_ONE_DIMENSION) {
    length = static_cast<UA_UInt32>(value.arrayLength);
    attr.arrayDimensions = &length;
    attr.arrayDimensionsSize = 1;
  }
  UA_StatusCode rc = UA_Server_addVariableNode(
      server, id, UA_NODEID_NUMERIC(0, UA_NS0ID_OBJECTSFOLDER), UA_NODEID_NUMERIC(0, UA_NS0ID_ORGANIZES),
      UA_QUALIFIEDNAME(2, const_cast<char *>(name)), UA_NODEID_NUMERIC(0, UA_NS0ID_BASEDATAVARIABLETYPE),
      attr, nullptr, nullptr);
  if (rc != UA_STATUSCODE_GOOD) std::fprintf(stderr, "node %s: %s\n", name, UA_StatusCode_name(rc));
  return rc == UA_STATUSCODE_GOOD;
}

template <class T>
bool AddScalar(UA_Server *server, const char *name, UA_UInt32 typeIndex, T value,
               UA_Byte access = UA_ACCESSLEVELMASK_READ | UA_ACCESSLEVELMASK_WRITE) {
  UA_Variant v;
  UA_Variant_setScalar(&v, &value, &UA_TYPES[typeIndex]);
  return Add(server, UA_NODEID_STRING(2, const_cast<char *>(name)), name, typeIndex, v, access);
}

UA_StatusCode ReadSessionCount(UA_Server *server, const UA_NodeId *, void *, const UA_NodeId *, void *,
                               UA_Boolean, const UA_NumericRange *, UA_DataValue *value) {
  const UA_UInt32 count = static_cast<UA_UInt32>(UA_Server_getStatistics(server).ss.currentSessionCount);
  const UA_StatusCode rc = UA_Variant_setScalarCopy(&value->value, &count, &UA_TYPES[UA_TYPES_UINT32]);
  value->hasValue = rc == UA_STATUSCODE_GOOD;
  return rc;
}

bool AddSessionCount(UA_Server *server) {
  UA_VariableAttributes attr = UA_VariableAttributes_default;
  attr.displayName = UA_LOCALIZEDTEXT(const_cast<char *>("en-US"), const_cast<char *>("Sessions"));
  attr.dataType = UA_TYPES[UA_TYPES_UINT32].typeId;
  attr.valueRank = UA_VALUERANK_SCALAR;
  attr.accessLevel = UA_ACCESSLEVELMASK_READ;
  attr.userAccessLevel = UA_ACCESSLEVELMASK_READ;
  UA_DataSource source{ReadSessionCount, nullptr};
  return UA_Server_addDataSourceVariableNode(server, UA_NODEID_STRING(2, const_cast<char *>("Sessions")),
                                             UA_NODEID_NUMERIC(0, UA_NS0ID_OBJECTSFOLDER),
                                             UA_NODEID_NUMERIC(0, UA_NS0ID_ORGANIZES),
                                             UA_QUALIFIEDNAME(2, const_cast<char *>("Sessions")),
                                             UA_NODEID_NUMERIC(0, UA_NS0ID_BASEDATAVARIABLETYPE), attr,
                                             source, nullptr, nullptr) == UA_STATUSCODE_GOOD;
}

bool AddNodes(UA_Server *server) {
  if (UA_Server_addNamespace(server, "urn:morvane-zr:test") != 2) return false;
  // 2024-03-05 10:15:00 UTC, fields from the nanoseconds up to the year.
  const UA_DateTimeStruct when{0, 0, 0, 0, 15, 10, 5, 3, 2024};
  UA_String text = UA_STRING(const_cast<char *>("Привет, мир"));
  UA_Guid guid{0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
  const UA_Byte ro = UA_ACCESSLEVELMASK_READ;
  const UA_Byte wo = UA_ACCESSLEVELMASK_WRITE;
  bool ok = AddScalar<UA_Boolean>(server, "Boolean", UA_TYPES_BOOLEAN, false) &&
            AddScalar<UA_SByte>(server, "SByte", UA_TYPES_SBYTE, -5) &&
            AddScalar<UA_Byte>(server, "Byte", UA_TYPES_BYTE, 200) &&
            AddScalar<UA_Int16>(server, "Int16", UA_TYPES_INT16, -1234) &&
            AddScalar<UA_UInt16>(server, "UInt16", UA_TYPES_UINT16, 65535) &&
            AddScalar<UA_Int32>(server, "Int32", UA_TYPES_INT32, -123456) &&
            AddScalar<UA_UInt32>(server, "UInt32", UA_TYPES_UINT32, 4294967295u) &&
            AddScalar<UA_Int64>(server, "Int64", UA_TYPES_INT64, -9000000000) &&
            AddScalar<UA_UInt64>(server, "UInt64", UA_TYPES_UINT64, 18446744073709551615ull) &&
            AddScalar<UA_Float>(server, "Float", UA_TYPES_FLOAT, 1.5f) &&
            AddScalar<UA_Double>(server, "Double", UA_TYPES_DOUBLE, 3.25) &&
            AddScalar<UA_String>(server, "String", UA_TYPES_STRING, text) &&
            AddScalar<UA_DateTime>(server, "DateTime", UA_TYPES_DATETIME, UA_DateTime_fromStruct(when)) &&
            AddScalar<UA_Int32>(server, "ReadOnly", UA_TYPES_INT32, 7, ro) &&
            AddScalar<UA_Int32>(server, "Unreadable", UA_TYPES_INT32, 8, wo) &&
            AddScalar<UA_Guid>(server, "Guid", UA_TYPES_GUID, guid);
  if (!ok) return false;

  const UA_Byte rw = UA_ACCESSLEVELMASK_READ | UA_ACCESSLEVELMASK_WRITE;
  UA_Int32 items[3] = {1, 2, 3};
  UA_Variant array;
  UA_Variant_setArray(&array, items, 3, &UA_TYPES[UA_TYPES_INT32]);
  UA_Variant empty;
  UA_Variant_setArray(&empty, UA_EMPTY_ARRAY_SENTINEL, 0, &UA_TYPES[UA_TYPES_INT32]);
  UA_Variant none;
  UA_Variant_init(&none);
  UA_Double numeric = 2.5;
  UA_Variant numericValue;
  UA_Variant_setScalar(&numericValue, &numeric, &UA_TYPES[UA_TYPES_DOUBLE]);
  UA_Int32 sentinel = 4242;
  UA_Variant sentinelValue;
  UA_Variant_setScalar(&sentinelValue, &sentinel, &UA_TYPES[UA_TYPES_INT32]);
  return Add(server, UA_NODEID_STRING(2, const_cast<char *>("Int32Array")), "Int32Array", UA_TYPES_INT32,
             array, rw, UA_VALUERANK_ONE_DIMENSION) &&
         Add(server, UA_NODEID_STRING(2, const_cast<char *>("EmptyArray")), "EmptyArray", UA_TYPES_INT32,
             empty, rw, UA_VALUERANK_ONE_DIMENSION) &&
         Add(server, UA_NODEID_STRING(2, const_cast<char *>("NoValue")), "NoValue", UA_TYPES_VARIANT, none,
             rw, UA_VALUERANK_ANY) &&
         Add(server, UA_NODEID_NUMERIC(2, 100), "Numeric", UA_TYPES_DOUBLE, numericValue, rw) &&
         Add(server, UA_NODEID_NUMERIC(2, 1), "Sentinel", UA_TYPES_VARIANT, sentinelValue, rw,
             UA_VALUERANK_ANY) &&
         AddSessionCount(server);
}

// A server listening on 127.0.0.1:port with every node in place, or null.
UA_Server *StartServer(UA_UInt16 port) {
  UA_ServerConfig config;
  std::memset(&config, 0, sizeof(config));
  config.logging = &quietLogger;
  if (UA_ServerConfig_setMinimalCustomBuffer(&config, port, nullptr, 0, 0) != UA_STATUSCODE_GOOD) {
    UA_ServerConfig_clean(&config);
    return nullptr;
  }
  std::string url = "opc.tcp://127.0.0.1:" + std::to_string(port);
  UA_String address = UA_STRING(url.data());
  UA_Array_delete(config.serverUrls, config.serverUrlsSize, &UA_TYPES[UA_TYPES_STRING]);
  config.serverUrls = nullptr;
  config.serverUrlsSize = 0;
  if (UA_Array_copy(&address, 1, reinterpret_cast<void **>(&config.serverUrls), &UA_TYPES[UA_TYPES_STRING]) !=
      UA_STATUSCODE_GOOD) {
    UA_ServerConfig_clean(&config);
    return nullptr;
  }
  config.serverUrlsSize = 1;
  UA_Server *server = UA_Server_newWithConfig(&config);
  if (!server) return nullptr;
  if (!AddNodes(server) || UA_Server_run_startup(server) != UA_STATUSCODE_GOOD) {
    UA_Server_delete(server);
    return nullptr;
  }
  return server;
}

} // namespace

int main(int argc, char **argv) {
  long lifetime = 60;
  if (argc > 1) {
    const std::string_view given = argv[1];
    std::from_chars(given.data(), given.data() + given.size(), lifetime);
  }
  if (lifetime <= 0 || lifetime > 3600) lifetime = 60;
  long fixedPort = 0;
  if (argc > 2) {
    const std::string_view given = argv[2];
    std::from_chars(given.data(), given.data() + given.size(), fixedPort);
    if (fixedPort < 1024 || fixedPort > 65535) fixedPort = 0;
  }
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);

  UA_Server *server = nullptr;
  UA_UInt16 port = 0;
  for (int attempt = 0; attempt < 20 && !server; ++attempt) {
    port = fixedPort != 0 ? static_cast<UA_UInt16>(fixedPort) : FreePort();
    if (port != 0) server = StartServer(port);
    // The killed server's port may still be held for a moment.
    if (!server && fixedPort != 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!server) {
    std::fprintf(stderr, "no port to listen on\n");
    return 1;
  }
  // Only now: a client that connects earlier is rejected.
  const std::string line = "PORT " + std::to_string(port) + "\n";
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);

  const std::time_t end = std::time(nullptr) + lifetime;
  while (!stopRequested && std::time(nullptr) < end)
    UA_Server_run_iterate(server, true);
  UA_Server_run_shutdown(server);
  UA_Server_delete(server);
  return 0;
}
