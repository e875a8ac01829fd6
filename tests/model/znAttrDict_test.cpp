/*
 * These tests check the attribute dictionary tables and the settings files generated from them.
 * They cover row counts and order, case-folding lookups, and the access and role predicates. The
 * committed files must match GenerateSettingsFiles byte for byte and follow the line format
 * key|caption|default|code. The helpers read files from ZR_SETTINGS_DIR, split text on a
 * separator, list a table's names and fold ASCII case the same way the lookups do.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model/znAttrDict.h"
#include "support/TestFolders.h"

namespace zr {
namespace {

// The file is read in binary so that any carriage return bytes survive for the format check. A
// missing file fails the expectation and yields empty text.
std::string ReadSettings(const std::string &fileName) {
  std::ifstream in(std::string(ZR_SETTINGS_DIR) + "/" + fileName, std::ios::binary);
  EXPECT_TRUE(in) << fileName;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Empty parts are kept: "a||b" gives "a", "" and "b", and a trailing separator yields an empty
// last part.
std::vector<std::string> Split(const std::string &text, char sep) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(sep, from)) != std::string::npos; from = at + 1)
    parts.push_back(text.substr(from, at - from));
  parts.push_back(text.substr(from));
  return parts;
}

template <class Row, std::size_t N> std::vector<std::string_view> NamesOf(const std::array<Row, N> &table) {
  std::vector<std::string_view> names;
  for (const Row &r : table)
    names.push_back(r.Name);
  return names;
}

// Only A–Z are lowered; multi-byte Cyrillic text passes through unchanged.
std::string Fold(std::string text) {
  for (char &c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

TEST(AttrDict, TablesHoldTheirRowsInOrder) {
  struct Case {
    std::size_t count;
    std::string_view first, last;
    std::size_t wantCount;
    std::string_view wantLast;
  };
  // Every table starts with Name and ends at the given row. For example, VarAttrs has 116 rows
  // ending in "y".
  const Case cases[] = {
      {AppAttrs.size(), AppAttrs.front().Name, AppAttrs.back().Name, 11, "TimeUnit"},
      {ProcAttrs.size(), ProcAttrs.front().Name, ProcAttrs.back().Name, 38, "LastTimeCalc"},
      {VarSetAttrs.size(), VarSetAttrs.front().Name, VarSetAttrs.back().Name, 16, "TimerWaitingVS"},
      {FormulaAttrs.size(), FormulaAttrs.front().Name, FormulaAttrs.back().Name, 15, "Typ"},
      {RuleSetAttrs.size(), RuleSetAttrs.front().Name, RuleSetAttrs.back().Name, 5, "NRule"},
      {RuleAttrs.size(), RuleAttrs.front().Name, RuleAttrs.back().Name, 5, "ResultC"},
      {ShortAttrs.size(), ShortAttrs.front().Name, ShortAttrs.back().Name, 4, "ActMode"},
      {VarAttrs.size(), VarAttrs.front().Name, VarAttrs.back().Name, 116, "y"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.count, c.wantCount) << c.wantLast;
    EXPECT_EQ(c.first, "Name") << c.wantLast;
    EXPECT_EQ(c.last, c.wantLast);
  }
  // Spot rows in the middle catch a dropped or doubled row.
  EXPECT_EQ(ProcAttrs[30].Name, "TimeStep");
  EXPECT_EQ(VarAttrs[60].Name, "tr");
  EXPECT_EQ(VarAttrs[86].Name, "ServiceMode");
  EXPECT_EQ(FormulaAttrs[11].Name, "C");
}

// The lookups ignore ASCII case but must match the whole name, so a prefix such as "SSVAL" or an
// empty name finds nothing. Each table is searched separately, so "appid" is found in the app
// table but not the processor table. wrap reduces each lookup's result to the matched row name so
// that all the finders fit one table of cases.
TEST(AttrDict, LookupsFoldAsciiCaseAndMatchWholeNames) {
  using Finder = std::function<std::optional<std::string_view>(std::string_view)>;
  auto wrap = [](auto find) -> Finder {
    return [find](std::string_view n) -> std::optional<std::string_view> {
      auto r = find(n);
      return r ? std::optional<std::string_view>(r->Name) : std::nullopt;
    };
  };
  struct Case {
    Finder find;
    std::string name;
    std::optional<std::string_view> found;
  };
  const Case cases[] = {
      {wrap(FindVarAttr), "ssvalue", "SSvalue"},         {wrap(FindVarAttr), "kalman", std::nullopt},
      {wrap(FindVarAttr), "SSVAL", std::nullopt},        {wrap(FindVarAttr), "", std::nullopt},
      {wrap(FindVarAttr), "PREDICTIONT", "predictionT"}, {wrap(FindProcAttr), "TimeStep", "TimeStep"},
      {wrap(FindProcAttr), "appid", std::nullopt},       {wrap(FindAppAttr), "appid", "AppID"},
      {wrap(FindVarSetAttr), "dborder", "DBorder"},      {wrap(FindFormulaAttr), "OUTPUTDBID", "OutputDBid"},
      {wrap(FindRuleSetAttr), "nrule", "NRule"},         {wrap(FindShortAttr), "order", "Order"},
      {wrap(FindShortAttr), "nrule", std::nullopt},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.find(c.name), c.found) << c.name;

  const auto timeStep = FindProcAttr("TimeStep");
  ASSERT_TRUE(timeStep);
  EXPECT_EQ(timeStep->Caption, "");
  EXPECT_EQ(timeStep->Default, "1");
  EXPECT_EQ(timeStep->Access, 0);
  const auto name = FindShortAttr("NAME");
  ASSERT_TRUE(name);
  EXPECT_EQ(name->Caption, "Название косвенного измерения");
  EXPECT_EQ(name->Default, "EF");
  const auto limitMin = FindVarAttr("limitmin");
  ASSERT_TRUE(limitMin);
  EXPECT_EQ(limitMin->Roles, 3);
  EXPECT_EQ(limitMin->Default, "-1000");
}

// Captions and defaults are kept exactly as stored, including spelling, a trailing space and a
// comma decimal.
TEST(AttrDict, KeepsTheSystemTextsByteForByte) {
  EXPECT_EQ(FindVarAttr("tr")->Caption.substr(0, 3), "B\xD1\x80"); // Latin B, then Cyrillic "р"
  EXPECT_EQ(FindVarAttr("servicemode")->Caption, "Состояние \"удаленная/локальная\" для АКТИВНОЙ MV ");
  EXPECT_EQ(FindAppAttr("ordern")->Caption, "Маскимальный порядковый номер компонента приложения");
  EXPECT_EQ(FindProcAttr("pvn")->Caption, "Колличество переменных");
  EXPECT_EQ(FindProcAttr("alivetime")->Caption, "Предельное время ожиания связи с РСУ");
  EXPECT_EQ(FindVarAttr("initvalue")->Caption, "Начальное знечение");
  EXPECT_NE(FindVarAttr("trajectory")->Caption.find("траетория"), std::string_view::npos);
  EXPECT_TRUE(FindVarAttr("TimerFreze"));
  for (const char *key : {"c", "outputorder", "outputdbid", "typ"})
    EXPECT_EQ(FindFormulaAttr(key)->Caption, "Свободный член") << key;
  EXPECT_EQ(FindVarAttr("labtime")->Default, "44562,0000115741");
  EXPECT_EQ(FindVarAttr("outputerroraction")->Default, "Ignore");
  EXPECT_EQ(FindVarAttr("varstatus")->Default, "off");
}

// Access 0 hides an attribute, 1 shows it read-only and 2 also makes it editable. Role codes 0 to
// 6 map to MV, CV and DV flags by the table below, and only code 6 counts as all roles.
TEST(AttrDict, PredicatesOverAccessAndRoles) {
  // Per roles code: MV, CV, DV, all.
  const bool roleFlags[7][4] = {
      {true, false, false, false}, {false, true, false, false}, {false, false, true, false},
      {true, true, false, false},  {false, true, true, false},  {true, false, true, false},
      {true, true, true, true},
  };
  for (std::uint8_t access = 0; access <= 2; ++access)
    for (std::uint8_t roles = 0; roles <= 6; ++roles) {
      TAttrRecordVar r;
      r.Access = access;
      r.Roles = roles;
      SCOPED_TRACE(testing::Message() << "access " << int(access) << " roles " << int(roles));
      EXPECT_EQ(AttrIsVisible(r), access != 0);
      EXPECT_EQ(AttrIsEditable(r), access == 2);
      EXPECT_EQ(AttrForMV(r), roleFlags[roles][0]);
      EXPECT_EQ(AttrForCV(r), roleFlags[roles][1]);
      EXPECT_EQ(AttrForDV(r), roleFlags[roles][2]);
      EXPECT_EQ(AttrForAllRoles(r), roleFlags[roles][3]);
    }
  EXPECT_TRUE(AttrForCV(*FindVarAttr("ValidHL")));
  EXPECT_FALSE(AttrForCV(*FindVarAttr("MinMove")));
}

// The file names must also appear in this fixed order.
TEST(SettingsFiles, CommittedFilesEqualGeneratedOnes) {
  const auto files = GenerateSettingsFiles();
  std::vector<std::string> names;
  for (const auto &f : files) {
    names.push_back(f.FileName);
    EXPECT_TRUE(ReadSettings(f.FileName) == f.Text)
        << f.FileName << " is stale: rebuild and run gensettings data/settings";
  }
  EXPECT_EQ(names, (std::vector<std::string>{"p2var.ini", "p2vs.ini", "p2proc.ini", "p2ef.ini", "p2rs.ini"}));
}

TEST(SettingsFiles, RawBytesFollowTheLineFormat) {
  struct Case {
    std::string file;
    std::vector<std::string_view> keys;
    std::size_t codeLength;
  };
  // Variable rows carry a five-character code; every other file uses two characters.
  const Case cases[] = {
      {"p2var.ini", NamesOf(VarAttrs), 5},    {"p2vs.ini", NamesOf(VarSetAttrs), 2},
      {"p2proc.ini", NamesOf(ProcAttrs), 2},  {"p2ef.ini", NamesOf(FormulaAttrs), 2},
      {"p2rs.ini", NamesOf(RuleSetAttrs), 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    const std::string text = ReadSettings(c.file);
    ASSERT_GT(text.size(), 3u);
    // The file must not begin with a UTF-8 byte-order mark and must use bare LF line endings.
    EXPECT_NE(text.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(text.find('\r'), std::string::npos);
    ASSERT_EQ(text.back(), '\n');
    // The final newline is dropped first; otherwise Split would return an empty last line.
    const auto lines = Split(text.substr(0, text.size() - 1), '\n');
    EXPECT_EQ(lines[0].rfind("// Generated", 0), 0u) << lines[0];
    // One header line comes first, then exactly one row per table key, in table order.
    ASSERT_EQ(lines.size(), c.keys.size() + 1);
    std::set<std::string> folded;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      const std::string &line = lines[i];
      // No directive, no second comment and no empty line between the rows.
      ASSERT_FALSE(line.empty());
      EXPECT_EQ(std::string("+-/").find(line[0]), std::string::npos) << line;
      const auto fields = Split(line, '|');
      ASSERT_EQ(fields.size(), 4u) << line;
      for (const auto &f : fields)
        EXPECT_FALSE(f.empty()) << line;
      EXPECT_EQ(fields[0], c.keys[i - 1]);
      EXPECT_EQ(fields[3].size(), c.codeLength) << line;
      // Keys must stay distinct after case folding, because the lookups would otherwise return
      // only one of them.
      EXPECT_TRUE(folded.insert(Fold(fields[0])).second) << "repeated key " << fields[0];
    }
  }
}

TEST(SettingsFiles, RowsCarryTheTypeCodesAndBlanks) {
  // A blank caption or default is written as a single space, so no field is ever empty.
  const std::pair<std::string, std::string> lines[] = {
      {"p2var.ini", "LimitMin|Мин. предел|-1000|ra++-"},
      {"p2var.ini", "Order| |-1|ih+++"},
      {"p2var.ini", "UnitStr|Ед. изм.| |sa+++"},
      {"p2var.ini", "ValidHL|Верхнее ограничение измеренного значения|1000|ra-++"},
      {"p2var.ini", "MinMove|Мин. приращение (для MV)|0|ra+--"},
      {"p2var.ini", "Trajectory|Прогнозируемая траетория выхода MV и CV на заданный период| |ah++-"},
      {"p2var.ini", "ServiceMode|Состояние \"удаленная/локальная\" для АКТИВНОЙ MV |True|ba+++"},
      {"p2var.ini", "LabTime|Дата и время последнего обновления|44562,0000115741|ra-+-"},
      {"p2vs.ini", "VSEssential|Значимость набора|0|ca"},
      {"p2proc.ini", "IsAlive|Значение сторожевого таймера процессора (запись)|0|ir"},
      // Written by the watchdog's echo link, so editable although the dictionary says read-only.
      {"p2proc.ini", "HeIsAlive|Значение сторожевого таймера процессора (чтение)|0|ia"},
      {"p2proc.ini", "TimeStep| |1|ih"},
      {"p2ef.ini", "Typ|Свободный член|0|cr"},
      {"p2rs.ini", "Comment|Комментарий| |sa"},
  };
  for (const auto &[file, line] : lines) {
    const std::string text = ReadSettings(file);
    // Newlines on both sides make the search match a whole line, not part of a longer one.
    EXPECT_NE(text.find("\n" + line + "\n"), std::string::npos) << file << ": " << line;
  }
}

} // namespace
} // namespace zr
