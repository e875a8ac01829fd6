/*
 * Reads and writes the text forms of a JSON document's members. The Put functions and the
 * list-text builders write values; each Get function first asks doc.GetValue for the key and, only
 * when the member is there, converts doc.Value. Conversion failures pass through Keyed and
 * RaiseKeyed, so the raised Error names the key and the offending text. A number that is not
 * finite is not raised but recorded through doc.NoteDrop, and the target keeps its value. List
 * readers go through ReadFrom1, which moves the 0-based lists of the converters to positions 1 and
 * up.
 */
#include "files/znFileValues.h"

#include <cmath>

#include "model/znError.h"

namespace zr {

namespace {

// The value text is cut to FileNameBytes before it goes into the message, so a long member cannot
// make the error text unbounded.
[[noreturn]] void BadValue(std::string_view key, std::string_view text, std::string_view what) {
  throw Error("Ошибка чтения: значение \"" + CutUtf8(text, FileNameBytes) + "\" ключа \"" + std::string(key) +
              "\" " + std::string(what));
}

// A conversion of a member's text; when it fails, the failure names the key.
template <class Convert> auto Keyed(std::string_view key, Convert convert) -> decltype(convert()) {
  // RaiseKeyed never returns, so no path leaves this function without a value.
  try {
    return convert();
  } catch (const Error &e) {
    RaiseKeyed(key, e);
  }
}

// Writes positions 1..min(count, VectorHigh), each followed by one blank. A count of 0 or less
// gives an empty string. Example: an IntVector holding 3 and 7 at positions 1 and 2 with count 2
// gives "3 7 ".
template <typename V, typename F> std::string ListText(const V &v, std::int32_t count, F element) {
  std::string out;
  const std::int32_t last = std::min(count, VectorHigh);
  for (std::int32_t i = 1; i <= last; ++i) {
    out += element(v[i]);
    out += ' ';
  }
  return out;
}

// The file's lists start at position 1; the list readers store from index 0.
template <class V, class Reader, class Convert>
bool ReadFrom1(TJSONDoc &doc, std::string_view key, V &out, std::int32_t &count, Reader read,
               Convert convert) {
  // The list is read into a temporary and out is replaced as a whole only after every element
  // converted, so a failure raised here leaves out as it was.
  if (!doc.GetValue(key)) return false;
  V items;
  std::int32_t n = 0;
  Keyed(key, [&] { read(doc.Value, items, n); });
  V result;
  // Elements past VectorHigh are not copied. Positions past count keep the values of the freshly
  // made result, not those of the old out.
  count = std::min(n, VectorHigh);
  for (std::int32_t k = 0; k < count; ++k)
    result[k + 1] = convert(items[k]);
  out = result;
  return true;
}

bool ReadNumbersFrom1(TJSONDoc &doc, std::string_view key, NumVector &out, std::int32_t &count) {
  return ReadFrom1(doc, key, out, count, TextToNumVector, [](double x) { return x; });
}

// std::nearbyint uses the current rounding mode, which by default rounds halves to even: 2.5 gives
// 2 and 3.5 gives 4. A NaN fails both comparisons, so it is refused like an out-of-range value.
std::int32_t RoundHalfEven(std::string_view key, double x) {
  const double r = std::nearbyint(x);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) BadValue(key, FloatToText(x), "вне диапазона целых чисел");
  return static_cast<std::int32_t>(r);
}

// "NaN" and "Inf" read as numbers, but would carry into every sum that uses them: the reader leaves
// such a member out and records it.
void NoteNotFinite(TJSONDoc &doc, std::string_view key, std::string_view text) {
  doc.NoteDrop(key, "\"" + CutUtf8(text, FileNameBytes) + "\"", "конечное число");
}

} // namespace

// Expects a message of the form prefix, quoted text, "' ", then the reason. rfind takes the last
// "' ", so a value that itself contains "' " still splits correctly. Any other message is raised
// again unchanged.
void RaiseKeyed(std::string_view key, const Error &fault) {
  constexpr std::string_view conversion = "Ошибка преобразования: '";
  const std::string_view what = fault.what();
  const std::size_t end = what.rfind("' ");
  if (what.substr(0, conversion.size()) != conversion || end == std::string_view::npos ||
      end < conversion.size())
    throw fault;
  BadValue(key, what.substr(conversion.size(), end - conversion.size()), what.substr(end + 2));
}

bool DropNotFinite(TJSONDoc &doc, std::string_view key, std::string_view text) {
  if (!ReadsNotFinite(text)) return false;
  NoteNotFinite(doc, key, text);
  return true;
}

void PutText(TJSONDoc &doc, std::string_view key, std::string_view value) {
  doc.AddValue(key, value);
}
void PutInt(TJSONDoc &doc, std::string_view key, std::int32_t value) {
  doc.AddValue(key, IntToText(value));
}
void PutNumber(TJSONDoc &doc, std::string_view key, double value) {
  doc.AddValue(key, FloatToText(value));
}
void PutBool(TJSONDoc &doc, std::string_view key, bool value) {
  doc.AddValue(key, BoolToText(value));
}

std::string NumListText(const NumVector &v, std::int32_t count) {
  return ListText(v, count, [](double x) { return FloatToText(x); });
}
std::string IntListText(const IntVector &v, std::int32_t count) {
  return ListText(v, count, [](std::int32_t x) { return IntToText(x); });
}
std::string ByteListText(const ByteVector &v, std::int32_t count) {
  return ListText(v, count, [](std::uint8_t x) { return IntToText(x); });
}
std::string NameListText(const StrVector &v, std::int32_t count) {
  return ListText(v, count, [](const std::string &x) { return x; });
}

std::int32_t StrictIntOf(std::string_view key, std::string_view text) {
  std::int32_t n = 0;
  if (!TryStrictInt(text, n)) BadValue(key, text, "не целое число");
  return n;
}

// The member text is cut to maxBytes; a longer value is kept shortened, not refused.
bool GetText(TJSONDoc &doc, std::string_view key, std::string &out, std::size_t maxBytes) {
  if (!doc.GetValue(key)) return false;
  out = CutUtf8(doc.Value, maxBytes);
  return true;
}

bool GetStrictInt(TJSONDoc &doc, std::string_view key, std::int32_t &out) {
  if (!doc.GetValue(key)) return false;
  out = StrictIntOf(key, doc.Value);
  return true;
}

// Unlike GetStrictInt, this goes through TextToInt, and only a failure of that conversion is
// raised, naming the key.
bool GetTolerantInt(TJSONDoc &doc, std::string_view key, std::int32_t &out) {
  if (!doc.GetValue(key)) return false;
  out = Keyed(key, [&] { return TextToInt(doc.Value); });
  return true;
}

bool GetNumber(TJSONDoc &doc, std::string_view key, double &out) {
  if (!doc.GetValue(key)) return false;
  const double x = Keyed(key, [&] { return TextToFloat(doc.Value); });
  // A non-finite value answers false, just as a missing member would, but it also leaves a drop
  // record in the document.
  if (!std::isfinite(x)) {
    NoteNotFinite(doc, key, doc.Value);
    return false;
  }
  out = x;
  return true;
}

bool GetBool(TJSONDoc &doc, std::string_view key, bool &out) {
  if (!doc.GetValue(key)) return false;
  out = TextToBool(doc.Value);
  return true;
}

bool GetBoundedInt(TJSONDoc &doc, std::string_view key, std::int32_t lo, std::int32_t hi, std::int32_t &out) {
  if (!doc.GetValue(key)) return false;
  // The strict reading comes first, so a non-integer text is refused as such before any range
  // test.
  const std::int32_t n = StrictIntOf(key, doc.Value);
  if (n < lo || n > hi) BadValue(key, doc.Value, "вне пределов " + IntToText(lo) + ".." + IntToText(hi));
  out = n;
  return true;
}

bool GetByte(TJSONDoc &doc, std::string_view key, std::uint8_t &out) {
  std::int32_t n = 0;
  if (!GetBoundedInt(doc, key, 0, 255, n)) return false;
  out = static_cast<std::uint8_t>(n);
  return true;
}

bool GetNumList(TJSONDoc &doc, std::string_view key, NumVector &out, std::int32_t &count) {
  return ReadNumbersFrom1(doc, key, out, count);
}

bool GetIntList(TJSONDoc &doc, std::string_view key, IntVector &out, std::int32_t &count) {
  NumVector read;
  if (!ReadNumbersFrom1(doc, key, read, count)) return false;
  IntVector result;
  for (std::int32_t i = 1; i <= count; ++i)
    result[i] = RoundHalfEven(key, read[i]);
  out = result;
  return true;
}

bool GetByteList(TJSONDoc &doc, std::string_view key, ByteVector &out, std::int32_t &count) {
  IntVector read;
  if (!GetIntList(doc, key, read, count)) return false;
  ByteVector result;
  for (std::int32_t i = 1; i <= count; ++i) {
    // The range is tested after rounding: 255.4 rounds to 255 and is kept, while 255.6 rounds to
    // 256 and is refused.
    if (read[i] < 0 || read[i] > 255) BadValue(key, IntToText(read[i]), "вне пределов 0..255");
    result[i] = static_cast<std::uint8_t>(read[i]);
  }
  out = result;
  return true;
}

// Each name is cut to FileShortBytes while it is being moved to its 1-based position.
bool GetNameList(TJSONDoc &doc, std::string_view key, StrVector &out, std::int32_t &count) {
  return ReadFrom1(doc, key, out, count, TextToStrVector,
                   [](const std::string &name) { return CutUtf8(name, FileShortBytes); });
}

} // namespace zr
