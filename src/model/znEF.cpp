#include "model/znEF.h"

#include "model/znBaseParams.h"

namespace zr {

TEF::TEF(TZantComponent *owner) : TZantComponent(ctEF, owner) {}

void TEF::SetParam(const std::string &key, const std::string &value) {
  SetCommonParam(*this, key, value);
}
std::string TEF::GetParam(const std::string &key) {
  return GetCommonParam(*this, key, false);
}
std::string TEF::GetParamRaw(const std::string &key) {
  return GetCommonParam(*this, key, true);
}
double TEF::GetParamValue(const std::string &key) const {
  return GetCommonParamValue(*this, key);
}

std::vector<TVarEdgeTerm> TEF::DependencyTerms() const {
  return {};
}

} // namespace zr
