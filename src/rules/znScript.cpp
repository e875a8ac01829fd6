#include "rules/znScript.h"

#include "model/znBaseParams.h"

namespace zr {

TScript::TScript(TZantComponent *owner) : TZantComponent(ctScript, owner) {}

void TScript::SetParam(const std::string &key, const std::string &value) {
  SetCommonParam(*this, key, value);
}
std::string TScript::GetParam(const std::string &key) {
  return GetCommonParam(*this, key, false);
}
std::string TScript::GetParamRaw(const std::string &key) {
  return GetCommonParam(*this, key, true);
}
double TScript::GetParamValue(const std::string &key) const {
  return GetCommonParamValue(*this, key);
}

} // namespace zr
