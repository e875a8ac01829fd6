#include "ui/MainWindow.h"

#include "charts/GraphWindows.h"
#include "charts/unitloadvar.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCollator>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTextBlock>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <vector>

#include "files/znFile.h"
#include "model/znContext.h"
#include "ui/FormStep.h"
#include "ui/FormulaWidgets.h"
#include "ui/IntegrationForms.h"
#include "ui/MnemoCanvasQt.h"
#include "ui/PageWidgets.h"
#include "ui/PagesUi.h"
#include "ui/QtFileChooser.h"
#include "ui/QtPorts.h"
#include "ui/ScenarioPage.h"
#include "ui/SimPageWidget.h"
#include "ui/StringGridView.h"
#include "ui/UnitAskApp.h"
#include "ui/logic/IntegrationPage.h"
#include "ui/logic/MnemoPage.h"
#include "ui/logic/UaConnectionTest.h"
#include "ui/logic/WatchdogPages.h"
#include "ui/unit16.h"

namespace zr::ui {

namespace {

// A memo that shows its end keeps doing so when it is laid out again (shown after another page,
// resized) until the user scrolls away from the end.
constexpr const char *kFollowsEnd = "followsEnd";

void FollowEnd(QPlainTextEdit &memo) {
  QScrollBar *bar = memo.verticalScrollBar();
  QObject::connect(bar, &QScrollBar::rangeChanged, &memo, [&memo, bar](int, int max) {
    if (memo.property(kFollowsEnd).toBool()) bar->setValue(max);
  });
  QObject::connect(bar, &QScrollBar::valueChanged, &memo,
                   [&memo, bar](int value) { memo.setProperty(kFollowsEnd, value == bar->maximum()); });
}

// The newest line of a memo in view, every line from its start, also for a memo shown later. The
// cursor stands at the start of the newest line: a memo not yet laid out has almost no width, and
// Qt, making a cursor at a line's end visible in it, would scroll sideways to that end and stay so.
void ShowMemoEnd(QPlainTextEdit &memo) {
  memo.moveCursor(QTextCursor::End);
  memo.moveCursor(QTextCursor::StartOfBlock);
  memo.setProperty(kFollowsEnd, true);
  memo.verticalScrollBar()->setValue(memo.verticalScrollBar()->maximum());
  memo.horizontalScrollBar()->setValue(memo.horizontalScrollBar()->minimum());
}

void SetMemoLines(QPlainTextEdit &memo, const std::vector<std::string> &lines) {
  QStringList text;
  for (const std::string &line : lines)
    text << FromUtf8(line);
  memo.setPlainText(text.join('\n'));
  ShowMemoEnd(memo);
}

void AppendMemoLine(QPlainTextEdit &memo, const std::string &line) {
  memo.appendPlainText(FromUtf8(line));
  ShowMemoEnd(memo);
}

// A stack (the page control, each tab control) asks for the largest minimum of all its pages: one
// wide page or tab would widen every other one and push the right panel past its room. A page out
// of sight asks for nothing, so the stack sizes by the page shown.
constexpr const char *kOwnPolicy = "ownSizePolicy";

void SizeByShownPage(QStackedWidget &stack) {
  const auto follow = [&stack] {
    for (int i = 0; i < stack.count(); ++i) {
      QWidget *page = stack.widget(i);
      if (!page->property(kOwnPolicy).isValid()) page->setProperty(kOwnPolicy, page->sizePolicy());
      QSizePolicy policy = page->property(kOwnPolicy).value<QSizePolicy>();
      if (page != stack.currentWidget()) {
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
        policy.setVerticalPolicy(QSizePolicy::Ignored);
      }
      page->setSizePolicy(policy);
    }
  };
  QObject::connect(&stack, &QStackedWidget::currentChanged, &stack, follow);
  follow();
}

// Events through which the user edits: nothing else changes an application between runs.
bool IsUserInput(QEvent::Type type) {
  switch (type) {
  case QEvent::KeyPress:
  case QEvent::KeyRelease:
  case QEvent::ShortcutOverride:
  case QEvent::Shortcut:
  case QEvent::InputMethod:
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonRelease:
  case QEvent::MouseButtonDblClick:
  case QEvent::Wheel:
  case QEvent::ContextMenu:
  case QEvent::Drop:
  case QEvent::TouchBegin:
  case QEvent::TouchUpdate:
  case QEvent::TouchEnd:
  case QEvent::TabletPress:
  case QEvent::TabletRelease:
  case QEvent::Close:
    return true;
  default:
    return false;
  }
}

// The tree's pictures by image index: the standard icons nearest to what each node kind is.
QIcon NodeIcon(const QStyle &style, int image) {
  switch (image) {
  case 2:
    return style.standardIcon(QStyle::SP_DirOpenIcon);
  case 3:
  case 39:
    return QIcon(style.standardIcon(image == 3 ? QStyle::SP_DirClosedIcon : QStyle::SP_ComputerIcon)
                     .pixmap(16, QIcon::Disabled));
  case 38:
    return style.standardIcon(QStyle::SP_ComputerIcon);
  case 26:
    return style.standardIcon(QStyle::SP_FileDialogDetailedView);
  case 9:
    return style.standardIcon(QStyle::SP_FileDialogContentsView);
  case 6:
    return style.standardIcon(QStyle::SP_FileIcon);
  case 22:
    return style.standardIcon(QStyle::SP_FileDialogListView);
  case 16:
    return style.standardIcon(QStyle::SP_DesktopIcon);
  case 18:
    return style.standardIcon(QStyle::SP_FileDialogInfoView);
  case 31:
    return style.standardIcon(QStyle::SP_MediaPlay);
  default:
    return style.standardIcon(QStyle::SP_MessageBoxQuestion);
  }
}

} // namespace

MainWindow::MainWindow(QWidget *parent, std::unique_ptr<Dialogs> dialogs) : QMainWindow(parent) {
  setObjectName("MainForm");
  setWindowTitle(AppTitle);
  resize(kStartWidth, kStartHeight);

  // Dialogs are made once and reused.
  Step_ = new FormStep(this);
  NewScenario_ = new FormNewScenario(this);
  AskApp_ = new FormAskApp(this);
  About_ = new FormAbout(this);
  Dialogs_ = dialogs ? std::move(dialogs) : std::make_unique<QtDialogs>(this, AskApp_);
  Timer1_ = new QTimer(this);
  Timer1_->setObjectName("Timer1");
  Timer2_ = new QTimer(this);
  Timer2_->setObjectName("Timer2");
  StepTimer_ = std::make_unique<QtStepTimer>(Timer1_);
  Progress_ = std::make_unique<QtProgress>(this);
  Files_ = std::make_unique<QtFileChooser>(this);
  Logic_ = std::make_unique<MainLogic>(static_cast<MainView &>(*this), *Dialogs_, *StepTimer_, *Progress_,
                                       std::string());

  auto *central = new QWidget(this);
  auto *split = new QSplitter(Qt::Horizontal, central);
  split->setObjectName("Splitter1");
  auto *centralLayout = new QHBoxLayout(central);
  centralLayout->setContentsMargins(4, 4, 4, 4);
  centralLayout->addWidget(split);

  auto *left = new QWidget(split);
  left->setObjectName("Panel1");
  auto *leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  auto *caption = new QLabel("Структура", left);
  caption->setObjectName("Label1");
  QFont bold = caption->font();
  bold.setBold(true);
  caption->setFont(bold);
  leftLayout->addWidget(caption);
  Tree_ = new QTreeWidget(left);
  Tree_->setObjectName("TreeView1");
  Tree_->setHeaderHidden(true);
  Tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  Tree_->viewport()->installEventFilter(this);
  leftLayout->addWidget(Tree_, 1);
  auto *links = new QHBoxLayout;
  auto *report = new QLabel("<a href=\"report\">Отчет</a>", left);
  report->setObjectName("Label149");
  auto *about = new QLabel("<a href=\"about\">О программе</a>", left);
  about->setObjectName("Label4");
  links->addWidget(report);
  links->addStretch();
  links->addWidget(about);
  leftLayout->addLayout(links);
  connect(about, &QLabel::linkActivated, this, [this] { Guarded([this] { About_->ShowAbout(); }); });

  // A page wider or taller than the room scrolls rather than squeeze the tree's panel, which keeps
  // the width the user gave it whatever page, tab or label text comes.
  auto *rightScroll = new QScrollArea(split);
  rightScroll->setObjectName("ScrollBoxPanel2");
  rightScroll->setFrameShape(QFrame::NoFrame);
  rightScroll->setWidgetResizable(true);
  auto *right = new QWidget;
  right->setObjectName("Panel2");
  auto *rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  Header_ = new QLabel(right);
  Header_->setObjectName("Label3");
  Header_->setFont(bold);
  rightLayout->addWidget(Header_);
  // Pages are switched by the project tree, never by tabs.
  Pages_ = new QStackedWidget(right);
  Pages_->setObjectName("PageControl1");
  rightLayout->addWidget(Pages_, 1);
  rightScroll->setWidget(right);
  split->addWidget(left);
  split->addWidget(rightScroll);
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 3);
  split->setSizes({260, 840});
  setCentralWidget(central);

  QStatusBar *bar = statusBar();
  bar->setObjectName("StatusBar1");
  HintPanel_ = new QLabel("Двойной щелчок по таблице открывает свойства выделенного элемента", bar);
  HintPanel_->setObjectName("StatusPanel0");
  HintPanel_->setMinimumWidth(550);
  VersionPanel_ = new QLabel(bar);
  VersionPanel_->setObjectName("StatusPanel1");
  VersionPanel_->setMinimumWidth(200);
  VersionPanel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  bar->addWidget(HintPanel_);
  bar->addPermanentWidget(VersionPanel_);

  CreateIntegrationForms();
  PagesUi_ = new PagesUi(*this);
  BuildFrame();
  FollowEnd(*MessageMemo_);
  FollowEnd(*LogMemo_);
  BindScenarioDialogs();
  BuildTreeMenu();
  BuildTrendMenu();
  BindSlots();
  BindGridHeaders();
  PagesUi_->BindHooks();
  // The simulation page's grids exist before the mode selectors and grid colours bind to them.
  SimPage_ = new SimPageWidgets(*this, Logic_->State, Logic_->Run, *Dialogs_,
                                [this](const std::function<void()> &slot) { Guarded(slot); });
  BindModeSelectors();
  BindMinorCommands();
  // The mode labels of the application, processor, formula and simulation pages; the last
  // two stand on the simulation page, which exists only now.
  for (const char *name : {"Label155", "Label166", "Label169", "Label80", "Label83"})
    if (auto *label = centralWidget()->findChild<QLabel *>(name)) {
      label->installEventFilter(this);
      ModeLabels_.push_back(label);
    }
  Graphs_ = new GraphWindows(this, *Logic_, *Dialogs_, ProcTabs_, SimTabs_);
  Graphs_->PlugSimPage(*SimPage_->Page);
  CascadeCombos::CurrentApp = [this] { return Logic_->State.CurrentApp(); };
  ScriptMemo_ = std::make_unique<MemoScriptEditor>(ScriptText_);
  Logic_->State.ScriptMemo = ScriptMemo_.get();
  // Applications are read and written by the one application-file object.
  Logic_->State.LoadAppFile = [](const std::string &path) {
    return ctx().AppFile ? ctx().AppFile->LoadApp(path) : -1;
  };
  Logic_->State.LoadFailure = [] { return ctx().AppFile ? ctx().AppFile->LoadError : std::string(); };
  Logic_->State.LoadLosses = [] {
    return ctx().AppFile ? ctx().AppFile->LoadLosses : std::vector<std::string>();
  };
  Logic_->State.SaveAppFile = [](std::int32_t appIndex, const std::string &path) {
    return ctx().AppFile && ctx().AppFile->SaveApp(appIndex, path);
  };
  Logic_->State.SaveLosses = [] {
    return ctx().AppFile ? ctx().AppFile->SaveLosses : std::vector<std::string>();
  };
  // The reference of an application after a run is taken when the user's input comes.
  InputWatch_ = new EventHook(QCoreApplication::instance(), [this](QEvent &event) {
    if (IsUserInput(event.type())) Guarded([this] { Logic_->State.Edits.InputComing(); });
    return false;
  });
  InputWatch_->setParent(this);
  Logic_->State.Edits.ReportsInput(true);
  // Every page and tab exists now.
  for (QStackedWidget *stack : centralWidget()->findChildren<QStackedWidget *>())
    SizeByShownPage(*stack);
}

MainWindow::~MainWindow() {
  // Nothing reaches the controller once it starts going.
  delete InputWatch_;
  // The grids read tables the controller owns, which go before the child widgets: no repaint then.
  hide();
  Timer1_->stop();
  Timer2_->stop();
  // No script may keep the memo that dies with the window.
  Logic_->Tunes.Script.DetachAll();
  // The sinks and the notifier must not outlive the widgets they write to.
  if (Started_) UnbindSinks();
  // The term grid shows a table of the formula page, which goes before the widgets do.
  delete FormulaUi_->StringGrid10;
}

void MainWindow::BuildTreeMenu() {
  TreeMenu_ = new QMenu(Tree_);
  TreeMenu_->setObjectName("PopupMenu1");
  struct Item {
    const char *name;
    const char *caption;
    std::function<void()> slot;
  };
  AppCommands &c = Logic_->Commands;
  const Item items[] = {
      {"App1", "Создать приложение", [&c] { c.CreateApp(); }},
      {"N10", "Сохранить приложение", [&c] { c.SaveApp(); }},
      {"N2", "Сохранить приложение как...", [&c] { c.SaveAppAs(); }},
      {"N3", "Загрузить приложение", [&c] { c.LoadApp(); }},
      {"N35", "Закрыть приложение", [&c] { c.CloseApp(); }},
      {"N1", nullptr, nullptr},
      {"N4", "Добавить процессор", [&c] { c.AddProcessor(); }},
      {"N13", nullptr, nullptr},
      {"N15", "Добавить набор переменных", [&c] { c.AddComponent(ctVarSet); }},
      {"N5", "Добавить конфигурацию", [&c] { c.AddComponent(ctTune); }},
      {"N19", "Добавить косв. измерение", [&c] { c.AddComponent(ctEF); }},
      {"N75", "Добавить набор правил", [&c] { c.AddComponent(ctRuleSet); }},
      {"N76", "Добавить мнемосхему", [&c] { c.AddComponent(ctMnemo); }},
      {"N77", "Добавить скрипт", [&c] { c.AddComponent(ctScript); }},
      {"N20", nullptr, nullptr},
      {"N21", "Удалить", [&c] { c.Delete(); }},
  };
  for (const Item &item : items) {
    QAction *action = item.caption ? TreeMenu_->addAction(item.caption) : TreeMenu_->addSeparator();
    action->setObjectName(item.name);
    if (item.slot) connect(action, &QAction::triggered, this, [this, slot = item.slot] { Guarded(slot); });
  }
  TreeMenu_->findChild<QAction *>("N76")->setVisible(false);
}

void MainWindow::BindSlots() {
  connect(Timer1_, &QTimer::timeout, this, &MainWindow::Timer1Timer);
  connect(Timer2_, &QTimer::timeout, this, &MainWindow::Timer2Timer);
  connect(Tree_, &QWidget::customContextMenuRequested, this, &MainWindow::TreeMenu);
}

void MainWindow::OnClick(QAbstractButton *button, std::function<void()> slot) {
  connect(button, &QAbstractButton::clicked, this, [this, slot = std::move(slot)] { Guarded(slot); });
}

void MainWindow::OnToggle(QCheckBox *box, Switch which) {
  // Code that changes the box runs this too, as a click does.
  connect(box, &QCheckBox::toggled, this,
          [this, which](bool on) { Guarded([this, which, on] { ApplySwitch(Logic_->State, which, on); }); });
}

void MainWindow::ShowError(const std::string &text) noexcept {
  try {
    Dialogs_->Error(text);
  } catch (...) {
    // Nothing is left to tell the user with.
  }
}

void MainWindow::StartUp(const Folders &folders) {
  ProgramFolder_ = folders.Program;
  Logic_->Log.SetProgramFolder(folders.Program);
  Context &c = ctx();
  c.LogPrn.SetCallback([this](const std::string &piece) { AppendMemoLine(*MessageMemo_, piece); });
  c.DetailPrn.SetCallback([this](const std::string &piece) { Logic_->State.LogMemoLine(piece); });
  c.ModePrn.SetCallback([this](const std::string &piece) { OPCLabel_->setText(FromUtf8(piece)); });
  c.CheckPrn.SetCallback([this](const std::string &piece) {
    CheckLabel_->setText(FromUtf8(piece));
    // The probes block: the label is painted now, without letting the step timer in.
    CheckLabel_->repaint();
  });
  c.CalcPrn.SetCallback([this](const std::string &piece) { AppendMemoLine(*MessageMemo_, piece); });
  c.ExchangePrn.SetCallback([this](const std::string &piece) { Logic_->State.LogLine(piece); });
  c.Notifier = [this](const std::string &text) { Dialogs_->Message(text); };
  c.TextCollator = LocaleCollator(QLocale::system());
  Started_ = true;

  VersionPanel_->setText(QString("Версия ") + FromUtf8(VersionText()) + "      ");
  Guarded([&] { Logic_->StartUp(LocaleFormats(QLocale::system()), folders.Settings); });
  Guarded([this] { SetMemoLines(*LogMemo_, Logic_->Log.Load()); });
  Timer1_->start(1000);
  Timer2_->start(1000);
}

void MainWindow::ShutDown() {
  if (!Started_) return;
  // The applications go first, while the sinks still reach the memos.
  Guarded([this] { Logic_->ShutDown(); });
  Timer1_->stop();
  Timer2_->stop();
  UnbindSinks();
}

void MainWindow::UnbindSinks() {
  Context &c = ctx();
  for (TPrn *sink : {&c.LogPrn, &c.DetailPrn, &c.ModePrn, &c.CheckPrn, &c.CalcPrn, &c.ExchangePrn})
    *sink = TPrn{};
  c.Notifier = NotifyToLog;
  Started_ = false;
}

void MainWindow::LogLine(const QString &text) {
  Guarded([&] { Logic_->State.LogLine(text.toStdString()); });
}

void MainWindow::ClearMessageMemos() {
  Logic_->State.ClearMessageMemos();
}

void MainWindow::SetCheckLabel(const QString &text) {
  CheckLabel_->setText(text);
}

void MainWindow::Timer1Timer() {
  Guarded([this] { Logic_->Run.Timer1Tick(); });
}

void MainWindow::Timer2Timer() {
  Guarded([this] { Logic_->Run.Timer2Tick(); });
}

void MainWindow::closeEvent(QCloseEvent *event) {
  bool close = false;
  Guarded([&] { close = Logic_->Commands.CloseQuery(); });
  if (!close) {
    event->ignore();
    return;
  }
  ShutDown();
  event->accept();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event) {
  // The tree's click counts anywhere in it, empty space included.
  const bool leftRelease = event->type() == QEvent::MouseButtonRelease &&
                           static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
  if (leftRelease && watched == Tree_->viewport()) Guarded([this] { TreeClick(); });
  if (leftRelease && std::find(ModeLabels_.begin(), ModeLabels_.end(), watched) != ModeLabels_.end())
    Guarded([this] { Logic_->Commands.Label80Click(); });
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::TreeClick() {
  if (Tree_->topLevelItemCount() == 0) return;
  Logic_->State.SyncSelection();
  Logic_->State.RefreshWindow();
}

void MainWindow::TreeMenu(const QPoint &at) {
  MenuState menu;
  Guarded([&] { menu = Logic_->Commands.PopupMenu(); });
  for (const auto &[name, visible] : menu)
    if (QAction *action = TreeMenu_->findChild<QAction *>(QString::fromStdString(name))) {
      action->setVisible(visible);
      action->setEnabled(true);
    }
  TreeMenu_->popup(Tree_->viewport()->mapToGlobal(at));
}

StringGridView *MainWindow::GridView(Grid grid) const {
  switch (grid) {
  case Grid::ProcVars:
    return VarGrid_;
  case Grid::Links:
    return LinkGrid_;
  case Grid::WDLinks:
    return WDGrid_;
  case Grid::VarSetMembers:
    return MemberGrid_;
  case Grid::Servers:
    return ServerGrid_;
  case Grid::ProcWD:
    return ProcWDGrid_;
  }
  return nullptr;
}

void MainWindow::ReloadGrid(Grid grid) {
  if (StringGridView *view = GridView(grid)) view->Reload();
}

void MainWindow::SelectGridRow(Grid grid, int row) {
  if (StringGridView *view = GridView(grid)) view->SelectTableRow(row);
}

SimParams MainWindow::ReadSimParams() const {
  SimParams p;
  p.RunN = RunNEdit_->text().toStdString();
  p.SimMode = SimModeBox_->isChecked();
  p.ControlMode = ControlMode_->currentIndex();
  p.InitInnoToZero = InitInnoBox_->isChecked();
  p.VarSet = SimVarSet_->currentIndex();
  return p;
}

// ---- MainView ----

void MainWindow::ShowTree(const std::vector<TreeNode> &nodes) {
  Tree_->clear();
  std::vector<QTreeWidgetItem *> parents;
  int number = 0;
  for (const TreeNode &node : nodes) {
    parents.resize(static_cast<std::size_t>(node.Level));
    auto *item = parents.empty() ? new QTreeWidgetItem(Tree_) : new QTreeWidgetItem(parents.back());
    item->setText(0, FromUtf8(node.Caption));
    item->setIcon(0, NodeIcon(*style(), node.Image));
    item->setData(0, Qt::UserRole, ++number);
    parents.push_back(item);
  }
  Tree_->expandAll();
}

int MainWindow::SelectedNode() const {
  const QList<QTreeWidgetItem *> selected = Tree_->selectedItems();
  return selected.isEmpty() ? 0 : selected.front()->data(0, Qt::UserRole).toInt();
}

void MainWindow::SelectNode(int number) {
  QTreeWidgetItem *found = nullptr;
  for (QTreeWidgetItemIterator it(Tree_); *it && number > 0; ++it)
    if ((*it)->data(0, Qt::UserRole).toInt() == number) {
      found = *it;
      break;
    }
  if (found) {
    Tree_->setCurrentItem(found);
    Tree_->scrollToItem(found);
  } else {
    Tree_->clearSelection();
  }
}

int MainWindow::GridRow(Grid grid) const {
  const StringGridView *view = GridView(grid);
  return view ? view->TableRow() : -1;
}

void MainWindow::ShowPage(int index) {
  Pages_->setCurrentIndex(index);
}

void MainWindow::ClearHeader() {
  Header_->clear();
}

void MainWindow::AppendLogMemo(const std::string &line) {
  AppendMemoLine(*LogMemo_, line);
}

void MainWindow::ClearMessageMemo() {
  MessageMemo_->clear();
}

void MainWindow::ClearLogMemo() {
  LogMemo_->clear();
}

void MainWindow::ShowRunButton(bool running) {
  StartStop_->setText(running ? "Стоп" : "Старт");
  StartStop_->setIcon(style()->standardIcon(running ? QStyle::SP_MediaStop : QStyle::SP_MediaPlay));
}

void MainWindow::SetCountdownText(const std::string &text) {
  Countdown_->setText(FromUtf8(text));
}

void MainWindow::SetOPCLabel(const std::string &text) {
  OPCLabel_->setText(FromUtf8(text));
}

void MainWindow::SetOPCChecked(bool checked) {
  // Runs the box's handler, as the box does for a click.
  OPCBox_->setChecked(checked);
}

void MainWindow::ShowOPCSwitch(bool checked, const std::string &label) {
  {
    // The box's handler would connect or disconnect the servers and stop the run.
    const QSignalBlocker block(OPCBox_);
    OPCBox_->setChecked(checked);
  }
  OPCLabel_->setText(FromUtf8(label));
}

void MainWindow::SetNextActionText(const std::string &text) {
  NextAction_->setText(FromUtf8(text));
}

void MainWindow::ShowRequestedModeActive(bool processorPage) {
  // A combo set by code runs no handler.
  (processorPage ? ProcReqMode_ : AppReqMode_)->setCurrentIndex(0);
}

void MainWindow::HideVarAttributes() {
  VarAttributes_->hide();
}

void MainWindow::ShowSimParamsTab() {
  SimTabs_->setCurrentIndex(0);
}

SystemLocale LocaleFormats(const QLocale &locale) {
  SystemLocale formats;
  formats.DecimalMark = locale.decimalPoint() == QLatin1String(",") ? ',' : '.';
  // No locale set up (LANG=C) would write English month names into a Russian window: the program's
  // own formats stay.
  if (locale.language() == QLocale::C) return formats;
  formats.ShortDateFormat = locale.dateFormat(QLocale::ShortFormat).toStdString();
  // The log and the archive show local wall time; a zone name would only add noise.
  QString time;
  bool quoted = false;
  for (const QChar ch : locale.timeFormat(QLocale::LongFormat)) {
    if (ch == '\'') quoted = !quoted;
    if (!quoted && ch == 't') continue;
    time += ch;
  }
  formats.LongTimeFormat = time.trimmed().toStdString();
  return formats;
}

TTextCollator LocaleCollator(const QLocale &locale) {
  auto collator = std::make_shared<QCollator>(locale);
  return [collator](const std::string &a, const std::string &b) {
    return collator->compare(FromUtf8(a), FromUtf8(b));
  };
}

} // namespace zr::ui
