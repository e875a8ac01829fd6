#pragma once
#include <string>

namespace zr {

// Whether two names reach one file: the same inode when both exist, else the same normal path. An
// empty name reaches none.
bool SameFile(const std::string &a, const std::string &b);

} // namespace zr
