/*
 * Tests saving and loading whole applications through the context's file object. Covered are the
 * saved name, identifiers drawn per clock second, saves that leave the old file as it was when
 * they fail, refusals and their logged causes, loads that drop damaged members and go on, .bak
 * copies of damaged originals, the repair of invalid Orders, run modes set by the extra-checks
 * switch, and faults at component creation. Tests clear the captured log and calc lists before the
 * load they inspect and delete what they loaded, because later checks count open applications.
 * CorruptExample keeps a second application open and compares its text after each load.
 */
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "AppFileFixture.h"
#include "ExampleApp.h"
#include "calc/znTune.h"
#include "files/znAtomicWrite.h"
#include "files/znFile.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znCreate.h"
#include "model/znEF.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "model/znVocabulary.h"
#include "rules/znRules.h"
#include "rules/znScript.h"
#include "servers/znLink.h"
#include "support/FileTables.h"
#include "support/FileWalk.h"
#include "support/TempDir.h"
#include "support/TestFolders.h"

namespace zr {
namespace {

using test::AppFile;
using test::EditValue;
using test::ExampleText;
using test::ReadBytes;

TEST_F(AppFile, SavedNameEndsInJson) {
  // Only the last extension is replaced, in any letter case: "a.b/plant" keeps the dot of its
  // folder, "/tmp/a.b.c" loses only ".c", and a trailing dot simply becomes ".json".
  const std::pair<const char *, const char *> cases[] = {
      {"plant", "plant.json"},         {"plant.JSON", "plant.json"}, {"a.b/plant", "a.b/plant.json"},
      {"app.txt", "app.json"},         {"x.json", "x.json"},         {"dir/plant.", "dir/plant.json"},
      {"/tmp/a.b.c", "/tmp/a.b.json"}, {"./plant", "./plant.json"},
  };
  for (const auto &[name, saved] : cases)
    EXPECT_EQ(AppFileName(name), saved) << name;
}

TEST_F(AppFile, IdentifiersAreDrawnFromTheClockSecondWithTheSwitchOff) {
  const std::int32_t index = NewDefaultApp();
  TApp &app = *AppAt(index);
  app.AddProcessor();
  // A negative ID, so the save has to draw one; the checks below expect a draw between 0 and
  // 99,999,999.
  app.ID = -5;
  test::TempDir dir;
  // The clock is counted in days: adding 0.4/86400 stays in the same second, while adding 1/86400
  // moves to the next one.
  double now = 46000.5;
  ctx().Now = [&] { return now; };
  const std::string name = (dir.Path() / "plant").string();
  ASSERT_TRUE(File().SaveApp(index, name));
  EXPECT_EQ(app.filestr, name + ".json");
  const std::int32_t id = app.ID;
  EXPECT_GE(id, 0);
  EXPECT_LE(id, 99'999'999);
  // The application and each of its processors take the same single draw.
  for (const auto &p : app.Processors)
    EXPECT_EQ(p->procid, id) << "one draw per second for the application and every processor";
  EXPECT_NE(ReadBytes(name + ".json").find("\"ID\":\"" + std::to_string(id) + "\""), std::string::npos);

  now += 0.4 / 86400;
  ASSERT_TRUE(File().SaveApp(index, name));
  EXPECT_EQ(app.ID, id) << "within the same second";
  now += 1.0 / 86400;
  ASSERT_TRUE(File().SaveApp(index, name));
  EXPECT_NE(app.ID, id) << "the next second draws anew";

  // Another application saved in the same second draws on until its number is its own, and its
  // processors share it; the next day both open together.
  const std::int32_t other = NewDefaultApp();
  // Saved in the same second as the first application, the second one has to draw again until its
  // number differs, and its processors follow it.
  AppAt(other)->AddProcessor();
  ASSERT_TRUE(File().SaveApp(index, name));
  ASSERT_TRUE(File().SaveApp(other, name + "2"));
  EXPECT_NE(AppAt(other)->ID, app.ID);
  for (const auto &p : AppAt(other)->Processors)
    EXPECT_EQ(p->procid, AppAt(other)->ID);
  const std::int32_t first = app.ID, second = AppAt(other)->ID;
  // With the other application closed, the first one alone in its second draws the same number as
  // before.
  DeleteApp(other);
  ASSERT_TRUE(File().SaveApp(index, name));
  EXPECT_EQ(app.ID, first) << "alone in its second, an application draws as before";
  DeleteApp(index);
  // Closed before another is saved in the same second, their files keep their numbers to themselves.
  const std::int32_t third = NewDefaultApp();
  ASSERT_TRUE(File().SaveApp(third, name + "3"));
  EXPECT_NE(AppAt(third)->ID, first);
  EXPECT_NE(AppAt(third)->ID, second);
  DeleteApp(third);
  Clear();
  // Both files open side by side, at indexes 0 and 1, because their identifiers differ and neither
  // load is refused as already open.
  ASSERT_EQ(File().LoadApp(name + ".json"), 0);
  ASSERT_EQ(File().LoadApp(name + "2.json"), 1) << File().LoadError;
  EXPECT_EQ(log.back(), "Приложение загружено!");
  EXPECT_NE(AppAt(0)->ID, AppAt(1)->ID);
  DeleteApp(1);
  const std::int32_t reloaded = 0;
  TApp &again = *AppAt(reloaded);

  // With the switch on, the save keeps identifiers set by hand, even a processor number that
  // differs from the application's.
  ExtraChecksGuard on(true);
  again.ID = 7;
  again.Processors[1]->procid = 8;
  ASSERT_TRUE(File().SaveApp(reloaded, name));
  EXPECT_EQ(again.ID, 7);
  EXPECT_EQ(again.Processors[1]->procid, 8);
  EXPECT_EQ(log.back(), "Приложение " + again.Name + " сохранено");
}

TEST_F(AppFile, FailedSaveLeavesTheOldFileAndTheIdentity) {
  const std::int32_t index = NewDefaultApp();
  TApp &app = *AppAt(index);
  test::TempDir dir;
  double now = 46000.5;
  ctx().Now = [&] { return now; };
  const std::filesystem::path target = dir.Path() / "plant.json";
  ASSERT_TRUE(File().SaveApp(index, target.string()));
  const std::string old = ReadBytes(target);
  const std::int32_t id = app.ID, procID = app.Processors[0]->procid;
  const std::string filestr = app.filestr;

  // Checks that a failed save left no trace: the target's bytes, the folder holding only that
  // file, filestr, and both identifiers; the save error is the second-last log line.
  auto expectNothingChanged = [&](const std::string &what) {
    EXPECT_EQ(ReadBytes(target), old) << what;
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir.Path()))
      names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"plant.json"}) << what << ": no temporary file remains";
    EXPECT_EQ(app.filestr, filestr) << what;
    EXPECT_EQ(app.ID, id) << what;
    EXPECT_EQ(app.Processors[0]->procid, procID) << what;
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "Ошибка при сохранении приложения " + app.Name) << what;
  };
  // Each stage of the atomic write is made to throw in turn, so the failure happens after
  // creating, after writing and after syncing the temporary file.
  for (AtomicWriteStage stage :
       {AtomicWriteStage::Created, AtomicWriteStage::Written, AtomicWriteStage::Synced}) {
    // Ten seconds later, a save that went through would have drawn new identifiers, so any
    // identity change left behind by a failed save would show.
    now += 10.0 / 86400; // a later second: a save would draw new identifiers
    SetAtomicWriteFaultHook([stage](AtomicWriteStage at) {
      if (at == stage) throw std::runtime_error("сбой записи");
    });
    EXPECT_FALSE(File().SaveApp(index, (dir.Path() / "plant").string()));
    SetAtomicWriteFaultHook(nullptr);
    expectNothingChanged("stage " + std::to_string(static_cast<int>(stage)));
  }
  now += 10.0 / 86400;
  // A folder that does not exist fails the save as well, with the same checks.
  EXPECT_FALSE(File().SaveApp(index, (dir.Path() / "нет" / "plant").string()));
  expectNothingChanged("missing folder");
}

TEST_F(AppFile, ApplicationWithoutProcessorsIsSavedAsItsHeader) {
  const std::int32_t index = NewApp();
  test::TempDir dir;
  ASSERT_TRUE(File().SaveApp(index, (dir.Path() / "empty").string()));
  // With no processors, no "Procs" key is written at all.
  EXPECT_EQ(ReadBytes(dir.Path() / "empty.json").find("Procs"), std::string::npos);
  // The log holds only the saved message, so the pre-save check has printed nothing.
  EXPECT_EQ(log, std::vector<std::string>{"Приложение " + AppAt(index)->Name + " сохранено"})
      << "the check prints nothing without processors";
}

TEST_F(AppFile, LoadRefusals) {
  test::TempDir dir;
  // A missing file gives one log line, and LoadError holds the same text.
  EXPECT_EQ(File().LoadApp((dir.Path() / "нет.json").string()), -1);
  EXPECT_EQ(log, std::vector<std::string>{"Файл приложения не найден!"});
  EXPECT_EQ(File().LoadError, "Файл приложения не найден!");

  const std::string example = dir.Write("example.json", ExampleText());
  Clear();
  // The first load gets index 0, clears LoadError, and records the path both in the context and in
  // the application's filestr.
  const std::int32_t first = File().LoadApp(example);
  ASSERT_EQ(first, 0);
  EXPECT_EQ(File().LoadError, "");
  EXPECT_EQ(ctx().LastAppFileName, example);
  EXPECT_EQ(AppAt(first)->filestr, example);
  Clear();
  // A second load of the same file is refused because its identifier is already held by an open
  // application.
  EXPECT_EQ(File().LoadApp(example), -1);
  // The refusal names the open application that holds the identifier.
  const std::string held = "Приложение с идентификатором " + std::to_string(AppAt(first)->ID) +
                           " уже открыто: " + AppAt(first)->Name + " (файл " + example + ")";
  EXPECT_EQ(log, (std::vector<std::string>{held, "Не удалось загрузить приложение!"}));
  EXPECT_EQ(File().LoadError, held) << "for the window's box";
  EXPECT_EQ(AppCount(), 1);
  // Once filestr is empty, the refusal says in parentheses that the application was not saved to a
  // file.
  AppAt(first)->filestr.clear();
  EXPECT_EQ(File().LoadApp(example), -1);
  EXPECT_EQ(File().LoadError.substr(File().LoadError.find(" (")), " (не сохранено в файл)");

  // Every other refusal ends with its cause, which names the element and, where known, the byte.
  const std::string deep =
      "{\"Procs\":[{\"Name\":\"П\",\"x\":" + std::string(300, '[') + std::string(300, ']') + "}]}";
  // The deep row's position is measured from the run's first '['; the search starts at byte 12 to
  // skip the bracket that opens Procs.
  const std::pair<std::string, std::string> texts[] = {
      {"", "Ошибка: в файле нет документа JSON"},
      {"{\"Name\":", "Ошибка документа JSON: неверный текст в позиции 9 ("},
      {"[]", "Ошибка документа JSON: корень документа не объект"},
      {"{\"ID\":\"1x\"}", "Ошибка чтения: значение \"1x\" ключа \"ID\" не целое число"},
      {"{\"Procs\":[\"x\"]}", "Ошибка документа JSON: элемент массива с индексом 0 не объект (Procs[0])"},
      {R"({"Procs":[{"Name":"П","Servers":[{"Alias":"S"}]}]})",
       "Ошибка: у сервера нет протокола или он неизвестен (процессор \"П\", Servers[0])"},
      {R"({"Procs":[{"Name":"П","CrossLinks":[{"ComponentOrder":"x"}]}]})",
       "Ошибка чтения: значение \"x\" ключа \"ComponentOrder\" не целое число (процессор \"П\", "
       "CrossLinks[0])"},
      {deep, "Ошибка документа JSON: вложенность глубже 256 уровней в позиции " +
                 std::to_string(deep.find('[', 12) + 254)},
  };
  for (const auto &[text, cause] : texts) {
    Clear();
    EXPECT_EQ(File().LoadApp(dir.Write("bad.json", text)), -1) << text;
    ASSERT_FALSE(log.empty()) << text;
    // Empty text is refused before anything is read, so the first "error loading" line is missing
    // and only two lines are logged.
    if (text.empty())
      EXPECT_EQ(log, (std::vector<std::string>{"Не удалось загрузить приложение!", cause}))
          << "nothing was read";
    else
      ExpectFailedLoad(text.substr(0, 40));
    // Only the start of the cause is compared, so the detail that follows it, such as the JSON
    // parser's own text, is free.
    EXPECT_EQ(log.back().substr(0, cause.size()), cause) << text.substr(0, 40);
    // Each refusal leaves only the example loaded earlier open.
    EXPECT_EQ(AppCount(), 1) << text;
  }
}

TEST_F(AppFile, ExampleLoadsAndStepsCleanlyUnderEitherSwitch) {
  // The example is loaded, stepped and checked once with the switch off and once with it on.
  for (bool checks : {false, true}) {
    ExtraChecksGuard guard(checks);
    Clear();
    const std::int32_t index = File().LoadAppFromText(ExampleText(), "stabilizer.json");
    ASSERT_GE(index, 0) << checks;
    EXPECT_EQ(log, std::vector<std::string>{"Приложение загружено!"}) << checks;
    TApp &app = *AppAt(index);
    for (int step = 0; step < 20; ++step)
      app.Step();
    // Twenty steps produce no calculation message, and every listed parameter of each variable
    // parses as a finite number.
    EXPECT_TRUE(calc.empty()) << checks << ": " << (calc.empty() ? "" : calc.front());
    for (const auto &v : app.Processors[0]->Vars)
      for (const char *key : {"value", "procvalue", "calcvalue", "ssvalue", "predictionvalue"})
        EXPECT_TRUE(std::isfinite(TextToFloat(v->GetParam(key)))) << v->Name << "." << key;
    // Deleted so that the next round can load the same identifier again.
    DeleteApp(index);
  }
}

TEST_F(AppFile, ExampleLoadedWithTheSwitchOnSavesItsOwnBytes) {
  ExtraChecksGuard on(true);
  const std::int32_t index = File().LoadAppFromText(ExampleText(), "stabilizer.json");
  ASSERT_GE(index, 0);
  test::TempDir dir;
  ASSERT_TRUE(File().SaveApp(index, (dir.Path() / "again").string()));
  // With the switch on, loading and saving gives back the example byte for byte, its identifiers
  // included.
  EXPECT_TRUE(ReadBytes(dir.Path() / "again.json") == ExampleText());
}

TEST_F(AppFile, ExampleIsWhatTheGeneratorWrites) {
  ExtraChecksGuard on(true);
  const std::int32_t index = example::LoadedStabilizer();
  ASSERT_GE(index, 0);
  // The example file must match exactly what the generator's application serializes to.
  EXPECT_TRUE(File().AppText(*AppAt(index)) == ExampleText())
      << "run gen/genexample and commit data/examples/stabilizer.json";
}

TEST_F(AppFile, PreSaveCheckReportsEachFindingInOneMessage) {
  // Registers a new variable with the processor, so it gets an Order, then sets its name and role.
  auto var = [](TProc &p, const char *name, TVarRole role) -> TVar & {
    auto &v = static_cast<TVar &>(*p.AddAndRegister(ctVar));
    v.SetName(name);
    v.SetParam("role", IntToText(role));
    return v;
  };
  // Adds a link to server 0 that binds one attribute of the component with this Order to a tag, in
  // the given direction.
  auto link = [](TProc &p, std::int32_t order, const char *attr, std::uint8_t dir, const char *tag) {
    p.AddLink();
    TZantLink &l = *p.Links.back();
    l.SetServerIndex(0);
    l.SetComponentOrder(order);
    l.SetComponentType(ctVar);
    l.SetAttr(attr);
    l.SetLinkDir(dir);
    l.SetTag(tag);
  };
  // A DA server with the processor watchdog on it and one MV "X" watched there.
  auto watched = [&](TProc &p) -> TVar & {
    // The watchdog runs on server 0, the first server added.
    p.AddServer(spDA);
    p.SetWDServerID(0);
    TVar &x = var(p, "X", vrMV);
    p.AddWDLink();
    p.WDLinks.back()->SetServerIndex(0);
    p.WDLinks.back()->SetVarOrder(x.Order);
    return x;
  };
  struct Row {
    const char *what;
    std::function<void(TProc &)> build;
    std::vector<std::string> findings;
  };
  const Row rows[] = {
      {"nothing configured",
       [](TProc &) {},
       {"  - Не сконфигурирован сторож процессора.", "  - Не заданы переменные."}},
      // Without any link the ProcValue search does not run.
      {"a watched MV without links", [&](TProc &p) { watched(p); }, {}},
      {"a watchdog on nothing",
       [&](TProc &p) {
         p.AddServer(spDA);
         p.SetWDServerID(0);
         var(p, "X", vrMV);
         // An Order of another kind is no variable of the processor.
         p.AddWDLink();
         // Points the watchdog at the Order of a variable set, which names no variable of the
         // processor.
         p.WDLinks.back()->SetVarOrder(p.AddAndRegister(ctVarSet)->Order);
       },
       {"  - Сторож 1 не привязан к серверу.", "  - Сторож 1 не привязан к переменной.",
        "  - Не сконфигурирован сторож переменной X (MV)"}},
      {"ProcValue read by no link",
       [&](TProc &p) {
         TVar &x = watched(p);
         var(p, "Y", vrCV);
         var(p, "Z", vrDV);
         link(p, x.Order, "value", ldFromServer, "a");
       },
       {"  - Аттрибут ProcValue переменной X (MV) не связан ни с одним тэгом.",
        "  - Аттрибут ProcValue переменной Y (CV) не связан ни с одним тэгом."}},
      {"three links writing one tag",
       [&](TProc &p) {
         TVar &x = watched(p);
         link(p, x.Order, "ProcValue", ldFromServer, "in");
         // Link numbers in messages count from 1, so the ProcValue link is 1 and the three "sv"
         // links are 2 to 4; each pair is told once, later link first.
         for (int k = 0; k < 3; ++k)
           link(p, x.Order, "sv", ldToServer, "T");
       },
       {"  - Связь № 3 и связь № 2 имеют одинаковые тэги T",
        "  - Связь № 4 и связь № 3 имеют одинаковые тэги T",
        "  - Связь № 4 и связь № 2 имеют одинаковые тэги T"}},
      {"one pair read twice, also of an unregistered Order",
       [&](TProc &p) {
         TVar &x = watched(p);
         link(p, x.Order, "ProcValue", ldFromServer, "a");
         link(p, x.Order, "ProcValue", ldFromServer, "b");
         // Order 999 is registered to nothing, so its pair is shown with an empty name as ".sv".
         link(p, 999, "sv", ldFromServer, "c");
         link(p, 999, "sv", ldFromServer, "d");
       },
       {"  - Связь № 2 и связь № 1 имеют одинаковые пары имя - аттрибут: X.ProcValue",
        "  - Связь № 4 и связь № 3 имеют одинаковые пары имя - аттрибут: .sv"}},
  };
  for (const Row &row : rows) {
    const std::int32_t index = NewApp();
    TApp &app = *AppAt(index);
    app.SetName("A");
    TProc &p = *app.AddProcessor();
    p.SetName("P");
    row.build(p);
    // A row with no findings passes; every finding turns both verdicts to failed.
    const bool passes = row.findings.empty();
    // The whole report is one log message whose lines are joined by '\r': the header, the
    // processor, its findings, then the two verdicts.
    std::string expected = "Проверка приложения A перед сохранением:\rПроцессор P:";
    for (const std::string &f : row.findings)
      expected += "\r" + f;
    expected += passes ? "\rПроцессор P - проверка пройдена\rПриложение A - проверка пройдена"
                       : "\rПроцессор P - проверка не пройдена\rПриложение A - проверка не пройдена";
    Clear();
    // AppIndex chooses which application PreSaveCheck inspects.
    File().AppIndex = index;
    EXPECT_EQ(File().PreSaveCheck(), passes) << row.what;
    EXPECT_EQ(log, std::vector<std::string>{expected}) << row.what;
    DeleteApp(index);
  }
}

std::string FixtureText() {
  // Text the program's own writer produces from the shared fixture application; it is edited and
  // loaded by the tests below.
  auto app = test::MakeFileFixtureApp();
  return test::WriteAppText(*app);
}

TEST_F(AppFile, ComponentFailuresAreReportedAndTheLoadGoesOn) {
  const std::string text = FixtureText();
  struct Row {
    std::string text;
    const char *message;
    std::function<void(TProc &)> remains;
  };
  const Row rows[] = {
      {EditValue(text, "\"Name\":\"Процессор 1\"", "VSID", "x"), "Ошибка чтения параметров процессора!",
       [](TProc &p) {
         EXPECT_EQ(p.Comment, "Комментарий \"A\"") << "members before the failure";
         EXPECT_EQ(p.VarCount(), 5) << "its arrays are still read";
       }},
      {EditValue(text, "\"Name\":\"A_PV1\"", "Order", "-5"), "Ошибка чтения параметров переменной!",
       [](TProc &p) {
         // The variable that failed is unregistered and removed, so its name is no longer found.
         EXPECT_EQ(p.VarCount(), 4) << "the variable is removed again";
         EXPECT_EQ(p.VarIndexByName("A_PV1"), -1);
       }},
      {EditValue(text, "\"Name\":\"Набор A\"", "VarN", "x"), "Ошибка чтения параметров набора переменных 3!",
       [](TProc &p) { EXPECT_EQ(p.VarSets[0]->Name, "Набор A"); }},
      {EditValue(EditValue(text, "\"Name\":\"Набор A\"", "VarN", "x"), "\"PacketGo\"", "Version", "2"),
       "Ошибка чтения параметров набора переменных!", [](TProc &p) { EXPECT_EQ(p.VarSetCount(), 1); }},
      {EditValue(text, "\"Alias\":\"DA A\"", "ComponentOrder", "x"), "Ошибка чтения параметров сервера!",
       [](TProc &p) {
         EXPECT_EQ(p.ServerCount(), 3);
         EXPECT_EQ(p.LinkCount(), 2) << "the failed link is removed";
       }},
      {EditValue(text, "\"Name\":\"Формула 1\"", "PVNum", "x"),
       "Ошибка чтения параметров косвенного измерения!",
       [](TProc &p) {
         EXPECT_EQ(p.EFCount(), 2);
         EXPECT_DOUBLE_EQ(p.EFs[0]->c, 1.25) << "members before the failure";
       }},
      {EditValue(text, "\"Name\":\"Конфигурация 1\"", "Ctrl", "x"), "Ошибка чтения параметров конфигурации!",
       [](TProc &p) { EXPECT_EQ(p.TuneCount(), 1); }},
      {EditValue(text, "\"Name\":\"Правило\"", "Sign", "300"), "Ошибка чтения параметров набора правил!",
       [](TProc &p) { EXPECT_EQ(p.RuleSetCount(), 1); }},
      {EditValue(text, "\"name\":\"Скрипт A\"", "sN", "x"), "Ошибка чтения параметров скрипта!",
       [](TProc &p) { EXPECT_EQ(p.Scripts[0]->Name, "Скрипт A"); }},
  };
  for (const Row &row : rows) {
    Clear();
    const std::int32_t index = File().LoadAppFromText(row.text, "fixture.json");
    ASSERT_GE(index, 0) << row.message;
    ASSERT_FALSE(calc.empty()) << row.message;
    EXPECT_EQ(calc.front(), row.message);
    // What refers to a dropped component is told after it, when the run is prepared.
    for (std::size_t k = 1; k < calc.size(); ++k)
      EXPECT_TRUE(calc[k].find(" ссылается на отсутствующ") != std::string::npos ||
                  calc[k].ends_with(" не задан"))
          << calc[k];
    TApp &app = *AppAt(index);
    ASSERT_EQ(app.ProcCount(), 2) << row.message;
    row.remains(*app.Processors[0]);
    // Every component ends with one unique registered Order.
    for (const auto &p : app.Processors) {
      EXPECT_EQ(app.ComponentByOrder(p->Order), p.get());
      for (const auto &v : p->Vars)
        EXPECT_EQ(app.ComponentByOrder(v->Order), v.get()) << row.message;
      for (const auto &s : p->VarSets)
        EXPECT_EQ(app.ComponentByOrder(s->Order), s.get()) << row.message;
      for (const auto &t : p->Tunes)
        EXPECT_EQ(app.ComponentByOrder(t->Order), t.get()) << row.message;
    }
    DeleteApp(index);
  }
}

TEST_F(AppFile, EveryDroppedMemberAndPartlyReadComponentIsLogged) {
  const struct {
    const char *what;
    std::string text;
    std::vector<std::string> lines;
    // Defaults to empty: rows whose loss leaves no calculation message leave it out.
    std::vector<std::string> calc = {};
  } rows[] = {
      {"a list of processors that is a text",
       R"({"Procs":"x"})",
       {"Ошибка чтения: приложение: ключ \"Procs\" не прочитан: значение — строка, а не массив"}},
      {"a header member that is no text",
       R"({"Name":true,"TimeStep":1})",
       {"Ошибка чтения: приложение: ключ \"Name\" не прочитан: значение — логическое значение, а не строка",
        "Ошибка чтения: приложение: ключ \"TimeStep\" не прочитан: значение — число, а не строка"}},
      {"variables and tunes that are texts",
       R"({"Procs":[{"Name":"П","PVs":"x","TUNs":"x"}]})",
       {"Ошибка чтения: процессор \"П\": ключ \"PVs\" не прочитан: значение — строка, а не массив",
        "Ошибка чтения: процессор \"П\": ключ \"TUNs\" не прочитан: значение — строка, а не массив"}},
      {"a variable's limit that is a number, read twice",
       R"({"Procs":[{"Name":"П","PVs":[{"Name":"T1","ControlMax":5}]}]})",
       {"Ошибка чтения: процессор \"П\", PVs[0] \"T1\": ключ \"ControlMax\" не прочитан: значение — число, а "
        "не строка"}},
      {"a script line that is null",
       R"({"Procs":[{"Name":"П","Scripts":[{"name":"S","sN":"2","Lines":[{"line0":"a=1","line1":null}]}]}]})",
       {"Ошибка чтения: процессор \"П\", Scripts[0] \"S\", Lines[0]: ключ \"line1\" не прочитан: значение — "
        "null, а не "
        "строка"}},
      {"a tune row that is no object",
       R"({"Procs":[{"Name":"П","TUNs":[{"Name":"T","HVN":"1","MVTF":[[]]}]}]})",
       {"Ошибка чтения: процессор \"П\", TUNs[0] \"T\", MVTF[0]: элемент массива с индексом 0 не объект; "
        "элемент "
        "прочитан частично"},
       {"Ошибка чтения параметров конфигурации!",
        // The input the row never bound is a dangling reference, told when the run is prepared.
        "Ошибка: вход 1 конфигурации T не задан"}},
      {"a formula read in part",
       R"({"Procs":[{"Name":"П","EFs":[{"Name":"F","c":[],"PVNum":"x"}]}]})",
       {"Ошибка чтения: процессор \"П\", EFs[0] \"F\": ключ \"c\" не прочитан: значение — массив, а не "
        "строка",
        "Ошибка чтения: процессор \"П\", EFs[0] \"F\": значение \"x\" ключа \"PVNum\" не целое число; "
        "элемент "
        "прочитан частично"},
       {"Ошибка чтения параметров косвенного измерения!"}},
      {"a variable with a code that has no name",
       R"({"Procs":[{"Name":"П","PVs":[{"Name":"V","WDStatus":"10"}]}]})",
       {"Ошибка чтения: процессор \"П\", PVs[0] \"V\": код 10 ключа \"WDStatus\" переменной V не имеет "
        "названия; "
        "элемент пропущен"},
       {"Ошибка чтения параметров переменной!"}},
      {"a formula that is no object",
       R"({"Procs":[{"Name":"П","EFs":["x"]}]})",
       {"Ошибка чтения: процессор \"П\", EFs[0]: элемент массива с индексом 0 не объект; элемент пропущен"},
       {"Ошибка чтения параметров косвенного измерения!"}},
      {"the processor's own members",
       R"({"Procs":[{"Name":"П","VSID":"x","PVs":[{"Name":"V"}]}]})",
       {"Ошибка чтения: процессор \"П\": значение \"x\" ключа \"VSID\" не целое число; остальные параметры "
        "процессора пропущены"},
       {"Ошибка чтения параметров процессора!"}},
      {"a link and a watchdog without their component",
       R"({"Procs":[{"Name":"П","Servers":[{"Alias":"S","Protocol":"DA","Links":[{"Tag":"t"}],)"
       R"("WatchDogs":[{"Tag":"w"}]}]}]})",
       {"Ошибка чтения: процессор \"П\", Servers[0] \"S\", Links[0]: у связи нет компонента; элемент "
        "пропущен",
        "Ошибка чтения: процессор \"П\", Servers[0] \"S\", WatchDogs[0]: у сторожа нет переменной; элемент "
        "пропущен"}},
      {"a server read in part",
       R"({"Procs":[{"Name":"П","Servers":[{"Alias":"S","Protocol":"DA","Host":1,)"
       R"("Links":[{"ComponentOrder":"x"}]}]}]})",
       {"Ошибка чтения: процессор \"П\", Servers[0] \"S\": ключ \"Host\" не прочитан: значение — число, а не "
        "строка",
        "Ошибка чтения: процессор \"П\", Servers[0] \"S\", Links[0]: значение \"x\" ключа \"ComponentOrder\" "
        "не "
        "целое число; элемент пропущен, остаток сервера не прочитан"},
       {"Ошибка чтения параметров сервера!"}},
  };
  // Each row names every member dropped or read only in part, as its path inside the document; the
  // load still returns an index.
  for (const auto &row : rows) {
    Clear();
    const std::int32_t index = File().LoadAppFromText(row.text, "lossy.json");
    ASSERT_GE(index, 0) << row.what;
    std::vector<std::string> expected = row.lines;
    // A load that lost anything ends with "loaded with errors" instead of the plain message.
    expected.push_back("Приложение загружено с ошибками!");
    EXPECT_EQ(log, expected) << row.what;
    // The references the preparation finds pointing nowhere are losses of the load too.
    std::vector<std::string> losses = row.lines;
    // LoadLosses holds the reading lines plus those calc lines that start with the error prefix,
    // in that order; "Ошибка чтения параметров…" lines do not start with it and stay out.
    for (const std::string &line : row.calc)
      if (line.rfind("Ошибка: ", 0) == 0) losses.push_back(line);
    EXPECT_EQ(File().LoadLosses, losses) << row.what;
    EXPECT_EQ(calc, row.calc) << row.what;
    // DamagedSource keeps the name the text was loaded under, which the .bak logic below relies
    // on.
    EXPECT_EQ(AppAt(index)->DamagedSource, "lossy.json") << row.what;
    DeleteApp(index);
  }
  Clear();
  // The writer's own output loads with no loss, no calc message, no error line and no damaged
  // source.
  const std::int32_t index = File().LoadAppFromText(FixtureText(), "fixture.json");
  ASSERT_GE(index, 0);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "Приложение загружено!") << "what the writer writes loses nothing";
  for (const std::string &line : calc)
    ADD_FAILURE() << line;
  for (const std::string &line : File().LoadLosses)
    ADD_FAILURE() << line;
  for (const std::string &line : log)
    EXPECT_EQ(line.rfind("Ошибка", 0), std::string::npos) << line;
  EXPECT_EQ(AppAt(index)->DamagedSource, "");
}

TEST_F(AppFile, FirstSaveOverAFileLoadedWithErrorsKeepsItAsBak) {
  test::TempDir dir;
  // A byte-order mark and a "PVs" that is a string, so the load succeeds with losses.
  const std::string damaged = "\xEF\xBB\xBF{\"ID\":\"5\",\"Procs\":[{\"Name\":\"П\",\"PVs\":\"x\"}]}\n";
  const std::string path = dir.Write("plant.json", damaged);
  const std::string bak = path + ".bak";
  dir.Write("plant.json.bak", "older");
  std::int32_t index = File().LoadApp(path);
  ASSERT_GE(index, 0);

  // A .bak that cannot be written fails the save before the file is touched.
  SetAtomicWriteFaultHook([](AtomicWriteStage) { throw Error("Ошибка: запись запрещена"); });
  EXPECT_FALSE(File().SaveApp(index, path));
  SetAtomicWriteFaultHook(nullptr);
  EXPECT_EQ(ReadBytes(path), damaged);
  EXPECT_EQ(ReadBytes(bak), "older");

  ASSERT_TRUE(File().SaveApp(index, path));
  // The existing "older" .bak is left alone, and the damaged original goes to .bak2, the next name
  // free.
  EXPECT_EQ(ReadBytes(bak), "older") << "a copy already there is never replaced";
  EXPECT_EQ(ReadBytes(path + ".bak2"), damaged) << "kept byte for byte under the next free name";
  const std::string repaired = ReadBytes(path);
  EXPECT_NE(repaired, damaged);
  // A later save of the same application writes no further copy.
  ASSERT_TRUE(File().SaveApp(index, path));
  EXPECT_EQ(ReadBytes(path + ".bak2"), damaged) << "later saves keep the first one";
  DeleteApp(index);

  // Saved elsewhere first, the damaged file is kept when a save goes over it.
  const std::string second = dir.Write("second.json", damaged);
  index = File().LoadApp(second);
  ASSERT_GE(index, 0);
  // A save elsewhere writes no backup, neither of the source nor of the new file, since copy.json
  // was not loaded damaged.
  ASSERT_TRUE(File().SaveApp(index, (dir.Path() / "copy").string()));
  EXPECT_FALSE(std::filesystem::exists(second + ".bak"));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "copy.json.bak"));
  // The damaged source is still remembered after that save, so the first save over it keeps it as
  // .bak.
  ASSERT_TRUE(File().SaveApp(index, second));
  EXPECT_EQ(ReadBytes(second + ".bak"), damaged);
  DeleteApp(index);

  // A clean load writes none.
  const std::string clean = dir.Write("clean.json", ExampleText());
  index = File().LoadApp(clean);
  ASSERT_GE(index, 0);
  // A clean load leaves DamagedSource empty, so saving over its file makes no backup.
  ASSERT_TRUE(File().SaveApp(index, clean));
  EXPECT_FALSE(std::filesystem::exists(clean + ".bak"));

  // The listing proves that no temporary file of any save remains.
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(dir.Path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"clean.json", "copy.json", "plant.json", "plant.json.bak",
                                             "plant.json.bak2", "second.json", "second.json.bak"}))
      << "no temporaries left";
}

// Damaged forms of the example's tune, and a variable dropped so that references point nowhere,
// each loaded and saved over itself twice: the program's own save reads back with no reading loss,
// and the original stays in ".bak" with no other copy beside it.
TEST_F(AppFile, EveryDamagedFormKeepsItsOriginalAndItsSaveReadsBackWhole) {
  using json = nlohmann::ordered_json;
  const std::string example = ExampleText();
  // The first three bytes, the byte-order mark, are skipped for the JSON parser and added back to
  // each damaged form.
  const json base = json::parse(example.substr(3));
  std::vector<std::pair<std::string, std::string>> damaged;
  auto form = [&](const std::string &what, const std::function<void(json &)> &edit) {
    json doc = base;
    edit(doc);
    damaged.emplace_back(what, "\xEF\xBB\xBF" + doc.dump());
  };
  json keys = base["Procs"][0]["TUNs"][0];
  // For each member of the first tune, three forms: without it, with a malformed number list, and
  // with a number that overflows a double.
  for (const auto &[key, unused] : keys.items()) {
    form("the tune without " + key, [&](json &d) { d["Procs"][0]["TUNs"][0].erase(key); });
    for (const char *value : {"-1 1 1 ", "1e400"})
      form("the tune's " + key + " = " + value, [&](json &d) { d["Procs"][0]["TUNs"][0][key] = value; });
  }
  // PVs[5] is the variable labelled FI_FEED; three of its numbers are made to overflow.
  for (const char *key : {"Value", "CorrValue", "LimitMax"})
    form(std::string("FI_FEED's ") + key + " = 1e400",
         [&](json &d) { d["Procs"][0]["PVs"][5][key] = "1e400"; });
  std::int32_t lossy = 0;
  for (const auto &[what, original] : damaged) {
    test::TempDir dir;
    const std::string path = dir.Write("plant.json", original);
    bool lost = false;
    // Round 0 loads the damaged form, round 1 loads what round 0 saved over it.
    for (int round = 0; round < 2; ++round) {
      Clear();
      const std::int32_t index = File().LoadApp(path);
      // A refusal is allowed only in round 0; a program-written file must always load.
      if (index < 0) {
        EXPECT_EQ(round, 0) << what << ": its own save refused: " << File().LoadError;
        break;
      }
      // Only round 0's losses decide whether a backup is expected.
      if (round == 0) lost = !File().LoadLosses.empty();
      // In round 1, losses from preparation may remain, but no reading loss may.
      for (const std::string &line : round == 0 ? std::vector<std::string>{} : File().LoadLosses)
        EXPECT_NE(line.rfind("Ошибка чтения", 0), 0u) << what << ": its own save: " << line;
      EXPECT_TRUE(File().SaveApp(index, path)) << what << ": " << log.back();
      DeleteApp(index);
    }
    lossy += lost ? 1 : 0;
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir.Path()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // A form loaded without loss has its file replaced with no backup beside it.
    if (!lost) {
      EXPECT_EQ(names, std::vector<std::string>{"plant.json"}) << what;
      continue;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"plant.json", "plant.json.bak"})) << what;
    // The lossy form's original survives byte for byte in the single .bak, even after the second
    // save.
    EXPECT_TRUE(ReadBytes(path + ".bak") == original) << what;
  }
  // More than 40 of the forms must actually lose something, otherwise the backup path would be
  // barely tested.
  EXPECT_GT(lossy, 40) << "the forms exercise loads that lose something";
}

TEST_F(AppFile, InvalidOrdersAreRepaired) {
  // Duplicates and Order 0: the later ones get the counter plus one, in the repair's order.
  Clear();
  // OrderN 5; the highest Order read is 9, so the counter starts from 9 and repaired components
  // get 10, 11 and so on in the order of the repair.
  std::int32_t index = File().LoadAppFromText(
      R"({"OrderN":"5","Procs":[{"Name":"P","Order":"1","EFs":[{"Name":"F1","Order":"3"},)"
      R"({"Name":"F2","Order":"3"},{"Name":"F3","Order":"0"}],"PVs":[{"Name":"V","Order":"9"}]},)"
      R"({"Name":"Q","Order":"1","VarSets":[{"Name":"S"}],"TUNs":[{"Name":"T"}]},)"
      R"({"Name":"R","Order":"2","VarSets":[{"Name":"S2","Order":"0"}]}]})",
      "orders.json");
  ASSERT_GE(index, 0) << (log.empty() ? "" : log.back());
  TApp &app = *AppAt(index);
  EXPECT_EQ(app.Order, 0);
  TProc &p = *app.Processors[0], &q = *app.Processors[1], &r = *app.Processors[2];
  EXPECT_EQ(p.EFs[0]->Order, 3);
  // F1 keeps 3, F2 repeats it and gets 10, and F3 with Order 0 gets 11.
  EXPECT_EQ(p.EFs[1]->Order, 10) << "the counter rose to the highest Order read";
  EXPECT_EQ(p.EFs[2]->Order, 11);
  // Q repeats P's Order 1 and gets 12; then its set S, which has no Order, gets 13 and tune T gets
  // 14.
  EXPECT_EQ(q.Order, 12) << "a processor with a taken Order is renumbered";
  EXPECT_EQ(q.WDProc->ProcOrder(), 12) << "and its heartbeat follows it";
  EXPECT_EQ(q.VarSets[0]->Order, 13);
  EXPECT_EQ(q.Tunes[0]->AssociatedVSOrder, 13) << "the first tune takes the repaired set";
  EXPECT_EQ(q.Tunes[0]->Order, 14);
  // S2 with Order 0 gets 15, which leaves the counter at 15.
  EXPECT_EQ(r.VarSets[0]->Order, 15) << "a set repaired without a tune loads";
  EXPECT_EQ(app.OrderN, 15);
  for (const auto &proc : app.Processors)
    EXPECT_EQ(app.ComponentByOrder(proc->Order), proc.get());
  DeleteApp(index);
}

TEST_F(AppFile, OrdersPastTheLimitAreRepairedSoAddsStillGetOrders) {
  // Orders above a billion are given new ones as invalid Orders are, and a counter outside 0 to a
  // billion starts again from the Orders read.
  const struct {
    const char *what;
    std::string text;
    std::int32_t procOrder, setOrder, counter;
  } rows[] = {
      {"the counter at its top", R"({"OrderN":"2147483647","Procs":[{"Name":"P","Order":"0"}]})", 1, -1, 1},
      {"an Order at the top",
       R"({"OrderN":"2147483647","Procs":[{"Name":"P","Order":"2147483647","VarSets":[{"Name":"S","Order":"7"}]}]})",
       8, 7, 8},
      {"an Order just past the limit",
       R"({"OrderN":"3","Procs":[{"Name":"P","Order":"1000000001","VarSets":[{"Name":"S","Order":"3"}]}]})",
       4, 3, 4},
      {"an Order at the limit",
       R"({"OrderN":"3","Procs":[{"Name":"P","Order":"1000000000","VarSets":[{"Name":"S","Order":"3"}]}]})",
       1'000'000'000, 3, 1'000'000'000},
      {"a set past the limit in a processor with a tune",
       R"({"Procs":[{"Name":"P","Order":"1","VarSets":[{"Name":"S","Order":"2000000000"}],)"
       R"("TUNs":[{"Name":"T","Order":"2","AssociatedVSOrder":"2000000000"}]}]})",
       1, 3, 3},
      {"a counter below 0", R"({"OrderN":"-5","Procs":[{"Name":"P","Order":"2"}]})", 2, -1, 2},
  };
  for (const auto &row : rows) {
    Clear();
    const std::int32_t index = File().LoadAppFromText(row.text, "orders.json");
    ASSERT_GE(index, 0) << row.what << ": " << (log.empty() ? "" : log.back());
    TApp &app = *AppAt(index);
    TProc &p = *app.Processors[0];
    EXPECT_EQ(p.Order, row.procOrder) << row.what;
    if (row.setOrder >= 0) {
      EXPECT_EQ(p.VarSets[0]->Order, row.setOrder) << row.what;
    }
    // Only the set row has a tune; its association must name the set's Order after the repair.
    if (!p.Tunes.empty()) {
      EXPECT_EQ(p.Tunes[0]->AssociatedVSOrder, p.VarSets[0]->Order) << row.what;
    }
    EXPECT_EQ(app.OrderN, row.counter) << row.what;
    // A component added after the load takes the counter plus one and is registered under it.
    TZantComponent *added = p.AddAndRegister(ctVar);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Order, row.counter + 1) << row.what;
    EXPECT_EQ(app.ComponentByOrder(added->Order), added) << row.what;
    DeleteApp(index);
  }
}

TEST_F(AppFile, ModesFollowTheSwitch) {
  const std::string text =
      R"({"RunN":"7","Procs":[{"Name":"P","Order":"1","ProcPeriod":"0.5","ControlMode":"0",)"
      R"("VarSets":[{"Name":"S","Order":"2"}],"EFs":[{"Name":"F","Order":"3"}],"Scripts":[{"name":"C","Order":"4"}],)"
      R"("PVs":[{"Name":"D","Order":"5","Role":"3"},{"Name":"C1","Order":"6","Role":"1"}]},)"
      R"({"Name":"H1","Order":"7","ProcPeriod":"0.125"},{"Name":"H2","Order":"8","ProcPeriod":"0.375"}]})";
  {
    // With the switch on: RunN starts again at 1 and ProcPeriod becomes whole steps, 0.5 giving
    // 30, with halves rounded to even, 7.5 to 8 and 22.5 to 22.
    ExtraChecksGuard on(true);
    const std::int32_t index = File().LoadAppFromText(text, "modes.json");
    ASSERT_GE(index, 0);
    TApp &app = *AppAt(index);
    EXPECT_EQ(app.RunN, 1);
    TProc &p = *app.Processors[0];
    EXPECT_EQ(p.procperiodsteps, 30);
    EXPECT_EQ(p.ProcTimer, 30);
    EXPECT_EQ(app.Processors[1]->procperiodsteps, 8) << "7.5 rounds to even";
    EXPECT_EQ(app.Processors[2]->procperiodsteps, 22) << "22.5 rounds to even";
    // ControlMode 0 in the file gives controlmode 1; sets, formulas and the CV are inactive, while
    // the DV and the script are requested Active.
    EXPECT_EQ(p.controlmode, 1);
    EXPECT_EQ(p.VarSets[0]->ActMode, cmInactive);
    EXPECT_EQ(p.VarSets[0]->ReqMode, cmInactive);
    EXPECT_EQ(p.EFs[0]->ReqMode, cmInactive);
    EXPECT_EQ(p.Vars[0]->ReqMode, cmActive) << "a DV is requested Active";
    EXPECT_EQ(p.Vars[1]->ReqMode, cmInactive);
    EXPECT_EQ(p.Scripts[0]->ActMode, cmActive);
    EXPECT_EQ(p.Scripts[0]->ReqMode, cmActive);
    for (const auto &proc : app.Processors)
      EXPECT_TRUE(proc->NoModel) << "no tune, no model";
    DeleteApp(index);
  }
  // With the switch off, RunN is kept as read, the period is one step, and the application,
  // processor and components are all Active.
  const std::int32_t index = File().LoadAppFromText(text, "modes.json");
  ASSERT_GE(index, 0);
  TApp &app = *AppAt(index);
  EXPECT_EQ(app.RunN, 7);
  TProc &p = *app.Processors[0];
  EXPECT_EQ(p.procperiodsteps, 1);
  for (TZantComponent *c : std::initializer_list<TZantComponent *>{
           &app, &p, p.VarSets[0].get(), p.EFs[0].get(), p.Scripts[0].get(), p.Vars[0].get()})
    EXPECT_EQ(c->ActMode, cmActive) << c->Name;
}

TEST_F(AppFile, AFaultAtAnyCreationLeavesNothingBehind) {
  const std::string text = ExampleText();
  // Another open application, which the failed loads must leave as it is.
  const std::int32_t other = NewDefaultApp();
  // The other application gets a fixed ID and is serialized with the switch on, so its text can be
  // compared after each failed load.
  AppAt(other)->ID = 1;
  ExtraChecksGuard keepIDs(true);
  const std::string otherText = File().AppText(*AppAt(other));
  int made = 0, failAt = 0;
  for (TComponentType type : {ctVar, ctVarSet, ctEF, ctTune, ctRuleSet, ctScript})
    ctx().ComponentMakers[type] = [&, type](TProc *p) -> std::unique_ptr<TZantComponent> {
      if (++made == failAt) throw std::runtime_error("сбой при создании");
      switch (type) {
      case ctVar:
        return std::make_unique<TVar>(p);
      case ctVarSet:
        return std::make_unique<TVarSet>(p);
      case ctEF:
        return std::make_unique<TEF>(p);
      case ctTune:
        return std::make_unique<TTune>(p);
      case ctRuleSet:
        return std::make_unique<TRuleSet>(p);
      default:
        return std::make_unique<TScript>(p);
      }
    };
  // A value set before the loads; each failed load must leave it as it was.
  ctx().SamplePeriod = 0.25;
  for (failAt = 1;; ++failAt) {
    made = 0;
    Clear();
    const std::int32_t index = File().LoadAppFromText(text, "stabilizer.json");
    // When fewer creations happen than failAt, no fault was thrown: the load finished, at index 1
    // next to the other application.
    if (made < failAt) {
      EXPECT_EQ(index, 1) << "no fault left to inject: the load runs through";
      break;
    }
    EXPECT_EQ(index, -1) << failAt;
    ExpectFailedLoad("fault at " + std::to_string(failAt));
    EXPECT_EQ(AppCount(), 1);
    EXPECT_TRUE(File().AppText(*AppAt(other)) == otherText);
    // A failed load must not leave FullElementReset set.
    EXPECT_EQ(ctx().FullElementReset, 0);
    EXPECT_EQ(ctx().SamplePeriod, 0.25);
  }
  // The loop must have failed more than ten creations before the load ran through.
  EXPECT_GT(failAt, 10) << "every creation of the example was hit";
}

// The example fed from memory in corrupted forms. Each row ends in a refusal, told by "Ошибка при
// загрузке приложения!" and "Не удалось загрузить приложение!" before its cause, with nothing left
// behind, or in a load.
class CorruptExample : public AppFile {
protected:
  void SetUp() override {
    AppFile::SetUp();
    text = ExampleText();
    ASSERT_GT(text.size(), 1000u);
    // Another open application that no failed load may touch.
    const std::int32_t other = NewDefaultApp();
    AppAt(other)->ID = 1;
    // With the switch on, the hand-set ID is kept while the reference text is taken, the same way
    // as in each comparison in ExpectOutcome.
    ExtraChecksGuard keepIDs(true);
    otherText = File().AppText(*AppAt(other));
  }
  // Loads bytes and checks the outcome: -1 a refusal, 0 a load (then the application is deleted).
  void ExpectOutcome(const std::string &bytes, bool loads, const std::string &what) {
    Clear();
    const std::int32_t index = File().LoadAppFromText(bytes, "stabilizer.json");
    if (loads) {
      // A successful load lands at index 1, after the other application at index 0.
      EXPECT_EQ(index, 1) << what;
      if (index >= 0) DeleteApp(index);
    } else {
      EXPECT_EQ(index, -1) << what;
      ExpectFailedLoad(what);
    }
    EXPECT_EQ(AppCount(), 1) << what;
    ExtraChecksGuard keepIDs(true);
    EXPECT_TRUE(File().AppText(*AppAt(0)) == otherText) << what;
  }
  // Lengths or offsets: a stride through the middle and every one near both ends.
  std::vector<std::size_t> Positions(std::size_t n) const {
    // All positions below 48, all within 48 of the end, and every 61st one in between; for 1000
    // bytes that is 0 to 47, 952 to 999, and 61, 122 and so on.
    std::vector<std::size_t> at;
    for (std::size_t k = 0; k < n; ++k)
      if (k < 48 || k + 48 >= n || k % 61 == 0) at.push_back(k);
    return at;
  }
  std::string text, otherText;
};

TEST_F(CorruptExample, TruncatedTextsAreRefusedButTheFinalLineFeed) {
  for (std::size_t length : Positions(text.size())) {
    // Length 0 is empty and length 3 is the byte-order mark alone; neither holds a document, so
    // the "error loading" line is missing.
    if (length == 0 || length == 3) {
      // Nothing, or the mark alone: no document, so nothing is read.
      Clear();
      EXPECT_EQ(File().LoadAppFromText(text.substr(0, length), "x.json"), -1);
      EXPECT_EQ(log, (std::vector<std::string>{"Не удалось загрузить приложение!",
                                               "Ошибка: в файле нет документа JSON"}));
      continue;
    }
    // Only the text cut just before its final line feed loads; every shorter text is refused.
    ExpectOutcome(text.substr(0, length), length == text.size() - 1, "length " + std::to_string(length));
  }
}

TEST_F(CorruptExample, AByteNeverValidInUtf8IsRefusedAnywhere) {
  for (std::size_t at : Positions(text.size())) {
    std::string bad = text;
    // 0xFF never occurs in UTF-8, so each overwritten position must be refused, including the
    // three bytes of the mark.
    bad[at] = '\xFF';
    ExpectOutcome(bad, false, "offset " + std::to_string(at));
  }
}

TEST_F(CorruptExample, TargetedEdits) {
  // The last "}]}" closes the processor object, its array and the root, so text inserted there
  // becomes members of the processor.
  const std::size_t close = text.rfind("}]}");
  ASSERT_NE(close, std::string::npos);
  // Inserts members at the end of the processor object, after its variables and sets.
  auto intoProc = [&](const std::string &members) { return std::string(text).insert(close, "," + members); };
  std::string deep = "\"Deep\":[";
  for (int k = 0; k < 5000; ++k)
    deep += "{\"a\":[";
  for (int k = 0; k < 5000; ++k)
    deep += "]}";
  deep += "]";
  // Inserted just after the mark, after the root's opening brace, this repeats "Name" as "name" at
  // the start of the root object.
  const std::string name = "{\"Name\":\"Стабилизатор\",";
  std::string nulMid = text, nulEnd = text;
  nulMid[text.size() / 2] = '\0';
  // The NUL goes before the final line feed, just after the last closing brace.
  nulEnd.insert(text.size() - 1, std::string(1, '\0'));
  const std::size_t formula = text.find("\"Name\":\"Дистиллят\"");
  const struct {
    const char *what;
    std::string bytes;
    bool loads;
  } rows[] = {
      {"a server without \"Protocol\"", intoProc(R"("Servers":[{"Alias":"S"}])"), false},
      {"a server of another kind", intoProc(R"("Servers":[{"Protocol":"MQTT"}])"), false},
      {"a failed cross link", intoProc(R"("CrossLinks":[{"ComponentOrder":"x"}])"), false},
      {"a key repeated after case folding",
       std::string(text).replace(3, name.size(), name + "\"name\":\"x\","), false},
      {"a NUL byte inside", nulMid, false},
      {"a NUL byte after the closing brace", nulEnd, false},
      {"the counter at its top and a component to renumber",
       EditValue(EditValue(text, "\"RunN\"", "OrderN", "2147483647"), "\"Name\":\"Дистиллят\"", "Order", "0"),
       true},
      {"nesting past the limit in a member nobody reads", intoProc(deep), false},
      {"a set member naming no variable", EditValue(text, "\"Vars\":[", "Order3", "9999"), true},
      {"a formula input naming no variable", EditValue(text, "\"Name\":\"Дистиллят\"", "PVOrder", "9999 4 "),
       true},
  };
  ASSERT_NE(formula, std::string::npos);
  for (const auto &row : rows)
    ExpectOutcome(row.bytes, row.loads, row.what);
}

TEST_F(AppFile, TunesMissingElementsPrepareAndStep) {
  const std::string text = ExampleText();
  // The bounds of the "TF" member, and of the "MVTF" rows from the second row on, are found in the
  // example's text.
  const std::size_t tf = text.find(",\"TF\":[");
  const std::size_t tfEnd = text.find("}]", tf) + 2;
  const std::size_t mvtf = text.find("\"MVTF\":[");
  const std::size_t second = text.find("},{", mvtf);
  const std::size_t mvtfEnd = text.find("}]", mvtf);
  ASSERT_NE(tf, std::string::npos);
  const struct {
    const char *what;
    std::string bytes;
    std::vector<std::string> calc;
  } rows[] = {
      {"flags without \"TF\"", std::string(text).erase(tf, tfEnd - tf), {}},
      {"\"MVTF\" shorter than \"HVN\"",
       std::string(text).erase(second + 1, mvtfEnd - second),
       {"Ошибка чтения параметров конфигурации!"}},
      {"\"VVN\" 0",
       EditValue(EditValue(text, "\"Name\":\"Модель колонны\"", "VVN", "0"), "\"Name\":\"Модель колонны\"",
                 "CVN", "0"),
       {}},
  };
  for (const auto &row : rows) {
    Clear();
    const std::int32_t index = File().LoadAppFromText(row.bytes, "tune.json");
    ASSERT_GE(index, 0) << row.what;
    EXPECT_EQ(calc, row.calc) << row.what;
    TApp &app = *AppAt(index);
    TProc &p = *app.Processors[0];
    // Bound again to the set with its CVs, the tune gets outputs its file never had.
    p.Tunes[0]->AssociateVarSet(0);
    app.PrepareRun();
    p.ResetToStart();
    for (int step = 0; step < 20; ++step)
      app.Step();
    // Twenty steps must leave every variable's ProcValue finite.
    for (const auto &v : p.Vars)
      EXPECT_TRUE(std::isfinite(v->ProcValue)) << row.what << " " << v->Name;
    DeleteApp(index);
  }
}

} // namespace
} // namespace zr
