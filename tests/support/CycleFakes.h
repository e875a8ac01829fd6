#pragma once
// Recording doubles for what the processor cycle calls: tunes, formulas, scripts, rule sets and
// the solver. Every call goes into one shared journal, so a test sees the order across kinds.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "calc/znTune.h"
#include "model/znEF.h"
#include "rules/znRules.h"
#include "rules/znScript.h"

namespace zr {
class TProc;
class TVar;
} // namespace zr

namespace zr::test {

struct CycleJournal {
  std::vector<std::string> Calls;
  // When set, each call also notes the probe's corrected value and then gives the probe the
  // call's number as its calculated value, so the journal shows whether values were updated
  // between two calls.
  TVar *Probe = nullptr;
  // The first call whose entry equals this text raises zr::Error after it is noted.
  std::string FailOn;

  void Note(const std::string &call);
};

class RecTune : public TTune {
public:
  RecTune(TZantComponent *owner, CycleJournal &journal, std::string tag);
  void Rebuild() override;
  void Step() override;
  void PredictSteadyState() override;
  void ResetOutputs(TOutputReset &) override;

  // The model the supervision pass sees: variables by list index (1-based positions).
  std::vector<std::int32_t> Inputs, Outputs;
  std::map<std::pair<std::int32_t, std::int32_t>, TElementView> Elements;
  std::int32_t MVs = 1, CVs = 1;
  // Text the tune leaves in its message after a rebuild.
  std::string RebuildMessage;

  std::int32_t InputCount() const override { return static_cast<std::int32_t>(Inputs.size()); }
  std::int32_t OutputCount() const override { return static_cast<std::int32_t>(Outputs.size()); }
  std::int32_t InputVar(std::int32_t i) const override { return Inputs.at(static_cast<std::size_t>(i - 1)); }
  std::int32_t OutputVar(std::int32_t j) const override {
    return Outputs.at(static_cast<std::size_t>(j - 1));
  }
  TElementView Element(std::int32_t i, std::int32_t j) const override;
  std::int32_t MVCount() const override { return MVs; }
  std::int32_t CVCount() const override { return CVs; }
  // A control element (kind 1, Ctrl 1) from input i to output j, with the variables of that row and column.
  void Link(std::int32_t i, std::int32_t j, std::uint8_t ctrl = 1, std::uint8_t kind = 1);

private:
  CycleJournal &J_;
  std::string Tag_;
};

class RecEF : public TEF {
public:
  RecEF(TZantComponent *owner, CycleJournal &journal, std::string tag);
  void Calculate() override;
  void PrepareRun() override;
  void ResetOptimization() override;

  std::vector<std::int32_t> InputOrders;
  std::int32_t OutIndex = -1, OutOrder = -1;
  std::int32_t InputCount() const override { return static_cast<std::int32_t>(InputOrders.size()); }
  std::int32_t InputOrder(std::int32_t i) const override {
    return InputOrders.at(static_cast<std::size_t>(i - 1));
  }
  std::int32_t OutputIndex() const override { return OutIndex; }
  std::int32_t OutputOrder() const override { return OutOrder; }

private:
  CycleJournal &J_;
  std::string Tag_;
};

class RecScript : public TScript {
public:
  RecScript(TZantComponent *owner, CycleJournal &journal, std::string tag);
  void Execute() override;
  void MarkUncompiled() override;

private:
  CycleJournal &J_;
  std::string Tag_;
};

class RecRuleSet : public TRuleSet {
public:
  RecRuleSet(TZantComponent *owner, CycleJournal &journal, std::string tag);
  void Execute() override;
  void PrepareRun() override;

private:
  CycleJournal &J_;
  std::string Tag_;
};

// Adds a double to the processor through the maker of its kind, registered, and returns it.
RecTune &AddRecTune(TProc &p, CycleJournal &journal, const std::string &tag);
RecEF &AddRecEF(TProc &p, CycleJournal &journal, const std::string &tag);
RecScript &AddRecScript(TProc &p, CycleJournal &journal, const std::string &tag);
RecRuleSet &AddRecRuleSet(TProc &p, CycleJournal &journal, const std::string &tag);
// Installs a solver that notes "Solver" in the journal.
void InstallRecSolver(CycleJournal &journal);

} // namespace zr::test
