// A load that leaves a reference pointing nowhere, or a formula that cannot be calculated, says so
// as a load that lost something; Orders read above the limit are replaced and take their references
// along; an expression formula whose text does not parse is told and left out of the solver.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "calc/znTune.h"
#include "files/znFile.h"
#include "model/znApp.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "servers/znLink.h"
#include "support/ExampleFixture.h"
#include "support/FileWalk.h"
#include "support/TempDir.h"

namespace zr::test {
namespace {

using Lines = std::vector<std::string>;
using nlohmann::json;

constexpr const char *Lossy = "Приложение загружено с ошибками!";
constexpr const char *Clean = "Приложение загружено!";
constexpr std::int32_t Shift = 1'500'000'000;

json Parse(const std::string &text) {
  return json::parse(text.substr(text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0));
}

json &Named(json &array, const std::string &name) {
  for (json &item : array)
    if (item["Name"] == name) return item;
  throw Error("no " + name + " in the example");
}

// Every member that holds Orders (one, or a blank-separated list), as a reader resolves them: the
// counter and the database number hold none.
void ForEachOrderMember(json &node, const std::function<std::string(std::int32_t)> &map) {
  if (node.is_array()) {
    for (json &item : node)
      ForEachOrderMember(item, map);
    return;
  }
  if (!node.is_object()) return;
  for (auto it = node.begin(); it != node.end(); ++it) {
    std::string key = it.key();
    for (char &ch : key)
      ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (key.find("order") != std::string::npos && key != "ordern" && key != "dborder" && it->is_string()) {
      // Lists end with a blank, single Orders do not: the blanks stay where they were.
      const std::string text = it->get<std::string>();
      std::string out;
      for (std::size_t from = 0; from < text.size();) {
        const std::size_t to = std::min(text.find(' ', from), text.size());
        const std::string word = text.substr(from, to - from);
        const std::int32_t n = std::stoi(word);
        out += (n > 0 ? map(n) : word) + text.substr(to, to < text.size() ? 1 : 0);
        from = to + 1;
      }
      *it = out;
    } else {
      ForEachOrderMember(*it, map);
    }
  }
}

// The text with every Order above 0 moved above the limit by Shift.
std::string Shifted(const std::string &text) {
  json doc = Parse(text);
  ForEachOrderMember(doc, [](std::int32_t n) { return std::to_string(n + Shift); });
  return doc.dump();
}

// What a save of the application writes, each Order replaced by the name of what it names: two
// loads that refer to the same things give the same text, whatever their Orders.
std::string ByName(TApp &app) {
  json doc = Parse(ctx().AppFile->AppText(app, false));
  ForEachOrderMember(doc, [&app](std::int32_t n) {
    const TZantComponent *c = app.ComponentByOrder(n);
    if (c == nullptr) return std::string("(нет)");
    return (c->Owner != nullptr ? c->Owner->Name + "/" : std::string()) + c->Name;
  });
  // The counter is the one thing the new Orders move.
  doc.erase("OrderN");
  return doc.dump(1);
}

// The shipped example with an expression formula computing TI_TOP, one of the CVs the tune models.
std::string ExampleWithTopFormula(const std::string &expression) {
  json doc = Parse(ExampleText());
  json &proc = doc["Procs"][0];
  json formula = proc["EFs"][0];
  formula["Name"] = "Верх";
  formula["Order"] = "14";
  formula["EFtyp"] = "2";
  formula["Expression"] = expression;
  formula["OutputOrder"] = Named(proc["PVs"], "TI_TOP")["Order"];
  formula["PVNum"] = "0";
  proc["EFs"].push_back(formula);
  proc["EFN"] = "2";
  doc["OrderN"] = "14";
  return doc.dump();
}

class LoadReferences : public ExampleTest {
protected:
  std::int32_t Load(const std::string &text) {
    log.clear();
    calc.clear();
    return ctx().AppFile->LoadAppFromText(text, "damaged.json");
  }
  static TVar &Var(TProc &p, const std::string &name) {
    const std::int32_t index = p.VarIndexByName(name);
    if (index < 0) throw Error("no " + name);
    return p.VarAt(index);
  }
};

TEST_F(LoadReferences, ALoadThatLeavesAReferencePointingNowhereIsALoadWithErrors) {
  const std::string tune =
      " конфигурации Модель колонны ссылается на отсутствующую переменную (порядковый номер 3)";
  const Lines piTopGone = {
      "Ошибка: член 2 набора Основной режим ссылается на отсутствующую переменную (порядковый номер 3)",
      "Ошибка: выход 2" + tune, "Ошибка: выход: звено 1-2" + tune, "Ошибка: выход: звено 2-2" + tune};
  const struct {
    const char *what;
    std::function<void(json &proc)> damage;
    Lines readingLosses, faults;
  } rows[] = {
      {"as shipped", [](json &) {}, {}, {}},
      {"PI_TOP without its Order", [](json &p) { Named(p["PVs"], "PI_TOP").erase("Order"); }, {}, piTopGone},
      {"a set member naming no variable",
       [](json &p) { p["VarSets"][0]["Vars"][0]["Order8"] = "77"; },
       {},
       {"Ошибка: член 8 набора Основной режим ссылается на отсутствующую переменную (порядковый номер 77)"}},
      {"PI_TOP with TI_TOP's Order",
       [](json &p) { Named(p["PVs"], "PI_TOP")["Order"] = "2"; },
       {"Ошибка чтения: процессор \"К-1\", PVs[1] \"PI_TOP\": порядковый номер 2 уже занят (TI_TOP): "
        "компоненту "
        "дан новый номер, ссылки с этим номером относятся к TI_TOP"},
       piTopGone},
      {"a formula whose expression does not parse",
       [](json &p) {
         json &f = p["EFs"][0];
         f["EFtyp"] = "2";
         f["PVNum"] = "0";
         f.erase("PVOrder");
         f["Expression"] = "0.3*FI_FEED-0.1*FC_REFLUX)";
       },
       {},
       {"Ошибка: выражение формулы Дистиллят некорректно: синтаксическая ошибка, формула не вычисляется"}},
      {"PI_TOP's Order above the limit, and every reference to it",
       [](json &p) {
         ForEachOrderMember(p, [](std::int32_t n) { return std::to_string(n == 3 ? Shift : n); });
       },
       {},
       {}},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    json doc = Parse(ExampleText());
    row.damage(doc["Procs"][0]);
    const std::int32_t index = Load(doc.dump());
    ASSERT_GE(index, 0);
    TApp &app = *AppAt(index);
    Lines losses = row.readingLosses;
    losses.insert(losses.end(), row.faults.begin(), row.faults.end());
    EXPECT_EQ(ctx().AppFile->LoadLosses, losses);
    // The preparation tells each once, where it told them before.
    EXPECT_EQ(calc, row.faults);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), losses.empty() ? Clean : Lossy);
    // Only what the reader dropped or changed leaves a file to keep: a reference pointing nowhere
    // is written back as it was read, and the program's save tells the same once more.
    EXPECT_EQ(app.DamagedSource, row.readingLosses.empty() ? "" : "damaged.json");
    const std::string saved = ctx().AppFile->AppText(app, false);
    DeleteApp(index);
    ASSERT_GE(Load(saved), 0);
    EXPECT_EQ(ctx().AppFile->LoadLosses, row.faults);
    EXPECT_EQ(AppAt(AppCount() - 1)->DamagedSource, "");
    DeleteApp(AppCount() - 1);
  }
}

// PI_TOP's Order gone: what named it points nowhere, and the save writes those references back as
// they were read, so the file lost nothing to keep.
TEST_F(LoadReferences, ASaveAfterALoadThatOnlyLeftAReferencePointingNowhereKeepsNoCopy) {
  TempDir dir;
  json doc = Parse(ExampleText());
  Named(doc["Procs"][0]["PVs"], "PI_TOP").erase("Order");
  const std::string original = "\xEF\xBB\xBF" + doc.dump();
  const auto file = dir.Path() / "plant.json";
  {
    std::ofstream out(file, std::ios::binary);
    out << original;
  }
  const std::int32_t index = ctx().AppFile->LoadApp(file.string());
  ASSERT_GE(index, 0);
  ASSERT_TRUE(ctx().AppFile->SaveApp(index, file.string()));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "plant.json.bak"));
  EXPECT_NE(ReadBytes(file), original);
}

TEST_F(LoadReferences, OrdersAboveTheLimitAreReplacedAndEverythingThatNamedThemFollows) {
  auto fixture = MakeFileFixtureApp();
  // Two processors with every kind that refers by Order (sets, formulas, a tune with an element,
  // rules of every operand kind, a fuzzy set, server links, a watchdog, a cross link between
  // them), and the example.
  for (const std::string &text : {WriteAppText(*fixture), ExampleText()}) {
    const std::int32_t plain = Load(text);
    ASSERT_GE(plain, 0);
    const std::string expected = ByName(*AppAt(plain));
    ASSERT_EQ(expected.find("(нет)"), std::string::npos) << "every reference names something as written";
    DeleteApp(plain);

    const std::int32_t index = Load(Shifted(text));
    ASSERT_GE(index, 0) << log.back();
    TApp &app = *AppAt(index);
    EXPECT_EQ(ctx().AppFile->LoadLosses, Lines{});
    EXPECT_EQ(log.back(), Clean);
    EXPECT_EQ(ByName(app), expected);
    EXPECT_LE(app.OrderN, 1'000'000'000) << "more than a billion adds remain";
    for (const auto &p : app.Processors) {
      EXPECT_EQ(app.ComponentByOrder(p->Order), p.get());
      EXPECT_EQ(p->WDProc->ProcOrder(), p->Order);
    }
    TZantComponent *added = app.Processors[0]->AddAndRegister(ctVar);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Order, app.OrderN);
    DeleteApp(index);
  }
}

TEST_F(LoadReferences, AnOrderAboveTheLimitHeldTwiceGoesToItsFirstHolder) {
  json doc = Parse(ExampleText());
  json &vars = doc["Procs"][0]["PVs"];
  const std::string top = Named(vars, "TI_TOP")["Order"];
  // TI_TOP's references name the high Order; PI_TOP's still name its own old one.
  ForEachOrderMember(doc, [&](std::int32_t n) { return std::to_string(n == std::stoi(top) ? Shift : n); });
  Named(vars, "PI_TOP")["Order"] = std::to_string(Shift);
  const std::int32_t index = Load(doc.dump());
  ASSERT_GE(index, 0) << log.back();
  TProc &p = *AppAt(index)->Processors[0];
  const TTune &tune = *p.Tunes[0];
  EXPECT_EQ(tune.VVOrder[1], Var(p, "TI_TOP").Order);
  EXPECT_NE(Var(p, "PI_TOP").Order, Var(p, "TI_TOP").Order);
  ASSERT_FALSE(ctx().AppFile->LoadLosses.empty());
  EXPECT_EQ(
      ctx().AppFile->LoadLosses[0],
      "Ошибка чтения: процессор \"К-1\", PVs[1] \"PI_TOP\": порядковый номер 1500000000 уже занят (TI_TOP): "
      "компоненту дан новый номер, ссылки с этим номером относятся к TI_TOP");
  EXPECT_EQ(log.back(), Lossy);
}

// The feed raised and PI_TOP's high limit narrowed: the MVs after the controller has settled, and
// the lines told meanwhile.
struct Outcome {
  double reflux = 0, steam = 0;
  Lines errors;
};

TEST_F(LoadReferences, AnExpressionThatDoesNotParseIsToldAndLeftOutOfTheSolver) {
  auto run = [&](const std::string &expression) {
    Outcome o;
    const std::int32_t index = Load(ExampleWithTopFormula(expression));
    EXPECT_GE(index, 0);
    TApp &app = *AppAt(index);
    TProc &p = *app.Processors[0];
    auto errors = [&] {
      for (const std::string &line : calc)
        if (line.rfind("Ошибка", 0) == 0) o.errors.push_back(line);
      calc.clear();
    };
    errors();
    app.PrepareRun();
    Apply(p, "FI_FEED", kParamValue, 140);
    Apply(p, "PI_TOP", kParamHighLimit, 1.0);
    for (int step = 0; step < 60; ++step)
      app.Step();
    errors();
    o.reflux = Var(p, "FC_REFLUX").CorrValue;
    o.steam = Var(p, "FC_STEAM").CorrValue;
    DeleteApp(index);
    return o;
  };
  const Outcome broken = run("2*FC_STEAM+0.1*FC_REFLUX)");
  EXPECT_EQ(broken.errors,
            Lines(2, "Ошибка: выражение формулы Верх некорректно: синтаксическая ошибка, формула "
                     "не вычисляется"))
      << "told at the load's preparation and at the run's, never by a step";
  // A formula naming a missing variable is the one the solver already left out.
  const Outcome missing = run("2*FC_STEAM+0.1*FC_NONE");
  EXPECT_DOUBLE_EQ(broken.reflux, missing.reflux);
  EXPECT_DOUBLE_EQ(broken.steam, missing.steam);
  EXPECT_GT(std::fabs(broken.reflux - 45) + std::fabs(broken.steam - 8.5), 0.1) << "the controller acts";
}

// Orders are 32-bit: a variable's from 2^31 up is no whole number and the variable is dropped; any
// other component keeps the low 32 bits, a negative Order or one another component holds.
TEST_F(LoadReferences, AnOrderBeyond32BitsDropsAVariableAndKeepsTheLowBitsOfOtherComponents) {
  const std::string proc = "Ошибка чтения: процессор \"К-1\", ";
  const struct {
    const char *stored;
    std::function<json &(json &proc)> component;
    std::string loss;
  } rows[] = {
      {"2147483648", [](json &p) -> json & { return Named(p["PVs"], "PI_TOP"); },
       proc + "PVs[1] \"PI_TOP\": значение \"2147483648\" ключа \"Order\" не является целым числом; элемент пропущен"},
      {"4294967301", [](json &p) -> json & { return Named(p["PVs"], "PI_TOP"); },
       proc + "PVs[1] \"PI_TOP\": значение \"4294967301\" ключа \"Order\" не является целым числом; элемент пропущен"},
      {"3000000000", [](json &p) -> json & { return p["VarSets"][0]; },
       proc + "VarSets[0] \"Основной режим\": попытка задать отрицательный порядковый номер компонента Основной "
              "режим; элемент прочитан частично"},
      {"4294967301", [](json &p) -> json & { return p["EFs"][0]; },
       proc + "EFs[0] \"Дистиллят\": порядковый номер 5 уже занят (FC_REFLUX): компоненту дан новый номер, "
              "ссылки с этим номером относятся к FC_REFLUX"},
  };
  for (const auto &row : rows) {
    json doc = Parse(ExampleText());
    row.component(doc["Procs"][0])["Order"] = row.stored;
    const std::int32_t index = Load(doc.dump());
    ASSERT_GE(index, 0) << row.loss;
    ASSERT_FALSE(ctx().AppFile->LoadLosses.empty()) << row.loss;
    EXPECT_EQ(ctx().AppFile->LoadLosses.front(), row.loss);
    EXPECT_EQ(AppAt(index)->Processors[0]->VarIndexByName("PI_TOP") >= 0, row.loss.find("PI_TOP") == std::string::npos);
    DeleteApp(index);
  }
}

} // namespace
} // namespace zr::test
