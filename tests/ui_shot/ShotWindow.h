#pragma once
// What every screenshot driver does: the main window under fake dialogs, started on the clone's
// settings from a scratch program folder, a node chosen as a click chooses it, and a picture saved.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLibraryInfo>
#include <QScreen>
#include <QString>
#include <QTest>
#include <QTreeWidget>
#include <QWidget>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "model/znApp.h"
#include "model/znProc.h"
#include "support/UiFakes.h"
#include "ui/IntegrationForms.h"
#include "ui/MainWindow.h"
#include "ui/Program.h"
#include "ui/QtPorts.h"

namespace zr::shot {

// The window's own boxes and dialogs, but for the application's open dialog, which answers with
// the paths queued.
class ShotDialogs : public ui::QtDialogs {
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

struct ShotWindow {
  // Owned by the window; the drivers read and script the boxes through it.
  test::FakeDialogs *Boxes = nullptr;
  std::unique_ptr<ui::MainWindow> Window;
  // The scratch folder the program runs from.
  QString Program = QDir::temp().filePath("morvane-zr-screenshot/");

  // `application`, when given, is what the open dialog answers.
  ShotWindow(int width, int height, const char *application = nullptr) {
    auto dialogs = std::make_unique<test::FakeDialogs>();
    Boxes = dialogs.get();
    if (application) Boxes->OpenPaths.push_back(application);
    QDir().mkpath(Program);
    // As the program starts: Qt's own buttons in Russian.
    ui::LoadQtTranslation(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    Window = std::make_unique<ui::MainWindow>(nullptr, std::move(dialogs));
    Window->StartUp({ZR_SHOT_SETTINGS, Program.toStdString()});
    Window->resize(width, height);
    Window->show();
  }

  void PrintBoxes() const {
    for (const std::string &box : Boxes->Boxes)
      std::fprintf(stderr, "%s\n", box.c_str());
  }

  // Loads the application; false, with the boxes shown, when none came in.
  bool Load() {
    Window->Logic().Commands.LoadApp();
    if (AppCount() > 0) return true;
    PrintBoxes();
    return false;
  }
};

// Chooses the first tree node of that caption and shows its page; false when there is none.
inline bool SelectNode(ui::MainWindow &window, const QString &caption) {
  auto *tree = window.findChild<QTreeWidget *>("TreeView1");
  const QList<QTreeWidgetItem *> found = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
  if (found.isEmpty()) return false;
  tree->setCurrentItem(found.front());
  window.Logic().State.SyncSelection();
  window.Logic().State.RefreshWindow();
  return true;
}

// The first application's first processor, its page shown as a click on its node shows it; null
// when there is none.
inline TProc *ShowFirstProcessor(ui::MainWindow &window) {
  if (AppCount() == 0 || AppAt(0)->Processors.empty()) return nullptr;
  TProc &proc = *AppAt(0)->Processors[0];
  return SelectNode(window, QString::fromStdString(proc.Name)) ? &proc : nullptr;
}

// The servers, links and watchdog forms closed with OK, each after the step `user` holds when it
// opens (none: at once), instead of a person.
inline void PlayIntegrationForms(ui::MainWindow &window, const std::function<void(QDialog &)> &user) {
  window.IntegrationForms().Exec = [&user](QDialog &dialog) {
    dialog.setResult(QDialog::Accepted);
    if (user) user(dialog);
    return dialog.result();
  };
}

// Shows the processor's page and opens the first variable of its list whose row pick accepts, as a
// double click on the row does; false when there is none.
inline bool OpenVariable(ui::MainWindow &window, TProc &proc,
                         const std::function<bool(const StringTable &, int)> &pick) {
  ui::U1intf &s = window.Logic().State;
  s.CurApp = 0;
  s.CurProc = 0;
  s.CurProcessor = &proc;
  s.CurKind = ui::nkProc;
  s.RefreshWindow();
  for (int r = 1; r < s.VarGrid.RowCount(); ++r)
    if (pick(s.VarGrid, r)) {
      window.SelectGridRow(ui::Grid::ProcVars, r);
      window.Logic().Commands.OpenVarPage(false);
      return true;
    }
  return false;
}

// Saves the widget as it shows once pending events are drawn, and names the file written.
inline bool Save(QWidget &widget, const QString &path) {
  QApplication::processEvents();
  if (widget.grab().save(path)) {
    std::printf("%s\n", path.toLocal8Bit().constData());
    return true;
  }
  std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
  return false;
}

// The whole screen as the X server shows it once pending events are drawn, so that what a repaint
// left behind shows too, saved as <folder><name>.png; names the file written.
inline bool SaveScreen(const QString &folder, const QString &name) {
  QApplication::processEvents();
  QTest::qWait(60);
  const QString path = folder + name + ".png";
  if (QGuiApplication::primaryScreen()->grabWindow(0).save(path)) {
    std::printf("%s\n", path.toLocal8Bit().constData());
    return true;
  }
  std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
  return false;
}

} // namespace zr::shot
