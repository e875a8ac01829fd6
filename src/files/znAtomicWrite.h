#pragma once
// Replaces a file's contents so that a crash or a failed write never leaves a half-written file:
// the bytes go to a temporary file beside the target, are flushed to disk and renamed over it.
// The temporary has no name until it is complete (where the filesystem allows), so a write killed
// before then leaves nothing behind; one killed between naming the complete temporary and the
// rename leaves that named temporary. Later writes of the same target remove such leftovers, as
// they remove those of the named mode.
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace zr {

// Stages at which a write can fail; the fault hook of the tests raises at one of them. At Linked the
// complete temporary has its name beside the target and only the rename is left.
enum class AtomicWriteStage { Created, Written, Synced, Linked };

// A temporary of the same target left this long ago belongs to a write that was killed; a younger
// one may belong to a write still going on in another process.
inline constexpr std::chrono::seconds kStaleTemporaryAge{60};

// The start of every failure message unless the caller names another.
inline constexpr std::string_view kWriteFailure = "Ошибка записи файла ";

// Writes bytes to path atomically. A symbolic link is followed and the file it names is replaced,
// so the link stays a link; an existing file keeps its permission bits. Raises zr::Error on failure
// ("<failure><file>: <cause>"), leaving the old file untouched and no temporary file behind.
void WriteFileAtomic(const std::string &path, std::string_view bytes,
                     std::string_view failure = kWriteFailure);

// The streaming form: bytes are written in pieces to a temporary file beside the target, in constant
// memory. Finish flushes it to disk; Commit renames it over the target. Until Commit the target is
// untouched, and an object left without Commit removes its temporary file. Raises zr::Error.
class AtomicFileWriter {
public:
  explicit AtomicFileWriter(const std::string &path, std::string_view failure = kWriteFailure);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter &) = delete;
  AtomicFileWriter &operator=(const AtomicFileWriter &) = delete;

  void Write(std::string_view bytes);
  void Finish();
  void Commit();
  // The file the commit replaces (a symbolic link followed).
  const std::string &Target() const { return shown_; }

private:
  [[noreturn]] void Fail(int err) const;
  void Flush();
  void WriteOut(std::string_view bytes);
  void Close();
  void GiveName();
  std::string failure_;
  std::string shown_;
  std::string dir_;
  // The temporary's name; empty while it has none.
  std::string temp_;
  std::string buffer_;
  int fd_ = -1;
  bool finished_ = false;
  bool committed_ = false;
};

// Appends bytes to an existing file (created first when create is set) as one piece: when the write
// stops part way (a full disk, the file size limit), the file is cut back to its length before, so
// a later append never joins a partial line. Raises zr::Error ("<failure><file>: <cause>").
void AppendFileWhole(const std::string &path, std::string_view bytes, bool create = false,
                     std::string_view failure = kWriteFailure);

// Removes this user's temporaries in dir, left more than kStaleTemporaryAge ago, of every file
// whose name isTarget accepts: killed writes of files that may never be written again.
void RemoveStaleTemporaries(const std::string &dir, const std::function<bool(std::string_view)> &isTarget);

// Test seam: called at every stage; whatever it throws aborts the write as a failure would.
void SetAtomicWriteFaultHook(std::function<void(AtomicWriteStage)> hook);
// Test seam: with true every write names its temporary from the start, as on a filesystem that
// cannot make unnamed files.
void SetAtomicWriteNamedTemporaries(bool named);

} // namespace zr
