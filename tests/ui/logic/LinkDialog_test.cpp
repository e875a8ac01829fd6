/*
 * Tests of the link dialog, run without showing it: the fixture's servers, variables and second
 * processor fill its lists, and each test drives the form through the dialog's handlers. The
 * handlers are source, kind, direction and processor/server toggles. Tests then read back form
 * state or the links stored in the processor. Opening goes through InitAddLink or InitEditLink
 * after WantedAction is set, and Apply reads that action to decide between adding a link and
 * storing into the selected one. CheckLink validates fields before Apply stores anything; a
 * refused Apply raises one error box and leaves every link as it was. A final test steps a run to
 * show what the default cross link writes.
 */
#include <gmock/gmock.h>

#include "LinksFixture.h"
#include "model/znApp.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "rules/znScript.h"

namespace zr::test {
namespace {

using namespace zr::ui;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Not;

// Copies each item's text in list order, so a whole combo can be compared with ElementsAre; an
// empty combo gives an empty vector.
std::vector<std::string> Texts(const ComboState &combo) {
  std::vector<std::string> texts;
  for (const TStringObject &item : combo.Items)
    texts.push_back(item.Text);
  return texts;
}

// Servers DA, UA, PI and a stand-in MQTT server; two variables; a second processor with one.
class LinkDialogTest : public LinksTest {
protected:
  // The servers are added in a fixed order, so their indices are DA 0, UA 1, PI 2, MQ 3; tests
  // select sources by those numbers.
  void SetUp() override {
    LinksTest::SetUp();
    flow = &AddVar("FLOW", vrCV);
    valve = &AddVar("VALVE", vrMV);
    da = AddServer(spDA, "DA");
    ua = AddServer(spUA, "UA");
    pi = AddServer(spPI, "PI");
    // The MQTT entry is appended straight to the processor with a fake server; AppendServer
    // returns its index like the other servers.
    mqtt = proc->AppendServer(MakeFakeServer(journal, "MQ", spMQTT));
    other = app->AddProcessor();
    other->SetName("P2");
    remote = &AddVar("REMOTE", vrCV, other);
    // Refreshed last, so the page's lists see all four servers, both variables and the second
    // processor.
    integration->RefreshIntegration();
  }
  LinkForm &F() { return integration->Link.F; }
  LinkDialog &D() { return integration->Link; }
  // Opens the dialog for a new link, as "Добавить" does, without showing it.
  void OpenAdd() {
    // Set before initialising because Apply later checks the pending action; a test below
    // overwrites it to make Apply refuse.
    S().WantedAction = waAddLink;
    D().InitAddLink();
  }
  // Opens the dialog on the link at that position.
  void OpenEdit(std::int32_t index) {
    // Refreshed first so grid rows exist for links a test appended straight to the processor
    // before selecting one.
    integration->RefreshIntegration();
    SelectLink(index);
    S().WantedAction = waEditLink;
    ASSERT_TRUE(D().InitEditLink());
  }
  // KindChosen refills the name and attribute lists, so the name and attribute are set only after
  // the kind.
  void UseKind(int kind, int name, const std::string &attr) {
    D().KindChosen(kind);
    F().Name.Select(name);
    F().Attr.Text = attr;
  }

  TVar *flow = nullptr, *valve = nullptr, *remote = nullptr;
  // Stay -1 until SetUp stores the index each server gets.
  std::int32_t da = -1, ua = -1, pi = -1, mqtt = -1;
  TProc *other = nullptr;
};

TEST_F(LinkDialogTest, DirectionTextsAndSourcePages) {
  OpenAdd();
  EXPECT_TRUE(F().ServerSource);
  EXPECT_EQ(F().SourceLabel, "Наименование сервера");
  EXPECT_THAT(Texts(F().Source), ElementsAre("DA", "UA", "PI", "MQ"));
  EXPECT_EQ(F().Source.Index, 0);
  EXPECT_EQ(F().Page, TagPage::DA);
  EXPECT_TRUE(F().SourceGroupShrunk);
  EXPECT_EQ(F().DirectionText, "Записать значение атрибута в ОРС");
  EXPECT_EQ(F().Image, 0);
  EXPECT_TRUE(F().DirectionEnabled);
  EXPECT_TRUE(F().ControlEnabled);

  // Only the UA server (index 1) opens the unshrunk UA page; PI shares the DA page, MQ opens its
  // own, and the table ends on 0 to leave DA showing.
  const struct {
    std::int32_t server;
    TagPage page;
    bool shrunk;
  } pages[] = {
      {1, TagPage::UA, false}, {2, TagPage::DA, true}, {3, TagPage::MQTT, true}, {0, TagPage::DA, true}};
  for (const auto &k : pages) {
    D().SourceChosen(k.server);
    EXPECT_EQ(F().Page, k.page) << k.server;
    EXPECT_EQ(F().SourceGroupShrunk, k.shrunk) << k.server;
  }
  // Direction toggles; the second click returns the image to 0.
  D().DirectionClicked();
  EXPECT_EQ(F().DirectionText, "Читать значение из ОРС, записать в атрибут");
  D().DirectionClicked();
  EXPECT_EQ(F().Image, 0);

  // "Процессор": the kind becomes "Переменная" and the direction reads another processor.
  D().KindChosen(lkScript);
  // Set true before the processor is chosen so the test sees it cleared.
  F().ControlLink = true;
  D().ProcessorChecked();
  EXPECT_FALSE(F().ServerSource);
  EXPECT_EQ(F().Page, TagPage::PV);
  EXPECT_FALSE(F().SourceGroupShrunk);
  EXPECT_EQ(F().SourceLabel, "Наименование процессора");
  EXPECT_EQ(F().DirectionText, "Читать значение из процессора");
  EXPECT_EQ(F().Kind.Index, lkVar);
  EXPECT_EQ(F().Image, 1);
  EXPECT_FALSE(F().DirectionEnabled);
  EXPECT_FALSE(F().ControlEnabled);
  EXPECT_FALSE(F().ControlLink);
  D().KindChosen(lkApp); // still forced to variables
  EXPECT_EQ(F().Kind.Index, lkVar);
  EXPECT_EQ(F().NameLabel, "Переменные");

  // Back to a server source: the write direction and the first server's DA page return.
  D().ServerChecked();
  EXPECT_EQ(F().Image, 0);
  EXPECT_TRUE(F().DirectionEnabled);
  EXPECT_EQ(F().Page, TagPage::DA);
}

TEST_F(LinkDialogTest, ProcessorSourceListsProcessorsVariablesAndAttributes) {
  OpenAdd();
  D().ProcessorChecked();
  EXPECT_THAT(Texts(F().Source), ElementsAre("Процессор 1", "P2"));
  EXPECT_EQ(F().Source.Index, 0);
  EXPECT_THAT(Texts(F().SourceVar), ElementsAre("FLOW (CV)", "VALVE (MV)"));
  EXPECT_EQ(F().SourceVar.Index, 0);
  EXPECT_EQ(F().SourceAttr.Text, "ProcValue");
  // Unlike the link's own attribute list, the source attribute list holds every row of the
  // variable table.
  EXPECT_EQ(F().SourceAttr.Count(), ctx().VarParamTable.Count());
  ASSERT_TRUE(F().SourceAttr.HasSelection());

  // Text matching no row makes SelectOutAttr fall back to the first row.
  F().SourceAttr.Text = "nonsense";
  D().SelectOutAttr();
  EXPECT_EQ(F().SourceAttr.Index, 0);
  // Choosing P2 refills its variables, only REMOTE here, and resets the attribute to ProcValue.
  D().SourceChosen(1);
  EXPECT_THAT(Texts(F().SourceVar), ElementsAre("REMOTE (CV)"));
  EXPECT_EQ(F().SourceVar.Index, 0);
  EXPECT_EQ(F().SourceAttr.Text, "ProcValue");

  // Without servers a new link can only read another processor.
  while (proc->ServerCount() > 0)
    proc->DeleteServer(0);
  OpenAdd();
  EXPECT_FALSE(F().ServerEnabled);
  EXPECT_FALSE(F().ServerSource);
  EXPECT_EQ(F().Image, 1);
  EXPECT_FALSE(F().DirectionEnabled);
  EXPECT_EQ(F().Page, TagPage::PV);
}

TEST_F(LinkDialogTest, EditOpensEachDirectionOnItsOwnFields) {
  // Three links to edit: a UA write on a string node that is a control link, a PI read by tag, and
  // a cross link built by hand that reads P2's REMOTE.LimitMin into VALVE.ProcValue.
  TZantLink &write = AddServerLink(*flow, ua, ldToServer, "", "SV");
  write.ns = 3;
  write.NodeIDType = kNodeIdString;
  write.s = "Plan";
  write.ControlLink = true;
  AddServerLink(*valve, pi, ldFromServer, "PI.T");
  proc->AddLink();
  TZantLink &cross = *proc->Links.back();
  cross.SetOutProcOrder(other->Order);
  cross.OutOrder = remote->Order;
  cross.OutAttr = "LimitMin";
  cross.SetLinkDir(ldFromAttr);
  cross.SetComponentType(ctVar);
  cross.SetComponentOrder(valve->Order);
  cross.SetAttr("ProcValue");

  // The source index equals the stored server id, since both follow the order of servers.
  OpenEdit(0);
  EXPECT_TRUE(F().ServerSource);
  EXPECT_EQ(F().Source.Index, ua);
  EXPECT_EQ(F().Page, TagPage::UA);
  EXPECT_EQ(F().Node.Ns, "3");
  EXPECT_EQ(F().Node.Id, "Plan");
  EXPECT_EQ(F().Node.Type, niString);
  EXPECT_EQ(F().Node.Label, "s");
  EXPECT_EQ(F().Image, 0);
  EXPECT_TRUE(F().ControlLink);
  EXPECT_EQ(F().Kind.Index, lkVar);
  EXPECT_EQ(F().Name.Text, "FLOW");
  EXPECT_EQ(F().Attr.Text, "SV");
  EXPECT_EQ(F().DirectionText, "Записать значение атрибута в ОРС");

  OpenEdit(1);
  EXPECT_EQ(F().Source.Index, pi);
  EXPECT_EQ(F().Page, TagPage::DA);
  EXPECT_EQ(F().Tag, "PI.T");
  EXPECT_EQ(F().Image, 1);
  EXPECT_FALSE(F().ControlLink);
  EXPECT_EQ(F().Name.Text, "VALVE");

  OpenEdit(2);
  EXPECT_FALSE(F().ServerSource);
  EXPECT_EQ(F().Source.Text, "P2");
  EXPECT_EQ(F().SourceVar.Text, "REMOTE (CV)");
  EXPECT_EQ(F().SourceAttr.Text, "LimitMin");
  EXPECT_TRUE(F().SourceAttr.HasSelection());
  EXPECT_FALSE(F().DirectionEnabled);
  EXPECT_FALSE(F().ControlEnabled);
  EXPECT_EQ(F().Name.Text, "VALVE");
}

TEST_F(LinkDialogTest, FillsListEachKindAndSelectAnEditedLinksAttribute) {
  auto &script = static_cast<TScript &>(*proc->AddAndRegister(ctScript));
  script.SetName("S1");
  OpenAdd();
  // A table kind offers only what a link may write: names, states and computed values are left
  // out. A new link starts on a variable's value, else on the first attribute that holds no text:
  // a number read into a unit or a name would destroy it.
  const struct {
    int kind;
    std::string label;
    std::vector<std::string> names;
    const TAttrEditor *table; // null: a fixed list
    std::string start;
    std::vector<std::string> left; // read-only rows of the table that must not show
  } kinds[] = {
      {lkApp, "Название приложения", {"App"}, nullptr, "AppID", {}},
      {lkProc,
       "Название процессора",
       {"Процессор 1", "P2"},
       &ctx().ProcParamTable,
       "ReqMode",
       {"Name", "Status", "ActMode", "ProcPeriod"}},
      {lkVarSet, "Набор переменных", {proc->VarSets[0]->Name}, &ctx().VarSetParamTable, "ReqMode", {"Name"}},
      {lkEF, "Функции", {}, &ctx().EFParamTable, "ReqMode", {"Name"}},
      {lkScript, "Скрипты", {"S1"}, nullptr, "ScriptRunMemoOn", {}},
      {lkRuleSet, "Наборы правил", {}, &ctx().RuleSetParamTable, "ActMode", {"Name"}},
      {lkVar,
       "Переменные",
       {"FLOW", "VALVE"},
       &ctx().VarParamTable,
       "Value",
       {"Name", "Order", "Role", "CalcValue", "SSvalue", "ControlMin"}},
  };
  // For table kinds the shown attributes must be fewer than the table rows, all writable for that
  // kind, and exclude each listed read-only row.
  for (const auto &k : kinds) {
    SCOPED_TRACE(k.label);
    D().KindChosen(k.kind);
    EXPECT_EQ(F().Kind.Index, k.kind);
    EXPECT_EQ(F().NameLabel, k.label);
    EXPECT_EQ(Texts(F().Name), k.names);
    ASSERT_GT(F().Attr.Count(), 0);
    ASSERT_TRUE(F().Attr.HasSelection());
    EXPECT_EQ(F().Attr.Text, k.start);
    if (!k.table) continue;
    EXPECT_LT(F().Attr.Count(), k.table->Count());
    for (const std::string &attr : Texts(F().Attr))
      EXPECT_TRUE(ParamWritable(LinkKindType(k.kind), attr)) << attr;
    for (const std::string &attr : k.left) {
      // The row must be found in the table, so its absence from the list is a filter, not a
      // misspelled name.
      ASSERT_GT(k.table->IndexOf(attr), 0) << attr;
      EXPECT_THAT(Texts(F().Attr), Not(Contains(attr)));
    }
  }
  D().KindChosen(lkVar);
  EXPECT_THAT(Texts(F().Attr), Contains("Value")); // a variable's value is always writable
  D().KindChosen(lkScript);
  EXPECT_THAT(Texts(F().Attr), ElementsAre("Name", "Comment", "ScriptRunMemoOn"));
  D().KindChosen(lkApp);
  EXPECT_THAT(Texts(F().Attr),
              ElementsAre("Name", "Comment", "AppID", "GoApp", "Status", "ActMode", "ReqMode"));

  // An application link opens on its attribute among the seven; a processor link on its own
  // attribute in the list, in any letter case; a read-only one a file named stays as text.
  TZantLink &appLink = AddServerLink(*flow, da, ldToServer, "a");
  appLink.SetComponentType(ctApp);
  appLink.SetComponentOrder(0);
  appLink.SetAttr("Status");
  TZantLink &procLink = AddServerLink(*flow, da, ldToServer, "p");
  procLink.SetComponentType(ctProc);
  procLink.SetComponentOrder(other->Order);
  procLink.SetAttr("reqmode");
  TZantLink &readOnly = AddServerLink(*flow, da, ldToServer, "r");
  readOnly.SetAttr("CalcValue");
  // Status is the fifth of the seven application attributes: Name 0, Comment 1, AppID 2, GoApp 3,
  // Status 4.
  OpenEdit(0);
  EXPECT_EQ(F().Kind.Index, lkApp);
  EXPECT_EQ(F().Attr.Index, 4);
  EXPECT_EQ(F().Name.Text, "App");
  // The stored "reqmode" matches "ReqMode" regardless of case, at index 1 of the processor's
  // filtered list.
  OpenEdit(1);
  EXPECT_EQ(F().Kind.Index, lkProc);
  EXPECT_EQ(F().Attr.Index, 1);
  EXPECT_EQ(F().Attr.Text, "ReqMode");
  EXPECT_EQ(F().Name.Text, "P2");
  // CalcValue is not in the writable list, so no row is selected but the text is kept.
  OpenEdit(2);
  EXPECT_EQ(F().Kind.Index, lkVar);
  EXPECT_EQ(F().Attr.Index, -1);
  EXPECT_EQ(F().Attr.Text, "CalcValue");
  EXPECT_EQ(F().Name.Text, "FLOW");
}

// An empty message means the check passes; each lambda uses the comma operator to make several
// edits in one expression.
TEST_F(LinkDialogTest, CheckRunsInOrderAndTheLastFailureWins) {
  const struct {
    std::string what;
    std::function<void(LinkForm &)> edit;
    std::string message;
  } cases[] = {
      {"complete", [](LinkForm &f) { f.Tag = "T"; }, ""},
      {"no name", [](LinkForm &f) { f.Tag = "T", f.Name.Select(-1); }, "Не указано наименование компонента!"},
      {"no source", [](LinkForm &f) { f.Tag = "T", f.Source.Select(-1); }, "Не указан источник!"},
      {"no attribute, no name", [](LinkForm &f) { f.Tag = "T", f.Name.Select(-1), f.Attr.Text.clear(); },
       "Не указан атрибут компонента!"},
      {"no name, no tag", [](LinkForm &f) { f.Name.Select(-1); }, "Не указаны параметры OPC!"},
      {"PI without tag", [](LinkForm &f) { f.Source.Select(2); }, "Не указаны параметры OPC!"},
      {"MQTT", [](LinkForm &f) { f.Tag = "T", f.Source.Select(3); }, "Не указаны параметры OPC!"},
      {"UA empty id", [](LinkForm &f) { f.Source.Select(1), f.Node.Ns = "1", f.Node.Id = ""; },
       "Не указаны параметры OPC!"},
      {"UA ns text", [](LinkForm &f) { f.Source.Select(1), f.Node.Ns = "x", f.Node.Id = "5"; },
       "Неверно задан индекс узла ns!"},
      {"UA ns past 65535", [](LinkForm &f) { f.Source.Select(1), f.Node.Ns = "65536", f.Node.Id = "5"; },
       "Неверно задан индекс узла ns!"},
      {"UA id text", [](LinkForm &f) { f.Source.Select(1), f.Node.Ns = "2", f.Node.Id = "abc"; },
       "Неверно задано значение идентификатора узла типа Numeric - i!"},
      {"UA id past int32", [](LinkForm &f) { f.Source.Select(1), f.Node.Ns = "2", f.Node.Id = "2147483648"; },
       "Неверно задано значение идентификатора узла типа Numeric - i!"},
      {"UA negative id", [](LinkForm &f) { f.Source.Select(1), f.Node.Ns = "2", f.Node.Id = "-1"; },
       "Неверно задано значение идентификатора узла типа Numeric - i!"},
      {"UA string id",
       [](LinkForm &f) { f.Source.Select(1), f.Node.Ns = "0", f.Node.Id = "abc", f.Node.Choose(niString); },
       ""},
      {"UA top of the ranges",
       [](LinkForm &f) { f.Source.Select(1), f.Node.Ns = "65535", f.Node.Id = "2147483647"; }, ""},
  };
  // Each case starts from a fresh dialog with a numeric id type, so "abc" fails as a number except
  // where the case switches to a string id.
  for (const auto &k : cases) {
    OpenAdd();
    F().Node.Choose(niNumeric);
    k.edit(F());
    const std::optional<std::string> message = D().CheckLink();
    EXPECT_EQ(message.value_or(""), k.message) << k.what;
  }
  // With neither variable nor attribute chosen the attribute message is the one returned; once an
  // attribute is chosen the variable message shows.
  OpenAdd();
  D().ProcessorChecked();
  F().SourceVar.Select(-1);
  F().SourceAttr.Select(-1);
  EXPECT_EQ(D().CheckLink().value_or(""), "Не указан аттрибут переменной в другом процессоре!");
  F().SourceAttr.Select(0);
  EXPECT_EQ(D().CheckLink().value_or(""), "Не указано наименование переменной в другом процессоре!");

  // A failed check warns once and stores nothing.
  OpenAdd();
  F().Tag.clear();
  D().Apply();
  EXPECT_THAT(boxes.Errors(), ElementsAre("Не указаны параметры OPC!"));
  EXPECT_EQ(proc->LinkCount(), 0);
}

TEST_F(LinkDialogTest, ApplyStoresEachSourceKind) {
  // PI is always read, whatever the button shows.
  OpenAdd();
  D().SourceChosen(pi);
  // 300 characters are cut to 255 when stored.
  F().Tag = std::string(300, 't');
  F().ControlLink = true;
  // Name index 1 is VALVE, the second variable.
  UseKind(lkVar, 1, "SV");
  D().Apply();
  ASSERT_EQ(proc->LinkCount(), 1);
  const TZantLink &piLink = *proc->Links[0];
  EXPECT_EQ(piLink.ServerID, pi);
  EXPECT_EQ(piLink.LinkDir, ldFromServer);
  EXPECT_EQ(piLink.Tag.size(), 255u);
  EXPECT_EQ(piLink.ComponentType, ctVar);
  EXPECT_EQ(piLink.ComponentOrder, valve->Order);
  EXPECT_EQ(piLink.Attr, "SV");
  EXPECT_TRUE(piLink.ControlLink);

  // A string identifier keeps -1 as its number; the tag is the node text.
  OpenAdd();
  D().SourceChosen(ua);
  EXPECT_EQ(F().Node.Type, niNumeric);
  F().Node.Ns = "2";
  // Switching to a string id relabels the field "s"; Apply then stores -1 as the number and builds
  // the tag from ns and the text.
  D().IdTypeChosen(niString);
  EXPECT_EQ(F().Node.Label, "s");
  F().Node.Id = "Tank.Level";
  // One click turns the default write into a read, stored as ldFromServer.
  D().DirectionClicked();
  D().Apply();
  ASSERT_EQ(proc->LinkCount(), 2);
  const TZantLink &uaLink = *proc->Links[1];
  EXPECT_EQ(uaLink.ns, 2);
  EXPECT_EQ(uaLink.NodeIDType, kNodeIdString);
  EXPECT_EQ(uaLink.i, -1);
  EXPECT_EQ(uaLink.s, "Tank.Level");
  EXPECT_EQ(uaLink.Tag, "ns=2;s=Tank.Level");
  EXPECT_EQ(uaLink.LinkDir, ldFromServer);

  // A cross link reads another processor's variable attribute.
  OpenAdd();
  D().ProcessorChecked();
  // Index 1 is P2; SelectOutAttr then matches the typed LimitMax to its row.
  D().SourceChosen(1);
  F().SourceAttr.Text = "LimitMax";
  D().SelectOutAttr();
  UseKind(lkVar, 0, "ProcValue");
  D().Apply();
  ASSERT_EQ(proc->LinkCount(), 3);
  const TZantLink &crossLink = *proc->Links[2];
  // A cross link has the internal protocol, no server (-1) and the ldFromAttr direction, and is
  // never a control link.
  EXPECT_EQ(crossLink.Protocol, spInternal);
  EXPECT_EQ(crossLink.ServerID, -1);
  EXPECT_EQ(crossLink.OutProcOrder, other->Order);
  EXPECT_EQ(crossLink.OutOrder, remote->Order);
  EXPECT_EQ(crossLink.OutAttr, F().SourceAttr.Text);
  EXPECT_EQ(crossLink.LinkDir, ldFromAttr);
  EXPECT_FALSE(crossLink.ControlLink);

  // An application link is a control link on Order 0.
  OpenAdd();
  // The default DA source with a tag; the application link is stored as a control link though the
  // box was not ticked.
  F().Tag = "app.tag";
  UseKind(lkApp, 0, "ReqMode");
  D().Apply();
  ASSERT_EQ(proc->LinkCount(), 4);
  EXPECT_EQ(proc->Links[3]->ComponentType, ctApp);
  EXPECT_EQ(proc->Links[3]->ComponentOrder, 0);
  EXPECT_TRUE(proc->Links[3]->ControlLink);
  EXPECT_TRUE(boxes.Errors().empty());

  // Editing stores into the selected link in place.
  OpenEdit(1);
  F().Node.Choose(niNumeric);
  F().Node.Id = "100";
  D().Apply();
  EXPECT_EQ(proc->LinkCount(), 4);
  EXPECT_EQ(proc->Links[1]->Tag, "ns=2;i=100");
  EXPECT_EQ(proc->Links[1]->s, "");
}

TEST_F(LinkDialogTest, ARefusedApplyChangesNothing) {
  TZantLink &kept = AddServerLink(*flow, da, ldToServer, "KEEP", "SV");
  auto &script = static_cast<TScript &>(*proc->AddAndRegister(ctScript));
  script.SetName("S1");
  const struct {
    std::string what;
    bool edit;
    std::function<void()> set;
    std::string warning;
  } cases[] = {
      {"variable attribute unknown", false, [&] { F().Tag = "T", UseKind(lkVar, 0, "NoSuchKey"); },
       "Параметр NoSuchKey в списке параметров для FLOW отсутствует!"},
      {"set attribute not in its table", true, [&] { F().Tag = "T", UseKind(lkVarSet, 0, "NoSuchKey"); },
       "Параметр NoSuchKey в списке параметров для " + proc->VarSets[0]->Name + " отсутствует!"},
      {"script key it does not have", true,
       [&] { F().Tag = "CHANGED", UseKind(lkScript, 0, "UseScriptInSolver"); },
       "Параметр UseScriptInSolver в списке параметров для S1 отсутствует!"},
      {"application key it does not have", false, [&] { F().Tag = "T", UseKind(lkApp, 0, "Nonsense"); },
       "Параметр Nonsense в списке параметров для App отсутствует!"},
  };
  for (const auto &k : cases) {
    if (k.edit)
      OpenEdit(0);
    else
      OpenAdd();
    k.set();
    // Cleared so only this Apply's warning is compared.
    boxes.Boxes.clear();
    D().Apply();
    EXPECT_THAT(boxes.Errors(), ElementsAre(k.warning)) << k.what;
    // The count staying at one shows no add case appended a link and no edit case altered the kept
    // one.
    ASSERT_EQ(proc->LinkCount(), 1) << k.what;
    EXPECT_EQ(kept.Tag, "KEEP") << k.what;
    EXPECT_EQ(kept.Attr, "SV") << k.what;
    EXPECT_EQ(kept.ComponentType, ctVar) << k.what;
  }

  // A stored link on the script key it lacks still opens, and stays as it was.
  kept.SetComponentType(ctScript);
  kept.SetComponentOrder(script.Order);
  kept.SetAttr("UseScriptInSolver");
  OpenEdit(0);
  EXPECT_EQ(F().Kind.Index, lkScript);
  EXPECT_EQ(F().Attr.Text, "UseScriptInSolver");
  EXPECT_EQ(F().Attr.Index, -1);
  D().Apply();
  EXPECT_EQ(kept.Attr, "UseScriptInSolver");
  EXPECT_EQ(kept.Tag, "KEEP");

  // A pending action the dialog does not serve.
  OpenAdd();
  F().Tag = "T";
  // Overwritten after opening, so Apply meets an action it does not serve and refuses.
  S().WantedAction = waDelLink;
  boxes.Boxes.clear();
  D().Apply();
  EXPECT_THAT(boxes.Errors(), ElementsAre("Некорректно задано действие в интерфейсе"));
  EXPECT_EQ(proc->LinkCount(), 1);
}

// A processor without servers, as the example comes: "Добавить" opens on a cross link.
using CrossLinkDefaultTest = LinksTest;

TEST_F(CrossLinkDefaultTest, ALinkAddedWithTheDefaultsNeverOverwritesTheUnit) {
  TVar &top = AddVar("TI_TOP", vrCV);
  top.SetParam("unitstr", "°C");
  top.SetParam("procvalue", "75.64");
  TVar &valve = AddVar("FC_REFLUX", vrMV);
  valve.SetParam("unitstr", "т/ч");
  // "Добавить", then "Применить" once the user made the choices given.
  const auto add = [this](const std::function<void(LinkForm &)> &choose) {
    ui::LinkDialog &d = integration->Link;
    forms.On[FormKind::Link] = [&d, choose] {
      choose(d.F);
      d.Apply();
      return true;
    };
    integration->ShowAddLink();
  };

  // As the dialog opens: TI_TOP's measurement onto TI_TOP's value.
  add([](LinkForm &) {});
  ASSERT_EQ(proc->LinkCount(), 1);
  EXPECT_EQ(proc->Links[0]->Attr, "Value");
  // The same onto the valve, chosen by name only.
  add([](LinkForm &f) { f.Name.Select(1); });
  ASSERT_EQ(proc->LinkCount(), 2);
  EXPECT_EQ(proc->Links[1]->Attr, "Value");

  // One step moves linked values: the valve's Value becomes TI_TOP's 75.64 while both units stay
  // as set.
  proc->SetModesActive();
  app->PrepareRun();
  app->Step();
  EXPECT_EQ(top.GetParam("unitstr"), "°C");
  EXPECT_EQ(valve.GetParam("unitstr"), "т/ч");
  EXPECT_DOUBLE_EQ(valve.GetParamValue("value"), 75.64);

  // A text attribute is written when the user chooses it.
  add([](LinkForm &f) {
    f.Name.Select(1);
    f.Attr.Text = "UnitStr";
  });
  ASSERT_EQ(proc->LinkCount(), 3);
  EXPECT_EQ(proc->Links[2]->Attr, "UnitStr");
  app->Step();
  EXPECT_EQ(valve.GetParam("unitstr"), "75.64");
}

} // namespace
} // namespace zr::test
