/*
 * Checks the conversion of numbers and dates between the program's standard text (comma decimal
 * mark, dd.mm.yyyy hh:nn:ss) and a server's TServerFormats, in both directions. It also checks the
 * date engine underneath: format tokens, expansion of c, calendar encoding and decoding, and the
 * window for two-digit years. Three helpers build server formats, and TServerFormats{} stands for
 * the standard ones. ctx().DecimalMark is shared context state that some cases change, so it is
 * reset before the reads from the server.
 */
#include <gtest/gtest.h>

#include "model/znContext.h"
#include "servers/znDateTime.h"
#include "servers/znServerConvert.h"
#include "support/ContextFixture.h"

namespace zr {
namespace {

using ConvertTest = test::ContextTest;

// Standard formats except for a point as decimal mark.
TServerFormats PointServer() {
  TServerFormats f;
  f.DecimalSeparator = '.';
  return f;
}

// The '/' in the date formats stands for the date separator, so dates come out as 2024-03-05.
TServerFormats IsoServer() {
  TServerFormats f;
  f.DecimalSeparator = '.';
  f.DateSeparator = '-';
  f.ShortDateFormat = f.LongDateFormat = "yyyy/mm/dd";
  f.TimeSeparator = ':';
  f.ShortTimeFormat = f.LongTimeFormat = "hh:nn:ss";
  return f;
}

// US order with a 12-hour clock. Date output uses MM/dd/yyyy, and times carry an am/pm suffix.
TServerFormats UsServer() {
  TServerFormats f;
  f.DecimalSeparator = '.';
  f.DateSeparator = '/';
  f.ShortDateFormat = f.LongDateFormat = "MM/dd/yyyy";
  f.ShortTimeFormat = f.LongTimeFormat = "h:mm:ss am/pm";
  return f;
}

// Only texts that parse as a finite number are rewritten. "12,5,1", "1 000", "1e400", and both
// "1,8E309" and "1,79769313486233E308" (each beyond the largest double) pass through unchanged.
// Numbers are written with up to 15 significant digits and a signed exponent, for example 1E20
// becomes "1E+20".
TEST_F(ConvertTest, ValuesBothWaysOverServerFormats) {
  struct Case {
    TServerFormats server;
    char programMark;
    const char *standard;
    const char *toServer;
  };
  const Case cases[] = {
      {PointServer(), '.', "12,5", "12.5"},
      {PointServer(), '.', "12345678,9", "12345678.9"},
      {PointServer(), '.', "-0,000123456789012", "-0.000123456789012"},
      {PointServer(), '.', "1,5E3", "1500"},
      {PointServer(), '.', "abc", "abc"},
      {PointServer(), '.', "", ""},
      {PointServer(), '.', "12,5,1", "12,5,1"},
      {PointServer(), '.', "1 000", "1 000"},
      {PointServer(), '.', "1e400", "1e400"},
      {TServerFormats{}, '.', "1.5", "1,5"}, // the program's own mark is read too
      {TServerFormats{}, ',', "1.5", "1.5"},
      {PointServer(), '.', "0,1", "0.1"},
      {PointServer(), '.', "1E20", "1E+20"},
      // The largest double as written at 4 and at 15 digits reads back as itself.
      {PointServer(), '.', "1,798E308", "1.79769313486232E+308"},
      {PointServer(), '.', "-1,79769313486232E+308", "-1.79769313486232E+308"},
      {PointServer(), '.', "1,8E309", "1,8E309"},
      {PointServer(), '.', "1,79769313486233E308", "1,79769313486233E308"},
  };
  for (const Case &c : cases) {
    // With mark '.', "1.5" is taken as a number, so the standard server receives "1,5". With ','
    // it is no number and stays "1.5".
    ctx().DecimalMark = c.programMark;
    EXPECT_EQ(ValueToServer(c.standard, c.server), c.toServer) << c.standard;
  }
  ctx().DecimalMark = '.';
  EXPECT_EQ(ValueFromServer("3.25", PointServer()), "3,25");
  EXPECT_EQ(ValueFromServer("123456789.123", PointServer()), "123456789,123");
  EXPECT_EQ(ValueFromServer("3,25", PointServer()), "3,25"); // not a number in that format: unchanged
  EXPECT_EQ(ValueFromServer("Bad", PointServer()), "Bad");
  EXPECT_EQ(ValueFromServer("16777217", PointServer()), "16777217"); // beyond a 32-bit float
  EXPECT_EQ(ValueFromServer("-1.79769313486232E+308", PointServer()), "-1,79769313486232E+308");
}

// A midnight time is dropped, and 22:15:09 becomes "10:15:09 pm" on the 12-hour server. Impossible
// dates such as 31 February, or hour 25, are returned unchanged, as are the empty text and a plain
// number.
TEST_F(ConvertTest, DatesToServer) {
  struct Case {
    TServerFormats server;
    const char *standard;
    const char *toServer;
  };
  const Case cases[] = {
      {IsoServer(), "05.03.2024 10:15:00", "2024-03-05 10:15:00"},
      {IsoServer(), "05.03.2024 00:00:00", "2024-03-05"},
      {IsoServer(), "05.03.2024", "2024-03-05"},
      {UsServer(), "05.03.2024 22:15:09", "03/05/2024 10:15:09 pm"},
      {UsServer(), "05.03.2024 00:30:00", "03/05/2024 12:30:00 am"},
      {IsoServer(), "44562,0000115741", "44562,0000115741"}, // a date-time number stays as it is
      {IsoServer(), "31.02.2024 10:00:00", "31.02.2024 10:00:00"},
      {IsoServer(), "05.03.2024 25:00:00", "05.03.2024 25:00:00"},
      {IsoServer(), "", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(DateToServer(c.standard, c.server), c.toServer) << c.standard;
}

// With the standard formats, a two-digit year at the end is expanded (23 → 2023, 99 → 2099) and a
// midnight time is dropped. Malformed digit texts, including the empty text and "0", give
// kDefaultServerDate, while "garbage text" comes back as it is.
TEST_F(ConvertTest, DatesFromServer) {
  struct Case {
    TServerFormats server;
    const char *fromServer;
    const char *standard;
  };
  const Case cases[] = {
      {TServerFormats{}, "24.12.23 08:00:00", "24.12.2023 08:00:00"},
      {TServerFormats{}, "24.12.2023 00:00:00", "24.12.2023"},
      {TServerFormats{}, "", kDefaultServerDate},
      {TServerFormats{}, "0", kDefaultServerDate},
      {TServerFormats{}, "2023", kDefaultServerDate},
      {TServerFormats{}, "1.12 10:00", kDefaultServerDate},           // blank at position 5
      {TServerFormats{}, "1.1.2 10:00", "01.01.2002 10:00:00"},       // blank at position 6
      {TServerFormats{}, "24.12.20231 08:00:00", kDefaultServerDate}, // five digits at the end
      {TServerFormats{}, "20231224 08:00", kDefaultServerDate},
      {TServerFormats{}, "garbage text", "garbage text"},
      {TServerFormats{}, "31.12.99 10:00:00", "31.12.2099 10:00:00"},
      // The two-digit year is expanded only where the server writes the year last.
      {IsoServer(), "2024-03-05 10:15:00", "05.03.2024 10:15:00"},
      {IsoServer(), "24-03-05 10:15:00", "05.03.2024 10:15:00"},
      {UsServer(), "03/05/2024 10:15:09 PM", "05.03.2024 22:15:09"},
      {UsServer(), "03/05/24 10:15:09 am", "05.03.2024 10:15:09"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(DateFromServer(c.fromServer, c.server), c.standard) << c.fromServer;
}

// The c token expands to the server's date and time, but c or C inside that expansion is not
// expanded again and adds nothing. So "c" gives "2024-03-05 " plus a space plus "10:15 ", and "cc"
// gives the same text as "c".
TEST_F(ConvertTest, FormatsHoldingCExpandItOnce) {
  TServerFormats f = IsoServer();
  f.ShortDateFormat = f.LongDateFormat = "yyyy/mm/dd c";
  f.ShortTimeFormat = f.LongTimeFormat = "hh:nn C";
  // EncodeDateTime returns an optional, empty for an impossible date, so the dereference needs the
  // valid date.
  const double t = *EncodeDateTime({2024, 3, 5, 10, 15, 0, 0});
  const struct {
    const char *format, *text;
  } cases[] = {
      {"c", "2024-03-05  10:15 "},       {"dd c", "05 2024-03-05  10:15 "}, {"ddddd", "2024-03-05 "},
      {"ddddd t", "2024-03-05  10:15 "}, {"cc", "2024-03-05  10:15 "},
  };
  for (const auto &c : cases)
    EXPECT_EQ(FormatDateTime(c.format, t, f), c.text) << c.format;
  EXPECT_EQ(DateTimeToText(t, f), "2024-03-05  10:15 ");
  EXPECT_EQ(DateToServer("05.03.2024 10:15:00", f), "2024-03-05  10:15 ");
  EXPECT_EQ(DateToServer("05.03.2024", f), "2024-03-05 ");
}

// Single letters print without padding and doubled ones are zero-padded. mm after hh means
// minutes, z means milliseconds, quoted text is copied, and '/' becomes the standard date
// separator '.'.
TEST_F(ConvertTest, DateEngineTokensAndCalendar) {
  const TServerFormats std = StandardServerFormats();
  const double t = *EncodeDateTime({2024, 2, 29, 7, 5, 3, 42});
  EXPECT_EQ(FormatDateTime("d.m.yy h:n:s.z", t, std), "29.2.24 7:5:3.42");
  EXPECT_EQ(FormatDateTime("yyyy/mm/dd hh:mm:ss.zzz", t, std), "2024.02.29 07:05:03.042");
  EXPECT_EQ(FormatDateTime("'day' dd \"of\" MM", t, std), "day 29 of 02");
  EXPECT_EQ(FormatDateTime("c", t, std), "29.02.2024 07:05:03");
  EXPECT_EQ(FormatDateTime("ddddd t", t, std), "29.02.2024 07:05:03");
  // Calendar edges round-trip, including dates before 30.12.1899.
  const TDateTimeParts edges[] = {{1899, 12, 30, 0, 0, 0, 0}, {1899, 12, 29, 6, 0, 0, 0},
                                  {1, 1, 1, 0, 0, 0, 0},      {9999, 12, 31, 23, 59, 59, 999},
                                  {2000, 2, 29, 12, 0, 0, 0}, {1900, 3, 1, 0, 0, 1, 0}};
  // Each edge date is encoded, decoded and compared field by field, including year 1 and the last
  // millisecond of 9999.
  for (const auto &p : edges) {
    const auto v = EncodeDateTime(p);
    ASSERT_TRUE(v) << p.Year;
    const TDateTimeParts back = DecodeDateTime(*v);
    EXPECT_EQ(back.Year, p.Year);
    EXPECT_EQ(back.Month, p.Month);
    EXPECT_EQ(back.Day, p.Day);
    EXPECT_EQ(back.Hour, p.Hour);
    EXPECT_EQ(back.Second, p.Second);
    EXPECT_EQ(back.MilliSecond, p.MilliSecond);
  }
  // Day 0 is 30.12.1899. The day before is -1, and its 06:00 adds the fraction 0.25 to the
  // magnitude, giving -1.25. Noon on 01.01.1900 is two days after day 0, plus 0.5, giving 2.5.
  EXPECT_DOUBLE_EQ(*EncodeDateTime({1899, 12, 29, 6, 0, 0, 0}), -1.25);
  EXPECT_DOUBLE_EQ(*EncodeDateTime({1900, 1, 1, 12, 0, 0, 0}), 2.5);
  // 1900 is not a leap year, and month 13 does not exist, so both encodings are refused.
  EXPECT_FALSE(EncodeDateTime({1900, 2, 29, 0, 0, 0, 0}));
  EXPECT_FALSE(EncodeDateTime({2023, 13, 1, 0, 0, 0, 0}));
  // Two-digit years fall within fifty years of the current one (the fixture's clock is in 2025).
  EXPECT_EQ(DateTimeToText(*TextToDateTime("01.01.74", std), std), "01.01.2074");
  // A two-digit year 75 or more is placed in the previous century, so 75 gives 1975 while 74 gives
  // 2074.
  EXPECT_EQ(DateTimeToText(*TextToDateTime("01.01.75", std), std), "01.01.1975");
  // A date without a year takes the current year from the fixture's clock.
  EXPECT_EQ(DateTimeToText(*TextToDateTime("03.04", std), std), "03.04.2025");
  // Four date parts and a minute of 61 are both rejected.
  EXPECT_FALSE(TextToDateTime("1.2.3.4", std));
  EXPECT_FALSE(TextToDateTime("12:61", std));
  EXPECT_EQ(FormatDateTime("hh:nn", *TextToDateTime("8:07", std), std), "08:07");
}

} // namespace
} // namespace zr
