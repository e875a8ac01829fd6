/*
 * Checks what a processor does to its links when a server's protocol changes, and when items of a
 * connected server are removed through deletions. Plain links are made through the fixture,
 * watchdog links and the processor's alive pair are tagged by hand, and the UA server is the test
 * double registered as the UA maker.
 */
#include <gtest/gtest.h>

#include "servers/ServerFixture.h"
#include "servers/znServerDA.h"
#include "servers/znServerPI.h"

namespace zr {
namespace {

using ServerProtocolTest = test::ServerTest;

TEST_F(ServerProtocolTest, ConversionKeepsLinksAndTags) {
  ctx().ServerMakers[spUA] = [] { return std::make_unique<test::TServerDouble>(spUA); };
  ASSERT_EQ(proc->AddServer(spDA), 0);
  ASSERT_EQ(proc->AddServer(spDA), 1);
  TVar &v = NewVar("V");
  TZantLink &plain = NewLink(v, "ProcValue", ldFromServer, "ns=2;s=Level", 0);
  TZantLink &other = NewLink(v, "ProcValue", ldFromServer, "ns=2;i=7", 1);
  proc->WDLinks.push_back(std::make_unique<TWDLink>(proc));
  TWDLink &wd = *proc->WDLinks.back();
  wd.SetServerIndex(0);
  wd.SetVarOrder(v.Order);
  wd.ValueLink->SetTag("ns=3;i=11");
  wd.ReqModeLink->SetTag("ns=3;s=Mode");
  proc->WDProc->SetServerIndex(0);
  proc->WDProc->IsAliveLink->SetTag("ns=1;i=1");
  proc->WDProc->HeIsAliveLink->SetTag("ns=1;i=2");

  // Only links on server 0 follow the change; other, on server 1, stays DA.
  proc->ChangeServerProtocol(0, spPI);
  EXPECT_EQ(proc->Servers[0]->Protocol, spPI);
  EXPECT_EQ(plain.Protocol, spPI);
  EXPECT_EQ(plain.TagText(), "ns=2;s=Level");
  EXPECT_EQ(other.Protocol, spDA);

  // The watchdog value and mode links and the processor's alive pair all sit on server 0, so each
  // of them moves to UA too.
  proc->ChangeServerProtocol(0, spUA);
  EXPECT_EQ(proc->Servers[0]->Protocol, spUA);
  for (const TZantLink *l : {&plain, wd.ValueLink.get(), wd.ReqModeLink.get(),
                             proc->WDProc->IsAliveLink.get(), proc->WDProc->HeIsAliveLink.get()})
    EXPECT_EQ(l->Protocol, spUA);
  EXPECT_EQ(plain.TagText(), "ns=2;s=Level"); // parsed from the stored tag
  EXPECT_EQ(wd.ValueLink->TagText(), "ns=3;i=11");
  EXPECT_EQ(proc->GetIsAliveTag(), "ns=1;i=1");

  proc->ChangeServerProtocol(0, spDA); // and back: the tags were kept
  EXPECT_EQ(plain.TagText(), "ns=2;s=Level");
  // The conversions neither add nor drop any link.
  EXPECT_EQ(proc->Links.size(), 2u);
}

TEST_F(ServerProtocolTest, DeletingWhileConnectedLeavesNoItemBehind) {
  test::TServerDouble &s = NewServer();
  TVar &a = NewVar("A");
  TVar &b = NewVar("B");
  NewLink(a, "ProcValue", ldFromServer, "RA");
  NewLink(b, "ProcValue", ldFromServer, "RB");
  proc->AddWDLink();
  proc->WDLinks.back()->SetServerIndex(0);
  proc->WDLinks.back()->SetVarOrder(a.Order);
  proc->AddWDLink();
  proc->WDLinks.back()->SetServerIndex(0);
  proc->WDLinks.back()->SetVarOrder(b.Order);
  s.Values = {{"RA", "1"}, {"RB", "2"}};
  ASSERT_TRUE(proc->ConnectServers());
  // Six items: one for each plain link and two for each watchdog link.
  ASSERT_EQ(test::ItemCount(s), 6u);

  proc->DeleteWDLink(1);
  EXPECT_EQ(test::ItemCount(s), 4u);
  proc->DeleteVar(0); // its link and watchdog go with it
  // Deleting A removes its plain link and its watchdog's two items: 4 - 3 = 1, which leaves B's
  // link.
  EXPECT_EQ(test::ItemCount(s), 1u);
  // The remaining item still reads RB into B, so the item left behind is B's own.
  EXPECT_TRUE(s.ReadData(0));
  EXPECT_DOUBLE_EQ(b.GetParamValue("procvalue"), 2);
  proc->DeleteServer(0);
  // Deleting the server removes the last link, which pointed at it.
  EXPECT_TRUE(proc->Links.empty());
}

} // namespace
} // namespace zr
