/*
 * Tests that drive the integration page of the main window through its real widgets, found by
 * object name. The fixture starts a window on a temporary program directory with fake dialogs,
 * creates one application through its button and selects that application's first processor. It
 * then replaces the forms' Exec hook, so no form runs modally: the hook records the dialog, clears
 * its result, lets the test's `user` lambda play the user inside it, and returns whatever result
 * the form then holds. Each test clicks page buttons, then checks the processor's servers, links
 * and watchdog links, the errors the fake dialogs collected and the grids' cells.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <filesystem>
#include <utility>

#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znCreate.h"
#include "model/znProc.h"
#include "model/znVar.h"
#include "servers/znLink.h"
#include "servers/znServer.h"
#include "support/ContextFixture.h"
#include "support/FakeServer.h"
#include "support/TempDir.h"
#include "support/UiFakes.h"
#include "ui/IntegrationForms.h"
#include "ui/Program.h"
#include "ui/StringGridView.h"
#include "ui/logic/IntegrationPage.h"
#include "ui/logic/WatchdogPages.h"

namespace zr::ui {
namespace {

// The window with one application whose processor page is shown; the forms never enter exec():
// a test plays the user inside each.
class IntegrationWidgetsTest : public test::ContextTest {
protected:
  void SetUp() override {
    test::ContextTest::SetUp();
    // The data directory and its settings link are made before the window starts, so they are
    // present under the path the window is given.
    std::filesystem::create_directories(program.Path() / "data");
    std::filesystem::create_directory_symlink(ZR_SETTINGS_DIR, program.Path() / "data/settings");
    // The fake dialogs are moved into the window; `boxes` keeps a raw pointer that stays usable
    // only while `window` lives.
    auto fake = std::make_unique<test::FakeDialogs>();
    boxes = fake.get();
    window = StartMainWindow(program.Path().string() + "/", std::move(fake));
    // The queued `true` answers the question the new-app button asks; without it no application
    // would be made and the assertion below fails.
    boxes->NewAppAnswers.push_back(true);
    window->findChild<QPushButton *>("ButtonNewApp")->click();
    ASSERT_EQ(AppCount(), 1);
    U1intf &s = window->Logic().State;
    proc = AppAt(0)->Processors[0].get();
    // The current application, processor and node kind are set by hand, and RefreshWindow then
    // shows the processor page for this processor.
    s.CurApp = 0;
    s.CurProc = 0;
    s.CurProcessor = proc;
    s.CurKind = nkProc;
    s.RefreshWindow();
    window->IntegrationForms().Exec = [this](QDialog &dialog) {
      shown = &dialog;
      // The result is cleared before the user plays, so a form that the lambda leaves open reports
      // 0 rather than a result from an earlier run.
      dialog.setResult(0);
      if (user) user(dialog);
      return dialog.result();
    };
  }
  void TearDown() override {
    // The window and the fake dialogs it owns are destroyed before the base fixture tears the
    // context down.
    window.reset();
    test::ContextTest::TearDown();
  }
  // A missing widget fails the test without stopping it, naming the widget, and gives back null.
  template <class W> W *in(QObject *parent, const char *name) {
    W *widget = parent->findChild<W *>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  template <class W> W *find(const char *name) { return in<W>(window->centralWidget(), name); }
  // The calibration tab has a "ComboBox10" too: the links selector sits beside its grid.
  QComboBox *linkSort() { return in<QComboBox>(find<QWidget>("StringGrid5")->parentWidget(), "ComboBox10"); }
  // The component made for ctVar is cast to TVar; the reference returned points into the
  // processor, which owns it.
  TVar &AddVar(const std::string &name, TVarRole role) {
    auto &var = static_cast<TVar &>(*proc->AddAndRegister(ctVar));
    var.SetName(name);
    var.Role = role;
    return var;
  }

  test::TempDir program;
  test::FakeDialogs *boxes = nullptr;
  std::unique_ptr<MainWindow> window;
  TProc *proc = nullptr;
  // Set by the Exec hook to the form that was last executed, so a test can check which form a
  // button opened.
  QDialog *shown = nullptr;
  std::function<void(QDialog &)> user;
};

TEST_F(IntegrationWidgetsTest, TabsGridsAndFormsAreFoundByTheirNames) {
  for (const char *name : {"StringGrid3", "StringGrid5", "StringGrid16", "StringGrid17", "ComboBox10", "Label142"})
    EXPECT_NE(window->centralWidget()->findChild<QWidget *>(name), nullptr) << name;
  for (const char *name : {"FormServer", "FormLink", "FormWD", "FormProcWD"})
    EXPECT_NE(window->findChild<QDialog *>(name), nullptr) << name;
  const auto *tabs = find<QTabWidget>("PageControl2");
  QStringList captions;
  for (int k = 0; k < tabs->count(); ++k)
    captions << tabs->tabText(k);
  EXPECT_TRUE(captions.contains("Интеграция")) << captions.join(",").toStdString();
  EXPECT_TRUE(captions.contains("Сторож MV"));
  EXPECT_TRUE(captions.contains("Сторож процессора"));
  EXPECT_EQ(find<QLabel>("Label142")->text(), QString("Проверка не выполнена"));

  // A combo set by code stays silent: the selector keeps its choice.
  linkSort()->setCurrentIndex(5);
  // Setting the index from code does not reach the page: its sort stays at 0.
  EXPECT_EQ(window->Integration().LinkSort, 0);
}

TEST_F(IntegrationWidgetsTest, ServerFormRadiosRunTheirHandlersAndApplyCloses) {
  auto *form = window->findChild<QDialog *>("FormServer");
  user = [this, form](QDialog &dialog) {
    EXPECT_EQ(&dialog, form);
    auto *port = in<QLineEdit>(form, "EditPort");
    EXPECT_FALSE(port->isEnabled());
    // setChecked from code emits the same toggle signal as a click, so the form's radio handlers
    // run.
    in<QRadioButton>(form, "RadioButtonPI")->setChecked(true); // code, as a click would
    EXPECT_TRUE(port->isEnabled());
    EXPECT_FALSE(in<QLineEdit>(form, "EditAddress")->isEnabled());
    in<QLineEdit>(form, "EditAlias")->setText("Историк");
    port->setText("5450");
    in<QPushButton>(form, "BitBtnApply")->click();
  };
  find<QPushButton>("ButtonAddServer")->click();
  EXPECT_EQ(shown, form);
  EXPECT_EQ(form->result(), QDialog::Accepted);
  ASSERT_EQ(proc->ServerCount(), 1);
  EXPECT_EQ(proc->Servers[0]->Protocol, spPI);
  EXPECT_EQ(proc->Servers[0]->Alias, "Историк");
  // Row 1, column 1 of the server table shows the protocol chosen by the radio.
  EXPECT_EQ(window->Logic().State.ServerGrid.Cell(1, 1), "PI Server");

  // A refused port still closes the server form, after its one warning.
  user = [form](QDialog &) {
    form->findChild<QLineEdit *>("EditPort")->setText("порт");
    form->findChild<QPushButton *>("BitBtnApply")->click();
  };
  find<QPushButton>("ButtonAddServer")->click();
  // The form still reports Accepted after the bad port, the warning is the only error, and no
  // second server is added.
  EXPECT_EQ(form->result(), QDialog::Accepted);
  EXPECT_EQ(boxes->Errors().size(), 1u);
  EXPECT_EQ(proc->ServerCount(), 1);
}

TEST_F(IntegrationWidgetsTest, LinkFormShowsThePagesItsRadiosChoose) {
  AddVar("FLOW", vrCV);
  proc->AddServer(spUA);
  auto *form = window->findChild<QDialog *>("FormLink");
  user = [this, form](QDialog &) {
    auto *pages = in<QStackedWidget>(form, "PageControlSource");
    EXPECT_EQ(pages->currentWidget()->objectName(), QString("TabSheetUA"));
    EXPECT_EQ(in<QLabel>(form, "LabelDirection")->text(), QString("Записать значение атрибута в \u041e\u0420\u0421"));
    in<QRadioButton>(form, "RadioButtonProc")->setChecked(true);
    EXPECT_EQ(pages->currentWidget()->objectName(), QString("TabSheetPV"));
    EXPECT_EQ(in<QComboBox>(form, "ComboBoxKind")->currentText(), QString("Переменная"));
    EXPECT_EQ(in<QComboBox>(form, "ComboBoxVar")->currentText(), QString("FLOW (CV)"));
    EXPECT_EQ(in<QLabel>(form, "LabelDirection")->text(), QString("Читать значение из процессора"));
    in<QRadioButton>(form, "RadioButtonServer")->setChecked(true);
    EXPECT_EQ(pages->currentWidget()->objectName(), QString("TabSheetUA"));
    // An incomplete link: one warning, and the form closes with nothing stored.
    in<QPushButton>(form, "BitBtnApply")->click();
  };
  // The new source is a UA server, so the form opens on the UA page.
  find<QPushButton>("ButtonAddLink")->click();
  EXPECT_EQ(shown, form);
  EXPECT_EQ(form->result(), QDialog::Accepted);
  EXPECT_EQ(boxes->Errors(), std::vector<std::string>{"Не указаны параметры OPC!"});
  EXPECT_EQ(proc->LinkCount(), 0);
}

// With no servers the form defaults to a processor variable as its source and to the variable's
// Value attribute as its target, and the probe then leaves the unit text alone.
TEST_F(IntegrationWidgetsTest, ACrossLinkMadeWithTheDefaultsWritesTheValueAndNoText) {
  TVar &top = AddVar("TI_TOP", vrCV);
  top.UnitStr = "°C";
  top.ProcValue = 72;
  auto *form = window->findChild<QDialog *>("FormLink");
  user = [this, form](QDialog &) {
    // Without servers the source is another processor's variable; the target list holds only
    // what a link may write, and the variable's value is the default.
    EXPECT_TRUE(in<QRadioButton>(form, "RadioButtonProc")->isChecked());
    auto *attr = in<QComboBox>(form, "ComboBoxAttr");
    EXPECT_EQ(attr->findText("Name"), -1);
    EXPECT_EQ(attr->currentIndex(), attr->findText("Value"));
    EXPECT_EQ(attr->currentText(), "Value");
    in<QPushButton>(form, "BitBtnApply")->click();
  };
  find<QPushButton>("ButtonAddLink")->click();
  EXPECT_TRUE(boxes->Errors().empty());
  ASSERT_EQ(proc->LinkCount(), 1);
  TZantLink &link = *proc->Links[0];
  EXPECT_EQ(link.LinkDir, ldFromAttr);
  EXPECT_EQ(link.Attr, "Value");
  find<QPushButton>("ButtonProbeRead")->click();
  EXPECT_EQ(top.UnitStr, "°C");

  // A file may still name a read-only target: the probe writes nothing and shows why, no value.
  link.SetAttr("Name");
  find<QPushButton>("ButtonProbeRead")->click();
  EXPECT_EQ(top.Name, "TI_TOP");
  EXPECT_EQ(link.LinkHealth, lhNotWritable);
  auto *grid = find<StringGridView>("StringGrid5");
  EXPECT_EQ(grid->model()->data(grid->model()->index(0, 4)).toString(), "Запись запрещена");
}

TEST_F(IntegrationWidgetsTest, TheStepCommandsRefreshTheLinkValuesAndThePageKeepsThem) {
  TVar &top = AddVar("TI_TOP", vrCV);
  AppAt(0)->SetAllActive();
  proc->AddLink();
  TZantLink &link = *proc->Links[0];
  link.SetOutProcOrder(proc->Order);
  link.OutOrder = top.Order;
  link.SetLinkDir(ldFromAttr);
  link.SetComponentType(ctVar);
  link.SetComponentOrder(top.Order);
  link.SetAttr("Comment");
  // RefreshIntegration fills the links grid; column 4 of its first data row holds the link value,
  // "-" before any exchange.
  window->Integration().RefreshIntegration();
  auto *grid = find<StringGridView>("StringGrid5");
  const auto value = [grid] { return grid->model()->data(grid->model()->index(0, 4)).toString(); };
  ASSERT_EQ(value(), "-"); // nothing exchanged yet

  auto *bar = find<QWidget>("Panel7");
  top.ProcValue = 72;
  in<QPushButton>(bar, "BitBtn1")->click(); // "На 1 шаг"
  EXPECT_EQ(top.Comment, "72");
  EXPECT_EQ(value(), "72");

  // The simulated value moves on over the steps; the grid follows it.
  in<QPushButton>(bar, "BitBtn43")->click(); // "На N шагов"
  // The value after N steps is read back from the link rather than predicted: the test only asks
  // that it moved on from 72 and that the comment and the grid match it.
  const QString last = QString::fromStdString(link.Value);
  EXPECT_NE(last, "72");
  EXPECT_EQ(QString::fromStdString(top.Comment), last);
  EXPECT_EQ(value(), last);

  // The step buttons stand on the simulation page: the processor page shown again keeps the value.
  U1intf &s = window->Logic().State;
  // Leaving for the simulation page and coming back refills the processor page; the link value
  // must survive that refill.
  s.CurKind = nkSimulation;
  s.RefreshWindow();
  s.CurKind = nkProc;
  s.RefreshWindow();
  EXPECT_EQ(value(), last);
}

TEST_F(IntegrationWidgetsTest, OnlyTheProcessorWatchdogFormStaysOpenAfterAFailedCheck) {
  AddVar("VALVE", vrMV);
  proc->AddServer(spDA);
  auto *wd = window->findChild<QDialog *>("FormWD");
  user = [wd](QDialog &) { wd->findChild<QPushButton *>("BitBtnApply")->click(); };
  find<QPushButton>("ButtonAddWD")->click();
  EXPECT_EQ(shown, wd);
  EXPECT_EQ(wd->result(), QDialog::Accepted);
  // An incomplete watchdog form closes as Accepted after one error, and no watchdog link is
  // stored.
  EXPECT_EQ(boxes->Errors(), std::vector<std::string>{"Поля заполнены некорректно!"});
  EXPECT_EQ(proc->WDLinkCount(), 0);

  auto *procWD = window->findChild<QDialog *>("FormProcWD");
  bool finished = false;
  // `finished` is emitted whenever a dialog closes; it staying false shows the processor watchdog
  // form was left open after its check failed.
  QObject::connect(procWD, &QDialog::finished, [&finished] { finished = true; });
  user = [procWD](QDialog &) { procWD->findChild<QPushButton *>("BitBtnApply")->click(); };
  find<QPushButton>("ButtonEditProcWD")->click();
  EXPECT_EQ(shown, procWD);
  EXPECT_FALSE(finished);
  // Two errors in all: the one from the form above and this form's own.
  EXPECT_EQ(boxes->Errors().size(), 2u);
}

TEST_F(IntegrationWidgetsTest, WaitingTimeBoxJudgesRealKeys) {
  auto *form = window->findChild<QDialog *>("FormProcWD");
  auto *edit = in<QLineEdit>(form, "EditAliveTime");
  edit->clear();
  // Real key events pass through the box's input filter: the letter is dropped, and once eight
  // digits are in, the ninth digit is refused.
  QTest::keyClicks(edit, "2a14748364");
  EXPECT_EQ(edit->text(), QString("21474836"));
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClick(edit, Qt::Key_Home);
  QTest::keyClicks(edit, "1");
  EXPECT_EQ(edit->text(), QString("12147483"));
  // With text ending in a dot, typing a further digit leaves the text unchanged.
  edit->setText("1.");
  QTest::keyClicks(edit, "5");
  EXPECT_EQ(edit->text(), QString("1."));
}

TEST_F(IntegrationWidgetsTest, AFailingProbeGivesOneBox) {
  std::vector<std::string> journal;
  // The fake DA server throws on its first read, so the probe fails; the single error box names
  // the server "F" and the call that failed.
  ctx().ServerMakers[spDA] = [&journal] {
    auto server = test::MakeFakeServer(journal, "F", spDA);
    server->ThrowOn.insert("Read(0)");
    return server;
  };
  TVar &v = AddVar("V", vrCV);
  proc->AddServer(spDA);
  proc->AddLink();
  proc->Links[0]->SetServerIndex(0);
  proc->Links[0]->SetComponentType(ctVar);
  proc->Links[0]->SetComponentOrder(v.Order);
  find<QPushButton>("ButtonProbeRead")->click();
  EXPECT_EQ(boxes->Errors(), std::vector<std::string>{"сбой F.Read(0)"});
}

TEST_F(IntegrationWidgetsTest, ALinksMenuSortOutlivesTheNextRefresh) {
  for (const char *name : {"ZETA", "ALPHA"}) {
    TVar &var = AddVar(name, vrCV);
    // Links are added in the order ZETA then ALPHA, so unsorted the grid's first data row shows
    // ZETA.
    proc->AddLink();
    proc->Links.back()->SetComponentType(ctVar);
    proc->Links.back()->SetComponentOrder(var.Order);
    proc->Links.back()->Attr = "Value";
  }
  IntegrationPage &page = window->Integration();
  page.RefreshIntegration();
  const StringTable &links = window->Logic().State.LinkGrid;
  ASSERT_EQ(links.Cell(0, 1), "ZETA.Value");

  auto *menu = find<StringGridView>("StringGrid5")->findChild<QMenu *>("PopupMenu5");
  ASSERT_NE(menu, nullptr);
  // The menu entry sorts by name and moves the selector to item 1; the refresh below sorts again
  // by that item.
  menu->findChild<QAction *>("N50")->trigger(); // "Сортировать по имени"
  EXPECT_EQ(linkSort()->currentIndex(), 1);
  EXPECT_EQ(links.Cell(0, 1), "ALPHA.Value");
  // A refresh re-applies the item the selector shows.
  page.RefreshIntegration();
  EXPECT_EQ(links.Cell(0, 1), "ALPHA.Value");
  // Row 1 of the sorted table maps back to link 1, the ALPHA link added second.
  EXPECT_EQ(RowObjectIndex(links, 1), 1);
}

TEST_F(IntegrationWidgetsTest, DeleteEntriesShowOnlyOverADataRowOfAProcessorWithVariables) {
  proc->AddServer(spUA);
  proc->AddWDLink();
  window->Logic().State.RefreshWindow();
  // Whether the grid's delete entry shows: over its data row, and below its last row.
  const auto shown = [this](const char *gridName, const char *menuName, const char *entryName) {
    auto *grid = find<StringGridView>(gridName);
    auto *menu = in<QMenu>(grid, menuName);
    auto *entry = in<QAction>(menu, entryName);
    // Emitting the request builds the menu for that point; the menu is hidden at once and the
    // entry's visibility, fixed while building, is read.
    const auto at = [&](QPoint point) {
      emit grid->customContextMenuRequested(point);
      menu->hide();
      return entry->isVisible();
    };
    const QPoint onRow = grid->visualRect(grid->model()->index(0, 0)).center();
    const bool overRow = at(onRow);
    // The grid remembers the table row under the last request: 1 over the first data row, -1
    // elsewhere.
    EXPECT_EQ(grid->TableRow(), overRow ? 1 : -1) << gridName;
    // Each grid has a single data row, so three row heights down lies below it.
    return std::pair{overRow, at(QPoint(onRow.x(), onRow.y() + 3 * grid->rowHeight(0)))};
  };
  const std::pair hidden{false, false}, overRowOnly{true, false};
  // With no variables in the processor, neither grid offers its delete entry, even over a data
  // row.
  EXPECT_EQ(shown("StringGrid3", "PopupMenu3", "MenuDeleteServer"), hidden) << "no variables yet";
  EXPECT_EQ(shown("StringGrid16", "PopupMenu16", "MenuDeleteWD"), hidden) << "no variables yet";
  AddVar("FLOW", vrCV);
  EXPECT_EQ(shown("StringGrid3", "PopupMenu3", "MenuDeleteServer"), overRowOnly);
  EXPECT_EQ(shown("StringGrid16", "PopupMenu16", "MenuDeleteWD"), overRowOnly);
}

} // namespace
} // namespace zr::ui
