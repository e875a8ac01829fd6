/*
 * Holds a list of timed actions and applies them to a processor's variables. entries_ keeps
 * actions in the order they were added, and each StepNo gives the action's run position. Add,
 * Delete and Move keep the step numbers a permutation of 1..count_. Rebuild then places the
 * actions into run_ by step and sums StepDelay into ActivationTime; RunAt and NextDue see edits
 * only after Rebuild, which LoadText calls itself. Scenarios are saved as plain text, one value
 * per line, and ApplyScenarioAction carries out one action.
 */
#include "files/znScenario.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "files/znAtomicWrite.h"
#include "model/znApp.h"
#include "model/znConvert.h"
#include "model/znEF.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znVar.h"

namespace zr {

namespace {

// A default action that RunAtOrDefault can return by reference for positions outside the list.
const TAction kNoAction{};

[[noreturn]] void Refuse(std::size_t line, const std::string &what) {
  throw Error("Ошибка чтения сценария: строка " + std::to_string(line) + ": " + what);
}

std::string Quoted(std::string_view text) {
  return "\"" + CutUtf8(text, 80) + "\"";
}

// The lines of a text: split at "\n", a "\r" at a line's end dropped; lines past the end read empty.
class LineReader {
public:
  explicit LineReader(std::string_view text) : text_(text) {}

  std::size_t Number() const { return number_; }
  bool AtEnd() const { return pos_ >= text_.size(); }

  std::string_view Next() {
    ++number_;
    if (AtEnd()) return {};
    // find gives npos on the last line when it has no newline; min clamps that to the text size.
    // pos_ may then pass the end, which AtEnd treats as the end.
    const std::size_t end = std::min(text_.find('\n', pos_), text_.size());
    std::string_view line = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  }

  std::int32_t NextInt(const char *what) {
    // The end is checked before Next, so a missing line is reported as the file ending rather than
    // as an empty text that is no integer. Next still advances number_, so the message names the
    // line that was expected.
    const bool ended = AtEnd();
    const std::string_view line = Next();
    std::int32_t n = 0;
    if (ended) Refuse(number_, std::string("файл кончился, ожидалось ") + what);
    if (!TryStrictInt(line, n)) Refuse(number_, std::string(what) + " " + Quoted(line) + " не целое число");
    return n;
  }

private:
  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t number_ = 0;
};

// One value per line: a line break inside a text would shift every later line of the file.
void PutLine(std::string &out, std::string_view text) {
  // Example: "a\nb" is written as "a b".
  for (char c : text)
    out += c == '\n' || c == '\r' ? ' ' : c;
  out += '\n';
}

void PutLine(std::string &out, std::int32_t n) {
  out += std::to_string(n);
  out += '\n';
}

bool SameName(std::string_view a, std::string_view b) {
  // An empty name never matches, so an action with no variable name resolves to -1.
  return !a.empty() && EqualsAsciiNoCase(a, b);
}

// The action's variable: at its stored index while that still bears its name, else by name.
std::int32_t ResolveVar(const TProc &proc, const TAction &action) {
  const std::int32_t n = proc.VarCount();
  // The stored index is trusted only while the variable there still has the action's name,
  // compared case-insensitively in ASCII. Otherwise the first variable with that name is taken.
  if (action.VarIndex >= 0 && action.VarIndex < n &&
      SameName(proc.VarAt(action.VarIndex).Name, action.VarName))
    return action.VarIndex;
  for (std::int32_t i = 0; i < n; ++i)
    if (SameName(proc.VarAt(i).Name, action.VarName)) return i;
  return -1;
}

} // namespace

bool IsSwitchParam(std::string_view paramName) {
  return paramName == kParamReqMode || paramName == kParamOptimization;
}

const TAction &TScenario::Entry(std::int32_t slot) const {
  if (slot < 1 || slot > count_) throw Error("Ошибка: нет действия сценария " + std::to_string(slot));
  return entries_[static_cast<std::size_t>(slot - 1)];
}

const TAction &TScenario::RunAt(std::int32_t position) const {
  if (position < 1 || position > count_) throw Error("Ошибка: нет шага сценария " + std::to_string(position));
  return run_[static_cast<std::size_t>(position - 1)];
}

const TAction &TScenario::RunAtOrDefault(std::int32_t position) const {
  // Out-of-range positions give kNoAction instead of raising.
  return position >= 1 && position <= count_ ? run_[static_cast<std::size_t>(position - 1)] : kNoAction;
}

void TScenario::Init() {
  ScenarioName.clear();
  ScenarioComment.clear();
  count_ = 0;
}

void TScenario::Add(const TAction &action) {
  if (count_ >= kMaxActions)
    throw Error("Ошибка: в сценарии уже " + std::to_string(kMaxActions) +
                " действий, больше добавить нельзя");
  TAction &slot = entries_[static_cast<std::size_t>(count_)];
  slot = action;
  ++count_;
  // A step outside 1..count_ puts the action last. A step inside the range pushes up every earlier
  // entry at or above it. Example: steps 1, 2, 3, then adding step 2 gives count 4, and the old 2
  // and 3 become 3 and 4. A step equal to count_ goes last without shifting anything.
  if (slot.StepNo < 1 || slot.StepNo > count_) {
    slot.StepNo = count_;
  } else if (slot.StepNo < count_) {
    for (std::int32_t i = 0; i < count_ - 1; ++i)
      if (entries_[static_cast<std::size_t>(i)].StepNo >= slot.StepNo)
        ++entries_[static_cast<std::size_t>(i)].StepNo;
  }
}

// The match is by StepNo, and the whole entry is overwritten. It answers false when no entry has
// that step.
bool TScenario::Replace(const TAction &action) {
  for (std::int32_t i = 0; i < count_; ++i)
    if (entries_[static_cast<std::size_t>(i)].StepNo == action.StepNo) {
      entries_[static_cast<std::size_t>(i)] = action;
      return true;
    }
  return false;
}

// position is a step number, not an array index. Higher steps are numbered down, the array closes
// the gap, and the freed last slot is cleared. Example: with steps 1..4, deleting 2 turns 3 and 4
// into 2 and 3.
bool TScenario::Delete(std::int32_t position) {
  if (position < 1 || position > count_) return false;
  const auto first = entries_.begin();
  const auto last = first + count_;
  const auto gone = std::find_if(first, last, [&](const TAction &a) { return a.StepNo == position; });
  for (auto it = first; it != last; ++it)
    if (it->StepNo > position) --it->StepNo;
  std::move(gone + 1, last, gone);
  *(last - 1) = TAction{};
  --count_;
  return true;
}

bool TScenario::Move(bool up, std::int32_t position) {
  // Moving up from step 1 or down from the last step gives a neighbour out of range, so the call
  // answers false.
  const std::int32_t other = up ? position - 1 : position + 1;
  if (position < 1 || position > count_ || other < 1 || other > count_) return false;
  // Only the two step numbers are swapped; entries_ keeps its order.
  for (std::int32_t i = 0; i < count_; ++i) {
    std::int32_t &step = entries_[static_cast<std::size_t>(i)].StepNo;
    if (step == position)
      step = other;
    else if (step == other)
      step = position;
  }
  return true;
}

void TScenario::Rebuild() {
  for (std::int32_t i = 0; i < count_; ++i) {
    const TAction &a = entries_[static_cast<std::size_t>(i)];
    // This relies on the step numbers being a permutation of 1..count_, so each run_ slot is
    // filled exactly once.
    run_[static_cast<std::size_t>(a.StepNo - 1)] = a;
  }
  std::int64_t sum = 0;
  for (std::int32_t k = 0; k < count_; ++k) {
    TAction &a = run_[static_cast<std::size_t>(k)];
    // The sum is kept in 64 bits and clamped to the int32 range. Example: delays 10, 5, 0 give
    // times 10, 15, 15. A negative delay moves later times back.
    sum = std::clamp<std::int64_t>(sum + a.StepDelay, std::numeric_limits<std::int32_t>::min(),
                                   std::numeric_limits<std::int32_t>::max());
    a.ActivationTime = static_cast<std::int32_t>(sum);
  }
  // The entries carry the times too, so that a saved file shows when each action falls due.
  for (std::int32_t i = 0; i < count_; ++i) {
    TAction &a = entries_[static_cast<std::size_t>(i)];
    a.ActivationTime = run_[static_cast<std::size_t>(a.StepNo - 1)].ActivationTime;
  }
}

std::int32_t TScenario::NextDue(double time) const {
  // With no actions this answers 1. When every action is already past it answers 0.
  if (count_ == 0) return 1;
  const std::int64_t now = RoundToInt(time);
  // Example: with times 10, 15, 15 and time 12.4, now is 12, so the answer is position 2.
  for (std::int32_t k = 0; k < count_; ++k)
    if (run_[static_cast<std::size_t>(k)].ActivationTime >= now) return k + 1;
  return 0;
}

std::string TScenario::SaveText() const {
  std::string out;
  PutLine(out, ScenarioName);
  PutLine(out, ScenarioComment);
  PutLine(out, count_);
  // Entries are written in the order they were added, not in run order. Each action takes twelve
  // lines, the last one a separator.
  for (std::int32_t i = 0; i < count_; ++i) {
    const TAction &a = entries_[static_cast<std::size_t>(i)];
    PutLine(out, a.ActionID);
    PutLine(out, a.VarSetName);
    PutLine(out, a.RoleName);
    PutLine(out, a.VarName);
    PutLine(out, a.StepNo);
    PutLine(out, a.ParamName);
    PutLine(out, a.OnFlag ? "True" : "False");
    PutLine(out, RunTimeFloatText(a.ParamValue));
    PutLine(out, a.ActivationTime);
    PutLine(out, a.StepDelay);
    PutLine(out, a.VarIndex);
    PutLine(out, "-------");
  }
  return out;
}

void TScenario::LoadText(std::string_view text) {
  LineReader lines(text);
  // Everything is read into a copy, so a refusal raised anywhere below leaves this scenario
  // unchanged.
  TScenario read = *this;
  read.ScenarioName = std::string(lines.Next());
  read.ScenarioComment = std::string(lines.Next());
  const std::int32_t count = lines.NextInt("число действий");
  if (count < 0 || count > kMaxActions)
    Refuse(lines.Number(),
           "число действий " + std::to_string(count) + " вне пределов 0.." + std::to_string(kMaxActions));
  std::array<bool, kMaxActions> taken{};
  for (std::int32_t i = 0; i < count; ++i) {
    TAction &a = read.entries_[static_cast<std::size_t>(i)];
    a.ActionID = lines.NextInt("номер действия");
    a.VarSetName = std::string(lines.Next());
    a.RoleName = std::string(lines.Next());
    a.VarName = std::string(lines.Next());
    a.StepNo = lines.NextInt("номер шага");
    if (a.StepNo < 1 || a.StepNo > count)
      Refuse(lines.Number(),
             "номер шага " + std::to_string(a.StepNo) + " вне пределов 1.." + std::to_string(count));
    // Together with the range test, this makes the step numbers a permutation of 1..count, which
    // Rebuild needs.
    if (taken[static_cast<std::size_t>(a.StepNo - 1)])
      Refuse(lines.Number(), "номер шага " + std::to_string(a.StepNo) + " повторяется");
    taken[static_cast<std::size_t>(a.StepNo - 1)] = true;
    a.ParamName = std::string(lines.Next());
    // Any line other than exactly "True" reads as false.
    a.OnFlag = lines.Next() == "True";
    const std::string_view value = lines.Next();
    try {
      a.ParamValue = TextToFloat(value);
    } catch (const Error &) {
      Refuse(lines.Number(), "значение " + Quoted(value) + " не число");
    }
    // The reader takes "NaN" and "Inf", which an action would write into a variable.
    if (!std::isfinite(a.ParamValue))
      Refuse(lines.Number(), "значение " + Quoted(value) + " не конечное число");
    // The stored time is read and checked as an integer, but Rebuild recomputes it from the
    // delays.
    a.ActivationTime = lines.NextInt("время активации");
    a.StepDelay = lines.NextInt("задержка шага");
    a.VarIndex = lines.NextInt("номер переменной");
    // Skips the separator line without checking it.
    lines.Next();
  }
  read.count_ = count;
  read.Rebuild();
  *this = std::move(read);
}

void TScenario::SaveFile(const std::string &path) const {
  WriteFileAtomic(path, SaveText());
}

void TScenario::LoadFile(const std::string &path) {
  std::error_code ec;
  // The error_code overload does not throw, so a path that cannot be examined is reported as not
  // found.
  if (!std::filesystem::is_regular_file(path, ec))
    throw Error("Ошибка: файл сценария " + Quoted(path) + " не найден");
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  if (in) bytes << in.rdbuf();
  if (!in || in.bad()) throw Error("Ошибка чтения файла сценария " + Quoted(path));
  LoadText(bytes.str());
}

std::string ApplyScenarioAction(TProc &proc, const TAction &action) {
  const std::string_view param = action.ParamName;
  // A parameter outside kScenarioParams is ignored without a message. An empty answer means there
  // is nothing to report.
  if (std::find(kScenarioParams.begin(), kScenarioParams.end(), param) == kScenarioParams.end()) return {};
  const std::int32_t index = ResolveVar(proc, action);
  // A missing variable gives a message for the caller instead of raising, so the rest of the
  // scenario can still run.
  if (index < 0)
    return "Ошибка сценария: переменная \"" + action.VarName + "\" не найдена, действие шага " +
           std::to_string(action.StepNo) + " пропущено";
  TVar &v = proc.VarAt(index);
  if (param == kParamValue) {
    // The file and the step dialog refuse a value that is no finite number; an action made otherwise too.
    if (v.Role == vrDV && std::isfinite(action.ParamValue)) v.CalcValue = action.ParamValue;
  } else if (param == kParamLowLimit) {
    // Each limit change is followed by CorrectLimits.
    v.SetControlL(action.ParamValue);
    v.CorrectLimits();
  } else if (param == kParamHighLimit) {
    v.SetControlH(action.ParamValue);
    v.CorrectLimits();
  } else if (param == kParamOptimization) {
    // Every formula whose output is this variable takes the flag.
    for (auto &ef : proc.EFs)
      if (ef->OutputIndex() == index) ef->optimizationactive = action.OnFlag;
  } else {
    // Any other listed parameter sets the request mode from OnFlag.
    v.SetReqMode(action.OnFlag ? mdActive : mdInactive);
  }
  return {};
}

} // namespace zr
