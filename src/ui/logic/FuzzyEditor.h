#pragma once
// The fuzzy-set editor: shapes the fuzzy set of one variable within a rule set, level by level,
// and draws its membership functions. One object lives between openings; the dialog shows its
// fields and calls its handlers.
#include <array>
#include <cstdint>
#include <string>

#include "diag/simCanvas.h"

namespace zr {
class TFRuleSet;
class TFuzzySet;
class TVar;
} // namespace zr

namespace zr::ui {

class Dialogs;

class FuzzyEditor {
public:
  static constexpr std::int32_t ImageWidth = 512;
  static constexpr std::int32_t ImageHeight = 193;

  explicit FuzzyEditor(Dialogs &boxes) : Boxes(boxes) {}

  Dialogs &Boxes;

  // The dialog's fields.
  std::string CountText = "3";
  std::array<std::string, 4> Corners{"0", "0", "0", "0"};
  std::array<bool, 4> CornerVisible{true, true, true, true};
  std::string Name = "HH";
  std::string LevelLabel = "Множество";

  // Position of the edited set in the rule set's list, -1 when the variable has none.
  std::int32_t FuzzySetIndex = -1;
  // Number of the current level (1-based); 0 when there is no set or it has no level.
  std::int32_t FuzzyLevel = 0;
  // The view transform: world x to pixels, membership to pixels.
  double kx = 0, bx = 0, ky = 0, by = 0, xmin = 0, xmax = 0;

  // Remembers the rule set and the variable and finds the variable's last set there (also written
  // into the variable's fuzzy-set index); false when it has none.
  bool FindFuzzySet(TFRuleSet &rules, std::int32_t varIndex);
  // Everything the dialog shows when it opens, for the variable, the attribute of a set made here
  // and the wanted level (kept within the set's levels).
  void Open(TFRuleSet &rules, std::int32_t varIndex, const std::string &attr, std::int32_t level);

  void SetFuzzyView(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, double lo, double hi);
  std::int32_t FuzzyPixelX(double x) const;
  std::int32_t FuzzyPixelY(double m) const;

  // The picture as it stands: the set's drawing, or a blank image without a set.
  void Paint(ISimCanvas &canvas);
  void ClearFuzzyImage(ISimCanvas &canvas) const;
  void DrawFuzzySet(ISimCanvas &canvas);
  // The fields of the current level.
  void ShowFuzzyLevel();

  // "Создать набор множеств" with the count typed (a whole number, else it raises); the count field
  // then shows the levels made.
  void CreateClick();
  // "Применить": the current level's corners and name from the fields. A corner that is no number,
  // or corners that decrease, raise and nothing is stored.
  void ApplyClick();
  void PreviousClick();
  void NextClick();
  // A mouse button released over the image at x.
  void ImageClick(std::int32_t x);
  // Appends a level made from the fields; raises past seven levels or on corners ApplyClick refuses.
  void AddLevelClick();

  // The edited set; none when the index names no set of the remembered rule set.
  TFuzzySet *Set() const;
  // The remembered variable; none when its index is out of the processor's list.
  TVar *Var() const;

private:
  void ViewOverLimits();

  TFRuleSet *rules_ = nullptr;
  std::int32_t varIndex_ = -1;
  std::string attr_;
};

} // namespace zr::ui
