#pragma once
// A named selection of up to 100 of a processor's variables.
#include <array>
#include <cstdint>
#include <string>

#include "model/znComponent.h"

namespace zr {

class TVarSet : public TZantComponent {
public:
  // Raises when the owner is not a processor.
  explicit TVarSet(TZantComponent *owner);

  void SetParam(const std::string &key, const std::string &value) override;
  std::string GetParam(const std::string &key) override;
  std::string GetParamRaw(const std::string &key) override;
  double GetParamValue(const std::string &key) const;

  // Members, by position 1..varn: the variable's list index and Order, and whether it is essential.
  std::array<std::int32_t, 101> MemberIndex;
  std::array<std::int32_t, 101> MemberOrder;
  std::array<bool, 101> Essential{};
  std::int32_t varn = 0;

  // Drops members without an Order and repeated Orders, moving the rest up with their flags,
  // then finds the members' list indices again.
  void Compact();
};

} // namespace zr
