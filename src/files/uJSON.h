#pragma once
// The document every application save and load walks: a stack of open containers over one JSON
// tree, keys looked up ignoring the case of ASCII letters, saved as one line of UTF-8 with a mark.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

#include <nlohmann/json.hpp>

namespace zr {

class TJSONDoc {
public:
  using json = nlohmann::ordered_json;
  static constexpr std::int32_t MaxLevels = 10;

  TJSONDoc() = default;
  TJSONDoc(const TJSONDoc &) = delete;
  TJSONDoc &operator=(const TJSONDoc &) = delete;

  // Opens a document with an empty root at level 1.
  void Init();
  // Frees whatever is open; safe to call at any time.
  void Done();

  // Writing: members of the current object, arrays one level down.
  void AddValue(std::string_view key, std::string_view value);
  void OpenArray();
  void AddItem();
  void CloseArray(std::string_view key);
  // The saved bytes: UTF-8 mark, one line of compact JSON, one line feed.
  std::string SaveToText() const;
  void SaveToFile(const std::string &fileName) const;

  // Reading. LoadFromText takes the raw bytes of a file (with or without a mark, UTF-8 or UTF-16).
  // False, Level 0, for an empty text; raises zr::Error for one that is not a JSON object.
  bool LoadFromText(std::string_view bytes);
  bool LoadFromFile(const std::string &fileName);
  bool FindArray(std::string_view key);
  const json &SelectItem(std::int32_t index);
  bool LeaveArray();
  bool GetValue(std::string_view key);
  // Members of the current object (0 without one).
  std::int32_t MemberCount() const;

  // The root of the open document (nothing at Level 0).
  const json *Root() const { return root_.get(); }

  std::int32_t Level = 0;
  std::int32_t MaxLevel = 0;
  std::string Value;
  std::int32_t ItemCount = 0;

private:
  json *CurrentObject() const;

  std::unique_ptr<json> root_;
  // Current object per level (1..10) and the array open at each level (2..11).
  std::array<json *, MaxLevels + 2> objects_{};
  std::array<json *, MaxLevels + 2> arrays_{};
  // Arrays opened for writing stay detached until CloseArray, so no pointer into a growing tree.
  std::array<std::unique_ptr<json>, MaxLevels + 2> writing_{};
  // Where the last lookup of each level hit: readers ask in written order.
  std::array<std::size_t, MaxLevels + 2> lastHit_{};
  // Keys written into the current object of each level, lower-cased: a repeat is refused.
  std::array<std::unordered_set<std::string>, MaxLevels + 2> writtenKeys_;
  json emptyArray_ = json::array();
};

using TPJSONDoc = TJSONDoc *;

// The raw bytes of a file as UTF-8 without a mark (a UTF-16 text is converted).
std::string DecodeFileText(std::string_view bytes);

} // namespace zr
