// The OPC UA binding without a server: loading and reference counting, status and path texts,
// typed variant access.
#include "UALibraryTest.h"
#include "support/UATestServer.h"

#include <climits>
#include <cstdint>
#include <dlfcn.h>
#include <limits>

namespace zr::test {
namespace {

class OPCUALoadTest : public ContextTest {};

// Path of the library file that holds the resolved entry points.
std::string LoadedLibraryPath() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void *>(OPCUALib().UA_Client_new), &info) || !info.dli_fname) return {};
  return info.dli_fname;
}

TEST_F(OPCUALoadTest, ServersShareOneLoadUntilTheLastLetsGo) {
  EXPECT_FALSE(FreeOPCUALibrary()) << "nothing held: nothing to give back";
  EXPECT_EQ(OPCUALibraryRefCount(), 0);

  ASSERT_TRUE(LoadOPCUALibrary());
  const TOPCUALibrary &lib = OPCUALib();
  void *const handle = lib.Handle;
  ASSERT_NE(handle, nullptr);
  ASSERT_NE(lib.Types, nullptr);
  EXPECT_NE(lib.__UA_Client_connect, nullptr);
  EXPECT_NE(lib.UA_Server_addMethodNodeEx, nullptr);
  // The default records are copies of the library's own.
  EXPECT_EQ(lib.UA_VariableAttributes_default.dataType.identifier.numeric, UA_NS0ID_BASEDATATYPE);
  const std::string path = LoadedLibraryPath();
  ASSERT_FALSE(path.empty());

  ASSERT_TRUE(LoadOPCUALibrary());
  EXPECT_EQ(OPCUALibraryRefCount(), 2);
  EXPECT_EQ(lib.Handle, handle);

  EXPECT_FALSE(FreeOPCUALibrary()) << "one user still holds it";
  EXPECT_EQ(OPCUALibraryRefCount(), 1);
  EXPECT_TRUE(LibraryStillOpen(path));
  EXPECT_NE(lib.UA_Client_new, nullptr);

  EXPECT_TRUE(FreeOPCUALibrary());
  EXPECT_EQ(OPCUALibraryRefCount(), 0);
  EXPECT_EQ(lib.Handle, nullptr);
  EXPECT_EQ(lib.UA_Client_new, nullptr);
  EXPECT_FALSE(LibraryStillOpen(path));
  EXPECT_FALSE(FreeOPCUALibrary());

  // The next server loads it afresh.
  ASSERT_TRUE(LoadOPCUALibrary());
  EXPECT_EQ(OPCUALibraryRefCount(), 1);
  EXPECT_TRUE(FreeOPCUALibrary());
}

TEST(OPCUAText, PathHelpers) {
  struct Case {
    const char *text, *baseName, *afterPoint;
  };
  const Case cases[] = {
      {"/usr/lib/libopen62541.so.1.4", "libopen62541", "4"},
      {"C:\\Programs\\zr\\app.json", "app", "json"},
      {"dir.v2/name", "name", "v2/name"},
      {"plain", "plain", "plain"},
      {"folder/.hidden", "", "hidden"},
      {"ends.", "ends", ""},
      {"", "", ""},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(BaseNameNoExt(c.text), c.baseName) << c.text;
    EXPECT_EQ(TextAfterLastPoint(c.text), c.afterPoint) << c.text;
  }
}

TEST_F(UALibraryTest, StatusTextIsUpperCaseHexAndName) {
  const std::pair<UA_StatusCode, const char *> cases[] = {
      {UA_STATUSCODE_GOOD, "0:Good"},
      {UA_STATUSCODE_BADNOTREADABLE, "803A0000:BadNotReadable"},
      {UA_STATUSCODE_BADNOTWRITABLE, "803B0000:BadNotWritable"},
      {UA_STATUSCODE_BADTYPEMISMATCH, "80740000:BadTypeMismatch"},
  };
  for (const auto &[code, text] : cases)
    EXPECT_EQ(UAStatusText(code), text);
}

// Sets x as type I, then reads it back as I and, wrongly, as Other.
template <int I, int Other> void RoundTrip(const typename UAScalar<I>::Type &x) {
  SCOPED_TRACE(I);
  TUAVariant v;
  ASSERT_EQ(UAVariantSet<I>(v.Get(), x), UA_STATUSCODE_GOOD);
  // Setting again releases the first copy (the leak check would see it otherwise).
  ASSERT_EQ(UAVariantSet<I>(v.Get(), x), UA_STATUSCODE_GOOD);
  EXPECT_EQ(UAVariantTypeIndex(v.Get()), I);
  EXPECT_EQ(UAVariantGet<I>(v.Get()), x);
  EXPECT_FALSE(UAVariantGet<Other>(v.Get()).has_value());
}

TEST_F(UALibraryTest, VariantsGiveBackExactlyTheirOwnScalarType) {
  RoundTrip<UA_TYPES_BOOLEAN, UA_TYPES_BYTE>(true);
  RoundTrip<UA_TYPES_SBYTE, UA_TYPES_BYTE>(-128);
  RoundTrip<UA_TYPES_BYTE, UA_TYPES_SBYTE>(255);
  RoundTrip<UA_TYPES_INT16, UA_TYPES_UINT16>(-32768);
  RoundTrip<UA_TYPES_UINT16, UA_TYPES_INT16>(65535);
  RoundTrip<UA_TYPES_INT32, UA_TYPES_UINT32>(INT32_MIN);
  RoundTrip<UA_TYPES_UINT32, UA_TYPES_INT32>(UINT32_MAX);
  // Int64 and DateTime share their C type; the variant's type still tells them apart.
  RoundTrip<UA_TYPES_INT64, UA_TYPES_DATETIME>(INT64_MIN);
  RoundTrip<UA_TYPES_DATETIME, UA_TYPES_INT64>(133541073000000000);
  RoundTrip<UA_TYPES_UINT64, UA_TYPES_INT64>(UINT64_MAX);
  RoundTrip<UA_TYPES_FLOAT, UA_TYPES_DOUBLE>(0.1f);
  RoundTrip<UA_TYPES_DOUBLE, UA_TYPES_FLOAT>(-1e300);
  RoundTrip<UA_TYPES_STRING, UA_TYPES_BYTE>("Привет, мир ✓");
  RoundTrip<UA_TYPES_STRING, UA_TYPES_BYTE>("");
}

TEST_F(UALibraryTest, GettersRefuseArraysAndValuesWithoutType) {
  const TOPCUALibrary &lib = OPCUALib();
  const UA_Int32 items[] = {7, 8, 9};
  TUAVariant array;
  ASSERT_EQ(lib.UA_Variant_setArrayCopy(&array.Get(), items, 3, &lib.Types[UA_TYPES_INT32]),
            UA_STATUSCODE_GOOD);
  EXPECT_FALSE(UAVariantGet<UA_TYPES_INT32>(array.Get()).has_value()) << "not its first element";

  TUAVariant empty;
  ASSERT_EQ(lib.UA_Variant_setArrayCopy(&empty.Get(), nullptr, 0, &lib.Types[UA_TYPES_INT32]),
            UA_STATUSCODE_GOOD);
  EXPECT_FALSE(UAVariantGet<UA_TYPES_INT32>(empty.Get()).has_value()) << "its data is only a marker";

  TUAVariant none;
  EXPECT_EQ(UAVariantTypeIndex(none.Get()), -1);
  EXPECT_FALSE(UAVariantGet<UA_TYPES_STRING>(none.Get()).has_value());

  const UA_DataType stranger = lib.Types[UA_TYPES_INT32];
  EXPECT_EQ(UATypeIndex(&stranger), -1) << "a type outside the table has no index";
  EXPECT_EQ(UATypeIndex(&lib.Types[UA_TYPES_COUNT - 1]), UA_TYPES_COUNT - 1);
}

TEST_F(UALibraryTest, DateTimeFieldsAreUtcTicks) {
  // 2024-03-05 10:15:00.250, fields from the nanoseconds up to the year.
  const UA_DateTimeStruct when{0, 0, 250, 0, 15, 10, 5, 3, 2024};
  const UA_DateTime ticks = UADateTimeFromStruct(when);
  EXPECT_EQ(ticks, 133541073002500000);
  const UA_DateTimeStruct back = UADateTimeToStruct(ticks);
  EXPECT_EQ(back.year, 2024);
  EXPECT_EQ(back.month, 3);
  EXPECT_EQ(back.day, 5);
  EXPECT_EQ(back.hour, 10);
  EXPECT_EQ(back.min, 15);
  EXPECT_EQ(back.milliSec, 250);
}

TEST_F(UALibraryTest, NodeIdsAndStringsOwnTheirCopies) {
  std::string source = "Int16";
  TUANodeId node = UANodeIdString(2, source);
  source = "xxxxx";
  ASSERT_EQ(node.Get().identifierType, UA_NODEIDTYPE_STRING);
  EXPECT_EQ(node.Get().namespaceIndex, 2);
  EXPECT_EQ(UAText(node.Get().identifier.string), "Int16");

  TUANodeId moved = std::move(node);
  EXPECT_EQ(UAText(moved.Get().identifier.string), "Int16");
  EXPECT_EQ(node.Get().identifier.string.data, nullptr);
  node = UANodeIdNumeric(0, 2258);
  EXPECT_EQ(node.Get().identifier.numeric, 2258u);

  TUAString text = UAString("без NUL в конце");
  EXPECT_EQ(UAText(text.Get()), "без NUL в конце");
  EXPECT_TRUE(UAStringEqual(text.Get(), UAString("без NUL в конце").Get()));
  EXPECT_FALSE(UAStringEqual(text.Get(), UAString("без NUL в конц").Get()));
  EXPECT_FALSE(UAStringEqual(text.Get(), UAString("без NUL в концы").Get()));
  EXPECT_TRUE(UAStringEqual(UAString("").Get(), UA_String{0, nullptr}));
}

} // namespace
} // namespace zr::test
