// A user types a text that is no number into a variable's maximum and presses "Применить", then a
// denominator "0" and a negative delay into the first transfer function of the first tune, with the
// window's own message boxes, on a 1280 x 720 screen: refusal_screenshot <application.json>
// <variable> <folder>. Saves into <folder> refusal-message.png (the whole screen while the box is
// open) and refusal-page.png (the variable page after the box is closed), then
// refusal-relation-message.png, refusal-relation-page.png and refusal-delay-message.png for the
// relation page, and prints what each refused field holds before and after.
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "ShotWindow.h"
#include "calc/znTune.h"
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

// Clicks the button and, while the window's box it brings is open, saves the whole screen and
// answers the box with Return; false when no box came or the picture was not written.
bool ApplyAndShootTheBox(QWidget &window, QPushButton *button, const QString &path) {
  bool saved = false;
  auto *watch = new QTimer(&window);
  QObject::connect(watch, &QTimer::timeout, &window, [&saved, watch, path] {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    watch->stop();
    QApplication::processEvents();
    std::printf("box: %s\n", box->text().toUtf8().constData());
    saved = Save(QGuiApplication::primaryScreen()->grabWindow(0), path);
    QTest::keyClick(box, Qt::Key_Return);
  });
  watch->start(50);
  QTest::mouseClick(button, Qt::LeftButton);
  watch->stop();
  watch->deleteLater();
  QApplication::processEvents();
  return saved;
}

// Types over the edit as a user does: a click into it, select all, the keys.
void TypeOver(QLineEdit *edit, const char *text) {
  QTest::mouseClick(edit, Qt::LeftButton);
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(edit, text);
}

// The first element of the tune that is a transfer function, as (input row, output column).
bool FirstTransfer(zr::TTune &tune, int &row, int &col) {
  for (row = 1; row <= tune.HVN; ++row)
    for (col = 1; col <= tune.VVN; ++col)
      if (tune.Ctrl(row, col) != 0 && tune.TF(row, col) && tune.TF(row, col)->ETFtyp == zr::etfTransfer)
        return true;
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
  TypeOver(maximum, "abc");
  const bool boxSaved = ApplyAndShootTheBox(window, apply, folder + "/refusal-message.png");
  std::printf("%s maximum after: %g; the field reads '%s'\n", argv[2], v.LimitMax,
              maximum->text().toUtf8().constData());
  const bool pageSaved = Save(window.grab(), folder + "/refusal-page.png");

  // The first tune's matrix, its first transfer function double-clicked.
  if (proc.TuneCount() == 0) return 1;
  zr::TTune &tune = *proc.Tunes[0];
  int row = 0, col = 0;
  if (!FirstTransfer(tune, row, col) || !zr::shot::SelectNode(window, QString::fromStdString(tune.Name)))
    return 1;
  window.findChild<QTabWidget *>("TunePages")->setCurrentIndex(1);
  auto *matrix = window.findChild<QTableView *>("StringGrid6");
  const QModelIndex cell = matrix->model()->index(row, col);
  matrix->scrollTo(cell);
  QTest::mouseClick(matrix->viewport(), Qt::LeftButton, {}, matrix->visualRect(cell).center());
  QTest::mouseDClick(matrix->viewport(), Qt::LeftButton, {}, matrix->visualRect(cell).center());
  auto *den = window.findChild<QLineEdit *>("RelDen");
  auto *delay = window.findChild<QLineEdit *>("RelDelay");
  auto *relApply = window.findChild<QPushButton *>("RelApply");
  if (den == nullptr || delay == nullptr || relApply == nullptr || !den->isVisible()) return 1;
  const zr::TETF &element = *tune.TF(row, col);
  std::printf("relation %d -> %d denominator before: '%s'\n", row, col, element.denum.c_str());
  TypeOver(den, "0");
  const bool relationBoxSaved =
      ApplyAndShootTheBox(window, relApply, folder + "/refusal-relation-message.png");
  std::printf("denominator after: '%s'; the field reads '%s'\n", element.denum.c_str(),
              den->text().toUtf8().constData());
  const bool relationPageSaved = Save(window.grab(), folder + "/refusal-relation-page.png");
  TypeOver(den, element.denum.c_str());
  std::printf("delay before: %g\n", element.timeDelay);
  TypeOver(delay, "-5");
  const bool delayBoxSaved = ApplyAndShootTheBox(window, relApply, folder + "/refusal-delay-message.png");
  std::printf("delay after: %g; the field reads '%s'\n", element.timeDelay,
              delay->text().toUtf8().constData());
  window.ShutDown();
  return boxSaved && pageSaved && relationBoxSaved && relationPageSaved && delayBoxSaved ? 0 : 1;
}
