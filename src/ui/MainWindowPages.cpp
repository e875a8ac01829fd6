// The pages of the main window's page control, built empty where later pages fill them.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui/MainWindow.h"
#include "ui/PagesUi.h"
#include "ui/RulePage.h"
#include "ui/ScriptPageWidget.h"
#include "ui/StringGridView.h"
#include "ui/TunePageWidget.h"

namespace zr::ui {

namespace {

// Sets the object name and returns the same pointer, so widgets can be found later with findChild
// by name.
template <class W> W *Named(W *widget, const char *name) {
  widget->setObjectName(name);
  return widget;
}

QPushButton *Button(const char *name, const char *caption, QWidget *parent) {
  return Named(new QPushButton(caption, parent), name);
}

// The checked state is set before any OnToggle connection is made on the box, so this initial
// state reaches no switch.
QCheckBox *Check(const char *name, const char *caption, bool checked, QWidget *parent) {
  auto *box = Named(new QCheckBox(caption, parent), name);
  box->setChecked(checked);
  return box;
}

// Created without a parent. The stacked widget or tab widget that receives it takes ownership.
QWidget *Sheet(const char *name) {
  auto *page = new QWidget;
  page->setObjectName(name);
  return page;
}

// Item 0 is "Активно" and item 1 is "Неактивно". The chosen index is what BindReqMode passes to
// ChangeReqMode.
QComboBox *ModeBox(const char *name, QWidget *parent) {
  auto *box = Named(new QComboBox(parent), name);
  box->addItems({"Активно", "Неактивно"});
  return box;
}

} // namespace

// Both memos are read-only without wrapping. The splitter gives them extra height in a 3:1 ratio.
QWidget *MainWindow::BuildStartPage() {
  auto *page = Sheet("FirstSheet");
  auto *layout = new QVBoxLayout(page);
  auto *memos = new QSplitter(Qt::Vertical, page);
  memos->setObjectName("StartSplitter");
  MessageMemo_ = Named(new QPlainTextEdit(memos), "Memo2");
  LogMemo_ = Named(new QPlainTextEdit(memos), "Memo3");
  for (QPlainTextEdit *memo : {MessageMemo_, LogMemo_}) {
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memos->addWidget(memo);
  }
  memos->setStretchFactor(0, 3);
  memos->setStretchFactor(1, 1);
  layout->addWidget(memos, 1);
  auto *buttons = new QHBoxLayout;
  auto *create = Button("ButtonNewApp", "Создать новое приложение", page);
  auto *load = Button("ButtonLoadApp", "Загрузить приложение", page);
  buttons->addWidget(create);
  buttons->addWidget(load);
  buttons->addStretch();
  layout->addLayout(buttons);
  // The start page only forwards to the app commands.
  OnClick(create, [this] { Logic_->Commands.CreateApp(); });
  OnClick(load, [this] { Logic_->Commands.LoadApp(); });
  return page;
}

QWidget *MainWindow::BuildAppPage() {
  auto *page = Sheet("AppSheet");
  auto *layout = new QVBoxLayout(page);
  layout->addWidget(new QLabel("Название", page));
  AppName_ = Named(new QLineEdit(page), "Edit21");
  layout->addWidget(AppName_);
  layout->addWidget(new QLabel("Комментарий", page));
  AppComment_ = Named(new QLineEdit(page), "Edit22");
  layout->addWidget(AppComment_);
  auto *mode = new QHBoxLayout;
  mode->addWidget(new QLabel("Запрошенный режим", page));
  // Named "ComboBox25" so that BindModeSelectors finds it and binds it to ReqModeTarget::App.
  AppReqMode_ = ModeBox("ComboBox25", page);
  mode->addWidget(AppReqMode_);
  mode->addStretch();
  layout->addLayout(mode);
  auto *extra = Check("CheckBox8", "Включить доп. проверки", false, page);
  layout->addWidget(extra);
  auto *buttons = new QHBoxLayout;
  auto *apply = Button("BitBtn2", "Применить", page);
  auto *active = Button("BitBtn66", "Сделать все компоненты активными", page);
  buttons->addWidget(apply);
  buttons->addWidget(active);
  buttons->addStretch();
  layout->addLayout(buttons);
  // PagesUi_ appends its own app parts below the button row.
  PagesUi_->AddAppParts(layout, page);
  OnToggle(extra, Switch::ExtraChecks);
  // The current texts of both edits are sent together. Nothing is applied while typing.
  OnClick(apply, [this] {
    Logic_->Commands.RenameApp(AppName_->text().toStdString(), AppComment_->text().toStdString());
  });
  OnClick(active, [this] { Logic_->Commands.MakeAppActive(); });
  return page;
}

// ProcTabs_ must be created before BuildIntegrationTabs, which adds its tabs to it. The tab order
// is "Переменные", "Параметры", the three integration tabs, then whatever AddWDParts adds, and
// "Все атрибуты переменных" last.
QWidget *MainWindow::BuildProcPage() {
  auto *page = Sheet("ProcSheet");
  auto *layout = new QVBoxLayout(page);
  ProcTabs_ = Named(new QTabWidget(page), "PageControl2");
  layout->addWidget(ProcTabs_);

  auto *vars = Sheet("TabSheet11");
  auto *varsLayout = new QVBoxLayout(vars);
  VarGrid_ = new StringGridView(Logic_->State.VarGrid, "StringGrid4", vars);
  varsLayout->addWidget(VarGrid_);
  // The menu is parented to the variable grid. BindMinorCommands later appends "Указать в файле"
  // to it.
  VarMenu_ = Named(new QMenu(VarGrid_), "PopupMenu4");
  QAction *edit = VarMenu_->addAction("Изменить параметры");
  edit->setObjectName("N8");
  QAction *drop = VarMenu_->addAction("Удалить переменную");
  drop->setObjectName("N9");
  VarGrid_->setContextMenuPolicy(Qt::CustomContextMenu);
  // VarGridMenu decides the popup for each request.
  connect(VarGrid_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &at) { Guarded([&] { VarGridMenu(at); }); });
  connect(edit, &QAction::triggered, this,
          [this] { Guarded([this] { Logic_->Commands.OpenVarPage(true); }); });
  connect(drop, &QAction::triggered, this,
          [this] { Guarded([this] { Logic_->Commands.DeleteVariable(); }); });
  // A double click calls OpenVarPage(false), while the menu's "Изменить параметры" calls
  // OpenVarPage(true).
  connect(VarGrid_, &QAbstractItemView::doubleClicked, this,
          [this] { Guarded([this] { Logic_->Commands.OpenVarPage(false); }); });
  PagesUi_->AddProcVarParts(varsLayout, vars, VarMenu_);
  ProcTabs_->addTab(vars, "Переменные");

  auto *params = Sheet("TabSheet12");
  auto *paramsLayout = new QVBoxLayout(params);
  BuildProcParams(params, paramsLayout);
  auto *mode = new QHBoxLayout;
  mode->addWidget(new QLabel("Запрошенный режим", params));
  ProcReqMode_ = ModeBox("ComboBox26", params);
  mode->addWidget(ProcReqMode_);
  mode->addStretch();
  paramsLayout->addLayout(mode);
  auto *predict = Check("CheckBox23", "Прогнозировать траекторию на графиках", true, params);
  auto *minimize = Check("CheckBox12", "Минимизировать изменения MV", true, params);
  // This box stays checked and disabled, and it is given no OnToggle switch.
  minimize->setEnabled(false);
  auto *arrays = Check("CheckBox3", "Выводить массивы", false, params);
  auto *flags = Check("CheckBox19", "Выводить флаги при вычиcлении", true, params);
  auto *subsystems = Check("CheckBox20", "Выводить информацию о подсистемах", true, params);
  auto *cvInfo = Check("CheckBox21", "Выводить доп. информацию о CV", true, params);
  auto *forced = Check("CheckBox22", "\"Принудительное\" решение", true, params);
  for (QCheckBox *box : {predict, minimize, arrays, flags, subsystems, cvInfo, forced})
    paramsLayout->addWidget(box);
  auto *active = Button("BitBtn67", "Сделать все компоненты активными", params);
  auto *back = Button("BitBtn6", "Назад", params);
  // The back button is hidden but still connected to BackToApp.
  back->hide();
  paramsLayout->addWidget(active, 0, Qt::AlignLeft);
  paramsLayout->addStretch();
  OnToggle(predict, Switch::PredictTrajectory);
  OnToggle(arrays, Switch::DumpArrays);
  OnToggle(flags, Switch::ChoiceFlags);
  OnToggle(subsystems, Switch::SubsystemInfo);
  OnToggle(cvInfo, Switch::CVInfo);
  OnToggle(forced, Switch::ForcedSolution);
  OnClick(active, [this] { Logic_->Commands.MakeProcActive(); });
  OnClick(back, [this] { Logic_->Commands.BackToApp(); });
  ProcTabs_->addTab(params, "Параметры");

  BuildIntegrationTabs();
  PagesUi_->AddWDParts();

  // This tab starts empty. BindMinorCommands later looks for the all-attributes grid by
  // "StringGrid15", or for any StringGridView inside "TabSheet13".
  ProcTabs_->addTab(Sheet("TabSheet13"), "Все атрибуты переменных");
  connect(ProcTabs_, &QTabWidget::currentChanged, this, [this] {
    Guarded([this] {
      // The tab is matched by object name, so its position among the tabs does not matter. Each
      // time it becomes current, FillVarSetChoice runs again.
      if (ProcTabs_->currentWidget()->objectName() == "TabSheet13")
        U1intf::Run(Logic_->State.Hook.FillVarSetChoice);
    });
  });
  return page;
}

QWidget *MainWindow::BuildSimPage() {
  auto *page = Sheet("TabSheet2");
  auto *layout = new QVBoxLayout(page);
  SimTabs_ = Named(new QTabWidget(page), "PageControl4");
  layout->addWidget(SimTabs_, 1);

  auto *params = Sheet("TabSheet3");
  auto *paramsLayout = new QVBoxLayout(params);
  auto *steps = new QHBoxLayout;
  steps->addWidget(new QLabel("Возможность просчета на", params));
  // The step count starts at "10".
  RunNEdit_ = Named(new QLineEdit("10", params), "Edit13");
  RunNEdit_->setMaximumWidth(80);
  steps->addWidget(RunNEdit_);
  steps->addWidget(new QLabel("шагов", params));
  steps->addStretch();
  paramsLayout->addLayout(steps);
  paramsLayout->addWidget(new QLabel("Набор переменных", params));
  SimVarSet_ = Named(new QComboBox(params), "ComboBox7");
  paramsLayout->addWidget(SimVarSet_);
  SimModeBox_ = Check("CheckBox6", "Режим отладки (ускоренная работа)", true, params);
  InitInnoBox_ = Check("CheckBox9", "Обнулять смещения при сбросе на нач. условия", true, params);
  paramsLayout->addWidget(SimModeBox_);
  paramsLayout->addWidget(InitInnoBox_);
  auto *packet = Named(new QGroupBox(" При нажатии на \"Старт\" запускать ", params), "RadioGroup1");
  auto *packetLayout = new QVBoxLayout(packet);
  // BindModeSelectors finds these radios by name: "RadioButton10" means all processors and
  // "RadioButton11" means the current one only.
  auto *all = Named(new QRadioButton("все процессоры приложения", packet), "RadioButton10");
  auto *one = Named(new QRadioButton("только текущий процессор", packet), "RadioButton11");
  all->setChecked(true);
  packetLayout->addWidget(all);
  packetLayout->addWidget(one);
  paramsLayout->addWidget(packet);
  auto *apply = Button("BitBtn45", "Применить", params);
  paramsLayout->addWidget(apply, 0, Qt::AlignLeft);
  paramsLayout->addStretch();
  OnToggle(SimModeBox_, Switch::SimMode);
  OnToggle(InitInnoBox_, Switch::InitInnoToZero);
  // The parameters are read and applied before the simulation charts are set up again, so the
  // charts use the new values.
  OnClick(apply, [this] {
    Logic_->Run.ApplySimParams(ReadSimParams());
    U1intf::Run(Logic_->State.Hook.SetupSimCharts);
  });
  SimTabs_->addTab(params, "Параметры");

  auto *control = Sheet("TabSheet4");
  auto *controlLayout = new QVBoxLayout(control);
  Countdown_ = Named(new QLabel("Осталось: 0 сек", control), "Label18");
  ControlMode_ = Named(new QComboBox(control), "ComboBox11");
  ControlMode_->addItems({"ручной  (MAN)", "автоматический (AUT)"});
  // Index 0 is MAN and index 1 is AUT, and the selector starts on AUT.
  ControlMode_->setCurrentIndex(1);
  controlLayout->addWidget(Countdown_);
  controlLayout->addWidget(ControlMode_, 0, Qt::AlignLeft);
  auto *reqMode = new QHBoxLayout;
  reqMode->addWidget(new QLabel("Запраш. режим", control));
  SimReqMode_ = ModeBox("ComboBox9", control);
  // The requested mode starts on "Неактивно".
  SimReqMode_->setCurrentIndex(1);
  reqMode->addWidget(SimReqMode_);
  reqMode->addStretch();
  controlLayout->addLayout(reqMode);
  controlLayout->addStretch();
  SimTabs_->addTab(control, "Управление");

  SimTabs_->addTab(BuildScenarioTab(), "Сценарий");

  auto *bar = Sheet("Panel7");
  auto *barLayout = new QHBoxLayout(bar);
  StartStop_ = Button("BitBtn19", "Старт", bar);
  auto *one_ = Button("BitBtn1", " На 1 шаг", bar);
  auto *many = Button("BitBtn43", "  На N шагов", bar);
  auto *faster = Button("BitBtn42", "Ускорить", bar);
  auto *reset = Button("BitBtn13", "На начало", bar);
  OPCBox_ = Check("CheckBoxOPCmode", "Включить ОРС", false, bar);
  OPCLabel_ = Named(new QLabel("ОРС выкл.", bar), "LabelOPCmode");
  auto *trends = Button("Button5", "Тренды", bar);
  // The stretch added after these widgets pushes "Тренды" to the right end of the bar.
  for (QWidget *w :
       std::initializer_list<QWidget *>{StartStop_, one_, many, faster, reset, OPCBox_, OPCLabel_})
    barLayout->addWidget(w);
  barLayout->addStretch();
  barLayout->addWidget(trends);
  layout->addWidget(bar);
  OnClick(StartStop_, [this] { Logic_->Run.StartStop(); });
  OnClick(one_, [this] { Logic_->Run.OneStep(); });
  OnClick(many, [this] { Logic_->Run.NSteps(); });
  OnClick(faster, [this] { Logic_->Run.SpeedUp(); });
  OnClick(reset, [this] { Logic_->Run.ResetToStart(); });
  OnClick(trends, [this] { Logic_->Run.ShowTrends(); });
  // This connects toggled rather than a user-only signal, so checking the box in code also calls
  // OPCSwitch.
  connect(OPCBox_, &QCheckBox::toggled, this,
          [this](bool checked) { Guarded([this, checked] { Logic_->Run.OPCSwitch(checked); }); });
  return page;
}

QWidget *MainWindow::BuildScriptPage() {
  // The script page routes its slots through Guarded and owns its memo. ScriptText_ is kept so
  // that memo can be reached from the window.
  ScriptPage_ = new ScriptPageWidget(Logic_->Tunes.Script, Logic_->State, Header_,
                                     [this](const std::function<void()> &slot) { Guarded(slot); });
  ScriptText_ = ScriptPage_->Memo();
  return ScriptPage_;
}

// The order of the add calls fixes each page's index in Pages_. BuildProcPage needs
// CreateIntegrationForms to have run before it, because it builds the integration tabs.
void MainWindow::BuildFrame() {
  const auto add = [this](QWidget *page) { Pages_->addWidget(page); };
  add(BuildStartPage());
  add(BuildAppPage());
  add(BuildProcPage());
  add(PagesUi_->BuildVarSetPage());
  // The tune page and the relation page share one guard that routes their slots through Guarded.
  const SlotGuard guard = [this](const std::function<void()> &slot) { Guarded(slot); };
  TunePage_ = new TunePageWidget(Logic_->Tunes, Logic_->State, Header_, guard);
  add(TunePage_);
  add(BuildFormulaPage());
  add(BuildSimPage());
  add(RulePage_ = new RulePage(Logic_->State, *Dialogs_, this, Header_));
  RelationPage_ = new RelationPageWidget(Logic_->Tunes.Relation, guard);
  add(RelationPage_);
  add(PagesUi_->BuildVarPage());
  add(BuildMnemoPage());
  add(BuildScriptPage());
}

} // namespace zr::ui
