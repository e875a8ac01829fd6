#pragma once
// The process variable: values, nested limits, averages, laboratory correction, prediction and
// simulated signal, reached from outside through lower-case parameter keys.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "calc/tau2.h"
#include "model/znComponent.h"
#include "model/znVocabulary.h"

namespace zr {

class TProc;

// Event codes of "eventtype" and of the steady-state event.
enum VarEventCode : std::uint8_t {
  veNormal = 0,
  veAlarmMin = 1,
  veAlarmMax = 2,
  veControlMin = 3,
  veControlMax = 4,
  veMaxMoveDown = 5,
  veMaxMoveUp = 6,
  veCalibrationLow = 7,
  veCalibrationHi = 8,
  veAtMinLimit = 9,
  veAtMaxLimit = 10,
};

// Simulated signal kinds of "signalsimtype".
enum SignalSimCode : std::int32_t {
  ssNone = 0,
  ssConstant = 1,
  ssPulses = 2,
  ssRamp = 3,
  ssSine = 4,
  ssSawUp = 5,
  ssSawDown = 6,
  ssTriangle = 7,
  ssRandomPulses = 8,
  ssNoise = 9,
  ssTime = 10,
};

// Variable status codes the variable sets itself.
constexpr std::uint8_t kVarStatusOff = 0;
constexpr std::uint8_t kVarStatusOk = 3;
constexpr std::uint8_t kVarStatusOutOfRange = 39;

// Idle value of the flow-measurement countdown.
constexpr double kValidTimerIdle = -1000.0;

constexpr std::size_t kVarShortTextBytes = 30;
constexpr std::size_t kVarKeyCount = 120;
// The real-valued fields of a variable, the trajectory and the prediction history included.
constexpr std::size_t kVarRealFields = 80;

class TVar : public TZantComponent {
public:
  // Takes its defaults row by row from the start-up variable table, then prepares a run.
  // Raises zr::Error for an owner that is not a processor and for a default that is not a valid
  // integer on a strict-integer key.
  explicit TVar(TZantComponent *owner);
  ~TVar() override = default;

  // ---- Data. Public for the solver and the cycle; the limit fields change only through their setters.
  double Innovation = 0;
  double SSEdge = 0;
  double ValidLL = 0;
  double ValidHL = 0;
  double ControlL = 0;
  double ControlH = 0;
  double DeviationLow = 0;
  double DeviationHi = 0;
  double ControlMin = 0;
  double ControlMax = 0;
  double LimitMin = 0;
  double LimitMax = 0;
  double LabLoLimit = 0;
  double LabHiLimit = 0;
  double AverageTime = 0;
  double Move = 0;
  double MinMove = 0;
  double MaxMoveUp = 0;
  double MaxMoveDown = 0;
  bool MoveControl = false;
  std::string UnitStr;
  std::uint8_t Io = ioBasic;
  std::uint8_t Role = vrPOV;
  bool Hidden = false;
  double ProcValue = 0;
  double CalcValue = 0;
  double CorrValue = 0;
  double InitValue = 0;
  double OldValue = 0;
  double OldCalcValue = 0;
  double OldCorrValue = 0;
  double SSValue = 0;
  std::uint8_t ValueStatus = 0;
  double SV = 0;
  double EV = 0;
  bool Limited = false;
  double TrendMin = 0;
  double TrendMax = 0;
  bool HLControl = false;
  bool LLControl = false;
  double SoftDeltaMin = 0;
  double SoftDeltaMax = 0;
  double TimeLimit = 0;
  double TimeLimitLeft = 0;
  double Penalty = 0;
  double OutputError = 0;
  std::uint8_t OutputErrorAction = 0;
  std::uint8_t EventType = veNormal;
  std::uint8_t SSEvent = veNormal;
  bool AlarmH = false;
  bool AlarmL = false;
  double ProcAverage = 0;
  double CalcAverage = 0;
  double CorrAverage = 0;
  double OldProcAverage = 0;
  double OldCalcAverage = 0;
  double OldCorrAverage = 0;
  bool AverageControl = false;
  bool SSDetected = false;
  bool LabForce = false; // run the laboratory correction at the next CV step (set by a tune rebuild)
  std::uint8_t OptimizationDirect = 0;
  // The direction of the formula that computes this variable while its optimisation is on; no key.
  std::uint8_t EFOptDirection = 0;
  double StepUnit = 0;
  std::int32_t Priority = 0;
  std::int32_t PriorityCV = 0;
  double XFactor = 0;
  double Tr = 0;
  bool LinkedRead = false;    // a server link reads this variable's value
  bool LinkedWrite = false;   // a server link writes this variable's value
  bool SolverControl = false; // the solver moves this variable (false: operator's manual control)
  double ValidateTime = 0;
  double ValidTimer = 0;
  bool LabMode = false;
  double LabPeriod = 0;
  double LabLeft = 0;
  double LabLastValue = 0;
  std::string LabTime;
  double LabValue = 0;
  std::string LabUpdateTime;
  std::uint8_t LabUpdateStatus = 0;
  std::uint8_t LabValidationStatus = 0;
  std::uint8_t LabUpdateRequest = 0;
  double LabCalibrationOldVal = 0;
  std::uint8_t CalibrationStatus = ckNone;
  bool CalibrationHiLimitAction = false;
  bool CalibrationLoLimitAction = false;
  double CalibrationHiLimit = 0;
  double CalibrationLoLimit = 0;
  double Bias = 0;
  double InnovationRate = 0;
  bool CalibrationControl = false;
  double CalibrationMaxLimit = 0;
  double MaxInnovationSize = 0;
  double PredictionRaw = 0;
  double PredictionValue = 0;
  double PredictionError = 0;
  bool PredictionControl = false;
  bool RecalibratePrediction = false;
  std::array<double, 5> Trajectory{};        // one to five steps ahead
  bool HoldTrajectory = false;               // the tune wrote the trajectory in this step
  bool TrajectoryMade = false;               // a step computed it since the last start or reset
  std::array<double, 3> PredictionHistory{}; // the last three procaverage values, oldest first
  double PredictionSSValue = 0;
  double PredictionT = 0;
  double PrevPredictionSSValue = 0;
  bool PredictionValid = false;
  std::int32_t TimerAcceleration = 0;
  std::int32_t TimerFreze = 0;
  std::uint8_t WDStatus = 0;
  bool HealthStatus = false;
  bool ServiceMode = false;
  std::int32_t SignalSimType = ssNone;
  double SignalSimA = 0;
  double SignalSimT1 = 0;
  double SignalSimT2 = 0;
  double SignalSimA0 = 0;
  double SignalStep = 0;
  double SignalState = 0;
  std::int32_t X = 0;
  std::int32_t Y = 0;
  double MVOutput = 0;
  bool FlagLimitDev = false;
  std::int32_t TimeFilter = 0;
  std::uint8_t LimitStatus = 0;
  bool PendingResync = false; // re-synchronise from the measurement at the next step
  bool NotNumberTold = false; // the solver told that a value is no number; cleared once all are
  bool PredictionFaultTold = false; // the last step's prediction was no number, and that was told
  bool SolutionFaultTold = false;   // the last solve left this variable no number, and that was told
  std::string TestOPCValue;
  std::int32_t FuzzySetIndex = -1; // fuzzy set shown for the variable; no key

  // ---- Parameter interface.
  bool CanSetActMode(TComponentMode mode) override;
  void ActModeChanged(TComponentMode mode) override;
  void ReqModeChanged(TComponentMode mode) override;
  // Raises zr::Error when a strict-integer key gets a text that is not an integer, and lets the
  // number parser's conversion error through; fields set before stay set.
  void SetParam(const std::string &key, const std::string &value) override;
  std::string GetParam(const std::string &key) override;
  std::string GetParamRaw(const std::string &key) override;
  bool IsBoolParam(const std::string &key) const override;
  // Whether SetParam reads the key as a real number, which it leaves as it was when that is not finite.
  bool IsRealParam(const std::string &key) const;
  // Whether SetParam reads the key as a whole number only (and raises for any other text).
  bool IsWholeParam(const std::string &key) const;
  double GetParamValue(const std::string &key);
  // A coded key leaves its code as it was when the text reads as a code without a name of its own
  // (a number beyond the names): the file would give another code back. This is that code, for the
  // file's reader to tell, also for the status, which takes any code; nothing for every other text
  // and key.
  std::optional<std::int32_t> UnnamedCode(const std::string &key, const std::string &text) const;
  // The 120 keys in the order the display getter tests them.
  static const std::array<std::string_view, kVarKeyCount> &ParamKeys();

  // ---- Services.
  std::string GetCaption() const;
  std::string GetEventText() const;
  std::string GetSSEventText() const;
  std::uint8_t GetWDAction() const;
  double GetKalmanSpeed();
  void SetInnovation(double x);
  void ParamsToEditor();
  void ParamsFromEditor();
  // The variable's start: its sums run under the guard of the numbers, whoever calls it.
  void ResetState();

  // ---- Limits.
  void SetValidLL(double x);
  void SetValidHL(double x);
  void SetLimitMin(double x);
  void SetLimitMax(double x);
  void SetControlMin(double x);
  void SetControlMax(double x);
  void SetControlL(double x);
  void SetControlH(double x);
  void SetLabLoLimit(double x);
  void SetLabHiLimit(double x);
  void SetDeviationLow(double x);
  void SetDeviationHi(double x);
  void SetMove(double x);
  void SetMaxMoveUp(double x);
  void SetMaxMoveDown(double x);
  void SetMinMove(double x);
  // A margin that is no finite number is ignored.
  void SetSoftDeltaMin(double x);
  void SetSoftDeltaMax(double x);
  void SetSSEdge(double x);
  void SetAverageTime(double x);
  void SetControlRange(const std::string &low, const std::string &high);
  void SetValidRange(const std::string &low, const std::string &high);
  void SetLimitRange(const std::string &low, const std::string &high);
  // The sliding limits at once, the far one first when they move past controlmax.
  void SetSlidingLimits(double lo, double hi);
  // The operator's limits through their setters, the far one first when they move past controlh.
  void SetControlLimits(double lo, double hi);
  // Restores the nesting; true when a stored value was corrected.
  bool CorrectLimits();
  void FollowControlLimits();
  void UpdateValue();
  // The corrected value into the limits a step keeps it in.
  void ClampCorrValue();
  // The same for a CV alone, where a preparation or a reset makes its value: the models' sum stays in
  // calcvalue, and an MV may be started outside its limits on purpose.
  void ClampCVValue();

  // ---- The guard of the numbers. Any sum of a step, a run's preparation or a reset may pass the
  // largest number: KeepNumbers before it and KeepFinite after give every real-valued field that
  // became NaN or infinite the value it had before, and tell it once while it lasts. A finite field
  // is never changed. Both allocate nothing.
  void KeepNumbers();
  // True when a field was given back.
  bool KeepFinite();
  // The same as a scope that nests: only the outermost keeps the numbers and gives them back, so a
  // reset inside a step gives back what the step found. LeaveGuard is true when a field was given back.
  void EnterGuard();
  bool LeaveGuard();
  // Every real-valued field with the key that names it (or its own name where it has none), without
  // the trajectory and the prediction history, which the guard covers beside them.
  struct RealField {
    double TVar::*field;
    std::string_view name;
  };
  static const std::array<RealField, kVarRealFields - 8> &RealFields();

  // ---- Per-step passes and resets. They allocate nothing.
  void BeforeStep();
  void AfterStep();
  void SetInitFromCurrent();
  void SyncToProcValue();
  void ResetToInitValue();
  // Guarded wherever it is called from (a page's apply, a dialog), as ResetState is.
  void InitSignalSim();
  void StepSignalSim();

private:
  template <class F> void Guarded(F &&work);
  void ResetStateUnguarded();
  void InitSignalSimUnguarded();
  TProc *Proc() const;
  std::int32_t ListIndex() const;
  bool ProcFlagOpcMode() const;
  bool ProcFlagInitInnoToZero() const;
  void ClampCVInitValue();
  double AppTimeStep() const;
  double AppCurTime() const;
  void ShedEssentialSets();

  void LimitInnovation();
  double MinStep(double d) const;
  double MaxStep(double c) const;
  void SlideControlMin();
  void SlideControlMax();
  // The operator's limit stored as it stands, with what follows it: the setters' checks are left out.
  void PlaceControlL(double x);
  void PlaceControlH(double x);
  void SetPairRange(const std::string &low, const std::string &high, double upper,
                    void (TVar::*setLow)(double), void (TVar::*setHigh)(double));

  void UpdateProcAverage();
  void UpdateAverages();
  void UpdatePrediction();
  void ComputePrediction();
  void IsSteadyState();
  void LabCorrection(double previousProcValue);
  void ClampValuesToValid();
  void BeforeStepCV();
  void BeforeStepMV();
  void BeforeStepDV();
  void BeforeStepUV();
  void AfterStepCV();
  void AfterStepMV();
  void AfterStepUV();

  std::array<double, kVarRealFields> kept_{}; // the fields as KeepNumbers found them
  TNotFiniteRun numberFault_;
  std::uint32_t guardDepth_ = 0; // guards entered and not yet left
};

} // namespace zr
