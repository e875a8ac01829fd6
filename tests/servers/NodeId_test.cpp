/*
 * Tests ParseNodeIdText, which reads the "ns=<n>;i=<n>" and "ns=<n>;s=<text>" forms into
 * TNodeIdParts, and NodeIdTextOf, which writes the parts back as text.
 */
#include <gtest/gtest.h>

#include "servers/znNodeId.h"

namespace zr {
namespace {

TEST(NodeIdTest, ParsesTheTwoFormsAndRefusesTheRest) {
  struct Case {
    const char *text;
    bool ok;
    std::int32_t ns;
    std::uint8_t type;
    std::int32_t id;
    const char *s;
  };
  // The IdType column reads 0 for the i= form and 3 for the s= form. Spaces are dropped even
  // inside a string id, so "Pump 1" becomes "Pump1". Any refusal leaves Ns -1, IdType 255,
  // NumericId -1 and an empty StringId.
  const Case cases[] = {
      {"ns=2;i=1234", true, 2, 0, 1234, ""},
      {"ns = 3 ; s = Pump 1", true, 3, 3, -1, "Pump1"},
      {"ns=0;i=0", true, 0, 0, 0, ""},
      {"ns=65535;i=2147483647", true, 65535, 0, 2147483647, ""},
      {"ns=1;s=a", true, 1, 3, -1, "a"},
      {"ns=2;x=5", false, -1, 255, -1, ""},
      {"ns=2;i=5;", false, -1, 255, -1, ""},
      {"ns=2", false, -1, 255, -1, ""},
      {"ns=a;i=5", false, -1, 255, -1, ""},
      {"ns=2;i=5x", false, -1, 255, -1, ""},
      {"ns=1;s=", false, -1, 255, -1, ""},
      {"ns=;i=5", false, -1, 255, -1, ""},
      {"n=12;i=5", false, -1, 255, -1, ""},
      {"ns=2;i=", false, -1, 255, -1, ""},
      // Out of the node address space, or not plain decimal: refused rather than wrapped.
      {"ns=65536;i=1", false, -1, 255, -1, ""},
      {"ns=-1;i=1", false, -1, 255, -1, ""},
      {"ns=1;i=-5", false, -1, 255, -1, ""},
      {"ns=1;i=2147483648", false, -1, 255, -1, ""},
      {"ns=1;i=$1F", false, -1, 255, -1, ""},
      {"ns=+1;i=5", false, -1, 255, -1, ""},
  };
  for (const Case &c : cases) {
    TNodeIdParts p;
    // StringId starts as "stale" to show that every parse, whether it succeeds or fails,
    // overwrites all four parts.
    p.StringId = "stale";
    EXPECT_EQ(ParseNodeIdText(c.text, p), c.ok) << c.text;
    EXPECT_EQ(p.Ns, c.ns) << c.text;
    EXPECT_EQ(p.IdType, c.type) << c.text;
    EXPECT_EQ(p.NumericId, c.id) << c.text;
    EXPECT_EQ(p.StringId, c.s) << c.text;
  }
}

TEST(NodeIdTest, TextRoundTrips) {
  for (const char *text : {"ns=2;s=Level", "ns=0;i=2258", "ns=7;s=Привет.мир"}) {
    TNodeIdParts p;
    ASSERT_TRUE(ParseNodeIdText(text, p));
    EXPECT_EQ(NodeIdTextOf(p), text);
  }
  // Parts that were never parsed produce the text for an unset NodeIDType.
  EXPECT_EQ(NodeIdTextOf(TNodeIdParts{}), "Не задан NodeIDType");
}

} // namespace
} // namespace zr
