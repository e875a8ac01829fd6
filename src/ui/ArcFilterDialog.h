#pragma once
// "Фильтрация архива": picks the mask file, optionally another archive and a period, and exports
// the chosen columns into a CSV file. Thin over ArcFilterLogic.
#include <QDialog>

#include "ui/logic/ArcFilter.h"

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;

namespace zr::ui {

class ArcFilterDialog : public QDialog {
  Q_OBJECT
public:
  // Empty ports are filled with Qt's file dialogs, message boxes and a progress dialog.
  explicit ArcFilterDialog(QWidget *parent = nullptr, ArcFilterPorts ports = {});

  ArcFilterLogic &Logic() { return logic_; }

protected:
  void showEvent(QShowEvent *event) override;

private:
  void PeriodToggled(bool on);
  void SaveClicked();
  void Place();
  ArcFilterPorts Filled(ArcFilterPorts ports);

  ArcFilterLogic logic_;
  QLabel *maskLabel_ = nullptr;
  QLineEdit *maskEdit_ = nullptr;
  QPushButton *browseMaskButton_ = nullptr;
  QCheckBox *periodCheck_ = nullptr;
  QGroupBox *periodGroup_ = nullptr;
  QDateEdit *fromDate_ = nullptr;
  QTimeEdit *fromTime_ = nullptr;
  QDateEdit *toDate_ = nullptr;
  QTimeEdit *toTime_ = nullptr;
  QPushButton *pickArchiveButton_ = nullptr;
  QPushButton *saveButton_ = nullptr;
};

} // namespace zr::ui
