/*
 * Checks the drawing helpers by what they produce: DrawArrow through the calls a RecordingCanvas
 * logs as text, MulDiv through its rounded quotient, and LightenColor and DarkenColor through how
 * they move each byte of a packed colour.
 */
#include <gtest/gtest.h>

#include <limits>

#include "diag/simCanvas.h"
#include "support/RecordingCanvas.h"

namespace zr {
namespace {

using Calls = std::vector<std::string>;

TEST(DrawArrowTest, TipOnTheRimHeadAndCaptions) {
  test::RecordingCanvas c;
  DrawArrow(c, 100, 100, 200, 100, 25, "a", "mid", "b", 0x0000FF);
  // The tip stops 25 short of (200,100), at 175. The head strokes go 9 back and 5 across, to
  // 166,95 and 166,105. The captions sit 5 right and 5 down of the start, of the middle 150 of the
  // whole span, and of the given end rather than the tip.
  EXPECT_EQ(c.Calls,
            (Calls{"pen 0000FF", "line 100,100 175,100", "line 175,100 166,95", "line 175,100 166,105",
                   "text 105,105 a", "line 150,100 155,105", "text 155,105 mid", "text 205,105 b"}));
}

TEST(DrawArrowTest, HeadFollowsTheShaftAndMiddleRoundsHalvesToEven) {
  test::RecordingCanvas c;
  // Upwards, no radius: the tip is the end point; the head opens downwards.
  DrawArrow(c, 20, 160, 20, 30, 0, "", "", "", 0);
  // Each head stroke reaches 9 back down to y 39 and 5 across to x 15 and 25.
  EXPECT_EQ(c.Starting("line"), (Calls{"line 20,160 20,30", "line 20,30 15,39", "line 20,30 25,39"}));
  EXPECT_TRUE(c.Starting("text").empty());

  // A diagonal of (3, 5): the middle (1.5, 2.5) rounds to (2, 2).
  test::RecordingCanvas d;
  DrawArrow(d, 0, 0, 3, 5, 0, "", "m", "", 0);
  ASSERT_EQ(d.Starting("text").size(), 1u);
  // The caption is placed 5 right and 5 down of the rounded middle (2,2).
  EXPECT_EQ(d.Starting("text")[0], "text 7,7 m");
}

TEST(DrawArrowTest, CoincidentEndsDrawNothingNotEvenCaptions) {
  test::RecordingCanvas c;
  DrawArrow(c, 50, 60, 50, 60, 10, "s", "m", "e", 0x00FF00);
  EXPECT_TRUE(c.Starting("line").empty());
  EXPECT_TRUE(c.Starting("text").empty());
}

TEST(MulDivTest, RoundsHalvesAwayFromZeroAndRefusesZeroDivisorAndOverflow) {
  struct Case {
    std::int32_t a, b, c, want;
  };
  // 127.5 rounds to 128 and -127.5 to -128; 7·-1/-2 = 3.5 rounds to 4; 2/3 rounds to 1. A zero
  // divisor and a result beyond 32 bits both give -1.
  const Case cases[] = {
      {255, 50, 100, 128}, {-255, 50, 100, -128},
      {5, 1, 2, 3},        {-5, 1, 2, -3},
      {7, -1, -2, 4},      {1, 1, 3, 0},
      {2, 1, 3, 1},        {153, 10, 100, 15},
      {9, 9, 0, -1},       {std::numeric_limits<std::int32_t>::max(), 2, 1, -1},
  };
  for (const auto &k : cases)
    EXPECT_EQ(MulDiv(k.a, k.b, k.c), k.want) << k.a << "*" << k.b << "/" << k.c;
}

TEST(ShadeColorTest, ChannelsMoveByPercentWithHalvesUpAndStayInTheirByte) {
  struct Case {
    bool lighten;
    TMnemoColor color;
    std::int32_t percent;
    TMnemoColor want;
  };
  // The amount moved rounds halves up: darkening 0x99 = 153 by 10% takes 15.3, rounded to 15,
  // which leaves 138 = 0x8A.
  const Case cases[] = {
      {true, 0x000000, 50, 0x808080},  // 127.5 rounds up
      {false, 0xFFFFFF, 50, 0x7F7F7F}, // 255 - 128
      {true, 0x0000FF, 90, 0xE6E6FF},  // red (low byte) stays full
      {false, 0x336699, 10, 0x2E5C8A},
      {false, 0x0000FF, 50, 0x00007F},
      {true, 0x336699, 0, 0x336699},
      {true, 0x336699, 100, 0xFFFFFF},
      {false, 0x336699, 100, 0x000000},
      {true, 0x12000000 | 0x000000, 50, 0x808080}, // the unused high byte is dropped
      {true, 0x000000, 200, 0xFFFFFF},             // no carry into the next channel
      {false, 0xFFFFFF, -50, 0xFFFFFF},
  };
  for (const auto &k : cases) {
    const TMnemoColor got = k.lighten ? LightenColor(k.color, k.percent) : DarkenColor(k.color, k.percent);
    EXPECT_EQ(got, k.want) << (k.lighten ? "lighten " : "darken ") << std::hex << k.color << " " << std::dec
                           << k.percent;
  }
}

} // namespace
} // namespace zr
