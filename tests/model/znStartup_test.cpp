/*
 * Exercises the core's start-up and shut-down. StartUpCore takes the locale, installs the solver
 * and loads the attribute tables from a settings folder, notifying once per missing file;
 * ShutDownCore frees the applications and empties the tables. Further tests cover choosing the
 * settings folder beside the program, the one-line refusal when no display is available, the
 * per-day message log under data/logs, and the OPC UA load report. The file-size test runs in
 * child processes because it lowers the write limit and depends on the SIGXFSZ disposition that
 * StartUpCore leaves.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "model/znContext.h"
#include "model/znCreate.h"
#include "model/znError.h"
#include "model/znStartup.h"
#include "model/znTextFile.h"
#include "servers/OPCUA.h"
#include "support/ChildProcess.h"
#include "support/ContextFixture.h"
#include "support/TempDir.h"

namespace zr {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::EndsWith;
using ::testing::IsEmpty;

// Notices and message-log lines are collected in notes and logged, so tests can check what reached
// the user.
class StartupTest : public test::ContextTest {
protected:
  void SetUp() override {
    test::ContextTest::SetUp();
    ctx().Notifier = [this](const std::string &s) { notes.push_back(s); };
    ctx().LogPrn.SetCallback([this](const std::string &s) { logged.push_back(s); });
  }
  // The OPC UA log binding is cleared before the base teardown, so no binding outlives this
  // fixture's vectors.
  void TearDown() override {
    SetOPCUALog(nullptr);
    test::ContextTest::TearDown();
  }
  std::vector<std::string> notes;
  std::vector<std::string> logged;
};

TEST_F(StartupTest, TakesTheLocaleAndLoadsTheTablesOrWarnsOncePerMissingFile) {
  test::TempDir empty;
  // The folder is passed with its trailing slash, and each expected notice holds that folder
  // followed directly by the file name.
  const std::string elsewhere = empty.Path().string() + "/data/settings/";
  std::vector<std::string> missing;
  for (const char *file : {"p2var.ini", "p2vs.ini", "p2proc.ini", "p2ef.ini", "p2rs.ini"})
    missing.push_back("Файл " + elsewhere + file + " на указанном месте не обнаружено!");

  struct Case {
    SystemLocale locale;
    std::string folder;
    int varRows;
    std::vector<std::string> notes;
  };
  // The real settings give 116 variable rows and no notice. The empty folder gives 0 rows and one
  // notice per file, in the order p2var, p2vs, p2proc, p2ef, p2rs.
  const Case cases[] = {
      {{',', "dd.MM.yyyy", "HH:mm:ss"}, std::string(ZR_SETTINGS_DIR) + "/", 116, {}},
      {{'.', "d MMM yyyy", "h:mm:ss AP"}, elsewhere, 0, missing},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.folder);
    ResetContext();
    // The notifier is set again after each ResetContext, so this case's notices are the ones
    // collected.
    ctx().Notifier = [this](const std::string &s) { notes.push_back(s); };
    notes.clear();
    StartUpCore(c.locale, c.folder);
    EXPECT_EQ(ctx().DecimalMark, c.locale.DecimalMark);
    EXPECT_EQ(ctx().ShortDateFormat, c.locale.ShortDateFormat);
    EXPECT_EQ(ctx().LongTimeFormat, c.locale.LongTimeFormat);
    // Both variable tables come from p2var.ini, so they hold the same count.
    EXPECT_EQ(ctx().VarParamTable.Count(), c.varRows);
    EXPECT_EQ(ctx().VarStartupTable.Count(), c.varRows);
    EXPECT_TRUE(ctx().Busy);
    EXPECT_NE(ctx().AppFile, nullptr);
    // "p2var.ini" is read twice, yet each missing file is told once.
    EXPECT_THAT(notes, ElementsAreArray(c.notes));
  }
  // Only the start folds repeats: later notices all reach the user.
  notes.clear();
  ctx().Notifier("снова");
  ctx().Notifier("снова");
  EXPECT_THAT(notes, ElementsAre("снова", "снова"));

  // Close: the applications are freed and the tables released, so every checked write is refused.
  ResetContext();
  EXPECT_FALSE(ctx().Solver); // the reset leaves the solver out; the start installs it
  StartUpCore({}, std::string(ZR_SETTINGS_DIR) + "/");
  EXPECT_TRUE(ctx().Solver);
  // This check confirms the process table is loaded before shut-down empties it.
  ASSERT_EQ(ctx().ProcParamTable.AccessCharOf("heisalive"), 'a');
  NewDefaultApp();
  // ShutDownCore is seen to set Busy back to true and to leave no application.
  ctx().Busy = false; // as after the first application is created
  ShutDownCore();
  EXPECT_TRUE(ctx().Busy);
  EXPECT_EQ(AppCount(), 0);
  for (const TAttrEditor *t : {&ctx().VarParamTable, &ctx().VarSetParamTable, &ctx().ProcParamTable,
                               &ctx().EFParamTable, &ctx().RuleSetParamTable})
    EXPECT_EQ(t->Count(), 0);
}

TEST_F(StartupTest, OPCUAReportsReachTheMessageLog) {
  StartUpCore({}, std::string(ZR_SETTINGS_DIR) + "/");
  // The test needs the failing load; where the library does load, it is freed and the test
  // skipped.
  if (AcquireOPCUALibrary()) {
    FreeOPCUALibrary();
    GTEST_SKIP() << "the OPC UA library is installed where the system loader finds it";
  }
  // The binding's report is one text; a sink rebound after start-up still receives it.
  std::vector<std::string> later;
  ctx().LogPrn.SetCallback([&later](const std::string &s) { later.push_back(s); });
  // The failed load sends one report to the sink bound now. logged holds exactly one, from the
  // check above, so StartUpCore put nothing in the message log.
  EXPECT_FALSE(AcquireOPCUALibrary());
  ASSERT_EQ(later.size(), 1u);
  EXPECT_THAT(later[0], EndsWith("\nПодключение по протоколу OPC UA не доступно."));
  EXPECT_EQ(logged.size(), 1u); // the first attempt, before the rebinding
}

// SettingsFolderFor returns the absolute <program>data/settings/ only when that path is a folder.
// A plain file there, or no such path, falls back to the relative "data/settings/".
TEST(StartupFolders, SettingsBesideTheProgramComeFirst) {
  test::TempDir top;
  const std::string withSettings = top.Path().string() + "/with/";
  const std::string withFile = top.Path().string() + "/file/";
  const std::string without = top.Path().string() + "/without/";
  std::filesystem::create_directories(withSettings + "data/settings");
  std::filesystem::create_directories(withFile + "data");
  // A regular file at file/data/settings makes the path exist without being a folder.
  top.Write("file/data/settings", "not a folder");
  std::filesystem::create_directories(without);

  const struct {
    std::string program, expected;
  } cases[] = {
      {withSettings, withSettings + "data/settings/"},
      {withFile, "data/settings/"},
      {without, "data/settings/"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(SettingsFolderFor(c.program), c.expected) << c.program;
}

TEST(StartupFolders, NoDisplayIsOneLineNamingTheWaysToStart) {
  using Env = std::vector<std::pair<const char *, const char *>>;
  // Empty text lets start-up go on. A non-empty DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM is
  // enough, as is a -platform or --platform option with a value. Empty variables count as absent,
  // and a bare "platform" word is not the option.
  const struct {
    Env env;
    std::vector<std::string> args;
    bool refused;
  } cases[] = {
      {{}, {"morvane-zr"}, true},
      {{{"DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}}, {"morvane-zr"}, true},
      {{}, {"morvane-zr", "platform"}, true},
      {{{"DISPLAY", ":0"}}, {"morvane-zr"}, false},
      {{{"WAYLAND_DISPLAY", "wayland-0"}}, {"morvane-zr"}, false},
      {{{"QT_QPA_PLATFORM", "offscreen"}}, {"morvane-zr"}, false},
      {{}, {"morvane-zr", "-platform", "offscreen"}, false},
      {{}, {"morvane-zr", "--platform", "vnc"}, false},
  };
  for (const auto &c : cases) {
    // Looks the name up in the case's pairs and gives nullptr for a missing one, as getenv does.
    const auto env = [&c](const char *name) -> const char * {
      for (const auto &[key, value] : c.env)
        if (std::string(key) == name) return value;
      return nullptr;
    };
    const std::string text = NoDisplayMessage(env, c.args);
    SCOPED_TRACE(c.args.back());
    if (!c.refused) {
      EXPECT_THAT(text, IsEmpty());
      continue;
    }
    // A refusal is a single line that names all three ways to start.
    EXPECT_EQ(text.find('\n'), std::string::npos);
    for (const char *way : {"./scripts/run.sh", "xvfb-run", "QT_QPA_PLATFORM=offscreen"})
      EXPECT_NE(text.find(way), std::string::npos) << way;
  }
}

// Reads in binary mode so line ends come back byte for byte, which the CR LF and exact-content
// checks rely on.
std::string ReadAll(const std::string &fileName) {
  std::ifstream in(fileName, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The day's file is <folder>data/logs/<day stamp>.log, with the stamp taken from ctx().Now.
// LoadDayLog creates the folder when needed and returns the lines; AppendDayLog writes each line
// followed by "\n", empty ones included.
TEST_F(StartupTest, DayLogKeepsEveryRunOfTheDay) {
  test::TempDir program;
  const std::string folder = program.Path().string() + "/";
  // 46000.5 is noon on 9 December 2025.
  EXPECT_EQ(DayLogFileName(folder), folder + "data/logs/20251209.log");

  // First run: no folder yet, so it is created and the log starts empty.
  EXPECT_THAT(LoadDayLog(folder), IsEmpty());
  EXPECT_TRUE(std::filesystem::is_directory(folder + "data/logs"));
  for (const char *line : {"09.12.2025 12:00:00 | Приложение загружено!", "", "второй | ряд"})
    AppendDayLog(folder, line);
  EXPECT_EQ(ReadAll(DayLogFileName(folder)), "09.12.2025 12:00:00 | Приложение загружено!\n\nвторой | ряд\n");

  // Second run on the same day sees the first run's lines and adds its own behind them.
  EXPECT_THAT(LoadDayLog(folder),
              ElementsAre("09.12.2025 12:00:00 | Приложение загружено!", "", "второй | ряд"));
  AppendDayLog(folder, "третий");
  EXPECT_THAT(LoadDayLog(folder),
              ElementsAre("09.12.2025 12:00:00 | Приложение загружено!", "", "второй | ряд", "третий"));

  // A file written elsewhere with CR LF line ends reads as the same lines.
  program.Write("data/logs/20251209.log", "a\r\nb\r\n");
  // LoadDayLog drops the CR of CR LF ends.
  EXPECT_THAT(LoadDayLog(folder), ElementsAre("a", "b"));

  // Another day has a file of its own; a removed folder is made again by the next line.
  ctx().Now = [] { return 46001.25; };
  // 46001.25 falls on the day after that of 46000.5, so another file name is read; being absent,
  // it gives no lines.
  EXPECT_THAT(LoadDayLog(folder), IsEmpty());
  std::filesystem::remove_all(folder + "data");
  AppendDayLog(folder, "после полуночи");
  EXPECT_EQ(ReadAll(folder + "data/logs/20251210.log"), "после полуночи\n");
}

TEST_F(StartupTest, DayLogThatCannotBeWrittenRaises) {
  test::TempDir program;
  const std::string folder = program.Path().string() + "/";
  // A folder in the way of today's file.
  std::filesystem::create_directories(folder + "data/logs/20251209.log");
  try {
    AppendDayLog(folder, "строка");
    FAIL() << "no error";
  } catch (const Error &e) {
    // The error text carries the file name and the system's reason for the failed write.
    EXPECT_EQ(std::string(e.what()),
              "Ошибка: не удалось записать файл " + folder + "data/logs/20251209.log: Is a directory");
  }
  // A file in the way of the log folder stops the start with a message.
  std::filesystem::remove_all(folder + "data");
  program.Write("data", "not a folder");
  // A file named data in place of the folder makes LoadDayLog raise Error instead of returning
  // lines.
  EXPECT_THROW(LoadDayLog(folder), Error);
}

TEST_F(StartupTest, WritesThatMeetTheFileSizeLimitFailWithAMessageOnceTheCoreHasStarted) {
  test::TempDir program;
  const std::string folder = program.Path().string() + "/";
  // Before the limit, the script holds 6 bytes and the log 13 ("первая" is 12 bytes in UTF-8, plus
  // "\n"), both under the 64-byte limit set below.
  const std::string script = program.Write("script.txt", "x = 1\n");
  AppendDayLog(folder, "первая");
  const std::string log = DayLogFileName(folder);
  const std::string longLine(200, 'z');
  for (bool started : {false, true}) {
    SCOPED_TRACE(started);
    // Each case runs in a child process, so the lowered limit and the signal disposition never
    // reach the test runner; report carries the caught errors back.
    const auto end = test::RunInChild([&](std::string &report) {
      // SIGXFSZ is reset to its default, which ends the process, so any other outcome is the
      // disposition StartUpCore sets.
      std::signal(SIGXFSZ, SIG_DFL);
      if (started) StartUpCore({}, std::string(ZR_SETTINGS_DIR) + "/");
      // Only the soft limit is lowered, to 64 bytes, below the 201 bytes each long write needs.
      rlimit small{};
      ::getrlimit(RLIMIT_FSIZE, &small);
      small.rlim_cur = 64;
      ::setrlimit(RLIMIT_FSIZE, &small);
      for (const auto &write : std::vector<std::function<void()>>{[&] { WriteTextLines(script, {longLine}); },
                                                                  [&] { AppendDayLog(folder, longLine); }}) {
        try {
          write();
        } catch (const Error &e) {
          report += std::string(e.what()) + "\n";
        }
      }
      return 0;
    });
    if (started) {
      EXPECT_TRUE(end.Exited);
      EXPECT_EQ(end.Code, 0);
      EXPECT_EQ(end.Report, "Ошибка: не удалось записать файл " + script + ": File too large\n" +
                                "Ошибка: не удалось записать файл " + log + ": File too large\n");
    } else {
      EXPECT_FALSE(end.Exited) << "without the core's start the signal ends the process";
      // When the child did not exit, Code holds the signal that ended it.
      EXPECT_EQ(end.Code, SIGXFSZ);
    }
    // In both cases the script keeps its old text, so a failed rewrite does not truncate it.
    EXPECT_EQ(ReadAll(script), "x = 1\n");
    EXPECT_EQ(ReadAll(log), "первая\n") << "no part of the long line is kept";
  }
}

} // namespace
} // namespace zr
