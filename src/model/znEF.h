#pragma once
// The formula: an output variable computed from input variables.
#include <cstdint>
#include <string>
#include <vector>

#include "model/znComponent.h"
#include "model/znProc.h"

namespace zr {

class TEF : public TZantComponent {
public:
  // Raises when the owner is not a processor.
  explicit TEF(TZantComponent *owner);

  void SetParam(const std::string &key, const std::string &value) override;
  std::string GetParam(const std::string &key) override;
  std::string GetParamRaw(const std::string &key) override;
  double GetParamValue(const std::string &key) const;

  // The edges from the formula's input variables to its output variable.
  virtual std::vector<TVarEdgeTerm> DependencyTerms() const;

  // Hooks of a variable's deletion: RemoveVariable while the variable is unregistered but still in
  // the list, AfterVariableDeleted once it has left the list.
  virtual void RemoveVariable(std::int32_t /*order*/) {}
  virtual void AfterVariableDeleted() {}

  // The accepted laboratory shift was applied in this step.
  bool LabAccepted = false;
  // What the processor cycle runs; empty until the formula is built.
  virtual void Calculate() {}
  virtual void PrepareRun() {}
  virtual void ResetOptimization() {}
  // Inputs 1..InputCount() by their variables' Orders; the output variable's list index and Order.
  virtual std::int32_t InputCount() const { return 0; }
  virtual std::int32_t InputOrder(std::int32_t /*i*/) const { return -1; }
  virtual std::int32_t OutputIndex() const { return -1; }
  virtual std::int32_t OutputOrder() const { return -1; }
};

} // namespace zr
