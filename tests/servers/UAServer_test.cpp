// The OPC UA server of a processor against the loopback test server: connecting, reading and writing
// through the links, the failure states, and what the server holds afterwards.
#include "UALibraryTest.h"
#include "servers/ServerFixture.h"
#include "servers/znServerUA.h"
#include "support/DelayProxy.h"
#include "support/UATestServer.h"

#include <chrono>
#include <functional>
#include <memory>

namespace zr::test {
namespace {

// 2024-03-05 10:15:00 UTC, the test server's DateTime node.
constexpr UA_DateTime kMarch5 = 133541073000000000;
constexpr UA_DateTime kSecond = 10000000;

class TCountingUAServer : public TUAServer {
public:
  int Connects = 0;
  bool Connect() override {
    ++Connects;
    return TUAServer::Connect();
  }
};

class UAServerTest : public ServerTest {
protected:
  void SetUp() override {
    ServerTest::SetUp();
    ctx().ExchangePrn.SetCallback([this](const std::string &text) { Told.push_back(text); });
    ASSERT_TRUE(LoadOPCUALibrary());
    server_ = std::make_unique<TUATestServer>();
    side_ = UANewClient();
    ASSERT_EQ(UAConnectWhenReady(side_, server_->Address()), UA_STATUSCODE_GOOD);
  }
  void TearDown() override {
    proc = nullptr;
    app.reset();
    UAFreeClient(side_);
    EXPECT_TRUE(FreeOPCUALibrary());
    EXPECT_EQ(OPCUALibraryRefCount(), 0);
    server_.reset();
    ServerTest::TearDown();
  }

  template <class Server = TUAServer> Server &NewUA(const std::string &address) {
    Server &ua = NewServer<Server>();
    ua.ServerAddress = address;
    return ua;
  }
  // A variable whose comment a link reads or writes.
  TZantLink &CommentLink(const std::string &tag, std::uint8_t dir, const std::string &comment,
                         std::int32_t server = 0, bool control = false) {
    TVar &var = NewVar("V" + std::to_string(proc->Vars.size()));
    var.SetParam("comment", comment);
    return NewLink(var, "Comment", dir, tag, server, control);
  }
  static std::string Comment(const TZantLink &link) { return LinkedComponent(link).GetParam("comment"); }

  // What the server holds, read by a client of its own: "<type index>:<value>" or the status.
  std::string Held(const UA_NodeId &node) {
    TUAVariant value;
    const UA_StatusCode rc = UAReadValue(side_, node, value.Get());
    return rc == UA_STATUSCODE_GOOD ? Show(value.Get()) : UAStatusText(rc);
  }
  std::string Held(std::string_view node) { return Held(UANodeIdString(2, node).Get()); }
  std::string HeldSentinel() { return Held(UANodeIdNumeric(2, 1).Get()); }
  int OtherSessions(int expected) { return test::OtherSessions(side_, expected); }
  void Hold(std::string_view node, const std::function<UA_StatusCode(UA_Variant &)> &set) {
    TUAVariant value;
    ASSERT_EQ(set(value.Get()), UA_STATUSCODE_GOOD);
    ASSERT_EQ(UAWriteValue(side_, UANodeIdString(2, node).Get(), value.Get()), UA_STATUSCODE_GOOD);
  }

  // On a loaded machine a first session can miss the client's 500 ms time-out: try again.
  bool ConnectWhenReady(std::int32_t index) {
    for (int attempt = 0; attempt < 20; ++attempt)
      if (proc->ConnectServer(index)) return true;
    return false;
  }

  // A running processor with its OPC switch on, as the simulation page leaves it.
  void SwitchOn() {
    proc->SetReqMode(cmActive);
    bool connected = false;
    for (int attempt = 0; attempt < 20 && !connected; ++attempt)
      connected = proc->ConnectServers();
    ASSERT_TRUE(connected);
    ASSERT_TRUE(proc->opcmode);
  }
  TVar &ActiveVar(const std::string &name, TVarRole role) {
    TVar &var = NewVar(name);
    var.Role = role;
    var.SetReqMode(cmActive);
    return var;
  }

  std::unique_ptr<TUATestServer> server_;
  UA_Client *side_ = nullptr;
  std::vector<std::string> Told;
};

const char *const kOutage = "Ошибка: сервер Server UA не отвечает, обмен данными прерван";
const char *const kBack = "Сервер Server UA снова отвечает, обмен данными восстановлен";

TEST_F(UAServerTest, ConnectionPathsAndSilentLibrary) {
  testing::internal::CaptureStdout();
  TUAServer &empty = NewUA("");
  TUAServer &closed = NewUA("opc.tcp://127.0.0.1:1");
  TUAServer &ua = NewUA(server_->Address());
  EXPECT_EQ(ua.Alias, "Server UA");
  EXPECT_EQ(ua.Protocol, spUA);
  EXPECT_EQ(ua.StatusResultText(0), "No Client - no status");
  EXPECT_NE(dynamic_cast<TUAServer *>(MakeServer(spUA).get()), nullptr);

  EXPECT_FALSE(empty.Connect());
  EXPECT_EQ(empty.Client, nullptr);

  EXPECT_FALSE(proc->ConnectServer(1));
  EXPECT_TRUE(UA_StatusCode_isBad(closed.LastStatus));
  EXPECT_FALSE(closed.Connected);
  EXPECT_EQ(closed.Client, nullptr);
  EXPECT_EQ(closed.Status, ssUndefined);

  TZantLink &control = CommentLink("ns=2;s=Int16", ldFromServer, "", 2, true);
  TZantLink &read = CommentLink("ns=2;s=Int32", ldFromServer, "", 2);
  TZantLink &write = CommentLink("ns=2;s=UInt32", ldToServer, "17", 2);
  CommentLink("ns=2;s=Double", ldFromServer, "", 1); // another server's link stays out

  ASSERT_TRUE(ConnectWhenReady(2));
  EXPECT_TRUE(ua.Connected);
  EXPECT_EQ(ua.GetStatusText(), "Работает");
  EXPECT_EQ(ua.StatusResultText(ua.LastStatus), "Результат: [0] Good");
  EXPECT_EQ(ua.StatusResultText(UA_STATUSCODE_BADNOTWRITABLE), "Результат: [803B0000] BadNotWritable");
  EXPECT_EQ(ua.Group(gControlRead).Items.size(), 1u);
  EXPECT_EQ(ua.Group(gOPCRead).Items.size(), 1u);
  EXPECT_EQ(ua.Group(gOPCWrite).Items.size(), 1u);
  EXPECT_EQ(ItemCount(ua), 3u);
  EXPECT_EQ(ua.UAGroup(gOPCRead).Var(0).DataTypeIndex, UA_TYPES_INT32);
  EXPECT_EQ(ua.UAGroup(gOPCRead).Client, ua.Client);
  EXPECT_EQ(read.Value, "-");

  EXPECT_TRUE(ua.ReadData(0));
  EXPECT_TRUE(ua.WriteData(0));
  EXPECT_EQ(read.Value, "-123456");
  EXPECT_EQ(Comment(read), "-123456");
  EXPECT_EQ(Held("UInt32"), "6:17");

  EXPECT_TRUE(ua.Disconnect());
  EXPECT_EQ(read.Value, "(-123456)");
  EXPECT_EQ(write.Value, "(17)");
  for (TZantLink *link : {&control, &read, &write})
    EXPECT_EQ(link->LinkHealth, lhUnset);
  EXPECT_EQ(ua.Status, ssNoConnection);
  EXPECT_FALSE(ua.Connected);
  EXPECT_EQ(ua.Client, nullptr);
  EXPECT_EQ(ItemCount(ua), 0u);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(UAServerTest, ReadsEveryScalarTypeAndEachFailureState) {
  ctx().DecimalMark = ',';
  Hold("Boolean", [](UA_Variant &v) { return UAVariantSet<UA_TYPES_BOOLEAN>(v, true); });
  TUAServer &ua = NewUA(server_->Address());
  ua.SetDecSeparator('.'); // server formats do not touch typed values
  struct Case {
    const char *tag;
    const char *value;   // the link's text
    std::uint8_t health; // the link's state
    const char *comment; // what the component got
  };
  const Case cases[] = {
      // A type outside the table fails its own link only; the pass goes on.
      {"ns=2;s=Guid", "-", lhFailed, "untouched"},
      {"ns=2;s=Boolean", "-1", lhOk, "-1"},
      {"ns=2;s=SByte", "-5", lhOk, "-5"},
      {"ns=2;s=Byte", "200", lhOk, "200"},
      {"ns=2;s=Int16", "-1234", lhOk, "-1234"},
      {"ns=2;s=UInt16", "65535", lhOk, "65535"},
      {"ns=2;s=Int32", "-123456", lhOk, "-123456"},
      {"ns=2;s=UInt32", "4294967295", lhOk, "4294967295"},
      {"ns=2;s=Int64", "-9000000000", lhOk, "-9000000000"},
      {"ns=2;s=UInt64", "18446744073709551615", lhOk, "18446744073709551615"},
      {"ns=2;s=Float", "1,5", lhOk, "1,5"},
      {"ns=2;s=Double", "3,25", lhOk, "3,25"},
      {"ns=2;i=100", "2,5", lhOk, "2,5"},
      {"ns=2;s=String", "Привет, мир", lhOk, "Привет, мир"},
      {"ns=2;s=DateTime", "133541073000000000", lhOk, "05.03.2024 10:15:00"},
      {"ns=2;s=Unreadable", "-", lhNotReadable, "untouched"},
      {"ns=2;s=NoSuchNode", "-", lhFailed, "untouched"},
      // Arrays are not read as their first element, and an empty one does not crash the read.
      {"ns=2;s=Int32Array", "-", lhFailed, "untouched"},
      {"ns=2;s=EmptyArray", "-", lhFailed, "untouched"},
      {"ns=2;s=NoValue", "-", lhFailed, "untouched"},
      // An unset node is no call at all, not a read of ns=2;i=1.
      {"no node", "-", lhFailed, "untouched"},
  };
  std::vector<TZantLink *> links;
  for (const Case &c : cases)
    links.push_back(&CommentLink(c.tag, ldFromServer, "untouched"));
  // Node fields from a file that no node address can hold.
  TZantLink &bigNamespace = CommentLink("ns=2;i=1", ldFromServer, "untouched");
  bigNamespace.ns = 70000;
  TZantLink &negativeId = CommentLink("ns=2;i=1", ldFromServer, "untouched");
  negativeId.i = -1;
  TVar &flag = NewVar("Flag");
  TZantLink &boolean = NewLink(flag, "Hidden", ldFromServer, "ns=2;s=Boolean");
  TVar &measured = NewVar("Measured");
  TZantLink &number = NewLink(measured, "ProcValue", ldFromServer, "ns=2;s=Double");

  ASSERT_TRUE(ConnectWhenReady(0));
  EXPECT_FALSE(ua.ReadData(2)); // the Guid's failure fails its group
  for (std::size_t k = 0; k < links.size(); ++k) {
    EXPECT_EQ(links[k]->Value, cases[k].value) << cases[k].tag;
    EXPECT_EQ(links[k]->LinkHealth, cases[k].health) << cases[k].tag;
    EXPECT_EQ(Comment(*links[k]), cases[k].comment) << cases[k].tag;
  }
  for (TZantLink *link : {&bigNamespace, &negativeId}) {
    EXPECT_EQ(link->LinkHealth, lhFailed);
    EXPECT_EQ(Comment(*link), "untouched");
  }
  EXPECT_EQ(boolean.Value, "-1");
  EXPECT_EQ(flag.GetParam("hidden"), "true");
  EXPECT_EQ(number.LinkHealth, lhOk);
  EXPECT_DOUBLE_EQ(measured.GetParamValue("procvalue"), 3.25);
  EXPECT_EQ(HeldSentinel(), "5:4242");
}

TEST_F(UAServerTest, WritesEveryScalarTypeAndEachRefusal) {
  ctx().DecimalMark = ',';
  NewUA(server_->Address());
  const UA_DateTime march6 = kMarch5 + (22 * 3600 + 15 * 60) * kSecond; // 06.03.2024 08:30:00
  const std::string march6Ticks = std::to_string(march6);
  struct Case {
    const char *tag;
    std::string text;    // the component's text
    std::string value;   // the link's text afterwards
    std::uint8_t health; // the link's state
    const char *node;    // the node read back, and what it holds
    std::string held;
  };
  const Case cases[] = {
      // A type outside the table fails its own link only; the pass goes on.
      {"ns=2;s=Guid", "1", "(1)", lhFailed, nullptr, ""},
      {"ns=2;s=Boolean", "-1", "-1", lhOk, "Boolean", "0:true"},
      {"ns=2;s=SByte", "-128", "-128", lhOk, "SByte", "1:-128"},
      {"ns=2;s=Byte", "255", "255", lhOk, "Byte", "2:255"},
      {"ns=2;s=Int16", "32767", "32767", lhOk, "Int16", "3:32767"},
      {"ns=2;s=UInt16", "65535", "65535", lhOk, "UInt16", "4:65535"},
      {"ns=2;s=Int32", "-2147483648", "-2147483648", lhOk, "Int32", "5:-2147483648"},
      {"ns=2;s=UInt32", "4294967295", "4294967295", lhOk, "UInt32", "6:4294967295"},
      {"ns=2;s=Int64", "9223372036854775807", "9223372036854775807", lhOk, "Int64", "7:9223372036854775807"},
      {"ns=2;s=UInt64", "18446744073709551615", "18446744073709551615", lhOk, "UInt64",
       "8:18446744073709551615"},
      {"ns=2;s=Float", "0,1", "0,1", lhOk, "Float", "9:0.1"},
      {"ns=2;s=Double", "-2,5E300", "-2,5E300", lhOk, "Double", "10:-2.5e+300"},
      {"ns=2;s=String", "Запись ✓", "Запись ✓", lhOk, "String", "11:Запись ✓"},
      // A date text goes out as its ticks, UTC.
      {"ns=2;s=DateTime", "06.03.2024 08:30:00", march6Ticks, lhOk, "DateTime", "12:" + march6Ticks},
      // A node without a value takes the text as a string.
      {"ns=2;s=NoValue", "как строка", "как строка", lhOk, "NoValue", "11:как строка"},
      {"ns=2;s=ReadOnly", "70", "(70)", lhNotWritable, "ReadOnly", "5:7"},
      {"ns=2;s=NoSuchNode", "1", "-", lhFailed, nullptr, ""},
      // Nothing to send is no error of the node's type: nothing goes out, nothing is wrapped.
      {"ns=2;i=100", "null", "null", lhFailed, nullptr, ""},
      {"ns=2;i=100", "", "", lhFailed, nullptr, ""},
      // An unset node is no call at all, not a write to ns=2;i=1.
      {"no node", "99", "-", lhFailed, nullptr, ""},
  };
  std::vector<TZantLink *> links;
  for (const Case &c : cases)
    links.push_back(&CommentLink(c.tag, ldToServer, c.text));

  ASSERT_TRUE(ConnectWhenReady(0));
  EXPECT_TRUE(proc->WriteServers(0));
  for (std::size_t k = 0; k < links.size(); ++k) {
    EXPECT_EQ(links[k]->Value, cases[k].value) << cases[k].tag;
    EXPECT_EQ(links[k]->LinkHealth, cases[k].health) << cases[k].tag;
    if (cases[k].node) {
      EXPECT_EQ(Held(cases[k].node), cases[k].held) << cases[k].tag;
    }
  }
  EXPECT_EQ(Held(UANodeIdNumeric(2, 100).Get()), "10:2.5");
  EXPECT_EQ(HeldSentinel(), "5:4242");

  // Nothing is cut to fit: values outside a node's range are refused and the node keeps its value.
  const struct {
    std::size_t link;
    const char *text;
    const char *held;
  } refused[] = {
      {3, "300", "2:255"}, {5, "-1", "4:65535"}, {10, "1E39", "9:0.1"}, {13, "31.02.2024", nullptr}};
  for (const auto &r : refused) {
    LinkedComponent(*links[r.link]).SetParam("comment", r.text);
  }
  proc->WriteServers(0);
  for (const auto &r : refused) {
    EXPECT_EQ(links[r.link]->LinkHealth, lhFailed) << r.text;
    EXPECT_EQ(links[r.link]->Value, "(" + std::string(r.text) + ")");
    if (r.held) {
      EXPECT_EQ(Held(cases[r.link].node), r.held);
    }
  }
  EXPECT_EQ(Held("DateTime"), "12:" + march6Ticks);
}

TEST_F(UAServerTest, AServerStoppedMidRunIsAskedNothingAndTriedAgainAfterEachSpacing) {
  ctx().DecimalMark = ',';
  TCountingUAServer &ua = NewUA<TCountingUAServer>(server_->Address());
  TZantLink &read = CommentLink("ns=2;i=100", ldFromServer, "");
  ASSERT_TRUE(ConnectWhenReady(0));
  ASSERT_TRUE(ua.ReadData(0));
  EXPECT_EQ(read.Value, "2,5");

  server_->Kill();
  // Gone between the status read and the item reads: one outage, no line per link.
  ua.ReadData(0);
  EXPECT_EQ(read.LinkHealth, lhFailed);
  EXPECT_EQ(Told, (std::vector<std::string>{kOutage}));
  ua.UpdateStatus();
  EXPECT_EQ(ua.Status, ssNoConnection);
  const int connects = ua.Connects;
  for (const bool checks : {false, true}) {
    ExtraChecksGuard guard(checks);
    EXPECT_FALSE(ua.ReadData(0));
    EXPECT_FALSE(ua.WriteData(0));
  }
  EXPECT_EQ(ua.Connects, connects); // within the spacing nothing is tried

  SpacingPassed();
  EXPECT_FALSE(ua.ReadData(0));
  EXPECT_EQ(ua.Connects, connects + 1);
  EXPECT_TRUE(ua.AutoReconnect);
  EXPECT_EQ(ua.RetryCount, 1);
  EXPECT_EQ(ua.Status, ssNoConnection);
  EXPECT_FALSE(ua.Connected);
  EXPECT_EQ(ua.Client, nullptr);
  // The link brought nothing: it fails as a read does, and the outage is told once.
  EXPECT_EQ(read.Value, "-");
  EXPECT_EQ(read.LinkHealth, lhFailed);
  EXPECT_FALSE(ua.WriteData(0));
  EXPECT_FALSE(ua.ReadData(0));
  EXPECT_EQ(ua.Connects, connects + 1);

  // Back on its port: the next attempt that is due finds it, with the switch off as well.
  server_->Restart();
  SpacingPassed();
  EXPECT_TRUE(ua.ReadData(0));
  EXPECT_EQ(ua.Connects, connects + 2);
  EXPECT_EQ(read.Value, "2,5");
  EXPECT_EQ(read.LinkHealth, lhOk);
  EXPECT_EQ(Told, (std::vector<std::string>{kOutage, kBack}));
}

TEST_F(UAServerTest, TwoServersShareOneLoadAndOutliveEachOther) {
  const std::int32_t held = OPCUALibraryRefCount();
  auto first = std::make_unique<TUAServer>("Первый", server_->Address());
  TUAServer &second = NewUA(server_->Address());
  TZantLink &read = CommentLink("ns=2;s=Int32", ldFromServer, "");
  EXPECT_EQ(OPCUALibraryRefCount(), held + 2);
  bool connected = false;
  for (int attempt = 0; attempt < 20 && !connected; ++attempt)
    connected = first->Connect();
  ASSERT_TRUE(connected);
  ASSERT_TRUE(ConnectWhenReady(0));
  first.reset();
  EXPECT_EQ(OPCUALibraryRefCount(), held + 1);

  Hold("Int32", [](UA_Variant &v) { return UAVariantSet<UA_TYPES_INT32>(v, 77); });
  second.UpdateStatus();
  EXPECT_EQ(second.Status, ssRunning);
  EXPECT_TRUE(second.ReadData(0));
  EXPECT_EQ(read.Value, "77");
}

TEST_F(UAServerTest, CredentialsReachNoSinkAndNoPasswordTravelsInClear) {
  std::vector<std::string> texts;
  const auto keep = [&texts](const std::string &text) { texts.push_back(text); };
  for (TPrn *sink : {&ctx().DetailPrn, &ctx().ModePrn, &ctx().CheckPrn, &ctx().CalcPrn})
    sink->SetCallback(keep);
  ctx().Notifier = keep;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();

  TUAServer &ua = NewUA(server_->Address());
  ua.UserName = "оператор-Zr7";
  ua.Password = "pw-Secret-42";
  CommentLink("ns=2;s=Int32", ldFromServer, "");
  EXPECT_FALSE(proc->ConnectServer(0));
  EXPECT_EQ(ua.LastStatus, UA_STATUSCODE_BADSECURITYMODEINSUFFICIENT);
  EXPECT_EQ(ua.Client, nullptr);
  EXPECT_FALSE(ua.ReadData(0));
  ua.SetParams("Другой", server_->Address());
  texts.push_back(ua.GetCaption());
  texts.push_back(ua.StatusResultText(ua.LastStatus));

  texts.push_back(testing::internal::GetCapturedStdout());
  texts.push_back(testing::internal::GetCapturedStderr());
  texts.insert(texts.end(), Log.begin(), Log.end());
  for (const std::string &text : texts) {
    EXPECT_EQ(text.find("pw-Secret-42"), std::string::npos) << text;
    EXPECT_EQ(text.find("оператор-Zr7"), std::string::npos) << text;
  }

  // The anonymous session is what the channel allows.
  ua.UserName.clear();
  ua.Password.clear();
  EXPECT_TRUE(ConnectWhenReady(0));
  EXPECT_EQ(ua.Alias, "Другой");
}

TEST_F(UAServerTest, AKilledServerFailsItsLinksAndMarksTheirVariablesUntilItAnswersAgain) {
  ctx().DecimalMark = ',';
  TUAServer &ua = NewUA(server_->Address());
  TVar &top = ActiveVar("TI_TOP", vrCV);
  TZantLink &read = NewLink(top, "ProcValue", ldFromServer, "ns=2;s=Double");
  TVar &reflux = ActiveVar("FC_REFLUX", vrMV);
  reflux.SetComment("45");
  TZantLink &write = NewLink(reflux, "Comment", ldToServer, "ns=2;s=String");
  SwitchOn();
  proc->Calculate();
  EXPECT_EQ(read.Value, "3,25");
  EXPECT_DOUBLE_EQ(top.ProcValue, 3.25);
  EXPECT_EQ(top.StatusText(), "(3) Ok");
  EXPECT_EQ(write.LinkHealth, lhOk);
  EXPECT_EQ(Held("String"), "11:45");
  Hold("String", [](UA_Variant &v) { return UAVariantSet<UA_TYPES_STRING>(v, "старое"); });

  server_->Kill();
  for (int step = 0; step < 3; ++step) {
    SCOPED_TRACE(step);
    proc->Calculate();
    EXPECT_TRUE(ua.Outage);
    EXPECT_EQ(read.Value, "-");
    EXPECT_EQ(read.LinkHealth, lhFailed);
    EXPECT_EQ(write.Value, "(45)");
    EXPECT_EQ(write.LinkHealth, lhFailed);
    // The value last read is kept, and it is no longer taken for good.
    EXPECT_DOUBLE_EQ(top.ProcValue, 3.25);
    EXPECT_EQ(top.StatusText(), "(43) Плохое соединение");
  }
  EXPECT_EQ(Told, (std::vector<std::string>{kOutage}));

  // The same port again: the client finds the server by itself, as the step timer goes on.
  server_->Restart();
  UAFreeClient(side_);
  side_ = UANewClient();
  ASSERT_EQ(UAConnectWhenReady(side_, server_->Address()), UA_STATUSCODE_GOOD);
  Hold("Double", [](UA_Variant &v) { return UAVariantSet<UA_TYPES_DOUBLE>(v, 4.5); });
  for (int step = 0; step < 20 && read.LinkHealth != lhOk; ++step) {
    SpacingPassed();
    proc->Calculate();
  }
  EXPECT_FALSE(ua.Outage);
  EXPECT_EQ(read.Value, "4,5");
  EXPECT_DOUBLE_EQ(top.ProcValue, 4.5);
  EXPECT_EQ(top.StatusText(), "(3) Ok");
  EXPECT_EQ(write.Value, "45");
  EXPECT_EQ(write.LinkHealth, lhOk);
  EXPECT_EQ(Held("String"), "11:45"); // the restarted server holds what the writes sent again
  EXPECT_EQ(Told, (std::vector<std::string>{kOutage, kBack}));
}

TEST_F(UAServerTest, AnAddressChangedToADeadPortWhileConnectedIsAnOutage) {
  TUAServer &ua = NewUA(server_->Address());
  TVar &top = ActiveVar("TI_TOP", vrCV);
  TZantLink &read = NewLink(top, "ProcValue", ldFromServer, "ns=2;s=Double");
  SwitchOn();
  proc->Calculate();
  ASSERT_EQ(read.LinkHealth, lhOk);
  ua.SetParams(ua.Alias, "opc.tcp://127.0.0.1:1");
  EXPECT_FALSE(ua.Connected);
  proc->Calculate();
  proc->Calculate();
  EXPECT_EQ(read.Value, "-");
  EXPECT_EQ(read.LinkHealth, lhFailed);
  EXPECT_EQ(top.StatusText(), "(43) Плохое соединение");
  EXPECT_EQ(Told, (std::vector<std::string>{kOutage}));
  // Switching off takes the link out of the exchange: nothing is marked afterwards.
  EXPECT_TRUE(proc->DisconnectServers());
  EXPECT_EQ(read.LinkHealth, lhUnset);
  proc->Calculate();
  EXPECT_EQ(top.StatusText(), "(3) Ok");
}

TEST_F(UAServerTest, ALinkThatCannotReadIsToldOnceByNameAndItsVariableKeepsItsValue) {
  ctx().DecimalMark = ',';
  NewUA(server_->Address());
  TVar &feed = ActiveVar("TI_FEED", vrDV);
  feed.SetParam("procvalue", "135");
  TZantLink &text = NewLink(feed, "ProcValue", ldFromServer, "ns=2;s=String");
  TVar &level = ActiveVar("LEVEL", vrCV);
  level.SetParam("procvalue", "7");
  TZantLink &missing = NewLink(level, "ProcValue", ldFromServer, "ns=2;s=NoSuchNode");
  TVar &unset = ActiveVar("UNSET", vrCV);
  TZantLink &noNode = NewLink(unset, "ProcValue", ldFromServer, "no node");
  TVar &hidden = ActiveVar("HIDDEN", vrCV);
  TZantLink &refused = NewLink(hidden, "ProcValue", ldFromServer, "ns=2;s=Unreadable");
  Hold("String", [](UA_Variant &v) { return UAVariantSet<UA_TYPES_STRING>(v, "136,5"); });
  SwitchOn();
  const std::vector<std::string> atConnect = {
      "Ошибка: связь LEVEL.ProcValue (ns=2;s=NoSuchNode, Server UA): узла нет на сервере",
      "Ошибка: связь UNSET.ProcValue (Не задан NodeIDType, Server UA): адрес узла не задан"};
  EXPECT_EQ(Told, atConnect);
  proc->Calculate();
  EXPECT_DOUBLE_EQ(feed.ProcValue, 136.5);
  EXPECT_EQ(feed.StatusText(), "(3) Ok");

  Hold("String", [](UA_Variant &v) { return UAVariantSet<UA_TYPES_STRING>(v, "abc"); });
  for (int step = 0; step < 3; ++step) {
    SCOPED_TRACE(step);
    proc->Calculate();
    // Not 0: the value last read stays, the link shows no delivery, the status says why.
    EXPECT_DOUBLE_EQ(feed.ProcValue, 136.5);
    EXPECT_EQ(text.Value, "-");
    EXPECT_EQ(text.LinkHealth, lhFailed);
    EXPECT_EQ(feed.StatusText(), "(43) Плохое соединение");
    for (const TZantLink *link : {&missing, &noNode}) {
      EXPECT_EQ(link->Value, "-");
      EXPECT_EQ(link->LinkHealth, lhFailed);
    }
    EXPECT_EQ(level.StatusText(), "(43) Плохое соединение");
    // A read the server refuses brings nothing either.
    EXPECT_EQ(refused.LinkHealth, lhNotReadable);
    EXPECT_EQ(hidden.StatusText(), "(43) Плохое соединение");
  }
  std::vector<std::string> told = atConnect;
  told.push_back("Ошибка: связь HIDDEN.ProcValue (ns=2;s=Unreadable, Server UA): значение не прочитано: "
                 "803A0000:BadNotReadable");
  told.push_back(
      "Ошибка: связь TI_FEED.ProcValue (ns=2;s=String, Server UA): значение \"abc\" не является числом");
  EXPECT_EQ(Told, told);

  Hold("String", [](UA_Variant &v) { return UAVariantSet<UA_TYPES_STRING>(v, "137"); });
  proc->Calculate();
  EXPECT_DOUBLE_EQ(feed.ProcValue, 137);
  EXPECT_EQ(feed.StatusText(), "(3) Ok");
  EXPECT_EQ(Told, told);
}

TEST_F(UAServerTest, AnAddressEditedWhileConnectedIsFollowedByTheExchangeAsAfterAnOutage) {
  ctx().DecimalMark = ',';
  TUAServer &ua = NewUA(server_->Address());
  TVar &top = ActiveVar("TI_TOP", vrCV);
  TZantLink &read = NewLink(top, "ProcValue", ldFromServer, "ns=2;s=Double");
  SwitchOn();
  proc->Calculate();
  ASSERT_EQ(read.Value, "3,25");
  TUATestServer second;
  const std::string secondAddress = second.Address();
  second.Kill(); // its port takes no connection now

  // Edited to the port where nothing listens: the outage as after a server that went away.
  ua.SetParams(ua.Alias, secondAddress);
  EXPECT_FALSE(ua.Connected);
  for (int step = 0; step < 2; ++step)
    proc->Calculate();
  EXPECT_EQ(read.Value, "-");
  EXPECT_EQ(read.LinkHealth, lhFailed);
  EXPECT_EQ(top.StatusText(), "(43) Плохое соединение");
  EXPECT_EQ(Told, (std::vector<std::string>{kOutage}));

  // A server started there is found by the exchange itself, once the spacing has passed.
  second.Restart();
  {
    UA_Client *waker = UANewClient();
    ASSERT_EQ(UAConnectWhenReady(waker, secondAddress), UA_STATUSCODE_GOOD);
    UAFreeClient(waker);
  }
  proc->Calculate();
  EXPECT_EQ(read.LinkHealth, lhFailed);
  SpacingPassed();
  proc->Calculate();
  EXPECT_TRUE(ua.Connected);
  EXPECT_EQ(read.Value, "3,25");
  EXPECT_EQ(read.LinkHealth, lhOk);
  EXPECT_EQ(top.StatusText(), "(3) Ok");
  EXPECT_EQ(Told, (std::vector<std::string>{kOutage, kBack}));

  // Another live server while connected: the edit itself connects it.
  Hold("Double", [](UA_Variant &v) { return UAVariantSet<UA_TYPES_DOUBLE>(v, 4.5); });
  ua.SetParams(ua.Alias, server_->Address());
  EXPECT_TRUE(ua.Connected);
  proc->Calculate();
  EXPECT_EQ(read.Value, "4,5");

  // Edited to a dead port and back while the outage lasts: the address set back is tried at the
  // next step, without waiting for the spacing.
  second.Kill();
  ua.SetParams(ua.Alias, secondAddress);
  proc->Calculate();
  EXPECT_EQ(read.LinkHealth, lhFailed);
  ua.SetParams(ua.Alias, server_->Address());
  EXPECT_FALSE(ua.Connected);
  proc->Calculate();
  EXPECT_EQ(read.Value, "4,5");
  EXPECT_EQ(read.LinkHealth, lhOk);
  EXPECT_EQ(Told, (std::vector<std::string>{kOutage, kBack, kOutage, kBack}));
  EXPECT_EQ(OtherSessions(1), 1); // the connection's own one, none from the failed connects
}

TEST_F(UAServerTest, LinksAndWatchdogsAddedOrEditedWhileConnectedJoinTheNextExchange) {
  ctx().DecimalMark = ',';
  NewUA(server_->Address());
  TVar &top = ActiveVar("TI_TOP", vrCV);
  TZantLink &first = NewLink(top, "ProcValue", ldFromServer, "ns=2;s=Double");
  SwitchOn();
  proc->Calculate();
  ASSERT_EQ(first.LinkHealth, lhOk);

  // Added while connected: a read the server lacks, a write it refuses, and reads and writes that work.
  TVar &feed = ActiveVar("FI_FEED", vrDV);
  feed.SetParam("procvalue", "120");
  feed.CalcValue = 130; // what a simulation would go on with
  TZantLink &missing = NewLink(feed, "ProcValue", ldFromServer, "ns=1;s=NoSuchTag");
  TVar &reflux = ActiveVar("FC_REFLUX", vrMV);
  reflux.SetComment("70");
  TZantLink &refused = NewLink(reflux, "Comment", ldToServer, "ns=2;s=ReadOnly");
  TVar &level = ActiveVar("LEVEL", vrCV);
  TZantLink &works = NewLink(level, "ProcValue", ldFromServer, "ns=2;i=100");
  TZantLink &written = NewLink(reflux, "Comment", ldToServer, "ns=2;s=String");
  // A value the node's type cannot take, another at every step.
  TVar &steam = ActiveVar("FC_STEAM", vrMV);
  TZantLink &fraction = NewLink(steam, "Comment", ldToServer, "ns=2;s=Int64");
  const std::vector<std::string> told = {
      "Ошибка: связь FI_FEED.ProcValue (ns=1;s=NoSuchTag, Server UA): узла нет на сервере",
      "Ошибка: связь FC_REFLUX.Comment (ns=2;s=ReadOnly, Server UA): значение не записано: "
      "803B0000:BadNotWritable",
      "Ошибка: связь FC_STEAM.Comment (ns=2;s=Int64, Server UA): Ошибка преобразования: '8,5' не является "
      "целым числом"};
  for (int step = 0; step < 3; ++step) {
    SCOPED_TRACE(step);
    steam.SetComment(std::to_string(8 + step) + ",5");
    proc->Calculate();
    EXPECT_EQ(fraction.LinkHealth, lhFailed);
    EXPECT_EQ(missing.Value, "-");
    EXPECT_EQ(missing.LinkHealth, lhFailed);
    // The feed keeps the value it had, neither simulated on nor taken for good.
    EXPECT_DOUBLE_EQ(feed.ProcValue, 120);
    EXPECT_EQ(feed.StatusText(), "(43) Плохое соединение");
    EXPECT_EQ(refused.Value, "(70)");
    EXPECT_EQ(refused.LinkHealth, lhNotWritable);
    EXPECT_EQ(works.Value, "2,5");
    EXPECT_DOUBLE_EQ(level.ProcValue, 2.5);
    EXPECT_EQ(written.LinkHealth, lhOk);
    EXPECT_EQ(Told, told); // each failure once, by name
  }
  EXPECT_EQ(Held("String"), "11:70");

  // A node edited while connected is read from the next step on; the old one no longer.
  ASSERT_TRUE(TZantLink::ParseNodeId("ns=2;s=Float", first.ns, first.NodeIDType, first.i, first.s));
  proc->Calculate();
  EXPECT_EQ(first.Value, "1,5");
  EXPECT_DOUBLE_EQ(top.ProcValue, 1.5);
  // Mended, the missing one delivers; its failure may be told again should it come back.
  ASSERT_TRUE(TZantLink::ParseNodeId("ns=2;s=Int32", missing.ns, missing.NodeIDType, missing.i, missing.s));
  proc->Calculate();
  EXPECT_EQ(missing.LinkHealth, lhOk);
  EXPECT_DOUBLE_EQ(feed.ProcValue, -123456);
  EXPECT_EQ(feed.StatusText(), "(3) Ok");
  // Turned into a write of another attribute, a link leaves the read group for the write group.
  works.SetLinkDir(ldToServer);
  works.SetAttr("Comment");
  ASSERT_TRUE(TZantLink::ParseNodeId("ns=2;s=Int16", works.ns, works.NodeIDType, works.i, works.s));
  level.SetComment("12");
  proc->Calculate();
  EXPECT_EQ(works.LinkHealth, lhOk);
  EXPECT_EQ(Held("Int16"), "3:12");

  // An MV watchdog and the processor watchdog set up while connected: read and written next step.
  Hold("Int32", [](UA_Variant &v) { return UAVariantSet<UA_TYPES_INT32>(v, 10); });
  proc->AddWDLink();
  TWDLink &wd = *proc->WDLinks.back();
  wd.SetServerIndex(0);
  wd.SetVarOrder(reflux.Order);
  ASSERT_TRUE(TZantLink::ParseNodeId("ns=2;s=Int32", wd.ValueLink->ns, wd.ValueLink->NodeIDType,
                                     wd.ValueLink->i, wd.ValueLink->s));
  ASSERT_TRUE(TZantLink::ParseNodeId("ns=2;s=Byte", wd.ReqModeLink->ns, wd.ReqModeLink->NodeIDType,
                                     wd.ReqModeLink->i, wd.ReqModeLink->s));
  proc->SetWDServerID(0);
  TZantLink &isAlive = *proc->WDProc->IsAliveLink;
  TZantLink &heIsAlive = *proc->WDProc->HeIsAliveLink;
  ASSERT_TRUE(TZantLink::ParseNodeId("ns=2;s=UInt32", isAlive.ns, isAlive.NodeIDType, isAlive.i, isAlive.s));
  ASSERT_TRUE(
      TZantLink::ParseNodeId("ns=2;s=UInt16", heIsAlive.ns, heIsAlive.NodeIDType, heIsAlive.i, heIsAlive.s));
  proc->Calculate();
  EXPECT_EQ(wd.ValueLink->Value, "10");
  EXPECT_EQ(wd.ValueLink->LinkHealth, lhOk);
  EXPECT_EQ(wd.ReqModeLink->LinkHealth, lhOk);
  EXPECT_EQ(Held("Byte"), "2:" + std::to_string(reflux.ReqMode));
  EXPECT_EQ(isAlive.LinkHealth, lhOk);
  EXPECT_EQ(heIsAlive.Value, "65535");

  // Deleted while connected, a link is simply gone from the exchange.
  proc->DeleteLink(refused.ListIndex());
  proc->Calculate();
  EXPECT_EQ(Told, told);
}

TEST_F(UAServerTest, AServerThatTakesTheConnectionAndSaysNothingIsAskedOnceASpacingAndKeepsNoSessionOfOurs) {
  ctx().DecimalMark = ',';
  TDelayProxy door(server_->Port(), std::chrono::milliseconds(0)); // counts what the client sends
  NewUA(door.Address());
  TVar &top = ActiveVar("TI_TOP", vrCV);
  TZantLink &read = NewLink(top, "ProcValue", ldFromServer, "ns=2;s=Double");
  SwitchOn();
  proc->Calculate();
  ASSERT_EQ(read.LinkHealth, lhOk);
  ASSERT_EQ(OtherSessions(1), 1);

  server_->Freeze();
  const int asked = door.ClientReads();
  const int connections = door.Accepted();
  // Twelve steps a second apart: the status read that finds it silent, then one connect that the
  // server takes and never answers per spacing, not a question a step.
  for (int step = 0; step < 12; ++step) {
    MonotonicNow += 1'000'000'000;
    proc->Calculate();
    EXPECT_EQ(read.LinkHealth, lhFailed);
  }
  EXPECT_EQ(door.Accepted() - connections, 2);
  EXPECT_LT(door.ClientReads() - asked, 12);
  EXPECT_EQ(Told, (std::vector<std::string>{kOutage}));

  // Going on, it holds only the session of the connection made then: the earlier one was closed.
  server_->Thaw();
  SpacingPassed();
  proc->Calculate();
  EXPECT_EQ(read.LinkHealth, lhOk);
  EXPECT_EQ(OtherSessions(1), 1);
  proc->DisconnectServers();
  EXPECT_EQ(OtherSessions(0), 0);
}

} // namespace
} // namespace zr::test
