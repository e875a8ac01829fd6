/*
 * Keeps the run-time archive CSV: a header line of column names that starts with "SystemTime;",
 * and one stamped row per write. Each row write first checks the header. The current
 * configuration's header MD5, cached by shape, is compared with the digest stored for the bound
 * file, and a mismatch rotates the archive. Rotation reads the old file once, copying its bytes to
 * the "_old" file and remapping every row by column name into the new file, both through atomic
 * writers. All state lives in the context's TArchiveState.
 */
#include "files/UnitArchive.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unordered_map>

#include <sys/stat.h>

#include "files/ArchiveColumns.h"
#include "files/ArchiveStamp.h"
#include "files/Md5.h"
#include "files/znAtomicWrite.h"
#include "model/znContext.h"
#include "model/znError.h"

namespace zr {

namespace {

// A non-empty file whose first line lacks this start is never overwritten or rotated.
constexpr std::string_view kHeaderStart = "SystemTime;";

[[noreturn]] void ReadFailure(const std::string &path, int err) {
  throw Error("Ошибка чтения файла " + path + ": " + std::strerror(err));
}

// Size of a file; -1 when it does not exist.
long long FileSize(const std::string &path) {
  // A missing file reports -1, so callers treat it like an empty one; any other stat failure
  // raises an error.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return -1;
    ReadFailure(path, errno);
  }
  return static_cast<long long>(st.st_size);
}

void RequireArchiveName(const TArchiveState &s) {
  if (s.ArchiveFileName.empty()) throw Error("Ошибка: файл архива не задан");
}

// Only an archive of ours, or nothing yet, may be replaced or rewritten.
void RequireArchiveFile(const std::string &path) {
  if (FileSize(path) <= 0) return;
  if (!ReadFirstLine(path).starts_with(kHeaderStart))
    throw Error("Ошибка: файл " + path + " не является архивом, он оставлен без изменений");
}

// Ties the digest to the file it came from, so binding another file is noticed by
// CheckArchiveHeader.
void StoreHeader(TArchiveState &s, const std::string &header) {
  s.StoredHeaderDigest = Md5Hex(header);
  s.DigestFileName = s.ArchiveFileName;
}

} // namespace

TArchiveState &Archive() {
  auto &data = ctx().ArchiveData;
  if (!data) data = std::make_unique<TArchiveState>();
  return *data;
}

void AssignArchiveFile(const std::string &boxText) {
  TArchiveState &s = Archive();
  s.SourceFileName.clear();
  if (s.ArchiveOn || boxText.empty()) return;
  s.ArchiveFileName = boxText;
  s.ArchiveOn = true;
}

void SelectArchiveFile(const std::string &path) {
  TArchiveState &s = Archive();
  s.ArchiveBoxText = path;
  s.ArchiveFileName = path;
  // Clearing ArchiveOn lets the next AssignArchiveFile bind the new name.
  s.ArchiveOn = false;
}

std::string ArchiveHeaderText() {
  std::string header;
  AppendArchiveHeader(header);
  return header;
}

std::string HeaderDigest() {
  TArchiveState &s = Archive();
  // ArchiveShapeKey fills a reused scratch vector; the swap stores the new key without a copy and
  // keeps both buffers' capacity.
  ArchiveShapeKey(s.ScratchKey);
  // The MD5 is rebuilt only on the first call or after the shape key changed.
  if (!s.ShapeKnown || s.ScratchKey != s.ShapeKey) {
    s.ShapeDigest = Md5Hex(ArchiveHeaderText());
    s.ShapeKey.swap(s.ScratchKey);
    s.ShapeKnown = true;
  }
  return s.ShapeDigest;
}

void WriteArchiveHeader() {
  TArchiveState &s = Archive();
  RequireArchiveName(s);
  RequireArchiveFile(s.ArchiveFileName);
  const std::string header = ArchiveHeaderText();
  // The file is replaced by the header alone. RequireArchiveFile has already refused anything that
  // is not an archive.
  WriteFileAtomic(s.ArchiveFileName, header + "\n");
  StoreHeader(s, header);
}

void CheckArchiveHeader() {
  TArchiveState &s = Archive();
  RequireArchiveName(s);
  // A missing or empty archive only needs a header; there are no rows to rotate.
  if (FileSize(s.ArchiveFileName) <= 0) {
    WriteArchiveHeader();
    return;
  }
  if (s.DigestFileName != s.ArchiveFileName) {
    // Another file was bound since the last header: its own header is the one to compare with.
    const std::string first = ReadFirstLine(s.ArchiveFileName);
    if (!first.starts_with(kHeaderStart))
      throw Error("Ошибка: файл " + s.ArchiveFileName + " не является архивом, он оставлен без изменений");
    StoreHeader(s, first);
  }
  // A configuration with other columns gives another digest, so the archive rotates before the
  // next row lands under a header that no longer fits it.
  if (HeaderDigest() != s.StoredHeaderDigest) RotateArchive();
}

void WriteArchiveRow() {
  CheckArchiveHeader();
  TArchiveState &s = Archive();
  // The buffer lives in the state, so every row reuses its capacity.
  std::string &row = s.RowBuffer;
  row.clear();
  row += ArchiveStampText();
  row += ';';
  AppendArchiveValues(row);
  row += '\n';
  AppendFileWhole(s.ArchiveFileName, row);
}

std::string OldArchiveName(const std::string &archive) {
  // Only '/' separates directories here. E.g. "/data/arc.v1.csv" gives "/data/arc_old", and
  // "/x.d/arc" gives "/x.d/arc_old", because dots before the last slash are ignored.
  const std::size_t slash = archive.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = archive.find('.', start);
  return (dot == std::string::npos ? archive : archive.substr(0, dot)) + "_old";
}

std::int32_t CountFields(std::string_view line) {
  std::int32_t n = 0;
  for (char c : line)
    n += c == ';' ? 1 : 0;
  return n;
}

void SplitArchiveFields(std::string_view line, std::vector<std::string_view> &fields) {
  // E.g. "a;;b;c" gives "a", "" and "b". The views point into line, which must outlive them.
  fields.clear();
  std::size_t start = 0;
  for (std::size_t i = 0; i < line.size(); ++i)
    if (line[i] == ';') {
      fields.push_back(line.substr(start, i - start));
      start = i + 1;
    }
}

void ReadArchiveLines(const std::string &path, const std::function<bool(std::string_view line)> &onLine,
                      const TArchiveProgress &progress,
                      const std::function<void(std::string_view bytes)> &onBytes) {
  // Binary mode hands bytes on unchanged; a "\r" before "\n" is stripped line by line instead.
  std::FILE *f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) ReadFailure(path, errno);
  struct Closer {
    std::FILE *f;
    ~Closer() { std::fclose(f); }
  } closer{f};
  // The size is taken once at the start; when there is none, progress reports done of done.
  const long long total = FileSize(path);
  std::uint64_t done = 0;
  std::string carry;
  // Chunks of 64 KiB keep memory constant; a line crossing a chunk boundary is built up in carry.
  char buf[1 << 16];
  bool going = true;
  while (going) {
    const std::size_t n = std::fread(buf, 1, sizeof buf, f);
    if (n == 0) {
      if (std::ferror(f)) ReadFailure(path, errno != 0 ? errno : EIO);
      break;
    }
    const std::string_view chunk(buf, n);
    // onBytes gets each chunk whole before that chunk's lines; RotateArchive uses this to copy the
    // file byte for byte.
    if (onBytes) onBytes(chunk);
    std::size_t start = 0;
    while (going) {
      const std::size_t end = chunk.find('\n', start);
      if (end == std::string_view::npos) {
        carry.append(chunk.substr(start));
        break;
      }
      std::string_view line = chunk.substr(start, end - start);
      if (!carry.empty()) {
        carry.append(line);
        // The view now points into carry, which is cleared only after onLine returns.
        line = carry;
      }
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      // onLine returning false ends both loops, and the rest of the file is never read.
      going = onLine(line);
      carry.clear();
      start = end + 1;
    }
    done += n;
    if (progress) progress(done, total < 0 ? done : static_cast<std::uint64_t>(total));
  }
  // A last line without "\n" is still handed on, unless reading was stopped.
  if (going && !carry.empty()) {
    std::string_view line = carry;
    if (line.back() == '\r') line.remove_suffix(1);
    onLine(line);
  }
}

std::string ReadFirstLine(const std::string &path) {
  // A missing or empty file gives "" without being opened.
  if (FileSize(path) <= 0) return {};
  std::string first;
  ReadArchiveLines(path, [&first](std::string_view line) {
    first = line;
    return false;
  });
  return first;
}

void RotateArchive() {
  TArchiveState &s = Archive();
  RequireArchiveName(s);
  const std::string &archive = s.ArchiveFileName;
  // With no old rows to keep, a fresh header is enough.
  if (FileSize(archive) <= 0) {
    WriteArchiveHeader();
    return;
  }
  const std::string oldHeader = ReadFirstLine(archive);
  if (!oldHeader.starts_with(kHeaderStart))
    throw Error("Ошибка: файл " + archive + " не является архивом, он оставлен без изменений");
  const std::string header = ArchiveHeaderText();

  // Each new column takes the old column of the same name, the first one when names repeat.
  std::vector<std::string_view> oldNames, newNames, fields;
  SplitArchiveFields(oldHeader, oldNames);
  SplitArchiveFields(header, newNames);
  // The views point into oldHeader and header, which live until the function returns.
  std::unordered_map<std::string_view, std::int32_t> byName;
  byName.reserve(oldNames.size());
  for (std::size_t i = 0; i < oldNames.size(); ++i)
    byName.emplace(oldNames[i], static_cast<std::int32_t>(i));
  // -1 marks a new column with no old match, and its rows get an empty field. E.g. old
  // "SystemTime;A;B;" and new "SystemTime;B;C;" give source {0, 2, -1}.
  std::vector<std::int32_t> source(newNames.size(), -1);
  for (std::size_t j = 0; j < newNames.size(); ++j)
    if (auto it = byName.find(newNames[j]); it != byName.end()) source[j] = it->second;

  // Both files are written in full beside their targets before either replaces anything.
  AtomicFileWriter old(OldArchiveName(archive));
  AtomicFileWriter fresh(archive);
  fresh.Write(header);
  fresh.Write("\n");
  std::string line;
  bool first = true;
  ReadArchiveLines(
      archive,
      [&](std::string_view text) {
        // The old header line is skipped, because fresh already holds the new one.
        if (first) {
          first = false;
          return true;
        }
        SplitArchiveFields(text, fields);
        line.clear();
        for (std::int32_t k : source) {
          // A short old row leaves the missing fields empty, which keeps the columns aligned.
          if (k >= 0 && static_cast<std::size_t>(k) < fields.size())
            line += fields[static_cast<std::size_t>(k)];
          line += ';';
        }
        line += '\n';
        fresh.Write(line);
        return true;
      },
      s.Progress, [&old](std::string_view bytes) { old.Write(bytes); });
  old.Finish();
  fresh.Finish();
  old.Commit();
  fresh.Commit();
  // The stored digest changes only after both commits, so after a failed rotation the next check
  // rotates again.
  StoreHeader(s, header);
}

} // namespace zr
