// What a load says: a refused text is told in Russian at its byte in the file, a number out of
// range names its key and place, the lines of a load that lost something end as they should, and
// every model element a tune will not keep is told.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "AppFileFixture.h"
#include "model/znApp.h"
#include "model/znCreate.h"
#include "support/TempDir.h"

namespace zr {
namespace {

using test::AppFile;
using test::ExampleText;
using test::ReadBytes;

// The three UTF-8 byte order mark bytes. Rows put them before a text, so every expected byte
// position counts three more than the same text without them. The example's reading further down
// strips them before parsing.
const std::string Mark = "\xEF\xBB\xBF";

// The text as a file in UTF-16 (little-endian, with its mark): each ASCII byte one unit.
std::string Utf16(const std::string &ascii) {
  // The UTF-16 little-endian mark, then each input byte followed by a zero byte. For `{"Name":` (8
  // bytes) this gives 2 + 16 = 18 bytes, so the cut is told at byte 19, one past the end. Only
  // ASCII input maps to the right units.
  std::string out = "\xFF\xFE";
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

TEST_F(AppFile, ARefusedTextIsToldInRussianAtItsByteInTheFile) {
  // Every expected cause starts with this prefix. Syntax faults add the "неверный текст в позиции"
  // part, while repeated keys, NUL bytes, numbers out of range and nesting use their own wording
  // after the prefix.
  const std::string json = "Ошибка документа JSON: ";
  const std::string at = json + "неверный текст в позиции ";
  // Valid text holding a number no double holds: the number, where it starts and its key.
  const std::string bare = R"({"Procs":[{"PVs":[{"Name":"V","CorrValue":1e400}]}]})";
  const std::string listed = R"({"a":[1,-2E+999]})";
  // The 1-based position of the number's first byte in the marked text: 3 for the mark, plus the
  // 0-based offset from find, plus 1. In `{"a":[1,-2E+999]}` the minus sign is at offset 8, giving
  // "12".
  auto start = [](const std::string &text, const char *number) { return std::to_string(3 + text.find(number) + 1); };
  // Positions are 1-based and point at the byte where reading stopped, or one past the last byte
  // on a cut. For nesting, `{"a":` fills positions 4 to 8, so 3 + 6 + 255 = 264 is the 256th
  // bracket, one level past the limit counting the object.
  const struct {
    const char *what;
    std::string bytes;
    std::string cause;
  } rows[] = {
      // Positions count the mark: the same text without it stands 3 bytes earlier.
      {"cut inside a member", Mark + R"({"Name":)", at + "12 (текст обрывается; ожидалось значение)"},
      {"cut, no mark", R"({"Name":)", at + "9 (текст обрывается; ожидалось значение)"},
      {"cut, UTF-16", Utf16(R"({"Name":)"), at + "19 (текст обрывается; ожидалось значение)"},
      {"cut inside a key", Mark + R"({"Na)", at + "8 (строка не закрыта кавычкой; ожидался ключ в кавычках)"},
      {"cut inside the mark", "\xEF\xBB", at + "3 (неполная метка порядка байтов)"},
      {"no colon", Mark + R"({"Name" "x"})", at + "14 (не ожидалась строка; ожидался знак «:»)"},
      {"no comma in an array", Mark + R"({"a":["b" "c"]})",
       at + "16 (не ожидалась строка; ожидался знак «,» или «]»)"},
      {"no comma in an object", Mark + R"({"a":[{"b":"c" "d"}]})",
       at + "21 (не ожидалась строка; ожидался знак «,» или «}»)"},
      {"a comma before the brace", Mark + R"({"a":"b",})",
       at + "13 (не ожидался знак «}»; ожидался ключ в кавычках)"},
      {"a byte never in UTF-8", Mark + "{\"Name\":\"a\xFF\"}", at + "14 (байт, недопустимый в UTF-8)"},
      // The parser stops at the byte that breaks the letter off.
      {"a cut Cyrillic letter", Mark + "{\"Name\":\"\xD0\"}", at + "14 (байт, недопустимый в UTF-8)"},
      {"a raw control character", Mark + "{\"Name\":\"a\x01\"}", at + "14 (управляющий знак внутри строки)"},
      {"a bad escape", Mark + R"({"a":"\q"})", at + "11 (недопустимый знак после обратной косой черты)"},
      {"a short \\u escape", Mark + R"({"a":"\u12"})",
       at + "14 (за \\u должны следовать четыре шестнадцатеричные цифры)"},
      {"a bare minus", Mark + R"({"a":-})", at + "10 (неверная запись числа)"},
      {"a word after the document", Mark + R"({"a":"b"} x)",
       at + "14 (недопустимый знак; ожидался конец текста)"},
      {"multibyte letters before", "{\"Я\":\"Ж\" x}",
       at + "12 (недопустимый знак; ожидался знак «,» или «}»)"},
      {"a key repeated after case folding", Mark + R"({"Name":"a","NAME":"b"})",
       json + "ключ \"NAME\" повторяется в позиции 16"},
      {"a NUL byte", Mark + std::string("{\"Name\":\"a\"}\0", 13), json + "нулевой байт в позиции 16"},
      {"a bare number beyond the range of numbers", Mark + bare,
       json + "число 1e400 в позиции " + start(bare, "1e400") + " (ключ \"CorrValue\") вне диапазона чисел"},
      {"such a number in a list", Mark + listed,
       json + "число -2E+999 в позиции " + start(listed, "-2E+999") + " вне диапазона чисел"},
      {"nesting too deep", Mark + "{\"a\":" + std::string(300, '[') + std::string(300, ']') + "}",
       json + "вложенность глубже 256 уровней в позиции " + std::to_string(3 + 6 + 255)},
  };
  // Each row starts from Clear() and must be refused outright.
  for (const auto &row : rows) {
    Clear();
    // A refused load returns -1 and leaves the cause in LoadError, which must match the row
    // exactly.
    EXPECT_EQ(File().LoadAppFromText(row.bytes, "bad.json"), -1) << row.what;
    EXPECT_EQ(File().LoadError, row.cause) << row.what;
    ExpectFailedLoad(row.what);
    // A refused load must leave no application behind.
    EXPECT_EQ(AppCount(), 0) << row.what;
  }
}

TEST_F(AppFile, ANumberOutOfRangeNamesItsKeyAndPlace) {
  // An open processor object with a name and order. Each row closes it with the one member under
  // test.
  const std::string proc = R"({"Procs":[{"Name":"П","Order":"1",)";
  const struct {
    const char *what;
    std::string text;
    std::vector<std::string> log;
  } rows[] = {
      {"a header number: the load is refused",
       R"({"TimeStep":"1e400"})",
       {"Ошибка при загрузке приложения!", "Не удалось загрузить приложение!",
        "Ошибка чтения: значение \"1e400\" ключа \"TimeStep\" вне диапазона чисел (приложение)"}},
      {"a processor number",
       proc + R"("ProcPeriod":"-1e999"}]})",
       {"Ошибка чтения: процессор \"П\": значение \"-1e999\" ключа \"ProcPeriod\" вне диапазона чисел; "
        "остальные параметры процессора пропущены",
        "Приложение загружено с ошибками!"}},
      {"a variable attribute",
       proc + R"("PVs":[{"Name":"V","Order":"2","ValidHL":"1e400"}]}]})",
       {"Ошибка чтения: процессор \"П\", PVs[0] \"V\": значение \"1e400\" ключа \"ValidHL\" вне диапазона "
        "чисел; "
        "элемент пропущен",
        "Приложение загружено с ошибками!"}},
      {"an element of a list",
       proc + R"("EFs":[{"Name":"F","Order":"2","PVNum":"2","PVID":"0 1 ","K":"1 1E400 "}]}]})",
       {"Ошибка чтения: процессор \"П\", EFs[0] \"F\": значение \"1E400\" ключа \"K\" вне диапазона чисел; "
        "элемент прочитан частично",
        "Приложение загружено с ошибками!"}},
      {"a tolerant integer",
       proc + R"("WDServerID":"9e9999"}]})",
       {"Ошибка чтения: процессор \"П\": значение \"9e9999\" ключа \"WDServerID\" вне диапазона чисел; "
        "остальные параметры процессора пропущены",
        "Приложение загружено с ошибками!"}},
  };
  // The header row is refused while the others load with losses. The whole log is compared, order
  // included, so a missing, extra or reordered line fails the row.
  for (const auto &row : rows) {
    Clear();
    const std::int32_t index = File().LoadAppFromText(row.text, "range.json");
    EXPECT_EQ(log, row.log) << row.what;
    for (const auto &line : log)
      EXPECT_EQ(test::UnreadableText(line), "") << line;
    // Only a load that produced an index has an application to delete. The refused header row
    // returns a negative index and skips this.
    if (index >= 0) DeleteApp(index);
  }
}

TEST_F(AppFile, APreparationsLinesComeOnceEachBeforeTheLoadsLastLine) {
  // The line the load's preparation gives for a zero time step.
  const std::string step = "Ошибка: шаг времени 0 не положителен; период дискретизации остался 1";
  // The tune's input and output counts. Its only fault is the `1e400` in the TF item's denum,
  // which the load reads but its preparation cannot turn into a number.
  const std::string cut = "\"VVN\":\"1\",\"MVN\":\"1\",\"CVN\":\"1\",\"DVN\":\"0\"";
  // A tune whose one element cannot be prepared: its text is no number.
  const std::string tune =
      R"({"Procs":[{"Name":"П","Order":"1","VarSets":[{"Name":"S","Order":"2"}],)"
      R"("TUNs":[{"Name":"T","Order":"3","HVN":"1",)" +
      cut +
      R"(,"AssociatedVSOrder":"2","Ctrl":"1","Ctrl1":"1 ","Kmodel":"1","Kmodel1":"1 ","HVOrder":"4 ","VVOrder":"5 ",)"
      R"("MVTF":[{"ETFtyp":"2","num":"1","denum":"1"}],)"
      R"("TF":[{"i":"1","j":"1","ETFtyp":"2","num":"1","denum":"1 1e400","inputOrder":"4","OutputOrder":"5"}]}],)"
      R"("PVs":[{"Name":"MV","Order":"4","Role":"MV"},{"Name":"CV","Order":"5","Role":"CV"}]}]})";
  // Preparation lines alone do not end the log with the lossy-load line. The first and third rows
  // expect no closing line at all, while the lost Comment key in the second row brings "Приложение
  // загружено с ошибками!" after the step line.
  const struct {
    const char *what;
    std::string text;
    std::vector<std::string> log;
  } rows[] = {
      {"a preparation line", R"({"TimeStep":"0"})", {step}},
      {"a lost member, then a preparation line",
       R"({"TimeStep":"0","Comment":1})",
       {"Ошибка чтения: приложение: ключ \"Comment\" не прочитан: значение — число, а не строка", step,
        "Приложение загружено с ошибками!"}},
      {"a part's own error text", tune, {"Ошибка преобразования: '1E400' вне диапазона чисел"}},
  };
  for (const auto &row : rows) {
    Clear();
    const std::int32_t index = File().LoadAppFromText(row.text, "prepared.json");
    EXPECT_GE(index, 0) << row.what;
    EXPECT_EQ(log, row.log) << row.what;
    for (const auto &line : log)
      EXPECT_EQ(line.find("Ошибка: Ошибка"), std::string::npos) << line;
    if (index >= 0) DeleteApp(index);
  }
}

// The example's tune has 4 inputs and 3 outputs, flags in every place but (3,2), (4,2) and (4,3),
// and one "TF" item per flag: nine, the last (4,1).
TEST_F(AppFile, EveryModelElementATuneDoesNotKeepIsALoss) {
  using nlohmann::json;
  // Every loss line for the example's first tune starts with this place.
  const std::string place = "Ошибка чтения: процессор \"К-1\", TUNs[0] \"Модель колонны\"";
  const std::string tune = place + ": ";
  auto element = [&](const std::string &which, const std::string &why) {
    return tune + "элемент " + which + " не используется: " + why + "; элемент пропущен";
  };
  // Item (4,1), the ninth and last TF item at TF[8], whose flag lies in row Ctrl4.
  auto flag41 = [&](const std::string &why) { return element("(4,1) массива \"TF\"", why); };
  // Every item of the example, each lost for the same cause.
  auto everyItem = [&](const std::string &why) {
    std::vector<std::string> lines;
    for (const char *pair : {"(1,1)", "(1,2)", "(1,3)", "(2,1)", "(2,2)", "(2,3)", "(3,1)", "(3,3)", "(4,1)"})
      lines.push_back(element(std::string(pair) + " массива \"TF\"", why));
    return lines;
  };
  const std::string noCount = "нет ключа \"Ctrl\" (число строк флагов), строки флагов не прочитаны";
  const std::string countNoText =
      "ключ \"Ctrl\" (число строк флагов) не прочитан, строки флагов не прочитаны";
  // A minimal TF item holding only its place and type, enough to be checked against HVN and VVN.
  auto item = [](const char *i, const char *j) { return json{{"i", i}, {"j", j}, {"ETFtyp", "2"}}; };
  const struct {
    const char *what;
    std::function<void(json &)> edit;
    std::vector<std::string> losses;
  } rows[] = {
      {"as shipped", [](json &) {}, {}},
      {"a flag without its item gets an empty element", [](json &t) { t["TF"].erase(8); }, {}},
      // Each line says what the file has where the flag was looked for.
      {"the flag row empty", [](json &t) { t["Ctrl4"] = ""; }, {flag41("строка флагов \"Ctrl4\" пуста")}},
      {"the flag row blanks only",
       [](json &t) { t["Ctrl4"] = "   "; },
       {flag41("строка флагов \"Ctrl4\" пуста")}},
      {"the flag row unreadable",
       [](json &t) { t["Ctrl4"] = "NaN"; },
       {flag41("в строке флагов \"Ctrl4\" нет ни одного числа")}},
      {"the flag 0", [](json &t) { t["Ctrl4"] = "0 0 0 "; }, {flag41("его флаг в строке \"Ctrl4\" равен 0")}},
      {"the flag row missing", [](json &t) { t.erase("Ctrl4"); }, {flag41("нет строки флагов \"Ctrl4\"")}},
      {"the flag row beyond the rows read",
       [](json &t) { t["Ctrl"] = "3"; },
       {flag41("строка флагов \"Ctrl4\" не прочитана: число строк \"Ctrl\" равно 3")}},
      {"the flag row no text: its key is told first",
       [](json &t) { t["Ctrl4"] = 2; },
       {tune + "ключ \"Ctrl4\" не прочитан: значение — число, а не строка",
        flag41("строка флагов \"Ctrl4\" не прочитана")}},
      {"a flag row shorter than the outputs",
       [](json &t) { t["Ctrl1"] = "1 1 "; },
       {element("(1,3) массива \"TF\"", "в строке флагов \"Ctrl1\" нет флага выхода 3")}},
      {"the number of flag rows missing, the rows as shipped", [](json &t) { t.erase("Ctrl"); },
       everyItem(noCount)},
      {"the number of flag rows no text: its key is told first", [](json &t) { t["Ctrl"] = 4; },
       [&] {
         // Ctrl given as a number loses its own key first, then every item for the same cause.
         std::vector<std::string> lines = everyItem(countNoText);
         lines.insert(lines.begin(), tune + "ключ \"Ctrl\" не прочитан: значение — число, а не строка");
         return lines;
       }()},
      {"an item beyond the inputs, then beyond both",
       [&](json &t) {
         // Ctrl is raised to 5 and a Ctrl5 row is added, so (5,1) has a flag and is lost only
         // because input 5 exceeds HVN = 4. Item (7,9) exceeds both counts, and its line names
         // both.
         t["TF"].push_back(item("5", "1"));
         t["TF"].push_back(item("7", "9"));
         t["Ctrl"] = "5";
         t["Ctrl5"] = "1 1 1 ";
       },
       {element("(5,1) массива \"TF\"", "номер входа 5 больше HVN = 4"),
        element("(7,9) массива \"TF\"", "номер входа 7 больше HVN = 4, номер выхода 9 больше VVN = 3")}},
      {"fewer outputs: the third column's items",
       [](json &t) {
         // Both counts drop to 2, so the items of column 3 are lost. (4,3) has no item, so only
         // three lines appear.
         t["VVN"] = "2";
         t["CVN"] = "2";
       },
       {element("(1,3) массива \"TF\"", "номер выхода 3 больше VVN = 2"),
        element("(2,3) массива \"TF\"", "номер выхода 3 больше VVN = 2"),
        element("(3,3) массива \"TF\"", "номер выхода 3 больше VVN = 2")}},
      {"an item repeated twice: the last one stays",
       [](json &t) {
         // TF[4] is (2,2). The two copies land at TF[9] and TF[10]; the original and the first
         // copy are each replaced by the next, and only the last stays.
         t["TF"].push_back(t["TF"][4]);
         t["TF"].push_back(t["TF"][4]);
       },
       {element("(2,2) массива \"TF\"", "его заменяет следующий элемент (2,2) этого массива, TF[9]"),
        element("(2,2) массива \"TF\"", "его заменяет следующий элемент (2,2) этого массива, TF[10]")}},
      {"more \"MVTF\" items than inputs",
       [](json &t) {
         t["MVTF"].push_back(t["MVTF"][0]);
         t["MVTF"].push_back(t["MVTF"][0]);
       },
       {element("5 массива \"MVTF\"", "номер входа 5 больше HVN = 4"),
        element("6 массива \"MVTF\"", "номер входа 6 больше HVN = 4")}},
      {"the number of inputs left out: read in part, saved as a file that reads whole",
       [](json &t) { t.erase("HVN"); },
       {place + ": MVI[1] = 1 вне 1..0; элемент прочитан частично"}},
      {"a tune that fails at the item it will lose",
       [](json &t) {
         // TF[8] is already lost for the empty Ctrl4 row, yet its bad inputID is still read and
         // told as a second line after the flag line.
         t["Ctrl4"] = "";
         t["TF"][8]["inputID"] = "x";
       },
       {flag41("строка флагов \"Ctrl4\" пуста"),
        place + ", TF[8]: значение \"x\" ключа \"inputID\" не целое число; элемент прочитан частично"}},
  };
  // One directory serves all rows, and each row writes over the same plant.json.
  test::TempDir dir;
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    const std::string example = ExampleText();
    // Strips the mark only when the text starts with it. The edited text is then dumped without a
    // mark, and those bytes are what a kept copy must hold.
    json doc = json::parse(example.substr(example.rfind(Mark, 0) == 0 ? Mark.size() : 0));
    row.edit(doc["Procs"][0]["TUNs"][0]);
    const std::string original = doc.dump();
    const std::string file = dir.Write("plant.json", original);
    // Removes the previous row's kept copy, so the check after saving sees only what this row's
    // save made.
    std::filesystem::remove(file + ".bak");
    Clear();
    const std::int32_t index = File().LoadApp(file);
    ASSERT_GE(index, 0);
    // The losses must match exactly and in order, so a row with none also proves a clean load.
    EXPECT_EQ(File().LoadLosses, row.losses);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), row.losses.empty() ? "Приложение загружено!" : "Приложение загружено с ошибками!");
    for (const std::string &line : row.losses)
      EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << "on the log: " << line;

    // Saving over the loaded file makes a .bak copy beside it exactly when the load lost
    // something.
    ASSERT_TRUE(File().SaveApp(index, file));
    DeleteApp(index);
    EXPECT_EQ(std::filesystem::exists(file + ".bak"), !row.losses.empty());
    if (!row.losses.empty()) {
      EXPECT_EQ(ReadBytes(file + ".bak"), original) << "what was lost is kept";
    }
    Clear();
    // Loading the saved file again must lose nothing, even for rows read only in part, such as the
    // one without HVN.
    const std::int32_t again = File().LoadApp(file);
    ASSERT_GE(again, 0);
    EXPECT_EQ(File().LoadLosses, std::vector<std::string>{}) << "what was saved loses nothing";
    EXPECT_EQ(log.back(), "Приложение загружено!");
    DeleteApp(again);
  }
}

} // namespace
} // namespace zr
