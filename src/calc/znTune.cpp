#include "calc/znTune.h"

namespace zr {

TTune::TTune(TZantComponent *owner) : TZantComponent(ctTune, owner) {}

std::vector<TVarEdgeTerm> TTune::DependencyTerms() const {
  return {};
}

} // namespace zr
