/*
 * Checks the vocabulary helpers. Printers turn byte codes into display texts and parsers turn
 * texts back into codes, each with its own letter-case rules and fallback values. It also checks
 * the lower-casing helpers, the constant format and event tables, the identifier-start and
 * near-zero predicates, and the date stamp built from the context's clock and short date format.
 * Printers and parsers are tested through tables: each table holds a name, a callable and its
 * cases, and one loop runs them all, naming the table and the input on failure. The round-trip
 * test joins both sides for the enumerations whose printed texts parse back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "model/znContext.h"
#include "model/znVocabulary.h"
#include "support/ContextFixture.h"

namespace zr {
namespace {

struct PrintCase {
  int code;
  std::string text;
};

struct PrinterTable {
  const char *name;
  std::function<std::string(int)> print;
  std::vector<PrintCase> cases;
};

// Each printer takes its code as a byte. The int is cast to std::uint8_t so that printers with
// different enumeration parameters fit one std::function type, and codes such as 255 arrive as
// bytes.
template <class F> std::function<std::string(int)> ByCode(F f) {
  return [f](int code) { return f(static_cast<std::uint8_t>(code)); };
}

TEST(Vocabulary, Printers) {
  // The last case of most tables is a code outside the table, showing each printer's own fallback:
  // "-", "Undefined", "None", an empty string or another text. The bool printers are wrapped so
  // that any nonzero code counts as true.
  const PrinterTable tables[] = {
      {"IoText",
       ByCode(IoText),
       {{0, "B"}, {1, "Calc"}, {2, "Lab"}, {3, "EF"}, {4, "I"}, {5, "O"}, {6, "None"}}},
      {"RoleText", ByCode(RoleText), {{0, "POV"}, {1, "CV"}, {2, "MV"}, {3, "DV"}, {4, "UV"}, {5, "-"}}},
      {"ModeText",
       ByCode(ModeText),
       {{0, "Активно"}, {1, "Неактивно"}, {2, "Наблюдение"}, {3, "Undefined"}, {255, "Undefined"}}},
      {"ControlModeText", ByCode(ControlModeText), {{0, "MAN"}, {1, "AUT"}, {4, "None"}}},
      {"ValueStatusText",
       ByCode(ValueStatusText),
       {{0, "Zero"}, {1, "Norm"}, {2, "Inf"}, {3, "NaN"}, {9, "Norm"}}},
      {"LimitStatusText",
       ByCode(LimitStatusText),
       {{0, "normal"}, {1, "hlexc"}, {2, "llexc"}, {3, "hhexc"}, {4, "lowexc"}, {5, "-"}}},
      {"WDStatusText", ByCode(WDStatusText), {{0, "Ok"}, {1, "Fail"}, {2, "-"}}},
      {"OutputErrorActionText",
       ByCode(OutputErrorActionText),
       {{0, "Игнорировать"},
        {1, "Отключить MV"},
        {2, "Отключить набор переменных"},
        {3, "Отключить контроллер"},
        {4, "-"}}},
      {"WDActionText",
       ByCode(WDActionText),
       {{0, "Игнорировать"},
        {1, "Отлючить MV"},
        {2, "Отключить контроллер"},
        {3, "Отключить набор переменных"},
        {4, "-"}}},
      {"LabUpdateStatusText",
       ByCode(LabUpdateStatusText),
       {{0, ""},
        {10, "Пройдена верифиция"},
        {20, "Принято"},
        {30, "Отклонено"},
        {40, "Ошибка валидации"},
        {1, "-"}}},
      {"LabValidationStatusText",
       ByCode(LabValidationStatusText),
       {{0, "Проверка пройдена"},
        {1, "Некорректное время анализа"},
        {2, "Значение вне допустимых пределов"},
        {3, "Повторный ввод анализа"},
        {4, "Неопределено"},
        {5, "Нет данных в базе за время наблюдения"},
        {6, "Нет данных в базе на дату анализа"},
        {7, "Нет данных в базе на дату анализа"},
        {8, "Ошибка при работе с базой данных"},
        {9, "Значение анализа в базе не является числом"},
        {10, "Неопределено"}}},
      {"LabUpdateRequestText",
       ByCode(LabUpdateRequestText),
       {{0, "None"}, {1, "Verify"}, {2, "Accept"}, {3, "Reject"}, {4, "-"}}},
      {"CalibrationText",
       ByCode(CalibrationText),
       {{0, "Без калибровки"},
        {1, "По MinMax"},
        {2, "По среднему"},
        {3, "Для поточного изм."},
        {4, "Без калибровки"}}},
      {"OptDirectionText",
       ByCode(OptDirectionText),
       {{0, "без условий"},
        {1, "по минимуму"},
        {2, "по максимуму"},
        {3, "в пределах"},
        {4, "по уставке"},
        {5, " "}}},
      {"ProtocolText",
       ByCode(ProtocolText),
       {{0, "-"}, {1, "DA"}, {2, "UA"}, {3, "MQTT"}, {4, "Internal"}, {5, "PI"}, {6, "-"}}},
      {"ComponentTypeName",
       ByCode(ComponentTypeName),
       {{0, "Процессор"},
        {1, "Набор переменных"},
        {2, "Формула"},
        {3, "Набор правил"},
        {4, "Переменная"},
        {5, "Приложение"},
        {6, "Скрипт"},
        {7, "Мнемосхема"},
        {8, "Конфигурация"},
        {9, ""},
        {255, "Неопределено"}}},
      {"OptDirectionCode",
       ByCode(OptDirectionCode),
       {{0, "None"}, {1, "MIN"}, {2, "MAX"}, {3, "LIM"}, {4, "SV"}, {5, " "}}},
      {"OptimizationText",
       ByCode(OptimizationText),
       {{0, "не оптимизировать"}, {1, "минимум"}, {2, "максимум"}, {3, "Lim"}, {4, "не оптимизировать"}}},
      {"YesNoText", ByCode(YesNoText), {{0, "Нет"}, {1, "Да"}, {200, "-"}, {2, ""}}},
      {"LinkDirectionText",
       ByCode(LinkDirectionText),
       {{0, ">>> запись в OPC"},
        {1, "<<< чтение из OPC"},
        {2, "<<< чтение из аттрибута"},
        {3, "Неизвестное направление!"}}},
      {"ModeTextEn", ByCode(ModeTextEn), {{0, "Active"}, {1, "Inactive"}, {2, "Standby"}, {3, "Undefined"}}},
      {"ActiveText", ByCode(ActiveText), {{0, "Active"}, {1, "Inactive"}, {2, ""}}},
      {"RoleCaption",
       ByCode(RoleCaption),
       {{0, "POV"}, {1, "CV"}, {2, "MV"}, {3, "DV"}, {4, "Пользовательский"}, {5, "None"}}},
      {"ObjectKindTextEn",
       ByCode(ObjectKindTextEn),
       {{2, "Processor"}, {3, "VariableSet (VS)"}, {13, "Vars&Links"}, {21, "Estimator (EST)"}, {0, ""}}},
      {"YesNoTextEn", ByCode(YesNoTextEn), {{0, "No"}, {1, "Yes"}, {200, "-"}, {3, ""}}},
      {"ManAutText", ByCode(ManAutText), {{0, "MAN"}, {1, "AUT"}, {200, "Error"}, {2, ""}}},
      {"LinkHealthText",
       ByCode(LinkHealthText),
       {{0, "В порядке"},
        {1, "Плохое качество"},
        {2, "Не работает"},
        {3, "Запись запрещена"},
        {4, "Чтение запрещено"},
        {255, "Неопределено"}}},
      {"LabModeText", [](int c) { return LabModeText(c != 0); }, {{1, "Автоматический"}, {0, "Ручной"}}},
      {"AutoText", [](int c) { return AutoText(c != 0); }, {{1, "Автоматический"}, {0, "Ручной"}}},
      {"ServiceModeText",
       [](int c) { return ServiceModeText(c != 0); },
       {{1, "Локальная"}, {0, "Удаленная"}}},
      {"BoolText", [](int c) { return BoolText(c != 0); }, {{1, "Да"}, {0, "Нет"}}},
      {"BoolDigit", [](int c) { return BoolDigit(c != 0); }, {{1, "1"}, {0, "0"}}},
  };
  // Each failure names the table and the code that failed.
  for (const auto &t : tables)
    for (const auto &c : t.cases)
      EXPECT_EQ(t.print(c.code), c.text) << t.name << "(" << c.code << ")";
}

struct ParseCase {
  std::string text;
  int code;
};

struct ParserTable {
  const char *name;
  std::function<int(std::string_view)> parse;
  std::vector<ParseCase> cases;
};

TEST(Vocabulary, Parsers) {
  // Parsers do not trim spaces (" ef" and "MV " miss). Some fold case fully, some fold only Latin
  // letters, and some need exact text. Misses fall back per table: 0, 1, 4, 200 or 255. ParseMode
  // maps "1" to 1 but "0" to 255. ParseLabMode gives 0 for "1" and for lower-case Cyrillic.
  // IsDaText matches only the exact "Да".
  const ParserTable tables[] = {
      {"ParseIo",
       ParseIo,
       {{"basic", 0},
        {"B", 0},
        {"Calc", 1},
        {"c", 1},
        {"LAB", 2},
        {"l", 2},
        {"EF", 3},
        {"ef", 3},
        {"e", 3},
        {"Input", 4},
        {"I", 4},
        {"output", 5},
        {"O", 5},
        {"None", 0},
        {"", 0},
        {"xyz", 0},
        {" ef", 0}}},
      {"ParseRole",
       ParseRole,
       {{"POV", 0}, {"cv", 1}, {"Mv", 2}, {"DV", 3}, {"uv", 4}, {"zz", 0}, {"MV ", 0}}},
      {"ParseMode",
       ParseMode,
       {{"Активно", 0},
        {"active", 0},
        {"Неактивно", 1},
        {"НЕАКТИВНО", 1}, // folded with the full lower-casing
        {"INACTIVE", 1},
        {"1", 1},
        {"0", 255},
        {"2", 255},
        {"Наблюдение", 2},
        {"standby", 2},
        {"", 255}}},
      {"ParseControlMode", ParseControlMode, {{"MAN", 0}, {"aut", 1}, {"auto", 4}, {"", 4}}},
      {"ParseValueStatus", ParseValueStatus, {{"Zero", 0}, {"INF", 2}, {"nan", 3}, {"Norm", 1}, {"x", 1}}},
      {"ParseLimitStatus",
       ParseLimitStatus,
       {{"normal", 0}, {"HLEXC", 1}, {"llexc", 2}, {"hhexc", 3}, {"LowExc", 4}, {"x", 0}}},
      {"ParseWDStatus", ParseWDStatus, {{"OK", 0}, {"fail", 1}, {"x", 1}, {"", 1}}},
      {"ParseOutputErrorAction",
       ParseOutputErrorAction,
       {{"Игнорировать", 0},
        {"Отключить mv", 1},
        {"Отключить набор переменных", 2},
        {"Отключить контроллер", 3},
        {"отключить контроллер", 0},
        {"ignore", 0}}},
      {"ParseWDAction",
       ParseWDAction,
       {{"Ignore", 0}, {"SHEDMV", 1}, {"shedcontroller", 2}, {"shedos", 3}, {"x", 1}, {"", 1}}},
      {"ParseLabUpdateStatus",
       ParseLabUpdateStatus,
       {{"none", 0}, {"Verified", 10}, {"accepted", 20}, {"REJECTED", 30}, {"validationfail", 40}, {"x", 0}}},
      {"ParseLabValidationStatus",
       ParseLabValidationStatus,
       {{"ok", 0}, {"SampleTime", 1}, {"labvalue", 2}, {"sampletimeandlabvalue", 3}, {"x", 255}}},
      {"ParseLabUpdateRequest",
       ParseLabUpdateRequest,
       {{"None", 0}, {"verify", 1}, {"ACCEPT", 2}, {"reject", 3}, {"x", 0}}},
      {"ParseCalibration",
       ParseCalibration,
       {{"по minmax", 0}, // Cyrillic letters must match in their case
        {"По MINMAX", 1},
        {"По среднему", 2},
        {"Для поточного изм.", 3},
        {"Без калибровки", 0}}},
      {"ParseOptDirection",
       ParseOptDirection,
       {{"по минимуму", 1},
        {"min", 1},
        {"1", 1},
        {"по максимуму", 2},
        {"Max", 2},
        {"2", 2},
        {"в пределах", 3},
        {"lim", 3},
        {"3", 3},
        {"по уставке", 4},
        {"sv", 4},
        {"4", 4},
        {"без условий", 0},
        {"NONE", 0},
        {"0", 0},
        {"5", 0},
        {"По минимуму", 0}}},
      {"ParseProtocol",
       ParseProtocol,
       {{"DA", 1}, {"ua", 2}, {"Mqtt", 3}, {"PI", 5}, {"Internal", 255}, {"", 255}}},
      {"ParseOptimization",
       ParseOptimization,
       {{"МИНИМУМ", 1}, {"I", 1}, {"максимум", 2}, {"O", 2}, {"LIM", 3}, {"", 3}, {"x", 0}}},
      {"ParseYesNo", ParseYesNo, {{"да", 1}, {"YES", 1}, {"НЕТ", 0}, {"no", 0}, {"", 200}}},
      {"ParseManAut", ParseManAut, {{"MAN", 0}, {"Aut", 1}, {"x", 200}}},
      {"ParseValueKind",
       ParseValueKind,
       {{"s", 0}, {"I", 1}, {"r", 2}, {"B", 3}, {"c", 4}, {"AR", 5}, {"x", 0}}},
      {"ParseLabMode",
       ParseLabMode,
       {{"auto", 1}, {"TRUE", 1}, {"True", 1}, {"Автоматический", 1}, {"автоматический", 0}, {"1", 0}}},
      {"ParseServiceMode",
       ParseServiceMode,
       {{"Удаленная", 0}, {"REMOTE", 0}, {"удаленная", 1}, {"", 1}, {"local", 1}}},
      {"ParseManualAuto",
       ParseManualAuto,
       {{"manual", 0}, {"РУЧНОЙ", 0}, {"AUTO", 1}, {"автоматический", 1}, {"x", 0}}},
      {"IsDaText", IsDaText, {{"Да", 1}, {"да", 0}, {"Yes", 0}}},
  };
  // Each failure names the parser and the quoted input.
  for (const auto &t : tables)
    for (const auto &c : t.cases)
      EXPECT_EQ(t.parse(c.text), c.code) << t.name << "(\"" << c.text << "\")";
}

TEST(Vocabulary, EveryPrintedTextOfAParsedTableParsesBack) {
  // Every io code from 0 to 5 prints a text that parses back to the same code.
  for (int code = 0; code <= 5; ++code)
    EXPECT_EQ(ParseIo(IoText(static_cast<TVarIo>(code))), code);
  for (int code = 0; code <= 4; ++code) {
    EXPECT_EQ(ParseRole(RoleText(static_cast<TVarRole>(code))), code);
    EXPECT_EQ(ParseLimitStatus(LimitStatusText(static_cast<TLimitStatus>(code))), code);
    EXPECT_EQ(ParseOptDirection(OptDirectionText(static_cast<TOptDirection>(code))), code);
    // Both the long Russian direction texts and the short codes parse back.
    EXPECT_EQ(ParseOptDirection(OptDirectionCode(static_cast<TOptDirection>(code))), code);
  }
  // Only codes 0 to 2 are checked, because code 3 prints "Undefined", which ParseMode does not map
  // back.
  for (int code = 0; code <= 2; ++code)
    EXPECT_EQ(ParseMode(ModeText(static_cast<TComponentMode>(code))), code);
  for (int code = 0; code <= 3; ++code)
    EXPECT_EQ(ParseOutputErrorAction(OutputErrorActionText(static_cast<TOutputErrorAction>(code))), code);
}

TEST(Vocabulary, LowerCasing) {
  // LowerLatin folds only ASCII letters, so the Cyrillic letter keeps its case.
  EXPECT_EQ(LowerLatin("AbC Ж"), "abc Ж");
  // LowerFull also folds Cyrillic and accented Latin letters but leaves non-letters such as the
  // multiplication sign as they are.
  EXPECT_EQ(LowerFull("AbC ЖЁЯ ÀÉ×"), "abc жёя àé×");
  EXPECT_EQ(LowerFull("\xD0"), "\xD0"); // a cut character passes unchanged
}

TEST(Vocabulary, ConstantTables) {
  EXPECT_EQ(LocalFormatSettings.DecimalSeparator, ',');
  EXPECT_EQ(LocalFormatSettings.ThousandSeparator, ' ');
  EXPECT_EQ(StandardFormat.ShortDateFormat, "dd.MM.yyyy");
  EXPECT_EQ(StandardFormat.LongTimeFormat, "HH:mm:ss");
  EXPECT_EQ(DateTimeAttrs[0], "labtime");
  EXPECT_EQ(DateTimeAttrs[1], "labupdatetime");
  EXPECT_EQ(VarEventTexts[0], "Normal");
  EXPECT_EQ(VarEventTexts[7], "Calibration Low Limit");
  EXPECT_EQ(VarEventTexts[10], "At Max Limit");
  // size() counts bytes, so each event text must fit in 30 bytes.
  for (auto t : VarEventTexts)
    EXPECT_LE(t.size(), 30u);
}

TEST(Vocabulary, IdentStartAndNearZero) {
  // An identifier may start with an underscore, a dollar sign or an ASCII letter. A digit, a
  // Cyrillic letter, a leading space, a dash or an empty string do not count.
  for (const char *t : {"_x", "$x", "Abc", "z"})
    EXPECT_TRUE(IsIdentStart(t)) << t;
  for (const char *t : {"", "1abc", "Жук", " a", "-"})
    EXPECT_FALSE(IsIdentStart(t)) << t;
  // The bound is a magnitude strictly below 1e-6: 1e-6 itself is not near zero, while -9.9e-7 is.
  EXPECT_FALSE(IsNearZero(1e-6));
  EXPECT_TRUE(IsNearZero(-9.9e-7));
  EXPECT_TRUE(IsNearZero(0));
}

// The fixture gives each test a context whose clock and date format can be replaced.
class DateStampTest : public test::ContextTest {};

// DateStamp formats the clock's date with the context's short date format, splits it at the
// separators and writes the digit groups from last to first.
TEST_F(DateStampTest, DigitGroupsLastToFirst) {
  // 45296 is 05.01.2024; 45303.9 is 12.01.2024 late in the day.
  const struct {
    double now;
    const char *format;
    const char *stamp;
  } cases[] = {
      {45296.0, "dd.MM.yyyy", "20240105"},
      {45303.9, "dd.MM.yyyy", "20240112"},
      {45296.0, "d.M.yy", "240105"},     // one-digit day and month padded, year keeps two digits
      {45296.0, "M/d/yyyy", "20240501"}, // groups reversed whatever their meaning
      {45296.0, "yyyy-MM-dd", "05012024"},
      {45296.0, "dd..MM.yyyy", "202401005"}, // two separators leave an empty group
      {45296.0, "d MMM yyyy", "20240105"},   // a month name is written as its number
      {45296.0, "'д.' d.MM.yyyy", "20240105000"},
      {2.0, "dd.MM.yyyy", "19000101"},
  };
  for (const auto &c : cases) {
    // The clock is replaced by a lambda returning the case's fixed serial date, so the stamp is
    // repeatable.
    ctx().Now = [n = c.now] { return n; };
    // The format is set per case, and DateStamp reads it from the context.
    ctx().ShortDateFormat = c.format;
    EXPECT_EQ(DateStamp(), c.stamp) << c.format << " " << c.now;
  }
}

} // namespace
} // namespace zr
