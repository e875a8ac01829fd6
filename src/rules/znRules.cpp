/*
 * Wraps one rule engine as a component and routes keyed parameters to it. Name, comment and order
 * go through the shared helpers, and the three mode keys all stand for one mode. PrepareRun links
 * every operand to its component before a run. Each cycle, Execute first tells the unresolved
 * operands and then runs one pass. Writing a mode sets the requested mode and then the actual
 * mode, so every read, which uses ActMode, returns what was written.
 */
#include "rules/znRules.h"

#include "model/uDatabase.h"
#include "model/znBaseParams.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znProc.h"

namespace zr {

namespace {

// The mode keys name one mode: the actual mode, which follows the requested one.
bool IsModeKey(const std::string &k) {
  return k == "active" || k == "actmode" || k == "reqmode";
}

} // namespace

// The base constructor has checked that the owner is a processor.
TRuleSet::TRuleSet(TZantComponent *owner)
    : TZantComponent(ctRuleSet, owner), Engine(static_cast<TProc *>(owner)) {}

// A change of the requested mode becomes the actual mode at once, with no transition between the
// two.
void TRuleSet::ReqModeChanged(TComponentMode mode) {
  SetActMode(mode);
}

void TRuleSet::SetParam(const std::string &key, const std::string &value) {
  const std::string k = LowerLatin(key);
  if (k == "name" || k == "comment" || k == "order") {
    SetCommonParam(*this, k, value);
  } else if (IsModeKey(k)) {
    // The requested mode is set first and then copied, so a later read through any of the three
    // mode keys gives this value.
    SetReqMode(ModeFromText(value));
    SetActMode(ReqMode);
  }
}

std::string TRuleSet::GetParam(const std::string &key) {
  const std::string k = LowerLatin(key);
  if (k == "name" || k == "comment" || k == "order") return GetCommonParam(*this, k, false);
  if (IsModeKey(k)) return ActModeText();
  if (k == "nrule") return IntToText(Engine.RuleCount());
  // An unknown key answers the text "null" and does not raise.
  return "null";
}

std::string TRuleSet::GetParamRaw(const std::string &key) {
  const std::string k = LowerLatin(key);
  if (k == "name" || k == "comment" || k == "order") return GetCommonParam(*this, k, true);
  if (IsModeKey(k)) return IntToText(ActMode);
  if (k == "nrule") return IntToText(Engine.RuleCount());
  return "null";
}

double TRuleSet::GetParamValue(const std::string &key) const {
  const std::string k = LowerLatin(key);
  if (k == "order") return Order;
  if (IsModeKey(k)) return ActMode;
  if (k == "nrule") return Engine.RuleCount();
  return 0;
}

TRule &TRuleSet::AddRule() {
  return Engine.AddRule();
}

void TRuleSet::FillParamTable() {
  if (ctx().RuleSetParamTable.Count() > 1) ParamsToTable(*this, ctx().RuleSetParamTable);
}

void TRuleSet::ApplyParamTable() {
  if (ctx().RuleSetParamTable.Count() > 1) ParamsFromTable(*this, ctx().RuleSetParamTable);
}

void TRuleSet::Execute() {
  // The return comes before TellUnresolved, so a rule set with no rules or an inactive one reports
  // no missing components.
  if (Engine.RuleCount() == 0 || ActMode == cmInactive) return;
  // Gone components are told before the pass, so the message comes in the same cycle in which
  // their terms stop acting.
  Engine.TellUnresolved(Name);
  Engine.Execute();
}

void TRuleSet::PrepareRun() {
  // Must run before the first Execute, because the operands find their components through the IDs
  // that Link derives from Order.
  Engine.Link();
}

} // namespace zr
