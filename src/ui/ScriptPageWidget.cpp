/*
 * Builds the script page's widgets and binds them to a ScriptPage. Every user action (apply,
 * check, back, edits, mode choice, the results switch) runs through the SlotGuard into the page or
 * the shared U1intf state. The page answers by calling Changed, which Refresh turns into widget
 * texts. Refresh copies the page's name, comment, header, modes and the two read-only memos, but
 * never the script text, so what the user types in Memo7 is left alone. The constructor installs
 * Changed last, once every widget it touches exists.
 */
#include "ui/ScriptPageWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "ui/QtPorts.h"
#include "ui/logic/ModeSelectors.h"
#include "ui/logic/Switches.h"
#include "ui/logic/U1intf.h"

namespace zr::ui {

namespace {

// Replaces the memo's whole text with the lines joined by newlines; an empty vector leaves the
// memo empty.
void SetLines(QPlainTextEdit &memo, const std::vector<std::string> &lines) {
  QStringList text;
  for (const std::string &line : lines)
    text << FromUtf8(line);
  memo.setPlainText(text.join('\n'));
}

} // namespace

ScriptPageWidget::ScriptPageWidget(ScriptPage &page, U1intf &state, QLabel *header, SlotGuard guard,
                                   QWidget *parent)
    : QWidget(parent), Page_(page), Header_(header), Guard_(std::move(guard)) {
  setObjectName("TabSheet22");
  auto *layout = new QVBoxLayout(this);
  auto *top = new QHBoxLayout;
  Name_ = NamedWidget(new QLineEdit("Скрипт", this), "ScriptName");
  Comment_ = NamedWidget(new QLineEdit(this), "ScriptComment");
  auto *apply = PageButton("BitBtn448", "Применить", this);
  apply->setToolTip("Подтвердить изменения");
  ActMode_ = NamedWidget(new QLabel("Active", this), "ScriptActMode");
  ReqMode_ = NamedWidget(new QComboBox(this), "ComboBox30");
  ReqMode_->addItems({"Активно", "Неактивно"});
  RunMemo_ = NamedWidget(new QCheckBox("Отображать результаты расчетов", this), "CheckBox17");
  // Checked before the toggled connection below is made, so this start value sends no ApplySwitch.
  RunMemo_->setChecked(true);
  top->addWidget(new QLabel("Название", this));
  top->addWidget(Name_, 1);
  top->addWidget(new QLabel("Комментарий", this));
  top->addWidget(Comment_, 2);
  top->addWidget(apply);
  layout->addLayout(top);
  auto *modes = new QHBoxLayout;
  modes->addWidget(new QLabel("Текущ. режим", this));
  modes->addWidget(ActMode_);
  modes->addWidget(new QLabel("Запраш. режим", this));
  modes->addWidget(ReqMode_);
  modes->addWidget(RunMemo_);
  modes->addStretch();
  layout->addLayout(modes);

  auto *vertical = NamedWidget(new QSplitter(Qt::Vertical, this), "ScriptSplitterV");
  auto *horizontal = NamedWidget(new QSplitter(Qt::Horizontal, vertical), "ScriptSplitterH");
  Memo_ = NamedWidget(new QPlainTextEdit(horizontal), "Memo7");
  // The script is edited here; the other two memos only show.
  Memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Results_ = NamedWidget(new QPlainTextEdit(horizontal), "ScriptResults");
  Results_->setReadOnly(true);
  Results_->setLineWrapMode(QPlainTextEdit::NoWrap);
  horizontal->addWidget(Memo_);
  horizontal->addWidget(Results_);
  horizontal->setStretchFactor(0, 1);
  horizontal->setSizes({600, 300});
  Messages_ = NamedWidget(new QPlainTextEdit(vertical), "ScriptMessages");
  Messages_->setReadOnly(true);
  QFont larger = Messages_->font();
  // Enlarges the messages' font by 20 percent: a 10 pt font becomes 12 pt.
  larger.setPointSizeF(larger.pointSizeF() * 1.2);
  Messages_->setFont(larger);
  vertical->addWidget(horizontal);
  vertical->addWidget(Messages_);
  vertical->setStretchFactor(0, 1);
  vertical->setSizes({500, 60});
  layout->addWidget(vertical, 1);

  auto *bar = new QHBoxLayout;
  auto *back = PageButton("ScriptBack", "Назад", this);
  back->hide();
  auto *check = PageButton("BitBtn48", "Проверить", this);
  bar->addWidget(back);
  bar->addStretch();
  bar->addWidget(check);
  layout->addLayout(bar);

  // Name and comment are always applied together, read from both edits at the moment of the click
  // or Enter.
  const auto applyNames = [this] {
    Slot([this] { Page_.Apply(Name_->text().toStdString(), Comment_->text().toStdString()); });
  };
  connect(apply, &QPushButton::clicked, this, applyNames);
  // The page's default button answers Enter in the two edits, never in the script text.
  connect(Name_, &QLineEdit::returnPressed, this, applyNames);
  connect(Comment_, &QLineEdit::returnPressed, this, applyNames);
  // A user's choice only: the page fill sets the combo without a log line.
  connect(ReqMode_, &QComboBox::activated, this, [this, &state](int index) {
    Slot([this, &state, index] {
      ChangeReqMode(state, ReqModeTarget::Script, index, ReqMode_->itemText(index).toStdString());
    });
  });
  connect(check, &QPushButton::clicked, this, [this] { Slot([this] { Page_.Check(); }); });
  connect(back, &QPushButton::clicked, this, [this] { Slot([this] { Page_.Back(); }); });
  // setPlainText fires this as well: showing a script counts as a change.
  connect(Memo_, &QPlainTextEdit::textChanged, this, [this] { Slot([this] { Page_.MemoChanged(); }); });
  // toggled also fires when Refresh sets the box to a different value, so a change of the page's
  // RunMemoOn reaches ApplySwitch as well.
  connect(RunMemo_, &QCheckBox::toggled, this,
          [this, &state](bool on) { Slot([&state, on] { ApplySwitch(state, Switch::ScriptRunMemo, on); }); });
  // Set last: Refresh reads every widget pointer, and all of them are assigned by now.
  Page_.Changed = [this] { Refresh(); };
}

void ScriptPageWidget::Refresh() {
  // Compared before writing, so an unchanged text keeps the user's cursor and undo history, which
  // QLineEdit::setText would reset.
  if (Name_->text() != FromUtf8(Page_.Name)) Name_->setText(FromUtf8(Page_.Name));
  if (Comment_->text() != FromUtf8(Page_.Comment)) Comment_->setText(FromUtf8(Page_.Comment));
  // The header is shared: only the page shown writes it.
  if (Header_ && !isHidden()) Header_->setText(FromUtf8(Page_.Header));
  ActMode_->setText(FromUtf8(Page_.ActModeText));
  // setCurrentIndex does not emit activated, so filling the combo here never calls ChangeReqMode.
  ReqMode_->setCurrentIndex(Page_.ReqModeIndex);
  RunMemo_->setChecked(Page_.RunMemoOn);
  // Both read-only memos are rewritten in full on each refresh.
  SetLines(*Results_, Page_.Results);
  SetLines(*Messages_, Page_.Messages);
}

} // namespace zr::ui
