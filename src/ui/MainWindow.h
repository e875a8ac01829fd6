#pragma once
#include <QMainWindow>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/sortgrid.h"
#include "model/znStartup.h"
#include "ui/logic/FormulaPage.h"
#include "ui/logic/MainLogic.h"
#include "ui/logic/ModeSelectors.h"
#include "ui/logic/PageOps.h"
#include "ui/logic/Switches.h"

class QAbstractButton;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QLocale;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QVBoxLayout;

namespace zr::ui {

class ArcFilterDialog;
class PagesUi;
class FormNewScenario;
class FormStep;
class QtScenarioDialogs;
class ScenarioTab;
class FormVar2EF;
class FormXLS;
class MnemoCanvasQt;
class MnemoPage;
struct FormulaWidgets;
class FormAbout;
class IntegrationPage;
class LibraryUaConnectionTest;
class QtIntegrationForms;
class WatchdogPages;
class FormAskApp;
class MemoScriptEditor;
class RelationPageWidget;
class ScriptPageWidget;
class TunePageWidget;
class QtProgress;
class QtStepTimer;
class RulePage;
class SimPageWidgets;
class StringGridView;

// Title of the program and caption of its main window.
inline constexpr const char *AppTitle = "Morvane ZR";
// The main window's inner size when the screen has room for it.
inline constexpr int kStartWidth = 1100;
inline constexpr int kStartHeight = 720;

class MainWindow : public QMainWindow, private MainView {
  Q_OBJECT
public:
  // Where the program finds its files: the settings folder (see SettingsFolderFor), the day log
  // beside the program (the folder ends in a separator).
  struct Folders {
    std::string Settings = kDefaultSettingsFolder;
    std::string Program;
  };

  // Message boxes and file dialogs go through `dialogs`; without one, through Qt's.
  explicit MainWindow(QWidget *parent = nullptr, std::unique_ptr<Dialogs> dialogs = nullptr);
  ~MainWindow() override;

  // Binds the message sinks and the user notices to this window, takes the locale's formats,
  // loads the parameter tables and the day log. Called once, right after construction.
  void StartUp(const Folders &folders);
  // Lets the applications go, releases the tables and unbinds the sinks; runs once, on close.
  void ShutDown();
  // Places the window for the program's start, before it is shown: at its own size or as much of it
  // as fits, with the window manager's frame inside the screen's free area. The frame is guessed
  // until the window manager has framed the window, then the place is checked once more.
  void FitToScreen();

  // Appends "<date> <time> | <text>" to the log memo and the day's file.
  void LogLine(const QString &text);
  void ClearMessageMemos();
  // The servers page's check label.
  void SetCheckLabel(const QString &text);

  MainLogic &Logic() { return *Logic_; }
  // The servers, links and watchdog pages and their forms (MainWindowIntegration.cpp).
  IntegrationPage &Integration() { return *Integration_; }
  WatchdogPages &Watchdogs() { return *Watchdogs_; }
  QtIntegrationForms &IntegrationForms() { return *Forms_; }
  FormulaPage &Formula() { return *Formula_; }
  MnemoPage &Mnemo() { return *Mnemo_; }
  // The file dialogs of the pages (tests put a fake in).
  void SetFileChooser(std::unique_ptr<FileChooser> files) { Files_ = std::move(files); }
  // The timers' slots, reachable for tests that drive the clock themselves.
  void Timer1Timer();
  void Timer2Timer();
  // Shows the grid's table as it is now.
  void ReloadGrid(Grid grid);
  // Makes a table row of the grid current, as a click on it does.
  void SelectGridRow(Grid grid, int row);

protected:
  void closeEvent(QCloseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  friend class PagesUi;
  // Every slot runs inside: an error becomes one message box, and nothing escapes into Qt.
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
  void OnClick(QAbstractButton *button, std::function<void()> slot);
  void OnToggle(QCheckBox *box, Switch which);
  void BuildFrame();
  QWidget *BuildStartPage();
  QWidget *BuildAppPage();
  QWidget *BuildProcPage();
  QWidget *BuildSimPage();
  QWidget *BuildScriptPage();
  // The simulation page's scenario tab and its dialogs (MainWindowScenario.cpp).
  QWidget *BuildScenarioTab();
  void BindScenarioDialogs();
  // The formula page (MainWindowFormula.cpp): its fields go into the logic's page before a
  // command and come back after it.
  QWidget *BuildFormulaPage();
  void ReadFormulaPage();
  // The processor page's parameter fields and archive box (MainWindowProcParams.cpp).
  void BuildProcParams(QWidget *tab, QVBoxLayout *layout);
  void VarGridMenu(const QPoint &at);
  // Status bar, "Отчет", column fitting, wheel, calibration double click, spreadsheet import
  // (MainWindowMinor.cpp).
  void BindMinorCommands();
  // The mimic diagram page (MainWindowMnemo.cpp).
  QWidget *BuildMnemoPage();
  void ShowFormulaPage();
  template <class F> void FormulaCommand(F &&command);
  void BuildTreeMenu();
  void CreateIntegrationForms();
  void BuildIntegrationTabs();
  // A grid menu whose delete entry shows only over a data row of a processor with variables.
  void MenuWithDeleteEntry(StringGridView *grid, QMenu *menu, QAction *deleteEntry);
  void ShowRowButtons();
  void PaintIntegrationGrids();
  // The trend menu and its archive filter dialog (MainWindowArchive.cpp).
  void BuildTrendMenu();
  void N34Click();
  void BindSlots();
  // The grids' text measure and the reload of every grid view after their headers are set.
  void BindGridHeaders();
  void ReloadAllGrids();
  // The requested-mode selectors, the control mode and the run scope (MainWindowModes.cpp).
  void BindModeSelectors();
  // A requested-mode selector acts on a user's choice only ("activated"), never on a fill.
  void BindReqMode(QComboBox *box, ReqModeTarget target);
  void UnbindSinks();
  StringGridView *GridView(Grid grid) const;
  SimParams ReadSimParams() const;
  void TreeClick();
  void TreeMenu(const QPoint &at);

  // MainView
  void ShowTree(const std::vector<TreeNode> &nodes) override;
  int SelectedNode() const override;
  void SelectNode(int number) override;
  int GridRow(Grid grid) const override;
  void ShowPage(int index) override;
  void ClearHeader() override;
  void AppendLogMemo(const std::string &line) override;
  void ClearMessageMemo() override;
  void ClearLogMemo() override;
  void ShowRunButton(bool running) override;
  void SetCountdownText(const std::string &text) override;
  void SetOPCLabel(const std::string &text) override;
  void SetOPCChecked(bool checked) override;
  void ShowOPCSwitch(bool checked, const std::string &label) override;
  void SetNextActionText(const std::string &text) override;
  void ShowRequestedModeActive(bool processorPage) override;
  void HideVarAttributes() override;
  void ShowSimParamsTab() override;

  FormAskApp *AskApp_ = nullptr;
  FormAbout *About_ = nullptr;
  std::unique_ptr<Dialogs> Dialogs_;
  QTimer *Timer1_ = nullptr;
  QTimer *Timer2_ = nullptr;
  std::unique_ptr<QtStepTimer> StepTimer_;
  std::unique_ptr<QtProgress> Progress_;
  std::unique_ptr<MainLogic> Logic_;
  std::unique_ptr<MemoScriptEditor> ScriptMemo_;
  PagesUi *PagesUi_ = nullptr;
  // The simulation page's grids, charts and value dialog.
  SimPageWidgets *SimPage_ = nullptr;
  std::unique_ptr<FileChooser> Files_;
  std::unique_ptr<MnemoCanvasQt> MnemoCanvas_;
  std::unique_ptr<MnemoPage> Mnemo_;
  FormVar2EF *TermDialog_ = nullptr;
  FormXLS *Xls_ = nullptr;
  std::unique_ptr<FormulaPage> Formula_;
  std::unique_ptr<FormulaWidgets> FormulaUi_;

  QTreeWidget *Tree_ = nullptr;
  QMenu *TreeMenu_ = nullptr;
  ArcFilterDialog *ArcFilter_ = nullptr;
  // The dependency graph, the calibration tab and the chart window.
  class GraphWindows *Graphs_ = nullptr;
  QLabel *Header_ = nullptr;
  QStackedWidget *Pages_ = nullptr;
  QPlainTextEdit *MessageMemo_ = nullptr;
  QPlainTextEdit *LogMemo_ = nullptr;
  QLabel *HintPanel_ = nullptr;
  QLabel *VersionPanel_ = nullptr;
  // Application page.
  QLineEdit *AppName_ = nullptr;
  QLineEdit *AppComment_ = nullptr;
  QComboBox *AppReqMode_ = nullptr;
  // Processor page.
  QTabWidget *ProcTabs_ = nullptr;
  QComboBox *ProcReqMode_ = nullptr;
  StringGridView *VarGrid_ = nullptr;
  StringGridView *LinkGrid_ = nullptr;
  StringGridView *WDGrid_ = nullptr;
  // Variable-set page.
  StringGridView *MemberGrid_ = nullptr;
  QMenu *VarMenu_ = nullptr;
  QLabel *CheckLabel_ = nullptr;
  StringGridView *ServerGrid_ = nullptr;
  StringGridView *ProcWDGrid_ = nullptr;
  QComboBox *LinkSort_ = nullptr;
  QLabel *LinkCount_ = nullptr;
  QLabel *WDCount_ = nullptr;
  std::vector<std::pair<StringGridView *, std::vector<QPushButton *>>> RowButtons_;
  std::unique_ptr<LibraryUaConnectionTest> UaTest_;
  std::unique_ptr<QtIntegrationForms> Forms_;
  std::unique_ptr<IntegrationPage> Integration_;
  std::unique_ptr<WatchdogPages> Watchdogs_;
  // Variable page.
  QWidget *VarAttributes_ = nullptr;
  // Simulation page.
  QTabWidget *SimTabs_ = nullptr;
  // The mode labels whose click shows the simulation page's parameters tab.
  std::vector<QObject *> ModeLabels_;
  QLineEdit *RunNEdit_ = nullptr;
  QComboBox *SimVarSet_ = nullptr;
  QCheckBox *SimModeBox_ = nullptr;
  QCheckBox *InitInnoBox_ = nullptr;
  QComboBox *ControlMode_ = nullptr;
  QComboBox *SimReqMode_ = nullptr;
  QLabel *Countdown_ = nullptr;
  QLabel *NextAction_ = nullptr;
  QPushButton *StartStop_ = nullptr;
  QCheckBox *OPCBox_ = nullptr;
  QLabel *OPCLabel_ = nullptr;
  // Script page.
  QPlainTextEdit *ScriptText_ = nullptr;
  RulePage *RulePage_ = nullptr;
  // Tune, relation and script pages.
  TunePageWidget *TunePage_ = nullptr;
  RelationPageWidget *RelationPage_ = nullptr;
  ScriptPageWidget *ScriptPage_ = nullptr;
  // Scenario tab and dialogs.
  FormStep *Step_ = nullptr;
  FormNewScenario *NewScenario_ = nullptr;
  ScenarioTab *ScenarioTab_ = nullptr;
  std::unique_ptr<QtScenarioDialogs> ScenarioBoxes_;

  std::string ProgramFolder_;
  bool Started_ = false;
  // Tells the edit tracker of the user's input, from every window of the program.
  QObject *InputWatch_ = nullptr;
};

// The locale's number and date formats as the core takes them (the time zone left out of the time).
SystemLocale LocaleFormats(const QLocale &locale);
// Text comparison by the locale's collation.
TTextCollator LocaleCollator(const QLocale &locale);

} // namespace zr::ui
