/*
 * Tests the application list: one-time initialisation and its notice about a missing startup
 * table, creating, naming and deleting applications, the default application's layout, ID
 * availability, and routing of parameter writes to components by indices. The fixture collects
 * each Notifier text in Notes so tests can count the notices and check what they name. Tests call
 * InitAppList before creating applications.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/znTune.h"
#include "files/znFile.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znCreate.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "model/znVar.h"

#include "AppFixture.h"

namespace zr::test {
namespace {

class AppListTest : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    ctx().Notifier = [this](const std::string &text) { Notes.push_back(text); };
  }
  std::vector<std::string> Notes;
};

TEST_F(AppListTest, InitRunsOnceAndReportsAMissingTableOnce) {
  EXPECT_EQ(AppCount(), 0);
  EXPECT_FALSE(ctx().Busy);
  // The first call sets Busy and raises one notice naming p2var.ini in the given directory.
  InitAppList("/nonexistent/");
  ASSERT_NE(ctx().AppFile, nullptr);
  ASSERT_NE(ctx().AppList, nullptr);
  EXPECT_EQ(ctx().AppFile->Doc.MaxLevel, 0) << "no document open until a save or load";
  EXPECT_TRUE(ctx().Busy);
  ASSERT_EQ(Notes.size(), 1u);
  EXPECT_NE(Notes[0].find("/nonexistent/p2var.ini"), std::string::npos);

  const TZantAppFile *file = ctx().AppFile.get();
  NewApp();
  ctx().Busy = false;
  // A second call with Busy cleared keeps the same file object and the applications, leaves Busy
  // false and raises no new notice.
  InitAppList("/nonexistent/");
  EXPECT_EQ(ctx().AppFile.get(), file);
  EXPECT_EQ(AppCount(), 1);
  EXPECT_FALSE(ctx().Busy);
  EXPECT_EQ(Notes.size(), 1u);

  // FreeAppList drops the applications and releases both the file and the list.
  FreeAppList();
  EXPECT_EQ(AppCount(), 0);
  EXPECT_EQ(ctx().AppFile, nullptr);
  EXPECT_EQ(ctx().AppList, nullptr);
}

TEST_F(AppListTest, InitLoadsTheStartupVariableTable) {
  // With the directory from ZR_SETTINGS_DIR the table loads: no notice is raised and it has more
  // than one row.
  InitAppList(std::string(ZR_SETTINGS_DIR) + "/");
  EXPECT_TRUE(Notes.empty());
  EXPECT_GT(ctx().VarStartupTable.Count(), 1);
}

TEST_F(AppListTest, NamesCountTheApplicationsBeforeEachNewOne) {
  InitAppList("/nonexistent/");
  EXPECT_EQ(NewApp(), 0);
  EXPECT_EQ(NewApp(), 1);
  // A new application's name uses the number of applications that existed before it, so after the
  // first is deleted the next new one repeats the survivor's name.
  EXPECT_EQ(AppAt(0)->Name, "Приложение 0");
  EXPECT_EQ(AppAt(1)->Name, "Приложение 1");
  DeleteApp(0);
  ASSERT_EQ(AppCount(), 1);
  EXPECT_EQ(AppAt(0)->Name, "Приложение 1");
  EXPECT_EQ(AppAt(0)->IndexByOrder(0), 0);
  EXPECT_EQ(NewApp(), 1);
  EXPECT_EQ(AppAt(1)->Name, "Приложение 1");
  // Out-of-range indices are ignored by DeleteApp, and AppAt returns nullptr for them.
  for (std::int32_t bad : {-1, 2, 100}) {
    DeleteApp(bad);
    EXPECT_EQ(AppAt(bad), nullptr);
  }
  EXPECT_EQ(AppCount(), 2);
}

TEST_F(AppListTest, NewDefaultAppHasOneProcessorWithASetAndATune) {
  InitAppList("/nonexistent/");
  TApp &app = *AppAt(NewDefaultApp());
  ASSERT_EQ(app.ProcCount(), 1);
  const TProc &p = *app.Processors[0];
  EXPECT_EQ(p.Name, "Процессор 1");
  EXPECT_EQ(p.VarSetCount(), 1);
  EXPECT_EQ(p.TuneCount(), 1);
  EXPECT_TRUE(app.PrepareNeeded);
}

TEST_F(AppListTest, IdIsFreeInBothForms) {
  EXPECT_TRUE(AppIDIsFree(-1)); // no list yet
  InitAppList("/nonexistent/");
  EXPECT_TRUE(AppIDIsFree(-1));
  NewApp();
  // A new application holds -1, so -1 is taken as soon as one is open...
  EXPECT_FALSE(AppIDIsFree(-1));
  // ...but not by the application being read.
  EXPECT_TRUE(AppIDIsFree(-1, 0));
  // The second application, at index 1, takes ID 5; passing an index leaves that application out
  // of the check.
  AppAt(NewApp())->ID = 5;
  EXPECT_FALSE(AppIDIsFree(5));
  EXPECT_FALSE(AppIDIsFree(5, 0));
  EXPECT_TRUE(AppIDIsFree(5, 1));
  EXPECT_FALSE(AppIDIsFree(-1, 1));
  EXPECT_TRUE(AppIDIsFree(6));
}

TEST_F(AppListTest, ComponentParamsAreRoutedByIndicesAndChecked) {
  InitAppList("/nonexistent/");
  TApp &app = *AppAt(NewDefaultApp());
  TProc &p = *app.Processors[0];
  p.AddAndRegister(ctVar);
  p.AddAndRegister(ctVar);
  // Only the key "comment" gets letter 'a'; every other key gets 'r'.
  ctx().AccessLetter = [](std::uint8_t, const std::string &key) { return key == "comment" ? 'a' : 'r'; };

  // For ctApp both the processor and component indices are ignored; for ctProc only the component
  // index is.
  SetAppComponentParam(0, 99, ctApp, 99, "comment", "app"); // the application takes any key
  SetAppComponentParam(0, 0, ctProc, 99, "comment", "proc");
  SetAppComponentParam(0, 0, ctVar, 1, "comment", "pv2");
  SetAppComponentParam(0, 0, ctVarSet, 0, "comment", "set");
  // The write to "name" is refused, so the variable keeps its default name PV1.
  SetAppComponentParam(0, 0, ctVar, 0, "name", "refused");
  EXPECT_EQ(app.Comment, "app");
  EXPECT_EQ(p.Comment, "proc");
  EXPECT_EQ(p.Vars[1]->Comment, "pv2");
  EXPECT_EQ(p.VarSets[0]->Comment, "set");
  EXPECT_EQ(p.Vars[0]->Name, "PV1");

  // Bad indices and other types do nothing.
  EXPECT_NO_THROW(SetAppComponentParam(1, 0, ctApp, 0, "comment", "x"));
  EXPECT_NO_THROW(SetAppComponentParam(-1, 0, ctApp, 0, "comment", "x"));
  EXPECT_NO_THROW(SetAppComponentParam(0, 1, ctProc, 0, "comment", "x"));
  EXPECT_NO_THROW(SetAppComponentParam(0, 0, ctVar, 2, "comment", "x"));
  EXPECT_NO_THROW(SetAppComponentParam(0, 0, ctVar, -1, "comment", "x"));
  // ctTune is not routed, so the tune's comment stays empty even though "comment" is allowed.
  EXPECT_NO_THROW(SetAppComponentParam(0, 0, ctTune, 0, "comment", "x"));
  EXPECT_EQ(app.Comment, "app");
  EXPECT_EQ(p.Comment, "proc");
  EXPECT_EQ(p.Tunes[0]->Comment, "");
}

} // namespace
} // namespace zr::test
