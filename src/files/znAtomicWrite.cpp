#include "files/znAtomicWrite.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include <dirent.h>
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

std::atomic<bool> &NamedOnly() {
  static std::atomic<bool> named{false};
  return named;
}

void Stage(AtomicWriteStage stage) {
  if (FaultHook()) FaultHook()(stage);
}

std::string FailureText(std::string_view failure, const std::string &path, std::string_view cause) {
  std::string text(failure);
  text += path;
  text += ": ";
  text += cause;
  return text;
}

// The file a write really replaces: a symbolic link (or a chain of them) is followed to its end.
std::filesystem::path ResolveTarget(const std::string &path, std::string_view failure) {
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
  throw Error(FailureText(failure, path, "слишком много символических ссылок"));
}

mode_t TargetMode(const std::filesystem::path &target, const std::string &shown, std::string_view failure) {
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) throw Error(FailureText(failure, shown, "это не обычный файл"));
    return st.st_mode & 07777;
  }
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

constexpr std::size_t kWriteBuffer = 1 << 16;
// Six letters or digits, as mkstemp made them, so leftovers of older versions are found too.
constexpr std::size_t kSuffixLength = 6;
constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr int kNameTries = 100;

// Temporaries start with a dot and never end in the target's extension, so a file dialog never
// offers a leftover.
std::string TemporaryPrefix(const std::filesystem::path &target) {
  return "." + target.filename().string() + std::string(kTemporaryMark);
}

// The file name whose temporary name is: ".<target>.tmp-" and the suffix; empty for any other name.
std::string_view TemporaryTarget(std::string_view name) {
  if (name.size() <= 1 + kTemporaryMark.size() + kSuffixLength || name.front() != '.') return {};
  const std::string_view suffix = name.substr(name.size() - kSuffixLength);
  for (char c : suffix)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return {};
  const std::size_t mark = name.size() - kSuffixLength - kTemporaryMark.size();
  if (name.substr(mark, kTemporaryMark.size()) != kTemporaryMark) return {};
  return name.substr(1, mark - 1);
}

// Names need only differ between writers: the pid keeps forked children apart, the counter the
// writes of one process, and a taken name is drawn again.
std::string RandomSuffix() {
  static std::atomic<std::uint64_t> counter{0};
  static const std::uint64_t start = [] {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(ts.tv_nsec);
  }();
  // splitmix64
  std::uint64_t x =
      start ^ (static_cast<std::uint64_t>(::getpid()) << 40) ^ (++counter * 0x9E3779B97F4A7C15u);
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
  x ^= x >> 31;
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string out(kSuffixLength, ' ');
  for (char &c : out) {
    c = kLetters[x % 62];
    x /= 62;
  }
  return out;
}

} // namespace

// Only a tidy-up: whatever it cannot do is left for the next write.
void RemoveStaleTemporaries(const std::string &dir, const std::function<bool(std::string_view)> &isTarget) {
  DIR *d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  const int dfd = ::dirfd(d);
  // File times come from the real clock, so the age is measured on it too.
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const uid_t me = ::geteuid();
  constexpr std::int64_t kNano = 1'000'000'000;
  const std::int64_t oldest = static_cast<std::int64_t>(now.tv_sec) * kNano + now.tv_nsec -
                              std::chrono::nanoseconds(kStaleTemporaryAge).count();
  while (const dirent *e = ::readdir(d)) {
    const std::string_view target = TemporaryTarget(e->d_name);
    if (target.empty() || !isTarget(target)) continue;
    struct stat st {};
    if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != me) continue;
    const std::int64_t changed = static_cast<std::int64_t>(st.st_mtim.tv_sec) * kNano + st.st_mtim.tv_nsec;
    if (changed < oldest) ::unlinkat(dfd, e->d_name, 0);
  }
  ::closedir(d);
}

namespace {

// An unnamed file is given its name through /proc, which needs no privilege.
bool CanNameUnnamedFiles() {
  static const bool can = ::access("/proc/self/fd", X_OK) == 0;
  return can;
}

std::string ProcFdPath(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

} // namespace

void SetAtomicWriteFaultHook(std::function<void(AtomicWriteStage)> hook) {
  FaultHook() = std::move(hook);
}

void SetAtomicWriteNamedTemporaries(bool named) {
  NamedOnly() = named;
}

AtomicFileWriter::AtomicFileWriter(const std::string &path, std::string_view failure) : failure_(failure) {
  const std::filesystem::path target = ResolveTarget(path, failure_);
  shown_ = target.string();
  const mode_t mode = TargetMode(target, shown_, failure_);
  dir_ = target.parent_path().empty() ? "." : target.parent_path().string();
  const std::string prefix = TemporaryPrefix(target);
  const std::string own = target.filename().string();
  RemoveStaleTemporaries(dir_, [&own](std::string_view name) { return name == own; });
  if (!NamedOnly() && CanNameUnnamedFiles())
    fd_ = ::open(dir_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  // Where the filesystem cannot make an unnamed file, the temporary is named from the start; that
  // attempt also reports a missing folder or a refused permission.
  for (int tries = 1; fd_ < 0; ++tries) {
    temp_ = dir_ + "/" + prefix + RandomSuffix();
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd_ < 0 && (errno != EEXIST || tries == kNameTries)) {
      const int err = errno;
      temp_.clear();
      Fail(err);
    }
  }
  try {
    Stage(AtomicWriteStage::Created);
    if (::fchmod(fd_, mode) != 0) Fail(errno);
  } catch (...) {
    ::close(fd_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
    throw;
  }
  buffer_.reserve(kWriteBuffer);
}

AtomicFileWriter::~AtomicFileWriter() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

void AtomicFileWriter::Fail(int err) const {
  throw Error(FailureText(failure_, shown_, std::strerror(err)));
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
      Fail(errno);
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

void AtomicFileWriter::Close() {
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) Fail(errno);
}

void AtomicFileWriter::Write(std::string_view bytes) {
  if (finished_) throw Error(FailureText(failure_, shown_, "файл уже закрыт"));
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
  if (::fsync(fd_) != 0) Fail(errno);
  // An unnamed temporary stays open: its descriptor is the only way to give it a name.
  if (!temp_.empty()) Close();
  finished_ = true;
  Stage(AtomicWriteStage::Synced);
}

void AtomicFileWriter::GiveName() {
  const std::string source = ProcFdPath(fd_);
  const std::string prefix = TemporaryPrefix(std::filesystem::path(shown_));
  for (int tries = 1;; ++tries) {
    std::string name = dir_ + "/" + prefix + RandomSuffix();
    if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temp_ = std::move(name);
      break;
    }
    if (errno != EEXIST || tries == kNameTries) Fail(errno);
  }
  Close();
}

void AtomicFileWriter::Commit() {
  Finish();
  if (temp_.empty()) GiveName();
  Stage(AtomicWriteStage::Linked);
  if (::rename(temp_.c_str(), shown_.c_str()) != 0) Fail(errno);
  committed_ = true;
  // Make the rename itself durable; a failure here no longer risks the contents.
  int dfd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

void WriteFileAtomic(const std::string &path, std::string_view bytes, std::string_view failure) {
  AtomicFileWriter file(path, failure);
  file.Write(bytes);
  file.Commit();
}

namespace {

class FdCloser {
public:
  explicit FdCloser(int fd) : fd_(fd) {}
  ~FdCloser() {
    if (fd_ >= 0) ::close(fd_);
  }
  FdCloser(const FdCloser &) = delete;
  FdCloser &operator=(const FdCloser &) = delete;
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

private:
  int fd_;
};

} // namespace

void AppendFileWhole(const std::string &path, std::string_view bytes, bool create, std::string_view failure) {
  const auto fail = [&](int err) { throw Error(FailureText(failure, path, std::strerror(err))); };
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | (create ? O_CREAT : 0), 0666);
  if (fd < 0) fail(errno);
  FdCloser closer(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) fail(errno);
  const off_t before = st.st_size;
  const char *p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      if (::ftruncate(fd, before) != 0) {
        // Nothing more can be done; the error below says what went wrong first.
      }
      fail(err);
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::close(closer.Release()) != 0) fail(errno);
}

} // namespace zr
