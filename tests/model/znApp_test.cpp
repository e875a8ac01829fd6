/*
 * These tests cover the application model TApp and how its parts interact. They check the Order
 * registry that maps numbers to components: registration, unregistration, an exhausted counter,
 * and entries left behind after components are freed. They also cover lookup by Order, processor
 * deletion with its cross-link cleanup, parameter keys, number formatting, guarded time stepping,
 * and mode cascades down to fake servers. Messages the model logs collect in the fixture's Log,
 * which tests clear between checks. Settings shared through ctx() are set explicitly wherever a
 * case depends on them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "calc/znTune.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znCreate.h"
#include "model/znEF.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "servers/znLink.h"
#include "support/ExampleFixture.h"
#include "support/FakeServer.h"

#include "AppFixture.h"

namespace zr::test {
namespace {

using AppRegistry = AppTest;

// A fresh application registers itself under Order 0 with the counter at 0. AddDefaultProcessor
// then hands out Orders 1, 2 and 3 to the processor, its variable set and its tune, so OrderN ends
// at 3. Both watchdog links point at the processor's Order 1.
TEST_F(AppRegistry, NewApplicationAndDefaultProcessorStartAsSpecified) {
  TApp app;
  EXPECT_EQ(app.Order, 0);
  ASSERT_EQ(app.Registry.size(), 1u);
  EXPECT_EQ(app.ComponentByOrder(0), &app);
  EXPECT_EQ(app.OrderN, 0);
  EXPECT_EQ(app.ID, -1);
  EXPECT_EQ(app.Version, 3);
  EXPECT_EQ(app.TimeStep, 1.0);
  EXPECT_EQ(app.TimeSave, 1.0);
  EXPECT_EQ(app.CurTime, 0.0);
  EXPECT_EQ(app.TimeUnit, "мин");
  EXPECT_TRUE(app.SimMode);
  EXPECT_TRUE(app.PacketGo);
  EXPECT_FALSE(app.goapp);
  EXPECT_EQ(app.RunN, 10);
  EXPECT_EQ(app.ActMode, cmInactive);
  EXPECT_EQ(app.ReqMode, cmInactive);
  EXPECT_EQ(app.Status, 0);

  TProc *p = app.AddDefaultProcessor();
  EXPECT_EQ(p->Order, 1);
  EXPECT_EQ(p->Name, "Процессор 1");
  EXPECT_EQ(p->WDProc->IsAliveLink->ComponentOrder, 1);
  EXPECT_EQ(p->WDProc->HeIsAliveLink->ComponentOrder, 1);
  ASSERT_EQ(p->VarSetCount(), 1);
  ASSERT_EQ(p->TuneCount(), 1);
  EXPECT_EQ(p->VarSets[0]->Order, 2);
  EXPECT_EQ(p->VarSets[0]->Name, "Набор переменных 1");
  EXPECT_EQ(p->Tunes[0]->Order, 3);
  EXPECT_EQ(p->Tunes[0]->Name, "Конфигурация 1");
  // The tune is bound to its set by pointer alone; the stored ID and Order of the set stay unset
  // at -1.
  EXPECT_EQ(p->Tunes[0]->AssociatedVS, p->VarSets[0].get());
  EXPECT_EQ(p->Tunes[0]->AssociatedVSID, -1);
  EXPECT_EQ(p->Tunes[0]->AssociatedVSOrder, -1);
  EXPECT_TRUE(app.PrepareNeeded);
  EXPECT_EQ(app.OrderN, 3);

  // The name counts the processors after the append.
  EXPECT_EQ(app.AddProcessor()->Name, "Процессор 2");
  // A created processor has no Order, no name of its own and an unbound watchdog.
  TProc *bare = app.CreateProcessor();
  EXPECT_EQ(bare->Order, -1);
  EXPECT_EQ(bare->Name, "Процессор");
  EXPECT_EQ(bare->WDProc->IsAliveLink->ComponentOrder, -1);
}

TEST_F(AppRegistry, RegisterAndUnregisterFollowTheRegistryRules) {
  TApp app;
  TProc *p = app.AddProcessor();                  // Order 1
  TZantComponent *v = p->AddAndRegister(ctVar);   // Order 2, "PV1"
  TZantComponent *f = p->AddAndRegister(ctEF);    // Order 3
  TZantComponent *loose = p->AddComponent(ctVar); // no Order, "PV2"

  // A taken Order: the newcomer loses its Order, the registry stays.
  loose->SetOrder(2);
  // The registry holds the application, p, v and f, hence the size of 4 that must not change.
  app.RegisterComponent(loose);
  EXPECT_EQ(loose->Order, -1);
  EXPECT_EQ(app.ComponentByOrder(2), v);
  EXPECT_EQ(app.Registry.size(), 4u);
  // A negative Order is never registered.
  app.RegisterComponent(loose);
  EXPECT_EQ(app.Registry.size(), 4u);
  EXPECT_TRUE(Log.empty());

  // Registering again under a new Order logs and keeps both entries.
  f->SetOrder(7);
  // f is already entry 3; re-registering under 7 logs, yet adds entry 7, so both 3 and 7 resolve
  // to f.
  app.RegisterComponent(f);
  EXPECT_EQ(Log, std::vector<std::string>{"Компонент уже зарегистрирован (Формула 1)"});
  EXPECT_EQ(app.ComponentByOrder(3), f);
  EXPECT_EQ(app.ComponentByOrder(7), f);
  Log.clear();

  // Unknown Order: logged only.
  loose->SetOrder(99);
  app.UnregisterComponent(loose);
  EXPECT_EQ(Log, std::vector<std::string>{"Компонент PV2 не зарегистрирован"});
  Log.clear();

  // A foreign Order raises with the exact message and changes nothing.
  loose->SetOrder(1);
  // Order 1 is held by p, so unregistering loose under it must raise, name the holder and its
  // type, and leave entry 1 in place.
  try {
    app.UnregisterComponent(loose);
    FAIL() << "no error";
  } catch (const Error &e) {
    EXPECT_STREQ(e.what(), "Неудачная попытка удалить компонент PV2 c Order 1. С указанным Order "
                           "зарегистрирован компонент Процессор 1(тип - Процессор)");
  }
  EXPECT_EQ(app.ComponentByOrder(1), p);
  // Back to -1 so loose no longer claims p's entry.
  loose->SetOrder(-1);

  // The application itself cannot be pushed off its Order 0.
  EXPECT_THROW(app.RegisterComponent(&app), Error);
  EXPECT_EQ(app.Order, 0);

  // An empty registry: logged only.
  auto saved = app.Registry;
  app.Registry.clear();
  app.UnregisterComponent(v);
  EXPECT_EQ(Log, std::vector<std::string>{"В приложении отсутствуют зарегистрированные компоненты"});
  app.Registry = saved;
}

TEST_F(AppRegistry, TheCounterNeverWrapsAndAnAddThatGetsNoOrderLeavesNothing) {
  TApp app;
  app.SetName("Прил");
  app.RaiseOrderCounter(5);
  EXPECT_EQ(app.OrderN, 5);
  app.RaiseOrderCounter(3);
  EXPECT_EQ(app.OrderN, 5);
  TProc &p = *app.AddDefaultProcessor();
  constexpr std::int32_t top = std::numeric_limits<std::int32_t>::max();
  // The counter is placed where the next Order would pass the largest int32. Each add must then
  // raise and leave the registry, the processor count and every per-type count exactly as before.
  // In the top - 1 row the processor gets top and its set finds no number left. In the top - 2 row
  // the set gets top and the tune fails. Either way the whole default processor must be rolled
  // back.
  const struct {
    const char *what;
    std::int32_t counter;
    std::function<void()> add;
  } rows[] = {
      {"a variable", top, [&] { p.AddAndRegister(ctVar); }},
      {"a variable set", top, [&] { p.AddAndRegister(ctVarSet); }},
      {"a formula", top, [&] { p.AddAndRegister(ctEF); }},
      {"a rule set", top, [&] { p.AddAndRegister(ctRuleSet); }},
      {"a script", top, [&] { p.AddAndRegister(ctScript); }},
      {"a mimic diagram", top, [&] { p.AddAndRegister(ctMnemo); }},
      {"a tune", top, [&] { p.AddAndRegister(ctTune); }},
      {"a processor", top, [&] { app.AddProcessor(); }},
      {"a default processor whose set gets no Order", top - 1, [&] { app.AddDefaultProcessor(); }},
      {"a default processor whose tune gets no Order", top - 2, [&] { app.AddDefaultProcessor(); }},
  };
  for (const auto &row : rows) {
    // Each row starts from its own counter, so one row's failure cannot leak into the next.
    app.OrderN = row.counter;
    const auto registry = app.Registry;
    std::vector<std::int32_t> counts;
    for (TComponentType type : {ctVarSet, ctEF, ctRuleSet, ctVar, ctScript, ctMnemo, ctTune})
      counts.push_back(p.ComponentCount(type));
    try {
      row.add();
      ADD_FAILURE() << row.what << ": added";
    } catch (const Error &e) {
      EXPECT_STREQ(e.what(), "Ошибка: в приложении Прил не осталось порядковых номеров для новых компонентов")
          << row.what;
    }
    EXPECT_GE(app.OrderN, row.counter) << row.what << ": the counter never wraps";
    EXPECT_EQ(app.Registry, registry) << row.what;
    EXPECT_EQ(app.ProcCount(), 1) << row.what;
    std::vector<std::int32_t> after;
    for (TComponentType type : {ctVarSet, ctEF, ctRuleSet, ctVar, ctScript, ctMnemo, ctTune})
      after.push_back(p.ComponentCount(type));
    EXPECT_EQ(after, counts) << row.what;
  }
  // A counter below 0 hands out 1 next: 0 is the application's own.
  app.OrderN = -7;
  EXPECT_EQ(p.AddAndRegister(ctVar)->Order, 1);
}

// Every way an entry could outlive its component, against every way of freeing it.
enum class Stale { ReRegistered, RegisteredTwice, OrderKey, ForeignOrder };
enum class FreeBy { DeleteOne, Clear, DeleteProcessor, DestroyApp };

// Combining the four stale states with the four ways of freeing gives sixteen cases.
class DanglingEntries : public AppTest, public ::testing::WithParamInterface<std::tuple<Stale, FreeBy>> {};

TEST_P(DanglingEntries, NoEntryOutlivesItsComponent) {
  const auto [stale, freeBy] = GetParam();
  auto app = std::make_unique<TApp>();
  TProc *p = app->AddProcessor();     // 1
  TProc *other = app->AddProcessor(); // 2
  // The formula has no "order" key: a variable set stands in for the key case.
  const TComponentType kind = stale == Stale::OrderKey ? ctVarSet : ctEF;
  TZantComponent *f = p->AddAndRegister(kind); // 3
  p->AddAndRegister(ctVar);                    // 4, freed after the formulas
  // This builds the stale state. ReRegistered leaves entries 3 and 9 both on f. RegisteredTwice
  // sets f to Order -1 while entry 3 stays. OrderKey moves f to 9 through its "order" key without
  // registering it. ForeignOrder makes f claim processor 2's Order.
  switch (stale) {
  case Stale::ReRegistered:
    f->SetOrder(9);
    app->RegisterComponent(f); // entries 3 and 9
    break;
  case Stale::RegisteredTwice:
    app->RegisterComponent(f); // Order -1, entry 3 stays
    ASSERT_EQ(f->Order, -1);
    break;
  case Stale::OrderKey:
    f->SetParam("order", "9"); // entry 3 stays, 9 unregistered
    break;
  case Stale::ForeignOrder:
    f->SetOrder(2); // entry 3 stays; Order 2 belongs to the other processor
    break;
  }
  // Only a foreign Order makes unregistering refuse, because entry 2 belongs to another component.
  const bool raises = stale == Stale::ForeignOrder;
  switch (freeBy) {
  case FreeBy::DeleteOne:
    if (raises) {
      // The refused delete must leave f in place; restoring Order 3 then lets the second delete
      // free it.
      EXPECT_THROW(p->DeleteComponent(0, kind), Error);
      f->SetOrder(3); // give it back its own Order so that it can go
    }
    p->DeleteComponent(0, kind);
    break;
  case FreeBy::Clear:
    if (raises)
      EXPECT_THROW(p->Clear(), Error);
    else
      p->Clear();
    EXPECT_EQ(p->ComponentCount(kind), 0);
    break;
  case FreeBy::DeleteProcessor:
    // Deleting a processor and destroying the application must not raise, even with a foreign
    // Order.
    EXPECT_NO_THROW(app->DeleteProcessor(0));
    break;
  case FreeBy::DestroyApp:
    EXPECT_NO_THROW(app.reset());
    // The application is gone, so there is no registry left to inspect.
    return;
  }
  // Every remaining entry points at a live component under its own Order (AddressSanitizer
  // reports any read of a freed one).
  for (const auto &[order, c] : app->Registry) {
    EXPECT_FALSE(c->Name.empty());
    EXPECT_EQ(c->Order, order);
  }
  // No entry survives under 3 or 9, and f's claim on Order 2 must not have removed the other
  // processor's entry.
  EXPECT_EQ(app->ComponentByOrder(3), nullptr);
  EXPECT_EQ(app->ComponentByOrder(9), nullptr);
  EXPECT_EQ(app->ComponentByOrder(2), other);
}

INSTANTIATE_TEST_SUITE_P(AllPaths, DanglingEntries,
                         ::testing::Combine(::testing::Values(Stale::ReRegistered, Stale::RegisteredTwice,
                                                              Stale::OrderKey, Stale::ForeignOrder),
                                            ::testing::Values(FreeBy::DeleteOne, FreeBy::Clear,
                                                              FreeBy::DeleteProcessor, FreeBy::DestroyApp)));

// The script takes the variable's Order 3. When the processor is deleted, unregistering the script
// is refused. Deleting the processor logs that refusal instead of raising, and still frees
// everything, so only the application's entry remains.
TEST_F(AppRegistry, TeardownMeetingARaisingUnregisterLogsAndFreesEverything) {
  TApp app;
  TProc *p = app.AddProcessor();
  TZantComponent *script = p->AddAndRegister(ctScript); // 2
  p->AddAndRegister(ctVar);                             // 3
  p->AddAndRegister(ctVarSet);                          // 4
  script->SetOrder(3);                                  // the variable's Order
  EXPECT_NO_THROW(app.DeleteProcessor(0));
  EXPECT_EQ(app.ProcCount(), 0);
  ASSERT_EQ(Log.size(), 1u);
  EXPECT_EQ(Log[0], "Неудачная попытка удалить компонент Скрипт 1 c Order 3. С указанным Order "
                    "зарегистрирован компонент PV1(тип - Переменная)");
  EXPECT_EQ(app.Registry.size(), 1u); // only the application
}

TEST_F(AppRegistry, LocateByOrderCoversEveryKind) {
  // Two applications are created so that the one under test sits at index 1 of the list.
  InitAppList("/nonexistent/");
  NewApp();
  TApp &app = *AppAt(NewApp());
  TProc *p1 = app.AddProcessor(); // 1
  TProc *p2 = app.AddProcessor(); // 2
  for (TComponentType t : {ctVarSet, ctEF, ctRuleSet, ctVar, ctVar, ctScript, ctMnemo, ctTune})
    p2->AddAndRegister(t); // 3 .. 10
  struct Row {
    std::int32_t order, procIndex, index;
  };
  // Each row maps an Order to the owning processor's index and to the component's index within its
  // own kind. Order 7 is p2's second variable, giving 1 and 1. Order 0 is the application, with no
  // processor and its list index of 1. Negative and unused Orders give -1 for both.
  const Row rows[] = {
      {-5, -1, -1}, {-1, -1, -1}, {0, -1, 1}, {1, 0, 0}, {2, 1, 1}, {3, 1, 0},  {4, 1, 0},
      {5, 1, 0},    {6, 1, 0},    {7, 1, 1},  {8, 1, 0}, {9, 1, 0}, {10, 1, 0}, {11, -1, -1},
  };
  for (const Row &r : rows) {
    std::int32_t pi = 99, i = 99;
    app.LocateByOrder(r.order, pi, i);
    EXPECT_EQ(pi, r.procIndex) << r.order;
    EXPECT_EQ(i, r.index) << r.order;
    EXPECT_EQ(app.IndexByOrder(r.order), r.index) << r.order;
    // p1 answers for Orders that belong to p2, so the lookup spans the whole application.
    EXPECT_EQ(p1->OrderToIndex(r.order), r.index) << r.order;
  }
  EXPECT_EQ(p2->ProcIndex(), 1);
  EXPECT_EQ(p1->AppIndex(), 1);
  std::int32_t pi = 0, i = 0;
  app.LocateComponent(*p2->Vars[1], pi, i);
  EXPECT_EQ(pi, 1);
  EXPECT_EQ(i, 1);
  // An application outside the list has no place in it.
  TApp loose;
  EXPECT_EQ(loose.IndexByOrder(0), -1);
}

// Deleting processor 1 removes every link in other processors whose source is Order 1. It keeps
// links from Order 3 and unset sources, in their original order. It also unregisters the processor
// and its variable (Order 4), leaving the application and Orders 2 and 3.
TEST_F(AppRegistry, DeleteProcessorRemovesEveryCrossLinkSourcedFromIt) {
  TApp app;
  TProc *p1 = app.AddProcessor(); // 1
  TProc *p2 = app.AddProcessor(); // 2
  TProc *p3 = app.AddProcessor(); // 3
  auto addLink = [](TProc *p, std::int32_t source, const std::string &attr) {
    p->AddLink();
    p->Links.back()->SetOutProcOrder(source);
    p->Links.back()->OutAttr = attr;
  };
  addLink(p2, 1, "a");
  addLink(p2, 3, "b");
  addLink(p2, 1, "c");
  addLink(p2, -1, "d"); // a fresh link without a source
  addLink(p1, 1, "self");
  addLink(p3, 1, "e");
  addLink(p3, 1, "f");
  p1->AddAndRegister(ctVar);
  app.DeleteProcessor(0);
  ASSERT_EQ(app.ProcCount(), 2);
  ASSERT_EQ(p2->LinkCount(), 2);
  EXPECT_EQ(p2->Links[0]->OutAttr, "b");
  EXPECT_EQ(p2->Links[1]->OutAttr, "d");
  EXPECT_EQ(p3->LinkCount(), 0);
  EXPECT_EQ(app.ComponentByOrder(1), nullptr);
  EXPECT_EQ(app.ComponentByOrder(4), nullptr);
  EXPECT_EQ(app.Registry.size(), 3u);

  // A processor without an Order does not match the unset source of fresh links.
  app.CreateProcessor();
  app.DeleteProcessor(2);
  EXPECT_EQ(p2->LinkCount(), 2);
  // Bad indices do nothing.
  app.DeleteProcessor(-1);
  app.DeleteProcessor(2);
  EXPECT_EQ(app.ProcCount(), 2);
}

TEST_F(AppRegistry, KeysAnswerInAllFourForms) {
  TApp app;
  app.AddProcessor();
  app.AddProcessor();
  app.filestr = "/home/u/a.json";
  app.TimeStep = 0.123456789012345;
  app.CurTime = 12345.5;
  // Each row gives a key, a text and three expected answers. For procn all three answers are the
  // processor count 2, not the 7 given. timestep answers with four significant digits in one form
  // and all fifteen in the others. An empty or unknown key answers "null".
  const KeyRow rows[] = {
      {"name", "Установка", "Установка", "Установка", 0},
      {"Comment", "к", "к", "к", 0},
      {"APPID", "42", "42", "42", 42},
      {"procn", "7", "2", "2", 2},
      {"filestr", "x", "/home/u/a.json", "/home/u/a.json", 0},
      {"timestep", "5", "0.1235", "0.123456789012345", 0.123456789012345},
      {"curtime", "5", "1.235E4", "12345.5", 12345.5},
      {"timeunit", "ч", "мин", "мин", 0},
      {"goapp", "t", "true", "1", 1},
      {"packetgo", "0", "false", "0", 0},
      {"status", "2", "2", "2", 2},
      {"actmode", "2", "2", "2", 2},
      {"reqmode", "abc", "0", "0", 0}, // text that is no number asks for Active
      {"", "1", "null", "null", 0},
      {"nokey", "1", "null", "null", 0},
  };
  ExpectKeyRows(app, rows);
  // The raw text follows the context's decimal mark.
  ctx().DecimalMark = ',';
  EXPECT_EQ(app.GetParamRaw("timestep"), "0,123456789012345");
}

TEST(RunTimeFloatTextTest, GeneralFormWithUpTo15Digits) {
  // The context is reset first so that settings left by earlier tests do not affect the
  // formatting.
  ResetContext();
  // Up to 15 significant digits, with an upper-case E and no plus sign or padded exponent. For
  // example, 123456789012345678 rounds to 1.23456789012346E17.
  const std::pair<double, const char *> rows[] = {
      {0, "0"},
      {1, "1"},
      {-2.5, "-2.5"},
      {0.1, "0.1"},
      {1e20, "1E20"},
      {1e-5, "1E-5"},
      {1.5e-7, "1.5E-7"},
      {123456789012345678.0, "1.23456789012346E17"},
      {1.0 / 3, "0.333333333333333"},
  };
  for (const auto &[x, text] : rows)
    EXPECT_EQ(RunTimeFloatText(x), text) << x;
}

// ---- Stepping ----

using AppStep = AppTest;

// A step is taken only when the application has a processor, the requested mode is not Inactive,
// and either goapp or the extra-checks switch is set. ActMode always takes the requested mode. A
// taken step adds TimeStep 0.5 to CurTime, zeroes TimeCounter, sets goapp and SolverReady, clears
// PrepareNeeded and copies TimeStep into SamplePeriod. The row with extra checks on, goapp off and
// Active requested therefore steps.
TEST_F(AppStep, GuardedStepGate) {
  struct Row {
    bool extraChecks, goapp;
    TComponentMode req;
    int processors;
    bool steps;
  };
  const Row rows[] = {
      {false, false, cmActive, 1, false}, {false, true, cmActive, 1, true},
      {true, false, cmActive, 1, true},   {false, true, cmInactive, 1, false},
      {true, true, cmInactive, 1, false}, {false, true, cmActive, 0, false},
      {true, true, cmStandby, 1, true},   {false, true, cmStandby, 1, true},
  };
  for (const Row &r : rows) {
    ExtraChecksGuard guard(r.extraChecks);
    TApp app;
    for (int i = 0; i < r.processors; ++i)
      app.AddProcessor();
    app.ReqMode = r.req;
    app.goapp = r.goapp;
    app.TimeStep = 0.5;
    app.TimeCounter = 3;
    app.PrepareNeeded = true;
    ctx().SolverReady = false;
    ctx().SamplePeriod = 1.0;
    app.GuardedStep();
    const auto where = ::testing::Message() << r.extraChecks << r.goapp << int(r.req) << r.processors;
    EXPECT_EQ(app.ActMode, r.req) << where;
    EXPECT_EQ(app.CurTime, r.steps ? 0.5 : 0.0) << where;
    EXPECT_EQ(app.TimeCounter, r.steps ? 0.0 : 3.0) << where;
    EXPECT_EQ(app.goapp, r.steps ? true : r.goapp) << where;
    EXPECT_EQ(app.PrepareNeeded, !r.steps) << where;
    EXPECT_EQ(ctx().SolverReady, r.steps) << where;
    EXPECT_EQ(ctx().SamplePeriod, r.steps ? 0.5 : 1.0) << where;
  }
}

// A time past the largest number would be saved as "Inf" and read by every later step.
TEST_F(AppStep, AStepThatWouldLeaveTheTimeNoFiniteNumberIsToldOnceAndNotTaken) {
  // Calculation messages are captured so the test can count how often a refusal is reported.
  std::vector<std::string> calc;
  ctx().CalcPrn.SetCallback([&](const std::string &line) { calc.push_back(line); });
  const double top = std::numeric_limits<double>::max();
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    const char *what;
    double time, step;
    const char *told;
  };
  // Each row's sum is not finite. 1e308 + 1e308 and -max - 1e300 overflow, and an infinite or NaN
  // step poisons the time. Only the first row's message is checked word for word, with the numbers
  // in the same E form as RunTimeFloatText.
  const Row rows[] = {
      {"past the largest number", 1e308, 1e308,
       "Ошибка: время приложения 1E308 + 1E308 не является конечным числом, шаг не выполнен"},
      {"below the lowest number", -top, -1e300, nullptr},
      {"an infinite step", 0, inf, nullptr},
      {"a step that is no number", 5, nan, nullptr},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    calc.clear();
    TApp app;
    app.AddProcessor();
    app.CurTime = r.time;
    app.TimeStep = r.step;
    app.TimeCounter = 3;
    // Three refused steps must produce a single message, leave CurTime unchanged and leave the
    // processors unstepped.
    for (int step = 0; step < 3; ++step)
      app.Step();
    EXPECT_EQ(app.CurTime, r.time);
    EXPECT_EQ(app.TimeCounter, 3) << "the processors were not stepped";
    ASSERT_EQ(calc.size(), 1u) << "told once while it lasts";
    EXPECT_EQ(calc[0].rfind("Ошибка: время приложения ", 0), 0u) << calc[0];
    if (r.told != nullptr) {
      EXPECT_EQ(calc[0], r.told);
    }
    // "На начало" starts the time again: the steps are taken, and the next refusal is told anew.
    app.CurTime = 0;
    app.TimeStep = 1;
    app.Step();
    EXPECT_EQ(app.CurTime, 1);
    EXPECT_EQ(app.TimeCounter, 0);
    app.CurTime = top;
    app.TimeStep = top;
    app.Step();
    EXPECT_EQ(app.CurTime, top);
    EXPECT_EQ(calc.size(), 2u);
  }
}

// The example with a time step of 1e308 in its file: the first step takes the time to 1e308, the
// next is refused; the same after "На начало", and the file keeps a finite time.
class AppTimeOnTheExample : public ExampleTest {};

TEST_F(AppTimeOnTheExample, ATimeStepOf1e308StopsTheTimeAtItAndTheFileKeepsItFinite) {
  // The example is loaded with its time step replaced by 1e308. The first guarded step takes the
  // time from 0 to 1e308, and each later step is refused. All variable values must stay finite
  // throughout.
  TApp &app = LoadText(Replaced(ExampleText(), R"("TimeStep":"1")", R"("TimeStep":"1e308")"));
  ASSERT_EQ(app.TimeStep, 1e308);
  TProc &p = *app.Processors[0];
  app.goapp = true;
  app.PrepareNeeded = true;
  calc.clear();
  const auto steps = [&] {
    for (int step = 1; step <= 10; ++step) {
      app.GuardedStep();
      ASSERT_EQ(app.CurTime, 1e308) << "step " << step;
      for (const auto &v : p.Vars)
        for (const double x : {v->ProcValue, v->CalcValue, v->CorrValue, v->SSValue})
          ASSERT_TRUE(std::isfinite(x)) << v->Name << " at step " << step;
    }
  };
  ASSERT_NO_FATAL_FAILURE(steps());
  // Returning to the start and zeroing the time repeats the same pattern, so the refusal is
  // reported once per run, twice in all.
  p.ResetToStart(); // "На начало"
  app.PrepareNeeded = true;
  app.CurTime = 0;
  ASSERT_NO_FATAL_FAILURE(steps());
  const std::string told =
      "Ошибка: время приложения 1E308 + 1E308 не является конечным числом, шаг не выполнен";
  EXPECT_EQ(std::count(calc.begin(), calc.end(), told), 2) << "once in each run of refused steps";
  // The saved text carries the finite time 1E308 and no infinite or NaN value.
  const std::string saved = ctx().AppFile->AppText(app);
  EXPECT_NE(saved.find(R"("CurTime":"1E308")"), std::string::npos);
  EXPECT_EQ(saved.find("Inf"), std::string::npos);
  EXPECT_EQ(saved.find("NaN"), std::string::npos);
}

// Text from earlier messages must not carry over into a new run.
TEST_F(AppStep, PrepareRunStartsAFreshMessageText) {
  TApp app;
  app.AddMessage("old");
  app.AddProcessor();
  app.PrepareRun();
  EXPECT_EQ(app.MessageText, "");
}

// After one good run with step 0.5, each bad step leaves SamplePeriod at 0.5 and starts the
// message text with an error.
TEST_F(AppStep, PrepareRunRefusesATimeStepThatIsNoPositiveNumber) {
  TApp app;
  app.TimeStep = 0.5;
  app.PrepareRun();
  for (double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
    app.TimeStep = bad;
    app.PrepareRun();
    EXPECT_EQ(ctx().SamplePeriod, 0.5) << bad;
    EXPECT_EQ(app.MessageText.rfind("Ошибка", 0), 0u) << bad;
  }
}

// ---- Mode cascades with the switch on ----

class AppModes : public AppTest {
protected:
  // Extra checks are on, and each processor gets one fake server that records its calls in journal
  // under A or B. serverB is kept so a test can set its results after ownership moves to p2.
  void SetUp() override {
    AppTest::SetUp();
    ctx().ExtraChecks = true;
    app = std::make_unique<TApp>();
    p1 = app->AddProcessor();
    p2 = app->AddProcessor();
    auto a = MakeFakeServer(journal, "A");
    auto b = MakeFakeServer(journal, "B");
    serverB = b.get();
    p1->AppendServer(std::move(a));
    p2->AppendServer(std::move(b));
  }
  // The application and its servers are released before the base fixture tears down.
  void TearDown() override {
    app.reset();
    AppTest::TearDown();
  }
  std::vector<std::string> journal;
  std::unique_ptr<TApp> app;
  TProc *p1 = nullptr;
  TProc *p2 = nullptr;
  FakeServer *serverB = nullptr;
};

// Requesting a mode only records it. Setting Active connects each processor's servers in processor
// order, with a status update after each Connect. opcmode follows each connect result, so B's
// failure leaves p2 false, and the application status becomes 1.
TEST_F(AppModes, ActiveConnectsEveryProcessorsServers) {
  serverB->ConnectResult = false;
  app->SetReqMode(cmActive); // only recorded
  EXPECT_EQ(app->ActMode, cmInactive);
  EXPECT_TRUE(journal.empty());
  app->SetActMode(cmActive);
  EXPECT_EQ(journal,
            (std::vector<std::string>{"A.Connect", "A.UpdateStatus", "B.Connect", "B.UpdateStatus"}));
  EXPECT_TRUE(p1->opcmode);
  EXPECT_FALSE(p2->opcmode);
  EXPECT_EQ(app->Status, 1);
}

// Each processor is walked through Standby to Active first. A Standby request passes down only to
// processors not asked to be Inactive, and the application keeps Active until SetActMode is
// called. Both servers are still connected, and the status becomes 2.
TEST_F(AppModes, StandbyPassesDownAndConnects) {
  app->SetActMode(cmActive);
  p1->SetActMode(cmStandby);
  p1->SetActMode(cmActive);
  p2->SetActMode(cmStandby);
  p2->SetActMode(cmActive);
  p1->ReqMode = cmActive;
  p2->ReqMode = cmInactive;
  journal.clear();
  app->SetReqMode(cmStandby);
  EXPECT_EQ(p1->ReqMode, cmStandby);
  EXPECT_EQ(p2->ReqMode, cmInactive);
  EXPECT_EQ(app->ActMode, cmActive);
  app->SetActMode(cmStandby);
  EXPECT_EQ(p1->ActMode, cmStandby);
  EXPECT_EQ(p2->ActMode, cmActive); // asked to be Inactive: left for its own cycle
  EXPECT_EQ(journal,
            (std::vector<std::string>{"A.Connect", "A.UpdateStatus", "B.Connect", "B.UpdateStatus"}));
  EXPECT_EQ(app->Status, 2);
}

// An Inactive request stops every processor. Each server gets Write(1), Write(3) and Disconnect in
// that order. Processors are reset to Inactive with kpipr 0, LastTimeCalc 46000.5 and an unset
// watchdog link health. p1's fault status 4 survives, while the application status drops to 0.
TEST_F(AppModes, InactiveRequestStopsEverythingAndKeepsFaultStatuses) {
  app->SetActMode(cmActive);
  for (TProc *p : {p1, p2}) {
    p->SetActMode(cmStandby);
    p->SetActMode(cmActive);
    p->ReqMode = cmActive;
  }
  p1->SetStatus(4);
  p1->WDProc->IsAliveLink->SetLinkHealth(0);
  p1->kpipr = 50;
  app->ReqMode = cmActive;
  journal.clear();
  app->SetReqMode(cmInactive);
  EXPECT_EQ(app->ActMode, cmInactive);
  EXPECT_EQ(app->Status, 0);
  EXPECT_EQ(journal, (std::vector<std::string>{"A.Write(1)", "A.Write(3)", "A.Disconnect", "B.Write(1)",
                                               "B.Write(3)", "B.Disconnect"}));
  for (TProc *p : {p1, p2}) {
    EXPECT_EQ(p->ActMode, cmInactive);
    EXPECT_EQ(p->ReqMode, cmInactive);
    EXPECT_FALSE(p->opcmode);
    EXPECT_EQ(p->kpipr, 0);
    EXPECT_EQ(p->LastTimeCalc, 46000.5);
    EXPECT_EQ(p->WDProc->IsAliveLink->LinkHealth, lhUnset);
  }
  EXPECT_EQ(p1->Status, 4);
  EXPECT_EQ(p2->Status, 0);
}

TEST_F(AppModes, ApplicationAcceptsAnyModeOnlyWithTheSwitchOn) {
  // With extra checks on, an out-of-range mode such as 9 is stored without cascading to any
  // server.
  app->SetActMode(9);
  EXPECT_EQ(app->ActMode, 9);
  EXPECT_TRUE(journal.empty());
  // With the switch off, 9 is refused and Inactive stays. Even Active then touches no server and
  // leaves the status at 0.
  ExtraChecksGuard off(false);
  app->SetActMode(cmInactive);
  app->SetActMode(9);
  EXPECT_EQ(app->ActMode, cmInactive);
  // With the switch off nothing cascades.
  app->SetActMode(cmActive);
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(app->Status, 0);
}

} // namespace
} // namespace zr::test
