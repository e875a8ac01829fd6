#pragma once
// The script component.
#include <string>

#include "model/znComponent.h"

namespace zr {

class TScript : public TZantComponent {
public:
  // Raises when the owner is not a processor.
  explicit TScript(TZantComponent *owner);

  void SetParam(const std::string &key, const std::string &value) override;
  std::string GetParam(const std::string &key) override;
  std::string GetParamRaw(const std::string &key) override;
  double GetParamValue(const std::string &key) const;

  // What the processor cycle runs; empty until the script language is built.
  virtual void Execute() {}
  // Compiles again at the next run.
  virtual void MarkUncompiled() {}
};

} // namespace zr
