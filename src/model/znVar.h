#pragma once
// The process variable.
#include <string>

#include "model/znComponent.h"

namespace zr {

class TVar : public TZantComponent {
public:
  // Raises when the owner is not a processor.
  explicit TVar(TZantComponent *owner);

  void SetParam(const std::string &key, const std::string &value) override;
  std::string GetParam(const std::string &key) override;
  std::string GetParamRaw(const std::string &key) override;
  double GetParamValue(const std::string &key) const;

  bool LinkedRead = false;  // a server link reads this variable's value
  bool LinkedWrite = false; // a server link writes this variable's value
};

} // namespace zr
