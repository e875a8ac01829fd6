#pragma once
// Fixtures of the OPC UA binding tests: the library held for the test, and a text form of a
// variant so that tables can name what a node holds.
#include "servers/uOPCUA.h"
#include "support/ContextFixture.h"

#include <charconv>
#include <optional>
#include <string>
#include <type_traits>

namespace zr::test {

// Holds one reference to the library for the test; every owner of a test body is gone by TearDown.
class UALibraryTest : public ContextTest {
protected:
  void SetUp() override {
    ContextTest::SetUp();
    ASSERT_TRUE(LoadOPCUALibrary());
  }
  void TearDown() override {
    EXPECT_TRUE(FreeOPCUALibrary());
    EXPECT_EQ(OPCUALibraryRefCount(), 0);
    ContextTest::TearDown();
  }
};

template <class T> std::string ShowScalar(const std::optional<T> &x) {
  if (!x) return "<not a scalar of its type>";
  if constexpr (std::is_same_v<T, bool>)
    return *x ? "true" : "false";
  else if constexpr (std::is_same_v<T, std::string>)
    return *x;
  else {
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof(text), *x).ptr);
  }
}

// "<type index>:<value>", e.g. "8:18446744073709551615"; "-1:" for a value without type.
inline std::string Show(const UA_Variant &v) {
  const int index = UAVariantTypeIndex(v);
  std::string value;
  switch (index) {
  case UA_TYPES_BOOLEAN:
    value = ShowScalar(UAVariantGet<UA_TYPES_BOOLEAN>(v));
    break;
  case UA_TYPES_SBYTE:
    value = ShowScalar(UAVariantGet<UA_TYPES_SBYTE>(v));
    break;
  case UA_TYPES_BYTE:
    value = ShowScalar(UAVariantGet<UA_TYPES_BYTE>(v));
    break;
  case UA_TYPES_INT16:
    value = ShowScalar(UAVariantGet<UA_TYPES_INT16>(v));
    break;
  case UA_TYPES_UINT16:
    value = ShowScalar(UAVariantGet<UA_TYPES_UINT16>(v));
    break;
  case UA_TYPES_INT32:
    value = ShowScalar(UAVariantGet<UA_TYPES_INT32>(v));
    break;
  case UA_TYPES_UINT32:
    value = ShowScalar(UAVariantGet<UA_TYPES_UINT32>(v));
    break;
  case UA_TYPES_INT64:
    value = ShowScalar(UAVariantGet<UA_TYPES_INT64>(v));
    break;
  case UA_TYPES_UINT64:
    value = ShowScalar(UAVariantGet<UA_TYPES_UINT64>(v));
    break;
  case UA_TYPES_FLOAT:
    value = ShowScalar(UAVariantGet<UA_TYPES_FLOAT>(v));
    break;
  case UA_TYPES_DOUBLE:
    value = ShowScalar(UAVariantGet<UA_TYPES_DOUBLE>(v));
    break;
  case UA_TYPES_STRING:
    value = ShowScalar(UAVariantGet<UA_TYPES_STRING>(v));
    break;
  case UA_TYPES_DATETIME:
    value = ShowScalar(UAVariantGet<UA_TYPES_DATETIME>(v));
    break;
  default:
    break;
  }
  return std::to_string(index) + ":" + value;
}

} // namespace zr::test
