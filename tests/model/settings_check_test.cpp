// The shipped settings files, read by the real loader, must give the attribute dictionary's rows
// in its order: same key, same texts (one blank for an empty text) and a type code built from the
// dictionary's value type, access and roles.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "model/uDatabase.h"
#include "model/znAttrDict.h"
#include "model/znContext.h"
#include "support/ContextFixture.h"

namespace zr {
namespace {

struct ExpectedRow {
  std::string_view Name, Caption, Default;
  std::string Code;
};

// Value type letters by code 0..5 and access letters by code 0..2.
constexpr std::string_view kTypeLetters = "sircba";
constexpr std::string_view kAccessLetters = "hra";
// MV, CV and DV flags per roles code 0..6.
constexpr std::string_view kRoleFlags[7] = {"+--", "-+-", "--+", "++-", "-++", "+-+", "+++"};

std::string CodeOf(const TAttrRecord &r) {
  return {kTypeLetters.at(r.ValueType), kAccessLetters.at(r.Access)};
}

template <std::size_t N> std::vector<ExpectedRow> Expected(const std::array<TAttrRecord, N> &table) {
  std::vector<ExpectedRow> rows;
  for (const TAttrRecord &r : table)
    rows.push_back({r.Name, r.Caption, r.Default, CodeOf(r)});
  return rows;
}

std::vector<ExpectedRow> ExpectedVarRows() {
  std::vector<ExpectedRow> rows;
  for (const TAttrRecordVar &r : VarAttrs)
    rows.push_back({r.Name, r.Caption, r.Default, CodeOf(r) + std::string(kRoleFlags[r.Roles])});
  return rows;
}

std::string OrBlank(std::string_view text) {
  return text.empty() ? std::string(" ") : std::string(text);
}

class SettingsCheck : public test::ContextTest {};

TEST_F(SettingsCheck, EveryLoadedRowEqualsItsDictionaryRow) {
  std::vector<std::string> notes;
  ctx().Notifier = [&notes](const std::string &text) { notes.push_back(text); };

  auto proc = Expected(ProcAttrs);
  // The watchdog's echo link writes this key through the checked setter, so the file makes it editable.
  for (ExpectedRow &row : proc)
    if (row.Name == "HeIsAlive") row.Code = "ia";

  struct Case {
    const char *file;
    std::vector<ExpectedRow> rows;
  };
  const Case cases[] = {
      {"p2var.ini", ExpectedVarRows()},     {"p2vs.ini", Expected(VarSetAttrs)},  {"p2proc.ini", proc},
      {"p2ef.ini", Expected(FormulaAttrs)}, {"p2rs.ini", Expected(RuleSetAttrs)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    TAttrEditor table;
    table.Init(nullptr);
    table.LoadFromFile(std::string(ZR_SETTINGS_DIR) + "/" + c.file);
    ASSERT_EQ(table.View(), avHidden);
    ASSERT_EQ(table.LoadedRows(), static_cast<int>(c.rows.size()));
    ASSERT_EQ(table.Count(), static_cast<int>(c.rows.size()));
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      const ExpectedRow &want = c.rows[i];
      const int row = static_cast<int>(i) + 1;
      SCOPED_TRACE(std::string(want.Name));
      EXPECT_EQ(table.GetName(row), want.Name);
      EXPECT_EQ(table.GetCaption(row), OrBlank(want.Caption));
      EXPECT_EQ(table.GetValue(row), OrBlank(want.Default));
      EXPECT_EQ(table.Grid()->Cell(3, row), want.Code);
    }
  }
  EXPECT_TRUE(notes.empty());
}

} // namespace
} // namespace zr
