#pragma once
// The program's one simulation scenario: up to 100 timed actions on the current processor's
// variables and formulas, its ".scn" text file, its run order and the applying of one action.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zr {

class TProc;

// The five parameters an action sets, stored as these texts.
inline constexpr std::string_view kParamLowLimit = "Минимальное значение ограничения переменной";
inline constexpr std::string_view kParamHighLimit = "Максимальное значение ограничения переменной";
inline constexpr std::string_view kParamReqMode = "ReqMode";
inline constexpr std::string_view kParamValue = "Value";
inline constexpr std::string_view kParamOptimization = "Включение оптимизации";
inline constexpr std::array<std::string_view, 5> kScenarioParams = {
    kParamLowLimit, kParamHighLimit, kParamReqMode, kParamValue, kParamOptimization};

// The on/off parameters carry OnFlag; the others ParamValue.
bool IsSwitchParam(std::string_view paramName);

struct TAction {
  std::int32_t ActionID = 0;
  std::string VarSetName;
  std::string RoleName;
  std::string VarName;
  std::int32_t StepNo = 0;
  std::string ParamName;
  bool OnFlag = true;
  double ParamValue = 0.0;
  std::int32_t ActivationTime = 0;
  std::int32_t StepDelay = 0;
  std::int32_t VarIndex = 0;

  friend bool operator==(const TAction &, const TAction &) = default;
};

// Entries hold the actions in entry order (slots 1..ActionCount()); their StepNo values are
// always 1..ActionCount() once each. The run order (positions 1..ActionCount()) is derived by
// Rebuild and never saved. Every change goes through the members, which keep these invariants.
class TScenario {
public:
  static constexpr std::int32_t kMaxActions = 100;

  std::string ScenarioName;
  std::string ScenarioComment;

  // A scenario exists while its name is not empty.
  bool Exists() const { return !ScenarioName.empty(); }
  std::int32_t ActionCount() const { return count_; }
  // Entry slot i, 1..ActionCount(); raises zr::Error outside.
  const TAction &Entry(std::int32_t slot) const;
  // Run position k, 1..ActionCount(), as the last Rebuild left it; raises zr::Error outside.
  const TAction &RunAt(std::int32_t position) const;
  // Run position k for a reader that may run past the end: a default action beyond the count.
  const TAction &RunAtOrDefault(std::int32_t position) const;

  // Name, comment and count emptied; the actions are gone.
  void Init();
  // Appends an action; its StepNo places it in the run order (below 1 or past the end appends,
  // otherwise the later ones move one position on). Raises zr::Error when 100 are held.
  void Add(const TAction &action);
  // Replaces the entry whose StepNo equals the action's; false when there is none.
  bool Replace(const TAction &action);
  // Deletes the action at run position p; the later ones move one position forward. False when p
  // is outside 1..ActionCount().
  bool Delete(std::int32_t position);
  // Exchanges run positions p and p - 1 (up) or p + 1 (down); false when nothing moved.
  bool Move(bool up, std::int32_t position);
  // Copies every entry to its run position and sums the delays into activation times (saturated
  // to 32 bits).
  void Rebuild();
  // The first run position whose activation time is at least the time (rounded, halves to even);
  // 0 when none, 1 for an empty scenario.
  std::int32_t NextDue(double time) const;

  // The ".scn" text: name, comment, count, then 12 lines per entry; every line ends with "\n".
  std::string SaveText() const;
  // Reads a ".scn" text whole. On a refusal raises zr::Error naming the line and leaves this
  // scenario as it was; on success the run order is rebuilt.
  void LoadText(std::string_view text);
  // The file forms: the save replaces the file atomically; the load reads a regular file.
  void SaveFile(const std::string &path) const;
  void LoadFile(const std::string &path);

private:
  std::array<TAction, kMaxActions> entries_{};
  std::array<TAction, kMaxActions> run_{};
  std::int32_t count_ = 0;
};

// Applies one action to the processor. The variable is the one at VarIndex when its whole name
// equals VarName (ASCII letters in any case), else the first of that name; without one nothing
// is applied and the answer is the "Ошибка..." text to log. Empty when applied (or not needed).
std::string ApplyScenarioAction(TProc &proc, const TAction &action);

} // namespace zr
