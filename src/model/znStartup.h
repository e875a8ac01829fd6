#pragma once
// The core's share of the program's start and close, and the day log file beside the program.
// The GUI reads the locale and owns the windows; everything here runs without it.
#include <functional>
#include <string>
#include <vector>

#include "model/znCreate.h"

namespace zr {

class StringTable;

// Number and date formats the GUI reads from the user's locale at start.
struct SystemLocale {
  char DecimalMark = '.';
  std::string ShortDateFormat = "dd.MM.yyyy";
  std::string LongTimeFormat = "HH:mm:ss";
};

// A write that meets the file size limit fails with an error like any other failed write, instead of
// the signal killing the program with every unsaved change of every open application.
void IgnoreFileSizeSignal();

// Ignores the file size signal first (IgnoreFileSizeSignal).
// Takes the locale's formats, creates the list of open applications (setting the busy flag),
// routes the OPC UA binding's reports to LogPrn and loads the five parameter tables from the folder
// (which ends in a separator). Each missing file is told once through the notifier and the start goes on.
// With varGrid the variable table is loaded onto that grid (see LoadParameterTables).
void StartUpCore(const SystemLocale &locale, const std::string &settingsFolder = kDefaultSettingsFolder,
                 StringTable *varGrid = nullptr);
// Sets the busy flag for good, frees the open applications and releases the parameter tables.
void ShutDownCore();

// The settings folder of the program in programFolder (which ends in a separator): its own
// "data/settings/" when that folder exists, else "data/settings/" of the working directory, so the
// built program finds its tables from wherever it is started.
std::string SettingsFolderFor(const std::string &programFolder);

// The one line to print instead of starting the GUI when it has nowhere to show itself: no display
// (DISPLAY, WAYLAND_DISPLAY) and no platform chosen (QT_QPA_PLATFORM, -platform). Empty otherwise.
// env answers an environment variable or null, as std::getenv does.
std::string NoDisplayMessage(const std::function<const char *(const char *)> &env,
                             const std::vector<std::string> &args);

// The version text shown in the status bar and the About box.
std::string VersionText();

// The day log of today: "<programFolder>data/logs/<yyyyMMdd>.log" by the clock's date, whatever the
// locale's short date looks like; the program folder ends in a separator.
std::string DayLogFolder(const std::string &programFolder);
std::string DayLogFileName(const std::string &programFolder);
// Creates the folder when it is missing and answers the lines of today's file (none when there is
// no file yet). Raises zr::Error when the folder cannot be created or the file cannot be read.
std::vector<std::string> LoadDayLog(const std::string &programFolder);
// Appends one line to today's file, creating the folder and the file when missing, so that every
// line is kept as it arrives. Raises zr::Error when it cannot be written.
void AppendDayLog(const std::string &programFolder, const std::string &line);

} // namespace zr
