/*
 * Edits the fuzzy set of one variable in a rule set, level by level, and draws its membership
 * functions. FindFuzzySet and Open remember the rule set and the variable's index; Set and Var
 * resolve them again on every call, so each handler meets null rather than a stale pointer when
 * the lists have changed. SetFuzzyView stores a linear transform and the range xmin..xmax, and
 * FuzzyPixelX/Y, DrawFuzzySet and ImageClick all map through it. Handlers read and write the
 * current level through the string fields Corners, Name and CountText, and ShowFuzzyLevel refills
 * them afterwards.
 */
#include "ui/logic/FuzzyEditor.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "model/znConvert.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znVar.h"
#include "model/znVocabulary.h"
#include "rules/uRule.h"
#include "ui/logic/Ports.h"
#include "ui/logic/TypedNumber.h"

namespace zr::ui {

namespace {

// The drawing box inside the image: the range runs from x0 to x1, membership 1 sits at y0.
constexpr std::int32_t kBoxX0 = 20, kBoxY0 = 30, kBoxX1 = 500, kBoxY1 = 160;
constexpr TMnemoColor kWhite = 0xFFFFFF;
constexpr TMnemoColor kBlack = 0x000000;

// RoundToInt's result is clamped to the int32 range before narrowing, so an extreme coordinate
// pins at the edge instead of wrapping.
std::int32_t ToPixel(double x) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      RoundToInt(x), std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Integer halving truncated toward zero, on a sum that may not fit 32 bits.
std::int64_t Half(std::int32_t a, std::int32_t b) {
  // Both ends are widened before the sum: 2147483647 + 1 would overflow in 32 bits, but here it
  // gives 2147483648 / 2 = 1073741824. Truncation toward zero makes (-3 + 0) / 2 equal -1.
  return (static_cast<std::int64_t>(a) + b) / 2;
}

// The four corners typed in the fields, refused unless each is a number and none is below the one
// before it: a level whose corners decrease has no width a rule could hit.
std::array<double, 4> TypedCorners(const std::array<std::string, 4> &texts) {
  std::array<double, 4> c{};
  for (std::size_t i = 0; i < c.size(); ++i)
    c[i] = TypedFloat(texts[i]);
  // Equal neighbours pass, so "1; 2; 2; 3" is accepted (a triangle-topped level), while "1; 3; 2;
  // 4" throws because 3 > 2. The check runs before any caller stores a corner.
  if (c[0] > c[1] || c[1] > c[2] || c[2] > c[3])
    throw Error("Ошибка: уровни множества должны не убывать (a0 <= a1 <= a2 <= a3), а заданы " + texts[0] +
                "; " + texts[1] + "; " + texts[2] + "; " + texts[3]);
  return c;
}

} // namespace

TFuzzySet *FuzzyEditor::Set() const {
  // The index is checked against the remembered rule set's current count, so a set removed since
  // opening yields null.
  if (rules_ == nullptr || FuzzySetIndex < 0 || FuzzySetIndex >= rules_->FuzzySetCount()) return nullptr;
  return rules_->FuzzySets[static_cast<std::size_t>(FuzzySetIndex)].get();
}

TVar *FuzzyEditor::Var() const {
  // The variable is looked up in the rule set's Owner by the remembered position, with the same
  // bounds check.
  if (rules_ == nullptr || rules_->Owner == nullptr || varIndex_ < 0 ||
      varIndex_ >= rules_->Owner->VarCount())
    return nullptr;
  return rules_->Owner->Vars[static_cast<std::size_t>(varIndex_)].get();
}

bool FuzzyEditor::FindFuzzySet(TFRuleSet &rules, std::int32_t varIndex) {
  // Reset first, so that a failed lookup leaves no index or level from the previous variable.
  FuzzySetIndex = -1;
  FuzzyLevel = 0;
  rules_ = &rules;
  varIndex_ = varIndex;
  TVar *var = Var();
  if (var == nullptr) return false;
  // The set is matched by the variable's Order. Only on success is the variable's own
  // FuzzySetIndex overwritten.
  FuzzySetIndex = LastFuzzySetOf(rules.FuzzySets, var->Order);
  if (FuzzySetIndex >= 0) var->FuzzySetIndex = FuzzySetIndex;
  return FuzzySetIndex >= 0;
}

void FuzzyEditor::ViewOverLimits() {
  TVar *var = Var();
  // Without a variable the range is 0..0, which SetFuzzyView turns into kx = 0.
  const double lo = var != nullptr ? var->GetParamValue("limitmin") : 0.0;
  const double hi = var != nullptr ? var->GetParamValue("limitmax") : 0.0;
  SetFuzzyView(kBoxX0, kBoxY0, kBoxX1, kBoxY1, lo, hi);
}

void FuzzyEditor::Open(TFRuleSet &rules, std::int32_t varIndex, const std::string &attr, std::int32_t level) {
  // Cut here because CreateClick may later make a new set under this attribute.
  attr_ = CutUtf8(attr, ShortStrMax);
  if (FindFuzzySet(rules, varIndex)) {
    const TFuzzySet &set = *Set();
    CountText = IntToText(set.fuzzyLevelCount);
    // The wanted level may come from another variable's list.
    FuzzyLevel = set.fuzzyLevelCount < 1 ? 0 : std::clamp(level, 1, set.fuzzyLevelCount);
    ViewOverLimits();
  }
  // Called even when no set was found, so the fields show the "Множество не задано" state.
  ShowFuzzyLevel();
}

void FuzzyEditor::SetFuzzyView(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, double lo,
                               double hi) {
  // Screen y grows downward: ky = 30 - 160 = -130 and by = 160, so membership 0 maps to y 160 and
  // membership 1 to y 30.
  ky = static_cast<double>(y0) - y1;
  by = y1;
  // For lo = 0 and hi = 100, kx = 480 / 100 = 4.8, so x = 100 maps to 480 + 20 = 500. A range
  // narrower than 1e-6 gives kx = 0, and every x lands at bx.
  kx = std::abs(hi - lo) < 1e-6 ? 0.0 : (static_cast<double>(x1) - x0) / (hi - lo);
  // kx*lo is rounded here just as FuzzyPixelX rounds kx*x, so lo maps exactly to x0: round(kx*lo)
  // + x0 - round(kx*lo).
  bx = x0 - static_cast<double>(RoundToInt(kx * lo));
  xmin = lo;
  xmax = hi;
}

std::int32_t FuzzyEditor::FuzzyPixelX(double x) const {
  return ToPixel(static_cast<double>(RoundToInt(kx * x)) + bx);
}

std::int32_t FuzzyEditor::FuzzyPixelY(double m) const {
  return ToPixel(static_cast<double>(RoundToInt(ky * m)) + by);
}

void FuzzyEditor::Paint(ISimCanvas &canvas) {
  if (Set() != nullptr)
    DrawFuzzySet(canvas);
  else
    ClearFuzzyImage(canvas);
}

void FuzzyEditor::ClearFuzzyImage(ISimCanvas &canvas) const {
  canvas.SetBrushColor(kWhite);
  // The whole image is filled, not only the drawing box.
  canvas.FillRect(TMnemoRect{0, 0, ImageWidth, ImageHeight});
}

namespace {

// Writes the picture's captions so that each stays inside it; a value caption that would cover one
// already written is left out (neighbouring corners, the same corner of two levels, the axis marks).
class Captions {
public:
  Captions(ISimCanvas &canvas, std::int32_t width, std::int32_t height)
      : canvas_(canvas), width_(width), height_(height) {}

  std::int32_t Width(const std::string &text) { return canvas_.TextExtent(text).Width; }

  // An axis mark: always written, moved inside the picture where needed.
  void Mark(std::int32_t x, std::int32_t y, const std::string &text) {
    // Marks go into marks_, so later names step aside from them, and through Write into placed_,
    // so values skip them.
    const TMnemoRect r = Inside(x, y, text);
    marks_.push_back(r);
    Write(r, text);
  }
  // A level name: always written, moved right of an axis mark it would cover.
  void Name(std::int32_t x, std::int32_t y, const std::string &text) {
    TMnemoRect r = Inside(x, y, text);
    // Each shifted rectangle passes through Inside again, so near the right edge the clamp can
    // pull a name back over the mark.
    for (const TMnemoRect &m : marks_)
      if (Covers(r, m)) r = Inside(m.Right + kGap, y, text);
    Write(r, text);
  }
  // A value: written unless it would cover a caption already there.
  void Value(std::int32_t x, std::int32_t y, const std::string &text) {
    const TMnemoRect r = Inside(x, y, text);
    // placed_ holds marks, names and values already written, so where captions collide the first
    // one written wins.
    if (std::none_of(placed_.begin(), placed_.end(), [&r](const TMnemoRect &o) { return Covers(r, o); }))
      Write(r, text);
  }

private:
  static constexpr std::int32_t kGap = 2;

  static bool Covers(const TMnemoRect &a, const TMnemoRect &b) {
    // Horizontally the test is widened by kGap: a.Right = 30 and b.Left = 31 still count as
    // covering, since 31 < 32. Vertically, rectangles that only touch do not.
    return a.Left < b.Right + kGap && b.Left < a.Right + kGap && a.Top < b.Bottom && b.Top < a.Bottom;
  }

  TMnemoRect Inside(std::int32_t x, std::int32_t y, const std::string &text) {
    const TMnemoTextExtent e = canvas_.TextExtent(text);
    // A 40-pixel text at x = 500 in a 512-wide picture moves to 472. A negative x, or a text wider
    // than the picture, starts at 0.
    const std::int32_t left = std::max(0, std::min(x, width_ - e.Width));
    const std::int32_t top = std::max(0, std::min(y, height_ - e.Height));
    return {left, top, left + e.Width, top + e.Height};
  }
  void Write(const TMnemoRect &r, const std::string &text) {
    canvas_.TextOut(r.Left, r.Top, text);
    placed_.push_back(r);
  }

  ISimCanvas &canvas_;
  std::int32_t width_, height_;
  std::vector<TMnemoRect> placed_, marks_;
};

} // namespace

void FuzzyEditor::DrawFuzzySet(ISimCanvas &canvas) {
  ClearFuzzyImage(canvas);
  const TFuzzySet *set = Set();
  if (set == nullptr) return;
  const auto X = [this](double x) { return FuzzyPixelX(x); };
  const auto Y = [this](double m) { return FuzzyPixelY(m); };
  canvas.SetPenWidth(1);
  // The axes' own marks sit where the value captions cannot reach them: membership 0 left of the
  // origin, "x" above the tip of the range axis, "m(x)" right of the membership axis's tip.
  Captions captions(canvas, ImageWidth, ImageHeight);
  // The height of "0" serves as the line height for every caption placed below.
  const std::int32_t h = canvas.TextExtent("0").Height;
  // The membership axis runs up to 1.25 so that its tip stands above the level tops at 1.
  DrawArrow(canvas, X(xmin), Y(0), X(xmin), Y(1.25), 0, "", "", "", kBlack);
  captions.Mark(X(xmin) + 5, Y(1.25) + 5, "m(x)");
  captions.Mark(X(xmin) - captions.Width("0") - 3, Y(0) - h / 2, "0");
  DrawArrow(canvas, X(xmin), Y(0), X(xmax), Y(0), 0, "", "", "", kBlack);
  captions.Mark(X(xmax) + 5, Y(0) - h - 2, "x");
  // The count is capped by kMaxFuzzyLevels, and the axes are drawn even when the set has no
  // levels.
  const std::int32_t count = std::min(set->fuzzyLevelCount, kMaxFuzzyLevels);
  if (count < 1) return;

  // The first level's shape starts from xmin and the last one ends at xmax. Middle levels use all
  // four corners.
  if (FuzzyLevel >= 1 && FuzzyLevel <= count) {
    const TFuzzyLevel &cur = set->Level(FuzzyLevel);
    canvas.SetBrushColor(LightenColor(cur.color, 90));
    // The axes' black one-pixel pen outlines the filled level.
    if (FuzzyLevel == 1)
      canvas.Polygon({{X(xmin), Y(0)}, {X(cur.a1), Y(1)}, {X(cur.a2), Y(1)}, {X(cur.a3), Y(0)}});
    if (FuzzyLevel > 1 && FuzzyLevel < count)
      canvas.Polygon({{X(cur.a0), Y(0)}, {X(cur.a1), Y(1)}, {X(cur.a2), Y(1)}, {X(cur.a3), Y(0)}});
    if (FuzzyLevel == count)
      canvas.Polygon({{X(cur.a0), Y(0)}, {X(cur.a1), Y(1)}, {X(cur.a2), Y(1)}, {X(xmax), Y(0)}});
  }

  // Names sit one text line plus 2 pixels above the membership-1 line.
  const std::int32_t t = h + 2;
  // Value captions go 2 pixels below the x axis, at the pixel of each given x.
  const auto values = [&](std::initializer_list<double> xs) {
    for (double x : xs)
      captions.Value(X(x), Y(0) + 2, ToText(x));
  };
  // Levels are drawn in order, so a lower level's value captions take precedence over a later
  // level's overlapping ones.
  for (std::int32_t i = 1; i <= count; ++i) {
    const TFuzzyLevel &l = set->Level(i);
    canvas.SetPenColor(l.color);
    canvas.SetBrushColor(kWhite);
    // The current level is drawn at pen width 3, the others at 2.
    canvas.SetPenWidth(i == FuzzyLevel ? 3 : 2);
    const auto name = [&] { captions.Name(X(l.sred) - captions.Width(l.Name) / 2, Y(1) - t, l.Name); };
    if (i == 1) {
      // The first level is drawn as a plateau from a1 to a2, a fall to a3, then the axis out to
      // xmax.
      canvas.Polyline({{X(l.a1), Y(1)}, {X(l.a2), Y(1)}, {X(l.a3), Y(0)}, {X(xmax), Y(0)}});
      values({xmin, l.a2, l.a3});
      name();
    }
    if (i > 1 && i < count) {
      canvas.Polyline({{X(xmin), Y(0)},
                       {X(l.a0), Y(0)},
                       {X(l.a1), Y(1)},
                       {X(l.a2), Y(1)},
                       {X(l.a3), Y(0)},
                       {X(xmax), Y(0)}});
      values({l.a1, l.a2, l.a3});
      name();
    }
    if (i == count) {
      // The last level runs along the axis from xmin, rises at a0..a1 and holds 1 up to xmax.
      canvas.Polyline({{X(xmin), Y(0)}, {X(l.a0), Y(0)}, {X(l.a1), Y(1)}, {X(xmax), Y(1)}});
      values({l.a0, l.a1, xmax});
      name();
    }
  }
}

void FuzzyEditor::ShowFuzzyLevel() {
  const TFuzzySet *set = Set();
  const std::int32_t count = set != nullptr ? std::min(set->fuzzyLevelCount, kMaxFuzzyLevels) : 0;
  // A level of 0, or one beyond the capped count, resets the fields. CornerVisible keeps its last
  // value.
  if (FuzzyLevel < 1 || FuzzyLevel > count) {
    Corners = {"0", "0", "0", "0"};
    Name.clear();
    LevelLabel = "Множество не задано";
    return;
  }
  const TFuzzyLevel &l = set->Level(FuzzyLevel);
  Corners = {ToText(l.a0), ToText(l.a1), ToText(l.a2), ToText(l.a3)};
  Name = l.Name;
  LevelLabel = "Множество " + l.Name;
  CornerVisible = {true, true, true, true};
  // Level 1 hides the first two corner fields and the last level hides the last two, so with a
  // single level all four are hidden.
  if (FuzzyLevel == 1) CornerVisible[0] = CornerVisible[1] = false;
  if (FuzzyLevel == count) CornerVisible[2] = CornerVisible[3] = false;
}

void FuzzyEditor::CreateClick() {
  if (rules_ == nullptr) return;
  // The count is read before anything changes, so a refused count leaves the set untouched.
  const std::int32_t n = TypedInt(CountText);
  if (TFuzzySet *set = Set()) {
    // An existing set is remade over the current view range, and the view is recomputed from that
    // same range.
    set->MakeDefaultLevels(n, xmin, xmax);
    SetFuzzyView(kBoxX0, kBoxY0, kBoxX1, kBoxY1, xmin, xmax);
  } else {
    rules_->AddFuzzySet(varIndex_, attr_, n);
    // The set just added is taken to be the last one in the list.
    FuzzySetIndex = rules_->FuzzySetCount() - 1;
    if (TVar *var = Var()) var->FuzzySetIndex = FuzzySetIndex;
    ViewOverLimits();
  }
  // Set() is dereferenced directly here, since both branches have just provided a set at
  // FuzzySetIndex.
  FuzzyLevel = Set()->fuzzyLevelCount > 0 ? 1 : 0;
  // The count drawn, which the set may have kept within its bounds.
  CountText = IntToText(Set()->fuzzyLevelCount);
  ShowFuzzyLevel();
  // The message comes only after the fields are refreshed, when xmax equals xmin within
  // IsNearZero.
  if (IsNearZero(xmax - xmin)) Boxes.Error("Ошибка: диапазон переменной пуст, уровни не созданы!");
}

void FuzzyEditor::ApplyClick() {
  TFuzzySet *set = Set();
  // Uses the same capped count as the drawing, so a level beyond it cannot be edited.
  if (set == nullptr || FuzzyLevel < 1 || FuzzyLevel > std::min(set->fuzzyLevelCount, kMaxFuzzyLevels))
    return;
  // Every corner is read before anything is stored; hidden corners are stored as shown.
  const std::array<double, 4> c = TypedCorners(Corners);
  TFuzzyLevel &l = set->Level(FuzzyLevel);
  l.SetParams(c[0], c[1], c[2], c[3]);
  l.Name = CutUtf8(Name, kFuzzyTextBytes);
}

void FuzzyEditor::PreviousClick() {
  // Level 0 means nothing is shown, so it stays 0. From level 1 the level stays at 1.
  if (FuzzyLevel == 0) return;
  FuzzyLevel = std::max(1, FuzzyLevel - 1);
  ShowFuzzyLevel();
}

void FuzzyEditor::NextClick() {
  const TFuzzySet *set = Set();
  if (FuzzyLevel == 0 || set == nullptr) return;
  // With 3 levels, Next from 3 stays at 3. If the set has lost all its levels, the outer max keeps
  // 1, and ShowFuzzyLevel then shows the empty state.
  FuzzyLevel = std::max(1, std::min(FuzzyLevel + 1, std::min(set->fuzzyLevelCount, kMaxFuzzyLevels)));
  ShowFuzzyLevel();
}

void FuzzyEditor::ImageClick(std::int32_t x) {
  const TFuzzySet *set = Set();
  if (set == nullptr) return;
  std::int32_t hit = 0;
  for (std::int32_t i = 1; i <= std::min(set->fuzzyLevelCount, kMaxFuzzyLevels); ++i) {
    const TFuzzyLevel &l = set->Level(i);
    // The hit zone runs between the midpoints of the rising and falling edges, in pixels. For
    // corners at pixels 100, 140, 200 and 240, a hit needs 120 < x < 220. Where zones overlap the
    // later level wins, and a miss keeps the current level.
    const std::int64_t lo = Half(FuzzyPixelX(l.a0), FuzzyPixelX(l.a1));
    const std::int64_t hi = Half(FuzzyPixelX(l.a2), FuzzyPixelX(l.a3));
    if (lo < x && x < hi) hit = i;
  }
  if (hit == 0) return;
  FuzzyLevel = hit;
  ShowFuzzyLevel();
}

void FuzzyEditor::AddLevelClick() {
  TFuzzySet *set = Set();
  if (set == nullptr) return;
  // The corners are checked before the level is added, and the new level becomes the current one.
  const std::array<double, 4> c = TypedCorners(Corners);
  set->AddLevel(CutUtf8(Name, kFuzzyTextBytes), c[0], c[1], c[2], c[3]);
  CountText = IntToText(set->fuzzyLevelCount);
  FuzzyLevel = set->fuzzyLevelCount;
  ShowFuzzyLevel();
}

} // namespace zr::ui
