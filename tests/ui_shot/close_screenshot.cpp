// The lossy-load box, the report after it and the close questions, in the window's own boxes:
// close_screenshot <lossy application.json> <application.json> <folder>.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <deque>
#include <fstream>

#include "model/znCreate.h"
#include "ui/MainWindow.h"
#include "ui/Program.h"
#include "ui/QtPorts.h"

namespace {

class ShotDialogs : public zr::ui::QtDialogs {
public:
  using QtDialogs::QtDialogs;
  std::deque<std::string> Paths;
  bool OpenAppFile(std::string &path) override {
    if (Paths.empty()) return false;
    path = Paths.front();
    Paths.pop_front();
    return true;
  }
};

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
  auto dialogs = std::make_unique<ShotDialogs>(nullptr, nullptr);
  ShotDialogs *boxes = dialogs.get();
  zr::ui::MainWindow window(nullptr, std::move(dialogs));
  const QString program = QDir::temp().filePath("close-shot/");
  QDir().mkpath(program);
  window.StartUp({ZR_SHOT_SETTINGS, program.toStdString()});
  window.resize(1280, 720);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 1;

  boxes->Paths.push_back(argv[1]);
  ShootNextBox(out + "/lossy-load-box.png", "OK");
  window.Logic().Commands.LoadApp();
  QApplication::processEvents();
  emit window.findChild<QLabel *>("Label149")->linkActivated("report");
  QTest::qWait(300);
  window.grab().save(out + "/report-after-lossy-load.png");

  boxes->Paths.push_back(argv[2]);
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
