// The script interpreter: one run over the compiled lines, with the bound attributes read before
// and the assigned ones written back after.
#include <cmath>
#include <exception>

#include "calc/uScriptTF.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znEF.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "rules/znRules.h"
#include "rules/znScript.h"
#include "rules/znScriptBlock.h"
#include "rules/znValueText.h"

namespace zr {

namespace {

// Answers the element's raw pointer, or nullptr for a negative or too-large index, so an index
// bound before a component was deleted yields no component.
template <class List> TZantComponent *At(const List &list, std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return nullptr;
  return list[static_cast<std::size_t>(index)].get();
}

// These names are left out of the run listing.
bool Hidden(const std::string &name) {
  return name == "_end" || name == "_if" || name == "_for" || name == "_tf" || name == "_null";
}

} // namespace

// Compile runs first because BindNames walks Vars and VarCount as they stand after it. The single
// check report kept is Report.
void TScript::ResolveReferences() {
  CheckReports.clear();
  Compile();
  BindNames(true);
  CheckReports.push_back(Report);
}

// Variable 0 is skipped, since Assign treats index 0 as no target. A name the process resolves
// keeps its type, index and key. Any other name gets type 0, index -1 and an empty key, and so
// acts as a script local. A fresh bind records which names were bound. A later bind puts into
// Lost_ the first name that was bound then but no longer resolves.
void TScript::BindNames(bool fresh) {
  TProc &p = Proc();
  Lost_.clear();
  if (fresh) BoundAtResolve_.assign(Vars.size(), 0);
  for (std::int32_t i = 1; i <= VarCount; ++i) {
    const auto at = static_cast<std::size_t>(i);
    TScriptVar &v = Vars[at];
    TComponentType type = 0;
    std::int32_t index = -1;
    std::string key;
    p.ResolveReference(v.name, type, index, key);
    v.componentType = index >= 0 ? type : 0;
    v.componentIndex = index;
    v.key = index >= 0 ? key : std::string();
    // A component deleted while running: its name must not turn into a local holding its last value.
    if (fresh)
      BoundAtResolve_[at] = index >= 0 ? 1 : 0;
    else if (index < 0 && Lost_.empty() && at < BoundAtResolve_.size() && BoundAtResolve_[at] != 0)
      Lost_ = v.name;
  }
  Unbound_ = false;
}

// Sets RunMessage whenever a name is lost, but logs it only when the lost name differs from the
// one last told, so a script that fails every run logs once. A run with no loss clears that
// memory, so a later loss is told again.
bool TScript::TellLost() {
  if (Lost_.empty()) {
    LostTold_.clear();
    return false;
  }
  RunMessage =
      "Ошибка: скрипт " + Name + " не выполняется: " + Lost_ + " ссылается на отсутствующий компонент";
  if (Lost_ != LostTold_) ctx().LogPrn.Print(RunMessage);
  LostTold_ = Lost_;
  return true;
}

// Local variables (type 0) and unknown types give nullptr. ctProc gives the process itself.
TZantComponent *TScript::BoundComponent(const TScriptVar &v) const {
  TProc &p = Proc();
  switch (v.componentType) {
  case ctProc:
    return &p;
  case ctVar:
    return At(p.Vars, v.componentIndex);
  case ctVarSet:
    return At(p.VarSets, v.componentIndex);
  case ctEF:
    return At(p.EFs, v.componentIndex);
  case ctRuleSet:
    return At(p.RuleSets, v.componentIndex);
  case ctScript:
    return At(p.Scripts, v.componentIndex);
  default:
    return nullptr;
  }
}

void TScript::Execute() {
  if (!IsCompiled) {
    RunawayTold_ = false; // a changed script may run away anew
    ResolveReferences();
    TellRefusal();
  } else if (Unbound_) {
    BindNames(false);
  }
  if (TellLost()) return;
  TProc &p = Proc();
  for (std::int32_t i = 1; i <= VarCount; ++i) {
    TScriptVar &v = Vars[static_cast<std::size_t>(i)];
    // Only bound variables are refreshed. Locals keep whatever value they held before this run.
    if (v.componentIndex >= 0) v.value = p.GetComponentValue(v.componentType, v.componentIndex, v.key);
  }
  const bool completed = Interpret();
  WriteRunListing();
  // A run cut off by the budget writes nothing back, so partial results never reach components.
  // The message is logged once, until a completed run clears RunawayTold_.
  if (!completed) {
    RunMessage = "Ошибка: скрипт " + Name + " остановлен: выполнено " +
                 std::to_string(ctx().ScriptLineBudget) + " строк за один расчет";
    if (!RunawayTold_) ctx().LogPrn.Print(RunMessage);
    RunawayTold_ = true;
    return;
  }
  RunawayTold_ = false;
  RunMessage.clear();
  for (std::int32_t i = 1; i <= VarCount; ++i) {
    const TScriptVar &v = Vars[static_cast<std::size_t>(i)];
    // Locals and bound variables the run never assigned are skipped, so values read at the start
    // are not written back unchanged.
    if (v.componentIndex < 0 || Assigned_[static_cast<std::size_t>(i)] == 0) continue;
    // A Boolean key reads "-1" as false; any non-zero number is true here.
    const TZantComponent *c = BoundComponent(v);
    // A Boolean key gets true for any non-zero value, for example 0.5, and false only for exactly
    // 0.
    const std::string text =
        c != nullptr && c->IsBoolParam(v.key) ? BoolToText(v.value != 0) : FloatToText(v.value);
    p.SetComponentParam(v.componentType, v.componentIndex, v.key, text);
  }
}

// Logs the check report once per distinct report text. A passing check clears that memory.
void TScript::TellRefusal() {
  if (CheckOK) {
    RefusalTold_.clear();
    return;
  }
  // An empty text is a script not written yet; the check command shows its own report.
  if (Source.empty() || Checking_ || Report == RefusalTold_) return;
  RefusalTold_ = Report;
  ctx().LogPrn.Print("Ошибка: скрипт " + Name + " не выполняется:" + Report);
}

bool TScript::Interpret() {
  Assigned_.assign(Vars.size(), 0);
  Executed_ = 0;
  // A failed check or empty code counts as a completed run that does nothing.
  if (!CheckOK || CodeCount == 0) return true;
  const std::int64_t budget = ctx().ScriptLineBudget;
  for (std::int32_t line = 0; line < CodeCount; ++line) {
    if (Executed_ >= budget) return false;
    ++Executed_;
    const LinePlan &plan = Plan[static_cast<std::size_t>(line)];
    switch (plan.kind) {
    case LineKind::Jump:
      // The jump is taken only when IfVar names a variable whose value is exactly 0. The line is
      // set one before the target because the loop's increment follows.
      if (IfVar != 0 && Vars[static_cast<std::size_t>(IfVar)].value == 0)
        line = Jumps[static_cast<std::size_t>(line)] - 1;
      break;
    case LineKind::TF:
      RunTFLine(line);
      break;
    case LineKind::Expression:
      RunExpressionLine(line);
      break;
    }
  }
  return true;
}

// Variable 0 means no target, and the value is dropped. The mark lets Execute write back only what
// this run assigned.
void TScript::Assign(std::int32_t var, double value) {
  if (var == 0) return;
  Vars[static_cast<std::size_t>(var)].value = value;
  Assigned_[static_cast<std::size_t>(var)] = 1;
}

// Faults are collected only while Checking_. In a normal run a faulty line is just skipped and its
// target keeps its old value.
void TScript::RunFault(std::int32_t line, const std::string &message) {
  if (Checking_) RunFaults_.emplace(Plan[static_cast<std::size_t>(line)].sourceLine, message);
}

namespace {

std::string NotANumber(const std::string &name) {
  return "Ошибка: значение переменной " + name + " не является числом";
}

} // namespace

// The text is each piece's literal followed by its variable's value, where var 0 means literal
// only. Example: pieces {"", x} and {" * 2", 0} with x = -2.5 give "(-2.5) * 2", and -5 is
// assigned to the target held in Jumps[line].
void TScript::RunExpressionLine(std::int32_t line) {
  const LinePlan &plan = Plan[static_cast<std::size_t>(line)];
  Buffer_.clear();
  for (const Piece &piece : plan.pieces) {
    Buffer_ += piece.text;
    const TScriptVar &v = Vars[static_cast<std::size_t>(piece.var)];
    if (piece.var != 0 && !AppendSubstitution(Buffer_, v.value)) {
      RunFault(line, NotANumber(v.name));
      return;
    }
  }
  EvalResult result;
  try {
    result = EvaluateExpression(Buffer_);
  } catch (const std::exception &e) {
    RunFault(line, std::string("Ошибка: ") + e.what());
    return;
  }
  const auto value = static_cast<double>(result.Value);
  // A successful but non-finite result is reported as a value failure and is not assigned.
  if (result.Success && std::isfinite(value)) {
    Assign(Jumps[static_cast<std::size_t>(line)], value);
  } else if (result.Failure == EvalFailure::Syntax) {
    RunFault(line, "Ошибка: неверная запись выражения");
  } else {
    RunFault(line, std::string(ExprValueFailure));
  }
}

void TScript::RunTFLine(std::int32_t line) {
  const LinePlan &plan = Plan[static_cast<std::size_t>(line)];
  const TScriptVar &input = Vars[static_cast<std::size_t>(plan.input)];
  // A non-finite input is reported and the block is not stepped at all.
  if (!std::isfinite(input.value)) {
    RunFault(line, NotANumber(input.name));
    return;
  }
  TScriptTF &block = *TFBlocks[static_cast<std::size_t>(plan.block)];
  const double out = StepScriptBlock(block, input.value);
  if (std::isfinite(out))
    Assign(Jumps[static_cast<std::size_t>(line)], out);
  else
    RunFault(line, "Ошибка: выход блока tf " + ScriptBlockName(block) + " не является числом");
}

// Built only when MemoAttached. Bound names get a leading "_" so they stand apart from locals.
void TScript::WriteRunListing() {
  if (!MemoAttached) return;
  RunListing.clear();
  for (std::int32_t i = 1; i <= VarCount; ++i) {
    const TScriptVar &v = Vars[static_cast<std::size_t>(i)];
    if (Hidden(v.name)) continue;
    RunListing.push_back((v.componentIndex >= 0 ? "_" : "") + v.name + " = " + FloatToText(v.value));
  }
}

} // namespace zr
