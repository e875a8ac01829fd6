/*
 * Tests TZantLink and the watchdog link groups through the ServerTest fixture, whose proc gains
 * links by AddLink and servers by NewServer. A link's Protocol follows the server it is bound to;
 * in these tests a DA server sits at index 0 and a PI server at index 1. A cross link instead
 * takes its value from another processor's component through OutProcOrder, OutOrder and OutAttr.
 * Binding one kind of source resets the other, and TagText is formed differently for each
 * protocol.
 */
#include <gtest/gtest.h>

#include "servers/ServerFixture.h"
#include "servers/znServerDA.h"
#include "servers/znServerPI.h"

namespace zr {
namespace {

using LinkTest = test::ServerTest;

TEST_F(LinkTest, NewLinkIsAnUnboundCrossLink) {
  proc->AddLink();
  const TZantLink &link = *proc->Links.back();
  EXPECT_EQ(link.Protocol, spInternal);
  EXPECT_EQ(ProtocolText(link.Protocol), "Internal");
  EXPECT_EQ(link.ServerID, -1);
  EXPECT_EQ(link.Attr, "ProcValue");
  EXPECT_EQ(link.OutAttr, "ProcValue");
  EXPECT_EQ(link.LinkDir, ldFromAttr);
  EXPECT_EQ(link.LinkHealth, 255);
  EXPECT_EQ(link.Value, "-");
  EXPECT_EQ(link.NodeIdText(), "Не задан NodeIDType");
  // The new link is the only one in proc->Links, so its list index is 0.
  EXPECT_EQ(link.ListIndex(), 0);
}

TEST_F(LinkTest, KindServerAndCrossSourceMoveTogether) {
  NewServer<TDAServer>();
  NewServer<TPIServer>();
  struct Case {
    const char *name;
    bool startCross; // else bound to server 0
    void (*op)(TZantLink &);
    std::uint8_t protocol;
    std::int32_t server;
    bool sourceKept;
  };
  // Take "bind a cross link": a cross link with source 2/7/"SV" bound to server 1 becomes PI, and
  // its source resets to OutOrder -1 and "ProcValue". With index 3, past the two servers, the
  // index is stored but the protocol stays internal, and the source is still reset. Setting a
  // source processor on a server-bound link makes it internal with ServerID -1. Arguments below -1
  // change nothing.
  const Case cases[] = {
      {"bind a cross link", true, [](TZantLink &l) { l.SetServerIndex(1); }, spPI, 1, false},
      {"unbind keeps the source", true, [](TZantLink &l) { l.SetServerIndex(-1); }, spInternal, -1, true},
      {"below -1 ignored", true, [](TZantLink &l) { l.SetServerIndex(-2); }, spInternal, -1, true},
      {"past the list keeps the kind", true, [](TZantLink &l) { l.SetServerIndex(3); }, spInternal, 3, false},
      {"a source processor", false, [](TZantLink &l) { l.SetOutProcOrder(2); }, spInternal, -1, true},
      {"no source processor", false, [](TZantLink &l) { l.SetOutProcOrder(-1); }, spDA, 0, false},
      {"source below -1 ignored", false, [](TZantLink &l) { l.SetOutProcOrder(-5); }, spDA, 0, false},
  };
  for (const Case &c : cases) {
    proc->AddLink();
    TZantLink &link = *proc->Links.back();
    if (c.startCross) {
      link.SetOutProcOrder(2);
      link.OutOrder = 7;
      link.OutAttr = "SV";
    } else {
      link.SetServerIndex(0);
    }
    c.op(link);
    EXPECT_EQ(link.Protocol, c.protocol) << c.name;
    EXPECT_EQ(link.ServerID, c.server) << c.name;
    // Source fields are checked only where they must survive a cross start or must have been
    // reset. A server-bound start that gains a source checks only protocol and server.
    if (c.sourceKept && c.startCross) {
      EXPECT_EQ(link.OutProcOrder, 2) << c.name;
      EXPECT_EQ(link.OutOrder, 7) << c.name;
      EXPECT_EQ(link.OutAttr, "SV") << c.name;
    } else if (!c.sourceKept) {
      EXPECT_EQ(link.OutOrder, -1) << c.name;
      EXPECT_EQ(link.OutAttr, "ProcValue") << c.name;
    }
  }
}

// Servers sit at index 0 (DA), 1 (PI) and 2 (a UA test double).
TEST_F(LinkTest, TagTextByKind) {
  NewServer<TDAServer>();
  NewServer<TPIServer>();
  NewServer<test::TServerDouble>(spUA);
  TVar &source = NewVar("Flow");
  const std::string longTag = std::string(200, 'x') + "ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ"; // 264 bytes

  proc->AddLink();
  TZantLink &da = *proc->Links.back();
  da.SetServerIndex(0);
  da.SetTag(longTag);
  // The tag is 200 ASCII bytes plus 32 two-byte letters. 200 + 27×2 = 254 bytes, and a 28th letter
  // would need bytes 255 and 256.
  EXPECT_EQ(da.TagText(), longTag.substr(0, 254)); // cut at a whole character within 255 bytes

  proc->AddLink();
  TZantLink &pi = *proc->Links.back();
  pi.SetServerIndex(1);
  pi.SetTag("SINUSOID");
  EXPECT_EQ(pi.TagText(), "SINUSOID");

  proc->AddLink();
  TZantLink &ua = *proc->Links.back();
  ua.SetServerIndex(2);
  ua.SetTag("ns = 3 ; s = Pump 1");
  EXPECT_EQ(ua.TagText(), "Не задан NodeIDType"); // the address shows once parsed
  // ParseNodeId fills the link's ns, NodeIDType, i and s fields from its Tag, dropping the spaces,
  // and only then does TagText show the address.
  ASSERT_TRUE(TZantLink::ParseNodeId(ua.Tag, ua.ns, ua.NodeIDType, ua.i, ua.s));
  EXPECT_EQ(ua.TagText(), "ns=3;s=Pump1");

  proc->AddLink();
  TZantLink &mqtt = *proc->Links.back();
  // Protocol is set directly to MQTT, and SetTag then stores the not-implemented text whatever it
  // is given.
  mqtt.Protocol = spMQTT;
  mqtt.SetTag("anything");
  EXPECT_EQ(mqtt.Tag, "Не реализовано");
  EXPECT_EQ(mqtt.TagText(), "Не реализовано");

  proc->AddLink();
  TZantLink &cross = *proc->Links.back();
  // A link made a cross link to its own processor ignores SetTag and keeps an empty Tag.
  cross.SetOutProcOrder(proc->Order);
  cross.SetTag("ignored");
  EXPECT_EQ(cross.Tag, "");
  cross.OutOrder = source.Order;
  cross.OutAttr = "SV";
  // A cross link's TagText is the source variable's name, a point, and OutAttr.
  EXPECT_EQ(cross.TagText(), "Flow.SV");
  // OutVarIndex is 0 because Flow is the only variable. An Order that belongs to a processor gives
  // -1 there, but a valid OutProcIndex.
  EXPECT_EQ(cross.OutVarIndex(), 0);
  cross.OutOrder = proc->Order; // not a variable
  EXPECT_EQ(cross.OutVarIndex(), -1);
  EXPECT_EQ(cross.OutProcIndex(), 0);

  // A protocol value outside the known ones gives an empty TagText.
  cross.Protocol = 9;
  EXPECT_EQ(cross.TagText(), "");
}

// TWDLink keeps ValueLink, read from the server, and ReqModeLink, written to it. Its setters move
// both links together and ignore negative arguments.
TEST_F(LinkTest, WatchdogLinksMoveTogether) {
  NewServer<TDAServer>();
  NewServer<TPIServer>();
  TVar &var = NewVar("MV");
  TWDLink wd(proc);
  EXPECT_EQ(wd.ValueLink->LinkDir, ldFromServer);
  EXPECT_EQ(wd.ReqModeLink->LinkDir, ldToServer);
  wd.SetServerIndex(1);
  wd.SetVarOrder(var.Order);
  wd.SetServerIndex(-1); // negatives change nothing
  wd.SetVarOrder(-1);
  for (const TZantLink *l : {wd.ValueLink.get(), wd.ReqModeLink.get()}) {
    EXPECT_EQ(l->ServerID, 1);
    EXPECT_EQ(l->Protocol, spPI);
    EXPECT_EQ(l->ComponentOrder, var.Order);
  }
  EXPECT_EQ(wd.VarIndex(), 0);
  EXPECT_EQ(wd.Protocol(), spPI);

  // The processor's WDProc keeps IsAliveLink and HeIsAliveLink tied to the owning processor's
  // Order. It refuses another Order and ignores a negative server index.
  TWDProc &heart = *proc->WDProc;
  EXPECT_EQ(heart.ProcOrder(), proc->Order);
  EXPECT_EQ(heart.IsAliveLink->Value, "1");
  heart.SetProcOrder(proc->Order + 1); // a foreign Order is refused
  heart.SetServerIndex(-3);
  heart.SetServerIndex(0);
  for (const TZantLink *l : {heart.IsAliveLink.get(), heart.HeIsAliveLink.get()}) {
    EXPECT_EQ(l->ComponentOrder, proc->Order);
    EXPECT_EQ(l->ServerID, 0);
    EXPECT_EQ(l->Protocol, spDA);
  }
  EXPECT_EQ(heart.ProcIndex(), 0);

  TWDLink copy(proc);
  copy.Action = 3;
  wd.ValueLink->Value = "12";
  // Assign copies Action and the fields of both links, as the copied value and server index show.
  copy.Assign(wd);
  EXPECT_EQ(copy.Action, wd.Action);
  EXPECT_EQ(copy.ValueLink->Value, "12");
  EXPECT_EQ(copy.ReqModeLink->ServerID, 1);
}

} // namespace
} // namespace zr
