#include "files/znAtomicWrite.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "model/znError.h"

namespace zr {

namespace {

std::function<void(AtomicWriteStage)> &FaultHook() {
  static std::function<void(AtomicWriteStage)> hook;
  return hook;
}

void Stage(AtomicWriteStage stage) {
  if (FaultHook()) FaultHook()(stage);
}

[[noreturn]] void Fail(const std::string &path, int err) {
  throw Error("Ошибка записи файла " + path + ": " + std::strerror(err));
}

// The file a write really replaces: a symbolic link (or a chain of them) is followed to its end.
std::filesystem::path ResolveTarget(const std::string &path) {
  namespace fs = std::filesystem;
  fs::path p(path);
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    auto st = fs::symlink_status(p, ec);
    if (ec || !fs::is_symlink(st)) return p;
    fs::path next = fs::read_symlink(p, ec);
    if (ec) return p;
    p = next.is_absolute() ? next : p.parent_path() / next;
  }
  throw Error("Ошибка записи файла " + path + ": слишком много символических ссылок");
}

mode_t TargetMode(const std::filesystem::path &target, const std::string &shown) {
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) throw Error("Ошибка записи файла " + shown + ": это не обычный файл");
    return st.st_mode & 07777;
  }
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

constexpr std::size_t kWriteBuffer = 1 << 16;

} // namespace

void SetAtomicWriteFaultHook(std::function<void(AtomicWriteStage)> hook) {
  FaultHook() = std::move(hook);
}

AtomicFileWriter::AtomicFileWriter(const std::string &path) {
  const std::filesystem::path target = ResolveTarget(path);
  shown_ = target.string();
  const mode_t mode = TargetMode(target, shown_);
  // The temporary name never ends in ".json", so a crash leaves nothing a file dialog offers.
  const std::string dir = target.parent_path().empty() ? "." : target.parent_path().string();
  temp_ = dir + "/." + target.filename().string() + ".tmp-XXXXXX";
  fd_ = ::mkstemp(temp_.data());
  if (fd_ < 0) Fail(shown_, errno);
  try {
    Stage(AtomicWriteStage::Created);
    if (::fchmod(fd_, mode) != 0) Fail(shown_, errno);
  } catch (...) {
    ::close(fd_);
    ::unlink(temp_.c_str());
    throw;
  }
  buffer_.reserve(kWriteBuffer);
}

AtomicFileWriter::~AtomicFileWriter() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_) ::unlink(temp_.c_str());
}

void AtomicFileWriter::Flush() {
  WriteOut(buffer_);
  buffer_.clear();
}

void AtomicFileWriter::WriteOut(std::string_view bytes) {
  const char *p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd_, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(shown_, errno);
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

void AtomicFileWriter::Write(std::string_view bytes) {
  if (finished_) throw Error("Ошибка записи файла " + shown_ + ": файл уже закрыт");
  if (buffer_.size() + bytes.size() > kWriteBuffer) Flush();
  if (bytes.size() >= kWriteBuffer) {
    WriteOut(bytes);
  } else {
    buffer_.append(bytes);
  }
}

void AtomicFileWriter::Finish() {
  if (finished_) return;
  Flush();
  Stage(AtomicWriteStage::Written);
  if (::fsync(fd_) != 0) Fail(shown_, errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) Fail(shown_, errno);
  finished_ = true;
  Stage(AtomicWriteStage::Synced);
}

void AtomicFileWriter::Commit() {
  Finish();
  if (::rename(temp_.c_str(), shown_.c_str()) != 0) Fail(shown_, errno);
  committed_ = true;
  // Make the rename itself durable; a failure here no longer risks the contents.
  const std::filesystem::path target(shown_);
  const std::string dir = target.parent_path().empty() ? "." : target.parent_path().string();
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

void WriteFileAtomic(const std::string &path, std::string_view bytes) {
  AtomicFileWriter file(path);
  file.Write(bytes);
  file.Commit();
}

} // namespace zr
