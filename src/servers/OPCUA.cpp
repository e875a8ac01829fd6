/*
 * Keeps one process-wide table of open62541 entry points. It is filled when the first user loads
 * the library and reset when the last user frees it. Loads are counted by RefCount. LoadLib and
 * LoadProc report a failure as a zr::Error, which LoadOPCUALibrary turns into a cleared table plus
 * a combined message. AcquireOPCUALibrary sends that message to the settable log instead of
 * raising it.
 */
#include "servers/OPCUA.h"

#include "model/znError.h"
#include "servers/uLoader.h"

namespace zr {

namespace {

// Function-local statics are built on first use, so callers never depend on initialization order
// across files.
TOPCUALibrary &State() {
  static TOPCUALibrary lib;
  return lib;
}

TOPCUALog &Log() {
  static TOPCUALog log;
  return log;
}

const char *const Unavailable = "Подключение по протоколу OPC UA не доступно.";

// Fills every entry point from the open library; raises the loader's message for a missing name.
void Resolve(TOPCUALibrary &lib, TLibHandle handle) {
  // This points into the open library, so it is usable only while the library stays loaded. The
  // defaults below are copied by value.
  lib.Types = static_cast<const UA_DataType *>(LoadProc(handle, "UA_TYPES"));
#define ZR_OPCUA_COPY_DEFAULT(type)                                                                          \
  lib.type##_default = *static_cast<const type *>(LoadProc(handle, #type "_default"));
  ZR_OPCUA_DEFAULTS(ZR_OPCUA_COPY_DEFAULT)
#undef ZR_OPCUA_COPY_DEFAULT
#define ZR_OPCUA_RESOLVE(name) lib.name = reinterpret_cast<decltype(lib.name)>(LoadProc(handle, #name));
  ZR_OPCUA_FUNCTIONS(ZR_OPCUA_RESOLVE)
#undef ZR_OPCUA_RESOLVE
}

} // namespace

const TOPCUALibrary &OPCUALib() {
  return State();
}

bool OPCUALibraryLoaded() {
  return State().RefCount > 0;
}

std::int32_t OPCUALibraryRefCount() {
  return State().RefCount;
}

bool LoadOPCUALibrary() {
  TOPCUALibrary &lib = State();
  if (lib.RefCount > 0) {
    ++lib.RefCount;
    return true;
  }
  TLibHandle handle = nullptr;
  try {
    handle = LoadLib(OPCUALibraryName);
    Resolve(lib, handle);
  } catch (const Error &e) {
    FreeLib(handle);
    // The whole table is reset, so no entry resolved before the failing name survives.
    lib = TOPCUALibrary{};
    throw Error(std::string(e.what()) + "\n" + Unavailable);
  }
  lib.Handle = handle;
  lib.RefCount = 1;
  return true;
}

bool FreeOPCUALibrary() {
  TOPCUALibrary &lib = State();
  if (lib.RefCount <= 0) return false;
  // Only the release that brings the count to zero closes the library.
  if (--lib.RefCount > 0) return false;
  FreeLib(lib.Handle);
  lib = TOPCUALibrary{};
  return true;
}

void SetOPCUALog(TOPCUALog log) {
  Log() = std::move(log);
}

bool AcquireOPCUALibrary() {
  try {
    return LoadOPCUALibrary();
  } catch (const Error &e) {
    // With no log set, the failure is dropped and the caller sees only false.
    if (Log()) Log()(e.what());
    return false;
  }
}

} // namespace zr
