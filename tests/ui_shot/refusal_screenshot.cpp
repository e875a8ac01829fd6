// A user types a text that is no number into a variable's maximum and presses "Применить", with the
// window's own message boxes, on a 1280 x 720 screen: refusal_screenshot <application.json> <variable>
// <folder>. Saves <folder>/refusal-message.png (the whole screen while the box is open) and
// <folder>/refusal-page.png (the variable page after the box is closed), and prints the variable's
// maximum before and after.
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "ShotWindow.h"
#include "model/znApp.h"
#include "model/znProc.h"
#include "model/znVar.h"
#include "ui/MainWindow.h"
#include "ui/Program.h"
#include "ui/QtPorts.h"

namespace {

// The window's own boxes, with the application file chosen without the file dialog.
class ShotDialogs : public zr::ui::Dialogs {
public:
  explicit ShotDialogs(std::string path) : Path_(std::move(path)) {}
  // The boxes need the window as their parent, so they come after it.
  void Bind(QWidget *window) { Real_ = std::make_unique<zr::ui::QtDialogs>(window, nullptr); }

  bool AskNewApp(std::string &, std::string &) override { return false; }
  bool OpenAppFile(std::string &path) override {
    path = Path_;
    return true;
  }
  bool SaveAppFile(std::string &) override { return false; }
  bool Confirm(const std::string &text) override { return Real_->Confirm(text); }
  void Message(const std::string &text) override { Real_->Message(text); }
  void Error(const std::string &text) override { Real_->Error(text); }
  void Warning(const std::string &text) override { Real_->Warning(text); }

private:
  std::string Path_;
  std::unique_ptr<zr::ui::QtDialogs> Real_;
};

bool Save(const QPixmap &picture, const QString &path) {
  if (picture.save(path)) {
    std::printf("%s\n", path.toLocal8Bit().constData());
    return true;
  }
  std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
  return false;
}

} // namespace

int main(int argc, char *argv[]) {
  if (argc != 4) {
    std::fprintf(stderr, "refusal_screenshot <application.json> <variable> <folder>\n");
    return 2;
  }
  QApplication app(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[3]);
  QDir().mkpath(folder);
  const QString program = QDir::temp().filePath("morvane-zr-screenshot/");
  QDir().mkpath(program);
  zr::ui::LoadQtTranslation(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  auto owned = std::make_unique<ShotDialogs>(argv[1]);
  ShotDialogs &dialogs = *owned;
  zr::ui::MainWindow window(nullptr, std::move(owned));
  dialogs.Bind(&window);
  window.StartUp({ZR_SHOT_SETTINGS, program.toStdString()});
  window.resize(1280, 720);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 1;
  window.Logic().Commands.LoadApp();
  if (zr::AppCount() == 0 || zr::AppAt(0)->ProcCount() == 0) return 1;

  // The variable's row of the processor's list, double-clicked.
  zr::TProc &proc = *zr::AppAt(0)->Processors[0];
  const std::int32_t index = proc.VarIndexByName(argv[2]);
  if (index < 0 || !zr::shot::OpenVariable(window, proc, [&](const zr::StringTable &list, int r) {
        return list.Cell(2, r) == argv[2];
      }))
    return 1;
  const zr::TVar &v = proc.VarAt(index);
  std::printf("%s maximum before: %g\n", argv[2], v.LimitMax);

  // The user clicks into the maximum, types over it and presses "Применить".
  auto *maximum = window.findChild<QLineEdit *>("EditLimitMax");
  auto *apply = window.findChild<QPushButton *>("BitBtn8");
  if (maximum == nullptr || apply == nullptr || !maximum->isVisible()) return 1;
  QTest::mouseClick(maximum, Qt::LeftButton);
  QTest::keyClick(maximum, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(maximum, "abc");
  bool boxSaved = false;
  auto *watch = new QTimer(&window);
  QObject::connect(watch, &QTimer::timeout, &window, [&] {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    watch->stop();
    QApplication::processEvents();
    std::printf("box: %s\n", box->text().toUtf8().constData());
    boxSaved = Save(QGuiApplication::primaryScreen()->grabWindow(0), folder + "/refusal-message.png");
    QTest::keyClick(box, Qt::Key_Return);
  });
  watch->start(50);
  QTest::mouseClick(apply, Qt::LeftButton);
  QApplication::processEvents();
  std::printf("%s maximum after: %g; the field reads '%s'\n", argv[2], v.LimitMax,
              maximum->text().toUtf8().constData());
  const bool pageSaved = Save(window.grab(), folder + "/refusal-page.png");
  window.ShutDown();
  return boxSaved && pageSaved ? 0 : 1;
}
