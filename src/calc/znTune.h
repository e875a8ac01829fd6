#pragma once
// The tune: the dynamic model from a controller's inputs to its outputs. It has no parameter keys.
#include <cstdint>
#include <vector>

#include "model/znComponent.h"
#include "model/znProc.h"

namespace zr {

class TVarSet;

class TTune : public TZantComponent {
public:
  // Raises when the owner is not a processor.
  explicit TTune(TZantComponent *owner);

  // The bound variable set (not owned), with its list index and Order.
  TVarSet *AssociatedVS = nullptr;
  std::int32_t AssociatedVSID = -1;
  std::int32_t AssociatedVSOrder = -1;

  // The edges from the model's inputs to its outputs.
  virtual std::vector<TVarEdgeTerm> DependencyTerms() const;

  // Hooks of deletions: RemoveVariable while the variable is unregistered but still in the list,
  // ResolveOrders once it has left the list; RemoveVarSet before the set is freed.
  virtual void RemoveVariable(std::int32_t /*order*/) {}
  virtual void ResolveOrders() {}
  virtual void RemoveVarSet(const TVarSet * /*set*/) {}
};

} // namespace zr
