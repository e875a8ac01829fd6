#pragma once
// The tune page (parameters, model matrix, dynamics tabs), the relation page and the tune's
// dialogs: thin widgets over the controller's tune pages.
#include <QAbstractTableModel>
#include <QDialog>
#include <QWidget>
#include <functional>

#include "model/sortgrid.h"
#include "ui/logic/TunePages.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class QTableView;

namespace zr::ui {

// Runs a slot so that an error becomes one message box.
using SlotGuard = std::function<void(const std::function<void()> &)>;

template <class W> W *NamedWidget(W *widget, const char *name) {
  widget->setObjectName(name);
  return widget;
}
// A push button of a page: it never takes Enter from the page's edits.
QPushButton *PageButton(const char *name, const char *caption, QWidget *parent);

// The model matrix as the grid sees it: every cell of the table, coloured by the page.
class TuneMatrixModel : public QAbstractTableModel {
  Q_OBJECT
public:
  TuneMatrixModel(const TunePage &page, QObject *parent);
  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  // A refill of the same size changes the cells in place; another size resets the model.
  void Refresh();

private:
  const TunePage &Page_;
  int Rows_ = 0, Cols_ = 0;
};

// A grid over a table whose row 0 is the header; editable in place when asked.
class DynamicsGridModel : public QAbstractTableModel {
  Q_OBJECT
public:
  DynamicsGridModel(StringTable &table, bool editable, QObject *parent);
  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  bool setData(const QModelIndex &index, const QVariant &value, int role) override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void Reload();

private:
  StringTable &Table_;
  bool Editable_;
};

// "Вес управления" (MV weight) or "Приоритет переменной при управлении" (CV priority): not modal,
// and it stores into the variable it was opened for.
class FormPriorityDialog : public QDialog {
  Q_OBJECT
public:
  FormPriorityDialog(const char *name, const char *label, const char *initial, QWidget *parent);
  void Open(const PriorityTarget &target);
  QLineEdit *Edit() const { return Edit_; }
  QPushButton *ChangeButton() const { return Change_; }
  const PriorityTarget &Target() const { return Target_; }

private:
  QLineEdit *Edit_;
  QPushButton *Change_;
  PriorityTarget Target_;
};

// "Настройки динамики" of one CV, modal.
class FormKKDialog : public QDialog {
  Q_OBJECT
public:
  explicit FormKKDialog(QWidget *parent);
  // Shows the state; on OK copies the edits back into it.
  bool Run(FormKState &state);
  QLineEdit *KI = nullptr;
  QLineEdit *KK = nullptr;
  QLineEdit *Penalty = nullptr;
  QCheckBox *IRegulator = nullptr;
};

class TunePageWidget : public QWidget {
  Q_OBJECT
public:
  TunePageWidget(TunePages &pages, U1intf &state, QLabel *header, SlotGuard guard, QWidget *parent = nullptr);
  // Shows what the page logic holds now.
  void Refresh();
  QTableView *Matrix() const { return Matrix_; }
  QTabWidget *Tabs() const { return Tabs_; }
  FormPriorityDialog *WeightDialog() const { return Weight_; }
  FormPriorityDialog *PriorityDialog() const { return Priority_; }
  FormKKDialog *KDialog() const { return FormK_; }
  QComboBox *ReqMode() const { return ReqMode_; }
  // The double click of the matrix and of the CV grid, at a table cell.
  void MatrixCommand(int row, int col);
  void CVCommand(int row);

private:
  QWidget *BuildParams();
  QWidget *BuildMatrix();
  QWidget *BuildMVTab();
  QWidget *BuildCVTab();
  void ShowMenu(const QPoint &at);
  void Slot(const std::function<void()> &f) { Guard_(f); }

  TunePages &Pages_;
  U1intf &S;
  QLabel *Header_;
  SlotGuard Guard_;
  QTabWidget *Tabs_ = nullptr;
  QLineEdit *Name_ = nullptr;
  QLineEdit *Comment_ = nullptr;
  QLabel *ActMode_ = nullptr;
  QComboBox *ReqMode_ = nullptr;
  QComboBox *VarSets_ = nullptr;
  QLabel *Count_ = nullptr;
  QTableView *Matrix_ = nullptr;
  TuneMatrixModel *MatrixModel_ = nullptr;
  QMenu *Menu_ = nullptr;
  QTableView *MVGrid_ = nullptr;
  QTableView *CVGrid_ = nullptr;
  DynamicsGridModel *MVModel_ = nullptr;
  DynamicsGridModel *CVModel_ = nullptr;
  FormPriorityDialog *Weight_ = nullptr;
  FormPriorityDialog *Priority_ = nullptr;
  FormKKDialog *FormK_ = nullptr;
};

class RelationPageWidget : public QWidget {
  Q_OBJECT
public:
  RelationPageWidget(RelationPage &page, SlotGuard guard, QWidget *parent = nullptr);
  void Refresh();

private:
  void ShowPanels();
  void Slot(const std::function<void()> &f) { Guard_(f); }

  RelationPage &Page_;
  SlotGuard Guard_;
  QLabel *Title_ = nullptr;
  QRadioButton *Kinds_[5] = {};
  QCheckBox *Control_ = nullptr;
  QStackedWidget *Panels_ = nullptr;
  QWidget *Empty_ = nullptr;
  QWidget *Linear_ = nullptr;
  QWidget *Algebraic_ = nullptr;
  QWidget *Transfer_ = nullptr;
  QWidget *KPanel_ = nullptr;
  QLineEdit *LinearK_ = nullptr;
  QLineEdit *LinearA_ = nullptr;
  QLineEdit *Output_ = nullptr;
  QPlainTextEdit *OutputCheck_ = nullptr;
  QLineEdit *TransferK_ = nullptr;
  QCheckBox *KFunction_ = nullptr;
  QLineEdit *Num_ = nullptr;
  QLineEdit *Den_ = nullptr;
  QLineEdit *Delay_ = nullptr;
  QLineEdit *FreeTerm_ = nullptr;
  QLabel *KResult_ = nullptr;
};

} // namespace zr::ui
