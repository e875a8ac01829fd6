#pragma once
// The application file's rule sets: rules with their condition and action terms, fuzzy sets with
// their levels. The reader fills a rule set the caller created and creates what lies inside it.
#include "files/uJSON.h"

namespace zr {

class TRuleSet;

// The rule set's members with its "Rules" and "FuzzySets" arrays.
void WriteRuleSet(TJSONDoc &doc, TRuleSet &set);
void ReadRuleSet(TJSONDoc &doc, TRuleSet &set);

} // namespace zr
