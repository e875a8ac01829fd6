#pragma once
// The text forms of values in the application file. Every value is a JSON string: numbers with
// 4 significant digits, flags as "true"/"false", lists as elements each followed by one blank.
// Readers answer false for a missing member (the target keeps its value) and raise zr::Error for a
// member that fails its element (a bad strict integer, a count or byte out of range).
#include <cstdint>
#include <string>
#include <string_view>

#include "files/uJSON.h"
#include "model/znConvert.h"
#include "model/znError.h"

namespace zr {

inline constexpr std::size_t FileNameBytes = 255; // names, comments and other texts
inline constexpr std::size_t FileShortBytes = 30; // short names

// --- Writing ---
void PutText(TJSONDoc &doc, std::string_view key, std::string_view value);
void PutInt(TJSONDoc &doc, std::string_view key, std::int32_t value);
void PutNumber(TJSONDoc &doc, std::string_view key, double value);
void PutBool(TJSONDoc &doc, std::string_view key, bool value);
// Elements 1..count, each followed by one blank.
std::string NumListText(const NumVector &v, std::int32_t count);
std::string IntListText(const IntVector &v, std::int32_t count);
std::string ByteListText(const ByteVector &v, std::int32_t count);
std::string NameListText(const StrVector &v, std::int32_t count);

// --- Reading ---
bool GetText(TJSONDoc &doc, std::string_view key, std::string &out, std::size_t maxBytes = FileNameBytes);
bool GetStrictInt(TJSONDoc &doc, std::string_view key, std::int32_t &out);
bool GetTolerantInt(TJSONDoc &doc, std::string_view key, std::int32_t &out);
// A number that is not finite is left out and recorded as a drop of the document.
bool GetNumber(TJSONDoc &doc, std::string_view key, double &out);
bool GetBool(TJSONDoc &doc, std::string_view key, bool &out);
// Strict integers that must lie within lo..hi (counts 0..100, bytes 0..255).
bool GetBoundedInt(TJSONDoc &doc, std::string_view key, std::int32_t lo, std::int32_t hi, std::int32_t &out);
bool GetByte(TJSONDoc &doc, std::string_view key, std::uint8_t &out);
// Lists into positions 1, 2, ... (at most 100 elements; the rest of a longer list is dropped);
// count is the number of elements read.
bool GetNumList(TJSONDoc &doc, std::string_view key, NumVector &out, std::int32_t &count);
// Integers rounded half to even.
bool GetIntList(TJSONDoc &doc, std::string_view key, IntVector &out, std::int32_t &count);
bool GetByteList(TJSONDoc &doc, std::string_view key, ByteVector &out, std::int32_t &count);
bool GetNameList(TJSONDoc &doc, std::string_view key, StrVector &out, std::int32_t &count);

// True, and recorded as a drop of the document, when the text reads as a number that is not finite
// ("NaN", "Inf"), which the reader leaves out; a text that is no number at all is left to its own reader.
bool DropNotFinite(TJSONDoc &doc, std::string_view key, std::string_view text);

// The strict reading of one text; raises zr::Error naming the key.
std::int32_t StrictIntOf(std::string_view key, std::string_view text);

// Raises fault again; a failed number conversion is told as the key's value that failed it.
[[noreturn]] void RaiseKeyed(std::string_view key, const Error &fault);

} // namespace zr
