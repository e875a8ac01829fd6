#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "LogicFixture.h"
#include "files/UnitArchive.h"

namespace zr::test {
namespace {

using ::testing::ElementsAre;

// The controller with the archive's own hooks, spied on as they are called.
class ArchiveBindingTest : public LogicTest {
protected:
  void SetUp() override {
    LogicTest::SetUp();
    app = &Create();
    app->Processors[0]->AddAndRegister(ctVar)->SetName("TI1");
    app->SetAllActive();
    Click(2);
    ui::Hooks &h = S().Hook;
    for (auto [hook, name] : std::initializer_list<std::pair<std::function<void()> *, const char *>>{
             {&h.AssignArchiveFile, "bind"}, {&h.WriteArchiveHeader, "header"}, {&h.WriteArchiveRow, "row"}})
      *hook = [this, real = *hook, name = std::string(name)] {
        calls.push_back(name);
        real();
      };
  }
  std::string Path(const std::string &name) const { return (program.Path() / name).string(); }
  static std::vector<std::string> Lines(const std::string &path) {
    std::vector<std::string> out;
    std::ifstream f(path);
    for (std::string line; std::getline(f, line);)
      out.push_back(line);
    return out;
  }
  // "..." beside the archive box: the next command binds the picked file.
  void Pick(const std::string &path) {
    SelectArchiveFile(path);
    S().ArchiveOn = false;
  }
  TApp *app = nullptr;
  std::vector<std::string> calls;
};

TEST_F(ArchiveBindingTest, CommandsBindAndOnlyTicksWrite) {
  logic->Run.OneStep();
  logic->Run.NSteps();
  logic->Run.ShowTrends();
  EXPECT_THAT(calls, ElementsAre("bind", "bind", "bind"));
  EXPECT_TRUE(S().ArchiveOn);
  EXPECT_FALSE(std::filesystem::exists(Path("arc.csv")));
  calls.clear();
  logic->Run.StartRun();
  logic->Run.Timer1Tick();
  logic->Run.Timer1Tick();
  EXPECT_THAT(calls, ElementsAre("bind", "header", "row", "row"));
  const auto lines = Lines(Path("arc.csv"));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[0].starts_with("SystemTime;App1.name;"));
  EXPECT_EQ(CountFields(lines[2]), CountFields(lines[0]));
}

TEST_F(ArchiveBindingTest, RebindingFollowsTheFile) {
  logic->Run.StartRun();
  logic->Run.Timer1Tick();
  logic->Run.StopRun();
  // A missing file: its first row comes after a header of its own.
  Pick(Path("second.csv"));
  logic->Run.StartRun();
  logic->Run.Timer1Tick();
  logic->Run.StopRun();
  EXPECT_EQ(Lines(Path("second.csv")).size(), 2u);
  EXPECT_EQ(Lines(Path("arc.csv")).size(), 2u);
  // A foreign archive is rotated into this layout.
  std::ofstream(Path("foreign.csv")) << "SystemTime;App1.name;Other;\n01.12.2025/10:00:00;прежнее;1;\n";
  Pick(Path("foreign.csv"));
  logic->Run.StartRun();
  logic->Run.Timer1Tick();
  logic->Run.StopRun();
  EXPECT_EQ(Lines(Path("foreign_old")).size(), 2u);
  const auto lines = Lines(Path("foreign.csv"));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[1].starts_with("01.12.2025/10:00:00;прежнее;"));
  // A file that is no archive: one error, the run stopped, the file untouched.
  std::ofstream(Path("notes.txt")) << "заметки\n";
  Pick(Path("notes.txt"));
  logic->Run.StartRun();
  logic->Run.Timer1Tick();
  EXPECT_EQ(boxes.Errors().size(), 1u);
  EXPECT_FALSE(logic->Run.Running());
  EXPECT_EQ(Lines(Path("notes.txt")), std::vector<std::string>{"заметки"});
}

} // namespace
} // namespace zr::test
