/*
 * Tests page operations on the processor pages. These cover choosing an archive file and writing
 * the initial-conditions grid back into the variables of the operator-view set. They also cover
 * the cell looks (background and alignment) of several grids, one-column wheel scrolling, and the
 * mimic-diagram page. File dialogs and the canvas are replaced by the fakes below, so each test
 * scripts the dialog answers and then reads back what was asked or loaded. Before each test the
 * fixture creates one application, takes its first processor and calls Click(2).
 */
#include <gmock/gmock.h>

#include <deque>

#include "LogicFixture.h"
#include "model/znMnemo.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "ui/logic/AllVarAttributes.h"
#include "ui/logic/GridLook.h"
#include "ui/logic/MnemoPage.h"
#include "ui/logic/PageOps.h"

namespace zr::test {
namespace {

using namespace zr::ui;
using ::testing::ElementsAre;

// File dialogs answered from a queue ("" cancels); what each was asked is kept.
class FakeFiles : public FileChooser {
public:
  // Answers are used front first, one per call. With an empty queue the call fails just as a
  // cancelled dialog does.
  std::deque<std::string> Answers;
  // Every title asked for is kept, including cancelled calls, so tests can count the dialogs
  // opened.
  std::vector<std::string> Titles;
  bool ChooseFile(const std::string &title, const std::string &, std::string &path) override {
    Titles.push_back(title);
    if (Answers.empty()) return false;
    path = Answers.front();
    Answers.pop_front();
    // A queued empty string still sets path but reports a cancel.
    return !path.empty();
  }
};

// A canvas that keeps the pictures it was asked to load and draws nothing.
class FakeCanvas : public IMnemoCanvas {
public:
  // Holds paths in the order LoadBackground received them. The other overrides ignore their
  // arguments, and TextExtent returns a value-initialised extent.
  std::vector<std::string> Loaded;
  void LoadBackground(const std::string &path) override { Loaded.push_back(path); }
  void SetBrushColor(TMnemoColor) override {}
  void SetPenColor(TMnemoColor) override {}
  void Rectangle(const TMnemoRect &) override {}
  void SetFont(const std::string &, std::int32_t, TMnemoColor) override {}
  TMnemoTextExtent TextExtent(const std::string &) override { return {}; }
  void TextOut(std::int32_t, std::int32_t, const std::string &) override {}
};

class PageOpsTest : public LogicTest {
protected:
  void SetUp() override {
    LogicTest::SetUp();
    app = &Create();
    proc = app->Processors[0].get();
    Click(2);
  }
  // Fetches the new variable as the last one by index, so it relies on AddAndRegister appending to
  // the end of the processor's variables.
  TVar &AddVar(const std::string &name, TVarRole role, TVarIo io = ioBasic) {
    proc->AddAndRegister(ctVar)->SetName(name);
    TVar &v = proc->VarAt(proc->VarCount() - 1);
    v.Role = role;
    v.Io = io;
    return v;
  }
  TApp *app = nullptr;
  TProc *proc = nullptr;
  FakeFiles files;
};

TEST_F(PageOpsTest, ArchiveBoxChoiceFillsTheBoxAndTheNextRunBindsIt) {
  // The first AssignArchiveFile turns ArchiveOn on and fixes the default file name, which the
  // cancelled choice must leave alone.
  S().Hook.AssignArchiveFile();
  ASSERT_TRUE(S().ArchiveOn);
  const std::string first = Archive().ArchiveFileName;
  // The first answer cancels and the second picks a csv in the program folder, so the two calls
  // below use up the queue.
  files.Answers = {"", program.Path().string() + "/другой.csv"};
  EXPECT_FALSE(ChooseArchiveFile(S(), files)); // cancelled: nothing changes
  EXPECT_TRUE(S().ArchiveOn);
  EXPECT_EQ(Archive().ArchiveFileName, first);
  EXPECT_TRUE(ChooseArchiveFile(S(), files));
  EXPECT_THAT(files.Titles, ElementsAre("Выбор файла архива.", "Выбор файла архива."));
  // A choice only fills the box text and turns ArchiveOn off. ArchiveFileName takes the box text
  // at the next AssignArchiveFile, which also turns ArchiveOn back on.
  EXPECT_EQ(Archive().ArchiveBoxText, program.Path().string() + "/другой.csv");
  EXPECT_FALSE(S().ArchiveOn);
  S().Hook.AssignArchiveFile();
  EXPECT_TRUE(S().ArchiveOn);
  EXPECT_EQ(S().ArchiveFileName, program.Path().string() + "/другой.csv");
}

TEST_F(PageOpsTest, InitialConditionsPairRowsWithMembersAndReadEveryNumberFirst) {
  AddVar("A", vrCV);
  AddVar("B", vrMV);
  AddVar("C", vrDV);
  TVarSet &set = *proc->VarSets[0];
  // vsid selects set 0 as the operator-view set whose members the grid rows stand for. A vsid of
  // -1 further down means there is no such set.
  proc->vsid = 0;
  for (int i = 0; i < 3; ++i)
    set.AddMember(i);
  set.SetMemberIndex(2, -1); // a member whose variable is gone
  StringTable grid;
  grid.SetColCount(4);
  grid.SetRowCount(3); // fewer rows than members
  const char *cells[2][4] = {{"A1", "первый", "1,5", "очень длинная единица измерения"},
                             {"B1", "", "E5", "м"}};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 4; ++c)
      grid.SetCell(c, r + 1, cells[r][c]);
  // Row 2 belongs to the member without a variable: its bad number is never read.
  ApplyInitialConditions(S(), grid);
  EXPECT_TRUE(boxes.Boxes.empty());
  const TVar &a = proc->VarAt(0);
  EXPECT_EQ(a.Name, "A1");
  EXPECT_EQ(a.Comment, "первый");
  // The comma is read as the decimal mark: 1,5 is stored as 1.5.
  EXPECT_EQ(a.InitValue, 1.5);
  EXPECT_EQ(a.UnitStr, "очень длинная ед"); // 30 bytes
  // Variable 1 keeps its name B, so row 2's B1 is not written in this pass.
  EXPECT_EQ(proc->VarAt(1).Name, "B");

  // A refused number stores nothing at all.
  set.SetMemberIndex(2, 1);
  grid.SetCell(0, 1, "A2");
  ApplyInitialConditions(S(), grid);
  // The one error is for E5, now that member 2 reaches variable 1. Every number is read before
  // anything is stored, so row 1's A2 is dropped too.
  ASSERT_EQ(boxes.Errors().size(), 1u);
  EXPECT_EQ(a.Name, "A1");
  EXPECT_EQ(proc->VarAt(1).Name, "B");

  // No operator-view set: nothing.
  grid.SetCell(2, 2, "2");
  proc->vsid = -1;
  ApplyInitialConditions(S(), grid);
  // With no operator-view set the changed cell 2 of row 2 and everything else are ignored.
  EXPECT_EQ(a.Name, "A1");
}

TEST_F(PageOpsTest, AnInitialValueThatIsNoNumberIsRefusedAndTheOldOneKept) {
  TVar &pi = AddVar("PI_TOP", vrCV);
  pi.InitValue = 1.05;
  const std::string comment = pi.Comment;
  proc->vsid = 0;
  proc->VarSets[0]->AddMember(0);
  StringTable grid;
  grid.SetColCount(4);
  grid.SetRowCount(2);
  grid.SetCell(0, 1, "PI_TOP");
  grid.SetCell(3, 1, "МПа");
  struct Case {
    const char *typed;
    double stored; // the old value where the text is refused
    bool refused;
  };
  // Refused: letters, an empty text, two points, and digits split by a space. Accepted: a comma
  // decimal and a number with surrounding spaces. The last case expects 1.1 because the case
  // before it stored that value.
  const Case cases[] = {{"abc", 1.05, true},   {"", 1.05, true},      {"1.2.3", 1.05, true},
                        {"0,97", 0.97, false}, {" 1.1 ", 1.1, false}, {"1 0", 1.1, true}};
  for (const Case &c : cases) {
    // Cleared in each case so the check sees only this case's message box.
    boxes.Boxes.clear();
    grid.SetCell(1, 1, "новый");
    grid.SetCell(2, 1, c.typed);
    ApplyInitialConditions(S(), grid);
    EXPECT_EQ(pi.InitValue, c.stored) << c.typed;
    if (c.refused) {
      EXPECT_THAT(boxes.Boxes,
                  ElementsAre("x Ошибка преобразования: '" + std::string(c.typed) + "' не является числом"));
      EXPECT_EQ(pi.Comment, comment) << "nothing of the row is stored";
    } else {
      EXPECT_TRUE(boxes.Boxes.empty()) << c.typed;
      EXPECT_EQ(pi.Comment, "новый");
      // Restores the original comment so later refused cases can compare against it.
      pi.SetComment(comment);
    }
  }
}

TEST_F(PageOpsTest, GridColoursFollowRolesAndKinds) {
  AddVar("P", vrPOV);
  AddVar("C", vrCV, ioLab);
  AddVar("M", vrMV);
  AddVar("D", vrDV);
  AddVar("U", vrUV);
  AddVar("E", vrCV, ioEF);
  TVarSet &set = *proc->VarSets[0];
  proc->vsid = 0;
  // No members yet: nothing is painted specially.
  EXPECT_FALSE(InitialConditionsLook(S(), 0, 0).has_value());
  for (int i = 0; i < 6; ++i)
    set.AddMember(i);
  set.RebuildLists();
  struct Case {
    int row;
    std::uint32_t colour;
  };
  // Each case pairs a data row with the background its column 2 should get. Rows 0 and 5 expect
  // the same colour.
  for (const Case c : {Case{0, 0xF0CAA6}, Case{1, 0xF0F0F0}, Case{2, 0xE0FFE0}, Case{3, 0xBCFFFF},
                       Case{4, 0xEBECFF}, Case{5, 0xF0CAA6}}) {
    const CellLook look = InitialConditionsLook(S(), 2, c.row);
    EXPECT_TRUE(look.has_value()) << c.row;
    EXPECT_EQ(look->Background, c.colour) << c.row;
  }
  // Alignment depends on the column: column 3 is left-aligned, while columns 0 and 2 are centred.
  EXPECT_EQ(InitialConditionsLook(S(), 3, 1)->Mode, gaLeft);
  EXPECT_EQ(InitialConditionsLook(S(), 2, 1)->Mode, gaCenter);
  EXPECT_EQ(InitialConditionsLook(S(), 0, 0)->Mode, gaCenter);

  EXPECT_EQ(CalibrationLook(S(), 0, 0)->Background, 0xFFB0B0u);
  EXPECT_EQ(CalibrationLook(S(), 2, 1)->Background, 0xFFE6DCu); // the Lab CV
  EXPECT_EQ(CalibrationLook(S(), 2, 1)->Mode, gaCenter);
  EXPECT_EQ(CalibrationLook(S(), 1, 2)->Background, 0x97FDC4u);
  // Calibration row 3 has no look, and CalibrationRowVar gives -1 for it, while row 2 maps to
  // variable 5.
  EXPECT_FALSE(CalibrationLook(S(), 0, 3).has_value());
  EXPECT_EQ(CalibrationRowVar(S(), 2), 5);
  EXPECT_EQ(CalibrationRowVar(S(), 3), -1);

  // The all-attributes grid as its fill lays it out: rows P, C, M, D, U, E by role.
  StringTable all;
  ShowAllVarAttributes(proc, 0, "Bce", all, boxes);
  ASSERT_EQ(all.RowCount(), 7);
  // Seven rows are the header plus six variables. Rows 5 and 6 expect the same colours as rows 1
  // and 2.
  const std::uint32_t byRow[] = {0xF0CAA6, 0xF0F0F0, 0xE0FFE0, 0xBCFFFF, 0xEBECFF, 0xF0F0F0, 0xE0FFE0};
  for (int row = 0; row < 7; ++row)
    EXPECT_EQ(AllAttributesLook(S(), all, row)->Background, byRow[row]) << row;
  // A grid without a role column paints its rows grey.
  StringTable bare;
  bare.SetColCount(2);
  bare.SetRowCount(2);
  bare.SetCell(0, 1, "CV");
  EXPECT_EQ(AllAttributesLook(S(), bare, 1)->Background, 0xF0F0F0u);
  // ProcessorListLook depends only on the row: row 0 and data row 1 get different backgrounds.
  EXPECT_EQ(ProcessorListLook(0)->Background, 0xFFB0B0u);
  EXPECT_EQ(ProcessorListLook(1)->Background, 0xFFFFFFu);

  // Once every variable is deleted, the looks that need a row's variable return no value, and
  // CalibrationRowVar gives -1.
  while (proc->VarCount() > 0)
    proc->DeleteVar(0);
  EXPECT_FALSE(AllAttributesLook(S(), all, 2).has_value());
  EXPECT_FALSE(CalibrationLook(S(), 0, 0).has_value());
  EXPECT_EQ(CalibrationRowVar(S(), 1), -1);
}

TEST(GridWheel, ScrollsOneColumnWithinTheLimits) {
  // With 20 columns, scrolling forward moves one column at a time but stops at 12, eight short of
  // the count. With 5 columns it cannot leave 0. Scrolling back from 0 stays at 0.
  EXPECT_EQ(WheelLeftColumn(0, 20, true), 1);
  EXPECT_EQ(WheelLeftColumn(11, 20, true), 12);
  EXPECT_EQ(WheelLeftColumn(12, 20, true), 12); // eight columns beyond: no further
  EXPECT_EQ(WheelLeftColumn(0, 5, true), 0);
  EXPECT_EQ(WheelLeftColumn(3, 20, false), 2);
  EXPECT_EQ(WheelLeftColumn(0, 20, false), 0);
}

TEST_F(PageOpsTest, MimicCommandsActOnTheDiagramShownAndButton7OnTheFirst) {
  proc->AddAndRegister(ctMnemo)->SetName("Первая");
  proc->AddAndRegister(ctMnemo)->SetName("Вторая");
  FakeCanvas canvas;
  int shown = 0;
  // The page gets the shared state, the fake dialogs, the fake canvas and a callback. shown counts
  // the callback's calls.
  MnemoPage page(S(), files, canvas, [&] { ++shown; });
  // CurObj 1 selects the second diagram, so the fields show Вторая with no picture yet.
  S().CurObj = 1;
  page.ShowFields();
  EXPECT_EQ(page.Fields.Name, "Вторая");
  EXPECT_EQ(page.Fields.Picture, "");

  page.Fields.Name = "Новая";
  page.Fields.Comment = "к";
  page.Apply();
  EXPECT_EQ(proc->Mnemos[1]->Name, "Новая");
  EXPECT_EQ(proc->Mnemos[1]->Comment, "к");

  // Each of the five tool buttons sets the shown diagram's pending kind to the matching kToolKinds
  // entry and its place state to 1.
  for (int button = 0; button < 5; ++button) {
    page.Tool(button);
    EXPECT_EQ(proc->Mnemos[1]->PendingKind(), MnemoPage::kToolKinds[button]);
    EXPECT_EQ(proc->Mnemos[1]->PlaceState(), 1);
  }
  page.MouseDown(0, 5, 5);
  page.MouseUp(0, 5, 5); // places nothing
  // The click at (5, 5) leaves a pending kind of 7 on the diagram.
  EXPECT_EQ(proc->Mnemos[1]->PendingKind(), 7);

  files.Answers = {"", "/tmp/фон.png"};
  page.ChoosePicture();
  EXPECT_EQ(proc->Mnemos[1]->Background(), "");
  // The cancelled first choice leaves the background empty, loads nothing and does not call the
  // callback.
  EXPECT_EQ(shown, 0);
  page.ChoosePicture();
  EXPECT_EQ(proc->Mnemos[1]->Background(), "/tmp/фон.png");
  EXPECT_EQ(page.Fields.Picture, "/tmp/фон.png");
  EXPECT_THAT(canvas.Loaded, ElementsAre("/tmp/фон.png"));

  // DefaultPicture acts on diagram 0, not on the shown diagram 1. Together with the successful
  // choice, it brings the callback count to 2.
  page.DefaultPicture();
  EXPECT_EQ(proc->Mnemos[0]->Background(), program.Path().string() + "/data/imgs/pic.bmp");
  EXPECT_EQ(canvas.Loaded.back(), program.Path().string() + "/data/imgs/pic.bmp");
  EXPECT_EQ(shown, 2);
}

} // namespace
} // namespace zr::test
