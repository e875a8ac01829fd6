/*
 * Runs the core's part of program start and close and keeps a day log file beside the program.
 * StartUpCore sets signal handling, the number and date formats, the application list, OPC UA log
 * routing, the parameter tables and the solver. During that start an OncePerText object filters
 * repeated notices. ShutDownCore marks the core busy and releases the list and tables. Other
 * helpers choose the settings folder, decide whether the GUI has a display, and read or append the
 * log named by the current date.
 */
#include "model/znStartup.h"

#include <csignal>
#include <filesystem>
#include <set>

#include "calc/znSolven.h"
#include "files/znAtomicWrite.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znCreate.h"
#include "model/znError.h"
#include "model/znTables.h"
#include "model/znTextFile.h"
#include "model/znVocabulary.h"
#include "servers/OPCUA.h"

namespace zr {

namespace {

// Tells each notice of the start once: "p2var.ini" is read twice, for new variables and for the table.
class OncePerText {
public:
  // Saves the current notifier and installs one that forwards each text only the first time. The
  // destructor puts the saved one back, also when the start throws.
  OncePerText() : saved_(ctx().Notifier) {
    ctx().Notifier = [this](const std::string &text) {
      // insert().second is false for a repeat. With no saved notifier the texts are only recorded.
      if (told_.insert(text).second && saved_) saved_(text);
    };
  }
  ~OncePerText() { ctx().Notifier = saved_; }
  // Copying is deleted because the installed notifier captures this object's address.
  OncePerText(const OncePerText &) = delete;
  OncePerText &operator=(const OncePerText &) = delete;

private:
  std::function<void(const std::string &)> saved_;
  std::set<std::string> told_;
};

} // namespace

void IgnoreFileSizeSignal() {
  std::signal(SIGXFSZ, SIG_IGN);
}

void StartUpCore(const SystemLocale &locale, const std::string &settingsFolder, StringTable *varGrid) {
  IgnoreFileSizeSignal();
  // Lives until StartUpCore returns, so repeats are dropped only within this start.
  OncePerText once;
  InitDecimalSeparator(locale.DecimalMark);
  ctx().ShortDateFormat = locale.ShortDateFormat;
  ctx().LongTimeFormat = locale.LongTimeFormat;
  InitAppList(settingsFolder);
  // Looked up at each report, so a rebound or reset LogPrn is always the one that prints.
  SetOPCUALog([](const std::string &text) { ctx().LogPrn.Print(text); });
  LoadParameterTables(settingsFolder, varGrid);
  ctx().Solver = SolveControls;
}

void ShutDownCore() {
  ctx().Busy = true;
  FreeAppList();
  for (TAttrEditor *table : {&ctx().VarParamTable, &ctx().VarSetParamTable, &ctx().ProcParamTable,
                             &ctx().EFParamTable, &ctx().RuleSetParamTable})
    table->Done();
}

std::string SettingsFolderFor(const std::string &programFolder) {
  // programFolder ends in a separator, so this names the folder inside it. Any error while
  // checking counts as not a directory and falls back to the working directory's folder.
  const std::string beside = programFolder + kDefaultSettingsFolder;
  std::error_code ec;
  return std::filesystem::is_directory(beside, ec) ? beside : kDefaultSettingsFolder;
}

std::string NoDisplayMessage(const std::function<const char *(const char *)> &env,
                             const std::vector<std::string> &args) {
  // A variable counts only when present and non-empty, so DISPLAY set to "" still counts as no
  // display.
  const auto set = [&env](const char *name) {
    const char *value = env(name);
    return value != nullptr && *value != '\0';
  };
  if (set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM")) return {};
  for (const std::string &arg : args)
    if (arg == "-platform" || arg == "--platform") return {};
  return "Нет дисплея: запустите программу через ./scripts/run.sh, через xvfb-run -a или с "
         "QT_QPA_PLATFORM=offscreen";
}

std::string VersionText() {
  return "1.0.40529";
}

std::string DayLogFolder(const std::string &programFolder) {
  return programFolder + "data" + "/" + "logs";
}

std::string DayLogFileName(const std::string &programFolder) {
  // A replaced ctx().Now decides which day's file is used.
  const double now = ctx().Now ? ctx().Now() : SystemNow();
  return DayLogFolder(programFolder) + "/" + FormatLocalDateTime(now, "yyyyMMdd") + ".log";
}

namespace {

void MakeDayLogFolder(const std::string &programFolder) {
  const std::string folder = DayLogFolder(programFolder);
  std::error_code ec;
  // Uses the error_code overloads, so only a failed creation stops the caller, as a zr::Error.
  if (!std::filesystem::is_directory(folder, ec)) {
    std::filesystem::create_directories(folder, ec);
    if (ec) throw Error("Не удалось создать папку " + folder);
  }
}

} // namespace

std::vector<std::string> LoadDayLog(const std::string &programFolder) {
  MakeDayLogFolder(programFolder);
  const std::string fileName = DayLogFileName(programFolder);
  std::error_code ec;
  // A missing file, or an error while checking for it, gives an empty list instead of an error.
  if (!std::filesystem::exists(fileName, ec)) return {};
  return ReadTextLines(fileName);
}

void AppendDayLog(const std::string &programFolder, const std::string &line) {
  MakeDayLogFolder(programFolder);
  const std::string fileName = DayLogFileName(programFolder);
  AppendFileWhole(fileName, line + "\n", true, kTextWriteFailure);
}

} // namespace zr
