#include "model/znVar.h"

#include "model/znBaseParams.h"

namespace zr {

TVar::TVar(TZantComponent *owner) : TZantComponent(ctVar, owner) {}

void TVar::SetParam(const std::string &key, const std::string &value) {
  SetCommonParam(*this, key, value);
}
std::string TVar::GetParam(const std::string &key) {
  return GetCommonParam(*this, key, false);
}
std::string TVar::GetParamRaw(const std::string &key) {
  return GetCommonParam(*this, key, true);
}
double TVar::GetParamValue(const std::string &key) const {
  return GetCommonParamValue(*this, key);
}

} // namespace zr
