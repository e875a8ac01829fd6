/*
 * Tests archive export and lookup against small CSV archives: column selection by mask, date-time
 * stamps that round-trip through format patterns, export over a date range with a daily time
 * window, reading one value at a moment, and the cases where export is refused or fails. The
 * selection and stamp tests need no fixture. The others share ArchiveExportTest, which writes an
 * archive and a mask file into a temporary folder, points the archive settings at them and loads
 * the mask before each test.
 */
#include <gtest/gtest.h>

#include "ArchiveTestSupport.h"
#include "files/ArchiveExport.h"
#include "files/ArchiveStamp.h"
#include "model/znError.h"
#include "model/znVocabulary.h"
#include "servers/znDateTime.h"

namespace zr {
namespace {

using test::ArchiveTest;

// Builds a serial date-time from its parts, taking the value out of the optional that
// EncodeDateTime returns. The day part counts from 30.12.1899, so At(1899, 12, 30, h) is a bare
// time of day; for example, 8 gives 8/24.
double At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return *EncodeDateTime({y, mo, d, h, mi, s, 0});
}

TEST(ArchiveMask, Selection) {
  const std::string header =
      "SystemTime;App1.name;App1.Processor1.PV57.ProcValue;App1.Processor1.PV57.OldProcValue;"
      "App1.Processor1.Tun1.K0;App1.Processor1.EF2.name ;App2.Processor3.PV8.ProcValue;";
  struct Case {
    std::vector<std::string> Mask;
    std::vector<std::int32_t> Columns;
  };
  // Columns are numbered from 1 in header order, so SystemTime is 1 and App2's PV8.ProcValue is 7.
  // The cases show matching that ignores case and the digits in the header names, picks any number
  // of columns per mask line, and keeps a trailing blank as part of a name.
  const Case cases[] = {
      {{"pv.procvalue"}, {3, 7}},
      {{"procvalue"}, {3, 4, 7}},
      {{"systemtime", "tun.k"}, {1, 5}},
      {{"pv57.procvalue"}, {}},      // digits never match
      {{""}, {1, 2, 3, 4, 5, 6, 7}}, // an empty line selects everything
      {{"name"}, {2}},               // EF "name " ends in a blank
      {{"name "}, {6}},
      {{"app.name", "name"}, {2}}, // one selection per column
      {{}, {}},
  };
  // Printing the mask with each failure tells the cases apart, since they share one assertion.
  for (const auto &c : cases)
    EXPECT_EQ(SelectArchiveColumns(header, c.Mask), c.Columns) << ::testing::PrintToString(c.Mask);
}

TEST(ArchiveStamps, RoundTripUnderPatterns) {
  struct Case {
    std::string Date, Time, Text;
  };
  // The day part is 45723, because 07.03.2025 comes 278 days before 10.12.2025, which is day
  // 46001.
  const double moment = At(2025, 3, 7, 15, 4, 5);
  const Case cases[] = {
      {"dd.MM.yyyy", "HH:mm:ss", "07.03.2025/15:04:05"},
      {"M/d/yy", "h:mm:ss AP", "3/7/25/3:04:05 PM"},
      {"yyyy-MM-dd", "HH:mm:ss.zzz", "2025-03-07/15:04:05.000"},
      {"d/M/yyyy", "H:mm:ss", "7/3/2025/15:04:05"},
      {"dd.MM.yy", "hh:mm:ss ap", "07.03.25/03:04:05 pm"},
      {"'день' d MMM yyyy", "HH'ч'mm", "день 7 03 2025/15ч04"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Text);
    // The slash is quoted in the parse pattern, so it is a literal between the date and time
    // parts. The formatted text joins the two parts with a bare slash.
    const std::string pattern = c.Date + "'/'" + c.Time;
    const std::string text = FormatLocalDateTime(moment, c.Date) + "/" + FormatLocalDateTime(moment, c.Time);
    EXPECT_EQ(text, c.Text);
    const auto back = ParsePattern(text, pattern, 2025);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->Day, 45723);
    // With seconds the time is 15:04:05, which is 54245000 ms. The last pattern has only hours and
    // minutes, so it gives 15:04, which is 54240000 ms.
    EXPECT_EQ(back->Ms, c.Time.find("ss") != std::string::npos ? (15 * 3600 + 4 * 60 + 5) * 1000
                                                               : (15 * 60 + 4) * 60000);
  }
  // Two-digit years fall within 50 years of the clock's; wrong texts do not parse.
  EXPECT_EQ(ParsePattern("01.01.80", "dd.MM.yy", 2025)->Day, static_cast<std::int64_t>(At(1980, 1, 1)));
  // With the clock year at 2025, "80" maps to 1980, which is 45 years back. "74" maps to 2074,
  // because 1974 would be 51 years away.
  EXPECT_EQ(ParsePattern("01.01.74", "dd.MM.yy", 2025)->Day, static_cast<std::int64_t>(At(2074, 1, 1)));
  // The four texts are an impossible day, an impossible hour, trailing characters, and a blank
  // where the pattern's literal slash should be.
  for (const char *bad :
       {"31.02.2025/10:00:00", "07.03.2025/25:00:00", "07.03.2025/10:00:00x", "07.03.2025 10:00:00"})
    EXPECT_FALSE(ParsePattern(bad, "dd.MM.yyyy'/'HH:mm:ss", 2025).has_value()) << bad;
}

class ArchiveExportTest : public ArchiveTest {
protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    source = Path("arc.csv");
    // The rows sit on both sides of the 08:00 and 17:00 edges of the window. The row of 11.01 has
    // no C cell, which shows how a missing cell is exported.
    std::ofstream(source, std::ios::binary) << "SystemTime;A;B;C;\n"
                                               "09.01.2025/12:00:00;a1;b1;c1;\n"
                                               "10.01.2025/07:59:59;a2;b2;c2;\n"
                                               "10.01.2025/08:00:00;a3;b3;c3;\n"
                                               "11.01.2025/12:00:00;a4;b4;\n"
                                               "12.01.2025/17:00:00;a5;b5;c5;\n"
                                               "12.01.2025/17:00:01;a6;b6;c6;\n"
                                               "13.01.2025/12:00:00;a7;b7;c7;\n";
    mask = Path("mask.txt");
    // The mask file has leading blanks, a tab and a CRLF ending. The first assertion below shows
    // that it loads as trimmed, lower-case lines.
    std::ofstream(mask, std::ios::binary) << "  SystemTime\t\r\nc\n";
    Archive().ArchiveFileName = source;
    Archive().MaskFileName = mask;
    Archive().ExportFileName = Path("out.csv");
    LoadArchiveMask();
  }
  std::string source, mask;
};

TEST_F(ArchiveExportTest, ThePeriodIsADateRangeAndADailyWindow) {
  EXPECT_EQ(Archive().ArchiveMask, (std::vector<std::string>{"systemtime", "c"}));
  // Here the dates bound the days and the two bare times bound each day's window, edges included.
  // So 07:59:59 and 17:00:01 drop out, while 08:00:00 and 17:00:00 stay.
  EXPECT_EQ(ExportArchive(true, At(2025, 1, 10), At(1899, 12, 30, 8), At(2025, 1, 12), At(1899, 12, 30, 17)),
            "Файл \"" + Path("out.csv") + "\" успешно сохранен");
  EXPECT_EQ(Slurp(Path("out.csv")), "SystemTime;C;\n10.01.2025/08:00:00;c3;\n11.01.2025/12:00:00;;\n"
                                    "12.01.2025/17:00:00;c5;\n");
  // 22:00 to 06:00 selects nothing but the header.
  ExportArchive(true, At(2025, 1, 9), At(1899, 12, 30, 22), At(2025, 1, 13), At(1899, 12, 30, 6));
  EXPECT_EQ(Slurp(Path("out.csv")), "SystemTime;C;\n");
  // Without a period every row goes; the stored bounds stay.
  ExportArchive(false, 0, 0, 0, 0);
  // Eight lines are the header plus all seven rows.
  EXPECT_EQ(Lines(Path("out.csv")).size(), 8u);
  // The export without a period still leaves the bounds from the previous call in the settings.
  EXPECT_EQ(Archive().ExportFromTime, At(1899, 12, 30, 22));
}

TEST_F(ArchiveExportTest, ValueAt) {
  const std::pair<std::pair<std::string, std::string>, std::string> cases[] = {
      {{"10.01.2025", "08:00:00"}, "b3"},  // exactly on a row
      {{"10.01.2025", "10:00:00"}, "b3"},  // between two rows: the earlier
      {{"20.01.2025", "00:00:00"}, "b7"},  // after the last row
      {{"09.01.2025", "11:59:59"}, "NaN"}, // before the first row
  };
  // The value comes from the last row stamped at or before the moment. Before the first row the
  // answer is "NaN".
  for (const auto &[at, value] : cases)
    EXPECT_EQ(ArchiveValueAt(at.first, at.second, "b"), value) << at.first << " " << at.second;
  // An unknown column also gives "NaN". A row without the cell gives an empty text, and column
  // names match regardless of case.
  EXPECT_EQ(ArchiveValueAt("10.01.2025", "08:00:00", "D"), "NaN");
  EXPECT_EQ(ArchiveValueAt("11.01.2025", "12:00:00", "C"), "");
  // Unlike a missing row or column, a date that does not fit the stamp pattern raises an Error.
  EXPECT_THROW(ArchiveValueAt("10/01/2025", "08:00:00", "B"), Error);
}

TEST_F(ArchiveExportTest, RefusalsAndFailuresLeaveNoFile) {
  // Onto its own source, or onto the run-time archive while another source is picked.
  Archive().ExportFileName = source;
  EXPECT_THROW(ExportArchive(false, 0, 0, 0, 0), Error);
  SelectExportSource(Path("other.csv"));
  std::ofstream(Path("other.csv"), std::ios::binary) << "SystemTime;A;\n";
  // The target is still arc.csv, which is the run-time archive, while other.csv is now the picked
  // source.
  EXPECT_THROW(ExportArchive(false, 0, 0, 0, 0), Error);
  Archive().ExportFileName = Path("./other.csv");
  // The relative spelling names the same file as the picked source, and it is refused as well.
  EXPECT_THROW(ExportArchive(false, 0, 0, 0, 0), Error);
  // A stamp that does not parse stops the export; nothing partial is left.
  SelectExportSource("");
  std::ofstream(source, std::ios::app) << "bad stamp;a;b;c;\n";
  Archive().ExportFileName = Path("out.csv");
  EXPECT_THROW(ExportArchive(false, 0, 0, 0, 0), Error);
  // The export fails at the bad stamp after the earlier rows were read, yet no output file
  // appears.
  EXPECT_FALSE(std::filesystem::exists(Path("out.csv")));
  // A mask never picked.
  Archive().MaskFileName.clear();
  EXPECT_THROW(LoadArchiveMask(), Error);
  // The folder holds only the three inputs, with no output and no temporaries from the refused or
  // failed exports.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"arc.csv", "mask.txt", "other.csv"}));
  // The run-time binding resets the export source.
  SelectExportSource(Path("other.csv"));
  AssignArchiveFile(source);
  // Binding the run-time archive replaces the earlier pick of other.csv as the export source.
  EXPECT_EQ(ExportSourceFileName(), source);
}

} // namespace
} // namespace zr
