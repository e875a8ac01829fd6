/*
 * Checks the status vocabulary: per-kind tables that turn a numeric status into display text, the
 * choice of table by component type, parsing a variable status name back to its code, and the
 * normal, hold, fault, shed and off-reason predicates of each kind. All tests are table-driven.
 * VarStatusText and the predicates are swept over every byte value, so unlisted codes are checked
 * too.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

#include "model/znStatus.h"
#include "model/znVocabulary.h"

namespace zr {
namespace {

// The code is an int so failure messages print it as a number, where a uint8_t would print as a
// character.
struct TextCase {
  int status;
  std::string text;
};

// Each table also feeds codes past its defined ones to check the fallback text, such as EF codes 2
// and 13 around the 10..12 run. EF codes 1 and 11 share one text.
TEST(Status, TextsPerKind) {
  const struct {
    const char *name;
    std::string (*print)(std::uint8_t);
    std::vector<TextCase> cases;
  } tables[] = {
      {"AppStatusText",
       AppStatusText,
       {{0, "Выключено"}, {1, "Включено"}, {2, "Наблюдение"}, {3, "Неопределено"}, {255, "Неопределено"}}},
      {"ProcStatusText",
       ProcStatusText,
       {{0, "Выключен"},
        {1, "Включен"},
        {2, "Нет активных наборов!"},
        {3, "Ожидание сторожа процессора"},
        {4, "Ошибка сторожа процессора!"},
        {5, "Отключен по значимости набора"},
        {6, "Отключен по сторожевому таймеру MV"},
        {7, "Неопределено"}}},
      {"VarSetStatusText",
       VarSetStatusText,
       {{0, "Выключен"},
        {1, "Включен"},
        {2, "Нет активных MV!"},
        {3, "Отключен по значимости перменной!"},
        {4, "Неопределено"}}},
      {"EFStatusText",
       EFStatusText,
       {{0, "Выключено"},
        {1, "Включены не все переменные"},
        {10, "Нормальная работа"},
        {11, "Включены не все переменные"},
        {12, "Выключен по пределу ожидания лабораторного анализа"},
        {2, "Неопределено"},
        {13, "Неопределено"}}},
      {"OtherStatusText", OtherStatusText, {{0, "Выключено"}, {1, "Включено"}, {2, "Неопределено"}}},
      {"VarStatusText",
       VarStatusText,
       {{0, "(0) Выключена"},
        {1, "(1) Включена"},
        {2, "(2) Включение"},
        {3, "(3) Ok"},
        {21, "(21) Нет связи со сторожем"},
        {22, "(22) Инициализация"},
        {23, "(23) Контур не готов к управлению"},
        {24, "(24) Контур выключен оператором"},
        {25, "(25) Ошибка сторожа: ошибка значения"},
        {26, "(26) Контур готов к управлению"},
        {27, "(27) Удаленное управление"},
        {28, "(28) Ожидание управления"},
        {30, "(30) Нет CV"},
        {31, "(31) Низкая скорость"},
        {32, "(32) Высокая скорость"},
        {33, "(33) Нет MV"},
        {34, "(34) Ошибка разницы значений"},
        {35, "(35) Нет активных MV"},
        {37, "(37) Отключена"},
        {38, "(38) Выход за пределы(ожидание)"},
        {39, "(39) Выход за пределы"},
        {40, "(40) Запуск MV"},
        {41, "(41) Ожидание CV"},
        {42, "(42) Ошибка CV"},
        {43, "(43) Плохое соединение"}}},
  };
  // Each printer takes a uint8_t, so the int code is narrowed before the call.
  for (const auto &t : tables)
    for (const auto &c : t.cases)
      EXPECT_EQ(t.print(static_cast<std::uint8_t>(c.status)), c.text) << t.name << "(" << c.status << ")";

  // These are the codes listed for VarStatusText above. Every other byte, such as 29 or 36, must
  // print the generic text, which differs from the fallback of the other tables.
  const std::set<int> defined = {0,  1,  2,  3,  21, 22, 23, 24, 25, 26, 27, 28, 30,
                                 31, 32, 33, 34, 35, 37, 38, 39, 40, 41, 42, 43};
  for (int s = 0; s <= 255; ++s) {
    if (!defined.count(s)) {
      EXPECT_EQ(VarStatusText(static_cast<std::uint8_t>(s)), "Состояние не определено") << s;
    }
  }
}

// ComponentStatusText picks the table by type: processor, set, formula, variable and application
// use their own. The remaining kinds, including ctRuleSet, ctUndefined and the unknown 9, give
// texts that match OtherStatusText.
TEST(Status, ComponentStatusTextFollowsTheKind) {
  const struct {
    std::uint8_t type, status;
    const char *text;
  } cases[] = {
      {ctProc, 2, "Нет активных наборов!"},
      {ctVarSet, 2, "Нет активных MV!"},
      {ctEF, 11, "Включены не все переменные"},
      {ctVar, 3, "(3) Ok"},
      {ctApp, 2, "Наблюдение"},
      {ctRuleSet, 2, "Неопределено"},
      {ctScript, 1, "Включено"},
      {ctMnemo, 0, "Выключено"},
      {ctTune, 1, "Включено"},
      {ctUndefined, 1, "Включено"},
      {9, 2, "Неопределено"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ComponentStatusText(c.type, c.status), c.text) << int(c.type) << " " << int(c.status);
}

// Names are matched whole and without the "(n) " prefix, and only Latin letters ignore case ("OK",
// "Нет cv", "Запуск mv"). Any text not matched, including empty text or a trailing space, yields
// 0, the same code as "Выключена".
TEST(Status, ParseVarStatus) {
  const struct {
    const char *text;
    int status;
  } cases[] = {
      {"Ok", 3},
      {"OK", 3},
      {"ok", 3},
      {"(3) Ok", 0}, // the display form is not accepted
      {"Выключена", 0},
      {"Включена", 1},
      {"Включение", 2},
      {"Отключена", 37},
      {"Выход за пределы", 39},
      {"Выход за пределы(ожидание)", 38},
      {"Нет CV", 30},
      {"Нет cv", 30},
      {"нет CV", 0}, // Cyrillic letters must match in their case
      {"Нет связи со сторожем", 21},
      {"Инициализация", 22},
      {"Контур не готов к управлению", 23},
      {"Контур выключен оператором", 24},
      {"Контур готов к управлению", 26},
      {"Удаленное управление", 27},
      {"Ошибка сторожа: ошибка значения", 25},
      {"Запуск mv", 40},
      {"Ожидание CV", 41},
      {"Ожидание управления", 28},
      {"Низкая скорость", 31},
      {"Высокая скорость", 32},
      {"Ошибка CV", 42},
      {"Нет MV", 33},
      {"Плохое соединение", 43},
      {"Нет активных MV", 35},
      {"Ошибка разницы значений", 34},
      {"", 0},
      {"Ok ", 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ParseVarStatus(c.text), c.status) << c.text;
}

// Each group is checked over all 256 codes: exactly the listed codes are members.
TEST(Status, GroupsHoldExactlyTheirCodes) {
  using Test = bool (*)(std::uint8_t);
  // Off-reason groups are unions of other groups. For variables it is shed {23, 24, 25, 30, 33,
  // 39} plus hold {22, 26} plus 21; for processors it is shed {2, 4} plus hold {5, 6}. Groups
  // holding only 255 match no other code.
  const struct {
    const char *name;
    Test test;
    std::set<int> codes;
  } groups[] = {
      {"IsVarStatusNormal", IsVarStatusNormal, {0, 1, 2, 3, 27}},
      {"IsVarStatusHold", IsVarStatusHold, {22, 26}},
      {"IsVarStatusFault", IsVarStatusFault, {21, 38, 31, 32, 34, 42, 43}},
      {"IsVarStatusShed", IsVarStatusShed, {30, 23, 24, 25, 33, 39}},
      {"IsVarStatusOffReason", IsVarStatusOffReason, {21, 26, 30, 22, 23, 24, 25, 33, 39}},
      {"IsVarSetStatusNormal", IsVarSetStatusNormal, {0, 1}},
      {"IsVarSetStatusHold", IsVarSetStatusHold, {3}},
      {"IsVarSetStatusFault", IsVarSetStatusFault, {255}},
      {"IsVarSetStatusShed", IsVarSetStatusShed, {2}},
      {"IsVarSetStatusOffReason", IsVarSetStatusOffReason, {2, 3}},
      {"IsEFStatusNormal", IsEFStatusNormal, {0, 10}},
      {"IsEFStatusHold", IsEFStatusHold, {255}},
      {"IsEFStatusFault", IsEFStatusFault, {11}},
      {"IsEFStatusShed", IsEFStatusShed, {1}},
      {"IsEFStatusOffReason", IsEFStatusOffReason, {1, 12}},
      {"IsProcStatusNormal", IsProcStatusNormal, {0, 1}},
      {"IsProcStatusHold", IsProcStatusHold, {6, 5}},
      {"IsProcStatusFault", IsProcStatusFault, {3}},
      {"IsProcStatusShed", IsProcStatusShed, {2, 4}},
      {"IsProcStatusOffReason", IsProcStatusOffReason, {2, 4, 6, 5}},
      {"IsAppStatusNormal", IsAppStatusNormal, {0, 1, 2}},
      {"IsAppStatusHold", IsAppStatusHold, {255}},
      {"IsAppStatusFault", IsAppStatusFault, {255}},
      {"IsAppStatusShed", IsAppStatusShed, {255}},
      {"IsAppStatusOffReason", IsAppStatusOffReason, {255}},
  };
  // The sweep over 0..255 makes a stray code in a predicate fail as surely as a missing one.
  for (const auto &g : groups)
    for (int s = 0; s <= 255; ++s)
      EXPECT_EQ(g.test(static_cast<std::uint8_t>(s)), g.codes.count(s) == 1) << g.name << "(" << s << ")";
}

} // namespace
} // namespace zr
