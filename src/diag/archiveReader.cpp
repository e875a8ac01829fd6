#include "diag/archiveReader.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "diag/chartLimits.h"
#include "files/ArchiveStamp.h"
#include "model/znContext.h"
#include "model/znError.h"

namespace zr {

namespace {

constexpr std::size_t kChunk = 1 << 20;
constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

char FoldAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The end of the first occurrence of key in field, letters folded; npos when none.
std::size_t FirstOccurrenceEnd(std::string_view field, std::string_view key) {
  if (key.empty() || key.size() > field.size()) return std::string_view::npos;
  for (std::size_t at = 0; at + key.size() <= field.size(); ++at) {
    std::size_t i = 0;
    while (i < key.size() && FoldAscii(field[at + i]) == FoldAscii(key[i]))
      ++i;
    if (i == key.size()) return at + key.size();
  }
  return std::string_view::npos;
}

double StampValue(std::string_view field) {
  const TArchiveStamp s = ParseArchiveStamp(field);
  const double fraction = s.Ms / 86400000.0;
  return s.Day >= 0 ? static_cast<double>(s.Day) + fraction : static_cast<double>(s.Day) - fraction;
}

// Splits a line into fields up to the given field number (from 1); text after the last ";" is no
// field. Fields past `upTo` are not looked at.
void SplitUpTo(std::string_view line, std::int32_t upTo, std::vector<std::string_view> &fields) {
  fields.clear();
  std::size_t start = 0;
  while (static_cast<std::int32_t>(fields.size()) < upTo) {
    const std::size_t semi = line.find(';', start);
    if (semi == std::string_view::npos) break;
    fields.push_back(line.substr(start, semi - start));
    start = semi + 1;
  }
}

} // namespace

// ---- File source ----

std::optional<std::uint64_t> TArchiveFileSource::Size(const std::string &path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return std::nullopt;
  return static_cast<std::uint64_t>(size);
}

void TArchiveFileSource::Read(const std::string &path, std::uint64_t offset,
                              const std::function<bool(std::string_view chunk)> &onChunk) {
  std::FILE *f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) throw Error("Ошибка чтения файла " + path);
  struct Closer {
    std::FILE *f;
    ~Closer() { std::fclose(f); }
  } closer{f};
  if (std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0) throw Error("Ошибка чтения файла " + path);
  std::vector<char> buf(kChunk);
  for (;;) {
    const std::size_t n = std::fread(buf.data(), 1, buf.size(), f);
    if (n == 0) {
      if (std::ferror(f)) throw Error("Ошибка чтения файла " + path);
      return;
    }
    if (!onChunk(std::string_view(buf.data(), n))) return;
  }
}

// ---- Columns and numbers ----

std::vector<std::int32_t> FindArchiveColumns(std::string_view header, std::span<const std::string> keys) {
  std::vector<std::int32_t> indices(keys.size(), 0);
  std::int32_t f = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t semi = header.find(';', start);
    if (semi == std::string_view::npos) break;
    const std::string_view field = header.substr(start, semi - start);
    start = semi + 1;
    ++f;
    // Every key that matches takes the field: a key chosen twice charts the same column twice.
    for (std::size_t k = 0; k < keys.size(); ++k) {
      const std::size_t end = FirstOccurrenceEnd(field, keys[k]);
      if (end != std::string_view::npos && (end == field.size() || end + 1 == field.size())) indices[k] = f;
    }
  }
  return indices;
}

double ArchiveNumber(std::string_view field) {
  if (field.empty() || field.size() > 64) return 0;
  char text[64];
  const char mark = ctx().DecimalMark;
  for (std::size_t i = 0; i < field.size(); ++i)
    text[i] = field[i] == mark ? '.' : (field[i] == '.' && mark != '.' ? ',' : field[i]);
  const char *end = text + field.size();
  const char *from = text[0] == '+' ? text + 1 : text;
  double value = 0;
  const auto [ptr, ec] = std::from_chars(from, end, value, std::chars_format::general);
  if (ec != std::errc() || ptr != end) return 0;
  return value;
}

// ---- Reader ----

void TArchiveReader::Drop() {
  Path_.clear();
  Header_.clear();
  HeaderEnd_ = End_ = LastAt_ = 0;
  Last_.clear();
  Stamps_.clear();
  Stamps_.shrink_to_fit();
  Columns_.clear();
}

std::uint64_t TArchiveReader::CachedNumbers() const {
  std::uint64_t n = Stamps_.size();
  for (const Column &c : Columns_)
    n += c.Values.size();
  return n;
}

TArchiveReader::Column *TArchiveReader::Find(std::int32_t field) {
  for (Column &c : Columns_)
    if (c.Field == field) return &c;
  return nullptr;
}

// The cache belongs to this file while the file is at least as long and still holds the header and
// the last parsed line where they were; a rotated, shortened or other file is read afresh.
bool TArchiveReader::StillValid(const std::string &path, std::uint64_t size) {
  if (path != Path_ || HeaderEnd_ == 0 || size < End_) return false;
  const auto bytesAt = [&](std::uint64_t at, std::uint64_t want) {
    std::string out;
    Source_.Read(path, at, [&](std::string_view chunk) {
      out.append(chunk.substr(0, std::min<std::uint64_t>(chunk.size(), want - out.size())));
      return out.size() < want;
    });
    return out;
  };
  if (bytesAt(0, HeaderEnd_) != Header_ + '\n') return false;
  return LastAt_ < HeaderEnd_ || bytesAt(LastAt_, End_ - LastAt_) == Last_;
}

bool TArchiveReader::ReadHeader(const std::string &path) {
  std::string head;
  bool whole = false;
  Source_.Read(path, 0, [&](std::string_view chunk) {
    const std::size_t nl = chunk.find('\n');
    head.append(chunk.substr(0, nl));
    whole = nl != std::string_view::npos;
    return !whole;
  });
  Header_ = head;
  HeaderEnd_ = End_ = whole ? head.size() + 1 : 0;
  Path_ = path;
  return whole;
}

// One pass: the rows already parsed give only the fresh columns, the new rows everything. A line
// without its line end yet is left for a later read.
bool TArchiveReader::Scan(const std::string &path, std::uint64_t size, const std::vector<std::int32_t> &fresh,
                          const TArchiveReadProgress &progress) {
  const std::uint64_t from = fresh.empty() ? End_ : HeaderEnd_;
  if (from >= size) return true;
  std::int32_t highAll = 1, highFresh = 0;
  for (const Column &c : Columns_)
    highAll = std::max(highAll, c.Field);
  std::vector<Column *> freshCols;
  for (std::int32_t f : fresh) {
    highFresh = std::max(highFresh, f);
    freshCols.push_back(Find(f));
  }
  const auto take = [](std::vector<std::string_view> &fields, Column &c) {
    const auto f = static_cast<std::size_t>(c.Field);
    // A line too short for the column repeats its previous value. An empty field held nothing at that
    // moment (a row carried over from before the column existed): no point, rather than a 0 that
    // would read as data.
    if (f > fields.size())
      c.Values.push_back(c.Values.empty() ? kNoValue : c.Values.back());
    else
      c.Values.push_back(fields[f - 1].empty() ? kNoValue : ArchiveNumber(fields[f - 1]));
  };

  std::vector<std::string_view> fields;
  std::string pending;
  std::uint64_t offset = from;
  bool cancelled = false;
  const auto onLine = [&](std::string_view line, std::uint64_t next) {
    if (offset < End_) {
      SplitUpTo(line, highFresh, fields);
      for (Column *c : freshCols)
        take(fields, *c);
    } else {
      SplitUpTo(line, highAll, fields);
      if (fields.empty()) throw Error("Ошибка: неверная метка времени в архиве: " + std::string(line));
      Stamps_.push_back(StampValue(fields[0]));
      for (Column &c : Columns_)
        take(fields, c);
      LastAt_ = offset;
      Last_.assign(line);
      Last_ += '\n';
      End_ = next;
    }
  };
  try {
    Source_.Read(path, from, [&](std::string_view chunk) {
      std::size_t start = 0;
      for (;;) {
        const std::size_t nl = chunk.find('\n', start);
        if (nl == std::string_view::npos) {
          pending.append(chunk.substr(start));
          break;
        }
        std::string_view line = chunk.substr(start, nl - start);
        if (!pending.empty()) {
          pending.append(line);
          line = pending;
        }
        const std::uint64_t next = offset + line.size() + 1;
        onLine(line, next);
        offset = next;
        pending.clear();
        start = nl + 1;
      }
      if (progress && !progress(offset + pending.size() - from, size - from)) {
        cancelled = true;
        return false;
      }
      return true;
    });
  } catch (...) {
    // Rows half taken would misalign stamps and columns.
    Drop();
    throw;
  }
  if (cancelled) {
    Drop();
    return false;
  }
  return true;
}

void TArchiveReader::Trim(const std::vector<std::int32_t> &keep) {
  if (CachedNumbers() <= ChartWindowNumbers) return;
  std::erase_if(Columns_,
                [&](const Column &c) { return std::find(keep.begin(), keep.end(), c.Field) == keep.end(); });
}

bool TArchiveReader::Load(const std::string &path, std::span<const std::string> keys,
                          const std::function<void(double stamp, std::span<const double> values)> &onRow,
                          const TArchiveReadProgress &progress) {
  const std::optional<std::uint64_t> size = Source_.Size(path);
  if (!size) return false;
  if (!StillValid(path, *size)) {
    Drop();
    // Without a whole header line there are no rows yet.
    if (!ReadHeader(path)) return true;
  }
  const std::vector<std::int32_t> indices = FindArchiveColumns(Header_, keys);
  std::vector<std::int32_t> fresh;
  for (std::int32_t f : indices)
    if (f > 0 && !Find(f) && std::find(fresh.begin(), fresh.end(), f) == fresh.end()) fresh.push_back(f);
  for (std::int32_t f : fresh)
    Columns_.push_back({f, {}});
  if (!Scan(path, *size, fresh, progress)) return false;
  Trim(indices);

  std::vector<const Column *> cols;
  for (std::int32_t f : indices)
    cols.push_back(f > 0 ? Find(f) : nullptr);
  std::vector<double> values(keys.size(), 0.0);
  for (std::size_t r = 0; r < Stamps_.size(); ++r) {
    for (std::size_t k = 0; k < cols.size(); ++k)
      values[k] = cols[k] ? cols[k]->Values[r] : kNoValue;
    onRow(Stamps_[r], values);
  }
  return true;
}

} // namespace zr
