#include <gmock/gmock.h>

#include <cmath>
#include <fstream>

#include "LogicFixture.h"
#include "model/znConvert.h"
#include "model/znError.h"
#include "model/znVar.h"
#include "ui/logic/GraphReport.h"

namespace zr::test {
namespace {

using namespace zr::ui;

class GraphReportTest : public LogicTest {
protected:
  void SetUp() override {
    LogicTest::SetUp();
    report = std::make_unique<GraphReport>(S());
  }
  void TearDown() override {
    LogicTest::TearDown();
    report.reset();
  }
  // An application with one processor and one variable of the given process value.
  TVar &AppWithVar(double value) {
    TApp &app = *AppAt(NewApp());
    TProc &proc = *app.AddProcessor();
    auto &var = static_cast<TVar &>(*proc.AddAndRegister(ctVar));
    var.ProcValue = value;
    var.CorrValue = value + 100;
    return var;
  }
  TChartVarRow Row(const TVar &var, const std::string &key) {
    return {"$000000FF", "P", "S", "CV", var.Name, key, "", "", IntToText(var.Order), "0"};
  }
  void WriteArchive(const std::string &text) {
    Archive().ArchiveFileName = program.Path().string() + "/arc.csv";
    std::ofstream(Archive().ArchiveFileName, std::ios::binary) << text;
  }
  std::unique_ptr<GraphReport> report;
};

TEST_F(GraphReportTest, VarParamValueAsTheWindowChartsIt) {
  TVar &var = AppWithVar(7);
  var.ProcAverage = 3;
  var.CorrAverage = 4;
  var.SetAverageTime(4);
  var.Status = 5;
  TApp *app = AppAt(0);
  struct Case {
    const char *key;
    double value;
  };
  const Case cases[] = {{"value", 7},     {"VALUE", 7},     {"corrvalue", 107},        {"average", 3},
                        {"kalman", 0.25}, {"varstatus", 5}, {"role", double(var.Role)}};
  for (const Case &c : cases)
    EXPECT_EQ(VarParamValue(app, 0, var.Order, c.key), c.value) << c.key;
  EXPECT_EQ(VarParamValue(app, 1, var.Order, "value"), std::nullopt);
  EXPECT_EQ(VarParamValue(app, 0, var.Order + 50, "value"), std::nullopt);
  EXPECT_EQ(VarParamValue(nullptr, 0, var.Order, "value"), std::nullopt);
}

TEST_F(GraphReportTest, ChoosingNeedsAnApplicationAndAnArchive) {
  report->ShowChooser = [](VarChooser &) {
    ADD_FAILURE() << "no chooser expected";
    return false;
  };
  report->ChooseVariables();
  AppWithVar(1);
  Archive().ArchiveFileName.clear();
  report->ChooseVariables();
  EXPECT_THAT(boxes.Boxes,
              ::testing::ElementsAre("! Созданных приложений не найдено!", "! Архив не найден!"));
}

TEST_F(GraphReportTest, APageReadsItsOwnApplicationsColumnAndItsOnlinePoints) {
  TVar &first = AppWithVar(1);
  TVar &second = AppWithVar(2);
  ASSERT_EQ(first.Order, second.Order);
  const std::string col = ".Processor1.PV" + IntToText(first.Order) + ".ProcValue;";
  const std::string names = AppAt(0)->Name + ";";
  WriteArchive("SystemTime;App1.name;App1" + col + "App2.name;App2" + col + "\n01.12.2026/10:00:00;" + names +
               "11;" + AppAt(1)->Name + ";22;\n01.12.2026/10:00:05;" + names + "12;" + AppAt(1)->Name +
               ";23;\n");
  // The page is chosen while the first application is current.
  S().CurApp = 0;
  report->ShowChooser = [&](VarChooser &c) {
    EXPECT_EQ(c.Count, 0);
    c.LoadVar(Row(first, "ProcValue"), 1, 1);
    return true;
  };
  int changed = 0;
  report->Changed = [&] { ++changed; };
  report->ChooseVariables();
  EXPECT_EQ(report->Chooser.Count, 0); // emptied after use
  TChartPage &page = report->Charts.Pages[0];
  ASSERT_EQ(page.Count, 1);
  EXPECT_EQ(page.GridRows[1][1], "P.S." + first.Name + ".ProcValue");
  EXPECT_EQ(page.GridRows[1][3], "12");
  std::vector<TTrendPoint> kept;
  page.Points->Kept(0, kept);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].Y, 11);
  EXPECT_DOUBLE_EQ(kept[1].X, 46357 + (10 * 3600 + 5) / 86400.0);
  EXPECT_GE(changed, 1);

  // Online points come from the page's application, whichever is current, at whole seconds.
  S().CurApp = 1;
  first.ProcValue = 5;
  report->AppendOnlineTrendPoints(46357.5 + 0.4 / 86400);
  page.Points->Kept(0, kept);
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_DOUBLE_EQ(kept[2].X, 46357.5);
  EXPECT_EQ(kept[2].Y, 5);
  EXPECT_EQ(page.GridRows[1][3], "5");
  // Once it is closed, none come.
  S().ForgetApp(0);
  DeleteApp(0);
  report->AppendOnlineTrendPoints(46358);
  page.Points->Kept(0, kept);
  EXPECT_EQ(kept.size(), 3u);
}

// The example run with its archive, as a user runs it: loaded from a copy, started, ticking one
// second apart, and "Графики" fed at every archiving tick.
class GraphReportRunTest : public GraphReportTest {
protected:
  void SetUp() override {
    GraphReportTest::SetUp();
    UseAppFile();
    file = files.Write("stabilizer.json", ExampleBytes());
    ctx().Now = [this] { return clock; };
    S().Hook.AppendOnlineTrendPoints = [this] { report->AppendOnlineTrendPoints(clock); };
  }
  TApp &Load() {
    boxes.OpenPaths.push_back(file);
    logic->Commands.LoadApp();
    return *AppAt(AppCount() - 1);
  }
  void Run(int seconds) {
    logic->Run.StartRun();
    for (int i = 0; i < seconds; ++i) {
      clock += 1 / 86400.0;
      logic->Run.Timer1Tick();
    }
    logic->Run.StopRun();
  }
  // "Выбрать переменные": the variable's attribute chosen through the lists, then "Сохранить".
  void Choose(const std::string &var, const std::string &key) {
    report->ShowChooser = [&](VarChooser &c) {
      TApp *app = S().CurrentApp();
      c.Init(app);
      c.Lists.ChooseProc(app, 0);
      c.Lists.ChooseSet(app, 0);
      c.Lists.Roles.Select("CV");
      c.Lists.ChooseRole(app, c.Lists.Roles.Index);
      c.Lists.Vars.Select(var);
      c.Lists.ChooseVar(app, c.Lists.Vars.Index);
      c.Lists.Params.Text = key;
      return c.Add(app).empty();
    };
    report->ChooseVariables();
  }
  // The example under another ID, name and TI_TOP (72 in the example), written as the file name.
  std::string Variant(const std::string &fileName, const std::string &id, const std::string &appName,
                      const std::string &top) {
    std::string text = ExampleBytes();
    const auto swap = [&text](std::size_t from, const std::string &was, const std::string &now) {
      const std::size_t at = text.find(was, from);
      text.replace(at, was.size(), now);
      return at;
    };
    swap(0, "\"ID\":\"20260001\"", "\"ID\":\"" + id + "\"");
    swap(0, "Стабилизатор", appName);
    const std::size_t end = text.find("\"Name\":\"PI_TOP\"");
    for (std::size_t at = text.find("\"Name\":\"TI_TOP\""); (at = text.find("\"72\"", at)) < end; ++at)
      swap(at, "\"72\"", "\"" + top + "\"");
    return files.Write(fileName, text);
  }
  std::vector<TTrendPoint> Points(int page = 0) {
    std::vector<TTrendPoint> kept;
    report->Charts.Pages[static_cast<std::size_t>(page)].Points->Kept(0, kept);
    return kept;
  }
  TempDir files;
  std::string file;
  double clock = 46357.5;
};

// Closed and loaded again from its file, the application is the page's again: its next ticks
// continue the line and the value. While it is closed the page says so and its value stands in
// parentheses.
TEST_F(GraphReportRunTest, APageFollowsItsApplicationLoadedAgain) {
  Load();
  Run(3);
  Choose("TI_TOP", "ProcValue");
  TChartPage &page = report->Charts.Pages[0];
  ASSERT_EQ(page.Count, 1);
  ASSERT_EQ(Points().size(), 3u);
  EXPECT_EQ(page.GridRows[1][3], "72");
  EXPECT_EQ(report->PageNote(0), "Приложение: Стабилизатор (stabilizer.json)");

  boxes.ConfirmAnswers.push_back(true);
  logic->Commands.CloseApp();
  ASSERT_EQ(AppCount(), 0);
  EXPECT_EQ(report->PageApp(0), nullptr);
  EXPECT_EQ(report->PageNote(0), "Приложение Стабилизатор (stabilizer.json) закрыто, страница не обновляется");
  EXPECT_EQ(page.GridRows[1][3], "(72)");

  TApp &again = Load();
  std::int32_t at = -1;
  EXPECT_EQ(report->PageApp(0, &at), &again);
  EXPECT_EQ(at, 0);
  EXPECT_EQ(report->PageNote(0), "Приложение: Стабилизатор (stabilizer.json)");
  // Not current until a step gives it.
  EXPECT_EQ(page.GridRows[1][3], "(72)");
  const TVar &top = *again.Processors[0]->Vars[static_cast<std::size_t>(again.Processors[0]->VarIndexByName("TI_TOP"))];
  const double before = clock;
  Run(15);
  const std::vector<TTrendPoint> kept = Points();
  ASSERT_EQ(kept.size(), 18u);
  EXPECT_GT(kept[3].X, before);
  EXPECT_DOUBLE_EQ(kept.back().X, std::floor(clock * 86400 + 1e-7) / 86400);
  EXPECT_EQ(kept.back().Y, top.ProcValue);
  EXPECT_EQ(page.GridRows[1][3], RunTimeFloatText(top.ProcValue));
}

// With two applications open, a page follows the one it was chosen in, by its place in the list as
// it stands (the archive names columns by that place); a closed application is found again by its
// file only, not by its name.
TEST_F(GraphReportRunTest, APageFollowsItsOwnApplicationAmongOthersByItsFile) {
  file = Variant("stabilizer.json", "20260001", "Стабилизатор", "75");
  Load();
  boxes.OpenPaths.push_back(Variant("other.json", "20261111", "Второе", "80"));
  logic->Commands.LoadApp();
  TApp &second = *AppAt(1);
  Run(3);
  const auto lastY = [&](int page) { return Points(page).back().Y; };
  S().CurApp = 1;
  Choose("TI_TOP", "ProcValue"); // page 0: the second application, App2 in the archive
  EXPECT_EQ(lastY(0), 80);
  report->Charts.ChangePage(1);
  S().CurApp = 0;
  Choose("TI_TOP", "ProcValue"); // page 1: the first, App1
  EXPECT_EQ(lastY(1), 75);

  Click(NodeOf(nkApp, 0));
  boxes.ConfirmAnswers.push_back(true);
  logic->Commands.CloseApp();
  ASSERT_EQ(AppCount(), 1);
  std::int32_t at = -1;
  EXPECT_EQ(report->PageApp(0, &at), &second);
  EXPECT_EQ(at, 0); // now the archive's App1
  EXPECT_EQ(report->PageApp(1), nullptr);

  // An application of the same name from another file is not the page's.
  TApp &namesake = *AppAt(NewApp());
  namesake.SetName("Стабилизатор");
  boxes.OpenPaths.push_back(Variant("elsewhere.json", "20262222", "Стабилизатор", "72"));
  logic->Commands.LoadApp();
  ASSERT_EQ(AppCount(), 3);
  EXPECT_EQ(report->PageApp(1), nullptr);
  EXPECT_THAT(report->PageNote(1), ::testing::StartsWith("Приложение Стабилизатор (stabilizer.json) закрыто"));

  // Loaded again from its file it is the page's, fourth in the list.
  TApp &again = Load();
  EXPECT_EQ(report->PageApp(1, &at), &again);
  EXPECT_EQ(at, 3);
  Run(2);
  EXPECT_EQ(lastY(0), 80);
  EXPECT_EQ(lastY(1), 75);
  // Chosen again, the page reads its application's columns under its place now: the rows since it
  // was loaded again, none from before.
  S().CurApp = 3;
  Choose("TI_TOP", "ProcValue");
  const std::vector<TTrendPoint> kept = Points(1);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].Y, 75);
  EXPECT_EQ(kept[1].Y, 75);
}

// Closed, an application leaves its rows under its place's columns; another of the same layout
// loaded into that place takes them with the header unchanged. Its page draws none of those rows,
// only what it wrote itself.
TEST_F(GraphReportRunTest, APageDrawsNoRowsAnotherApplicationWroteAtItsPlace) {
  Load();
  Run(5);
  boxes.ConfirmAnswers.push_back(true);
  logic->Commands.CloseApp();
  ASSERT_EQ(AppCount(), 0);
  const std::string header = ReadFirstLine(Archive().ArchiveFileName);
  boxes.OpenPaths.push_back(Variant("other.json", "20261111", "Другой", "80"));
  logic->Commands.LoadApp();
  ASSERT_EQ(AppCount(), 1);
  Choose("TI_TOP", "ProcValue");
  TChartPage &page = report->Charts.Pages[0];
  ASSERT_EQ(page.Count, 1);
  EXPECT_TRUE(Points().empty());
  EXPECT_EQ(page.GridRows[1][3], "");

  const double loaded = clock;
  Run(2);
  EXPECT_EQ(ReadFirstLine(Archive().ArchiveFileName), header);
  // Read back, the page holds the rows it wrote and nothing from before.
  Choose("TI_TOP", "ProcValue");
  const std::vector<TTrendPoint> kept = Points();
  ASSERT_EQ(kept.size(), 2u);
  for (const TTrendPoint &p : kept) {
    EXPECT_GT(p.X, loaded);
    EXPECT_EQ(p.Y, 80);
  }
}

TEST_F(GraphReportTest, AnAttributeChosenTwiceGetsItsArchivedValuesInBothRows) {
  TVar &var = AppWithVar(1);
  const std::string order = IntToText(var.Order);
  const std::string name = AppAt(0)->Name;
  WriteArchive("SystemTime;App1.name;App1.Processor1.PV" + order + ".sv;App1.Processor1.PV" + order +
               ".ProcValue;\n01.12.2026/10:00:00;" + name + ";4;11;\n01.12.2026/10:00:05;" + name +
               ";5;12;\n");
  S().CurApp = 0;
  report->ShowChooser = [&](VarChooser &c) {
    c.LoadVar(Row(var, "ProcValue"), 1, 3);
    c.LoadVar(Row(var, "sv"), 2, 3);
    c.LoadVar(Row(var, "ProcValue"), 3, 3);
    return true;
  };
  report->ChooseVariables();
  TChartPage &page = report->Charts.Pages[0];
  ASSERT_EQ(page.Count, 3);
  const double want[3][2] = {{11, 12}, {4, 5}, {11, 12}};
  std::vector<TTrendPoint> kept;
  for (int j = 0; j < 3; ++j) {
    page.Points->Kept(static_cast<std::size_t>(j), kept);
    ASSERT_EQ(kept.size(), 2u) << j;
    EXPECT_EQ(kept[0].Y, want[j][0]) << j;
    EXPECT_EQ(kept[1].Y, want[j][1]) << j;
  }
  EXPECT_EQ(page.GridRows[3][3], "12");
}

TEST_F(GraphReportTest, ABadStampRaisesAndLeavesThePageWithoutPoints) {
  TVar &var = AppWithVar(1);
  WriteArchive("SystemTime;App1.name;App1.Processor1.PV" + IntToText(var.Order) + ".sv;\nnonsense;" +
               AppAt(0)->Name + ";1;\n");
  S().CurApp = 0;
  report->ShowChooser = [&](VarChooser &c) {
    c.LoadVar(Row(var, "sv"), 1, 1);
    return true;
  };
  EXPECT_THROW(report->ChooseVariables(), Error);
  EXPECT_EQ(report->Charts.Pages[0].Points->Steps(), 0u);
}

TEST(ArchiveKey, NamesApplicationProcessorOrderAndTheArchivedAttribute) {
  const TChartVarRow row{"", "P", "S", "CV", "V", "ProcValue", "", "", "15", "1"};
  EXPECT_EQ(ArchiveKeyOf(row, 0), "App1.Processor2.PV15.ProcValue");
  // Keys charted live from another attribute read that attribute's history.
  const std::pair<const char *, const char *> cases[] = {
      {"Value", "ProcValue"},     {"VALUE", "ProcValue"},       {"average", "ProcAverage"},
      {"Kalman", "KalmanSpeed"}, {"oldvalue", "OldProcValue"}, {"status", "varStatus"},
      {"sv", "sv"},               {"Bias", "Bias"}};
  for (const auto &[key, archived] : cases)
    EXPECT_EQ(ArchivedAttributeOf(key), archived) << key;
}

// "Value" has no column of its own: its history is the ProcValue column the live points read; an
// attribute the archive does not keep at all has no history, only its live points.
TEST_F(GraphReportTest, AnAttributeWithoutItsOwnColumnDrawsNoZeros) {
  TVar &var = AppWithVar(72);
  var.Bias = 3;
  const std::string name = AppAt(0)->Name;
  WriteArchive("SystemTime;App1.name;App1.Processor1.PV" + IntToText(var.Order) +
               ".ProcValue;\n01.12.2026/10:00:00;" + name + ";71;\n01.12.2026/10:00:05;" + name + ";72;\n");
  S().CurApp = 0;
  report->ShowChooser = [&](VarChooser &c) {
    c.LoadVar(Row(var, "Value"), 1, 2);
    c.LoadVar(Row(var, "Bias"), 2, 2);
    return true;
  };
  report->ChooseVariables();
  TChartPage &page = report->Charts.Pages[0];
  EXPECT_EQ(page.GridRows[1][3], "72");
  EXPECT_EQ(page.GridRows[2][3], "");
  report->AppendOnlineTrendPoints(46357.5);
  const std::vector<std::vector<double>> want = {{71, 72, 72}, {3}};
  std::vector<TTrendPoint> kept;
  for (std::size_t j = 0; j < want.size(); ++j) {
    page.Points->Kept(j, kept);
    std::vector<double> ys;
    for (const TTrendPoint &p : kept)
      ys.push_back(p.Y);
    EXPECT_EQ(ys, want[j]) << page.VarRows[j + 1][5];
  }
  EXPECT_EQ(page.GridRows[2][3], "3");
}

} // namespace
} // namespace zr::test
