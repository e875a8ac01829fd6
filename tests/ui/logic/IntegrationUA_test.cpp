// The integration page against the loopback OPC UA test server: it needs the open62541 prefix and
// fails without it.
#include <gmock/gmock.h>

#include "LinksFixture.h"
#include "SimPageFixture.h"
#include "model/znProc.h"
#include "servers/uOPCUA.h"
#include "servers/znServerUA.h"
#include "support/UATestServer.h"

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

} // namespace
} // namespace zr::test
