// The PI API binding against generated stand-in libraries; the layout of the program's folder is chosen
// when building (full, missing_name, no_library, no_log).
#include <gtest/gtest.h>

#include <string>

#include "model/znError.h"
#include "servers/PIAPI32.h"

namespace zr {
namespace {

// Every load failure's text ends with this line after a newline, except when only the log library
// is missing.
constexpr const char *kUnavailable = "Подключение к серверу PI не доступно.";

// Returns the text of the Error that LoadPIAPILibrary throws. An empty result means the call
// returned without throwing. Only some build layouts use it, hence maybe_unused.
[[maybe_unused]] std::string LoadError() {
  try {
    LoadPIAPILibrary();
  } catch (const Error &e) {
    return e.what();
  }
  return {};
}

// A text shorter than the tail is rejected before compare runs. An empty tail always matches.
[[maybe_unused]] bool EndsWith(const std::string &text, const std::string &tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Freeing with no prior load returns false and leaves the reference count at 0.
TEST(PiBindingTest, FreeWithoutLoadDoesNothing) {
  EXPECT_FALSE(FreePIAPILibrary());
  EXPECT_EQ(PIAPILoadCount(), 0);
}

// The counts 126 and 15 pin the sizes of both name tables. PIValueTypeName yields an empty string
// for 50.
TEST(PiBindingTest, NameListsAreComplete) {
  EXPECT_EQ(PIAPI32Names().size(), 126u);
  EXPECT_EQ(PILog32Names().size(), 15u);
  EXPECT_EQ(PIAPI32Names().front(), "piba_getunit");
  EXPECT_EQ(PIAPI32Names().back(), "piut_strerror");
  EXPECT_EQ(PILog32Names().back(), "pilg_unregisterapp");
  EXPECT_EQ(PIValueTypeName(PI_Type_float32), "PI_Type_float32");
  EXPECT_EQ(PIValueTypeName(50), "");
}

#if defined(ZR_PI_LAYOUT_full)
// Each successful load adds one reference. PIAPIEntry resolves names from both tables and gives
// null for a name in neither.
TEST(PiBindingTest, LoadsEveryNameAndCountsReferences) {
  ASSERT_TRUE(LoadPIAPILibrary());
  EXPECT_EQ(PIAPILoadCount(), 1);
  for (auto name : PIAPI32Names())
    EXPECT_NE(PIAPIEntry(name), nullptr) << name;
  for (auto name : PILog32Names())
    EXPECT_NE(PIAPIEntry(name), nullptr) << name;
  EXPECT_EQ(PIAPIEntry("piut_nosuchcall"), nullptr);
  {
    // The calls object holds one more reference and reaches the libraries.
    auto api = MakeLoadedPiApi();
    // The count is 2 here: this test's own load plus the reference the calls object holds. Leaving
    // the block drops it back to 1.
    EXPECT_EQ(PIAPILoadCount(), 2);
    std::int32_t point = -1;
    EXPECT_EQ(api->pipt_findpoint("SINUSOID", point), 0);
  }
  EXPECT_EQ(PIAPILoadCount(), 1);
  EXPECT_TRUE(FreePIAPILibrary());
  EXPECT_EQ(PIAPILoadCount(), 0);
  // After the last free no entry point is kept, so lookups give null and a further free returns
  // false.
  EXPECT_EQ(PIAPIEntry("piut_login"), nullptr);
  EXPECT_FALSE(FreePIAPILibrary());
}
#elif defined(ZR_PI_LAYOUT_missing_name)
// The message names the absent symbol, nothing stays loaded, and a second attempt fails again
// instead of reusing a partial load.
TEST(PiBindingTest, MissingNameClosesAndNamesIt) {
  const std::string message = LoadError();
  EXPECT_NE(message.find("pisn_getsnapshotx"), std::string::npos) << message;
  EXPECT_TRUE(EndsWith(message, std::string("\n") + kUnavailable)) << message;
  EXPECT_EQ(PIAPILoadCount(), 0);
  EXPECT_EQ(PIAPIEntry("piut_login"), nullptr);
  // A later attempt tries again from the start.
  EXPECT_FALSE(LoadError().empty());
  EXPECT_EQ(PIAPILoadCount(), 0);
}
#elif defined(ZR_PI_LAYOUT_no_library)
TEST(PiBindingTest, MissingLibraryIsReported) {
  const std::string message = LoadError();
  EXPECT_NE(message.find("libpiapi32.so"), std::string::npos) << message;
  EXPECT_TRUE(EndsWith(message, std::string("\n") + kUnavailable)) << message;
  EXPECT_EQ(PIAPILoadCount(), 0);
  // MakeLoadedPiApi throws the same Error type and takes no reference when the library is absent.
  EXPECT_THROW(MakeLoadedPiApi(), Error);
  EXPECT_EQ(PIAPILoadCount(), 0);
}
#elif defined(ZR_PI_LAYOUT_no_log)
// With libpilog32.so absent, the message names that file but does not carry the kUnavailable line.
TEST(PiBindingTest, MissingLogLibraryKeepsTheLoadersMessage) {
  const std::string message = LoadError();
  EXPECT_NE(message.find("libpilog32.so"), std::string::npos) << message;
  EXPECT_EQ(message.find(kUnavailable), std::string::npos) << message;
  EXPECT_EQ(PIAPILoadCount(), 0);
  EXPECT_EQ(PIAPIEntry("piut_login"), nullptr);
}
#endif

} // namespace
} // namespace zr
