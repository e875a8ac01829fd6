// The integration page against the loopback OPC UA test server: it needs the open62541 prefix and
// fails without it.
#include <gmock/gmock.h>

#include "LinksFixture.h"
#include "SimPageFixture.h"
#include "model/znProc.h"
#include "model/znVar.h"
#include "servers/uOPCUA.h"
#include "servers/znServerUA.h"
#include "support/TempDir.h"
#include "support/UATestServer.h"

#include <algorithm>

namespace zr::test {
namespace {

using namespace zr::ui;
using ::testing::ElementsAre;

TEST_F(LinksTest, LoopbackServerIsAddedTestedLinkedAndRead) {
  TUATestServer server;
  {
    // The server's first answers may come late on a loaded machine; later connects meet it awake.
    ASSERT_TRUE(LoadOPCUALibrary());
    UA_Client *client = UANewClient();
    ASSERT_EQ(UAConnectWhenReady(client, server.Address()), UA_STATUSCODE_GOOD);
    UAFreeClient(client);
    FreeOPCUALibrary();
  }
  LibraryUaConnectionTest realTest;
  IntegrationPage page(S(), forms, realTest);
  page.Bind();
  // The simulation page refreshes the links grid's value column after a probe.
  FakeSimView simView;
  FakeSimCharts charts;
  FakeValueDialog valueDialog;
  SimPage sim(S(), logic->Run, simView, charts, valueDialog);
  sim.Install();
  TVar &level = AddVar("LEVEL", vrCV);

  std::vector<std::string> states;
  forms.On[FormKind::Server] = [&] {
    ServerForm &f = page.Server;
    f.Name = "Loop";
    f.Protocol = scUA;
    f.FullAddress = "opc.tcp://127.0.0.1:1";
    page.TestConnection(nullptr);
    states.push_back(f.State);
    f.FullAddress = server.Address();
    page.TestConnection(nullptr);
    states.push_back(f.State);
    page.ApplyServer();
    return true;
  };
  page.ShowAddServer();
  EXPECT_THAT(states, ElementsAre("Ошибка подключения", "Успешно"));
  ASSERT_EQ(proc->ServerCount(), 1);
  EXPECT_FALSE(proc->Servers[0]->Connected); // the test used a server of its own

  // A read link from a node of namespace 2 into the variable's measurement.
  const auto addReadLink = [&](const std::string &id, int idType, const std::string &var) {
    forms.On[FormKind::Link] = [&, id, idType, var] {
      LinkForm &f = page.Link.F;
      page.Link.SourceChosen(0);
      f.Node.Ns = "2";
      f.Node.Id = id;
      page.Link.IdTypeChosen(idType);
      page.Link.DirectionClicked();
      page.Link.KindChosen(lkVar);
      f.Name.Text = var;
      f.Name.SelectText();
      f.Attr.Text = "ProcValue";
      page.Link.Apply();
      return true;
    };
    page.ShowAddLink();
  };
  addReadLink("100", niNumeric, level.Name);
  ASSERT_EQ(proc->LinkCount(), 1);
  EXPECT_EQ(S().LinkGrid.Cell(3, 1), "ns=2;i=100");
  EXPECT_EQ(S().LinkGrid.Cell(1, 1), "<<< чтение из OPC");

  page.ProbeReadLinks();
  EXPECT_THAT(checkLabel, ElementsAre("Проверка...", "Проверка закончена"));
  EXPECT_DOUBLE_EQ(level.ProcValue, 2.5);
  // The probe disconnected again, so the value shows as no longer live.
  EXPECT_FALSE(proc->Servers[0]->Connected);
  EXPECT_EQ(proc->Links[0]->Value, "(2.5)");
  EXPECT_EQ(S().LinkGrid.Cell(4, 1), "(2.5)");

  // A link to a node the server does not have: the probe says so, the log names it.
  std::vector<std::string> told;
  ctx().ExchangePrn.SetCallback([&](const std::string &text) { told.push_back(text); });
  addReadLink("Nowhere", niString, AddVar("FLOW", vrCV).Name);
  ASSERT_EQ(proc->LinkCount(), 2);
  checkLabel.clear();
  page.ProbeReadLinks();
  EXPECT_THAT(checkLabel, ElementsAre("Проверка...", "Проверка закончена, связей с ошибкой: 1"));
  EXPECT_THAT(told, ElementsAre("Ошибка: связь FLOW.ProcValue (ns=2;s=Nowhere, Loop): узла нет на сервере"));

  // Connected for a run, the grid shows the failure, not "-" as for a link not read yet.
  ASSERT_TRUE(proc->ConnectServers());
  EXPECT_TRUE(proc->ReadServers(0));
  sim.RefreshLinkValues();
  EXPECT_EQ(S().LinkGrid.Cell(4, 1), "2.5");
  EXPECT_EQ(S().LinkGrid.Cell(4, 2), "Не работает");
  EXPECT_EQ(told.size(), 2u); // told again for the new connection, not for each read
  EXPECT_TRUE(proc->ReadServers(0));
  EXPECT_EQ(told.size(), 2u);
  proc->DisconnectServers();
}

// The example connected to the loopback test server through the window's controller: the server and
// its links made in their dialogs, OPC switched on, the run stepped by the step timer, the exchange's
// reports in the log as the window puts them. The monotonic clock moves only when a test says so.
class ExampleOnLineTest : public LogicTest {
protected:
  void SetUp() override {
    LogicTest::SetUp();
    ASSERT_TRUE(LoadOPCUALibrary());
    server_ = std::make_unique<TUATestServer>();
    side_ = UANewClient();
    ASSERT_EQ(UAConnectWhenReady(side_, server_->Address()), UA_STATUSCODE_GOOD);
    ctx().MonotonicNs = [this] { return clock_; };
    ctx().ExchangePrn.SetCallback([this](const std::string &text) { S().LogLine(text); });
    ctx().CheckPrn.SetCallback([this](const std::string &text) { checkLabel.push_back(text); });
    UseAppFile();
    boxes.OpenPaths.push_back(files.Write("stabilizer.json", ExampleBytes()));
    logic->Commands.LoadApp();
    ASSERT_EQ(AppCount(), 1);
    proc = S().CurProcessor;
    ASSERT_NE(proc, nullptr);
    page = std::make_unique<IntegrationPage>(S(), forms, realTest);
    page->Bind();
    watchdogs = std::make_unique<WatchdogPages>(S(), forms);
    watchdogs->Bind();
    sim = std::make_unique<SimPage>(S(), logic->Run, simView, charts, valueDialog);
    sim->Install();
  }
  void TearDown() override {
    logic->Run.StopRun();
    if (proc) proc->DisconnectServers();
    sim.reset();
    watchdogs.reset();
    page.reset();
    LogicTest::TearDown();
    UAFreeClient(side_);
    FreeOPCUALibrary();
    server_.reset();
  }

  void AddServer(const std::string &address) {
    forms.On[FormKind::Server] = [&] {
      ServerForm &f = page->Server;
      f.Name = "Plant";
      f.Protocol = scUA;
      f.FullAddress = address;
      page->ApplyServer();
      return true;
    };
    page->ShowAddServer();
  }
  // "Редактировать" on the server's row, a new address, "Применить".
  void EditServerAddress(const std::string &address) {
    view.Rows[Grid::Servers] = 1;
    forms.On[FormKind::Server] = [&] {
      page->Server.FullAddress = address;
      page->ApplyServer();
      return true;
    };
    page->ShowEditServer();
  }
  // The link dialog's fields for an OPC UA node of the first server; a read link unless write.
  void FillLink(const std::string &var, const std::string &attr, const std::string &ns, const std::string &id,
                bool write = false) {
    LinkForm &f = page->Link.F;
    page->Link.SourceChosen(0);
    f.Node.Ns = ns;
    f.Node.Id = id;
    const bool numeric =
        !id.empty() && std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
    page->Link.IdTypeChosen(numeric ? niNumeric : niString);
    if ((f.Image == 1) == write) page->Link.DirectionClicked();
    page->Link.KindChosen(lkVar);
    f.Name.Text = var;
    f.Name.SelectText();
    f.Attr.Text = attr;
  }
  void AddLink(const std::string &var, const std::string &attr, const std::string &ns, const std::string &id,
               bool write = false) {
    forms.On[FormKind::Link] = [=, this] {
      FillLink(var, attr, ns, id, write);
      page->Link.Apply();
      return true;
    };
    page->ShowAddLink();
  }
  // "Редактировать" on the link's row, a new node, "Применить".
  void EditLinkNode(std::int32_t index, const std::string &ns, const std::string &id) {
    for (int row = 1; row < S().LinkGrid.RowCount(); ++row)
      if (S().LinkGrid.Tag(0, row) == index + 1) view.Rows[Grid::Links] = row;
    forms.On[FormKind::Link] = [=, this] {
      LinkForm &f = page->Link.F;
      f.Node.Ns = ns;
      f.Node.Id = id;
      page->Link.IdTypeChosen(niString);
      page->Link.Apply();
      return true;
    };
    page->ShowEditLink();
  }
  void GoOnLine() {
    logic->Run.OPCSwitch(true);
    ASSERT_EQ(view.OPCLabel, "Подключение установлено");
    logic->Run.StartRun();
  }
  void Tick(int times = 1) {
    for (int k = 0; k < times; ++k)
      logic->Run.Timer1Tick();
  }
  void SpacingPassed() { clock_ += kReconnectSpacingNs; }
  // The log lines that end with the text.
  long Logged(const std::string &text) const {
    return std::count_if(view.LogMemo.begin(), view.LogMemo.end(), [&](const std::string &line) {
      return line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0;
    });
  }
  TVar &Var(const std::string &name) {
    return *proc->Vars[static_cast<std::size_t>(proc->VarIndexByName(name))];
  }
  void Hold(std::string_view node, double value) {
    TUAVariant v;
    ASSERT_EQ(UAVariantSet<UA_TYPES_DOUBLE>(v.Get(), value), UA_STATUSCODE_GOOD);
    ASSERT_EQ(UAWriteValue(side_, UANodeIdString(2, node).Get(), v.Get()), UA_STATUSCODE_GOOD);
  }

  std::unique_ptr<TUATestServer> server_;
  UA_Client *side_ = nullptr;
  std::int64_t clock_ = 1'000'000'000;
  TempDir files;
  FakeForms forms;
  LibraryUaConnectionTest realTest;
  FakeSimView simView;
  FakeSimCharts charts;
  FakeValueDialog valueDialog;
  std::unique_ptr<IntegrationPage> page;
  std::unique_ptr<WatchdogPages> watchdogs;
  std::unique_ptr<SimPage> sim;
  std::vector<std::string> checkLabel;
  TProc *proc = nullptr;
};

const char *const kPlantGone = "Ошибка: сервер Plant не отвечает, обмен данными прерван";
const char *const kPlantBack = "Сервер Plant снова отвечает, обмен данными восстановлен";

TEST_F(ExampleOnLineTest, AServerAddressEditedWhileRunningIsFollowedByTheExchangeItself) {
  AddServer(server_->Address());
  AddLink("TI_TOP", "ProcValue", "2", "Double");
  GoOnLine();
  Tick();
  EXPECT_DOUBLE_EQ(Var("TI_TOP").ProcValue, 3.25);
  EXPECT_EQ(S().LinkGrid.Cell(4, 1), RunTimeFloatText(3.25));

  // "Редактировать", a port where nothing listens, "Применить": the outage, told once.
  TUATestServer second;
  const std::string secondAddress = second.Address();
  second.Kill();
  EditServerAddress(secondAddress);
  EXPECT_EQ(S().ServerGrid.Cell(1, 1), secondAddress);
  Tick(3);
  EXPECT_EQ(view.OPCLabel, "Нет связи с сервером Plant");
  EXPECT_EQ(S().LinkGrid.Cell(4, 1), "Не работает");
  EXPECT_EQ(Var("TI_TOP").StatusText(), "(43) Плохое соединение");
  EXPECT_EQ(Logged(kPlantGone), 1);

  // A server started there: found by the exchange within the spacing, no switching off and on.
  second.Restart();
  {
    UA_Client *waker = UANewClient();
    ASSERT_EQ(UAConnectWhenReady(waker, secondAddress), UA_STATUSCODE_GOOD);
    UAFreeClient(waker);
  }
  Tick();
  EXPECT_EQ(view.OPCLabel, "Нет связи с сервером Plant");
  SpacingPassed();
  Tick();
  EXPECT_EQ(view.OPCLabel, "Подключение установлено");
  EXPECT_EQ(Logged(kPlantBack), 1);
  EXPECT_EQ(S().LinkGrid.Cell(4, 1), RunTimeFloatText(3.25));
  EXPECT_EQ(Var("TI_TOP").StatusText(), "(3) Ok");

  // The address set back: the first server's values from the next step on.
  Hold("Double", 4.5);
  EditServerAddress(server_->Address());
  Tick();
  EXPECT_DOUBLE_EQ(Var("TI_TOP").ProcValue, 4.5);
  EXPECT_EQ(view.OPCLabel, "Подключение установлено");
  EXPECT_EQ(Logged(kPlantGone), 1);
  EXPECT_EQ(OtherSessions(side_, 1), 1);
}

TEST_F(ExampleOnLineTest, LinksAddedOrEditedWhileRunningJoinTheExchangeAndTheProbesCountThem) {
  AddServer(server_->Address());
  AddLink("TI_TOP", "ProcValue", "2", "Double");
  GoOnLine();
  Tick();
  const double feed = Var("FI_FEED").ProcValue;

  AddLink("FI_FEED", "ProcValue", "1", "NoSuchTag");
  AddLink("FC_REFLUX", "Comment", "2", "ReadOnly", true);
  Var("FC_REFLUX").SetComment("45");
  ASSERT_EQ(proc->LinkCount(), 3);
  const std::string missing =
      "Ошибка: связь FI_FEED.ProcValue (ns=1;s=NoSuchTag, Plant): узла нет на сервере";
  const std::string refused = "Ошибка: связь FC_REFLUX.Comment (ns=2;s=ReadOnly, Plant): значение не "
                              "записано: 803B0000:BadNotWritable";
  Tick(3);
  EXPECT_EQ(S().LinkGrid.Cell(4, 2), "Не работает");
  EXPECT_EQ(S().LinkGrid.Cell(4, 3), "Запись запрещена: (45)");
  EXPECT_EQ(Logged(missing), 1);
  EXPECT_EQ(Logged(refused), 1);
  EXPECT_EQ(Var("FI_FEED").StatusText(), "(43) Плохое соединение");
  EXPECT_DOUBLE_EQ(Var("FI_FEED").ProcValue, feed); // held, not simulated on

  page->ProbeReadLinks();
  page->ProbeWriteLinks();
  EXPECT_THAT(checkLabel, ElementsAre("Проверка...", "Проверка закончена, связей с ошибкой: 1", "Проверка...",
                                      "Проверка закончена, связей с ошибкой: 1"));

  // The node edited while running: read from the next step on.
  EditLinkNode(1, "2", "Int32");
  EXPECT_EQ(S().LinkGrid.Cell(3, 2), "ns=2;s=Int32");
  Tick();
  EXPECT_DOUBLE_EQ(Var("FI_FEED").ProcValue, -123456);
  EXPECT_EQ(S().LinkGrid.Cell(4, 2), "-123456");
  EXPECT_EQ(Logged(missing), 1);
}

TEST_F(ExampleOnLineTest, AnMVWatchdogAddedWhileRunningIsReadAndShedsNothingFromAHealthyServer) {
  ExtraChecksGuard checks(true);
  AddServer(server_->Address());
  // A link that moves no value of the control: the watchdogs join only a processor with links.
  AddLink("TI_TOP", "Comment", "2", "String");
  AppAt(0)->SetAllActive();
  proc->alivetime = 1'000'000; // no partner answers the processor's heartbeat here
  GoOnLine();
  Tick(2);
  // The watchdog's value: "remote control" (10) from the server.
  TUAVariant ten;
  ASSERT_EQ(UAVariantSet<UA_TYPES_INT32>(ten.Get(), 10), UA_STATUSCODE_GOOD);
  ASSERT_EQ(UAWriteValue(side_, UANodeIdString(2, "Int32").Get(), ten.Get()), UA_STATUSCODE_GOOD);
  forms.On[FormKind::WD] = [&] {
    WDForm &f = watchdogs->WD.F;
    f.Var.Text = "FC_REFLUX";
    f.Var.SelectText();
    f.Action.Select(1); // shed the MV
    f.WDNode.Ns = "2";
    f.WDNode.Id = "Int32";
    f.WDNode.Choose(niString);
    f.ReqModeNode.Ns = "2";
    f.ReqModeNode.Id = "Byte";
    f.ReqModeNode.Choose(niString);
    watchdogs->WD.Apply();
    return true;
  };
  watchdogs->ShowAddWatchdog();
  ASSERT_EQ(proc->WDLinkCount(), 1);
  Tick(3);
  const TWDLink &wd = *proc->WDLinks[0];
  EXPECT_EQ(wd.ValueLink->Value, "10");
  EXPECT_EQ(wd.ReqModeLink->LinkHealth, lhOk);
  EXPECT_NE(Var("FC_REFLUX").StatusText(), "(21) Нет связи со сторожем");
  EXPECT_EQ(Var("FC_REFLUX").ActMode, cmActive);
}

} // namespace
} // namespace zr::test
