/*
 * Checks the fixed behaviour of the DA and PI server kinds, and of the maker that builds a server
 * from its protocol. The DA kind is driven through a table of member-function pointers, so every
 * group call is checked against a constant answer in one loop. The PI kind runs against PiFake,
 * whose Script sets the API's answers and records each call made to it. PIServerTest builds one PI
 * server and one variable per test, and Point fills the script entries that later connects and
 * reads look up by tag. Tests change the script after SetUp and expect the fake to follow those
 * changes.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "model/znError.h"
#include "servers/PiFake.h"
#include "servers/ServerFixture.h"
#include "servers/uOPCPI.h"
#include "servers/znServerDA.h"
#include "servers/znServerPI.h"

namespace zr {
namespace {

using ServerKindsTest = test::ServerTest;

// Runs f and returns the message of an Error it raises, or an empty string when f returns
// normally; any other exception passes through to the test.
std::string ErrorOf(const std::function<void()> &f) {
  try {
    f();
  } catch (const Error &e) {
    return e.what();
  }
  return {};
}

// Each call must return a text rather than hang or overflow the stack; with the time format set to
// HH:mm c the seconds drop and the c leaves a trailing space.
TEST_F(ServerKindsTest, DateFormatHoldingCConvertsInsteadOfRecursing) {
  TDAServer &da = NewServer<TDAServer>();
  da.SetDateFormat("dd.MM.yyyy c");
  EXPECT_EQ(da.DateToServer("05.03.2024 10:15:00"), "05.03.2024  10:15:00");
  da.SetTimeFormat("HH:mm c");
  EXPECT_EQ(da.DateToServer("05.03.2024 10:15:00"), "05.03.2024  10:15 ");
}

// The DA kind has no working connection: each call in the table answers the same value whatever
// the state, and the adding, reading and writing paths are checked against that.
TEST_F(ServerKindsTest, DAAnswersAreFixed) {
  TDAServer &da = NewServer<TDAServer>();
  TVar &v = NewVar("V");
  TZantLink &link = NewLink(v, "ProcValue", ldFromServer, "Tag1");
  link.Value = "5";
  EXPECT_EQ(da.Alias, "Server DA");
  EXPECT_EQ(da.Protocol, spDA);
  EXPECT_EQ(da.UpdateRate, 500);
  EXPECT_EQ(da.GetCaption(), "Server DA (DA)");

  // Pairs a member-function pointer with its expected answer, so all fifteen calls run in one loop
  // and a failure is named by what.
  struct Row {
    const char *what;
    bool (TDAServer::*op)();
    bool answer;
  };
  const Row rows[] = {
      {"Connect", &TDAServer::Connect, false},
      {"Disconnect", &TDAServer::Disconnect, true},
      {"PrepareGroups", &TDAServer::PrepareGroups, false},
      {"AddLinks", &TDAServer::AddLinks, false},
      {"ReleaseGroups", &TDAServer::ReleaseGroups, true},
      {"ClearGroups", &TDAServer::ClearGroups, true},
      {"Reserved", &TDAServer::Reserved, false},
      {"ReadControlGroup", &TDAServer::ReadControlGroup, false},
      {"ReadOPCGroup", &TDAServer::ReadOPCGroup, false},
      {"ReadWDGroup", &TDAServer::ReadWDGroup, false},
      {"ReadWDProcGroup", &TDAServer::ReadWDProcGroup, false},
      {"WriteControlGroup", &TDAServer::WriteControlGroup, false},
      {"WriteOPCGroup", &TDAServer::WriteOPCGroup, false},
      {"WriteWDGroup", &TDAServer::WriteWDGroup, false},
      {"WriteWDProcGroup", &TDAServer::WriteWDProcGroup, false},
  };
  // None of the calls is expected to set this status, so the check after the loop shows that
  // Disconnect left it alone.
  da.Status = ssReadOnly;
  for (const Row &r : rows)
    EXPECT_EQ((da.*r.op)(), r.answer) << r.what;
  EXPECT_FALSE(da.Connected);
  EXPECT_EQ(da.Status, ssReadOnly); // its Disconnect sets no status
  // A server that is not connected reports ssUndefined once its status is refreshed.
  da.UpdateStatus();
  EXPECT_EQ(da.Status, ssUndefined);
  EXPECT_EQ(test::ItemCount(da), 0u);
  // The link that was set to 5 before the loop is untouched by every call.
  EXPECT_EQ(link.Value, "5");

  // Adding fails, yet the link's value has already been reset to -, so a failed add still clears
  // what the link showed before.
  EXPECT_FALSE(da.Group(gOPCRead).AddVar(&link));
  EXPECT_EQ(link.Value, "-");
  EXPECT_EQ(ErrorOf([&] { da.Group(gOPCRead).AddVar(nullptr); }),
            "Ошибка при добавлении переменной OPC в группу OPCGroupRead: не определена связь.");

  // Reads and writes answer false; the first makes a failed reconnection, the next waits its spacing.
  EXPECT_FALSE(da.ReadData(0));
  EXPECT_EQ(da.Status, ssNoConnection);
  EXPECT_EQ(da.RetryCount, 1);
  ExtraChecksGuard on(true);
  // The fixture's clock has not moved since the failed reconnection, so this write and the read
  // below fall inside the spacing and add no retry.
  EXPECT_FALSE(da.WriteData(0));
  EXPECT_FALSE(da.ReadData(0));
  EXPECT_EQ(da.RetryCount, 1);

  // The three-argument constructor sets alias, CLSID and host, and SetParams changes them later
  // without connecting.
  TDAServer made("Котёл", "{CLSID}", "host1");
  EXPECT_EQ(made.Alias, "Котёл");
  EXPECT_EQ(made.CLSID, "{CLSID}");
  EXPECT_EQ(made.Host, "host1");
  made.SetParams("Котёл", "{CLSID}", "host2");
  EXPECT_EQ(made.Host, "host2");
  EXPECT_FALSE(made.Connected);
}

// Without the PI library loaded, connecting fails at once: nothing is logged, the status stays
// ssUndefined, and every group call and data exchange answers false.
TEST_F(ServerKindsTest, PIWithoutItsLibraryNeverConnects) {
  TPIServer &pi = NewServer<TPIServer>();
  TVar &v = NewVar("V");
  NewLink(v, "ProcValue", ldFromServer, "SINUSOID");
  pi.IP = "pihost";
  pi.UserName = "op";
  pi.Password = "secret";
  EXPECT_EQ(pi.Alias, "Server PI");
  EXPECT_EQ(pi.Protocol, spPI);
  EXPECT_EQ(pi.Access, -1);
  EXPECT_FALSE(pi.LibLoaded);
  EXPECT_FALSE(proc->ConnectServer(0));
  EXPECT_FALSE(pi.Connected);
  EXPECT_EQ(pi.Status, ssUndefined);
  pi.Status = ssRunning; // even a server that says it works exchanges nothing
  for (auto op : {&TPIServer::ReadControlGroup, &TPIServer::ReadOPCGroup, &TPIServer::ReadWDGroup,
                  &TPIServer::ReadWDProcGroup, &TPIServer::WriteControlGroup, &TPIServer::WriteOPCGroup,
                  &TPIServer::WriteWDGroup, &TPIServer::WriteWDProcGroup})
    EXPECT_FALSE((pi.*op)());
  EXPECT_FALSE(pi.ReadData(0));
  EXPECT_FALSE(pi.WriteData(0));
  pi.UpdateStatus();
  EXPECT_EQ(pi.Status, ssUndefined);
  // With no library loaded there is no error text to fetch, so the answer is empty.
  EXPECT_EQ(pi.PIErrorText(-1, "piut_login"), "");
  EXPECT_TRUE(Log.empty());
}

// DA and PI are built directly, MQTT and internal give null, and UA is built only through a maker
// registered in ctx().ServerMakers, here one that returns the test double.
TEST_F(ServerKindsTest, MakerByProtocol) {
  EXPECT_EQ(MakeServer(spDA)->Protocol, spDA);
  EXPECT_EQ(MakeServer(spPI)->Protocol, spPI);
  EXPECT_EQ(MakeServer(spMQTT), nullptr);
  EXPECT_EQ(MakeServer(spInternal), nullptr);
  ctx().ServerMakers[spUA] = [] { return std::make_unique<test::TServerDouble>(spUA); };
  EXPECT_EQ(MakeServer(spUA)->Protocol, spUA);
}

// Host, user and password are set in SetUp so every Connect in these tests can reach the node and
// login steps of the fake.
class PIServerTest : public test::ServerTest {
protected:
  void SetUp() override {
    ServerTest::SetUp();
    pi = &NewServer<TPIServer>(std::make_unique<test::PiFake>(script));
    pi->IP = "pihost";
    pi->UserName = "op";
    pi->Password = "secret";
    var = &NewVar("V");
  }
  // Creates or reuses the script entry for tag and sets its number and type; the returned
  // reference lets a test fill snapshot fields, and calling it twice for one tag edits the same
  // entry.
  test::PiPoint &Point(const std::string &tag, std::int32_t number, std::int32_t type) {
    test::PiPoint &p = script.Points[tag];
    p.Number = number;
    p.Type = type;
    return p;
  }
  test::PiFake::Script script;
  TPIServer *pi = nullptr;
  TVar *var = nullptr;
};

// Expected order: process name, node and its error text, login and its error text, server time,
// then for each link a lookup, plus a type query only for a point that was found, and a final
// server-time call.
TEST_F(PIServerTest, ConnectsInOrderAndLogs) {
  Point("A", 11, PI_Type_float64);
  NewLink(*var, "ProcValue", ldFromServer, "A");
  NewLink(*var, "ProcValue", ldFromServer, "Missing");
  EXPECT_TRUE(proc->ConnectServer(0));
  EXPECT_EQ(script.Calls, (std::vector<std::string>{"setprocname MorvaneC", "setservernode pihost",
                                                    "strerror piut_setservernode", "login op",
                                                    "strerror piut_login", "servertime", "findpoint A",
                                                    "pointtypex A", "findpoint Missing", "servertime"}));
  // The three log lines report the node result, the login result and the access level granted to
  // op; the loop below checks the password appears in none of them.
  EXPECT_EQ(Log, (std::vector<std::string>{"Подключение к PI (результат): [0] Success",
                                           "Аутентификация PI (результат): [0] Success",
                                           "Права доступа op к PI: чтение и запись"}));
  EXPECT_EQ(pi->Status, ssRunning);
  EXPECT_EQ(pi->Group(gOPCRead).Items.size(), 2u); // the unknown point stays, marked failed
  EXPECT_EQ(proc->Links[1]->LinkHealth, lhFailed);
  // The found point's number is kept both on its item and in PointNumbers, indexed by group and
  // then by item.
  EXPECT_EQ(static_cast<TOPCPIVar &>(*pi->Group(gOPCRead).Items[0]).PointNumber, 11);
  EXPECT_EQ(pi->PointNumbers[gOPCRead][0], 11);
  EXPECT_TRUE(pi->Connect()); // already connected
  // Disconnect calls the API's disconnect, sets ssNoConnection and releases every item.
  EXPECT_TRUE(pi->Disconnect());
  EXPECT_EQ(script.Calls.back(), "disconnect");
  EXPECT_EQ(pi->Status, ssNoConnection);
  EXPECT_EQ(test::ItemCount(*pi), 0u);
  for (const std::string &line : Log)
    EXPECT_EQ(line.find("secret"), std::string::npos);
}

// Each case breaks one connect step; Connect must answer false, leave the server disconnected, and
// log the result of the step that failed.
TEST_F(PIServerTest, FailedStepsLeaveItDisconnected) {
  struct Case {
    const char *what;
    void (*setup)(test::PiFake::Script &, TPIServer &);
    const char *lastLog;
    bool apiDisconnect; // the API's disconnect is called only for an open session or a raising call
  };
  const Case cases[] = {
      {"login refused", [](auto &s, auto &) { s.LoginResult = -10401; },
       "Аутентификация PI (результат): ", true},
      {"node refused", [](auto &s, auto &) { s.SetNodeResult = -1; },
       "Подключение к PI (результат): ", false},
      {"node raises", [](auto &s, auto &) { s.SetNodeThrows = true; }, "Ошибка подключения: node unreachable",
       true},
      {"no node", [](auto &, auto &p) { p.IP.clear(); }, nullptr, false},
  };
  for (const Case &c : cases) {
    // The script, the log and the node are reset every round, because the no-node case clears IP
    // and the other cases change script fields.
    script = {};
    Log.clear();
    pi->IP = "pihost";
    c.setup(script, *pi);
    EXPECT_FALSE(pi->Connect()) << c.what;
    EXPECT_FALSE(pi->Connected) << c.what;
    // A null lastLog marks the case with no node, which stops Connect before any API call.
    if (c.lastLog == nullptr) {
      EXPECT_TRUE(script.Calls.empty()) << c.what;
      continue;
    }
    ASSERT_FALSE(Log.empty()) << c.what;
    // rfind from position 0 is a prefix test: the last line must begin with the expected text,
    // whatever error text follows it.
    EXPECT_EQ(Log.back().rfind(c.lastLog, 0), 0u) << c.what << ": " << Log.back();
    EXPECT_EQ(script.Calls.back() == "disconnect", c.apiDisconnect) << c.what;
  }
  // The API's text is read to 100 bytes at most, terminated or not.
  script = {};
  script.SetNodeResult = -1;
  Log.clear();
  pi->IP = "pihost";
  pi->Connect();
  ASSERT_FALSE(Log.empty());
  // With the node refused, the first log line carries the fake's error text, cut to exactly 100
  // characters.
  EXPECT_EQ(Log.front(), "Подключение к PI (результат): " + std::string(100, 'E'));
}

// The access level read after login picks the status: 0 gives ssNoAccess, 1 ssReadOnly, 2
// ssRunning. A server-time answer of 0 gives ssNoConnection even though the log still reports read
// and write access.
TEST_F(PIServerTest, AccessLevelGivesTheStatus) {
  const std::pair<std::int32_t, std::uint8_t> cases[] = {{0, ssNoAccess}, {1, ssReadOnly}, {2, ssRunning}};
  for (const auto &[access, status] : cases) {
    script.Access = access;
    ASSERT_TRUE(pi->Connect());
    EXPECT_EQ(pi->Status, status) << access;
    // Disconnects between rounds so that each Connect starts from a disconnected server and runs
    // the whole sequence.
    pi->Disconnect();
  }
  script.ServerTimeResult = 0;
  ASSERT_TRUE(pi->Connect());
  EXPECT_EQ(pi->Status, ssNoConnection);
  EXPECT_EQ(Log.back(), "Права доступа op к PI: чтение и запись");
}

// Each point type gets its own tag T1, T2 and so on, and its own link, in case order, so the k-th
// link matches the k-th case.
TEST_F(PIServerTest, ReadTextsByPointType) {
  struct Case {
    std::int32_t type;
    void (*fill)(PISnapshot &);
    const char *value;
    std::uint8_t state;
  };
  // A non-zero snapshot status marks numeric types bad quality, but for a digital point it is the
  // value read. In the timestamp the first five fields are month, year, day, hour and minute, and
  // the last is seconds, cut rather than rounded (9.7 gives 09). A blob point is failed.
  const Case cases[] = {
      {PI_Type_bool, [](PISnapshot &s) { s.IntValue = 1; }, "1", lhOk},
      {PI_Type_int32, [](PISnapshot &s) { s.IntValue = -42; }, "-42", lhOk},
      {PI_Type_uint16, [](PISnapshot &s) { s.IntValue = 7, s.Status = 3; }, "-", lhBadQuality},
      {PI_Type_char, [](PISnapshot &s) { std::strcpy(s.Text, "abc"); }, "abc", lhOk},
      {PI_Type_PIstring, [](PISnapshot &s) { std::memset(s.Text, 'z', sizeof s.Text); }, nullptr, lhOk},
      {PI_Type_float64, [](PISnapshot &s) { s.Value = 12345678.25; }, "12345678.25", lhOk},
      {PI_Type_float32, [](PISnapshot &s) { s.Value = 1, s.Status = -1; }, "-", lhBadQuality},
      {PI_Type_digital, [](PISnapshot &s) { s.Status = 3; }, "3", lhOk},
      {PI_Type_PItimestamp, [](PISnapshot &s) { s.TimeStamp = {3, 2024, 5, 7, 8, 0, 9.7}; },
       "05.03.2024 07:08:09", lhOk},
      {PI_Type_blob, [](PISnapshot &s) { s.IntValue = 5; }, "-", lhFailed},
  };
  std::int32_t number = 1;
  for (const Case &c : cases) {
    const std::string tag = "T" + std::to_string(number);
    c.fill(Point(tag, number, c.type).Snapshot);
    NewLink(*var, "Comment", ldFromServer, tag);
    ++number;
  }
  ASSERT_TRUE(pi->Connect());
  // The blob point fails, yet the read as a whole still answers true.
  EXPECT_TRUE(pi->ReadData(2));
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const TZantLink &link = *proc->Links[k];
    // A null value marks the unterminated string case, which expects its text cut to 100
    // characters.
    const std::string expected = cases[k].value ? cases[k].value : std::string(100, 'z');
    EXPECT_EQ(link.Value, expected) << cases[k].type;
    EXPECT_EQ(link.LinkHealth, cases[k].state) << cases[k].type;
  }
}

// A snapshot call that raises leaves the error text "Ошибка при чтении из тэга!" in the link,
// while a refused one leaves -; both mark the link failed, and the group read answers false.
TEST_F(PIServerTest, FailedSnapshotsAndWrites) {
  Point("Raises", 1, PI_Type_float64).SnapshotThrows = true;
  Point("Refused", 2, PI_Type_float64).SnapshotResult = -11;
  Point("Out", 3, PI_Type_float64);
  TZantLink &raises = NewLink(*var, "SV", ldFromServer, "Raises");
  TZantLink &refused = NewLink(*var, "SV", ldFromServer, "Refused");
  TZantLink &out = NewLink(*var, "Name", ldToServer, "Out");
  ASSERT_TRUE(pi->Connect());
  EXPECT_FALSE(pi->Group(gOPCRead).ReadGroup());
  EXPECT_EQ(raises.Value, "Ошибка при чтении из тэга!");
  EXPECT_EQ(raises.LinkHealth, lhFailed);
  EXPECT_EQ(refused.Value, "-");
  EXPECT_EQ(refused.LinkHealth, lhFailed);

  // Nothing is ever sent to PI: the value is shown as not written.
  const auto calls = script.Calls.size();
  EXPECT_FALSE(pi->Group(gOPCWrite).WriteGroup());
  // The written link shows its component's value in parentheses: the variable's name V, from the
  // Name attribute.
  EXPECT_EQ(out.Value, "(V)");
  EXPECT_EQ(out.LinkHealth, lhFailed);
  EXPECT_EQ(script.Calls.size(), calls);

  // Empty groups: a read answers false, a write true.
  EXPECT_FALSE(pi->Group(gWDRead).ReadGroup());
  EXPECT_TRUE(pi->Group(gWDWrite).WriteGroup());
  // The PI group raises for a null link too, with wording that differs from the DA message checked
  // above.
  EXPECT_EQ(ErrorOf([&] { pi->Group(gOPCRead).AddVar(nullptr); }),
            "Ошибка: при добавлении переменной OPC в группу OPC - не определена связь");
}

// Reading a LabValue link sets the variable's LabValue, logs it, and stores the snapshot's
// timestamp as labtime (seconds 58.99 are cut to 58).
TEST_F(PIServerTest, LabValueAlsoSetsTheLabTime) {
  Point("Lab", 4, PI_Type_float64).Snapshot.Value = 4.5;
  Point("Lab", 4, PI_Type_float64).Snapshot.TimeStamp = {12, 95, 31, 23, 59, 0, 58.99};
  NewLink(*var, "LabValue", ldFromServer, "Lab");
  ASSERT_TRUE(pi->Connect());
  EXPECT_TRUE(pi->ReadData(0));
  EXPECT_EQ(Log.back(), "Лабораторное значение: 4.5");
  EXPECT_EQ(var->GetParamRaw("labtime"), "31.12.1995 23:59:58");
  EXPECT_DOUBLE_EQ(var->LabValue, 4.5);
  EXPECT_EQ(PITimeStampText({12, PIFullYear(95), 31, 23, 59, 0, 58.99}), "31.12.1995 23:59:58");
  // Two-digit years are windowed: 0 to 79 become 2000 to 2079 and 80 to 99 become 1980 to 1999,
  // while 100 and above are kept as they are.
  const std::pair<std::int32_t, std::int32_t> years[] = {{0, 2000},  {1, 2001},  {24, 2024}, {79, 2079},
                                                         {80, 1980}, {99, 1999}, {100, 100}, {2024, 2024}};
  for (const auto &[year, full] : years)
    EXPECT_EQ(PIFullYear(year), full) << year;
}

} // namespace
} // namespace zr
