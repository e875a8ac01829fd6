#include "model/znProcRefs.h"

#include <algorithm>
#include <string>

#include "calc/znTune.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znEF.h"
#include "model/znProc.h"
#include "model/znVocabulary.h"
#include "rules/uRule.h"
#include "rules/znRules.h"
#include "servers/znLink.h"

namespace zr {

namespace {

constexpr const char *kNoVariable = "отсутствующую переменную";
constexpr const char *kNoComponent = "отсутствующий компонент";

void Tell(const std::string &what, std::int32_t order, const char *missing = kNoVariable,
          const char *consequence = "", const char *notSet = " не задан") {
  // No component holds an Order below 0: such a reference was never set.
  if (order < 0) {
    ctx().CalcPrn.Print("Ошибка: " + what + notSet + consequence);
    return;
  }
  ctx().CalcPrn.Print("Ошибка: " + what + " ссылается на " + missing + " (порядковый номер " +
                      IntToText(order) + ")" + consequence);
}

void CheckFormula(const TProc &p, const TEF &f) {
  if (f.EFtyp == efLinear)
    for (std::int32_t i = 1; i <= std::min(f.pvnum, VectorHigh); ++i)
      if (p.VarIndexOfOrder(f.pvorder[i]) < 0)
        Tell("вход " + IntToText(i) + " формулы " + f.Name, f.pvorder[i], kNoVariable, ", формула не вычисляется");
  if (f.EFtyp == efExpression && !f.expression.NotFound.empty())
    ctx().CalcPrn.Print("Ошибка: выражение формулы " + f.Name + " ссылается на " +
                        f.expression.NotFoundText() + ", формула не вычисляется");
  if (f.outputorder >= 0 && f.OutputIndex() < 0)
    Tell("выход формулы " + f.Name, f.outputorder, kNoVariable, ", формула не вычисляется");
}

void CheckTune(const TProc &p, const TTune &t) {
  const std::int32_t inputs = std::clamp(t.HVN, 0, kTuneCapacity);
  const std::int32_t outputs = std::clamp(t.VVN, 0, kTuneCapacity);
  for (std::int32_t i = 1; i <= inputs; ++i)
    if (p.VarIndexOfOrder(t.HVOrder[i]) < 0) Tell("вход " + IntToText(i) + " конфигурации " + t.Name, t.HVOrder[i]);
  for (std::int32_t j = 1; j <= outputs; ++j)
    if (p.VarIndexOfOrder(t.VVOrder[j]) < 0) Tell("выход " + IntToText(j) + " конфигурации " + t.Name, t.VVOrder[j]);
  for (std::int32_t i = 1; i <= inputs; ++i)
    for (std::int32_t j = 1; j <= outputs; ++j) {
      const TETF *e = t.TF(i, j).get();
      // A fresh element (no kind yet) models nothing to leave out.
      if (t.Ctrl(i, j) == 0 || e == nullptr || e->ETFtyp == etfNone) continue;
      const std::string element = "звено " + IntToText(i) + "-" + IntToText(j) + " конфигурации " + t.Name;
      if (p.VarIndexOfOrder(e->inputOrder) < 0) Tell("вход: " + element, e->inputOrder);
      if (p.VarIndexOfOrder(e->OutputOrder) < 0) Tell("выход: " + element, e->OutputOrder);
    }
}

void CheckRules(const TRuleSet &rs) {
  for (const auto &rule : rs.Engine.Rules)
    for (const TTermList *terms : {&rule->IF, &rule->THEN})
      for (const auto &term : *terms)
        for (const TTermVar *operand : {&term->Left, &term->Right})
          if (operand->Dangling())
            ctx().CalcPrn.Print(UnresolvedOperandLine(rs.Name, rule->Comment, *operand, terms == &rule->THEN));
}

bool NamesProcessorComponent(const TZantComponent *proc, const TZantComponent *c) {
  return proc != nullptr && proc->ComponentType == ctProc && c != nullptr && (c == proc || c->Owner == proc);
}

void CheckLink(const TProc &p, const TZantLink &link, std::size_t position) {
  const std::string name = "связь " + IntToText(static_cast<std::int32_t>(position + 1)) + " процессора " + p.Name;
  const TZantComponent *target = p.ComponentByOrder(link.ComponentOrder);
  const bool targetFound = link.ComponentType == ctVar ? p.VarIndexOfOrder(link.ComponentOrder) >= 0
                                                       : NamesProcessorComponent(&p, target);
  if (!targetFound)
    Tell(name, link.ComponentOrder, link.ComponentType == ctVar ? kNoVariable : kNoComponent, "",
         " не задана");
  if (link.LinkDir != ldFromAttr) return;
  if (!NamesProcessorComponent(p.ComponentByOrder(link.OutProcOrder), p.ComponentByOrder(link.OutOrder)))
    Tell("источник: " + name, link.OutOrder, kNoComponent);
  // A cross link writes only a variable, and only what a link may write: any step would skip it.
  if (target != nullptr && target->ComponentType == ctVar && !ParamWritable(ctVar, link.Attr))
    ctx().CalcPrn.Print("Ошибка: связь процессора " + p.Name + " не может записать атрибут " + target->Name + "." +
                        link.Attr + ": атрибут только для чтения");
}

} // namespace

void ReportDanglingReferences(const TProc &p) {
  for (const auto &f : p.EFs)
    CheckFormula(p, *f);
  for (const auto &t : p.Tunes)
    CheckTune(p, *t);
  for (const auto &rs : p.RuleSets)
    CheckRules(*rs);
  for (std::size_t k = 0; k < p.Links.size(); ++k)
    CheckLink(p, *p.Links[k], k);
}

} // namespace zr
