#pragma once
// The dependency graph tab, the calibration tab and the trend and archive chart window, put into
// the main window and plugged into its controller.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <exception>
#include <memory>
#include <string>

#include "ui/logic/CalibrationPage.h"
#include "ui/logic/GraphReport.h"
#include "ui/logic/GraphTab.h"
#include "ui/logic/MainLogic.h"
#include "ui/logic/SimPage.h"

class QChartView;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QWidget;

namespace zr::ui {

class FormGraphReport;
class MolecImageQt;

class GraphWindows : public QObject {
  Q_OBJECT
public:
  GraphWindows(QWidget *window, MainLogic &logic, Dialogs &dialogs, QTabWidget *procTabs,
               QTabWidget *simTabs);
  ~GraphWindows() override;

  GraphTab Graph;
  CalibrationPage Calibration;
  GraphReport Report;

  MolecImageQt *Image() const { return Image_; }
  FormGraphReport *ReportWindow() const { return ReportWindow_; }
  // The calibration tab joins the simulation page: its list follows the calibration grid's fill, its
  // buttons run the page's "Калибровка" and "Обнулить смещение".
  void PlugSimPage(SimPage &sim);
  // The list "Переменная для калибровки" shows the page's entries.
  void ShowCalibrationList();
  // The chosen variable's charts, arranged in the scroll box.
  void BuildCalibrationCharts();
  void ArrangeCalibrationCharts();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  template <class F> void Guarded(F &&slot) noexcept {
    try {
      slot();
    } catch (const std::exception &e) {
      ShowError(e.what());
    } catch (...) {
      ShowError("Ошибка: непредвиденный сбой");
    }
  }
  void ShowError(const std::string &text) noexcept;
  void BuildGraphTab(QTabWidget *procTabs);
  void BuildCalibrationTab(QTabWidget *simTabs);

  QWidget *Window_;
  MainLogic &Logic_;
  Dialogs &Dialogs_;
  MolecImageQt *Image_ = nullptr;
  QComboBox *CalibVars_ = nullptr;
  QComboBox *CalibKind_ = nullptr;
  QPushButton *Calibrate_ = nullptr;
  QPushButton *ZeroOffset_ = nullptr;
  QLineEdit *CalibFields_[4] = {};
  QPlainTextEdit *CalibMemo_ = nullptr;
  QScrollArea *CalibScroll_ = nullptr;
  QPointer<QWidget> CalibViewport_;
  QWidget *CalibCharts_ = nullptr;
  QLabel *CalibLabels_[3] = {};
  QChartView *CalibViews_[3] = {};
  FormGraphReport *ReportWindow_ = nullptr;
};

} // namespace zr::ui
