/*
 * Holds a processor's linear model: inputs (MVs, then DVs) as rows i and outputs as columns j, all
 * 1-based. Each cell has a link flag Ctrl, a gain Kmodel and an optional element TF; each input
 * also has its own MV element and filter, and there are control loops. AssociateVarSet binds the
 * tune to a variable set, and Rebuild prepares the elements, gains, role lists, loops and output
 * order. Each calculation calls Step, which moves the MVs first, then predicts outputs in
 * driver-first order, then their steady states. HVID/VVID hold processor indices and
 * HVOrder/VVOrder hold Orders, which ResolveOrders maps back to indices after the variable list
 * changes.
 */
#include "calc/znTune.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znError.h"
#include "model/znSupervision.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "rules/uExpr.h"

namespace zr {

namespace {

// Absolute threshold: any magnitude below 1e-6 counts as zero, so gains, ranges, K0 and KK that
// small take the fallback branches below.
bool NearZero(double x) {
  return std::fabs(x) < 1e-6;
}

// Zero is a valid count; a negative count or one above kTuneCapacity raises zr::Error naming the
// count.
void CheckCount(std::int32_t n, const char *what) {
  if (n < 0 || n > kTuneCapacity)
    throw Error(std::string("Ошибка: число ") + what + " конфигурации " + IntToText(n) + " вне 0..100");
}

void CheckEntries(const TuneLine<std::int32_t> &list, std::int32_t count, std::int32_t high,
                  const char *what) {
  // Each of the first `count` entries must lie in 1..high, so with high zero any nonzero count
  // raises.
  for (std::int32_t k = 1; k <= count; ++k)
    if (list[k] < 1 || list[k] > high)
      throw Error(std::string("Ошибка: ") + what + "[" + IntToText(k) + "] = " + IntToText(list[k]) +
                  " вне 1.." + IntToText(high));
}

// Removes the entry equal to `removed` from a 1-based position list and closes the gap above it.
void DropPosition(TuneLine<std::int32_t> &list, std::int32_t &count, std::int32_t removed) {
  std::int32_t kept = 0;
  for (std::int32_t k = 1; k <= count; ++k) {
    const std::int32_t p = list[k];
    if (p == removed) continue;
    // Positions above the removed one drop by one to follow the shifted rows. Example: {2, 5, 7}
    // with 5 removed gives {2, 6}, count 2, and slot 3 set to -1.
    list[++kept] = p > removed ? p - 1 : p;
  }
  for (std::int32_t k = kept + 1; k <= count; ++k)
    list[k] = -1;
  count = kept;
}

std::int32_t SaturatingAdd(std::int32_t a, std::int64_t b) {
  // The sum is taken in 64 bits and capped at the int32 maximum. Example: 2,000,000,000 +
  // 500,000,000 gives 2,147,483,647.
  const std::int64_t s = static_cast<std::int64_t>(a) + b;
  return static_cast<std::int32_t>(std::min<std::int64_t>(s, std::numeric_limits<std::int32_t>::max()));
}

// A unit transfer function: what a new input's MV element and filter start as, at rest at their
// first input.
void MakeUnit(TETF &e) {
  e.ETFtyp = etfTransfer;
  e.k = 1.0;
  e.num = "1";
  e.denum = "1";
  e.SteadyStart = true;
}

// The element of input i and output j, as the messages name it.
std::string ElementName(std::int32_t i, std::int32_t j) {
  return IntToText(i) + "-" + IntToText(j);
}

} // namespace

void ThrowTuneIndex(std::int32_t i) {
  // Always throws; the message names the index that was asked for.
  throw Error("Ошибка: индекс " + IntToText(i) + " вне границ конфигурации 1..100");
}

TTune::TTune(TZantComponent *owner)
    : TZantComponent(ctTune, owner), Work(std::make_unique<TETF>(static_cast<TProc *>(owner))),
      orderLinks_(std::make_unique<um::IntMatrica>()),
      candidates_(std::make_unique<TuneGrid<std::uint8_t>>()) {
  // Slot 0 is never written; -1 marks a position bound to no variable, and VarAt maps it to null.
  for (std::int32_t i = 1; i <= kTuneCapacity; ++i) {
    HVID[i] = HVOrder[i] = VVID[i] = VVOrder[i] = -1;
    MVI[i] = CVI[i] = DVI[i] = -1;
    Loops[i].Init(static_cast<TProc *>(owner));
  }
}

TTune::~TTune() = default;

TProc &TTune::Proc() const {
  // Owner must be the TProc this tune was built with; the cast is unchecked.
  return *static_cast<TProc *>(Owner);
}

TVar *TTune::VarAt(std::int32_t index) const {
  // The -1 unbound mark gives null without any lookup.
  return index < 0 ? nullptr : VarAtIndex(Proc(), index);
}

bool TTune::VarInactive(std::int32_t index) const {
  const TVar *v = VarAt(index);
  // A missing variable counts as inactive, yet VarActive is false for it as well. A mode other
  // than cmInactive or cmActive makes both functions false.
  return v == nullptr || v->ActMode == cmInactive;
}

bool TTune::VarActive(std::int32_t index) const {
  const TVar *v = VarAt(index);
  return v != nullptr && v->ActMode == cmActive;
}

// ---- Elements ----

void TTune::Assign(const TTune &source) {
  // Self-assignment returns early; otherwise each element reset below would destroy the very
  // element it is about to copy.
  if (this == &source) return;
  Name = source.Name;
  Comment = source.Comment;
  ActMode = source.ActMode;
  ReqMode = source.ReqMode;
  Status = source.Status;
  Order = source.Order;
  DBOrder = source.DBOrder;
  for (std::int32_t i = 1; i <= kTuneCapacity; ++i) {
    for (std::int32_t j = 1; j <= kTuneCapacity; ++j) {
      // Elements are deep copies: each cell is freed and then rebuilt from the source's element,
      // so the two tunes share no TETF.
      TF(i, j).reset();
      if (source.TF(i, j)) CreateElement(i, j).Assign(*source.TF(i, j));
      Ctrl(i, j) = source.Ctrl(i, j);
      Kmodel(i, j) = source.Kmodel(i, j);
    }
    T[i] = source.T[i];
    K0[i] = source.K0[i];
    KK[i] = source.KK[i];
    SettleTime[i] = source.SettleTime[i];
    Loops[i].Assign(source.Loops[i]);
    MVTF[i].reset();
    MVFilter[i].reset();
    // Input elements are copied only when the source has both; otherwise this input is left with
    // neither.
    if (source.MVTF[i] && source.MVFilter[i]) {
      CreateInputElements(i);
      MVTF[i]->Assign(*source.MVTF[i]);
      MVFilter[i]->Assign(*source.MVFilter[i]);
    }
    HVID[i] = source.HVID[i];
    HVOrder[i] = source.HVOrder[i];
    VVID[i] = source.VVID[i];
    VVOrder[i] = source.VVOrder[i];
    MVI[i] = source.MVI[i];
    CVI[i] = source.CVI[i];
    DVI[i] = source.DVI[i];
  }
  AssociatedVSID = source.AssociatedVSID;
  AssociatedVSOrder = source.AssociatedVSOrder;
  // The pointer is looked up by index in this tune's own processor, not taken from the source; an
  // index outside its range leaves it null.
  AssociatedVS = nullptr;
  if (AssociatedVSID >= 0 && AssociatedVSID < Proc().VarSetCount())
    AssociatedVS = Proc().VarSets[static_cast<std::size_t>(AssociatedVSID)].get();
  LoopN = source.LoopN;
  HVN = source.HVN;
  VVN = source.VVN;
  MVN = source.MVN;
  CVN = source.CVN;
  DVN = source.DVN;
  IRegulatorOn = source.IRegulatorOn;
  CorrectorOn = source.CorrectorOn;
  RebuildNeeded = source.RebuildNeeded;
  HasNonlinear = source.HasNonlinear;
}

TETF &TTune::CreateElement(std::int32_t i, std::int32_t j) {
  // Any element already in the cell is destroyed; the new one is freshly built, not made a unit.
  auto &slot = TF(i, j);
  slot = std::make_unique<TETF>(&Proc());
  return *slot;
}

void TTune::CreateInputElements(std::int32_t i) {
  // Replaces both elements with unit transfer functions at rest at their first input.
  MVTF[i] = std::make_unique<TETF>(&Proc());
  MVFilter[i] = std::make_unique<TETF>(&Proc());
  MakeUnit(*MVTF[i]);
  MakeUnit(*MVFilter[i]);
}

void TTune::ResetInputElements(std::int32_t i) {
  // A position out of range, or an input missing either element, is ignored. Init followed by
  // MakeUnit returns both elements to unit transfer.
  if (i < 1 || i > kTuneCapacity || !MVTF[i] || !MVFilter[i]) return;
  for (TETF *e : {MVTF[i].get(), MVFilter[i].get()}) {
    e->Init(&Proc());
    MakeUnit(*e);
  }
}

void TTune::StartInputElementsAtRest(std::int32_t i) {
  // The position is not range-checked; only missing elements are skipped.
  for (TETF *e : {MVTF[i].get(), MVFilter[i].get()})
    if (e != nullptr) e->SteadyStart = true;
}

void TTune::ResetElement(std::int32_t i, std::int32_t j) {
  if (i < 1 || i > kTuneCapacity || j < 1 || j > kTuneCapacity || !TF(i, j)) return;
  // Only the element's state is reinitialised; Ctrl and Kmodel keep their values.
  TF(i, j)->Init(&Proc());
}

void TTune::FreeInputElements(std::int32_t i) {
  MVTF[i].reset();
  MVFilter[i].reset();
}

void TTune::FreeElement(std::int32_t i, std::int32_t j) {
  // Clearing Ctrl as well makes every link test in this file skip the cell. Kmodel is left as it
  // was.
  TF(i, j).reset();
  Ctrl(i, j) = 0;
}

void TTune::FreeAllElements() {
  // Covers only the current HVN x VVN block; the counts themselves are unchanged.
  for (std::int32_t i = 1; i <= HVN; ++i) {
    FreeInputElements(i);
    for (std::int32_t j = 1; j <= VVN; ++j)
      FreeElement(i, j);
  }
}

// ---- Binding and editing ----

void TTune::AssociateVarSet(std::int32_t s) {
  TProc &proc = Proc();
  // An index out of range leaves everything unchanged. The set's role lists are rebuilt first so
  // that the counts read below are current.
  if (s < 0 || s >= proc.VarSetCount()) return;
  TVarSet &set = *proc.VarSets[static_cast<std::size_t>(s)];
  set.RebuildLists();
  AssociatedVSID = s;
  AssociatedVSOrder = set.Order;
  AssociatedVS = &set;
  const std::int32_t old = HVN;
  const std::int32_t mvs = set.RoleCount(vrMV);
  const std::int32_t dvs = set.RoleCount(vrDV);
  // The check raises after the association above has been made but before any count changes.
  CheckCount(mvs + dvs, "входов");
  MVN = mvs;
  DVN = dvs;
  HVN = MVN + DVN;
  // Inputs beyond the new count lose their elements, and new positions get unit elements.
  // Positions kept keep their elements and links, which now belong to whichever variable lands
  // there.
  for (std::int32_t i = HVN + 1; i <= old; ++i)
    FreeInputElements(i);
  for (std::int32_t i = old + 1; i <= HVN; ++i)
    CreateInputElements(i);
  auto bindInput = [&](std::int32_t i, std::int32_t varIndex) {
    HVID[i] = varIndex;
    const TVar *v = VarAt(varIndex);
    HVOrder[i] = v != nullptr ? v->Order : -1;
  };
  for (std::int32_t k = 1; k <= MVN; ++k)
    bindInput(k, set.RoleList(vrMV)[static_cast<std::size_t>(k)]);
  for (std::int32_t k = 1; k <= DVN; ++k)
    bindInput(MVN + k, set.RoleList(vrDV)[static_cast<std::size_t>(k)]);
  // Only CV members with Io equal to ioBasic become outputs; the rest are skipped. MVI, DVI and
  // CVI are not touched here: Rebuild remakes them.
  CVN = 0;
  for (std::int32_t k = 1; k <= set.RoleCount(vrCV); ++k) {
    const std::int32_t index = set.RoleList(vrCV)[static_cast<std::size_t>(k)];
    const TVar *v = VarAt(index);
    if (v == nullptr || v->Io != ioBasic) continue;
    ++CVN;
    VVID[CVN] = index;
    VVOrder[CVN] = v->Order;
  }
  VVN = CVN;
}

void TTune::DeleteInput(std::int32_t i) {
  if (HVN <= 0 || i < 1 || i > HVN) return;
  // Rows below i move up one; unique_ptr moves carry the elements with them, so nothing is copied
  // or freed in the shift.
  for (std::int32_t r = i; r < HVN; ++r) {
    HVID[r] = HVID[r + 1];
    HVOrder[r] = HVOrder[r + 1];
    T[r] = T[r + 1];
    MVTF[r] = std::move(MVTF[r + 1]);
    MVFilter[r] = std::move(MVFilter[r + 1]);
    for (std::int32_t j = 1; j <= VVN; ++j) {
      Ctrl(r, j) = Ctrl(r + 1, j);
      Kmodel(r, j) = Kmodel(r + 1, j);
      TF(r, j) = std::move(TF(r + 1, j));
    }
  }
  HVID[HVN] = HVOrder[HVN] = -1;
  T[HVN] = 0;
  // The emptied last row is cleared across every column up to capacity, not only up to VVN.
  for (std::int32_t j = 1; j <= kTuneCapacity; ++j) {
    FreeElement(HVN, j);
    Kmodel(HVN, j) = 0;
  }
  FreeInputElements(HVN);
  --HVN;
  // An input is either in MVI or in DVI. The same call renumbers every position above i in both
  // lists.
  DropPosition(MVI, MVN, i);
  DropPosition(DVI, DVN, i);
}

void TTune::DeleteOutput(std::int32_t j) {
  if (VVN <= 0 || j < 1 || j > VVN) return;
  for (std::int32_t c = j; c < VVN; ++c) {
    VVID[c] = VVID[c + 1];
    VVOrder[c] = VVOrder[c + 1];
    K0[c] = K0[c + 1];
    KK[c] = KK[c + 1];
    SettleTime[c] = SettleTime[c + 1];
    for (std::int32_t i = 1; i <= HVN; ++i) {
      Ctrl(i, c) = Ctrl(i, c + 1);
      Kmodel(i, c) = Kmodel(i, c + 1);
      TF(i, c) = std::move(TF(i, c + 1));
    }
  }
  // Same shifting as DeleteInput, applied to columns; the last column is cleared over all rows up
  // to capacity.
  VVID[VVN] = VVOrder[VVN] = -1;
  K0[VVN] = KK[VVN] = SettleTime[VVN] = 0;
  for (std::int32_t i = 1; i <= kTuneCapacity; ++i) {
    FreeElement(i, VVN);
    Kmodel(i, VVN) = 0;
  }
  --VVN;
  DropPosition(CVI, CVN, j);
}

void TTune::RemoveVariable(std::int32_t order) {
  // Only the highest-numbered input with this Order is deleted, and likewise for outputs, while
  // every loop naming it is removed.
  for (std::int32_t i = HVN; i >= 1; --i)
    if (HVOrder[i] == order) {
      DeleteInput(i);
      break;
    }
  for (std::int32_t j = VVN; j >= 1; --j)
    if (VVOrder[j] == order) {
      DeleteOutput(j);
      break;
    }
  for (std::int32_t l = LoopN; l >= 1; --l) {
    if (Loops[l].CVOrder != order && Loops[l].MVOrder != order) continue;
    // Loops are copied down by assignment; the slot left past LoopN keeps a stale copy that the
    // counts exclude.
    for (std::int32_t m = l; m < LoopN; ++m)
      Loops[m] = Loops[m + 1];
    --LoopN;
  }
}

void TTune::ResolveOrders() {
  TProc &proc = Proc();
  // Orders survive changes to the variable list, indices do not; an Order not found gives whatever
  // VarIndexOfOrder returns for it.
  for (std::int32_t i = 1; i <= HVN; ++i)
    HVID[i] = proc.VarIndexOfOrder(HVOrder[i]);
  for (std::int32_t j = 1; j <= VVN; ++j)
    VVID[j] = proc.VarIndexOfOrder(VVOrder[j]);
  for (std::int32_t l = 1; l <= LoopN; ++l) {
    Loops[l].CVIndex = proc.VarIndexOfOrder(Loops[l].CVOrder);
    Loops[l].MVIndex = proc.VarIndexOfOrder(Loops[l].MVOrder);
  }
  // With no inputs or no outputs, element bindings are left unresolved.
  if (HVN <= 0 || VVN <= 0) return;
  auto resolve = [&](TETF &e) {
    e.inputID = proc.VarIndexOfOrder(e.inputOrder);
    e.outputID = proc.VarIndexOfOrder(e.OutputOrder);
    // An expression keeps list indices: they are stale once a variable has left the list.
    if (e.ETFtyp == etfExpression || (e.ETFtyp == etfTransfer && e.KFunction)) e.expression->Recompile();
  };
  for (std::int32_t i = 1; i <= HVN; ++i) {
    for (std::int32_t j = 1; j <= VVN; ++j)
      if (Ctrl(i, j) != 0 && TF(i, j)) resolve(*TF(i, j));
    // Input elements have no expression, so only their ids are refreshed.
    for (TETF *e : {MVTF[i].get(), MVFilter[i].get()})
      if (e != nullptr) {
        e->inputID = proc.VarIndexOfOrder(e->inputOrder);
        e->outputID = proc.VarIndexOfOrder(e->OutputOrder);
      }
  }
}

void TTune::RemoveVarSet(const TVarSet *set) {
  // Must run while the set is still a component of the processor: after removal IndexOfComponent
  // no longer finds it, and only the pointer is cleared. A set below ours shifts our index down by
  // one.
  if (AssociatedVS == set) AssociatedVS = nullptr;
  const std::int32_t at = Proc().IndexOfComponent(set);
  if (at < 0) return;
  if (AssociatedVSID == at) {
    AssociatedVSID = -1;
    AssociatedVSOrder = -1;
    AssociatedVS = nullptr;
  } else if (AssociatedVSID > at) {
    --AssociatedVSID;
  }
}

void TTune::CheckCounts(bool entries) const {
  CheckCount(HVN, "входов");
  CheckCount(VVN, "выходов");
  CheckCount(MVN, "MV");
  CheckCount(CVN, "CV");
  CheckCount(DVN, "DV");
  CheckCount(LoopN, "контуров");
  // With entries set, each position in MVI, DVI and CVI must also point within HVN or VVN.
  if (!entries) return;
  CheckEntries(MVI, MVN, HVN, "MVI");
  CheckEntries(DVI, DVN, HVN, "DVI");
  CheckEntries(CVI, CVN, VVN, "CVI");
}

// ---- Calculation set-up ----

void TTune::ComputeGainRow(std::int32_t i) {
  for (std::int32_t j = 1; j <= VVN; ++j) {
    TETF *e = TF(i, j).get();
    // A gain of zero is stored for an unlinked cell, a missing or unbound element, or an input or
    // output whose variable is missing or inactive.
    if (Ctrl(i, j) == 0 || e == nullptr || !e->Bound() || VarInactive(VVID[j]) || VarInactive(HVID[i])) {
      Kmodel(i, j) = 0;
      continue;
    }
    // An expression's gain is its derivative with respect to the input variable at present values;
    // other kinds use GetGain.
    Kmodel(i, j) = e->ETFtyp == etfExpression ? static_cast<double>(e->expression->Derivative(HVID[i]).Value)
                                              : e->GetGain();
  }
}

void TTune::ComputeGains() {
  // Counts are checked but the position lists are not, since gains do not use them.
  CheckCounts(false);
  for (std::int32_t i = 1; i <= HVN; ++i)
    ComputeGainRow(i);
}

void TTune::UpdateDynamics() {
  for (std::int32_t i = 1; i <= HVN; ++i) {
    // An input without a qualifying element gets the unit filter that a zero KK gives.
    double t1 = 0, t2 = 0;
    // Only the last qualifying output of the row sets t1 and t2 for the filter. SettleTime[j] is
    // overwritten by each row linked to output j, so the last input row wins.
    for (std::int32_t j = 1; j <= VVN; ++j) {
      const TETF *e = TF(i, j).get();
      if (Ctrl(i, j) == 0 || e == nullptr || e->ETFtyp != etfTransfer) continue;
      const double a0 = e->den0, a1 = e->den1, a2 = e->den2;
      // den0..den2 enter as a quadratic discriminant, which is clamped at zero so the root stays
      // real.
      double d = a1 * a1 - 4 * a2 * a0;
      if (d < 0) d = 0;
      // Example: den0 = 1, den1 = 10, den2 = 0 gives d = 100 and t1 = (10 + 30) / 4 = 10. KK = 1
      // then gives t2 = 14 and SettleTime 42. KK = -1 gives t2 = 10 - 0.95 = 9.05.
      t1 = (std::sqrt(d) + 3 * a1) * 0.25;
      const double kk = KK[j];
      t2 = kk >= 0 ? t1 + 0.4 * kk * t1 : t1 + (0.1 * t1 - 0.05) * kk;
      // A near-zero KK makes the filter's numerator and denominator texts both "0 1".
      if (NearZero(kk)) t1 = t2 = 0;
      SettleTime[j] = 3 * t2;
    }
    if (!MVFilter[i]) continue;
    TETF &filter = *MVFilter[i];
    const std::string num = FloatToText(t1) + " 1", denum = FloatToText(t2) + " 1";
    const bool changed = num != filter.num || denum != filter.denum;
    // The filter's last output is read before Prepare, which may change it.
    const double last = filter.y;
    filter.num = num;
    filter.denum = denum;
    filter.Prepare();
    // A filter that has run goes on at rest at what it last gave, so new dynamics never make the MV
    // jump; one that has not yet run starts at its first input.
    if (changed && !filter.SteadyStart) filter.Reset(last, last);
  }
}

void TTune::Rebuild() {
  // An empty model returns before any check or binding.
  AddMessage("");
  if (HVN == 0 || VVN == 0) return;
  CheckCounts(false); // the role lists are made afresh below
  TProc &proc = Proc();
  // An Order that names no variable of the processor leaves its row or column out (index -1).
  for (std::int32_t i = 1; i <= HVN; ++i) {
    // The index is recomputed from the Order when it is unbound or the Order is known; otherwise
    // the Order is taken from the bound variable, which must then exist.
    if (HVID[i] < 0 || HVOrder[i] >= 0)
      HVID[i] = proc.VarIndexOfOrder(HVOrder[i]);
    else
      HVOrder[i] = VarAt(HVID[i])->Order;
  }
  for (std::int32_t j = 1; j <= VVN; ++j) {
    if (VVID[j] == -1 || VVOrder[j] != -1)
      VVID[j] = proc.VarIndexOfOrder(VVOrder[j]);
    else
      VVOrder[j] = VarAt(VVID[j])->Order;
  }
  // The association is found by Order and must match exactly; otherwise the rebuild stops with an
  // Error and leaves the role lists and loops as they were.
  const std::int32_t s = proc.OrderToIndex(AssociatedVSOrder);
  if (s < 0 || s >= proc.VarSetCount() ||
      proc.VarSets[static_cast<std::size_t>(s)]->Order != AssociatedVSOrder)
    throw Error("Ошибка: конфигурация " + Name + " не связана с набором переменных");
  AssociatedVSID = s;
  AssociatedVS = proc.VarSets[static_cast<std::size_t>(s)].get();
  HasNonlinear = false;
  auto collect = [this](const TETF &e) {
    if (!e.message.empty()) AddMessage(e.message);
  };
  for (std::int32_t i = 1; i <= HVN; ++i) {
    // Every input gets its elements here; only MVTF is prepared in this loop, and the filter is
    // prepared in UpdateDynamics.
    if (!MVTF[i] || !MVFilter[i]) CreateInputElements(i);
    MVTF[i]->Prepare();
    collect(*MVTF[i]);
  }
  for (std::int32_t i = 1; i <= HVN; ++i)
    for (std::int32_t j = 1; j <= VVN; ++j) {
      TETF *e = TF(i, j).get();
      if (Ctrl(i, j) == 0 || e == nullptr) continue;
      e->Prepare();
      if (e->nonlinear) HasNonlinear = true;
      collect(*e);
    }
  UpdateDynamics();
  MVN = DVN = 0;
  for (std::int32_t i = 1; i <= HVN; ++i) {
    ComputeGainRow(i);
    bool control = false;
    // A link value of 1 marks a control link. An input with at least one such link is an MV; any
    // other input, even one with nonzero links, is a DV.
    for (std::int32_t j = 1; j <= VVN; ++j)
      control = control || Ctrl(i, j) == 1;
    if (control)
      MVI[++MVN] = i;
    else
      DVI[++DVN] = i;
  }
  CVN = 0;
  for (std::int32_t j = 1; j <= VVN; ++j) {
    const TVar *v = VarAt(VVID[j]);
    // Only outputs whose variable has the CV role enter CVI.
    if (v != nullptr && v->Role == vrCV) CVI[++CVN] = j;
  }
  CreateLoops();
  OrderOutputs();
}

// ---- Loops ----

TControlLoop *TTune::NewLoop(std::int32_t h, std::int32_t j, std::uint8_t kind) {
  // At capacity, no loop is made; the overflow is flagged for CreateLoops to report, and callers
  // must handle null.
  if (LoopN >= kTuneCapacity) {
    loopOverflow_ = true;
    return nullptr;
  }
  TControlLoop &l = Loops[++LoopN];
  l.Init(&Proc());
  l.MVIndex = HVID[h];
  l.MVOrder = HVOrder[h];
  l.CVIndex = VVID[j];
  l.CVOrder = VVOrder[j];
  l.kind = kind;
  return &l;
}

void TTune::PairLoop(std::int32_t h) {
  TuneGrid<std::uint8_t> &cand = *candidates_;
  std::int32_t j = 0;
  // Picks the highest-numbered output still a candidate for input h.
  for (std::int32_t k = VVN; k >= 1 && j == 0; --k)
    if (cand(h, k) != 0) j = k;
  if (j == 0) return;
  if (TControlLoop *l = NewLoop(h, j, clPID)) {
    // Example: K0 = 2 with gain 4 gives Ki = 0.25 and Kp = 0.5. With a near-zero gain it gives Ki
    // = 0.1 and Kp = 0.2. TF(h, j) exists because only cells with an element become candidates.
    const double c = NearZero(K0[j]) ? 1.0 : K0[j];
    const double g = TF(h, j)->GetGain();
    if (NearZero(g)) {
      l->Ki = 0.05 * c;
      l->Kp = 0.1 * c;
    } else {
      l->Ki = 0.5 * c / g;
      l->Kp = c / g;
    }
    l->Retune();
  }
  // Row h and column j are cleared even when NewLoop failed, so every call removes candidates and
  // the pairing passes end.
  for (std::int32_t k = 1; k <= VVN; ++k)
    cand(h, k) = 0;
  for (std::int32_t i = 1; i <= HVN; ++i)
    cand(i, j) = 0;
}

void TTune::CreateLoops() {
  LoopN = 0;
  loopOverflow_ = false;
  TuneGrid<std::uint8_t> &cand = *candidates_;
  bool any = false;
  for (std::int32_t h = 1; h <= HVN; ++h)
    for (std::int32_t j = 1; j <= VVN; ++j) {
      cand(h, j) = 0;
      if (Ctrl(h, j) != 1 || VarInactive(HVID[h]) || VarInactive(VVID[j])) continue;
      TVar &mv = *VarAt(HVID[h]);
      TVar &cv = *VarAt(VVID[j]);
      // Integral loop for a setpoint CV. Example: K0 = 0.5, MV range 0..100 and CV range 0..10
      // give Ki = 0.5 * 100 / 10 = 5. A near-zero CV range is taken as 1.
      if (cv.OptimizationDirect == kOptimizeSetpoint && IRegulatorOn && !NearZero(K0[j])) {
        if (TControlLoop *l = NewLoop(h, j, clIntegral)) {
          const double mr = mv.LimitMax - mv.LimitMin;
          double cr = cv.LimitMax - cv.LimitMin;
          if (NearZero(cr)) cr = 1.0;
          l->Ki = K0[j] * mr / cr;
          l->Retune();
        }
      }
      const TETF *e = TF(h, j).get();
      // An integrating element forces the CV's LabForce and makes the cell a PID pairing
      // candidate.
      if (e != nullptr && e->IntegratingKind() >= 1) {
        cv.LabForce = true;
        cand(h, j) = 1;
        any = true;
      }
    }
  if (any) {
    // Refreshes each input's candidate count and reports whether any candidate remains. It runs
    // after every pairing, so later inputs in the same sweep see current counts.
    auto recount = [&] {
      bool left = false;
      for (std::int32_t h = 1; h <= HVN; ++h) {
        std::int32_t n = 0;
        for (std::int32_t j = 1; j <= VVN; ++j)
          n += cand(h, j);
        candidateCount_[h] = n;
        left = left || n != 0;
      }
      return left;
    };
    recount();
    // The first pass pairs only inputs left with exactly one candidate, repeating while pairings
    // happen. The second pass pairs any input that still has candidates, taking its highest
    // output.
    for (const bool singleOnly : {true, false}) {
      bool done = false;
      while (!done) {
        done = true;
        for (std::int32_t h = 1; h <= HVN; ++h) {
          const std::int32_t n = candidateCount_[h];
          if (singleOnly ? n != 1 : n == 0) continue;
          PairLoop(h);
          // A sweep is repeated only if some pairing left candidates; a sweep in which no input
          // qualifies ends the pass.
          if (recount()) done = false;
        }
      }
    }
  }
  if (loopOverflow_) AddMessage("Ошибка: больше 100 контуров регулирования, лишние не созданы");
}

// ---- Steps ----

void TTune::OrderOutputs() {
  // m(i, k) = 1 when output i's variable is also an input linked to output k, that is, output i
  // drives output k.
  um::IntMatrica &m = *orderLinks_;
  const std::int32_t n = VVN;
  bool linked = false;
  m.SetSize(n, n);
  for (std::int32_t i = 1; i <= n; ++i)
    for (std::int32_t k = 1; k <= n; ++k)
      m.Raw(i, k) = 0;
  for (std::int32_t i = 1; i <= n; ++i) {
    if (VVID[i] < 0) continue;
    for (std::int32_t j = 1; j <= HVN; ++j) {
      if (HVID[j] != VVID[i]) continue;
      for (std::int32_t k = 1; k <= n; ++k)
        if (Ctrl(j, k) != 0) {
          m.Raw(i, k) = 1;
          linked = true;
        }
    }
  }
  orderPerm_.SetCount(n);
  // With no output driving another, the natural order is kept.
  if (!linked) {
    for (std::int32_t k = 1; k <= n; ++k) {
      OutputSequence[k] = VVID[k];
      orderPerm_.Raw(k) = k;
    }
    return;
  }
  orderSum_.SetCount(n);
  orderScore_.SetCount(n);
  orderNext_.SetCount(n);
  // Start value per output: how many outputs drive it.
  for (std::int32_t j = 1; j <= n; ++j) {
    std::int32_t s = 0;
    for (std::int32_t i = 1; i <= n; ++i)
      s += m.Raw(i, j);
    orderSum_.Raw(j) = s;
    orderScore_.Raw(j) = 0;
  }
  // Paths multiply at every round: the scores saturate instead of overflowing.
  for (std::int32_t round = 0; round <= n; ++round) {
    std::int64_t total = 0;
    for (std::int32_t i = 1; i <= n; ++i) {
      std::int64_t t = 0;
      for (std::int32_t k = 1; k <= n; ++k)
        if (m.Raw(i, k) != 0) t += orderSum_.Raw(k);
      const std::int32_t v = SaturatingAdd(0, t);
      orderNext_.Raw(i) = v;
      orderScore_.Raw(i) = SaturatingAdd(orderScore_.Raw(i), v);
      total += v;
    }
    orderSum_.Assign(orderNext_);
    if (total == 0) break;
  }
  // Descending order puts drivers before the outputs they drive. OutputSequence holds variable
  // indices; orderPerm_ holds output positions.
  um::SortIntVectorDesc(orderScore_, orderSorted_, orderPerm_);
  for (std::int32_t k = 1; k <= n; ++k)
    OutputSequence[k] = VVID[orderPerm_[k]];
}

std::int32_t TTune::OutputAt(std::int32_t k) {
  // An order made before the outputs changed is made again.
  if (orderPerm_.Count() != VVN) OrderOutputs();
  return orderPerm_[k];
}

void TTune::Step() {
  if (HVN == 0 || VVN == 0) return;
  // The tunes step after the solver's trials and the step's short chain: the steady state's
  // step ends here, even when a rebuild below fails.
  struct SteadyStepEnd {
    // The destructor also runs when the rebuild throws, so the elements' steady-state fault steps
    // are always closed.
    TTune &tune;
    ~SteadyStepEnd() { tune.EndSteadyStep(); }
  } steadyStepEnd{*this};
  CheckCounts();
  OrderOutputs();
  const TProc &proc = Proc();
  // A processor mode other than manual or automatic only closes the steady step.
  if (proc.controlmode == cmMan)
    StepManual();
  else if (proc.controlmode == cmAut)
    StepAutomatic();
}

// noexcept because it runs from a destructor; the counts are capped at capacity so that an
// out-of-range count cannot index past the grid.
void TTune::EndSteadyStep() noexcept {
  const std::int32_t rows = std::min(HVN, kTuneCapacity), columns = std::min(VVN, kTuneCapacity);
  for (std::int32_t i = 1; i <= rows; ++i)
    for (std::int32_t j = 1; j <= columns; ++j)
      if (TETF *e = TF(i, j).get()) e->SteadyFault.EndStep();
}

void TTune::StepManual() {
  // MVs move first so the predictions below use the new MV values.
  StepMVs();
  PredictOutputs();
  PredictSteadyState();
  UpdateOutputStatus();
}

void TTune::StepAutomatic() {
  StepManual();
  // Reset each step, so the flag records only this step's finding: any active CV whose steady
  // state lies outside its control range.
  RebuildNeeded = false;
  for (std::int32_t j = 1; j <= VVN; ++j) {
    const TVar *v = VarAt(VVID[j]);
    if (v == nullptr || v->ActMode == cmInactive) continue;
    if (v->SSValue < v->ControlMin || v->SSValue > v->ControlMax) RebuildNeeded = true;
  }
  if (RebuildNeeded) Rebuild();
}

void TTune::StepMVs() {
  const TProc &proc = Proc();
  for (std::int32_t k = 1; k <= MVN; ++k) {
    const std::int32_t i = MVI[k];
    TVar *v = VarAt(HVID[i]);
    if (v == nullptr || v->ActMode == cmInactive || v->Role != vrMV) continue;
    double x = v->SSValue;
    // SSValue passes through the filter (when the corrector is on), then through the MV element
    // into CalcValue. A fault at either element keeps the previous CalcValue and is reported only
    // when it begins.
    if (CorrectorOn && MVFilter[i]) {
      x = MVFilter[i]->Step(x);
      if (MVFilter[i]->Fault.Began()) TellNotFinite("выход фильтра коррекции входа " + IntToText(i), *v);
      if (MVFilter[i]->Fault.Active()) continue;
    }
    if (!MVTF[i]) continue;
    x = MVTF[i]->Step(x);
    if (MVTF[i]->Fault.Began()) TellNotFinite("выход звена MV входа " + IntToText(i), *v);
    if (!MVTF[i]->Fault.Active()) v->CalcValue = x;
  }
  if (proc.controlmode == cmAut)
    for (std::int32_t l = 1; l <= LoopN; ++l) {
      TControlLoop &loop = Loops[l];
      loop.Step();
      if (loop.Fault.Began()) {
        const TVar &mv = *VarAt(loop.MVIndex), &cv = *VarAt(loop.CVIndex);
        TellNotFinite("выход контура регулирования " + mv.Name + " - " + cv.Name, mv);
      }
    }
  for (std::int32_t k = 1; k <= MVN; ++k) {
    TVar *v = VarAt(HVID[MVI[k]]);
    if (v == nullptr || v->Role != vrMV) continue;
    double a = v->CalcValue;
    // Example: old value 50, new 58, MaxMoveUp 5 gives 55. A move smaller in size than MinMove
    // becomes zero. The control range clamp is applied after the move limits.
    if (v->MoveControl) {
      double m = a - v->OldCalcValue;
      if (m > v->MaxMoveUp) m = v->MaxMoveUp;
      if (m < -v->MaxMoveDown) m = -v->MaxMoveDown;
      if (std::fabs(m) < v->MinMove) m = 0;
      a = v->OldCalcValue + m;
    }
    if (a > v->ControlMax) a = v->ControlMax;
    if (a < v->ControlMin) a = v->ControlMin;
    v->CalcValue = a;
    v->CorrValue = a;
  }
  if (proc.PredictTrajectory)
    for (std::int32_t k = 1; k <= MVN; ++k) {
      TVar *v = VarAt(HVID[MVI[k]]);
      if (v == nullptr) continue;
      // An MV's predicted trajectory is held flat at its corrected value.
      v->Trajectory.fill(v->CorrValue);
      v->HoldTrajectory = true;
    }
}

void TTune::PredictOutputs() {
  const bool trajectories = Proc().PredictTrajectory;
  for (std::int32_t k = 1; k <= VVN; ++k) {
    // Driver-first order, so a driven output's elements see its driver's new value.
    const std::int32_t o = OutputAt(k);
    TVar *c = VarAt(VVID[o]);
    if (c == nullptr || c->ActMode != cmActive) continue;
    for (std::int32_t j = 1; j <= HVN; ++j) {
      if (Ctrl(j, o) == 0 || !TF(j, o) || !VarActive(HVID[j])) continue;
      TETF &e = *TF(j, o);
      // Each linked element of an active input gets AddIncrement(0); CorrValue is then formed from
      // whatever CalcValue those calls leave.
      e.AddIncrement(0);
      if (e.Fault.Began()) TellNotFinite("выход звена " + ElementName(j, o), *c);
    }
    c->CorrValue = c->CalcValue + c->Innovation;
    c->UpdateValue();
    if (!trajectories) continue;
    c->Trajectory.fill(c->InitValue);
    for (std::int32_t l = 1; l <= HVN; ++l) {
      if (Ctrl(l, o) == 0 || !TF(l, o) || !VarActive(HVID[l])) continue;
      // The trajectory runs on the Work copy, so the tune's own element state does not advance.
      Work->Assign(*TF(l, o));
      for (std::int32_t m = 1; m <= 5; ++m)
        Work->AddIncrement(m);
    }
    c->HoldTrajectory = true;
  }
}

void TTune::PredictSteadyState() {
  if (HVN == 0 || VVN == 0) return;
  const TProc &proc = Proc();
  for (std::int32_t k = 1; k <= VVN; ++k) {
    const std::int32_t o = OutputAt(k);
    TVar *c = VarAt(VVID[o]);
    if (c == nullptr || c->ActMode != cmActive) continue;
    double s = 0;
    bool any = false;
    for (std::int32_t j = 1; j <= HVN; ++j) {
      if (Ctrl(j, o) == 0 || !TF(j, o) || !TF(j, o)->Bound() || !VarActive(HVID[j])) continue;
      TETF &e = *TF(j, o);
      // Sum of the steady-state increments of the bound, linked elements of active inputs.
      s += e.SteadyStateIncrement();
      if (e.SteadyFault.Began()) TellNotFinite("установившийся выход звена " + ElementName(j, o), *c);
      any = true;
    }
    // A steady state that is no number is not written: the solver would only refuse it.
    if (any && std::isfinite(c->InitValue + s + c->Innovation)) c->SSValue = c->InitValue + s + c->Innovation;
    // In automatic mode a CV controlled by a loop takes its setpoint SV instead, overriding the
    // sum.
    if (proc.controlmode == cmAut)
      for (std::int32_t l = 1; l <= LoopN; ++l)
        if (Loops[l].CVIndex == VVID[o]) {
          c->SSValue = c->SV;
          break;
        }
    c->UpdateValue();
  }
}

void TTune::UpdateOutputStatus() {
  for (std::int32_t j = 1; j <= VVN; ++j) {
    TVar *v = VarAt(VVID[j]);
    // Refreshes every output that is not inactive, including outputs that are neither active nor
    // inactive.
    if (v != nullptr && v->ActMode != cmInactive) v->UpdateValue();
  }
}

TOutputReset::TOutputReset(const TProc &p) : flags_(static_cast<std::size_t>(p.VarCount()), 0) {
  // Indices outside the processor's variables are ignored. Flags are kept per processor variable
  // and shared by all tunes, so FirstRest answers across tunes.
  const auto mark = [&](std::int32_t var, std::uint8_t flag) {
    if (var >= 0 && static_cast<std::size_t>(var) < flags_.size()) flags_[static_cast<std::size_t>(var)] |= flag;
  };
  if (p.vsid >= 0 && p.vsid < p.VarSetCount()) {
    const TVarSet &set = *p.VarSets[static_cast<std::size_t>(p.vsid)];
    // Members of the processor's current set (vsid) restart from the start.
    for (std::int32_t m = 1; m <= set.VarN(); ++m)
      mark(set.MemberIndex(m), kFromStart);
  }
  for (const auto &tp : p.Tunes) {
    const TTune &t = *tp;
    // A tune with counts out of range raises at its own reset.
    if (!t.HasModelCounts()) continue;
    for (std::int32_t j = 1; j <= t.VVN; ++j)
      for (std::int32_t i = 1; i <= t.HVN; ++i)
        if (t.Ctrl(i, j) != 0 && t.TF(i, j) && t.TF(i, j)->IntegratingKind() >= 1) mark(t.VVID[j], kIntegrating);
  }
}

// True only on the first call for a variable; an index out of range is always true.
bool TOutputReset::FirstRest(std::int32_t var) {
  if (var < 0 || static_cast<std::size_t>(var) >= flags_.size()) return true;
  std::uint8_t &f = flags_[static_cast<std::size_t>(var)];
  const bool first = (f & kRested) == 0;
  f |= kRested;
  return first;
}

void TTune::ResetOutputs(TOutputReset &reset) {
  if (VVN < 1 || HVN < 1) return;
  CheckCounts(false);
  const TProc &proc = Proc();
  for (std::int32_t i = 1; i <= HVN; ++i)
    StartInputElementsAtRest(i);
  // An output that drives another comes first, so that the other's elements rest at its new value.
  OrderOutputs();
  for (std::int32_t k = 1; k <= VVN; ++k) {
    const std::int32_t j = OutputAt(k);
    const std::int32_t var = VVID[j];
    // From the start, non-expression elements go back to zero. Otherwise each element at rest
    // reports its share, and the shares are added to the output.
    const bool fromStart = reset.FromStart(var);
    bool integratingElement = false, driven = false;
    double rest = 0;
    for (std::int32_t i = 1; i <= HVN; ++i) {
      TETF *e = TF(i, j).get();
      if (Ctrl(i, j) == 0 || e == nullptr) continue;
      if (e->IntegratingKind() >= 1) integratingElement = true;
      // An expression has no dynamics, and every preparation rests it at the present values: from
      // the start it could never give its response again, so it gives it now.
      if (fromStart && e->ETFtyp != etfExpression) {
        e->Reset(0, 0);
      } else if (const std::optional<double> r = e->ResetAtRest()) {
        // Whatever the input's mode: a load resets before the modes are set, and an Inactive
        // input's share stands as it stood when the input stopped.
        rest += *r;
        driven = true;
      }
    }
    TVar *c = VarAt(var);
    if (c == nullptr) continue;
    // An integrating output has no rest: kept, it goes on from its value, whichever tune integrates
    // it. Its sum may have run past its limits: the value stands where a step leaves it.
    const bool keptIntegrated = !fromStart && reset.Integrating(var);
    // The current set's members stand at their initial values; a kept output starts from there
    // at the first tune that rests it.
    const bool rested = driven && !keptIntegrated;
    // Example: InitValue 10 with rest shares 2 and 3 gives 15 at the first tune resting it. A
    // second tune resting the same output adds its shares to 15, not to 10.
    if (rested && !fromStart && reset.FirstRest(var)) c->CalcValue = c->InitValue;
    // Any integrating element zeroes the innovation. The rest is added only when starting from the
    // start; a kept integrated output is only clamped.
    if (integratingElement) {
      c->SetInnovation(0);
      if (rested && fromStart) {
        c->CalcValue += rest;
        c->CorrValue = c->CalcValue + c->Innovation;
        c->ClampCVValue();
      }
      if (keptIntegrated) c->ClampCorrValue();
      continue;
    }
    // initinnotozero zeroes the innovation of every non-integrating output.
    if (proc.initinnotozero) c->SetInnovation(0);
    if (keptIntegrated) {
      c->ClampCorrValue();
      continue;
    }
    if (rested) c->CalcValue += rest;
    // The rest may stand beyond the range, as a step's sum may: the value stands where a step
    // leaves it, the prediction on the sum.
    c->CorrValue = c->CalcValue + c->Innovation;
    c->ClampCVValue();
    // A CV's steady state restarts at its corrected value.
    if (c->Role == vrCV) c->SSValue = c->CorrValue;
    // Predictions are set from the rested value only when some element rested.
    if (rested) {
      c->PredictionRaw = c->CalcValue;
      c->PredictionValue = c->CalcValue + c->Innovation;
    }
  }
}

// ---- Values that are no number ----

void TTune::TellNotFinite(const std::string &what, const TVar &v) const {
  // Goes to CalcPrn and names the tune, the failing part and the variable that keeps its value.
  ctx().CalcPrn.Print("Ошибка: " + what + " конфигурации " + Name + " не является числом, " + v.Name +
                      " сохраняет прежнее значение");
}

// ---- Views ----

std::vector<TVarEdgeTerm> TTune::DependencyTerms() const {
  // One term per linked element whose kind is not etfNone, listed output by output. The gain comes
  // from GetGain for every kind, including expressions.
  std::vector<TVarEdgeTerm> terms;
  for (std::int32_t j = 1; j <= VVN; ++j)
    for (std::int32_t i = 1; i <= HVN; ++i) {
      TETF *e = TF(i, j).get();
      if (Ctrl(i, j) == 0 || e == nullptr || e->ETFtyp == etfNone) continue;
      terms.push_back({HVID[i], VVID[j], Ctrl(i, j), e->GetGain()});
    }
  return terms;
}

TTune::TElementView TTune::Element(std::int32_t i, std::int32_t j) const {
  const TETF *e = TF(i, j).get();
  // A missing element gives the default-constructed view.
  if (e == nullptr) return {};
  return {true, static_cast<std::uint8_t>(e->ETFtyp), Ctrl(i, j), e->inputID, e->outputID};
}

} // namespace zr
