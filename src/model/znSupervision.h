#pragma once
// The supervision pass: once per working cycle (extra checks on) it lets actual modes follow the
// requested ones where that is safe, sheds variables, sets, formulas and the processor whose
// conditions fail, leaves the reason in each status, and keeps the processor watchdog counter.
// It changes modes only through SetActMode/SetReqMode, so every component's own mode reactions run.
#include <cstdint>

namespace zr {

class TProc;
class TVar;
class TVarSet;
class TWDLink;

// The whole pass. Errors of the guarded steps are dropped item by item; those of the mode steps
// (statuses, member modes, formula modes) reach the caller.
void SupervisionPass(TProc &proc);

// Gap between the processor's watchdog counter and the partner's echo, allowing for the counter's
// wrap past 10000; saturates at the int32 maximum.
std::int32_t AliveCounterGap(const TProc &proc);

// No usable model: no tune, or a tune without an MV or without a CV.
bool HasNoUsableModel(const TProc &proc);

// State reported through an MV watchdog's value link: its last text as a whole integer, 0 otherwise.
std::int32_t WDLinkState(const TWDLink &link);

// The variable at a list index of the processor: nothing for -1 (a set member without a variable);
// raises for any other index outside the list.
TVar *VarAtIndex(TProc &proc, std::int32_t index);

// The steps of the pass.
void ShedSetsWithoutMV(TProc &proc);
void ShedProcWithoutSets(TProc &proc);
void ProcWatchdogStep(TProc &proc);
void NormaliseStatuses(TProc &proc);
void CheckMVsHaveCV(TProc &proc);
void CheckMVWatchdogs(TProc &proc);
void CheckCVsHaveMV(TProc &proc);
void CheckCVValidity(TVarSet &set);
void CheckMVs(TProc &proc, TVarSet &set);
void CheckDVValidity(TVarSet &set);
void CheckFormulas(TProc &proc);
// A CV, MV or DV whose value a server link failed to read gets status 43 ("Плохое соединение"),
// unless its status already says a fault, a shed or a reason to be off.
void MarkBadConnections(TProc &proc);

} // namespace zr
