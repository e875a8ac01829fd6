// One working step of a processor with the extra checks on: read, supervision, calculation and
// write, with the tunes, formulas, scripts, rule sets and the solver still empty.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "servers/znLink.h"
#include "servers/znServer.h"

namespace {

using namespace zr;

// A connected server that answers every group and echoes the processor's heartbeat.
class EchoServer : public TOPCServer {
public:
  // The server starts connected with status 1, so the processor sees a live server without calling
  // Connect.
  EchoServer() {
    Protocol = spDA;
    Connected = true;
    Status = 1;
  }
  bool Connect() override { return Connected = true; }
  bool Disconnect() override {
    Connected = false;
    return true;
  }
  void UpdateStatus() override { Status = Connected ? 1 : 7; }
  bool ReadData(std::int32_t) override {
    // Copying isalive into heisalive answers the heartbeat on every read.
    Proc->heisalive = Proc->isalive;
    return true;
  }
  bool WriteData(std::int32_t) override { return true; }
};

// Variable k takes kRoles[k % 10], so the 100 variables are 30 MV, 30 CV, 20 DV, 10 POV and 10 UV.
constexpr TVarRole kRoles[10] = {vrMV, vrMV, vrMV, vrCV, vrCV, vrCV, vrDV, vrDV, vrPOV, vrUV};

void BM_WorkingStep(benchmark::State &state) {
  ResetContext();
  ctx().ExtraChecks = true;
  TApp app;
  app.ActMode = app.ReqMode = cmActive;
  TProc *source = app.AddProcessor();
  TProc *p = app.AddProcessor();
  for (int k = 0; k < 100; ++k) {
    auto &v = static_cast<TVar &>(*p->AddAndRegister(ctVar));
    v.Role = kRoles[k % 10];
    v.ActMode = v.ReqMode = cmActive;
    // The linked values run from 0 to 49, inside the valid range of -1000 to 1000.
    v.ValidLL = -1000;
    v.ValidHL = 1000;
    v.TimeLimit = v.TimeLimitLeft = 10;
    v.DeviationHi = 1000;
    v.ValidateTime = 1000;
    v.OutputError = 1000;
  }
  for (int s = 0; s < 10; ++s) {
    auto &set = static_cast<TVarSet &>(*p->AddAndRegister(ctVarSet));
    for (int m = 0; m < 10; ++m)
      set.AddMember(s * 10 + m);
    set.RebuildLists();
    set.ActMode = set.ReqMode = cmActive;
  }
  for (int k = 0; k < 50; ++k) {
    auto &from = static_cast<TVar &>(*source->AddAndRegister(ctVar));
    from.ProcValue = k;
    p->AddLink();
    // Link k carries source variable k to variable 2k of p: for k = 3, the value 3 goes to
    // Vars[6], so only the even-numbered variables get inputs.
    TZantLink &l = *p->Links.back();
    l.OutProcOrder = source->Order;
    l.OutOrder = from.Order;
    l.ComponentOrder = p->Vars[static_cast<std::size_t>(k * 2)]->Order;
  }
  // The server is attached before the processor is set to Active.
  p->AppendServer(std::make_unique<EchoServer>());
  p->ActMode = p->ReqMode = cmActive;

  for (auto _ : state)
    p->Calculate();

  // Checked after the loop: if the processor left Active, the timing measured something other than
  // working steps.
  if (p->ActMode != cmActive) state.SkipWithError("the processor left Active mode");
  ResetContext();
}
BENCHMARK(BM_WorkingStep)->Unit(benchmark::kMicrosecond);

} // namespace
