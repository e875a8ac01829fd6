#include "ui/Program.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace zr::ui {

std::string LoadQtTranslation(const QString &folder) {
  // The one this start-up installed: a later load replaces it rather than stacking another.
  static QPointer<QTranslator> installed;
  auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
  if (!translator->load("qtbase_ru", folder))
    return "Перевод Qt не загружен: нет файла " + QDir(folder).filePath("qtbase_ru.qm").toStdString();
  if (installed) {
    QCoreApplication::removeTranslator(installed);
    delete installed;
  }
  installed = translator.release();
  QCoreApplication::installTranslator(installed);
  return {};
}

std::unique_ptr<MainWindow> StartMainWindow(const std::string &programFolder,
                                            std::unique_ptr<Dialogs> dialogs) {
  // Before the window: the buttons it builds take their texts as they are made.
  const std::string missing = LoadQtTranslation(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  auto window = std::make_unique<MainWindow>(nullptr, std::move(dialogs));
  window->StartUp({SettingsFolderFor(programFolder), programFolder});
  if (!missing.empty()) window->LogLine(QString::fromStdString(missing));
  return window;
}

} // namespace zr::ui
