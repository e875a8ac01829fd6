/*
 * Makes a randomly named scratch folder under the system temporary folder and writes test files
 * into it. It can back-date those files so they look stale, and it removes the whole folder in the
 * destructor.
 */
#include "support/TempDir.h"

#include <charconv>
#include <chrono>
#include <ctime>
#include <fstream>
#include <random>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>

#include "files/znAtomicWrite.h"

namespace zr::test {

TempDir::TempDir() {
  std::random_device rd;
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    char buf[16];
    // The random number in hexadecimal names the folder. create_directory returns false when the
    // name already exists, so up to 100 names are tried before throwing.
    const auto res = std::to_chars(buf, buf + sizeof buf, rd(), 16);
    auto candidate = base / ("zr-test-" + std::string(buf, res.ptr));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Write(const std::string &name, const std::string &bytes) const {
  const auto file = path_ / name;
  std::ofstream out(file, std::ios::binary);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + file.string());
  return file.string();
}

void TempDir::Age(const std::string &name) const {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(kStaleTemporaryAge).count();
  // The file is set five seconds past kStaleTemporaryAge, for both access and modification time,
  // so it lies just beyond the limit rather than on it.
  const std::time_t then = std::time(nullptr) - seconds - 5;
  const timespec times[2] = {{then, 0}, {then, 0}};
  if (::utimensat(AT_FDCWD, (path_ / name).c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
    throw std::runtime_error("cannot date back " + name);
}

} // namespace zr::test
