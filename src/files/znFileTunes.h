#pragma once
// The application file's tunes: counts, binding, the flag and gain rows, the per-input and
// per-output lists, and the model elements of "MVTF" and "TF". The reader fills a tune the caller
// created and creates its elements.
#include "files/uJSON.h"

namespace zr {

class TTune;

void WriteTune(TJSONDoc &doc, TTune &tune);
void ReadTune(TJSONDoc &doc, TTune &tune);
// What a tune read from a file (or failed half-way) may lack: the input pair of every input
// 1..HVN and an element (kind 0, which outputs nothing) for every flag set without one.
void CompleteTuneElements(TTune &tune);

} // namespace zr
