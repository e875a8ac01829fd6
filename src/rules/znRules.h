#pragma once
// The rule-set component: one rule engine with a name, a comment, an Order and modes.
#include <string>

#include "model/znComponent.h"
#include "rules/uRule.h"

namespace zr {

class TRuleSet : public TZantComponent {
public:
  // Raises when the owner is not a processor.
  explicit TRuleSet(TZantComponent *owner);

  TFRuleSet Engine;

  void ReqModeChanged(TComponentMode mode) override;
  void SetParam(const std::string &key, const std::string &value) override;
  std::string GetParam(const std::string &key) override;
  std::string GetParamRaw(const std::string &key) override;
  double GetParamValue(const std::string &key) const;

  TRule &AddRule();
  // The rule-set parameter table of the context, when it has more than one row.
  void FillParamTable();
  void ApplyParamTable();

  // One pass of the rules, unless there are none or the rule set is Inactive.
  virtual void Execute();
  // Links the rules to the processor's components before a run.
  virtual void PrepareRun();
};

} // namespace zr
