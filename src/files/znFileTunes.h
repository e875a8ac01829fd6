#pragma once
// The application file's tunes: counts, binding, the flag and gain rows, the per-input and
// per-output lists, and the model elements of "MVTF" and "TF". The reader fills a tune the caller
// created and creates its elements.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "files/uJSON.h"

namespace zr {

class TTune;

// The model element items a tune's reading met: the (i, j) of each "TF" item in array order,
// and the number of "MVTF" items.
struct TuneElementsMet {
  std::vector<std::pair<std::int32_t, std::int32_t>> TF;
  std::int32_t MVTFItems = 0;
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
