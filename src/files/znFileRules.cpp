/*
 * Writes and reads a rule set's members with its "Rules" array, each rule holding its "IF"
 * condition and "THEN" action terms, and its "FuzzySets" array, each set holding its "Levels". The
 * rule set creates each rule, term and fuzzy set as its item is read. Readers take an array's item
 * count before walking it, select each item in turn, and leave the array at the end so the
 * document is back at the enclosing object. Writers leave out an array that would be empty, and
 * readers skip a missing one.
 */
#include "files/znFileRules.h"

#include <algorithm>
#include <string>

#include "files/znFileValues.h"
#include "model/znBaseParams.h"
#include "rules/uRule.h"
#include "rules/znRules.h"

namespace zr {

namespace {

// Each key is the side prefix joined to the member's name, so the left ID goes under "LeftID".
// WriteTerms writes the right operand's fuzzy level itself.
void WriteOperand(TJSONDoc &doc, const char *side, TTermVar &op) {
  const std::string s(side);
  PutInt(doc, s + "ID", op.ID);
  PutInt(doc, s + "Order", op.Order);
  PutText(doc, s + "Attr", op.Attr);
  PutInt(doc, s + "Typ", op.Typ);
  PutText(doc, s + "Value", op.Text);
}

// A missing member leaves the operand's value as it was. The fuzzy level is read only for the
// right side, under the unprefixed key that WriteTerms uses.
void ReadOperand(TJSONDoc &doc, const char *side, TTermVar &op, bool right) {
  const std::string s(side);
  GetStrictInt(doc, s + "ID", op.ID);
  GetStrictInt(doc, s + "Order", op.Order);
  std::string text;
  if (GetText(doc, s + "Attr", text, FileShortBytes)) op.SetAttr(text);
  if (right) GetStrictInt(doc, "FuzzyLevelID", op.FuzzyLevelID);
  std::uint8_t kind = 0;
  // The kind is in place before the text, which it decides how to read; 2 is an old variable.
  if (GetByte(doc, s + "Typ", kind)) op.Typ = kind == 2 ? okVar : kind;
  // A level's name and a text attribute are texts; any other stored value that is a number must be a
  // finite one.
  if (doc.GetValue(s + "Value") &&
      (op.Typ == okFuzzyLevel || op.HoldsText() || !DropNotFinite(doc, s + "Value", doc.Value)))
    op.SetText(doc.Value);
}

// An empty list writes no array at all; ReadRule looks for a term array only when the rule's
// stored count is above 0.
void WriteTerms(TJSONDoc &doc, TTermList &terms, const char *key) {
  if (terms.empty()) return;
  doc.OpenArray();
  for (auto &t : terms) {
    doc.AddItem();
    PutInt(doc, "Sign", t->Sign);
    PutInt(doc, "TermTyp", t->TermTyp);
    PutNumber(doc, "OldLeftValue", t->OldLeftValue);
    WriteOperand(doc, "Left", t->Left);
    WriteOperand(doc, "Right", t->Right);
    PutInt(doc, "FuzzyLevelID", t->Right.FuzzyLevelID);
  }
  doc.CloseArray(key);
}

// Each item adds a new term to the rule. "TermTyp" is read after the older "typ" and wins when
// both are present.
void ReadTerms(TJSONDoc &doc, TRule &rule, bool conditions) {
  if (!doc.FindArray(conditions ? "IF" : "THEN")) return;
  const std::int32_t count = doc.ItemCount;
  for (std::int32_t k = 0; k < count; ++k) {
    doc.SelectItem(k);
    TTerm &t = conditions ? rule.AddCondition() : rule.AddAction();
    GetByte(doc, "Sign", t.Sign);
    GetByte(doc, "typ", t.TermTyp);
    GetByte(doc, "TermTyp", t.TermTyp);
    GetNumber(doc, "OldLeftValue", t.OldLeftValue);
    ReadOperand(doc, "Left", t.Left, false);
    ReadOperand(doc, "Right", t.Right, true);
  }
  doc.LeaveArray();
}

// "na" and "nc" are older keys looked up first and used when present.
std::int32_t TermCount(TJSONDoc &doc, const char *older, const char *current) {
  std::int32_t n = 0;
  if (!GetStrictInt(doc, older, n)) GetStrictInt(doc, current, n);
  return n;
}

// A rule without a name takes its comment as its name. The term counts size the capacities and
// decide whether the arrays are read: "na": 2 with "AN": 5 gives 2, and a count of 0 leaves a
// stored "IF" or "THEN" array unread.
void ReadRule(TJSONDoc &doc, TRule &rule) {
  std::string text;
  if (GetText(doc, "Name", text)) rule.SetName(text);
  if (GetText(doc, "Comment", text)) rule.SetComment(text);
  if (rule.Name.empty() && !rule.Comment.empty()) rule.SetName(rule.Comment);
  const std::int32_t an = TermCount(doc, "na", "AN");
  const std::int32_t cn = TermCount(doc, "nc", "CN");
  rule.SetConditionCapacity(an);
  rule.SetActionCapacity(cn);
  GetStrictInt(doc, "MaxEventCount", rule.MaxEventCount);
  GetStrictInt(doc, "EventCounter", rule.EventCounter);
  GetStrictInt(doc, "Delay", rule.Delay);
  GetStrictInt(doc, "DelayCounter", rule.DelayCounter);
  GetByte(doc, "EventType", rule.EventType);
  GetByte(doc, "Active", rule.Active);
  GetBool(doc, "Pulse", rule.Pulse);
  GetBool(doc, "ResultA", rule.ResultA);
  GetBool(doc, "ResultC", rule.ResultC);
  if (an > 0) ReadTerms(doc, rule, true);
  if (cn > 0) ReadTerms(doc, rule, false);
}

// Levels are numbered from 1, and at most kMaxFuzzyLevels are written.
void WriteLevels(TJSONDoc &doc, TFuzzySet &set) {
  if (set.fuzzyLevelCount < 1) return;
  doc.OpenArray();
  for (std::int32_t k = 1; k <= std::min(set.fuzzyLevelCount, kMaxFuzzyLevels); ++k) {
    const TFuzzyLevel &l = set.Level(k);
    doc.AddItem();
    PutText(doc, "name", l.Name);
    PutNumber(doc, "a0", l.a0);
    PutNumber(doc, "a1", l.a1);
    PutNumber(doc, "a2", l.a2);
    PutNumber(doc, "a3", l.a3);
    PutNumber(doc, "sred", l.sred);
    PutInt(doc, "color", l.color);
  }
  doc.CloseArray("Levels");
}

// Missing "varID", "attr" and "fuzzyLevelCount" take the values of a fresh set with the same
// owner. The count is clamped to 0..kMaxFuzzyLevels before the set is created.
void ReadFuzzySet(TJSONDoc &doc, TFRuleSet &engine) {
  TFuzzySet defaults(engine.Owner);
  std::int32_t varID = defaults.varID;
  std::string attr = defaults.attr;
  std::int32_t count = defaults.fuzzyLevelCount;
  GetTolerantInt(doc, "varID", varID);
  GetText(doc, "attr", attr, FileShortBytes);
  GetTolerantInt(doc, "fuzzyLevelCount", count);
  TFuzzySet &set = engine.AddFuzzySet(varID, attr, std::clamp(count, 0, kMaxFuzzyLevels));
  GetText(doc, "name", set.Name, std::string::npos);
  GetTolerantInt(doc, "varOrder", set.varOrder);
  // Stored levels are read even when the set got no default ones (equal limits, a deleted
  // variable): otherwise they would be lost on every load.
  if (!doc.FindArray("Levels")) return;
  // A set created with 0 levels and a "Levels" array of 3 items ends with 3 levels. Items past
  // kMaxFuzzyLevels are ignored.
  const std::int32_t stored = std::min(doc.ItemCount, kMaxFuzzyLevels);
  if (set.fuzzyLevelCount < stored) set.SetLevelCount(stored);
  for (std::int32_t k = 0; k < stored; ++k) {
    doc.SelectItem(k);
    TFuzzyLevel &l = set.Level(k + 1);
    GetText(doc, "name", l.Name, FileShortBytes);
    GetNumber(doc, "a0", l.a0);
    GetNumber(doc, "a1", l.a1);
    GetNumber(doc, "a2", l.a2);
    GetNumber(doc, "a3", l.a3);
    GetNumber(doc, "sred", l.sred);
    GetTolerantInt(doc, "color", l.color);
  }
  doc.LeaveArray();
}

} // namespace

void WriteRuleSet(TJSONDoc &doc, TRuleSet &set) {
  TFRuleSet &engine = set.Engine;
  PutText(doc, "name", set.Name);
  PutText(doc, "comment", set.Comment);
  PutInt(doc, "NRule", engine.RuleCount());
  PutInt(doc, "NFuzzySet", engine.FuzzySetCount());
  PutInt(doc, "ActMode", set.ActMode);
  PutInt(doc, "ReqMode", set.ReqMode);
  PutInt(doc, "Order", set.Order);
  if (!engine.Rules.empty()) {
    doc.OpenArray();
    for (auto &rule : engine.Rules) {
      doc.AddItem();
      PutText(doc, "Name", rule->Name);
      PutText(doc, "Comment", rule->Comment);
      PutInt(doc, "AN", rule->ConditionCount());
      PutInt(doc, "CN", rule->ActionCount());
      PutInt(doc, "MaxEventCount", rule->MaxEventCount);
      PutInt(doc, "EventCounter", rule->EventCounter);
      PutInt(doc, "Delay", rule->Delay);
      PutInt(doc, "DelayCounter", rule->DelayCounter);
      PutInt(doc, "EventType", rule->EventType);
      PutInt(doc, "Active", rule->Active);
      PutBool(doc, "Pulse", rule->Pulse);
      PutBool(doc, "ResultA", rule->ResultA);
      PutBool(doc, "ResultC", rule->ResultC);
      WriteTerms(doc, rule->IF, "IF");
      WriteTerms(doc, rule->THEN, "THEN");
    }
    doc.CloseArray("Rules");
  }
  if (!engine.FuzzySets.empty()) {
    doc.OpenArray();
    for (auto &fs : engine.FuzzySets) {
      doc.AddItem();
      PutText(doc, "name", fs->Name);
      PutInt(doc, "varOrder", fs->varOrder);
      PutInt(doc, "varID", fs->varID);
      PutText(doc, "attr", fs->attr);
      PutInt(doc, "fuzzyLevelCount", fs->fuzzyLevelCount);
      WriteLevels(doc, *fs);
    }
    doc.CloseArray("FuzzySets");
  }
}

// Only "NRule" is read back, and it only reserves room; the fuzzy sets are counted by their array.
// Both modes are set from the first of "ReqMode", "ActMode" and "Active" that is present.
void ReadRuleSet(TJSONDoc &doc, TRuleSet &set) {
  std::string text;
  if (GetText(doc, "name", text)) set.SetName(text);
  if (GetText(doc, "comment", text)) set.SetComment(text);
  std::int32_t n = 0;
  if (GetStrictInt(doc, "NRule", n)) set.Engine.SetRuleCapacity(n);
  std::int32_t order = 0;
  if (GetTolerantInt(doc, "Order", order)) set.SetOrder(order);
  for (const char *key : {"ReqMode", "ActMode", "Active"}) {
    if (!doc.GetValue(key)) continue;
    set.SetReqMode(ModeFromText(doc.Value));
    set.SetActMode(set.ReqMode);
    break;
  }
  if (doc.FindArray("Rules")) {
    // Nested lookups change ItemCount: take the count first.
    const std::int32_t count = doc.ItemCount;
    for (std::int32_t k = 0; k < count; ++k) {
      doc.SelectItem(k);
      ReadRule(doc, set.Engine.AddRule());
    }
    doc.LeaveArray();
  }
  if (doc.FindArray("FuzzySets")) {
    const std::int32_t count = doc.ItemCount;
    for (std::int32_t k = 0; k < count; ++k) {
      doc.SelectItem(k);
      ReadFuzzySet(doc, set.Engine);
    }
    doc.LeaveArray();
  }
}

} // namespace zr
