#include "model/znMnemo.h"

namespace zr {

TMnemo::TMnemo(TZantComponent *owner) : TZantComponent(ctMnemo, owner) {}

} // namespace zr
