#pragma once
// Replaces a file's contents so that a crash or a failed write never leaves a half-written file:
// the bytes go to a temporary file beside the target, are flushed to disk and renamed over it.
#include <functional>
#include <string>
#include <string_view>

namespace zr {

// Stages at which a write can fail; the fault hook of the tests raises at one of them.
enum class AtomicWriteStage { Created, Written, Synced };

// Writes bytes to path atomically. A symbolic link is followed and the file it names is replaced,
// so the link stays a link; an existing file keeps its permission bits. Raises zr::Error on failure,
// leaving the old file untouched and no temporary file behind.
void WriteFileAtomic(const std::string &path, std::string_view bytes);

// The streaming form: bytes are written in pieces to a temporary file beside the target, in constant
// memory. Finish flushes and closes it; Commit renames it over the target. Until Commit the target is
// untouched, and an object left without Commit removes its temporary file. Raises zr::Error.
class AtomicFileWriter {
public:
  explicit AtomicFileWriter(const std::string &path);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter &) = delete;
  AtomicFileWriter &operator=(const AtomicFileWriter &) = delete;

  void Write(std::string_view bytes);
  void Finish();
  void Commit();
  // The file the commit replaces (a symbolic link followed).
  const std::string &Target() const { return shown_; }

private:
  void Flush();
  void WriteOut(std::string_view bytes);
  std::string shown_;
  std::string temp_;
  std::string buffer_;
  int fd_ = -1;
  bool finished_ = false;
  bool committed_ = false;
};

// Test seam: called at every stage; whatever it throws aborts the write as a failure would.
void SetAtomicWriteFaultHook(std::function<void(AtomicWriteStage)> hook);

} // namespace zr
