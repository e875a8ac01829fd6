#pragma once
#include <filesystem>
#include <string>

namespace zr::test {

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  const std::filesystem::path &Path() const { return path_; }
  // Writes the bytes as they are and returns the file's full name.
  std::string Write(const std::string &name, const std::string &bytes) const;
  // Dates the file back so far that a later write counts it as left by a killed one.
  void Age(const std::string &name) const;

private:
  std::filesystem::path path_;
};

} // namespace zr::test
