#pragma once
// Reads chosen columns of the run-time archive back for the chart window: one streaming pass, each
// line split only up to the highest field needed, with a cache of the parsed time stamps, columns and
// row owners' names so that choosing again on an archive that only grew reads only the new rows.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zr {

// The file the reader reads; tests count what is read through it.
class TArchiveSource {
public:
  virtual ~TArchiveSource() = default;
  // The file's size; none when it cannot be opened.
  virtual std::optional<std::uint64_t> Size(const std::string &path) = 0;
  // Hands the bytes from offset to the end in chunks until onChunk answers false. Raises zr::Error
  // when the file cannot be read.
  virtual void Read(const std::string &path, std::uint64_t offset,
                    const std::function<bool(std::string_view chunk)> &onChunk) = 0;
};

// The file system.
class TArchiveFileSource : public TArchiveSource {
public:
  std::optional<std::uint64_t> Size(const std::string &path) override;
  void Read(const std::string &path, std::uint64_t offset,
            const std::function<bool(std::string_view chunk)> &onChunk) override;
};

// The field number (from 1, the stamp being field 1) of each key in the header line, 0 when none:
// a key matches a field when its first occurrence in it, ASCII letters folded, ends at the field's
// last or next-to-last character; a field goes to every key that matches it, and a later field
// overrides an earlier one.
std::vector<std::int32_t> FindArchiveColumns(std::string_view header, std::span<const std::string> keys);

// A number field as the archive writes it (the system's decimal mark); 0 for anything else.
double ArchiveNumber(std::string_view field);

// Called with (bytes done, bytes in all); false cancels.
using TArchiveReadProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// Whose rows a read hands: those whose field headed exactly Field holds exactly Name, as the archive
// writes it. A row with that field empty or missing is nobody's.
struct TArchiveRowOwner {
  std::string Field;
  std::string Name;
};

class TArchiveReader {
public:
  explicit TArchiveReader(TArchiveSource &source) : Source_(source) {}

  // Reads the keys' columns and hands every row, or with an owner only the owner's rows (none when the
  // header has no field of that name): its stamp (a TDateTime) and one value per key. A key without a
  // column, an empty field and a first line too short for the column give NaN, no value; a later line
  // too short for a column repeats the value handed before for that key.
  // False when the file cannot be opened or the progress cancels. A bad stamp raises zr::Error.
  bool Load(const std::string &path, std::span<const std::string> keys,
            const std::function<void(double stamp, std::span<const double> values)> &onRow,
            const TArchiveReadProgress &progress = {}, const TArchiveRowOwner *owner = nullptr);

  // Forgets every parsed row.
  void Drop();
  // Numbers the cache holds, stamps included.
  std::uint64_t CachedNumbers() const;

private:
  // A column of numbers, or of names kept as ids into Names_ (-1 for an empty or missing field).
  struct Column {
    std::int32_t Field = 0;
    bool Names = false;
    std::vector<double> Values;
    std::vector<std::int32_t> Ids;
  };
  bool StillValid(const std::string &path, std::uint64_t size);
  bool ReadHeader(const std::string &path);
  // Parses the new rows into every column and the rows already parsed into the columns from
  // Columns_[firstFresh] on.
  bool Scan(const std::string &path, std::uint64_t size, std::size_t firstFresh,
            const TArchiveReadProgress &progress);
  Column *Find(std::int32_t field, bool names);
  std::int32_t NameId(std::string_view name, std::int32_t previous);
  void Trim(const std::vector<std::int32_t> &keep, std::int32_t keepNames);

  TArchiveSource &Source_;
  std::string Path_;
  std::string Header_;
  // Bytes of whole lines parsed, the header's own line included.
  std::uint64_t HeaderEnd_ = 0;
  std::uint64_t End_ = 0;
  // The last parsed line and where it starts: the file is the same file while it still holds it.
  std::uint64_t LastAt_ = 0;
  std::string Last_;
  std::vector<double> Stamps_;
  // Each row's number of fields, as far as it was split: a column past it was not in the line.
  std::vector<std::int32_t> Widths_;
  std::vector<Column> Columns_;
  std::vector<std::string> Names_;
  std::unordered_map<std::string, std::int32_t> NameIds_;
};

} // namespace zr
