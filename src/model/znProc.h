#pragma once
// The processor as a container: its components, servers, links and watchdogs, its parameter keys,
// access to its components by (type, index), Order and name, and its mode rules.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/znComponent.h"
#include "model/znOperatorLayout.h"

namespace zr {

class TApp;
class TVar;
class TVarSet;
class TEF;
class TRuleSet;
class TScript;
class TTune;
class TMnemo;
class TOPCServer;
class TZantLink;
class TWDLink;
class TWDProc;
class TTimeDiag;

// A dependency edge between two variables of one processor, for the dependency graph.
class TVar2VarLink {
public:
  TVar2VarLink(std::int32_t from, std::int32_t to, std::int32_t kind, std::string text);
  std::int32_t from = -1;
  std::int32_t to = -1;
  // 1 a formula input; a tune element's enable flag; 3 once the same pair came twice.
  std::int32_t kind = 0;
  std::string text;
};

// One term a formula or a tune contributes to the dependency edges.
struct TVarEdgeTerm {
  std::int32_t From = -1;
  std::int32_t To = -1;
  std::int32_t Kind = 0;
  double Value = 0;
};

class TTimeValueRecord {
public:
  TTimeValueRecord(double time, double value, std::uint8_t flag) : Time(time), Value(value), Flag(flag) {}
  double Time;
  double Value;
  std::uint8_t Flag;
};

class TTimeValueArrayRecord {
public:
  TTimeValueArrayRecord(double time, std::vector<std::string> texts) : Time(time), Texts(std::move(texts)) {}
  double Time;
  std::vector<std::string> Texts;
};

class TProc : public TZantComponent {
public:
  // Raises when the owner is not an application.
  explicit TProc(TZantComponent *owner);
  ~TProc() override;

  std::function<void(TProc &, double)> OnStep;
  bool StatusRefreshed = false;
  std::int32_t procid = -1;
  bool goproc = false;
  double procperiod = 1.0;
  std::int32_t procperiodsteps = 1;
  std::vector<std::unique_ptr<TVar>> Vars;
  std::vector<std::unique_ptr<TVarSet>> VarSets;
  std::vector<std::unique_ptr<TEF>> EFs;
  std::vector<std::unique_ptr<TRuleSet>> RuleSets;
  std::vector<std::unique_ptr<TScript>> Scripts;
  std::vector<std::unique_ptr<TTune>> Tunes;
  std::vector<std::unique_ptr<TMnemo>> Mnemos;
  std::vector<std::unique_ptr<TVar2VarLink>> VarLinks;
  bool initinnotozero = true;
  double vescv = 10.0;
  double penalty = 15.0;
  double kpipr = 0;
  bool recalcon = false;
  bool MinimizeMVMoves = true;
  bool PredictTrajectory = true;
  std::vector<std::unique_ptr<TOPCServer>> Servers;
  std::vector<std::unique_ptr<TZantLink>> Links;
  std::vector<std::unique_ptr<TWDLink>> WDLinks;
  bool opcmode = false;
  bool opcrefresh = false;
  bool RebuildTunes = true;
  std::int32_t isalive = 0;
  std::int32_t heisalive = 0;
  std::int32_t alivetime = 0;
  std::unique_ptr<TWDProc> WDProc;
  std::uint8_t controlmode = 1; // 0 MAN (solver off), 1 AUT
  std::int32_t vsid = 0;
  std::int32_t vsorder = 0;
  // The current set's display state, kept for the main window and the file.
  std::int32_t MVindex = -1;
  std::int32_t CVindex = 0;
  std::int32_t DVindex = 0;
  std::int32_t POVindex = -1;
  std::int32_t CurVSID = 0;
  std::int32_t CurMVN = 0;
  std::int32_t CurCVN = 0;
  std::int32_t CurDVN = 0;
  std::int32_t CurPOVN = 0;
  // The operator view's control table.
  TOperatorLayout OpLayout;
  std::unique_ptr<TTimeDiag> TimeDiag;
  std::int32_t ProcTimer = 0;
  std::int32_t TimerWaitingActiveVS = 0;
  double LastTimeCalc = 0;
  bool NoModel = false;
  // The outputs of several tunes last named, so that a preparation names only what is new.
  std::vector<std::string> SharedOutputsTold;

  // The owner application (nothing for a processor without one).
  TApp *App() const;

  // Parameter keys.
  void SetParam(const std::string &key, const std::string &value) override;
  std::string GetParam(const std::string &key) override;
  std::string GetParamRaw(const std::string &key) override;
  bool IsBoolParam(const std::string &key) const override;
  double GetParamValue(const std::string &key) const;
  // "MAN (ручной)" / "AUT (по уставке)"; empty for other codes.
  std::string ControlModeLongText() const;

  // Counts; ComponentCount gives -1 for a type without a list.
  std::int32_t VarCount() const;
  std::int32_t VarSetCount() const;
  std::int32_t EFCount() const;
  std::int32_t RuleSetCount() const;
  std::int32_t ScriptCount() const;
  std::int32_t TuneCount() const;
  std::int32_t MnemoCount() const;
  std::int32_t ServerCount() const;
  std::int32_t LinkCount() const;
  std::int32_t WDLinkCount() const;
  std::int32_t ComponentCount(TComponentType type) const;
  // The component's position in the list of its kind; -1 when it is not there.
  std::int32_t IndexOfComponent(const TZantComponent *c) const;

  // Access by (type, index): 0 this processor, 1 set, 2 formula, 3 rule set, 4 variable,
  // 5 the owner application, 6 script. Other types do nothing; an index outside its list raises.
  void SetComponentParam(TComponentType type, std::int32_t index, const std::string &key,
                         const std::string &value);
  void SetComponentParamChecked(TComponentType type, std::int32_t index, const std::string &key,
                                const std::string &value);
  std::string GetComponentParam(TComponentType type, std::int32_t index, const std::string &key);
  std::string GetComponentParamOf(const TZantComponent &component, const std::string &attr);
  double GetComponentValue(TComponentType type, std::int32_t index, const std::string &key);
  // The processor parameter table of the context: every row's value takes the key's display text;
  // the rows marked "w" or "a" are applied back.
  void ParamsToEditor();
  void ParamsFromEditor();
  // A variable's "value"; an index outside the list does nothing (gives 0).
  void SetVarValue(std::int32_t index, double value);
  double GetVarValue(std::int32_t index);
  // The variable at a list index; an index outside the list raises zr::Error.
  TVar &VarAt(std::int32_t index) const;
  // The list index of this processor's own variable that holds the Order; -1 for any other Order.
  std::int32_t VarIndexOfOrder(std::int32_t order) const;

  // Orders and names, through the owner application's registry.
  std::int32_t OrderToIndex(std::int32_t order) const;
  TZantComponent *ComponentByOrder(std::int32_t order) const;
  void Unregister(TZantComponent *c);
  std::int32_t NextOrder();
  void RegisterNew(TZantComponent *c);
  std::int32_t ProcIndex() const;
  // The owner application's index among the open applications.
  std::int32_t AppIndex() const;
  std::int32_t VarIndexByName(const std::string &name) const;
  std::int32_t VarOrderByName(const std::string &name) const;
  // "name.attribute": variables first (any letter case, first match), then formulas, sets,
  // rule sets and scripts (exact name, last match). A miss leaves type untouched.
  void ResolveReference(const std::string &reference, TComponentType &type, std::int32_t &index,
                        std::string &attr) const;
  void CompactVarSets();

  // The processor watchdog's server and tags.
  std::int32_t GetWDServerID() const;
  void SetWDServerID(std::int32_t index);
  std::string GetIsAliveTag() const;
  std::string GetItIsAliveTag() const;
  void SetIsAliveTag(const std::string &tag);
  void SetItIsAliveTag(const std::string &tag);

  // Mode rules.
  bool CanSetActMode(TComponentMode mode) override;
  void ActModeChanged(TComponentMode mode) override;
  void ReqModeChanged(TComponentMode mode) override;
  void SetAllActive();
  void SetAllInactive();

  // Dependency edges.
  std::int32_t AddVarLink(std::int32_t from, std::int32_t to, std::int32_t kind, const std::string &text);
  void RebuildVarLinks();

  // Components: a new component of the kind, appended and named; nothing for other types.
  TZantComponent *AddComponent(TComponentType type);
  TZantComponent *AddAndRegister(TComponentType type);
  // The same, answering the new component's position in its list (-1 when nothing was made).
  std::int32_t AddAndRegisterIndex(TComponentType type);
  void DeleteVarSet(std::int32_t index);
  void DeleteEF(std::int32_t index);
  void DeleteRuleSet(std::int32_t index);
  void DeleteScript(std::int32_t index);
  void DeleteMnemo(std::int32_t index);
  void DeleteTune(std::int32_t index);
  // Deletes the variable with everything that refers to it; formulas, sets and tunes drop it.
  void DeleteVar(std::int32_t index);
  // Deletes the links (the MV watchdogs) of the variable at that list index.
  void DeleteVarLinks(std::int32_t varIndex);
  void DeleteVarWDLinks(std::int32_t varIndex);
  // Types 1, 2, 3, 4, 6, 7 and 8 go to their delete; an index not below the kind's count does nothing.
  void DeleteComponent(std::int32_t index, TComponentType type);
  // Deletes and unregisters everything the processor owns, kind after kind.
  void Clear();

  // Servers, links and watchdogs.
  // Appends a server made by the caller, giving it its position and this processor.
  std::int32_t AppendServer(std::unique_ptr<TOPCServer> server);
  bool ConnectServer(std::int32_t index);
  bool DisconnectServer(std::int32_t index);
  bool ConnectServers();
  bool DisconnectServers();
  bool WriteServers(std::int32_t mode);
  void AddLink();
  void DeleteLink(std::int32_t index);
  void RecreateWDProc();
  // A server of protocol 1, 2 or 5 appended; its position, or -1 when none could be made. Never raises.
  std::int32_t AddServer(std::uint8_t protocol);
  // Deletes the server with what is bound to it; what is bound above moves down. Disconnects every server.
  void DeleteServer(std::int32_t index);
  // Replaces the server by a new one of protocol 1, 2 or 5 in place, rebinding what was bound to it;
  // false when nothing changed.
  bool ChangeServerProtocol(std::int32_t index, std::uint8_t protocol);
  void AddWDLink();
  void DeleteWDLink(std::int32_t index);

  // The run-time cycle (znProcRun.cpp).
  // One step; never lets an exception out of the step itself. The step, the preparation and the
  // reset leave every real-valued field of every variable finite (TVar::KeepFinite).
  void Calculate();
  void PrepareRun();
  void UpdateStatistics();
  void ResetToStart();
  void ResetKpi();
  // MAN logs that the solver is off, AUT runs it; the short chain follows in every case.
  void RunSolver();
  // RunSolver outside a step (a change of the control mode), which leaves the numbers as a step does.
  void RunSolverAlone();
  void Verify();
  void UpdateValues();
  void CalcChain();
  void CalcChainShort();
  void ReconnectServer(std::int32_t index);
  bool ServerReserved(std::int32_t index);
  // Refreshes the servers' status at most once per step.
  void UpdateServersStatus();
  bool ReadServers(std::int32_t mode);
  bool ProbeRead();
  bool ProbeWrite();
  // Moves the values of the links read from another processor's attribute; false when one failed.
  bool TransferCrossLinks();
  std::int32_t AliveCounterDifference() const;
  void DoStep(double time);

private:
  void CalculateUnguarded();
  void PrepareRunUnguarded();
  void ResetToStartUnguarded();
  TZantComponent *ComponentAt(TComponentType type, std::int32_t index) const;
  template <class T> void DeleteOwned(std::vector<std::unique_ptr<T>> &list, std::int32_t index);
  template <class T> void ClearOwned(std::vector<std::unique_ptr<T>> &list);
  void ForgetAll(const TZantComponent *c) const;
  // Frees the last component of the kind's list, one just added that is not to stay.
  void DropNewest(TComponentType type);
  // Scripts bind names to list positions: after a delete they bind again before their next run.
  void UnbindScripts();
  std::string WDTag(const TZantLink &link) const;
  void SetWDTag(TZantLink &link, const std::string &tag);
};

} // namespace zr
