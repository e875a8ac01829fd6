// The link, watchdog, server and timing pieces that the processor holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diag/znDiagnostic.h"
#include "model/znApp.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znVar.h"
#include "servers/znLink.h"
#include "support/FakeServer.h"

#include "AppFixture.h"

namespace zr::test {
namespace {

// Each test gets a new application whose one processor holds two fake servers, DA appended first
// and UA second, so server index 0 means DA and 1 means UA. It also holds one link, and the fake
// servers record their calls in journal.
class LinkTest : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    app = std::make_unique<TApp>();
    p = app->AddProcessor();
    p->AppendServer(MakeFakeServer(journal, "DA", spDA));
    p->AppendServer(MakeFakeServer(journal, "UA", spUA));
    p->AddLink();
    link = p->Links[0].get();
  }
  // The application is destroyed before the base fixture's teardown, so p and link dangle from
  // then on.
  void TearDown() override {
    app.reset();
    AppTest::TearDown();
  }
  std::vector<std::string> journal;
  std::unique_ptr<TApp> app;
  TProc *p = nullptr;
  TZantLink *link = nullptr;
};

// A new link is internal and bound to nothing: no server, no component (-1, type 255), "ProcValue"
// as both attributes, unset health, value "-", owned by p. SetLinkHealth stores the number it is
// given.
TEST_F(LinkTest, NewLinkIsAnUnboundCrossLink) {
  EXPECT_EQ(link->Protocol, spInternal);
  EXPECT_EQ(link->ServerID, -1);
  EXPECT_EQ(link->ComponentOrder, -1);
  EXPECT_EQ(link->ComponentType, 255);
  EXPECT_EQ(link->Attr, "ProcValue");
  EXPECT_EQ(link->OutAttr, "ProcValue");
  EXPECT_EQ(link->LinkDir, ldFromAttr);
  EXPECT_EQ(link->LinkHealth, lhUnset);
  EXPECT_EQ(link->Value, "-");
  EXPECT_EQ(link->Proc, p);
  EXPECT_EQ(link->NodeIdText(), "Не задан NodeIDType");
  link->SetLinkHealth(2);
  EXPECT_EQ(link->LinkHealth, 2);
}

// A server binding and a cross-link source exclude each other. A valid server index clears
// OutProcOrder, OutOrder and OutAttr, while -1 only unbinds and keeps the source.
TEST_F(LinkTest, ServerIndexAndCrossLinkSourceExcludeEachOther) {
  struct Row {
    std::int32_t index;
    std::uint8_t protocol;
    std::int32_t serverId;
    bool keepsSource;
  };
  const Row rows[] = {
      {-2, spInternal, -1, true}, // ignored
      {-1, spInternal, -1, true},
      {1, spUA, 1, false},
      {5, spInternal, 5, false}, // past the list: the kind stays
  };
  for (const Row &r : rows) {
    // Every row starts from the same source (processor 3, component 4, attribute "Value"), so each
    // row's clearing is seen on its own.
    link->SetOutProcOrder(3);
    link->OutOrder = 4;
    link->OutAttr = "Value";
    link->SetServerIndex(r.index);
    EXPECT_EQ(link->Protocol, r.protocol) << r.index;
    EXPECT_EQ(link->ServerID, r.serverId) << r.index;
    EXPECT_EQ(link->OutProcOrder, r.keepsSource ? 3 : -1) << r.index;
    EXPECT_EQ(link->OutOrder, r.keepsSource ? 4 : -1) << r.index;
    EXPECT_EQ(link->OutAttr, r.keepsSource ? "Value" : "ProcValue") << r.index;
  }
  // The other way round: -2 and -1 leave a DA binding alone, and a source processor of 1 turns the
  // link internal with ServerID -1.
  link->SetServerIndex(0);
  link->SetOutProcOrder(-2);
  EXPECT_EQ(link->Protocol, spDA);
  link->SetOutProcOrder(-1);
  EXPECT_EQ(link->OutProcOrder, -1);
  EXPECT_EQ(link->Protocol, spDA);
  link->SetOutProcOrder(1);
  EXPECT_EQ(link->Protocol, spInternal);
  EXPECT_EQ(link->ServerID, -1);
}

TEST_F(LinkTest, TagsByKind) {
  // The rows for DA, UA and PI show that SetTag keeps only the 254 single-byte characters and none
  // of the two-byte UTF-8 letter.
  const std::string longTag = std::string(254, 't') + "ж"; // 256 bytes
  struct Row {
    std::uint8_t kind;
    std::string stored;
  };
  const Row rows[] = {{spDA, std::string(254, 't')}, {spUA, std::string(254, 't')},
                      {spPI, std::string(254, 't')}, {spMQTT, "Не реализовано"},
                      {spInternal, "old"},           {0, "old"}};
  for (const Row &r : rows) {
    link->Protocol = r.kind;
    link->Tag = "old";
    link->SetTag(longTag);
    EXPECT_EQ(link->Tag, r.stored) << int(r.kind);
  }
  // For UA, TagText builds "ns=<ns>;s=<s>" when NodeIDType is the string kind; the unknown kind 9
  // gives empty text.
  link->Protocol = spUA;
  link->ns = 3;
  link->NodeIDType = kNodeIdString;
  link->s = "Level";
  EXPECT_EQ(link->TagText(), "ns=3;s=Level");
  link->Protocol = spMQTT;
  EXPECT_EQ(link->TagText(), "Не реализовано");
  link->Protocol = 9;
  EXPECT_EQ(link->TagText(), "");

  // A cross link shows its source component and attribute.
  TZantComponent *v = p->AddAndRegister(ctVar);
  // A cross link finds its source through OutProcOrder and OutOrder and prints the component's
  // name with OutAttr; an order with no component gives empty text.
  link->SetOutProcOrder(p->Order);
  link->OutOrder = v->Order;
  link->OutAttr = "Value";
  EXPECT_EQ(link->TagText(), "PV1.Value");
  link->OutOrder = 99;
  EXPECT_EQ(link->TagText(), "");
}

// A TWDLink starts with action 0, a ValueLink reading "WDValue" into a variable and a ReqModeLink
// writing "ReqMode". The processor's own watchdog links are bound to the processor itself with
// value "1".
TEST_F(LinkTest, WatchdogsStartWithTheirRoles) {
  TWDLink wd(p);
  EXPECT_EQ(wd.Action, 0);
  EXPECT_EQ(wd.ValueLink->LinkDir, ldFromServer);
  EXPECT_EQ(wd.ValueLink->Attr, "WDValue");
  EXPECT_EQ(wd.ValueLink->ComponentType, ctVar);
  EXPECT_EQ(wd.ReqModeLink->LinkDir, ldToServer);
  EXPECT_EQ(wd.ReqModeLink->Attr, "ReqMode");
  EXPECT_EQ(wd.ReqModeLink->ComponentType, ctVar);
  EXPECT_EQ(wd.ValueLink->Protocol, spInternal);

  TWDProc &hb = *p->WDProc;
  EXPECT_EQ(hb.IsAliveLink->LinkDir, ldToServer);
  EXPECT_EQ(hb.IsAliveLink->Attr, "IsAlive");
  EXPECT_EQ(hb.HeIsAliveLink->LinkDir, ldFromServer);
  EXPECT_EQ(hb.HeIsAliveLink->Attr, "HeIsAlive");
  for (const TZantLink *l : {hb.IsAliveLink.get(), hb.HeIsAliveLink.get()}) {
    EXPECT_EQ(l->ComponentType, ctProc);
    EXPECT_EQ(l->Value, "1");
    EXPECT_EQ(l->ComponentOrder, p->Order);
  }
  // SetProcOrder does not move the links off the owning processor's Order.
  hb.SetProcOrder(5); // not the owner's Order
  EXPECT_EQ(hb.IsAliveLink->ComponentOrder, p->Order);
  // The watchdog's ServerIndex follows the server index set on its IsAlive link.
  hb.IsAliveLink->SetServerIndex(1);
  EXPECT_EQ(hb.ServerIndex(), 1);

  // Recreated, the watchdog is unbound from servers but bound to the processor.
  p->RecreateWDProc();
  EXPECT_EQ(p->WDProc->ServerIndex(), -1);
  EXPECT_EQ(p->WDProc->HeIsAliveLink->ComponentOrder, p->Order);
}

// With AutoReconnect off, Reconnect returns false and calls nothing. With it on, Disconnect runs
// first, and a failed Disconnect returns false before any Connect, hence the three journal
// entries.
TEST(ServerTest, ReconnectNeedsAConnectionOrThePermission) {
  std::vector<std::string> journal;
  FakeServer s(journal, "S");
  EXPECT_FALSE(s.Reserved());
  s.AutoReconnect = false;
  EXPECT_FALSE(s.Reconnect());
  EXPECT_TRUE(journal.empty());
  s.AutoReconnect = true;
  EXPECT_TRUE(s.Reconnect());
  s.DisconnectResult = false;
  EXPECT_FALSE(s.Reconnect());
  EXPECT_EQ(journal, (std::vector<std::string>{"S.Disconnect", "S.Connect", "S.Disconnect"}));
}

TEST(TimeDiagTest, SeriesAreColouredByCountAndFoundByName) {
  TTimeDiag diag;
  for (int i = 1; i <= 11; ++i)
    diag.AddSeries("t" + std::to_string(i), "N" + std::to_string(i));
  // The expected colours fit palette entry (position + 1) modulo 10: item 0 takes entry 1, item 9
  // wraps to entry 0, and item 10 takes entry 1 again.
  EXPECT_EQ(diag.Items(0).GetColor(), TimingPalette[1]);
  EXPECT_EQ(diag.Items(9).GetColor(), TimingPalette[0]);
  EXPECT_EQ(diag.Items(10).GetColor(), TimingPalette[1]);
  // Lookup ignores letter case ("n3" finds "N3") and returns a reference to the stored series
  // itself.
  EXPECT_EQ(&diag.FindByName("n3"), &diag.Items(2));
  EXPECT_EQ(diag.FindByName("N11").Title(), "t11");
  try {
    diag.FindByName("Read");
    FAIL();
  } catch (const Error &e) {
    EXPECT_STREQ(e.what(), "Не найден ряд с таким именем!");
  }
  // An index outside 0..10 raises Error on either side.
  EXPECT_THROW(diag.Items(11), Error);
  EXPECT_THROW(diag.Items(-1), Error);
}

} // namespace
} // namespace zr::test
