// The shared component check must fail exactly where a component and its table disagree.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "model/uDatabase.h"
#include "model/znError.h"
#include "support/ComponentChecks.h"
#include "support/ContextFixture.h"
#include "support/TempDir.h"

namespace zr {
namespace {

// Answers GetParamRaw from a fixed map: keys absent from the map answer "null", and "Broken"
// throws, so each disagreement the check looks for can be staged.
class FakeComponent : public TZantComponent {
public:
  explicit FakeComponent(std::map<std::string, std::string> answers)
      : TZantComponent(ctApp), Answers(std::move(answers)) {}
  std::string GetParamRaw(const std::string &key) override {
    if (key == "Broken") throw Error("сбой");
    // The lookup goes through LowerLatin(key), so every case stores its answers under lower-case
    // names.
    const auto it = Answers.find(LowerLatin(key));
    return it == Answers.end() ? "null" : it->second;
  }
  std::map<std::string, std::string> Answers;
};

class ComponentChecks : public test::ContextTest {};

TEST_F(ComponentChecks, FailsOnlyWhereComponentAndTableDisagree) {
  test::TempDir dir;
  const std::string file = dir.Write("p.ini", "// rows\nName|Имя|X|sa\nHidden| |0|ih\nDBorder| |-1|ih\n");
  TAttrEditor table;
  table.LoadFromFile(file);
  // Gives answers for Name and Hidden only, so DBorder answers "null", as a row without a key
  // should.
  const std::map<std::string, std::string> all = {{"name", "X"}, {"hidden", "0"}};

  struct Case {
    const char *what;
    std::map<std::string, std::string> answers;
    std::set<std::string> rowsWithoutKey;
    std::string fileText; // replaces the table when set
    int failures;
    std::string message;
  };
  // Each case names the rows expected to have no key, an optional replacement table text, and the
  // number of failures with the first one's message.
  const Case cases[] = {
      {"agreeing, listed names fold case", all, {"DBORDER"}, "", 0, ""},
      {"a row with a key answers null", {{"name", "X"}}, {"dborder"}, "", 1, "row Hidden has no key"},
      {"a listed row answers",
       {{"name", "X"}, {"hidden", "0"}, {"dborder", "-1"}},
       {"dborder"},
       "",
       1,
       "row DBorder is listed"},
      {"a listed row is missing", all, {"dborder", "fv"}, "", 1, "listed row fv is not in the table"},
      {"the getter raises",
       all,
       {"dborder"},
       "Name|Имя|X|sa\nBroken| |0|ih\nDBorder| |-1|ih\n",
       1,
       "GetParamRaw(\"Broken\") raised: сбой"},
      {"an empty table", all, {}, "// nothing\n", 1, "the table has no rows"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TAttrEditor other;
    // A non-empty fileText loads q.ini into other, which replaces the shared table for this case.
    if (!c.fileText.empty()) other.LoadFromFile(dir.Write("q.ini", c.fileText));
    FakeComponent component(c.answers);
    ::testing::TestPartResultArray results;
    {
      ::testing::ScopedFakeTestPartResultReporter reporter(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
      // The fake reporter catches the failures the check raises, so the expected ones are counted
      // here instead of failing this test.
      test::ExpectComponentAnswersTable(component, c.fileText.empty() ? table : other, c.rowsWithoutKey);
    }
    ASSERT_EQ(results.size(), c.failures);
    if (c.failures > 0) {
      // Only the first failure's message is compared, by substring.
      const std::string message = results.GetTestPartResult(0).message();
      EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
  }
}

} // namespace
} // namespace zr
