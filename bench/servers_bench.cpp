// A read and a write pass of one server over several hundred links, timed per item, through the test
// double: the shared group code, the conversions and the delivery into the variables.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "../tests/servers/ServerDouble.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znProc.h"
#include "model/znVar.h"

namespace {

using zr::test::TServerDouble;

struct Rig {
  explicit Rig(int links) {
    zr::ResetContext();
    zr::ctx().AccessLetter = [](std::uint8_t, const std::string &) { return 'a'; };
    app = std::make_unique<zr::TApp>();
    proc = app->AddProcessor();
    auto made = std::make_unique<TServerDouble>(zr::spDA, true);
    server = made.get();
    server->Record = false;
    server->Formats.DecimalSeparator = '.';
    proc->AppendServer(std::move(made));
    for (int k = 0; k < links; ++k) {
      auto *var = static_cast<zr::TVar *>(proc->AddAndRegister(zr::ctVar));
      var->SetComment("1,5");
      for (std::uint8_t dir : {zr::ldFromServer, zr::ldToServer}) {
        proc->AddLink();
        zr::TZantLink &link = *proc->Links.back();
        link.SetServerIndex(0);
        link.SetComponentOrder(var->Order);
        link.SetComponentType(zr::ctVar);
        link.SetAttr("Comment");
        link.SetLinkDir(dir);
        link.SetTag((dir == zr::ldFromServer ? "R" : "W") + std::to_string(k));
        if (dir == zr::ldFromServer) server->Values[link.Tag] = std::to_string(k) + ".25";
      }
    }
    server->Connect();
  }
  ~Rig() {
    proc = nullptr;
    app.reset();
    zr::ResetContext();
  }
  std::unique_ptr<zr::TApp> app;
  zr::TProc *proc = nullptr;
  TServerDouble *server = nullptr;
};

void BM_ReadPass(benchmark::State &state) {
  Rig rig(static_cast<int>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(rig.server->ReadData(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadPass)->Arg(300)->Arg(800);

void BM_WritePass(benchmark::State &state) {
  Rig rig(static_cast<int>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(rig.server->WriteData(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WritePass)->Arg(300)->Arg(800);

} // namespace
