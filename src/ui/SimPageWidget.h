#pragma once
// The simulation page's widgets: the control table on "Управление", the tabs "Тренды",
// "Нач. условия", "Калибровка" and "Правила", and the processor page's tab "Все атрибуты
// переменных". Thin: every slot runs the Qt-free page under the window's guard.
#include <QObject>
#include <functional>
#include <memory>

#include "ui/logic/SimPage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QScrollArea;
class QMainWindow;
class QWidget;

namespace zr::ui {

class StringGridView;
class TFormValue;
class TGSimulationWindow;

class SimPageWidgets : public QObject, public SimView {
  Q_OBJECT
public:
  using Guard = std::function<void(const std::function<void()> &)>;
  // Builds into the window's pages, found by their designer names.
  SimPageWidgets(QMainWindow &window, U1intf &state, RunControl &run, Dialogs &boxes, Guard guard);
  ~SimPageWidgets() override;

  void ShowSimHeader(const SimPageHeader &header) override;
  void ShowRunLabels(const SimRunLabels &labels) override;
  void GridChanged(SimGrid grid, bool reshaped) override;
  void SetColumnsItem(int item) override;

  TGSimulationWindow &Charts() { return *Charts_; }
  TFormValue &ValueForm() { return *Form_; }
  std::unique_ptr<SimPage> Page;

private:
  void BuildControlTab();
  void BuildTrendsTab();
  void BuildGridTabs();
  void BuildAttributesTab();
  // "Обновить" of the all-attributes tab: its table for the chosen set and kind.
  void RefreshAttributes();
  // The table again for the processor it was filled for, after the window's grids were cleared;
  // emptied when that processor is gone.
  void RefillAttributes();
  StringGridView *GridOf(SimGrid grid) const;
  template <class W> W *Find(const char *name) const;

  QMainWindow &Window_;
  U1intf &S;
  Dialogs &Boxes_;
  Guard Guard_;
  TFormValue *Form_ = nullptr;
  TGSimulationWindow *Charts_ = nullptr;
  StringGridView *Grid2_ = nullptr;
  StringGridView *Grid11_ = nullptr;
  StringGridView *Grid12_ = nullptr;
  StringGridView *Grid21_ = nullptr;
  StringGridView *AttrGrid_ = nullptr;
  QComboBox *Columns_ = nullptr;
  QComboBox *AttrKind_ = nullptr;
  QComboBox *AttrSet_ = nullptr;
  // The processor the all-attributes table shows; null once it is gone.
  TProc *AttrProc_ = nullptr;
  QLabel *TrendSet_ = nullptr;
  QLabel *TrendTime_ = nullptr;
  QLabel *TrendUnit_ = nullptr;
  QLabel *ControlTime_ = nullptr;
  QLabel *ControlUnit_ = nullptr;
};

} // namespace zr::ui
