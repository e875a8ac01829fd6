/*
 * Builds the integration dialogs as Qt widgets over models held by IntegrationPage and
 * WatchdogPages: a source server, an interface link, a watchdog and a processor watchdog.
 * QtIntegrationForms::ShowModal shows each one modally. Every dialog has a Show, which copies its
 * model's fields into the widgets with signals blocked so that filling runs no handler, and a
 * Read, which copies the edited widgets back into the model. Most user actions run inside the
 * guard as Read, then a model step, then Show. The model therefore sees the current edits, and the
 * widgets then display whatever the step changed. Apply reads, applies and then closes the dialog;
 * FormProcWD closes only when its model reports the values stored.
 */
#include "ui/IntegrationForms.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/QtPorts.h"
#include "ui/logic/IntegrationPage.h"
#include "ui/logic/WatchdogPages.h"

namespace zr::ui {

namespace {

// Sets the object name and returns the same widget, so a widget can be created, named and placed
// in one expression.
template <class W> W *Named(W *widget, const char *name) {
  widget->setObjectName(name);
  return widget;
}

QString Q(const std::string &text) {
  return FromUtf8(text);
}

std::string S(const QString &text) {
  return text.toStdString();
}

// Shows a combo's state: its items, selection and text, without running its handlers.
void ShowCombo(QComboBox *box, const ComboState &state) {
  // The blocker lasts to the end of the function, so clearing, refilling and reselecting fire none
  // of the box's signals.
  const QSignalBlocker quiet(box);
  box->clear();
  // Adapts the box for CopyStringsWithObjects: each item goes in through AddItem with its object
  // number as the item's data.
  ComboItems items{box};
  CopyStringsWithObjects(state.Items, items);
  // An Index of -1 leaves no item selected.
  box->setCurrentIndex(state.Index);
  // Only an editable box can show a text apart from its items. It shows the state's Text even when
  // that text matches no item.
  if (box->isEditable()) box->setEditText(Q(state.Text));
}

// An editable combo is read by its exact text.
void ReadEditable(const QComboBox *box, ComboState &state) {
  state.Text = S(box->currentText());
  // Index stays -1 unless an item's text equals the typed text exactly. With duplicate texts the
  // loop keeps overwriting, so the last match wins.
  state.Index = -1;
  for (int k = 0; k < state.Count(); ++k)
    if (state.Items[static_cast<std::size_t>(k)].Text == state.Text) state.Index = k;
}

void SetText(QLineEdit *edit, const std::string &text) {
  // The blocker stops a programmatic fill from triggering textChanged handlers. One example is
  // FormServer's reset of the state label when the full address changes.
  const QSignalBlocker quiet(edit);
  edit->setText(Q(text));
}

int PageIndex(TagPage page) {
  // The TagPage values must match the order in which the stacked widgets add their pages.
  return static_cast<int>(page);
}

// The direction button's pictures: an arrow from the attribute to the tag (0) and back (1).
QIcon ArrowIcon(bool toTag) {
  // A 32x32 transparent pixmap, the same size as the direction button's icon.
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // Green for the arrow toward the tag, blue for the arrow back.
  const QColor colour = toTag ? QColor(0, 128, 0) : QColor(0, 70, 170);
  p.setPen(QPen(colour, 3));
  p.setBrush(colour);
  const int y = 16;
  // The shaft runs across the middle, from x=6 to x=26.
  p.drawLine(6, y, 26, y);
  QPainterPath head;
  // Toward the tag, the head points right with its tip at x=28; back, it points left with its tip
  // at x=4. Each head is 9 pixels long (28-19 or 13-4) and 14 high (y-7 to y+7).
  if (toTag) {
    head.moveTo(28, y);
    head.lineTo(19, y - 7);
    head.lineTo(19, y + 7);
  } else {
    head.moveTo(4, y);
    head.lineTo(13, y - 7);
    head.lineTo(13, y + 7);
  }
  head.closeSubpath();
  p.drawPath(head);
  return QIcon(pixmap);
}

QPushButton *Button(const char *name, const char *caption, QWidget *parent) {
  return Named(new QPushButton(caption, parent), name);
}

// The "Применить" and cancel buttons at the bottom of a form.
QHBoxLayout *ButtonRow(QPushButton *apply, QPushButton *cancel) {
  auto *row = new QHBoxLayout;
  // The stretch pushes both buttons to the right edge.
  row->addStretch();
  row->addWidget(apply);
  row->addWidget(cancel);
  return row;
}

void Fill(QWidget *widget, std::uint32_t bgr) {
  // Without autoFill the widget would not paint its own Window colour, and the palette change
  // would not show.
  widget->setAutoFillBackground(true);
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, ColorOfBGR(bgr));
  widget->setPalette(palette);
}

} // namespace

void ComboItems::AddItem(const std::string &text, std::int64_t object) {
  Box->addItem(FromUtf8(text), QVariant::fromValue<qlonglong>(object));
}

QColor ColorOfBGR(std::uint32_t bgr) {
  // Red is the lowest byte and blue the third. For example, 0x0000FF gives red 255 with green and
  // blue 0.
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

// ---- NodeIdBox ----

NodeIdBox::NodeIdBox(const QString &title, const QString &name, QWidget *parent) : QGroupBox(title, parent) {
  // Each child is named after the box plus a suffix, so two boxes in one dialog ("ReqModeNode",
  // "WDNode") keep distinct child names.
  setObjectName(name);
  auto *layout = new QFormLayout(this);
  Ns_ = new QLineEdit(this);
  Ns_->setObjectName(name + "Ns");
  Id_ = new QLineEdit(this);
  Id_->setObjectName(name + "Id");
  // The label starts as "i", the numeric label, although neither type button is checked yet.
  IdLabel_ = new QLabel("i", this);
  IdLabel_->setObjectName(name + "IdLabel");
  layout->addRow("ns", Ns_);
  layout->addRow(IdLabel_, Id_);
  auto *types = new QGroupBox("Тип идентификатора узла", this);
  types->setObjectName(name + "Type");
  auto *typeLayout = new QHBoxLayout(types);
  Numeric_ = new QRadioButton("numeric", types);
  Numeric_->setObjectName(name + "Numeric");
  String_ = new QRadioButton("string", types);
  String_->setObjectName(name + "String");
  typeLayout->addWidget(Numeric_);
  typeLayout->addWidget(String_);
  layout->addRow(types);
  // The choice sets the identifier's label.
  connect(Numeric_, &QRadioButton::toggled, this, [this](bool on) {
    if (on) IdLabel_->setText("i");
  });
  connect(String_, &QRadioButton::toggled, this, [this](bool on) {
    if (on) IdLabel_->setText("s");
  });
}

void NodeIdBox::Show(const NodeIdFields &fields) {
  SetText(Ns_, fields.Ns);
  SetText(Id_, fields.Id);
  // The label comes from the fields as given, not from the type. The blocked toggles below leave
  // it as set here.
  IdLabel_->setText(Q(fields.Label));
  // Blocked so that setting the type fires no toggled signal. Otherwise FormLink's id-type step or
  // the label handlers above would run during a fill.
  const QSignalBlocker a(Numeric_), b(String_);
  // An exclusive pair can only lose its choice with exclusivity off for a moment.
  Numeric_->setAutoExclusive(false);
  String_->setAutoExclusive(false);
  // With niNone both buttons end unchecked; exclusivity being off is what allows this.
  Numeric_->setChecked(fields.Type == niNumeric);
  String_->setChecked(fields.Type == niString);
  Numeric_->setAutoExclusive(true);
  String_->setAutoExclusive(true);
}

void NodeIdBox::Read(NodeIdFields &fields) const {
  fields.Ns = S(Ns_->text());
  fields.Id = S(Id_->text());
  // With neither button checked the type reads back as niNone, the same state Show produces for
  // niNone.
  fields.Type = Numeric_->isChecked() ? niNumeric : (String_->isChecked() ? niString : niNone);
  fields.Label = S(IdLabel_->text());
}

// ---- WatchdogTagPages ----

WatchdogTagPages::WatchdogTagPages(const Captions &c, QWidget *parent) : QStackedWidget(parent) {
  setObjectName("PageControlTags");
  auto *da = Named(new QWidget, "TabSheetDA");
  auto *daLayout = new QFormLayout(da);
  // Each tag field takes its caption and object name from Captions, so one class serves both
  // watchdog dialogs.
  TagA = Named(new QLineEdit(da), c.TagAName);
  TagB = Named(new QLineEdit(da), c.TagBName);
  daLayout->addRow(c.TagA, TagA);
  daLayout->addRow(c.TagB, TagB);
  auto *ua = Named(new QWidget, "TabSheetUA");
  auto *uaLayout = new QHBoxLayout(ua);
  NodeA = new NodeIdBox(c.NodeA, c.NodeAName, ua);
  NodeB = new NodeIdBox(c.NodeB, c.NodeBName, ua);
  uaLayout->addWidget(NodeA);
  uaLayout->addWidget(NodeB);
  auto *mqtt = Named(new QWidget, "TabSheetMQTT");
  auto *mqttLayout = new QVBoxLayout(mqtt);
  // The MQTT page holds only placeholder labels, one for each tag slot.
  mqttLayout->addWidget(new QLabel("Не реализовано", mqtt));
  mqttLayout->addWidget(new QLabel("Не реализовано", mqtt));
  // Indexed as TagPage: DA, UA, (no variable page), MQTT.
  addWidget(da);
  addWidget(ua);
  // An empty page, so that MQTT sits at the index TagPage gives it.
  addWidget(new QWidget);
  addWidget(mqtt);
}

void WatchdogTagPages::Show(TagPage page, const std::string &tagA, const std::string &tagB,
                            const NodeIdFields &nodeA, const NodeIdFields &nodeB) {
  SetText(TagA, tagA);
  SetText(TagB, tagB);
  NodeA->Show(nodeA);
  NodeB->Show(nodeB);
  // The page is switched after all fields are filled. Fields on hidden pages still hold their
  // values and are read back.
  setCurrentIndex(PageIndex(page));
}

void WatchdogTagPages::Read(std::string &tagA, std::string &tagB, NodeIdFields &nodeA,
                            NodeIdFields &nodeB) const {
  // Every tag and node is read, whichever page is showing.
  tagA = S(TagA->text());
  tagB = S(TagB->text());
  NodeA->Read(nodeA);
  NodeB->Read(nodeB);
}

// ---- FormServer ----

FormServer::FormServer(IntegrationPage &page, GuardFn guard, QWidget *parent)
    : QDialog(parent), Page_(page), Guard_(std::move(guard)) {
  setObjectName("FormServer");
  setWindowTitle("Добавить новый источник");
  auto *layout = new QVBoxLayout(this);
  auto *top = new QFormLayout;
  Name_ = Named(new QLineEdit(this), "EditAlias");
  top->addRow("Псевдоним", Name_);
  layout->addLayout(top);

  auto *protocols = Named(new QGroupBox("Тип подключения", this), "RadioGroupProtocol");
  auto *protocolLayout = new QHBoxLayout(protocols);
  const char *const captions[] = {"OPC DA", "OPC UA", "PI", "MQTT"};
  const char *const names[] = {"RadioButtonDA", "RadioButtonUA", "RadioButtonPI", "RadioButtonMQTT"};
  for (int k = 0; k < 4; ++k) {
    // Button k stands for protocol number k. This is the number stored in Server.Protocol and
    // looked up again in Show and Read.
    Protocols_[k] = Named(new QRadioButton(captions[k], protocols), names[k]);
    protocolLayout->addWidget(Protocols_[k]);
    connect(Protocols_[k], &QRadioButton::toggled, this, [this, k](bool on) {
      // Unchecking the previous button also fires toggled, with false; only the newly checked
      // button acts.
      if (!on) return;
      Guard_([this, k] {
        // The protocol goes straight into the model without a Read, and ShowEnabling at once
        // switches the address fields for it.
        Page_.Server.Protocol = k;
        ShowEnabling();
      });
    });
  }
  layout->addWidget(protocols);

  auto *address = new QFormLayout;
  FullAddress_ = Named(new QLineEdit(this), "EditAddress");
  IP_ = Named(new QLineEdit(this), "EditIP");
  Port_ = Named(new QLineEdit(this), "EditPort");
  address->addRow("Полный адрес", FullAddress_);
  address->addRow("IP:", IP_);
  address->addRow("Порт:", Port_);
  layout->addLayout(address);
  // Any unblocked edit of the full address sets both the model and the label back to the plain
  // "Состояние" caption, so a test result for the old address no longer shows.
  connect(FullAddress_, &QLineEdit::textChanged, this, [this] {
    Guard_([this] {
      Page_.Server.State = "Состояние";
      State_->setText("Состояние");
    });
  });

  auto *formats = Named(new QGroupBox(" Форматы ", this), "GroupBoxFormats");
  auto *formatLayout = new QFormLayout(formats);
  const char *const formatCaptions[] = {
      "Дата", "Время", "Десятичная запятая", "Разделитель даты", "Разделитель времени", "Разделитель тысяч"};
  const char *const formatNames[] = {"EditDate",          "EditTime",          "EditDecimal",
                                     "EditDateSeparator", "EditTimeSeparator", "EditThousands"};
  // The six format fields follow one fixed order, which Show and Read repeat with their own
  // arrays.
  for (int k = 0; k < 6; ++k) {
    Formats_[k] = Named(new QLineEdit(formats), formatNames[k]);
    formatLayout->addRow(formatCaptions[k], Formats_[k]);
  }
  layout->addWidget(formats);

  auto *test = new QHBoxLayout;
  auto *testButton = Button("ButtonTest", "Проверка подключения", this);
  State_ = Named(new QLabel("Состояние", this), "LabelState");
  test->addWidget(testButton);
  // The state label takes the spare width next to the test button.
  test->addWidget(State_, 1);
  layout->addLayout(test);
  auto *apply = Button("BitBtnApply", "Применить", this);
  auto *cancel = Button("BitBtnCancel", "Отмена", this);
  apply->setDefault(true);
  layout->addLayout(ButtonRow(apply, cancel));

  connect(testButton, &QPushButton::clicked, this, [this] {
    Guard_([this] {
      // Reads first, so the test uses the address and formats as they are typed.
      Read();
      // The callback can update the label while TestConnection runs. The line after it shows the
      // final state once the call returns.
      Page_.TestConnection([this] {
        State_->setText(Q(Page_.Server.State));
        // Painted now: the test blocks; letting events in here would let the step timer re-enter.
        State_->repaint();
      });
      State_->setText(Q(Page_.Server.State));
    });
  });
  connect(apply, &QPushButton::clicked, this, [this] {
    Guard_([this] {
      Read();
      Page_.ApplyServer();
      // Refills the form from the model, so the widgets show any changes ApplyServer made.
      Show();
    });
    // Closes the dialog once the guarded block has returned, whatever its outcome.
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void FormServer::Show() {
  const ServerForm &f = Page_.Server;
  setWindowTitle(Q(f.Caption));
  SetText(Name_, f.Name);
  SetText(FullAddress_, f.FullAddress);
  SetText(IP_, f.IP);
  SetText(Port_, f.Port);
  // Listed in the same order in which Formats_ was built.
  const std::string *formats[] = {&f.DateFormat,    &f.TimeFormat,    &f.DecimalSeparator,
                                  &f.DateSeparator, &f.TimeSeparator, &f.ThousandSeparator};
  for (int k = 0; k < 6; ++k)
    SetText(Formats_[k], *formats[k]);
  for (int k = 0; k < 4; ++k) {
    // Each button is set on its own with exclusivity off, so a protocol outside 0..3 leaves all
    // four unchecked. The blocker keeps the protocol handler from running.
    const QSignalBlocker quiet(Protocols_[k]);
    Protocols_[k]->setAutoExclusive(false);
    Protocols_[k]->setChecked(f.Protocol == k);
    Protocols_[k]->setAutoExclusive(true);
  }
  State_->setText(Q(f.State));
  // Enabling follows the protocol just shown, not the one the buttons held before.
  ShowEnabling();
}

void FormServer::Read() {
  ServerForm &f = Page_.Server;
  f.Name = S(Name_->text());
  f.FullAddress = S(FullAddress_->text());
  f.IP = S(IP_->text());
  f.Port = S(Port_->text());
  std::string *formats[] = {&f.DateFormat,    &f.TimeFormat,    &f.DecimalSeparator,
                            &f.DateSeparator, &f.TimeSeparator, &f.ThousandSeparator};
  for (int k = 0; k < 6; ++k)
    *formats[k] = S(Formats_[k]->text());
  // scNone is kept when no button is checked.
  f.Protocol = scNone;
  for (int k = 0; k < 4; ++k)
    if (Protocols_[k]->isChecked()) f.Protocol = k;
}

void FormServer::ShowEnabling() {
  // ServerAddressEnabling decides which of the three address fields the protocol uses.
  const AddressEnabling e = ServerAddressEnabling(Page_.Server.Protocol);
  FullAddress_->setEnabled(e.FullAddress);
  IP_->setEnabled(e.IP);
  Port_->setEnabled(e.Port);
}

// ---- FormLink ----

FormLink::FormLink(IntegrationPage &page, GuardFn guard, QWidget *parent)
    : QDialog(parent), Page_(page), Guard_(std::move(guard)) {
  setObjectName("FormLink");
  setWindowTitle("Связь по интерфейсу");
  auto *layout = new QVBoxLayout(this);
  auto *direction = new QHBoxLayout;
  Direction_ = Named(new QLabel(this), "LabelDirection");
  DirectionButton_ = Named(new QToolButton(this), "SpeedButtonDirection");
  // Matches the 32x32 arrow pixmaps from ArrowIcon.
  DirectionButton_->setIconSize(QSize(32, 32));
  direction->addWidget(Direction_, 1);
  direction->addWidget(DirectionButton_);
  layout->addLayout(direction);

  auto *groups = new QHBoxLayout;
  SourceGroup_ = Named(new QGroupBox("Параметры связи", this), "GroupBoxSource");
  auto *source = new QVBoxLayout(SourceGroup_);
  auto *kinds = Named(new QGroupBox("Тип источника", SourceGroup_), "RadioGroupSource");
  auto *kindLayout = new QHBoxLayout(kinds);
  Server_ = Named(new QRadioButton("Сервер", kinds), "RadioButtonServer");
  Processor_ = Named(new QRadioButton("Процессор", kinds), "RadioButtonProc");
  kindLayout->addWidget(Server_);
  kindLayout->addWidget(Processor_);
  source->addWidget(kinds);
  SourceLabel_ = Named(new QLabel("Наименование сервера", SourceGroup_), "LabelSource");
  Source_ = Named(new QComboBox(SourceGroup_), "ComboBoxSource");
  source->addWidget(SourceLabel_);
  source->addWidget(Source_);
  Pages_ = Named(new QStackedWidget(SourceGroup_), "PageControlSource");
  auto *da = Named(new QWidget, "TabSheetDA");
  auto *daLayout = new QFormLayout(da);
  Tag_ = Named(new QLineEdit(da), "EditTag");
  daLayout->addRow("Тэг", Tag_);
  auto *ua = Named(new QWidget, "TabSheetUA");
  auto *uaLayout = new QVBoxLayout(ua);
  Node_ = new NodeIdBox(QString(), "Node", ua);
  uaLayout->addWidget(Node_);
  auto *pv = Named(new QWidget, "TabSheetPV");
  auto *pvLayout = new QFormLayout(pv);
  SourceVar_ = Named(new QComboBox(pv), "ComboBoxVar");
  SourceAttr_ = Named(new QComboBox(pv), "ComboBoxOutAttr");
  pvLayout->addRow("Наименование переменной", SourceVar_);
  pvLayout->addRow("Атрибут", SourceAttr_);
  auto *mqtt = Named(new QWidget, "TabSheetMQTT");
  auto *mqttLayout = new QVBoxLayout(mqtt);
  mqttLayout->addWidget(new QLabel("Не реализовано", mqtt));
  // The pages go in the order DA, UA, variable (PV), MQTT. PageIndex maps TagPage onto this order.
  for (QWidget *w : {da, ua, pv, mqtt}) {
    Fill(w, 0xBCFFFF);
    Pages_->addWidget(w);
  }
  source->addWidget(Pages_);
  source->addStretch();
  groups->addWidget(SourceGroup_, 1, Qt::AlignTop);

  ComponentGroup_ = Named(new QGroupBox("Параметры компонента", this), "GroupBoxComponent");
  auto *component = new QFormLayout(ComponentGroup_);
  Kind_ = Named(new QComboBox(ComponentGroup_), "ComboBoxKind");
  for (const std::string &kind : LinkKindItems())
    Kind_->addItem(Q(kind));
  NameLabel_ = Named(new QLabel("Переменные", ComponentGroup_), "LabelName");
  Name_ = Named(new QComboBox(ComponentGroup_), "ComboBoxName");
  Attr_ = Named(new QComboBox(ComponentGroup_), "ComboBoxAttr");
  // Attr_ is the only editable list here. Read takes it by its exact text through ReadEditable.
  Attr_->setEditable(true);
  Control_ = Named(new QCheckBox("Управляющая связь", ComponentGroup_), "CheckBoxControl");
  component->addRow("Тип", Kind_);
  component->addRow(NameLabel_, Name_);
  component->addRow("Атрибут", Attr_);
  component->addRow(Control_);
  groups->addWidget(ComponentGroup_, 1, Qt::AlignTop);
  layout->addLayout(groups);
  Fill(SourceGroup_, 0xBCFFFF);
  Fill(ComponentGroup_, 0xE0FFE0);

  // The lists are filled anew at every showing: their size follows their items.
  for (QComboBox *box : {Source_, SourceVar_, SourceAttr_, Kind_, Name_, Attr_})
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);

  auto *apply = Button("BitBtnApply", "Применить", this);
  auto *cancel = Button("BitBtnCancel", "Отмена", this);
  apply->setDefault(true);
  layout->addLayout(ButtonRow(apply, cancel));
  SourceGroupHeight_ = SourceGroup_->sizeHint().height();

  // Every handler holds a reference to the page's LinkDialog, so that LinkDialog must outlive this
  // form.
  LinkDialog &d = Page_.Link;
  connect(Server_, &QRadioButton::toggled, this, [this, &d](bool on) {
    // Only the button that turns on runs a step, so switching the source kind runs one step, not
    // two.
    if (on) Step([&d] { d.ServerChecked(); });
  });
  connect(Processor_, &QRadioButton::toggled, this, [this, &d](bool on) {
    if (on) Step([&d] { d.ProcessorChecked(); });
  });
  connect(DirectionButton_, &QToolButton::clicked, this,
          [this, &d] { Step([&d] { d.DirectionClicked(); }); });
  connect(Node_->Numeric(), &QRadioButton::toggled, this, [this, &d](bool on) {
    if (on) Step([&d] { d.IdTypeChosen(niNumeric); });
  });
  connect(Node_->String(), &QRadioButton::toggled, this, [this, &d](bool on) {
    if (on) Step([&d] { d.IdTypeChosen(niString); });
  });
  // activated fires only on a user's choice, never on Show's refills, so a step cannot start
  // another step.
  connect(Source_, &QComboBox::activated, this,
          [this, &d](int index) { Step([&d, index] { d.SourceChosen(index); }); });
  connect(SourceVar_, &QComboBox::activated, this,
          [this, &d](int index) { Step([&d, index] { d.F.SourceVar.Select(index); }); });
  connect(Kind_, &QComboBox::activated, this,
          [this, &d](int index) { Step([&d, index] { d.KindChosen(index); }); });
  connect(Name_, &QComboBox::activated, this,
          [this, &d](int index) { Step([&d, index] { d.F.Name.Select(index); }); });
  connect(apply, &QPushButton::clicked, this, [this, &d] {
    Guard_([this, &d] {
      Read();
      d.Apply();
    });
    // As in FormServer, the dialog closes once the guarded apply has returned.
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void FormLink::Step(const std::function<void()> &step) {
  // Reading first means typed edits survive, because Show rewrites every widget from the model
  // after the step.
  Guard_([&] {
    Read();
    step();
    Show();
  });
}

void FormLink::Show() {
  const LinkForm &f = Page_.Link.F;
  {
    // The scope ends the blockers before the enabling below. The radio pair is therefore set
    // without running ServerChecked or ProcessorChecked.
    const QSignalBlocker a(Server_), b(Processor_);
    Server_->setChecked(f.ServerSource);
    Processor_->setChecked(!f.ServerSource);
  }
  Server_->setEnabled(f.ServerEnabled);
  SourceLabel_->setText(Q(f.SourceLabel));
  ShowCombo(Source_, f.Source);
  Pages_->setCurrentIndex(PageIndex(f.Page));
  // The minimum is reset so that a lower maximum can take effect. When SourceGroupShrunk is set,
  // the source group is capped at the component group's height; otherwise it is left unlimited.
  SourceGroup_->setMinimumHeight(0);
  SourceGroup_->setMaximumHeight(f.SourceGroupShrunk ? ComponentGroup_->sizeHint().height()
                                                     : QWIDGETSIZE_MAX);
  SetText(Tag_, f.Tag);
  Node_->Show(f.Node);
  ShowCombo(SourceVar_, f.SourceVar);
  ShowCombo(SourceAttr_, f.SourceAttr);
  {
    const QSignalBlocker quiet(Kind_);
    Kind_->setCurrentIndex(f.Kind.Index);
  }
  NameLabel_->setText(Q(f.NameLabel));
  ShowCombo(Name_, f.Name);
  ShowCombo(Attr_, f.Attr);
  {
    const QSignalBlocker quiet(Control_);
    Control_->setChecked(f.ControlLink);
  }
  Control_->setEnabled(f.ControlEnabled);
  // An Image of 0 draws the arrow toward the tag; any other value draws the arrow back.
  DirectionButton_->setIcon(ArrowIcon(f.Image == 0));
  DirectionButton_->setEnabled(f.DirectionEnabled);
  Direction_->setText(Q(f.DirectionText));
  // No list narrower than its longest item, however the groups share the dialog's width.
  for (QComboBox *box : {Source_, SourceVar_, SourceAttr_, Kind_, Name_, Attr_})
    box->setMinimumWidth(box->sizeHint().width());
}

// Reads only the widgets no step sets. The source, source variable, kind and name selections reach
// the model through their activated steps.
void FormLink::Read() {
  LinkForm &f = Page_.Link.F;
  f.Tag = S(Tag_->text());
  Node_->Read(f.Node);
  // The source attribute is not editable, so its index and shown text are read as they stand.
  f.SourceAttr.Index = SourceAttr_->currentIndex();
  f.SourceAttr.Text = S(SourceAttr_->currentText());
  // The component attribute may be typed, and it matches an item only by exact text.
  ReadEditable(Attr_, f.Attr);
  f.ControlLink = Control_->isChecked();
}

// ---- FormWD ----

FormWD::FormWD(WatchdogPages &pages, GuardFn guard, QWidget *parent)
    : QDialog(parent), Pages_(pages), Guard_(std::move(guard)) {
  setObjectName("FormWD");
  setWindowTitle("Добавить сторож");
  auto *layout = new QVBoxLayout(this);
  auto *top = new QFormLayout;
  Server_ = Named(new QComboBox(this), "ComboBoxServer");
  Var_ = Named(new QComboBox(this), "ComboBoxVar");
  Action_ = Named(new QComboBox(this), "ComboBoxAction");
  top->addRow("Сервер", Server_);
  top->addRow("Переменная", Var_);
  top->addRow("Действие", Action_);
  layout->addLayout(top);
  // Captions and object names for the two tag and node pairs: ReqMode is written and WD is read.
  TagPages_ = new WatchdogTagPages({"Тэг ReqMode (запись)", "EditReqModeTag", "Тэг WD (чтение)", "EditWDTag",
                                    "Параметры узла ReqMode (запись):", "ReqModeNode",
                                    "Параметры узла WD (чтение):", "WDNode"},
                                   this);
  layout->addWidget(TagPages_);
  auto *apply = Button("BitBtnApply", "Применить", this);
  auto *cancel = Button("BitBtnCancel", "Отмена", this);
  apply->setDefault(true);
  layout->addLayout(ButtonRow(apply, cancel));

  WDDialog &d = Pages_.WD;
  // Uses the same Read, step, Show order as FormLink::Step. Each connection captures it by value,
  // and with it `this`.
  const auto step = [this](const std::function<void()> &run) {
    Guard_([&] {
      Read();
      run();
      Show();
    });
  };
  connect(Server_, &QComboBox::activated, this,
          [step, &d](int index) { step([&d, index] { d.ServerChosen(index); }); });
  connect(Var_, &QComboBox::activated, this,
          [step, &d](int index) { step([&d, index] { d.VarChosen(index); }); });
  connect(Action_, &QComboBox::activated, this,
          [step, &d](int index) { step([&d, index] { d.F.Action.Select(index); }); });
  connect(apply, &QPushButton::clicked, this, [this, &d] {
    Guard_([this, &d] {
      Read();
      d.Apply();
    });
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void FormWD::Show() {
  const WDForm &f = Pages_.WD.F;
  // The title comes from the model, so the same dialog serves both adding and editing.
  setWindowTitle(Q(f.Caption));
  ShowCombo(Server_, f.Server);
  ShowCombo(Var_, f.Var);
  ShowCombo(Action_, f.Action);
  TagPages_->Show(f.Page, f.ReqModeTag, f.WDTag, f.ReqModeNode, f.WDNode);
}

void FormWD::Read() {
  WDForm &f = Pages_.WD.F;
  // Only tags and nodes are read. Server, variable and action reach the model through their
  // activated steps.
  TagPages_->Read(f.ReqModeTag, f.WDTag, f.ReqModeNode, f.WDNode);
}

// ---- FormProcWD ----

FormProcWD::FormProcWD(WatchdogPages &pages, GuardFn guard, QWidget *parent)
    : QDialog(parent), Pages_(pages), Guard_(std::move(guard)) {
  setObjectName("FormProcWD");
  setWindowTitle("Сторож процессора");
  auto *layout = new QVBoxLayout(this);
  auto *top = new QFormLayout;
  Server_ = Named(new QComboBox(this), "ComboBoxServer");
  // "5" shows only until Show fills the field from the model.
  WaitingTime_ = Named(new QLineEdit("5", this), "EditAliveTime");
  // The filter below judges every key pressed in this field.
  WaitingTime_->installEventFilter(this);
  top->addRow("Источник", Server_);
  top->addRow("Ожидание связи (тактов)", WaitingTime_);
  layout->addLayout(top);
  TagPages_ = new WatchdogTagPages({"Тэг IsAlive (запись)", "EditIsAliveTag", "Тэг ItIsAlive (чтение)",
                                    "EditItIsAliveTag", "Параметры узла IsAlive (запись)", "IsAliveNode",
                                    "Параметры узла ItIsAlive (чтение):", "ItIsAliveNode"},
                                   this);
  layout->addWidget(TagPages_);
  auto *apply = Button("BitBtnApply", "Применить", this);
  auto *cancel = Button("BitBtnCancel", "Отменить", this);
  apply->setDefault(true);
  layout->addLayout(ButtonRow(apply, cancel));

  ProcWDDialog &d = Pages_.ProcWD;
  connect(Server_, &QComboBox::activated, this, [this, &d](int index) {
    Guard_([this, &d, index] {
      Read();
      d.ServerChosen(index);
      Show();
    });
  });
  connect(apply, &QPushButton::clicked, this, [this, &d] {
    // stored stays false when the guard catches an error, so the dialog also stays open then.
    bool stored = false;
    Guard_([this, &d, &stored] {
      Read();
      stored = d.Apply();
    });
    // The dialog stays open until its check passes.
    if (stored) accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void FormProcWD::Show() {
  const ProcWDForm &f = Pages_.ProcWD.F;
  setWindowTitle(Q(f.Caption));
  ShowCombo(Server_, f.Server);
  SetText(WaitingTime_, f.WaitingTime);
  TagPages_->Show(f.Page, f.IsAliveTag, f.ItIsAliveTag, f.IsAliveNode, f.ItIsAliveNode);
}

void FormProcWD::Read() {
  ProcWDForm &f = Pages_.ProcWD.F;
  // The waiting time is read as raw text; the model's Apply check judges it.
  f.WaitingTime = S(WaitingTime_->text());
  TagPages_->Read(f.IsAliveTag, f.ItIsAliveTag, f.IsAliveNode, f.ItIsAliveNode);
}

bool FormProcWD::eventFilter(QObject *watched, QEvent *event) {
  // Only keys that give a character are judged, against the whole text; a paste is caught by the check.
  if (watched == WaitingTime_ && event->type() == QEvent::KeyPress) {
    // Keys that produce no text, such as the arrows, pass through without being judged.
    const QString typed = static_cast<QKeyEvent *>(event)->text();
    // Returning true swallows the key before the line edit sees it. The check gets the text as it
    // was before the key, together with the typed characters.
    if (!typed.isEmpty() && !WaitingTimeKeyAccepted(S(WaitingTime_->text()), S(typed))) return true;
  }
  return QDialog::eventFilter(watched, event);
}

// ---- Showing ----

bool QtIntegrationForms::ShowModal(FormKind form) {
  QDialog *dialog = nullptr;
  // Each case fills its dialog from its model before the modal run, so it opens showing the
  // current state.
  switch (form) {
  case FormKind::Server:
    Server->Show();
    dialog = Server;
    break;
  case FormKind::Link:
    Link->Show();
    dialog = Link;
    break;
  case FormKind::WD:
    WD->Show();
    dialog = WD;
    break;
  case FormKind::ProcWD:
    ProcWD->Show();
    dialog = ProcWD;
    break;
  }
  // Exec runs the dialog modally. A kind matching no case leaves dialog null, so nothing is shown
  // and the result is false.
  return dialog && Exec(*dialog) == QDialog::Accepted;
}

} // namespace zr::ui
