/*
 * Tests the archive filter logic: the rule that names an export file, then one scenario that walks
 * the dialog through the period layout, an export that fails before any source is picked,
 * cancelled pickers and a masked export limited to one period.
 */
#include <filesystem>

#include "files/ArchiveExport.h"
#include "ui/logic/ArcFilterFixture.h"

namespace zr::ui {
namespace {

// The ".csv" ending is matched case-sensitively; any other ending, ".CSV" included, gets ".csv"
// appended.
TEST(ArcFilterName, CsvRule) {
  const std::pair<std::string, std::string> cases[] = {{"out", "out.csv"},
                                                       {"out.csv", "out.csv"},
                                                       {"outcsv", "outcsv"},
                                                       {"out.CSV", "out.CSV.csv"},
                                                       {"out.txt", "out.txt.csv"}};
  for (const auto &[chosen, name] : cases)
    EXPECT_EQ(ArcFilterLogic::ExportNameFor(chosen), name);
}

TEST_F(ArcFilterTest, LogicPeriodPickersAndCancels) {
  ArcFilterLogic logic(Ports());
  logic.Show();
  // Show takes the date from the fixture clock, 45667.75 truncated to 45667.
  EXPECT_EQ(logic.FromDate, 45667.0);
  EXPECT_EQ(logic.ToTime, 0.5);
  // Opening the period adds 100 to Height and ButtonsTop, and doing it twice shows the toggle
  // leaves nothing behind.
  for (int i = 0; i < 2; ++i) {
    logic.SetPeriod(true);
    EXPECT_EQ(logic.Height, 267);
    EXPECT_EQ(logic.ButtonsTop, 193);
    logic.SetPeriod(false);
  }
  EXPECT_EQ(logic.Height, 167);
  EXPECT_EQ(logic.ButtonsTop, 93);

  // An export before any "Обзор" fails with one error and stays open.
  save = (dir.Path() / "out").string();
  EXPECT_FALSE(logic.Save());
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "out.csv"));

  // Cancelled pickers change nothing.
  opens = {std::nullopt, std::nullopt};
  logic.PickMask();
  logic.PickArchive();
  EXPECT_EQ(logic.MaskText, "");
  EXPECT_EQ(ExportSourceFileName(), archive);
  save.reset();
  EXPECT_FALSE(logic.Save());
  // Every port call records its filter, even when it is cancelled: the failed save, the two
  // cancelled opens, then the cancelled save.
  EXPECT_EQ(filters,
            (std::vector<std::string>{kArcSaveFilter, kArcOpenFilter, kArcOpenFilter, kArcSaveFilter}));

  // With the period as shown: today only, exactly at noon; the pickers' times are whole seconds.
  opens = {mask};
  logic.PickMask();
  EXPECT_EQ(logic.MaskText, mask);
  logic.SetPeriod(true);
  logic.Show();
  // The added 0.4 s must be dropped, or the 12:00 row (b1) would fall out of the export.
  logic.FromTime += 0.4 / 86400.0;
  save = (dir.Path() / "out").string();
  EXPECT_TRUE(logic.Save());
  EXPECT_EQ(infos, (std::vector<std::string>{"Файл \"" + *save + ".csv\" успешно сохранен"}));
  EXPECT_EQ(Slurp(*save + ".csv"), "B;\nb1;\n");
  // The stored export bounds carry no fraction of a second.
  EXPECT_EQ(Archive().ExportToDate, 45667.0);
  EXPECT_EQ(Archive().ExportFromTime, 0.5);
}

} // namespace
} // namespace zr::ui
