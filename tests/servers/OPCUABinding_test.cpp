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
  // dladdr maps the address of a resolved entry point back to the shared object that holds it. An
  // empty result means the lookup failed, which the test treats as a failure.
  if (!dladdr(reinterpret_cast<void *>(OPCUALib().UA_Client_new), &info) || !info.dli_fname) return {};
  return info.dli_fname;
}

// Each LoadOPCUALibrary adds one reference. FreeOPCUALibrary returns true only for the call that
// brings the count to zero, and only then are the handle and entry points cleared and the library
// closed. lib refers to the shared record, so its fields are read again after each step.
TEST_F(OPCUALoadTest, ServersShareOneLoadUntilTheLastLetsGo) {
  // Freeing at a count of zero returns false and leaves the count at 0.
  EXPECT_FALSE(FreeOPCUALibrary()) << "nothing held: nothing to give back";
  EXPECT_EQ(OPCUALibraryRefCount(), 0);

  ASSERT_TRUE(LoadOPCUALibrary());
  const TOPCUALibrary &lib = OPCUALib();
  // The handle is kept to show that the second load reuses the open library instead of opening it
  // again.
  void *const handle = lib.Handle;
  ASSERT_NE(handle, nullptr);
  ASSERT_NE(lib.Types, nullptr);
  EXPECT_NE(lib.__UA_Client_connect, nullptr);
  EXPECT_NE(lib.UA_Server_addMethodNodeEx, nullptr);
  // The default records are copies of the library's own.
  EXPECT_EQ(lib.UA_VariableAttributes_default.dataType.identifier.numeric, UA_NS0ID_BASEDATATYPE);
  // The path is taken while the library is loaded and used later to see whether the process still
  // has that file open.
  const std::string path = LoadedLibraryPath();
  ASSERT_FALSE(path.empty());

  ASSERT_TRUE(LoadOPCUALibrary());
  EXPECT_EQ(OPCUALibraryRefCount(), 2);
  EXPECT_EQ(lib.Handle, handle);

  EXPECT_FALSE(FreeOPCUALibrary()) << "one user still holds it";
  EXPECT_EQ(OPCUALibraryRefCount(), 1);
  EXPECT_TRUE(LibraryStillOpen(path));
  EXPECT_NE(lib.UA_Client_new, nullptr);

  // The last free clears the handle and the resolved pointers in the same record that lib still
  // refers to.
  EXPECT_TRUE(FreeOPCUALibrary());
  EXPECT_EQ(OPCUALibraryRefCount(), 0);
  EXPECT_EQ(lib.Handle, nullptr);
  EXPECT_EQ(lib.UA_Client_new, nullptr);
  EXPECT_FALSE(LibraryStillOpen(path));
  // A further free after reaching zero returns false again.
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
  // BaseNameNoExt drops the folders, split at '/' or '\\', and then everything from the first
  // point in the name: "libopen62541.so.1.4" gives "libopen62541", and ".hidden" gives "".
  // TextAfterLastPoint searches the whole text, folders included, so "dir.v2/name" gives
  // "v2/name". Text with no point is returned whole.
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

// The code is written in upper-case hex without leading zeros (so Good is "0"), then a colon and
// the status name.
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
  // The same body runs for many types, so the trace labels each failure with its type index.
  SCOPED_TRACE(I);
  TUAVariant v;
  ASSERT_EQ(UAVariantSet<I>(v.Get(), x), UA_STATUSCODE_GOOD);
  // Setting again releases the first copy (the leak check would see it otherwise).
  ASSERT_EQ(UAVariantSet<I>(v.Get(), x), UA_STATUSCODE_GOOD);
  // The variant reports exactly the index it was set with.
  EXPECT_EQ(UAVariantTypeIndex(v.Get()), I);
  EXPECT_EQ(UAVariantGet<I>(v.Get()), x);
  // Reading as the neighbouring type gives an empty optional, even where both share a C
  // representation.
  EXPECT_FALSE(UAVariantGet<Other>(v.Get()).has_value());
}

// Each pair pairs a type with a neighbour of similar width or sign, and uses a boundary value.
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
  // This is 2500000 ticks less than the value in DateTimeFieldsAreUtcTicks: the same instant
  // without its 250 ms, at 100 ns per tick.
  RoundTrip<UA_TYPES_DATETIME, UA_TYPES_INT64>(133541073000000000);
  RoundTrip<UA_TYPES_UINT64, UA_TYPES_INT64>(UINT64_MAX);
  RoundTrip<UA_TYPES_FLOAT, UA_TYPES_DOUBLE>(0.1f);
  RoundTrip<UA_TYPES_DOUBLE, UA_TYPES_FLOAT>(-1e300);
  // A string with multi-byte UTF-8 and an empty string both round-trip, and neither reads as a
  // byte.
  RoundTrip<UA_TYPES_STRING, UA_TYPES_BYTE>("Привет, мир ✓");
  RoundTrip<UA_TYPES_STRING, UA_TYPES_BYTE>("");
}

// Getters return a value only for a scalar. A three-element array is not read as its first
// element, a zero-length array is refused, and an unset variant has type index -1.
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

  // stranger is a copy of the Int32 descriptor at a different address. UATypeIndex finds
  // descriptors by their place in lib.Types, so the copy gets -1 while the last table entry maps
  // to UA_TYPES_COUNT - 1.
  const UA_DataType stranger = lib.Types[UA_TYPES_INT32];
  EXPECT_EQ(UATypeIndex(&stranger), -1) << "a type outside the table has no index";
  EXPECT_EQ(UATypeIndex(&lib.Types[UA_TYPES_COUNT - 1]), UA_TYPES_COUNT - 1);
}

TEST_F(UALibraryTest, DateTimeFieldsAreUtcTicks) {
  // 2024-03-05 10:15:00.250, fields from the nanoseconds up to the year.
  const UA_DateTimeStruct when{0, 0, 250, 0, 15, 10, 5, 3, 2024};
  const UA_DateTime ticks = UADateTimeFromStruct(when);
  // The .250 shows up as the final 2500000 ticks, 250 ms at 100 ns each.
  EXPECT_EQ(ticks, 133541073002500000);
  // Converting back gives the same calendar fields.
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
  // Changing the source after construction leaves the node's text alone, so the node holds its own
  // copy.
  source = "xxxxx";
  ASSERT_EQ(node.Get().identifierType, UA_NODEIDTYPE_STRING);
  EXPECT_EQ(node.Get().namespaceIndex, 2);
  EXPECT_EQ(UAText(node.Get().identifier.string), "Int16");

  TUANodeId moved = std::move(node);
  EXPECT_EQ(UAText(moved.Get().identifier.string), "Int16");
  // The move empties node's string data. node can then be assigned a numeric id again.
  EXPECT_EQ(node.Get().identifier.string.data, nullptr);
  node = UANodeIdNumeric(0, 2258);
  EXPECT_EQ(node.Get().identifier.numeric, 2258u);

  TUAString text = UAString("без NUL в конце");
  // UAText reads by length, so a buffer without a closing NUL comes back whole.
  EXPECT_EQ(UAText(text.Get()), "без NUL в конце");
  EXPECT_TRUE(UAStringEqual(text.Get(), UAString("без NUL в конце").Get()));
  // Equality compares length and bytes, so a string one letter shorter or longer differs.
  EXPECT_FALSE(UAStringEqual(text.Get(), UAString("без NUL в конц").Get()));
  EXPECT_FALSE(UAStringEqual(text.Get(), UAString("без NUL в концы").Get()));
  // An empty UAString equals a null string of length 0.
  EXPECT_TRUE(UAStringEqual(UAString("").Get(), UA_String{0, nullptr}));
}

// The library's own parse of a NodeId text and its own binary encoding, looked up beside the binding.
class UANodeIdTest : public UALibraryTest {
protected:
  // Looks up a symbol directly in the loaded library by name, records a failure if it is missing,
  // and casts it to F. F has to match the real signature, which the static_asserts check for the
  // two parse functions.
  template <class F> F Entry(const char *name) {
    void *entry = dlsym(OPCUALib().Handle, name);
    EXPECT_NE(entry, nullptr) << name;
    return reinterpret_cast<F>(entry);
  }
  // Returns the loaded descriptor for a UA_TYPES index.
  const UA_DataType *Type(int index) const { return &OPCUALib().Types[index]; }

  // Lower-case hexadecimal of the record's encoding; "<status>" when the library refuses it.
  std::string Encoded(const void *record, int typeIndex) {
    const auto encode = Entry<decltype(&::UA_encodeBinary)>("UA_encodeBinary");
    UA_ByteString bytes{};
    const UA_StatusCode status = encode(record, Type(typeIndex), &bytes);
    // On failure the hex starts with the status in angle brackets, and any bytes produced still
    // follow it.
    std::string hex = status == UA_STATUSCODE_GOOD ? std::string() : "<" + UAStatusText(status) + ">";
    for (std::size_t k = 0; k < bytes.length; ++k) {
      // Each byte becomes two lower-case digits, high nibble first; 0x7f gives "7f".
      static const char digits[] = "0123456789abcdef";
      hex += digits[bytes.data[k] >> 4];
      hex += digits[bytes.data[k] & 15];
    }
    // The encoded buffer is allocated by the library and released here as a ByteString.
    OPCUALib().UA_clear(&bytes, Type(UA_TYPES_BYTESTRING));
    return hex;
  }
  // Ties the function pointer type used in LibraryParsed to the header's declarations, so a
  // changed signature fails to compile instead of being called through the wrong type.
  static_assert(
      std::is_same_v<decltype(&::UA_NodeId_parse), UA_StatusCode (*)(UA_NodeId *, const UA_String)>);
  static_assert(std::is_same_v<decltype(&::UA_ExpandedNodeId_parse),
                               UA_StatusCode (*)(UA_ExpandedNodeId *, const UA_String)>);
  // The library's parse of text into a record of type T by the named function, encoded.
  template <class T> std::string LibraryParsed(const char *parser, const char *text, int typeIndex) {
    const auto parse = Entry<UA_StatusCode (*)(T *, const UA_String)>(parser);
    T id{};
    const std::string_view view(text);
    // The UA_String points into text without copying; the const_cast is needed only because its
    // data field is not const.
    const UA_StatusCode status =
        parse(&id, UA_String{view.size(), reinterpret_cast<UA_Byte *>(const_cast<char *>(view.data()))});
    // A failed parse is reported, but its record is still encoded and cleared.
    EXPECT_EQ(status, UA_STATUSCODE_GOOD) << text;
    std::string hex = Encoded(&id, typeIndex);
    // The parsed record may own allocated identifier data, so it is cleared by its own type.
    OPCUALib().UA_clear(&id, Type(typeIndex));
    return hex;
  }
};

// Each case compares the constructor's encoding with the written-out bytes and with what the
// library makes from the same text.
TEST_F(UANodeIdTest, ConstructorsEncodeAsTheLibrarysOwnIds) {
  // Encodings by the protocol's rules: an encoding byte (0 two-byte, 1 four-byte, 2 numeric, 3 string,
  // 4 GUID, 5 byte string), the namespace and the identifier, little-endian.
  const UA_Guid guid{0x72962b91, 0xfa75, 0x4ae6, {0x8d, 0x28, 0xb4, 0x04, 0xdc, 0x7d, 0xaf, 0x63}};
  // The bytes are built with an explicit length of 4 so that the NUL stays in. Encoded, they give
  // the type byte 05, ns 65535 as ffff, length 04000000, and then 0100ff7f.
  const std::string bytes("\x01\x00\xff\x7f", 4); // "AQD/fw==", a NUL inside
  struct Case {
    const char *text;
    std::string ours;
    std::string encoding;
  };
  // In the GUID case, Data1 0x72962b91 is written little-endian as 912b9672, Data2 as 75fa, Data3
  // as e64a, and Data4 byte by byte. The all-zero GUID gives 04 0000 followed by 16 zero bytes.
  const Case nodes[] = {
      {"ns=2;g=72962b91-fa75-4ae6-8d28-b404dc7daf63", Encoded(&UANodeIdGuid(2, guid).Get(), UA_TYPES_NODEID),
       "040200912b967275fae64a8d28b404dc7daf63"},
      {"ns=0;g=00000000-0000-0000-0000-000000000000",
       Encoded(&UANodeIdGuid(0, UA_Guid{}).Get(), UA_TYPES_NODEID), "040000" + std::string(32, '0')},
      {"ns=65535;b=AQD/fw==", Encoded(&UANodeIdByteString(65535, bytes).Get(), UA_TYPES_NODEID),
       "05ffff040000000100ff7f"},
      {"ns=7;b=AQD/fw==",
       [&] {
         // The view refers to the bytes of the enclosing string, which outlives this lambda.
         const UA_NodeId view = UANodeIdByteStringView(7, bytes);
         return Encoded(&view, UA_TYPES_NODEID);
       }(),
       "050700040000000100ff7f"},
      {"ns=4;s=Pump 1",
       [this] {
         // Gives 03, ns 0400, length 06000000 and then the six bytes of "Pump 1", keeping the
         // space as 20.
         const UA_NodeId view = UANodeIdStringView(4, "Pump 1");
         return Encoded(&view, UA_TYPES_NODEID);
       }(),
       "0304000600000050756d702031"},
  };
  for (const auto &c : nodes) {
    EXPECT_EQ(c.ours, c.encoding) << c.text;
    EXPECT_EQ(LibraryParsed<UA_NodeId>("UA_NodeId_parse", c.text, UA_TYPES_NODEID), c.encoding) << c.text;
  }
  // The library picks the smallest numeric form. Namespace 0 with an id up to 255 gives two bytes,
  // "00 55". A namespace up to 255 with an id up to 65535 gives four bytes, "01 03 e803". Anything
  // else gives 02, a two-byte namespace and a four-byte id, so ns 300 and 70000 become 2c01 and
  // 70110100.
  const struct {
    const char *text;
    UA_UInt16 ns;
    UA_UInt32 id;
    const char *encoding;
  } expanded[] = {
      {"ns=0;i=85", 0, 85, "0055"},
      {"ns=3;i=1000", 3, 1000, "0103e803"},
      {"ns=300;i=70000", 300, 70000, "022c0170110100"},
      {"ns=0;i=4294967295", 0, 4294967295u, "020000ffffffff"},
  };
  for (const auto &c : expanded) {
    const UA_ExpandedNodeId ours = UAExpandedNodeIdNumeric(c.ns, c.id);
    // Server index 0 and a null namespace URI mean no extra flag bits, so the encoding equals a
    // plain NodeId's.
    EXPECT_EQ(ours.serverIndex, 0u) << c.text;
    EXPECT_EQ(ours.namespaceUri.data, nullptr) << c.text;
    EXPECT_EQ(Encoded(&ours, UA_TYPES_EXPANDEDNODEID), c.encoding) << c.text;
    EXPECT_EQ(LibraryParsed<UA_ExpandedNodeId>("UA_ExpandedNodeId_parse", c.text, UA_TYPES_EXPANDEDNODEID),
              c.encoding)
        << c.text;
  }
}

// A copy owns its bytes, while a view points at the caller's string and shows later changes to it.
TEST_F(UANodeIdTest, CopiesOwnTheirBytesAndViewsFollowTheCaller) {
  std::string source("a\0b", 3);
  TUANodeId copy = UANodeIdByteString(1, source);
  const UA_NodeId view = UANodeIdByteStringView(1, source);
  source[0] = 'z';
  ASSERT_EQ(copy.Get().identifierType, UA_NODEIDTYPE_BYTESTRING);
  EXPECT_EQ(UAText(copy.Get().identifier.byteString), std::string("a\0b", 3));
  // The view's data pointer is the source string's own buffer, which is why the change to 'z'
  // shows through it.
  EXPECT_EQ(view.identifier.byteString.data, reinterpret_cast<const UA_Byte *>(source.data()));
  EXPECT_EQ(UAText(view.identifier.byteString), std::string("z\0b", 3));
  // An empty copy is an empty string, not a null one, as the library's own allocating helper makes it.
  UA_NodeId library{};
  library.namespaceIndex = 1;
  library.identifierType = UA_NODEIDTYPE_BYTESTRING;
  library.identifier.byteString = OPCUALib().UA_String_fromChars("");
  // An empty byte string encodes with length 00000000. A null string would encode its length as
  // -1.
  EXPECT_EQ(Encoded(&UANodeIdByteString(1, "").Get(), UA_TYPES_NODEID), "05010000000000");
  EXPECT_EQ(Encoded(&library, UA_TYPES_NODEID), "05010000000000");
  // The library's record holds bytes allocated by UA_String_fromChars, so it is cleared here.
  OPCUALib().UA_clear(&library, Type(UA_TYPES_NODEID));
  // Assigning a GUID node over the byte-string copy replaces its identifier, and data4[7] reads
  // back as 11.
  copy = UANodeIdGuid(9, UA_Guid{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}});
  EXPECT_EQ(copy.Get().identifier.guid.data4[7], 11);
}

} // namespace
} // namespace zr::test
