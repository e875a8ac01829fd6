// A save reads its own text back with the reader before it replaces the file: what the program
// would refuse to open is never written, and the read-back leaves the open applications alone.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "AppFileFixture.h"
#include "calc/znTune.h"
#include "model/znApp.h"
#include "model/znCreate.h"
#include "model/znEF.h"
#include "model/znProc.h"
#include "model/znVar.h"
#include "servers/znLink.h"
#include "servers/znServer.h"
#include "support/FileWalk.h"
#include "support/TempDir.h"

namespace zr {
namespace {

using test::AppFile;
using test::EditValue;
using test::ExampleText;
using test::ReadBytes;

// Everything of the process a load touches beyond its own application.
struct ProcessState {
  std::int32_t apps;
  std::vector<std::size_t> registries;
  std::vector<std::int32_t> counters;
  double samplePeriod;
  std::int32_t fullReset;
  bool solverReady;
  std::minstd_rand colours;
  std::string lastFile;
  bool operator==(const ProcessState &) const = default;
};

ProcessState StateNow() {
  ProcessState s{AppCount(),
                 {},
                 {},
                 ctx().SamplePeriod,
                 ctx().FullElementReset,
                 ctx().SolverReady,
                 ctx().SeriesColorEngine,
                 ctx().LastAppFileName};
  for (std::int32_t k = 0; k < AppCount(); ++k) {
    s.registries.push_back(AppAt(k)->Registry.size());
    s.counters.push_back(AppAt(k)->OrderN);
  }
  return s;
}

class SaveReadBack : public AppFile {
protected:
  void SetUp() override {
    AppFile::SetUp();
    // Another open application, and settings a read-back would change.
    NewDefaultApp();
    ctx().SamplePeriod = 0.25;
    ctx().SolverReady = false;
    ctx().LastAppFileName = "прежний.json";
    ctx().SeriesColorEngine.seed(7);
  }
  // The example loaded at the end of the list.
  TApp &LoadExample() {
    const std::int32_t index = File().LoadAppFromText(ExampleText(), "stabilizer.json");
    EXPECT_GE(index, 0);
    index_ = index;
    return *AppAt(index);
  }
  bool Save(const std::filesystem::path &file) { return File().SaveApp(index_, file.string()); }
  std::int32_t index_ = -1;
  test::TempDir dir;
};

TEST_F(SaveReadBack, ATextTheReaderWouldRefuseIsNeverWritten) {
  TApp &app = LoadExample();
  const auto file = dir.Path() / "plant.json";
  ASSERT_TRUE(Save(file));
  const std::string old = ReadBytes(file);
  const std::int32_t id = app.ID;
  // The model lets a tune's set go; the tune can then not be prepared, so no load would take it.
  TProc &p = *app.Processors[0];
  p.AddAndRegister(ctVarSet);
  p.DeleteVarSet(0);
  File().LoadError = "Файл приложения не найден!";
  const ProcessState before = StateNow();
  Clear();
  EXPECT_FALSE(Save(file));
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1], "Ошибка при сохранении приложения Стабилизатор");
  EXPECT_EQ(log[2], "Ошибка: программа не смогла бы открыть записанный файл: конфигурация Модель колонны не "
                    "связана с набором переменных");
  EXPECT_TRUE(calc.empty()) << "the read-back tells nothing of its own: " << calc.front();
  EXPECT_TRUE(ReadBytes(file) == old);
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(dir.Path()))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"plant.json"});
  EXPECT_EQ(app.ID, id) << "the identifiers drawn for the failed save are given back";
  EXPECT_TRUE(StateNow() == before);
  EXPECT_EQ(File().LoadError, "Файл приложения не найден!") << "the window's last load is not this";
}

TEST_F(SaveReadBack, AReadBackThatLoadsLeavesTheOpenApplicationsAlone) {
  for (bool checks : {true, false}) {
    // With the switch on the identifier is kept: the very application being saved holds it.
    ExtraChecksGuard guard(checks);
    LoadExample();
    const ProcessState before = StateNow();
    Clear();
    ASSERT_TRUE(Save(dir.Path() / "plant.json")) << checks;
    ASSERT_EQ(log.size(), 2u) << checks << ": the check and the save only";
    EXPECT_EQ(log[1], "Приложение Стабилизатор сохранено");
    EXPECT_TRUE(calc.empty()) << checks;
    EXPECT_TRUE(StateNow() == before) << checks;
    DeleteApp(index_);
  }
}

// A save whose file its own load would not give back whole still writes it, so no other work is
// lost, but tells what that load would lose, line by line as the load reports it, and never says a
// plain "сохранено"; the next clean save clears it.
TEST_F(SaveReadBack, ASaveThatItsLoadWouldNotGiveBackWholeIsWrittenAndTold) {
  TApp &app = LoadExample();
  TProc &p = *app.Processors[0];
  // A formula holding a variable's Order, which the reader gives another.
  const std::int32_t order = p.EFs[0]->Order;
  p.EFs[0]->Order = p.VarAt(p.VarIndexByName("FI_FEED")).Order;
  const auto file = dir.Path() / "plant.json";
  Clear();
  ASSERT_TRUE(Save(file));
  const std::vector<std::string> losses = File().SaveLosses;
  ASSERT_FALSE(losses.empty());
  EXPECT_EQ(losses[0], "Ошибка чтения: процессор \"К-1\", EFs[0] \"Дистиллят\": порядковый номер 7 уже занят "
                       "(FI_FEED): компоненту дан новый номер, ссылки с этим номером относятся к FI_FEED");
  ASSERT_EQ(log.size(), losses.size() + 2) << "the check, the warning and a line per loss";
  EXPECT_EQ(log[1],
            "Предупреждение: приложение Стабилизатор сохранено, но при загрузке этого файла будет потеряно:");
  EXPECT_EQ(std::vector<std::string>(log.begin() + 2, log.end()), losses);
  EXPECT_EQ(std::count(log.begin(), log.end(), "Приложение Стабилизатор сохранено"), 0);
  EXPECT_TRUE(std::filesystem::exists(file));
  // The load of the file reports just those lines.
  DeleteApp(index_);
  ASSERT_GE(File().LoadApp(file.string()), 0);
  EXPECT_EQ(File().LoadLosses, losses);
  DeleteApp(AppCount() - 1);

  TApp &again = LoadExample();
  again.Processors[0]->EFs[0]->Order = order;
  Clear();
  ASSERT_TRUE(Save(file));
  EXPECT_TRUE(File().SaveLosses.empty());
  EXPECT_EQ(log.back(), "Приложение Стабилизатор сохранено");
}

// Applications edited through the model's commands save, and what they save opens again with
// nothing lost.
// The tunes of every processor of a saved text.
nlohmann::ordered_json Tunes(const std::string &text) {
  const auto doc = nlohmann::ordered_json::parse(text.substr(text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0));
  nlohmann::ordered_json tunes = nlohmann::ordered_json::array();
  for (const auto &proc : doc.value("Procs", nlohmann::ordered_json::array()))
    tunes.push_back(proc.value("TUNs", nlohmann::ordered_json::array()));
  return tunes;
}

TEST_F(SaveReadBack, EditedApplicationsSaveAndOpenAgain) {
  auto deleteVar = [](TProc &p, std::int32_t index) {
    p.DeleteVarLinks(index);
    p.DeleteVarWDLinks(index);
    p.DeleteVar(index);
  };
  auto addEveryKind = [](TProc &p) {
    for (TComponentType type : {ctVarSet, ctEF, ctRuleSet, ctVar, ctScript, ctMnemo, ctTune})
      p.AddAndRegister(type);
  };
  const std::string example = ExampleText();
  auto fixture = test::MakeFileFixtureApp();
  const std::string both = test::WriteAppText(*fixture);
  const struct {
    const char *what;
    std::string text;
    std::function<void(TApp &)> edit;
  } rows[] = {
      {"every variable deleted", example,
       [&](TApp &a) {
         while (a.Processors[0]->VarCount() > 0)
           deleteVar(*a.Processors[0], 0);
       }},
      {"the CVs deleted", example,
       [&](TApp &a) {
         TProc &p = *a.Processors[0];
         for (std::int32_t k = p.VarCount() - 1; k >= 0; --k)
           if (p.VarAt(k).Role == vrCV) deleteVar(p, k);
       }},
      {"the MVs and DVs deleted", example,
       [&](TApp &a) {
         TProc &p = *a.Processors[0];
         for (std::int32_t k = p.VarCount() - 1; k >= 0; --k)
           if (p.VarAt(k).Role == vrMV || p.VarAt(k).Role == vrDV) deleteVar(p, k);
       }},
      {"the tune, formula, rule set and script deleted", example,
       [](TApp &a) {
         TProc &p = *a.Processors[0];
         p.DeleteTune(0);
         p.DeleteEF(0);
         p.DeleteRuleSet(0);
         p.DeleteScript(0);
       }},
      {"the tune bound to a new set, the old set deleted", example,
       [](TApp &a) {
         TProc &p = *a.Processors[0];
         p.AddAndRegister(ctVarSet);
         p.Tunes[0]->AssociateVarSet(1);
         p.DeleteVarSet(0);
       }},
      {"one of every kind added", example, [&](TApp &a) { addEveryKind(*a.Processors[0]); }},
      {"a default processor added, the first deleted", example,
       [](TApp &a) {
         a.AddDefaultProcessor();
         a.DeleteProcessor(0);
       }},
      {"a variable stored at the top of the range, then one added",
       EditValue(example, "\"PVs\"", "Order", "2147483647"),
       [](TApp &a) { a.Processors[0]->AddAndRegister(ctVar); }},
      {"the counter stored at its top, then one of every kind added",
       EditValue(example, "\"RunN\"", "OrderN", "2147483647"),
       [&](TApp &a) { addEveryKind(*a.Processors[0]); }},
      {"every server's protocol changed, then the first server deleted", both,
       [](TApp &a) {
         for (const auto &proc : a.Processors) {
           proc->ChangeServerProtocol(0, spUA);
           proc->ChangeServerProtocol(1, spPI);
           proc->ChangeServerProtocol(2, spDA);
           proc->DeleteServer(0);
         }
       }},
      {"the processor a cross link reads from deleted", both, [](TApp &a) { a.DeleteProcessor(0); }},
      {"every variable of a processor with servers deleted", both,
       [&](TApp &a) {
         while (a.Processors[0]->VarCount() > 0)
           deleteVar(*a.Processors[0], 0);
       }},
  };
  for (const auto &row : rows) {
    Clear();
    const std::int32_t index = File().LoadAppFromText(row.text, "edited.json");
    ASSERT_GE(index, 0) << row.what;
    // A tune's lines the text itself brings (a reference it leaves pointing nowhere).
    std::vector<std::string> tuneLines;
    for (const auto &line : calc)
      if (line.find("конфигурации") != std::string::npos) tuneLines.push_back(line);
    row.edit(*AppAt(index));
    const auto file = dir.Path() / "edited.json";
    Clear();
    EXPECT_TRUE(File().SaveApp(index, file.string())) << row.what << ": " << log.back();
    DeleteApp(index);
    Clear();
    const std::int32_t again = File().LoadApp(file.string());
    ASSERT_GE(again, 0) << row.what << ": " << log.back();
    for (const auto &line : log)
      EXPECT_NE(line.rfind("Ошибка чтения", 0), 0u) << row.what << ": " << line;
    // Every tune came back as saved, with inputs and no outputs too, or the reverse.
    for (const auto &line : calc) {
      if (line.find("конфигурации") == std::string::npos) continue;
      EXPECT_NE(std::find(tuneLines.begin(), tuneLines.end(), line), tuneLines.end())
          << row.what << ": " << line;
    }
    EXPECT_EQ(Tunes(File().AppText(*AppAt(again), false)), Tunes(ReadBytes(file))) << row.what;
    DeleteApp(again);
  }
}

} // namespace
} // namespace zr
