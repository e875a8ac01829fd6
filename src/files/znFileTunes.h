#pragma once
// The application file's tunes: counts, binding, the flag and gain rows, the per-input and
// per-output lists, and the model elements of "MVTF" and "TF". The reader fills a tune the caller
// created and creates its elements.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "files/uJSON.h"

namespace zr {

class TTune;

// How a key of the flag rows stood in the file: a flag that reads 0 is told by what the file has.
enum class FlagKey : std::uint8_t { Missing, NotText, Blank, NoNumbers, Read };

// The model element items a tune's reading met: the (i, j) of each "TF" item in array order,
// and the number of "MVTF" items; and how the flag rows were read.
struct TuneElementsMet {
  std::vector<std::pair<std::int32_t, std::int32_t>> TF;
  std::int32_t MVTFItems = 0;
  // "Ctrl" itself (Read, Missing or NotText) and the number of rows it gave.
  FlagKey FlagCount = FlagKey::Missing;
  std::int32_t FlagRows = 0;
  // Each row 1..FlagRows, and the number of flags it held.
  std::array<FlagKey, 101> Row{};
  std::array<std::int32_t, 101> RowFlags{};
};

void WriteTune(TJSONDoc &doc, TTune &tune);
// met, when given, is filled as the reading goes, so a reading that fails keeps what it met.
void ReadTune(TJSONDoc &doc, TTune &tune, TuneElementsMet *met = nullptr);
// What of the items met the tune does not keep (its writer would not write it back): one text per
// item, "MVTF" first, each in array order.
std::vector<std::string> LostTuneElements(const TTune &tune, const TuneElementsMet &met);
// What a tune read from a file (or failed half-way) may lack: the input pair of every input
// 1..HVN and an element (kind 0, which outputs nothing) for every flag set without one.
void CompleteTuneElements(TTune &tune);

} // namespace zr
