/*
 * Recording doubles for the processor cycle: each fake tune, formula, script and rule set writes a
 * tagged entry into a shared CycleJournal on each overridden call, and the solver installed by
 * InstallRecSolver writes "Solver". The Add functions create the fakes through the context's
 * component makers, the path the editor uses, by swapping in a maker that builds the double and
 * restoring the previous maker afterwards. The journal can also stamp a probe variable and fail
 * once on a chosen call.
 */
#include "support/CycleFakes.h"

#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znVar.h"

namespace zr::test {

void CycleJournal::Note(const std::string &call) {
  std::string entry = call;
  if (Probe != nullptr) {
    entry += " seen " + FloatToText(Probe->CorrValue);
    // Gives the probe the entry's 1-based number, so the third call sets CalcValue to 3 and a
    // later entry's seen value shows whether the corrected value was updated in between.
    Probe->CalcValue = static_cast<double>(Calls.size() + 1);
  }
  Calls.push_back(entry);
  if (!FailOn.empty() && call == FailOn) {
    // Cleared before throwing, so the same call succeeds when it is repeated.
    FailOn.clear(); // fails once
    throw Error("сбой " + call);
  }
}

RecTune::RecTune(TZantComponent *owner, CycleJournal &journal, std::string tag)
    : TTune(owner), J_(journal), Tag_(std::move(tag)) {}
void RecTune::Rebuild() {
  MessageText = RebuildMessage;
  J_.Note(Tag_ + ".Rebuild");
}
void RecTune::Step() {
  J_.Note(Tag_ + ".Step");
}
void RecTune::PredictSteadyState() {
  J_.Note(Tag_ + ".Predict");
}
void RecTune::ResetOutputs(TOutputReset &) {
  J_.Note(Tag_ + ".ResetOutputs");
}

TTune::TElementView RecTune::Element(std::int32_t i, std::int32_t j) const {
  const auto it = Elements.find({i, j});
  // Pairs with no linked element give a default view.
  return it == Elements.end() ? TElementView{} : it->second;
}

void RecTune::Link(std::int32_t i, std::int32_t j, std::uint8_t ctrl, std::uint8_t kind) {
  // The variables are looked up now, so Inputs and Outputs must already hold positions i and j, or
  // at throws.
  Elements[{i, j}] = TElementView{true, kind, ctrl, InputVar(i), OutputVar(j)};
}

RecEF::RecEF(TZantComponent *owner, CycleJournal &journal, std::string tag)
    : TEF(owner), J_(journal), Tag_(std::move(tag)) {}
void RecEF::Calculate() {
  LabAccepted = true;
  J_.Note(Tag_ + ".Calculate");
}
void RecEF::PrepareRun() {
  J_.Note(Tag_ + ".PrepareRun");
}
void RecEF::ResetOptimization() {
  J_.Note(Tag_ + ".ResetOptimization");
}

RecScript::RecScript(TZantComponent *owner, CycleJournal &journal, std::string tag)
    : TScript(owner), J_(journal), Tag_(std::move(tag)) {}
void RecScript::Execute() {
  J_.Note(Tag_ + ".Execute");
}
void RecScript::MarkUncompiled() {
  J_.Note(Tag_ + ".MarkUncompiled");
}

RecRuleSet::RecRuleSet(TZantComponent *owner, CycleJournal &journal, std::string tag)
    : TRuleSet(owner), J_(journal), Tag_(std::move(tag)) {}
void RecRuleSet::Execute() {
  J_.Note(Tag_ + ".Execute");
}
void RecRuleSet::PrepareRun() {
  J_.Note(Tag_ + ".PrepareRun");
}

namespace {
// Adds and registers a double through the processor's maker of its kind, as the editor adds one.
template <class T>
T &AddThroughMaker(TProc &p, TComponentType type, CycleJournal &journal, const std::string &tag) {
  auto &makers = ctx().ComponentMakers;
  const auto saved = makers[type];
  // The lambda holds references to journal and tag, so it must not outlive this call; the saved
  // maker replaces it on both the normal and the throwing path.
  makers[type] = [&journal, &tag](TProc *owner) { return std::make_unique<T>(owner, journal, tag); };
  TZantComponent *made = nullptr;
  try {
    made = p.AddAndRegister(type);
  } catch (...) {
    makers[type] = saved;
    throw;
  }
  makers[type] = saved;
  // The cast relies on the swapped-in maker having built this component.
  return static_cast<T &>(*made);
}
} // namespace

RecTune &AddRecTune(TProc &p, CycleJournal &journal, const std::string &tag) {
  return AddThroughMaker<RecTune>(p, ctTune, journal, tag);
}
RecEF &AddRecEF(TProc &p, CycleJournal &journal, const std::string &tag) {
  return AddThroughMaker<RecEF>(p, ctEF, journal, tag);
}
RecScript &AddRecScript(TProc &p, CycleJournal &journal, const std::string &tag) {
  return AddThroughMaker<RecScript>(p, ctScript, journal, tag);
}
RecRuleSet &AddRecRuleSet(TProc &p, CycleJournal &journal, const std::string &tag) {
  return AddThroughMaker<RecRuleSet>(p, ctRuleSet, journal, tag);
}

void InstallRecSolver(CycleJournal &journal) {
  ctx().Solver = [&journal](TProc &) { journal.Note("Solver"); };
}

} // namespace zr::test
