/*
 * Runs one supervision pass over a processor and its sets, member variables, tunes, formulas and
 * links in a fixed order. The order is: shed sets and the processor that lack what they need, step
 * the watchdog counter, reset statuses from modes, cross-check MVs and CVs through the tunes, read
 * the MV watchdog links, let members follow their requests, run the per-set validity checks, then
 * the formulas and the bad-connection marks. The steps share the components' modes and statuses
 * and per-variable counters (TimerFreze, TimerAcceleration, TimeLimitLeft, OldValue, LabLeft) that
 * carry over from pass to pass. Most steps run inside Guarded, so a raise from one item drops only
 * that item's work. Changes made before the raise stay.
 */
#include "model/znSupervision.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "calc/znTune.h"
#include "model/znConvert.h"
#include "model/znEF.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znStatus.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "model/znVocabulary.h"
#include "servers/znLink.h"

namespace zr {

namespace {

// Variable statuses the pass sets.
constexpr std::uint8_t vsOff = 0;
constexpr std::uint8_t vsOn = 1;
constexpr std::uint8_t vsSwitchingOn = 2;
constexpr std::uint8_t vsNoWatchdogLink = 21;
constexpr std::uint8_t vsInitialising = 22;
constexpr std::uint8_t vsLoopNotReady = 23;
constexpr std::uint8_t vsLoopOffByOperator = 24;
constexpr std::uint8_t vsWatchdogValueError = 25;
constexpr std::uint8_t vsRemoteControl = 27;
constexpr std::uint8_t vsNoCV = 30;
constexpr std::uint8_t vsTooSlow = 31;
constexpr std::uint8_t vsTooFast = 32;
constexpr std::uint8_t vsNoMV = 33;
constexpr std::uint8_t vsOutputError = 34;
constexpr std::uint8_t vsOutOfRangeWaiting = 38;
constexpr std::uint8_t vsOutOfRange = 39;
constexpr std::uint8_t vsCVFault = 42;
constexpr std::uint8_t vsBadConnection = 43;

// Processor, set and formula statuses.
constexpr std::uint8_t psOn = 1;
constexpr std::uint8_t psNoActiveSets = 2;
constexpr std::uint8_t psWaitingWatchdog = 3;
constexpr std::uint8_t psWatchdogError = 4;
constexpr std::uint8_t psShedByMVWatchdog = 6;
constexpr std::uint8_t ssOff = 0;
constexpr std::uint8_t ssOn = 1;
constexpr std::uint8_t ssNoActiveMV = 2;
constexpr std::uint8_t esOff = 0;
constexpr std::uint8_t esNoInputs = 1;
constexpr std::uint8_t esNormal = 10;
constexpr std::uint8_t esSomeInputs = 11;
constexpr std::uint8_t esLabWait = 12;

// Consecutive passes after which a set without an MV, or a processor without a set, is shed.
constexpr std::int32_t kWaitPasses = 5;
// The watchdog counters run 1..kAliveWrap.
constexpr std::int64_t kAliveWrap = 10000;

// One broken item (an Order that names nothing, an index outside a list) must not cost the
// rest of its step; the pass reports none of these errors.
template <class F> void Guarded(F &&f) {
  // The catch takes every exception type, not only Error, so a raise from a role-list slot or a
  // lookup also ends just this lambda.
  try {
    f();
  } catch (...) {
  }
}

// Counts a pass without what a component needs (restarting when it was found); true, with the
// count restarted, in the pass that sheds the component.
bool WaitedTooLong(std::int32_t &passes, bool found) {
  if (found) {
    passes = 0;
    return false;
  }
  // The count is clamped before the increment, so even a large stored value reaches kWaitPasses at
  // once. Starting from 0, misses give 1, 2, 3, 4 (false); the fifth miss gives 5, which resets
  // the count to 0 and returns true.
  passes = std::min(passes, kWaitPasses - 1) + 1;
  if (passes < kWaitPasses) return false;
  passes = 0;
  return true;
}

// The request is cleared as well as the actual mode, so steps that copy ReqMode into ActMode in
// later passes do not switch the component back on.
void Shed(TZantComponent &c) {
  c.SetReqMode(cmInactive);
  c.SetActMode(cmInactive);
}

std::int32_t Clamp100(std::int32_t n) {
  return std::clamp<std::int32_t>(n, 0, 100);
}

// Only a variable owned by this processor is accepted. Otherwise the lookup raises, which inside
// CheckFormulas ends that one formula's check.
TVar &VarByOrder(TProc &proc, std::int32_t order) {
  TZantComponent *c = proc.ComponentByOrder(order);
  if (c == nullptr || c->ComponentType != ctVar || c->Owner != &proc)
    throw Error("Ошибка: нет переменной с Order " + IntToText(order));
  return static_cast<TVar &>(*c);
}

// Casts without a check, so the set's Owner is taken to be a TProc.
TProc &OwnerProc(TVarSet &set) {
  return static_cast<TProc &>(*set.Owner);
}

// Calls f for every variable of a 1-based index list of a set.
// Calls f for every variable of one of a set's role lists, each on its own.
template <class F> void ForEachInRole(TProc &proc, const TVarSet &set, TVarRole role, F &&f) {
  // Slot 0 of a role list is never read. A count below 1 gives no iterations, a slot of -1 is
  // skipped without a raise, and a bad index or a raise from f skips only that entry.
  const TVarSet::Slots &list = set.RoleList(role);
  const std::int32_t n = Clamp100(set.RoleCount(role));
  for (std::int32_t k = 1; k <= n; ++k)
    Guarded([&] {
      if (TVar *v = VarAtIndex(proc, list[static_cast<std::size_t>(k)])) f(*v);
    });
}

// This loop is not guarded, so a member index outside the processor's list raises to the caller
// and stops the remaining members.
template <class F> void ForEachMember(TProc &proc, TVarSet &set, F &&f) {
  const std::int32_t n = Clamp100(set.VarN());
  for (std::int32_t k = 1; k <= n; ++k)
    if (TVar *v = VarAtIndex(proc, set.MemberIndex(k))) f(*v);
}

// The set a tune is bound to, when it is still one of the processor's sets and Active.
bool TuneSetActive(const TProc &proc, const TTune &tune) {
  // Tunes are matched to sets by pointer. A tune whose set is no longer in VarSets counts as
  // inactive.
  for (const auto &s : proc.VarSets)
    if (s.get() == tune.AssociatedVS) return s->ActMode == cmActive;
  return false;
}

// The element's variable, or nothing when the element has none.
TVar *ElementVar(TProc &proc, std::int32_t index) {
  // Any index outside the list gives nullptr here rather than a raise, so a broken tune element
  // counts as having no variable.
  return index >= 0 && index < proc.VarCount() ? proc.Vars[static_cast<std::size_t>(index)].get() : nullptr;
}

// Counts passes at a speed outside the deviation band; true when one of the counters ran out.
// Sets status 31 or 32 then.
bool SpeedCheck(TVar &v) {
  // d is the change since OldValue. A change below DeviationLow counts a freeze pass, one above
  // DeviationHi counts an acceleration pass, and each resets the other counter. Saturating the
  // bump keeps a long-stuck value from overflowing.
  const double d = std::fabs(v.ProcValue - v.OldValue);
  auto bump = [](std::int32_t &n) {
    if (n < std::numeric_limits<std::int32_t>::max()) ++n;
  };
  if (d < v.DeviationLow) {
    bump(v.TimerFreze);
    v.TimerAcceleration = 0;
    // With ValidateTime 3 and a stuck value, passes 1 to 3 pass and the fourth gives status 31.
    // The counter keeps growing, so every later stuck pass returns true again.
    if (v.TimerFreze > v.ValidateTime) {
      v.SetStatus(vsTooSlow);
      return true;
    }
  } else if (d > v.DeviationHi) {
    bump(v.TimerAcceleration);
    v.TimerFreze = 0;
    if (v.TimerAcceleration > v.ValidateTime) {
      v.SetStatus(vsTooFast);
      return true;
    }
  } else {
    v.TimerFreze = 0;
    v.TimerAcceleration = 0;
  }
  return false;
}

// The validity range check of a CV or DV; true when the variable ran out of time outside the range.
bool RangeCheck(TVar &v) {
  // The alarms are recomputed from scratch each pass.
  v.AlarmL = false;
  v.AlarmH = false;
  // Capping first makes a lowered TimeLimit take effect on a variable that still holds the old
  // count.
  if (v.TimeLimitLeft > v.TimeLimit) v.TimeLimitLeft = v.TimeLimit;
  if (v.ProcValue < v.ValidLL || v.ProcValue > v.ValidHL) {
    v.TimeLimitLeft -= 1;
    v.AlarmL = v.ProcValue < v.ValidLL;
    v.AlarmH = v.ProcValue > v.ValidHL;
    v.SetStatus(vsOutOfRangeWaiting);
  } else {
    v.TimeLimitLeft = v.TimeLimit;
  }
  // Starting from a full count of TimeLimit 2, out-of-range passes leave 1, 0 and then -1, so the
  // third consecutive pass returns true. One pass back in range restores the full count.
  return v.TimeLimitLeft < 0;
}

// Members follow their requested modes; those in a shed status are switched off. MVs are left
// to their watchdog links.
void ApplyMemberModes(TProc &proc) {
  // Only sets that are actually Active are visited, so members of other sets keep their modes.
  // With NoModel, a member in a shed status is not forced off and follows its request like the
  // rest.
  for (std::size_t s = 0; s < proc.VarSets.size(); ++s) {
    TVarSet &set = *proc.VarSets[s];
    if (set.ActMode != cmActive) continue;
    ForEachMember(proc, set, [&](TVar &v) {
      if (IsVarStatusShed(v.Status) && !proc.NoModel) {
        v.SetActMode(cmInactive);
      } else if (v.Role != vrMV) {
        // Role MV is excluded so that only CheckMVWatchdogs, on states 10 and 11, moves an MV out
        // of SwitchingOn.
        v.SetActMode(v.ReqMode);
        if (v.Status == vsSwitchingOn) v.SetStatus(vsOn);
      }
    });
  }
}

} // namespace

// A -1 index means a member slot without a variable and is not an error.
TVar *VarAtIndex(TProc &proc, std::int32_t index) {
  if (index == -1) return nullptr;
  if (index < 0 || index >= proc.VarCount())
    throw Error("Ошибка: нет переменной с индексом " + IntToText(index));
  return proc.Vars[static_cast<std::size_t>(index)].get();
}

std::int32_t AliveCounterGap(const TProc &proc) {
  // The values are widened so that i + 10000 - h cannot overflow.
  const std::int64_t i = proc.isalive;
  const std::int64_t h = proc.heisalive;
  const std::int64_t t = proc.alivetime;
  // The wrap branch handles a counter that has wrapped past the echo. With h 9998, i 2 and
  // alivetime 5, 5 > 2 and 9998 > 2 give |2 + 10000 − 9998| = 4 instead of 9996. With i 7 and h 5
  // the plain difference, 2, is used.
  const std::int64_t gap = (t > kAliveWrap - h && h > i) ? std::llabs(i + kAliveWrap - h) : std::llabs(i - h);
  // An extreme echo must not wrap into a small (healthy-looking) gap.
  return static_cast<std::int32_t>(std::min<std::int64_t>(gap, std::numeric_limits<std::int32_t>::max()));
}

bool HasNoUsableModel(const TProc &proc) {
  // One tune lacking an MV or a CV makes the whole model unusable, even if the other tunes are
  // complete.
  if (proc.Tunes.empty()) return true;
  return std::any_of(proc.Tunes.begin(), proc.Tunes.end(),
                     [](const auto &t) { return t->MVCount() < 1 || t->CVCount() < 1; });
}

std::int32_t WDLinkState(const TWDLink &link) {
  const std::string &text = link.ValueLink->Value;
  std::int32_t n = 0;
  const char *end = text.data() + text.size();
  // The whole text must parse, so empty text, trailing characters or a value outside int32 give 0,
  // the same as a missing link state.
  const auto [ptr, ec] = std::from_chars(text.data(), end, n);
  return ec == std::errc() && ptr == end ? n : 0;
}

void ShedSetsWithoutMV(TProc &proc) {
  for (std::size_t s = 0; s < proc.VarSets.size(); ++s)
    Guarded([&] {
      TVarSet &set = *proc.VarSets[s];
      // The set's actual mode follows its request first. A set shed earlier therefore stays off,
      // and one requested Active comes back.
      if (set.ActMode != set.ReqMode) set.SetActMode(set.ReqMode);
      if (set.ActMode == cmInactive) {
        set.SetStatus(ssOff);
        return;
      }
      if (set.ActMode == cmActive) set.SetStatus(ssOn);
      // The MV search runs only for an Active processor with a model. Any other case leaves the
      // waiting count untouched.
      if (proc.ActMode != cmActive || proc.NoModel) return;
      bool found = false;
      const TVarSet::Slots &mvs = set.RoleList(vrMV);
      const std::int32_t n = Clamp100(set.RoleCount(vrMV));
      for (std::int32_t k = 1; k <= n && !found; ++k) {
        const TVar *v = VarAtIndex(proc, mvs[static_cast<std::size_t>(k)]);
        // The MV's request is tested, not its actual mode, so an MV that is switching on already
        // keeps the set alive.
        found = v != nullptr && v->ReqMode == cmActive;
      }
      if (WaitedTooLong(set.TimerWaitingVS, found)) {
        Shed(set);
        set.SetStatus(ssNoActiveMV);
      }
    });
}

void ShedProcWithoutSets(TProc &proc) {
  // Sets are tested by request, so one shed just before in ShedSetsWithoutMV no longer counts, and
  // the processor's wait can start in the same pass.
  if (proc.ActMode != cmActive) return;
  const bool found = std::any_of(proc.VarSets.begin(), proc.VarSets.end(),
                                 [](const auto &s) { return s->ReqMode == cmActive; });
  if (WaitedTooLong(proc.TimerWaitingActiveVS, found)) {
    Shed(proc);
    proc.SetStatus(psNoActiveSets);
  }
}

void ProcWatchdogStep(TProc &proc) {
  if (proc.ActMode != cmActive) {
    // While inactive, the counter is synced to the echo, so reactivation starts from a gap of 0
    // instead of tripping the watchdog.
    proc.isalive = proc.heisalive;
    return;
  }
  if (proc.isalive == proc.heisalive) {
    if (proc.Status == psWaitingWatchdog) proc.SetStatus(psOn);
  } else {
    const std::int32_t gap = AliveCounterGap(proc);
    // With alivetime 5, a gap of 1 is normal, a gap of 2 to 4 means waiting, and 5 or more sheds
    // the processor. With alivetime 0 or below, any difference sheds it.
    if (gap >= proc.alivetime) {
      proc.SetStatus(psWatchdogError);
      Shed(proc);
      return; // the counter stays where the partner lost it
    }
    if (gap > 1 || proc.alivetime == 1)
      proc.SetStatus(psWaitingWatchdog);
    else if (proc.Status == psWaitingWatchdog)
      proc.SetStatus(psOn);
  }
  // The counter runs 1 to 10000, and any value at or above the top goes back to 1.
  proc.isalive = proc.isalive >= kAliveWrap ? 1 : proc.isalive + 1;
}

void NormaliseStatuses(TProc &proc) {
  for (std::size_t s = 0; s < proc.VarSets.size(); ++s) {
    TVarSet &set = *proc.VarSets[s];
    // Switching off takes effect at once, but switching on only marks SwitchingOn (2).
    // ApplyMemberModes or an MV watchdog state of 10 or 11 later turns it on, and the checks that
    // follow write their reasons over this baseline.
    if (set.ActMode == cmActive) {
      set.SetStatus(ssOn);
      ForEachMember(proc, set, [](TVar &v) {
        if (v.ReqMode == cmInactive) v.SetActMode(cmInactive);
        if (v.ReqMode != v.ActMode)
          v.SetStatus(vsSwitchingOn);
        else if (v.ActMode == cmInactive) {
          if (!IsVarStatusOffReason(v.Status)) v.SetStatus(vsOff);
        } else if (!IsVarStatusNormal(v.Status))
          v.SetStatus(vsOn);
      });
    } else {
      // In a set that is not Active, members' modes are left alone and only their statuses are
      // reset. A status that already gives a reason to be off is kept here and for formulas.
      if (!IsVarSetStatusOffReason(set.Status)) set.SetStatus(ssOff);
      ForEachMember(proc, set, [](TVar &v) {
        if (v.ActMode == cmInactive && !IsVarStatusOffReason(v.Status)) v.SetStatus(vsOff);
      });
    }
  }
  for (std::size_t f = 0; f < proc.EFs.size(); ++f) {
    TEF &ef = *proc.EFs[f];
    if (ef.ActMode == cmInactive) {
      if (!IsEFStatusOffReason(ef.Status)) ef.SetStatus(esOff);
    } else {
      // Every formula that is not Inactive restarts at Normal, so CheckFormulas decides its status
      // afresh each pass.
      ef.SetStatus(esNormal);
    }
  }
}

void CheckMVsHaveCV(TProc &proc) {
  // An MV requested Active in a tune of an Active set needs at least one element of nonzero Kind
  // whose output variable is requested Active. Otherwise it gets status 30, and only its status
  // changes here.
  if (proc.Tunes.empty() || proc.NoModel || proc.ActMode == cmStandby) return;
  for (std::size_t t = 0; t < proc.Tunes.size(); ++t) {
    const TTune &tune = *proc.Tunes[t];
    if (!TuneSetActive(proc, tune)) continue;
    const std::int32_t inputs = Clamp100(tune.InputCount());
    const std::int32_t outputs = Clamp100(tune.OutputCount());
    for (std::int32_t i = 1; i <= inputs; ++i)
      Guarded([&] {
        TVar *mv = VarAtIndex(proc, tune.InputVar(i));
        if (mv == nullptr || mv->Role != vrMV || mv->ReqMode != cmActive) return;
        for (std::int32_t j = 1; j <= outputs; ++j) {
          const TTune::TElementView e = tune.Element(i, j);
          const TVar *cv = e.Present && e.Kind != 0 ? ElementVar(proc, e.OutputVar) : nullptr;
          if (cv != nullptr && cv->ReqMode == cmActive) return;
        }
        mv->SetStatus(vsNoCV);
      });
  }
}

void CheckMVWatchdogs(TProc &proc) {
  if (proc.ActMode == cmInactive) return;
  for (std::size_t w = 0; w < proc.WDLinks.size(); ++w)
    Guarded([&] {
      const TWDLink &link = *proc.WDLinks[w];
      // A link whose variable index is -1 raises, which skips only that link.
      TVar *v = VarAtIndex(proc, link.VarIndex());
      if (v == nullptr) throw Error("Ошибка: сторож MV без переменной");
      if (v->ReqMode != cmActive) {
        v->SetStatus(vsOff);
        v->SetActMode(cmInactive);
        return;
      }
      switch (WDLinkState(link)) {
      case 0:
        v->SetStatus(vsNoWatchdogLink);
        if (link.Action == 1) {
          Shed(*v);
        } else if (link.Action == 2) {
          // Shedding the processor does not stop this loop, so the remaining links are still
          // handled in this pass.
          Shed(proc);
          proc.SetStatus(psShedByMVWatchdog);
        }
        break; // actions 0 and 3 change nothing
      case 1:
        // Only the actual mode is cleared, so the MV can return once the link reports a ready
        // state.
        v->SetActMode(cmInactive);
        v->SetStatus(vsInitialising);
        break;
      case 2:
        Shed(*v);
        v->SetStatus(vsLoopNotReady);
        break;
      case 3:
        Shed(*v);
        v->SetStatus(vsLoopOffByOperator);
        break;
      case 10:
      case 11:
        // This is where an MV's actual mode follows its request: only out of SwitchingOn, so an MV
        // already on stays as it is.
        if (v->Status == vsSwitchingOn) {
          v->SetActMode(v->ReqMode);
          v->SetStatus(vsRemoteControl);
        }
        break;
      default:
        Shed(*v);
        v->SetStatus(vsWatchdogValueError);
      }
    });
}

void CheckCVsHaveMV(TProc &proc) {
  for (std::size_t t = 0; t < proc.Tunes.size(); ++t) {
    const TTune &tune = *proc.Tunes[t];
    if (!TuneSetActive(proc, tune)) continue;
    const std::int32_t inputs = Clamp100(tune.InputCount());
    const std::int32_t outputs = Clamp100(tune.OutputCount());
    for (std::int32_t j = 1; j <= outputs; ++j)
      Guarded([&] {
        TVar *cv = VarAtIndex(proc, tune.OutputVar(j));
        if (cv == nullptr || cv->Role != vrCV || cv->ReqMode != cmActive) return;
        for (std::int32_t i = 1; i <= inputs; ++i) {
          const TTune::TElementView e = tune.Element(i, j);
          // Only an element with nonzero Kind and Ctrl 1, whose input MV is requested Active,
          // keeps the CV.
          if (!e.Present || e.Kind == 0 || e.Ctrl != 1) continue;
          const TVar *mv = ElementVar(proc, e.InputVar);
          if (mv != nullptr && mv->ReqMode == cmActive) return;
        }
        // Without a model the search result is ignored. Otherwise only the CV's actual mode is
        // cleared, so it returns when an MV does.
        if (proc.NoModel) return;
        cv->SetActMode(cmInactive);
        cv->SetStatus(vsNoMV);
      });
  }
}

void CheckCVValidity(TVarSet &set) {
  TProc &proc = OwnerProc(set);
  // Running out of range time sheds the CV outright (status 39). A speed failure clears only the
  // actual mode (31 or 32), so the request brings the CV back.
  ForEachInRole(proc, set, vrCV, [](TVar &v) {
    if (v.ActMode == cmInactive) return;
    if (RangeCheck(v)) {
      Shed(v);
      v.SetStatus(vsOutOfRange);
      return;
    }
    if (SpeedCheck(v)) v.SetActMode(cmInactive);
    // OldValue is not updated for a CV shed above or for one already Inactive, so the next speed
    // check compares against the last checked value.
    v.OldValue = v.ProcValue;
  });
}

void CheckDVValidity(TVarSet &set) {
  TProc &proc = OwnerProc(set);
  ForEachInRole(proc, set, vrDV, [](TVar &v) {
    if (v.ActMode == cmInactive) return;
    // A DV gets the range check only, with no speed check.
    if (RangeCheck(v)) {
      v.SetStatus(vsOutOfRange);
      Shed(v);
    }
  });
}

void CheckMVs(TProc &proc, TVarSet &set) {
  ForEachInRole(proc, set, vrMV, [&](TVar &v) {
    if (v.ActMode == cmInactive) return;
    SpeedCheck(v); // an MV keeps its modes at either speed
    v.OldValue = v.ProcValue;
    // A distance between ProcValue and CalcValue at or below OutputError is accepted.
    if (std::fabs(v.ProcValue - v.CalcValue) <= v.OutputError) return;
    v.SetStatus(vsOutputError);
    // Actions 1 to 3 change only requests: of the MV, of this set or of the processor. The actual
    // modes follow in later passes, and any other action leaves only status 34.
    switch (v.OutputErrorAction) {
    case 1:
      v.SetReqMode(cmInactive);
      break;
    case 2:
      set.SetReqMode(cmInactive);
      break;
    case 3:
      proc.SetReqMode(cmInactive);
      break;
    default:
      break;
    }
  });
  // This loop covers the tunes of every set, not just the current one, and runs once for each set
  // the pass visits.
  for (std::size_t t = 0; t < proc.Tunes.size(); ++t) {
    const TTune &tune = *proc.Tunes[t];
    const std::int32_t inputs = Clamp100(tune.InputCount());
    const std::int32_t outputs = Clamp100(tune.OutputCount());
    for (std::int32_t i = 1; i <= inputs; ++i)
      Guarded([&] {
        TVar *mv = VarAtIndex(proc, tune.InputVar(i));
        if (mv == nullptr || mv->Role != vrMV || mv->ActMode != cmActive) return;
        bool anyCV = false;
        for (std::int32_t j = 1; j <= outputs; ++j) {
          const TTune::TElementView e = tune.Element(i, j);
          const TVar *cv = e.Present && e.Kind != 0 ? ElementVar(proc, e.OutputVar) : nullptr;
          if (cv == nullptr || cv->ActMode != cmActive) continue;
          anyCV = true;
          // The first actually Active CV in a fault status gives the MV status 42 and ends its
          // check, without changing the MV's modes.
          if (IsVarStatusFault(cv->Status)) {
            mv->SetStatus(vsCVFault);
            return;
          }
        }
        // An MV with no actually Active CV left is switched off in this pass, not just marked.
        if (!anyCV) {
          mv->SetStatus(vsNoCV);
          mv->SetActMode(cmInactive);
        }
      });
  }
}

void CheckFormulas(TProc &proc) {
  if (proc.ActMode == cmInactive) return;
  for (std::size_t f = 0; f < proc.EFs.size(); ++f)
    Guarded([&] {
      TEF &ef = *proc.EFs[f];
      const std::int32_t inputs = Clamp100(ef.InputCount());
      // A formula with no inputs keeps the Normal status set by NormaliseStatuses.
      if (ef.ActMode != cmActive || inputs <= 0) return;
      std::int32_t active = 0;
      for (std::int32_t i = 1; i <= inputs; ++i)
        if (VarByOrder(proc, ef.InputOrder(i)).ActMode == cmActive) ++active;
      // The count uses actual input modes: all Active gives 10, none gives 1 and sheds the
      // formula, and some gives 11.
      if (active == inputs) {
        ef.SetStatus(esNormal);
      } else if (active == 0) {
        ef.SetStatus(esNoInputs);
        Shed(ef);
      } else {
        ef.SetStatus(esSomeInputs);
      }
      TVar &out = VarByOrder(proc, ef.OutputOrder());
      // The lab check runs whatever the inputs gave and overrides their status. With LabPeriod 3,
      // LabLeft goes 0→1→2→3 over three passes and the fourth sheds the formula with status 12.
      // LabLeft is never reset here.
      if (out.LabLeft >= out.LabPeriod) {
        Shed(ef);
        ef.SetStatus(esLabWait);
      } else {
        out.LabLeft += 1;
      }
    });
}

void MarkBadConnections(TProc &proc) {
  for (std::size_t l = 0; l < proc.Links.size(); ++l)
    Guarded([&] {
      const TZantLink &link = *proc.Links[l];
      // Only links reading from the server into ProcValue matter; the attribute name is compared
      // in lower-case Latin.
      if (link.LinkDir != ldFromServer || LowerLatin(link.Attr) != "procvalue") return;
      TZantComponent *c = proc.ComponentByOrder(link.ComponentOrder);
      if (c == nullptr || c->ComponentType != ctVar) return;
      TVar &v = static_cast<TVar &>(*c);
      // A DV read from the plant feeds the solver as a CV or an MV does.
      if (v.Role != vrCV && v.Role != vrMV && v.Role != vrDV) return;
      const std::uint8_t state = link.LinkHealth;
      if (state != lhBadQuality && state != lhFailed && state != lhNotReadable) return;
      if (IsVarStatusFault(v.Status) || IsVarStatusShed(v.Status) || IsVarStatusOffReason(v.Status)) return;
      v.SetStatus(vsBadConnection);
    });
}

// The shedding steps run only for a processor that is not Inactive, and the pass stops if they
// shed it.
void SupervisionPass(TProc &proc) {
  if (proc.ActMode != cmInactive) {
    Guarded([&] { ShedSetsWithoutMV(proc); });
    Guarded([&] { ShedProcWithoutSets(proc); });
    if (proc.ActMode == cmInactive) return;
  }
  // The watchdog step and the status reset also run for an Inactive processor, so its counter
  // stays synced and its components show off statuses.
  Guarded([&] { ProcWatchdogStep(proc); });
  NormaliseStatuses(proc);
  if (proc.ActMode == cmInactive) return;
  Guarded([&] { CheckMVsHaveCV(proc); });
  if (proc.ActMode != cmInactive && !proc.NoModel) Guarded([&] { CheckMVWatchdogs(proc); });
  Guarded([&] { CheckCVsHaveMV(proc); });
  // Member modes are applied after the cross-checks, so a member they put into a shed status is
  // switched off in this pass rather than the next.
  ApplyMemberModes(proc);
  for (std::size_t s = 0; s < proc.VarSets.size(); ++s) {
    TVarSet &set = *proc.VarSets[s];
    if (set.ActMode == cmInactive) continue;
    Guarded([&] { CheckCVValidity(set); });
    if (!proc.NoModel) Guarded([&] { CheckMVs(proc, set); });
    Guarded([&] { CheckDVValidity(set); });
  }
  for (std::size_t f = 0; f < proc.EFs.size(); ++f)
    proc.EFs[f]->SetActMode(proc.EFs[f]->ReqMode);
  Guarded([&] { CheckFormulas(proc); });
  // Bad connections are marked last, so no later step in this pass overwrites status 43.
  Guarded([&] { MarkBadConnections(proc); });
}

} // namespace zr
