#pragma once
// The parameter keys that every component kind shares, answered in one place.
#include <cstdint>
#include <string>

#include "model/znComponent.h"

namespace zr {

class TAttrEditor;

// True when the whole text is a decimal 32-bit integer (an optional sign, then digits).
bool TryTextToInt32(const std::string &text, std::int32_t &out);

// A mode given as text: an integer gives its low byte, any other text goes through ParseMode.
TComponentMode ModeFromText(const std::string &text);

// "name", "comment", "order", "actmode", "reqmode" and "status" (any letter case).
// SetCommonParam answers whether the key was one of them; any other key changes nothing.
bool SetCommonParam(TZantComponent &c, const std::string &key, const std::string &value);
// The display text (raw false) or the stored text (raw true); "null" for any other key.
std::string GetCommonParam(const TZantComponent &c, const std::string &key, bool raw);
// The numeric value; 0 for texts and for any other key.
double GetCommonParamValue(const TZantComponent &c, const std::string &key);

// The editor pair of a kind's parameter table: every row's display text into its value cell,
// and every row marked "w" or "a" back through SetParam.
void ParamsToTable(TZantComponent &c, TAttrEditor &table);
void ParamsFromTable(TZantComponent &c, const TAttrEditor &table);

} // namespace zr
