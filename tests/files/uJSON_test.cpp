/*
 * Tests the JSON document class TJSONDoc and the atomic file writer. The writer builds a tree with
 * Init, AddValue, OpenArray, AddItem and CloseArray, naming each array only when it is closed, and
 * SaveToText turns the tree into bytes. The reader loads with LoadFromText or LoadFromFile, then
 * walks with FindArray, SelectItem and LeaveArray while GetValue fills Value; Level and ItemCount
 * give its position. Type mismatches met while walking are stored and handed out once by
 * TakeDrops. WriteFileAtomic is driven through a fault hook that can throw at each stage.
 */
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "files/uJSON.h"
#include "files/znAtomicWrite.h"
#include "model/znError.h"
#include "support/TempDir.h"

namespace zr {
namespace {

// Reads in binary so the saved bytes, mark and line feed included, compare exactly.
std::string ReadAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A document as the writers build it: root values, an array of items with a nested array.
std::string WriteSample() {
  // CloseArray takes the array's name after its items, so "After" lands in the Processors item
  // after the closed Vars array, and "Ключ" lands back on the root. The quoted, colon and comma
  // value exercises escaping.
  TJSONDoc doc;
  doc.Init();
  doc.AddValue("TimeStep", "1");
  doc.AddValue("Name", "ABC \"q\": a, b");
  doc.OpenArray();
  doc.AddItem();
  doc.AddValue("Name", "Процессор");
  doc.OpenArray();
  doc.AddItem();
  doc.AddValue("VarName", "FI101");
  doc.CloseArray("Vars");
  doc.AddValue("After", "XYZ");
  doc.CloseArray("Processors");
  doc.AddValue("Ключ", "Значение");
  std::string text = doc.SaveToText();
  doc.Done();
  return text;
}

TEST(JSONDoc, SavedTextIsMarkOneLineAndLineFeed) {
  const std::string text = WriteSample();
  ASSERT_GE(text.size(), 4u);
  EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_EQ(text.back(), '\n');
  // The first line feed being the last byte proves the whole document is written on one line.
  EXPECT_EQ(text.find('\n'), text.size() - 1);
  EXPECT_NE(text.find("\"TimeStep\""), std::string::npos) << "keys keep the writer's case";
}

// Key lookup folds only ASCII letters: "ключ" differs from "Ключ" in a Cyrillic letter, so it is
// not found.
TEST(JSONDoc, LookupsIgnoreAsciiCaseButNotCyrillicAndNeverTouchValues) {
  TJSONDoc doc;
  ASSERT_TRUE(doc.LoadFromText(WriteSample()));
  for (const char *key : {"TimeStep", "timestep", "TIMESTEP"}) {
    ASSERT_TRUE(doc.GetValue(key)) << key;
    EXPECT_EQ(doc.Value, "1");
  }
  ASSERT_TRUE(doc.GetValue("name"));
  EXPECT_EQ(doc.Value, "ABC \"q\": a, b");
  EXPECT_TRUE(doc.GetValue("Ключ"));
  EXPECT_FALSE(doc.GetValue("ключ"));
  // A failed GetValue leaves Value empty rather than keeping the previous answer.
  EXPECT_EQ(doc.Value, "");

  ASSERT_TRUE(doc.FindArray("PROCESSORS"));
  // The root is level 1, so one array down is level 2.
  EXPECT_EQ(doc.Level, 2);
  EXPECT_EQ(doc.ItemCount, 1);
  doc.SelectItem(0);
  ASSERT_TRUE(doc.FindArray("vars"));
  doc.SelectItem(0);
  ASSERT_TRUE(doc.GetValue("varname"));
  EXPECT_EQ(doc.Value, "FI101");
  // LeaveArray returns to the selected item of the outer array, where "After" lives.
  EXPECT_TRUE(doc.LeaveArray());
  ASSERT_TRUE(doc.GetValue("after")) << "a key after a nested array is still found";
  EXPECT_EQ(doc.Value, "XYZ") << "values after a nested array are never lower-cased";
  EXPECT_TRUE(doc.LeaveArray());
  // At the root there is nothing to leave: false, and Level stays 1.
  EXPECT_FALSE(doc.LeaveArray());
  EXPECT_EQ(doc.Level, 1);
}

// The same document loads with no mark, with the UTF-8 mark, and as UTF-16 in both byte orders.
TEST(JSONDoc, LoadsEveryMarkAndEncoding) {
  const std::string plain = R"({"A":"Ж","B":[{"C":"1"}]})";
  auto utf16 = [](const std::string &utf8, bool be) {
    // The sample is BMP-only: one unit per character.
    std::string out = be ? std::string("\xFE\xFF") : std::string("\xFF\xFE");
    std::u16string units;
    for (std::size_t i = 0; i < utf8.size();) {
      auto c = static_cast<unsigned char>(utf8[i]);
      if (c < 0x80) {
        units += static_cast<char16_t>(c);
        i += 1;
      } else {
        // Joins a two-byte UTF-8 sequence: "Ж" is D0 96, so (0x10 << 6) | 0x16 gives unit 0x0416.
        units += static_cast<char16_t>(((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
        i += 2;
      }
    }
    for (char16_t u : units) {
      // Unit 0x0416 becomes bytes 04 16 big-endian and 16 04 little-endian.
      char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
      out += be ? hi : lo;
      out += be ? lo : hi;
    }
    return out;
  };
  for (const std::string &bytes : {plain, "\xEF\xBB\xBF" + plain, utf16(plain, false), utf16(plain, true)}) {
    TJSONDoc doc;
    ASSERT_TRUE(doc.LoadFromText(bytes));
    ASSERT_TRUE(doc.GetValue("a"));
    EXPECT_EQ(doc.Value, "Ж");
    ASSERT_TRUE(doc.FindArray("b"));
    EXPECT_EQ(doc.ItemCount, 1);
  }
}

// Texts with no content give false and leave Level at 0; malformed ones throw Error instead.
TEST(JSONDoc, EmptyTextsGiveFalseAndBadTextsRaise) {
  for (const std::string &empty : {std::string(), std::string("\xEF\xBB\xBF"), std::string(" \r\n")}) {
    TJSONDoc doc;
    EXPECT_FALSE(doc.LoadFromText(empty));
    EXPECT_EQ(doc.Level, 0);
  }
  // The third text gets an explicit length so the NUL and the bytes after it stay in the string.
  const std::string bad[] = {
      "{\"a\":",                                 // not JSON
      "[{\"a\":\"1\"}]",                         // root not an object
      std::string("{\"a\":\"1\"}\0garbage", 18), // raw NUL: the parser would stop there
      "{\"Key\":\"1\",\"KEY\":\"2\"}",           // a key repeated after lower-casing
      "{\"a\":[{\"b\":\"1\",\"B\":\"2\"}]}",     // also inside an array element
  };
  for (const auto &text : bad) {
    TJSONDoc doc;
    EXPECT_THROW(doc.LoadFromText(text), Error) << text;
  }
}

// Members that are not strings read as missing through GetValue, while FindArray on any non-array
// type succeeds with zero items.
TEST(JSONDoc, NonStringMembersAreMissingAndOtherTypesReadAsEmptyArrays) {
  TJSONDoc doc;
  ASSERT_TRUE(doc.LoadFromText(R"({"n":5,"b":true,"z":null,"o":{"x":"1"},"s":"text","arr":[1]})"));
  for (const char *key : {"n", "b", "z", "o", "arr", "missing", "N"})
    EXPECT_FALSE(doc.GetValue(key)) << key;
  ASSERT_TRUE(doc.FindArray("s"));
  EXPECT_EQ(doc.ItemCount, 0);
  EXPECT_TRUE(doc.LeaveArray());
  ASSERT_TRUE(doc.FindArray("arr"));
  EXPECT_THROW(doc.SelectItem(0), Error) << "an element that is not an object";
  EXPECT_THROW(doc.SelectItem(1), Error) << "past the end";
  EXPECT_THROW(doc.SelectItem(-1), Error);
  EXPECT_FALSE(doc.FindArray("missing"));

  // Each member read as missing for its type is recorded once, missing ones never.
  const std::vector<TJSONDrop> drops = doc.TakeDrops();
  // Drops come in query order: the five GetValue misses want a string, then FindArray on "s" wants
  // an array. "N" folds to "n", which was already recorded, and "missing" and the successful "arr"
  // lookup add nothing.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"n", "число"}, {"b", "логическое значение"}, {"z", "null"}, {"o", "объект"}, {"arr", "массив"},
      {"s", "строка"}};
  ASSERT_EQ(drops.size(), expected.size());
  for (std::size_t k = 0; k < drops.size(); ++k) {
    EXPECT_EQ(drops[k].Key, expected[k].first);
    EXPECT_EQ(drops[k].Found, expected[k].second);
    EXPECT_EQ(drops[k].Wanted, k + 1 < drops.size() ? "строка" : "массив");
    EXPECT_TRUE(drops[k].Path.empty()) << "members of the root";
  }
  // TakeDrops empties the list, so a second call finds nothing.
  EXPECT_TRUE(doc.TakeDrops().empty());
}

// Path names every array walked, with "[index]" once an item is selected; the array being read has
// no index yet.
TEST(JSONDoc, DropsNameTheArraysWalkedDown) {
  TJSONDoc doc;
  ASSERT_TRUE(doc.LoadFromText(R"({"Procs":[{},{"PVs":[{},{},{"ControlMax":5,"Rows":{}}]}]})"));
  ASSERT_TRUE(doc.FindArray("Procs"));
  doc.SelectItem(1);
  ASSERT_TRUE(doc.FindArray("PVs"));
  EXPECT_EQ(doc.Path(), (std::vector<std::string>{"Procs[1]", "PVs"}));
  doc.SelectItem(2);
  EXPECT_FALSE(doc.GetValue("ControlMax"));
  EXPECT_FALSE(doc.GetValue("controlmax")) << "asked twice, recorded once";
  ASSERT_TRUE(doc.FindArray("Rows"));
  EXPECT_THROW(doc.SelectItem(4), Error);
  // A refused SelectItem still records its index, so the path names the element that failed.
  EXPECT_EQ(doc.Path(), (std::vector<std::string>{"Procs[1]", "PVs[2]", "Rows[4]"})) << "the refused element";
  const std::vector<TJSONDrop> drops = doc.TakeDrops();
  ASSERT_EQ(drops.size(), 2u);
  EXPECT_EQ(drops[0].Path, (std::vector<std::string>{"Procs[1]", "PVs[2]"}));
  // The key is stored as first asked, not as asked the second time.
  EXPECT_EQ(drops[0].Key, "ControlMax") << "as the reader asked it";
  EXPECT_EQ(drops[1].Key, "Rows");
  EXPECT_EQ(drops[1].Found, "объект");
  // Init clears the path along with the tree.
  doc.Init();
  EXPECT_TRUE(doc.Path().empty());
}

TEST(JSONDoc, NestingBeyondTheLimitIsRefusedWhileParsing) {
  const std::size_t limit = TJSONDoc::MaxNesting;
  // `{"a":` takes five bytes, so bracket k sits at 1-based position 5 + k. With the limit of 256
  // named in the message, bracket 256 is at 261, which is 6 + limit - 1.
  auto nested = [](std::size_t arrays, const std::string &after) {
    return "{\"a\":" + std::string(arrays, '[') + std::string(arrays, ']') + after + "}";
  };
  // Builds depth objects: depth - 1 prefixes of five bytes, then "{}". For depth = limit + 1 the
  // refused "{" is at 5 * limit + 1.
  auto objects = [](std::size_t depth) {
    std::string text;
    for (std::size_t k = 1; k < depth; ++k)
      text += "{\"k\":";
    text += "{}";
    return text + std::string(depth - 1, '}');
  };
  // The root is level 1: limit - 1 arrays under it reach the limit exactly.
  for (const std::string &fits : {nested(limit - 1, ""), objects(limit), nested(limit - 1, ",\"b\":\"x\"")}) {
    TJSONDoc doc;
    EXPECT_TRUE(doc.LoadFromText(fits)) << fits.size();
  }
  const struct {
    std::string text;
    std::size_t position;
  } deep[] = {
      {nested(limit, ""), 6 + limit - 1},
      {objects(limit + 1), 5 * limit + 1},
      // Deep enough to overflow the stack wherever the tree recurses, with members after it.
      {nested(100'000, ",\"b\":\"x\",\"c\":[{\"d\":\"y\"}]"), 6 + limit - 1},
      // Brackets inside a string, after an escaped quote, are no nesting.
      {"{\"s\":\"[{\\\"[\"," + nested(limit, "").substr(1), 18 + limit - 1},
  };
  for (const auto &[text, position] : deep) {
    TJSONDoc doc;
    try {
      doc.LoadFromText(text);
      ADD_FAILURE() << "accepted " << text.size();
    } catch (const Error &e) {
      EXPECT_EQ(std::string(e.what()), "Ошибка документа JSON: вложенность глубже 256 уровней в позиции " +
                                           std::to_string(position));
    }
    // A refused text leaves no partial tree: Level is 0 and Root is null.
    EXPECT_EQ(doc.Level, 0);
    EXPECT_EQ(doc.Root(), nullptr);
  }
}

// Writer misuse throws Error, except OpenArray with no document, which is ignored and leaves Level
// at 0.
TEST(JSONDoc, LevelLimitsAndMisuse) {
  TJSONDoc doc;
  EXPECT_THROW(doc.AddValue("a", "1"), Error) << "no document open";
  doc.OpenArray();
  EXPECT_EQ(doc.Level, 0);
  doc.Init();
  EXPECT_THROW(doc.AddItem(), Error) << "no array open";
  EXPECT_THROW(doc.CloseArray("x"), Error);
  doc.AddValue("Key", "1");
  // Keys that differ only in ASCII case are refused at write time, matching the reader's duplicate
  // rule.
  EXPECT_THROW(doc.AddValue("KEY", "2"), Error) << "the reader would refuse the file";
  for (int i = 0; i < 20; ++i) {
    doc.OpenArray();
    doc.AddItem();
  }
  // Twenty open/item pairs from level 1 end at MaxLevels without throwing; MaxLevel records the
  // deepest level reached.
  EXPECT_EQ(doc.Level, TJSONDoc::MaxLevels);
  EXPECT_EQ(doc.MaxLevel, TJSONDoc::MaxLevels);
  while (doc.Level > 1)
    doc.CloseArray("A");
  doc.OpenArray();
  doc.CloseArray("Empty");
  TJSONDoc back;
  ASSERT_TRUE(back.LoadFromText(doc.SaveToText()));
  ASSERT_TRUE(back.FindArray("empty"));
  EXPECT_EQ(back.ItemCount, 0);
  EXPECT_TRUE(back.LeaveArray());
  int depth = 1;
  while (back.FindArray("a")) {
    back.SelectItem(0);
    ++depth;
  }
  // Depth counts the root as 1 and adds one per array entered, so it mirrors the writer's levels.
  EXPECT_EQ(depth, TJSONDoc::MaxLevels);
}

// The invalid byte 0xFF is written as U+FFFD and reads back as EF BF BD between the valid letters.
TEST(JSONDoc, InvalidUtf8IsWrittenAsReplacementCharacter) {
  TJSONDoc doc;
  doc.Init();
  doc.AddValue("Bad", std::string("a\xFF"
                                  "b"));
  TJSONDoc back;
  ASSERT_TRUE(back.LoadFromText(doc.SaveToText()));
  ASSERT_TRUE(back.GetValue("bad"));
  EXPECT_EQ(back.Value, "a\xEF\xBF\xBD"
                        "b");
}

// Each fault stage leaves the target holding its old bytes and the directory holding only the
// target and the link.
TEST(AtomicWrite, KeepsPermissionsAndLinksAndNeverLeavesAHalfFile) {
  test::TempDir dir;
  const std::string target = dir.Write("app.json", "old");
  ::chmod(target.c_str(), 0640);
  const std::string link = (dir.Path() / "link.json").string();
  std::filesystem::create_symlink("app.json", link);

  for (auto stage : {AtomicWriteStage::Created, AtomicWriteStage::Written, AtomicWriteStage::Synced}) {
    SetAtomicWriteFaultHook([stage](AtomicWriteStage s) {
      if (s == stage) throw Error("сбой");
    });
    EXPECT_THROW(WriteFileAtomic(link, "new contents"), Error);
    EXPECT_EQ(ReadAll(target), "old");
    std::size_t files = 0;
    for ([[maybe_unused]] auto &e : std::filesystem::directory_iterator(dir.Path()))
      ++files;
    // Two entries means app.json and link.json, with no temporary file from the failed write.
    EXPECT_EQ(files, 2u) << "no temporary file left behind";
  }
  // Clearing the hook lets the next write run to the end.
  SetAtomicWriteFaultHook(nullptr);

  WriteFileAtomic(link, "new contents");
  EXPECT_EQ(ReadAll(target), "new contents");
  // Writing through the link replaces the target's contents but keeps link.json a symlink and the
  // target's mode 0640.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  TJSONDoc doc;
  doc.Init();
  doc.AddValue("A", "1");
  const std::string fresh = (dir.Path() / "fresh.json").string();
  doc.SaveToFile(fresh);
  TJSONDoc back;
  ASSERT_TRUE(back.LoadFromFile(fresh));
  EXPECT_TRUE(back.GetValue("a"));
  // A missing file throws rather than returning false the way empty text does.
  EXPECT_THROW(back.LoadFromFile((dir.Path() / "none.json").string()), Error);
  EXPECT_THROW(WriteFileAtomic((dir.Path() / "no" / "such.json").string(), "x"), Error);
}

} // namespace
} // namespace zr
