#include <gtest/gtest.h>

#include <string>

#include "model/znKeyIndex.h"

namespace zr {
namespace {

// Keys of every length around the eight-byte words the index hashes by, and bytes next to the
// capitals that must not fold.
TEST(KeyIndexTest, FindsKeysWithOnlyAsciiLettersFolded) {
  TKeyIndex index;
  const char *const keys[] = {"a",
                              "value",
                              "abcdefg",
                              "abcdefgh",
                              "abcdefghi",
                              "x@[`{z",
                              "ключ",
                              "\xC1z",
                              "labcalibrationoldval",
                              "abcdefghijklmnop",
                              "abcdefghijklmnopq"};
  for (int i = 0; i < static_cast<int>(std::size(keys)); ++i)
    index.Add(keys[i], i);
  const struct {
    const char *key;
    int want;
  } cases[] = {
      {"A", 0},
      {"VALUE", 1},
      {"vAlUe", 1},
      {"ABCDEFG", 2},
      {"ABCDEFGH", 3},
      {"abcdefgH", 3},
      {"ABCDEFGHI", 4},
      {"abcdefghI", 4},
      {"X@[`{Z", 5},
      {"x`{@[z", -1}, // '@' and '`', '[' and '{' differ by the case bit but are no letters
      {"ключ", 6},
      {"КЛЮЧ", -1}, // Cyrillic capitals are not folded
      {"\xC1Z", 7},
      {"\xE1z", -1}, // a byte whose low seven bits are 'a' is no letter
      {"LabCalibrationOldVal", 8},
      {"ABCDEFGHIJKLMNOP", 9},
      {"abcdefghijklmnoP", 9},
      {"abcdefghijklmnopQ", 10},
      {"abcdefghijklmnopqr", -1},
      {"abcdefghijklmno", -1},
      {"", -1},
  };
  for (const auto &c : cases)
    EXPECT_EQ(index.Find(c.key), c.want) << c.key;
  EXPECT_EQ(index.Find(std::string_view("value\0", 6)), -1);
  EXPECT_EQ(index.Size(), std::size(keys));
}

TEST(KeyIndexTest, FirstOfEqualKeysWinsAndEveryKeyOfALargeTableIsFound) {
  TKeyIndex index;
  EXPECT_EQ(index.Find("x"), -1);
  index.Add("Mode", 1);
  index.Add("MODE", 2);
  index.Add("mode", 3);
  EXPECT_EQ(index.Find("mode"), 1);
  EXPECT_EQ(index.Size(), 1u);
  index.Add("", 4);
  EXPECT_EQ(index.Find(""), 4);

  index.Clear();
  EXPECT_EQ(index.Find("mode"), -1);
  for (int i = 0; i < 5000; ++i)
    index.Add("Key" + std::to_string(i), i);
  for (int i = 0; i < 5000; ++i)
    ASSERT_EQ(index.Find("kEY" + std::to_string(i)), i);
  EXPECT_EQ(index.Find("key5000"), -1);
}

} // namespace
} // namespace zr
