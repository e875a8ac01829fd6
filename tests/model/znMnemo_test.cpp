/*
 * Checks TMnemo, a diagram of up to thirty TMnemoObj elements, together with the function that
 * draws a single element. Drawing goes through the IMnemoCanvas interface, and RecordingCanvas
 * turns each call into a text line so the tests can compare the exact sequence. An element's Rect
 * is stored and is refreshed only by UpdateRect; Contains tests against that stored Rect, and
 * drawing uses it too. Placement is driven by SetPlaceMode followed by the mouse calls, and the
 * diagram ignores every key.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/znContext.h"
#include "model/znError.h"
#include "model/znMnemo.h"
#include "support/ContextFixture.h"

namespace zr {
namespace {

// Records every canvas call as a line; text extents come from a fixed table.
class RecordingCanvas : public IMnemoCanvas {
public:
  std::vector<std::string> calls;
  // Every TextExtent call answers this size, whatever the text.
  TMnemoTextExtent extent{10, 8};
  // When set, LoadBackground records the call and then throws.
  bool failLoad = false;

  void LoadBackground(const std::string &path) override {
    calls.push_back("load " + path);
    if (failLoad) throw Error("Ошибка загрузки изображения: " + path);
  }
  void SetBrushColor(TMnemoColor c) override { calls.push_back("brush " + std::to_string(c)); }
  void SetPenColor(TMnemoColor c) override { calls.push_back("pen " + std::to_string(c)); }
  void Rectangle(const TMnemoRect &r) override {
    calls.push_back("rect " + std::to_string(r.Left) + " " + std::to_string(r.Top) + " " +
                    std::to_string(r.Right) + " " + std::to_string(r.Bottom));
  }
  void SetFont(const std::string &name, std::int32_t size, TMnemoColor c) override {
    calls.push_back("font " + name + " " + std::to_string(size) + " " + std::to_string(c));
  }
  TMnemoTextExtent TextExtent(const std::string &text) override {
    calls.push_back("extent " + text);
    return extent;
  }
  void TextOut(std::int32_t x, std::int32_t y, const std::string &text) override {
    calls.push_back("text " + std::to_string(x) + " " + std::to_string(y) + " " + text);
  }
};

class MnemoTest : public test::ContextTest {
protected:
  TZantComponent app{ctApp};
  // The diagrams under test are owned by proc, which is owned by app.
  TZantComponent proc{ctProc, &app};
};

TEST_F(MnemoTest, NewDiagramAndElementDefaults) {
  TMnemo m(&proc);
  EXPECT_EQ(m.ComponentType, ctMnemo);
  EXPECT_EQ(m.Name, "Мнемосхема");
  EXPECT_EQ(m.Count(), 0);
  EXPECT_EQ(m.Background(), "");
  EXPECT_EQ(m.PendingKind(), 0);
  EXPECT_EQ(m.PlaceState(), 0);

  TMnemoObj o;
  o.X = 7;
  o.Text = "x";
  o.FontSize = 3;
  // Init resets every field, including ones set earlier, and leaves Rect at zero until UpdateRect
  // runs.
  o.Init();
  EXPECT_EQ(o.X, 0);
  EXPECT_EQ(o.Y, 0);
  EXPECT_EQ(o.W, 20);
  EXPECT_EQ(o.H, 20);
  EXPECT_EQ(o.FillColor, 0xFFFFFF);
  EXPECT_EQ(o.SecondColor, 0xFFFFFF);
  EXPECT_EQ(o.FrameColor, 0);
  EXPECT_EQ(o.FontColor, 0);
  EXPECT_EQ(o.Rect, (TMnemoRect{0, 0, 0, 0}));
  EXPECT_EQ(o.Attr, "value");
  EXPECT_EQ(o.Text, "0.00");
  EXPECT_EQ(o.SecondText, "XXX");
  EXPECT_EQ(o.FontName, "Arial");
  EXPECT_EQ(o.FontSize, 12);
  EXPECT_EQ(o.LowValue, 0.0);
  EXPECT_EQ(o.HighValue, 100.0);
}

TEST_F(MnemoTest, KeysSetNothingAndAnswerNull) {
  TMnemo m(&proc);
  m.SetParam("name", "X");
  EXPECT_EQ(m.Name, "Мнемосхема");
  for (const char *key : {"", "name", "actmode", "xyz"}) {
    EXPECT_EQ(m.GetParam(key), "null") << key;
    EXPECT_EQ(m.GetParamRaw(key), "null") << key;
  }
}

TEST_F(MnemoTest, UpdateRectAndContainsIncludeBothEdges) {
  TMnemoObj o;
  o.UpdateRect();
  // Right is X+W and Bottom is Y+H: 0+20 and 0+20.
  EXPECT_EQ(o.Rect, (TMnemoRect{0, 0, 20, 20}));
  struct Case {
    int x, y;
    bool inside;
  };
  // Both edges count as inside, so 0 and 20 pass and -1 and 21 fail.
  for (const Case c : {Case{0, 0, true},
                       {20, 20, true},
                       {10, 10, true},
                       {21, 5, false},
                       {5, 21, false},
                       {-1, 0, false},
                       {0, -1, false}}) {
    EXPECT_EQ(o.Contains(c.x, c.y), c.inside) << c.x << "," << c.y;
  }
  o.X = 30;
  o.Y = 40;
  o.W = 5;
  o.H = 6;
  o.UpdateRect();
  EXPECT_EQ(o.Rect, (TMnemoRect{30, 40, 35, 46}));
  EXPECT_TRUE(o.Contains(35, 46));
  EXPECT_FALSE(o.Contains(29, 40));
  // Corners at the edge of the int32 range stop there.
  o.X = INT32_MAX - 5;
  o.Y = INT32_MIN + 5;
  o.W = 20;
  o.H = -20;
  o.UpdateRect();
  // Right stops at INT32_MAX instead of wrapping, and a negative height takes Bottom down to
  // INT32_MIN.
  EXPECT_EQ(o.Rect, (TMnemoRect{INT32_MAX - 5, INT32_MIN + 5, INT32_MAX, INT32_MIN}));
  o.Y = 0;
  o.H = 20;
  // Contains uses the stored Rect, not the new Y and H, so it still works against the saturated
  // corner.
  EXPECT_TRUE(o.Contains(INT32_MAX, 20));
}

TEST_F(MnemoTest, HoldsAtMostThirtyElements) {
  TMnemo m(&proc);
  for (int i = 1; i <= TMnemo::kMaxElements; ++i) {
    TMnemoObj o;
    o.X = i;
    ASSERT_EQ(m.AddElement(o), i);
  }
  // Element indices run from 1 to 30; a 31st element is refused with 0, and index 0 or 31 throws.
  EXPECT_EQ(m.AddElement(TMnemoObj{}), 0);
  EXPECT_EQ(m.Count(), 30);
  EXPECT_EQ(m.Element(1).X, 1);
  EXPECT_EQ(m.Element(30).X, 30);
  EXPECT_THROW(m.Element(0), Error);
  EXPECT_THROW(m.Element(31), Error);
}

TEST_F(MnemoTest, PlacingGestureEndsOnlyInStateTwo) {
  struct Case {
    int kind, state, kindAfter, stateAfter;
  };
  // Only place state 2 with a nonzero kind finishes on MouseUp and clears both values; kind 0 in
  // state 2 stays as it was.
  for (const Case c : {Case{1, 2, 0, 0}, {7, 2, 0, 0}, {1, 1, 1, 1}, {5, 0, 5, 0}, {0, 2, 0, 2}}) {
    TMnemo m(&proc);
    m.SetPlaceMode(c.kind, c.state);
    m.MouseDown(1, 3, 4);
    m.MouseMove(3, 4);
    EXPECT_EQ(m.PendingKind(), c.kind);
    EXPECT_EQ(m.PlaceState(), c.state);
    m.MouseUp(1, 3, 4);
    EXPECT_EQ(m.PendingKind(), c.kindAfter) << c.kind << "/" << c.state;
    EXPECT_EQ(m.PlaceState(), c.stateAfter) << c.kind << "/" << c.state;
  }
}

TEST_F(MnemoTest, DrawWithoutBackgroundNameMakesNoCall) {
  TMnemo m(&proc);
  m.AddElement(TMnemoObj{});
  RecordingCanvas canvas;
  // With an empty background name, Draw returns before drawing any element.
  m.Draw(canvas);
  EXPECT_TRUE(canvas.calls.empty());
}

TEST_F(MnemoTest, DrawLoadsBackgroundThenElementsInOrder) {
  ctx().MnemoFolder = "/pics/";
  TMnemo m(&proc);
  m.SetBackground("plant.bmp");
  TMnemoObj a;
  a.X = 10;
  a.Y = 20;
  a.W = 30;
  a.H = 12;
  a.FillColor = 0x0000FF;
  a.FrameColor = 0x00FF00;
  a.FontColor = 0xFF0000;
  a.FontName = "Mono";
  a.FontSize = 9;
  a.Text = "A";
  a.UpdateRect();
  TMnemoObj b;
  b.Text = "B"; // its Rect was never updated: the frame follows the stored rectangle
  b.X = 100;
  m.AddElement(a);
  m.AddElement(b);

  RecordingCanvas canvas;
  m.Draw(canvas);
  // The folder is prefixed as it stands. Per element the sequence is fill brush, frame pen, rect,
  // font, extent, text. Text for A is at 10 + (30-10)/2 = 20 and 20 + (12-8)/2 = 22. B, with the
  // default 20x20 size at X 100, gets 100 + 5 and 0 + 6.
  const std::vector<std::string> expected = {
      "load /pics/plant.bmp",
      "brush 255",
      "pen 65280",
      "rect 10 20 40 32",
      "font Mono 9 16711680",
      "extent A",
      "text 20 22 A",
      "brush 16777215",
      "pen 0",
      "rect 0 0 0 0",
      "font Arial 12 0",
      "extent B",
      "text 105 6 B",
  };
  EXPECT_EQ(canvas.calls, expected);
}

TEST_F(MnemoTest, TextIsCentredWithTruncatingHalves) {
  struct Case {
    int w, h, textW, textH, x, y;
  };
  // Odd differences drop the half pixel; a wider text moves left by the half rounded toward zero.
  for (const Case c : {Case{20, 20, 10, 10, 5, 5},
                       {21, 20, 10, 9, 5, 5},
                       {20, 20, 25, 23, -2, -1},
                       {20, 20, 27, 20, -3, 0}}) {
    TMnemoObj o;
    o.X = 100;
    o.Y = 50;
    o.W = c.w;
    o.H = c.h;
    RecordingCanvas canvas;
    canvas.extent = {c.textW, c.textH};
    DrawMnemoObj(o, canvas);
    EXPECT_EQ(canvas.calls.back(),
              "text " + std::to_string(100 + c.x) + " " + std::to_string(50 + c.y) + " 0.00")
        << c.w << "x" << c.h << " text " << c.textW << "x" << c.textH;
  }
}

TEST_F(MnemoTest, FailedLoadRaisesAndDrawsNoElement) {
  TMnemo m(&proc);
  m.SetBackground("missing.bmp");
  m.AddElement(TMnemoObj{});
  RecordingCanvas canvas;
  canvas.failLoad = true;
  try {
    m.Draw(canvas);
    FAIL() << "no error";
  } catch (const Error &e) {
    EXPECT_STREQ(e.what(), "Ошибка загрузки изображения: missing.bmp");
  }
  // Only the load call is recorded, because no element is drawn once the load throws.
  EXPECT_EQ(canvas.calls.size(), 1u);
}

} // namespace
} // namespace zr
