// The copy kept beside a file that a load could not keep whole: one per damaged original, however
// many days the repaired file is loaded, run and saved, and never one of the program's own saves.
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "files/znAtomicWrite.h"
#include "files/znFile.h"
#include "model/znApp.h"
#include "model/znCreate.h"
#include "model/znProc.h"
#include "support/ChildProcess.h"
#include "support/ExampleFixture.h"
#include "support/TempDir.h"

namespace zr {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using Names = std::vector<std::string>;
using test::ReadBytes;

constexpr const char *Lossy = "Приложение загружено с ошибками!";

// The example with one edit, as a file would hold it.
std::string Edited(const std::function<void(json &proc)> &edit) {
  const std::string example = test::ExampleText();
  json doc = json::parse(example.substr(3));
  edit(doc["Procs"][0]);
  return doc.dump();
}

json &Named(json &list, const std::string &name) {
  for (json &item : list)
    if (item["Name"] == name) return item;
  throw Error("no " + name);
}

class KeptCopies : public test::ExampleTest {
protected:
  void TearDown() override {
    SetAtomicWriteNamedTemporaries(false);
    SetAtomicWriteFaultHook(nullptr);
    test::ExampleTest::TearDown();
  }
  // A day of the engineer's work: the file loaded, run, saved over itself and closed. Gives the
  // load's last line.
  std::string Day(const std::string &path, int steps) {
    log.clear();
    const std::int32_t index = ctx().AppFile->LoadApp(path);
    EXPECT_GE(index, 0) << ctx().AppFile->LoadError;
    if (index < 0) return {};
    const std::string loaded = log.empty() ? std::string() : log.back();
    TApp &app = *AppAt(index);
    for (int k = 0; k < steps; ++k)
      app.Step();
    EXPECT_TRUE(ctx().AppFile->SaveApp(index, path)) << log.back();
    DeleteApp(index);
    return loaded;
  }
  Names Files() const {
    Names names;
    for (const auto &entry : fs::directory_iterator(dir.Path()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  test::TempDir dir;
  const std::string path = (dir.Path() / "plant.json").string();
};

TEST_F(KeptCopies, DaysOfLoadRunAndSaveKeepOneCopyOfEachDamagedOriginalAndNoneOfTheProgramsSaves) {
  const struct {
    const char *what;
    // Writes the first file.
    std::function<void(const test::TempDir &, const std::string &path)> make;
    bool damaged;
  } rows[] = {
      {"a variable dropped for a number out of range: its references point nowhere every day",
       [](const test::TempDir &dir, const std::string &) {
         dir.Write("plant.json", Edited([](json &p) { Named(p["PVs"], "FI_FEED")["CorrValue"] = "1e400"; }));
       },
       true},
      {"a tune whose first flag row is read in part",
       [](const test::TempDir &dir, const std::string &) {
         dir.Write("plant.json", Edited([](json &p) { p["TUNs"][0]["Ctrl1"] = "-1 1 1 "; }));
       },
       true},
      {"the program's own save after deleting the CV a rule reads: every load leaves the operand pointing "
       "nowhere",
       [](const test::TempDir &, const std::string &path) {
         TApp &app = LoadText(test::ExampleText());
         TProc &p = *app.Processors[0];
         const std::int32_t v = p.VarIndexByName("RVP_BOT");
         ASSERT_GE(v, 0);
         p.DeleteVarLinks(v);
         p.DeleteVarWDLinks(v);
         p.DeleteVar(v);
         ASSERT_TRUE(ctx().AppFile->SaveApp(AppCount() - 1, path));
         DeleteApp(AppCount() - 1);
       },
       false},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    for (const std::string &name : Files())
      fs::remove(dir.Path() / name);
    row.make(dir, path);
    const std::string original = ReadBytes(path);
    EXPECT_EQ(Day(path, 0), Lossy);
    for (int day = 1; day <= 6; ++day) {
      const std::string loaded = Day(path, 20);
      for (const std::string &line : ctx().AppFile->LoadLosses)
        EXPECT_NE(line.rfind("Ошибка чтения", 0), 0u) << "day " << day << ": the program's own save: " << line;
      if (!row.damaged) {
        EXPECT_EQ(loaded, Lossy) << "day " << day;
      }
    }
    if (!row.damaged) {
      EXPECT_EQ(Files(), Names{"plant.json"});
      continue;
    }
    EXPECT_EQ(Files(), (Names{"plant.json", "plant.json.bak"}));
    EXPECT_TRUE(ReadBytes(path + ".bak") == original);

    // Another damaged file put in its place is kept too, beside the first; the first put back is
    // not kept twice.
    const std::string other = Edited([](json &p) { p["EFs"][0]["PVNum"] = "x"; });
    dir.Write("plant.json", other);
    Day(path, 20);
    Day(path, 20);
    dir.Write("plant.json", original);
    Day(path, 20);
    EXPECT_EQ(Files(), (Names{"plant.json", "plant.json.bak", "plant.json.bak2"}));
    EXPECT_TRUE(ReadBytes(path + ".bak") == original);
    EXPECT_TRUE(ReadBytes(path + ".bak2") == other);
  }
}

TEST_F(KeptCopies, AnOriginalThatAnyCopyHoldsIsNotKeptAgainAndAThousandCopiesStopTheSave) {
  const std::string damaged = Edited([](json &p) { p["EFs"][0]["PVNum"] = "x"; });
  // The first free name lies before the copy that holds the original.
  dir.Write("plant.json.bak", "другой файл");
  dir.Write("plant.json.bak3", damaged);
  dir.Write("plant.json", damaged);
  Day(path, 0);
  EXPECT_EQ(Files(), (Names{"plant.json", "plant.json.bak", "plant.json.bak3"}));

  // With every name taken by other files, the save is refused and the file stays as it was.
  dir.Write("plant.json.bak3", "ещё один");
  for (int n = 2; n <= 1000; ++n)
    if (n != 3) dir.Write("plant.json.bak" + std::to_string(n), "копия " + std::to_string(n));
  dir.Write("plant.json", damaged);
  log.clear();
  const std::int32_t index = ctx().AppFile->LoadApp(path);
  ASSERT_GE(index, 0);
  EXPECT_FALSE(ctx().AppFile->SaveApp(index, path));
  EXPECT_EQ(log.back(), "Ошибка: рядом с файлом " + path + " уже 1000 копий, копия не сохранена");
  EXPECT_TRUE(ReadBytes(path) == damaged);
  EXPECT_FALSE(fs::exists(path + ".bak1001"));
}

// On a file system without unnamed temporaries: a save killed while it writes the copy leaves the
// copy's temporary, which later saves of the file remove once it is old enough, as they remove
// their own.
TEST_F(KeptCopies, ACopyWhoseWritingIsCutOffLeavesNothingBehindLaterSaves) {
  dir.Write("plant.json", Edited([](json &p) { p["EFs"][0]["PVNum"] = "x"; }));
  log.clear();
  const std::int32_t index = ctx().AppFile->LoadApp(path);
  ASSERT_GE(index, 0);
  const auto end = test::RunInChild([&](std::string &) {
    SetAtomicWriteNamedTemporaries(true);
    SetAtomicWriteFaultHook([](AtomicWriteStage at) {
      if (at == AtomicWriteStage::Written) std::raise(SIGKILL);
    });
    ctx().AppFile->SaveApp(index, path);
    return 0;
  });
  ASSERT_FALSE(end.Exited) << end.Report;
  Names left;
  for (const std::string &name : Files())
    if (name.starts_with(".plant.json.bak.tmp-")) left.push_back(name);
  ASSERT_EQ(left.size(), 1u) << "the copy's write was cut off";
  // Leftovers of copies under later names, and look-alikes that are no copies' temporaries.
  const Names strangers = {".plant.json.backup.tmp-ABC123", ".other.json.bak.tmp-ABC123",
                           ".plant.json.bak2x.tmp-ABC123"};
  for (const std::string &name : strangers)
    dir.Write(name, "x");
  dir.Write(".plant.json.bak7.tmp-ABC123", "x");
  const std::string young = ".plant.json.bak2.tmp-XYZ789";
  dir.Write(young, "x");
  for (const std::string &name : Files())
    if (name.starts_with(".") && name != young) dir.Age(name);

  SetAtomicWriteNamedTemporaries(true);
  ASSERT_TRUE(ctx().AppFile->SaveApp(index, path));
  DeleteApp(index);
  Names expected = {"plant.json", "plant.json.bak", young};
  expected.insert(expected.end(), strangers.begin(), strangers.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Files(), expected) << "a young one may be a save going on elsewhere";

  // A later save after a clean load tidies too.
  dir.Age(young);
  Day(path, 0);
  expected.erase(std::find(expected.begin(), expected.end(), young));
  EXPECT_EQ(Files(), expected);
}

} // namespace
} // namespace zr
