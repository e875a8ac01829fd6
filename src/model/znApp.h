#pragma once
// The application: the root of one component tree, its processors, its time and the Order registry
// through which components refer to one another.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "calc/tau2.h"
#include "model/znComponent.h"

namespace zr {

class TProc;

class TApp : public TZantComponent {
public:
  TApp();
  ~TApp() override;

  // The last Order handed out.
  std::int32_t OrderN = 0;
  std::int32_t Version = 3;
  std::int32_t ID = -1;
  // Order -> component, not owning. No entry outlives its component.
  std::unordered_map<std::int32_t, TZantComponent *> Registry;
  std::vector<std::unique_ptr<TProc>> Processors;
  std::string filestr;
  // The file this application was loaded from with reading errors, until a save over it has kept
  // it beside as ".bak"; empty after a clean load.
  std::string DamagedSource;
  double TimeStep = 1.0;
  double TimeCounter = 0;
  double TimeSave = 1.0;
  double CurTime = 0;
  std::string TimeUnit = "мин";
  bool SimMode = true;
  bool goapp = false;
  bool PacketGo = true;
  std::int32_t RunN = 10;
  bool PrepareNeeded = false;
  std::string ScenarioFileName;

  // Orders and the registry.
  std::int32_t NextOrder();
  void RaiseOrderCounter(std::int32_t order);
  void RegisterComponent(TZantComponent *c);
  void RegisterNew(TZantComponent *c);
  // Logs an empty registry or an unknown Order; raises when the Order belongs to another component.
  void UnregisterComponent(TZantComponent *c);
  // Silently drops every entry that refers to the component; called before it is freed.
  void ForgetComponent(const TZantComponent *c) noexcept;
  TZantComponent *ComponentByOrder(std::int32_t order) const;
  // Both -1 unless found. Order 0 gives the application's place among the open applications.
  void LocateByOrder(std::int32_t order, std::int32_t &procIndex, std::int32_t &index) const;
  void LocateComponent(const TZantComponent &c, std::int32_t &procIndex, std::int32_t &index) const;
  std::int32_t IndexByOrder(std::int32_t order) const;
  std::int32_t ProcCount() const;

  // Processors.
  TProc *CreateProcessor();
  TProc *AddProcessor();
  TProc *AddDefaultProcessor();
  void DeleteProcessor(std::int32_t index);
  // Frees every processor and empties the list.
  void ClearProcessors();

  // Running.
  void PrepareRun();
  // Advances the time by TimeStep and steps every processor; a step that would leave the time no
  // finite number is not taken, and the first of a run of them is told on CalcPrn.
  void Step();
  void GuardedStep();
  void SetAllActive();
  void SetAllInactive();

  // Mode rules.
  bool CanSetActMode(TComponentMode mode) override;
  void ActModeChanged(TComponentMode mode) override;
  void ReqModeChanged(TComponentMode mode) override;

  // Parameter keys.
  void SetParam(const std::string &key, const std::string &value) override;
  std::string GetParam(const std::string &key) override;
  std::string GetParamRaw(const std::string &key) override;
  double GetParamValue(const std::string &key) const;

private:
  void FreeProcessor(std::unique_ptr<TProc> &proc) noexcept;

  TNotFiniteRun timeRefusal_;
};

// A number in the general form with up to 15 significant digits and the system's decimal mark.
std::string RunTimeFloatText(double x);

} // namespace zr
