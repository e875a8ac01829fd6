#include "model/znKeyIndex.h"

#include <cstring>

namespace zr {

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Up to eight bytes from p, zero-padded. A whole word is one fixed-size copy, which the compiler
// turns into a single load.
std::uint64_t Word(const char *p, std::size_t n) {
  std::uint64_t x = 0;
  if (n >= 8)
    std::memcpy(&x, p, 8);
  else
    for (std::size_t i = 0; i < n; ++i)
      x |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
  return x;
}

// The capitals A..Z of a word lowered in all bytes at once.
std::uint64_t Folded(std::uint64_t x) {
  const std::uint64_t low7 = x & ~kHighBits;
  const std::uint64_t aboveZ = low7 + kOnes * (0x7F - 'Z');
  const std::uint64_t fromA = low7 + kOnes * (0x80 - 'A');
  // A byte is a capital when it has its high bit clear, is at least 'A' and not above 'Z'.
  const std::uint64_t upper = (fromA & ~aboveZ) & ~x & kHighBits;
  return x | (upper >> 2);
}

std::uint64_t FoldedWord(const char *p, std::size_t n) {
  return Folded(Word(p, n));
}

std::uint64_t Mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDULL;
  h ^= h >> 33;
  return h;
}

std::uint64_t FoldedHash(std::string_view key) {
  std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ key.size();
  for (std::size_t k = 0; k < key.size(); k += 8)
    h = (h ^ FoldedWord(key.data() + k, key.size() - k)) * 0x100000001B3ULL;
  return Mix(h);
}

// `folded` is stored folded already, so only the key's words need folding.
bool FoldedEqual(std::string_view folded, std::string_view key) {
  if (folded.size() != key.size()) return false;
  for (std::size_t k = 0; k < key.size(); k += 8)
    if (Word(folded.data() + k, key.size() - k) != FoldedWord(key.data() + k, key.size() - k)) return false;
  return true;
}

} // namespace

std::int32_t TKeyIndex::Slot(std::string_view key, std::uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
    const std::uint32_t at = slots_[s];
    if (at == 0) return -static_cast<std::int32_t>(s) - 1;
    const Entry &e = entries_[at - 1];
    if (e.hash == hash && FoldedEqual(e.key, key)) return static_cast<std::int32_t>(at - 1);
  }
}

void TKeyIndex::Rehash(std::size_t slots) {
  slots_.assign(slots, 0);
  const std::size_t mask = slots - 1;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    std::size_t s = entries_[i].hash & mask;
    while (slots_[s] != 0)
      s = (s + 1) & mask;
    slots_[s] = static_cast<std::uint32_t>(i + 1);
  }
}

void TKeyIndex::Add(std::string_view key, std::int32_t value) {
  // At most half the slots are taken, so a probe ends soon.
  if (slots_.size() < 2 * (entries_.size() + 1)) Rehash(slots_.empty() ? 16 : 2 * slots_.size());
  const std::uint64_t hash = FoldedHash(key);
  const std::int32_t slot = Slot(key, hash);
  if (slot >= 0) return;
  std::string folded(key);
  for (char &c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  entries_.push_back({std::move(folded), hash, value});
  slots_[static_cast<std::size_t>(-slot - 1)] = static_cast<std::uint32_t>(entries_.size());
}

std::int32_t TKeyIndex::Find(std::string_view key) const {
  if (entries_.empty()) return -1;
  const std::int32_t slot = Slot(key, FoldedHash(key));
  return slot >= 0 ? entries_[static_cast<std::size_t>(slot)].value : -1;
}

void TKeyIndex::Clear() {
  entries_.clear();
  slots_.clear();
}

} // namespace zr
