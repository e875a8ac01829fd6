#include "ExampleApp.h"

#include <array>
#include <string>

#include "calc/uCoreHelper.h"
#include "calc/znTune.h"
#include "files/znFile.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znCreate.h"
#include "model/znEF.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "model/znVocabulary.h"
#include "rules/uRule.h"
#include "rules/znRules.h"
#include "rules/znScript.h"

namespace zr::example {

namespace {

struct VarSpec {
  const char *name;
  const char *unit;
  const char *comment;
  TVarRole role;
  double value;
  // Nested ranges, widest first: valid, engineering, control.
  double validLow, validHigh, limitLow, limitHigh, controlLow, controlHigh;
};

// Tags in Latin, as scripts name them.
constexpr std::array<VarSpec, 8> Vars = {{
    {"TI_TOP", "°C", "Температура верха колонны", vrCV, 72, 0, 200, 40, 110, 65, 80},
    {"PI_TOP", "МПа", "Давление верха колонны", vrCV, 1.05, 0, 3, 0.5, 1.6, 0.95, 1.15},
    {"RVP_BOT", "кПа", "ДНП стабильного бензина", vrCV, 60, 0, 150, 30, 90, 50, 66},
    {"FC_REFLUX", "м3/ч", "Расход орошения", vrMV, 45, 0, 120, 10, 90, 20, 70},
    {"FC_STEAM", "т/ч", "Расход пара в ребойлер", vrMV, 8.5, 0, 20, 2, 15, 4, 12},
    {"FI_FEED", "м3/ч", "Расход сырья", vrDV, 120, 0, 250, 50, 200, 60, 180},
    {"TI_FEED", "°C", "Температура сырья", vrDV, 135, 0, 250, 90, 180, 100, 170},
    {"FI_DIST", "м3/ч", "Расчётный расход дистиллята", vrPOV, 30, 0, 100, 0, 80, 5, 70},
}};

// Model elements: input i (1, 2 the MVs, 3, 4 the DVs), output j (the CVs), gain, lag, delay.
struct Element {
  std::int32_t i, j;
  double gain, lag, delay;
};
constexpr std::array<Element, 9> Elements = {{
    {1, 1, -0.35, 8, 2},
    {1, 2, -0.004, 5, 1},
    {1, 3, 0.15, 20, 4},
    {2, 1, 2.1, 10, 2},
    {2, 2, 0.03, 6, 1},
    {2, 3, -4.5, 25, 5},
    {3, 1, 0.05, 12, 3},
    {3, 3, 0.08, 30, 6},
    {4, 1, 0.2, 15, 3},
}};

TVar &AddVariable(TProc &p, const VarSpec &s) {
  auto &v = static_cast<TVar &>(*p.AddAndRegister(ctVar));
  v.SetName(s.name);
  v.SetParam("role", IntToText(s.role));
  v.SetParam("unitstr", s.unit);
  v.SetParam("comment", s.comment);
  // Widest range first: each limit is checked against the one set before it.
  for (const auto &[key, x] : {std::pair{"validhl", s.validHigh},
                               {"validll", s.validLow},
                               {"limitmax", s.limitHigh},
                               {"limitmin", s.limitLow},
                               {"trendmax", s.limitHigh},
                               {"trendmin", s.limitLow},
                               {"controlmax", s.controlHigh},
                               {"controlmin", s.controlLow},
                               {"initvalue", s.value},
                               {"value", s.value}})
    v.SetParam(key, FloatToText(x));
  return v;
}

} // namespace

std::int32_t BuildStabilizer() {
  const std::int32_t index = NewApp();
  TApp &app = *AppAt(index);
  app.SetName("Стабилизатор");
  app.SetComment("Пример: колонна стабилизации бензина");
  app.ID = 20260001;
  // Beside the application file: loading the example brings its scenario.
  app.ScenarioFileName = "stabilizer.scn";
  // What a load with the extra-checks switch sets, so that such a load saves the same text.
  app.RunN = 1;

  TProc &p = *app.AddProcessor();
  p.SetName("К-1");
  p.SetComment("Колонна стабилизации");
  p.procid = 20260001;
  p.procperiod = 1;
  p.procperiodsteps = 60;

  for (const VarSpec &s : Vars)
    AddVariable(p, s);

  auto &set = static_cast<TVarSet &>(*p.AddAndRegister(ctVarSet));
  set.SetName("Основной режим");
  set.SetComment("Все переменные колонны");
  set.SetVarN(static_cast<std::int32_t>(Vars.size()));
  for (std::int32_t m = 1; m <= set.VarN(); ++m)
    set.SetMemberOrder(m, p.Vars[static_cast<std::size_t>(m - 1)]->Order);
  set.SetMemberEssential(1, true);
  p.vsid = 0;
  p.vsorder = set.Order;

  auto &tune = static_cast<TTune &>(*p.AddAndRegister(ctTune));
  tune.SetName("Модель колонны");
  tune.SetComment("Инерционные звенья первого порядка с запаздыванием");
  tune.AssociateVarSet(0);
  // Each MV element shapes its own variable's move, as the dynamics dialog binds it.
  for (std::int32_t i = 1; i <= tune.MVN; ++i)
    tune.MVTF[i]->inputOrder = tune.MVTF[i]->OutputOrder = tune.HVOrder[i];
  for (const Element &e : Elements) {
    // The MVs' elements control, the DVs' only model.
    tune.Ctrl(e.i, e.j) = e.i <= tune.MVN ? 1 : 2;
    tune.Kmodel(e.i, e.j) = e.gain;
    TETF &element = tune.CreateElement(e.i, e.j);
    // An element reads and writes its variables by Order: unbound, it moves nothing.
    element.inputOrder = tune.HVOrder[e.i];
    element.OutputOrder = tune.VVOrder[e.j];
    element.ETFtyp = etfTransfer;
    element.k = e.gain;
    element.num = "1";
    element.denum = FloatToText(e.lag) + " 1";
    element.timeDelay = e.delay;
  }

  // The distillate estimate from the feed and the reflux.
  auto &ef = static_cast<TEF &>(*p.AddAndRegister(ctEF));
  ef.SetName("Дистиллят");
  ef.SetComment("Оценка расхода дистиллята по балансу");
  ef.EFtyp = efLinear;
  ef.pvnum = 2;
  const std::array<std::pair<std::int32_t, double>, 2> inputs = {{{5, 0.3}, {3, -0.1}}};
  for (std::int32_t i = 1; i <= ef.pvnum; ++i) {
    const auto [var, k] = inputs[static_cast<std::size_t>(i - 1)];
    ef.pvid[i] = var;
    ef.pvorder[i] = p.Vars[static_cast<std::size_t>(var)]->Order;
    ef.Attr[i] = "Value";
    ef.k[i] = k;
  }
  ef.c = 0;
  ef.outputid = 7;
  ef.outputorder = p.Vars[7]->Order;

  auto &rules = static_cast<TRuleSet &>(*p.AddAndRegister(ctRuleSet));
  rules.SetName("Защита по ДНП");
  rules.SetComment("Пар в ребойлер при высоком ДНП");
  TRule &rule = rules.Engine.AddRule();
  // The rule grid and the rule dialog show the comment as the rule's title.
  rule.SetName("Высокое ДНП");
  rule.SetComment("Высокое ДНП");
  TTerm &when = rule.AddCondition();
  when.Sign = tsGreater;
  when.TermTyp = tkTerm;
  when.Left.Typ = okVar;
  when.Left.Order = p.Vars[2]->Order;
  when.Left.SetAttr("value");
  when.Right.Typ = okConst;
  when.Right.SetText("66");
  TTerm &then = rule.AddAction();
  then.Sign = tsAssign;
  then.TermTyp = tkTerm;
  then.Left.Typ = okVar;
  then.Left.Order = p.Vars[4]->Order;
  then.Left.SetAttr("sv");
  then.Right.Typ = okConst;
  then.Right.SetText("12");

  auto &script = static_cast<TScript &>(*p.AddAndRegister(ctScript));
  script.SetName("Флегмовое число");
  script.SetComment("Отношение орошения к дистилляту");
  script.Source = {"// Флегмовое число", "r = FC_REFLUX.value / (FI_DIST.value + 1)", "", "rmax = 3"};
  return index;
}

std::int32_t LoadedStabilizer() {
  ExtraChecksGuard on(true);
  const std::int32_t built = BuildStabilizer();
  const std::string text = ctx().AppFile->AppText(*AppAt(built));
  DeleteApp(built);
  return ctx().AppFile->LoadAppFromText(text, "stabilizer.json");
}

} // namespace zr::example
