#pragma once
// The document every application save and load walks: a stack of open containers over one JSON
// tree, keys looked up ignoring the case of ASCII letters, saved as one line of UTF-8 with a mark.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

namespace zr {

// A member the reader asked for and read as missing because its JSON type was not the one asked
// (a string for a value, an array for an array).
struct TJSONDrop {
  // The arrays walked down to the object, each as key[index], from the root.
  std::vector<std::string> Path;
  std::string Key;
  // What the member held ("число", "объект", ...) and what was asked ("строка" or "массив").
  std::string Found;
  std::string Wanted;
};

class TJSONDoc {
public:
  using json = nlohmann::ordered_json;
  static constexpr std::int32_t MaxLevels = 10;
  // Objects and arrays nested deeper than this are refused while parsing: no application file
  // nests beyond a dozen levels, and the tree's own copy and destruction recurse per level.
  static constexpr std::size_t MaxNesting = 256;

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
  // Whether the current object has the member, whatever its type.
  bool HasMember(std::string_view key) const;
  // Members of the current object (0 without one).
  std::int32_t MemberCount() const;

  // The arrays walked down to the current object, each as key[index] (key alone before a select).
  std::vector<std::string> Path() const;
  // Records a member of the current object read as missing for its type; one record per member.
  void NoteDrop(std::string_view key, const json &member, std::string_view wanted);
  // The same for a member of the right type whose value the reader cannot take (found: what it held).
  void NoteDrop(std::string_view key, std::string found, std::string_view wanted);
  // The records since the document was opened or last taken.
  std::vector<TJSONDrop> TakeDrops();

  // The root of the open document (nothing at Level 0).
  const json *Root() const { return root_.get(); }

  std::int32_t Level = 0;
  std::int32_t MaxLevel = 0;
  std::string Value;
  std::int32_t ItemCount = 0;

private:
  json *CurrentObject() const;
  void ForgetWalk();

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
  // The key each level's array was found under and the element selected in it (-1 before).
  std::array<std::string, MaxLevels + 2> arrayKeys_;
  std::array<std::int32_t, MaxLevels + 2> selected_{};
  std::vector<TJSONDrop> drops_;
  std::unordered_set<std::string> dropped_;
};

using TPJSONDoc = TJSONDoc *;

// The raw bytes of a file as UTF-8 without a mark (a UTF-16 text is converted).
std::string DecodeFileText(std::string_view bytes);

} // namespace zr
