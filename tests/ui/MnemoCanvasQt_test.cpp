/*
 * Checks the Qt canvas that a mnemonic diagram draws on. The fixture writes a 40 by 30 grey bitmap
 * into a temporary folder. A diagram under a processor loads that bitmap as its background, draws
 * a filled, framed rectangle over it, and single pixels of the canvas image are compared. The
 * other tests cover the error text for a missing picture and the colour conversion, which reads an
 * integer with red in its low byte.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include "model/znContext.h"
#include "model/znError.h"
#include "model/znMnemo.h"
#include "support/ContextFixture.h"
#include "ui/MnemoCanvasQt.h"

namespace zr {
namespace {

class MnemoCanvasQtTest : public test::ContextTest {
protected:
  void SetUp() override {
    test::ContextTest::SetUp();
    ASSERT_TRUE(dir.isValid());
    // The bitmap's size is the size the canvas image must take once the background is loaded, so
    // 40 by 30 is checked again after drawing.
    QImage grey(40, 30, QImage::Format_RGB32);
    grey.fill(QColor(128, 128, 128));
    ASSERT_TRUE(grey.save(dir.filePath("back.bmp"), "BMP"));
  }
  QTemporaryDir dir;
  TZantComponent app{ctApp};
  // proc is a child of app, and the diagram is built on proc.
  TZantComponent proc{ctProc, &app};
};

TEST_F(MnemoCanvasQtTest, PaintsFilledFramedRectangleOverTheLoadedPicture) {
  ctx().MnemoFolder = dir.path().toStdString() + "/";
  TMnemo m(&proc);
  m.SetBackground("back.bmp");
  TMnemoObj o;
  o.X = 5;
  o.Y = 4;
  o.W = 10;
  o.H = 8;
  o.FillColor = 0x336699;  // red 0x99, green 0x66, blue 0x33
  o.FrameColor = 0x0000FF; // pure red
  o.Text.clear();          // no text pixels: the font may be missing
  o.UpdateRect();
  m.AddElement(o);
  TMnemoObj texted; // text runs through the font path; its pixels are not checked
  texted.X = 28;
  texted.Y = 22;
  texted.UpdateRect();
  m.AddElement(texted);

  ui::MnemoCanvasQt canvas;
  m.Draw(canvas);
  const QImage &img = canvas.Image();
  ASSERT_EQ(img.size(), QSize(40, 30));
  const QRgb grey = qRgb(128, 128, 128), fill = qRgb(0x99, 0x66, 0x33), frame = qRgb(0xFF, 0, 0);
  // Only red, green and blue are compared; the top byte is masked off on both sides.
  auto at = [&](int x, int y) { return img.pixel(x, y) & 0xFFFFFFu; };
  auto rgb = [](QRgb c) { return c & 0xFFFFFFu; };
  // The rectangle covers 5..14 by 4..11.
  EXPECT_EQ(at(5, 4), rgb(frame));
  // X 5 and W 10 give a last column of 5 + 10 - 1 = 14, and Y 4 and H 8 give a last row of 11. The
  // frame lies on the corners and on each edge.
  EXPECT_EQ(at(14, 11), rgb(frame));
  EXPECT_EQ(at(14, 7), rgb(frame));
  EXPECT_EQ(at(9, 11), rgb(frame));
  EXPECT_EQ(at(6, 5), rgb(fill));
  EXPECT_EQ(at(13, 10), rgb(fill));
  // One pixel past each far edge (15 and 12) and one before the near edge (4) must show the
  // background.
  EXPECT_EQ(at(15, 7), rgb(grey));
  EXPECT_EQ(at(9, 12), rgb(grey));
  EXPECT_EQ(at(4, 4), rgb(grey));
  EXPECT_EQ(at(0, 0), rgb(grey));
  // Only checks that measuring text yields a height, since the font's pixels are not fixed.
  EXPECT_GT(canvas.TextExtent("0.00").Height, 0);
}

TEST_F(MnemoCanvasQtTest, MissingFileRaisesTheLoadError) {
  ui::MnemoCanvasQt canvas;
  const std::string path = dir.filePath("none.bmp").toStdString();
  try {
    canvas.LoadBackground(path);
    FAIL() << "no error";
  } catch (const Error &e) {
    EXPECT_EQ(std::string(e.what()), "Ошибка загрузки изображения: " + path);
  }
}

TEST_F(MnemoCanvasQtTest, ColoursKeepRedInTheLowByte) {
  const QColor c = ui::MnemoCanvasQt::ToQColor(0x123456);
  // 0x123456 splits as 0x56 in the low byte for red, 0x34 for green and 0x12 for blue.
  EXPECT_EQ(c.red(), 0x56);
  EXPECT_EQ(c.green(), 0x34);
  EXPECT_EQ(c.blue(), 0x12);
}

} // namespace
} // namespace zr
