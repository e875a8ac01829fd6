#pragma once
// The mimic diagram component. It has no parameter keys.
#include "model/znComponent.h"

namespace zr {

class TMnemo : public TZantComponent {
public:
  // Raises when the owner is not a processor.
  explicit TMnemo(TZantComponent *owner);
};

} // namespace zr
