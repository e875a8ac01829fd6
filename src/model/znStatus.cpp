/*
 * Turns the numeric status of a processor, var set, formula, variable or application into display
 * text, and sorts each status into named groups. Each kind has its own small code-to-text list
 * searched by NameOf. Variables have a fuller table, VarStatusNames, shared by VarStatusText and
 * ParseVarStatus. The Is...Status predicates test membership in fixed code lists held per kind in
 * a StatusGroups value.
 */
#include "model/znStatus.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "model/znConvert.h"
#include "model/znVocabulary.h"

namespace zr {

namespace {

struct StatusName {
  std::uint8_t code;
  std::string_view text;
};

constexpr std::string_view UndefinedText = "Неопределено";

// Returns the text of the first entry with a matching code, or UndefinedText when none matches.
std::string NameOf(std::uint8_t code, std::initializer_list<StatusName> names) {
  const auto it =
      std::find_if(names.begin(), names.end(), [code](const StatusName &n) { return n.code == code; });
  return std::string(it == names.end() ? UndefinedText : it->text);
}

// Holds 25 codes with gaps (no 4 to 20, 29 or 36). Used both to name and to parse variable
// statuses.
constexpr std::array<StatusName, 25> VarStatusNames{{
    {0, "Выключена"},
    {1, "Включена"},
    {2, "Включение"},
    {3, "Ok"},
    {21, "Нет связи со сторожем"},
    {22, "Инициализация"},
    {23, "Контур не готов к управлению"},
    {24, "Контур выключен оператором"},
    {25, "Ошибка сторожа: ошибка значения"},
    {26, "Контур готов к управлению"},
    {27, "Удаленное управление"},
    {28, "Ожидание управления"},
    {30, "Нет CV"},
    {31, "Низкая скорость"},
    {32, "Высокая скорость"},
    {33, "Нет MV"},
    {34, "Ошибка разницы значений"},
    {35, "Нет активных MV"},
    {37, "Отключена"},
    {38, "Выход за пределы(ожидание)"},
    {39, "Выход за пределы"},
    {40, "Запуск MV"},
    {41, "Ожидание CV"},
    {42, "Ошибка CV"},
    {43, "Плохое соединение"},
}};

// One status group: a fixed list of codes. A group that holds only 255 is empty in practice.
struct Group {
  // Holds at most 9 codes. The longest list, VarGroups.offReason, already fills all 9.
  std::array<std::uint8_t, 9> codes{};
  std::size_t count = 0;
  constexpr Group(std::initializer_list<std::uint8_t> list) {
    for (std::uint8_t c : list)
      codes[count++] = c;
  }
  constexpr bool Has(std::uint8_t status) const {
    for (std::size_t i = 0; i < count; ++i)
      if (codes[i] == status) return true;
    return false;
  }
};

struct StatusGroups {
  Group normal, hold, fault, shed, offReason;
};

// Lists in field order: normal, hold, fault, shed, offReason. The off reasons are every hold and
// shed code plus 21, which is also a fault.
constexpr StatusGroups VarGroups{{0, 1, 2, 3, 27},
                                 {22, 26},
                                 {21, 38, 31, 32, 34, 42, 43},
                                 {30, 23, 24, 25, 33, 39},
                                 {21, 26, 30, 22, 23, 24, 25, 33, 39}};
// The offReason list here is the shed code 2 plus the hold code 3.
constexpr StatusGroups VarSetGroups{{0, 1}, {3}, {255}, {2}, {2, 3}};
// 12 appears only among the off reasons. The 255 hold group never matches these codes.
constexpr StatusGroups EFGroups{{0, 10}, {255}, {11}, {1}, {1, 12}};
// The offReason list is exactly the shed codes 2 and 4 plus the hold codes 6 and 5.
constexpr StatusGroups ProcGroups{{0, 1}, {6, 5}, {3}, {2, 4}, {2, 4, 6, 5}};
// Only the normal test can answer true: codes 0, 1 and 2.
constexpr StatusGroups AppGroups{{0, 1, 2}, {255}, {255}, {255}, {255}};

} // namespace

std::string AppStatusText(std::uint8_t status) {
  return NameOf(status, {{0, "Выключено"}, {1, "Включено"}, {2, "Наблюдение"}});
}

std::string ProcStatusText(std::uint8_t status) {
  return NameOf(status, {{0, "Выключен"},
                         {1, "Включен"},
                         {2, "Нет активных наборов!"},
                         {3, "Ожидание сторожа процессора"},
                         {4, "Ошибка сторожа процессора!"},
                         {5, "Отключен по значимости набора"},
                         {6, "Отключен по сторожевому таймеру MV"}});
}

std::string VarSetStatusText(std::uint8_t status) {
  return NameOf(
      status,
      {{0, "Выключен"}, {1, "Включен"}, {2, "Нет активных MV!"}, {3, "Отключен по значимости перменной!"}});
}

// Codes 1 and 11 share one text but sit in different groups: 1 is shed, 11 is a fault.
std::string EFStatusText(std::uint8_t status) {
  return NameOf(status, {{0, "Выключено"},
                         {1, "Включены не все переменные"},
                         {10, "Нормальная работа"},
                         {11, "Включены не все переменные"},
                         {12, "Выключен по пределу ожидания лабораторного анализа"}});
}

std::string OtherStatusText(std::uint8_t status) {
  return NameOf(status, {{0, "Выключено"}, {1, "Включено"}});
}

// Puts the code before the name, for example 43 gives "(43) Плохое соединение". An unknown code
// such as 29 gets a fixed text of its own instead of UndefinedText.
std::string VarStatusText(std::uint8_t status) {
  for (const StatusName &n : VarStatusNames)
    if (n.code == status) return "(" + IntToText(status) + ") " + std::string(n.text);
  return "Состояние не определено";
}

// Any type not listed, including var-set-like kinds without their own table, falls back to the
// plain on/off names.
std::string ComponentStatusText(std::uint8_t componentType, std::uint8_t status) {
  switch (componentType) {
  case ctProc:
    return ProcStatusText(status);
  case ctVarSet:
    return VarSetStatusText(status);
  case ctEF:
    return EFStatusText(status);
  case ctVar:
    return VarStatusText(status);
  case ctApp:
    return AppStatusText(status);
  default:
    return OtherStatusText(status);
  }
}

// Both sides pass through LowerLatin before comparing. Text matching no name gives 0, the same
// code as "Выключена".
std::uint8_t ParseVarStatus(std::string_view text) {
  const std::string key = LowerLatin(text);
  for (const StatusName &n : VarStatusNames)
    if (LowerLatin(n.text) == key) return n.code;
  return 0;
}

// Each predicate only tests membership in one fixed group of its kind.
bool IsVarStatusNormal(std::uint8_t status) {
  return VarGroups.normal.Has(status);
}
bool IsVarStatusHold(std::uint8_t status) {
  return VarGroups.hold.Has(status);
}
bool IsVarStatusFault(std::uint8_t status) {
  return VarGroups.fault.Has(status);
}
bool IsVarStatusShed(std::uint8_t status) {
  return VarGroups.shed.Has(status);
}
bool IsVarStatusOffReason(std::uint8_t status) {
  return VarGroups.offReason.Has(status);
}

bool IsVarSetStatusNormal(std::uint8_t status) {
  return VarSetGroups.normal.Has(status);
}
bool IsVarSetStatusHold(std::uint8_t status) {
  return VarSetGroups.hold.Has(status);
}
bool IsVarSetStatusFault(std::uint8_t status) {
  return VarSetGroups.fault.Has(status);
}
bool IsVarSetStatusShed(std::uint8_t status) {
  return VarSetGroups.shed.Has(status);
}
bool IsVarSetStatusOffReason(std::uint8_t status) {
  return VarSetGroups.offReason.Has(status);
}

bool IsEFStatusNormal(std::uint8_t status) {
  return EFGroups.normal.Has(status);
}
bool IsEFStatusHold(std::uint8_t status) {
  return EFGroups.hold.Has(status);
}
bool IsEFStatusFault(std::uint8_t status) {
  return EFGroups.fault.Has(status);
}
bool IsEFStatusShed(std::uint8_t status) {
  return EFGroups.shed.Has(status);
}
bool IsEFStatusOffReason(std::uint8_t status) {
  return EFGroups.offReason.Has(status);
}

bool IsProcStatusNormal(std::uint8_t status) {
  return ProcGroups.normal.Has(status);
}
bool IsProcStatusHold(std::uint8_t status) {
  return ProcGroups.hold.Has(status);
}
bool IsProcStatusFault(std::uint8_t status) {
  return ProcGroups.fault.Has(status);
}
bool IsProcStatusShed(std::uint8_t status) {
  return ProcGroups.shed.Has(status);
}
bool IsProcStatusOffReason(std::uint8_t status) {
  return ProcGroups.offReason.Has(status);
}

// Application statuses 0, 1 and 2 are all normal.
bool IsAppStatusNormal(std::uint8_t status) {
  return AppGroups.normal.Has(status);
}
bool IsAppStatusHold(std::uint8_t status) {
  return AppGroups.hold.Has(status);
}
bool IsAppStatusFault(std::uint8_t status) {
  return AppGroups.fault.Has(status);
}
bool IsAppStatusShed(std::uint8_t status) {
  return AppGroups.shed.Has(status);
}
bool IsAppStatusOffReason(std::uint8_t status) {
  return AppGroups.offReason.Has(status);
}

} // namespace zr
