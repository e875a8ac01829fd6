#include "model/znVS.h"

#include <algorithm>

#include "model/znBaseParams.h"
#include "model/znProc.h"

namespace zr {

TVarSet::TVarSet(TZantComponent *owner) : TZantComponent(ctVarSet, owner) {
  MemberIndex.fill(-1);
  MemberOrder.fill(-1);
}

void TVarSet::SetParam(const std::string &key, const std::string &value) {
  SetCommonParam(*this, key, value);
}
std::string TVarSet::GetParam(const std::string &key) {
  return GetCommonParam(*this, key, false);
}
std::string TVarSet::GetParamRaw(const std::string &key) {
  return GetCommonParam(*this, key, true);
}
double TVarSet::GetParamValue(const std::string &key) const {
  return GetCommonParamValue(*this, key);
}

void TVarSet::Compact() {
  const std::int32_t n = std::clamp<std::int32_t>(varn, 0, 100);
  std::int32_t kept = 0;
  for (std::int32_t m = 1; m <= n; ++m) {
    const std::int32_t order = MemberOrder[m];
    if (order == -1) continue;
    bool repeated = false;
    for (std::int32_t k = 1; k <= kept && !repeated; ++k)
      repeated = MemberOrder[k] == order;
    if (repeated) continue;
    ++kept;
    MemberOrder[kept] = order;
    Essential[kept] = Essential[m];
  }
  for (std::int32_t m = kept + 1; m <= n; ++m) {
    MemberOrder[m] = -1;
    MemberIndex[m] = -1;
    Essential[m] = false;
  }
  varn = kept;
  const auto *proc = static_cast<const TProc *>(Owner);
  for (std::int32_t m = 1; m <= kept; ++m)
    MemberIndex[m] = proc->OrderToIndex(MemberOrder[m]);
}

} // namespace zr
