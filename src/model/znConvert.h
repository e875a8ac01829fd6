#pragma once
// The system's one number format, the tolerant number reader, and the fixed-size vectors
// (indices 0..100) in which lists of numbers, integers, texts and flags are passed around.
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace zr {

// Highest index of every fixed-size vector; each holds VectorHigh + 1 elements.
inline constexpr int VectorHigh = 100;

[[noreturn]] void ThrowVectorIndex(int index);

// A value array with indices 0..100 and no count inside; every access is checked.
template <class T> class FixedVector {
public:
  using value_type = T;

  FixedVector() = default;
  // Fills from index 0; more than 101 values is an error.
  FixedVector(std::initializer_list<T> values) {
    if (values.size() > items_.size()) ThrowVectorIndex(static_cast<int>(values.size()) - 1);
    std::size_t i = 0;
    for (const T &v : values)
      items_[i++] = v;
  }

  T &operator[](int i) { return items_[Checked(i)]; }
  const T &operator[](int i) const { return items_[Checked(i)]; }
  T &at(int i) { return items_[Checked(i)]; }
  const T &at(int i) const { return items_[Checked(i)]; }

  static constexpr std::size_t size() { return VectorHigh + 1; }
  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

  friend bool operator==(const FixedVector &, const FixedVector &) = default;

private:
  static std::size_t Checked(int i) {
    if (i < 0 || i > VectorHigh) ThrowVectorIndex(i);
    return static_cast<std::size_t>(i);
  }
  std::array<T, VectorHigh + 1> items_{};
};

using NumVector = FixedVector<double>;
using IntVector = FixedVector<std::int32_t>;
using StrVector = FixedVector<std::string>;
using CardinalVector = FixedVector<std::uint32_t>;
using ByteVector = FixedVector<std::uint8_t>;

// A short text of at most ShortStrMax bytes (cut with CutUtf8).
using shortstr = std::string;
inline constexpr std::size_t ShortStrMax = 30;

// --- Scalar conversions ---------------------------------------------------------------

// 4 significant digits; fixed notation while the decimal exponent lies in -5..3, else
// "1.235E4" style. NaN and infinities give "NaN", "Inf" and "-Inf", which TextToFloat reads back.
std::string FloatToText(double x);
std::string IntToText(std::int32_t x);
std::string BoolToText(bool b);
std::int32_t BoolToNum(bool b);
std::string ToText(double x);
std::string ToText(std::int32_t x);
std::string ToText(bool b);

// Accepts "," or "." as the decimal mark, grouping marks and stray characters; 0 for a text
// without a number. Raises zr::Error when the kept characters are no number ("E5") or the
// number is too large for a double.
double TextToFloat(std::string_view text);
// Whether TextToFloat reads the text as NaN or an infinity: the file leaves such a number out, so
// nothing that takes a number keeps one. False for a text TextToFloat refuses.
bool ReadsNotFinite(std::string_view text);
// For a number text ([-]digits[.digits][(e|E)[+-]digits]) past the double range: the largest finite
// double of its sign when the text is that double rounded at the text's own precision ("1.798E308"),
// so every text written for a finite double reads back; empty when the text is plainly larger.
std::optional<double> RoundedMaxDouble(std::string_view number);
// TextToFloat truncated toward zero to 64 bits, of which the low 32 bits are kept; 0 outside
// the 64-bit range and for NaN.
std::int32_t TextToInt(std::string_view text);
bool TextToBool(std::string_view text);
// The system's zero test: |x| < 1e-8; false for NaN.
bool IsNegligible(double x);
// Nearest integer, a tie to the even one; NaN gives 0 and values past the 64-bit range saturate.
std::int64_t RoundToInt(double x);
double IntToFloat(std::int32_t x);
// Takes the decimal mark of the user's locale; anything but "," means ".".
void InitDecimalSeparator(char mark);

// --- Text routines ----------------------------------------------------------------------

std::string CollapseSpaces(std::string_view text);
// Byte-wise equality with the letters A..Z folded to lower case.
bool EqualsAsciiNoCase(std::string_view a, std::string_view b);
std::string RemoveBlanks(std::string_view text);
// The text without the blanks at either end.
std::string_view TrimBlanks(std::string_view text);
void SplitAtChar(std::string_view text, char c, std::string &before, std::string &after);
std::string SignedTermText(double x);
bool IsDigitChar(char c);
bool StartsNumeric(std::string_view text);
void StepDigits(double x, std::int32_t &p, std::int32_t &q);

// --- Readers of lists -------------------------------------------------------------------
// Each reader clears the vector first and stops storing at index 100: items past the
// capacity are dropped.

void TextToNumVector(std::string_view text, NumVector &v, std::int32_t &count);
void SplitNumbers(std::string_view text, NumVector &v, std::int32_t &count);
// As SplitNumbers; returns the numbers' texts, each followed by one blank ("0" when none).
std::string SplitNumbersText(std::string_view text, NumVector &v, std::int32_t &count);
void SplitNumbersAfterZero(std::string_view text, NumVector &v, std::int32_t &count);
void TextToStrVector(std::string_view text, StrVector &v, std::int32_t &count);
void TextToStrVectorAfterDot(std::string_view text, StrVector &v, std::int32_t &count);
void SplitText(std::string_view text, std::string_view separators, StrVector &v, std::int32_t &count);
void SplitTextToStrVector(std::string_view text, std::string_view separators, StrVector &v,
                          std::int32_t &count);
// Integers and ranges ("1 3-5 8") from index 1; the count is the index of the last element.
void TextToIntList(std::string_view text, IntVector &v, std::int32_t &count);
void TextToIntListAfterZero(std::string_view text, IntVector &v, std::int32_t &count);

// --- Writers of lists -------------------------------------------------------------------

std::string NumVectorText(const NumVector &v);
std::string IntVectorText(const IntVector &v);
std::string StrVectorText(const StrVector &v);
std::string ByteVectorText(const ByteVector &v);
std::string NumVectorText1(const NumVector &v);
std::string IntVectorText1(const IntVector &v);
std::string StrVectorText1(const StrVector &v);
std::string ByteVectorText1(const ByteVector &v);
// Elements min(i, j)..max(i, j), capped at 100; empty when i or j is negative.
std::string NumRangeText(const NumVector &v, std::int32_t i, std::int32_t j);
std::string IntRangeText(const IntVector &v, std::int32_t i, std::int32_t j);
std::string StrRangeText(const StrVector &v, std::int32_t i, std::int32_t j);
std::string ByteRangeText(const ByteVector &v, std::int32_t i, std::int32_t j);
std::string VectorToText(const NumVector &v);
std::string VectorToText(const IntVector &v);
std::string VectorToText(const StrVector &v);

// --- Vector operations ------------------------------------------------------------------

std::int32_t NumVectorLength(const NumVector &v);
std::int32_t IntVectorLength(const IntVector &v);
std::int32_t StrVectorLength(const StrVector &v);
std::int32_t ByteVectorLength(const ByteVector &v);
void ClearNumVector(NumVector &v);
void ClearIntVector(IntVector &v);
void ClearStrVector(StrVector &v);
void ClearByteVector(ByteVector &v);
void CopyNumVector(const NumVector &source, NumVector &dest);
void CopyIntVector(const IntVector &source, IntVector &dest);
void CopyStrVector(const StrVector &source, StrVector &dest);
// Elements 1..100 only; element 0 of dest is left as it is.
void CopyByteVector(const ByteVector &source, ByteVector &dest);
void NumToIntVector(const NumVector &source, IntVector &dest);
void IntToNumVector(const IntVector &source, NumVector &dest);
void NumToStrVector(const NumVector &source, StrVector &dest);
void IntToStrVector(const IntVector &source, StrVector &dest);
void StrToNumVector(const StrVector &source, NumVector &dest);
void StrToIntVector(const StrVector &source, IntVector &dest);
// The used part reversed into dest; source and dest may be the same vector.
void ReverseNumVector(const NumVector &source, NumVector &dest);
void ReverseIntVector(const IntVector &source, IntVector &dest);
void ReverseStrVector(const StrVector &source, StrVector &dest);
// v[i] := v[i-1] for i = 100 down to 1; v[0] keeps its value.
void ShiftNumVector(NumVector &v);
// Element 1 is the least significant binary digit; digits past the 32nd add nothing.
std::int32_t BitsToInt(const ByteVector &bits);
void IntToBits(std::int32_t value, ByteVector &bits);
// The same with element 0 as the least significant digit.
std::int32_t BitsToIntFrom0(const ByteVector &bits);
void IntToBitsFrom0(std::int32_t value, ByteVector &bits);

// A whole decimal integer within 32 bits, optionally signed; nothing else around it.
bool TryStrictInt(std::string_view text, std::int32_t &out);

// The conversion messages for a text that is no number, or no whole number (the text cut to 255 bytes).
std::string NotANumberText(std::string_view text);
std::string NotAnIntegerText(std::string_view text);

} // namespace zr
