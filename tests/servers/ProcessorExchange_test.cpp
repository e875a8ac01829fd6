/*
 * Checks how a processor exchanges link values with two server doubles: server 0 uses a decimal
 * point, ISO dates and a space as thousands mark, and server 1 uses the standard formats. Links
 * and watchdogs name their server by index, so connecting places each item on its own server. The
 * tests cover conversion in both directions, heartbeat echoes, date attributes, and how items go
 * away when links, watchdogs or variables are freed. ProcessorStepTest adds one variable that is
 * read from server 0 and written to server 1, for Calculate and for the probes.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "model/znConvert.h"
#include "servers/ServerFixture.h"

namespace zr {
namespace {

using test::TServerDouble;

// The order of NewServer calls fixes the indexes: the first server made is 0 and the second is 1,
// and every link below relies on that.
class ProcessorExchangeTest : public test::ServerTest {
protected:
  // Server 0 speaks with a point and ISO dates, server 1 the standard format.
  void SetUp() override {
    ServerTest::SetUp();
    iso = &NewServer();
    // The arguments are time format, time separator, date format, date separator, decimal mark and
    // thousands mark, the same order the ServerBase tests read back through the getters.
    iso->SetFormats("hh:nn:ss", ':', "yyyy-mm-dd", '-', '.', ' ');
    plain = &NewServer();
  }
  TServerDouble *iso = nullptr;
  TServerDouble *plain = nullptr;
};

// Server 0 gets four items: Text, Out, and the processor watchdog's Echo and Beat. Server 1 gets
// only Back.
TEST_F(ProcessorExchangeTest, ValuesMoveBothWaysInEachServersFormat) {
  TVar &v = NewVar("V");
  NewLink(*proc, "Comment", ldFromServer, "Text", 0);
  NewLink(*proc, "Comment", ldToServer, "Back", 1);
  NewLink(v, "Comment", ldToServer, "Out", 0);
  proc->WDProc->SetServerIndex(0);
  proc->WDProc->HeIsAliveLink->SetTag("Echo");
  proc->WDProc->IsAliveLink->SetTag("Beat");
  // The write pass sends this counter to the Beat tag as text.
  proc->isalive = 41;
  iso->Values = {{"Text", "12.5"}, {"Echo", "40"}};
  // "3,25" is in the standard format, so it reaches server 0 as "3.25".
  v.SetComment("3,25");

  EXPECT_TRUE(proc->ConnectServers());
  EXPECT_TRUE(proc->opcmode);
  EXPECT_EQ(test::ItemCount(*iso), 4u);
  EXPECT_EQ(test::ItemCount(*plain), 1u);

  // Mode 0 reads every group, so the plain Text link and the watchdog Echo are both read in one
  // pass.
  EXPECT_TRUE(iso->ReadData(0));
  EXPECT_EQ(proc->Comment, "12,5"); // the server's number in the standard format
  EXPECT_EQ(proc->heisalive, 40);   // the partner's echo
  EXPECT_EQ(proc->WDProc->HeIsAliveLink->LinkHealth, lhOk);

  EXPECT_TRUE(proc->WriteServers(0));
  EXPECT_EQ(iso->Written["Out"], "3.25");
  EXPECT_EQ(iso->Written["Beat"], "41");
  // Back goes to the standard-format server, so the comma is kept.
  EXPECT_EQ(plain->Written["Back"], "12,5");
  EXPECT_EQ(proc->WDProc->IsAliveLink->Value, "41");

  // After disconnecting, the last sent value is kept but wrapped in parentheses, and the items are
  // removed.
  EXPECT_TRUE(proc->DisconnectServers());
  EXPECT_EQ(proc->WDProc->IsAliveLink->Value, "(41)");
  EXPECT_EQ(test::ItemCount(*iso), 0u);
}

// The access lookup is changed so that the processor's heisalive counts as read-only. Mode 2 reads
// only plain links, so Other is refused and heisalive stays 0. Mode 4 reads the processor watchdog
// group, and its echo still lands: 17.
TEST_F(ProcessorExchangeTest, HeartbeatEchoIsKeptEvenWhereTheTableSaysReadOnly) {
  const auto shipped = ctx().AccessLetter;
  // Only the (ctProc, "heisalive") pair changes; every other lookup falls through to the copied
  // original.
  ctx().AccessLetter = [shipped](std::uint8_t type, const std::string &key) {
    return type == ctProc && key == "heisalive" ? 'r' : shipped(type, key);
  };
  proc->WDProc->SetServerIndex(1);
  proc->WDProc->HeIsAliveLink->SetTag("Echo");
  NewLink(*proc, "HeIsAlive", ldFromServer, "Other", 1); // any other link obeys the table
  plain->Values = {{"Echo", "17"}, {"Other", "99"}};
  ASSERT_TRUE(proc->ConnectServers());
  EXPECT_TRUE(plain->ReadData(2));
  EXPECT_EQ(proc->heisalive, 0);
  EXPECT_TRUE(plain->ReadData(4));
  EXPECT_EQ(proc->heisalive, 17);
}

// Reading with mode 2: the link keeps the server's ISO text, while the attribute gets the standard
// dd.mm.yyyy form.
TEST_F(ProcessorExchangeTest, DatesAreConvertedForTheDateAttributes) {
  TVar &v = NewVar("Lab");
  TZantLink &in = NewLink(v, "LabTime", ldFromServer, "When", 0);
  NewLink(v, "LabTime", ldToServer, "WhenOut", 0);
  iso->Values = {{"When", "2024-03-05 10:15:00"}};
  ASSERT_TRUE(proc->ConnectServers());
  EXPECT_TRUE(iso->ReadData(2));
  EXPECT_EQ(in.Value, "2024-03-05 10:15:00");
  EXPECT_EQ(v.GetParamRaw("labtime"), "05.03.2024 10:15:00");
  // A date-time number kept by the variable goes out as it is.
  v.SetParam("labtime", "44562,0000115741");
  EXPECT_TRUE(iso->WriteData(2));
  EXPECT_EQ(iso->Written["WhenOut"], v.GetParamRaw("labtime"));
}

// Five items on server 0: RA, RB and WB, plus the two items of the added watchdog. Deleting RA
// leaves four, and clearing the watchdogs leaves RB and WB.
TEST_F(ProcessorExchangeTest, FreeingLinksAndVariablesWhileConnectedIsClean) {
  TVar &a = NewVar("A");
  TVar &b = NewVar("B");
  NewLink(a, "ProcValue", ldFromServer, "RA", 0);
  NewLink(b, "ProcValue", ldFromServer, "RB", 0);
  NewLink(b, "Comment", ldToServer, "WB", 0);
  proc->WDLinks.push_back(std::make_unique<TWDLink>(proc));
  proc->WDLinks.back()->SetServerIndex(0);
  proc->WDLinks.back()->SetVarOrder(a.Order);
  iso->Values = {{"RA", "1"}, {"RB", "2"}};
  ASSERT_TRUE(proc->ConnectServers());
  ASSERT_EQ(test::ItemCount(*iso), 5u);
  EXPECT_TRUE(a.LinkedRead);

  proc->DeleteLink(0);
  EXPECT_EQ(test::ItemCount(*iso), 4u);
  EXPECT_FALSE(a.LinkedRead); // its item went with the link
  proc->WDLinks.clear();
  EXPECT_EQ(test::ItemCount(*iso), 2u);

  // A variable freed behind the servers' back: its links fail, and freeing them later is quiet.
  const std::int32_t order = b.Order;
  // The variable is unregistered and erased without the servers being told. Its links keep the old
  // ComponentOrder, so reads and writes fail for them instead of touching freed memory.
  app->UnregisterComponent(&b);
  proc->Vars.erase(
      std::find_if(proc->Vars.begin(), proc->Vars.end(), [&](const auto &v) { return v.get() == &b; }));
  EXPECT_FALSE(iso->ReadData(2));
  EXPECT_EQ(proc->Links[0]->LinkHealth, lhFailed);
  EXPECT_EQ(proc->Links[0]->ComponentOrder, order);
  EXPECT_FALSE(iso->WriteData(2));
  while (!proc->Links.empty())
    proc->DeleteLink(0);
  EXPECT_EQ(test::ItemCount(*iso), 0u);

  // The processor watchdog made again drops its old items too.
  proc->WDProc->SetServerIndex(0);
  iso->Disconnect();
  ASSERT_TRUE(iso->Connect());
  EXPECT_EQ(test::ItemCount(*iso), 0u); // no plain links: no watchdog items
  NewLink(a, "ProcValue", ldFromServer, "RA", 0);
  iso->RebuildGroups();
  // Three items: RA plus the processor watchdog's two links, which are now added because a plain
  // link exists. RecreateWDProc then removes the two old watchdog items, leaving RA.
  EXPECT_EQ(test::ItemCount(*iso), 3u);
  proc->RecreateWDProc();
  EXPECT_EQ(test::ItemCount(*iso), 1u);
}

} // namespace
} // namespace zr

namespace zr {
namespace {

// Both processor and variable are switched to active modes, so that Calculate and the probes carry
// out the exchange.
class ProcessorStepTest : public ProcessorExchangeTest {
protected:
  void SetUp() override {
    ProcessorExchangeTest::SetUp();
    v = &NewVar("V");
    NewLink(*v, "ProcValue", ldFromServer, "PV", 0);
    NewLink(*v, "Comment", ldToServer, "Out", 1);
    iso->Values["PV"] = "12.5";
    v->SetComment("2,5");
    proc->SetModesActive();
    v->SetModesActive();
  }
  TVar *v = nullptr;
};

TEST_F(ProcessorStepTest, AStepReadsAndWritesInEachServersFormat) {
  // The same step runs with extra checks off and on. Each round connects again and disconnects at
  // the end, and clears plain->Written, so no round sees the previous one's items or output.
  for (const bool checks : {false, true}) {
    ExtraChecksGuard guard(checks);
    iso->Values["PV"] = checks ? "-0.75" : "12.5";
    plain->Written.clear();
    ASSERT_TRUE(proc->ConnectServers());
    proc->Calculate();
    EXPECT_DOUBLE_EQ(v->GetParamValue("procvalue"), checks ? -0.75 : 12.5) << checks;
    EXPECT_EQ(plain->Written["Out"], "2,5") << checks;
    EXPECT_EQ(proc->Links[0]->LinkHealth, lhOk) << checks;
    proc->DisconnectServers();
  }
}

// Each probe connects, does one exchange and disconnects, so afterwards the read link's value is
// wrapped in parentheses and the server reports not connected.
TEST_F(ProcessorStepTest, ProbesConnectForOneExchange) {
  EXPECT_TRUE(proc->ProbeRead());
  EXPECT_DOUBLE_EQ(v->GetParamValue("procvalue"), 12.5);
  EXPECT_EQ(proc->Links[0]->Value, "(12.5)"); // stale once the probe has disconnected
  EXPECT_FALSE(iso->Connected);
  v->SetComment("-3,125");
  EXPECT_TRUE(proc->ProbeWrite());
  EXPECT_EQ(plain->Written["Out"], "-3,125");
  EXPECT_FALSE(plain->Connected);
}

} // namespace
} // namespace zr
