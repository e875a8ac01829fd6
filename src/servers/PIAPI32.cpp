/*
 * Loads libpiapi32.so and then libpilog32.so as one binding that counts its users. Every name from
 * two generated lists is resolved into one map keyed by name. LoadedPiApi holds one reference for
 * its lifetime and calls each entry through a cast to the matching signature. A failure in either
 * library closes both, clears the map, zeroes the count and re-raises. PIValueTypeName maps type
 * codes to names.
 */
#include "servers/PIAPI32.h"

#include <unordered_map>

#include "model/znError.h"
#include "servers/uLoader.h"

namespace zr {

namespace {

constexpr const char *kPIUnavailable = "Подключение к серверу PI не доступно.";

// Entries holds the names of both libraries in one map. Its keys view the literals of the static
// name lists, so they stay valid for the program's life. A name resolved twice keeps the later
// address.
struct Binding {
  void *Api = nullptr;
  void *Log = nullptr;
  std::int32_t Count = 0;
  std::unordered_map<std::string_view, void *> Entries;
};

Binding &binding() {
  static Binding b;
  return b;
}

// The handle is nulled so the cleanup in LoadPIAPILibrary never frees the same handle twice
// through the binding.
void CloseHandle(void *&handle) {
  FreeLib(handle);
  handle = nullptr;
}

// Resolves every name of a list; a missing one closes the library and raises with the unavailability note.
void ResolveAll(void *&handle, const std::vector<std::string_view> &names) {
  for (std::string_view name : names) {
    try {
      binding().Entries[name] = LoadProc(handle, std::string(name));
    } catch (const Error &e) {
      CloseHandle(handle);
      throw Error(std::string(e.what()) + "\n" + kPIUnavailable);
    }
  }
}

void LoadPIAPI32() {
  Binding &b = binding();
  try {
    // Only a failure to open this library gets the unavailability note here. ResolveAll adds it
    // for missing names.
    b.Api = LoadLib("libpiapi32.so");
  } catch (const Error &e) {
    throw Error(std::string(e.what()) + "\n" + kPIUnavailable);
  }
  ResolveAll(b.Api, PIAPI32Names());
}

void LoadPILog32() {
  Binding &b = binding();
  b.Log = LoadLib("libpilog32.so"); // its failure raises the loader's message as it is
  ResolveAll(b.Log, PILog32Names());
}

// Casts the address looked up by name to F. F must match the vendor's signature, since nothing
// checks it.
template <typename F> F Entry(const char *name) {
  return reinterpret_cast<F>(PIAPIEntry(name));
}

// Copies a C++ text into a writable NUL-terminated buffer, as the vendor's calls take char pointers.
std::vector<char> Writable(const std::string &text) {
  std::vector<char> buf(text.begin(), text.end());
  buf.push_back('\0');
  return buf;
}

class LoadedPiApi final : public PiApi {
public:
  // Construction takes one reference, so it throws when loading fails. Destruction gives it back.
  // Copying is deleted so each object releases exactly one reference.
  LoadedPiApi() { LoadPIAPILibrary(); }
  ~LoadedPiApi() override { FreePIAPILibrary(); }
  LoadedPiApi(const LoadedPiApi &) = delete;
  LoadedPiApi &operator=(const LoadedPiApi &) = delete;

  std::int32_t piut_setprocname(const std::string &name) override {
    auto buf = Writable(name);
    return Entry<std::int32_t (*)(char *)>("piut_setprocname")(buf.data());
  }
  std::int32_t piut_setservernode(const std::string &node) override {
    auto buf = Writable(node);
    return Entry<std::int32_t (*)(char *)>("piut_setservernode")(buf.data());
  }
  std::int32_t piut_login(const std::string &user, const std::string &password,
                          std::int32_t &access) override {
    auto u = Writable(user);
    auto p = Writable(password);
    const std::int32_t rc =
        Entry<std::int32_t (*)(char *, char *, std::int32_t *)>("piut_login")(u.data(), p.data(), &access);
    // The password copy is overwritten with zeros before its buffer is freed.
    std::fill(p.begin(), p.end(), '\0');
    return rc;
  }
  std::int32_t piut_disconnect() override { return Entry<std::int32_t (*)()>("piut_disconnect")(); }
  std::int32_t pitm_servertime(std::int32_t &serverTime) override {
    return Entry<std::int32_t (*)(std::int32_t *)>("pitm_servertime")(&serverTime);
  }
  std::int32_t piut_strerror(std::int32_t code, char *buffer, std::int32_t &size,
                             const std::string &call) override {
    auto c = Writable(call);
    return Entry<std::int32_t (*)(std::int32_t, char *, std::int32_t *, char *)>("piut_strerror")(
        code, buffer, &size, c.data());
  }
  std::int32_t pipt_findpoint(const std::string &tag, std::int32_t &point) override {
    auto t = Writable(tag);
    return Entry<std::int32_t (*)(char *, std::int32_t *)>("pipt_findpoint")(t.data(), &point);
  }
  std::int32_t pipt_pointtypex(std::int32_t point, std::int32_t &type) override {
    return Entry<std::int32_t (*)(std::int32_t, std::int32_t *)>("pipt_pointtypex")(point, &type);
  }
  std::int32_t pisn_getsnapshotx(std::int32_t point, PISnapshot &s) override {
    using Fn = std::int32_t (*)(std::int32_t, double *, std::int32_t *, void *, std::uint32_t *,
                                std::int32_t *, std::int16_t *, PITIMESTAMP *);
    // The in-out size is reset to the buffer capacity on every call, whatever an earlier call left
    // in it.
    s.TextSize = kPIBufferSize;
    return Entry<Fn>("pisn_getsnapshotx")(point, &s.Value, &s.IntValue, s.Text, &s.TextSize, &s.Status,
                                          &s.Flags, &s.TimeStamp);
  }
};

} // namespace

// A code missing from the table, for example 15, gives an empty view.
std::string_view PIValueTypeName(std::int32_t type) {
  static const std::unordered_map<std::int32_t, std::string_view> names = {
      {0, "PI_Type_null"},
      {1, "PI_Type_bool"},
      {2, "PI_Type_uint8"},
      {3, "PI_Type_int8"},
      {4, "PI_Type_char"},
      {5, "PI_Type_uint16"},
      {6, "PI_Type_int16"},
      {7, "PI_Type_uint32"},
      {8, "PI_Type_int32"},
      {9, "PI_Type_uint64"},
      {10, "PI_Type_int64"},
      {11, "PI_Type_float16"},
      {12, "PI_Type_float32"},
      {13, "PI_Type_float64"},
      {14, "PI_Type_PI2"},
      {100, "PI_Type_PIobject"},
      {101, "PI_Type_digital"},
      {102, "PI_Type_blob"},
      {103, "PI_Type_PIvalue"},
      {104, "PI_Type_PItimestamp"},
      {105, "PI_Type_PIstring"},
      {106, "PI_Type_PIpoint"},
      {107, "PI_Type_PIstatus"},
      {108, "PI_Type_PInametable"},
      {109, "PI_Type_PIstrlist"},
      {110, "PI_Type_PIptclasses"},
      {111, "PI_Type_PIevent"},
      {112, "PI_Type_PIeventlst"},
      {113, "PI_Type_PIint16array"},
      {114, "PI_Type_PIint32array"},
      {115, "PI_Type_PIfloat32array"},
      {116, "PI_Type_PIvaluearray"},
      {117, "PI_Type_PIstrtable"},
      {118, "PI_Type_PIusertoken"},
      {119, "PI_Type_PIeventswid"},
      {255, "PI_Type_bad"},
  };
  const auto it = names.find(type);
  return it == names.end() ? std::string_view() : it->second;
}

const std::vector<std::string_view> &PIAPI32Names() {
  // Each name in the include file expands through ZR_PI_NAME into a string literal. The vector is
  // built once and reused.
  static const std::vector<std::string_view> names = {
#define ZR_PI_NAME(n) #n,
#include "servers/PIAPI32Names.inc"
#undef ZR_PI_NAME
  };
  return names;
}

const std::vector<std::string_view> &PILog32Names() {
  static const std::vector<std::string_view> names = {
#define ZR_PI_NAME(n) #n,
#include "servers/PILog32Names.inc"
#undef ZR_PI_NAME
  };
  return names;
}

bool LoadPIAPILibrary() {
  Binding &b = binding();
  // The post-increment lets only the caller that finds the count at 0 load. From 0 the count
  // becomes 1 and both libraries open. From 2 it becomes 3 and nothing else happens.
  if (b.Count++ > 0) return true;
  try {
    LoadPIAPI32();
    LoadPILog32();
  } catch (...) {
    CloseHandle(b.Log);
    CloseHandle(b.Api);
    b.Entries.clear();
    b.Count = 0;
    throw;
  }
  return true;
}

bool FreePIAPILibrary() {
  Binding &b = binding();
  // With no reference held, it answers false and changes nothing. Only the last release closes
  // both libraries.
  if (b.Count == 0) return false;
  if (--b.Count > 0) return false;
  CloseHandle(b.Log);
  CloseHandle(b.Api);
  b.Entries.clear();
  return true;
}

std::int32_t PIAPILoadCount() {
  return binding().Count;
}

// Answers nullptr for a name not resolved, and for every name once the last reference is freed.
void *PIAPIEntry(std::string_view name) {
  const auto &entries = binding().Entries;
  const auto it = entries.find(name);
  return it == entries.end() ? nullptr : it->second;
}

std::unique_ptr<PiApi> MakeLoadedPiApi() {
  return std::make_unique<LoadedPiApi>();
}

} // namespace zr
