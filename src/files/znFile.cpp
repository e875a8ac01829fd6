#include "files/znFile.h"

namespace zr {

TZantAppFile::TZantAppFile() : Doc(nlohmann::json::object()) {}

} // namespace zr
