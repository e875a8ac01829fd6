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

class TempFile {
public:
  explicit TempFile(const std::filesystem::path &target) {
    // The temporary name never ends in ".json", so a crash leaves nothing a file dialog offers.
    std::string dir = target.parent_path().empty() ? "." : target.parent_path().string();
    name_ = dir + "/." + target.filename().string() + ".tmp-XXXXXX";
    fd_ = ::mkstemp(name_.data());
    if (fd_ < 0) Fail(target.string(), errno);
  }
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(name_.c_str());
  }
  TempFile(const TempFile &) = delete;
  TempFile &operator=(const TempFile &) = delete;

  int fd() const { return fd_; }
  const std::string &name() const { return name_; }
  void CloseOrFail(const std::string &target) {
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) Fail(target, errno);
  }
  void Committed() { committed_ = true; }

private:
  std::string name_;
  int fd_ = -1;
  bool committed_ = false;
};

} // namespace

void SetAtomicWriteFaultHook(std::function<void(AtomicWriteStage)> hook) {
  FaultHook() = std::move(hook);
}

void WriteFileAtomic(const std::string &path, std::string_view bytes) {
  const std::filesystem::path target = ResolveTarget(path);
  const std::string shown = target.string();

  mode_t mode = 0;
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) throw Error("Ошибка записи файла " + shown + ": это не обычный файл");
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }

  TempFile tmp(target);
  Stage(AtomicWriteStage::Created);
  if (::fchmod(tmp.fd(), mode) != 0) Fail(shown, errno);
  const char *p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(tmp.fd(), p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(shown, errno);
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  Stage(AtomicWriteStage::Written);
  if (::fsync(tmp.fd()) != 0) Fail(shown, errno);
  tmp.CloseOrFail(shown);
  Stage(AtomicWriteStage::Synced);
  if (::rename(tmp.name().c_str(), target.c_str()) != 0) Fail(shown, errno);
  tmp.Committed();
  // Make the rename itself durable; a failure here no longer risks the contents.
  std::string dir = target.parent_path().empty() ? "." : target.parent_path().string();
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

} // namespace zr
