/*
 * Holds three dialogs for variables and a drawn waveform widget. FormSignals shows a kind list,
 * four labelled fields and eight pictures, and ShowSignalLayout asks the signal layout logic which
 * labels, fields and picture suit a kind. FormChangeInno edits one offset value modally.
 * FormVar2VS is modeless: ShowFor fills an editable name list and keeps a callback. Its apply
 * button passes the typed text to that callback, shows any error in a message box and hides the
 * dialog.
 */
#include "ui/VarDialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <exception>

#include "ui/QtPorts.h"
#include "ui/logic/SignalLayout.h"

namespace zr::ui {

namespace {

// A waveform of a signal kind, drawn rather than stored as a picture.
class Waveform : public QWidget {
public:
  // Kinds 2 to 8 draw named shapes; any other kind falls to the noise drawing.
  Waveform(int kind, QWidget *parent) : QWidget(parent), Kind_(kind) { setFixedSize(160, 90); }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Qt::white);
    // Leaves an 8 px margin at each side and 12 px at top and bottom. At 160 by 90 this gives x0
    // 8, y0 78, w 144 and h 66.
    const int x0 = 8, y0 = height() - 12, w = width() - 16, h = height() - 24;
    p.setPen(Qt::gray);
    p.drawLine(x0, y0, x0 + w, y0);
    p.drawLine(x0, y0, x0, y0 - h);
    p.setPen(QPen(Qt::blue, 2));
    QPainterPath path;
    // Maps fractions 0 to 1 onto the plot with y pointing up. For example, at(0.5, 0.5) is (80,
    // 45).
    const auto at = [&](double fx, double fy) { return QPointF(x0 + fx * w, y0 - fy * h); };
    switch (Kind_) {
    case 2: // rectangular pulses
      path.moveTo(at(0, 0.2));
      for (int i = 0; i < 3; ++i) {
        // Draws three pulses, each a third of the width and high for the first 0.15 of it. The
        // second pulse is high from 0.333 to 0.483.
        const double s = i / 3.0;
        path.lineTo(at(s, 0.8));
        path.lineTo(at(s + 0.15, 0.8));
        path.lineTo(at(s + 0.15, 0.2));
        path.lineTo(at(s + 1 / 3.0, 0.2));
      }
      break;
    case 3: // ramp
      path.moveTo(at(0, 0.2));
      path.lineTo(at(1, 0.9));
      break;
    case 4: // sine
      for (int i = 0; i <= 60; ++i) {
        const double f = i / 60.0;
        // The argument runs from 0 to 4π, so the plot shows two full periods.
        const QPointF pt = at(f, 0.5 + 0.4 * std::sin(f * 4 * M_PI));
        i == 0 ? path.moveTo(pt) : path.lineTo(pt);
      }
      break;
    case 5: // saw rising
    case 6: // saw falling
      // Each tooth climbs or falls across its third, then jumps back vertically at the third's
      // end.
      path.moveTo(at(0, Kind_ == 5 ? 0.1 : 0.9));
      for (int i = 0; i < 3; ++i) {
        const double s = i / 3.0;
        path.lineTo(at(s + 1 / 3.0, Kind_ == 5 ? 0.9 : 0.1));
        path.lineTo(at(s + 1 / 3.0, Kind_ == 5 ? 0.1 : 0.9));
      }
      break;
    case 7: // triangle
      path.moveTo(at(0, 0.1));
      for (int i = 0; i < 3; ++i) {
        const double s = i / 3.0;
        path.lineTo(at(s + 0.2, 0.9));
        path.lineTo(at(s + 1 / 3.0, 0.1));
      }
      break;
    case 8: { // random steps
      // The levels are fixed, so the random steps look the same on every paint. Each step runs
      // flat to (i+1)/6 and then jumps to the next level. The last one, 0.2 to 0.6, ends at the
      // right edge after a flat 0.6.
      static constexpr double kLevels[] = {0.3, 0.7, 0.5, 0.9, 0.2, 0.6};
      path.moveTo(at(0, kLevels[0]));
      for (int i = 0; i < 6; ++i) {
        path.lineTo(at((i + 1) / 6.0, kLevels[i]));
        if (i < 5) path.lineTo(at((i + 1) / 6.0, kLevels[i + 1]));
      }
      break;
    }
    default: // noise
      for (int i = 0; i <= 60; ++i) {
        const double f = i / 60.0;
        // The noise depends only on the point index, so it also repeats on every paint.
        const QPointF pt = at(f, 0.5 + 0.3 * std::sin(i * 2.7) * std::cos(i * 1.3));
        i == 0 ? path.moveTo(pt) : path.lineTo(pt);
      }
      break;
    }
    p.drawPath(path);
  }

private:
  int Kind_;
};

QPushButton *Button(const char *name, const char *caption, QWidget *parent) {
  auto *button = new QPushButton(caption, parent);
  button->setObjectName(name);
  return button;
}

} // namespace

// ---- FormSignals ----

FormSignals::FormSignals(QWidget *parent) : QDialog(parent) {
  setObjectName("FormSignals");
  setWindowTitle("Имитация сигнала");
  auto *layout = new QHBoxLayout(this);
  auto *left = new QVBoxLayout;
  Kind_ = new QComboBox(this);
  Kind_->setObjectName("ComboBox1");
  for (const std::string &item : SignalKindItems())
    Kind_->addItem(FromUtf8(item));
  left->addWidget(Kind_);
  auto *fields = new QGridLayout;
  // All four fields start with the text "1" and are placed one per grid row, beside their labels.
  for (int i = 0; i < 4; ++i) {
    Labels_[i] = new QLabel(this);
    Labels_[i]->setObjectName(QString("Label%1").arg(i + 1));
    Fields_[i] = new QLineEdit("1", this);
    Fields_[i]->setObjectName(QString("Edit%1").arg(i + 1));
    fields->addWidget(Labels_[i], i, 0);
    fields->addWidget(Fields_[i], i, 1);
  }
  left->addLayout(fields);
  auto *buttons = new QHBoxLayout;
  auto *ok = Button("BitBtn1", "Применить", this);
  auto *cancel = Button("BitBtn2", "Отмена", this);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  left->addLayout(buttons);
  left->addStretch();
  layout->addLayout(left);
  auto *pictures = new QVBoxLayout;
  for (int i = 0; i < 8; ++i) {
    // Picture i draws kind i+2, so a layout's 1-based picture number p shows kind p+1. For
    // example, picture 3 is the sine.
    Pictures_[i] = new Waveform(i + 2, this);
    Pictures_[i]->setObjectName(QString("Image%1").arg(i + 1));
    pictures->addWidget(Pictures_[i]);
  }
  pictures->addStretch();
  layout->addLayout(pictures);
  // activated fires only on a user's choice, so the setCurrentIndex call inside ShowSignalLayout
  // does not call it again.
  connect(Kind_, &QComboBox::activated, this, [this](int index) { ShowSignalLayout(index); });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  ShowSignalLayout(0);
}

void FormSignals::ShowSignalLayout(int kind) {
  // All pictures are hidden first, so at most one is visible. An unknown kind leaves the labels
  // and fields as they were, with no picture.
  for (QWidget *picture : Pictures_)
    picture->hide();
  const SignalLayoutView view = zr::ui::ShowSignalLayout(kind);
  if (view.Known) {
    for (int i = 0; i < 4; ++i) {
      Labels_[i]->setText(FromUtf8(view.Labels[static_cast<std::size_t>(i)]));
      Fields_[i]->setVisible(view.Shown[static_cast<std::size_t>(i)]);
    }
    if (view.Picture > 0) Pictures_[view.Picture - 1]->show();
  }
  // A kind outside the list clears the selection, and Store then reads -1.
  Kind_->setCurrentIndex(kind >= 0 && kind < Kind_->count() ? kind : -1);
}

void FormSignals::Load(const SignalForm &form) {
  // The layout is set before the texts, and every field gets its text even when it is hidden.
  ShowSignalLayout(form.Kind);
  for (int i = 0; i < 4; ++i)
    Fields_[i]->setText(FromUtf8(form.Fields[i]));
}

void FormSignals::Store(SignalForm &form) const {
  form.Kind = Kind_->currentIndex();
  for (int i = 0; i < 4; ++i)
    form.Fields[i] = Fields_[i]->text().toStdString();
}

bool FormSignals::Edit(SignalForm &form) {
  Load(form);
  // On cancel the form is left untouched.
  if (exec() != QDialog::Accepted) return false;
  Store(form);
  return true;
}

// ---- FormChangeInno ----

FormChangeInno::FormChangeInno(QWidget *parent) : QDialog(parent) {
  setObjectName("FormChangeInno");
  setWindowTitle("Смещение");
  auto *layout = new QVBoxLayout(this);
  Var_ = new QLabel("Переменная", this);
  Var_->setObjectName("Label1");
  layout->addWidget(Var_);
  layout->addWidget(new QLabel("Значение смещения", this));
  Value_ = new QLineEdit("0", this);
  Value_->setObjectName("Edit1");
  layout->addWidget(Value_);
  auto *buttons = new QHBoxLayout;
  auto *ok = Button("BitBtn1", "Применить", this);
  auto *cancel = Button("BitBtn2", "Отмена", this);
  ok->setDefault(true);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  // Escape rejects, as the dialog's own key handling does.
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool FormChangeInno::Edit(const std::string &varName, std::string &value) {
  Var_->setText(FromUtf8(varName));
  Value_->setText(FromUtf8(value));
  // On cancel the caller's value is left as passed in.
  if (exec() != QDialog::Accepted) return false;
  value = Value_->text().toStdString();
  return true;
}

// ---- FormVar2VS ----

FormVar2VS::FormVar2VS(QWidget *parent) : QDialog(parent) {
  setObjectName("FormVar2VS");
  setWindowTitle("Добавить переменную");
  setModal(false);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Имя переменной", this));
  Names_ = new QComboBox(this);
  Names_->setObjectName("ComboBox1");
  Names_->setEditable(true);
  // With NoInsert, typed text is never added to the list; it is only read on apply.
  Names_->setInsertPolicy(QComboBox::NoInsert);
  Names_->setMinimumWidth(240);
  layout->addWidget(Names_);
  auto *buttons = new QHBoxLayout;
  auto *ok = Button("BitBtn1", "Применить", this);
  auto *cancel = Button("BitBtn2", "Отмена", this);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &FormVar2VS::ApplyClicked);
  // Cancel only hides the dialog, so the last callback stays stored until the next ShowFor.
  connect(cancel, &QPushButton::clicked, this, &QDialog::hide);
}

void FormVar2VS::ShowFor(const std::string &caption, const std::vector<std::string> &items,
                         std::function<void(const std::string &typed)> apply) {
  setWindowTitle(FromUtf8(caption));
  Names_->clear();
  // Clearing the edit text as well removes what was typed last time. Selecting item 0 then puts
  // the first name in the edit.
  Names_->clearEditText();
  for (const std::string &item : items)
    Names_->addItem(FromUtf8(item));
  if (!items.empty()) Names_->setCurrentIndex(0);
  // Each call replaces the callback, so apply always stores into the caller of the most recent
  // ShowFor.
  Apply_ = std::move(apply);
  show();
  raise();
  activateWindow();
}

void FormVar2VS::ApplyClicked() {
  // The text decides, not the index: Qt keeps a stale index after typing.
  const std::string typed = Names_->currentText().toStdString();
  // Only std::exception is caught and shown. The dialog hides afterwards whether the callback
  // failed or not.
  try {
    if (Apply_) Apply_(typed);
  } catch (const std::exception &e) {
    QMessageBox::critical(this, "Morvane ZR", FromUtf8(e.what()));
  }
  hide();
}

} // namespace zr::ui
