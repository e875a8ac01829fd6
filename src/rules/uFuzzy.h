#pragma once
// Fuzzy levels (trapezoid memberships) and the fuzzy set that splits one attribute of a variable
// into up to seven of them, with the accumulators of one fuzzy pass of a rule set.
#include <array>
#include <cstdint>
#include <string>

#include "calc/tau2.h"
#include "model/znVocabulary.h"

namespace zr {

class TProc;

inline constexpr std::int32_t kMaxFuzzyLevels = 7;
inline constexpr std::size_t kFuzzyTextBytes = 30;
inline constexpr std::size_t kMaxFuzzySetNameBytes = 255;

// The list index of the component of this kind registered under the Order, when the processor
// owns it; -1 otherwise (a negative Order, another kind, another processor's component).
std::int32_t OwnIndexByOrder(const TProc *proc, TComponentType type, std::int32_t order);

struct TFuzzyLevel {
  std::string Name = "None";
  double a0 = 0;
  double a1 = 0;
  double a2 = 0;
  double a3 = 0;
  double sred = 0;
  // Red in the low byte, green in the next, blue in the third.
  std::int32_t color = 0;
  double WeightedSum = 0;
  double StrengthSum = 0;

  void Init();
  // In [0, 1]; NaN belongs to no level.
  double Membership(double x) const;
  // Stores the corners ascending, whatever order they come in, and the centre of the shoulders.
  void SetParams(double c0, double c1, double c2, double c3);
};

class TFuzzySet {
public:
  explicit TFuzzySet(TProc *owner);

  std::string Name = "Fuzzy Set";
  std::array<TFuzzyLevel, kMaxFuzzyLevels> Levels{};
  std::int32_t fuzzyLevelCount = 0;
  std::int32_t varOrder = -1;
  std::int32_t varID = -1;
  std::string attr = "value";
  double output = 0;
  TProc *Owner = nullptr; // not owned

  // Levels are numbered 1..7; another number raises zr::Error.
  TFuzzyLevel &Level(std::int32_t k);
  const TFuzzyLevel &Level(std::int32_t k) const;
  // 0..7; another count raises zr::Error.
  void SetLevelCount(std::int32_t n);
  // Cut at a whole UTF-8 character: the name to 255 bytes, the attribute key to 30.
  void SetName(const std::string &text);
  void SetAttr(const std::string &text);

  // n is kept within 2..7 (below 2 gives 3); a negligible range, or a limit that is no finite
  // number, changes nothing.
  void MakeDefaultLevels(std::int32_t n, double min, double max);
  // An eighth level raises zr::Error.
  void AddLevel(const std::string &name, double a0, double a1, double a2, double a3);
  // The last level of that name among those in use (1-based); 0 when none.
  std::int32_t IndexOfLevel(const std::string &name) const;
  double LevelMembership(const std::string &name, double x) const;
  void ResetAccumulators();
  // The strength-weighted mean of the centres; an output that is no finite number is told on
  // CalcPrn once while it lasts, and no term writes it.
  void Defuzzify();

  // varID, checked against varOrder: derived again when the variable at varID no longer carries
  // the Order (a deletion shifted the list); -1 when the variable is gone.
  std::int32_t VarIndex();

private:
  // The weighted mean of the centres of the levels with strength, by the total strength, computed
  // so that no sum passes the largest number; within the lowest and highest such centre.
  double ScaledCentreMean(double strength) const;

  TNotFiniteRun outputFault_;
};

} // namespace zr
