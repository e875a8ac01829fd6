// The example application's pages and the dialogs they open, at 1280 x 720: no label, button,
// list, header section or text cell is wider than the room its widget gives it, measured with the
// widget's own font, and none reaches past the visible part of the right panel, which never scrolls
// sideways; no grid scrolls sideways but one whose rows keep their titles in sight, and no push
// button is scrolled out of view. Cells holding numbers may elide.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGraphicsTextItem>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTest>
#include <QTextDocument>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <string>
#include <vector>

#include "PageWindowFixture.h"
#include "charts/GraphWindows.h"
#include "charts/simGraphs.h"
#include "charts/unitgraphreport.h"
#include "charts/unitloadvar.h"
#include "files/UnitArchive.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znCreate.h"
#include "model/znProc.h"
#include "model/znVar.h"
#include "ui/GridCellPainter.h"
#include "ui/IntegrationForms.h"
#include "ui/Program.h"
#include "ui/SimPageWidget.h"
#include "ui/StringGridView.h"
#include "ui/logic/IntegrationPage.h"

namespace zr::ui {
namespace {

// The grids draw a text 3 pixels in from a cell's edge and keep as much clear before the next cell.
constexpr int kCellMargin = 3;

// Where a painted cell or section starts its text: 3 pixels in, or at its mode's offset.
int Lead(const std::optional<GridCellStyle> &style) {
  return style && style->Mode > gaCenter ? style->Mode : kCellMargin;
}

const std::string kExample = std::string(ZR_SETTINGS_DIR) + "/../examples/stabilizer.json";

std::string Name(const QWidget &w) {
  QString path;
  for (const QObject *o = &w; o; o = o->parent())
    if (!o->objectName().isEmpty()) {
      path = o->objectName();
      break;
    }
  return (path.isEmpty() ? QString(w.metaObject()->className()) : path).toStdString();
}

QString Plain(const QString &text) {
  if (!Qt::mightBeRichText(text)) return text;
  QTextDocument doc;
  doc.setHtml(text);
  return doc.toPlainText();
}

// The widest line of a text in a font; a line broken after a blank stands without it.
int TextWidth(const QFont &font, const QString &text) {
  const QFontMetrics metrics(font);
  const QStringList lines = text.split('\n');
  int widest = 0;
  for (const QString &line : lines)
    widest = std::max(widest, metrics.horizontalAdvance(lines.size() > 1 ? line.trimmed() : line));
  return widest;
}

bool IsNumber(const QString &text) {
  bool ok = false;
  text.trimmed().toDouble(&ok);
  return ok;
}

// The part of w that the scroll areas between it and `viewport` let through, in the viewport's
// coordinates; empty when an inner area has scrolled w out of sight.
QRect ShownPart(const QWidget &w, const QWidget &viewport) {
  QRect shown(w.mapTo(&viewport, QPoint(0, 0)), w.size());
  for (const QWidget *p = w.parentWidget(); p && p != &viewport; p = p->parentWidget()) {
    const auto *area = qobject_cast<const QAbstractScrollArea *>(p->parentWidget());
    if (area && area->viewport() == p) shown &= QRect(p->mapTo(&viewport, QPoint(0, 0)), p->size());
  }
  return shown;
}

// Every text under root, in sight now, that its widget cuts: "<widget>: <text> (<need> > <room>)";
// with `viewport`, also every widget under it that the viewport cuts: "<widget>: <text> past the
// edge (<where> outside <visible>)". `bold` tells which cells of a grid are drawn bold.
std::vector<std::string> CutTexts(QWidget &root,
                                  const std::function<bool(const QTableView &, int, int)> &bold = {},
                                  const QWidget *viewport = nullptr) {
  std::vector<std::string> cut;
  const auto rect = [](const QRect &r) {
    return std::to_string(r.left()) + "," + std::to_string(r.top()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
  };
  const auto check = [&](const QWidget &w, const QString &text, int need, int room) {
    if (need > room)
      cut.push_back(Name(w) + ": " + text.toStdString() + " (" + std::to_string(need) + " > " +
                    std::to_string(room) + ")");
    if (!viewport || !viewport->isAncestorOf(&w)) return;
    const QRect shown = ShownPart(w, *viewport);
    if (!shown.isEmpty() && !viewport->rect().contains(shown))
      cut.push_back(Name(w) + ": " + text.toStdString() + " past the edge (" + rect(shown) + " outside " +
                    rect(viewport->rect()) + ")");
    // A button that a scroll area inside the page hides, wholly or in part, cannot be pressed there.
    const QRect whole(w.mapTo(viewport, QPoint(0, 0)), w.size());
    if (qobject_cast<const QPushButton *>(&w) && shown != whole)
      cut.push_back(Name(w) + ": " + text.toStdString() + " out of view (" + rect(shown) + " of " + rect(whole) +
                    ")");
  };
  for (QLabel *label : root.findChildren<QLabel *>()) {
    if (!label->isVisible() || label->text().isEmpty()) continue;
    const QString text = Plain(label->text());
    // A wrapping label breaks its lines where its room ends.
    const int need = label->wordWrap() ? 0 : TextWidth(label->font(), text);
    check(*label, text, need, label->contentsRect().width() - 2 * label->margin());
  }
  for (QAbstractButton *button : root.findChildren<QAbstractButton *>()) {
    if (!button->isVisible() || button->text().isEmpty()) continue;
    QString text = button->text();
    text.remove('&');
    if (qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button)) {
      check(*button, text, button->sizeHint().width(), button->width());
    } else if (qobject_cast<QPushButton *>(button)) {
      const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
      // The text is centred inside the button's frame.
      check(*button, text,
            TextWidth(button->font(), text) + icon +
                2 * button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth),
            button->width());
    }
  }
  for (QComboBox *box : root.findChildren<QComboBox *>()) {
    if (!box->isVisible() || box->currentText().isEmpty()) continue;
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    option.frame = box->hasFrame();
    option.subControls = QStyle::SC_All;
    const QRect field =
        box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
    check(*box, box->currentText(), TextWidth(box->font(), box->currentText()), field.width());
  }
  for (QTableView *view : root.findChildren<QTableView *>()) {
    if (!view->isVisible() || !view->model()) continue;
    const QAbstractItemModel &model = *view->model();
    check(*view, "grid", 0, 0);
    QHeaderView *header = view->horizontalHeader();
    const auto *painted = dynamic_cast<const GridHeaderView *>(header);
    // Only a grid whose rows keep their titles in sight may scroll sideways.
    const bool titled = view->verticalHeader()->isVisible();
    if (view->horizontalScrollBar()->isVisible() && !titled) cut.push_back(Name(*view) + ": scrolls sideways");
    for (int col = 0; col < model.columnCount(); ++col) {
      if (view->isColumnHidden(col) || header->isHidden()) continue;
      const QString text = model.headerData(col, Qt::Horizontal).toString();
      if (text.isEmpty()) continue;
      check(*view, "header " + text,
            Lead(painted ? painted->Style(col) : std::nullopt) + TextWidth(header->font(), text) + kCellMargin,
            header->sectionSize(col));
      const int left = header->sectionViewportPosition(col), right = left + header->sectionSize(col);
      if (!titled && (left < 0 || right > header->viewport()->width()))
        cut.push_back(Name(*view) + ": header " + text.toStdString() + " at " + std::to_string(left) + ".." +
                      std::to_string(right) + " of " + std::to_string(header->viewport()->width()));
    }
    if (titled)
      for (int row = 0; row < model.rowCount(); ++row) {
        const QString text = model.headerData(row, Qt::Vertical).toString();
        if (!view->isRowHidden(row) && !text.isEmpty())
          check(*view, "row title " + text, TextWidth(view->verticalHeader()->font(), text) + 2 * kCellMargin,
                view->verticalHeader()->width());
      }
    // The texts of the grids of the window's own tables and of every painted grid; numbers and the
    // plain texts of a grid's eliding column may elide, its bold titles never. A text running on
    // over the cells after it has their room too.
    const auto *grid = qobject_cast<StringGridView *>(view);
    const auto *cells = dynamic_cast<const GridCellDelegate *>(view->itemDelegate());
    if (!grid && !cells) continue;
    for (int row = 0; row < model.rowCount(); ++row) {
      if (view->isRowHidden(row)) continue;
      for (int col = 0; col < model.columnCount(); ++col) {
        if (view->isColumnHidden(col)) continue;
        const QString text = model.index(row, col).data().toString();
        const std::optional<GridCellStyle> style = cells ? cells->Style(col, row) : std::nullopt;
        const bool title = (bold && bold(*view, col, row)) || (style && style->Bold);
        if (text.trimmed().isEmpty() || IsNumber(text) || (grid && col == grid->ElidingColumn() && !title))
          continue;
        int room = 0;
        for (int c = col; c < col + view->columnSpan(row, col); ++c)
          room += view->isColumnHidden(c) ? 0 : view->columnWidth(c);
        QFont font = view->font();
        font.setBold(title);
        check(*view, text, Lead(style) + TextWidth(font, text) + kCellMargin, room);
      }
    }
  }
  // The charts' axis labels stand inside their charts.
  for (QChartView *chart : root.findChildren<QChartView *>()) {
    if (!chart->isVisible() || !chart->chart()) continue;
    check(*chart, "chart", 0, 0);
    const QRectF whole = chart->chart()->sceneBoundingRect();
    for (QGraphicsItem *item : chart->scene()->items()) {
      const auto *text = dynamic_cast<QGraphicsTextItem *>(item);
      if (!text || !text->isVisible() || text->toPlainText().isEmpty()) continue;
      const QRectF at = text->sceneBoundingRect();
      if (at.left() < whole.left() - 0.5 || at.right() > whole.right() + 0.5)
        cut.push_back(Name(*chart) + ": axis label " + text->toPlainText().toStdString());
    }
  }
  return cut;
}

std::string Joined(const std::vector<std::string> &texts) {
  std::string all;
  for (const std::string &t : texts)
    all += "\n  " + t;
  return all;
}

class LayoutFitTest : public test::WindowFixture {
protected:
  void SetUp() override {
    test::WindowFixture::SetUp();
    ASSERT_TRUE(ShowSmallScreen());
    boxes->OpenPaths.push_back(kExample);
    window->Logic().Commands.LoadApp();
    ASSERT_EQ(AppCount(), 1);
  }
  QWidget &Central() { return *window->centralWidget(); }
  // The layouts settle level by level, each on a request of its own posted by the level below.
  static void Settle() {
    for (int level = 0; level < 8; ++level)
      QApplication::processEvents();
  }
  // The right panel's scroll area: the pages' room beside the tree.
  QScrollArea &RightPanel() { return *Central().findChild<QScrollArea *>("ScrollBoxPanel2"); }
  SimPageWidgets &Sim() { return *window->findChild<SimPageWidgets *>(); }
  // The control table draws its section titles bold.
  std::function<bool(const QTableView &, int, int)> Bold() {
    return [this](const QTableView &view, int col, int row) {
      if (view.objectName() != "StringGrid2") return false;
      const auto style = Sim().Page->OperatorCellStyle(col, row + 1);
      return style && style->Bold;
    };
  }
  // The tree node of that caption shown as a click shows it.
  void Select(const QString &caption) {
    auto *tree = window->findChild<QTreeWidget *>("TreeView1");
    const QList<QTreeWidgetItem *> found = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_FALSE(found.isEmpty()) << caption.toStdString();
    tree->setCurrentItem(found.front());
    S().SyncSelection();
    S().RefreshWindow();
  }
  // What is cut on every tab of the page in sight, each tab shown in turn.
  std::vector<std::string> CutOnEveryTab(const std::string &page) {
    QApplication::processEvents();
    auto *pages = Central().findChild<QStackedWidget *>("PageControl1");
    std::vector<std::string> cut;
    QList<QTabWidget *> tabs;
    for (QTabWidget *t : pages->currentWidget()->findChildren<QTabWidget *>())
      if (t->isVisible()) tabs << t;
    const auto look = [&](const std::string &where) {
      Settle();
      Sim().Charts().flushNow();
      Settle();
      for (const std::string &c : CutTexts(*window, Bold(), RightPanel().viewport()))
        cut.push_back(where + " " + c);
      if (RightPanel().horizontalScrollBar()->isVisible())
        cut.push_back(where + " scrolls sideways: the page needs " +
                      std::to_string(RightPanel().widget()->minimumSizeHint().width()) + " of " +
                      std::to_string(RightPanel().viewport()->width()));
    };
    if (tabs.isEmpty()) look(page);
    for (QTabWidget *t : tabs)
      for (int k = 0; k < t->count(); ++k) {
        t->setCurrentIndex(k);
        // The all-attributes grid fills on "Обновить".
        if (auto *refresh = t->widget(k)->findChild<QPushButton *>("Button4")) refresh->click();
        look(page + "/" + t->tabText(k).toStdString());
      }
    return cut;
  }
};

TEST_F(LayoutFitTest, EveryPageAfterAShortRunShowsItsTextsWhole) {
  // Three steps: the trend charts end on a time mark.
  Select("Симуляция");
  Central().findChild<QLineEdit *>("Edit13")->setText("3");
  Central().findChild<QPushButton *>("BitBtn45")->click();
  Central().findChild<QPushButton *>("BitBtn43")->click();
  ASSERT_EQ(AppAt(0)->CurTime, 3);

  std::vector<std::string> cut;
  auto *tree = window->findChild<QTreeWidget *>("TreeView1");
  for (QTreeWidgetItemIterator it(tree); *it; ++it) {
    const QString caption = (*it)->text(0);
    Select(caption);
    for (const std::string &c : CutOnEveryTab(caption.toStdString()))
      cut.push_back(c);
  }
  // The variable pages of a CV and an MV, opened from the processor's list.
  for (const char *role : {"CV", "MV"}) {
    Select(QString::fromStdString(AppAt(0)->Processors[0]->Name));
    int row = 1;
    while (row < S().VarGrid.RowCount() && S().VarGrid.Cell(1, row) != role)
      ++row;
    ASSERT_LT(row, S().VarGrid.RowCount()) << role;
    window->SelectGridRow(Grid::ProcVars, row);
    window->Logic().Commands.OpenVarPage(false);
    for (const std::string &c : CutOnEveryTab(std::string("variable ") + role))
      cut.push_back(c);
    // With the whole attribute table under the columns.
    auto *attributes = Central().findChild<QPushButton *>("ButtonVarPropEnter");
    attributes->click();
    for (const std::string &c : CutOnEveryTab(std::string("variable ") + role + " with all attributes"))
      cut.push_back(c);
    attributes->click();
  }
  // "На начало" refills the control table with its statuses.
  Select("Симуляция");
  Central().findChild<QPushButton *>("BitBtn13")->click();
  for (const std::string &c : CutOnEveryTab("На начало"))
    cut.push_back(c);
  EXPECT_TRUE(cut.empty()) << Joined(cut);
}

TEST_F(LayoutFitTest, AfterTheDriversRunAndNaNachaloTheControlTableShowsEveryColumnWhole) {
  // The screenshot driver's run: three steps, then thirty ticks. The example's scenario asks FC_STEAM
  // Inactive at 25 and Active again at 35, so the table is left with the wider "Неактивно" and the
  // steady-state notes of a run.
  Select("Симуляция");
  Central().findChild<QLineEdit *>("Edit13")->setText("3");
  Central().findChild<QPushButton *>("BitBtn45")->click();
  Central().findChild<QPushButton *>("BitBtn43")->click();
  Central().findChild<QPushButton *>("BitBtn19")->click();
  for (int i = 0; i < 30; ++i)
    window->Timer1Timer();
  Central().findChild<QPushButton *>("BitBtn19")->click();
  ASSERT_EQ(AppAt(0)->CurTime, 33);
  Central().findChild<QPushButton *>("BitBtn13")->click();
  const StringTable &table = Sim().Page->OperatorGrid;
  int steam = 1;
  while (steam < table.RowCount() && table.Cell(0, steam) != "FC_STEAM")
    ++steam;
  ASSERT_LT(steam, table.RowCount());
  ASSERT_EQ(table.Cell(8, steam), "Неактивно");
  ASSERT_EQ(table.Cell(9, steam), "Неактивно");

  auto *tab = Central().findChild<QWidget *>("TabSheet4");
  Central().findChild<QTabWidget *>("PageControl4")->setCurrentWidget(tab);
  auto &grid = *Central().findChild<StringGridView *>("StringGrid2");
  // What the tab cuts (the table's only with `tableOnly`), and every header section whole inside the
  // table's edges, the table never sideways.
  const auto cutInTable = [&](const std::string &where, bool tableOnly) {
    Settle();
    std::vector<std::string> cut;
    for (const std::string &c : CutTexts(*tab, Bold()))
      if (!tableOnly || c.starts_with("StringGrid2:")) cut.push_back(where + " " + c);
    const QHeaderView &header = *grid.horizontalHeader();
    for (int col = 0; col < header.count(); ++col) {
      const int left = header.sectionViewportPosition(col), right = left + header.sectionSize(col);
      if (left < 0 || right > header.viewport()->width())
        cut.push_back(where + " header " +
                      header.model()->headerData(col, Qt::Horizontal).toString().toStdString() + " at " +
                      std::to_string(left) + ".." + std::to_string(right) + " of " +
                      std::to_string(header.viewport()->width()));
    }
    if (grid.horizontalScrollBar()->isVisible()) cut.push_back(where + " the table scrolls sideways");
    return cut;
  };
  std::vector<std::string> cut = cutInTable("at 1280", false);
  const int described = grid.columnWidth(1);
  // With the tree dragged wider the descriptions elide and nothing else.
  auto *split = Central().findChild<QSplitter *>("Splitter1");
  const QList<int> sizes = split->sizes();
  split->setSizes({sizes[0] + 120, sizes[1] - 120});
  for (const std::string &c : cutInTable("tree wider", true))
    cut.push_back(c);
  EXPECT_LT(grid.columnWidth(1), described - 60) << "the descriptions gave up their room";
  EXPECT_TRUE(cut.empty()) << Joined(cut);
}

TEST_F(LayoutFitTest, AWideTabScrollsAloneAndWidensNoOtherTabOrPage) {
  auto *split = Central().findChild<QSplitter *>("Splitter1");
  const int left = split->sizes().value(0);
  // A tab whose content needs more than the room beside the tree.
  auto *wideTab = Central().findChild<QWidget *>("TabSheet24");
  auto *wide = new QLabel("wide", wideTab);
  wide->setMinimumWidth(2 * window->width());
  wideTab->layout()->addWidget(wide);
  const auto sideways = [this] {
    Settle();
    return RightPanel().horizontalScrollBar()->isVisible();
  };
  Select("Симуляция");
  auto *tabs = Central().findChild<QTabWidget *>("PageControl4");
  tabs->setCurrentWidget(wideTab);
  EXPECT_TRUE(sideways());
  EXPECT_EQ(split->sizes().value(0), left);

  for (int k = 0; k < tabs->count(); ++k) {
    if (tabs->widget(k) == wideTab) continue;
    tabs->setCurrentIndex(k);
    EXPECT_FALSE(sideways()) << tabs->tabText(k).toStdString();
  }
  auto *tree = window->findChild<QTreeWidget *>("TreeView1");
  for (QTreeWidgetItemIterator it(tree); *it; ++it) {
    Select((*it)->text(0));
    EXPECT_FALSE(sideways()) << (*it)->text(0).toStdString();
  }
}

// "Калибровка по таблице" with RVP_BOT chosen: each of the three charts writes whole numbers on its
// value axis around its point, at the small screen's size and larger.
TEST_F(LayoutFitTest, TheCalibrationChartsWriteTheirValueAxisWhole) {
  Select("Симуляция");
  auto *tabs = Central().findChild<QTabWidget *>("PageControl4");
  auto *tab = Central().findChild<QWidget *>("TabSheet24");
  tabs->setCurrentWidget(tab);
  auto *list = tab->findChild<QComboBox *>("ComboBox6");
  const int entry = list->findText("RVP_BOT");
  ASSERT_GE(entry, 0);
  emit list->activated(entry);
  const TProc &proc = *AppAt(0)->Processors[0];
  const TVar &rvp = proc.VarAt(proc.VarIndexByName("RVP_BOT"));
  const struct {
    const char *chart;
    double point;
  } charts[] = {
      {"ValueChart", rvp.ProcValue}, {"OffsetChart", rvp.Innovation}, {"ErrorChart", rvp.PredictionError}};
  for (const QSize size : {QSize(1280, 720), QSize(1920, 1080)}) {
    window->resize(size);
    Settle();
    for (const auto &c : charts) {
      const std::string where = c.chart + std::string(" at ") + std::to_string(size.width());
      auto *view = tab->findChild<QChartView *>(c.chart);
      ASSERT_NE(view, nullptr) << where;
      ASSERT_TRUE(view->isVisible()) << where;
      const QRectF plot = view->chart()->mapRectToScene(view->chart()->plotArea());
      std::vector<double> numbers;
      for (QGraphicsItem *item : view->scene()->items()) {
        const auto *text = dynamic_cast<QGraphicsTextItem *>(item);
        if (!text || !text->isVisible() || text->sceneBoundingRect().right() > plot.left() + 1) continue;
        const QString label = text->toPlainText();
        if (label.isEmpty()) continue; // the chart's title, which stays off
        bool number = false;
        numbers.push_back(label.toDouble(&number));
        EXPECT_TRUE(number) << where << ": \"" << label.toStdString() << "\"";
      }
      ASSERT_GE(numbers.size(), 2u) << where;
      EXPECT_LE(*std::min_element(numbers.begin(), numbers.end()), c.point) << where;
      EXPECT_GE(*std::max_element(numbers.begin(), numbers.end()), c.point) << where;
    }
  }
}

// "Тренды" as the example first shows them, after "На 1 шаг" and after "На начало", in every column
// count, and after "Обновить" in each of them in the window maximised under a title bar: a prediction
// only after the step, and under every chart in sight time marks that are whole, distinct times.
TEST_F(LayoutFitTest, TheTrendChartsWriteEveryTimeMarkWholeInEveryColumnCount) {
  Select("Симуляция");
  Central()
      .findChild<QTabWidget *>("PageControl4")
      ->setCurrentWidget(Central().findChild<QWidget *>("TabSheet8"));
  auto *columns = Central().findChild<QComboBox *>("ComboBox8");
  auto *box = Central().findChild<QScrollArea *>("ScrollBox1");
  TGSimulationWindow &charts = Sim().Charts();
  ASSERT_GT(charts.ChartCount(), 1);
  const QRegularExpression time("^\\d{2,}:\\d{2}$");
  std::vector<std::string> faults;
  const auto look = [&](const std::string &when, int predicted, bool refresh = false) {
    for (int item = 0; item < columns->count(); ++item) {
      columns->setCurrentIndex(item);
      emit columns->activated(item);
      Settle();
      if (refresh) {
        Central().findChild<QPushButton *>("ButtonTrends")->click();
        Settle();
      }
      charts.flushNow();
      Settle();
      int seen = 0;
      for (int i = 0; i < charts.ChartCount(); ++i) {
        QChartView &view = *charts.ChartView(i);
        const QRect at(view.mapTo(box->viewport(), QPoint(0, 0)), view.size());
        if (!view.isVisible() || !box->viewport()->rect().intersects(at)) continue; // out of sight: not drawn
        ++seen;
        const std::string where = when + ", " + columns->itemText(item).toStdString() + " columns, chart " +
                                  std::to_string(i + 1) + ": ";
        const int points = static_cast<int>(charts.Series(i, SimPredictionSeries)->count());
        if (points != predicted) faults.push_back(where + std::to_string(points) + " predicted points");
        QStringList marks = test::TextsBelowThePlot(view);
        const QString drawn = marks.join(" | ");
        const bool times = std::all_of(marks.begin(), marks.end(),
                                       [&](const QString &m) { return time.match(m).hasMatch(); });
        if (marks.size() < 2 || !times || marks.removeDuplicates() > 0)
          faults.push_back(where + "marks " + drawn.toStdString());
      }
      if (seen == 0)
        faults.push_back(when + ", " + columns->itemText(item).toStdString() + " columns: no chart in sight");
    }
  };
  look("after the load", 0);
  Central().findChild<QPushButton *>("BitBtn1")->click();
  look("after a step", 6);
  Central().findChild<QPushButton *>("BitBtn13")->click();
  look("after На начало", 0);
  // Maximised on the screen, the window keeps some 700 pixels below a title bar; "Обновить" lays the
  // charts out in the room the scroll box has without its scroll bars, as a change of the column
  // count does.
  window->resize(1280, 700);
  Settle();
  look("after Обновить", 0, true);
  EXPECT_TRUE(faults.empty()) << Joined(faults);
}

// The charts of a column count are as high whichever count was shown before and after "Обновить":
// on a screen 640 pixels high 6 and 8 columns need the bottom scroll bar and 1 and 2 the side one,
// which must not size the next layout.
TEST_F(LayoutFitTest, TheTrendChartsOfAColumnCountAreAsHighWhicheverCountCameBefore) {
  window->resize(1280, 621);
  Select("Симуляция");
  Central()
      .findChild<QTabWidget *>("PageControl4")
      ->setCurrentWidget(Central().findChild<QWidget *>("TabSheet8"));
  auto *columns = Central().findChild<QComboBox *>("ComboBox8");
  TGSimulationWindow &charts = Sim().Charts();
  ASSERT_GT(charts.ChartCount(), 1);
  const auto show = [&](const QString &count) {
    const int item = columns->findText(count);
    EXPECT_GE(item, 0) << count.toStdString();
    columns->setCurrentIndex(item);
    emit columns->activated(item);
    Settle();
    return charts.ChartView(0)->height();
  };
  const auto refresh = [&] {
    Central().findChild<QPushButton *>("ButtonTrends")->click();
    Settle();
    return charts.ChartView(0)->height();
  };
  for (const char *count : {"6", "8"}) {
    SCOPED_TRACE(count);
    std::vector<int> heights;
    for (const char *before : {"1", "3", "4", "6", "8"}) {
      show(before);
      heights.push_back(show(count));
    }
    heights.push_back(refresh());
    heights.push_back(refresh());
    std::string seen;
    for (int h : heights)
      seen += std::to_string(h) + " ";
    EXPECT_EQ(std::count(heights.begin(), heights.end(), heights[0]), static_cast<long>(heights.size()))
        << "after 1, 3, 4, 6, 8 and two \"Обновить\": " << seen;
  }
}

TEST_F(LayoutFitTest, TheLinkDialogAndTheChartChooserShowTheirListsWhole) {
  std::vector<std::string> cut;
  Select(QString::fromStdString(AppAt(0)->Processors[0]->Name));
  // A new link read from another processor: its variable and attribute lists.
  window->IntegrationForms().Exec = [&](QDialog &dialog) {
    dialog.show();
    dialog.findChild<QRadioButton *>("RadioButtonProc")->click();
    QTest::qWait(50);
    for (const std::string &c : CutTexts(dialog))
      cut.push_back("FormLink " + c);
    return int(QDialog::Rejected);
  };
  window->Integration().ShowAddLink();

  // The chart window's chooser with a CV chosen down to its attribute.
  FormGraphReport *report = window->findChild<GraphWindows *>()->ReportWindow();
  FormVarLoad &chooser = *report->Chooser();
  VarChooser &rows = window->findChild<GraphWindows *>()->Report.Chooser;
  rows.Init(AppAt(0));
  CascadeCombos &lists = *chooser.Lists();
  for (int i = 0; i < 4; ++i) {
    lists.Box[i]->setCurrentIndex(0);
    emit lists.Box[i]->activated(0);
  }
  lists.Box[4]->setCurrentIndex(lists.Box[4]->findText("ProcValue"));
  chooser.findChild<QPushButton *>("Button1")->click();
  chooser.show();
  QTest::qWait(50);
  for (const std::string &c : CutTexts(chooser))
    cut.push_back("FormVarLoad " + c);
  chooser.hide();
  EXPECT_TRUE(cut.empty()) << Joined(cut);
}

} // namespace
} // namespace zr::ui
