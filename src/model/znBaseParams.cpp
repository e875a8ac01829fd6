/*
 * Reads and writes the six parameter keys that every component kind shares, and copies a kind's
 * parameter table to and from an editor. Keys are matched after ASCII lower-casing. Mode and
 * status values arrive as text: an integer keeps only its low byte, and any other mode text goes
 * through ParseMode. SetCommonParam returns false for any other key and leaves that key to the
 * caller.
 */
#include "model/znBaseParams.h"

#include <charconv>

#include "model/uDatabase.h"
#include "model/znConvert.h"
#include "model/znVocabulary.h"

namespace zr {

bool TryTextToInt32(const std::string &text, std::int32_t &out) {
  const char *first = text.data();
  const char *last = first + text.size();
  // A leading '+' is skipped because from_chars does not accept it; an empty text or a lone "+"
  // fails.
  if (first != last && *first == '+') ++first;
  if (first == last) return false;
  std::int32_t value = 0;
  const auto [end, ec] = std::from_chars(first, last, value);
  // Trailing characters make the parse fail, so "12a" gives false and out is left unchanged.
  if (ec != std::errc{} || end != last) return false;
  out = value;
  return true;
}

TComponentMode ModeFromText(const std::string &text) {
  std::int32_t code = 0;
  // Only the low byte is kept: "258" gives 258 & 0xFF = 2, and "-1" wraps to 0xFFFFFFFF, which
  // gives 255.
  if (TryTextToInt32(text, code))
    return static_cast<TComponentMode>(static_cast<std::uint32_t>(code) & 0xFFu);
  return ParseMode(text);
}

bool SetCommonParam(TZantComponent &c, const std::string &key, const std::string &value) {
  const std::string k = LowerLatin(key);
  if (k == "name")
    c.SetName(value);
  else if (k == "comment")
    c.SetComment(value);
  else if (k == "order")
    c.SetOrder(TextToInt(value));
  else if (k == "actmode")
    c.SetActMode(ModeFromText(value));
  else if (k == "reqmode")
    c.SetReqMode(ModeFromText(value));
  else if (k == "status")
    c.SetStatus(static_cast<std::uint8_t>(static_cast<std::uint32_t>(TextToInt(value)) & 0xFFu));
  else
    return false;
  return true;
}

std::string GetCommonParam(const TZantComponent &c, const std::string &key, bool raw) {
  const std::string k = LowerLatin(key);
  if (k == "name") return c.Name;
  if (k == "comment") return c.Comment;
  if (k == "order") return IntToText(c.Order);
  if (k == "actmode") return raw ? IntToText(c.ActMode) : c.ActModeText();
  if (k == "reqmode") return raw ? IntToText(c.ReqMode) : c.ReqModeText();
  if (k == "status") return raw ? IntToText(c.Status) : c.StatusText();
  // "null" is returned for an unknown key, so an unknown key cannot be told apart from a stored
  // text "null".
  return "null";
}

double GetCommonParamValue(const TZantComponent &c, const std::string &key) {
  const std::string k = LowerLatin(key);
  if (k == "order") return c.Order;
  if (k == "actmode") return c.ActMode;
  if (k == "reqmode") return c.ReqMode;
  if (k == "status") return c.Status;
  return 0;
}

void ParamsToTable(TZantComponent &c, TAttrEditor &table) {
  // Rows are numbered from 1 to Count inclusive, and each cell gets the display text from
  // GetParam, not the raw text.
  for (int row = 1; row <= table.Count(); ++row)
    table.SetValue(row, c.GetParam(table.GetName(row)));
}

void ParamsFromTable(TZantComponent &c, const TAttrEditor &table) {
  for (int row = 1; row <= table.Count(); ++row) {
    const char access = table.AccessChar(row);
    // Any other access letter leaves the key untouched, so those rows never reach SetParam.
    if (access == 'w' || access == 'a') c.SetParam(table.GetName(row), table.GetValue(row));
  }
}

} // namespace zr
