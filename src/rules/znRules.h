#pragma once
// The rule-set component.
#include <string>

#include "model/znComponent.h"

namespace zr {

class TRuleSet : public TZantComponent {
public:
  // Raises when the owner is not a processor.
  explicit TRuleSet(TZantComponent *owner);

  void SetParam(const std::string &key, const std::string &value) override;
  std::string GetParam(const std::string &key) override;
  std::string GetParamRaw(const std::string &key) override;
  double GetParamValue(const std::string &key) const;

  // What the processor cycle runs; empty until the rule engine is built.
  virtual void Execute() {}
  virtual void PrepareRun() {}
};

} // namespace zr
