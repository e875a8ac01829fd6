#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QGraphicsItem>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <functional>

#include "UserInput.h"
#include "charts/GraphWindows.h"
#include "charts/MolecImageQt.h"
#include "charts/unitgraphreport.h"
#include "charts/unitloadvar.h"
#include "files/ArchiveStamp.h"
#include "files/UnitArchive.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znCreate.h"
#include "model/znEF.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "model/znVocabulary.h"
#include "support/ContextFixture.h"
#include "support/TempDir.h"
#include "support/TestFolders.h"
#include "ui/MainWindow.h"
#include "ui/MnemoCanvasQt.h"

namespace zr::ui {
namespace {

// Counts the boxes instead of showing them.
class CountingDialogs : public Dialogs {
public:
  bool AskNewApp(std::string &, std::string &) override { return false; }
  bool OpenAppFile(std::string &path) override {
    if (openPaths.empty()) return false;
    path = openPaths.front();
    openPaths.erase(openPaths.begin());
    return true;
  }
  bool SaveAppFile(std::string &) override { return false; }
  bool Confirm(const std::string &) override { return true; }
  void Message(const std::string &text) override { messages.push_back(text); }
  void Error(const std::string &text) override { errors.push_back(text); }
  bool EditOffset(const std::string &label, std::string &value) override {
    offsetLabels.push_back(label);
    return offset && offset(value);
  }
  std::vector<std::string> messages, errors, offsetLabels, openPaths;
  std::function<bool(std::string &)> offset;
};

class GraphWindowsTest : public test::ContextTest {
protected:
  void SetUp() override {
    test::ContextTest::SetUp();
    auto d = std::make_unique<CountingDialogs>();
    boxes = d.get();
    w = std::make_unique<MainWindow>(nullptr, std::move(d));
    MainWindow::Folders folders;
    folders.Settings = std::string(ZR_SETTINGS_DIR) + "/";
    folders.Program = program.Path().string() + "/";
    w->StartUp(folders);
    graphs = w->findChild<GraphWindows *>();
    ASSERT_NE(graphs, nullptr);
  }
  void TearDown() override {
    w->ShutDown();
    w.reset();
    test::ContextTest::TearDown();
  }
  // One application, one processor, two variables joined by a formula.
  TProc &Joined() {
    TApp &app = *AppAt(NewApp());
    TProc &proc = *app.AddProcessor();
    auto &set = static_cast<TVarSet &>(*proc.AddAndRegister(ctVarSet));
    set.SetName("S");
    for (int i = 0; i < 2; ++i) {
      auto &v = static_cast<TVar &>(*proc.AddAndRegister(ctVar));
      v.Role = vrCV;
      set.AddMember(i);
    }
    set.RebuildLists();
    auto &ef = static_cast<TEF &>(*proc.AddAndRegister(ctEF));
    ef.pvnum = 1;
    ef.pvid[1] = 0;
    ef.pvorder[1] = proc.Vars[0]->Order;
    ef.outputid = 1;
    ef.outputorder = proc.Vars[1]->Order;
    w->Logic().State.CurApp = 0;
    w->Logic().State.CurProcessor = &proc;
    return proc;
  }
  // The archive of the first variable's "SV": `rows` rows, row i at stamp(i) with value(i).
  void WriteArchive(const TProc &proc, int rows, const std::function<double(int)> &stamp,
                    const std::function<double(int)> &value) {
    const std::string path = program.Path().string() + "/arc.csv";
    std::ofstream out(path, std::ios::binary);
    out << "SystemTime;App1.name;App1.Processor1.PV" << proc.Vars[0]->Order << ".SV;\n";
    const std::string pattern = ArchiveStampPattern();
    for (int i = 0; i < rows; ++i)
      out << FormatLocalDateTime(stamp(i), pattern) << ";" << proc.App()->Name << ";" << RunTimeFloatText(value(i))
          << ";\n";
    Archive().ArchiveFileName = path;
  }
  // The chooser answers "Сохранить" with the first variable's "SV" as the page's one row.
  void OfferFirstSV(const TProc &proc) {
    graphs->Report.ShowChooser = [&proc](VarChooser &c) {
      c.LoadVar(
          {"$000000FF", "P", "S", "CV", proc.Vars[0]->Name, "SV", "", "", IntToText(proc.Vars[0]->Order), "0"},
          1, 1);
      return true;
    };
  }
  void ChooseFirstSV(const TProc &proc) {
    OfferFirstSV(proc);
    graphs->Report.ChooseVariables();
  }
  test::TempDir program;
  CountingDialogs *boxes = nullptr;
  std::unique_ptr<MainWindow> w;
  GraphWindows *graphs = nullptr;
};

TEST_F(GraphWindowsTest, DesignerNames) {
  for (const char *name : {"Image4", "ButtonGraph", "ComboBox6", "Button3", "ScrollBox2"})
    EXPECT_NE(w->findChild<QObject *>(name), nullptr) << name;
  FormGraphReport *report = graphs->ReportWindow();
  EXPECT_EQ(report->windowTitle(), "Графики");
  for (const char *name :
       {"Chart1", "StringGrid1", "UpDown1", "Button1", "formDaT", "FormVarLoad", "FormColor"})
    EXPECT_NE(report->findChild<QObject *>(name), nullptr) << name;
}

TEST_F(GraphWindowsTest, AMoveWithNoButtonColoursANode) {
  Joined();
  MolecImageQt *image = graphs->Image();
  image->resize(400, 300);
  w->findChild<QPushButton *>("ButtonGraph")->click();
  const TMolec &node = graphs->Graph.Graf.Nodes[0];
  ASSERT_GT(node.X, 0);
  EXPECT_FALSE(image->Picture().isNull());
  // The platform reports moves without a button only under tracking; the move itself as it comes.
  EXPECT_TRUE(image->hasMouseTracking());
  const QPointF at(node.X + 15, node.Y);
  QMouseEvent move(QEvent::MouseMove, at, image->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(image, &move);
  EXPECT_EQ(graphs->Graph.Graf.Mode, 1);
  EXPECT_EQ(image->Picture().pixelColor(node.X + 15, node.Y), QColor(0xBC, 0xBC, 0x99));
  EXPECT_TRUE(boxes->errors.empty());
}

TEST_F(GraphWindowsTest, ACodeSetListDoesNotCascadeAUsersChoiceDoes) {
  Joined();
  FormVarLoad *chooser = graphs->ReportWindow()->Chooser();
  graphs->Report.Chooser.Init(AppAt(0));
  chooser->Lists()->Show();
  QComboBox *procs = chooser->Lists()->Box[0];
  QComboBox *sets = chooser->Lists()->Box[1];
  ASSERT_EQ(procs->count(), 1);
  procs->setCurrentIndex(0);
  EXPECT_EQ(sets->count(), 0);
  emit procs->activated(0);
  EXPECT_EQ(sets->count(), 1);
  EXPECT_EQ(sets->itemText(0), "S");
}

// "Выбор переменной": the lists filled and chosen one by one with clicks, names far longer than the
// lists' width, a row added; no control moves or changes size under the pointer.
TEST_F(GraphWindowsTest, FillingTheChoosersListsMovesNoControl) {
  TProc &proc = Joined();
  proc.SetName("Колонна стабилизации бензина К-1");
  proc.VarSets[0]->SetName("Основной режим работы колонны");
  proc.Vars[0]->SetName("Температура_верха_колонны_TI_TOP");
  proc.Vars[1]->SetName("Давление_верха_PI");
  FormVarLoad *chooser = graphs->ReportWindow()->Chooser();
  CascadeCombos &lists = *chooser->Lists();
  std::string before;
  std::vector<std::string> moved;
  bool done = false;
  test::OnEachShowing(*chooser, 1, [&](int) {
    before = test::ControlPlaces(*chooser);
    const auto check = [&](const char *after) {
      QApplication::processEvents();
      if (const std::string now = test::ControlPlaces(*chooser); now != before)
        moved.push_back(after + (":\n" + now));
    };
    [&] {
      ASSERT_TRUE(test::ChooseByClicks(*lists.Box[0], QString::fromStdString(proc.Name)));
      check("the processor chosen");
      ASSERT_TRUE(test::ChooseByClicks(*lists.Box[1], QString::fromStdString(proc.VarSets[0]->Name)));
      check("the set chosen");
      ASSERT_TRUE(test::ChooseByClicks(*lists.Box[2], "CV"));
      check("the type chosen");
      ASSERT_TRUE(test::ChooseByClicks(*lists.Box[3], QString::fromStdString(proc.Vars[0]->Name)));
      check("the variable chosen");
      ASSERT_TRUE(test::ChooseByClicks(*lists.Box[4], "ProcValue"));
      check("the attribute chosen");
      QTest::mouseClick(chooser->findChild<QPushButton *>("Button1"), Qt::LeftButton);
      EXPECT_EQ(chooser->Grid()->rowCount(), 1);
      check("the row added");
      done = true;
    }();
    chooser->reject();
  });
  chooser->Run();
  EXPECT_TRUE(done);
  std::string all;
  for (const std::string &m : moved)
    all += m;
  EXPECT_TRUE(moved.empty()) << "shown:\n" << before << all;
  // A name the box cuts reads whole in its open list.
  QComboBox &vars = *lists.Box[3];
  EXPECT_GE(vars.view()->minimumWidth(), vars.view()->sizeHintForColumn(0));
  EXPECT_TRUE(boxes->errors.empty() && boxes->messages.empty());
}

// Picks the processor, the set, "CV" and the first variable of the joined processor by clicks, which
// fills "Параметр".
void ChooseFirstCVByClicks(CascadeCombos &lists, const TProc &proc) {
  ASSERT_TRUE(test::ChooseByClicks(*lists.Box[0], QString::fromStdString(proc.Name)));
  ASSERT_TRUE(test::ChooseByClicks(*lists.Box[1], QString::fromStdString(proc.VarSets[0]->Name)));
  ASSERT_TRUE(test::ChooseByClicks(*lists.Box[2], "CV"));
  ASSERT_TRUE(test::ChooseByClicks(*lists.Box[3], QString::fromStdString(proc.Vars[0]->Name)));
  ASSERT_GT(lists.Box[4]->count(), 20);
}

// Enter in a field of "Выбор переменной" finishes that field and nothing more: no colour dialog, no
// button pressed, the chooser stays open. The swatch opens the colour dialog on a click.
TEST_F(GraphWindowsTest, EnterInTheChoosersFieldsPressesNothingTheSwatchOpensOnAClick) {
  TProc &proc = Joined();
  FormVarLoad *chooser = graphs->ReportWindow()->Chooser();
  CascadeCombos &lists = *chooser->Lists();
  // Whatever opens over the chooser is named and closed.
  std::vector<std::string> opened;
  QTimer watch;
  watch.setInterval(5);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    if (!modal || modal == chooser) return;
    opened.push_back(modal->metaObject()->className());
    modal->reject();
  });
  watch.start();
  bool done = false;
  test::OnEachShowing(*chooser, 1, [&](int) {
    [&] {
      ChooseFirstCVByClicks(lists, proc);
      struct Field {
        const char *name;
        QWidget *widget;
        const char *typed;
      };
      const Field fields[] = {{"Переменная", lists.Box[3], ""},
                              {"Параметр", lists.Box[4], "ProcValue"},
                              {"Ед.изм", chooser->findChild<QLineEdit *>("Edit1"), "C"},
                              {"Коментарий", chooser->findChild<QLineEdit *>("Edit2"), "x"}};
      for (const Field &f : fields) {
        ASSERT_NE(f.widget, nullptr) << f.name;
        auto *box = qobject_cast<QComboBox *>(f.widget);
        QWidget *edit = box ? static_cast<QWidget *>(box->lineEdit()) : f.widget;
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(5, edit->height() / 2));
        QWidget *focus = chooser->focusWidget();
        ASSERT_NE(focus, nullptr) << f.name;
        QTest::keyClicks(focus, f.typed);
        QTest::keyClick(focus, Qt::Key_Return);
        QTest::keyClick(focus, Qt::Key_Enter, Qt::KeypadModifier);
        QTest::qWait(30);
        EXPECT_TRUE(opened.empty()) << f.name << ": " << (opened.empty() ? "" : opened.front());
        EXPECT_TRUE(chooser->isVisible()) << f.name;
        opened.clear();
      }
      EXPECT_EQ(lists.Box[4]->currentText(), "ProcValue");
      EXPECT_EQ(chooser->Grid()->rowCount(), 0);
      QTest::mouseClick(chooser->findChild<QPushButton *>("Panel1"), Qt::LeftButton);
      EXPECT_EQ(opened, std::vector<std::string>{"QColorDialog"});
      done = true;
    }();
    chooser->reject();
  });
  chooser->Run();
  EXPECT_TRUE(done);
  EXPECT_TRUE(boxes->errors.empty() && boxes->messages.empty());
}

// A list filled afresh opens at its top, however far down its last filling was chosen from, within
// one showing of the chooser and after it was closed and opened again: a click on the first line
// shown picks the first item.
TEST_F(GraphWindowsTest, ARefilledChooserListOpensAtItsTop) {
  TProc &proc = Joined();
  FormVarLoad *chooser = graphs->ReportWindow()->Chooser();
  CascadeCombos &lists = *chooser->Lists();
  QComboBox &params = *lists.Box[4];
  QAbstractItemView *list = params.view();
  const auto topRow = [list] { return list->indexAt(QPoint(5, 2)).row(); };
  const auto chooseNearTheEnd = [&] { return test::ChooseByClicks(params, params.itemText(params.count() - 3)); };
  int scrolled = -1;
  std::vector<int> tops;
  QString picked;
  test::OnEachShowing(*chooser, 2, [&](int showing) {
    [&] {
      ChooseFirstCVByClicks(lists, proc);
      if (showing == 0) {
        // An attribute near the end, then the other variable: its attributes fill the list afresh.
        ASSERT_TRUE(chooseNearTheEnd());
        scrolled = topRow();
        ASSERT_TRUE(test::ChooseByClicks(*lists.Box[3], QString::fromStdString(proc.Vars[1]->Name)));
        ASSERT_TRUE(test::OpenByClick(params));
        tops.push_back(topRow());
        QTest::keyClick(list, Qt::Key_Escape);
        ASSERT_TRUE(chooseNearTheEnd());
        return;
      }
      ASSERT_TRUE(test::OpenByClick(params));
      tops.push_back(topRow());
      // The first line shown, where the user aims at the first item.
      const QPoint first(10, list->sizeHintForRow(0) / 2);
      QTest::mouseMove(list->viewport(), first);
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first);
      (void)QTest::qWaitFor([list] { return !list->isVisible(); }, 500);
      picked = params.currentText();
    }();
    chooser->reject();
  });
  chooser->Run();
  chooser->Run();
  EXPECT_GT(scrolled, 0) << "the list was scrolled down to the chosen attribute";
  EXPECT_EQ(tops, (std::vector<int>{0, 0}));
  EXPECT_EQ(picked.toStdString(), params.itemText(0).toStdString());
}

// "Графики" opens with its frame inside the screen's free area, or, on a screen narrower than the
// window can be, from its left edge; where the user then puts it, it opens again.
TEST_F(GraphWindowsTest, TheChartWindowOpensInsideTheScreenAndThenWhereTheUserPutsIt) {
  FormGraphReport *report = graphs->ReportWindow();
  report->ShowNormal();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(report));
  // The place is checked once more when the platform tells the frame.
  QTest::qWait(200);
  const QRect area = report->screen()->availableGeometry();
  const QRect frame = report->frameGeometry();
  EXPECT_GE(frame.top(), area.top());
  EXPECT_LE(frame.bottom(), area.bottom());
  EXPECT_GE(frame.left(), area.left());
  if (report->minimumSizeHint().width() + frame.width() - report->width() <= area.width())
    EXPECT_LE(frame.right(), area.right());
  else
    EXPECT_EQ(frame.left(), area.left());
  const QRect put(report->geometry().topLeft() + QPoint(7, 5), report->size() - QSize(0, 30));
  report->setGeometry(put);
  report->close();
  report->ShowNormal();
  EXPECT_EQ(report->geometry(), put);
  report->close();
}

TEST_F(GraphWindowsTest, TheChartWindowDrawsWhatWasChosen) {
  TProc &proc = Joined();
  proc.VarSets[0]->SetName("Основной режим");
  WriteArchive(
      proc, 10, [](int i) { return 46371 + (10 * 60 + i) / 1440.0; }, [](int i) { return i; });
  FormGraphReport *report = graphs->ReportWindow();
  report->ShowNormal();
  report->Refresh();
  QChart *chart = report->ChartView()->chart();
  const auto timeLabels = [&] {
    return qobject_cast<QCategoryAxis *>(chart->axes(Qt::Horizontal).at(0))->categoriesLabels();
  };
  // An empty page marks no moments: its stand-in range would read as the date origin.
  EXPECT_TRUE(timeLabels().isEmpty()) << timeLabels().join("|").toStdString();

  // A row added as the user adds it, no colour picked.
  graphs->Report.ShowChooser = [&](VarChooser &c) {
    TApp *app = AppAt(0);
    c.Init(app);
    c.Lists.ChooseProc(app, 0);
    c.Lists.ChooseSet(app, 0);
    c.Lists.Roles.Select("CV");
    c.Lists.ChooseRole(app, c.Lists.Roles.Index);
    c.Lists.ChooseVar(app, 0);
    c.Lists.Params.Text = "SV";
    return c.Add(app).empty();
  };
  graphs->Report.ChooseVariables();
  report->Refresh();
  ASSERT_EQ(chart->series().size(), 1);
  const QColor line = qobject_cast<QLineSeries *>(chart->series()[0])->pen().color();
  EXPECT_EQ(line, MnemoCanvasQt::ToQColor(ChartRowPalette()[0]));
  EXPECT_LT(line.red() + line.green() + line.blue(), 3 * 200) << line.name().toStdString();
  EXPECT_EQ(report->Grid()->item(0, 1)->text().toStdString(),
            proc.Name + ".Основной режим." + proc.Vars[0]->Name + ".SV");
  EXPECT_FALSE(timeLabels().isEmpty());
  report->close();
}

// Above the chart the page names the application it follows. While that is closed the line says so
// in red and the grid's values stand in parentheses; loaded again from its file, the application is
// named there again.
TEST_F(GraphWindowsTest, ThePageSaysWhatItFollows) {
  const std::string file = program.Path().string() + "/stabilizer.json";
  std::filesystem::copy_file(std::string(test::ExamplesDir()) + "/stabilizer.json", file);
  boxes->openPaths = {file, file};
  w->Logic().Commands.LoadApp();
  ASSERT_EQ(AppCount(), 1);
  const std::string path = program.Path().string() + "/arc.csv";
  std::ofstream(path, std::ios::binary) << "SystemTime;App1.name;App1.Processor1.PV2.ProcValue;\n"
                                        << FormatLocalDateTime(46371.5, ArchiveStampPattern()) << ";Стабилизатор;72;\n";
  Archive().ArchiveFileName = path;
  graphs->Report.ShowChooser = [](VarChooser &c) {
    c.LoadVar({"$000000FF", "К-1", "Основной режим", "CV", "TI_TOP", "ProcValue", "", "", "2", "0"}, 1, 1);
    return true;
  };
  FormGraphReport *report = graphs->ReportWindow();
  report->ShowNormal();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(report));
  QTest::mouseClick(report->findChild<QPushButton *>("Button1"), Qt::LeftButton);
  QLabel *note = report->Note();
  // Whether the line's text is drawn in red.
  const auto red = [note] {
    const QImage shot = note->grab().toImage();
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x)
        if (const QColor c = shot.pixelColor(x, y); c.red() > 120 && c.green() < 60 && c.blue() < 60) return true;
    return false;
  };
  const auto settled = [] { QTest::qWait(250); };
  settled();
  EXPECT_EQ(note->text().toStdString(), "Приложение: Стабилизатор (stabilizer.json)");
  EXPECT_FALSE(red());
  EXPECT_EQ(report->Grid()->item(0, 3)->text().toStdString(), "72");

  w->Logic().Commands.CloseApp();
  ASSERT_EQ(AppCount(), 0);
  settled();
  EXPECT_EQ(note->text().toStdString(), "Приложение Стабилизатор (stabilizer.json) закрыто, страница не обновляется");
  EXPECT_TRUE(red());
  EXPECT_EQ(report->Grid()->item(0, 3)->text().toStdString(), "(72)");

  w->Logic().Commands.LoadApp();
  settled();
  EXPECT_EQ(note->text().toStdString(), "Приложение: Стабилизатор (stabilizer.json)");
  EXPECT_FALSE(red());
  EXPECT_TRUE(boxes->errors.empty());
  report->close();
}

TEST_F(GraphWindowsTest, ALongArchivePageIsThinnedAndRelativeLabelsReadOwnUnits) {
  TProc &proc = Joined();
  WriteArchive(proc, 20000, [](int i) { return 46357 + i / 86400.0; }, [](int i) { return (i * 37) % 101; });
  FormGraphReport *report = graphs->ReportWindow();
  // Sized after it opens: its first opening places it on the screen.
  report->ShowNormal();
  report->resize(800, 600);
  ChooseFirstSV(proc);
  report->Refresh();
  QChart *chart = report->ChartView()->chart();
  ASSERT_EQ(chart->series().size(), 1);
  auto *series = qobject_cast<QLineSeries *>(chart->series()[0]);
  const int columns = static_cast<int>(chart->plotArea().width());
  EXPECT_GT(series->count(), 0);
  EXPECT_LE(series->count(), 4 * std::max(columns, 1));
  EXPECT_LT(series->count(), 20000);
  // A double click draws the data-point box at the clicked time, a navy frame on white.
  QWidget *viewport = report->ChartView()->viewport();
  const QPoint at = chart->plotArea().center().toPoint();
  QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(at), viewport->mapToGlobal(QPointF(at)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &click);
  const TGraphSeriesValue &box = graphs->Report.Charts.PointBox;
  ASSERT_TRUE(box.Visible);
  EXPECT_EQ(box.LineX, at.x());
  EXPECT_EQ(box.LastLine, 1);
  EXPECT_EQ(box.Lines[1].rfind(proc.Vars[0]->Name + ".SV = ", 0), 0u) << box.Lines[1];
  EXPECT_FALSE(report->PointBox()->boundingRect().isEmpty());
  const QImage shot = report->ChartView()->grab().toImage();
  EXPECT_EQ(shot.pixelColor(box.Box[0], (box.Box[1] + box.Box[3]) / 2), QColor(0, 0, 0x80));
  EXPECT_EQ(shot.pixelColor(box.Box[2] - 2, box.Box[3] - 2), QColor(Qt::white));
  // Relative units: the value axis reads back the trend's own units (0 to 100).
  ASSERT_TRUE(graphs->Report.Charts.ShowRelative());
  report->Refresh();
  const auto axes = chart->axes(Qt::Vertical);
  ASSERT_EQ(axes.size(), 1);
  const QStringList labels = qobject_cast<QCategoryAxis *>(axes[0])->categoriesLabels();
  ASSERT_FALSE(labels.isEmpty());
  EXPECT_TRUE(labels.contains(QString::fromStdString(RelativeLabelText(50))))
      << labels.join("|").toStdString();
  report->close();
}

TEST_F(GraphWindowsTest, TheTimeAxisShowsEveryLabelWholeAtTheDefaultWidthAndNarrower) {
  TProc &proc = Joined();
  // 15.12.2026, from 10:00 to 11:00: the longest labels.
  WriteArchive(proc, 61, [](int i) { return 46371 + (10 * 60 + i) / 1440.0; }, [](int i) { return i; });
  FormGraphReport *report = graphs->ReportWindow();
  report->ShowNormal();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(report));
  ChooseFirstSV(proc);
  const QRegularExpression minutes("\\d\\d:\\d\\d");
  for (const int width : {report->width(), 600, 420}) {
    report->resize(width, report->height());
    // The marks follow the new width on the next repaint.
    QTest::qWait(250);
    QStringList shown;
    int marks = 0;
    for (QGraphicsItem *item : report->ChartView()->scene()->items()) {
      const auto *text = dynamic_cast<QGraphicsTextItem *>(item);
      if (!text || !text->isVisible()) continue;
      const QString label = text->toPlainText();
      shown << label;
      EXPECT_FALSE(label.contains("...") || label.contains(QChar(0x2026))) << width << " " << label.toStdString();
      // Nor cut by the chart's edge.
      const QRectF chart = report->ChartView()->chart()->sceneBoundingRect();
      EXPECT_GE(text->sceneBoundingRect().left(), chart.left()) << width << " " << label.toStdString();
      EXPECT_LE(text->sceneBoundingRect().right(), chart.right()) << width << " " << label.toStdString();
      if (label.contains(minutes)) ++marks;
    }
    EXPECT_GE(marks, 2) << width << " " << shown.join("|").toStdString();
  }
  report->close();
}

TEST_F(GraphWindowsTest, TheRangeBoxWritesDatesAsTheProgramDoesAndOffersTheComingHourOnAnEmptyPage) {
  // 15.12.2026 10:07:30.
  const double now = 46371 + (10 * 60 + 7.5) / 1440.0;
  ctx().Now = [now] { return now; };
  FormGraphReport *report = graphs->ReportWindow();
  report->ShowNormal();
  // The system's short formats of a C, a Russian and a US locale, and one with a day name.
  for (const char *format : {"d MMM yyyy", "dd.MM.yyyy", "M/d/yy", "dddd, d MMMM yyyy"}) {
    ctx().ShortDateFormat = format;
    QStringList shown;
    QLocale calendar;
    QTimer::singleShot(0, [&] {
      auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
      if (!box) return;
      for (const QDateTimeEdit *edit : box->findChildren<QDateTimeEdit *>())
        shown << edit->text();
      if (auto *date = box->findChild<QDateEdit *>()) calendar = date->calendarWidget()->locale();
      box->reject();
    });
    report->findChild<QToolButton *>("SpeedButton1")->click();
    // The empty page offers the hour from now, never the date origin, with the log's own dates.
    const QString day = QString::fromStdString(FormatLocalDateTime(now, format));
    EXPECT_EQ(shown.join(" | ").toStdString(),
              QStringList({day, "10:07:00", day, "11:07:00"}).join(" | ").toStdString())
        << format;
    EXPECT_EQ(calendar.language(), QLocale::Russian) << format;
  }
  EXPECT_FALSE(graphs->Report.Charts.TimeMarked());
  report->close();
}

TEST_F(GraphWindowsTest, TheGridShowsEveryDigitOfAValue) {
  TProc &proc = Joined();
  WriteArchive(
      proc, 3, [](int i) { return 46371 + i / 1440.0; }, [](int i) { return 73.8768599612345 - i; });
  FormGraphReport *report = graphs->ReportWindow();
  // Sized after it opens: its first opening places it on the screen.
  report->ShowNormal();
  report->resize(1000, 700);
  ChooseFirstSV(proc);
  report->Refresh();
  QTableWidget &grid = *report->Grid();
  ASSERT_EQ(grid.rowCount(), 1);
  const QString value = grid.item(0, 3)->text();
  EXPECT_EQ(value.toStdString(), RunTimeFloatText(71.8768599612345));
  // The default item look: the text 3 pixels in from either edge.
  EXPECT_LE(QFontMetrics(grid.font()).horizontalAdvance(value) + 6, grid.columnWidth(3))
      << value.toStdString();
  report->close();
}

TEST_F(GraphWindowsTest, OneBoxPerThrowingSlot) {
  TProc &proc = Joined();
  const std::string path = program.Path().string() + "/arc.csv";
  std::ofstream(path, std::ios::binary) << "SystemTime;App1.name;X;\nnonsense;" << proc.App()->Name << ";1;\n";
  Archive().ArchiveFileName = path;
  OfferFirstSV(proc);
  graphs->ReportWindow()->findChild<QPushButton *>("Button1")->click();
  EXPECT_EQ(boxes->errors.size(), 1u);
}

TEST_F(GraphWindowsTest, TheCalibrationTabsWorkWithTheSimulationPage) {
  TProc &proc = Joined();
  proc.vsid = 0;
  TVar &second = *proc.Vars[1];
  second.SetInnovation(3);
  ui::U1intf &s = w->Logic().State;
  s.CurKind = nkSimulation;
  s.RefreshWindow();
  QWidget *tab = w->findChild<QWidget *>("TabSheet24");
  auto *list = tab->findChild<QComboBox *>("ComboBox6");
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->itemText(1).toStdString(), second.Name);
  emit list->activated(1);
  EXPECT_NE(tab->findChild<QChartView *>("ValueChart"), nullptr);
  // "Обнулить смещение" beside the list zeroes the chosen CV; "Калибровка" only warns.
  tab->findChild<QPushButton *>("Button1")->click();
  EXPECT_EQ(second.Innovation, 0);
  tab->findChild<QPushButton *>("Button3")->click();
  EXPECT_EQ(boxes->messages,
            std::vector<std::string>{"Сначала необходимо загрузить в процессор таблицу с данными"});
  // The calibration grid's double click opens the offset dialog for its row; the cell shows the result.
  boxes->offset = [](std::string &value) {
    value = "0.5";
    return true;
  };
  auto *grid = w->findChild<QTableView *>("StringGrid12");
  const QModelIndex row = grid->model()->index(1, 0);
  grid->setCurrentIndex(row);
  emit grid->doubleClicked(row);
  EXPECT_EQ(boxes->offsetLabels, std::vector<std::string>{"Переменная " + second.Name});
  EXPECT_EQ(second.Innovation, 0.5);
  EXPECT_EQ(grid->model()->index(1, 6).data().toString().toStdString(), FloatToText(0.5));
  EXPECT_TRUE(boxes->errors.empty());
}

} // namespace
} // namespace zr::ui
