// The lossy-load box, the report after it and the close questions, in the window's own boxes:
// close_screenshot <lossy application.json> <application.json> <folder>. The application and its
// scenario are copied into a scratch folder first, so that the answers "Да" write the copies. With
// them: a step deleted with real clicks on the "Сценарий" tab and "Закрыть приложение" answered "Да".
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <deque>
#include <fstream>

#include "files/znScenario.h"
#include "model/znCreate.h"
#include "ui/MainWindow.h"
#include "ui/Program.h"
#include "ui/QtPorts.h"
#include "ui/StringGridView.h"
#include "ShotWindow.h"

namespace {

// While the next modal box is open: a picture of the screen, then the button with the text.
void ShootNextBox(const QString &file, const QString &button, int ms = 700) {
  QTimer::singleShot(ms, [file, button] {
    QWidget *box = QApplication::activeModalWidget();
    QGuiApplication::primaryScreen()->grabWindow(0).save(file);
    std::printf("%s %s\n", file.toLocal8Bit().constData(), box ? "box" : "no box");
    if (!box) return;
    for (auto *b : box->findChildren<QPushButton *>())
      if (b->text() == button) QTest::mouseClick(b, Qt::LeftButton);
  });
}

// The scenario question: the application's copy loaded with its scenario, a step deleted with
// clicks on the tab, then "Закрыть приложение" answered "Да"; prints the copy's steps before and
// after. Gives the copy of the application.
QString ScenarioQuestion(zr::ui::MainWindow &window, zr::shot::ShotDialogs &boxes, const std::string &application,
                         const QString &work, const QString &out) {
  QDir(work).removeRecursively();
  QDir().mkpath(work);
  const QString json = work + "/" + QFileInfo(QString::fromLocal8Bit(application.c_str())).fileName();
  const QString scn = QFileInfo(json).path() + "/" + QFileInfo(json).completeBaseName() + ".scn";
  const QString shipped = QString::fromLocal8Bit(application.c_str()).chopped(5) + ".scn";
  QFile::copy(QString::fromLocal8Bit(application.c_str()), json);
  QFile::copy(shipped, scn);
  const auto steps = [&scn] {
    zr::TScenario read;
    try {
      read.LoadFile(scn.toStdString());
    } catch (const std::exception &e) {
      std::printf("%s\n", e.what());
    }
    return read.ActionCount();
  };
  const int before = steps();

  boxes.Paths.push_back(json.toStdString());
  window.Logic().Commands.LoadApp();
  auto *tree = window.findChild<QTreeWidget *>("TreeView1");
  const auto sim = tree->findItems("Симуляция", Qt::MatchExactly | Qt::MatchRecursive);
  if (sim.isEmpty()) return json;
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(sim.front()).center());
  auto *tabs = window.findChild<QTabWidget *>("PageControl4");
  for (int i = 0; i < tabs->count(); ++i)
    if (tabs->tabText(i) == "Сценарий")
      QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
  auto *grid = window.findChild<zr::ui::StringGridView *>("StringGrid7");
  if (grid->model()->rowCount() < 5) return json;
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                    grid->visualRect(grid->model()->index(4, 1)).center());
  QTest::mouseClick(window.findChild<QPushButton *>("ButtonActionDelete"), Qt::LeftButton);
  QTest::qWait(200);
  window.grab().save(out + "/scenario-edited.png");

  ShootNextBox(out + "/scenario-question.png", "Да");
  window.findChild<QAction *>("N35")->trigger();
  std::printf("scenario steps in %s: %d before, %d after \"Да\"; applications open %d\n",
              scn.toLocal8Bit().constData(), before, steps(), zr::AppCount());
  return json;
}

} // namespace

int main(int argc, char *argv[]) {
  QApplication qt(argc, argv);
  if (argc < 4) {
    std::fprintf(stderr, "close_screenshot <lossy application.json> <application.json> <folder>\n");
    return 2;
  }
  const QString out = argv[3];
  QDir().mkpath(out);
  zr::ui::LoadQtTranslation(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  auto dialogs = std::make_unique<zr::shot::ShotDialogs>(nullptr, nullptr);
  zr::shot::ShotDialogs *boxes = dialogs.get();
  zr::ui::MainWindow window(nullptr, std::move(dialogs));
  const QString program = QDir::temp().filePath("close-shot/");
  QDir().mkpath(program);
  window.StartUp({ZR_SHOT_SETTINGS, program.toStdString()});
  window.resize(1280, 720);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 1;

  const QString application = ScenarioQuestion(window, *boxes, argv[2], program + "scenario", out);

  boxes->Paths.push_back(argv[1]);
  ShootNextBox(out + "/lossy-load-box.png", "OK");
  window.Logic().Commands.LoadApp();
  QApplication::processEvents();
  emit window.findChild<QLabel *>("Label149")->linkActivated("report");
  QTest::qWait(300);
  window.grab().save(out + "/report-after-lossy-load.png");

  boxes->Paths.push_back(application.toStdString());
  window.Logic().Commands.LoadApp();
  window.Logic().State.CurApp = 1;
  window.Logic().Commands.RenameApp("Стабилизатор 2", "Пример: колонна стабилизации бензина");
  ShootNextBox(out + "/close-question.png", "Отмена");
  window.close();
  std::printf("visible after Отмена: %d\n", window.isVisible());

  // A never saved application: "Да" shows the save dialog, whose Cancel keeps the window open.
  zr::NewDefaultApp();
  window.Logic().State.RebuildTree();
  ShootNextBox(out + "/edited-question.png", "Да", 700);
  ShootNextBox(out + "/never-saved-question.png", "Да", 1500);
  QTimer::singleShot(2500, [out] {
    QWidget *dialog = QApplication::activeModalWidget();
    QGuiApplication::primaryScreen()->grabWindow(0).save(out + "/never-saved-save-dialog.png");
    std::printf("save dialog: %s\n", dialog ? dialog->metaObject()->className() : "none");
    if (dialog) dialog->close();
  });
  boxes->Paths.clear();
  window.Logic().State.CurApp = 0;
  window.close();
  std::printf("visible after the dialog's Cancel: %d, applications %d\n", window.isVisible(), zr::AppCount());
  window.ShutDown();
  return 0;
}
