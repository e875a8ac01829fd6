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

  forms.On[FormKind::Link] = [&] {
    LinkForm &f = page.Link.F;
    page.Link.SourceChosen(0);
    f.Node.Ns = "2";
    f.Node.Id = "100";
    page.Link.IdTypeChosen(niNumeric);
    page.Link.DirectionClicked();
    page.Link.KindChosen(lkVar);
    f.Attr.Text = "ProcValue";
    page.Link.Apply();
    return true;
  };
  page.ShowAddLink();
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
}

} // namespace
} // namespace zr::test
