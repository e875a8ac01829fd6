// Writes killed at every stage and at random moments, in child processes: the target is always
// whole, and what a killed write leaves is removed by a later write once it is old enough.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "files/znAtomicWrite.h"
#include "model/znError.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace zr {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Leaves room for tests that run writes in child processes. TearDown resets both the fault hook
// and the temporary mode, so no setting carries into another test.
class AtomicWriteKill : public ::testing::Test {
protected:
  void TearDown() override {
    SetAtomicWriteFaultHook(nullptr);
    SetAtomicWriteNamedTemporaries(false);
  }
  // The temporaries of plant.json in the folder.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> out;
    for (const auto &e : fs::directory_iterator(dir.Path())) {
      const std::string name = e.path().filename().string();
      // Only names with this exact prefix are counted. Look-alikes for other targets or without
      // the leading dot are checked on their own below.
      if (name.starts_with(".plant.json.tmp-")) out.push_back(name);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  test::TempDir dir;
  const std::string target = dir.Write("plant.json", "old");
};

TEST_F(AtomicWriteKill, AKillAtAnyStageLeavesTheOldFileAndLaterWritesTidyUp) {
  // Look-alikes that are no temporaries of this target, or not ours to remove, all dated back.
  for (const char *name : {".plant.json.tmp-short", ".plant.json.tmp-AB_123", ".other.json.tmp-ABC123",
                           "plant.json.tmp-ABC123", ".plant.json.tmp-OTHER1"})
    dir.Write(name, "x");
  // This symbolic link has the temporary's prefix yet points at the target itself, so it must not
  // be removed.
  fs::create_symlink("plant.json", dir.Path() / ".plant.json.tmp-LINK00");
  // Another user's file, where this test may give one away.
  if (::lchown((dir.Path() / ".plant.json.tmp-OTHER1").c_str(), 65534, 65534) != 0)
    fs::remove(dir.Path() / ".plant.json.tmp-OTHER1");
  // Every file but the target is dated back, so these files are old enough to be removed if they
  // were ever treated as leftovers.
  for (const auto &e : fs::directory_iterator(dir.Path()))
    if (e.path().filename() != "plant.json") dir.Age(e.path().filename().string());
  // The strangers are the prefixed files that exist now. After the clean-up writes below, exactly
  // these must remain.
  const std::vector<std::string> strangers = Leftovers();

  struct Case {
    bool named;
    AtomicWriteStage stage;
    std::size_t left; // temporaries the kill leaves
  };
  // With unnamed temporaries, a kill before the Linked stage leaves nothing in the folder. Named
  // ones leave one temporary from Created on.
  const Case cases[] = {
      {false, AtomicWriteStage::Created, 0}, {false, AtomicWriteStage::Written, 0},
      {false, AtomicWriteStage::Synced, 0},  {false, AtomicWriteStage::Linked, 1},
      {true, AtomicWriteStage::Created, 1},  {true, AtomicWriteStage::Written, 1},
      {true, AtomicWriteStage::Synced, 1},   {true, AtomicWriteStage::Linked, 1},
  };
  int round = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "named " << c.named << ", stage " << static_cast<int>(c.stage));
    const std::string before = Slurp(target);
    // The child raises SIGKILL when the hook reaches the chosen stage, so no handler or destructor
    // runs.
    const auto end = test::RunInChild([&](std::string &) {
      SetAtomicWriteNamedTemporaries(c.named);
      SetAtomicWriteFaultHook([&](AtomicWriteStage at) {
        if (at == c.stage) std::raise(SIGKILL);
      });
      WriteFileAtomic(target, std::string(100000, 'k'));
      return 0;
    });
    EXPECT_FALSE(end.Exited);
    // The child ended by the signal, not by exiting, and the target still holds its previous
    // content.
    EXPECT_EQ(end.Code, SIGKILL);
    EXPECT_EQ(Slurp(target), before);
    const auto left = Leftovers();
    EXPECT_EQ(left.size(), strangers.size() + c.left);

    // A young leftover may be a write going on elsewhere: it stays. An old one goes.
    SetAtomicWriteNamedTemporaries(c.named);
    const std::string next = "write " + std::to_string(++round);
    // The first write after the kill leaves the fresh leftover alone, because it is still young.
    WriteFileAtomic(target, next);
    EXPECT_EQ(Slurp(target), next);
    EXPECT_EQ(Leftovers(), left);
    for (const std::string &name : left)
      dir.Age(name);
    // Once the leftover is dated back, the next write removes it but keeps every stranger.
    WriteFileAtomic(target, next + "!");
    EXPECT_EQ(Slurp(target), next + "!");
    EXPECT_EQ(Leftovers(), strangers);
    // The two files without the matching prefix are never touched.
    EXPECT_TRUE(fs::exists(dir.Path() / ".other.json.tmp-ABC123"));
    EXPECT_TRUE(fs::exists(dir.Path() / "plant.json.tmp-ABC123"));
  }
}

TEST_F(AtomicWriteKill, WritesKilledAtRandomMomentsNeverLeaveAPartFile) {
  const std::string a(300000, 'a'), b(200000, 'b');
  // A fixed seed repeats the same delays on every run.
  std::mt19937 random(20251209);
  std::uniform_int_distribution<int> delay(0, 15000);
  for (int round = 0; round < 40; ++round) {
    // Odd rounds use named temporaries and even rounds unnamed ones.
    const bool named = round % 2 == 1;
    test::ChildProcess child([&](std::string &) {
      SetAtomicWriteNamedTemporaries(named);
      for (;;) {
        WriteFileAtomic(target, a);
        WriteFileAtomic(target, b);
      }
      return 0;
    });
    // The child is killed after 0 to 15 ms, somewhere in its endless loop of writes.
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    const auto end = child.Kill();
    ASSERT_FALSE(end.Exited) << end.Report;
    const std::string now = Slurp(target);
    // Whatever the moment of the kill, the target is one whole content and never a mix or a cut.
    EXPECT_TRUE(now == "old" || now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
  }
  // All leftovers from the forty kills are dated back, so the final write clears them.
  for (const std::string &name : Leftovers())
    dir.Age(name);
  WriteFileAtomic(target, "last");
  EXPECT_EQ(Slurp(target), "last");
  EXPECT_TRUE(Leftovers().empty());
  std::vector<std::string> all;
  for (const auto &e : fs::directory_iterator(dir.Path()))
    all.push_back(e.path().filename().string());
  // Only the target is left in the folder.
  EXPECT_EQ(all, std::vector<std::string>{"plant.json"});
}

// Unlike a kill, a thrown error lets the write clean up at once. No temporary stays at any stage,
// whatever its age.
TEST_F(AtomicWriteKill, AFailureAtAnyStageLeavesNothingWhateverTheTemporary) {
  for (bool named : {false, true})
    for (AtomicWriteStage stage : {AtomicWriteStage::Created, AtomicWriteStage::Written,
                                   AtomicWriteStage::Synced, AtomicWriteStage::Linked}) {
      SCOPED_TRACE(testing::Message() << "named " << named << ", stage " << static_cast<int>(stage));
      SetAtomicWriteNamedTemporaries(named);
      SetAtomicWriteFaultHook([stage](AtomicWriteStage at) {
        if (at == stage) throw Error("сбой");
      });
      EXPECT_THROW(WriteFileAtomic(target, "new"), Error);
      EXPECT_EQ(Slurp(target), "old");
      EXPECT_TRUE(Leftovers().empty());
    }
}

TEST(AtomicWriteFailure, MessagesNameTheFileAndTheCause) {
  test::TempDir dir;
  const std::string missing = (dir.Path() / "нет" / "plant.json").string();
  const std::string folder = (dir.Path() / "folder").string();
  fs::create_directory(folder);
  struct Case {
    std::function<void()> write;
    std::string message;
  };
  // The default prefix comes first, then the path and the system's error text. A given prefix
  // replaces the default one, and a folder as a target gets its own cause.
  const Case cases[] = {
      {[&] { WriteFileAtomic(missing, "x"); },
       "Ошибка записи файла " + missing + ": No such file or directory"},
      {[&] { WriteFileAtomic(missing, "x", "Ошибка: не удалось записать файл "); },
       "Ошибка: не удалось записать файл " + missing + ": No such file or directory"},
      {[&] { WriteFileAtomic(folder, "x"); }, "Ошибка записи файла " + folder + ": это не обычный файл"},
      {[&] { AppendFileWhole(missing, "x", true); },
       "Ошибка записи файла " + missing + ": No such file or directory"},
      {[&] { AppendFileWhole(folder, "x", false, "Ф "); }, "Ф " + folder + ": Is a directory"},
  };
  for (const Case &c : cases) {
    try {
      c.write();
      ADD_FAILURE() << "no error: " << c.message;
    } catch (const Error &e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  // Appending creates the file only when asked to.
  const std::string log = (dir.Path() / "day.log").string();
  // Without the create flag, appending to a missing file fails. With the flag the file is made,
  // and later appends add to its end.
  EXPECT_THROW(AppendFileWhole(log, "a\n"), Error);
  AppendFileWhole(log, "a\n", true);
  AppendFileWhole(log, "b\n");
  EXPECT_EQ(Slurp(log), "a\nb\n");
}

} // namespace
} // namespace zr
