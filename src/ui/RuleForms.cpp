/*
 * Builds three modal Qt dialogs (rule, term condition and fuzzy-set editor) as views over the
 * logic objects RuleDialog, TermDialog and FuzzyEditor. Each Run binds the object through Load,
 * shows its state and waits in exec. Edits reach the object in three ways. The rule form copies
 * them back only on OK. The term form writes each change at once, with Loading_ muting the signals
 * that code-made changes raise. The fuzzy form pulls the typed texts before each action and pushes
 * the result back after it. Calls into the logic objects that can refuse go through GuardedBy with
 * the Dialogs boxes, and accept() follows them inside the same lambda.
 */
#include "ui/RuleForms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "charts/SimCanvasQt.h"
#include "ui/QtPorts.h"

namespace zr::ui {

namespace {

// Sets the object name and returns the same pointer, so a widget is made and named in one
// expression.
template <class W> W *Named(W *widget, const char *name) {
  widget->setObjectName(name);
  return widget;
}

// A line edit with centred text, for short numbers.
QLineEdit *CentredEdit(const char *name, QWidget *parent) {
  auto *edit = Named(new QLineEdit(parent), name);
  edit->setAlignment(Qt::AlignCenter);
  return edit;
}

// An editable list whose typed text never becomes an item.
QComboBox *EditableCombo(const char *name, QWidget *parent) {
  auto *box = Named(new QComboBox(parent), name);
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  return box;
}

// The kinds come from TermDialog::KindItems, so the index passed on by activated is the one
// ChooseLeftKind and ChooseRightKind expect; the box starts at kVariableKindItem.
QComboBox *KindCombo(const char *name, QWidget *parent) {
  auto *box = Named(new QComboBox(parent), name);
  for (const std::string &item : TermDialog::KindItems())
    box->addItem(FromUtf8(item));
  box->setCurrentIndex(kVariableKindItem);
  return box;
}

// clear() leaves the box with no current item, so ShowSide and ShowLevels set the index, and the
// typed text, after filling.
void SetItems(QComboBox *box, const std::vector<std::string> &items) {
  box->clear();
  for (const std::string &item : items)
    box->addItem(FromUtf8(item));
}

// Returns the edit's text as UTF-8, the encoding FromUtf8 reads.
std::string Text(const QLineEdit *edit) {
  return edit->text().toStdString();
}

} // namespace

// ---- Rule dialog ----

FormRule::FormRule(Dialogs &boxes, QWidget *parent) : QDialog(parent), Boxes_(boxes) {
  setObjectName("RuleForm");
  setWindowTitle("Правило");
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Название правила (комментарий)", this));
  Name_ = Named(new QLineEdit("Правило", this), "Edit1");
  layout->addWidget(Name_);
  Active_ = Named(new QCheckBox("Активное правило", this), "CheckBox1");
  // A new rule starts active; Load overrides this with the dialog's value.
  Active_->setChecked(true);
  Pulse_ = Named(new QCheckBox("Импульсное правило", this), "CheckBox2");
  layout->addWidget(Active_);
  layout->addWidget(Pulse_);
  auto *delay = new QHBoxLayout;
  Delay_ = Named(new QCheckBox("Делать задержку в выполнении на", this), "CheckBox3");
  Minutes_ = CentredEdit("Edit2", this);
  Minutes_->setText("0");
  Minutes_->setMaximumWidth(60);
  delay->addWidget(Delay_);
  delay->addWidget(Minutes_);
  delay->addWidget(new QLabel("минут", this));
  delay->addStretch();
  layout->addLayout(delay);
  Counter_ = Named(new QCheckBox("Считать количество срабатываний правила:", this), "CheckBox4");
  layout->addWidget(Counter_);
  auto *count = new QHBoxLayout;
  Count_ = CentredEdit("Edit3", this);
  Count_->setText("0");
  Count_->setMaximumWidth(60);
  count->addWidget(new QLabel("и через", this));
  count->addWidget(Count_);
  count->addWidget(new QLabel("срабатываний применить", this));
  count->addStretch();
  layout->addLayout(count);
  Action_ = Named(new QComboBox(this), "ComboBox1");
  SetItems(Action_, RuleDialog::CounterActions());
  // Until Load runs, the second counter action is chosen.
  Action_->setCurrentIndex(1);
  layout->addWidget(Action_);
  auto *buttons = new QHBoxLayout;
  auto *ok = Named(new QPushButton("Применить", this), "BitBtn1");
  ok->setDefault(true);
  auto *cancel = Named(new QPushButton("Отмена", this), "BitBtn2");
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  // OK goes through OkClick so the rule is checked before the window closes; Cancel rejects at
  // once.
  connect(ok, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(Delay_, &QCheckBox::toggled, this, [this] { ShowEnabled(); });
  connect(Counter_, &QCheckBox::toggled, this, [this] { ShowEnabled(); });
  // Run once here so the fields behind the unchecked boxes start disabled.
  ShowEnabled();
  // The form cannot be resized and is at least 420 pixels wide.
  setFixedSize(sizeHint().expandedTo(QSize(420, 0)));
}

void FormRule::ShowEnabled() {
  // Minutes are editable only while the delay is on, and the count and its action only while the
  // counter is on.
  Minutes_->setEnabled(Delay_->isChecked());
  Count_->setEnabled(Counter_->isChecked());
  Action_->setEnabled(Counter_->isChecked());
}

void FormRule::Load(RuleDialog &dialog) {
  // D_ is kept for Pull and OkClick, which do nothing before Load.
  D_ = &dialog;
  setWindowTitle(FromUtf8(dialog.Title));
  Name_->setText(FromUtf8(dialog.Name));
  Active_->setChecked(dialog.Active);
  Pulse_->setChecked(dialog.Pulse);
  Delay_->setChecked(dialog.DelayOn);
  Minutes_->setText(FromUtf8(dialog.Minutes));
  Counter_->setChecked(dialog.CounterOn);
  Count_->setText(FromUtf8(dialog.Count));
  Action_->setCurrentIndex(dialog.CounterAction);
  // Needed because setChecked raises toggled only when the state changes, so a box that keeps its
  // state would not refresh the fields.
  ShowEnabled();
}

void FormRule::Pull() {
  RuleDialog &d = *D_;
  // The numbers are handed over as typed text; reading them is left to RuleDialog.
  d.Name = Text(Name_);
  d.Active = Active_->isChecked();
  d.Pulse = Pulse_->isChecked();
  d.DelayOn = Delay_->isChecked();
  d.Minutes = Text(Minutes_);
  d.CounterOn = Counter_->isChecked();
  d.Count = Text(Count_);
  d.CounterAction = Action_->currentIndex();
}

bool FormRule::Run(RuleDialog &dialog) {
  Load(dialog);
  // Nothing is written into dialog before OK: Pull runs only in OkClick, so Cancel leaves the
  // dialog as it was loaded.
  return exec() == QDialog::Accepted;
}

void FormRule::OkClick() {
  if (D_ == nullptr) return;
  // Pull comes first so Accept checks what is on screen; accept() follows Accept in the same
  // lambda, so the window stays open when Accept does not return normally.
  GuardedBy(Boxes_, [this] {
    Pull();
    D_->Accept();
    accept();
  });
}

// ---- Term dialog ----

FormTerm::FormTerm(Dialogs &boxes, QWidget *parent) : QDialog(parent), Boxes_(boxes) {
  setObjectName("TermForm");
  auto *layout = new QVBoxLayout(this);
  // Both operand groups take the tooltip background colour.
  const QColor info = palette().color(QPalette::ToolTipBase);
  const auto group = [&](const char *name, const char *caption) {
    auto *box = Named(new QGroupBox(caption, this), name);
    // Without autoFillBackground the group would not paint the Window colour set below.
    box->setAutoFillBackground(true);
    QPalette p = box->palette();
    p.setColor(QPalette::Window, info);
    box->setPalette(p);
    return box;
  };

  auto *left = group("GroupBox1", " Левая часть условия ");
  auto *leftGrid = new QGridLayout(left);
  Left_.Kind = KindCombo("ComboBox1", left);
  Left_.Object = EditableCombo("ComboBox2", left);
  Left_.Attr = EditableCombo("ComboBox3", left);
  // A rich-text link: clicking it raises linkActivated, which runs FuzzyLinkClick whatever the
  // href.
  Link_ = Named(
      new QLabel("<a href=\"fuzzy\" style=\"color:blue; text-decoration:underline\">Нечеткое множество</a>",
                 left),
      "Label5");
  leftGrid->addWidget(Left_.Kind, 0, 0);
  leftGrid->addWidget(Left_.Object, 0, 1);
  leftGrid->addWidget(Left_.Attr, 0, 2);
  leftGrid->addWidget(Link_, 1, 2);
  layout->addWidget(left);

  auto *signRow = new QHBoxLayout;
  signRow->addWidget(new QLabel("Знак", this));
  Sign_ = Named(new QComboBox(this), "ComboBox4");
  signRow->addWidget(Sign_);
  signRow->addStretch();
  layout->addLayout(signRow);

  auto *right = group("GroupBox2", " Правая часть условия ");
  auto *rightGrid = new QGridLayout(right);
  // No caption: the row goes on with the object's kind and name lists.
  ObjectRadio_ = Named(new QRadioButton(QString(), right), "RadioButton1");
  Right_.Kind = KindCombo("ComboBox5", right);
  Right_.Object = EditableCombo("ComboBox6", right);
  Right_.Attr = EditableCombo("ComboBox7", right);
  NumberRadio_ = Named(new QRadioButton("Число", right), "RadioButton2");
  Number_ = Named(new QLineEdit("0", right), "Edit1");
  TrueRadio_ = Named(new QRadioButton("ИСТИНА", right), "RadioButton3");
  FalseRadio_ = Named(new QRadioButton("ЛОЖЬ", right), "RadioButton4");
  FuzzyRadio_ = Named(new QRadioButton("Нечеткое значение", right), "RadioButton5");
  Level_ = Named(new QComboBox(right), "ComboBox8");
  // The placeholder shows while no level is chosen, which is index -1.
  Level_->setPlaceholderText("Level");
  rightGrid->addWidget(ObjectRadio_, 0, 0);
  rightGrid->addWidget(Right_.Kind, 0, 1);
  rightGrid->addWidget(Right_.Object, 0, 2);
  rightGrid->addWidget(Right_.Attr, 0, 3);
  rightGrid->addWidget(NumberRadio_, 1, 0, 1, 2);
  rightGrid->addWidget(Number_, 1, 2);
  rightGrid->addWidget(TrueRadio_, 2, 0, 1, 2);
  rightGrid->addWidget(FalseRadio_, 3, 0, 1, 2);
  rightGrid->addWidget(FuzzyRadio_, 4, 0, 1, 2);
  rightGrid->addWidget(Level_, 4, 2);
  // Until Show runs, the right side is a number, so the object lists stay disabled.
  NumberRadio_->setChecked(true);
  Right_.Object->setEnabled(false);
  Right_.Attr->setEnabled(false);
  layout->addWidget(right);

  Or_ = Named(new QCheckBox("Данное условие является дизъюнктором (операция ИЛИ)", this), "CheckBox1");
  layout->addWidget(Or_);

  auto *note = Named(new QGroupBox(" Примечание ", this), "GroupBox3");
  auto *noteLayout = new QVBoxLayout(note);
  for (const char *line :
       {"Знак \"/\" означает пересечение границы, указанной в правой части, в направлении вверх.",
        "В отличие от \">\" срабатывает однократно.", "Знак \"\\\" - для направления вниз."}) {
    auto *label = new QLabel(line, note);
    QFont small = label->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    label->setFont(small);
    noteLayout->addWidget(label);
  }
  layout->addWidget(note);

  auto *buttons = new QHBoxLayout;
  auto *ok = Named(new QPushButton("Применить", this), "BitBtn1");
  ok->setDefault(true);
  auto *cancel = Named(new QPushButton("Отмена", this), "BitBtn2");
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);

  BindSide(Left_, true);
  BindSide(Right_, false);
  // activated comes only from the user, so no Loading_ check is needed; the sign index goes
  // straight into D_.
  connect(Sign_, &QComboBox::activated, this, [this](int i) {
    if (D_ != nullptr) D_->Sign = i;
  });
  connect(Level_, &QComboBox::activated, this, [this](int i) {
    if (D_ != nullptr) D_->Level = i;
  });
  connect(Number_, &QLineEdit::textChanged, this, [this](const QString &t) {
    // textChanged also fires on setText from Show, so Loading_ keeps a displayed value from being
    // written back.
    if (D_ != nullptr && !Loading_) D_->Number = t.toStdString();
  });
  connect(Or_, &QCheckBox::toggled, this, [this](bool on) {
    if (D_ != nullptr && !Loading_) D_->OrGroup = on;
  });
  // The order must match Show's radio array, which is indexed by RightKind: Object, Number, True,
  // False, Fuzzy.
  const std::pair<QRadioButton *, RightOperand> radios[] = {{ObjectRadio_, roObject},
                                                            {NumberRadio_, roNumber},
                                                            {TrueRadio_, roTrue},
                                                            {FalseRadio_, roFalse},
                                                            {FuzzyRadio_, roFuzzy}};
  for (const auto &[radio, kind] : radios)
    connect(radio, &QRadioButton::toggled, this, [this, kind = kind](bool on) {
      // Checking one radio raises toggled for the one turned off too; !on skips that one, so
      // SelectRight runs once per choice.
      if (D_ == nullptr || !on || Loading_) return;
      D_->SelectRight(kind);
      ShowEnabled();
    });
  connect(Link_, &QLabel::linkActivated, this, [this] { FuzzyLinkClick(); });
  connect(ok, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // The form cannot be resized and is at least 640 pixels wide.
  setFixedSize(sizeHint().expandedTo(QSize(640, 0)));
}

void FormTerm::BindSide(Side &w, bool left) {
  // side looks D_ up at each call, so these connections serve whatever TermDialog a later Load
  // binds; w is a member, so the reference outlives the connections.
  const auto side = [this, left]() -> OperandChoice & { return left ? D_->Left : D_->Right; };
  // "activated" comes from the user only: a kind set by code keeps the lists and the choice.
  connect(w.Kind, &QComboBox::activated, this, [this, left, side, &w](int i) {
    if (D_ == nullptr) return;
    GuardedBy(Boxes_, [&] {
      if (left)
        D_->ChooseLeftKind(i);
      else
        D_->ChooseRightKind(i);
      // Loading_ is raised while the lists are refilled, so the editTextChanged that SetItems and
      // setEditText raise does not overwrite what ChooseLeftKind or ChooseRightKind just set.
      Loading_ = true;
      ShowSide(w, side());
      Loading_ = false;
    });
  });
  connect(w.Object, &QComboBox::activated, this, [this, side](int i) {
    // Picking from the list sends the index, and typing sends the text; TermDialog keeps both.
    if (D_ != nullptr) TermDialog::SelectObject(side(), i);
  });
  connect(w.Object, &QComboBox::editTextChanged, this, [this, side](const QString &t) {
    if (D_ != nullptr && !Loading_) TermDialog::SetObjectText(side(), t.toStdString());
  });
  connect(w.Attr, &QComboBox::editTextChanged, this, [this, side](const QString &t) {
    // The attribute is kept as text only; its list is only a source of suggestions.
    if (D_ != nullptr && !Loading_) side().Attr = t.toStdString();
  });
}

void FormTerm::ShowSide(const Side &w, const OperandChoice &side) {
  // The order matters: the items are set before the index, and the typed text is set last because
  // refilling clears it.
  w.Kind->setCurrentIndex(side.Kind);
  SetItems(w.Object, side.Objects);
  w.Object->setCurrentIndex(side.Object);
  w.Object->setEditText(FromUtf8(side.ObjectText));
  SetItems(w.Attr, side.Attrs);
  w.Attr->setEditText(FromUtf8(side.Attr));
}

void FormTerm::ShowLevels() {
  // The levels are refilled from D_, since FuzzyLinkClick may change them.
  SetItems(Level_, D_->Levels);
  Level_->setCurrentIndex(D_->Level);
}

void FormTerm::ShowEnabled() {
  // The enabled states are worked out by TermDialog; the form only copies them.
  Right_.Object->setEnabled(D_->RightObjectEnabled);
  Right_.Attr->setEnabled(D_->RightObjectEnabled);
  Number_->setEnabled(D_->NumberEnabled);
  Or_->setEnabled(D_->OrEnabled);
}

void FormTerm::Show() {
  // The whole refill runs under Loading_, so setChecked on a radio does not call SelectRight and
  // textChanged does not write back.
  Loading_ = true;
  const TermDialog &d = *D_;
  setWindowTitle(FromUtf8(d.Title));
  ShowSide(Left_, d.Left);
  ShowSide(Right_, d.Right);
  SetItems(Sign_, d.Signs);
  Sign_->setCurrentIndex(d.Sign);
  QRadioButton *radio[] = {ObjectRadio_, NumberRadio_, TrueRadio_, FalseRadio_, FuzzyRadio_};
  // RightKind is used as an index from 0 to 4 into the array above.
  radio[d.RightKind]->setChecked(true);
  Number_->setText(FromUtf8(d.Number));
  ShowLevels();
  Or_->setChecked(d.OrGroup);
  ShowEnabled();
  Loading_ = false;
}

void FormTerm::Load(TermDialog &dialog) {
  D_ = &dialog;
  Show();
}

bool FormTerm::Run(TermDialog &dialog) {
  Load(dialog);
  return exec() == QDialog::Accepted;
}

void FormTerm::FuzzyLinkClick() {
  if (D_ == nullptr) return;
  GuardedBy(Boxes_, [this] {
    D_->FuzzyLinkClick();
    // The fuzzy-set editing may change the level list, so it is shown again.
    ShowLevels();
  });
}

void FormTerm::OkClick() {
  if (D_ == nullptr) return;
  // accepted is set only after Accept returns normally inside GuardedBy; no Pull is needed, since
  // every edit has already been written into D_.
  bool accepted = false;
  GuardedBy(Boxes_, [&] {
    D_->Accept();
    accepted = true;
  });
  if (accepted) {
    accept();
    return;
  }
  // The check may have chosen a first item before it refused.
  Show();
}

// ---- Fuzzy-set editor ----

void FuzzyImage::mouseReleaseEvent(QMouseEvent *event) {
  // The release point's x in the image's own pixels, truncated to int, goes to OnRelease when one
  // is set; the base class still gets the event.
  if (OnRelease) OnRelease(static_cast<int>(event->position().x()));
  QLabel::mouseReleaseEvent(event);
}

FormFuzzy::FormFuzzy(Dialogs &boxes, QWidget *parent) : QDialog(parent), Boxes_(boxes) {
  setObjectName("FormFuzzy");
  setWindowTitle("Редактор нечетких множеств");
  auto *layout = new QVBoxLayout(this);
  auto *top = new QHBoxLayout;
  top->addWidget(new QLabel("Количество множеств (уровней)", this));
  Count_ = CentredEdit("Edit1", this);
  // Three levels until Load shows the editor's values.
  Count_->setText("3");
  Count_->setMaximumWidth(50);
  top->addWidget(Count_);
  auto *create = Named(new QPushButton("Создать набор множеств", this), "Button1");
  top->addWidget(create);
  top->addStretch();
  layout->addLayout(top);
  Image_ = Named(new FuzzyImage(this), "Image1");
  // The label and Picture_ share FuzzyEditor's size, so a click's x and the painted picture use
  // the same pixels; the picture is white until the first Push.
  Image_->setFixedSize(FuzzyEditor::ImageWidth, FuzzyEditor::ImageHeight);
  Picture_ = QImage(FuzzyEditor::ImageWidth, FuzzyEditor::ImageHeight, QImage::Format_RGB32);
  Picture_.fill(Qt::white);
  Image_->setPixmap(QPixmap::fromImage(Picture_));
  layout->addWidget(Image_);
  auto *steps = new QHBoxLayout;
  auto *prev = Named(new QPushButton("< Предыдущее", this), "Button2");
  auto *next = Named(new QPushButton("Следующее >", this), "Button3");
  LevelLabel_ = Named(new QLabel("Множество", this), "Label2");
  steps->addWidget(prev);
  steps->addWidget(LevelLabel_, 1, Qt::AlignCenter);
  steps->addWidget(next);
  layout->addLayout(steps);
  auto *corners = new QHBoxLayout;
  corners->addWidget(new QLabel("Уровни", this));
  // names must hold as many entries as Corners_ has edits.
  const char *names[] = {"Edit2", "Edit3", "Edit4", "Edit5"};
  for (std::size_t i = 0; i < Corners_.size(); ++i) {
    Corners_[i] = CentredEdit(names[i], this);
    Corners_[i]->setText("0");
    corners->addWidget(Corners_[i]);
  }
  layout->addLayout(corners);
  auto *name = new QHBoxLayout;
  name->addWidget(new QLabel("Название", this));
  Name_ = Named(new QLineEdit("HH", this), "Edit6");
  name->addWidget(Name_);
  layout->addLayout(name);
  auto *buttons = new QHBoxLayout;
  auto *apply = Named(new QPushButton("Применить", this), "BitBtn1");
  auto *close = Named(new QPushButton("Закрыть окно", this), "BitBtn2");
  buttons->addStretch();
  buttons->addWidget(apply);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  // Each button and the image click go through Handle, so the editor always acts on what is typed
  // on screen.
  connect(create, &QPushButton::clicked, this, [this] { Handle([this] { E_->CreateClick(); }); });
  connect(prev, &QPushButton::clicked, this, [this] { Handle([this] { E_->PreviousClick(); }); });
  connect(next, &QPushButton::clicked, this, [this] { Handle([this] { E_->NextClick(); }); });
  connect(apply, &QPushButton::clicked, this, [this] { ApplyClick(); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  Image_->OnRelease = [this](int x) { Handle([this, x] { E_->ImageClick(x); }); };
  setFixedSize(sizeHint().expandedTo(QSize(540, 0)));
}

template <class F> void FormFuzzy::Handle(F &&handler) {
  // Before Load there is no editor, and the clicks are ignored.
  if (E_ == nullptr) return;
  Pull();
  GuardedBy(Boxes_, handler);
  // Push runs however the handler ends, so the picture and fields show the editor's current state
  // even after a refused action.
  Push();
}

void FormFuzzy::Pull() {
  // Copies the typed texts only; visibility and the label belong to the editor and are only ever
  // shown.
  E_->CountText = Text(Count_);
  for (std::size_t i = 0; i < Corners_.size(); ++i)
    E_->Corners[i] = Text(Corners_[i]);
  E_->Name = Text(Name_);
}

void FormFuzzy::Push() {
  Count_->setText(FromUtf8(E_->CountText));
  for (std::size_t i = 0; i < Corners_.size(); ++i) {
    Corners_[i]->setText(FromUtf8(E_->Corners[i]));
    // Each corner edit is shown or hidden as the editor says, so a set with fewer corners hides
    // the rest.
    Corners_[i]->setVisible(E_->CornerVisible[i]);
  }
  Name_->setText(FromUtf8(E_->Name));
  LevelLabel_->setText(FromUtf8(E_->LevelLabel));
  {
    // The canvas is destroyed at the end of this block, before the picture is turned into the
    // pixmap.
    SimCanvasQt canvas(Picture_);
    E_->Paint(canvas);
  }
  Image_->setPixmap(QPixmap::fromImage(Picture_));
}

void FormFuzzy::Load(FuzzyEditor &editor) {
  E_ = &editor;
  Push();
}

bool FormFuzzy::Run(FuzzyEditor &editor) {
  Load(editor);
  // Accepted comes only from ApplyClick; closing rejects, yet whatever Create, Previous, Next or
  // an image click did stays in the editor.
  return exec() == QDialog::Accepted;
}

void FormFuzzy::ApplyClick() {
  if (E_ == nullptr) return;
  Pull();
  bool stored = false;
  GuardedBy(Boxes_, [&] {
    // stored is set only when ApplyClick returns normally; Push shows the editor's state either
    // way, and the window closes only when the set was stored.
    E_->ApplyClick();
    stored = true;
  });
  Push();
  if (stored) accept();
}

} // namespace zr::ui
