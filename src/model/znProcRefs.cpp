/*
 * Finds where a processor's components point at something it does not have, and reports each case
 * as one line of text. The cases are: references by Order that resolve to none of its variables or
 * components, expression formulas that cannot be calculated, and cross links onto attributes no
 * link may write. Check feeds every var set, formula, tune, rule set and link, in that order, into
 * one Findings collector. ReferenceFaults returns those lines without notes, while
 * ReportDanglingReferences and ReportLinkFaults print them with notes on CalcPrn.
 * SharedOutputNotes groups tunes by the output variables they resolve. ReportSharedOutputs prints
 * only the lines missing from the processor's SharedOutputsTold and then stores the new list
 * there.
 */
#include "model/znProcRefs.h"

#include <algorithm>
#include <map>

#include "calc/znTune.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znEF.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "model/znVocabulary.h"
#include "rules/uRule.h"
#include "rules/znRules.h"
#include "servers/znLink.h"

namespace zr {

namespace {

// The two texts Dangling can put after "ссылается на": this one for references that must name a
// variable, kNoComponent for those that may name any component.
constexpr const char *kNoVariable = "отсутствующую переменную";
constexpr const char *kNoComponent = "отсутствующий компонент";

// The lines of one processor's check, in the order its components are checked.
class Findings {
public:
  // withNotes decides whether Note lines are kept: ReferenceFaults passes false, both printing
  // functions pass true.
  explicit Findings(bool withNotes) : withNotes_(withNotes) {}

  // A reference that points nowhere, or a formula that cannot be calculated.
  void Fault(const std::string &text) { Line("Ошибка: " + text); }
  // Used as is by CheckRules, whose lines come finished from UnresolvedOperandLine without the
  // "Ошибка: " prefix added here.
  void Line(std::string line) { lines_.push_back(std::move(line)); }
  // What is told at preparation but loses nothing.
  void Note(const std::string &text) {
    if (withNotes_) lines_.push_back("Ошибка: " + text);
  }
  // For example, what "вход 2 формулы F", order 7 and the formula's consequence give "Ошибка: вход
  // 2 формулы F ссылается на <missing> (порядковый номер 7), формула не вычисляется". The same
  // reference with order -1 gives "Ошибка: вход 2 формулы F не задан, формула не вычисляется".
  void Dangling(const std::string &what, std::int32_t order, const char *missing = kNoVariable,
                const char *consequence = "", const char *notSet = " не задан") {
    // No component holds an Order below 0: such a reference was never set.
    if (order < 0)
      Fault(what + notSet + consequence);
    else
      Fault(what + " ссылается на " + missing + " (порядковый номер " + IntToText(order) + ")" + consequence);
  }
  // Called once, after the last check, by each caller.
  std::vector<std::string> Take() { return std::move(lines_); }

private:
  bool withNotes_;
  std::vector<std::string> lines_;
};

// Members are counted from 1 to VarN, and the number in the line is that 1-based position.
void CheckVarSet(const TProc &p, const TVarSet &s, Findings &out) {
  for (std::int32_t m = 1; m <= s.VarN(); ++m)
    if (p.VarIndexOfOrder(s.MemberOrder(m)) < 0)
      out.Dangling("член " + IntToText(m) + " набора " + s.Name, s.MemberOrder(m));
}

// Only linear formulas have their inputs checked, and at most VectorHigh of them. An expression
// formula can give two lines, one for unresolved names and one for refused text. The output is
// checked only when outputorder is 0 or more, so a formula without an output yields no line.
void CheckFormula(const TProc &p, const TEF &f, Findings &out) {
  if (f.EFtyp == efLinear)
    for (std::int32_t i = 1; i <= std::min(f.pvnum, VectorHigh); ++i)
      if (p.VarIndexOfOrder(f.pvorder[i]) < 0)
        out.Dangling("вход " + IntToText(i) + " формулы " + f.Name, f.pvorder[i], kNoVariable,
                     ", формула не вычисляется");
  if (f.EFtyp == efExpression && !f.expression.NotFound.empty())
    out.Fault("выражение формулы " + f.Name + " ссылается на " + f.expression.NotFoundText() +
              ", формула не вычисляется");
  if (f.EFtyp == efExpression && !f.expression.Refusal().empty())
    out.Fault("выражение формулы " + f.Name + " некорректно: " + f.expression.Refusal() +
              ", формула не вычисляется");
  if (f.outputorder >= 0 && f.OutputIndex() < 0)
    out.Dangling("выход формулы " + f.Name, f.outputorder, kNoVariable, ", формула не вычисляется");
}

// Counts are clamped to 0..kTuneCapacity before any loop, so a negative HVN checks no inputs and
// no elements.
void CheckTune(const TProc &p, const TTune &t, Findings &out) {
  const std::int32_t inputs = std::clamp(t.HVN, 0, kTuneCapacity);
  const std::int32_t outputs = std::clamp(t.VVN, 0, kTuneCapacity);
  for (std::int32_t i = 1; i <= inputs; ++i)
    if (p.VarIndexOfOrder(t.HVOrder[i]) < 0)
      out.Dangling("вход " + IntToText(i) + " конфигурации " + t.Name, t.HVOrder[i]);
  for (std::int32_t j = 1; j <= outputs; ++j)
    if (p.VarIndexOfOrder(t.VVOrder[j]) < 0)
      out.Dangling("выход " + IntToText(j) + " конфигурации " + t.Name, t.VVOrder[j]);
  for (std::int32_t i = 1; i <= inputs; ++i)
    for (std::int32_t j = 1; j <= outputs; ++j) {
      const TETF *e = t.TF(i, j).get();
      // A fresh element (no kind yet) models nothing to leave out.
      if (t.Ctrl(i, j) == 0 || e == nullptr || e->ETFtyp == etfNone) continue;
      const std::string element = "звено " + IntToText(i) + "-" + IntToText(j) + " конфигурации " + t.Name;
      // Each end of an element is checked on its own, so one element can yield two lines.
      if (p.VarIndexOfOrder(e->inputOrder) < 0) out.Dangling("вход: " + element, e->inputOrder);
      if (p.VarIndexOfOrder(e->OutputOrder) < 0) out.Dangling("выход: " + element, e->OutputOrder);
    }
}

// Walks each rule's IF terms, then its THEN terms, and in each term the Left operand, then the
// Right. The last argument tells UnresolvedOperandLine which side the operand came from.
void CheckRules(const TRuleSet &rs, Findings &out) {
  for (const auto &rule : rs.Engine.Rules)
    for (const TTermList *terms : {&rule->IF, &rule->THEN})
      for (const auto &term : *terms)
        for (const TTermVar *operand : {&term->Left, &term->Right})
          if (operand->Dangling())
            out.Line(UnresolvedOperandLine(rs.Name, rule->Comment, *operand, terms == &rule->THEN));
}

// False when either pointer is null or proc is not a processor. True for the processor itself or a
// component whose Owner is that processor.
bool NamesProcessorComponent(const TZantComponent *proc, const TZantComponent *c) {
  return proc != nullptr && proc->ComponentType == ctProc && c != nullptr && (c == proc || c->Owner == proc);
}

// position counts from 0 but the line shows it from 1, so Links[0] is "связь 1". A variable target
// must resolve through VarIndexOfOrder, while any other target must be the processor or one of its
// components.
void CheckLink(const TProc &p, const TZantLink &link, std::size_t position, Findings &out) {
  const std::string name = "связь " + IntToText(static_cast<std::int32_t>(position + 1)) + " процессора " + p.Name;
  const TZantComponent *target = p.ComponentByOrder(link.ComponentOrder);
  const bool targetFound = link.ComponentType == ctVar ? p.VarIndexOfOrder(link.ComponentOrder) >= 0
                                                       : NamesProcessorComponent(&p, target);
  if (!targetFound)
    out.Dangling(name, link.ComponentOrder, link.ComponentType == ctVar ? kNoVariable : kNoComponent, "",
                 " не задана");
  // Only cross links have a source and write an attribute, so the other directions end here.
  if (link.LinkDir != ldFromAttr) return;
  if (!NamesProcessorComponent(p.ComponentByOrder(link.OutProcOrder), p.ComponentByOrder(link.OutOrder)))
    out.Dangling("источник: " + name, link.OutOrder, kNoComponent);
  // A cross link writes only a variable, and only what a link may write: any step would skip it.
  if (target != nullptr && target->ComponentType == ctVar && !ParamWritable(ctVar, link.Attr))
    out.Note("связь процессора " + p.Name + " не может записать атрибут " + target->Name + "." + link.Attr +
             ": атрибут только для чтения");
}

std::vector<std::string> Check(const TProc &p, bool withNotes) {
  Findings out(withNotes);
  for (const auto &s : p.VarSets)
    CheckVarSet(p, *s, out);
  for (const auto &f : p.EFs)
    CheckFormula(p, *f, out);
  for (const auto &t : p.Tunes)
    CheckTune(p, *t, out);
  for (const auto &rs : p.RuleSets)
    CheckRules(*rs, out);
  for (std::size_t k = 0; k < p.Links.size(); ++k)
    CheckLink(p, *p.Links[k], k, out);
  return out.Take();
}

} // namespace

// The same lines as ReportDanglingReferences minus the read-only attribute notes.
std::vector<std::string> ReferenceFaults(const TProc &p) {
  return Check(p, false);
}

// An out-of-range position prints nothing. Notes are included, so a cross link onto a read-only
// attribute is reported here too.
void ReportLinkFaults(const TProc &p, std::size_t position) {
  if (position >= p.Links.size()) return;
  Findings out(true);
  CheckLink(p, *p.Links[position], position, out);
  for (const std::string &line : out.Take())
    ctx().CalcPrn.Print(line);
}

std::vector<std::string> SharedOutputNotes(const TProc &p) {
  // Keyed by the resolved variable index VVID, not by Order. The map yields the lines in ascending
  // variable index.
  std::map<std::int32_t, std::vector<const TTune *>> byVar;
  for (const auto &tp : p.Tunes) {
    const TTune &t = *tp;
    // The steps and the solver pass such a tune by.
    if (!t.HasModelCounts()) continue;
    for (std::int32_t j = 1; j <= t.VVN; ++j) {
      const std::int32_t v = t.VVID[j];
      // An index outside 0..VarCount-1 names no variable and is skipped rather than reported.
      if (v < 0 || v >= p.VarCount()) continue;
      std::vector<const TTune *> &tunes = byVar[v];
      // A tune's outputs are visited together, so a repeated output of the same tune would show as
      // the last entry and is not added twice.
      if (tunes.empty() || tunes.back() != &t) tunes.push_back(&t);
    }
  }
  std::vector<std::string> lines;
  for (const auto &[v, tunes] : byVar) {
    // A variable with a single modelling tune is not shared and yields no line.
    if (tunes.size() < 2) continue;
    std::string names;
    for (const TTune *t : tunes)
      names += (names.empty() ? "" : ", ") + t->Name;
    // front() is the first tune in list order that lists the variable, the one named as the
    // solver's source.
    lines.push_back("Внимание: переменную " + p.VarAt(v).Name + " моделируют несколько конфигураций (" + names +
                    "): на каждом шаге она получает приращения всех, в любом их режиме, а решатель берет ее "
                    "модель только из конфигурации " +
                    tunes.front()->Name);
  }
  return lines;
}

// Compares only with the previous report: a line that vanishes at one preparation and comes back
// at a later one is printed again.
void ReportSharedOutputs(TProc &p) {
  std::vector<std::string> lines = SharedOutputNotes(p);
  for (const std::string &line : lines)
    if (std::find(p.SharedOutputsTold.begin(), p.SharedOutputsTold.end(), line) == p.SharedOutputsTold.end())
      ctx().CalcPrn.Print(line);
  p.SharedOutputsTold = std::move(lines);
}

// Prints every time it is called, with no memory of earlier reports, unlike ReportSharedOutputs.
void ReportDanglingReferences(const TProc &p) {
  for (const std::string &line : Check(p, true))
    ctx().CalcPrn.Print(line);
}

} // namespace zr
