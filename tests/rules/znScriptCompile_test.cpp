/*
 * Pins what the script compiler makes of a source text and what it refuses. ExpectCompiled
 * compiles each case and compares the code lines, the Jumps table and the variable names.
 * ExpectRefused runs Check and compares its report entries, then confirms that no line ran and
 * nothing was logged. In compiled code a variable is written $NNN, its 1-based index in order of
 * first appearance. The for, if and end lines expand into helper lines that use the hidden names
 * _null, _if and _result, and report entries number source lines from 0, with comment and skipped
 * lines counted.
 */
#include <gtest/gtest.h>

#include <span>

#include "rules/znScriptBlock.h"

#include "rules/ScriptFixture.h"

namespace zr::test {
namespace {

using Lines = std::vector<std::string>;

struct CompileCase {
  const char *what;
  Lines source;
  Lines code;
  std::vector<std::int32_t> jumps;
  Lines vars;
};

// entries holds every expected " Строка N: ..." entry, each ending in " |", in the order they come
// before the summary.
struct Refusal {
  const char *what;
  Lines source;
  std::string entries;
};

class ScriptCompileTest : public ScriptTest {
protected:
  void ExpectCompiled(std::span<const CompileCase> cases);
  void ExpectRefused(std::span<const Refusal> cases);
};

// A full for line emits the start value, the body, a "0" line into _null, the increment, the test
// into _if and then "@". An if emits its condition into _if, an "@" and a closing "0" line.
// "endx=1" closes a block just as end does, while "If" with a capital is an ordinary expression
// line whose words become variables.
TEST_F(ScriptCompileTest, CompiledLinesJumpsAndVariables) {
  // Some lines yield no code but are still counted in the report: those under three characters
  // after trimming and those starting with "/" or "%". A "," inside a name reads as ".", and "%",
  // "$" and Cyrillic letters inside a line are dropped. Function words are upper-cased while PI
  // and E stay variables, and a second "=" turns into " P ". A 32-character name is cut to 30 and
  // never matched again, so it gets two variables.
  const CompileCase cases[] = {
      {"targets and references",
       {"x = 5", "y = x*2 + FIC101.value"},
       {"5", "$001*2 + $003"},
       {1, 2},
       {"x", "y", "FIC101.value"}},
      {"counted loop",
       {"for i = 1 : 3", "s = s + i", "end"},
       {"1", "$002 + $001", "0", "$001+1", "$001>3", "@"},
       {1, 2, 3, 1, 4, 1},
       {"i", "s", "_null", "_if"}},
      {"loop with a step",
       {"for i = 1 : 2 : 6", "end"},
       {"1", "0", "$001+2", "$001>6", "@"},
       {1, 2, 1, 3, 1},
       {"i", "_null", "_if"}},
      {"bounds written positionally",
       {"for i = 1 : 0.000001 : 12346", "end"},
       {"1", "0", "$001+0.000001", "$001>12346", "@"},
       {1, 2, 1, 3, 1},
       {"i", "_null", "_if"}},
      {"a for line without its parts", {"for i"}, {"$001 $002"}, {3}, {"for", "i", "_result"}},
      {"if inside for: the first end closes the if",
       {"for i = 1 : 2", "if i > 1", "s = s + 1", "end", "end"},
       {"1", "$001 > 1", "@", "$003 + 1", "0", "0", "$001+1", "$001>2", "@"},
       {1, 2, 4, 3, 4, 4, 1, 2, 1},
       {"i", "_if", "s", "_null"}},
      {"comments and short lines", {"// c", "% c", "/x=1", "ab", "  a  ", "x=1"}, {"1"}, {1}, {"x"}},
      {"numbers begin with a digit",
       {"x=.5", "y=1.2.3", "z=2e5x"},
       {"5", "1.23", "2E5X"},
       {1, 2, 3},
       {"x", "y", "z"}},
      {"dropped characters, comma names, words and constants",
       {"y=7%2", "w=a$b+FIC101,value+FIC101.value", "v=sin(PI)+E+яx"},
       {"72", "$003+$004+$004", "SIN($006)+$007+$008"},
       {1, 2, 5},
       {"y", "w", "ab", "FIC101.value", "v", "PI", "E", "x"}},
      {"an end with letters after it, and a capitalised if",
       {"if 1", "endx=1", "If a > b"},
       {"1", "@", "0", "$003 $004 > $005"},
       {1, 2, 2, 6},
       {"_if", "_null", "If", "a", "b", "_result"}},
      {"targets: none, further equals, parenthesised start",
       {"= 5", "y = a = b", "z=(a)"},
       {"5", "$002 P $003", "1*($002)"},
       {0, 1, 4},
       {"y", "a", "b", "z"}},
      {"a long name is cut and never found again",
       {"abcdefghijabcdefghijabcdefghijXY = 1", "abcdefghijabcdefghijabcdefghijXY = 2"},
       {"1", "2"},
       {1, 2},
       {"abcdefghijabcdefghijabcdefghij", "abcdefghijabcdefghijabcdefghij"}},
  };
  ExpectCompiled(cases);
}

// A call with no spaces, "y=f(x)", made after a tf block named f compiles to a block call T001 on
// $002. The spaced form, and a call to g, which has no block, stay ordinary expressions in which f
// or g is a variable. Two blocks both named f give one call line two code lines, one per block.
TEST_F(ScriptCompileTest, BlockCallsBesideTheirLookAlikes) {
  if (!ScriptBlocksAvailable()) GTEST_SKIP() << "no transfer-function block in this build";
  const CompileCase cases[] = {
      {"a block call beside its look-alike",
       {"tf f", "num = [1]", "denum = [1 1]", "end", "y=f(x)", "y = f(x)", "w=g(x)"},
       {"T001$002", "$003($002)", "$005($002)"},
       {1, 1, 4},
       {"y", "x", "f", "w", "g"}},
      {"two blocks of one name each add a line",
       {"tf f", "end", "tf f", "end", "y=f(x)"},
       {"T001$002", "T002$002"},
       {1, 1},
       {"y", "x"}},
  };
  ExpectCompiled(cases);
}

// Each case gets its own script. The report counts every source line, comments and short lines
// included, and CodeCount must equal the number of code lines.
void ScriptCompileTest::ExpectCompiled(std::span<const CompileCase> cases) {
  for (const auto &c : cases) {
    TScript &s = AddScript(c.source);
    s.Compile();
    EXPECT_EQ(s.CodeLines, c.code) << c.what;
    EXPECT_EQ(s.Jumps, c.jumps) << c.what;
    EXPECT_EQ(VarNames(s), c.vars) << c.what;
    EXPECT_EQ(s.CodeCount, static_cast<std::int32_t>(c.code.size())) << c.what;
    EXPECT_TRUE(s.CheckOK) << c.what;
    EXPECT_TRUE(s.IsCompiled) << c.what;
    EXPECT_EQ(s.Report, "Проверено " + std::to_string(c.source.size()) + " строк. Успешно!") << c.what;
  }
}

TEST_F(ScriptCompileTest, IfVariableAndDecimalMark) {
  // With ',' as the decimal mark, the shown code line uses the comma while the plan piece keeps
  // '.'; _if is variable 2, after x.
  ctx().DecimalMark = ',';
  TScript &s = AddScript({"x=1.5", "if x > 1", "end"});
  s.Compile();
  EXPECT_EQ(s.CodeLines[0], "1,5");
  EXPECT_EQ(s.Plan[0].pieces.front().text, "1.5");
  EXPECT_EQ(s.IfVar, 2);
  // Unbound until the names are resolved: an all-zero record would address the processor.
  for (std::int32_t i = 1; i <= s.VarCount; ++i)
    EXPECT_EQ(s.Vars[static_cast<std::size_t>(i)].componentIndex, -1);
}

// An empty text gets its own report with no "Проверено" summary, and both flags stay false.
TEST_F(ScriptCompileTest, EmptyTextIsRefused) {
  TScript &s = AddScript({});
  s.Compile();
  EXPECT_EQ(s.Report, "Нет текста для проверки");
  EXPECT_FALSE(s.CheckOK);
  EXPECT_FALSE(s.IsCompiled);
}

// Builds n lines "v1=1" up to "vn=1", each naming a new variable, to reach the variable limit.
Lines ManyVariables(int n) {
  Lines lines;
  for (int i = 1; i <= n; ++i)
    lines.push_back("v" + std::to_string(i) + "=1");
  return lines;
}

// What the check command shows for a text the compiler refuses; such a text runs no line.
TEST_F(ScriptCompileTest, RefusalsGiveTheirEntryAndDoNotRun) {
  Lines nestedFor;
  for (int d = 0; d < 5; ++d)
    nestedFor.push_back("for i" + std::to_string(d) + " = 1 : 2");
  for (int d = 0; d < 5; ++d)
    nestedFor.push_back("end");
  // One hundred numerator coefficients, one more than the limit of 99.
  std::string coefficients = "num = [";
  for (int k = 0; k < 100; ++k)
    coefficients += "1 ";
  coefficients += "]";
  // An entry names the line that opens the faulty block: the tf line for a missing end or too many
  // coefficients, the if or for line left open. In "if a, for, if b, end" the end closes "if b",
  // leaving the if at 0 and the for at 1. After a closed if, "endx=1" still counts as an end, so
  // it has no block to close. Several faults give several entries in line order.
  const Refusal cases[] = {
      {"100 coefficients",
       {"x = 1", "tf f", coefficients, "end"},
       " Строка 1: Ошибка: больше 99 коэффициентов числителя |"},
      {"a block without end", {"tf f", "num = [1]", "y=f(x)"}, " Строка 0: Ошибка: блок tf без end |"},
      {"a gain that is no number",
       {"tf f", "k = E5", "end"},
       " Строка 0: Ошибка: число e5 не прочитано (Ошибка преобразования: 'e5' не является числом) |"},
      {"a coefficient that is no number",
       {"tf f", "denum = [1 2e+5]", "end"},
       " Строка 0: Ошибка: коэффициенты знаменателя не прочитаны (Ошибка преобразования: '2E' не является "
       "числом) |"},
      {"a 1000th variable", ManyVariables(1000), " Строка 999: Ошибка: больше 999 переменных |"},
      {"a 5th nested for", nestedFor, " Строка 4: Ошибка: больше 4 вложенных циклов for |"},
      {"a step that is no number",
       {"for i = 1 : E5 : 10", "end"},
       " Строка 0: Ошибка: число E5 не прочитано (Ошибка преобразования: 'E5' не является числом) |"},
      {"an if left open", {"x = x + 1", "if x < 2", "y = 1"}, " Строка 1: Ошибка: блок if без end |"},
      {"a for left open", {"for i = 1 : 3", "s = s + i"}, " Строка 0: Ошибка: цикл for без end |"},
      {"blocks left open, each at its line",
       {"if a", "for i = 1 : 3", "if b", "end"},
       " Строка 0: Ошибка: блок if без end | Строка 1: Ошибка: цикл for без end |"},
      {"an end without a block, also with letters after it",
       {"x = 1", "if x", "end", "endx=1"},
       " Строка 3: Ошибка: end без открытого блока |"},
      {"a step of 0",
       {"for i = 1 : 0 : 5", "end"},
       " Строка 0: Ошибка: шаг цикла for должен быть больше 0 |"},
      {"a negative step",
       {"for j = 5 : -1.5 : 0", "end"},
       " Строка 0: Ошибка: шаг цикла for должен быть больше 0 |"},
      {"an empty expression", {"y = 1", "x ="}, " Строка 1: Ошибка: пустое выражение |"},
      {"a condition of dropped characters only", {"if яя", "end"}, " Строка 0: Ошибка: пустое выражение |"},
      {"errors on several lines",
       {"x =", "if x", "end", "end"},
       " Строка 0: Ошибка: пустое выражение | Строка 3: Ошибка: end без открытого блока |"},
  };
  ExpectRefused(cases);
}

TEST_F(ScriptCompileTest, BlocksPastTheLimitOrWithoutTheBlockAreRefused) {
  Lines manyBlocks;
  for (int k = 0; k < 21; ++k)
    manyBlocks.insert(manyBlocks.end(), {"tf b" + std::to_string(k), "end"});
  if (ScriptBlocksAvailable()) {
    const Refusal cases[] = {{"a 21st block", manyBlocks, " Строка 40: Ошибка: больше 20 блоков tf |"}};
    ExpectRefused(cases);
  } else {
    const Refusal cases[] = {{"no block in this build",
                              {"tf f", "end"},
                              " Строка 0: Ошибка: блок tf не подготовлен (Ошибка: блоки передаточных функций "
                              "недоступны в этой сборке) |"}};
    ExpectRefused(cases);
  }
}

// Even the cases that overrun a limit must leave VarCount and LoopDepth within it. A refusal shows
// up only in Check's result, never in Log.
void ScriptCompileTest::ExpectRefused(std::span<const Refusal> cases) {
  for (const auto &c : cases) {
    TScript &s = AddScript(c.source);
    const ScriptCheckResult r = s.Check();
    EXPECT_EQ(r.Reports,
              Lines{c.entries + "Проверено " + std::to_string(c.source.size()) + " строк. Есть ошибки!"})
        << c.what;
    EXPECT_EQ(s.ExecutedLines(), 0) << c.what;
    EXPECT_TRUE(Log.empty()) << c.what << ": the check shows its report, the log stays quiet";
    EXPECT_FALSE(s.CheckOK) << c.what;
    EXPECT_FALSE(s.IsCompiled) << c.what;
    EXPECT_LE(s.VarCount, TScript::kMaxVars) << c.what;
    EXPECT_LE(s.LoopDepth, TScript::kMaxLoopDepth) << c.what;
  }
}

} // namespace
} // namespace zr::test
