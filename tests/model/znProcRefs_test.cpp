// References by Order that name nothing: told once when the run is prepared, quiet in every step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znEF.h"
#include "model/znProc.h"
#include "model/znTables.h"
#include "model/znVar.h"
#include "model/znVocabulary.h"
#include "servers/znLink.h"

#include "AppFixture.h"

namespace zr::test {
namespace {

// Fixture for references that point at no component: processor P1 runs active, the shipped
// parameter tables are loaded, and every line printed to the calculation log is captured in Calc
// so tests can compare the exact sequence of messages.
class DanglingRefs : public ProcFixture {
protected:
  void SetUp() override {
    ProcFixture::SetUp();
    LoadParameterTables(std::string(ZR_SETTINGS_DIR) + "/"); // a link writes only what the tables allow
    ctx().CalcPrn.SetCallback([this](const std::string &line) { Calc.push_back(line); });
    p->SetName("P1");
    // Application and processor are both active, requested and actual, so Calculate performs
    // working steps instead of mode changes.
    app->ActMode = app->ReqMode = p->ActMode = p->ReqMode = cmActive;
  }
  // Registers an active variable in P1 whose CorrValue and CalcValue both start at value.
  TVar &AddVar(const char *name, double value) {
    auto &v = static_cast<TVar &>(*p->AddAndRegister(ctVar));
    v.SetName(name);
    v.ActMode = v.ReqMode = cmActive;
    v.CorrValue = v.CalcValue = value;
    return v;
  }
  // Appends a link inside P1 that carries the CalcValue of the component at Order source into the
  // Value of the variable at Order target; no Order is checked here, so a test may point it at
  // anything.
  TZantLink &CrossLink(std::int32_t target, std::int32_t source) {
    p->AddLink();
    TZantLink &l = *p->Links.back();
    l.SetOutProcOrder(p->Order);
    l.OutOrder = source;
    l.OutAttr = "CalcValue";
    l.SetComponentType(ctVar);
    l.ComponentOrder = target;
    l.Attr = "Value";
    return l;
  }
  std::vector<std::string> Calc;
};

// Orders 555, 777 and 888 belong to no component; links are numbered by position from 1, so the
// first, good link is absent from the messages and the formula's output is reported before links 2
// to 4.
TEST_F(DanglingRefs, LinksAndAFormulaOutputAreToldAtPrepareAndNeverInAStep) {
  TVar &a = AddVar("a", 4);
  TVar &b = AddVar("b", 0);
  auto &f = static_cast<TEF &>(*p->AddAndRegister(ctEF));
  f.SetName("F");
  f.ActMode = f.ReqMode = cmActive;
  f.pvnum = 1;
  f.pvorder[1] = a.Order;
  f.k[1] = 2;
  f.outputorder = 555;
  TZantLink &good = CrossLink(b.Order, a.Order);
  CrossLink(777, a.Order);
  CrossLink(b.Order, 888);
  CrossLink(f.Order, a.Order); // a formula Order where the link's kind says variable

  // Twice: every preparation tells it again, no step does.
  for (const int run : {1, 2}) {
    Calc.clear();
    p->PrepareRun();
    EXPECT_EQ(Calc, (std::vector<std::string>{
                        "Ошибка: выход формулы F ссылается на отсутствующую переменную (порядковый номер 555), "
                        "формула не вычисляется",
                        "Ошибка: связь 2 процессора P1 ссылается на отсутствующую переменную (порядковый номер 777)",
                        "Ошибка: источник: связь 3 процессора P1 ссылается на отсутствующий компонент (порядковый "
                        "номер 888)",
                        "Ошибка: связь 4 процессора P1 ссылается на отсутствующую переменную (порядковый номер " +
                            std::to_string(f.Order) + ")",
                    }))
        << run;
    Calc.clear();
    for (int step = 1; step <= 3; ++step) {
      // Each step gives the source a new value and resets the good link's text to a dash, so a
      // changed text proves that link transferred in that very step.
      a.ProcValue = a.CalcValue = step;
      good.Value = "-";
      // ProcTimer is the period countdown; clearing it before every step keeps any step from being
      // skipped.
      p->ProcTimer = 0;
      p->Calculate();
      EXPECT_EQ(good.LinkHealth, lhOk) << run;
      EXPECT_NE(good.Value, "-") << run << ": the good link still moves its value";
      EXPECT_DOUBLE_EQ(f.output, 0) << run << ": a formula without its output is not calculated";
    }
    // gtest builds the streamed text only when the check fails, so front() is read only from a
    // nonempty list.
    EXPECT_TRUE(Calc.empty()) << run << ": " << (Calc.empty() ? "" : Calc.front());
  }
}

// An Order of -1 marks a reference never set; it gets its own not-set wording instead of a missing
// Order, for a formula input, a link target and a link source alike, and the formula is reported
// although it was never made active.
TEST_F(DanglingRefs, AReferenceNeverSetIsToldAsNotSet) {
  TVar &a = AddVar("a", 4);
  auto &f = static_cast<TEF &>(*p->AddAndRegister(ctEF));
  f.SetName("F");
  f.pvnum = 1;
  f.pvorder[1] = -1;
  CrossLink(-1, a.Order);
  CrossLink(a.Order, -1);
  p->PrepareRun();
  EXPECT_EQ(Calc, (std::vector<std::string>{
                      "Ошибка: вход 1 формулы F не задан, формула не вычисляется",
                      "Ошибка: связь 1 процессора P1 не задана",
                      "Ошибка: источник: связь 2 процессора P1 не задан",
                  }));
}

} // namespace
} // namespace zr::test
