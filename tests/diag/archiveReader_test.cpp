#include <gmock/gmock.h>

#include <cmath>

#include "diag/archiveReader.h"
#include "model/znContext.h"
#include "model/znError.h"
#include "support/ContextFixture.h"

namespace zr {
namespace {

TEST(ArchiveColumns, FindsEachKeyByTheEndOfItsField) {
  const std::string header =
      "SystemTime;App1.Processor1.PV5.procvalue;App1.Processor1.PV15.procvalue;"
      "App1.Processor1.PV5.sv ;App2.Processor1.PV5.ProcValue;App1.Processor1.PV5.valuexy;tail";
  struct Case {
    std::string key;
    std::int32_t field;
    const char *why;
  };
  const Case cases[] = {
      {"Processor1.PV5.procvalue", 5, "letters folded; the later application's column wins"},
      {"App1.Processor1.PV5.procvalue", 2, "the application named"},
      {"Processor1.PV15.procvalue", 3, ""},
      {"Processor1.PV5.sv", 4, "ends at the next-to-last character"},
      {"Processor1.PV5.value", 0, "ends two characters early; text after the last ; is no field"},
      {"tail", 0, "after the last ;"},
      {"nothing", 0, ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(FindArchiveColumns(header, std::vector<std::string>{c.key})[0], c.field)
        << c.key << " " << c.why;
  // A field goes to every key that matches it, a key chosen twice included.
  const std::vector<std::string> keys{"PV5.procvalue", "Processor1.PV5.procvalue", "PV5.procvalue", "PV6.sv"};
  EXPECT_EQ(FindArchiveColumns("T;Processor1.PV5.procvalue;A.PV6.sv;", keys),
            (std::vector<std::int32_t>{2, 2, 2, 3}));
}

TEST(ArchiveColumns, NumbersUseTheSystemDecimalMark) {
  ResetContext();
  struct Case {
    char mark;
    const char *text;
    double value;
  };
  const Case cases[] = {
      {',', "1,5", 1.5},           {',', "1.5", 0}, {'.', "1.5", 1.5},
      {'.', "-2.5E+3", -2500},     {',', "", 0},    {',', "abc", 0},
      {',', "12abc", 0},           {',', "+4", 4},  {'.', "1e400", 0},
      {',', "0,000123", 0.000123},
  };
  for (const Case &c : cases) {
    ctx().DecimalMark = c.mark;
    EXPECT_EQ(ArchiveNumber(c.text), c.value) << c.mark << " " << c.text;
  }
  ResetContext();
}

// An archive in memory that counts what is read.
class MemorySource : public TArchiveSource {
public:
  std::string Text;
  std::uint64_t BytesRead = 0;
  std::optional<std::uint64_t> Size(const std::string &) override { return Text.size(); }
  void Read(const std::string &, std::uint64_t offset,
            const std::function<bool(std::string_view)> &onChunk) override {
    for (std::uint64_t at = offset; at < Text.size(); at += 7) {
      const std::string_view chunk = std::string_view(Text).substr(at, 7);
      BytesRead += chunk.size();
      if (!onChunk(chunk)) return;
    }
  }
};

struct Row {
  double Stamp;
  std::vector<double> Values;
  bool operator==(const Row &) const = default;
};

class ArchiveReaderTest : public test::ContextTest {
protected:
  std::vector<Row> Load(TArchiveReader &reader, std::vector<std::string> keys,
                        const TArchiveRowOwner *owner = nullptr) {
    std::vector<Row> rows;
    EXPECT_TRUE(reader.Load(
        "arc.csv", keys,
        [&](double stamp, std::span<const double> values) {
          rows.push_back({stamp, {values.begin(), values.end()}});
        },
        {}, owner));
    return rows;
  }
  std::vector<Row> Fresh(std::vector<std::string> keys, const TArchiveRowOwner *owner = nullptr) {
    MemorySource copy;
    copy.Text = source.Text;
    TArchiveReader reader(copy);
    return Load(reader, std::move(keys), owner);
  }
  MemorySource source;
  TArchiveReader reader{source};
};

// What the archive never held (no column, an empty field carried over from before the column was
// there, a first line too short) is no value, never a 0 that would chart as data.
TEST_F(ArchiveReaderTest, ReadsColumnsCarriesShortLinesAndGivesNoValueWhereNothingWasKept) {
  source.Text = "SystemTime;App1.Processor1.PV1.sv;App1.Processor1.PV2.sv;App1.Processor1.PV3.sv;\n"
                "01.12.2026/10:00:00;1,5;;\n"
                "01.12.2026/10:00:30;x;8;9;\n"
                "01.12.2026/10:01:00;2;\n"
                "01.12.2026/10:01:30;";
  ctx().DecimalMark = ',';
  // A key asked for twice gets its column twice.
  const auto rows = Load(reader, {"PV2.sv", "PV1.sv", "PV9.sv", "PV1.sv", "PV3.sv"});
  ASSERT_EQ(rows.size(), 3u); // the unfinished last line waits
  const double day = 46357;   // 01.12.2026
  EXPECT_DOUBLE_EQ(rows[0].Stamp, day + 10.0 / 24);
  EXPECT_DOUBLE_EQ(rows[1].Stamp, day + (10 * 60 + 0.5) / 1440);
  using ::testing::ElementsAre;
  using ::testing::IsNan;
  // PV2 empty, PV3 past the first line's end, PV9 nowhere.
  EXPECT_THAT(rows[0].Values, ElementsAre(IsNan(), 1.5, IsNan(), 1.5, IsNan()));
  EXPECT_THAT(rows[1].Values, ElementsAre(8, 0, IsNan(), 0, 9)); // not a number: 0
  EXPECT_THAT(rows[2].Values, ElementsAre(8, 2, IsNan(), 2, 9)); // too short: the previous value
}

TEST_F(ArchiveReaderTest, GrowthReadsOnlyNewRowsAndEveryCachedLoadEqualsAFreshRead) {
  // Two applications at one place, one after the other.
  source.Text = "SystemTime;A.name;A.PV1.sv;A.PV2.sv;A.PV3.sv;\n";
  for (int i = 0; i < 50; ++i)
    source.Text += "01.12.2026/10:00:" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ";" +
                   (i < 30 ? "X" : "Y") + ";" + std::to_string(i) + ";" + std::to_string(2 * i) + ";" +
                   std::to_string(3 * i) + ";\n";
  const TArchiveRowOwner x{"A.name", "X"}, y{"A.name", "Y"}, z{"A.name", "Z"};
  const auto first = Load(reader, {"PV1.sv"}, &x);
  EXPECT_EQ(first, Fresh({"PV1.sv"}, &x));
  EXPECT_EQ(first.size(), 30u);
  const std::uint64_t whole = source.Text.size();
  EXPECT_LE(source.BytesRead, whole + 8);

  // The archive grows by a third application's row: the new rows and a check of the header and the
  // last line, no more, whichever owner reads; the names are cached with the numbers.
  source.Text += "01.12.2026/10:01:00;Z;100;200;300;\n";
  const std::pair<const TArchiveRowOwner *, std::size_t> owners[] = {
      {&x, 30}, {&y, 20}, {&z, 1}, {nullptr, 51}};
  for (const auto &[owner, rows] : owners) {
    source.BytesRead = 0;
    const auto grown = Load(reader, {"PV1.sv"}, owner);
    EXPECT_EQ(grown, Fresh({"PV1.sv"}, owner)) << rows;
    EXPECT_EQ(grown.size(), rows);
    EXPECT_LT(source.BytesRead, 200u) << rows;
  }

  // A new column costs one pass over the rows.
  source.BytesRead = 0;
  EXPECT_EQ(Load(reader, {"PV3.sv", "PV1.sv"}, &y), Fresh({"PV3.sv", "PV1.sv"}, &y));
  EXPECT_LE(source.BytesRead, source.Text.size() + 200);

  // A shortened or rotated file is read afresh.
  source.Text = "SystemTime;A.PV1.sv;\n01.12.2026/11:00:00;42;\n";
  const auto rotated = Load(reader, {"PV1.sv", "PV3.sv"});
  ASSERT_EQ(rotated.size(), 1u);
  EXPECT_THAT(rotated[0].Values, ::testing::ElementsAre(42, ::testing::IsNan()));
  // The same length but other rows: the last line no longer matches.
  source.Text = "SystemTime;A.PV1.sv;\n01.12.2026/11:00:00;43;\n";
  EXPECT_EQ(Load(reader, {"PV1.sv"})[0].Values[0], 43);
}

// An owner's rows are those whose field headed exactly its Field holds exactly its Name; an empty name
// is nobody's, and a short row repeats the owner's own value before, never another's.
TEST_F(ArchiveReaderTest, AnOwnerGetsOnlyTheRowsThatNameIt) {
  source.Text = "SystemTime;App11.name;App1.Processor1.EF2.name ;App1.name;App1.Processor1.PV1.sv;\n"
                "01.12.2026/10:00:00;Пример;Пример;Пример;1;\n"
                "01.12.2026/10:00:01;Пример;Пример;Другой;2;\n"
                "01.12.2026/10:00:02;Пример;Пример;Пример;\n"
                "01.12.2026/10:00:03;Пример;Пример;;4;\n"
                "01.12.2026/10:00:04;Другой;Другой;Пример;5;\n";
  struct Case {
    TArchiveRowOwner owner;
    std::vector<double> seconds, values;
  };
  const Case cases[] = {
      {{"App1.name", "Пример"}, {0, 2, 4}, {1, 1, 5}},
      {{"App1.name", "Другой"}, {1}, {2}},
      {{"App1.name", "Приме"}, {}, {}},
      {{"App1.name", "Пример "}, {}, {}},
      {{"App1.name", ""}, {}, {}},
      {{"app1.name", "Пример"}, {}, {}},
      {{"App1.Processor1.EF2.name", "Пример"}, {}, {}},
  };
  // Each case twice: read afresh, and from the cache the others left.
  for (int pass = 0; pass < 2; ++pass)
    for (const Case &c : cases) {
      std::vector<double> seconds, values;
      for (const Row &row : Load(reader, {"App1.Processor1.PV1.sv"}, &c.owner)) {
        seconds.push_back(std::round((row.Stamp - 46357) * 86400) - 36000);
        values.push_back(row.Values[0]);
      }
      EXPECT_EQ(seconds, c.seconds) << c.owner.Field << "=" << c.owner.Name << " " << pass;
      EXPECT_EQ(values, c.values) << c.owner.Field << "=" << c.owner.Name << " " << pass;
      if (pass == 0) reader.Drop();
    }

  // Without that place's name column no row can be told to be the owner's.
  source.Text = "SystemTime;App11.name;App1.Processor1.EF2.name ;App1.Processor1.PV1.sv;\n"
                "01.12.2026/10:00:00;Пример;Пример;1;\n";
  const TArchiveRowOwner owner{"App1.name", "Пример"};
  EXPECT_TRUE(Load(reader, {"App1.Processor1.PV1.sv"}, &owner).empty());
  EXPECT_EQ(Load(reader, {"App1.Processor1.PV1.sv"}).size(), 1u);
}

TEST_F(ArchiveReaderTest, ABadStampRaisesOnceAndLeavesNothingCached) {
  source.Text = "SystemTime;A.PV1.sv;\n01.12.2026/10:00:00;1;\nгрязь;2;\n01.12.2026/10:00:02;3;\n";
  EXPECT_THROW(Load(reader, {"PV1.sv"}), Error);
  EXPECT_EQ(reader.CachedNumbers(), 0u);
  source.Text = "SystemTime;A.PV1.sv;\n";
  EXPECT_TRUE(Load(reader, {"PV1.sv"}).empty());
}

TEST_F(ArchiveReaderTest, CancelLeavesNoRows) {
  source.Text = "SystemTime;A.PV1.sv;\n01.12.2026/10:00:00;1;\n01.12.2026/10:00:01;2;\n";
  int rows = 0;
  EXPECT_FALSE(reader.Load(
      "arc.csv", std::vector<std::string>{"PV1.sv"}, [&](double, std::span<const double>) { ++rows; },
      [](std::uint64_t, std::uint64_t) { return false; }));
  EXPECT_EQ(rows, 0);
  EXPECT_EQ(reader.CachedNumbers(), 0u);
}

} // namespace
} // namespace zr
