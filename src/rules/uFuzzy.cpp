#include "rules/uFuzzy.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "model/znApp.h"
#include "model/znContext.h"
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

namespace {

// How far x has come on the way from `from` to `to`, for x between them; halved where the way is
// longer than the largest number, so that corners far apart still give a share in [0, 1].
double Share(double x, double from, double to) {
  if (std::isfinite(to - from)) return (x - from) / (to - from);
  return (x * 0.5 - from * 0.5) / (to * 0.5 - from * 0.5);
}

} // namespace

double TFuzzyLevel::Membership(double x) const {
  if (!(x >= a0)) return 0; // below the left foot, or NaN
  if (x < a1) return IsNearZero(a1 - a0) ? 1.0 : Share(x, a0, a1);
  if (x < a2) return 1.0;
  if (x < a3) return IsNearZero(a3 - a2) ? 1.0 : Share(x, a3, a2);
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
  sred = a1 * 0.5 + a2 * 0.5; // in halves: shoulders near the largest number have a finite centre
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
  if (!std::isfinite(min) || !std::isfinite(max) || IsNearZero(max - min)) return;
  if (n < 2) n = 3;
  if (n > kMaxFuzzyLevels) n = kMaxFuzzyLevels;
  // A range wider than the largest number is spaced in halves and doubled back, so that every
  // corner of finite limits is finite.
  const double scale = std::isfinite(max - min) ? 1.0 : 0.5;
  const double lo = min * scale;
  const double hi = max * scale;
  const double step = (hi - lo) / (n + 1);
  const auto up = [&](std::int32_t j) { return (lo + j * step) / scale; };
  const auto down = [&](std::int32_t j) { return (hi - j * step) / scale; };
  fuzzyLevelCount = n;
  const DefaultLevels &d = kDefaults[n - 2];
  for (std::int32_t k = 1; k <= n; ++k) {
    TFuzzyLevel &l = Level(k);
    l.Name = d.names[k - 1];
    l.color = d.colors[k - 1];
    if (k == 1)
      l.SetParams(min, min, up(1), up(2));
    else if (k < n)
      l.SetParams(up(k - 1), up(k), up(k), up(k + 1));
    else
      l.SetParams(down(2), down(1), max, max);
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

double TFuzzySet::ScaledCentreMean(double strength) const {
  double largest = 0;
  double lowest = std::numeric_limits<double>::infinity();
  double highest = -lowest;
  const std::int32_t n = std::min(fuzzyLevelCount, kMaxFuzzyLevels);
  for (std::int32_t k = 1; k <= n; ++k) {
    const TFuzzyLevel &l = Level(k);
    if (l.StrengthSum == 0) continue;
    if (!std::isfinite(l.sred)) return std::numeric_limits<double>::quiet_NaN();
    largest = std::max(largest, std::fabs(l.sred));
    lowest = std::min(lowest, l.sred);
    highest = std::max(highest, l.sred);
  }
  if (lowest > highest) return std::numeric_limits<double>::quiet_NaN();
  // Centres scaled by a power of two to below 1, so that no sum of them passes the largest number.
  int exponent = 0;
  std::frexp(largest, &exponent);
  double w = 0;
  for (std::int32_t k = 1; k <= n; ++k) {
    const TFuzzyLevel &l = Level(k);
    if (l.StrengthSum != 0) w += l.StrengthSum * std::ldexp(l.sred, -exponent);
  }
  return std::clamp(std::ldexp(w / strength, exponent), lowest, highest);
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
  // Each level's sum is its strength times its centre: past the largest number the sums of finite
  // centres are taken again, scaled.
  if (!std::isfinite(output) && !IsNearZero(s)) output = ScaledCentreMean(s);
  outputFault_.Mark(std::isfinite(output));
  if (!outputFault_.Began()) return;
  std::string line = "Ошибка: выход нечеткого множества " + Name + " не является конечным числом";
  if (const std::int32_t i = VarIndex(); i >= 0)
    line += ", " + Owner->VarAt(i).Name + " сохраняет прежнее значение";
  ctx().CalcPrn.Print(line);
}

std::int32_t TFuzzySet::VarIndex() {
  if (Owner == nullptr || varID < 0) return varID = -1;
  if (varOrder >= 0 && varID < Owner->VarCount() &&
      Owner->Vars[static_cast<std::size_t>(varID)]->Order == varOrder)
    return varID;
  return varID = OwnIndexByOrder(Owner, ctVar, varOrder);
}

} // namespace zr
