/*
 * Checks that the application text writer and reader are inverses. A fixture application is
 * written, read back both as written and with every key upper-cased, and written again, and the
 * second text must equal the first under either decimal mark. UpperKeys builds the case-changed
 * variant and Difference prints the neighbourhood of the first mismatch. A second test reads a
 * file written with a comma mark while the context uses a point, and expects the same text as a
 * fresh fixture written with the point.
 */
#include <string>

#include <gtest/gtest.h>

#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znProc.h"
#include "model/znTables.h"
#include "model/znVar.h"
#include "model/znVocabulary.h"
#include "rules/znScript.h"
#include "support/ContextFixture.h"
#include "support/FileTables.h"
#include "support/FileWalk.h"

namespace zr {
namespace {

class FileRoundTrip : public test::FileTablesTest {};

// Upper-cases the ASCII letters of every key (the text before each ":" of a member).
std::string UpperKeys(const std::string &text) {
  std::string out = text;
  // One pass tracks whether the scan is inside a quoted string and whether the last character was
  // a backslash, so an escaped quote does not end the string.
  bool inString = false, escaped = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const char c = out[i];
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"') {
        inString = false;
        std::size_t j = i + 1;
        // A string counts as a key only when a colon follows its closing quote directly. For
        // example, {"name":"ab"} becomes {"NAME":"ab"}, because the value is followed by } and
        // stays as it is.
        if (j < out.size() && out[j] == ':')
          for (std::size_t k = start; k < i; ++k)
            if (out[k] >= 'a' && out[k] <= 'z') out[k] = static_cast<char>(out[k] - 'a' + 'A');
      }
    } else if (c == '"') {
      inString = true;
      // start is the first character after the opening quote, so the quotes themselves are never
      // touched.
      start = i + 1;
    }
  }
  return out;
}

// The text around the first byte where two texts differ, for a readable failure.
std::string Difference(const std::string &a, const std::string &b) {
  std::size_t i = 0;
  // i stops at the first differing byte, or at the shorter length when one text is a prefix of the
  // other.
  while (i < a.size() && i < b.size() && a[i] == b[i])
    ++i;
  // The excerpt starts up to 80 bytes before the difference. A difference at 200 shows bytes 120
  // to 279 of each text, one per line. from never exceeds either size, so substr cannot throw.
  const std::size_t from = i > 80 ? i - 80 : 0;
  return "...\n" + a.substr(from, 160) + "\n" + b.substr(from, 160);
}

TEST_F(FileRoundTrip, EveryKindSurvivesWriteReadWrite) {
  // The whole write, read and write cycle is repeated with each decimal mark set in the context.
  for (char mark : {'.', ','}) {
    ctx().DecimalMark = mark;
    auto app = test::MakeFileFixtureApp();
    const std::string text = test::WriteAppText(*app);
    EXPECT_EQ(text.find("Mnemo"), std::string::npos) << "mimic diagrams are not stored";
    for (const char *key : {"\"EFs\":[", "\"TUNs\":[", "\"MVTF\":[", "\"TF\":[", "\"RuleSets\":[",
                            "\"CrossLinks\":[", "\"Scripts\":[", "\"Lines\":["})
      EXPECT_NE(text.find(key), std::string::npos) << key;

    // The upper-cased variant must read to the same application, so the reader matches keys
    // regardless of ASCII case.
    for (const std::string &variant : {text, UpperKeys(text)}) {
      TApp back;
      test::ReadAppText(variant, back);
      ASSERT_EQ(back.Processors.size(), 2u);
      const std::string again = test::WriteAppText(back);
      // Uses == instead of EXPECT_EQ, so a failure prints only the Difference excerpt and not both
      // full texts.
      EXPECT_TRUE(again == text) << "mark " << mark << Difference(again, text);
      TProc &b = *back.Processors[1];
      EXPECT_EQ(b.Links.size(), 4u) << "three server links and the cross link";
      EXPECT_EQ(b.Vars[2]->GetParam("value"), app->Processors[1]->Vars[2]->GetParam("value"));
      // The read variable must also be reachable through the application by its Order, not just
      // present in the processor's list.
      EXPECT_EQ(back.ComponentByOrder(b.Vars[2]->Order), b.Vars[2].get()) << "registered under its Order";
      ASSERT_EQ(b.Scripts.size(), 1u);
      EXPECT_EQ(b.Scripts[0]->Source, app->Processors[1]->Scripts[0]->Source) << "empty, quoted, Cyrillic";
    }
  }
}

// A comma-mark file read under a point mark must give numbers that write exactly as a freshly
// built fixture does under the point.
TEST_F(FileRoundTrip, ReadingAcrossDecimalMarks) {
  ctx().DecimalMark = ',';
  auto app = test::MakeFileFixtureApp();
  const std::string comma = test::WriteAppText(*app);
  ctx().DecimalMark = '.';
  TApp back;
  test::ReadAppText(comma, back);
  auto fresh = test::MakeFileFixtureApp();
  const std::string again = test::WriteAppText(back), expected = test::WriteAppText(*fresh);
  EXPECT_TRUE(again == expected) << Difference(again, expected);
}

} // namespace
} // namespace zr
