// "Тренды" of a file whose time lies anywhere a double reaches: the tab opens, and a step,
// "Обновить", "На начало" and a further step each draw every chart with a bounded number of time
// marks whose texts hold no "Inf" or "NaN".
#include <gtest/gtest.h>

#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "WindowFixture.h"
#include "charts/simGraphs.h"
#include "model/znApp.h"
#include "model/znCreate.h"
#include "support/ExampleFixture.h"
#include "ui/SimPageWidget.h"

namespace zr::ui {
namespace {

class TrendTimesTest : public test::WindowFixture {
protected:
  QWidget &Central() { return *window->centralWidget(); }
  // The example with its "CurTime" as given, loaded through the window's command.
  void LoadAt(const std::string &time) {
    std::string text = test::ExampleText();
    const std::string from = "\"CurTime\":\"0\"";
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, from.size(), "\"CurTime\":\"" + time + "\"");
    boxes->OpenPaths.push_back(program.Write("late.json", text));
    window->Logic().Commands.LoadApp();
    ASSERT_EQ(AppCount(), 1);
  }
  void Click(const char *button) {
    Central().findChild<QPushButton *>(button)->click();
    QApplication::processEvents();
  }
  // Every chart after a repaint: "<when>: chart <i> ..." for each fault of its time axis. The first
  // chart, always in sight, shows the run's time `now`.
  void LookAtMarks(const std::string &when, double now, std::vector<std::string> &faults) {
    TGSimulationWindow &charts = window->findChild<SimPageWidgets *>()->Charts();
    charts.flushNow();
    QApplication::processEvents();
    if (charts.ChartCount() == 0) faults.push_back(when + ": no chart");
    const QString time = Central().findChild<QLabel *>("LabelTimeTrends")->text();
    if (time.contains("Inf") || time.contains("NaN") || time.isEmpty())
      faults.push_back(when + ": time label " + time.toStdString());
    for (int i = 0; i < charts.ChartCount(); ++i) {
      const std::string where = when + ": chart " + std::to_string(i + 1);
      const auto axes = charts.ChartView(i)->chart()->axes(Qt::Horizontal);
      auto *x = axes.isEmpty() ? nullptr : qobject_cast<QCategoryAxis *>(axes.front());
      if (!x) {
        faults.push_back(where + " has no time axis");
        continue;
      }
      if (!(x->max() > x->min())) faults.push_back(where + " has an axis without width");
      const QStringList marks = x->categoriesLabels();
      if (i == 0) {
        if (!(x->min() <= now && now <= x->max()))
          faults.push_back(where + " does not show the time " + RunTimeFloatText(now));
        // As drawn under the plot, at least one: each a mark's text, or its start cut with "..." (the
        // texts of far times are long; one too wide for the end it stands at is left out).
        const QStringList drawn = test::TextsBelowThePlot(*charts.ChartView(i));
        const auto known = [&](const QString &text) {
          return std::any_of(marks.begin(), marks.end(), [&](const QString &m) {
            return text == m || (text.endsWith("...") && m.startsWith(text.chopped(3)));
          });
        };
        if (drawn.isEmpty() || !std::all_of(drawn.begin(), drawn.end(), known))
          faults.push_back(where + " draws \"" + drawn.join(" | ").toStdString() + "\"");
      }
      // A mark takes its text and twelve pixels of padding: fewer than one per twelve pixels of chart.
      if (marks.size() > charts.ChartView(i)->width() / 12)
        faults.push_back(where + " has " + std::to_string(marks.size()) + " marks");
      for (const QString &m : marks)
        if (m.isEmpty() || m.contains("Inf") || m.contains("NaN") || m.contains("inf") || m.contains("nan"))
          faults.push_back(where + " mark \"" + m.toStdString() + "\"");
    }
  }
};

TEST_F(TrendTimesTest, TheTrendsOpenStepRefreshAndResetAtAnyTimeTheFileHolds) {
  window->resize(1280, 720);
  window->show();
  for (const char *time :
       {"1e16", "-1e16", "9.3e18", "1e300", "-1e300", "1.7e308", "-1.7976931348623157e308"}) {
    SCOPED_TRACE(time);
    LoadAt(time);
    auto *tree = window->findChild<QTreeWidget *>("TreeView1");
    const auto found = tree->findItems("Симуляция", Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_FALSE(found.isEmpty());
    tree->setCurrentItem(found.front());
    S().SyncSelection();
    S().RefreshWindow();
    Central()
        .findChild<QTabWidget *>("PageControl4")
        ->setCurrentWidget(Central().findChild<QWidget *>("TabSheet8"));
    // One column: room for the long texts of far times.
    auto *columns = Central().findChild<QComboBox *>("ComboBox8");
    columns->setCurrentIndex(0);
    emit columns->activated(0);
    QApplication::processEvents();
    std::vector<std::string> faults;
    const double t = TrendTime(AppAt(0)->CurTime);
    LookAtMarks("opened", t, faults);
    Click("BitBtn1"); // На 1 шаг
    LookAtMarks("a step", TrendTime(t + 1), faults);
    Click("ButtonTrends"); // Обновить
    LookAtMarks("Обновить", TrendTime(t + 1), faults);
    Click("BitBtn13"); // На начало
    LookAtMarks("На начало", 0, faults);
    Click("BitBtn1");
    LookAtMarks("a step after На начало", 1, faults);
    EXPECT_EQ(Central().findChild<QLabel *>("LabelTimeTrends")->text(), "00:01");
    for (const std::string &f : faults)
      ADD_FAILURE() << f;
    // Closed unsaved, whichever question the close asks.
    boxes->YesNoCancelAnswers = {YesNoCancel::No};
    boxes->ConfirmAnswers = {true};
    window->Logic().Commands.CloseApp();
    ASSERT_EQ(AppCount(), 0);
  }
}

} // namespace
} // namespace zr::ui
