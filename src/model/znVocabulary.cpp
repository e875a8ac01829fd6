/*
 * Converts between the model's numeric codes and their display or file texts, lower-cases text so
 * it can be matched regardless of case, and formats dates. Each printer looks its code up in a
 * small table and falls back to a fixed text; each parser lower-cases the input and every
 * candidate by one of two rules and returns the first match's code, or a fallback. Lower-casing
 * either folds ASCII letters only, or also folds two-byte UTF-8 Latin-1 and Cyrillic capitals. The
 * date helpers turn a day-count double into a calendar date and write it with a Qt-style format,
 * using the clock and formats the context supplies.
 */
#include "model/znVocabulary.h"

#include <chrono>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "model/znContext.h"
#include "model/znConvert.h"

namespace zr {

namespace {

// One row of a printer table: a code and the text it prints as.
struct Entry {
  int code;
  std::string_view text;
};

// One text a parser accepts and the code it reads as.
struct Candidate {
  std::string_view text;
  int code;
};

// Latin folds only ASCII letters, so a Cyrillic candidate under it matches only when the case is
// exactly the same; Full also folds two-byte capitals through LowerFull.
enum class Rule { Latin, Full };

// Linear scan where the first row with an equal code wins; a code with no row gives the fallback,
// e.g. IoText(7) gives "None".
std::string TextOf(int code, std::initializer_list<Entry> table, std::string_view other) {
  for (const Entry &e : table)
    if (e.code == code) return std::string(e.text);
  return std::string(other);
}

// The whole text against each candidate, both lower-cased by the rule; the first equal one wins.
int CodeOf(std::string_view text, Rule rule, std::initializer_list<Candidate> candidates, int fallback) {
  const auto lower = [rule](std::string_view s) {
    return rule == Rule::Latin ? LowerLatin(s) : LowerFull(s);
  };
  // The input is lowered once, and each candidate is lowered again on every call. An empty input
  // matches an empty candidate, so ParseIo("") gives 0.
  const std::string key = lower(text);
  for (const Candidate &c : candidates)
    if (lower(c.text) == key) return c.code;
  return fallback;
}

// Keeps the low 8 bits; the fallbacks used here (0, 1, 4, 200, 255) all fit unchanged.
std::uint8_t Byte(int code) {
  return static_cast<std::uint8_t>(code);
}

// Shifts a capital to its lower-case code point, e.g. U+0416 to U+0436 and U+0401 to U+0451. Every
// result is below 0x800, so it still encodes in two bytes; any other code point is returned as it
// is.
char32_t FoldCodePoint(char32_t cp) {
  if (cp >= U'A' && cp <= U'Z') return cp + 0x20;
  if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) // Latin-1 capitals, the multiplication sign excepted
    return cp + 0x20;
  if (cp >= 0x410 && cp <= 0x42F) // А..Я
    return cp + 0x20;
  if (cp >= 0x400 && cp <= 0x40F) // Ѐ..Џ, Ё included
    return cp + 0x50;
  return cp;
}

// --- date stamp ---

struct CivilDate {
  int year;
  unsigned month;
  unsigned day;
};

// The fraction (the time of day) is dropped by floor, so 1.75 reads as day 1, one day after the
// start of the count; a NaN or infinite value reads as day 0.
CivilDate DateOf(double dateTime) {
  using namespace std::chrono;
  // TDateTime counts days from 30.12.1899; keep the day count within what the calendar can hold.
  const double days = std::isfinite(dateTime) ? std::floor(dateTime) : 0.0;
  // The clamp keeps the day count within a range of years that std::chrono::year can hold, so the
  // conversion below cannot leave the calendar.
  const double bounded = days < -600000.0 ? -600000.0 : (days > 3000000.0 ? 3000000.0 : days);
  const year_month_day ymd{sys_days{year{1899} / 12 / 30} + std::chrono::days{static_cast<long>(bounded)}};
  return {static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day())};
}

// The digits of the absolute value are left-padded with zeros to the width and the sign goes in
// front: Padded(7, 2) gives "07" and Padded(-5, 3) gives "-005". A width of 1 adds no padding.
std::string Padded(long long value, std::size_t width) {
  std::string digits = IntToText(static_cast<std::int32_t>(value < 0 ? -value : value));
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return value < 0 ? "-" + digits : digits;
}

// All zero by default, so FormatDate writes midnight for every time letter.
struct ClockTime {
  int hour = 0, minute = 0, second = 0, milli = 0;
};

// A date and time written by a Qt-style format. The core knows no day or month names: a month
// name is written as the month's two digits and a day name is left out.
std::string FormatDateParts(const CivilDate &date, const ClockTime &time, std::string_view format) {
  // As in Qt, "h" counts 1..12 only when the format shows AM/PM.
  bool twelveHours = false;
  // Looks for an A/P pair anywhere in the format, in any mix of case such as "Ap", before any
  // letter is written.
  for (std::size_t k = 0; k < format.size(); ++k)
    if ((format[k] == 'A' || format[k] == 'a') && k + 1 < format.size() &&
        (format[k + 1] == 'P' || format[k + 1] == 'p'))
      twelveHours = true;
  std::string out;
  std::size_t i = 0;
  // The format is read in runs of one repeated character, each run being one token: "dd.MM.yyyy"
  // gives the runs "dd", ".", "MM", ".", "yyyy".
  while (i < format.size()) {
    const char c = format[i];
    std::size_t run = 1;
    while (i + run < format.size() && format[i + run] == c)
      ++run;
    // A run of quotes writes half as many quotes and uses up an even count. For "'''" one quote is
    // written and the last quote then opens quoted text. A quote that is never closed copies the
    // rest of the format.
    if (c == '\'') {
      // Quoted text is copied; two quotes in a row stand for one quote.
      if (run >= 2) {
        out.append(run / 2, '\'');
        i += run / 2 * 2;
        continue;
      }
      const std::size_t close = format.find('\'', i + 1);
      const std::size_t end = close == std::string_view::npos ? format.size() : close;
      out += format.substr(i + 1, end - i - 1);
      i = end == format.size() ? end : end + 1;
      continue;
    }
    // A single letter is written unpadded, and two or more letters are padded to the field's full
    // width, so "hhh" writes the same as "hh".
    const auto width = [run](std::size_t most) { return run >= 2 ? most : 1; };
    // Runs of three or more (day names) write nothing.
    if (c == 'd') {
      if (run <= 2) out += Padded(date.day, run);
    } else if (c == 'M') {
      // Any run of two or more writes two digits, so "MMM" and "MMMM" give the month number, not a
      // name.
      out += Padded(date.month, run == 1 ? 1 : 2);
    } else if (c == 'y') {
      // Two or three letters give the last two digits of the year, e.g. 2024 gives "24"; one
      // letter or four and more give the year padded to four digits.
      out += (run == 2 || run == 3) ? Padded(date.year % 100, 2) : Padded(date.year, 4);
    } else if (c == 'H') {
      out += Padded(time.hour, width(2));
    } else if (c == 'h') {
      // On the twelve-hour clock, hour 0 writes as 12, hour 13 as 1 and hour 12 as 12.
      const int hour = twelveHours ? (time.hour % 12 == 0 ? 12 : time.hour % 12) : time.hour;
      out += Padded(hour, width(2));
    } else if (c == 'm') {
      out += Padded(time.minute, width(2));
    } else if (c == 's') {
      out += Padded(time.second, width(2));
    } else if (c == 'z') {
      out += Padded(time.milli, width(3));
    } else if ((c == 'A' || c == 'a') && i + 1 < format.size() &&
               (format[i + 1] == 'P' || format[i + 1] == 'p')) {
      // Hours before 12 are AM. Exactly the two marker characters are used up, whatever the run
      // length was.
      const char *mark = time.hour < 12 ? "AM" : "PM";
      out += c == 'a' ? LowerLatin(mark) : std::string(mark);
      i += 2;
      continue;
    } else {
      // Any other run, separators included, is copied as it stands.
      out.append(run, c);
    }
    i += run;
  }
  return out;
}

std::string FormatDate(const CivilDate &date, std::string_view format) {
  return FormatDateParts(date, ClockTime{}, format);
}

} // namespace

// --- Lower-casing ---

std::string LowerLatin(std::string_view text) {
  // Only ASCII capitals change; every other byte, including each byte of UTF-8, is copied
  // unchanged.
  std::string out(text);
  for (char &c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// A two-byte UTF-8 character is decoded, folded and re-encoded: bytes D0 96 become D0 B6. ASCII is
// folded as well; longer sequences and stray bytes are copied unchanged.
std::string LowerFull(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    // Every folded capital is a one- or two-byte character.
    if (b0 >= 0xC0 && b0 <= 0xDF && i + 1 < text.size() &&
        (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
      const auto b1 = static_cast<unsigned char>(text[i + 1]);
      const char32_t cp = FoldCodePoint(static_cast<char32_t>(((b0 & 0x1F) << 6) | (b1 & 0x3F)));
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
      ++i;
    } else {
      out += static_cast<char>(b0 < 0x80 ? FoldCodePoint(b0) : b0);
    }
  }
  return out;
}

// --- Printers and parsers ---

std::string IoText(TVarIo code) {
  // Codes 0 to 5 have names. The parser also takes one-letter short forms, and "none", the empty
  // text and any unknown text all read as 0.
  return TextOf(code, {{0, "B"}, {1, "Calc"}, {2, "Lab"}, {3, "EF"}, {4, "I"}, {5, "O"}}, "None");
}
TVarIo ParseIo(std::string_view text) {
  return Byte(CodeOf(text, Rule::Latin,
                     {{"basic", 0},
                      {"b", 0},
                      {"calc", 1},
                      {"c", 1},
                      {"lab", 2},
                      {"l", 2},
                      {"ef", 3},
                      {"e", 3},
                      {"input", 4},
                      {"i", 4},
                      {"output", 5},
                      {"o", 5},
                      {"none", 0},
                      {"", 0}},
                     0));
}

std::string RoleText(TVarRole code) {
  return TextOf(code, {{0, "POV"}, {1, "CV"}, {2, "MV"}, {3, "DV"}, {4, "UV"}}, "-");
}
TVarRole ParseRole(std::string_view text) {
  return Byte(CodeOf(text, Rule::Latin, {{"pov", 0}, {"cv", 1}, {"mv", 2}, {"dv", 3}, {"uv", 4}}, 0));
}

// ParseMode uses the Full rule, so the Cyrillic names match in any case. "1" also reads as
// inactive, and any other text gives 255.
std::string ModeText(TComponentMode code) {
  return TextOf(code, {{0, "Активно"}, {1, "Неактивно"}, {2, "Наблюдение"}}, "Undefined");
}
TComponentMode ParseMode(std::string_view text) {
  return Byte(CodeOf(text, Rule::Full,
                     {{"Активно", 0},
                      {"Active", 0},
                      {"Неактивно", 1},
                      {"Inactive", 1},
                      {"1", 1},
                      {"Наблюдение", 2},
                      {"Standby", 2}},
                     255));
}

std::string LabModeText(bool automatic) {
  return automatic ? "Автоматический" : "Ручной";
}
// True only for "auto" or "true" in any ASCII case, or for the exact Cyrillic text; anything else
// is false.
bool ParseLabMode(std::string_view text) {
  return CodeOf(text, Rule::Latin, {{"auto", 1}, {"Автоматический", 1}, {"true", 1}}, 0) == 1;
}

std::string ServiceModeText(bool local) {
  return local ? "Локальная" : "Удаленная";
}
// Only the remote texts give false, so every other text, the printed local text included, reads as
// local (true).
bool ParseServiceMode(std::string_view text) {
  return CodeOf(text, Rule::Latin, {{"Удаленная", 0}, {"remote", 0}}, 1) == 1;
}

std::string ControlModeText(TControlMode code) {
  return TextOf(code, {{0, "MAN"}, {1, "AUT"}}, "None");
}
// Unknown text gives 4, which ControlModeText prints as "None".
TControlMode ParseControlMode(std::string_view text) {
  return Byte(CodeOf(text, Rule::Latin, {{"man", 0}, {"aut", 1}}, 4));
}

// Code 1 has no row and prints as "Norm" through the fallback; the parser also reads any unknown
// text as 1.
std::string ValueStatusText(TValueStatus code) {
  return TextOf(code, {{0, "Zero"}, {2, "Inf"}, {3, "NaN"}}, "Norm");
}
TValueStatus ParseValueStatus(std::string_view text) {
  return Byte(CodeOf(text, Rule::Latin, {{"zero", 0}, {"inf", 2}, {"nan", 3}}, 1));
}

std::string LimitStatusText(TLimitStatus code) {
  return TextOf(code, {{0, "normal"}, {1, "hlexc"}, {2, "llexc"}, {3, "hhexc"}, {4, "lowexc"}}, "-");
}
TLimitStatus ParseLimitStatus(std::string_view text) {
  return Byte(
      CodeOf(text, Rule::Latin, {{"normal", 0}, {"hlexc", 1}, {"llexc", 2}, {"hhexc", 3}, {"lowexc", 4}}, 0));
}

std::string WDStatusText(TWDStatus code) {
  return TextOf(code, {{0, "Ok"}, {1, "Fail"}}, "-");
}
// Unknown text reads as 1, which prints as "Fail".
TWDStatus ParseWDStatus(std::string_view text) {
  return Byte(CodeOf(text, Rule::Latin, {{"ok", 0}, {"fail", 1}}, 1));
}

std::string OutputErrorActionText(TOutputErrorAction code) {
  return TextOf(code,
                {{0, "Игнорировать"},
                 {1, "Отключить MV"},
                 {2, "Отключить набор переменных"},
                 {3, "Отключить контроллер"}},
                "-");
}
TOutputErrorAction ParseOutputErrorAction(std::string_view text) {
  return Byte(CodeOf(text, Rule::Latin,
                     {{"Игнорировать", 0},
                      {"Отключить MV", 1},
                      {"Отключить набор переменных", 2},
                      {"Отключить контроллер", 3}},
                     0));
}

std::string WDActionText(TWDAction code) {
  return TextOf(code,
                {{0, "Игнорировать"},
                 {1, "Отлючить MV"},
                 {2, "Отключить контроллер"},
                 {3, "Отключить набор переменных"}},
                "-");
}
// Takes the English keys rather than the printed texts; unknown text reads as 1.
TWDAction ParseWDAction(std::string_view text) {
  return Byte(
      CodeOf(text, Rule::Latin, {{"ignore", 0}, {"shedmv", 1}, {"shedcontroller", 2}, {"shedos", 3}}, 1));
}

// The codes go in tens; the parser takes English keys and reads unknown text as 0.
std::string LabUpdateStatusText(TLabUpdateStatus code) {
  return TextOf(
      code,
      {{0, ""}, {10, "Пройдена верифиция"}, {20, "Принято"}, {30, "Отклонено"}, {40, "Ошибка валидации"}},
      "-");
}
TLabUpdateStatus ParseLabUpdateStatus(std::string_view text) {
  return Byte(
      CodeOf(text, Rule::Latin,
             {{"none", 0}, {"verified", 10}, {"accepted", 20}, {"rejected", 30}, {"validationfail", 40}}, 0));
}

std::string LabValidationStatusText(TLabValidationStatus code) {
  return TextOf(code,
                {{0, "Проверка пройдена"},
                 {1, "Некорректное время анализа"},
                 {2, "Значение вне допустимых пределов"},
                 {3, "Повторный ввод анализа"},
                 {5, "Нет данных в базе за время наблюдения"},
                 {6, "Нет данных в базе на дату анализа"},
                 {7, "Нет данных в базе на дату анализа"},
                 {8, "Ошибка при работе с базой данных"},
                 {9, "Значение анализа в базе не является числом"}},
                "Неопределено");
}
// Takes English keys; unknown text gives 255, which prints as the fallback text.
TLabValidationStatus ParseLabValidationStatus(std::string_view text) {
  return Byte(CodeOf(text, Rule::Latin,
                     {{"ok", 0}, {"sampletime", 1}, {"labvalue", 2}, {"sampletimeandlabvalue", 3}}, 255));
}

std::string LabUpdateRequestText(TLabUpdateRequest code) {
  return TextOf(code, {{0, "None"}, {1, "Verify"}, {2, "Accept"}, {3, "Reject"}}, "-");
}
TLabUpdateRequest ParseLabUpdateRequest(std::string_view text) {
  return Byte(CodeOf(text, Rule::Latin, {{"none", 0}, {"verify", 1}, {"accept", 2}, {"reject", 3}}, 0));
}

// Code 0 and any unknown code print the same text, which the parser reads back as 0 through its
// fallback.
std::string CalibrationText(TCalibrationKind code) {
  return TextOf(code,
                {{0, "Без калибровки"}, {1, "По MinMax"}, {2, "По среднему"}, {3, "Для поточного изм."}},
                "Без калибровки");
}
TCalibrationKind ParseCalibration(std::string_view text) {
  return Byte(
      CodeOf(text, Rule::Latin, {{"По MinMax", 1}, {"По среднему", 2}, {"Для поточного изм.", 3}}, 0));
}

std::string OptDirectionText(TOptDirection code) {
  return TextOf(
      code,
      {{0, "без условий"}, {1, "по минимуму"}, {2, "по максимуму"}, {3, "в пределах"}, {4, "по уставке"}},
      " ");
}
// Accepts the printed text, the short code that OptDirectionCode prints, or the digit; anything
// else reads as 0.
TOptDirection ParseOptDirection(std::string_view text) {
  return Byte(CodeOf(text, Rule::Latin,
                     {{"по минимуму", 1},
                      {"MIN", 1},
                      {"1", 1},
                      {"по максимуму", 2},
                      {"MAX", 2},
                      {"2", 2},
                      {"в пределах", 3},
                      {"LIM", 3},
                      {"3", 3},
                      {"по уставке", 4},
                      {"SV", 4},
                      {"4", 4},
                      {"без условий", 0},
                      {"None", 0},
                      {"0", 0}},
                     0));
}

std::string ProtocolText(TServerProtocol code) {
  return TextOf(code, {{1, "DA"}, {2, "UA"}, {3, "MQTT"}, {4, "Internal"}, {5, "PI"}}, "-");
}
// Unknown text gives 255, which prints as "-".
TServerProtocol ParseProtocol(std::string_view text) {
  return Byte(CodeOf(text, Rule::Latin, {{"da", 1}, {"ua", 2}, {"mqtt", 3}, {"pi", 5}}, 255));
}

std::string ComponentTypeName(TComponentType code) {
  return TextOf(code,
                {{0, "Процессор"},
                 {1, "Набор переменных"},
                 {2, "Формула"},
                 {3, "Набор правил"},
                 {4, "Переменная"},
                 {5, "Приложение"},
                 {6, "Скрипт"},
                 {7, "Мнемосхема"},
                 {8, "Конфигурация"},
                 {255, "Неопределено"}},
                "");
}

std::string OptDirectionCode(TOptDirection code) {
  return TextOf(code, {{0, "None"}, {1, "MIN"}, {2, "MAX"}, {3, "LIM"}, {4, "SV"}}, " ");
}

std::string OptimizationText(std::uint8_t code) {
  return TextOf(code, {{1, "минимум"}, {2, "максимум"}, {3, "Lim"}}, "не оптимизировать");
}

std::string YesNoText(std::uint8_t code) {
  return TextOf(code, {{0, "Нет"}, {1, "Да"}, {200, "-"}}, "");
}
std::string BoolText(bool b) {
  return b ? "Да" : "Нет";
}
std::string BoolDigit(bool b) {
  return b ? "1" : "0";
}

std::string LinkDirectionText(TLinkDir code) {
  return TextOf(code, {{0, ">>> запись в OPC"}, {1, "<<< чтение из OPC"}, {2, "<<< чтение из аттрибута"}},
                "Неизвестное направление!");
}

std::string ModeTextEn(TComponentMode code) {
  return TextOf(code, {{0, "Active"}, {1, "Inactive"}, {2, "Standby"}}, "Undefined");
}
std::string ActiveText(TComponentMode code) {
  return TextOf(code, {{0, "Active"}, {1, "Inactive"}}, "");
}
std::string RoleCaption(TVarRole code) {
  return TextOf(code, {{0, "POV"}, {1, "CV"}, {2, "MV"}, {3, "DV"}, {4, "Пользовательский"}}, "None");
}
std::string ObjectKindTextEn(std::uint8_t code) {
  return TextOf(code,
                {{2, "Processor"}, {3, "VariableSet (VS)"}, {13, "Vars&Links"}, {21, "Estimator (EST)"}}, "");
}

// Under the Full rule "i" reads as 1, "o" as 2 and the empty text as 3; any other text gives 0.
std::uint8_t ParseOptimization(std::string_view text) {
  return Byte(CodeOf(text, Rule::Full,
                     {{"минимум", 1}, {"i", 1}, {"максимум", 2}, {"o", 2}, {"lim", 3}, {"", 3}}, 0));
}
// Any text that is not a yes or a no gives 200, which YesNoText prints as "-".
std::uint8_t ParseYesNo(std::string_view text) {
  return Byte(CodeOf(text, Rule::Full, {{"Да", 1}, {"Yes", 1}, {"Нет", 0}, {"No", 0}}, 200));
}
std::string YesNoTextEn(std::uint8_t code) {
  return TextOf(code, {{0, "No"}, {1, "Yes"}, {200, "-"}}, "");
}
// Any text other than man or aut gives 200, which ManAutText prints as "Error".
std::uint8_t ParseManAut(std::string_view text) {
  return Byte(CodeOf(text, Rule::Full, {{"man", 0}, {"aut", 1}}, 200));
}
std::string ManAutText(std::uint8_t code) {
  return TextOf(code, {{0, "MAN"}, {1, "AUT"}, {200, "Error"}}, "");
}
bool ParseManualAuto(std::string_view text) {
  return CodeOf(text, Rule::Full, {{"Manual", 0}, {"Ручной", 0}, {"Auto", 1}, {"Автоматический", 1}}, 0) == 1;
}
std::string AutoText(bool automatic) {
  return automatic ? "Автоматический" : "Ручной";
}
// Returns a kind from 0 to 5; unknown text reads as 0, the same as "s".
TValueKind ParseValueKind(std::string_view text) {
  return CodeOf(text, Rule::Latin, {{"s", 0}, {"i", 1}, {"r", 2}, {"b", 3}, {"c", 4}, {"ar", 5}}, 0);
}
std::string LinkHealthText(TLinkHealth code) {
  return TextOf(code,
                {{0, "В порядке"},
                 {1, "Плохое качество"},
                 {2, "Не работает"},
                 {3, "Запись запрещена"},
                 {4, "Чтение запрещено"}},
                "Неопределено");
}
// True only for the exact text, because the Latin rule leaves the case of Cyrillic letters as it
// is.
bool IsDaText(std::string_view text) {
  return CodeOf(text, Rule::Latin, {{"Да", 1}}, 0) == 1;
}

// --- Utilities ---

std::string DateStamp() {
  // Uses the context's clock when one is set, otherwise the system clock.
  const double now = ctx().Now ? ctx().Now() : SystemNow();
  const std::string text = FormatDate(DateOf(now), ctx().ShortDateFormat);
  // Each run of digits in the short date is one group, and every non-digit character (a multi-byte
  // one counted once) starts a new group. The groups are joined in reverse order, with groups
  // shorter than two digits given a leading zero, so "d.M.yyyy" becomes yyyyMMdd. An empty group
  // writes "0".
  std::vector<std::string> groups(1);
  for (char c : text) {
    if (c >= '0' && c <= '9')
      groups.back() += c;
    else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) // one group per character, not per byte
      groups.emplace_back();
  }
  std::string stamp;
  for (auto g = groups.rbegin(); g != groups.rend(); ++g)
    stamp += g->size() >= 2 ? *g : "0" + *g;
  return stamp;
}

std::string FormatLocalDateTime(double dateTime, std::string_view format) {
  const double safe = std::isfinite(dateTime) ? dateTime : 0.0;
  double day = std::floor(safe);
  // The fraction of the day becomes milliseconds by rounding; 0.5 gives 43200000, which is
  // 12:00:00.000.
  auto ms = static_cast<std::int64_t>(std::llround((safe - day) * 86400000.0));
  // Rounding can reach a full day (0.9999999999 gives 86400000); this carries it into the next day
  // at midnight, so the hour stays below 24.
  if (ms >= 86400000) {
    ms -= 86400000;
    day += 1;
  }
  const ClockTime time{static_cast<int>(ms / 3600000), static_cast<int>(ms / 60000 % 60),
                       static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000)};
  return FormatDateParts(DateOf(day), time, format);
}

std::string LogDateTimeText(double dateTime) {
  // The context's short date format and long time format, joined by one space.
  return FormatLocalDateTime(dateTime, ctx().ShortDateFormat + " " + ctx().LongTimeFormat);
}

// Only the first character is checked: an ASCII letter, '_' or '$'. Digits, non-ASCII bytes and
// the empty text give false.
bool IsIdentStart(std::string_view text) {
  if (text.empty()) return false;
  const char c = text.front();
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
}

// An absolute threshold that does not depend on the magnitude of x; NaN gives false because the
// comparison fails.
bool IsNearZero(double x) {
  return std::fabs(x) < 1e-6;
}

} // namespace zr
