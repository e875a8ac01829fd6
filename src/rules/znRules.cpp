#include "rules/znRules.h"

#include "model/znBaseParams.h"

namespace zr {

TRuleSet::TRuleSet(TZantComponent *owner) : TZantComponent(ctRuleSet, owner) {}

void TRuleSet::SetParam(const std::string &key, const std::string &value) {
  SetCommonParam(*this, key, value);
}
std::string TRuleSet::GetParam(const std::string &key) {
  return GetCommonParam(*this, key, false);
}
std::string TRuleSet::GetParamRaw(const std::string &key) {
  return GetCommonParam(*this, key, true);
}
double TRuleSet::GetParamValue(const std::string &key) const {
  return GetCommonParamValue(*this, key);
}

} // namespace zr
