/*
 * Checks a component against its parameter table by asking it for each row's key through
 * GetParamRaw, and expects "null" only for rows listed as keyless.
 */
#include "support/ComponentChecks.h"

#include <gtest/gtest.h>

#include <exception>

namespace zr::test {

void ExpectComponentAnswersTable(TZantComponent &component, const TAttrEditor &table,
                                 const std::set<std::string> &rowsWithoutKey) {
  // Folded once so that listed names match table keys whatever their letter case.
  std::set<std::string> keyless;
  for (const std::string &name : rowsWithoutKey)
    keyless.insert(LowerLatin(name));
  EXPECT_GT(table.LoadedRows(), 0) << "the table has no rows";
  std::set<std::string> seen;
  for (int row = 1; row <= table.LoadedRows(); ++row) {
    const std::string &key = table.GetName(row);
    const std::string folded = LowerLatin(key);
    std::string answer;
    try {
      answer = component.GetParamRaw(key);
    } catch (const std::exception &e) {
      ADD_FAILURE() << "GetParamRaw(\"" << key << "\") raised: " << e.what();
      // A row that raises is recorded as a failure and skipped, so one bad key does not hide the
      // rest.
      continue;
    }
    if (keyless.count(folded)) {
      seen.insert(folded);
      EXPECT_EQ(answer, "null") << "row " << key << " is listed as having no key";
    } else {
      EXPECT_NE(answer, "null") << "row " << key << " has no key in the component";
    }
  }
  for (const std::string &name : keyless)
    EXPECT_TRUE(seen.count(name)) << "listed row " << name << " is not in the table";
}

} // namespace zr::test
