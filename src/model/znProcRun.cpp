// The processor's run-time half: one step of the cycle, run preparation and reset, statistics,
// the exchange with its data servers and the values passed between processors.
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <string>

#include "calc/znTune.h"
#include "diag/znDiagnostic.h"
#include "model/znContext.h"
#include "model/znEF.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znProcRefs.h"
#include "model/znSupervision.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "model/znVocabulary.h"
#include "rules/znRules.h"
#include "rules/znScript.h"
#include "servers/znLink.h"
#include "servers/znServer.h"

namespace zr {

namespace {

constexpr double kMsPerDay = 86'400'000.0;
constexpr std::size_t kMaxLinkValueBytes = 255;

// A date-time with its milliseconds dropped, after rounding to whole milliseconds.
double DropMilliseconds(double t) {
  const double ms = std::round(t * kMsPerDay);
  if (!std::isfinite(ms) || std::fabs(ms) > 9.0e15) return t;
  const auto whole = static_cast<std::int64_t>(ms);
  return static_cast<double>(whole - whole % 1000) / kMsPerDay;
}

// Times one stage in the named series, against the cycle's x.
template <class F> void Timed(TTimeDiag &diag, const char *name, F &&work) {
  diag.FindByName(name).Restart();
  work();
  diag.FindByName(name).AddPoint(diag.X);
}

template <class List, class F> void ForAll(List &list, F &&f) {
  for (std::size_t k = 0; k < list.size(); ++k)
    f(*list[k]);
}

// Scripts see the tunes' results, formulas the scripts', rule sets the formulas'.
void ScriptsFormulasRules(TProc &p) {
  ForAll(p.Scripts, [](TScript &s) { s.Execute(); });
  p.UpdateValues();
  ForAll(p.EFs, [](TEF &f) { f.CalculateGuarded(); });
  p.UpdateValues();
  ForAll(p.RuleSets, [](TRuleSet &r) { r.Execute(); });
  p.UpdateValues();
}

// Every server exchanges all its groups: a connected one at once, another is connected for it
// with its own Connect and disconnected again. True when every exchange succeeded.
bool ProbeServers(TProc &p, bool (TOPCServer::*exchange)(std::int32_t)) {
  bool all = true;
  ForAll(p.Servers, [&](TOPCServer &s) {
    if (s.Connected) {
      all = (s.*exchange)(0) && all;
    } else if (s.Connect()) {
      all = (s.*exchange)(0) && all;
      s.Disconnect();
    } else {
      all = false;
    }
  });
  return all;
}

// Whatever sum of the work overflows, no variable keeps a number that is not finite.
// Every variable leaves its guard, also past one whose message could not be told (a guard left
// entered would keep every later one from acting); the first such fault goes on afterwards.
void LeaveGuards(TProc &p) {
  std::exception_ptr fault;
  ForAll(p.Vars, [&](TVar &v) {
    try {
      v.LeaveGuard();
    } catch (...) {
      if (!fault) fault = std::current_exception();
    }
  });
  if (fault) std::rethrow_exception(fault);
}

template <class F> void KeepingVarsFinite(TProc &p, F &&work) {
  ForAll(p.Vars, [](TVar &v) { v.EnterGuard(); });
  try {
    work();
  } catch (...) {
    LeaveGuards(p);
    throw;
  }
  LeaveGuards(p);
}

} // namespace

void TProc::Calculate() {
  KeepingVarsFinite(*this, [this] { CalculateUnguarded(); });
}

void TProc::PrepareRun() {
  KeepingVarsFinite(*this, [this] { PrepareRunUnguarded(); });
}

void TProc::ResetToStart() {
  KeepingVarsFinite(*this, [this] { ResetToStartUnguarded(); });
}

void TProc::CalculateUnguarded() {
  const bool checks = ctx().ExtraChecks;
  try {
    StatusRefreshed = false;
    if (checks) {
      if (ProcTimer > std::numeric_limits<std::int32_t>::min()) --ProcTimer;
      if (ProcTimer > 0) return;
      ProcTimer = procperiodsteps;
      TimeDiag->MarkTime();
      Timed(*TimeDiag, "Read", [&] { ReadServers(0); });
    }

    // The processor takes its requested mode; with the switch off the current set's members follow.
    if (ActMode != ReqMode) {
      if (!checks && vsid >= 0 && vsid < VarSetCount()) {
        TVarSet &set = *VarSets[static_cast<std::size_t>(vsid)];
        for (std::int32_t m = 1; m <= set.VarN(); ++m) {
          if (TVar *v = VarAtIndex(*this, set.MemberIndex(m))) v->SetReqMode(ReqMode);
        }
      }
      SetActMode(ReqMode);
    }

    if (checks) {
      Timed(*TimeDiag, "Verification", [&] { Verify(); });
    } else {
      // Design-time rule: an essential member requested off sheds its set, an essential set the processor.
      for (std::size_t s = 0; s < VarSets.size(); ++s) {
        TVarSet &set = *VarSets[s];
        if (set.ActMode != cmInactive) {
          for (std::int32_t m = 1; m <= set.VarN(); ++m) {
            const TVar *v = VarAtIndex(*this, set.MemberIndex(m));
            if (v != nullptr && v->ReqMode == cmInactive && set.MemberEssential(m)) {
              set.SetActMode(cmInactive);
              break;
            }
          }
        }
        if (set.ActMode == cmInactive && set.VSEssential != 0) SetActMode(cmInactive);
      }
    }

    if (ActMode == cmInactive) {
      if (checks) {
        Timed(*TimeDiag, "Calc", [] {});
        Timed(*TimeDiag, "Write", [&] {
          WriteServers(1);
          WriteServers(3);
        });
        RebuildTunes = true;
        Timed(*TimeDiag, "WriteDB", [] {});
      }
      return;
    }
    if (Vars.empty()) return;

    if (!checks) {
      if (opcmode) ReadServers(0);
    } else {
      if (RebuildTunes) {
        ForAll(Tunes, [](TTune &t) { t.Rebuild(); });
        RebuildTunes = false; // only after every rebuild, so that a failed one is tried again
      }
      ForAll(Vars, [](TVar &v) {
        if (v.PendingResync) v.SyncToProcValue();
      });
    }
    TransferCrossLinks();

    if (checks) TimeDiag->FindByName("Calc").Restart();
    ForAll(Vars, [](TVar &v) { v.BeforeStep(); });
    // Without the supervision pass a value the servers failed to read is marked here, after the
    // step's own statuses, so that the calculation and the step's end show it.
    if (!checks) MarkBadConnections(*this);
    try {
      RunSolver();
    } catch (...) {
      const std::string text = CurrentErrorText();
      if (checks)
        ctx().LogPrn.Print(text);
      else
        ctx().CalcPrn.Print("Ошибка при просчете процессора " + Name + ": " + text);
      ctx().SolverReady = true;
    }
    ForAll(Tunes, [](TTune &t) { t.Step(); });
    UpdateValues();
    ScriptsFormulasRules(*this);
    ForAll(EFs, [](TEF &f) {
      if (f.OutputIndex() >= 0) f.LabAccepted = false;
    });
    ForAll(Vars, [](TVar &v) { v.AfterStep(); });
    if (!checks) MarkBadConnections(*this);
    if (checks) TimeDiag->FindByName("Calc").AddPoint(TimeDiag->X);

    if (checks) {
      Timed(*TimeDiag, "Write", [&] {
        if (ActMode == cmStandby) {
          WriteServers(1);
          WriteServers(3);
        } else if (ActMode == cmActive) {
          WriteServers(0);
        }
      });
      LastTimeCalc = ctx().Now();
      DoStep(DropMilliseconds(LastTimeCalc));
    } else if (opcmode) {
      WriteServers(0);
    }
  } catch (...) {
    // A failure while reporting goes on to the caller.
    const std::string text = CurrentErrorText();
    if (checks) {
      ctx().LogPrn.Print(text);
      WriteServers(3);
      WriteServers(4);
    } else {
      ctx().CalcPrn.Print("Ошибка при просчете процессора " + Name + " (23): " + text);
    }
  }
}

void TProc::RunSolver() {
  if (controlmode == cmMan)
    ctx().CalcPrn.Print("При ручном управлении решатель отключен");
  else if (controlmode == cmAut && ctx().Solver)
    ctx().Solver(*this);
  CalcChainShort();
}

void TProc::RunSolverAlone() {
  KeepingVarsFinite(*this, [this] { RunSolver(); });
}

void TProc::Verify() {
  SupervisionPass(*this);
}

void TProc::UpdateValues() {
  ForAll(Vars, [](TVar &v) { v.UpdateValue(); });
}

void TProc::CalcChain() {
  ForAll(Tunes, [](TTune &t) { t.PredictSteadyState(); });
  UpdateValues();
  ScriptsFormulasRules(*this);
}

void TProc::CalcChainShort() {
  ForAll(Tunes, [](TTune &t) { t.PredictSteadyState(); });
  UpdateValues();
  ForAll(EFs, [](TEF &f) { f.CalculateGuarded(); });
  UpdateValues();
}

void TProc::PrepareRunUnguarded() {
  AddMessage("");
  if ((vsid < 0 || vsid >= VarSetCount()) && !VarSets.empty()) {
    vsid = 0;
    vsorder = VarSets[0]->Order;
  }
  ForAll(Vars, [](TVar &v) { v.ResetState(); });
  ForAll(VarSets, [](TVarSet &s) { s.RebuildLists(); });
  ForAll(RuleSets, [](TRuleSet &r) { r.PrepareRun(); });
  ForAll(EFs, [](TEF &f) { f.PrepareRun(); });
  ForAll(Scripts, [](TScript &s) { s.MarkUncompiled(); });
  ForAll(Tunes, [&](TTune &t) {
    t.Rebuild();
    if (!t.MessageText.empty()) AddMessage(t.MessageText);
  });
  ReportDanglingReferences(*this);
  ReportSharedOutputs(*this);
  // A tune made usable since the load brings the model checks back; only a load sets the flag.
  if (NoModel && !HasNoUsableModel(*this)) NoModel = false;

  // Server-index repair: a binding one past the end of the server list moves every binding down.
  const std::int32_t end = ServerCount();
  bool pastEnd = GetWDServerID() == end;
  for (const auto &l : Links)
    pastEnd = pastEnd || l->ServerID == end;
  for (const auto &w : WDLinks)
    pastEnd = pastEnd || w->ValueLink->ServerID == end || w->ReqModeLink->ServerID == end;
  if (!pastEnd) return;
  auto down = [](std::int32_t index) { return index - 1 == -1 ? 0 : index - 1; };
  SetWDServerID(down(GetWDServerID()));
  for (const auto &l : Links)
    l->SetServerIndex(down(l->ServerID));
  for (const auto &w : WDLinks)
    w->SetServerIndex(down(w->ServerIndex()));
}

void TProc::ResetToStartUnguarded() {
  goproc = false;
  if (vsid >= 0 && vsid < VarSetCount()) {
    TVarSet &set = *VarSets[static_cast<std::size_t>(vsid)];
    for (std::int32_t m = 1; m <= set.VarN(); ++m) {
      if (TVar *v = VarAtIndex(*this, set.MemberIndex(m))) v->ResetToInitValue();
    }
  }
  TOutputReset outputs(*this);
  ForAll(Tunes, [&](TTune &t) { t.ResetOutputs(outputs); });
  ForAll(EFs, [](TEF &f) { f.ResetOptimization(); });
  ResetKpi();
}

void TProc::ResetKpi() {
  ForAll(VarSets, [](TVarSet &s) { s.KPIVS = 0; });
  kpipr = 0;
}

void TProc::UpdateStatistics() {
  ForAll(VarSets, [](TVarSet &s) { s.CalcKPI(); });
  if (Vars.empty()) {
    kpipr = 0;
    return;
  }
  std::int32_t active = 0;
  for (const auto &v : Vars)
    if (v->ActMode == cmActive) ++active;
  kpipr = static_cast<double>(active) / static_cast<double>(Vars.size()) * 100.0;
}

void TProc::ReconnectServer(std::int32_t index) {
  if (index >= 0 && index < ServerCount()) Servers[static_cast<std::size_t>(index)]->Reconnect();
}

bool TProc::ServerReserved(std::int32_t index) {
  return index >= 0 && index < ServerCount() && Servers[static_cast<std::size_t>(index)]->Reserved();
}

void TProc::UpdateServersStatus() {
  if (StatusRefreshed) return;
  ForAll(Servers, [](TOPCServer &s) { s.UpdateStatus(); });
  StatusRefreshed = true;
}

bool TProc::ReadServers(std::int32_t mode) {
  UpdateServersStatus();
  bool any = false;
  ForAll(Servers, [&](TOPCServer &s) { any = s.ReadData(mode) || any; });
  return any;
}

bool TProc::ProbeRead() {
  TransferCrossLinks();
  return ProbeServers(*this, &TOPCServer::ReadData);
}

bool TProc::ProbeWrite() {
  return ProbeServers(*this, &TOPCServer::WriteData);
}

bool TProc::TransferCrossLinks() {
  bool ok = true;
  for (std::size_t k = 0; k < Links.size(); ++k) {
    TZantLink &link = *Links[k];
    if (link.LinkDir != ldFromAttr) continue;
    try {
      TZantComponent *sourceProc = ComponentByOrder(link.OutProcOrder);
      TZantComponent *source = ComponentByOrder(link.OutOrder);
      TZantComponent *target = ComponentByOrder(link.ComponentOrder);
      // The source must be the source processor or one of its components: its Order is resolved
      // to an index of the source processor's own lists.
      if (sourceProc == nullptr || source == nullptr || target == nullptr || sourceProc->ComponentType != ctProc ||
          (source != sourceProc && source->Owner != sourceProc)) {
        // A working link whose end was deleted while running must not go on showing its last copy.
        if (link.LinkHealth == lhOk) {
          link.Value = "-";
          link.SetLinkHealth(lhFailed);
          ReportLinkFaults(*this, k);
        }
        ok = false;
        continue;
      }
      if (target->ComponentType != ctVar) {
        ok = false;
        continue;
      }
      if (!ParamWritable(target->ComponentType, link.Attr)) {
        link.Value = "-";
        link.SetLinkHealth(lhNotWritable);
        ok = false;
        continue;
      }
      const std::string text = static_cast<TProc &>(*sourceProc).GetComponentParamOf(*source, link.OutAttr);
      link.Value = CutUtf8(text, kMaxLinkValueBytes);
      target->SetParam(link.Attr, link.Value); // checked writable above
      link.SetLinkHealth(lhOk);
    } catch (...) {
      link.Value = "-";
      link.SetLinkHealth(lhFailed);
      ok = false;
    }
  }
  return ok;
}

std::int32_t TProc::AliveCounterDifference() const {
  return AliveCounterGap(*this);
}

void TProc::DoStep(double time) {
  if (OnStep) OnStep(*this, time);
}

} // namespace zr
