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
};

} // namespace zr
