#pragma once
// Keys found with ASCII letters folded, as the parameter interface compares them. A look-up
// hashes the key a word at a time and allocates nothing, so that every key, the last of a long
// table and an absent one alike, costs the same few nanoseconds.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zr {

class TKeyIndex {
public:
  // The first of keys equal but for letter case keeps its value.
  void Add(std::string_view key, std::int32_t value);
  // The value added with the key; -1 when absent.
  std::int32_t Find(std::string_view key) const;
  void Clear();
  std::size_t Size() const { return entries_.size(); }

private:
  struct Entry {
    std::string key; // folded
    std::uint64_t hash;
    std::int32_t value;
  };
  std::int32_t Slot(std::string_view key, std::uint64_t hash) const;
  void Rehash(std::size_t slots);

  std::vector<Entry> entries_;
  // Entry position + 1 per slot, 0 for an empty slot; the size is a power of two.
  std::vector<std::uint32_t> slots_;
};

} // namespace zr
