#pragma once
// What the scenario fuzzer checks for one input, shared with the test that replays its seeds and
// findings: the bytes are read into an engine holding a seeded scenario. A refusal raises zr::Error
// only and leaves the seeded scenario as it was; an accepted text keeps every invariant, runs on a
// processor, and writes, reads back and writes the same text. Answers "" or what went wrong.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "files/znScenario.h"
#include "model/znApp.h"
#include "model/znEF.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znVar.h"
#include "model/znVocabulary.h"
#include "ui/logic/ScenarioEngine.h"

namespace zr::test {

inline const char *const kScenarioFuzzSeed =
    "Сценарий\nначальный\n3\n"
    "1\nVS\nDV\nDV1\n2\nValue\nTrue\n4.5\n0\n2\n0\n-------\n"
    "2\nVS\nCV\nCV1\n1\nМаксимальное значение ограничения переменной\nTrue\n"
    "70\n0\n1\n1\n-------\n"
    "3\nVS\nMV\nMV1\n3\nReqMode\nFalse\n0\n0\n0\n2\n-------\n";

inline std::string CheckScenarioRun(std::string_view bytes) {
  auto app = std::make_unique<TApp>();
  TProc &proc = *app->AddProcessor();
  for (auto [name, role] : {std::pair{"DV1", vrDV}, std::pair{"CV1", vrCV}, std::pair{"MV1", vrMV}}) {
    auto &v = static_cast<TVar &>(*proc.AddAndRegister(ctVar));
    v.SetName(name);
    v.Role = role;
  }
  proc.VarAt(1).SetLimitRange("0", "100");
  static_cast<TEF &>(*proc.AddAndRegister(ctEF)).outputid = 1;

  ui::ScenarioEngine engine;
  engine.CurrentApp = [&] { return app.get(); };
  engine.CurrentProc = [&] { return &proc; };
  engine.Scenario.LoadText(kScenarioFuzzSeed);
  const std::string seeded = engine.Scenario.SaveText();
  TScenario &s = engine.Scenario;
  try {
    s.LoadText(bytes);
  } catch (const Error &e) {
    if (std::string_view(e.what()).rfind("Ошибка", 0) != 0)
      return std::string("a refusal without its word: ") + e.what();
    return s.SaveText() == seeded && s.RunAt(1).VarName == "CV1" ? "" : "a refused text changed the scenario";
  }
  const std::int32_t n = s.ActionCount();
  if (n < 0 || n > TScenario::kMaxActions) return "count out of range";
  std::int64_t sum = 0;
  for (std::int32_t k = 1; k <= n; ++k) {
    const TAction &a = s.RunAt(k);
    sum = std::clamp<std::int64_t>(sum + a.StepDelay, std::numeric_limits<std::int32_t>::min(),
                                   std::numeric_limits<std::int32_t>::max());
    if (a.StepNo != k || a.ActivationTime != sum) return "run position " + std::to_string(k) + " is wrong";
  }
  engine.TableChange();
  if (engine.Table.RowCount() != n + 1) return "table rows differ from the count";
  engine.NextAction = 1;
  for (std::int32_t k = 0; k <= n; ++k)
    engine.List(4e9);
  if (engine.NextAction != n + 1) return "the run did not pass every action";
  const std::string first = s.SaveText();
  TScenario again;
  try {
    again.LoadText(first);
  } catch (const std::exception &e) {
    return std::string("its own text is refused: ") + e.what();
  }
  if (again.SaveText() != first) return "save, load, save differ";
  return "";
}

// Any exception but the project's own refusal is a fault too.
inline std::string CheckScenarioInput(std::string_view bytes) {
  try {
    return CheckScenarioRun(bytes);
  } catch (const std::exception &e) {
    return std::string("unexpected exception: ") + e.what();
  }
}

} // namespace zr::test
