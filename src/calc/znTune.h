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
  virtual void RemoveVarSet(const TVarSet *set) {
    // Others compare their sets with it: it must not keep the address of a freed one.
    if (AssociatedVS == set) AssociatedVS = nullptr;
  }

  // What the processor cycle runs; empty until the model is built.
  virtual void Rebuild() {}
  virtual void Step() {}
  virtual void PredictSteadyState() {}
  virtual void ResetOutputs() {}

  // Read-only view for the supervision pass. Inputs are 1..InputCount(), outputs 1..OutputCount();
  // variables are list indices of the processor's variables, -1 for none.
  struct TElementView {
    bool Present = false;
    std::uint8_t Kind = 0; // 0: no model
    std::uint8_t Ctrl = 0; // 1: a control element
    std::int32_t InputVar = -1;
    std::int32_t OutputVar = -1;
  };
  virtual std::int32_t InputCount() const { return 0; }
  virtual std::int32_t OutputCount() const { return 0; }
  virtual std::int32_t InputVar(std::int32_t /*i*/) const { return -1; }
  virtual std::int32_t OutputVar(std::int32_t /*j*/) const { return -1; }
  // The model element of input i and output j.
  virtual TElementView Element(std::int32_t /*i*/, std::int32_t /*j*/) const { return {}; }
  virtual std::int32_t MVCount() const { return 0; }
  virtual std::int32_t CVCount() const { return 0; }
};

} // namespace zr
