// A read and a write pass of one server over several hundred links of a numeric attribute, timed per
// item: the shared group code, the access check against the shipped parameter table, the number
// conversions and the delivery into the variables. The server kind below answers from texts held in
// its items, so that nothing but what every kind does runs in the timed loop.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "AllocCounter.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znProc.h"
#include "model/znTables.h"
#include "model/znVar.h"
#include "servers/znLink.h"
#include "servers/znServer.h"

namespace {

using namespace zr;

// An item that holds the text the server gives or was last sent, as a kind's item holds its node.
struct HeldItem : TOPCItem {
  HeldItem(TOPCGroup &group, TZantLink *link, std::string text)
      : TOPCItem(group, link), Text(std::move(text)) {}
  std::string Text;
};

class HeldServer : public TOPCServer {
public:
  HeldServer() {
    Alias = "Held";
    Protocol = spDA;
    Formats.DecimalSeparator = '.';
  }
  ~HeldServer() override {
    if (Connected) Disconnect();
  }
  bool Connect() override {
    SetConnected(true);
    Status = ssRunning;
    PrepareGroups();
    return true;
  }
  bool Disconnect() override {
    ReleaseGroups();
    Status = ssNoConnection;
    SetConnected(false);
    return true;
  }
  void UpdateStatus() override { Status = Connected ? ssRunning : ssNoConnection; }
  bool AddVar(TOPCGroup &group, TZantLink *link) override {
    if (link == nullptr || !CanAdd(group, *link)) return false;
    // The read text depends on the link, so that every variable gets a value of its own.
    AppendItem(group, std::make_unique<HeldItem>(group, link, std::to_string(link->ListIndex()) + ".25"));
    MarkVarLinked(*link);
    return true;
  }
  bool ReadItem(TOPCItem &item) override {
    const std::string &text = static_cast<HeldItem &>(item).Text;
    SetComponentValue(*item.Link, text, true);
    item.Link->Value = text;
    item.Link->LinkHealth = lhOk;
    return true;
  }
  bool WriteItem(TOPCItem &item) override {
    static_cast<HeldItem &>(item).Text = GetServerValue(*item.Link, true);
    item.Link->LinkHealth = lhOk;
    return true;
  }
};

struct Rig {
  explicit Rig(int links) {
    ResetContext();
    LoadParameterTables(std::string(ZR_SETTINGS_DIR) + "/");
    app = std::make_unique<TApp>();
    proc = app->AddProcessor();
    auto made = std::make_unique<HeldServer>();
    server = made.get();
    proc->AppendServer(std::move(made));
    for (int k = 0; k < links; ++k) {
      auto *var = static_cast<TVar *>(proc->AddAndRegister(ctVar));
      var->SV = k;
      for (std::uint8_t dir : {ldFromServer, ldToServer}) {
        proc->AddLink();
        TZantLink &link = *proc->Links.back();
        link.SetServerIndex(0);
        link.SetComponentOrder(var->Order);
        link.SetComponentType(ctVar);
        // The measured value comes in, the set point goes out; both are writable numbers.
        link.SetAttr(dir == ldFromServer ? "ProcValue" : "SV");
        link.SetLinkDir(dir);
        link.SetTag((dir == ldFromServer ? "R" : "W") + std::to_string(k));
      }
    }
    server->Connect();
  }
  ~Rig() {
    proc = nullptr;
    app.reset();
    ResetContext();
  }
  std::unique_ptr<TApp> app;
  TProc *proc = nullptr;
  HeldServer *server = nullptr;
};

template <class Pass> void RunPass(benchmark::State &state, Pass pass) {
  Rig rig(static_cast<int>(state.range(0)));
  if (!pass(*rig.server)) state.SkipWithError("the pass failed");
  const bench::AllocationScope scope;
  for (auto _ : state)
    benchmark::DoNotOptimize(pass(*rig.server));
  const auto items = state.iterations() * state.range(0);
  state.SetItemsProcessed(items);
  state.counters["allocs/item"] =
      items > 0 ? static_cast<double>(scope.Made()) / static_cast<double>(items) : 0;
}

void BM_ReadPass(benchmark::State &state) {
  RunPass(state, [](TOPCServer &s) { return s.ReadData(0); });
}
BENCHMARK(BM_ReadPass)->Arg(300)->Arg(800);

void BM_WritePass(benchmark::State &state) {
  RunPass(state, [](TOPCServer &s) { return s.WriteData(0); });
}
BENCHMARK(BM_WritePass)->Arg(300)->Arg(800);

} // namespace
