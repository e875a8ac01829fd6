/*
 * Tests the integration page: the server and link grids and their row colours, the link sort and
 * filter selector, the server dialog's add, edit, delete and refusal paths, the connection test
 * texts, the read and write probes, and the texts shown for link values. Each test builds servers,
 * variables and links on the fixture's processor, calls RefreshIntegration to fill S().ServerGrid
 * and S().LinkGrid, then checks cells, colours, messages or the processor itself. Dialog answers
 * are scripted ahead of time: forms.On plays the user's OK or Cancel, boxes.ConfirmAnswers answers
 * confirmations in order, and view.Rows picks the selected grid row.
 */
#include <gmock/gmock.h>

#include "LinksFixture.h"
#include "model/znApp.h"
#include "model/znProc.h"
#include "servers/znServerDA.h"
#include "servers/znServerPI.h"
#include "servers/znServerUA.h"

namespace zr::test {
namespace {

using namespace zr::ui;
using ::testing::ElementsAre;

// Collects one grid row's cells from left to right so that a whole row can be matched with
// ElementsAre; Cell takes the column first and the row second.
std::vector<std::string> Row(const StringTable &grid, int row) {
  std::vector<std::string> cells;
  for (int col = 0; col < grid.ColCount(); ++col)
    cells.push_back(grid.Cell(col, row));
  return cells;
}

// The link positions (column 0 tags) of the shown data rows, top to bottom.
std::vector<std::int64_t> ShownLinks(const StringTable &grid) {
  // Column 0 tags hold the link's position plus one, so a tag of 3 gives link 2; row 0 is the
  // header and is skipped, and so are rows hidden by a filter.
  std::vector<std::int64_t> tags;
  for (int row = 1; row < grid.RowCount(); ++row)
    if (!grid.RowHidden(row)) tags.push_back(grid.Tag(0, row) - 1);
  return tags;
}

// An empty subclass that gives these tests their own suite name on the LinksTest fixture.
class IntegrationTest : public LinksTest {};

TEST_F(IntegrationTest, GridsShowEveryProtocolAndLinkKindWithTheirColours) {
  TVar &flow = AddVar("FLOW", vrCV);
  const std::int32_t da = AddServer(spDA, "DA1");
  static_cast<TDAServer &>(*proc->Servers[0]).CLSID = "{CLSID-1}";
  const std::int32_t ua = AddServer(spUA, "UA1");
  static_cast<TUAServer &>(*proc->Servers[1]).ServerAddress = "opc.tcp://h:4840";
  const std::int32_t pi = AddServer(spPI, "PI1");
  // The fourth server is a fake of MQTT protocol appended directly; its grid row shows "MQTT" as
  // the address, and a link to it shows an empty tag.
  proc->AppendServer(MakeFakeServer(journal, "MQ", spMQTT));

  AddServerLink(flow, da, ldFromServer, "Tag.DA");
  // The UA link's tag text is built from ns, the id type and s, which gives "ns=2;s=Flow" in row
  // 2.
  TZantLink &node = AddServerLink(flow, ua, ldToServer, "", "SV");
  node.ns = 2;
  node.NodeIDType = kNodeIdString;
  node.s = "Flow";
  AddServerLink(flow, pi, ldFromServer, "PI.TAG");
  // A cross link from another processor's variable, and a link whose component is gone.
  TProc &other = *app->AddProcessor();
  other.SetName("P2");
  TVar &source = AddVar("SRC", vrCV, &other);
  proc->AddLink();
  TZantLink &cross = *proc->Links.back();
  // This cross link reads SRC's Value in P2. Its component order is SRC's, and that same order
  // belongs to FLOW here, so row 4 shows that the name is looked up in the other processor.
  cross.SetOutProcOrder(other.Order);
  cross.OutOrder = source.Order;
  cross.OutAttr = "Value";
  cross.SetLinkDir(ldFromAttr);
  // Its component lives in the other processor, where it is the first variable, as FLOW is here.
  cross.SetComponentType(ctVar);
  cross.SetComponentOrder(source.Order);
  // Server index 3 is the MQ server. Component order 9999 matches no variable, so row 5 shows an
  // empty name before ".ProcValue".
  TZantLink &lost = AddServerLink(flow, 3, ldToServer, "");
  lost.SetComponentOrder(9999);

  integration->RefreshIntegration();
  const StringTable &servers = S().ServerGrid;
  // A header row plus four servers gives five rows; below, the header plus five links gives six.
  ASSERT_EQ(servers.RowCount(), 5);
  EXPECT_THAT(Row(servers, 1), ElementsAre("DA1", "{CLSID-1}"));
  EXPECT_THAT(Row(servers, 2), ElementsAre("UA1", "opc.tcp://h:4840"));
  EXPECT_THAT(Row(servers, 3), ElementsAre("PI1", "PI Server"));
  EXPECT_THAT(Row(servers, 4), ElementsAre("MQ", "MQTT"));
  std::vector<std::uint32_t> colours;
  for (int row = 0; row < servers.RowCount(); ++row)
    colours.push_back(IntegrationCellColor(servers, false, row));
  // The header colour comes first; each data row's colour follows its protocol, here DA, UA, PI
  // and MQTT. The link grid uses the same header colour.
  EXPECT_THAT(colours, ElementsAre(0xFFB0B0u, 0xF0F0F0u, 0xD0FFEEu, 0xBCFFFFu, 0xEE80FFu));

  const StringTable &links = S().LinkGrid;
  ASSERT_EQ(links.RowCount(), 6);
  // The value column shows each link's last value: "-" before any exchange.
  EXPECT_THAT(Row(links, 1), ElementsAre("FLOW.ProcValue", "<<< чтение из OPC", "DA1", "Tag.DA", "-"));
  EXPECT_THAT(Row(links, 2), ElementsAre("FLOW.SV", ">>> запись в OPC", "UA1", "ns=2;s=Flow", "-"));
  EXPECT_THAT(Row(links, 3), ElementsAre("FLOW.ProcValue", "<<< чтение из OPC", "PI1", "PI.TAG", "-"));
  EXPECT_THAT(Row(links, 4), ElementsAre("SRC.ProcValue", "<<< чтение из аттрибута", "P2", "SRC.Value", "-"));
  // An unregistered component shows an empty name; an MQTT tag shows nothing.
  EXPECT_THAT(Row(links, 5), ElementsAre(".ProcValue", ">>> запись в OPC", "MQ", "", "-"));
  colours.clear();
  for (int row = 0; row < links.RowCount(); ++row)
    colours.push_back(IntegrationCellColor(links, true, row));
  // Link colours follow direction: rows 1 and 3 read from a server and share a colour, rows 2 and
  // 5 write and share another, and row 4 reads from an attribute.
  EXPECT_THAT(colours, ElementsAre(0xFFB0B0u, 0xBCFFFFu, 0xE0FFE0u, 0xBCFFFFu, 0xFFE6DCu, 0xE0FFE0u));
  // The count is of links, so five, not the six grid rows.
  EXPECT_EQ(integration->LinkCountText, "Всего связей: 5");

  // The colour follows the row's direction tag, never its text.
  S().LinkGrid.SetCell(1, 1, ">>> запись в OPC");
  // Row 1's text now reads as a write, but its colour stays the read colour.
  EXPECT_EQ(IntegrationCellColor(links, true, 1), 0xBCFFFFu);
  // A direction of 7 and a protocol of 255 match no known case and fall back to 0xFFFFFF.
  EXPECT_EQ(LinkRowColor(7), 0xFFFFFFu);
  EXPECT_EQ(ServerRowColor(255), 0xFFFFFFu);

  // No links: the grid is cut back to its header row.
  while (proc->LinkCount() > 0)
    proc->DeleteLink(0);
  // Once every link is deleted, the refresh shrinks the grid to its header alone.
  integration->RefreshIntegration();
  EXPECT_EQ(S().LinkGrid.RowCount(), 1);
  EXPECT_EQ(integration->LinkCountText, "Всего связей: 0");
}

// Links are made in this order: 0 is B on X with t3 (read), 1 is A on W with t1 (write), 2 is C on
// X with t2 (write). Sorting by name gives A, B, C, so the shown order is {1, 0, 2}.
TEST_F(IntegrationTest, SelectorSortsAndFiltersAndRowTagsKeepTheirLinks) {
  TVar &b = AddVar("B", vrCV);
  TVar &a = AddVar("A", vrCV);
  TVar &c = AddVar("C", vrCV);
  const std::int32_t x = AddServer(spDA, "X");
  const std::int32_t w = AddServer(spDA, "W");
  AddServerLink(b, x, ldFromServer, "t3");
  AddServerLink(a, w, ldToServer, "t1");
  AddServerLink(c, x, ldToServer, "t2");
  integration->RefreshIntegration();
  // Nine selector items: no sorting, four sorts, three direction filters and no filter.
  EXPECT_EQ(LinkSortItems().size(), 9u);

  const struct {
    int item;
    std::vector<std::int64_t> shown;
  } cases[] = {
      {0, {0, 1, 2}}, // without sorting: list order
      {1, {1, 0, 2}}, // by name
      {2, {1, 0, 2}}, // by server: W before X, then as they stood
      {3, {1, 2, 0}}, // by tag
      {4, {0, 1, 2}}, // by direction text: "<<<" before ">>>"
      {5, {0}},       // read from the tag
      {6, {1, 2}},    // write to the tag
      {7, {}},        // read from another processor
      {8, {0, 1, 2}}, // no filter
  };
  // Every case first resets the selector to no filter (8) and no sorting (0) and refreshes, so
  // that it starts from list order with every row shown; otherwise an earlier filter or sort would
  // carry into the next case.
  for (const auto &k : cases) {
    integration->ChooseLinkSort(8);
    integration->ChooseLinkSort(0);
    integration->RefreshIntegration();
    integration->ChooseLinkSort(k.item);
    std::vector<std::int64_t> shown = ShownLinks(S().LinkGrid);
    // Filters keep whatever order stands, so their rows are sorted before the comparison and only
    // which links are shown is checked.
    if (k.item >= 5) std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, k.shown) << LinkSortItems()[static_cast<std::size_t>(k.item)];
  }

  // A refresh re-applies the selector: sorted by name, a new link comes out sorted too.
  integration->ChooseLinkSort(1);
  AddServerLink(AddVar("AA", vrCV), x, ldFromServer, "t0");
  integration->RefreshIntegration();
  EXPECT_THAT(ShownLinks(S().LinkGrid), ElementsAre(1, 3, 0, 2));

  // Filtered, the row still names its own link for editing and deleting.
  integration->ChooseLinkSort(6);
  SelectLink(2);
  S().WantedAction = waDelLink;
  EXPECT_EQ(S().SelectedLinkIndex(), 2);
  boxes.ConfirmAnswers.push_back(true);
  integration->AskDeleteLink();
  EXPECT_EQ(boxes.Boxes.back(), "? Удалить выбранную связь с C?");
  ASSERT_EQ(proc->LinkCount(), 3);
  EXPECT_EQ(proc->Links[2]->TagText(), "t0");
}

// Row 0 is the header, so the row buttons are off there and on for a data row. The links menu
// shows row entries only on a row that holds a link.
TEST_F(IntegrationTest, ButtonsAndTheLinksMenuFollowTheSelectedRow) {
  EXPECT_FALSE(RowButtonsEnabled(0));
  EXPECT_TRUE(RowButtonsEnabled(1));
  const std::int32_t s = AddServer(spDA, "S");
  integration->RefreshIntegration();
  // With a server but no links, row 1 is not a data row, so its entries stay hidden.
  EXPECT_FALSE(integration->LinkMenuShowsRowEntries(1)); // no variables, no data row
  TVar &v = AddVar("V", vrCV);
  AddServerLink(v, s, ldFromServer, "t");
  integration->RefreshIntegration();
  EXPECT_FALSE(integration->LinkMenuShowsRowEntries(0));
  EXPECT_TRUE(integration->LinkMenuShowsRowEntries(1));
  EXPECT_FALSE(integration->LinkMenuShowsRowEntries(2));
}

// Each protocol enables its own address fields. FirstCharOr gives a space for an empty text and
// otherwise the text's first character.
TEST_F(IntegrationTest, ServerDialogEnablingAndFirstCharacters) {
  const struct {
    int choice;
    bool full, ip, port;
  } cases[] = {{scDA, true, true, false},
               {scUA, true, false, false},
               {scPI, false, true, true},
               {scMQTT, false, true, true}};
  for (const auto &k : cases) {
    const AddressEnabling e = ServerAddressEnabling(k.choice);
    EXPECT_EQ(e.FullAddress, k.full) << k.choice;
    EXPECT_EQ(e.IP, k.ip) << k.choice;
    EXPECT_EQ(e.Port, k.port) << k.choice;
  }
  EXPECT_EQ(FirstCharOr(""), " ");
  EXPECT_EQ(FirstCharOr(";;"), ";");
}

TEST_F(IntegrationTest, AddingServersPerProtocolAndMQTTChangesNothing) {
  std::vector<std::string> order;
  // The recorded call order checks that a successful add refreshes the watchdogs once.
  S().Hook.RefreshWatchdogs = [&] { order.push_back("watchdogs"); };
  // This hook plays the user pressing OK: it applies the form and returns true.
  forms.On[FormKind::Server] = [&] {
    integration->ApplyServer();
    return true;
  };
  ServerForm &f = integration->Server;
  f.Name = "Station";
  f.Protocol = scDA;
  // The 300-character address is stored cut to 255 characters.
  f.FullAddress = std::string(300, 'c');
  f.IP = "10.0.0.1";
  // Only the first character of ".," is kept as the decimal separator; an empty thousands
  // separator becomes a space and an empty date format becomes "dd.MM.yyyy".
  f.DecimalSeparator = ".,";
  f.ThousandSeparator = "";
  f.DateFormat = "";
  integration->ShowAddServer();
  EXPECT_EQ(f.Caption, "Добавить новый источник");
  ASSERT_EQ(proc->ServerCount(), 1);
  auto &da = dynamic_cast<TDAServer &>(*proc->Servers[0]);
  EXPECT_EQ(da.Alias, "Station");
  EXPECT_EQ(da.CLSID.size(), 255u);
  EXPECT_EQ(da.Host, "10.0.0.1");
  EXPECT_EQ(da.GetDecSeparator(), '.');
  EXPECT_EQ(da.GetThousandSeparator(), ' ');
  EXPECT_EQ(da.GetDateFormat(), "dd.MM.yyyy");
  EXPECT_EQ(S().SelectedServer, 0);
  EXPECT_EQ(S().ServerGrid.RowCount(), 2);
  EXPECT_THAT(order, ElementsAre("watchdogs"));

  // An MQTT add makes nothing and leaves the existing server alone.
  f.Protocol = scMQTT;
  f.Name = "Other";
  integration->ShowAddServer();
  EXPECT_EQ(proc->ServerCount(), 1);
  EXPECT_EQ(proc->Servers[0]->Alias, "Station");

  // PI: an empty port is stored as 0 and shows "0"; the dialog keeps its last texts.
  f.Protocol = scPI;
  f.Name = "Historian";
  f.Port = "";
  integration->ShowAddServer();
  ASSERT_EQ(proc->ServerCount(), 2);
  EXPECT_EQ(dynamic_cast<TPIServer &>(*proc->Servers[1]).Port, 0);
  EXPECT_EQ(f.Port, "0");
  EXPECT_EQ(proc->Servers[1]->GetDecSeparator(), '.');

  // No protocol chosen: the dialog only closes.
  f.Protocol = scNone;
  integration->ShowAddServer();
  EXPECT_EQ(proc->ServerCount(), 2);
  EXPECT_TRUE(boxes.Errors().empty());
}

// Each case is refused with one error message, and the server, its alias, the link and the
// watchdogs all stay as they were.
TEST_F(IntegrationTest, BadPortOrSeparatorIsRefusedBeforeAnythingChanges) {
  const std::int32_t s = AddServer(spDA, "Keep");
  TVar &v = AddVar("V", vrCV);
  AddServerLink(v, s, ldFromServer, "tag");
  integration->RefreshIntegration();
  bool refreshed = false;
  S().Hook.RefreshWatchdogs = [&] { refreshed = true; };
  const struct {
    bool adding;
    int protocol;
    std::string port, thousands, message;
  } cases[] = {
      {true, scPI, "12a", " ", "Ошибка преобразования: '12a' не является целым числом"},
      {false, scPI, "99999999999", " ", "Ошибка преобразования: '99999999999' не является целым числом"},
      {true, scUA, "1", "\u00a0", "Ошибка: в поле \"Разделитель тысяч\""},
  };
  for (const auto &k : cases) {
    ServerForm &f = integration->Server;
    // Row 1 is selected so that an edit has a server to open.
    view.Rows[Grid::Servers] = 1;
    if (k.adding)
      integration->ShowAddServer();
    else
      integration->ShowEditServer();
    f.Name = "Changed";
    f.Protocol = k.protocol;
    f.Port = k.port;
    f.ThousandSeparator = k.thousands;
    // Cleared so that only this apply's messages are counted.
    boxes.Boxes.clear();
    integration->ApplyServer();
    ASSERT_EQ(boxes.Errors().size(), 1u) << k.message;
    // rfind at position 0 checks that the error starts with the expected message.
    EXPECT_EQ(boxes.Errors()[0].rfind(k.message, 0), 0u) << boxes.Errors()[0];
    ASSERT_EQ(proc->ServerCount(), 1);
    EXPECT_EQ(proc->Servers[0]->Protocol, spDA);
    EXPECT_EQ(proc->Servers[0]->Alias, "Keep");
    EXPECT_EQ(proc->LinkCount(), 1);
    EXPECT_FALSE(refreshed);
  }
}

// The hook copies the form and returns false, which plays Cancel and lets the test inspect what
// the dialog was filled with.
TEST_F(IntegrationTest, EditingFillsTheFieldsAndChangesTheProtocolInPlace) {
  const std::int32_t pi = AddServer(spPI, "PI");
  auto &piServer = dynamic_cast<TPIServer &>(*proc->Servers[0]);
  piServer.SetParams("PI", "pihost", 5450, "user", "secret");
  piServer.SetFormats("hh:mm", '-', "yyyy/MM/dd", '/', '.', '\'');
  TVar &v = AddVar("V", vrCV);
  AddServerLink(v, pi, ldFromServer, "t");
  integration->RefreshIntegration();

  ServerForm *seen = nullptr;
  ServerForm copy;
  forms.On[FormKind::Server] = [&] {
    copy = integration->Server;
    seen = &copy;
    return false; // Cancel
  };
  // The header row opens no dialog.
  view.Rows[Grid::Servers] = 0;
  integration->ShowEditServer();
  EXPECT_EQ(seen, nullptr); // the header row opens nothing
  view.Rows[Grid::Servers] = 1;
  integration->ShowEditServer();
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(copy.Caption, "Параметры источника");
  EXPECT_EQ(copy.State, "Состояние");
  EXPECT_EQ(copy.Protocol, scPI);
  EXPECT_EQ(copy.FullAddress, "PI Server");
  EXPECT_EQ(copy.IP, "pihost");
  EXPECT_EQ(copy.Port, "5450");
  EXPECT_EQ(copy.TimeFormat, "hh:mm");
  EXPECT_EQ(copy.DateFormat, "yyyy/MM/dd");
  // SetFormats was given the time format, time separator, date format, date separator, decimal and
  // thousands separators, so the concatenation reads decimal '.', date '/', time '-' and thousands
  // '\''.
  EXPECT_EQ(copy.DecimalSeparator + copy.DateSeparator + copy.TimeSeparator + copy.ThousandSeparator, "./-'");

  // The PI server keeps its in-memory credentials across an edit.
  forms.On[FormKind::Server] = [&] {
    integration->Server.IP = "pi2";
    integration->ApplyServer();
    return true;
  };
  integration->ShowEditServer();
  EXPECT_EQ(piServer.IP, "pi2");
  EXPECT_EQ(piServer.UserName, "user");
  EXPECT_EQ(piServer.Password, "secret");

  // A protocol change replaces the server in place; its link follows it.
  forms.On[FormKind::Server] = [&] {
    integration->Server.Protocol = scUA;
    integration->Server.FullAddress = "opc.tcp://127.0.0.1:1";
    integration->ApplyServer();
    return true;
  };
  integration->ShowEditServer();
  ASSERT_EQ(proc->ServerCount(), 1);
  auto &ua = dynamic_cast<TUAServer &>(*proc->Servers[0]);
  EXPECT_EQ(ua.ServerAddress, "opc.tcp://127.0.0.1:1");
  EXPECT_EQ(ua.Alias, "PI");
  EXPECT_EQ(proc->Links[0]->Protocol, spUA);
  EXPECT_EQ(S().ServerGrid.Cell(1, 1), "opc.tcp://127.0.0.1:1");

  // An edit to MQTT keeps the protocol and stores the other fields.
  forms.On[FormKind::Server] = [&] {
    integration->Server.Protocol = scMQTT;
    integration->Server.Name = "Renamed";
    integration->ApplyServer();
    return true;
  };
  integration->ShowEditServer();
  EXPECT_EQ(proc->Servers[0]->Protocol, spUA);
  EXPECT_EQ(proc->Servers[0]->Alias, "Renamed");
}

// The first confirmation is declined, so nothing is deleted; the second is accepted. The same
// question is asked both times, and the watchdogs refresh only for the deletion that happens.
TEST_F(IntegrationTest, DeletingAServerAsksFirst) {
  AddServer(spDA, "First");
  AddServer(spDA, "Second");
  integration->RefreshIntegration();
  int watchdogRefreshes = 0;
  S().Hook.RefreshWatchdogs = [&] { ++watchdogRefreshes; };
  view.Rows[Grid::Servers] = 2;
  boxes.ConfirmAnswers = {false, true};
  integration->AskDeleteServer();
  EXPECT_EQ(proc->ServerCount(), 2);
  integration->AskDeleteServer();
  EXPECT_THAT(boxes.Boxes, ElementsAre("? Удалить источник Second?", "? Удалить источник Second?"));
  ASSERT_EQ(proc->ServerCount(), 1);
  EXPECT_EQ(proc->Servers[0]->Alias, "First");
  EXPECT_EQ(S().ServerGrid.RowCount(), 2);
  EXPECT_EQ(watchdogRefreshes, 1);
}

// Precedence runs as follows: a missing name comes first, then the protocol (none and MQTT are not
// implemented, DA and PI are reported as available elsewhere), then a missing UA address. The
// tester is called only for a UA server that has an address, and its outcome picks the final text.
TEST_F(IntegrationTest, ConnectionTestTextsAndPrecedence) {
  const struct {
    std::string name;
    int protocol;
    std::string address;
    UaTestOutcome outcome;
    std::string state;
    bool tested;
  } cases[] = {
      {"", scUA, "opc.tcp://x", {true, true}, "Не указано название сервера", false},
      {"", scNone, "", {}, "Не указано название сервера", false},
      {"S", scNone, "", {}, "Не реализовано", false},
      {"S", scMQTT, "", {}, "Не реализовано", false},
      {"S", scDA, "", {}, "Доступно в Morvane Design для ОС Windows", false},
      {"S", scPI, "", {}, "Доступно в Morvane Design для ОС Windows", false},
      {"S", scUA, "", {true, true}, "Не указаны параметры подключения", false},
      {"S", scUA, "opc.tcp://x", {true, true}, "Успешно", true},
      {"S", scUA, "opc.tcp://x", {false, true}, "Ошибка подключения", true},
      {"S", scUA, "opc.tcp://x", {false, false}, "Не загружена библиотека .so", true},
  };
  for (const auto &k : cases) {
    ServerForm &f = integration->Server;
    f.Name = k.name;
    f.Protocol = k.protocol;
    f.FullAddress = k.address;
    tester.Outcome = k.outcome;
    tester.Calls.clear();
    std::string shown;
    // The callback sees the interim "checking" state before the outcome replaces it.
    integration->TestConnection([&] { shown = f.State; });
    EXPECT_EQ(shown, "Проверьте подключение...");
    EXPECT_EQ(f.State, k.state);
    EXPECT_EQ(tester.Calls.size(), k.tested ? 1u : 0u) << k.state;
  }
  // Calls is cleared on each pass, so it holds the last case's call, which carries the form's name
  // and address.
  EXPECT_EQ(tester.Calls[0].first, "S");
  EXPECT_EQ(tester.Calls[0].second, "opc.tcp://x");
  // Testing a connection adds no server.
  EXPECT_EQ(proc->ServerCount(), 0);
}

TEST_F(IntegrationTest, ProbesReportThroughTheCheckLabelAndShowTheValues) {
  int valueRefreshes = 0;
  S().Hook.RefreshLinkValues = [&] { ++valueRefreshes; };
  // With no links, the probe only asks for links and does not refresh the values.
  integration->ProbeReadLinks();
  EXPECT_THAT(checkLabel, ElementsAre("Добавьте связи"));
  EXPECT_EQ(valueRefreshes, 0);

  // The DA maker is replaced so that the added server is a FakeServer whose calls are written to
  // the journal.
  ctx().ServerMakers[spDA] = [this] { return MakeFakeServer(journal, "F", spDA); };
  const std::int32_t s = AddServer(spDA, "F");
  auto &fake = dynamic_cast<FakeServer &>(*proc->Servers[0]);
  AddServerLink(AddVar("V", vrCV), s, ldFromServer, "t");
  checkLabel.clear();
  fake.ConnectResult = true;
  integration->ProbeReadLinks();
  EXPECT_EQ(S().WantedAction, waProbeRead);
  EXPECT_THAT(checkLabel, ElementsAre("Проверка...", "Проверка закончена"));
  EXPECT_THAT(journal, ::testing::Contains("F.Read(0)"));
  EXPECT_EQ(valueRefreshes, 1);

  checkLabel.clear();
  // A failed write still ends the check and refreshes the values, but reports that the check was
  // not performed.
  fake.WriteResult = false;
  integration->ProbeWriteLinks();
  EXPECT_EQ(S().WantedAction, waProbeWrite);
  EXPECT_THAT(checkLabel, ElementsAre("Проверка...", "Проверка не выполнена"));
  EXPECT_EQ(valueRefreshes, 2);
}

// An unset health shows the value unchanged. Any other health shows its state text, followed by ":
// " and the value unless the value is "-".
TEST(LinkValueTexts, AFailedExchangeShowsItsStateNeverALinkNotReadYet) {
  struct Case {
    std::uint8_t health;
    const char *value;
    const char *shown;
  };
  const Case cases[] = {
      {lhUnset, "-", "-"},         // asked, nothing came yet
      {lhUnset, "(2,5)", "(2,5)"}, // from a connection closed since
      {lhOk, "2,5", "2,5"},
      {lhFailed, "-", "Не работает"},
      {lhFailed, "(45)", "Не работает: (45)"},
      {lhNotReadable, "-", "Чтение запрещено"},
      {lhNotWritable, "(70)", "Запись запрещена: (70)"},
      {lhBadQuality, "12,5", "Плохое качество: 12,5"},
  };
  // One link object is reused across the cases; only LinkHealth and Value are set on it.
  TZantLink link(nullptr);
  for (const Case &c : cases) {
    link.LinkHealth = c.health;
    link.Value = c.value;
    EXPECT_EQ(LinkValueText(link), c.shown) << c.value;
  }
}

// Without variables, adding a link only shows a message and opens no form.
TEST_F(IntegrationTest, LinkCommandsGuardAndRefreshOnOK) {
  integration->ShowAddLink();
  EXPECT_THAT(boxes.Boxes, ElementsAre("! Сначала необходимо добавить переменные в процессор"));
  EXPECT_TRUE(forms.Shown.empty());

  TVar &v = AddVar("V", vrCV);
  const std::int32_t s = AddServer(spDA, "S");
  integration->RefreshIntegration();
  forms.On[FormKind::Link] = [&] {
    integration->Link.F.Tag = "NEW";
    integration->Link.Apply();
    return true;
  };
  integration->ShowAddLink();
  ASSERT_EQ(proc->LinkCount(), 1);
  EXPECT_EQ(S().LinkGrid.RowCount(), 2);
  EXPECT_EQ(S().LinkGrid.Cell(3, 1), "NEW");

  // A row without a link opens nothing and deletes nothing.
  view.Rows[Grid::Links] = 0;
  integration->ShowEditLink();
  integration->AskDeleteLink();
  EXPECT_EQ(forms.Shown.size(), 1u);
  EXPECT_EQ(proc->LinkCount(), 1);
  (void)v;
  (void)s;
}

} // namespace
} // namespace zr::test
