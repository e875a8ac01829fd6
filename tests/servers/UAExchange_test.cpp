// The binding's entry points against the loopback test server: connect, read, write and the
// refusals a real server gives.
#include "UALibraryTest.h"
#include "servers/znServerUA.h"
#include "support/DelayProxy.h"
#include "support/UATestServer.h"

#include <chrono>
#include <functional>
#include <memory>

namespace zr::test {
namespace {

class UAExchangeTest : public UALibraryTest {
protected:
  void SetUp() override {
    UALibraryTest::SetUp();
    server_ = std::make_unique<TUATestServer>();
    client_ = UANewClient();
    ASSERT_NE(client_, nullptr);
  }
  void TearDown() override {
    UAFreeClient(client_);
    server_.reset();
    UALibraryTest::TearDown();
  }

  // Returns one string for both outcomes: on a good status the variant shown as "<type
  // index>:<value>", for example "5:-123456" for the Int32 node, otherwise the status text, so a
  // single EXPECT_EQ can check a value or a refusal.
  std::string Read(std::string_view node) {
    TUAVariant value;
    const UA_StatusCode rc = UAReadValue(client_, UANodeIdString(2, node).Get(), value.Get());
    return rc == UA_STATUSCODE_GOOD ? Show(value.Get()) : UAStatusText(rc);
  }
  // Reads the numeric node ns=2;i=1. Tests end by expecting it to still read "5:4242", which shows
  // that no read or write in the test landed on it by mistake.
  std::string ReadSentinel() {
    TUAVariant value;
    const UA_StatusCode rc = UAReadValue(client_, UANodeIdNumeric(2, 1).Get(), value.Get());
    return rc == UA_STATUSCODE_GOOD ? Show(value.Get()) : UAStatusText(rc);
  }

  std::unique_ptr<TUATestServer> server_;
  UA_Client *client_ = nullptr;
};

// The client is set up with a 500 ms time-out, an application name, a locale and no message
// security. Everything from connecting to freeing runs while stdout is captured, and the captured
// text must be empty.
TEST_F(UAExchangeTest, ClientSettingsAndSilentLibrary) {
  const UA_ClientConfig *config = OPCUALib().UA_Client_getConfig(client_);
  EXPECT_EQ(config->timeout, 500u);
  EXPECT_EQ(UAText(config->clientDescription.applicationName.text), "Morvane Client");
  EXPECT_EQ(UAText(config->clientDescription.applicationName.locale), "ru-RU");
  EXPECT_EQ(config->securityMode, UA_MESSAGESECURITYMODE_NONE);

  // The library logs every connection step and failure at its default level.
  testing::internal::CaptureStdout();
  EXPECT_EQ(UAConnectWhenReady(client_, server_->Address()), UA_STATUSCODE_GOOD);
  EXPECT_EQ(Read("Int32"), "5:-123456");
  UA_Client *other = UANewClient();
  // Nothing is expected to listen on loopback port 1, so this connect fails and takes the
  // library's failure path.
  EXPECT_NE(UAConnect(other, "opc.tcp://127.0.0.1:1"), UA_STATUSCODE_GOOD);
  UAFreeClient(other);
  UAFreeClient(client_);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// The type index is the node's position in UA_TYPES, from Boolean at 0 to DateTime at 12.
// UAFindDataTypeIndex has to map each node's DataType attribute back to the same index that Show
// puts in front of the value.
TEST_F(UAExchangeTest, ReadsEveryScalarTypeWithItsDataType) {
  ASSERT_EQ(UAConnectWhenReady(client_, server_->Address()), UA_STATUSCODE_GOOD);
  struct Case {
    const char *node;
    int type;
    const char *shown;
  };
  const Case cases[] = {
      {"Boolean", 0, "0:false"},
      {"SByte", 1, "1:-5"},
      {"Byte", 2, "2:200"},
      {"Int16", 3, "3:-1234"},
      {"UInt16", 4, "4:65535"},
      {"Int32", 5, "5:-123456"},
      {"UInt32", 6, "6:4294967295"},
      {"Int64", 7, "7:-9000000000"},
      {"UInt64", 8, "8:18446744073709551615"},
      {"Float", 9, "9:1.5"},
      {"Double", 10, "10:3.25"},
      {"String", 11, "11:Привет, мир"},
      {"DateTime", 12, "12:133541073000000000"},
  };
  // For each node, the value read and the separately read DataType attribute must agree on the
  // type.
  for (const Case &c : cases) {
    EXPECT_EQ(Read(c.node), c.shown);
    TUANodeId dataType;
    ASSERT_EQ(UAReadDataType(client_, UANodeIdString(2, c.node).Get(), dataType.Get()), UA_STATUSCODE_GOOD);
    EXPECT_EQ(UAFindDataTypeIndex(dataType.Get()), c.type) << c.node;
  }
  EXPECT_EQ(ReadSentinel(), "5:4242");
}

// The values are range edges such as INT32_MIN, INT64_MAX and UINT64_MAX, so a write that narrows
// a value shows up in the read-back. The Float 0.1f reads back as "9:0.1" because to_chars prints
// the shortest text that round-trips the float.
TEST_F(UAExchangeTest, WritesEveryScalarTypeAndReadsItBack) {
  ASSERT_EQ(UAConnectWhenReady(client_, server_->Address()), UA_STATUSCODE_GOOD);
  struct Case {
    const char *node;
    std::function<UA_StatusCode(UA_Variant &)> set;
    const char *shown;
  };
  const Case cases[] = {
      {"Boolean", [](UA_Variant &v) { return UAVariantSet<UA_TYPES_BOOLEAN>(v, true); }, "0:true"},
      {"SByte", [](UA_Variant &v) { return UAVariantSet<UA_TYPES_SBYTE>(v, -128); }, "1:-128"},
      {"Byte", [](UA_Variant &v) { return UAVariantSet<UA_TYPES_BYTE>(v, 255); }, "2:255"},
      {"Int16", [](UA_Variant &v) { return UAVariantSet<UA_TYPES_INT16>(v, 32767); }, "3:32767"},
      {"UInt16", [](UA_Variant &v) { return UAVariantSet<UA_TYPES_UINT16>(v, 1); }, "4:1"},
      {"Int32", [](UA_Variant &v) { return UAVariantSet<UA_TYPES_INT32>(v, INT32_MIN); }, "5:-2147483648"},
      {"UInt32", [](UA_Variant &v) { return UAVariantSet<UA_TYPES_UINT32>(v, 3000000000u); }, "6:3000000000"},
      {"Int64", [](UA_Variant &v) { return UAVariantSet<UA_TYPES_INT64>(v, INT64_MAX); },
       "7:9223372036854775807"},
      {"UInt64", [](UA_Variant &v) { return UAVariantSet<UA_TYPES_UINT64>(v, UINT64_MAX); },
       "8:18446744073709551615"},
      {"Float", [](UA_Variant &v) { return UAVariantSet<UA_TYPES_FLOAT>(v, 0.1f); }, "9:0.1"},
      {"Double", [](UA_Variant &v) { return UAVariantSet<UA_TYPES_DOUBLE>(v, -1e300); }, "10:-1e+300"},
      {"String", [](UA_Variant &v) { return UAVariantSet<UA_TYPES_STRING>(v, "Запись ✓"); }, "11:Запись ✓"},
      {"DateTime", [](UA_Variant &v) { return UAVariantSet<UA_TYPES_DATETIME>(v, 133541073002500000); },
       "12:133541073002500000"},
  };
  for (const Case &c : cases) {
    TUAVariant value;
    // The variant has to be filled before the write. A failed set stops the test at that node.
    ASSERT_EQ(c.set(value.Get()), UA_STATUSCODE_GOOD) << c.node;
    EXPECT_EQ(UAWriteValue(client_, UANodeIdString(2, c.node).Get(), value.Get()), UA_STATUSCODE_GOOD)
        << c.node;
    EXPECT_EQ(Read(c.node), c.shown);
  }
  EXPECT_EQ(ReadSentinel(), "5:4242");
}

// On a refused write, ReadOnly keeps its 7. Unreadable refuses its value with 803A0000 but still
// gives its DataType, which is Int32. NoSuchNode fails both reads.
TEST_F(UAExchangeTest, RefusalsAndNodesOutsideTheScalarTable) {
  ASSERT_EQ(UAConnectWhenReady(client_, server_->Address()), UA_STATUSCODE_GOOD);
  TUAVariant seven;
  ASSERT_EQ(UAVariantSet<UA_TYPES_INT32>(seven.Get(), 70), UA_STATUSCODE_GOOD);
  EXPECT_EQ(UAWriteValue(client_, UANodeIdString(2, "ReadOnly").Get(), seven.Get()),
            UA_STATUSCODE_BADNOTWRITABLE);
  EXPECT_EQ(Read("ReadOnly"), "5:7");

  EXPECT_EQ(Read("Unreadable"), "803A0000:BadNotReadable");
  TUANodeId dataType;
  ASSERT_EQ(UAReadDataType(client_, UANodeIdString(2, "Unreadable").Get(), dataType.Get()),
            UA_STATUSCODE_GOOD);
  EXPECT_EQ(UAFindDataTypeIndex(dataType.Get()), UA_TYPES_INT32);

  EXPECT_EQ(Read("NoSuchNode"), UAStatusText(UA_STATUSCODE_BADNODEIDUNKNOWN));
  EXPECT_NE(UAReadDataType(client_, UANodeIdString(2, "NoSuchNode").Get(), dataType.Get()),
            UA_STATUSCODE_GOOD);

  // Arrays are not scalars, not even their first element; an empty one must not be read at all.
  EXPECT_EQ(Read("Int32Array"), "5:<not a scalar of its type>");
  EXPECT_EQ(Read("EmptyArray"), "5:<not a scalar of its type>");
  // The Guid index, 13, is outside Show's switch, so it prints the index with an empty value. A
  // variant without a type prints as "-1:".
  EXPECT_EQ(Read("Guid"), "13:");
  EXPECT_EQ(Read("NoValue"), "-1:");
  EXPECT_EQ(ReadSentinel(), "5:4242");
}

// With no message security, the user name and password are refused before any session exists. Both
// channel and session stay closed, and the config's identity token ends up with no encoded body.
TEST_F(UAExchangeTest, UserNameIsNeverSentOverAnUnencryptedChannel) {
  EXPECT_EQ(UAConnectUsername(client_, server_->Address(), "operator", "secret"),
            UA_STATUSCODE_BADSECURITYMODEINSUFFICIENT);
  UA_SecureChannelState channel;
  UA_SessionState session;
  OPCUALib().UA_Client_getState(client_, &channel, &session, nullptr);
  EXPECT_EQ(channel, UA_SECURECHANNELSTATE_CLOSED);
  EXPECT_EQ(session, UA_SESSIONSTATE_CLOSED);
  EXPECT_EQ(OPCUALib().UA_Client_getConfig(client_)->userIdentityToken.encoding,
            UA_EXTENSIONOBJECT_ENCODED_NOBODY);
}

// Once the server is killed, both a read on the old client and a new connect to the same address
// return a bad status.
TEST_F(UAExchangeTest, LostServerGivesBadStatusNotACrash) {
  ASSERT_EQ(UAConnectWhenReady(client_, server_->Address()), UA_STATUSCODE_GOOD);
  const std::string address = server_->Address();
  server_->Kill();
  TUAVariant value;
  EXPECT_TRUE(UA_StatusCode_isBad(UAReadValue(client_, UANodeIdNumeric(0, 2258).Get(), value.Get())));
  UA_Client *late = UANewClient();
  EXPECT_TRUE(UA_StatusCode_isBad(UAConnect(late, address)));
  UAFreeClient(late);
}

// The first connect of client_ gives OtherSessions a session of its own to count from. Each case
// routes probes through a proxy that delays each direction by delayMs.
TEST_F(UAExchangeTest, ConnectsOverSlowLinksFinishTheirSessionOrLeaveNoneBehind) {
  ASSERT_EQ(UAConnectWhenReady(client_, server_->Address()), UA_STATUSCODE_GOOD); // counts the sessions
  struct Case {
    int delayMs; // each way
    int connects;
    bool connected;
  };
  const Case cases[] = {
      {20, 5, true},   // a plant network
      {45, 1, true},   // a handshake longer than the 500 ms of a call
      {150, 1, true},  // the session asked for late: it is finished, not dropped half made
      {700, 1, false}, // too slow for the channel: given up before any session is asked for
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.delayMs);
    // Each case gets a new proxy, which is destroyed at the end of its iteration.
    TDelayProxy proxy(server_->Port(), std::chrono::milliseconds(c.delayMs));
    for (int k = 0; k < c.connects; ++k) {
      // The probe lives for one connect only. It is destroyed before the next k and before the
      // session count below.
      TUAServer probe("Проба", proxy.Address());
      EXPECT_EQ(probe.Connect(), c.connected) << UAStatusText(probe.LastStatus);
      // A failed connect must leave no client behind. A successful one must have a client.
      ASSERT_EQ(probe.Client != nullptr, c.connected);
      // Reads and writes keep their own time-out.
      if (probe.Client) {
        EXPECT_EQ(OPCUALib().UA_Client_getConfig(probe.Client)->timeout, kUACallTimeoutMs);
      }
    }
    // After each delay, no session other than client_'s own may stay open. That covers both
    // connected probes, already destroyed, and handshakes that were abandoned.
    EXPECT_EQ(OtherSessions(client_, 0), 0);
  }
}

} // namespace
} // namespace zr::test
