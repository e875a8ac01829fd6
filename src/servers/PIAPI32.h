#pragma once
// The PI API binding: the vendor's two libraries, opened at run time by file name, and the nine calls
// the PI server makes, behind an interface so that the exchange logic can run against a fake.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zr {

// The PI API's value types.
enum PIvaluetype : std::int32_t {
  PI_Type_null = 0,
  PI_Type_bool = 1,
  PI_Type_uint8 = 2,
  PI_Type_int8 = 3,
  PI_Type_char = 4,
  PI_Type_uint16 = 5,
  PI_Type_int16 = 6,
  PI_Type_uint32 = 7,
  PI_Type_int32 = 8,
  PI_Type_uint64 = 9,
  PI_Type_int64 = 10,
  PI_Type_float16 = 11,
  PI_Type_float32 = 12,
  PI_Type_float64 = 13,
  PI_Type_PI2 = 14,
  PI_Type_PIobject = 100,
  PI_Type_digital = 101,
  PI_Type_blob = 102,
  PI_Type_PIvalue = 103,
  PI_Type_PItimestamp = 104,
  PI_Type_PIstring = 105,
  PI_Type_PIpoint = 106,
  PI_Type_PIstatus = 107,
  PI_Type_PInametable = 108,
  PI_Type_PIstrlist = 109,
  PI_Type_PIptclasses = 110,
  PI_Type_PIevent = 111,
  PI_Type_PIeventlst = 112,
  PI_Type_PIint16array = 113,
  PI_Type_PIint32array = 114,
  PI_Type_PIfloat32array = 115,
  PI_Type_PIvaluearray = 116,
  PI_Type_PIstrtable = 117,
  PI_Type_PIusertoken = 118,
  PI_Type_PIeventswid = 119,
  PI_Type_bad = 255,
};

// The name of a value type ("PI_Type_float32"); empty for a code the API does not define.
std::string_view PIValueTypeName(std::int32_t type);

// The vendor's time stamp record.
struct PITIMESTAMP {
  std::int32_t month = 0;
  std::int32_t year = 0;
  std::int32_t day = 0;
  std::int32_t hour = 0;
  std::int32_t minute = 0;
  std::int32_t tzinfo = 0;
  double second = 0;
};

// Text buffers handed to the API hold 101 bytes; at most 100 are read back, NUL or not.
constexpr std::int32_t kPIBufferSize = 101;
constexpr std::size_t kPIBufferText = 100;

// A snapshot as the API fills it.
struct PISnapshot {
  double Value = 0;
  std::int32_t IntValue = 0;
  char Text[kPIBufferSize] = {};
  std::uint32_t TextSize = kPIBufferSize;
  std::int32_t Status = 0;
  std::int16_t Flags = 0;
  PITIMESTAMP TimeStamp;
};

// The nine calls of the PI API that the PI server makes.
class PiApi {
public:
  virtual ~PiApi() = default;
  virtual std::int32_t piut_setprocname(const std::string &name) = 0;
  virtual std::int32_t piut_setservernode(const std::string &node) = 0;
  virtual std::int32_t piut_login(const std::string &user, const std::string &password,
                                  std::int32_t &access) = 0;
  virtual std::int32_t piut_disconnect() = 0;
  virtual std::int32_t pitm_servertime(std::int32_t &serverTime) = 0;
  virtual std::int32_t piut_strerror(std::int32_t code, char *buffer, std::int32_t &size,
                                     const std::string &call) = 0;
  virtual std::int32_t pipt_findpoint(const std::string &tag, std::int32_t &point) = 0;
  virtual std::int32_t pipt_pointtypex(std::int32_t point, std::int32_t &type) = 0;
  virtual std::int32_t pisn_getsnapshotx(std::int32_t point, PISnapshot &snapshot) = 0;
};

// The entry point names of the two libraries, in load order.
const std::vector<std::string_view> &PIAPI32Names();
const std::vector<std::string_view> &PILog32Names();

// Reference-counted load of "libpiapi32.so" and "libpilog32.so" with every entry point; raises zr::Error
// with the loader's message when a library or a name is missing, leaving nothing loaded.
bool LoadPIAPILibrary();
// Count 0: false. Otherwise one reference less; true when the libraries were closed.
bool FreePIAPILibrary();
std::int32_t PIAPILoadCount();
// The address of a resolved entry point; null while not loaded or for an unknown name.
void *PIAPIEntry(std::string_view name);

// The nine calls over the loaded libraries. Holds one reference to the binding for its lifetime.
std::unique_ptr<PiApi> MakeLoadedPiApi();

} // namespace zr
