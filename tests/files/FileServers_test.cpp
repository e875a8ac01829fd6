/*
 * Tests writing and reading OPC server settings, their tag links, cross links and watchdog
 * settings. Servers are added to the fixture's processor by protocol and written through
 * WriteServer into text by the fixture's Text helper. Reads take a TJSONDoc loaded from text and,
 * for arrays, positioned with SelectItem. ReadLink receives a server index, or -1 for a cross
 * link, and returns whether the link is bound to a component. Malformed fields raise Error.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ElementFixture.h"
#include "files/uJSON.h"
#include "files/znFileServers.h"
#include "model/znApp.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znVocabulary.h"
#include "servers/znLink.h"
#include "servers/znServer.h"
#include "servers/znServerDA.h"
#include "servers/znServerUA.h"
#include "support/ContextFixture.h"

namespace zr {
namespace {

class FileServers : public test::ElementFileTest {
protected:
  // A fatal assertion in a helper returns only from the helper, so the calling test keeps running
  // after a parse failure.
  static void Load(TJSONDoc &doc, const std::string &json) { ASSERT_TRUE(doc.LoadFromText(json)); }
};

TEST_F(FileServers, EachKindWritesOnlyItsOwnKeys) {
  const std::int32_t ua = p->AddServer(spUA);
  const std::int32_t da = p->AddServer(spDA);
  // AddServer returns the new server's index, which must not be negative.
  ASSERT_GE(ua, 0);
  ASSERT_GE(da, 0);
  const std::string uaText = Text([&](TJSONDoc &d) { WriteServer(d, *p->Servers[ua]); });
  const std::string daText = Text([&](TJSONDoc &d) { WriteServer(d, *p->Servers[da]); });
  // A UA server writes ServerAddress right after Protocol and no CLSID. A DA server writes CLSID
  // (empty here) and Host instead.
  EXPECT_NE(uaText.find("\"Protocol\":\"UA\",\"ServerAddress\""), std::string::npos) << uaText;
  EXPECT_EQ(uaText.find("CLSID"), std::string::npos);
  EXPECT_NE(daText.find("\"Protocol\":\"DA\",\"CLSID\":\"\",\"Host\""), std::string::npos) << daText;
  EXPECT_EQ(daText.find("ServerAddress"), std::string::npos);
}

TEST_F(FileServers, ProtocolsFormatsAndSeparators) {
  struct Row {
    const char *json;
    std::uint8_t kind;
  } kinds[] = {{R"({"Protocol":"ua"})", spUA},    {R"({"Protocol":"DA"})", spDA},
               {R"({"protocol":"Pi"})", spPI},    {R"({"Protocol":"MQTT"})", 0},
               {R"({"Protocol":"Internal"})", 0}, {R"({"Alias":"x"})", 0}};
  for (const Row &r : kinds) {
    TJSONDoc doc;
    Load(doc, r.json);
    EXPECT_EQ(ReadServerProtocol(doc), r.kind) << r.json;
  }

  const std::int32_t s = p->AddServer(spUA);
  TOPCServer &server = *p->Servers[s];
  // The separator is set to x first, so the value read in can be seen replacing it.
  server.SetDecSeparator('x');
  TJSONDoc doc;
  // Name is the older key for a UA server's address. An empty DateFormat falls back to dd.MM.yyyy,
  // a missing TimeFormat to HH:mm:ss, and an empty thousand separator to a space. Only the first
  // character of ".;" is used, and the two-byte Ж is replaced by ':'.
  Load(doc, R"({"Alias":"Сервер","Name":"opc.tcp://old","DateFormat":"","DecSeparator":".;",)"
            R"("TimeSeparator":"Ж","ThousandSeparator":""})");
  ReadServer(doc, server);
  EXPECT_EQ(server.Alias, "Сервер");
  EXPECT_EQ(static_cast<TUAServer &>(server).ServerAddress, "opc.tcp://old") << "the older key";
  EXPECT_EQ(server.GetDateFormat(), "dd.MM.yyyy");
  EXPECT_EQ(server.GetTimeFormat(), "HH:mm:ss");
  EXPECT_EQ(server.GetDecSeparator(), '.') << "the first character";
  EXPECT_EQ(server.GetTimeSeparator(), ':') << "never half a character";
  EXPECT_EQ(server.GetThousandSeparator(), ' ');
}

TEST_F(FileServers, LinksReadTheirOrdersAndKeepOnlyBoundOnes) {
  const std::int32_t s = p->AddServer(spUA);
  p->Links.push_back(std::make_unique<TZantLink>(p));
  TZantLink &link = *p->Links.back();
  TJSONDoc doc;
  Load(doc,
       R"({"L":[{"Tag":"ns=9;i=9","VarOrder":"5","ComponentOrder":"7","ComponentType":"4","LinkDir":"1",)"
       R"("i":"7","ns":"2","NodeIDType":"0"},)"
       R"({"Tag":"ns=2;i=8"},{"ComponentOrder":"x"},{"ComponentOrder":"1","LinkDir":"300"}]})");
  // The array is written as L and found as l, so array lookup also ignores case.
  ASSERT_TRUE(doc.FindArray("l"));
  doc.SelectItem(0);
  // The first item carries VarOrder 5 and ComponentType 4, but the link keeps ComponentOrder 7. ns
  // and i come from their own keys (2 and 7), not from the Tag text ns=9;i=9, and the protocol
  // comes from server s.
  EXPECT_TRUE(ReadLink(doc, link, s));
  EXPECT_EQ(link.ComponentOrder, 7);
  EXPECT_EQ(link.Protocol, spUA);
  EXPECT_EQ(link.ns, 2);
  EXPECT_EQ(link.i, 7);
  EXPECT_EQ(link.LinkDir, 1);

  TZantLink unbound(p);
  doc.SelectItem(1);
  EXPECT_FALSE(ReadLink(doc, unbound, s)) << "no component Order: dropped";
  TZantLink bad(p);
  doc.SelectItem(2);
  // A non-numeric ComponentOrder throws instead of dropping the link as unbound.
  EXPECT_THROW(ReadLink(doc, bad, s), Error);
  doc.SelectItem(3);
  EXPECT_THROW(ReadLink(doc, bad, s), Error) << "a byte field out of range fails the element";

  const std::string text = Text([&](TJSONDoc &d) { WriteLink(d, link); });
  // After LinkDir the written link carries i, ns, an empty s and NodeIDType, in that order.
  EXPECT_NE(text.find(R"("LinkDir":"1","i":"7","ns":"2","s":"","NodeIDType":"0")"), std::string::npos)
      << text;
}

TEST_F(FileServers, CrossLinksAndWatchdogs) {
  TZantLink cross(p);
  TJSONDoc doc;
  Load(doc,
       R"({"ComponentOrder":"3","OutProcOrder":"0","InputVarOrder":"4","OutOrder":"9","InputAttr":"a"})");
  // Server index -1 reads a cross link, which gets protocol spInternal. Its InputAttr is stored as
  // OutAttr and written back under that name, and no NodeIDType is written.
  EXPECT_TRUE(ReadLink(doc, cross, -1));
  EXPECT_EQ(cross.Protocol, spInternal);
  EXPECT_EQ(cross.OutProcOrder, 0);
  EXPECT_EQ(cross.OutOrder, 9);
  EXPECT_EQ(cross.OutAttr, "a");
  const std::string text = Text([&](TJSONDoc &d) { WriteLink(d, cross); });
  EXPECT_NE(text.find(R"("OutProcOrder":"0","OutOrder":"9","OutAttr":"a")"), std::string::npos) << text;
  EXPECT_EQ(text.find("NodeIDType"), std::string::npos);

  const std::int32_t s = p->AddServer(spUA);
  TWDLink wd(p);
  TJSONDoc wdDoc;
  Load(wdDoc, R"({"VarOrder":"12","Action":"2","nsInput":"3","NodeIDTypeVal":"3","sInput":"val",)"
              R"("nsOutput":"4","NodeIDTypeReq":"0","iOutput":"5"})");
  // sInput goes to the value link and iOutput to the request-mode link, each with its own ns and
  // NodeIDType.
  EXPECT_TRUE(ReadWDLink(wdDoc, wd, s));
  EXPECT_EQ(wd.VarOrder(), 12);
  EXPECT_EQ(wd.Action, 2);
  EXPECT_EQ(wd.ValueLink->s, "val");
  EXPECT_EQ(wd.ReqModeLink->i, 5);
  TWDLink none(p);
  TJSONDoc noneDoc;
  Load(noneDoc, R"({"Action":"1"})");
  // Without VarOrder the watchdog link is not bound, so ReadWDLink returns false.
  EXPECT_FALSE(ReadWDLink(noneDoc, none, s));

  // The processor's Order is set to 6 so that the alive link's ComponentOrder can be checked
  // against it.
  p->SetOrder(6);
  const std::int32_t da = p->AddServer(spDA);
  TJSONDoc procDoc;
  Load(procDoc, R"({"ItIsAliveTag":"in.new","taginput":"in.old","IsAliveTag":"out","iInput":"4"})");
  // Both ItIsAliveTag and the older taginput are present. The older key is read later and
  // overwrites the newer one, and iInput sets the i of HeIsAliveLink.
  ReadWDProc(procDoc, *p, da);
  EXPECT_EQ(p->GetWDServerID(), da);
  EXPECT_EQ(p->GetItIsAliveTag(), "in.old") << "the older key is read after and wins";
  EXPECT_EQ(p->GetIsAliveTag(), "out");
  EXPECT_EQ(p->WDProc->HeIsAliveLink->i, 4);
  EXPECT_EQ(p->WDProc->IsAliveLink->ComponentOrder, 6);
}

} // namespace
} // namespace zr
