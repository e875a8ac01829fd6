#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "model/znConvert.h"
#include "servers/ServerFixture.h"

namespace zr {
namespace {

using test::TServerDouble;

class ServerBaseTest : public test::ServerTest {
protected:
  // One link in each of the four read and four write groups.
  void FillAllGroups(TServerDouble &s) {
    TVar &a = NewVar("A");
    NewLink(a, "ProcValue", ldFromServer, "CR", 0, true);
    NewLink(a, "SV", ldToServer, "CW", 0, true);
    NewLink(a, "ProcValue", ldFromServer, "R", 0);
    NewLink(a, "SV", ldToServer, "W", 0);
    proc->WDLinks.push_back(std::make_unique<TWDLink>(proc));
    TWDLink &wd = *proc->WDLinks.back();
    wd.SetServerIndex(0);
    wd.SetVarOrder(a.Order);
    wd.ValueLink->SetTag("WDR");
    wd.ReqModeLink->SetTag("WDW");
    proc->WDProc->SetServerIndex(0);
    proc->WDProc->HeIsAliveLink->SetTag("PR");
    proc->WDProc->IsAliveLink->SetTag("PW");
    for (const char *tag : {"CR", "R", "WDR", "PR"})
      s.Values[tag] = "1";
  }
  static std::vector<std::string> Exchanged(const TServerDouble &s) {
    std::vector<std::string> out;
    for (const auto &c : s.Calls)
      if (c.rfind("Read ", 0) == 0 || c.rfind("Write ", 0) == 0) out.push_back(c);
    return out;
  }
};

TEST_F(ServerBaseTest, GatesAndModes) {
  TServerDouble &s = NewServer();
  FillAllGroups(s);
  ASSERT_TRUE(s.Connect());
  ASSERT_EQ(test::ItemCount(s), 8u);
  struct Case {
    std::int32_t mode;
    bool read;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {0, true, {"Read CR", "Read R", "Read WDR", "Read PR"}},
      {1, true, {"Read CR"}},
      {2, true, {"Read R"}},
      {3, true, {"Read WDR"}},
      {4, true, {"Read PR"}},
      {5, true, {}},
      {-1, true, {}},
      {0, false, {"Write CW", "Write W", "Write WDW", "Write PW"}},
      {3, false, {"Write WDW"}},
      {4, false, {"Write PW"}},
      {7, false, {}},
  };
  for (const Case &c : cases) {
    s.Calls.clear();
    const bool result = c.read ? s.ReadData(c.mode) : s.WriteData(c.mode);
    EXPECT_EQ(result, !c.calls.empty()) << c.mode << c.read;
    EXPECT_EQ(Exchanged(s), c.calls) << c.mode << c.read;
  }

  // While no reconnection is due, a status other than "works" stops both passes, and so does a
  // closed server that may not reconnect.
  s.NoteFailedConnect();
  s.Status = ssNoAccess;
  s.Calls.clear();
  EXPECT_FALSE(s.ReadData(0));
  EXPECT_FALSE(s.WriteData(0));
  s.Status = ssRunning;
  s.Connected = false;
  s.AutoReconnect = false;
  EXPECT_FALSE(s.ReadData(0));
  EXPECT_TRUE(Exchanged(s).empty());
  // A server that may reconnect still exchanges while its status says it works.
  s.AutoReconnect = true;
  EXPECT_TRUE(s.ReadData(2));
}

TEST_F(ServerBaseTest, AServerThatDoesNotAnswerIsTriedAgainAfterItsSpacingWithTheSwitchOnOrOff) {
  for (const bool checks : {false, true}) {
    SCOPED_TRACE(checks ? "switch on" : "switch off");
    ExtraChecksGuard guard(checks);
    TServerDouble &s = NewServer();
    s.ConnectResult = false;
    EXPECT_FALSE(s.ReadData(0));
    EXPECT_EQ(s.Calls, (std::vector<std::string>{"Disconnect", "Connect"}));
    EXPECT_EQ(s.Status, ssNoConnection);
    EXPECT_EQ(s.RetryCount, 1);
    // Within the spacing nothing is tried, by either pass.
    s.Calls.clear();
    MonotonicNow += kReconnectSpacingNs - 1;
    EXPECT_FALSE(s.WriteData(0));
    EXPECT_FALSE(s.ReadData(0));
    EXPECT_TRUE(s.Calls.empty());
    // Then once more, and again after each spacing: automatic reconnection never gives up.
    MonotonicNow += 1;
    EXPECT_FALSE(s.ReadData(0));
    EXPECT_FALSE(s.WriteData(0));
    EXPECT_EQ(s.Calls, (std::vector<std::string>{"Disconnect", "Connect"}));
    EXPECT_TRUE(s.AutoReconnect);
    EXPECT_EQ(s.RetryCount, 2);
    EXPECT_EQ(s.GetStatusText(), "Нет соединения");

    // A connection that opens and does not answer waits its spacing as well.
    s.ConnectResult = true;
    s.Answering = false;
    SpacingPassed();
    s.Calls.clear();
    EXPECT_FALSE(s.ReadData(0));
    EXPECT_TRUE(s.Connected);
    EXPECT_FALSE(s.ReadData(0));
    EXPECT_EQ(std::count(s.Calls.begin(), s.Calls.end(), "Connect"), 1);

    // The server answers: the first pass after the spacing brings it back, in that very pass.
    s.Answering = true;
    SpacingPassed();
    EXPECT_TRUE(s.ReadData(0) || s.Status == ssRunning);
    EXPECT_TRUE(s.Connected);
    EXPECT_EQ(s.Status, ssRunning);
    EXPECT_EQ(s.RetryCount, 0);
  }

  // Without the permission nothing is tried at all.
  TServerDouble &off = NewServer();
  off.AutoReconnect = false;
  EXPECT_FALSE(off.ReadData(0));
  EXPECT_FALSE(off.TryReconnect());
  EXPECT_TRUE(off.Calls.empty() || off.Calls == std::vector<std::string>{"Disconnect"});
  EXPECT_EQ(off.RetryCount, 0);
}

TEST_F(ServerBaseTest, CodesOutOfRangeAreIgnored) {
  TServerDouble &s = NewServer();
  s.SetStatus(11);
  s.SetProtocol(0);
  s.SetProtocol(6);
  EXPECT_EQ(s.Status, ssUndefined);
  EXPECT_EQ(s.Protocol, spDA);
  s.SetStatus(ssReadOnly);
  s.SetProtocol(spPI);
  EXPECT_EQ(s.GetStatusText(), "Только чтение");
  EXPECT_EQ(ServerStatusText(200), "");
  EXPECT_EQ(s.GetCaption(), "Server Test (PI)");
  s.SetFormats("hh:nn", '-', "yyyy/mm/dd", '/', '.', ',');
  EXPECT_EQ(s.DateTimeFormatText(), "yyyy/mm/dd hh:nn");
  EXPECT_EQ(s.Formats.ShortTimeFormat, "hh:nn");
  EXPECT_EQ(s.GetTimeSeparator(), '-');
  EXPECT_EQ(s.GetDecSeparator(), '.');
  EXPECT_EQ(s.GetThousandSeparator(), ',');
}

TEST_F(ServerBaseTest, AddLinksSortsByKindAndDirection) {
  TServerDouble &s = NewServer();
  TServerDouble &other = NewServer();
  TVar &a = NewVar("A");
  TVar &b = NewVar("B");
  struct Case {
    bool control;
    std::uint8_t dir;
    TGroupIndex group; // where it lands; gOPCRead with expectAdded false means nowhere
    bool added;
  };
  const Case cases[] = {
      {true, ldFromServer, gControlRead, true}, {true, ldToServer, gControlWrite, true},
      {false, ldFromServer, gOPCRead, true},    {false, ldToServer, gOPCWrite, true},
      {false, ldFromAttr, gOPCRead, false},     {true, 7, gOPCRead, false},
  };
  // Before any plain link exists, the watchdogs of this server are not added either.
  proc->WDProc->SetServerIndex(0);
  proc->WDLinks.push_back(std::make_unique<TWDLink>(proc));
  proc->WDLinks.back()->SetServerIndex(0);
  proc->WDLinks.back()->SetVarOrder(a.Order);
  ASSERT_TRUE(s.Connect());
  EXPECT_EQ(test::ItemCount(s), 0u);
  s.Disconnect();

  for (const Case &c : cases)
    NewLink(a, "ProcValue", c.dir, "T", 0, c.control);
  NewLink(b, "ProcValue", ldFromServer, "Other", 1); // another server's link
  TZantLink &cross = NewLink(b, "ProcValue", ldFromServer, "", -1);
  cross.SetOutProcOrder(proc->Order);
  // An MV watchdog split over two servers goes nowhere.
  proc->WDLinks.push_back(std::make_unique<TWDLink>(proc));
  proc->WDLinks.back()->SetServerIndex(0);
  proc->WDLinks.back()->ReqModeLink->SetServerIndex(1);

  // Only a connected server adds.
  s.AddLinks();
  EXPECT_EQ(test::ItemCount(s), 0u);
  ASSERT_TRUE(s.Connect());
  for (const Case &c : cases) {
    if (!c.added) continue;
    const auto &items = s.Group(c.group).Items;
    ASSERT_EQ(items.size(), 1u) << s.Group(c.group).Name;
    EXPECT_EQ(items[0]->Link->LinkDir, c.dir);
    EXPECT_EQ(items[0]->Link->ControlLink, c.control);
  }
  EXPECT_EQ(s.Group(gWDRead).Items.size(), 1u);
  EXPECT_EQ(s.Group(gWDWrite).Items.size(), 1u);
  EXPECT_EQ(s.Group(gWDProcRead).Items[0]->Link, proc->WDProc->HeIsAliveLink.get());
  EXPECT_EQ(s.Group(gWDProcWrite).Items[0]->Link, proc->WDProc->IsAliveLink.get());
  EXPECT_EQ(test::ItemCount(s), 8u);
  EXPECT_EQ(test::ItemCount(other), 0u); // not connected
  EXPECT_EQ(s.Group(gOPCWrite).Items[0]->LinkIndex(), 3);
}

TEST_F(ServerBaseTest, VariableFlagsFollowTheItems) {
  TServerDouble &s = NewServer();
  TVar &in = NewVar("In");
  TVar &out = NewVar("Out");
  TVar &other = NewVar("Other");
  TZantLink &r = NewLink(in, "ProcValue", ldFromServer, "R");
  TZantLink &w = NewLink(out, "value", ldToServer, "W");
  NewLink(other, "SV", ldFromServer, "S"); // not the value: no flag
  r.Value = "12";
  ASSERT_TRUE(s.Connect());
  EXPECT_TRUE(in.LinkedRead);
  EXPECT_FALSE(in.LinkedWrite);
  EXPECT_TRUE(out.LinkedWrite);
  EXPECT_FALSE(other.LinkedRead);
  EXPECT_EQ(r.Value, "-");
  w.Value = "3,5";
  w.LinkHealth = lhOk;
  s.Group(gOPCWrite).ClearGroup();
  EXPECT_FALSE(out.LinkedWrite);
  EXPECT_EQ(w.Value, "(3,5)");
  EXPECT_EQ(w.LinkHealth, lhUnset);
  s.Disconnect();
  EXPECT_FALSE(in.LinkedRead);
  EXPECT_EQ(r.Value, "-"); // a requested value stays as it is
  EXPECT_EQ(r.LinkHealth, lhUnset);
  EXPECT_EQ(s.Status, ssNoConnection);
}

TEST_F(ServerBaseTest, ALinkMovedWhileConnectedIsExchangedWhereItNowBelongsOnly) {
  TServerDouble &a = NewServer();
  TServerDouble &b = NewServer();
  a.Values["T"] = "1";
  b.Values["T"] = "2";
  TVar &in = NewVar("In");
  TZantLink &link = NewLink(in, "ProcValue", ldFromServer, "T", 0);
  ASSERT_TRUE(proc->ConnectServers());
  struct Case {
    const char *what;
    std::function<void()> edit;
    const char *value; // the link's text after a read of both servers
    std::size_t inA;   // items of the link's kind in each server
    std::size_t inB;
    bool linkedRead;
  };
  const Case cases[] = {
      {"read on the first", [] {}, "1", 1, 0, true},
      // Later in the server order, earlier in it: either way the new server shows it.
      {"moved to the second", [&] { link.SetServerIndex(1); }, "2", 0, 1, true},
      {"moved back", [&] { link.SetServerIndex(0); }, "1", 1, 0, true},
      {"made a control link", [&] { link.ControlLink = true; }, "1", 1, 0, true},
      {"made a write", [&] { link.SetLinkDir(ldToServer); }, "1", 1, 0, false},
      {"made a cross link", [&] { link.SetOutProcOrder(proc->Order); }, "(1)", 0, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    c.edit();
    proc->ReadServers(0);
    proc->WriteServers(0);
    EXPECT_EQ(link.Value, c.value);
    EXPECT_EQ(test::ItemCount(a), c.inA);
    EXPECT_EQ(test::ItemCount(b), c.inB);
    EXPECT_EQ(in.LinkedRead, c.linkedRead);
  }
  EXPECT_EQ(link.LinkHealth, lhUnset);
}

TEST_F(ServerBaseTest, EachItemIsGuardedOnItsOwn) {
  TServerDouble &s = NewServer();
  TVar &a = NewVar("A");
  TVar &b = NewVar("B");
  TZantLink &bad = NewLink(a, "ProcValue", ldFromServer, "Bad");
  TZantLink &good = NewLink(b, "ProcValue", ldFromServer, "Good");
  TZantLink &orphan = NewLink(b, "ProcValue", ldFromServer, "Orphan");
  TZantLink &strict = NewLink(b, "Priority", ldFromServer, "Strict");
  TZantLink &badWrite = NewLink(a, "Comment", ldToServer, "BadW");
  TZantLink &goodWrite = NewLink(b, "Comment", ldToServer, "GoodW");
  TZantLink &ctlBad = NewLink(a, "SV", ldFromServer, "CtlBad", 0, true);
  TZantLink &wdGood = NewLink(b, "SV", ldFromServer, "Good2");
  (void)wdGood;
  orphan.SetComponentOrder(999); // an unregistered Order
  s.FailingTags = {"Bad", "BadW", "CtlBad"};
  s.Values = {{"Good", "7.5"}, {"Orphan", "1"}, {"Strict", "2.5x"}, {"Good2", "1"}, {"CtlBad", "1"}};
  ASSERT_TRUE(s.Connect());
  a.SetComment("2");
  b.SetComment("4,5");

  EXPECT_FALSE(s.Group(gOPCRead).ReadGroup()); // a failed item fails the group ...
  EXPECT_EQ(good.LinkHealth, lhOk);            // ... but the pass went on
  EXPECT_DOUBLE_EQ(TextToFloat(b.GetParam("procvalue")), 7.5);
  for (const TZantLink *l : {&bad, &orphan, &strict}) {
    EXPECT_EQ(l->LinkHealth, lhFailed) << l->Tag;
    EXPECT_EQ(l->Value, "-") << l->Tag;
  }
  EXPECT_TRUE(Log.empty());

  EXPECT_FALSE(s.Group(gOPCWrite).WriteGroup());
  EXPECT_EQ(goodWrite.LinkHealth, lhOk);
  EXPECT_EQ(s.Written["GoodW"], "4,5");
  EXPECT_EQ(badWrite.LinkHealth, lhFailed);
  EXPECT_EQ(badWrite.Value, "(2)");

  // Mode 0 still reaches every group after the control group fails; the answer is "any succeeded".
  s.Calls.clear();
  EXPECT_TRUE(s.ReadData(0));
  EXPECT_EQ(ctlBad.LinkHealth, lhFailed);
  EXPECT_NE(std::find(s.Calls.begin(), s.Calls.end(), "Read Good"), s.Calls.end());
  // A group whose items all read fine but none healthy answers false; empty groups answer by kind.
  EXPECT_TRUE(s.Group(gWDRead).ReadGroup());
  EXPECT_TRUE(s.Group(gWDWrite).WriteGroup());
}

} // namespace
} // namespace zr

namespace zr {
namespace {

TEST_F(ServerBaseTest, DeliveryIntoComponents) {
  TServerDouble &s = NewServer();
  TVar &v = NewVar("V");
  struct Case {
    const char *attr;
    const char *server;
    const char *key;
    const char *expected;
  };
  const Case cases[] = {
      // A server's true may come as "-1": a Boolean attribute takes any non-zero number as true.
      {"Limited", "-1", "limited", "true"},
      {"Limited", "0", "limited", "false"},
      {"Limited", "2,5", "limited", "true"},
      {"Limited", "да", "limited", "true"},
      {"Limited", "false", "limited", "false"},
      {"Hidden", "-1", "hidden", "true"},
      // Numbers keep it.
      {"Value", "-1", "value", "-1"},
      {"Comment", "-1", "comment", "-1"},
      // A read-only attribute is left alone.
      {"Role", "CV", "role", nullptr},
  };
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const std::string tag = "T" + std::to_string(k);
    NewLink(v, cases[k].attr, ldFromServer, tag);
    s.Values[tag] = cases[k].server;
  }
  ASSERT_TRUE(s.Connect());
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    v.SetParam("limited", "true");
    v.SetParam("hidden", "false");
    const std::string before = v.GetParam(cases[k].key);
    TOPCItem &item = *s.Group(gOPCRead).Items[k];
    s.ReadItem(item);
    EXPECT_EQ(v.GetParam(cases[k].key), cases[k].expected ? cases[k].expected : before)
        << cases[k].attr << " " << cases[k].server;
    EXPECT_EQ(item.Link->LinkHealth, lhOk);
    EXPECT_EQ(item.Link->Value, cases[k].server); // the link shows what the server said
  }
  // The processor's flags follow the same rule.
  TZantLink &flag = NewLink(*proc, "ReCalcOn", ldFromServer, "Flag");
  s.Values["Flag"] = "-1";
  s.RebuildGroups();
  EXPECT_TRUE(s.ReadData(2));
  EXPECT_EQ(flag.LinkHealth, lhOk);
  EXPECT_TRUE(proc->recalcon);
}

} // namespace
} // namespace zr

namespace zr {
namespace {

class ServerFailureTest : public ServerBaseTest {
protected:
  void SetUp() override {
    ServerBaseTest::SetUp();
    ctx().ExchangePrn.SetCallback([this](const std::string &text) { Told.push_back(text); });
  }
  std::vector<std::string> Told;
};

TEST_F(ServerFailureTest, AnUnansweredPassFailsTheLinksOfItsModeAndTheOutageIsToldOnce) {
  TServerDouble &s = NewServer();
  FillAllGroups(s);
  ASSERT_TRUE(s.Connect());
  ASSERT_TRUE(s.ReadData(0));
  ASSERT_TRUE(s.WriteData(0));
  // The links in group order: control, other, MV watchdog, processor watchdog; read before write.
  const std::vector<TZantLink *> links = {proc->Links[0].get(),
                                          proc->Links[1].get(),
                                          proc->Links[2].get(),
                                          proc->Links[3].get(),
                                          proc->WDLinks[0]->ValueLink.get(),
                                          proc->WDLinks[0]->ReqModeLink.get(),
                                          proc->WDProc->HeIsAliveLink.get(),
                                          proc->WDProc->IsAliveLink.get()};
  s.Answering = false;
  s.UpdateStatus();
  // A reconnection was just tried: none is due during these passes.
  s.NoteFailedConnect();
  struct Case {
    std::int32_t mode;
    bool read;
    std::vector<bool> failed; // per link above
  };
  const Case cases[] = {
      {1, true, {1, 0, 0, 0, 0, 0, 0, 0}},  {2, false, {0, 0, 0, 1, 0, 0, 0, 0}},
      {3, true, {0, 0, 0, 0, 1, 0, 0, 0}},  {4, false, {0, 0, 0, 0, 0, 0, 0, 1}},
      {5, true, {0, 0, 0, 0, 0, 0, 0, 0}},  {0, true, {1, 0, 1, 0, 1, 0, 1, 0}},
      {0, false, {0, 1, 0, 1, 0, 1, 0, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + (c.read ? " read" : " write"));
    for (TZantLink *l : links) {
      l->LinkHealth = lhOk;
      l->Value = "1";
    }
    s.Calls.clear();
    EXPECT_FALSE(c.read ? s.ReadData(c.mode) : s.WriteData(c.mode));
    EXPECT_TRUE(Exchanged(s).empty());
    std::int32_t count = 0;
    for (std::size_t k = 0; k < links.size(); ++k) {
      const bool writeLink = k % 2 == 1;
      EXPECT_EQ(links[k]->LinkHealth, c.failed[k] ? lhFailed : lhOk) << k;
      // A read that brought nothing shows "-"; a value not written is shown as such.
      EXPECT_EQ(links[k]->Value, !c.failed[k] ? "1" : writeLink ? "(1)" : "-") << k;
      count += c.failed[k] ? 1 : 0;
    }
    EXPECT_EQ(s.PassFailures, count);
  }
  EXPECT_TRUE(s.Outage);
  EXPECT_EQ(Told,
            (std::vector<std::string>{"Ошибка: сервер Server Test не отвечает, обмен данными прерван"}));

  s.Answering = true;
  s.UpdateStatus();
  EXPECT_TRUE(s.ReadData(0));
  EXPECT_TRUE(s.WriteData(0));
  EXPECT_FALSE(s.Outage);
  EXPECT_EQ(s.PassFailures, 0);
  for (TZantLink *l : links)
    EXPECT_EQ(l->LinkHealth, lhOk);
  ASSERT_EQ(Told.size(), 2u);
  EXPECT_EQ(Told[1], "Сервер Server Test снова отвечает, обмен данными восстановлен");

  // A connection lost for good fails the links outside any group; closing it sets them back.
  s.Answering = false;
  s.UpdateStatus();
  s.SetConnected(false);
  EXPECT_FALSE(s.ReadData(2));
  EXPECT_EQ(links[2]->LinkHealth, lhFailed);
  EXPECT_EQ(Told.size(), 3u);
  EXPECT_FALSE(s.ReadData(2));
  EXPECT_EQ(Told.size(), 3u);
  s.Disconnect();
  EXPECT_EQ(links[2]->LinkHealth, lhUnset);
  EXPECT_EQ(links[2]->Value, "-");
  EXPECT_EQ(links[3]->LinkHealth, lhUnset);
  EXPECT_EQ(links[3]->Value, "(0)"); // what the last write sent, no longer live
}

TEST_F(ServerFailureTest, ANumericAttributeRefusesATextThatIsNoNumberAndSaysWhyOnce) {
  ctx().DecimalMark = ',';
  TServerDouble &s = NewServer();
  TVar &v = NewVar("TI_FEED");
  v.SetParam("procvalue", "135");
  v.SetParam("priority", "2");
  struct Case {
    const char *attr;
    const char *server;
    const char *key;
    const char *after; // null: refused, the attribute keeps its text
  };
  const Case cases[] = {
      {"ProcValue", "abc", "procvalue", nullptr},
      {"ProcValue", "", "procvalue", nullptr},
      {"ProcValue", "12,5 кг", "procvalue", nullptr},
      {"Priority", "x3", "priority", nullptr},
      {"ProcValue", " 136,5 ", "procvalue", "136,5"},
      {"ProcValue", "1.5E2", "procvalue", "150"},
      {"Priority", "3", "priority", "3"},
      // Texts and dates are no numbers and need none.
      {"Comment", "abc", "comment", "abc"},
      {"LabTime", "05.03.2024 10:15:00", "labtime", "05.03.2024 10:15:00"},
  };
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const std::string tag = "T" + std::to_string(k);
    NewLink(v, cases[k].attr, ldFromServer, tag);
    s.Values[tag] = cases[k].server;
  }
  s.ServerFormats = false;
  ASSERT_TRUE(s.Connect());
  std::size_t refused = 0;
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const Case &c = cases[k];
    SCOPED_TRACE(std::string(c.attr) + " <- \"" + c.server + "\"");
    const std::string before = v.GetParam(c.key);
    TOPCItem &item = *s.Group(gOPCRead).Items[k];
    // Read twice: a failure that stays is told once.
    EXPECT_EQ(s.ReadItem(item), c.after != nullptr);
    EXPECT_EQ(s.ReadItem(item), c.after != nullptr);
    EXPECT_EQ(v.GetParam(c.key), c.after ? c.after : before);
    EXPECT_EQ(item.Link->LinkHealth, c.after ? lhOk : lhFailed);
    EXPECT_EQ(item.Link->Value, c.after ? c.server : "-");
    if (c.after == nullptr) {
      ++refused;
      ASSERT_EQ(Told.size(), refused);
      EXPECT_EQ(Told.back(), "Ошибка: связь TI_FEED." + std::string(c.attr) + " (T" + std::to_string(k) +
                                 ", Server Test): значение \"" + c.server + "\" не является числом");
    }
  }
  EXPECT_EQ(Told.size(), refused);
  // After a good read the same failure is told again; failures that stayed are not.
  s.Values["T0"] = "140";
  s.ReadData(2);
  s.Values["T0"] = "abc";
  s.ReadData(2);
  s.ReadData(2);
  EXPECT_EQ(Told.size(), refused + 1);
  EXPECT_EQ(s.PassFailures, static_cast<std::int32_t>(refused));
}

} // namespace
} // namespace zr
