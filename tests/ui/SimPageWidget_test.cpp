/*
 * Exercises the simulation page of a started main window: the control table's row colours and
 * double-click dialog, the value dialog's error-and-retry loop, its MV check box, and the trend
 * charts. SimWindowTest links the shared settings into the program folder, starts the window with
 * fake boxes, answers yes to create an application, and adds one variable set to its first
 * processor. Var registers a variable and adds it to that set. OpenSimPage sets the current
 * application, processor and kind, picks the tab and refreshes, so the page fills for that tab.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <filesystem>

#include "UserInput.h"
#include "charts/simGraphs.h"
#include "model/znApp.h"
#include "model/znCreate.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "support/ContextFixture.h"
#include "support/TempDir.h"
#include "support/UiFakes.h"
#include "ui/MainWindow.h"
#include "ui/Program.h"
#include "ui/SimPageWidget.h"
#include "ui/StringGridView.h"
#include "ui/Unit2.h"

namespace zr::ui {
namespace {

// A value dialog that never opens: it records what it was shown and answers as told.
class ScriptedValueDialog : public ValueDialogPort {
public:
  // Holds a copy of each state as it arrives, before User can change it.
  std::vector<ValueDialogState> Shown;
  // By default every showing is cancelled.
  std::function<bool(ValueDialogState &)> User = [](ValueDialogState &) { return false; };
  // The change handler is ignored, so check-box reactions are not simulated here.
  bool Exec(ValueDialogState &state, const std::function<void(ValueDialogState &)> &) override {
    Shown.push_back(state);
    return User(state);
  }
};

// Turns 0xBBGGRR into a QRgb; for example, 0xFFB0B0 gives red 0xB0, green 0xB0 and blue 0xFF.
QRgb Rgb(std::uint32_t bbggrr) {
  return qRgb(static_cast<int>(bbggrr & 0xFF), static_cast<int>((bbggrr >> 8) & 0xFF),
              static_cast<int>((bbggrr >> 16) & 0xFF));
}

class SimWindowTest : public test::ContextTest {
protected:
  void SetUp() override {
    test::ContextTest::SetUp();
    std::filesystem::create_directories(program.Path() / "data");
    // The window looks for its settings under data/settings in the program folder; this link
    // points it at the shared settings.
    std::filesystem::create_directory_symlink(ZR_SETTINGS_DIR, program.Path() / "data/settings");
    auto fake = std::make_unique<test::FakeDialogs>();
    boxes = fake.get();
    window = StartMainWindow(program.Path().string() + "/", std::move(fake));
    window->resize(1200, 800);
    window->show();
    sim = window->findChild<SimPageWidgets *>();
    ASSERT_NE(sim, nullptr);
    sim->Page->UseDialog(dialog);
    // Queued before CreateApp, so the new-application question is answered yes.
    boxes->NewAppAnswers.push_back(true);
    window->Logic().Commands.CreateApp();
    app = AppAt(0);
    p = app->Processors[0].get();
    // The one set that Var adds every variable to.
    p->AddAndRegister(ctVarSet);
  }
  void TearDown() override {
    window.reset();
    test::ContextTest::TearDown();
  }
  TVar &Var(const std::string &name, std::uint8_t role) {
    // The returned index serves both to reach the variable and to add it to set 0.
    const std::int32_t i = p->AddAndRegisterIndex(ctVar);
    TVar &v = p->VarAt(i);
    v.Name = name;
    v.Role = role;
    p->VarSets[0]->AddMember(i);
    return v;
  }
  void OpenSimPage(int tab) {
    U1intf &s = window->Logic().State;
    s.CurApp = 0;
    s.CurProc = 0;
    s.CurProcessor = p;
    s.SimChartsReady = false;
    // The tab is chosen before the kind and the refresh; processEvents lets queued work run before
    // the widgets are read.
    window->findChild<QTabWidget *>("PageControl4")->setCurrentIndex(tab);
    s.CurKind = nkSimulation;
    s.RefreshWindow();
    QApplication::processEvents();
  }
  template <class W> W *find(const char *name) {
    W *widget = window->centralWidget()->findChild<W *>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  // Finds a tab by its page's object name and returns -1 if there is none.
  int TabOf(const char *name) {
    auto *tabs = find<QTabWidget>("PageControl4");
    for (int i = 0; i < tabs->count(); ++i)
      if (tabs->widget(i)->objectName() == name) return i;
    return -1;
  }

  test::TempDir program;
  test::FakeDialogs *boxes = nullptr;
  std::unique_ptr<MainWindow> window;
  SimPageWidgets *sim = nullptr;
  ScriptedValueDialog dialog;
  TApp *app = nullptr;
  TProc *p = nullptr;
};

TEST_F(SimWindowTest, ControlTableRowsShowTheirColoursAndOnlyVariableRowsOpenTheDialog) {
  for (const char *name :
       {"StringGrid2", "StringGrid11", "StringGrid12", "StringGrid21", "ComboBox8", "ButtonTrends",
        "ScrollBox1", "ComboBox9", "Label80", "Label81", "Label151", "Button1", "Button4", "StringGrid15"})
    find<QWidget>(name);
  EXPECT_NE(window->findChild<TFormValue *>("FormValue"), nullptr);
  Var("CV1", vrCV).Comment = "x";
  OpenSimPage(TabOf("TabSheet4"));
  auto *grid = find<StringGridView>("StringGrid2");
  ASSERT_EQ(grid->model()->rowCount(), 2); // the CV header and the CV
  ASSERT_TRUE(grid->isVisible());
  // The painted viewport is grabbed once so each row's colour can be read.
  const QImage shot = grid->viewport()->grab().toImage();
  // A pixel at the left end of each row's (empty, centred) unit cell, where no text reaches.
  const auto pixel = [&](int modelRow) {
    // Pixel 2 px inside the left edge of column 2, at mid-height, so cell text does not reach it.
    const QRect r = grid->visualRect(grid->model()->index(modelRow, 2));
    EXPECT_TRUE(shot.rect().contains(r.topLeft() + QPoint(2, 2)));
    return shot.pixel(r.left() + 2, r.center().y()) & 0xFFFFFF;
  };
  EXPECT_EQ(pixel(0), Rgb(0xFFB0B0) & 0xFFFFFF) << "section header";
  EXPECT_EQ(pixel(1), Rgb(0xE0FFE0) & 0xFFFFFF) << "CV row";

  // Sets the current cell first, then emits the signal directly.
  const auto doubleClick = [&](int modelRow) {
    const QModelIndex at = grid->model()->index(modelRow, 0);
    grid->setCurrentIndex(at);
    emit grid->doubleClicked(at);
  };
  // The section header opens no dialog.
  doubleClick(0);
  EXPECT_TRUE(dialog.Shown.empty());
  doubleClick(1);
  ASSERT_EQ(dialog.Shown.size(), 1u);
  EXPECT_EQ(dialog.Shown[0].Caption, "CV1");

  // A failing apply shows one error box and changes nothing; the dialog comes back and is cancelled.
  dialog.User = [this](ValueDialogState &d) {
    d.Edit[3] = "E5";
    return dialog.Shown.size() == 2;
  };
  doubleClick(1);
  EXPECT_EQ(boxes->Errors().size(), 1u);
  EXPECT_EQ(dialog.Shown.size(), 3u);
}

TEST_F(SimWindowTest, AValueThatIsNoNumberIsToldAndTheDialogComesBackWithIt) {
  auto *form = window->findChild<TFormValue *>("FormValue");
  ASSERT_NE(form, nullptr);
  // The real form replaces the scripted dialog for this test.
  sim->Page->UseDialog(*form);
  TVar &mv = Var("FC_REFLUX", vrMV);
  // Manual mode with both values at 45.
  mv.SolverControl = false; // manual: the value is the operator's
  mv.CorrValue = mv.SSValue = 45;
  mv.SetControlMax(100);
  mv.SetControlH(100);
  OpenSimPage(TabOf("TabSheet4"));
  auto *grid = find<StringGridView>("StringGrid2");
  ASSERT_EQ(grid->model()->rowCount(), 2); // the MV header and the MV
  std::vector<QString> shownValue;
  // On the first of two showings, "abc" is typed and BitBtn1 is pressed; on the second, BitBtn2 is
  // pressed.
  test::OnEachShowing(*form, 2, [&](int showing) {
    auto *edit = form->findChild<QLineEdit *>("Edit1");
    shownValue.push_back(edit->text());
    if (showing == 0) {
      test::TypeOver(edit, "abc");
      form->findChild<QPushButton *>("BitBtn1")->click();
    } else {
      form->findChild<QPushButton *>("BitBtn2")->click();
    }
  });
  const QModelIndex at = grid->model()->index(1, 0);
  grid->setCurrentIndex(at);
  emit grid->doubleClicked(at);
  EXPECT_EQ(boxes->Errors(), std::vector<std::string>{"Ошибка преобразования: 'abc' не является числом"});
  // The second showing comes back with the refused text, not the stored 45.
  EXPECT_EQ(shownValue, (std::vector<QString>{"45", "abc"}));
  // Both values stay 45 after the refused apply and the cancel.
  EXPECT_EQ(mv.SSValue, 45);
  EXPECT_EQ(mv.CorrValue, 45);
}

TEST_F(SimWindowTest, AUsersClickOnAnMVsBoxTogglesItsValueField) {
  auto *form = window->findChild<TFormValue *>("FormValue");
  ASSERT_NE(form, nullptr);
  ValueDialogState state;
  state.CheckVisible = true;
  state.CheckCaption = "Ручное управление";
  state.EditEnabled[0] = false;
  int clicks = 0;
  // The handler mirrors the check state into whether edit 0 is enabled.
  form->Load(state, [&](ValueDialogState &s) {
    ++clicks;
    s.EditEnabled[0] = s.Checked;
  });
  form->show();
  auto *box = form->findChild<QCheckBox *>("CheckBox1");
  auto *edit = form->findChild<QLineEdit *>("Edit1");
  // Only a user's click runs the handler, so each click flips the edit.
  box->click();
  EXPECT_TRUE(edit->isEnabled());
  box->click();
  EXPECT_FALSE(edit->isEnabled());
  // Loading sets the box without its handler.
  state.Checked = true;
  // Loading with Checked true sets the box but calls no handler: clicks stays 2, the edit stays
  // disabled as in the state, and Read reports checked.
  form->Load(state, [&](ValueDialogState &) { ++clicks; });
  EXPECT_EQ(clicks, 2);
  EXPECT_FALSE(edit->isEnabled());
  EXPECT_TRUE(form->Read().Checked);
  form->hide();
}

TEST_F(SimWindowTest, EachMemberGetsAChartOfNineSeriesThinnedPerPixelColumn) {
  // One variable of each role gives three charts.
  Var("A", vrCV);
  Var("B", vrMV);
  Var("C", vrDV);
  OpenSimPage(TabOf("TabSheet8"));
  TGSimulationWindow &charts = sim->Charts();
  ASSERT_EQ(charts.ChartCount(), 3);
  for (int i = 0; i < 3; ++i) {
    QStringList titles;
    for (int s = 0; s < 9; ++s)
      titles << charts.Series(i, s)->name();
    EXPECT_EQ(titles, QStringList({"Смещение", "Cp. Proc Value", "Cp. Calc Value", "Process Value",
                                   "Calc Value", "SSValue", "HLValue", "LLValue", "Prediction"}));
  }
  EXPECT_EQ(find<QComboBox>("ComboBox8")->currentText(), "3");
  // Many steps, one flush: at most four points per pixel column in every shown series.
  for (const auto &v : p->Vars)
    v->TrajectoryMade = true; // as a step leaves it
  // There are 5000 appends; CorrValue cycles through 0, 1.5, and so on up to 9, as step % 7 runs
  // from 0 to 6.
  for (int step = 0; step < 5000; ++step) {
    app->CurTime = step;
    p->VarAt(0).CorrValue = (step % 7) * 1.5;
    charts.AppendValues();
  }
  charts.flushNow();
  for (int i = 0; i < 3; ++i) {
    // Plot width plus one gives the number of pixel columns.
    const int width = static_cast<int>(charts.ChartView(i)->chart()->plotArea().width()) + 1;
    for (int s = 0; s < 9; ++s) {
      const QLineSeries *series = charts.Series(i, s);
      // Hidden series are skipped; every shown one must hold between 1 and four points per pixel
      // column.
      if (!series->isVisible()) continue;
      // The bound uses whichever is larger, the plot width or half the view width.
      EXPECT_LE(series->count(), 4 * std::max(width, charts.ChartView(i)->width() / 2)) << i << "/" << s;
      EXPECT_GT(series->count(), 0) << i << "/" << s;
    }
  }
  // Code that selects an item lays nothing out; a user's choice does.
  auto *columns = find<QComboBox>("ComboBox8");
  const QRect before = charts.ChartView(1)->geometry();
  // Setting the index by code leaves the geometry alone; emitting activated relays the charts into
  // one column.
  columns->setCurrentIndex(0);
  EXPECT_EQ(charts.ChartView(1)->geometry(), before);
  columns->activated(0);
  EXPECT_NE(charts.ChartView(1)->geometry(), before);
  EXPECT_EQ(charts.Columns(), 1);
}

TEST_F(SimWindowTest, ALargeSetBuildsItsChartsUnderAProgressBoxWhileTheRepaintTimerRuns) {
  // Twenty-five variables make a set large enough to build its charts under the progress box.
  for (int i = 0; i < 25; ++i)
    Var("V" + std::to_string(i), vrCV);
  // An append before the page opens leaves a repaint due while the charts are built.
  sim->Charts().AppendValues(); // a repaint is due while the charts are made
  OpenSimPage(TabOf("TabSheet8"));
  ASSERT_EQ(sim->Charts().ChartCount(), 25);
  sim->Charts().flushNow();
  // Chart 0 is in view and drew its one appended point; chart 24 is out of view and drew none.
  EXPECT_EQ(sim->Charts().Series(0, 4)->count(), 1);
  EXPECT_EQ(sim->Charts().Series(24, 4)->count(), 0) << "out of view: not drawn";
}

} // namespace
} // namespace zr::ui
