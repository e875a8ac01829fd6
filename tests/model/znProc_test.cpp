/*
 * These tests exercise the processor component `p` provided by ProcFixture: its defaults, its text
 * keys, its lookups of components by type, index, name and reference, its watchdog tags, its
 * dependency edges, its clearing, its server calls and its mode rules. Each test builds its own
 * components with AddAndRegister or AddServer, then checks fields, thrown Error values, or
 * `journal`, the ordered record of calls the fake servers receive. Mode tests wrap their checks in
 * ExtraChecksGuard, which turns a checking switch on or off for the rest of the test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/znTune.h"
#include "diag/znDiagnostic.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znEF.h"
#include "model/znError.h"
#include "model/znMnemo.h"
#include "model/znProc.h"
#include "model/znTables.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "rules/znRules.h"
#include "rules/znScript.h"
#include "servers/znLink.h"
#include "support/FakeServer.h"

#include "AppFixture.h"

namespace zr::test {
namespace {

class ProcTest : public ProcFixture {
protected:
  // Names each fake server "S" plus the count before it is appended, so the first is "S0" and the
  // second "S1". These names are the prefixes the journal checks below expect.
  std::int32_t AddServer(std::uint8_t protocol) {
    return p->AppendServer(MakeFakeServer(journal, "S" + std::to_string(p->ServerCount()), protocol));
  }
};

TEST_F(ProcTest, NewProcessorHasItsDefaults) {
  EXPECT_EQ(p->procid, -1);
  EXPECT_EQ(p->procperiod, 1.0);
  EXPECT_EQ(p->procperiodsteps, 1);
  EXPECT_EQ(p->vescv, 10.0);
  EXPECT_EQ(p->penalty, 15.0);
  EXPECT_TRUE(p->initinnotozero);
  EXPECT_EQ(p->controlmode, 1);
  EXPECT_EQ(p->GetParam("controlmode"), "AUT");
  EXPECT_EQ(p->ControlModeLongText(), "AUT (по уставке)");
  EXPECT_EQ(p->alivetime, 0);
  EXPECT_EQ(p->ProcTimer, 0);
  EXPECT_EQ(p->vsid, 0);
  EXPECT_EQ(p->MVindex, -1);
  EXPECT_EQ(p->POVindex, -1);
  EXPECT_TRUE(p->RebuildTunes);
  EXPECT_TRUE(p->MinimizeMVMoves);
  EXPECT_TRUE(p->PredictTrajectory);
  EXPECT_FALSE(p->NoModel);
  EXPECT_EQ(p->GetParam("actmode"), "Неактивно");
  EXPECT_EQ(p->GetParamRaw("actmode"), "1");
  ASSERT_NE(p->WDProc, nullptr);
  EXPECT_EQ(p->GetWDServerID(), -1);

  // Each pair gives the expected title and name of one timing stage, in the order the diagnostics
  // list holds them.
  const std::pair<const char *, const char *> stages[] = {{"Чтение связей", "Read"},
                                                          {"Проверка", "Verification"},
                                                          {"Расчет", "Calc"},
                                                          {"Запись связей", "Write"},
                                                          {"Запись в БД", "WriteDB"}};
  ASSERT_EQ(p->TimeDiag->Count(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(p->TimeDiag->Items(i).Title(), stages[i].first);
    EXPECT_EQ(p->TimeDiag->Items(i).Name, stages[i].second);
    // Colours are offset by one in the palette, so stage 0 takes TimingPalette[1] and stage 4
    // takes TimingPalette[5].
    EXPECT_EQ(p->TimeDiag->Items(i).GetColor(), TimingPalette[static_cast<std::size_t>(i + 1)]);
  }
}

TEST_F(ProcTest, KeysAnswerInAllFourForms) {
  // One server, one formula, two variables and one link fix the counts that the count keys report
  // below: servern 1, efn 1, pvn 2 and linkn 1.
  AddServer(spDA);
  p->AddAndRegister(ctEF);
  p->AddAndRegister(ctVar);
  p->AddAndRegister(ctVar);
  p->AddLink();
  // Rows are applied in order, so a refused value shows what the row before left. The NaN row
  // reads back the 2.5 set just above it, and "nan" for vescv keeps 12.34567, which is shown
  // rounded as 12.35 but stored in full. Count keys report the real list sizes whatever number is
  // written to them. An empty or unknown key reads "null" and 0.
  const KeyRow rows[] = {
      {"name", "Колонна", "Колонна", "Колонна", 0},
      {"comment", "к", "к", "к", 0},
      {"Order", "7", "7", "7", 7},
      {"actmode", "0", "Активно", "0", 0},
      {"reqmode", "Наблюдение", "Наблюдение", "2", 2},
      {"actmode", "xyz", "Активно", "0", 0}, // ParseMode gives 255, which the base rule refuses
      {"status", "4", "Ошибка сторожа процессора!", "4", 4},
      {"procid", "12", "12", "12", 12},
      {"goproc", "yes", "true", "1", 1},
      {"ProcPeriod", "2,5", "2.5", "2.5", 2.5},
      {"procperiod", "NaN", "2.5", "2.5", 2.5}, // no finite number: left as it was
      {"procperiod", "-Inf", "2.5", "2.5", 2.5},
      {"procperiodsteps", "3", "3", "3", 3},
      {"efn", "50", "1", "1", 1},
      {"vsn", "5", "0", "0", 0},
      {"tunn", "5", "0", "0", 0},
      {"rsn", "5", "0", "0", 0},
      {"mnemon", "5", "0", "0", 0},
      {"scriptn", "5", "0", "0", 0},
      {"pvn", "50", "2", "2", 2},
      {"servern", "5", "1", "1", 1},
      {"linkn", "5", "1", "1", 1},
      {"wdnum", "5", "0", "0", 0},
      {"initinnotozero", "0", "false", "0", 0},
      {"vescv", "12.34567", "12.35", "12.35", 12.34567},
      {"penalty", "0.5", "0.5", "0.5", 0.5},
      {"penalty", "Inf", "0.5", "0.5", 0.5},
      {"vescv", "nan", "12.35", "12.35", 12.34567},
      {"kpipr", "75", "75", "75", 75},
      {"recalcon", "1", "true", "1", 1},
      {"opcmode", "1", "true", "1", 1},
      {"opcrefresh", "1", "true", "1", 1},
      {"wdserverid", "0", "0", "0", 0},
      {"isalivetag", "Tag.A", "Tag.A", "Tag.A", 0},
      {"itisalivetag", "Tag.B", "Tag.B", "Tag.B", 0},
      {"isalive", "5", "5", "5", 5},
      {"heisalive", "6", "6", "6", 6},
      {"alivetime", "7", "7", "7", 7},
      {"controlmode", "0", "MAN", "0", 0},
      {"controlmode", "7", "None", "7", 7},
      {"vsid", "2", "2", "2", 2},
      {"vsorder", "9", "9", "9", 9},
      {"", "1", "null", "null", 0},
      {"nokey", "1", "null", "null", 0},
  };
  ExpectKeyRows(*p, rows);
  // The two alive-tag keys write through to the watchdog's two links: isalivetag to IsAliveLink
  // and itisalivetag to HeIsAliveLink.
  EXPECT_EQ(p->WDProc->IsAliveLink->Tag, "Tag.A");
  EXPECT_EQ(p->WDProc->HeIsAliveLink->Tag, "Tag.B");
}

TEST_F(ProcTest, CountKeysOnlySizeTheLists) {
  // A count key only reserves room: after "50" the list is still empty, but its capacity is at
  // least 50.
  p->SetParam("pvn", "50");
  EXPECT_EQ(p->VarCount(), 0);
  EXPECT_GE(p->Vars.capacity(), 50u);
  // Nothing is reserved for a count that is not positive, and a huge count is capped.
  p->SetParam("linkn", "-5");
  EXPECT_EQ(p->Links.capacity(), 0u);
  p->SetParam("servern", "2000000000");
  EXPECT_LE(p->Servers.capacity(), 1000u);
  EXPECT_EQ(p->ServerCount(), 0);
}

TEST_F(ProcTest, ComponentsAreReachedByTypeAndIndex) {
  p->AddAndRegister(ctVarSet);
  p->AddAndRegister(ctEF);
  p->AddAndRegister(ctRuleSet);
  p->AddAndRegister(ctVar);
  p->AddAndRegister(ctVar);
  p->AddAndRegister(ctScript);
  p->AddAndRegister(ctMnemo);
  struct Row {
    TComponentType type;
    std::int32_t index;
    TZantComponent *target;
  };
  // The processor and the application ignore the index, which is why 99 is passed for both.
  const Row rows[] = {
      {ctProc, 99, p},
      {ctVarSet, 0, p->VarSets[0].get()},
      {ctEF, 0, p->EFs[0].get()},
      {ctRuleSet, 0, p->RuleSets[0].get()},
      {ctVar, 1, p->Vars[1].get()},
      {ctApp, 99, app.get()},
      {ctScript, 0, p->Scripts[0].get()},
  };
  for (const Row &r : rows) {
    // The name is built from the numeric type, so each row writes a different value. ctVar gives
    // "N4", which the check after the loop relies on.
    const std::string name = "N" + std::to_string(r.type);
    p->SetComponentParam(r.type, r.index, "name", name);
    EXPECT_EQ(r.target->Name, name);
    EXPECT_EQ(p->GetComponentParam(r.type, r.index, "name"), name);
    // Freshly added components and the two owners all report status 0.
    EXPECT_EQ(p->GetComponentValue(r.type, r.index, "status"), 0);
  }
  EXPECT_EQ(p->GetComponentValue(ctVar, 1, "order"), p->Vars[1]->Order);
  EXPECT_EQ(p->GetComponentParamOf(*p->Vars[1], "name"), "N4");

  // Other types do nothing and give nothing, whatever the index.
  for (TComponentType t : {ctMnemo, ctTune, ctUndefined, TComponentType{9}}) {
    EXPECT_NO_THROW(p->SetComponentParam(t, 0, "name", "x"));
    EXPECT_EQ(p->GetComponentParam(t, 0, "name"), "");
    EXPECT_EQ(p->GetComponentValue(t, 0, "order"), 0);
  }
  EXPECT_EQ(p->Mnemos[0]->Name, "Мнемосхема 1");

  // An index outside its list raises the core error naming the type and the index.
  const std::pair<TComponentType, int> outside[] = {{ctVar, 2}, {ctVar, -1}, {ctScript, 5}, {ctEF, 1}};
  for (auto [type, index] : outside) {
    try {
      p->SetComponentParam(type, index, "name", "x");
      ADD_FAILURE() << int(type) << " " << index;
    } catch (const Error &e) {
      const std::string what = e.what();
      // rfind with position 0 checks that the message starts with "Ошибка"; it must also contain
      // the type number and the index.
      EXPECT_EQ(what.rfind("Ошибка", 0), 0u) << what;
      EXPECT_NE(what.find(std::to_string(type)), std::string::npos) << what;
      EXPECT_NE(what.find(std::to_string(index)), std::string::npos) << what;
    }
    EXPECT_THROW(p->GetComponentParam(type, index, "name"), Error);
    EXPECT_THROW(p->GetComponentValue(type, index, "name"), Error);
    EXPECT_THROW(p->SetComponentParamChecked(type, index, "name", "x"), Error);
  }
  // The variable-value pair keeps its silence outside the list.
  EXPECT_NO_THROW(p->SetVarValue(5, 1.5));
  EXPECT_EQ(p->GetVarValue(-1), 0);
}

TEST_F(ProcTest, ParameterTableRowsShowAndApplyTheKeys) {
  // The parameter tables are read from the settings directory. ParamsToEditor copies the
  // processor's keys into the shared table, and ParamsFromEditor reads back only the rows the
  // table allows to be applied.
  LoadParameterTables(std::string(ZR_SETTINGS_DIR) + "/");
  TAttrEditor &table = ctx().ProcParamTable;
  p->ParamsToEditor();
  EXPECT_EQ(table.GetValue(table.IndexOf("Name")), "Процессор 1");
  EXPECT_EQ(table.GetValue(table.IndexOf("ProcPeriod")), "1");
  EXPECT_EQ(table.GetValue(table.IndexOf("ReqMode")), "Неактивно");
  // TimeStep is a table row that the processor has no key for, so it shows "null".
  EXPECT_EQ(table.GetValue(table.IndexOf("TimeStep")), "null");
  table.SetValue(table.IndexOf("Penalty"), "3");       // "a": applied
  table.SetValue(table.IndexOf("ProcPeriod"), "9");    // "r": kept
  table.SetValue(table.IndexOf("ReqMode"), "Активно"); // "a": through the mode text rule
  p->ParamsFromEditor();
  EXPECT_EQ(p->penalty, 3.0);
  EXPECT_EQ(p->procperiod, 1.0);
  EXPECT_EQ(p->ReqMode, cmActive);
  EXPECT_EQ(p->Comment, "");
}

TEST_F(ProcTest, CheckedSetterAsksTheKindsTable) {
  p->AddAndRegister(ctVar);
  // The access rule grants 'a' only to a variable's comment and answers 'r' to everything else.
  // The checked setter therefore changes the comment but leaves the default name "PV1".
  ctx().AccessLetter = [](std::uint8_t type, const std::string &key) {
    return type == ctVar && key == "comment" ? 'a' : 'r';
  };
  p->SetComponentParamChecked(ctVar, 0, "comment", "ok");
  p->SetComponentParamChecked(ctVar, 0, "name", "refused");
  EXPECT_EQ(p->Vars[0]->Comment, "ok");
  EXPECT_EQ(p->Vars[0]->Name, "PV1");
}

TEST_F(ProcTest, NamesResolveToComponents) {
  const std::string cyr15 = "ДавлениеВКолонн"; // 15 letters, 30 bytes
  // These names take indices 0 to 5; index 2 is 31 bytes long and index 3 is 30 bytes long.
  const std::string names[] = {"PV1", "Flow", std::string(31, 'A'), std::string(30, 'B'), cyr15, "Расход"};
  for (const std::string &n : names)
    p->AddAndRegister(ctVar)->SetName(n);
  struct Row {
    std::string name;
    std::int32_t index;
  };
  const Row rows[] = {
      {"", -1},
      {"flow", 1},
      {"FLOW", 1},
      {std::string(31, 'A'), -1}, // a variable name longer than 30 bytes never matches
      {std::string(30, 'a'), -1},
      {std::string(31, 'b'), 3}, // the reference is cut to 30 bytes
      {cyr15 + "а", 4},          // cut at a whole character
      {"Расход", 5},
      {"РАСХОД", -1}, // lower-casing is ASCII only
      {"PV", -1},
  };
  for (const Row &r : rows) {
    EXPECT_EQ(p->VarIndexByName(r.name), r.index) << r.name;
    // VarOrderByName follows the same match and returns that variable's Order, or -1 when nothing
    // matches.
    EXPECT_EQ(p->VarOrderByName(r.name),
              r.index >= 0 ? p->Vars[static_cast<std::size_t>(r.index)]->Order : -1);
  }
}

TEST_F(ProcTest, ReferencesResolveVariablesFirstThenTheLastOfEachKind) {
  p->AddAndRegister(ctVar)->SetName("Flow");
  p->AddAndRegister(ctEF)->SetName("calc");
  p->AddAndRegister(ctEF)->SetName("calc");
  p->AddAndRegister(ctEF)->SetName("Mixed");
  p->AddAndRegister(ctEF)->SetName("flow");
  p->AddAndRegister(ctVarSet)->SetName("grp");
  p->AddAndRegister(ctVarSet)->SetName("calc");
  p->AddAndRegister(ctRuleSet)->SetName("rs");
  p->AddAndRegister(ctScript)->SetName("sc");
  struct Row {
    std::string ref;
    TComponentType type;
    std::int32_t index;
    std::string attr;
  };
  // A type value no kind uses, so a row that resolves nothing can show that `type` was left as it
  // was.
  const TComponentType untouched = 77;
  // The part before the first dot is matched and the rest is kept as the attribute, so "CALC.k.x"
  // gives "k.x". "FLOW" picks variable 0 even though a formula is also named "flow". "CALC" gives
  // formula 1, the later of the two formulas named "calc", and not the set of the same name.
  // Failed rows set index to -1 but still fill in the attribute. The last row shows the attribute
  // cut to 30 bytes.
  const Row rows[] = {
      {"FLOW.Value", ctVar, 0, "Value"}, {"CALC.k.x", ctEF, 1, "k.x"},
      {"mixed.a", untouched, -1, "a"}, // compared with the lower-cased reference
      {"grp.varn", ctVarSet, 0, "varn"}, {"rs", ctRuleSet, 0, ""},
      {"sc.v", ctScript, 0, "v"},        {"nothing.v", untouched, -1, "v"},
      {"x", untouched, -1, ""},          {"flow." + std::string(40, 'z'), ctVar, 0, std::string(30, 'z')},
  };
  for (const Row &r : rows) {
    TComponentType type = untouched;
    std::int32_t index = 99;
    std::string attr = "old";
    p->ResolveReference(r.ref, type, index, attr);
    EXPECT_EQ(type, r.type) << r.ref;
    EXPECT_EQ(index, r.index) << r.ref;
    EXPECT_EQ(attr, r.attr) << r.ref;
  }
}

TEST_F(ProcTest, WatchdogTagsFollowTheServersProtocol) {
  AddServer(spDA);
  AddServer(spUA);
  AddServer(spMQTT);
  AddServer(spPI);
  AddServer(9);
  struct Row {
    std::int32_t server;
    const char *isAlive, *itIsAlive;
  };
  const Row rows[] = {
      {0, "T1", "T2"},
      {1, "ns=2;i=5", "Не задан NodeIDType"},
      {2, "Не реализовано", "Не реализовано"},
      {3, "T1", "T2"},
      {4, "", ""},
      {5, "", ""}, // one past the end of the list
      {-1, "", ""},
  };
  for (const Row &r : rows) {
    TZantLink &a = *p->WDProc->IsAliveLink;
    TZantLink &b = *p->WDProc->HeIsAliveLink;
    // Both links are reset before each row so that a tag or node type left by an earlier row
    // cannot leak into the next.
    a.Tag = b.Tag = "";
    a.NodeIDType = b.NodeIDType = kNodeIdUnset;
    p->SetWDServerID(r.server);
    EXPECT_EQ(p->GetWDServerID(), r.server);
    p->SetIsAliveTag("T1");
    p->SetItIsAliveTag("T2");
    // On the spUA server the is-alive tag is built from the namespace and the numeric id, here
    // "ns=2;i=5". The other link keeps the unset node type and reports that instead.
    if (r.server == 1) {
      a.ns = 2;
      a.NodeIDType = kNodeIdNumeric;
      a.i = 5;
    }
    EXPECT_EQ(p->GetIsAliveTag(), r.isAlive) << r.server;
    EXPECT_EQ(p->GetItIsAliveTag(), r.itIsAlive) << r.server;
  }
  // Links on different servers have no common server.
  p->SetWDServerID(0);
  // Moving only one link to server 3 leaves the pair with no shared server. The getter then gives
  // -1 and "", and the setter leaves the tag unchanged.
  p->WDProc->HeIsAliveLink->SetServerIndex(3);
  EXPECT_EQ(p->GetWDServerID(), -1);
  EXPECT_EQ(p->GetIsAliveTag(), "");
  p->SetIsAliveTag("changed");
  EXPECT_EQ(p->WDProc->IsAliveLink->Tag, "");
}

TEST_F(ProcTest, DependencyEdgesMergeRepeatedPairs) {
  // AddVarLink returns the edge's index. A repeated (from, to) pair returns the existing index 0
  // and adds nothing.
  EXPECT_EQ(p->AddVarLink(0, 1, 1, "2"), 0);
  EXPECT_EQ(p->AddVarLink(1, 2, 1, "3"), 1);
  EXPECT_EQ(p->AddVarLink(0, 1, 2, "9"), 0);
  EXPECT_EQ(p->AddVarLink(0, 1, 1, "7"), 0);
  ASSERT_EQ(p->VarLinks.size(), 2u);
  // Kinds merge like a bitwise OR: 1 and then 2 give 3, and a later 1 leaves 3. The text stays "2"
  // from the first call.
  EXPECT_EQ(p->VarLinks[0]->kind, 3);
  EXPECT_EQ(p->VarLinks[0]->text, "2");
  EXPECT_EQ(p->VarLinks[1]->kind, 1);
  EXPECT_EQ(p->AddVarLink(2, 1, 1, ""), 2); // the reverse pair is another edge
}

TEST_F(ProcTest, ClearEmptiesEveryListAndTheRegistry) {
  for (TComponentType t : {ctVarSet, ctEF, ctRuleSet, ctVar, ctScript, ctMnemo, ctTune})
    p->AddAndRegister(t);
  AddServer(spDA);
  p->AddLink();
  p->WDLinks.push_back(std::make_unique<TWDLink>(p));
  p->AddVarLink(0, 0, 1, "");
  p->Clear();
  for (TComponentType t : {ctVarSet, ctEF, ctRuleSet, ctVar, ctScript, ctMnemo, ctTune})
    EXPECT_EQ(p->ComponentCount(t), 0) << int(t);
  EXPECT_EQ(p->ServerCount() + p->LinkCount() + p->WDLinkCount(), 0);
  EXPECT_TRUE(p->VarLinks.empty());
  // After Clear the registry holds only the application and the processor, and the empty Log shows
  // that Clear reported nothing.
  EXPECT_EQ(app->Registry.size(), 2u); // the application and the processor
  EXPECT_TRUE(Log.empty());
}

TEST_F(ProcTest, ServerOperationsReportTheirResults) {
  // With no servers, connecting and disconnecting both return false and leave opcmode false and
  // RebuildTunes true.
  EXPECT_FALSE(p->ConnectServers());
  EXPECT_FALSE(p->DisconnectServers());
  EXPECT_FALSE(p->opcmode);
  EXPECT_TRUE(p->RebuildTunes);
  AddServer(spDA);
  AddServer(spPI);
  EXPECT_EQ(p->Servers[1]->Index, 1);
  EXPECT_EQ(p->Servers[1]->Proc, p);
  // Index 2 is one past the two servers and -1 is below them. Both calls return false without
  // touching any server, so the journal stays empty.
  EXPECT_FALSE(p->ConnectServer(2));
  EXPECT_FALSE(p->DisconnectServer(-1));
  EXPECT_TRUE(journal.empty());
  auto &s1 = static_cast<FakeServer &>(*p->Servers[1]);
  s1.ConnectResult = false;
  s1.WriteResult = false;
  p->RebuildTunes = false;
  // S1 fails to connect, so the result is false. Still, every server is connected and asked for
  // its status in list order, opcmode turns on, and RebuildTunes is set true again.
  EXPECT_FALSE(p->ConnectServers());
  EXPECT_TRUE(p->opcmode);
  EXPECT_TRUE(p->RebuildTunes);
  // WriteServers returns true even though S1's write reports false.
  EXPECT_TRUE(p->WriteServers(2));
  s1.DisconnectResult = false;
  // A failed disconnect makes the result false, but opcmode is still turned off.
  EXPECT_FALSE(p->DisconnectServers());
  EXPECT_FALSE(p->opcmode);
  EXPECT_EQ(journal,
            (std::vector<std::string>{"S0.Connect", "S0.UpdateStatus", "S1.Connect", "S1.UpdateStatus",
                                      "S0.Write(2)", "S1.Write(2)", "S0.Disconnect", "S1.Disconnect"}));
}

// ---- Modes with the switch on ----

TEST_F(ProcTest, ModeRulesFollowTheApplication) {
  ExtraChecksGuard on(true);
  struct Row {
    TComponentMode app, proc, wanted;
    bool allowed;
  };
  // Each row gives the application mode, the current processor mode, the wanted mode and the
  // expected answer. An inactive application refuses everything tried here, and an inactive
  // processor may go to Standby but not straight to Active. A standby application refuses Active,
  // going Inactive is allowed, and mode 7 is accepted from Active.
  const Row rows[] = {
      {cmInactive, cmInactive, cmStandby, false}, {cmInactive, cmInactive, cmActive, false},
      {cmActive, cmInactive, cmActive, false},    {cmActive, cmInactive, cmStandby, true},
      {cmActive, cmStandby, cmActive, true},      {cmStandby, cmStandby, cmActive, false},
      {cmStandby, cmActive, cmStandby, true},     {cmActive, cmActive, 7, true},
      {cmInactive, cmActive, cmInactive, true},
  };
  for (const Row &r : rows) {
    app->ActMode = r.app;
    p->ActMode = r.proc;
    EXPECT_EQ(p->CanSetActMode(r.wanted), r.allowed) << int(r.app) << int(r.proc) << int(r.wanted);
  }
  // The mode text rule: an integer gives its low byte, which the switch lets through.
  app->ActMode = cmActive;
  p->ActMode = cmActive;
  // 263 is 256 + 7, so the low byte is 7.
  p->SetParam("actmode", "263");
  EXPECT_EQ(p->ActMode, 7);
  // With the switch off, "9" is not applied and the mode stays 7.
  ExtraChecksGuard off(false);
  p->SetParam("actmode", "9");
  EXPECT_EQ(p->ActMode, 7);
}

TEST_F(ProcTest, GoingInactiveKeepsTheFaultStatusesOfSetsAndFormulas) {
  ExtraChecksGuard on(true);
  AddServer(spDA);
  for (int i = 0; i < 2; ++i) {
    p->AddAndRegister(ctVarSet)->SetModesActive();
    p->AddAndRegister(ctEF)->SetModesActive();
  }
  // Statuses 3 and 12 are kept when going Inactive, while 1 and 10 are cleared to 0, as the checks
  // below show.
  p->VarSets[0]->SetStatus(3);
  p->VarSets[1]->SetStatus(1);
  p->EFs[0]->SetStatus(12);
  p->EFs[1]->SetStatus(10);
  app->ActMode = cmActive;
  p->SetModesActive();
  p->SetStatus(3);
  p->SetActMode(cmInactive);
  EXPECT_EQ(p->VarSets[0]->Status, 3);
  EXPECT_EQ(p->VarSets[1]->Status, 0);
  EXPECT_EQ(p->EFs[0]->Status, 12);
  EXPECT_EQ(p->EFs[1]->Status, 0);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(p->VarSets[static_cast<std::size_t>(i)]->ActMode, cmInactive);
    EXPECT_EQ(p->EFs[static_cast<std::size_t>(i)]->ActMode, cmInactive);
  }
  EXPECT_EQ(p->Status, 0);
  // Server S0 receives a write with 1 and then one with 3 during the change.
  EXPECT_EQ(journal, (std::vector<std::string>{"S0.Write(1)", "S0.Write(3)"}));

  // A request Inactive also asks every set to be Inactive.
  p->VarSets[0]->ReqMode = cmActive;
  p->ReqMode = cmActive;
  p->SetReqMode(cmInactive);
  EXPECT_EQ(p->VarSets[0]->ReqMode, cmInactive);
}

TEST_F(ProcTest, StandbyStopsTheMembersOfEverySet) {
  ExtraChecksGuard on(true);
  for (int i = 0; i < 3; ++i)
    p->AddAndRegister(ctVar)->SetModesActive();
  // The set holds three member slots: variable 0, variable 2 and index 17, which matches no
  // variable of this processor and is skipped. Variable 1 is not a member and stays Active.
  TVarSet &set = *static_cast<TVarSet *>(p->AddAndRegister(ctVarSet));
  set.SetVarN(3);
  set.SetMemberIndex(1, 0);
  set.SetMemberIndex(2, 2);
  set.SetMemberIndex(3, 17); // not a variable of this processor
  app->ActMode = cmActive;
  p->SetActMode(cmStandby);
  EXPECT_EQ(p->Vars[0]->ActMode, cmInactive);
  EXPECT_EQ(p->Vars[1]->ActMode, cmActive);
  EXPECT_EQ(p->Vars[2]->ActMode, cmInactive);
  EXPECT_EQ(p->Status, 1);

  // An essential member of an essential set sheds the set and then the processor on the way to
  // Standby: the processor ends Inactive and keeps the status that says why.
  p->SetActMode(cmInactive);
  p->Status = 0;
  set.SetVarN(0);
  // The set is rebuilt with one member, variable 1, and both the member and the set are marked
  // essential before Standby is requested again.
  set.AddMember(1);
  set.SetMemberEssential(1, true);
  set.VSEssential = 1;
  set.SetModesActive();
  p->Vars[1]->SetModesActive();
  p->SetActMode(cmStandby);
  // The set ends with status 3, and the processor ends with status 5, both its modes Inactive.
  EXPECT_EQ(set.Status, 3);
  EXPECT_EQ(p->ActMode, cmInactive);
  EXPECT_EQ(p->ReqMode, cmInactive);
  EXPECT_EQ(p->Status, 5);
}

TEST_F(ProcTest, MassModeOperationsReachEveryComponent) {
  for (TComponentType t : {ctVarSet, ctEF, ctRuleSet, ctVar, ctScript, ctMnemo, ctTune})
    p->AddAndRegister(t);
  // SetAllActive on the processor reaches every kind of list. SetAllInactive on the application
  // reaches them all as well, the processor included.
  p->SetAllActive();
  const TZantComponent *all[] = {p,
                                 p->VarSets[0].get(),
                                 p->EFs[0].get(),
                                 p->RuleSets[0].get(),
                                 p->Vars[0].get(),
                                 p->Scripts[0].get(),
                                 p->Mnemos[0].get(),
                                 p->Tunes[0].get()};
  for (const TZantComponent *c : all)
    EXPECT_TRUE(c->ActMode == cmActive && c->ReqMode == cmActive) << c->Name;
  app->SetAllInactive();
  for (const TZantComponent *c : all)
    EXPECT_TRUE(c->ActMode == cmInactive && c->ReqMode == cmInactive) << c->Name;
}

// A mimic diagram answers "null" to every key instead (its own tests cover that).
TEST_F(ProcTest, TunesHaveNoKeys) {
  TZantComponent *c = p->AddAndRegister(ctTune);
  EXPECT_THROW(c->SetParam("name", "x"), Error);
  EXPECT_THROW(c->GetParam("name"), Error);
  EXPECT_THROW(c->GetParamRaw("name"), Error);
  // The checked setter does not throw for a tune, while the three plain key calls do.
  EXPECT_NO_THROW(c->SetParamChecked("name", "x"));
}

} // namespace
} // namespace zr::test
