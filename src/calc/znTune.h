#pragma once
// The tune: the dynamic model from a controller's inputs to its outputs. It has no parameter keys.
// Rows are inputs 1..HVN, columns outputs 1..VVN; every array is 1-based with a capacity of 100,
// and an index outside 1..100 raises zr::Error.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "calc/uCoreHelper.h"
#include "calc/uMatrix.h"
#include "model/znComponent.h"
#include "model/znProc.h"

namespace zr {

class TVarSet;

inline constexpr std::int32_t kTuneCapacity = 100;

// A processor's reset to the start, shared by its tunes. An output the processor puts back to its
// initial value (a member of its current set) starts its models from the start, so their response
// comes again. An output it keeps holds its initial value plus every tune's rest, so that nothing is
// added to it again (a CV's value within its valid range, the sum in its calcvalue); one that an
// integrating element of any tune drives has no rest and keeps its value.
class TOutputReset {
public:
  explicit TOutputReset(const TProc &p);
  bool FromStart(std::int32_t var) const { return Has(var, kFromStart); }
  bool Integrating(std::int32_t var) const { return Has(var, kIntegrating); }
  // True for the first tune that rests the kept output: it starts it from its initial value.
  bool FirstRest(std::int32_t var);

private:
  enum : std::uint8_t { kFromStart = 1, kIntegrating = 2, kRested = 4 };
  bool Has(std::int32_t var, std::uint8_t flag) const {
    return var >= 0 && static_cast<std::size_t>(var) < flags_.size() &&
           (flags_[static_cast<std::size_t>(var)] & flag) != 0;
  }
  std::vector<std::uint8_t> flags_;
};

// A 1-based list of 100 places with checked access.
template <class T> class TuneLine {
public:
  T &operator[](std::int32_t i) { return items_[Checked(i)]; }
  const T &operator[](std::int32_t i) const { return items_[Checked(i)]; }
  void Fill(const T &v) { items_.fill(v); }

private:
  static std::size_t Checked(std::int32_t i);
  std::array<T, kTuneCapacity + 1> items_{};
};

// A 1-based 100 x 100 grid with checked access.
template <class T> class TuneGrid {
public:
  T &operator()(std::int32_t i, std::int32_t j) { return items_[Checked(i, j)]; }
  const T &operator()(std::int32_t i, std::int32_t j) const { return items_[Checked(i, j)]; }

private:
  static std::size_t Checked(std::int32_t i, std::int32_t j);
  std::array<T, (kTuneCapacity + 1) * (kTuneCapacity + 1)> items_{};
};

[[noreturn]] void ThrowTuneIndex(std::int32_t i);

template <class T> std::size_t TuneLine<T>::Checked(std::int32_t i) {
  if (i < 1 || i > kTuneCapacity) ThrowTuneIndex(i);
  return static_cast<std::size_t>(i);
}

template <class T> std::size_t TuneGrid<T>::Checked(std::int32_t i, std::int32_t j) {
  if (i < 1 || i > kTuneCapacity) ThrowTuneIndex(i);
  if (j < 1 || j > kTuneCapacity) ThrowTuneIndex(j);
  return static_cast<std::size_t>(i) * (kTuneCapacity + 1) + static_cast<std::size_t>(j);
}

class TTune : public TZantComponent {
public:
  // Raises when the owner is not a processor.
  explicit TTune(TZantComponent *owner);
  ~TTune() override;

  // ---- Data.
  TuneGrid<std::unique_ptr<TETF>> TF;
  TuneGrid<std::uint8_t> Ctrl; // 0 none, 1 control element, other: model only
  TuneGrid<double> Kmodel;
  TuneLine<double> T;  // per input
  TuneLine<double> K0; // per output
  TuneLine<double> KK;
  TuneLine<double> SettleTime;
  TuneLine<TControlLoop> Loops;
  std::int32_t LoopN = 0;
  TuneLine<std::unique_ptr<TETF>> MVTF;
  TuneLine<std::unique_ptr<TETF>> MVFilter;
  TuneLine<std::int32_t> HVID, HVOrder, VVID, VVOrder;
  TuneLine<std::int32_t> MVI, CVI, DVI;
  TuneLine<std::int32_t> OutputSequence;
  std::int32_t HVN = 0, VVN = 0;
  std::int32_t MVN = 0, CVN = 0, DVN = 0;
  // The bound variable set (not owned), with its list index and Order.
  TVarSet *AssociatedVS = nullptr;
  std::int32_t AssociatedVSID = -1;
  std::int32_t AssociatedVSOrder = -1;
  bool IRegulatorOn = false;
  bool CorrectorOn = false;
  bool RebuildNeeded = true;
  bool HasNonlinear = false;
  std::unique_ptr<TETF> Work; // scratch copy for trajectory predictions

  // ---- Elements.
  void Assign(const TTune &source);
  TETF &CreateElement(std::int32_t i, std::int32_t j);
  void CreateInputElements(std::int32_t i);
  void ResetInputElements(std::int32_t i);
  void ResetElement(std::int32_t i, std::int32_t j);
  void FreeInputElements(std::int32_t i);
  // The input's MV element and filter start at rest at their next input (a run from the start).
  void StartInputElementsAtRest(std::int32_t i);
  void FreeElement(std::int32_t i, std::int32_t j);
  void FreeAllElements();

  // ---- Binding and editing.
  void AssociateVarSet(std::int32_t s);
  void DeleteInput(std::int32_t i);
  void DeleteOutput(std::int32_t j);
  // Hooks of deletions: RemoveVariable while the variable is unregistered but still in the list,
  // ResolveOrders once it has left the list; RemoveVarSet before the set is freed.
  virtual void RemoveVariable(std::int32_t order);
  virtual void ResolveOrders();
  virtual void RemoveVarSet(const TVarSet *set);
  // Raises zr::Error for counts outside 0..100 or (with entries) role-list entries outside their
  // rows or columns.
  void CheckCounts(bool entries = true) const;
  // Inputs and outputs, each within capacity: a model the processor's passes can read.
  bool HasModelCounts() const { return HVN >= 1 && VVN >= 1 && HVN <= kTuneCapacity && VVN <= kTuneCapacity; }

  // ---- Calculation set-up.
  void ComputeGains();
  void UpdateDynamics();

  // What the processor cycle runs.
  virtual void Rebuild();
  virtual void Step();
  virtual void PredictSteadyState();
  // From the start: the outputs and their elements, as the processor's reset shares them out.
  virtual void ResetOutputs(TOutputReset &reset);
  void StepManual();
  void StepAutomatic();
  void StepMVs();
  void PredictOutputs();
  void UpdateOutputStatus();
  void OrderOutputs();

  // The edges from the model's inputs to its outputs.
  virtual std::vector<TVarEdgeTerm> DependencyTerms() const;

  // Read-only view for the supervision pass. Inputs are 1..InputCount(), outputs 1..OutputCount();
  // variables are list indices of the processor's variables, -1 for none.
  struct TElementView {
    bool Present = false;
    std::uint8_t Kind = 0; // 0: no model
    std::uint8_t Ctrl = 0; // 1: a control element
    std::int32_t InputVar = -1;
    std::int32_t OutputVar = -1;
  };
  virtual std::int32_t InputCount() const { return HVN; }
  virtual std::int32_t OutputCount() const { return VVN; }
  virtual std::int32_t InputVar(std::int32_t i) const { return HVID[i]; }
  virtual std::int32_t OutputVar(std::int32_t j) const { return VVID[j]; }
  // The model element of input i and output j.
  virtual TElementView Element(std::int32_t i, std::int32_t j) const;
  virtual std::int32_t MVCount() const { return MVN; }
  virtual std::int32_t CVCount() const { return CVN; }

private:
  TProc &Proc() const;
  // The variable at a list index; nullptr for a negative one.
  TVar *VarAt(std::int32_t index) const;
  bool VarInactive(std::int32_t index) const;
  bool VarActive(std::int32_t index) const;
  void ComputeGainRow(std::int32_t i);
  // The position of the k-th output in processing order.
  std::int32_t OutputAt(std::int32_t k);
  void CreateLoops();
  TControlLoop *NewLoop(std::int32_t h, std::int32_t j, std::uint8_t kind);
  void PairLoop(std::int32_t h);
  // Tells the first step of a run of outputs that are no number, which leave v as it was.
  void TellNotFinite(const std::string &what, const TVar &v) const;
  // The end of the processor step for the elements' steady-state faults.
  void EndSteadyStep() noexcept;

  // Scratch of the per-step output ordering, kept so that a step allocates nothing.
  std::unique_ptr<um::IntMatrica> orderLinks_;
  um::IntVector orderScore_, orderSum_, orderNext_, orderSorted_, orderPerm_;
  // Pairing state of one rebuild.
  std::unique_ptr<TuneGrid<std::uint8_t>> candidates_;
  TuneLine<std::int32_t> candidateCount_;
  bool loopOverflow_ = false;
};

} // namespace zr
