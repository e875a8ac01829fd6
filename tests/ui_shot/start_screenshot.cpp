// The program's first start and a new scenario saved at an application's close, in the window's
// own dialogs: start_screenshot <application.json> <folder>. Run it under a window manager
// (scripts/screenshot-start.sh) so that the window has a title bar.
//
// 1. The window placed as main() places it; the whole screen saved as first-start.png, with the
//    window's inner and outer rectangles and the screen's free area printed.
// 2. From a working folder apart from the application's: Qt's file dialog visits the working folder
//    first ("Загрузить сценарий" with no application, cancelled), then a copy of the application and
//    its scenario is loaded, "Создать сценарий" makes a scenario, a step is added, and "Закрыть приложение" is
//    answered "Да": the save dialog (scenario-save-dialog.png) and the folder it opened in. The
//    scenario is saved there, the application too; loaded again, its scenario's steps are printed
//    and its "Сценарий" tab pictured (scenario-after-reload.png).
// 3. "Загрузить сценарий" from the working folder: the box that tells the application will not find
//    the scenario there (scenario-load-elsewhere.png).
// 4. A copy of the application whose tune drops an element (its "Ctrl4" all zeros), loaded while the
//    simulation page stands in front: the box (lossy-load-box.png), then the report through a click
//    on "Отчет" (report-after-lossy-load.png) and, after another page, through a double click on the
//    status bar (report-after-status-bar.png); where each memo of the report is scrolled is printed.
// 5. "Графики" opened with the "Тренды" button, placed and framed (charts-window.png, its rectangles
//    printed), and its chooser "Выбор переменной" with each list chosen by clicks and the row added
//    (chart-chooser.png; whether any control moved is printed).
// 6. A page of "Графики" across a close and a load: the application run a few seconds, TI_TOP's
//    "ProcValue" chosen by clicks and saved, the window closed and the application closed; "Графики"
//    opened again (charts-after-close.png), the same file loaded and run 15 s (charts-after-reload.png).
//    The line above the chart and the value in the grid are printed each time.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTableWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "charts/unitgraphreport.h"
#include "charts/unitloadvar.h"
#include "files/znScenario.h"
#include "model/znApp.h"
#include "model/znCreate.h"
#include "model/znProc.h"
#include "ui/FormStep.h"
#include "ui/MainWindow.h"
#include "ui/Program.h"
#include "ui/QtPorts.h"
#include "ui/UserInput.h"
#include "ShotWindow.h"

namespace {

QString Rect(const QRect &r) {
  return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// A person at the screen: each modal box or dialog, once it has shown for a moment, gets the next
// step in turn.
class User : public QObject {
public:
  std::deque<std::function<void(QWidget &)>> Steps;

  User() {
    connect(&Timer_, &QTimer::timeout, this, [this] {
      // A dialog shown again is a new showing.
      if (Handled_ && !Handled_->isVisible()) Handled_ = Seen_ = nullptr;
      QWidget *modal = QApplication::activeModalWidget();
      if (Steps.empty() || !modal || !modal->isVisible() || modal == Handled_) return;
      if (modal != Seen_) {
        Seen_ = modal;
        Since_.start();
        return;
      }
      if (Since_.elapsed() < 400) return;
      Handled_ = modal;
      auto step = std::move(Steps.front());
      Steps.pop_front();
      step(*modal);
    });
    Timer_.start(20);
  }

private:
  QTimer Timer_;
  QPointer<QWidget> Seen_, Handled_;
  QElapsedTimer Since_;
};

bool Press(QWidget &box, const QString &text) {
  for (auto *b : box.findChildren<QPushButton *>())
    if (b->text().remove('&') == text) {
      QTest::mouseClick(b, Qt::LeftButton);
      return true;
    }
  return false;
}

// A box after the save dialog: printed, then "Да", or "OK" where it only tells.
void Answer(QWidget &box) {
  const auto *label = box.findChild<QLabel *>("qt_msgbox_label");
  std::printf("box: %s\n", label ? label->text().toUtf8().data() : "?");
  if (!Press(box, "Да")) Press(box, "OK");
}

// A copy of the application whose tune keeps no element of its fourth input's row, under an ID
// of its own so that it loads beside the application.
bool WriteLossyCopy(const QString &from, const QString &to) {
  std::ifstream in(from.toStdString(), std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
  auto json = nlohmann::ordered_json::parse(bytes, nullptr, false);
  if (json.is_discarded() || !json.contains("Procs")) return false;
  json["ID"] = "20269999";
  json["Procs"][0]["TUNs"][0]["Ctrl4"] = "0 0 0 ";
  std::ofstream(to.toStdString(), std::ios::binary) << json.dump();
  return true;
}

// Where the report's memos stand: sideways and down.
void PrintReportPlace(zr::ui::MainWindow &window, const char *after) {
  for (const char *name : {"Memo2", "Memo3"}) {
    const auto *memo = window.findChild<QPlainTextEdit *>(name);
    if (!memo) continue;
    const QScrollBar *side = memo->horizontalScrollBar(), *down = memo->verticalScrollBar();
    std::printf("%s, %s: sideways %d of %d..%d, down %d of %d\n", after, name, side->value(), side->minimum(),
                side->maximum(), down->value(), down->maximum());
  }
}

void ClickNode(zr::ui::MainWindow &window, const QString &caption) {
  auto *tree = window.findChild<QTreeWidget *>("TreeView1");
  const auto found = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
  if (found.isEmpty()) return;
  tree->scrollToItem(found.front());
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(found.front()).center());
}

} // namespace

int main(int argc, char *argv[]) {
  QApplication qt(argc, argv);
  // Each line as it comes: the steps wait on dialogs, and a stuck one must show how far it got.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (argc < 3) {
    std::fprintf(stderr, "start_screenshot <application.json> <folder>\n");
    return 2;
  }
  const QString out = QDir(argv[2]).absolutePath();
  QDir().mkpath(out);
  const QString program = QDir::temp().filePath("start-shot");
  const QString appFolder = program + "/application";
  QDir(program).removeRecursively();
  QDir().mkpath(appFolder);
  const QString json = appFolder + "/stabilizer.json";
  QFile::copy(QString::fromLocal8Bit(argv[1]), json);
  QFile::copy(QString::fromLocal8Bit(argv[1]).chopped(5) + ".scn", appFolder + "/stabilizer.scn");
  // The program runs from its own folder, apart from the application's.
  QDir::setCurrent(program);

  zr::ui::LoadQtTranslation(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  auto dialogs = std::make_unique<zr::shot::ShotDialogs>(nullptr, nullptr);
  zr::shot::ShotDialogs *boxes = dialogs.get();
  zr::ui::MainWindow window(nullptr, std::move(dialogs));
  window.StartUp({ZR_SHOT_SETTINGS, (program + "/").toStdString()});
  window.FitToScreen();
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 1;
  // The window manager frames the window, and the window checks its place once more.
  QTest::qWait(3500);
  QScreen *screen = QGuiApplication::primaryScreen();
  std::printf("screen %s, free area %s, window %s, with its frame %s\n", Rect(screen->geometry()).toUtf8().data(),
              Rect(screen->availableGeometry()).toUtf8().data(), Rect(window.geometry()).toUtf8().data(),
              Rect(window.frameGeometry()).toUtf8().data());
  screen->grabWindow(0).save(out + "/first-start.png");
  std::printf("%s\n", (out + "/first-start.png").toUtf8().data());

  User user;
  const auto folderOf = [](QWidget &dialog, const char *what) {
    auto *files = qobject_cast<QFileDialog *>(&dialog);
    std::printf("%s opened in %s\n", what,
                files ? files->directory().absolutePath().toUtf8().data() : "(no file dialog)");
    return files;
  };
  // Qt's file dialog visits the working folder.
  user.Steps.push_back([&](QWidget &dialog) {
    folderOf(dialog, "\"Загрузить сценарий\" without an application");
    static_cast<QDialog &>(dialog).reject();
  });
  QTest::mouseClick(window.findChild<QPushButton *>("ButtonScenarioLoad"), Qt::LeftButton);

  boxes->Paths.push_back(json.toStdString());
  window.Logic().Commands.LoadApp();
  // "Создать сценарий": the current one goes, a new one is named.
  user.Steps.push_back([](QWidget &box) { Press(box, "Да"); });
  user.Steps.push_back([](QWidget &dialog) {
    auto *form = qobject_cast<zr::ui::FormNewScenario *>(&dialog);
    if (!form) return;
    form->NameEdit()->setText("Новый");
    Press(dialog, "Применить");
  });
  QTest::mouseClick(window.findChild<QPushButton *>("ButtonScenarioNew"), Qt::LeftButton);
  zr::TAction step;
  step.VarSetName = "Основной режим";
  step.RoleName = "DV";
  step.VarName = "FI_FEED";
  step.ParamName = "Value";
  step.ParamValue = 150;
  step.StepDelay = 4;
  step.StepNo = 1;
  step.VarIndex = zr::AppAt(0)->Processors[0]->VarIndexByName("FI_FEED");
  window.Logic().Scenario.ActionAdd(step);

  // "Закрыть приложение": "Да" to the scenario, its save dialog pictured and answered with a name,
  // then "Да" to the application.
  user.Steps.push_back([](QWidget &box) { Press(box, "Да"); });
  user.Steps.push_back([&](QWidget &dialog) {
    screen->grabWindow(0).save(out + "/scenario-save-dialog.png");
    std::printf("%s\n", (out + "/scenario-save-dialog.png").toUtf8().data());
    if (QFileDialog *files = folderOf(dialog, "the scenario's save dialog at the close")) {
      // Typed into the name box, then Enter, as a person saves.
      if (auto *name = files->findChild<QLineEdit *>("fileNameEdit")) {
        QTest::keyClicks(name, "new-scenario");
        QTest::keyClick(name, Qt::Key_Return);
      }
    }
  });
  user.Steps.push_back(Answer);
  user.Steps.push_back(Answer);
  window.findChild<QAction *>("N35")->trigger();
  std::printf("applications open after the close: %d; scenario file %s\n", zr::AppCount(),
              QFile::exists(appFolder + "/new-scenario.scn") ? "beside the application" : "not beside it");

  boxes->Paths.push_back(json.toStdString());
  window.Logic().Commands.LoadApp();
  const zr::TScenario &loaded = window.Logic().Scenario.Scenario;
  std::printf("loaded again: scenario \"%s\" with %d steps\n", loaded.ScenarioName.c_str(), loaded.ActionCount());
  // The "Сценарий" tab as the application brought it back.
  auto *tree = window.findChild<QTreeWidget *>("TreeView1");
  const auto sim = tree->findItems("Симуляция", Qt::MatchExactly | Qt::MatchRecursive);
  if (!sim.isEmpty()) {
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(sim.front()).center());
    auto *tabs = window.findChild<QTabWidget *>("PageControl4");
    for (int i = 0; tabs && i < tabs->count(); ++i)
      if (tabs->tabText(i) == "Сценарий")
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
    QTest::qWait(300);
    screen->grabWindow(0).save(out + "/scenario-after-reload.png");
    std::printf("%s\n", (out + "/scenario-after-reload.png").toUtf8().data());
  }
  const auto shoot = [&](const char *name) {
    QApplication::processEvents();
    screen->grabWindow(0).save(out + "/" + name);
    std::printf("%s\n", (out + "/" + name).toUtf8().data());
  };

  // 3. A scenario loaded from the working folder: "Да" to the replace question, the path typed.
  const QString elsewhere = program + "/elsewhere.scn";
  QFile::copy(appFolder + "/stabilizer.scn", elsewhere);
  const auto loadElsewhere = [&](QWidget &modal) {
    if (auto *files = qobject_cast<QFileDialog *>(&modal)) {
      folderOf(modal, "\"Загрузить сценарий\"");
      if (auto *name = files->findChild<QLineEdit *>("fileNameEdit")) {
        QTest::keyClicks(name, elsewhere);
        QTest::keyClick(name, Qt::Key_Return);
      }
      return;
    }
    const auto *label = modal.findChild<QLabel *>("qt_msgbox_label");
    if (label && label->text().contains("будет удален")) {
      Press(modal, "Да");
      return;
    }
    shoot("scenario-load-elsewhere.png");
    Answer(modal);
  };
  user.Steps = {loadElsewhere, loadElsewhere, loadElsewhere};
  QTest::mouseClick(window.findChild<QPushButton *>("ButtonScenarioLoad"), Qt::LeftButton);
  user.Steps.clear();
  std::printf("the application now names its scenario %s\n", zr::AppAt(0)->ScenarioFileName.c_str());

  // 4. The lossy copy loaded while the simulation page stands in front of the report.
  const QString lossy = appFolder + "/lossy.json";
  if (WriteLossyCopy(json, lossy)) {
    boxes->Paths.push_back(lossy.toStdString());
    user.Steps.push_back([&](QWidget &box) {
      shoot("lossy-load-box.png");
      Answer(box);
    });
    window.Logic().Commands.LoadApp();
    user.Steps.clear();
    auto *link = window.findChild<QLabel *>("Label149");
    // The link's text starts at the label's left edge.
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(4, link->height() / 2));
    QTest::qWait(300);
    PrintReportPlace(window, "after \"Отчет\"");
    shoot("report-after-lossy-load.png");
    ClickNode(window, QString::fromStdString(zr::AppAt(0)->Name));
    QTest::mouseDClick(window.statusBar(), Qt::LeftButton);
    QTest::qWait(300);
    PrintReportPlace(window, "after a double click on the status bar");
    shoot("report-after-status-bar.png");
  }

  // 5. "Графики" with its frame, then its chooser with each list chosen by clicks.
  ClickNode(window, "Симуляция");
  QTest::mouseClick(window.findChild<QPushButton *>("Button5"), Qt::LeftButton);
  auto *charts = window.findChild<zr::ui::FormGraphReport *>();
  if (charts) {
    // The window manager frames the window, and the window checks its place once more.
    QTest::qWait(3500);
    std::printf("\"Графики\": free area %s, window %s, with its frame %s\n",
                Rect(screen->availableGeometry()).toUtf8().data(), Rect(charts->geometry()).toUtf8().data(),
                Rect(charts->frameGeometry()).toUtf8().data());
    shoot("charts-window.png");
    user.Steps.push_back([&](QWidget &dialog) {
      auto *chooser = qobject_cast<zr::ui::FormVarLoad *>(&dialog);
      if (!chooser) return;
      const std::string before = zr::test::ControlPlaces(*chooser);
      zr::ui::CascadeCombos &lists = *chooser->Lists();
      for (int i = 0; i < 5; ++i) {
        QComboBox &box = *lists.Box[i];
        const QString item = i == 4 ? QString("ProcValue") : box.itemText(0);
        std::printf("\"%s\" chosen by clicks: %s\n", item.toUtf8().data(),
                    zr::test::ChooseByClicks(box, item) ? "yes" : "no");
      }
      QTest::mouseClick(chooser->findChild<QPushButton *>("Button1"), Qt::LeftButton);
      QApplication::processEvents();
      std::printf("controls moved while the lists filled and a row was added: %s\n",
                  zr::test::ControlPlaces(*chooser) == before ? "none" : "some");
      shoot("chart-chooser.png");
      Press(dialog, "Отмена");
    });
    QTest::mouseClick(charts->findChild<QPushButton *>("Button1"), Qt::LeftButton);
    user.Steps.clear();
    charts->close();

    // 6. The page across a close of its application and a load of the same file.
    const QString caption = QString::fromStdString(zr::AppAt(0)->Name) + " (stabilizer.json)";
    const auto page = [&](const char *when) {
      const auto *grid = charts->Grid();
      std::printf("%s: \"%s\", value %s\n", when, charts->Note()->text().toUtf8().data(),
                  grid->rowCount() > 0 && grid->item(0, 3) ? grid->item(0, 3)->text().toUtf8().data() : "none");
    };
    const auto openCharts = [&] {
      ClickNode(window, "Симуляция");
      QTest::mouseClick(window.findChild<QPushButton *>("Button5"), Qt::LeftButton);
      QTest::qWait(1500);
    };
    ClickNode(window, caption);
    window.Logic().Run.StartRun();
    QTest::qWait(4000);
    openCharts();
    user.Steps.push_back([&](QWidget &dialog) {
      auto *chooser = qobject_cast<zr::ui::FormVarLoad *>(&dialog);
      if (!chooser) return;
      zr::ui::CascadeCombos &lists = *chooser->Lists();
      for (int i = 0; i < 5; ++i)
        zr::test::ChooseByClicks(*lists.Box[i], i == 4 ? QString("ProcValue") : lists.Box[i]->itemText(0));
      QTest::mouseClick(chooser->findChild<QPushButton *>("Button1"), Qt::LeftButton);
      QTest::mouseClick(chooser->findChild<QPushButton *>("Button2"), Qt::LeftButton);
    });
    QTest::mouseClick(charts->findChild<QPushButton *>("Button1"), Qt::LeftButton);
    QTest::qWait(1500);
    page("chosen while it runs");
    charts->close();
    // Stopped first: a running application is not saved.
    window.Logic().Run.StopRun();
    ClickNode(window, caption);
    user.Steps = {Answer, Answer, Answer};
    window.findChild<QAction *>("N35")->trigger();
    user.Steps.clear();
    openCharts();
    page("its application closed");
    shoot("charts-after-close.png");
    boxes->Paths.push_back(json.toStdString());
    window.Logic().Commands.LoadApp();
    window.Logic().Run.StartRun();
    QTest::qWait(15000);
    page("the same file loaded and run 15 s");
    shoot("charts-after-reload.png");
    window.Logic().Run.StopRun();
    charts->close();
  }
  window.ShutDown();
  return 0;
}
