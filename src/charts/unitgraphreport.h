#pragma once
// The window "Графики": a page of chosen variable attributes charted over date and time, with its
// zoom, range and unit buttons, its page number and its grid. The points live in the Qt-free pages;
// the chart shows a thinned copy of the visible range, redrawn at most ten times a second.
#include <QDialog>
#include <QWidget>
#include <exception>
#include <string>

#include "ui/logic/GraphReport.h"

class QChart;
class QGraphicsItem;
class QChartView;
class QCategoryAxis;
class QSpinBox;
class QTableWidget;
class QTimer;
class QDateEdit;
class QLabel;
class QTimeEdit;

namespace zr::ui {

class FormVarLoad;
class PointBoxItem;

// "Диапазон времени": two date-and-time pairs.
class FormDaT : public QDialog {
  Q_OBJECT
public:
  explicit FormDaT(QWidget *parent);
  // True on "OK" with the range as TDateTime values.
  bool Ask(double &from, double &to);

private:
  QDateEdit *FromDate_;
  QTimeEdit *FromTime_;
  QDateEdit *ToDate_;
  QTimeEdit *ToTime_;
};

class FormGraphReport : public QWidget {
  Q_OBJECT
public:
  FormGraphReport(QWidget *owner, GraphReport &report, Dialogs &dialogs);

  // "Тренды": shown in its normal state on page 0, the first time placed inside the screen's free
  // area with its frame.
  void ShowNormal();
  // Shows the current page now.
  void Refresh();
  QChartView *ChartView() const { return View_; }
  QTableWidget *Grid() const { return Grid_; }
  // The line above the chart that names what the page follows.
  QLabel *Note() const { return Note_; }
  QSpinBox *PageBox() const { return Page_; }
  FormVarLoad *Chooser() const { return Chooser_; }
  // The data-point box as drawn over the chart.
  QGraphicsItem *PointBox() const;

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
  void Schedule();
  void UpdateGrid();
  void GridClick(int row, int column);
  // The visible ranges as the chart shows them now.
  void View(double &x0, double &x1, double &y0, double &y1) const;
  void BuildSeries();
  void Axes(double x0, double x1, double y0, double y1);

  GraphReport &Report_;
  Dialogs &Dialogs_;
  QChart *Chart_ = nullptr;
  QChartView *View_ = nullptr;
  QWidget *Viewport_ = nullptr;
  QCategoryAxis *XAxis_ = nullptr;
  QCategoryAxis *YAxis_ = nullptr;
  QTableWidget *Grid_ = nullptr;
  QLabel *Note_ = nullptr;
  QSpinBox *Page_ = nullptr;
  QTimer *Repaint_ = nullptr;
  FormDaT *Range_ = nullptr;
  FormVarLoad *Chooser_ = nullptr;
  PointBoxItem *Box_ = nullptr;
  // The relative widths outlive the return to absolute units until the series are built again.
  bool Widened_ = false;
  // Placed on the screen at its first showing.
  bool Placed_ = false;
  int BuiltPage_ = -1;
  // The shown range last drawn.
  double X0_ = 0, X1_ = 1, Y0_ = 0, Y1_ = 1;
};

} // namespace zr::ui
