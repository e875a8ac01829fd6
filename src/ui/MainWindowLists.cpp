// The main window's grids: their text measure and their reload after the headers are set.
#include <QFontMetrics>

#include "ui/MainWindow.h"
#include "ui/QtPorts.h"
#include "ui/StringGridView.h"
#include "ui/TunePageWidget.h"

namespace zr::ui {

void MainWindow::BindGridHeaders() {
  U1intf &state = Logic_->State;
  state.GridTextWidth = [metrics = QFontMetrics(font())](const std::string &text) {
    return metrics.horizontalAdvance(FromUtf8(text));
  };
  // Every grid's headers are set by the controller's hook; the views then show them.
  state.Hook.SetGridHeaders = [this, before = std::move(state.Hook.SetGridHeaders)] {
    if (before) before();
    ReloadAllGrids();
  };
}

void MainWindow::ReloadAllGrids() {
  for (StringGridView *view : findChildren<StringGridView *>())
    view->Reload();
  // The tune page's grids have models of their own over the controller's tables.
  for (QTableView *view : findChildren<QTableView *>()) {
    if (auto *dynamics = qobject_cast<DynamicsGridModel *>(view->model())) dynamics->Reload();
    if (auto *matrix = qobject_cast<TuneMatrixModel *>(view->model())) matrix->Refresh();
  }
}

} // namespace zr::ui
