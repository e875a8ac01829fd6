#pragma once
// The processor page's "Интеграция" tab: the servers grid and the links grid of the current
// processor, the sort/filter selector, the server and link commands and the two probes.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/sortgrid.h"
#include "ui/logic/DialogState.h"
#include "ui/logic/GridPaint.h"
#include "ui/logic/LinkDialog.h"
#include "ui/logic/ServerDialog.h"

namespace zr {
class TZantLink;
}

namespace zr::ui {

class U1intf;
class UaConnectionTest;

// Cell colours of the page's grids are $BBGGRR, the header row GridHeaderColor.
// A servers-grid row by its server's protocol (the row's column 1 tag).
std::uint32_t ServerRowColor(std::int64_t protocol);
// A links-grid row by its direction (the row's column 1 tag).
std::uint32_t LinkRowColor(std::int64_t direction);
// The background of a cell of either grid; the header row is row 0.
std::uint32_t IntegrationCellColor(const StringTable &grid, bool linksGrid, int row);

// The links grid's "Значение" of a link: its value text, and for a failed exchange the state's text
// before it ("Не работает" alone for a read that brought nothing), so that a failure never looks
// like a link not read yet.
std::string LinkValueText(const TZantLink &link);

// The items of the links' sort/filter selector, in order.
const std::vector<std::string> &LinkSortItems();

// "Редактировать" and "Удалить" of a grid with that selected row.
bool RowButtonsEnabled(int row);

class IntegrationPage {
public:
  IntegrationPage(U1intf &state, FormPort &forms, UaConnectionTest &tester);

  // Plugs RefreshIntegration into the window's page refresh.
  void Bind();

  ServerForm Server;
  LinkDialog Link;
  // The selector's item (0 "Без сортировки").
  int LinkSort = 0;
  std::string LinkCountText;
  // The window shows the grids and labels again after every change of them.
  std::function<void()> Repaint;

  void RefreshIntegration();
  void ApplyLinkSort();
  // A choice of the selector.
  void ChooseLinkSort(int item);
  // "Редактировать связь" and "Удалить связь" of the links menu opened over a row.
  bool LinkMenuShowsRowEntries(int row) const;

  void ShowAddServer();
  void ShowEditServer();
  void AskDeleteServer();
  // "Применить" of the server dialog; "Проверка подключения".
  void ApplyServer();
  void TestConnection(const std::function<void()> &shown);
  void ShowAddLink();
  void ShowEditLink();
  void AskDeleteLink();
  void ProbeReadLinks();
  void ProbeWriteLinks();

private:
  void Probe(bool read);
  U1intf &S;
  FormPort &Forms;
  UaConnectionTest &Tester;
  TSortedStringGrid Sorter;
};

} // namespace zr::ui
