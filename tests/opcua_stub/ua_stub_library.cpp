// Stand-in for libopen62541.so: it defines every name the binding looks up, from the binding's
// own table, and the version script hides one of them. Nothing here is ever called.
#include "servers/OPCUA.h"

UA_DataType UA_TYPES[UA_TYPES_COUNT] = {};

#define ZR_STUB_DEFAULT(type) const type type##_default{};
ZR_OPCUA_DEFAULTS(ZR_STUB_DEFAULT)

// Each function gets the library's symbol name without clashing with the header's declaration.
#define ZR_STUB_FUNCTION(name)                                                                               \
  extern "C" void zr_stub_##name() __asm__(#name);                                                           \
  void zr_stub_##name() {}
ZR_OPCUA_FUNCTIONS(ZR_STUB_FUNCTION)
