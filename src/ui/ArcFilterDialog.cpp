/*
 * Builds the archive-filter dialog's widgets at fixed positions and keeps all state in
 * ArcFilterLogic. The buttons call the logic's pick and save steps, and the dialog only copies
 * values between its pickers and the logic. The logic holds dates as day numbers and times as day
 * fractions, converted here against day zero. Ports left empty by the caller are filled with Qt
 * dialogs before the logic is built. Place reads the logic's PeriodOn, Height and ButtonsTop to
 * show or hide the period group, size the window and place the bottom buttons.
 */
#include "ui/ArcFilterDialog.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimeEdit>
#include <cmath>
#include <memory>

namespace zr::ui {

namespace {

// Fixed dialog width; the right-hand buttons are placed from its right edge.
constexpr int kWidth = 450;
// TDateTime day 0 is 30.12.1899.
const QDate kDayZero(1899, 12, 30);

QString Q(const std::string &text) {
  return QString::fromStdString(text);
}

template <class W> W *Named(W *widget, const char *name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// Whole days since day zero: 31.12.1899 gives 1.0 and 30.12.1899 gives 0.
double DayOf(const QDate &d) {
  return static_cast<double>(kDayZero.daysTo(d));
}
// Seconds since midnight as a fraction of a day: 12:00:00 gives 43200 / 86400 = 0.5.
double TimeOf(const QTime &t) {
  // Whole seconds: the pickers show no milliseconds.
  return static_cast<double>(QTime(0, 0).secsTo(t)) / 86400.0;
}
// Floors first, so a negative day with a time part lands on the earlier date: -0.5 gives day -1,
// which is 29.12.1899.
QDate DateFrom(double day) {
  return kDayZero.addDays(static_cast<qint64>(std::floor(day)));
}
// Keeps only the fractional part, rounds to whole seconds and wraps 86400 to 0. A fraction of
// 0.9999999 gives 86399.99 seconds, which rounds to 86400 and becomes 00:00:00.
QTime TimeFrom(double fraction) {
  const double f = fraction - std::floor(fraction);
  return QTime(0, 0).addSecs(static_cast<int>(std::lround(f * 86400.0)) % 86400);
}

} // namespace

// Filled runs in the initializer list, so the logic is built from ports that already hold this
// dialog's Qt defaults.
ArcFilterDialog::ArcFilterDialog(QWidget *parent, ArcFilterPorts ports)
    : QDialog(parent), logic_(ArcFilterLogic(Filled(std::move(ports)))) {
  setObjectName(QStringLiteral("FormArcFilter"));
  setWindowTitle(QStringLiteral("Фильтрация архива"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);

  maskLabel_ = Named(new QLabel(QStringLiteral("Файл маски:"), this), "Label1");
  // The mask caption uses a font 85% of the default size.
  QFont small = maskLabel_->font();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  maskLabel_->setFont(small);
  maskLabel_->setGeometry(8, 6, 344, 16);
  maskEdit_ = Named(new QLineEdit(this), "Edit1");
  maskEdit_->setGeometry(8, 24, 344, 24);
  browseMaskButton_ = Named(new QPushButton(QStringLiteral("Обзор"), this), "Button1");
  // The button is right-aligned: its left edge is 450 - 8 - 80 = 362.
  browseMaskButton_->setGeometry(kWidth - 8 - 80, 18, 80, 35);
  periodCheck_ =
      Named(new QCheckBox(QStringLiteral("Получить данные определенного периода"), this), "CheckBox1");
  periodCheck_->setGeometry(8, 60, 380, 22);

  periodGroup_ = Named(new QGroupBox(this), "GroupBox1");
  periodGroup_->setGeometry(8, 86, kWidth - 16, 100);
  auto *caption = Named(new QLabel(QStringLiteral("Получить данные в периоде:"), periodGroup_), "Label2");
  caption->setGeometry(10, 8, 300, 20);
  auto *from = Named(new QLabel(QStringLiteral("С:"), periodGroup_), "Label3");
  from->setGeometry(10, 38, 30, 24);
  auto *to = Named(new QLabel(QStringLiteral("По:"), periodGroup_), "Label4");
  to->setGeometry(10, 68, 30, 24);
  const auto datePicker = [this](const char *name, int top) {
    auto *d = Named(new QDateEdit(periodGroup_), name);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    d->setGeometry(44, top, 130, 24);
    return d;
  };
  const auto timePicker = [this](const char *name, int top) {
    auto *t = Named(new QTimeEdit(periodGroup_), name);
    t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    t->setGeometry(184, top, 110, 24);
    return t;
  };
  fromDate_ = datePicker("DateTimePicker1", 38);
  fromTime_ = timePicker("DateTimePicker2", 38);
  toDate_ = datePicker("DateTimePicker3", 68);
  toTime_ = timePicker("DateTimePicker4", 68);
  // The group starts hidden; Place, called at the end, sets its visibility from the logic.
  periodGroup_->hide();

  pickArchiveButton_ = Named(new QPushButton(QStringLiteral("Выбрать архив"), this), "Button3");
  saveButton_ = Named(new QPushButton(QStringLiteral("Сохранить"), this), "Button2");

  // After the logic's mask pick, the logic's MaskText is copied into the edit.
  connect(browseMaskButton_, &QPushButton::clicked, this, [this] {
    logic_.PickMask();
    maskEdit_->setText(Q(logic_.MaskText));
  });
  connect(pickArchiveButton_, &QPushButton::clicked, this, [this] { logic_.PickArchive(); });
  connect(periodCheck_, &QCheckBox::toggled, this, &ArcFilterDialog::PeriodToggled);
  connect(saveButton_, &QPushButton::clicked, this, &ArcFilterDialog::SaveClicked);
  // Sizes the window and places the two bottom buttons, whose height depends on whether the period
  // group is shown.
  Place();
}

ArcFilterPorts ArcFilterDialog::Filled(ArcFilterPorts ports) {
  // An empty path from the file dialog means it was cancelled, and the logic receives no value.
  if (!ports.OpenFile)
    ports.OpenFile = [this](const std::string &filter) -> std::optional<std::string> {
      const QString path = QFileDialog::getOpenFileName(this, QString(), QString(), Q(filter));
      if (path.isEmpty()) return std::nullopt;
      return path.toStdString();
    };
  if (!ports.SaveFile)
    ports.SaveFile = [this](const std::string &filter) -> std::optional<std::string> {
      // No default suffix: the export adds ".csv" by its own rule.
      const QString path = QFileDialog::getSaveFileName(this, QString(), QString(), Q(filter));
      if (path.isEmpty()) return std::nullopt;
      return path.toStdString();
    };
  if (!ports.Info)
    ports.Info = [this](const std::string &text) {
      // The information box offers only a Cancel button.
      QMessageBox box(QMessageBox::Information, QStringLiteral("Morvane ZR"), Q(text), QMessageBox::Cancel,
                      this);
      box.exec();
    };
  if (!ports.Error)
    ports.Error = [this](const std::string &text) {
      QMessageBox::critical(this, QStringLiteral("Morvane ZR"), Q(text));
    };
  if (!ports.Progress)
    ports.Progress = [this]() -> TArchiveProgress {
      // The returned callback shares the progress dialog, so the dialog lives as long as the logic
      // keeps that callback.
      auto dialog =
          std::make_shared<QProgressDialog>(QStringLiteral("Сохранение архива..."), QString(), 0, 1000, this);
      dialog->setWindowModality(Qt::WindowModal);
      // The progress dialog appears only if the export lasts at least half a second.
      dialog->setMinimumDuration(500);
      return [dialog](std::uint64_t done, std::uint64_t total) {
        // Progress is scaled to 0..1000: 250 done of 1000 gives 250. A zero total shows the bar as
        // finished instead of dividing by zero.
        dialog->setValue(total == 0 ? 1000 : static_cast<int>(done * 1000 / total));
      };
    };
  return ports;
}

void ArcFilterDialog::showEvent(QShowEvent *event) {
  // The logic's Show runs first, so the pickers show the dates it has just set.
  logic_.Show();
  fromDate_->setDate(DateFrom(logic_.FromDate));
  toDate_->setDate(DateFrom(logic_.ToDate));
  fromTime_->setTime(TimeFrom(logic_.FromTime));
  toTime_->setTime(TimeFrom(logic_.ToTime));
  QDialog::showEvent(event);
}

void ArcFilterDialog::PeriodToggled(bool on) {
  logic_.SetPeriod(on);
  Place();
}

void ArcFilterDialog::Place() {
  periodGroup_->setVisible(logic_.PeriodOn);
  setFixedSize(kWidth, logic_.Height);
  // The archive button sits 8 pixels left of the save button, with its left edge at 450 - 8 - 80 -
  // 8 - 120 = 234.
  pickArchiveButton_->setGeometry(kWidth - 8 - 80 - 8 - 120, logic_.ButtonsTop, 120, 35);
  saveButton_->setGeometry(kWidth - 8 - 80, logic_.ButtonsTop, 80, 35);
}

void ArcFilterDialog::SaveClicked() {
  // The pickers are copied into the logic just before Save, so Save uses what the user last set.
  logic_.FromDate = DayOf(fromDate_->date());
  logic_.FromTime = TimeOf(fromTime_->time());
  logic_.ToDate = DayOf(toDate_->date());
  logic_.ToTime = TimeOf(toTime_->time());
  // Success ends the dialog with the cancel result.
  if (logic_.Save()) reject();
}

} // namespace zr::ui
