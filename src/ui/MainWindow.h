#pragma once
#include <QMainWindow>
#include <string>

#include "model/sortgrid.h"
#include "model/znStartup.h"

class QLabel;
class QLocale;
class QPlainTextEdit;
class QStackedWidget;

namespace zr::ui {

// Title of the program and caption of its main window.
inline constexpr const char *AppTitle = "Morvane ZR";

class MainWindow : public QMainWindow {
  Q_OBJECT
public:
  // Where the program finds its files: the settings folder (see SettingsFolderFor), the day log
  // beside the program (the folder ends in a separator).
  struct Folders {
    std::string Settings = kDefaultSettingsFolder;
    std::string Program;
  };

  explicit MainWindow(QWidget *parent = nullptr);
  ~MainWindow() override;

  // Binds the message sinks and the user notices to this window, takes the locale's formats,
  // loads the parameter tables and the day log. Called once, right after construction.
  void StartUp(const Folders &folders);
  // Saves the day log, releases the tables and unbinds the sinks; runs once, on close.
  void ShutDown();

  // Appends "<date> <time> | <text>" to the log memo.
  void LogLine(const QString &text);
  void ClearMessageMemos();

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  void ShowError(const QString &text);
  void UnbindSinks();

  QLabel *Header_ = nullptr;
  QStackedWidget *Pages_ = nullptr;
  QPlainTextEdit *MessageMemo_ = nullptr;
  QPlainTextEdit *LogMemo_ = nullptr;
  QLabel *HintPanel_ = nullptr;
  QLabel *VersionPanel_ = nullptr;
  std::string ProgramFolder_;
  bool Started_ = false;
};

// The locale's number and date formats as the core takes them (the time zone left out of the time).
SystemLocale LocaleFormats(const QLocale &locale);
// Text comparison by the locale's collation.
TTextCollator LocaleCollator(const QLocale &locale);

} // namespace zr::ui
