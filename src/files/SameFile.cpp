/*
 * Decides whether two path names lead to one file: existing files are compared by identity, others
 * by their normalized paths.
 */
#include "files/SameFile.h"

#include <filesystem>
#include <system_error>

namespace zr {

bool SameFile(const std::string &a, const std::string &b) {
  namespace fs = std::filesystem;
  if (a.empty() || b.empty()) return false;
  std::error_code ec;
  if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
  const fs::path pa = fs::weakly_canonical(a, ec);
  const fs::path pb = fs::weakly_canonical(b, ec);
  return pa == pb;
}

} // namespace zr
