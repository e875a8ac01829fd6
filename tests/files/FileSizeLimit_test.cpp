// Saves and archive rows that meet the file size limit, in child processes that start the core as
// the program does: they fail with a message and leave the files as they were.
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include <sys/resource.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ArchiveTestSupport.h"
#include "files/znFile.h"
#include "model/znError.h"
#include "model/znStartup.h"
#include "support/ChildProcess.h"

namespace zr {
namespace {

class FileSizeLimit : public test::ArchiveTest {
protected:
  // Runs body in a child that starts the core and may then write files of at most limit bytes.
  static test::ChildEnd Limited(std::size_t limit, const std::function<int(std::string &)> &body) {
    return test::RunInChild([&](std::string &report) {
      std::signal(SIGXFSZ, SIG_DFL);
      StartUpCore({}, std::string(ZR_SETTINGS_DIR) + "/");
      rlimit small{};
      ::getrlimit(RLIMIT_FSIZE, &small);
      small.rlim_cur = limit;
      if (::setrlimit(RLIMIT_FSIZE, &small) != 0) return 100;
      return body(report);
    });
  }
};

TEST_F(FileSizeLimit, ASaveReportsTheErrorAndKeepsTheOldFile) {
  const std::int32_t index = NewDefaultApp();
  TApp &app = *AppAt(index);
  const std::string name = Path("plant");
  ASSERT_TRUE(ctx().AppFile->SaveApp(index, name));
  const std::string old = Slurp(name + ".json");
  ASSERT_GT(old.size(), 1000u);
  app.AddProcessor();

  const auto end = Limited(old.size() / 2, [&](std::string &report) {
    ctx().LogPrn.SetCallback([&report](const std::string &line) { report += line + "\n"; });
    return ctx().AppFile->SaveApp(index, name) ? 1 : 0;
  });
  EXPECT_TRUE(end.Exited) << "not killed by the limit's signal";
  EXPECT_EQ(end.Code, 0) << "the save reports failure";
  // After the pre-save check's findings.
  EXPECT_THAT(end.Report, testing::EndsWith("\nОшибка при сохранении приложения " + app.Name +
                                            "\nОшибка записи файла " + name + ".json: File too large\n"));
  EXPECT_EQ(Slurp(name + ".json"), old);
  EXPECT_EQ(Entries(), std::vector<std::string>{"plant.json"});
}

TEST_F(FileSizeLimit, AnArchiveRowOrRotationIsCutBackToTheLastWholeRow) {
  AddApp().SetName("Прил");
  const std::string archive = Path("arc.csv");
  Archive().ArchiveFileName = archive;
  WriteArchiveHeader();
  WriteArchiveRow();
  const std::string before = Slurp(archive);
  const auto rowUnderLimit = [&](std::string &report) {
    try {
      WriteArchiveRow();
    } catch (const Error &e) {
      report = e.what();
      return 0;
    }
    return 1;
  };
  const std::string tooLarge = "Ошибка записи файла " + archive + ": File too large";

  // The row stops part way through.
  auto end = Limited(before.size() + 10, rowUnderLimit);
  EXPECT_TRUE(end.Exited);
  EXPECT_EQ(end.Code, 0);
  EXPECT_EQ(end.Report, tooLarge);
  EXPECT_EQ(Slurp(archive), before);

  // A new shape: the rotated archive would outgrow the limit, so nothing is rotated.
  AppAt(0)->AddProcessor();
  end = Limited(before.size() + 10, rowUnderLimit);
  EXPECT_TRUE(end.Exited);
  EXPECT_EQ(end.Code, 0);
  EXPECT_EQ(end.Report, tooLarge);
  EXPECT_EQ(Slurp(archive), before);
  EXPECT_EQ(Entries(), std::vector<std::string>{"arc.csv"});

  // Without the limit the next row rotates and appends.
  WriteArchiveRow();
  EXPECT_EQ(Slurp(Path("arc_old")), before);
  const auto lines = Lines(archive);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(CountFields(lines[1]), CountFields(lines[0]));
  EXPECT_EQ(CountFields(lines[2]), CountFields(lines[0]));
}

} // namespace
} // namespace zr
