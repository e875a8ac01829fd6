/*
 * Exercises the window's grids and fields against the model. Variables of each role are added to
 * the processor's first variable set and the pages are shown through the fixture's Select. The
 * tests read cell colours from a grab of a grid's viewport, edit cells through the model or the
 * keyboard, press the pages' apply buttons and check the variables, the log and the error boxes.
 * The fixture shows the window at 1200 by 800 so the grids are laid out and painted.
 */
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>

#include "PageWindowFixture.h"
#include "UserInput.h"
#include "calc/znTune.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "rules/znScript.h"
#include "ui/StringGridView.h"

namespace zr::test {
namespace {

// The page grids and fields of other pages that this window's small commands act on.
class PageSeamsTest : public PageWindowTest {
protected:
  void SetUp() override {
    PageWindowTest::SetUp();
    // Var adds each variable to VarSets[0], so a first set must exist.
    if (proc->VarSetCount() == 0) proc->AddAndRegister(ctVarSet);
    window->resize(1200, 800);
    window->show();
  }
  TVar &Var(const std::string &name, std::uint8_t role) {
    // The index returned is the variable's place in the processor, and the variable set records
    // that index as its member.
    const std::int32_t i = proc->AddAndRegisterIndex(ctVar);
    TVar &v = proc->VarAt(i);
    v.Name = name;
    v.Role = role;
    proc->VarSets[0]->AddMember(i);
    return v;
  }
  void OpenSimTab(const char *tabName) {
    auto *tabs = find<QTabWidget>("PageControl4");
    for (int i = 0; i < tabs->count(); ++i)
      if (tabs->widget(i)->objectName() == tabName) tabs->setCurrentIndex(i);
    Select(ui::nkSimulation);
    QApplication::processEvents();
  }
  // The colour at the left end of a cell, as $BBGGRR.
  static std::uint32_t CellColor(ui::StringGridView &grid, int modelRow, int col) {
    // The grab holds what the view painted, so the colour read is the drawn background, not a
    // value from the model.
    const QImage shot = grid.viewport()->grab().toImage();
    const QRect r = grid.visualRect(grid.model()->index(modelRow, col));
    // Two pixels in from the cell's top left corner keeps clear of the grid lines and of the
    // cell's text.
    const QRgb c = shot.pixel(r.left() + 2, r.top() + 2);
    // Red goes to the low byte: a pixel with red 0x11, green 0x22 and blue 0x33 reads as 0x332211.
    return static_cast<std::uint32_t>(qRed(c)) | static_cast<std::uint32_t>(qGreen(c)) << 8 |
           static_cast<std::uint32_t>(qBlue(c)) << 16;
  }
};

TEST_F(PageSeamsTest, SimulationGridsArePaintedEditedAndDoubleClickedInTheWindow) {
  Var("CV1", vrCV);
  Var("MV1", vrMV);
  Var("DV1", vrDV);
  proc->vsid = 0;
  OpenSimTab("TabSheet9");
  auto *init = find<ui::StringGridView>("StringGrid11");
  ASSERT_EQ(init->model()->rowCount(), 3);
  // The CV, MV and DV rows each paint their value cell in a colour of their own. The same three
  // values recur in the calibration and all-attributes grids.
  EXPECT_EQ(CellColor(*init, 0, 2), 0xE0FFE0u);
  EXPECT_EQ(CellColor(*init, 1, 2), 0xBCFFFFu);
  EXPECT_EQ(CellColor(*init, 2, 2), 0xEBECFFu);

  // Edited in the grid, stored by the tab's "Применить"; a bad number stores nothing.
  ASSERT_EQ(&S().GridTable("StringGrid11"), &init->Table());
  QAbstractItemModel *cells = init->model();
  ASSERT_TRUE(cells->flags(cells->index(1, 2)) & Qt::ItemIsEditable);
  EXPECT_TRUE(cells->setData(cells->index(1, 0), "MV2"));
  // "7,5" is stored as 7.5 below, so the apply reads a comma as the decimal mark.
  EXPECT_TRUE(cells->setData(cells->index(1, 2), "7,5"));
  auto *apply = find<QPushButton>("BitBtn46");
  apply->click();
  EXPECT_EQ(proc->VarAt(1).Name, "MV2");
  EXPECT_EQ(proc->VarAt(1).InitValue, 7.5);
  cells->setData(cells->index(0, 0), "CV2");
  // "E5" is not a number, so this apply opens one error box. The rename of CV1 made in the same
  // round is dropped with it.
  cells->setData(cells->index(2, 2), "E5");
  apply->click();
  EXPECT_EQ(boxes->Errors().size(), 1u);
  EXPECT_EQ(proc->VarAt(0).Name, "CV1");

  // The calibration grid: coloured by kind, and a double click hands its CV on.
  OpenSimTab("TabSheet10");
  auto *calib = find<ui::StringGridView>("StringGrid12");
  // Of the three variables only one row is listed, and its value cell takes the CV colour.
  ASSERT_EQ(calib->model()->rowCount(), 1);
  EXPECT_EQ(CellColor(*calib, 0, 2), 0xE0FFE0u);
  std::vector<std::int32_t> asked;
  S().Hook.EditVarInnovation = [&](std::int32_t var) { asked.push_back(var); };
  const QModelIndex cv = calib->model()->index(0, 1);
  // The cell is made current as a real click would make it, then the doubleClicked signal is sent
  // directly. The hook receives 0, the CV's place in the processor.
  calib->setCurrentIndex(cv);
  emit calib->doubleClicked(cv);
  EXPECT_EQ(asked, std::vector<std::int32_t>{0});
}

TEST_F(PageSeamsTest, AnInitialValueTypedAsNoNumberIsToldAndTheVariableKeepsItsValue) {
  TVar &pi = Var("PI_TOP", vrCV);
  pi.InitValue = 1.05;
  proc->vsid = 0;
  OpenSimTab("TabSheet9");
  auto *init = find<ui::StringGridView>("StringGrid11");
  ASSERT_EQ(init->model()->rowCount(), 1);
  // The user selects the value cell, opens it with F2 and types over it.
  init->setCurrentIndex(init->model()->index(0, 2));
  QTest::keyClick(init, Qt::Key_F2);
  // The F2 editor is a line edit created inside the viewport.
  auto *editor = init->viewport()->findChild<QLineEdit *>();
  ASSERT_NE(editor, nullptr);
  test::TypeOver(editor, "abc");
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents(); // the view commits the editor's text when Return has been handled
  // The cell keeps the text even though it is not a number; the check happens only when the tab is
  // applied.
  EXPECT_EQ(init->model()->index(0, 2).data().toString(), QString("abc"));
  find<QPushButton>("BitBtn46")->click();
  EXPECT_EQ(boxes->Errors(), std::vector<std::string>{"Ошибка преобразования: 'abc' не является числом"});
  EXPECT_EQ(pi.InitValue, 1.05);
}

TEST_F(PageSeamsTest, AllAttributesRowsAreColouredByRoleAndTheWheelScrollsColumns) {
  Var("CV1", vrCV);
  Var("MV1", vrMV);
  Var("DV1", vrDV);
  Select(ui::nkProc);
  auto *tabs = find<QTabWidget>("PageControl2");
  for (int i = 0; i < tabs->count(); ++i)
    if (tabs->widget(i)->objectName() == "TabSheet13") tabs->setCurrentIndex(i);
  // Button4 fills the grid from the processor's variables.
  find<QPushButton>("Button4")->click();
  QApplication::processEvents();
  auto *all = find<ui::StringGridView>("StringGrid15");
  ASSERT_EQ(all->model()->rowCount(), 3);
  ASSERT_GT(all->model()->columnCount(), 20);
  // The names (the first column) title the rows; the cells beside them take the row's colour.
  EXPECT_TRUE(all->isColumnHidden(0));
  EXPECT_EQ(CellColor(*all, 0, 1), 0xE0FFE0u);
  EXPECT_EQ(CellColor(*all, 1, 1), 0xBCFFFFu);
  EXPECT_EQ(CellColor(*all, 2, 1), 0xEBECFFu);

  const auto wheel = [&](int delta) {
    QWheelEvent event(QPointF(20, 20), all->viewport()->mapToGlobal(QPointF(20, 20)), {}, {0, delta},
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(all->viewport(), &event);
  };
  wheel(-120);
  wheel(-120);
  // Each notch of -120 moves one column to the right: two give 2, one back gives 1, and the
  // vertical bar never moves.
  EXPECT_EQ(all->horizontalScrollBar()->value(), 2);
  wheel(120);
  EXPECT_EQ(all->horizontalScrollBar()->value(), 1);
  EXPECT_EQ(all->verticalScrollBar()->value(), 0);
  // Scrolled sideways, the rows keep their names in sight.
  ASSERT_TRUE(all->verticalHeader()->isVisible());
  // Row 1's vertical header carries the second variable's name.
  EXPECT_EQ(all->model()->headerData(1, Qt::Vertical).toString(), "MV1");

  // The application page's processor list has the lavender header row.
  Select(ui::nkApp);
  QApplication::processEvents();
  auto *procs = find<ui::StringGridView>("StringGridAppProcs");
  const QImage header = procs->horizontalHeader()->grab().toImage();
  // Pixel (3, 3) lies inside the first header section and is compared without its top byte.
  EXPECT_EQ(header.pixel(3, 3) & 0xFFFFFF, qRgb(176, 176, 255) & 0xFFFFFF);
}

TEST_F(PageSeamsTest, ProcessorParametersShowTheProcessorAndApplyRoundTrips) {
  proc->Comment = "первый";
  Select(ui::nkProc);
  auto *sheet = find<QWidget>("ProcSheet");
  const auto edit = [&](const char *name) { return sheet->findChild<QLineEdit *>(name); };
  EXPECT_EQ(edit("Edit1")->text().toStdString(), proc->Name);
  EXPECT_EQ(edit("Edit2")->text(), "первый");
  // Edit17 shows the processor's period, and Label31 its unit.
  EXPECT_EQ(edit("Edit17")->text(), "1");
  EXPECT_EQ(sheet->findChild<QLabel *>("Label31")->text(), "мин");
  EXPECT_EQ(edit("Edit41")->text(), "arc.csv");

  edit("Edit1")->setText("Печь");
  edit("Edit2")->setText("второй");
  edit("Edit17")->setText("3");
  // BitBtn3 stores the name, comment and period together, and no box opens.
  sheet->findChild<QPushButton *>("BitBtn3")->click();
  EXPECT_TRUE(boxes->Boxes.empty());
  EXPECT_EQ(proc->Name, "Печь");
  EXPECT_EQ(proc->Comment, "второй");
  EXPECT_EQ(proc->procperiod, 3);
  // Showing another page and coming back refills the fields from the processor, proving the values
  // were stored.
  Select(ui::nkApp);
  Select(ui::nkProc);
  EXPECT_EQ(edit("Edit1")->text(), "Печь");
  EXPECT_EQ(edit("Edit17")->text(), "3");

  // The next run binds what the box says.
  const std::string other = program.Path().string() + "/другой.csv";
  edit("Edit41")->setText(QString::fromStdString(other));
  // Typing into the box changes the archive's text at once, with no apply.
  EXPECT_EQ(Archive().ArchiveBoxText, other);
}

TEST_F(PageSeamsTest, EveryRequestedModeSelectorLogsTheUsersChoiceForItsComponent) {
  // The tune and script pages need one component each to show their boxes.
  if (proc->Tunes.empty()) proc->AddAndRegister(ctTune);
  if (proc->Scripts.empty()) proc->AddAndRegister(ctScript);
  proc->Tunes[0]->SetName("Конф");
  proc->Scripts[0]->SetName("Скр");
  proc->VarSets[0]->SetName("Набор");
  struct Case {
    std::int32_t kind;
    const char *box;
    QString line;
  };
  const QString procName = QString::fromStdString(proc->Name);
  // Each case names a page kind, that page's mode box and the line expected. The simulation box's
  // line carries no kind word.
  const Case cases[] = {{ui::nkApp, "ComboBox25",
                         "Изменение ReqMode=Неактивно для приложения " + QString::fromStdString(app->Name)},
                        {ui::nkProc, "ComboBox26", "Изменение ReqMode=Неактивно для процессора " + procName},
                        {ui::nkVarSet, "ComboBox27", "Изменение ReqMode=Неактивно для набора Набор"},
                        {ui::nkTune, "ComboBox28", "Изменение ReqMode=Неактивно для конфигурации Конф"},
                        {ui::nkScript, "ComboBox30", "Изменение ReqMode=Неактивно для скрипта Скр"},
                        {ui::nkSimulation, "ComboBox9", "Изменение ReqMode=Неактивно для " + procName}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.box);
    Select(c.kind);
    // Clearing the memo leaves LogTexts with only this choice's line.
    find<QPlainTextEdit>("Memo3")->clear();
    auto *box = find<QComboBox>(c.box);
    ASSERT_NE(box, nullptr);
    // In every box, index 1 is the inactive entry.
    emit box->activated(1);
    EXPECT_EQ(LogTexts().join('|').toStdString(), c.line.toStdString());
  }
}

} // namespace
} // namespace zr::test
