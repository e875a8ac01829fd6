// Conversions of the OPC UA server between typed values and the components' texts, with the library
// loaded and no server.
#include "UALibraryTest.h"
#include "model/znError.h"
#include "servers/znServerUA.h"

#include <cfloat>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>

namespace zr::test {
namespace {

using UAConvertTest = UALibraryTest;

// 2024-03-05 10:15:00 UTC in ticks of 100 ns since 1601.
constexpr UA_DateTime kMarch5 = 133541073000000000;

// "<text>" for a conversion, "<none>" for a failed one, "raises: <message>" for an error.
std::string ReadText(const UA_Variant &value, int typeIndex) {
  try {
    // An empty optional means the value does not convert; a type index with no reader raises
    // instead.
    const auto text = UAValueToText(value, typeIndex);
    return text ? *text : "<none>";
  } catch (const Error &e) {
    return std::string("raises: ") + e.what();
  }
}

// What the written value holds ("<type index>:<value>"), or "error" when the text does not convert.
std::string WriteShown(std::string_view text, int typeIndex) {
  TUAVariant value;
  try {
    UATextToValue(text, typeIndex, value.Get());
  } catch (const Error &) {
    return "error";
  }
  return Show(value.Get());
}

// Each case sets a scalar and reads it with the UA_TYPES index given, and the comma decimal mark
// shows in floating texts. True reads as -1 and false as 0, a date-time reads as its raw ticks,
// and index 14 raises where 23 only gives none.
TEST_F(UAConvertTest, ValuesReadAsTextsOfTheirType) {
  ctx().DecimalMark = ',';
  struct Case {
    std::function<UA_StatusCode(UA_Variant &)> set;
    int type;
    const char *text;
  };
  const Case cases[] = {
      {[](UA_Variant &v) { return UAVariantSet<UA_TYPES_BOOLEAN>(v, true); }, 0, "-1"},
      {[](UA_Variant &v) { return UAVariantSet<UA_TYPES_BOOLEAN>(v, false); }, 0, "0"},
      {[](UA_Variant &v) { return UAVariantSet<UA_TYPES_SBYTE>(v, -128); }, 1, "-128"},
      {[](UA_Variant &v) { return UAVariantSet<UA_TYPES_BYTE>(v, 255); }, 2, "255"},
      {[](UA_Variant &v) { return UAVariantSet<UA_TYPES_INT16>(v, -32768); }, 3, "-32768"},
      {[](UA_Variant &v) { return UAVariantSet<UA_TYPES_UINT16>(v, 65535); }, 4, "65535"},
      {[](UA_Variant &v) { return UAVariantSet<UA_TYPES_INT32>(v, INT32_MIN); }, 5, "-2147483648"},
      {[](UA_Variant &v) { return UAVariantSet<UA_TYPES_UINT32>(v, UINT32_MAX); }, 6, "4294967295"},
      {[](UA_Variant &v) { return UAVariantSet<UA_TYPES_INT64>(v, INT64_MIN); }, 7, "-9223372036854775808"},
      {[](UA_Variant &v) { return UAVariantSet<UA_TYPES_UINT64>(v, UINT64_MAX); }, 8, "18446744073709551615"},
      // The shortest text of the 32-bit value, not the digits of its double.
      {[](UA_Variant &v) { return UAVariantSet<UA_TYPES_FLOAT>(v, 0.1f); }, 9, "0,1"},
      {[](UA_Variant &v) { return UAVariantSet<UA_TYPES_FLOAT>(v, FLT_MAX); }, 9, "3,4028235E38"},
      {[](UA_Variant &v) { return UAVariantSet<UA_TYPES_FLOAT>(v, -1e-7f); }, 9, "-1E-7"},
      {[](UA_Variant &v) { return UAVariantSet<UA_TYPES_FLOAT>(v, 16777216.0f); }, 9, "16777216"},
      {[](UA_Variant &v) { return UAVariantSet<UA_TYPES_DOUBLE>(v, 1.0 / 3); }, 10, "0,333333333333333"},
      {[](UA_Variant &v) { return UAVariantSet<UA_TYPES_DOUBLE>(v, -2.5e300); }, 10, "-2,5E300"},
      {[](UA_Variant &v) { return UAVariantSet<UA_TYPES_DOUBLE>(v, 123456.75); }, 10, "123456,75"},
      {[](UA_Variant &v) {
         return UAVariantSet<UA_TYPES_DOUBLE>(v, std::numeric_limits<double>::quiet_NaN());
       },
       10, "NaN"},
      {[](UA_Variant &v) { return UAVariantSet<UA_TYPES_STRING>(v, "Задание, °C ✓"); }, 11, "Задание, °C ✓"},
      {[](UA_Variant &v) { return UAVariantSet<UA_TYPES_STRING>(v, ""); }, 11, ""},
      {[](UA_Variant &v) { return UAVariantSet<UA_TYPES_DATETIME>(v, kMarch5); }, 12, "133541073000000000"},
      // A value of another type than the one asked for, and a value without a type, do not convert.
      {[](UA_Variant &v) { return UAVariantSet<UA_TYPES_INT32>(v, 5); }, 10, "<none>"},
      {[](UA_Variant &) { return UA_STATUSCODE_GOOD; }, 23, "<none>"},
      {[](UA_Variant &v) { return UAVariantSet<UA_TYPES_INT32>(v, 5); }, 14,
       "raises: Ошибка: не определена функция преобразования значения OPC в строку для типа с кодом 14"},
  };
  for (const Case &c : cases) {
    TUAVariant value;
    ASSERT_EQ(c.set(value.Get()), UA_STATUSCODE_GOOD);
    EXPECT_EQ(ReadText(value.Get(), c.type), c.text) << Show(value.Get()) << " as " << c.type;
  }
}

// An array of length 2, 1 or 0 of the asked type still reads as no value, so only true scalars
// convert.
TEST_F(UAConvertTest, ArraysAreNoScalarsEvenWithOneElementOrNone) {
  const TOPCUALibrary &lib = OPCUALib();
  const UA_Int32 items[] = {7, 8};
  for (std::size_t length : {2u, 1u, 0u}) {
    TUAVariant value;
    ASSERT_EQ(lib.UA_Variant_setArrayCopy(&value.Get(), items, length, &lib.Types[UA_TYPES_INT32]),
              UA_STATUSCODE_GOOD);
    EXPECT_EQ(ReadText(value.Get(), UA_TYPES_INT32), "<none>") << length;
  }
}

// Texts are parsed strictly into the asked type. Out-of-range numbers fail rather than wrap,
// integer types reject fractions and exponents, a leading plus and surrounding spaces pass, and
// floats take comma or point as the decimal mark.
TEST_F(UAConvertTest, TextsWrittenAsScalarsOfExactlyTheirType) {
  ctx().DecimalMark = ',';
  struct Case {
    const char *text;
    int type;
    const char *shown;
  };
  // Booleans take true or false in any letter case, or a number such as -1 (true) or 0,0 (false).
  // Index 23 writes the text as a string, type 11.
  const Case cases[] = {
      {"true", 0, "0:true"},
      {"FALSE", 0, "0:false"},
      {"-1", 0, "0:true"},
      {"0,0", 0, "0:false"},
      {"yes", 0, "error"},
      {"-128", 1, "1:-128"},
      {"-129", 1, "error"},
      {"255", 2, "2:255"},
      {"300", 2, "error"}, // not its low 8 bits
      {"-1", 2, "error"},
      {"-32768", 3, "3:-32768"},
      {"32768", 3, "error"},
      {"65535", 4, "4:65535"},
      {"65536", 4, "error"},
      {" +2147483647 ", 5, "5:2147483647"},
      {"2147483648", 5, "error"},
      {"12,5", 5, "error"},
      {"1E3", 5, "error"},
      {"4294967295", 6, "6:4294967295"},
      {"-0", 6, "6:0"},
      {"4294967296", 6, "error"},
      {"-9223372036854775808", 7, "7:-9223372036854775808"},
      {"9223372036854775808", 7, "error"},
      {"18446744073709551615", 8, "8:18446744073709551615"},
      {"18446744073709551616", 8, "error"},
      {"-1", 8, "error"},
      {"1,5", 9, "9:1.5"},
      {"1.5", 9, "9:1.5"},
      {"3,4028235E38", 9, "9:3.4028235e+38"},
      {"1E39", 9, "error"},
      {"-1E39", 9, "error"},
      {"2,5E-3", 10, "10:0.0025"},
      {"1E308", 10, "10:1e+308"},
      {"abc", 10, "error"},
      {"12abc", 10, "error"},
      {"Привет, мир", 11, "11:Привет, мир"},
      {"133541073000000000", 12, "12:133541073000000000"},
      {"05.03.2024", 12, "error"}, // dates become ticks before, in the item
      {"как строка", 23, "11:как строка"},
      {"1", 14, "error"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(WriteShown(c.text, c.type), c.shown) << c.text << " as " << c.type;

  // GUID is tried here rather than through WriteShown, which would fold the message into error;
  // the message must name index 13.
  try {
    TUAVariant value;
    UATextToValue("1", UA_TYPES_GUID, value.Get());
    ADD_FAILURE() << "a Guid was written";
  } catch (const Error &e) {
    EXPECT_STREQ(e.what(), "Ошибка: не определена функция определения значения OPC для типа с кодом 13");
  }
}

// With either decimal mark, the text read from each float, including the largest, the smallest
// normal and the smallest subnormal, parses back to the very same 32-bit value.
TEST_F(UAConvertTest, FloatTextsGiveBackTheSame32BitValue) {
  for (char mark : {',', '.'}) {
    ctx().DecimalMark = mark;
    for (float x :
         {0.1f, 1.0f / 3, FLT_MAX, -FLT_MAX, FLT_MIN, FLT_TRUE_MIN, 16777215.0f, -2.7182817f, 1e-7f}) {
      TUAVariant value;
      ASSERT_EQ(UAVariantSet<UA_TYPES_FLOAT>(value.Get(), x), UA_STATUSCODE_GOOD);
      const std::string text = ReadText(value.Get(), UA_TYPES_FLOAT);
      TUAVariant back;
      ASSERT_NO_THROW(UATextToValue(text, UA_TYPES_FLOAT, back.Get())) << text;
      EXPECT_EQ(UAVariantGet<UA_TYPES_FLOAT>(back.Get()), x) << text;
    }
  }
}

// Texts of finite doubles must parse and read back as the same text; only the two extremes must
// also return the exact value.
TEST_F(UAConvertTest, DoubleTextsOfFiniteValuesWriteBack) {
  const double max = std::numeric_limits<double>::max();
  for (char mark : {',', '.'}) {
    ctx().DecimalMark = mark;
    for (double x :
         {max, -max, std::nextafter(max, 0.0), DBL_MIN, std::numeric_limits<double>::denorm_min(), 0.1}) {
      TUAVariant value;
      ASSERT_EQ(UAVariantSet<UA_TYPES_DOUBLE>(value.Get(), x), UA_STATUSCODE_GOOD);
      const std::string text = ReadText(value.Get(), UA_TYPES_DOUBLE);
      TUAVariant back;
      ASSERT_NO_THROW(UATextToValue(text, UA_TYPES_DOUBLE, back.Get())) << text;
      const auto y = UAVariantGet<UA_TYPES_DOUBLE>(back.Get());
      ASSERT_TRUE(y) << text;
      EXPECT_EQ(ReadText(back.Get(), UA_TYPES_DOUBLE), text);
      // At 15 significant digits the largest double reads as 1.79769313486232E308, just above the
      // true maximum, and writing that text must still give the maximum back.
      if (std::fabs(x) == max) {
        EXPECT_EQ(*y, x) << text;
      }
    }
  }
  // Plainly past the largest double at the written precision.
  EXPECT_EQ(WriteShown("1.8E309", UA_TYPES_DOUBLE), "error");
  // One step further in the last digit is past the maximum and fails.
  EXPECT_EQ(WriteShown("-1.79769313486233E308", UA_TYPES_DOUBLE), "error");
}

// TZ is set to a zone five hours off UTC, yet the texts must still match UTC ticks. The earlier TZ
// is restored at the end, and tzset runs both times so the C library rereads it.
TEST_F(UAConvertTest, DateTimesAreUtcTicksWhateverTheLocalZone) {
  const char *saved = std::getenv("TZ");
  const std::string savedZone = saved ? saved : "";
  setenv("TZ", "XXX-5", 1); // five hours east of UTC
  tzset();

  EXPECT_EQ(UADateTimeText(kMarch5), "05.03.2024 10:15:00");
  // 36900 s is 10 h 15 min, so kMarch5 minus that is midnight of 05.03.2024 in UTC, which is shown
  // as the date alone.
  EXPECT_EQ(UADateTimeText(kMarch5 - 36900LL * 10000000), "05.03.2024"); // midnight drops the time
  EXPECT_EQ(UADateTimeFromText("05.03.2024 10:15:00"), kMarch5);
  // Day and month without leading zeros are accepted.
  EXPECT_EQ(UADateTimeFromText("5.3.2024"), kMarch5 - 36900LL * 10000000);
  EXPECT_THROW(UADateTimeFromText("2024-03-05"), Error);
  EXPECT_THROW(UADateTimeFromText(""), Error);
  // Tick 0 is midnight of 01.01.1601, where the ticks start.
  EXPECT_EQ(UADateTimeText(0), "01.01.1601");

  if (saved)
    setenv("TZ", savedZone.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

// An integer text may carry a sign and surrounding spaces, but no decimal mark, exponent, inner
// space or lone sign.
TEST_F(UAConvertTest, IntegerTextsAndLinkStates) {
  for (const char *text : {"0", "-12", "+7", " 133541073000000000 "})
    EXPECT_TRUE(IsIntegerText(text)) << text;
  for (const char *text : {"", "-", "1,5", "1E3", "05.03.2024", "null", "12 3"})
    EXPECT_FALSE(IsIntegerText(text)) << text;

  // Unreadable and unwritable each get their own state; the other codes shown here fall to
  // lhFailed.
  EXPECT_EQ(UALinkState(UA_STATUSCODE_BADNOTREADABLE), lhNotReadable);
  EXPECT_EQ(UALinkState(UA_STATUSCODE_BADNOTWRITABLE), lhNotWritable);
  EXPECT_EQ(UALinkState(UA_STATUSCODE_BADNODEIDUNKNOWN), lhFailed);
  EXPECT_EQ(UALinkState(UA_STATUSCODE_BADTIMEOUT), lhFailed);
  // A connection that failed is the server's outage; a node that failed is its link's.
  for (UA_StatusCode lost : std::initializer_list<UA_StatusCode>{
           UA_STATUSCODE_BADCONNECTIONCLOSED, UA_STATUSCODE_BADTIMEOUT, UA_STATUSCODE_BADSECURECHANNELCLOSED,
           UA_STATUSCODE_BADSESSIONIDINVALID})
    EXPECT_TRUE(UAConnectionLost(lost)) << std::hex << lost;
  // BADTIMEOUT is on the lost list above, so a timeout counts against the server even though
  // UALinkState marks a single link with it as lhFailed.
  for (UA_StatusCode node :
       std::initializer_list<UA_StatusCode>{UA_STATUSCODE_GOOD, UA_STATUSCODE_BADNODEIDUNKNOWN,
                                            UA_STATUSCODE_BADNOTREADABLE, UA_STATUSCODE_BADTYPEMISMATCH})
    EXPECT_FALSE(UAConnectionLost(node)) << std::hex << node;
}

} // namespace
} // namespace zr::test
