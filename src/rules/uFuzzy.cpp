#include "rules/uFuzzy.h"

#include <algorithm>
#include <cmath>

#include "model/znApp.h"
#include "model/znConvert.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znVar.h"

namespace zr {

std::int32_t OwnIndexByOrder(const TProc *proc, TComponentType type, std::int32_t order) {
  if (proc == nullptr || order < 0) return -1;
  const TZantComponent *c = proc->ComponentByOrder(order);
  if (c == nullptr || c->ComponentType != type || c->Owner != proc) return -1;
  return proc->IndexOfComponent(c);
}

// ---- Level ----

void TFuzzyLevel::Init() {
  *this = TFuzzyLevel{};
}

double TFuzzyLevel::Membership(double x) const {
  if (!(x >= a0)) return 0; // below the left foot, or NaN
  if (x < a1) return IsNearZero(a1 - a0) ? 1.0 : (x - a0) / (a1 - a0);
  if (x < a2) return 1.0;
  if (x < a3) return IsNearZero(a3 - a2) ? 1.0 : (a3 - x) / (a3 - a2);
  // A vertical right edge keeps its foot, as a vertical left edge does; so the top of a range
  // belongs to its right shoulder.
  return x == a3 && IsNearZero(a3 - a2) ? 1.0 : 0.0;
}

void TFuzzyLevel::SetParams(double c0, double c1, double c2, double c3) {
  std::array<double, 4> c{c0, c1, c2, c3};
  std::sort(c.begin(), c.end(), [](double x, double y) { return x < y; });
  a0 = c[0];
  a1 = c[1];
  a2 = c[2];
  a3 = c[3];
  sred = (a1 + a2) * 0.5;
}

// ---- Set ----

namespace {

struct DefaultLevels {
  const char *names[kMaxFuzzyLevels];
  std::int32_t colors[kMaxFuzzyLevels];
};

// By level count 2..7; blue is the high byte.
const DefaultLevels kDefaults[] = {
    {{"L", "H"}, {0xFF0000, 0x0000FF}},
    {{"L", "M", "H"}, {0xFF0000, 0x00FF00, 0x0000FF}},
    {{"LL", "L", "H", "HH"}, {0xFF0000, 0xCCCC00, 0x00CCCC, 0x0000FF}},
    {{"LL", "L", "M", "H", "HH"}, {0xFF0000, 0xCCCC00, 0x00FF00, 0x00CCCC, 0x0000FF}},
    {{"LL", "L", "ML", "MH", "H", "HH"}, {0xFF0000, 0xCCCC00, 0x88CC66, 0x66CC88, 0x00CCCC, 0x0000FF}},
    {{"LL", "L", "ML", "M", "MH", "H", "HH"},
     {0xFF0000, 0xCCCC00, 0x88CC66, 0x00FF00, 0x66CC88, 0x00CCCC, 0x0000FF}},
};

[[noreturn]] void ThrowLevelNumber(const TFuzzySet &set, std::int32_t k) {
  throw Error("Ошибка: в нечетком множестве " + set.Name + " нет уровня с номером " + IntToText(k));
}

} // namespace

TFuzzySet::TFuzzySet(TProc *owner) : Owner(owner) {}

TFuzzyLevel &TFuzzySet::Level(std::int32_t k) {
  if (k < 1 || k > kMaxFuzzyLevels) ThrowLevelNumber(*this, k);
  return Levels[static_cast<std::size_t>(k - 1)];
}

const TFuzzyLevel &TFuzzySet::Level(std::int32_t k) const {
  if (k < 1 || k > kMaxFuzzyLevels) ThrowLevelNumber(*this, k);
  return Levels[static_cast<std::size_t>(k - 1)];
}

void TFuzzySet::SetLevelCount(std::int32_t n) {
  if (n < 0 || n > kMaxFuzzyLevels)
    throw Error("Ошибка: недопустимое число уровней нечеткого множества " + Name + ": " + IntToText(n));
  fuzzyLevelCount = n;
}

void TFuzzySet::SetName(const std::string &text) {
  Name = CutUtf8(text, kMaxFuzzySetNameBytes);
}

void TFuzzySet::SetAttr(const std::string &text) {
  attr = CutUtf8(text, kFuzzyTextBytes);
}

void TFuzzySet::MakeDefaultLevels(std::int32_t n, double min, double max) {
  if (IsNearZero(max - min)) return;
  if (n < 2) n = 3;
  if (n > kMaxFuzzyLevels) n = kMaxFuzzyLevels;
  const double step = (max - min) / (n + 1);
  fuzzyLevelCount = n;
  const DefaultLevels &d = kDefaults[n - 2];
  for (std::int32_t k = 1; k <= n; ++k) {
    TFuzzyLevel &l = Level(k);
    l.Name = d.names[k - 1];
    l.color = d.colors[k - 1];
    if (k == 1)
      l.SetParams(min, min, min + step, min + 2 * step);
    else if (k < n)
      l.SetParams(min + (k - 1) * step, min + k * step, min + k * step, min + (k + 1) * step);
    else
      l.SetParams(max - 2 * step, max - step, max, max);
  }
}

void TFuzzySet::AddLevel(const std::string &name, double a0, double a1, double a2, double a3) {
  if (fuzzyLevelCount >= kMaxFuzzyLevels)
    throw Error("Ошибка: нечеткое множество " + Name + " уже имеет " + IntToText(kMaxFuzzyLevels) +
                " уровней, больше добавить нельзя");
  TFuzzyLevel &l = Level(fuzzyLevelCount + 1);
  l.Name = CutUtf8(name, kFuzzyTextBytes);
  l.SetParams(a0, a1, a2, a3);
  ++fuzzyLevelCount;
}

std::int32_t TFuzzySet::IndexOfLevel(const std::string &name) const {
  const std::string wanted = CutUtf8(name, kFuzzyTextBytes);
  if (wanted.empty()) return 0;
  for (std::int32_t k = std::min(fuzzyLevelCount, kMaxFuzzyLevels); k >= 1; --k)
    if (Level(k).Name == wanted) return k;
  return 0;
}

double TFuzzySet::LevelMembership(const std::string &name, double x) const {
  const std::int32_t k = IndexOfLevel(name);
  return k >= 1 ? Level(k).Membership(x) : 0.0;
}

void TFuzzySet::ResetAccumulators() {
  for (std::int32_t k = 1; k <= std::min(fuzzyLevelCount, kMaxFuzzyLevels); ++k) {
    Level(k).WeightedSum = 0;
    Level(k).StrengthSum = 0;
  }
}

void TFuzzySet::Defuzzify() {
  if (fuzzyLevelCount <= 0) return;
  double w = 0;
  double s = 0;
  for (std::int32_t k = 1; k <= std::min(fuzzyLevelCount, kMaxFuzzyLevels); ++k) {
    w += Level(k).WeightedSum;
    s += Level(k).StrengthSum;
  }
  output = IsNearZero(s) ? 0.0 : w / s;
}

std::int32_t TFuzzySet::VarIndex() {
  if (Owner == nullptr || varID < 0) return varID = -1;
  if (varOrder >= 0 && varID < Owner->VarCount() &&
      Owner->Vars[static_cast<std::size_t>(varID)]->Order == varOrder)
    return varID;
  return varID = OwnIndexByOrder(Owner, ctVar, varOrder);
}

} // namespace zr
