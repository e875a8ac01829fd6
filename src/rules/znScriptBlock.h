#pragma once
// The script's access to its transfer-function blocks, kept in one place.
#include <memory>
#include <string>

namespace zr {

class TScriptTF;

// Whether this build has the transfer-function block.
bool ScriptBlocksAvailable();
// A prepared block; raises zr::Error when the texts, the gain or the period are refused.
std::shared_ptr<TScriptTF> MakeScriptBlock(const std::string &name, const std::string &numerator,
                                           const std::string &denominator, double gain, double initial);
const std::string &ScriptBlockName(const TScriptTF &block);
double StepScriptBlock(TScriptTF &block, double input);

} // namespace zr
