/*
 * Integer rounding, arrow drawing and colour shading over an ISimCanvas. MulDiv scales and rounds
 * in integers. LightenColor and DarkenColor apply it to each channel through MapChannels, which
 * splits a colour into its red, green and blue bytes and packs the results back. DrawArrow works
 * in doubles and rounds each point through Round before the canvas gets integer coordinates.
 */
#include "diag/simCanvas.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/znConvert.h"

namespace zr {

std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c) {
  if (c == 0) return -1;
  const std::int64_t n = static_cast<std::int64_t>(a) * b;
  const bool negative = (n < 0) != (c < 0);
  // |a * b| fits in 63 bits, so doubling it stays inside an unsigned 64-bit value.
  const std::uint64_t un = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  const std::uint64_t uc =
      c < 0 ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(c)) : static_cast<std::uint64_t>(c);
  // Adding half the divisor to the magnitude before dividing rounds halves away from zero: 5 * 1 /
  // 2 gives (10 + 2) / 4 = 3, and with the sign put back -5 * 1 / 2 gives -3.
  const std::uint64_t q = (2 * un + uc) / (2 * uc);
  if (q > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return -1;
  const auto s = static_cast<std::int32_t>(q);
  return negative ? -s : s;
}

namespace {

// Saturates at the 32-bit ends instead of wrapping, so far-off points reach the canvas at its
// limits.
std::int32_t Round(double x) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      RoundToInt(x), std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::int32_t Channel(TMnemoColor color, int shift) {
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(color) >> shift) & 0xFFu);
}

// Only shifts 0, 8 and 16 are visited, so the byte above blue always comes out zero.
template <class F> TMnemoColor MapChannels(TMnemoColor color, F f) {
  std::uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const std::int32_t c = std::clamp(f(Channel(color, shift)), 0, 255);
    out |= static_cast<std::uint32_t>(c) << shift;
  }
  return static_cast<TMnemoColor>(out);
}

} // namespace

void DrawArrow(ISimCanvas &canvas, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
               std::int32_t r, const std::string &startText, const std::string &middleText,
               const std::string &endText, TMnemoColor color) {
  canvas.SetPenColor(color);
  const double dx = static_cast<double>(x2) - x1;
  const double dy = static_cast<double>(y2) - y1;
  const double len = std::sqrt(dx * dx + dy * dy);
  if (len < 1e-8) return;
  // Pulls the tip back by r along the arrow so it stops on the circle's rim.
  const std::int32_t ex = Round(x2 - static_cast<double>(RoundToInt(r * dx / len)));
  const std::int32_t ey = Round(y2 - static_cast<double>(RoundToInt(r * dy / len)));
  const double h = ArrowHeadLength;
  // 0.87 and 0.5 are near the cosine and sine of 30 degrees, so each stroke leaves the tip 30
  // degrees to one side of the reversed direction; for dx = 100 and dy = 0 they end at (-9, -5)
  // and (-9, 5) from the tip.
  const double a1 = (-0.87 * dx + 0.5 * dy) * h / len;
  const double b1 = (-0.87 * dy - 0.5 * dx) * h / len;
  const double a2 = (-0.87 * dx - 0.5 * dy) * h / len;
  const double b2 = (-0.87 * dy + 0.5 * dx) * h / len;
  canvas.Line(x1, y1, ex, ey);
  canvas.Line(ex, ey, ex + Round(a1), ey + Round(b1));
  canvas.Line(ex, ey, ex + Round(a2), ey + Round(b2));
  if (!startText.empty()) canvas.TextOut(x1 + 5, y1 + 5, startText);
  if (!middleText.empty()) {
    const std::int32_t mx = Round((static_cast<double>(x1) + x2) * 0.5);
    const std::int32_t my = Round((static_cast<double>(y1) + y2) * 0.5);
    canvas.Line(mx, my, mx + 5, my + 5);
    canvas.TextOut(mx + 5, my + 5, middleText);
  }
  if (!endText.empty()) canvas.TextOut(x2 + 5, y2 + 5, endText);
}

TMnemoColor LightenColor(TMnemoColor color, std::int32_t percent) {
  // At 50 percent a channel of 100 becomes 100 + MulDiv(155, 50, 100) = 178, and DarkenColor makes
  // it 100 - 50 = 50.
  return MapChannels(color, [percent](std::int32_t c) { return c + MulDiv(255 - c, percent, 100); });
}

TMnemoColor DarkenColor(TMnemoColor color, std::int32_t percent) {
  return MapChannels(color, [percent](std::int32_t c) { return c - MulDiv(c, percent, 100); });
}

} // namespace zr
