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

// The number (from 1) of the header field that is exactly name; 0 when none.
std::int32_t ExactField(std::string_view header, std::string_view name) {
  std::int32_t f = 0;
  for (std::size_t start = 0, semi; (semi = header.find(';', start)) != std::string_view::npos;
       start = semi + 1) {
    ++f;
    if (header.substr(start, semi - start) == name) return f;
  }
  return 0;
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
  Widths_.clear();
  Widths_.shrink_to_fit();
  Columns_.clear();
  Names_.clear();
  NameIds_.clear();
}

std::uint64_t TArchiveReader::CachedNumbers() const {
  std::uint64_t n = Stamps_.size() + Widths_.size();
  for (const Column &c : Columns_)
    n += c.Values.size() + c.Ids.size();
  return n;
}

TArchiveReader::Column *TArchiveReader::Find(std::int32_t field, bool names) {
  for (Column &c : Columns_)
    if (c.Field == field && c.Names == names) return &c;
  return nullptr;
}

std::int32_t TArchiveReader::NameId(std::string_view name, std::int32_t previous) {
  if (name.empty()) return -1;
  // An application's rows follow each other: most rows name the one above.
  if (previous >= 0 && Names_[static_cast<std::size_t>(previous)] == name) return previous;
  const auto [it, added] = NameIds_.try_emplace(std::string(name), static_cast<std::int32_t>(Names_.size()));
  if (added) Names_.push_back(it->first);
  return it->second;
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
bool TArchiveReader::Scan(const std::string &path, std::uint64_t size, std::size_t firstFresh,
                          const TArchiveReadProgress &progress) {
  const std::uint64_t from = firstFresh < Columns_.size() ? HeaderEnd_ : End_;
  if (from >= size) return true;
  std::int32_t highAll = 1, highFresh = 0;
  for (std::size_t i = 0; i < Columns_.size(); ++i) {
    highAll = std::max(highAll, Columns_[i].Field);
    if (i >= firstFresh) highFresh = std::max(highFresh, Columns_[i].Field);
  }
  const auto take = [this](std::vector<std::string_view> &fields, Column &c) {
    const auto f = static_cast<std::size_t>(c.Field);
    // An empty field held nothing at that moment (a row carried over from before the column existed):
    // no point, rather than a 0 that would read as data. What a line too short gives is Load's to say.
    const std::string_view text = f > fields.size() ? std::string_view() : fields[f - 1];
    if (c.Names)
      c.Ids.push_back(NameId(text, c.Ids.empty() ? -1 : c.Ids.back()));
    else
      c.Values.push_back(text.empty() ? kNoValue : ArchiveNumber(text));
  };

  std::vector<std::string_view> fields;
  std::string pending;
  std::uint64_t offset = from;
  std::size_t row = 0;
  bool cancelled = false;
  const auto onLine = [&](std::string_view line, std::uint64_t next) {
    if (offset < End_) {
      SplitUpTo(line, highFresh, fields);
      std::int32_t &width = Widths_[row++];
      width = std::max(width, static_cast<std::int32_t>(fields.size()));
      for (std::size_t i = firstFresh; i < Columns_.size(); ++i)
        take(fields, Columns_[i]);
    } else {
      SplitUpTo(line, highAll, fields);
      if (fields.empty()) throw Error("Ошибка: неверная метка времени в архиве: " + std::string(line));
      Stamps_.push_back(StampValue(fields[0]));
      Widths_.push_back(static_cast<std::int32_t>(fields.size()));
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

void TArchiveReader::Trim(const std::vector<std::int32_t> &keep, std::int32_t keepNames) {
  if (CachedNumbers() <= ChartWindowNumbers) return;
  std::erase_if(Columns_, [&](const Column &c) {
    return c.Names ? c.Field != keepNames : std::find(keep.begin(), keep.end(), c.Field) == keep.end();
  });
}

bool TArchiveReader::Load(const std::string &path, std::span<const std::string> keys,
                          const std::function<void(double stamp, std::span<const double> values)> &onRow,
                          const TArchiveReadProgress &progress, const TArchiveRowOwner *owner) {
  const std::optional<std::uint64_t> size = Source_.Size(path);
  if (!size) return false;
  if (!StillValid(path, *size)) {
    Drop();
    // Without a whole header line there are no rows yet.
    if (!ReadHeader(path)) return true;
  }
  const std::vector<std::int32_t> indices = FindArchiveColumns(Header_, keys);
  const std::int32_t ownerField = owner ? ExactField(Header_, owner->Field) : 0;
  // Without the owner's name column no row can be told to be the owner's.
  if (owner && ownerField == 0) return true;
  const std::size_t firstFresh = Columns_.size();
  const auto want = [this](std::int32_t f, bool names) {
    if (f > 0 && !Find(f, names)) Columns_.push_back({f, names, {}, {}});
  };
  for (std::int32_t f : indices)
    want(f, false);
  want(ownerField, true);
  if (!Scan(path, *size, firstFresh, progress)) return false;
  Trim(indices, ownerField);

  std::int32_t ownerId = -1;
  const Column *names = owner ? Find(ownerField, true) : nullptr;
  if (names) {
    const auto it = NameIds_.find(owner->Name);
    if (it == NameIds_.end()) return true; // no row names the owner
    ownerId = it->second;
  }
  std::vector<const Column *> cols;
  for (std::int32_t f : indices)
    cols.push_back(f > 0 ? Find(f, false) : nullptr);
  std::vector<double> values(keys.size(), kNoValue);
  for (std::size_t r = 0; r < Stamps_.size(); ++r) {
    if (names && names->Ids[r] != ownerId) continue;
    // A line too short for a column keeps the value handed before: another owner's row never gives it.
    for (std::size_t k = 0; k < cols.size(); ++k)
      if (!cols[k])
        values[k] = kNoValue;
      else if (Widths_[r] >= cols[k]->Field)
        values[k] = cols[k]->Values[r];
    onRow(Stamps_[r], values);
  }
  return true;
}

} // namespace zr
