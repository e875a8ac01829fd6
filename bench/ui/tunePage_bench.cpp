// The tune page's fill of a full 100 x 100 tune with every element kind: the Qt-free fill (matrix,
// dynamics grids, the attribute-table hook) and the grid model's offscreen refresh, each against
// a 16 ms frame.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableView>
#include <memory>
#include <string>

#include "calc/znTune.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znCreate.h"
#include "model/znProc.h"
#include "model/znTables.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "rules/uExpr.h"
#include "ui/TunePageWidget.h"
#include "ui/logic/AllVarAttributes.h"
#include "ui/logic/U1intf.h"

namespace {

using namespace zr;
using namespace zr::ui;

// A main view that ignores every call. It answers node 0 for the selection and -1 for every grid
// row.
class NoView : public MainView {
public:
  void ShowTree(const std::vector<TreeNode> &) override {}
  int SelectedNode() const override { return 0; }
  int GridRow(Grid) const override { return -1; }
  void ShowPage(int) override {}
  void ClearHeader() override {}
  void AppendLogMemo(const std::string &) override {}
  void ClearMessageMemo() override {}
  void ClearLogMemo() override {}
  void ShowRunButton(bool) override {}
  void SetCountdownText(const std::string &) override {}
  void SetOPCLabel(const std::string &) override {}
  void SetOPCChecked(bool) override {}
  void ShowOPCSwitch(bool, const std::string &) override {}
  void SetNextActionText(const std::string &) override {}
  void ShowRequestedModeActive(bool) override {}
  void HideVarAttributes() override {}
  void ShowSimParamsTab() override {}
};

// Every question is answered false and every message is dropped, so nothing waits on a user.
class NoDialogs : public Dialogs {
public:
  bool AskNewApp(std::string &, std::string &) override { return false; }
  bool OpenAppFile(std::string &) override { return false; }
  bool SaveAppFile(std::string &) override { return false; }
  bool Confirm(const std::string &) override { return false; }
  void Message(const std::string &) override {}
  void Error(const std::string &) override {}
};

class NoTimer : public StepTimer {
public:
  void SetInterval(int) override {}
  int Interval() const override { return 0; }
};

// Every Advance call returns true.
class NoProgress : public Progress {
public:
  void Begin(int) override {}
  bool Advance(int) override { return true; }
  void End() override {}
};

// A processor with 100 MVs and 100 CVs and a tune linking every pair: none, linear with and
// without a free term, transfer (plain, integrating, K-function), equality and expressions.
struct FullTune {
  // These members are declared before state because state is built from references to them, and
  // members are constructed in declaration order.
  NoView view;
  NoDialogs boxes;
  NoTimer timer;
  NoProgress progress;
  U1intf state{view, boxes, timer, progress};
  // Created last in the constructor, once state describes the tune.
  std::unique_ptr<TunePages> pages;

  FullTune() {
    // The application list and parameter tables are read from the build's settings folder before
    // an application is made.
    ResetContext();
    InitAppList(std::string(ZR_SETTINGS_DIR) + "/");
    LoadParameterTables(std::string(ZR_SETTINGS_DIR) + "/");
    TProc &p = *AppAt(NewApp())->AddProcessor();
    auto &set = static_cast<TVarSet &>(*p.AddAndRegister(ctVarSet));
    auto &t = static_cast<TTune &>(*p.AddAndRegister(ctTune));
    // MVi and CVi are added in turn for i = 1..kTuneCapacity. HVID/VVID get the component index
    // and HVOrder/VVOrder get the Order, both 1-based, and each variable joins the set.
    for (std::int32_t i = 1; i <= kTuneCapacity; ++i) {
      for (const char *kind : {"MV", "CV"}) {
        auto &v = static_cast<TVar &>(*p.AddAndRegister(ctVar));
        v.SetName(kind + std::to_string(i));
        v.Role = kind[0] == 'M' ? vrMV : vrCV;
        const bool input = v.Role == vrMV;
        (input ? t.HVID : t.VVID)[i] = p.IndexOfComponent(&v);
        (input ? t.HVOrder : t.VVOrder)[i] = v.Order;
        set.AddMember(p.IndexOfComponent(&v));
      }
    }
    // The counts and the set link are written directly, without a call that associates the set.
    t.HVN = t.VVN = kTuneCapacity;
    t.AssociatedVSID = 0;
    t.AssociatedVSOrder = set.Order;
    // The guard spans all element creation and every Prepare call below, until the constructor
    // ends.
    FullElementResetGuard full;
    for (std::int32_t i = 1; i <= kTuneCapacity; ++i)
      for (std::int32_t j = 1; j <= kTuneCapacity; ++j) {
        // (i * 7 + j) % 8 spreads the kinds so that each row holds every pick 12 or 13 times. For
        // i = 1: j = 1 gives 0 (no element), j = 2 gives a static element, and j = 3 gives a
        // static element with free term -0.25.
        const int pick = (i * 7 + j) % 8;
        if (pick == 0) continue;
        TETF &e = t.CreateElement(i, j);
        e.inputOrder = t.HVOrder[i];
        e.OutputOrder = t.VVOrder[j];
        // Ctrl alternates between 1 and 2 with the parity of i + j.
        t.Ctrl(i, j) = static_cast<std::uint8_t>(1 + (i + j) % 2);
        switch (pick) {
        case 1:
        case 2:
          e.ETFtyp = etfStatic;
          e.k = 1.5 * j;
          e.c = pick == 2 ? -0.25 * i : 0;
          break;
        case 3:
        case 4:
        case 5:
          e.ETFtyp = etfTransfer;
          // Pick 4 takes "5 0", a denominator without a constant term, for the integrating case.
          e.denum = pick == 4 ? "5 0" : "4 1";
          e.KFunction = pick == 5;
          if (e.KFunction) e.expression->Expression = "MV" + std::to_string(i) + "*2";
          // Prepare is called only for the transfer kinds.
          e.Prepare();
          break;
        case 6:
          e.ETFtyp = etfPass;
          break;
        // Reached only for pick 7.
        default:
          e.ETFtyp = etfExpression;
          e.expression->Expression = "CV" + std::to_string(j) + "=MV" + std::to_string(i) + "*2+1";
          break;
        }
      }
    // MVI and CVI map each position k to itself for all 100.
    t.MVN = t.CVN = kTuneCapacity;
    for (std::int32_t k = 1; k <= kTuneCapacity; ++k)
      t.MVI[k] = t.CVI[k] = k;
    // The state names application 0, this processor, a tune node and object 0, so the pages show
    // this tune.
    state.CurApp = 0;
    state.CurProcessor = &p;
    state.CurKind = nkTune;
    state.CurObj = 0;
    pages = std::make_unique<TunePages>(state);
  }
  // Releases the application that NewApp added to the list.
  ~FullTune() { FreeAppList(); }
};

void BM_ShowTuneFill(benchmark::State &bench) {
  FullTune fixture;
  // The processor page's all-attribute table, refilled for the set the choice selects.
  std::int32_t chosen = -1;
  StringTable attributes;
  int attributeRefills = 0;
  fixture.state.Hook.FillVarSetChoice = [&] {
    chosen = FillVarSetChoice(fixture.state.CurProcessor).Selected;
  };
  fixture.state.Hook.RefillAllVarAttributes = [&] {
    ShowAllVarAttributes(fixture.state.CurProcessor, chosen, "Bce", attributes, fixture.boxes);
    ++attributeRefills;
  };
  for (auto _ : bench) {
    fixture.pages->Tune.ShowTune();
    // Reads the bottom-right cell of the 100 x 100 matrix so the fill's result is kept.
    benchmark::DoNotOptimize(fixture.pages->Tune.Matrix.Cell(100, 100));
  }
  // kIsRate divides iterations * 0.016 by the elapsed time, and kInvert takes the reciprocal. The
  // counter therefore reads time per fill over 16 ms: 8 ms per fill gives 0.5.
  bench.counters["per_16ms_frame"] =
      benchmark::Counter(static_cast<double>(bench.iterations()) * 0.016,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // Hook calls are totalled over all iterations, while the row count is the table's size after the
  // last fill.
  bench.counters["attribute_refills"] = attributeRefills;
  bench.counters["attribute_rows"] = attributes.RowCount();
}
BENCHMARK(BM_ShowTuneFill)->Unit(benchmark::kMillisecond);

void BM_TuneMatrixModelRefresh(benchmark::State &bench) {
  // QApplication keeps references to argc and argv, so both must outlive it. They are declared
  // before it, and the name is a writable array because argv holds char pointers.
  int argc = 1;
  char name[] = "zr_bench_gui";
  char *argv[] = {name, nullptr};
  // The platform must be chosen before QApplication is constructed, so no display is needed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  FullTune fixture;
  // The page is filled and the model refreshed once before timing, so the loop measures repeat
  // refreshes.
  fixture.pages->Tune.ShowTune();
  QTableView view;
  TuneMatrixModel model(fixture.pages->Tune, &view);
  view.setModel(&model);
  view.resize(1200, 800);
  view.show();
  model.Refresh();
  for (auto _ : bench) {
    fixture.pages->Tune.ShowTune();
    model.Refresh();
    // repaint() paints at once instead of scheduling an update, so each iteration includes the
    // drawing of the visible cells.
    view.viewport()->repaint();
  }
  bench.counters["per_16ms_frame"] =
      benchmark::Counter(static_cast<double>(bench.iterations()) * 0.016,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TuneMatrixModelRefresh)->Unit(benchmark::kMillisecond);

} // namespace
