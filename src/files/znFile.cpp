#include "files/znFile.h"

namespace zr {

TZantAppFile::TZantAppFile() = default;

} // namespace zr
