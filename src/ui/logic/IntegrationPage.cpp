/*
 * Fills and drives the Integration tab. RefreshIntegration rewrites the servers grid and the links
 * grid from the current processor. It stores each server's protocol, or each link's direction, as
 * the tag of column 1, which the row-colour functions read back. The sort or filter choice is kept
 * in LinkSort and applied again by the TSortedStringGrid after every refresh. Every server and
 * link command first records its action in S.WantedAction; ApplyServer and LinkDialog read it to
 * tell an add from an edit. After a change the grids are rebuilt and Repaint, when set, is called.
 */
#include "ui/logic/IntegrationPage.h"

#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znProc.h"
#include "model/znVocabulary.h"
#include "servers/znLink.h"
#include "servers/znServer.h"
#include "servers/znServerDA.h"
#include "servers/znServerUA.h"
#include "ui/logic/U1intf.h"

namespace zr::ui {

namespace {

constexpr int kServerCols = 2;
constexpr int kLinkCols = 5;

// Column counts the headers have not set yet; the texts are the headers' business.
void EnsureCols(StringTable &grid, int cols) {
  // Columns are only ever added, never removed.
  if (grid.ColCount() < cols) grid.SetColCount(cols);
}

// Column "Сервер" by protocol.
std::string ServerColumnText(const TOPCServer &server) {
  // DA shows its CLSID, UA its server address, MQTT and PI fixed names, and any other protocol an
  // empty text.
  if (const auto *da = dynamic_cast<const TDAServer *>(&server)) return da->CLSID;
  if (const auto *ua = dynamic_cast<const TUAServer *>(&server)) return ua->ServerAddress;
  switch (server.Protocol) {
  case spMQTT:
    return "MQTT";
  case spPI:
    return "PI Server";
  default:
    return {};
  }
}

std::string ComponentName(const TProc &proc, std::int32_t order) {
  const TZantComponent *c = proc.ComponentByOrder(order);
  // A component no longer found by its order gives an empty name, so the link's cell reads
  // ".Attr".
  return c ? c->Name : std::string();
}

std::string ServerName(const TProc &proc, std::int32_t index) {
  // An index outside the server list gives an empty name.
  return index >= 0 && index < proc.ServerCount() ? proc.Servers[static_cast<std::size_t>(index)]->Alias
                                                  : std::string();
}

} // namespace

// The input is the protocol tag that RefreshIntegration stores in column 1; any unknown value is
// white.
std::uint32_t ServerRowColor(std::int64_t protocol) {
  switch (protocol) {
  case spDA:
    return 0xF0F0F0;
  case spUA:
    return 0xD0FFEE;
  case spMQTT:
    return 0xEE80FF;
  case spPI:
    return 0xBCFFFF;
  default:
    return GridWhite;
  }
}

// The input is the direction tag of column 1; any unknown direction is white.
std::uint32_t LinkRowColor(std::int64_t direction) {
  switch (direction) {
  case ldToServer:
    return 0xE0FFE0;
  case ldFromServer:
    return 0xBCFFFF;
  case ldFromAttr:
    return 0xFFE6DC;
  default:
    return GridWhite;
  }
}

std::uint32_t IntegrationCellColor(const StringTable &grid, bool linksGrid, int row) {
  if (row == 0) return GridHeaderColor;
  // Rows outside the grid, or a grid without column 1, have no tag to read and stay white.
  if (row < 0 || row >= grid.RowCount() || grid.ColCount() < 2) return GridWhite;
  const std::int64_t tag = grid.Tag(1, row);
  return linksGrid ? LinkRowColor(tag) : ServerRowColor(tag);
}

std::string LinkValueText(const TZantLink &link) {
  switch (link.LinkHealth) {
  case lhBadQuality:
  case lhFailed:
  case lhNotWritable:
  case lhNotReadable: {
    const std::string state = LinkHealthText(link.LinkHealth);
    // The state text stands alone when the value is empty or "-"; a failed link holding "12.5"
    // shows the state text, ": " and "12.5".
    return link.Value.empty() || link.Value == "-" ? state : state + ": " + link.Value;
  }
  default:
    return link.Value;
  }
}

const std::vector<std::string> &LinkSortItems() {
  // The order matters: an item's position is the LinkSort case handled in ApplyLinkSort.
  static const std::vector<std::string> kItems = {
      "Без сортировки",        "Сортировать по имени",          "Сортировать по серверу",
      "Сортировать по тэгу",   "Сортировать по направлению",    "Чтение из тэга (фильтр)",
      "Запись в тэг (фильтр)", "Чтение из переменной (фильтр)", "Без фильтра"};
  return kItems;
}

bool RowButtonsEnabled(int row) {
  // Row 0 is the header, so only a data row enables the buttons.
  return row > 0;
}

IntegrationPage::IntegrationPage(U1intf &state, FormPort &forms, UaConnectionTest &tester)
    : Link(state), S(state), Forms(forms), Tester(tester) {
  Sorter.Init(&S.LinkGrid, 1);
}

void IntegrationPage::Bind() {
  // Until Bind is called, the window's page refresh does not reach this page.
  S.Hook.RefreshIntegration = [this] { RefreshIntegration(); };
}

void IntegrationPage::RefreshIntegration() {
  TProc *proc = S.CurProcessor;
  if (!proc) return;
  StringTable &servers = S.ServerGrid;
  EnsureCols(servers, kServerCols);
  // One row per server plus the header; the fixed row is set only when none is set yet.
  servers.SetRowCount(proc->ServerCount() + 1);
  if (servers.FixedRows() == 0) servers.SetFixedRows(1);
  for (std::int32_t k = 0; k < proc->ServerCount(); ++k) {
    const TOPCServer &server = *proc->Servers[static_cast<std::size_t>(k)];
    const int row = k + 1;
    servers.SetCell(0, row, server.Alias);
    servers.SetCell(1, row, ServerColumnText(server));
    servers.SetTag(1, row, server.Protocol);
  }

  StringTable &links = S.LinkGrid;
  EnsureCols(links, kLinkCols);
  // Sorting is switched off before the rewrite, so link k goes to row k + 1; the chosen sort is
  // applied again afterwards.
  Sorter.NoSort();
  links.SetRowCount(proc->LinkCount() + 1);
  if (links.FixedRows() == 0) links.SetFixedRows(1);
  LinkCountText = "Всего связей: " + IntToText(proc->LinkCount());
  for (std::int32_t k = 0; k < proc->LinkCount(); ++k) {
    const TZantLink &link = *proc->Links[static_cast<std::size_t>(k)];
    const int row = k + 1;
    // A filter of an earlier refresh may have hidden the row.
    links.SetRowHidden(row, false);
    links.SetCell(0, row, ComponentName(*proc, link.ComponentOrder) + "." + link.Attr);
    // Column 0's tag holds the link's position in the list, plus one.
    links.SetTag(0, row, row);
    links.SetCell(1, row, LinkDirectionText(link.LinkDir));
    links.SetTag(1, row, link.LinkDir);
    // An internal cross link names its source processor, found by OutProcOrder, instead of a
    // server.
    const bool cross = link.Protocol == spInternal;
    links.SetCell(2, row, cross ? ComponentName(*proc, link.OutProcOrder) : ServerName(*proc, link.ServerID));
    // Column 3 holds the tag for DA, PI and internal links and the node id for UA; MQTT and other
    // protocols leave it empty.
    switch (link.Protocol) {
    case spDA:
    case spPI:
    case spInternal:
      links.SetCell(3, row, link.TagText());
      break;
    case spUA:
      links.SetCell(3, row, link.NodeIdText());
      break;
    default:
      links.SetCell(3, row, std::string());
      break;
    }
    // The last value the link exchanged: what a step left shows when the page is shown again.
    links.SetCell(4, row, LinkValueText(link));
  }
  ApplyLinkSort();
  // With no links the grid is cut back to the header row after the sort is applied.
  if (proc->LinkCount() == 0) links.SetRowCount(1);
  if (Repaint) Repaint();
}

void IntegrationPage::ApplyLinkSort() {
  // Items 1 to 4 sort ascending by name (column 0), server (2), tag (3) and direction (1). Items 5
  // to 7 filter column 1 by a direction's text, item 8 shows all rows, and any other value changes
  // nothing.
  switch (LinkSort) {
  case 0:
    Sorter.NoSort();
    break;
  case 1:
    Sorter.Sort(0, skText, sdAscending);
    break;
  case 2:
    Sorter.Sort(2, skText, sdAscending);
    break;
  case 3:
    Sorter.Sort(3, skText, sdAscending);
    break;
  case 4:
    Sorter.Sort(1, skText, sdAscending);
    break;
  case 5:
    Sorter.FilterBy(1, LinkDirectionText(ldFromServer));
    break;
  case 6:
    Sorter.FilterBy(1, LinkDirectionText(ldToServer));
    break;
  case 7:
    Sorter.FilterBy(1, LinkDirectionText(ldFromAttr));
    break;
  case 8:
    Sorter.ShowAll();
    break;
  default:
    break;
  }
}

void IntegrationPage::ChooseLinkSort(int item) {
  // An item outside the selector keeps the earlier choice.
  if (item < 0 || item >= static_cast<int>(LinkSortItems().size())) return;
  LinkSort = item;
  ApplyLinkSort();
  if (Repaint) Repaint();
}

bool IntegrationPage::LinkMenuShowsRowEntries(int row) const {
  return S.CurProcessor && S.CurProcessor->VarCount() > 0 && row >= 1 && row < S.LinkGrid.RowCount();
}

// ---- Servers ----

void IntegrationPage::ShowAddServer() {
  // The action is recorded even when there is no processor, since ApplyServer decides by it.
  S.WantedAction = waAddServer;
  if (!S.CurProcessor) return;
  Server.Caption = "Добавить новый источник";
  Forms.ShowModal(FormKind::Server);
}

void IntegrationPage::ShowEditServer() {
  S.WantedAction = waEditServer;
  TProc *proc = S.CurProcessor;
  const int row = S.View.GridRow(Grid::Servers);
  // Grid row n is server n - 1; the header row or a row past the list opens nothing.
  if (!proc || proc->ServerCount() == 0 || row < 1 || row > proc->ServerCount()) return;
  S.SelectedServer = row - 1;
  FillServerForm(Server, *proc->Servers[static_cast<std::size_t>(S.SelectedServer)]);
  Forms.ShowModal(FormKind::Server);
}

void IntegrationPage::AskDeleteServer() {
  S.WantedAction = waDelServer;
  TProc *proc = S.CurProcessor;
  if (!proc || proc->ServerCount() == 0) return;
  const int row = S.View.GridRow(Grid::Servers);
  if (row < 1 || row > proc->ServerCount()) return;
  S.SelectedServer = row - 1;
  // The server is deleted only after the user confirms.
  if (!S.Boxes.Confirm("Удалить источник " + ServerName(*proc, S.SelectedServer) + "?")) return;
  proc->DeleteServer(S.SelectedServer);
  RefreshIntegration();
  // Watchdogs are refreshed as well, after the grids.
  U1intf::Run(S.Hook.RefreshWatchdogs);
}

void IntegrationPage::ApplyServer() {
  TProc *proc = S.CurProcessor;
  if (!proc) return;
  const bool adding = S.WantedAction == waAddServer;
  if (!adding && S.WantedAction != waEditServer) return;
  // An edit takes the row selected now, not an index stored when the dialog opened.
  if (!adding) S.SelectedServer = S.View.GridRow(Grid::Servers) - 1;
  // A warning text means nothing was applied: it is shown and the grids are left as they were.
  if (const std::optional<std::string> warning = ApplyServerForm(*proc, adding, S.SelectedServer, Server)) {
    S.Boxes.Error(*warning);
    return;
  }
  RefreshIntegration();
  U1intf::Run(S.Hook.RefreshWatchdogs);
}

void IntegrationPage::TestConnection(const std::function<void()> &shown) {
  TestServerConnection(Server, Tester, shown);
}

// ---- Links ----

void IntegrationPage::ShowAddLink() {
  S.WantedAction = waAddLink;
  TProc *proc = S.CurProcessor;
  if (!proc) return;
  if (proc->VarCount() == 0) {
    S.Boxes.Message("Сначала необходимо добавить переменные в процессор");
    return;
  }
  Link.InitAddLink();
  // The grids are rebuilt only when the modal form reports success.
  if (Forms.ShowModal(FormKind::Link)) RefreshIntegration();
}

void IntegrationPage::ShowEditLink() {
  S.WantedAction = waEditLink;
  // InitEditLink fails when no link is selected, and then the form is not shown.
  if (!S.CurProcessor || !Link.InitEditLink()) return;
  if (Forms.ShowModal(FormKind::Link)) RefreshIntegration();
}

void IntegrationPage::AskDeleteLink() {
  S.WantedAction = waDelLink;
  TProc *proc = S.CurProcessor;
  if (!proc || proc->LinkCount() == 0) return;
  // The selected grid row is translated into a position in the link list.
  const std::int32_t index = S.SelectedLinkIndex();
  if (index < 0 || index >= proc->LinkCount()) return;
  const TZantLink &link = *proc->Links[static_cast<std::size_t>(index)];
  if (!S.Boxes.Confirm("Удалить выбранную связь с " + ComponentName(*proc, link.ComponentOrder) + "?"))
    return;
  proc->DeleteLink(index);
  RefreshIntegration();
}

void IntegrationPage::ProbeReadLinks() {
  S.WantedAction = waProbeRead;
  Probe(true);
}

void IntegrationPage::ProbeWriteLinks() {
  S.WantedAction = waProbeWrite;
  Probe(false);
}

void IntegrationPage::Probe(bool read) {
  TProc *proc = S.CurProcessor;
  if (!proc) return;
  // Progress and the result are printed to the check label of the context.
  const TPrn &label = ctx().CheckPrn;
  if (proc->LinkCount() == 0) {
    label.Print("Добавьте связи");
    return;
  }
  label.Print("Проверка...");
  // A server the probe cannot connect passes nothing: no count of an earlier pass stays.
  for (const auto &server : proc->Servers)
    server->PassFailures = 0;
  const bool done = read ? proc->ProbeRead() : proc->ProbeWrite();
  // Each failed link is told by name in the log; the label counts them.
  std::int32_t failed = 0;
  for (const auto &server : proc->Servers)
    failed += server->PassFailures;
  const std::string result = done ? "Проверка закончена" : "Проверка не выполнена";
  // A finished probe with two failed links prints "Проверка закончена, связей с ошибкой: 2"; with
  // none, the plain result.
  label.Print(failed > 0 ? result + ", связей с ошибкой: " + IntToText(failed) : result);
  // The grid's values are refreshed through the hook, so the probe's results show at once.
  U1intf::Run(S.Hook.RefreshLinkValues);
  if (Repaint) Repaint();
}

} // namespace zr::ui
