/*
 * Gives the compiler and interpreter their only access to TScriptTF: building a block, reading its
 * name, and stepping it by one input. MakeScriptBlock sets the name, both coefficient texts, the
 * gain and the initial output before calling Prepare, so Prepare sees every field filled.
 */
#include "rules/znScriptBlock.h"

#include "calc/uScriptTF.h"

namespace zr {

bool ScriptBlocksAvailable() {
  return true;
}

std::shared_ptr<TScriptTF> MakeScriptBlock(const std::string &name, const std::string &numerator,
                                           const std::string &denominator, double gain, double initial) {
  auto block = std::make_shared<TScriptTF>();
  block->Name = name;
  block->NumText = numerator;
  block->DenText = denominator;
  block->Gain = gain;
  block->InitialOutput = initial;
  block->Prepare();
  return block;
}

const std::string &ScriptBlockName(const TScriptTF &block) {
  return block.Name;
}

double StepScriptBlock(TScriptTF &block, double input) {
  return block.Step(input);
}

} // namespace zr
