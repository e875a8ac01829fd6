/*
 * Tests the archive file as the run-time writer keeps it. The archive is rotated to an "_old" file
 * whenever the layout of its header changes, and the earlier rows are carried into the new layout
 * by column name. Rotation and appends are checked to be all-or-nothing under injected faults and
 * file size limits. A header digest, computed from the model, decides when rotation is due;
 * ArchiveDigest checks that it tracks only changes to the layout. The other tests run on
 * ArchiveRotation, an application with no processors whose archive path is set before each test.
 */
#include <csignal>
#include <functional>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include "ArchiveTestSupport.h"
#include "calc/znTune.h"
#include "files/Md5.h"
#include "model/znEF.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znVar.h"

namespace zr {
namespace {

using test::ArchiveTest;

// Known digests of fixed inputs, starting with the empty text.
TEST(ArchiveMd5, Rfc1321Vectors) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto &[text, digest] : cases)
    EXPECT_EQ(Md5Hex(text), digest) << text;
}

TEST(ArchiveNames, OldFileNames) {
  const std::pair<std::string, std::string> cases[] = {
      {"arc.csv", "arc_old"},
      {"arc", "arc_old"},
      {"arc.tar.csv", "arc_old"},
      {"./arc.csv", "./arc_old"},
      {"/data/v1.2/arc.csv", "/data/v1.2/arc_old"},
      {"/data/v1.2/arc", "/data/v1.2/arc_old"},
  };
  // The cases show that every extension of the file name is dropped, while dots in folder names
  // are kept. For example, "arc.tar.csv" becomes "arc_old" and "/data/v1.2/arc" becomes
  // "/data/v1.2/arc_old".
  for (const auto &[name, old] : cases)
    EXPECT_EQ(OldArchiveName(name), old) << name;
}

// A processor with a few objects; the changes below either keep the header or change it.
class ArchiveDigest : public ArchiveTest {
protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    p = AddApp().AddProcessor();
    for (int i = 0; i < 3; ++i)
      p->AddAndRegister(ctVar);
    p->AddAndRegister(ctEF);
    // The tune starts at one row and one column, so that setting VVN to 2 later counts as a
    // resize.
    auto *t = static_cast<TTune *>(p->AddAndRegister(ctTune));
    t->HVN = 1;
    t->VVN = 1;
  }
  TProc *p = nullptr;
};

TEST_F(ArchiveDigest, ShapeChangesRotateOthersDoNot) {
  struct Change {
    const char *What;
    std::function<void(TProc &)> Do;
    bool Rotates;
  };
  // The changes are applied in turn to one processor, and each is compared with the state the
  // previous one left. So "a role" judges a CV role against a variable that is already UV, and
  // removals act on objects added earlier.
  const Change changes[] = {
      {"a value", [](TProc &q) { q.Vars[0]->ProcValue = 5; }, false},
      {"a name", [](TProc &q) { q.Vars[1]->SetName("новое имя"); }, false},
      {"a mode", [](TProc &q) { q.Vars[1]->SetReqMode(cmActive); }, false},
      {"a tune flag", [](TProc &q) { q.Tunes[0]->Ctrl(1, 1) = 1; }, false},
      {"POV to UV", [](TProc &q) { q.Vars[2]->Role = vrUV; }, false},
      {"a role", [](TProc &q) { q.Vars[2]->Role = vrCV; }, true},
      {"a variable added", [](TProc &q) { q.AddAndRegister(ctVar); }, true},
      {"a formula added", [](TProc &q) { q.AddAndRegister(ctEF); }, true},
      {"a formula removed", [](TProc &q) { q.DeleteEF(0); }, true},
      {"a tune resized", [](TProc &q) { q.Tunes[0]->VVN = 2; }, true},
      {"a link added", [](TProc &q) { q.AddLink(); }, true},
      {"a watchdog added", [](TProc &q) { q.AddWDLink(); }, true},
      {"a server added", [](TProc &q) { q.AddServer(spUA); }, true},
      {"a variable removed", [](TProc &q) { q.DeleteVar(0); }, true},
      {"a processor added", [](TProc &q) { q.App()->AddProcessor(); }, true},
  };
  std::string before = HeaderDigest();
  // The digest must equal the MD5 of the full header text both before the changes and after each
  // one.
  EXPECT_EQ(before, Md5Hex(ArchiveHeaderText()));
  for (const auto &c : changes) {
    SCOPED_TRACE(c.What);
    c.Do(*p);
    const std::string after = HeaderDigest();
    // The cached check agrees with a full rebuild.
    EXPECT_EQ(after, Md5Hex(ArchiveHeaderText()));
    // Only a change to the layout may alter the digest; values, names, modes and flags must not.
    EXPECT_EQ(after != before, c.Rotates);
    before = after;
  }
}

// An archive whose header names moved, dropped and repeated columns, rotated into a header of an
// application without processors.
class ArchiveRotation : public ArchiveTest {
protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    TApp &app = AddApp();
    app.SetName("Прил");
    archive = Path("arc.csv");
    Archive().ArchiveFileName = archive;
  }
  std::string archive;
};

TEST_F(ArchiveRotation, CarriesEveryRowByColumnName) {
  // The source header has a column missing from the new layout (Gone), two columns named
  // App1.name, and no App1.comment column.
  std::string before = "SystemTime;App1.ProcN;Gone;App1.name;App1.name;\n";
  // A hundred thousand rows make the carry run over a large file, not just a line or two.
  const int rows = 100000;
  for (int i = 0; i < rows; ++i)
    before += "01.12.2025/10:00:00;" + std::to_string(i) + ";x;имя " + std::to_string(i) + ";second;\n";
  {
    std::ofstream(archive, std::ios::binary) << before;
    std::ofstream(Path("arc_old"), std::ios::binary) << "older";
  }
  // The header the model builds differs from the file's, so this write rotates first. The old
  // arc_old is replaced by the whole previous archive, and then one row is appended.
  WriteArchiveRow();
  EXPECT_EQ(Slurp(Path("arc_old")), before);
  const auto lines = Lines(archive);
  // The line count is the new header, the carried rows and the row just written.
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(rows) + 2);
  EXPECT_EQ(lines[0], ArchiveHeaderText());
  const auto names = Fields(lines[0]);
  const auto column = [&](const std::string &n) {
    return static_cast<std::size_t>(std::find(names.begin(), names.end(), n) - names.begin());
  };
  // The rows checked are the first, the second, the middle one and the last carried one.
  for (int i : {0, 1, rows / 2, rows - 1}) {
    const auto f = Fields(lines[static_cast<std::size_t>(i) + 1]);
    ASSERT_EQ(f.size(), names.size());
    EXPECT_EQ(f[0], "01.12.2025/10:00:00");
    EXPECT_EQ(f[column("App1.ProcN")], std::to_string(i));
    // The first of two namesakes wins; texts are copied as they are.
    EXPECT_EQ(f[column("App1.name")], "имя " + std::to_string(i));
    EXPECT_EQ(f[column("App1.comment")], "");
  }
  const auto last = Fields(lines.back());
  // The appended row is stamped by the fixture's clock.
  EXPECT_EQ(last[0], "10.12.2025/14:05:09");
  EXPECT_EQ(last[column("App1.name")], "Прил");
  EXPECT_EQ(Archive().StoredHeaderDigest, Md5Hex(lines[0]));
  // Only the archive and its rotated copy are left, with no temporaries from the writes.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"arc.csv", "arc_old"}));
}

TEST_F(ArchiveRotation, AFaultAtAnyStageChangesNothing) {
  WriteArchiveHeader();
  WriteArchiveRow();
  WriteArchiveRow();
  std::ofstream(Path("arc_old"), std::ios::binary) << "older";
  // The added processor changes the header, so the next write must rotate.
  AppAt(0)->AddProcessor();
  const std::string archiveBefore = Slurp(archive);
  const std::string digestBefore = Archive().StoredHeaderDigest;
  // Two files of three stages each.
  for (int fault = 0; fault < 6; ++fault) {
    SCOPED_TRACE(fault);
    int calls = 0;
    SetAtomicWriteFaultHook([&](AtomicWriteStage) {
      if (calls++ == fault) throw Error("сбой");
    });
    EXPECT_THROW(WriteArchiveRow(), Error);
    EXPECT_EQ(Slurp(archive), archiveBefore);
    EXPECT_EQ(Slurp(Path("arc_old")), "older");
    EXPECT_EQ(Archive().StoredHeaderDigest, digestBefore);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"arc.csv", "arc_old"}));
  }
  SetAtomicWriteFaultHook(nullptr);
  // With the hook removed the same rotation goes through, which shows that the failed passes left
  // nothing in its way.
  WriteArchiveRow();
  EXPECT_EQ(Slurp(Path("arc_old")), archiveBefore);
  const auto lines = Lines(archive);
  // The new archive has a header, the two carried rows and one new row. The carried rows have as
  // many fields as the new header.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(CountFields(lines[1]), CountFields(lines[0]));
  EXPECT_EQ(CountFields(lines[3]), CountFields(lines[0]));
}

TEST_F(ArchiveRotation, AFailedAppendIsCutBack) {
  WriteArchiveHeader();
  WriteArchiveRow();
  const std::string before = Slurp(archive);
  // A file size limit makes the write stop part-way through the row.
  auto *old = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // Ten bytes past the current size lets the append start but not finish, so a partial row is
  // written and must then be removed.
  small.rlim_cur = before.size() + 10;
  ::setrlimit(RLIMIT_FSIZE, &small);
  EXPECT_THROW(WriteArchiveRow(), Error);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old);
  EXPECT_EQ(Slurp(archive), before);
  WriteArchiveRow();
  EXPECT_EQ(Lines(archive).size(), 3u);
}

TEST_F(ArchiveRotation, TheHeaderFollowsTheFile) {
  // A missing file gets the header before its first row; so does one emptied meanwhile.
  WriteArchiveRow();
  // A missing file gets a header line before the row.
  EXPECT_EQ(Lines(archive).size(), 2u);
  std::ofstream(archive, std::ios::trunc);
  WriteArchiveRow();
  // After the file is emptied, the next write puts the header back on top.
  EXPECT_EQ(Lines(archive), (std::vector<std::string>{ArchiveHeaderText(), Lines(archive)[1]}));

  // A foreign archive is rotated into this layout.
  const std::string foreign = Path("other.csv");
  std::ofstream(foreign, std::ios::binary) << "SystemTime;App1.name;X;\n01.01.2025/00:00:00;старое;1;\n";
  SelectArchiveFile(foreign);
  // Picking and binding the other file makes it the archive. Its header differs, so it is rotated
  // to other_old, and its value under App1.name is carried into the new layout.
  AssignArchiveFile(foreign);
  WriteArchiveRow();
  EXPECT_EQ(Slurp(Path("other_old")), "SystemTime;App1.name;X;\n01.01.2025/00:00:00;старое;1;\n");
  const auto lines = Lines(foreign);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], ArchiveHeaderText());
  EXPECT_EQ(Fields(lines[1])[1], "старое");

  // A file that is no archive is refused and left as it is, by rows and by the start alike.
  const std::string text = Path("notes.txt");
  std::ofstream(text, std::ios::binary) << "заметки\n";
  SelectArchiveFile(text);
  AssignArchiveFile(text);
  // A text that is not an archive stops both the row write and the header write. No rotated copy
  // is made, and the text stays as it was.
  EXPECT_THROW(WriteArchiveRow(), Error);
  EXPECT_THROW(WriteArchiveHeader(), Error);
  EXPECT_EQ(Slurp(text), "заметки\n");
  EXPECT_FALSE(std::filesystem::exists(Path("notes_old")));
}

TEST_F(ArchiveRotation, BindingOncePerRun) {
  Archive().ArchiveFileName.clear();
  // An empty name leaves archiving off.
  AssignArchiveFile("");
  EXPECT_FALSE(Archive().ArchiveOn);
  AssignArchiveFile(archive);
  // The second binding in the run is ignored, and the first file stays the archive.
  AssignArchiveFile(Path("second.csv"));
  EXPECT_TRUE(Archive().ArchiveOn);
  EXPECT_EQ(Archive().ArchiveFileName, archive);
  // The start replaces an archive left by an earlier start.
  std::ofstream(archive, std::ios::binary) << "SystemTime;old;\nrow;1;\n";
  // Writing the header at the start discards the rows of an archive left by an earlier run.
  WriteArchiveHeader();
  EXPECT_EQ(Slurp(archive), ArchiveHeaderText() + "\n");
}

} // namespace
} // namespace zr
