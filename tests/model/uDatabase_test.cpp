/*
 * Checks TAttrEditor, which loads a parameter table from Key|Caption|Value|Code rows mixed with
 * comment lines, blank lines and four-character directive lines such as +-+s. It answers lookups
 * by key without regard to ASCII case. The code field gives a type letter, an access letter and
 * flag letters by position, and any letter it lacks reads as a blank. Loaded alone, the table
 * keeps file order; bound to a StringTable through Init before loading, it also fills a header
 * row, takes column widths and a view from the last directive, arranges and hides rows by that
 * view, and then answers editing and background questions. LoadParameterTables fills the five
 * context tables from the p2*.ini files of a folder, and missing files are reported through
 * ctx().Notifier.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "model/uDatabase.h"
#include "model/znContext.h"
#include "model/znError.h"
#include "model/znTables.h"
#include "support/ContextFixture.h"
#include "support/TempDir.h"

namespace zr {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Comments, empty lines, three directives (the middle one with an unknown view letter),
// every access letter and one type code too short to carry one.
const char *const kFixture = "// generated for a test\n"
                             "\n"
                             "+++n\n"
                             "Name|Имя|Var|ss+++\n"
                             "//   another comment\n"
                             "Value|Значение|0|rr++-\n"
                             "Hid|Скрытый|1|ih\n"
                             "-+-x\n"
                             "\n"
                             "Edit|Правка|2|rw+\n"
                             "Add|Добавка|3|ra\n"
                             "+-+s\n"
                             "Short|Код|5|r\n";

// Every test collects the Notifier messages in notes, so it can assert that a load warned or
// stayed silent.
class DatabaseTest : public test::ContextTest {
protected:
  void SetUp() override {
    test::ContextTest::SetUp();
    ctx().Notifier = [this](const std::string &s) { notes.push_back(s); };
  }
  // Rows are numbered from 1 to Count() and are read in their current arrangement.
  static std::vector<std::string> Keys(const TAttrEditor &t) {
    std::vector<std::string> out;
    for (int r = 1; r <= t.Count(); ++r)
      out.push_back(t.GetName(r));
    return out;
  }
  static std::vector<bool> Hidden(const TAttrEditor &t) {
    std::vector<bool> out;
    for (int r = 1; r <= t.Count(); ++r)
      out.push_back(t.RowHidden(r));
    return out;
  }

  test::TempDir dir;
  std::vector<std::string> notes;
};

TEST_F(DatabaseTest, LoadReadsRowsDirectivesHeaderWidthsAndView) {
  StringTable grid;
  TAttrEditor t;
  t.Init(&grid);
  t.LoadFromFile(dir.Write("p.ini", kFixture));
  EXPECT_THAT(notes, IsEmpty());
  // Six rows: the comments, blank lines and three directives are not rows, and Short counts even
  // though its code is too short.
  EXPECT_EQ(t.Count(), 6);
  EXPECT_EQ(t.LoadedRows(), 6);
  // The last directive wins, and its fourth letter s selects the short view.
  EXPECT_EQ(t.Mode(), "+-+s");
  EXPECT_EQ(t.View(), avShort);
  ASSERT_EQ(grid.ColCount(), 4);
  EXPECT_EQ(grid.FixedRows(), 1);
  // Row 0 takes header captions for the key, caption and value columns.
  EXPECT_EQ(grid.Cell(0, 0), "Параметр");
  EXPECT_EQ(grid.Cell(1, 0), "Название");
  EXPECT_EQ(grid.Cell(2, 0), "Значение");
  // Mode letters one to three govern columns 0 to 2: a + column keeps 64 here and a - column gets
  // 0. The code column 3 is 0 as well.
  EXPECT_EQ(grid.ColWidth(0), 64);
  EXPECT_EQ(grid.ColWidth(1), 0);
  EXPECT_EQ(grid.ColWidth(2), 64);
  EXPECT_EQ(grid.ColWidth(3), 0);

  // Short view: only the "w" row is taken, to the top; the others are hidden.
  EXPECT_THAT(Keys(t), ElementsAre("Edit", "Value", "Hid", "Name", "Add", "Short"));
  EXPECT_THAT(Hidden(t), ElementsAre(false, true, true, true, true, true));

  // Normal view: every row but "h" and the short code, in the order they stand, shown.
  t.SetView(avNormal);
  // The normal view starts from the order the short view left. The rows it hides, Hid with access
  // h and Short with no access letter, go to the end.
  EXPECT_THAT(Keys(t), ElementsAre("Edit", "Value", "Name", "Add", "Hid", "Short"));
  EXPECT_THAT(Hidden(t), ElementsAre(false, false, false, false, true, true));

  t.SetView(avAll);
  // The all view shows every row, and the header row stays shown.
  EXPECT_THAT(Hidden(t), ElementsAre(false, false, false, false, false, false));
  EXPECT_FALSE(t.RowHidden(0));
}

TEST_F(DatabaseTest, TableWithoutGridKeepsFileOrder) {
  TAttrEditor t;
  // An empty table finds nothing: row 0 means no row, and a blank means no letter.
  EXPECT_EQ(t.Count(), 0);
  EXPECT_EQ(t.IndexOf("name"), 0);
  EXPECT_EQ(t.AccessCharOf("name"), ' ');
  t.LoadFromFile(dir.Write("p.ini", kFixture));
  EXPECT_FALSE(t.HasGrid());
  // With no grid the view stays avHidden whatever the directive says, and no row is moved or
  // hidden.
  EXPECT_EQ(t.View(), avHidden);
  EXPECT_EQ(t.Mode(), "+-+s");
  EXPECT_THAT(Keys(t), ElementsAre("Name", "Value", "Hid", "Edit", "Add", "Short"));
  EXPECT_THAT(Hidden(t), ElementsAre(false, false, false, false, false, false));
}

TEST_F(DatabaseTest, Lookups) {
  TAttrEditor t;
  t.LoadFromFile(dir.Write("p.ini", kFixture));
  // Lookup ignores ASCII case and returns the 1-based row number, in file order here, so Value is
  // row 2.
  EXPECT_EQ(t.IndexOf("VALUE"), 2);
  EXPECT_EQ(t.IndexOf("value"), 2);
  EXPECT_EQ(t.IndexOf("absent"), 0);
  EXPECT_EQ(t.IndexOf(""), 0);
  EXPECT_EQ(t.IndexOf("Параметр"), 0); // the header is no row

  struct Case {
    const char *key;
    char type, access, mv, cv, dv;
  };
  // Letters come by position in the code: type, access, then three flags. ss+++ gives s, s, +, +,
  // +, while Short's one-letter code r gives blanks for all but the type, and an absent key gives
  // blanks throughout.
  const Case cases[] = {
      {"name", 's', 's', '+', '+', '+'},   {"Value", 'r', 'r', '+', '+', '-'},
      {"HID", 'i', 'h', ' ', ' ', ' '},    {"edit", 'r', 'w', '+', ' ', ' '},
      {"add", 'r', 'a', ' ', ' ', ' '},    {"short", 'r', ' ', ' ', ' ', ' '},
      {"absent", ' ', ' ', ' ', ' ', ' '},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(t.TypeCharOf(c.key), c.type) << c.key;
    EXPECT_EQ(t.AccessCharOf(c.key), c.access) << c.key;
    EXPECT_EQ(t.FlagCharOf(c.key, 1), c.mv) << c.key;
    EXPECT_EQ(t.FlagCharOf(c.key, 2), c.cv) << c.key;
    EXPECT_EQ(t.FlagCharOf(c.key, 3), c.dv) << c.key;
  }

  // Without a grid, row 4 is Edit, the fourth row of the file.
  const TAttrRow row = t.GetRow(4);
  EXPECT_EQ(row.Key, "Edit");
  EXPECT_EQ(row.Value, "2");
  EXPECT_EQ(row.Access, 'w');
  EXPECT_EQ(t.GetCaption(1), "Имя");
  t.SetValue(1, "Другое");
  EXPECT_EQ(t.GetValue(1), "Другое");
  // Row 7 is past the six rows, so this raises Error.
  EXPECT_THROW(t.GetName(7), Error);

  // LeftChars counts UTF-8 characters, not bytes: two letters come back whole, and a count past
  // the end returns the whole text.
  EXPECT_EQ(LeftChars("Имя", 2), "Им");
  EXPECT_EQ(LeftChars("ab", 5), "ab");
}

TEST_F(DatabaseTest, EmptyFieldShiftsTheRestLeft) {
  TAttrEditor t;
  // Unit has an empty caption field, and Note has a caption and a one-blank value.
  t.LoadFromFile(dir.Write("p.ini", "Unit||1|ra\nNote|Примечание| |sa\n"));
  // The empty caption is lost: the value lands in the caption and the code in the value.
  EXPECT_EQ(t.GetCaption(1), "1");
  EXPECT_EQ(t.GetValue(1), "ra");
  // The code field is gone, so there is no access letter.
  EXPECT_EQ(t.AccessCharOf("unit"), ' ');
  // A one-blank field keeps its place.
  EXPECT_EQ(t.GetValue(2), " ");
  EXPECT_EQ(t.AccessCharOf("note"), 'a');
}

TEST_F(DatabaseTest, MissingFileNotifiesOnceAndChangesNothing) {
  TAttrEditor t;
  t.LoadFromFile(dir.Write("p.ini", kFixture));
  const std::string missing = "data/settings/nowhere.ini";
  // This relative path is not expected to exist.
  t.LoadFromFile(missing);
  EXPECT_THAT(notes, ElementsAre("Файл data/settings/nowhere.ini на указанном месте не обнаружено!"));
  // The failed load keeps the six rows of the earlier load.
  EXPECT_EQ(t.Count(), 6);
  EXPECT_EQ(t.AccessCharOf("add"), 'a');

  // Without a GUI the warning reaches the log sink.
  std::vector<std::string> log;
  // NotifyToLog sends each notice to ctx().LogPrn.
  ctx().Notifier = NotifyToLog;
  ctx().LogPrn.SetCallback([&log](const std::string &s) { log.push_back(s); });
  // A temporary table is enough to raise the notice once.
  TAttrEditor().LoadFromFile(missing);
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(DatabaseTest, EditingAndBackgroundFollowTheAccessLetter) {
  StringTable grid;
  TAttrEditor t;
  t.Init(&grid);
  // Directive +++a selects the all view, so rows stay in file order and shown. Each key names its
  // row's access letter, and X has none.
  t.LoadFromFile(dir.Write("p.ini", "+++a\nA|a|1|ra\nW|w|2|rw\nR|r|3|rr\nH|h|4|rh\nX|x|5|r\n"));
  ASSERT_EQ(t.View(), avAll);
  const int a = t.IndexOf("a"), w = t.IndexOf("w"), r = t.IndexOf("r"), h = t.IndexOf("h"),
            x = t.IndexOf("x");

  // Only column 2, the value, is editable, and only for access a or w. The r and h rows are not,
  // and neither are the key and caption columns.
  EXPECT_EQ(t.EditingFor(2, a), true);
  EXPECT_EQ(t.EditingFor(2, w), true);
  EXPECT_EQ(t.EditingFor(2, r), false);
  EXPECT_EQ(t.EditingFor(2, h), false);
  EXPECT_EQ(t.EditingFor(0, a), false);
  EXPECT_EQ(t.EditingFor(1, w), false);
  EXPECT_EQ(t.EditingFor(2, x), std::nullopt); // too short a code leaves editing as it is
  EXPECT_EQ(t.EditingFor(2, 6), std::nullopt); // beyond the last row

  // Editable value cells are white, and so is column 3 of the w row. Key and caption cells and
  // read-only values are pale, row 0 takes the header colour in any column, and rows past the end
  // give no answer.
  EXPECT_EQ(t.CellBackground(2, a), TAttrEditor::kColorWhite);
  EXPECT_EQ(t.CellBackground(3, w), TAttrEditor::kColorWhite);
  EXPECT_EQ(t.CellBackground(0, a), TAttrEditor::kColorPale);
  EXPECT_EQ(t.CellBackground(1, w), TAttrEditor::kColorPale);
  EXPECT_EQ(t.CellBackground(2, r), TAttrEditor::kColorPale);
  EXPECT_EQ(t.CellBackground(2, 0), TAttrEditor::kColorHeader);
  EXPECT_EQ(t.CellBackground(0, 0), TAttrEditor::kColorHeader);
  EXPECT_EQ(t.CellBackground(2, 6), std::nullopt);

  // A table without a grid takes no part in editing or drawing.
  TAttrEditor own;
  own.LoadFromFile(dir.Write("q.ini", "A|a|1|ra\n"));
  EXPECT_EQ(own.EditingFor(2, 1), std::nullopt);
  EXPECT_EQ(own.CellBackground(2, 1), std::nullopt);
}

TEST_F(DatabaseTest, HiddenDirectiveOnAGridTurnsTheGridOff) {
  StringTable grid;
  grid.SetDefaultColWidth(50);
  TAttrEditor t;
  t.Init(&grid);
  // The h view letter on a grid switches the grid part off: the mode sets no widths and rows stay
  // unarranged.
  t.LoadFromFile(dir.Write("p.ini", "+-+h\nA|a|1|ra\nH|h|2|rh\n"));
  EXPECT_EQ(t.View(), avHidden);
  EXPECT_EQ(grid.ColWidth(1), 50); // no widths from the mode
  EXPECT_EQ(grid.ColWidth(3), 0);
  EXPECT_FALSE(t.RowHidden(2)); // no arrangement
  EXPECT_EQ(t.EditingFor(2, 1), std::nullopt);
  EXPECT_EQ(t.CellBackground(2, 1), std::nullopt);
  // Done drops the rows but leaves the given grid's three rows, header plus two, in place.
  t.Done();
  EXPECT_EQ(grid.RowCount(), 3); // a given grid is left alone
  EXPECT_EQ(t.Count(), 0);
  EXPECT_EQ(t.AccessCharOf("a"), ' ');
}

TEST_F(DatabaseTest, CopiesKeepTheirOwnRows) {
  TAttrEditor t;
  t.LoadFromFile(dir.Write("p.ini", kFixture));
  // The copy owns its rows, so clearing the original leaves the copy answering.
  TAttrEditor copy = t;
  t.Done();
  EXPECT_EQ(copy.AccessCharOf("add"), 'a');
  EXPECT_EQ(t.AccessCharOf("add"), ' ');
}

TEST_F(DatabaseTest, LoadParameterTablesFillsTheFiveKindsAndReportsEachMissingFile) {
  dir.Write("p2var.ini", "Value|Значение|0|ra+++\n");
  dir.Write("p2proc.ini", "HeIsAlive|Эхо|0|ia\n");
  dir.Write("p2rs.ini", "Name|Имя|RS|sr\n");
  StringTable grid;
  ctx().VarParamTable.Init(&grid);
  // The folder holds only three of the five files, so the two missing ones are reported one each,
  // p2vs before p2ef.
  LoadParameterTables(dir.Path().string() + "/");
  EXPECT_THAT(notes,
              ElementsAre("Файл " + dir.Path().string() + "/p2vs.ini на указанном месте не обнаружено!",
                          "Файл " + dir.Path().string() + "/p2ef.ini на указанном месте не обнаружено!"));
  // Loading detaches the grid given to VarParamTable and leaves that grid with no rows.
  EXPECT_FALSE(ctx().VarParamTable.HasGrid());
  EXPECT_EQ(grid.RowCount(), 0);
  EXPECT_EQ(ctx().VarParamTable.AccessCharOf("VALUE"), 'a');
  EXPECT_EQ(ctx().ProcParamTable.AccessCharOf("heisalive"), 'a');
  // A missing file leaves its table empty.
  EXPECT_EQ(ctx().VarSetParamTable.Count(), 0);
  EXPECT_EQ(ctx().VarStartupTable.Count(), 0); // not one of the five

  struct Case {
    std::uint8_t type;
    const TAttrEditor *table;
  };
  // Type bytes 0 to 4 select the five tables; 5, 6, 8 and 255 select none.
  const Case cases[] = {{0, &ctx().ProcParamTable},
                        {1, &ctx().VarSetParamTable},
                        {2, &ctx().EFParamTable},
                        {3, &ctx().RuleSetParamTable},
                        {4, &ctx().VarParamTable},
                        {5, nullptr},
                        {6, nullptr},
                        {8, nullptr},
                        {255, nullptr}};
  for (const Case &c : cases)
    EXPECT_EQ(ParamTableFor(c.type), c.table) << int(c.type);
  // The access letter of name in the rule-set table comes from its code sr. A type with no table
  // gives a blank.
  EXPECT_EQ(ParamTableAccessLetter(3, "name"), 'r');
  EXPECT_EQ(ParamTableAccessLetter(5, "name"), ' ');

  // ResetContext empties the context tables.
  ResetContext();
  EXPECT_EQ(ctx().VarParamTable.Count(), 0);
  EXPECT_EQ(ctx().VarParamTable.AccessCharOf("value"), ' ');
}

TEST_F(DatabaseTest, ShippedFilesLoadInFileOrderWithoutWarnings) {
  // The shipped files load into the context tables, and none of them may warn.
  LoadParameterTables(std::string(ZR_SETTINGS_DIR) + "/");
  EXPECT_THAT(notes, IsEmpty());
  const std::pair<const char *, const TAttrEditor *> files[] = {
      {"p2var.ini", &ctx().VarParamTable},    {"p2vs.ini", &ctx().VarSetParamTable},
      {"p2proc.ini", &ctx().ProcParamTable},  {"p2ef.ini", &ctx().EFParamTable},
      {"p2rs.ini", &ctx().RuleSetParamTable},
  };
  for (const auto &[file, table] : files) {
    // Every line but the leading comment is a row, kept in file order.
    std::ifstream in(std::string(ZR_SETTINGS_DIR) + "/" + file, std::ios::binary);
    std::vector<std::string> keys;
    for (std::string line; std::getline(in, line);)
      if (!line.empty() && line[0] != '/') keys.push_back(line.substr(0, line.find('|')));
    EXPECT_FALSE(keys.empty()) << file;
    EXPECT_EQ(Keys(*table), keys) << file;
    // No grid was bound, so every table stays in the hidden view and in file order.
    EXPECT_EQ(table->View(), avHidden) << file;
  }
  EXPECT_EQ(ctx().VarParamTable.AccessCharOf("VALUE"), ctx().VarParamTable.AccessCharOf("value"));
  // Lookups on a shipped table give the same letter regardless of case, and an absent key gives a
  // blank.
  EXPECT_EQ(ctx().ProcParamTable.AccessCharOf("heisalive"), 'a');
  EXPECT_EQ(ctx().ProcParamTable.AccessCharOf("nosuchkey"), ' ');
}

TEST_F(DatabaseTest, KeyLettersAnswerAsTheRowLookupDoes) {
  // Every key of the shipped tables and the fixture, as written, in capitals and in lower case.
  std::vector<std::string> files = {dir.Write("p.ini", kFixture)};
  for (const char *name : {"p2var.ini", "p2vs.ini", "p2proc.ini", "p2ef.ini", "p2rs.ini"})
    files.push_back(std::string(ZR_SETTINGS_DIR) + "/" + name);
  for (const std::string &file : files) {
    TAttrEditor t;
    t.LoadFromFile(file);
    ASSERT_GT(t.Count(), 0) << file;
    for (int r = 1; r <= t.Count(); ++r) {
      // Case is changed for ASCII letters only; other bytes stay as written.
      std::string upper = t.GetName(r), lower = upper;
      for (char &c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      for (char &c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      for (const std::string &key : {t.GetName(r), upper, lower}) {
        // With a repeated key the row found need not be r. The check is that key lookups agree
        // with the row-number lookups for whichever row IndexOf returns.
        const int row = t.IndexOf(key);
        ASSERT_GT(row, 0) << key;
        EXPECT_EQ(t.AccessCharOf(key), t.AccessChar(row)) << key;
        EXPECT_EQ(t.TypeCharOf(key), t.TypeChar(row)) << key;
        // Flag positions 0 to 4 are compared both ways.
        for (int n = 0; n <= 4; ++n)
          EXPECT_EQ(t.FlagCharOf(key, n), t.FlagChar(row, n)) << key << " " << n;
      }
    }
  }
}

TEST_F(DatabaseTest, RepeatedKeyAnswersForItsFirstRowAsArranged) {
  // Two rows with the same key: the first with access h, the second with a.
  const std::string file = dir.Write("p.ini", "Dup|скрытый|1|rh\nDup|правка|2|ra+\n");
  // Without a grid the file order holds; on a grid in the normal view the shown row comes first.
  TAttrEditor own;
  own.LoadFromFile(file);
  // Without a grid, the first row of the file answers.
  EXPECT_EQ(own.AccessCharOf("DUP"), 'h');
  StringTable grid;
  TAttrEditor shown;
  shown.Init(&grid);
  shown.LoadFromFile(file);
  EXPECT_EQ(shown.GetCaption(shown.IndexOf("dup")), "правка");
  EXPECT_EQ(shown.AccessCharOf("DUP"), 'a');
  // The + flag comes from the second row's code ra+.
  EXPECT_EQ(shown.FlagCharOf("dup", 1), '+');
}

TEST_F(DatabaseTest, LoadKeepsOnlyAttributeLinesCutToFourColumns) {
  // Comments, blank lines of every ending and directives between the rows, and more fields than four.
  std::string text = "\xEF\xBB\xBF// head\r\n";
  for (int k = 0; k < 2000; ++k) {
    // Each pass adds blank lines ended by LF, CRLF and a lone CR, then a comment.
    text += "\n\r\n\r// comment " + std::to_string(k) + "\n";
    // Six fields, of which only the first four are kept.
    text += "Key" + std::to_string(k) + "|Имя|" + std::to_string(k) + "|ra|extra|more\r\n";
    // Directives alternate: +-+s after odd rows, and -++a ended by a lone CR after even ones.
    text += k % 2 ? "+-+s\n" : "-++a\r";
  }
  // A last directive with no line end still counts and decides the mode.
  text += "-++a";
  StringTable grid;
  grid.SetDefaultColWidth(40);
  TAttrEditor t;
  t.Init(&grid);
  t.LoadFromFile(dir.Write("p.ini", text));
  // Only the 2000 key lines are rows.
  EXPECT_EQ(t.LoadedRows(), 2000);
  ASSERT_EQ(t.Count(), 2000);
  EXPECT_EQ(grid.ColCount(), 4);
  EXPECT_EQ(t.Mode(), "-++a");
  // The a view keeps file order, so Key0 is row 1 and row 2000 holds value 1999.
  EXPECT_EQ(t.View(), avAll);
  EXPECT_EQ(grid.ColWidth(0), 0);
  // A shown caption column is 2.5 times the default 40. The hidden key column and the code column
  // are 0.
  EXPECT_EQ(grid.ColWidth(1), 100);
  EXPECT_EQ(grid.ColWidth(3), 0);
  EXPECT_EQ(t.GetName(1), "Key0");
  EXPECT_EQ(t.GetValue(2000), "1999");
  // The code keeps its own column 3 even though that column is hidden.
  EXPECT_EQ(grid.Cell(3, 2000), "ra");
  EXPECT_EQ(t.AccessCharOf("key1999"), 'a');
  EXPECT_TRUE(notes.empty());
}

} // namespace
} // namespace zr
