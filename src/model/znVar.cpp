/*
 * Holds one process variable of a processor: its parameter interface, its limits, its per-step
 * calculation and its simulated signal. A table of key descriptors maps each key to a field and a
 * kind, and SetParam, GetParam, GetParamRaw and GetParamValue dispatch on that kind, with custom
 * entries for keys that have rules of their own. Limit setters keep each lower bound at or below
 * its upper one, and CorrectLimits repairs a whole set of limits from the valid range inwards.
 * Each step, BeforeStep and AfterStep run the pass of the variable's role. Guarded, KeepNumbers
 * and KeepFinite restore any real field that a calculation left infinite or NaN.
 */
#include "model/znVar.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string_view>
#include <tuple>
#include <utility>

#include "model/znApp.h"
#include "model/znBaseParams.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znError.h"
#include "model/znKeyIndex.h"
#include "model/znProc.h"
#include "model/znStatus.h"
#include "model/znTables.h"
#include "model/znVS.h"
#include "model/znVocabulary.h"
#include "servers/znLink.h"

namespace zr {

namespace {

// The tolerance of the value events in UpdateValue, compared in long double so that a value equal
// to a limit up to rounding counts as at the limit.
constexpr long double kEventTolerance = 0.0001L;
// The wider tolerance used for the steady-state events on SSValue.
constexpr long double kSSEventTolerance = 0.0005L;

// ---- Text conversions of the keys ---------------------------------------------------------

std::int32_t StrictInt(const std::string &text) {
  // Only an exact integer text passes; anything else raises zr::Error with the not-an-integer
  // message, so a bad integer key stores nothing.
  std::int32_t n = 0;
  if (!TryStrictInt(text, n))
    throw Error(NotAnIntegerText(text));
  return n;
}

std::uint8_t LowByte(std::int32_t n) {
  // Keeps the low eight bits of the two's-complement value: 300 gives 44 and -1 gives 255.
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(n) & 0xFFu);
}

// The run-time Boolean reading: a number (true when not 0) or "true"/"false" in any case.
bool TryRtlBool(const std::string &text, bool &out) {
  // The words are compared lower-cased, so "TRUE" and "False" are both read.
  const std::string lower = LowerLatin(text);
  if (lower == "true" || lower == "false") {
    out = lower == "true";
    return true;
  }
  // The configured decimal mark becomes '.', the only mark from_chars accepts; with ',' as the
  // mark, "0,5" reads as 0.5 and so as true.
  std::string number = text;
  for (char &c : number)
    if (c == ctx().DecimalMark) c = '.';
  double d = 0;
  const char *end = number.data() + number.size();
  const auto [ptr, ec] = std::from_chars(number.data(), end, d);
  // Empty text, a parse error or trailing characters fail and leave out unchanged, so the caller
  // can try another reading.
  if (number.empty() || ec != std::errc() || ptr != end) return false;
  // Any nonzero number, negatives included, is true; "0.0" is false.
  out = d != 0.0;
  return true;
}

std::string Decimal(std::int64_t n) {
  char buf[24];
  // 24 bytes hold any int64 with its sign, so to_chars cannot run out of room here.
  const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, n);
  return std::string(buf, ptr);
}

std::string EventTextOf(std::uint8_t code) {
  // Codes above the table have no text of their own.
  if (code >= VarEventTexts.size()) return "-";
  return std::string(VarEventTexts[code]);
}

// Clamps into [lo, hi]; with lo above hi the lower bound wins.
double Clamp(double x, double lo, double hi) {
  // Example: Clamp(5, 10, 0) gives 10, because the upper clamp runs first. A NaN passes through
  // unchanged, since both comparisons are false.
  if (x > hi) x = hi;
  if (x < lo) x = lo;
  return x;
}

// The keys move the sliding limit and then the operator's limit to what it became.
void SetControlMinKey(TVar &v, double x) {
  // If SetControlMin refuses x, ControlL is set to the sliding limit that was kept, not to x.
  v.SetControlMin(x);
  v.SetControlL(v.ControlMin);
}
void SetControlMaxKey(TVar &v, double x) {
  v.SetControlMax(x);
  v.SetControlH(v.ControlMax);
}

void SetAllValues(TVar &v, double x) {
  v.ProcValue = v.CorrValue = v.CalcValue = v.SSValue = x;
}

// Outside a CV, writing one value writes all four; a CV's values are written one field each.
void ApplyValueRule(TVar &v, double x) {
  // A CV's CorrValue is set by the caller alone, so "value" and the value keys cannot drag a CV's
  // process value along.
  if (v.Role != vrCV) SetAllValues(v, x);
}

// ---- The key table --------------------------------------------------------------------------

enum class Kind : std::uint8_t { Real, Int, Bool, Enum, Text, Custom };

// print gives a code's display text and parse reads a text back. The first listedCount entries of
// listed are tried by their printed text before parse is called.
struct EnumConv {
  std::string (*print)(std::uint8_t);
  std::uint8_t (*parse)(const std::string &);
  // Codes whose display text is theirs alone, so that a stored display text reads back.
  std::array<std::uint8_t, 9> listed;
  std::size_t listedCount;
};

// Each custom key has its own function for each kind of access. raw is called without a null
// check, and every entry in the table gives one. isBool makes IsBoolParam treat the key as
// Boolean.
struct CustomConv {
  std::string (*display)(TVar &); // nullptr: "null"
  std::string (*raw)(TVar &);
  double (*number)(TVar &);                 // nullptr: 0
  void (*set)(TVar &, const std::string &); // nullptr: ignored
  bool isBool;
};

// One row of the key table. The kind selects which member pointer is set, and the others stay
// null. A Real key is written through realSet if there is one, else through keySet, else straight
// into real.
struct KeyDesc {
  std::string_view key;
  Kind kind;
  double TVar::*real = nullptr;
  void (TVar::*realSet)(double) = nullptr;
  void (*keySet)(TVar &, double) = nullptr; // a setter that is more than one limit setter
  bool valueRule = false;
  std::int32_t TVar::*integer = nullptr;
  bool TVar::*flag = nullptr;
  std::uint8_t TVar::*code = nullptr;
  const EnumConv *conv = nullptr;
  std::string TVar::*text = nullptr;
  std::size_t maxBytes = 0;
  const CustomConv *custom = nullptr;
};

// Builds a Real key with an optional member setter; the overload below takes a free function for
// keys whose setting touches more than one field.
constexpr KeyDesc R(std::string_view key, double TVar::*field, void (TVar::*set)(double) = nullptr) {
  KeyDesc d{key, Kind::Real};
  d.real = field;
  d.realSet = set;
  return d;
}
constexpr KeyDesc R(std::string_view key, double TVar::*field, void (*set)(TVar &, double)) {
  KeyDesc d{key, Kind::Real};
  d.real = field;
  d.keySet = set;
  return d;
}
// A value key: outside a CV, writing it writes all four values.
constexpr KeyDesc V(std::string_view key, double TVar::*field) {
  // A value key is stored through its own field first; SetParam then applies the value rule.
  KeyDesc d = R(key, field);
  d.valueRule = true;
  return d;
}
constexpr KeyDesc I(std::string_view key, std::int32_t TVar::*field) {
  KeyDesc d{key, Kind::Int};
  d.integer = field;
  return d;
}
constexpr KeyDesc B(std::string_view key, bool TVar::*field) {
  KeyDesc d{key, Kind::Bool};
  d.flag = field;
  return d;
}
constexpr KeyDesc E(std::string_view key, std::uint8_t TVar::*field, const EnumConv &conv) {
  KeyDesc d{key, Kind::Enum};
  d.code = field;
  d.conv = &conv;
  return d;
}
// Text keys are cut to maxBytes by CutUtf8 when they are set.
constexpr KeyDesc T(std::string_view key, std::string TVar::*field, std::size_t maxBytes) {
  KeyDesc d{key, Kind::Text};
  d.text = field;
  d.maxBytes = maxBytes;
  return d;
}
constexpr KeyDesc C(std::string_view key, const CustomConv &custom) {
  KeyDesc d{key, Kind::Custom};
  d.custom = &custom;
  return d;
}

// The lambdas capture nothing, because Print and Parse are template arguments, so they convert to
// the plain function pointers of EnumConv.
template <auto Print, auto Parse> EnumConv Conv(std::array<std::uint8_t, 9> listed, std::size_t count) {
  return {[](std::uint8_t c) { return std::string(Print(c)); },
          [](const std::string &t) { return static_cast<std::uint8_t>(Parse(t)); }, listed, count};
}

// Enumerations, with the codes whose display texts read back.
const EnumConv kIo = Conv<IoText, ParseIo>({0, 1, 2, 3, 4, 5}, 6);
const EnumConv kRole = Conv<RoleText, ParseRole>({0, 1, 2, 3, 4}, 5);
// Code 1 is not listed here, so a text is not matched against its printed form and goes straight
// to parse.
const EnumConv kValueStatus = Conv<ValueStatusText, ParseValueStatus>({0, 2, 3}, 3);
const EnumConv kOptDirection = Conv<OptDirectionText, ParseOptDirection>({0, 1, 2, 3, 4}, 5);
const EnumConv kCalibration = Conv<CalibrationText, ParseCalibration>({1, 2, 3}, 3);
const EnumConv kLimitStatus = Conv<LimitStatusText, ParseLimitStatus>({0, 1, 2, 3, 4}, 5);
const EnumConv kWDStatus = Conv<WDStatusText, ParseWDStatus>({0, 1}, 2);
const EnumConv kOutputErrorAction = Conv<OutputErrorActionText, ParseOutputErrorAction>({0, 1, 2, 3}, 4);
// These codes step by tens. A number such as "15" is taken by EnumFromText, but SetParam stores it
// only if its printed text reads back as 15.
const EnumConv kLabUpdateStatus = Conv<LabUpdateStatusText, ParseLabUpdateStatus>({0, 10, 20, 30, 40}, 5);
const EnumConv kLabValidationStatus =
    Conv<LabValidationStatusText, ParseLabValidationStatus>({0, 1, 2, 3, 5, 6, 7, 8, 9}, 9);
const EnumConv kLabUpdateRequest = Conv<LabUpdateRequestText, ParseLabUpdateRequest>({0, 1, 2, 3}, 4);

// Keys with rules of their own.
const CustomConv kName{[](TVar &v) { return v.Name; }, [](TVar &v) { return v.Name; }, nullptr,
                       [](TVar &v, const std::string &s) { v.SetName(s); }, false};
const CustomConv kComment{[](TVar &v) { return v.Comment; }, [](TVar &v) { return v.Comment; }, nullptr,
                          [](TVar &v, const std::string &s) { v.SetComment(s); }, false};
// Order is set only from an exact integer text; anything else raises zr::Error through StrictInt.
const CustomConv kOrder{[](TVar &v) { return Decimal(v.Order); }, [](TVar &v) { return Decimal(v.Order); },
                        [](TVar &v) { return static_cast<double>(v.Order); },
                        [](TVar &v, const std::string &s) { v.SetOrder(StrictInt(s)); }, false};
// Stored as the low byte: "260" sets 4.
const CustomConv kEventType{
    [](TVar &v) { return Decimal(v.EventType); }, [](TVar &v) { return Decimal(v.EventType); },
    [](TVar &v) { return static_cast<double>(v.EventType); },
    [](TVar &v, const std::string &s) { v.EventType = LowByte(StrictInt(s)); }, false};
// The display form shows CorrValue and the raw form shows ProcValue. A write sets all four values,
// but only outside a CV and only for a finite number.
const CustomConv kValue{[](TVar &v) { return FloatToText(v.CorrValue); },
                        [](TVar &v) { return FloatToText(v.ProcValue); }, [](TVar &v) { return v.CorrValue; },
                        [](TVar &v, const std::string &s) {
                          const double x = TextToFloat(s);
                          if (v.Role != vrCV && std::isfinite(x)) SetAllValues(v, x);
                        },
                        false};
const CustomConv kMoveControl{[](TVar &v) { return std::string(BoolText(v.MoveControl)); },
                              [](TVar &v) { return std::string(BoolDigit(v.MoveControl)); },
                              [](TVar &v) { return v.MoveControl ? 1.0 : 0.0; },
                              [](TVar &v, const std::string &s) { v.MoveControl = TextToBool(s); }, true};
// A write sets all three averages for any role. The old averages are left alone, so the next
// UpdateAverages blends from them.
const CustomConv kAverage{[](TVar &v) { return FloatToText(v.CorrAverage); },
                          [](TVar &v) { return FloatToText(v.ProcAverage); },
                          [](TVar &v) { return v.CorrAverage; },
                          [](TVar &v, const std::string &s) {
                            const double x = TextToFloat(s);
                            if (std::isfinite(x)) v.ProcAverage = v.CalcAverage = v.CorrAverage = x;
                          },
                          false};
// A number is taken as its low byte, otherwise the text is read as the mode's name; the mode
// setter then decides whether that code is allowed.
std::uint8_t ModeFromText(const std::string &s) {
  std::int32_t n = 0;
  return TryStrictInt(s, n) ? LowByte(n) : static_cast<std::uint8_t>(ParseMode(s));
}
const CustomConv kActMode{[](TVar &v) { return std::string(ModeText(v.ActMode)); },
                          [](TVar &v) { return Decimal(v.ActMode); },
                          [](TVar &v) { return static_cast<double>(v.ActMode); },
                          [](TVar &v, const std::string &s) { v.SetActMode(ModeFromText(s)); }, false};
const CustomConv kReqMode{[](TVar &v) { return std::string(ModeText(v.ReqMode)); },
                          [](TVar &v) { return Decimal(v.ReqMode); },
                          [](TVar &v) { return static_cast<double>(v.ReqMode); },
                          [](TVar &v, const std::string &s) { v.SetReqMode(ModeFromText(s)); }, false};
// A Boolean reading wins: "1" or "true" sets it, and only a text that is neither goes to
// ParseLabMode.
const CustomConv kLabMode{[](TVar &v) { return std::string(LabModeText(v.LabMode)); },
                          [](TVar &v) { return std::string(BoolDigit(v.LabMode)); },
                          [](TVar &v) { return v.LabMode ? 1.0 : 0.0; },
                          [](TVar &v, const std::string &s) {
                            bool b = false;
                            v.LabMode = TryRtlBool(s, b) ? b : ParseLabMode(s);
                          },
                          true};
// The same reading order as the lab mode: Boolean first, then the service mode's name.
const CustomConv kServiceMode{[](TVar &v) { return std::string(ServiceModeText(v.ServiceMode)); },
                              [](TVar &v) { return std::string(BoolDigit(v.ServiceMode)); },
                              [](TVar &v) { return v.ServiceMode ? 1.0 : 0.0; },
                              [](TVar &v, const std::string &s) {
                                bool b = false;
                                v.ServiceMode = TryRtlBool(s, b) ? b : ParseServiceMode(s);
                              },
                              true};
// The setter keeps any text, so the number of a lab time is 0 where the text reads as none.
double LabTimeNumber(const std::string &text) {
  // A text that TextToInt cannot read gives 0, so GetParamValue never throws for a lab time.
  try {
    return static_cast<double>(TextToInt(text));
  } catch (const Error &) {
    return 0;
  }
}
// Any text is kept, cut by CutUtf8 to kVarShortTextBytes; it is read as a number only when asked.
const CustomConv kLabTime{[](TVar &v) { return v.LabTime; }, [](TVar &v) { return v.LabTime; },
                          [](TVar &v) { return LabTimeNumber(v.LabTime); },
                          [](TVar &v, const std::string &s) { v.LabTime = CutUtf8(s, kVarShortTextBytes); },
                          false};
const CustomConv kLabUpdateTime{
    [](TVar &v) { return v.LabUpdateTime; }, [](TVar &v) { return v.LabUpdateTime; },
    [](TVar &v) { return LabTimeNumber(v.LabUpdateTime); },
    [](TVar &v, const std::string &s) { v.LabUpdateTime = CutUtf8(s, kVarShortTextBytes); }, false};
// Read-only: with no setter, writing "kalman" or "kalmanspeed" is ignored. Reading can change
// AverageTime, because GetKalmanSpeed raises a value below 1 to 1.
const CustomConv kKalman{[](TVar &v) { return FloatToText(v.GetKalmanSpeed()); },
                         [](TVar &v) { return FloatToText(v.GetKalmanSpeed()); },
                         [](TVar &v) { return v.GetKalmanSpeed(); }, nullptr, false};
// A number is taken as its low byte, otherwise the text is read as a status name.
std::uint8_t StatusFromText(const std::string &text) {
  std::int32_t n = 0;
  return TryStrictInt(text, n) ? LowByte(n) : static_cast<std::uint8_t>(ParseVarStatus(text));
}
bool NamedStatus(std::uint8_t code) {
  // A status code is named when its display text parses back to the same code; UnnamedCode uses
  // this for codes whose text would not read back.
  return StatusFromText(VarStatusText(code)) == code;
}
const CustomConv kStatus{[](TVar &v) { return v.StatusText(); }, [](TVar &v) { return Decimal(v.Status); },
                         [](TVar &v) { return static_cast<double>(v.Status); },
                         // Any code: the status is the run's, and its display text reads back as none.
                         [](TVar &v, const std::string &s) { v.SetStatus(StatusFromText(s)); }, false};
const CustomConv kTestOpcValue{[](TVar &v) { return v.TestOPCValue; }, [](TVar &v) { return v.TestOPCValue; },
                               nullptr, [](TVar &v, const std::string &s) { v.TestOPCValue = s; }, false};
// Read through TextToInt and stored as given, so any integer type code is kept.
const CustomConv kSignalSimType{[](TVar &v) { return Decimal(v.SignalSimType); },
                                [](TVar &v) { return Decimal(v.SignalSimType); },
                                [](TVar &v) { return static_cast<double>(v.SignalSimType); },
                                [](TVar &v, const std::string &s) { v.SignalSimType = TextToInt(s); }, false};
// Stored-only keys: the display and the number give nothing, the setter ignores them.
const CustomConv kWDAction{nullptr, [](TVar &v) { return Decimal(v.GetWDAction()); }, nullptr, nullptr,
                           false};
const CustomConv kDBOrder{nullptr, [](TVar &v) { return Decimal(v.DBOrder); }, nullptr, nullptr, false};
const CustomConv kTimerFreze{nullptr, [](TVar &v) { return Decimal(v.TimerFreze); }, nullptr, nullptr, false};
const CustomConv kTimerAcceleration{nullptr, [](TVar &v) { return Decimal(v.TimerAcceleration); }, nullptr,
                                    nullptr, false};
const CustomConv kLabCalibrationOldVal{nullptr, [](TVar &v) { return FloatToText(v.LabCalibrationOldVal); },
                                       nullptr, nullptr, false};

// Each row's position is its index in TKeyIndex and in ParamKeys, so reordering rows changes the
// order of ParamKeys. The array has kVarKeyCount rows. "kalman" and "kalmanspeed", and "varstatus"
// and "status", are two names for the same rules.
const std::array<KeyDesc, kVarKeyCount> kKeys{{
    C("name", kName),
    T("unitstr", &TVar::UnitStr, kVarShortTextBytes),
    C("comment", kComment),
    C("order", kOrder),
    E("io", &TVar::Io, kIo),
    E("role", &TVar::Role, kRole),
    C("eventtype", kEventType),
    B("hidden", &TVar::Hidden),
    C("value", kValue),
    E("valuestatus", &TVar::ValueStatus, kValueStatus),
    V("procvalue", &TVar::ProcValue),
    V("calcvalue", &TVar::CalcValue),
    R("oldvalue", &TVar::OldValue),
    V("corrvalue", &TVar::CorrValue),
    V("ssvalue", &TVar::SSValue),
    R("sv", &TVar::SV),
    R("ev", &TVar::EV),
    R("limitmin", &TVar::LimitMin, &TVar::SetLimitMin),
    R("limitmax", &TVar::LimitMax, &TVar::SetLimitMax),
    R("softdeltamin", &TVar::SoftDeltaMin, &TVar::SetSoftDeltaMin),
    R("softdeltamax", &TVar::SoftDeltaMax, &TVar::SetSoftDeltaMax),
    B("limited", &TVar::Limited),
    R("trendmin", &TVar::TrendMin),
    R("trendmax", &TVar::TrendMax),
    R("controlmin", &TVar::ControlMin, SetControlMinKey),
    R("controlmax", &TVar::ControlMax, SetControlMaxKey),
    R("controll", &TVar::ControlL, &TVar::SetControlL),
    R("controlh", &TVar::ControlH, &TVar::SetControlH),
    R("validhl", &TVar::ValidHL, &TVar::SetValidHL),
    R("validll", &TVar::ValidLL, &TVar::SetValidLL),
    R("move", &TVar::Move, &TVar::SetMove),
    R("maxmoveup", &TVar::MaxMoveUp, &TVar::SetMaxMoveUp),
    R("maxmovedown", &TVar::MaxMoveDown, &TVar::SetMaxMoveDown),
    R("minmove", &TVar::MinMove, &TVar::SetMinMove),
    C("movecontrol", kMoveControl),
    R("timelimit", &TVar::TimeLimit),
    R("timelimitleft", &TVar::TimeLimitLeft),
    E("optimizationdirect", &TVar::OptimizationDirect, kOptDirection),
    R("penalty", &TVar::Penalty),
    R("predictionvalue", &TVar::PredictionValue),
    R("predictionerror", &TVar::PredictionError),
    R("predictionraw", &TVar::PredictionRaw),
    R("innovation", &TVar::Innovation, &TVar::SetInnovation),
    R("innovationrate", &TVar::InnovationRate),
    R("bias", &TVar::Bias),
    B("predictioncontrol", &TVar::PredictionControl),
    B("calibrationhilimitaction", &TVar::CalibrationHiLimitAction),
    B("calibrationlolimitaction", &TVar::CalibrationLoLimitAction),
    R("calibrationhilimit", &TVar::CalibrationHiLimit),
    R("calibrationlolimit", &TVar::CalibrationLoLimit),
    R("maxinnovationsize", &TVar::MaxInnovationSize),
    C("average", kAverage),
    R("averagetime", &TVar::AverageTime, &TVar::SetAverageTime),
    B("alarmh", &TVar::AlarmH),
    B("alarml", &TVar::AlarmL),
    C("actmode", kActMode),
    C("reqmode", kReqMode),
    I("priority", &TVar::Priority),
    I("prioritycv", &TVar::PriorityCV),
    R("xfactor", &TVar::XFactor),
    R("tr", &TVar::Tr),
    R("deviationhi", &TVar::DeviationHi, &TVar::SetDeviationHi),
    R("deviationlow", &TVar::DeviationLow, &TVar::SetDeviationLow),
    R("validatetime", &TVar::ValidateTime),
    C("labmode", kLabMode),
    R("labperiod", &TVar::LabPeriod),
    R("lableft", &TVar::LabLeft),
    R("lablastvalue", &TVar::LabLastValue),
    C("labtime", kLabTime),
    R("calibrationmaxlimit", &TVar::CalibrationMaxLimit),
    C("kalman", kKalman),
    C("kalmanspeed", kKalman),
    E("calibrationstatus", &TVar::CalibrationStatus, kCalibration),
    B("averagecontrol", &TVar::AverageControl),
    B("hlcontrol", &TVar::HLControl),
    B("llcontrol", &TVar::LLControl),
    E("limitstatus", &TVar::LimitStatus, kLimitStatus),
    E("wdstatus", &TVar::WDStatus, kWDStatus),
    B("healthstatus", &TVar::HealthStatus),
    R("mvoutput", &TVar::MVOutput),
    R("outputerror", &TVar::OutputError),
    E("outputerroraction", &TVar::OutputErrorAction, kOutputErrorAction),
    C("varstatus", kStatus),
    C("status", kStatus),
    I("timefilter", &TVar::TimeFilter),
    R("labhilimit", &TVar::LabHiLimit, &TVar::SetLabHiLimit),
    R("lablolimit", &TVar::LabLoLimit, &TVar::SetLabLoLimit),
    R("labvalue", &TVar::LabValue),
    E("labupdatestatus", &TVar::LabUpdateStatus, kLabUpdateStatus),
    B("calibrationcontrol", &TVar::CalibrationControl),
    C("servicemode", kServiceMode),
    E("labvalidationstatus", &TVar::LabValidationStatus, kLabValidationStatus),
    E("labupdaterequest", &TVar::LabUpdateRequest, kLabUpdateRequest),
    B("flaglimitdev", &TVar::FlagLimitDev),
    C("labupdatetime", kLabUpdateTime),
    R("oldcorrvalue", &TVar::OldCorrValue),
    R("procaverage", &TVar::ProcAverage),
    R("calcaverage", &TVar::CalcAverage),
    R("corraverage", &TVar::CorrAverage),
    R("oldprocaverage", &TVar::OldProcAverage),
    R("oldcalcaverage", &TVar::OldCalcAverage),
    R("oldcorraverage", &TVar::OldCorrAverage),
    B("ssdetected", &TVar::SSDetected),
    R("initvalue", &TVar::InitValue),
    C("signalsimtype", kSignalSimType),
    R("signalsima", &TVar::SignalSimA),
    R("signalsimt1", &TVar::SignalSimT1),
    R("signalsimt2", &TVar::SignalSimT2),
    R("signalsima0", &TVar::SignalSimA0),
    R("ssedge", &TVar::SSEdge, &TVar::SetSSEdge),
    C("testopcvalue", kTestOpcValue),
    R("predictionssvalue", &TVar::PredictionSSValue),
    R("predictiont", &TVar::PredictionT),
    I("x", &TVar::X),
    I("y", &TVar::Y),
    C("wdaction", kWDAction),
    C("dborder", kDBOrder),
    C("timerfreze", kTimerFreze),
    C("timeracceleration", kTimerAcceleration),
    C("labcalibrationoldval", kLabCalibrationOldVal),
}};

// The index is built once, on the first call, from every row; a key not in it gives nullptr, which
// every caller treats as an unknown key.
const KeyDesc *FindKey(std::string_view key) {
  static const TKeyIndex index = [] {
    TKeyIndex i;
    for (std::size_t k = 0; k < kKeys.size(); ++k)
      i.Add(kKeys[k].key, static_cast<std::int32_t>(k));
    return i;
  }();
  const std::int32_t at = index.Find(key);
  return at < 0 ? nullptr : &kKeys[static_cast<std::size_t>(at)];
}

// Three readings in order: an exact integer taken as its low byte, then the display text of a
// listed code, then the enum's own parse.
std::uint8_t EnumFromText(const EnumConv &conv, const std::string &text) {
  std::int32_t n = 0;
  if (TryStrictInt(text, n)) return LowByte(n);
  for (std::size_t i = 0; i < conv.listedCount; ++i)
    if (conv.print(conv.listed[i]) == text) return conv.listed[i];
  return conv.parse(text);
}

// A code whose display text reads back as itself.
bool NamedCode(const EnumConv &conv, std::uint8_t code) {
  // A code whose printed text is shared with a listed code, or is read by parse as another code,
  // is not named, and SetParam refuses it.
  return EnumFromText(conv, conv.print(code)) == code;
}

} // namespace

const std::array<std::string_view, kVarKeyCount> &TVar::ParamKeys() {
  // Built once from the key table, in table order.
  static const std::array<std::string_view, kVarKeyCount> keys = [] {
    std::array<std::string_view, kVarKeyCount> k{};
    for (std::size_t i = 0; i < kKeys.size(); ++i)
      k[i] = kKeys[i].key;
    return k;
  }();
  return keys;
}

// ---- Construction -----------------------------------------------------------------------------

TVar::TVar(TZantComponent *owner) : TZantComponent(ctVar, owner) {
  // Startup defaults arrive as key/value rows, applied in row order 1..Count through SetParam, so
  // they pass the same checks as keys from a file; the run-time fields are then cleared.
  const TAttrEditor &table = ctx().VarStartupTable;
  const int rows = table.Count();
  for (int row = 1; row <= rows; ++row) {
    const TAttrRow r = table.GetRow(row);
    SetParam(r.Key, r.Value);
  }
  // The initial value follows the process value that the startup rows set.
  InitValue = ProcValue;
  LinkedRead = LinkedWrite = PendingResync = false;
  SolverControl = true;
  TestOPCValue.clear();
  SignalStep = 0;
  LabForce = false;
  Trajectory.fill(0);
  HoldTrajectory = false;
  // ResetState runs last, on the values the rows have set.
  ResetState();
}

// Each guarded call enters and leaves the guard once, also when work throws; the exception is
// rethrown after LeaveGuard has had its chance to restore non-finite fields.
template <class F> void TVar::Guarded(F &&work) {
  EnterGuard();
  try {
    work();
  } catch (...) {
    LeaveGuard();
    throw;
  }
  LeaveGuard();
}

void TVar::ResetState() {
  Guarded([this] { ResetStateUnguarded(); });
}

void TVar::ResetStateUnguarded() {
  ClampCVInitValue();
  // With MoveControl on, AfterStepMV would cut every move on the side with the near-zero rate to
  // 0.
  if (Role == vrMV && (IsNearZero(MaxMoveUp) || IsNearZero(MaxMoveDown))) MoveControl = false;
  if (AverageTime == 0) AverageTime = 1;
  // With a linked read and the processor's opcmode flag set, the measurement already read becomes
  // the starting point.
  if (LinkedRead && ProcFlagOpcMode()) {
    InitValue = ProcValue;
    CalcAverage = ProcAverage;
  }
  OldCalcAverage = CalcAverage;
  OldCalcValue = CalcAverage;
  OldProcAverage = ProcAverage;
  // The same sum UpdateValue uses: the model value plus the innovation.
  CorrValue = CalcValue + Innovation;
  // The next step copies it into the process value before the step's own clamp.
  ClampCVValue();
  CorrAverage = OldCorrAverage = OldCorrValue = CorrValue;
  PredictionRaw = InitValue;
  // PredictionValue starts as InitValue plus the innovation, the same offset AfterStepCV adds to
  // PredictionRaw.
  PredictionValue = InitValue + Innovation;
  // A flat history has a second difference of 0, so ComputePrediction reports no valid prediction
  // until the process averages move.
  PredictionHistory.fill(InitValue);
  PredictionSSValue = PrevPredictionSSValue = InitValue;
  PredictionT = 0;
  PredictionValid = false;
  RecalibratePrediction = true;
  TrajectoryMade = false;
  ValidTimer = kValidTimerIdle;
  StepUnit = 1.0;
  SSDetected = true;
  EventType = SSEvent = veNormal;
  LabForce = false;
  // The simulated signal restarts from its own defaults, in a guard of its own.
  InitSignalSim();
}

// ---- Owner access -----------------------------------------------------------------------------

TProc *TVar::Proc() const {
  // Every owner helper below tests only for a null owner and then falls back to a default.
  return static_cast<TProc *>(Owner);
}

bool TVar::ProcFlagOpcMode() const {
  return Proc() != nullptr && Proc()->opcmode;
}

bool TVar::ProcFlagInitInnoToZero() const {
  return Proc() != nullptr && Proc()->initinnotozero;
}

// Without a processor or an application, the time step is 1 and the current time is 0, so the
// simulation still advances.
double TVar::AppTimeStep() const {
  const TApp *app = Proc() != nullptr ? Proc()->App() : nullptr;
  return app != nullptr ? app->TimeStep : 1.0;
}

double TVar::AppCurTime() const {
  const TApp *app = Proc() != nullptr ? Proc()->App() : nullptr;
  return app != nullptr ? app->CurTime : 0.0;
}

std::int32_t TVar::ListIndex() const {
  // The variable's index in the processor's Vars list, looked up by Order; -1 without a processor.
  return Proc() != nullptr ? Proc()->OrderToIndex(Order) : -1;
}

std::uint8_t TVar::GetWDAction() const {
  const std::int32_t mine = ListIndex();
  // Without a list index nothing watches the variable: a link that watches nothing must not match.
  if (mine < 0) return 0;
  // The first watchdog link whose value link resolves to this variable's index gives the action.
  for (const auto &link : Proc()->WDLinks)
    if (Proc()->OrderToIndex(link->ValueLink->ComponentOrder) == mine) return link->Action;
  return 0;
}

// Runs when the variable goes Inactive. Each set of the processor that holds it as essential is
// made Inactive and given status 3, unless it already has status 3 or is already Inactive, so a
// set that was already shed is not touched again.
void TVar::ShedEssentialSets() {
  const std::int32_t mine = ListIndex();
  if (mine < 0) return;
  for (const auto &set : Proc()->VarSets) {
    if (set->Status == 3 || set->ActMode == cmInactive || !set->IsEssential(mine)) continue;
    // Through the checked setters, so that the set's own reactions run.
    set->SetActMode(cmInactive);
    set->SetReqMode(cmInactive);
    set->SetStatus(3);
  }
}

// ---- Modes ------------------------------------------------------------------------------------

bool TVar::CanSetActMode(TComponentMode mode) {
  // With ExtraChecks off, the base rule decides.
  if (!ctx().ExtraChecks) return TZantComponent::CanSetActMode(mode);
  // Any defined mode, Standby included; a bad text's 255 stays refused.
  if (mode > cmStandby) return false;
  // An Inactive owner lets its variables go only to Inactive.
  if (Owner != nullptr && Owner->ActMode == cmInactive && mode != cmInactive) return false;
  return true;
}

// Going Active marks the variable for a resync, which SyncToProcValue clears; going Inactive sheds
// the sets it is essential to. Other modes, and any mode with ExtraChecks off, do nothing here.
void TVar::ActModeChanged(TComponentMode mode) {
  if (!ctx().ExtraChecks) return;
  if (mode == cmActive)
    PendingResync = true;
  else if (mode == cmInactive)
    ShedEssentialSets();
}

void TVar::ReqModeChanged(TComponentMode mode) {
  if (!ctx().ExtraChecks) return;
  TZantComponent::ReqModeChanged(mode);
}

// ---- Parameter interface ----------------------------------------------------------------------

void TVar::SetParam(const std::string &key, const std::string &value) {
  // An empty key writes the value: CorrValue always, and all four values for a role other than CV.
  // A non-finite number is dropped.
  if (key.empty()) {
    const double x = TextToFloat(value);
    if (!std::isfinite(x)) return;
    CorrValue = x;
    ApplyValueRule(*this, x);
    return;
  }
  // Unknown keys are ignored without an error.
  const KeyDesc *d = FindKey(key);
  if (d == nullptr) return;
  switch (d->kind) {
  case Kind::Real: {
    const double x = TextToFloat(value);
    // "NaN" and "Inf" read as numbers: kept, they would carry into the averages, the solver and the file.
    if (!std::isfinite(x)) return;
    if (d->realSet != nullptr)
      (this->*d->realSet)(x);
    else if (d->keySet != nullptr)
      d->keySet(*this, x);
    else
      this->*d->real = x;
    if (d->valueRule) ApplyValueRule(*this, x);
    break;
  }
  // Only an exact integer is accepted; otherwise zr::Error reaches the caller and the field keeps
  // its value.
  case Kind::Int:
    this->*d->integer = StrictInt(value);
    break;
  case Kind::Bool:
    this->*d->flag = TextToBool(value);
    break;
  case Kind::Enum:
    // A code without a name would be saved as a text that reads back as another code.
    if (const std::uint8_t code = EnumFromText(*d->conv, value); NamedCode(*d->conv, code))
      this->*d->code = code;
    break;
  case Kind::Text:
    this->*d->text = CutUtf8(value, d->maxBytes);
    break;
  // Custom keys without a setter, which are kalman and the stored-only keys, are ignored.
  case Kind::Custom:
    if (d->custom->set != nullptr) d->custom->set(*this, value);
    break;
  }
}

// The display form: names for enums and modes, and words for Booleans. Unknown keys, and custom
// keys without a display function, give "null".
std::string TVar::GetParam(const std::string &key) {
  if (key.empty()) return FloatToText(CorrValue);
  const KeyDesc *d = FindKey(key);
  if (d == nullptr) return "null";
  switch (d->kind) {
  case Kind::Real:
    return FloatToText(this->*d->real);
  case Kind::Int:
    return Decimal(this->*d->integer);
  case Kind::Bool:
    return BoolToText(this->*d->flag);
  case Kind::Enum:
    return d->conv->print(this->*d->code);
  case Kind::Text:
    return this->*d->text;
  case Kind::Custom:
    return d->custom->display != nullptr ? d->custom->display(*this) : "null";
  }
  return "null";
}

// The stored form: codes as decimal numbers, which EnumFromText reads before any name, and
// Booleans as digits. An empty key gives "null" here, unlike GetParam.
std::string TVar::GetParamRaw(const std::string &key) {
  if (key.empty()) return "null";
  const KeyDesc *d = FindKey(key);
  if (d == nullptr) return "null";
  switch (d->kind) {
  case Kind::Real:
    return FloatToText(this->*d->real);
  case Kind::Int:
    return Decimal(this->*d->integer);
  case Kind::Bool:
    return std::string(BoolDigit(this->*d->flag));
  case Kind::Enum:
    return Decimal(this->*d->code);
  case Kind::Text:
    return this->*d->text;
  case Kind::Custom:
    return d->custom->raw(*this);
  }
  return "null";
}

// For an enum key or the status key, gives the code a text reads as when that code's own display
// text would read back as something else. Gives nullopt otherwise and for every other key.
std::optional<std::int32_t> TVar::UnnamedCode(const std::string &key, const std::string &text) const {
  const KeyDesc *d = FindKey(key);
  if (d == nullptr) return std::nullopt;
  if (d->kind == Kind::Enum) {
    const std::uint8_t code = EnumFromText(*d->conv, text);
    if (!NamedCode(*d->conv, code)) return code;
  } else if (d->custom == &kStatus) {
    const std::uint8_t code = StatusFromText(text);
    if (!NamedStatus(code)) return code;
  }
  return std::nullopt;
}

// An empty key gives CorrValue. Texts, unknown keys and custom keys without a number function give
// 0.
double TVar::GetParamValue(const std::string &key) {
  if (key.empty()) return CorrValue;
  const KeyDesc *d = FindKey(key);
  if (d == nullptr) return 0;
  switch (d->kind) {
  case Kind::Real:
    return this->*d->real;
  case Kind::Int:
    return this->*d->integer;
  case Kind::Bool:
    return this->*d->flag ? 1 : 0;
  case Kind::Enum:
    return this->*d->code;
  case Kind::Text:
    return 0;
  case Kind::Custom:
    return d->custom->number != nullptr ? d->custom->number(*this) : 0;
  }
  return 0;
}

bool TVar::IsBoolParam(const std::string &key) const {
  const KeyDesc *d = FindKey(key);
  return d != nullptr && (d->kind == Kind::Bool || (d->kind == Kind::Custom && d->custom->isBool));
}

bool TVar::IsRealParam(const std::string &key) const {
  const KeyDesc *d = FindKey(key);
  // "value" and "average" count as real although they are custom keys, because their setters take
  // numbers.
  return d != nullptr && (d->kind == Kind::Real || d->custom == &kValue || d->custom == &kAverage);
}

bool TVar::IsWholeParam(const std::string &key) const {
  const KeyDesc *d = FindKey(key);
  // "order" and "eventtype" count as whole numbers although they are custom keys.
  return d != nullptr && (d->kind == Kind::Int || d->custom == &kOrder || d->custom == &kEventType);
}

// ---- Services ---------------------------------------------------------------------------------

std::string TVar::GetCaption() const {
  // Cut by CutUtf8 to 255 bytes.
  return CutUtf8(Name + " (" + std::string(RoleText(Role)) + ")", 255);
}

std::string TVar::GetEventText() const {
  // The event code in brackets before its text; a code beyond the event table prints "-".
  return CutUtf8("[" + Decimal(EventType) + "] " + EventTextOf(EventType), kVarShortTextBytes);
}

std::string TVar::GetSSEventText() const {
  return EventTextOf(SSEvent);
}

// The filter weight of the averages is 1/AverageTime: AverageTime 4 gives 0.25, so each update
// moves an average a quarter of the way to the new value. A value below 1 is first raised to 1
// through the setter, which gives a weight of 1.
double TVar::GetKalmanSpeed() {
  if (AverageTime < 1) SetAverageTime(1);
  return 1.0 / AverageTime;
}

void TVar::SetInnovation(double x) {
  // Key writes and the calibration paths set the innovation through here, so a lab input keeps it
  // at 0.
  Innovation = Io == ioLab ? 0.0 : x;
}

void TVar::ParamsToEditor() {
  ParamsToTable(*this, ctx().VarParamTable);
}

void TVar::ParamsFromEditor() {
  ParamsFromTable(*this, ctx().VarParamTable);
}

// ---- Limits -----------------------------------------------------------------------------------

namespace {
// A lower bound above its upper one, or an upper bound below its lower one, is ignored; so is a
// bound that is no finite number, which would carry into the slide, the clamps and the solver.
void SetLower(double &lower, double upper, double x) {
  // !(x > upper) also lets x equal upper. Example: with an upper bound of 10, 12 is ignored and 10
  // is stored. A NaN upper bound lets every finite x pass.
  if (std::isfinite(x) && !(x > upper)) lower = x;
}
void SetUpper(double &upper, double lower, double x) {
  if (std::isfinite(x) && !(x < lower)) upper = x;
}

// Sets both bounds of a pair whose setters refuse one beyond its partner: the far bound goes first
// when the pair moves up past the upper bound it has now.
template <class Low, class High> void SetBoth(double lo, double hi, double upper, Low setLow, High setHigh) {
  // Example: a pair at 0..10 set to 20..30. lo 20 is above the current upper 10, so hi 30 goes
  // first and 20 then fits; in the other order, 20 would be refused against 10.
  if (lo > upper) {
    setHigh(hi);
    setLow(lo);
  } else {
    setLow(lo);
    setHigh(hi);
  }
}
} // namespace

void TVar::SetValidLL(double x) {
  SetLower(ValidLL, ValidHL, x);
}
void TVar::SetValidHL(double x) {
  SetUpper(ValidHL, ValidLL, x);
}
void TVar::SetLimitMin(double x) {
  SetLower(LimitMin, LimitMax, x);
}
void TVar::SetLimitMax(double x) {
  SetUpper(LimitMax, LimitMin, x);
}
void TVar::SetControlMin(double x) {
  SetLower(ControlMin, ControlMax, x);
}
void TVar::SetControlMax(double x) {
  SetUpper(ControlMax, ControlMin, x);
}
void TVar::SetLabLoLimit(double x) {
  SetLower(LabLoLimit, LabHiLimit, x);
}
void TVar::SetLabHiLimit(double x) {
  SetUpper(LabHiLimit, LabLoLimit, x);
}
// The deviation band must also lie within the valid range.
void TVar::SetDeviationLow(double x) {
  // A NaN x passes this test and is then refused by SetLower.
  if (!(x < ValidLL)) SetLower(DeviationLow, DeviationHi, x);
}
void TVar::SetDeviationHi(double x) {
  if (!(x > ValidHL)) SetUpper(DeviationHi, DeviationLow, x);
}
void TVar::SetMove(double x) {
  Move = x;
}
void TVar::SetMaxMoveUp(double x) {
  // Rate limits and the minimum move are magnitudes: -2 is stored as 2.
  MaxMoveUp = std::fabs(x);
}
void TVar::SetMaxMoveDown(double x) {
  MaxMoveDown = std::fabs(x);
}
void TVar::SetMinMove(double x) {
  MinMove = std::fabs(x);
}
void TVar::SetSoftDeltaMin(double x) {
  // Any finite margin is kept here; a negative one is turned positive only by CorrectLimits.
  if (std::isfinite(x)) SoftDeltaMin = x;
}
void TVar::SetSoftDeltaMax(double x) {
  if (std::isfinite(x)) SoftDeltaMax = x;
}
void TVar::SetSSEdge(double x) {
  // A fraction of a value: 1.5 is stored as 1 and -0.2 as 0.
  SSEdge = Clamp(x, 0.0, 1.0);
}

// Example: 2.5 gives 2 and 3.5 gives 4; 1 and below, and NaN, give 1.
void TVar::SetAverageTime(double x) {
  // Nearest whole number, halves to even (the default rounding mode).
  AverageTime = x > 1 ? std::nearbyint(x) : 1.0;
}

// One rate-limited step of a sliding limit: d moves controlmin up (positive) or down, c moves
// controlmax down (positive) or up. A maxmoveup or maxmovedown near zero means no rate limit.
double TVar::MinStep(double d) const {
  // Example: a gap of 5 with MaxMoveUp 2 gives a step of 2, and a gap of -5 with MaxMoveDown 3
  // gives -3. With MaxMoveUp near zero, the whole gap of 5 is taken.
  if (IsNearZero(d)) return d;
  if (d > 0 && !IsNearZero(MaxMoveUp) && d > MaxMoveUp) return MaxMoveUp;
  if (d < 0 && !IsNearZero(MaxMoveDown) && -d > MaxMoveDown) return -MaxMoveDown;
  return d;
}

double TVar::MaxStep(double c) const {
  // The mirror of MinStep for controlmax: a positive c lowers it, so MaxMoveDown limits it.
  if (IsNearZero(c)) return c;
  if (c > 0 && !IsNearZero(MaxMoveDown) && c > MaxMoveDown) return MaxMoveDown;
  if (c < 0 && !IsNearZero(MaxMoveUp) && -c > MaxMoveUp) return -MaxMoveUp;
  return c;
}

// A step the rate leaves whole lands on the operator's limit itself: controlmin + d can round one
// step past it, beyond a partner that stands there, and would then be refused at every step.
void TVar::SlideControlMin() {
  // Example: ControlMin 2, ControlL 7, MaxMoveUp 2. Steps of 2 give 4 and then 6, and the third
  // step takes the remaining 1 and lands on ControlL itself.
  const double gap = ControlL - ControlMin;
  const double d = MinStep(gap);
  const double from = ControlMin;
  // A sliding limit below LimitMin is first pulled up to it; the step is then added to the new
  // value instead of landing on ControlL, because the gap was measured from the old one.
  if (ControlMin < LimitMin) SetControlMin(LimitMin);
  SetControlMin(d == gap && ControlMin == from ? ControlL : ControlMin + d);
}

// The mirror of SlideControlMin: ControlMax steps down toward ControlH, and is first pulled down
// to LimitMax when above it.
void TVar::SlideControlMax() {
  const double gap = ControlMax - ControlH;
  const double c = MaxStep(gap);
  const double from = ControlMax;
  if (ControlMax > LimitMax) SetControlMax(LimitMax);
  SetControlMax(c == gap && ControlMax == from ? ControlH : ControlMax - c);
}

// Refused above ControlH and raised to LimitMin when below it. Example with LimitMin 0 and
// ControlH 10: -3 becomes 0, and 12 is ignored.
void TVar::SetControlL(double x) {
  if (!std::isfinite(x) || x > ControlH) return;
  if (x < LimitMin) x = LimitMin;
  PlaceControlL(x);
}

void TVar::SetControlH(double x) {
  if (!std::isfinite(x) || x < ControlL) return;
  if (x > LimitMax) x = LimitMax;
  PlaceControlH(x);
}

// For a limited CV the sliding limit takes only one rate-limited step toward the new ControlL.
// Otherwise it follows at once through SetControlMin, which can still refuse a value past
// ControlMax.
void TVar::PlaceControlL(double x) {
  ControlL = x;
  if (Role != vrCV || !Limited) {
    SetControlMin(ControlL);
    return;
  }
  SlideControlMin();
}

// The mirror of PlaceControlL for the upper bound and ControlMax.
void TVar::PlaceControlH(double x) {
  ControlH = x;
  if (Role != vrCV || !Limited) {
    SetControlMax(ControlH);
    return;
  }
  SlideControlMax();
}

// Called every step by the CV pass and the MV pass, so a limited variable's sliding limits
// approach ControlL and ControlH over several steps. The role is not checked here, so a limited MV
// slides too.
void TVar::FollowControlLimits() {
  if (!Limited) {
    SetControlMin(ControlL);
    SetControlMax(ControlH);
    return;
  }
  SlideControlMin();
  SlideControlMax();
}

namespace {
// Both texts as numbers, the lower first.
std::pair<double, double> TypedRange(const std::string &low, const std::string &high) {
  // Comparisons with NaN are false, so a pair with a NaN is never swapped and each text stays on
  // its own side.
  double lo = TextToFloat(low);
  double hi = TextToFloat(high);
  if (hi < lo) std::swap(lo, hi);
  return {lo, hi};
}
} // namespace

// Reads both texts, orders them, and stores them through the checked setters in the order SetBoth
// picks from the current upper bound.
void TVar::SetPairRange(const std::string &low, const std::string &high, double upper,
                        void (TVar::*setLow)(double), void (TVar::*setHigh)(double)) {
  const auto [lo, hi] = TypedRange(low, high);
  const auto setL = [this, setLow](double x) { (this->*setLow)(x); };
  const auto setH = [this, setHigh](double x) { (this->*setHigh)(x); };
  SetBoth(lo, hi, upper, setL, setH);
}

void TVar::SetSlidingLimits(double lo, double hi) {
  const auto setL = [this](double x) { SetControlMin(x); };
  const auto setH = [this](double x) { SetControlMax(x); };
  SetBoth(lo, hi, ControlMax, setL, setH);
}

void TVar::SetControlLimits(double lo, double hi) {
  const auto setL = [this](double x) { SetControlL(x); };
  const auto setH = [this](double x) { SetControlH(x); };
  SetBoth(lo, hi, ControlH, setL, setH);
}

void TVar::SetControlRange(const std::string &low, const std::string &high) {
  const auto [lo, hi] = TypedRange(low, high);
  if (!std::isfinite(lo) || !std::isfinite(hi)) {
    SetControlLimits(lo, hi); // the setters leave the bound that is no number
    return;
  }
  // The typed pair is placed whole, within the limits: one end at a time is refused where the keys
  // left the band reversed around it, and a band wholly beyond the limits lands on their nearest end.
  const double l = Clamp(lo, LimitMin, LimitMax);
  const double h = Clamp(hi, LimitMin, LimitMax);
  // The sliding limits follow through setters that refuse one beyond its partner: the far one first.
  SetBoth(
      l, h, ControlMax, [this](double x) { PlaceControlL(x); }, [this](double x) { PlaceControlH(x); });
}
void TVar::SetValidRange(const std::string &low, const std::string &high) {
  SetPairRange(low, high, ValidHL, &TVar::SetValidLL, &TVar::SetValidHL);
}
void TVar::SetLimitRange(const std::string &low, const std::string &high) {
  SetPairRange(low, high, LimitMax, &TVar::SetLimitMin, &TVar::SetLimitMax);
}

namespace {
// The defaulted == compares both ends; CorrectLimits uses it to see whether Within moved the
// limits.
struct Bounds {
  double lo, hi;
  bool operator==(const Bounds &) const = default;
};

// A reversed pair is swapped; true when it was.
bool Reorder(Bounds &b) {
  // A NaN on either side never counts as reversed.
  if (!(b.hi < b.lo)) return false;
  std::swap(b.lo, b.hi);
  return true;
}

// A bound that is not a number takes the holding pair's; true when one did.
bool Fill(Bounds &b, const Bounds &outer) {
  // Example: a band of NaN..8 inside limits 0..10 becomes 0..8 and reports a change.
  const bool lo = std::isnan(b.lo), hi = std::isnan(b.hi);
  if (lo) b.lo = outer.lo;
  if (hi) b.hi = outer.hi;
  return lo || hi;
}

// Into the holding pair; a pair wholly beyond it lands on its nearest end.
Bounds Within(const Bounds &b, const Bounds &outer) {
  // Example: limits -5..20 inside a valid range of 0..10 become 0..10, and limits 15..20 become
  // 10..10.
  return {Clamp(b.lo, outer.lo, outer.hi), Clamp(b.hi, outer.lo, outer.hi)};
}

// The valid range has no holder: a bound that is not a number takes the nearest one inside it.
double FirstNumber(std::initializer_list<double> xs) {
  // All of them NaN gives 0.
  for (double x : xs)
    if (!std::isnan(x)) return x;
  return 0;
}

// A margin above the band's width by more than the width's own rounding: 1.15 - 0.95 lies one step
// below 0.2, which the engineer typed as the whole band.
bool Exceeds(double margin, double width, double lo, double hi) {
  // For a band of 0.95..1.15, the allowance is about 1e-15, so a margin of 0.2 passes and 0.21
  // does not.
  const double rounding = 4 * std::numeric_limits<double>::epsilon() * std::max(std::fabs(lo), std::fabs(hi));
  return margin > width + rounding;
}

// A soft margin that is not a number is none.
bool ZeroIfNotANumber(double &x) {
  // Returns true when the margin was replaced, so the caller can report the correction.
  if (!std::isnan(x)) return false;
  x = 0;
  return true;
}
} // namespace

// Every pair is worked out from the outside in before anything is stored: a pair ordered while its
// holder still stands where the keys left it can end reversed across the holder's new place, where
// no setter takes it back.
bool TVar::CorrectLimits() {
  bool corrected = false;
  Bounds valid{ValidLL, ValidHL};
  // A missing valid bound takes the first number among the other bounds, nearest first; with all
  // of them NaN it becomes 0.
  if (std::isnan(valid.lo)) {
    valid.lo = FirstNumber({LimitMin, ControlL, ControlH, LimitMax, ValidHL});
    corrected = true;
  }
  if (std::isnan(valid.hi)) {
    valid.hi = FirstNumber({LimitMax, ControlH, ControlL, LimitMin, valid.lo});
    corrected = true;
  }
  corrected |= Reorder(valid);
  Bounds limits{LimitMin, LimitMax};
  corrected |= Fill(limits, valid);
  corrected |= Reorder(limits);
  // The limits are clamped into the valid range, but the unclamped pair is kept for the comparison
  // below.
  const Bounds pulled = Within(limits, valid);
  // An MV's limits pulled into its valid range are not told unless its band moves with them.
  if (Role == vrCV && pulled != limits) corrected = true;
  Bounds band{ControlL, ControlH};
  corrected |= Fill(band, pulled);
  corrected |= Reorder(band);
  band = Within(band, pulled);
  Bounds sliding{ControlMin, ControlMax};
  corrected |= Fill(sliding, band);
  corrected |= Reorder(sliding);

  ValidLL = valid.lo;
  ValidHL = valid.hi;
  LimitMin = pulled.lo;
  LimitMax = pulled.hi;
  // A snapshot of the four control values, so that any move by the placing below is reported.
  const std::array<double, 4> before{ControlL, ControlH, ControlMin, ControlMax};
  // The sliding limits are stored directly, without the checked setters, so the placing that
  // follows starts from an ordered pair.
  ControlMin = sliding.lo;
  ControlMax = sliding.hi;
  // Only a bound that moves is placed: a limited CV's sliding limit takes a step at every place, the
  // upper one first when the band lies above it, so that neither step is refused at its partner.
  const auto placeL = [this](double x) {
    if (x != ControlL) PlaceControlL(x);
  };
  const auto placeH = [this](double x) {
    if (x != ControlH) PlaceControlH(x);
  };
  SetBoth(band.lo, band.hi, ControlMax, placeL, placeH);
  // Sliding limits that follow the operator's at once go with them; a limited CV's approach them
  // step by step.
  if (Role != vrCV || !Limited) {
    const Bounds s = Within({ControlMin, ControlMax}, band);
    ControlMin = s.lo;
    ControlMax = s.hi;
  }
  // Reports any control value that the placing or the pull into the band moved.
  if (before != std::array<double, 4>{ControlL, ControlH, ControlMin, ControlMax}) corrected = true;
  corrected |= ZeroIfNotANumber(SoftDeltaMax);
  corrected |= ZeroIfNotANumber(SoftDeltaMin);
  // Negative soft margins become their magnitude.
  if (SoftDeltaMax < 0) {
    SoftDeltaMax = std::fabs(SoftDeltaMax);
    corrected = true;
  }
  if (SoftDeltaMin < 0) {
    SoftDeltaMin = std::fabs(SoftDeltaMin);
    corrected = true;
  }
  // A soft margin wider than the whole band is cut to a third of it: a band of 0..9 with
  // SoftDeltaMax 12 gives 3.
  const double w = ControlH - ControlL;
  if (Exceeds(SoftDeltaMax, w, ControlL, ControlH)) {
    SoftDeltaMax = w / 3;
    corrected = true;
  }
  if (Exceeds(SoftDeltaMin, w, ControlL, ControlH)) {
    SoftDeltaMin = w / 3;
    corrected = true;
  }
  return corrected;
}

// A DV keeps the values its step set. For every other role CorrValue is recomputed and events are
// graded against the limits; values are then clamped for all roles except UV.
void TVar::UpdateValue() {
  if (Role == vrDV) return;
  CorrValue = CalcValue + Innovation;
  // Without ExtraChecks, a CV or MV whose steady-state value lies strictly inside the operator's
  // band is marked OK.
  if (!ctx().ExtraChecks && (Role == vrCV || Role == vrMV) && SSValue > ControlL && SSValue < ControlH)
    SetStatus(kVarStatusOk);
  EventType = veNormal;
  SSEvent = veNormal;
  // Later tests override earlier ones: alarms first, then beyond the sliding limits, then at them.
  // Example with ControlMax 10: a CorrValue of 10.00005 is within the tolerance and gives
  // veAtMaxLimit, while 10.001 gives veControlMax.
  if (Limited) {
    using LD = long double;
    const LD tol = kEventTolerance;
    const LD pv = ProcValue, cv = CorrValue, cmin = ControlMin, cmax = ControlMax;
    AlarmL = pv < LD(LimitMin) - tol;
    if (AlarmL) EventType = veAlarmMin;
    AlarmH = pv > LD(LimitMax) + tol;
    if (AlarmH) EventType = veAlarmMax;
    if (cv < cmin - tol) EventType = veControlMin;
    if (cv > cmax + tol) EventType = veControlMax;
    if (cmin - tol < cv && cv < cmin + tol) EventType = veAtMinLimit;
    if (cmax - tol < cv && cv < cmax + tol) EventType = veAtMaxLimit;
  }
  // A UV's values were already clamped to the valid range by BeforeStepUV.
  if (Role == vrUV) return;
  ClampCorrValue();
  // An MV's steady-state value is kept within its limits and then within its sliding limits before
  // the valid-range clamp.
  if (Role == vrMV) SSValue = Clamp(Clamp(SSValue, LimitMin, LimitMax), ControlMin, ControlMax);
  SSValue = Clamp(SSValue, ValidLL, ValidHL);
  // Steady-state events are graded only for a variable optimised in some direction; a value
  // between ControlMin and ControlL counts as at the minimum.
  if (OptimizationDirect != 0) {
    using LD = long double;
    const LD tol = kSSEventTolerance;
    const LD ss = SSValue;
    if (ss < LD(ControlMin) - tol) SSEvent = veControlMin;
    if (ss > LD(ControlMax) + tol) SSEvent = veControlMax;
    if (LD(ControlMin) - tol < ss && ss < LD(ControlL) + tol) SSEvent = veAtMinLimit;
    if (LD(ControlH) - tol < ss && ss < LD(ControlMax) + tol) SSEvent = veAtMaxLimit;
  }
}

void TVar::ClampCorrValue() {
  // The corrected value of a DV or a UV is never clamped here.
  if (Role == vrDV || Role == vrUV) return;
  if (Role == vrMV) CorrValue = Clamp(CorrValue, LimitMin, LimitMax);
  CorrValue = Clamp(CorrValue, ValidLL, ValidHL);
}

void TVar::ClampCVValue() {
  if (Role == vrCV) ClampCorrValue();
}

void TVar::ClampCVInitValue() {
  if (Role == vrCV) InitValue = Clamp(InitValue, ValidLL, ValidHL);
}

// ---- Per-step passes --------------------------------------------------------------------------

void TVar::BeforeStep() {
  // Without ExtraChecks, the actual mode follows the requested one every step, and the status
  // follows the actual mode.
  if (!ctx().ExtraChecks) {
    SetActMode(ReqMode);
    SetStatus(ActMode == cmActive ? kVarStatusOk : kVarStatusOff);
  }
  // An inactive variable gets value status 3; an inactive CV or MV also takes up the linked
  // measurement, so that it resumes from it.
  if (ActMode == cmInactive) {
    ValueStatus = 3;
    if (Role == vrCV || Role == vrMV) SyncToProcValue();
    return;
  }
  HoldTrajectory = false;
  switch (Role) {
  case vrCV:
    BeforeStepCV();
    break;
  case vrMV:
    BeforeStepMV();
    break;
  case vrDV:
    BeforeStepDV();
    break;
  case vrUV:
    BeforeStepUV();
    break;
  default:
    break;
  }
}

void TVar::BeforeStepCV() {
  // Without a linked read, and with ExtraChecks off, the model's corrected value stands in for the
  // measurement.
  if (!LinkedRead && !ctx().ExtraChecks) ProcValue = CorrValue;
  EV = SV - ProcValue;
  // The flow check compares against the measurement the step began with.
  const double previous = OldValue;
  UpdateProcAverage();
  UpdatePrediction();
  // Calibration runs for an active variable with a linked read, or when LabForce asks for it.
  if ((LinkedRead && ActMode == cmActive) || LabForce) LabCorrection(previous);
  // Runs after calibration so that the sliding limits take this step's rate-limited move.
  FollowControlLimits();
}

void TVar::BeforeStepMV() {
  // With a two-way link and ExtraChecks off, the MV's steady-state value follows the measured
  // output.
  if (LinkedRead && LinkedWrite && !ctx().ExtraChecks) SSValue = ProcValue;
}

// A DV has no innovation, and its corrected value is the calculated one. It is read from the link
// when the opcmode flag is set and the read is linked; otherwise, with ExtraChecks off, it is
// written into the process value.
void TVar::BeforeStepDV() {
  Innovation = 0;
  if (ProcFlagOpcMode() && LinkedRead)
    CalcValue = ProcValue;
  else if (!ctx().ExtraChecks)
    ProcValue = CalcValue;
  CorrValue = CalcValue;
  SSValue = ProcValue;
  UpdateProcAverage();
  UpdateAverages();
}

void TVar::BeforeStepUV() {
  UpdateProcAverage();
  // The simulated signal drives a UV only with ExtraChecks off; its values are then clamped to the
  // valid range.
  if (!ctx().ExtraChecks) StepSignalSim();
  ClampValuesToValid();
}

void TVar::ClampValuesToValid() {
  ProcValue = Clamp(ProcValue, ValidLL, ValidHL);
  CalcValue = Clamp(CalcValue, ValidLL, ValidHL);
  CorrValue = Clamp(CorrValue, ValidLL, ValidHL);
  SSValue = Clamp(SSValue, ValidLL, ValidHL);
}

// An inactive variable only gets value status 3. After the role's pass, the trajectory is
// flattened to CorrValue unless a pass held it, and UpdateValue grades the result.
void TVar::AfterStep() {
  if (ActMode == cmInactive) {
    ValueStatus = 3;
    return;
  }
  switch (Role) {
  case vrCV:
    AfterStepCV();
    break;
  case vrMV:
    AfterStepMV();
    break;
  case vrUV:
    AfterStepUV();
    break;
  default:
    break;
  }
  if (!HoldTrajectory) Trajectory.fill(CorrValue);
  TrajectoryMade = true;
  UpdateValue();
}

// The prediction is rebased on the latest innovation. RecalibratePrediction stays off until
// ComputePrediction finds that the raw prediction has drifted again.
void TVar::AfterStepCV() {
  UpdateAverages();
  if (LinkedWrite && !ctx().ExtraChecks) ProcValue = CorrValue;
  RecalibratePrediction = false;
  PredictionValue = PredictionRaw + Innovation;
}

// Example with MoveControl on, OldCalcValue 50, MaxMoveUp 2 and MinMove 0.5: a CalcValue of 55
// becomes 52 with veMaxMoveUp, and 50.3 becomes 50 because the move is below MinMove.
void TVar::AfterStepMV() {
  FollowControlLimits();
  if (MoveControl) {
    Move = CalcValue - OldCalcValue;
    if (Move > MaxMoveUp) {
      EventType = veMaxMoveUp;
      Move = MaxMoveUp;
    }
    if (Move < -MaxMoveDown) {
      EventType = veMaxMoveDown;
      Move = -MaxMoveDown;
    }
    if (std::fabs(Move) < MinMove) Move = 0;
    CalcValue = OldCalcValue + Move;
  }
  CorrValue = CalcValue;
  UpdateAverages();
  if (LinkedWrite && !ctx().ExtraChecks) ProcValue = CorrValue;
  UpdateProcAverage();
}

void TVar::AfterStepUV() {
  UpdateAverages();
  CorrValue = CalcValue + Innovation;
  SSValue = CorrValue;
}

void TVar::UpdateProcAverage() {
  // With ExtraChecks on, a lab input keeps its process average and OldValue between samples.
  if (Io == ioLab && ctx().ExtraChecks) return;
  const double k = GetKalmanSpeed();
  // Example with AverageTime 4, a weight of 0.25: OldProcAverage 10 and ProcValue 14 give 11.
  ProcAverage = (1 - k) * OldProcAverage + k * ProcValue;
  OldProcAverage = ProcAverage;
  // BeforeStepCV saves the previous OldValue before this call, for the flow check.
  OldValue = ProcValue;
}

void TVar::UpdateAverages() {
  // The same filter as the process average, for the calculated and corrected values; the old
  // values are then moved forward for the next step.
  const double k = GetKalmanSpeed();
  CalcAverage = (1 - k) * OldCalcAverage + k * CalcValue;
  CorrAverage = (1 - k) * OldCorrAverage + k * CorrValue;
  OldCalcAverage = CalcAverage;
  OldCorrAverage = CorrAverage;
  OldCalcValue = CalcValue;
  OldCorrValue = CorrValue;
}

void TVar::LimitInnovation() {
  // Example: with MaxInnovationSize 3, 5 becomes 3 and -4 becomes -3.
  if (Innovation > MaxInnovationSize) Innovation = MaxInnovationSize;
  if (Innovation < -MaxInnovationSize) Innovation = -MaxInnovationSize;
}

void TVar::UpdatePrediction() {
  // Finite averages near the edge of the doubles overflow the sums below: such a result is not
  // kept, the last finite one stays and the calculation print tells it once.
  const double keptSS = PredictionSSValue, keptT = PredictionT, keptError = PredictionError,
               keptInnovation = Innovation;
  const bool keptValid = PredictionValid;
  ComputePrediction();
  const bool finite = std::isfinite(PredictionSSValue) && std::isfinite(PredictionT) &&
                      std::isfinite(PredictionError) && std::isfinite(Innovation);
  if (!finite) {
    PredictionSSValue = keptSS;
    PredictionT = keptT;
    PredictionError = keptError;
    Innovation = keptInnovation;
    PredictionValid = keptValid;
    if (!PredictionFaultTold)
      ctx().CalcPrn.Print("Ошибка: прогноз " + Name + " не является числом, оставлен прежний");
  }
  // The flag clears as soon as a finite prediction comes, so a later fault is reported again.
  PredictionFaultTold = !finite;
}

void TVar::ComputePrediction() {
  PredictionHistory[0] = PredictionHistory[1];
  PredictionHistory[1] = PredictionHistory[2];
  PredictionHistory[2] = ProcAverage;
  PrevPredictionSSValue = PredictionSSValue;
  if (PredictionControl) PredictionError = ProcValue - PredictionValue;
  // A raw prediction more than 10% away from a nonzero CalcValue forces a recalibration, which
  // restarts PredictionRaw from CalcValue.
  if (!IsNearZero(CalcValue) && std::fabs((PredictionRaw - CalcValue) / CalcValue) > 0.1)
    RecalibratePrediction = true;
  if (RecalibratePrediction) PredictionRaw = CalcValue;
  const double h1 = PredictionHistory[0], h2 = PredictionHistory[1], h3 = PredictionHistory[2];
  const double d = h1 - 2 * h2 + h3;
  if (IsNearZero(d)) {
    PredictionValid = false;
  } else {
    PredictionSSValue = (h1 * h3 - h2 * h2) / d;
    if (!IsNearZero(h1 - h2)) {
      const double f = (h2 - h3) / (h1 - h2);
      // A ratio of 0 or less is no exponential approach, and PredictionT -1 marks it.
      PredictionT = f > 0 ? -StepUnit / std::log(f) : -1;
    }
    // The innovation is corrected only after a valid prediction on the previous call, when the
    // last two steady estimates agree within r but differ from SSValue by more than r; r is SSEdge
    // times the estimate.
    if (PredictionValid && PredictionControl && PredictionT > 0) {
      const double r = IsNearZero(PredictionSSValue) ? 1e-6 : std::fabs(PredictionSSValue) * SSEdge;
      if (std::fabs(PredictionSSValue - PrevPredictionSSValue) < r &&
          std::fabs(PredictionSSValue - SSValue) > r) {
        SetInnovation(((PredictionSSValue + PrevPredictionSSValue) / 2 - SSValue) * InnovationRate);
        LimitInnovation();
      }
    }
    PredictionValid = true;
  }
  if (!PredictionControl) PredictionError = PredictionSSValue - SSValue;
}

// The threshold is SSEdge times CorrAverage, or times ControlMin and then ControlMax when the one
// before is near zero, and 1 when all three are. Steady means that both the corrected and the
// process value lie within the threshold of their averages. Example: CorrAverage 100 with SSEdge
// 0.01 gives a threshold of 1.
void TVar::IsSteadyState() {
  SSDetected = false;
  if (ActMode == cmInactive) return;
  double t = std::fabs(CorrAverage) * SSEdge;
  if (IsNearZero(CorrAverage)) {
    t = std::fabs(ControlMin) * SSEdge;
    if (IsNearZero(ControlMin)) {
      t = std::fabs(ControlMax) * SSEdge;
      if (IsNearZero(ControlMax)) t = 1;
    }
  }
  SSDetected = t > std::fabs(CorrAverage - CorrValue) && t > std::fabs(ProcAverage - ProcValue);
}

void TVar::LabCorrection(double previousProcValue) {
  if (ActMode == cmInactive || Io == ioLab) return;
  // Bias is updated for every active non-lab variable; the calibration below runs only without
  // prediction control and with a calibration kind set.
  Bias = ProcAverage - CorrAverage;
  if (PredictionControl || CalibrationStatus == ckNone) return;
  switch (CalibrationStatus) {
  // Only in steady state. A measurement above CorrValue by more than CalibrationHiLimit pulls the
  // innovation toward it, or sets the innovation to that limit when its action flag is set. A gap
  // smaller than CalibrationLoLimit is corrected the same way, or zeroed with its flag; that test
  // runs second, so it wins when both hold.
  case ckMinMax:
    IsSteadyState();
    if (!SSDetected) return;
    if (CorrValue + CalibrationHiLimit < ProcValue) {
      EventType = veCalibrationHi;
      SetInnovation((ProcValue - CalcValue) * InnovationRate);
      if (CalibrationHiLimitAction) SetInnovation(CalibrationHiLimit);
    }
    if (std::fabs(ProcValue - CorrValue) < CalibrationLoLimit) {
      EventType = veCalibrationLow;
      SetInnovation((ProcValue - CalcValue) * InnovationRate);
      if (CalibrationLoLimitAction) SetInnovation(0);
    }
    break;
  // The events follow the averages even outside steady state; the innovation moves only in steady
  // state and stays within ±MaxInnovationSize.
  case ckAverage: {
    IsSteadyState();
    const bool high = CorrAverage + CalibrationHiLimit < ProcAverage;
    const bool low = CorrAverage - CalibrationLoLimit > ProcAverage;
    if (high) EventType = veCalibrationHi;
    if (low) EventType = veCalibrationLow;
    if (SSDetected && (high || low)) {
      SetInnovation((ProcAverage - CalcValue) * InnovationRate);
      LimitInnovation();
    }
    break;
  }
  case ckFlow: {
    // A change since the last measurement strictly inside (DeviationLow, DeviationHi) counts as a
    // live flow: it corrects the innovation and resets the countdown.
    const double d = std::fabs(ProcValue - previousProcValue);
    if (DeviationLow < d && d < DeviationHi) {
      SetInnovation((ProcValue - CalcValue) * InnovationRate);
      ValidTimer = kValidTimerIdle;
      break;
    }
    // A still or jumping measurement: the countdown runs; at 0 or less the variable is out of range.
    if (ValidTimer < -999)
      ValidTimer = ValidateTime;
    else
      ValidTimer -= StepUnit;
    // Example: ValidateTime 3 and StepUnit 1. The idle timer becomes 3 and then drops to 2, 1 and
    // 0, so the fourth still step in a row marks the variable out of range and idles the timer
    // again.
    if (ValidTimer <= 0) {
      SetStatus(kVarStatusOutOfRange);
      ValidTimer = kValidTimerIdle;
    }
    break;
  }
  default:
    break;
  }
}

// ---- Resets -----------------------------------------------------------------------------------

void TVar::SyncToProcValue() {
  // Only a linked non-lab variable resyncs. Every value and average, the old ones included,
  // restarts from the measurement, and the innovation is dropped, so the next step starts without
  // a jump.
  if (Io == ioLab || !LinkedRead) return;
  InitValue = ProcValue;
  Innovation = 0;
  ProcValue = OldValue = ProcAverage = OldProcAverage = InitValue;
  CalcValue = OldCalcValue = CalcAverage = OldCalcAverage = InitValue;
  CorrValue = OldCorrValue = CorrAverage = OldCorrAverage = InitValue;
  SSValue = InitValue;
  PendingResync = false;
}

void TVar::SetInitFromCurrent() {
  if (ActMode == cmInactive) return;
  // Takes the measurement when the variable is linked for reading, otherwise the calculated value;
  // an inactive variable keeps its initial value.
  InitValue = LinkedRead ? ProcValue : CalcValue;
  CalcValue = CorrValue = SSValue = InitValue;
}

void TVar::ResetToInitValue() {
  // The range may have narrowed since the last preparation clamped the initial value.
  ClampCVInitValue();
  ProcValue = CorrValue = CalcValue = InitValue;
  // The innovation is kept unless the processor's initinnotozero flag asks for a restart from 0.
  if (ProcFlagInitInnoToZero()) Innovation = 0;
  Bias = 0;
  OldValue = OldCalcValue = OldCorrValue = InitValue;
  ProcAverage = CalcAverage = CorrAverage = InitValue;
  OldProcAverage = OldCalcAverage = OldCorrAverage = InitValue;
  SSValue = InitValue;
  EventType = SSEvent = veNormal;
  EV = 0;
  // The last step's trajectory ran from where the run stood, not from here.
  TrajectoryMade = false;
}

// ---- The guard of the numbers --------------------------------------------------------------------

namespace {
// Sized by its rows: a row dropped fails the assertion below, a field with no row the test that
// reads the class.
constexpr auto kRealFields = std::to_array<TVar::RealField>({
    {&TVar::Innovation, "innovation"},
    {&TVar::SSEdge, "ssedge"},
    {&TVar::ValidLL, "validll"},
    {&TVar::ValidHL, "validhl"},
    {&TVar::ControlL, "controll"},
    {&TVar::ControlH, "controlh"},
    {&TVar::DeviationLow, "deviationlow"},
    {&TVar::DeviationHi, "deviationhi"},
    {&TVar::ControlMin, "controlmin"},
    {&TVar::ControlMax, "controlmax"},
    {&TVar::LimitMin, "limitmin"},
    {&TVar::LimitMax, "limitmax"},
    {&TVar::LabLoLimit, "lablolimit"},
    {&TVar::LabHiLimit, "labhilimit"},
    {&TVar::AverageTime, "averagetime"},
    {&TVar::Move, "move"},
    {&TVar::MinMove, "minmove"},
    {&TVar::MaxMoveUp, "maxmoveup"},
    {&TVar::MaxMoveDown, "maxmovedown"},
    {&TVar::ProcValue, "procvalue"},
    {&TVar::CalcValue, "calcvalue"},
    {&TVar::CorrValue, "corrvalue"},
    {&TVar::InitValue, "initvalue"},
    {&TVar::OldValue, "oldvalue"},
    {&TVar::OldCalcValue, "oldcalcvalue"},
    {&TVar::OldCorrValue, "oldcorrvalue"},
    {&TVar::SSValue, "ssvalue"},
    {&TVar::SV, "sv"},
    {&TVar::EV, "ev"},
    {&TVar::TrendMin, "trendmin"},
    {&TVar::TrendMax, "trendmax"},
    {&TVar::SoftDeltaMin, "softdeltamin"},
    {&TVar::SoftDeltaMax, "softdeltamax"},
    {&TVar::TimeLimit, "timelimit"},
    {&TVar::TimeLimitLeft, "timelimitleft"},
    {&TVar::Penalty, "penalty"},
    {&TVar::OutputError, "outputerror"},
    {&TVar::ProcAverage, "procaverage"},
    {&TVar::CalcAverage, "calcaverage"},
    {&TVar::CorrAverage, "corraverage"},
    {&TVar::OldProcAverage, "oldprocaverage"},
    {&TVar::OldCalcAverage, "oldcalcaverage"},
    {&TVar::OldCorrAverage, "oldcorraverage"},
    {&TVar::StepUnit, "stepunit"},
    {&TVar::XFactor, "xfactor"},
    {&TVar::Tr, "tr"},
    {&TVar::ValidateTime, "validatetime"},
    {&TVar::ValidTimer, "validtimer"},
    {&TVar::LabPeriod, "labperiod"},
    {&TVar::LabLeft, "lableft"},
    {&TVar::LabLastValue, "lablastvalue"},
    {&TVar::LabValue, "labvalue"},
    {&TVar::LabCalibrationOldVal, "labcalibrationoldval"},
    {&TVar::CalibrationHiLimit, "calibrationhilimit"},
    {&TVar::CalibrationLoLimit, "calibrationlolimit"},
    {&TVar::Bias, "bias"},
    {&TVar::InnovationRate, "innovationrate"},
    {&TVar::CalibrationMaxLimit, "calibrationmaxlimit"},
    {&TVar::MaxInnovationSize, "maxinnovationsize"},
    {&TVar::PredictionRaw, "predictionraw"},
    {&TVar::PredictionValue, "predictionvalue"},
    {&TVar::PredictionError, "predictionerror"},
    {&TVar::PredictionSSValue, "predictionssvalue"},
    {&TVar::PredictionT, "predictiont"},
    {&TVar::PrevPredictionSSValue, "prevpredictionssvalue"},
    {&TVar::SignalSimA, "signalsima"},
    {&TVar::SignalSimT1, "signalsimt1"},
    {&TVar::SignalSimT2, "signalsimt2"},
    {&TVar::SignalSimA0, "signalsima0"},
    {&TVar::SignalStep, "signalstep"},
    {&TVar::SignalState, "signalstate"},
    {&TVar::MVOutput, "mvoutput"},
});
// Trajectory and PredictionHistory are counted by size, since their elements are guarded in bulk
// after the named fields.
static_assert(kRealFields.size() + std::tuple_size_v<decltype(TVar::Trajectory)> +
                      std::tuple_size_v<decltype(TVar::PredictionHistory)> ==
                  kVarRealFields,
              "the guard keeps every real-valued field");
// At most this many names are printed, followed by ", ..." once.
constexpr std::size_t kToldFields = 5;

// 0 for a finite x (x - x is +0), the bits of a NaN for the rest: an or of such bits tests many
// numbers in whatever order the compiler takes them, where a sum of doubles runs one after another.
inline std::uint64_t NotFiniteBits(double x) {
  // Infinity minus infinity is NaN too, so both infinities and NaNs give nonzero bits.
  return std::bit_cast<std::uint64_t>(x - x);
}

// The fields unrolled, so that each is read at an offset the compiler knows.
template <std::size_t... I> void CopyFields(const TVar &v, double *to, std::index_sequence<I...>) {
  ((to[I] = v.*(kRealFields[I].field)), ...);
}
template <std::size_t... I> std::uint64_t FieldsNotFinite(const TVar &v, std::index_sequence<I...>) {
  return (NotFiniteBits(v.*(kRealFields[I].field)) | ...);
}
constexpr auto kFieldIndices = std::make_index_sequence<kRealFields.size()>();

} // namespace

// The named real fields, in the order of kept_.
const std::array<TVar::RealField, kVarRealFields - 8> &TVar::RealFields() {
  return kRealFields;
}

// kept_ holds the named fields first, then Trajectory, then PredictionHistory, in the order
// KeepFinite reads them back.
void TVar::KeepNumbers() {
  CopyFields(*this, kept_.data(), kFieldIndices);
  std::copy(Trajectory.begin(), Trajectory.end(), kept_.begin() + kRealFields.size());
  std::copy(PredictionHistory.begin(), PredictionHistory.end(),
            kept_.begin() + kRealFields.size() + Trajectory.size());
}

// Returns true when something was restored. The bitwise test covers every value in one pass; only
// when it finds a non-finite value are the fields walked one by one.
bool TVar::KeepFinite() {
  std::uint64_t notFinite = FieldsNotFinite(*this, kFieldIndices);
  for (const double x : Trajectory)
    notFinite |= NotFiniteBits(x);
  for (const double x : PredictionHistory)
    notFinite |= NotFiniteBits(x);
  const bool finite = notFinite == 0;
  // The message below is built and printed only when numberFault_.Began() is true.
  numberFault_.Mark(finite);
  if (finite) return false;
  const bool telling = numberFault_.Began();
  std::string names;
  std::size_t named = 0;
  const auto tell = [&](std::string_view name) {
    if (!telling) return;
    // Example with seven bad fields: the first five are named, then ", ..." is added once and the
    // rest are skipped.
    if (named == kToldFields) names += ", ...";
    if (named++ >= kToldFields) return;
    names += names.empty() ? "" : ", ";
    names += name;
  };
  // A field kept from before that is no number either (nothing a key or the file gives) becomes 0.
  const auto keep = [](double &x, double before) {
    if (std::isfinite(x)) return false;
    x = std::isfinite(before) ? before : 0.0;
    return true;
  };
  std::size_t i = 0;
  for (const RealField &f : kRealFields)
    if (keep(this->*f.field, kept_[i++])) tell(f.name);
  bool any = false;
  for (double &x : Trajectory)
    any |= keep(x, kept_[i++]);
  if (any) tell("trajectory");
  any = false;
  for (double &x : PredictionHistory)
    any |= keep(x, kept_[i++]);
  if (any) tell("predictionhistory");
  if (telling)
    ctx().CalcPrn.Print("Ошибка: расчет оставил переменной " + Name + " не конечные числа (" + names +
                        "), возвращены прежние значения");
  return true;
}

void TVar::EnterGuard() {
  // Only the outermost guard takes the snapshot; nested guards share it.
  if (guardDepth_++ == 0) KeepNumbers();
}

bool TVar::LeaveGuard() {
  // A variable made inside a guard of its processor was never entered.
  if (guardDepth_ == 0) return false;
  // True only when the outermost guard's check restored values.
  return --guardDepth_ == 0 && KeepFinite();
}

// ---- Simulated signal -------------------------------------------------------------------------

void TVar::InitSignalSim() {
  Guarded([this] { InitSignalSimUnguarded(); });
}

// Defaults: T1 below 1 becomes 30, and an amplitude near zero becomes 1. SignalStep is the
// increment per call. Example with ssSawUp, A 2, T1 30 and a time step of 1.5: 0.1 per call, so
// the saw climbs to about 2 in 20 calls.
void TVar::InitSignalSimUnguarded() {
  if (SignalSimType == ssNone) return;
  SignalState = 0;
  if (SignalSimT1 < 1) SignalSimT1 = 30;
  if (IsNearZero(SignalSimA)) SignalSimA = 1;
  const double dt = AppTimeStep();
  switch (SignalSimType) {
  case ssPulses:
  case ssTriangle:
    SignalStep = 1;
    break;
  case ssRamp:
    SignalStep = SignalSimA * dt;
    break;
  case ssSine:
    SignalStep = 6.28 / SignalSimT1 * dt;
    break;
  case ssSawUp:
  case ssSawDown:
    SignalStep = SignalSimA / SignalSimT1 * dt;
    break;
  default:
    break;
  }
}

// Each call advances the shape by one step and writes the result to all four values through
// SetAllValues. ssNone leaves the values alone, and a type with no case here writes 0.
void TVar::StepSignalSim() {
  const double a = SignalSimA, a0 = SignalSimA0, t1 = SignalSimT1, t2 = SignalSimT2;
  double &s = SignalState;
  double &d = SignalStep;
  double value = 0;
  switch (SignalSimType) {
  case ssNone:
    return;
  case ssConstant:
    value = a;
    break;
  // High at A + A0 for T1 of application time, then at A0 for T2; SignalStep holds the phase, 1
  // while high and -1 while low.
  case ssPulses:
    s += AppTimeStep();
    if (d > 0) {
      value = a + a0;
      if (s >= t1) {
        s = 0;
        d = -1;
        value = a0;
      }
    } else {
      value = a0;
      if (s >= t2) {
        s = 0;
        d = 1;
        value = a + a0;
      }
    }
    break;
  case ssRamp:
    s += d;
    value = s + a0;
    break;
  case ssSine:
    s += d;
    value = a * std::sin(s) + a0;
    break;
  case ssSawUp:
    s += d;
    if (s > a) s = 0;
    value = s + a0;
    break;
  case ssSawDown:
    s -= d;
    if (s < 0) s = a;
    value = s + a0;
    break;
  // Climbs by A/T1 per call up to A, then falls by A/T2 down to 0; SignalStep holds the direction.
  case ssTriangle:
    // A phase time of 0 or less ends that phase at once.
    if (d > 0) {
      s = t1 > 0 ? s + a / t1 : a;
      if (t1 <= 0 || s > a) {
        s = a;
        d = -1;
      }
    } else {
      s = t2 > 0 ? s - a / t2 : 0;
      if (t2 <= 0 || s < 0) {
        s = 0;
        d = 1;
      }
    }
    value = s + a0;
    break;
  case ssRandomPulses:
    // s is A when SignalRandom(10) returns more than 4, and 0 otherwise.
    s = ctx().SignalRandom(10) > 4 ? a : 0;
    value = s + a0;
    break;
  case ssNoise: {
    // The amplitude in hundredths: A 0.5 gives a range of 50 and a value of SignalRandom(50)/100
    // plus A0. A range under 1 gives A0 alone, and the range is capped at the int32 maximum before
    // the call.
    const double range = std::nearbyint(a * 100);
    const auto n = range >= 1 ? ctx().SignalRandom(range > std::numeric_limits<std::int32_t>::max()
                                                       ? std::numeric_limits<std::int32_t>::max()
                                                       : static_cast<std::int32_t>(range))
                              : 0;
    s = n / 100.0;
    value = s + a0;
    break;
  }
  case ssTime:
    // The application's current time itself, with no offset.
    value = AppCurTime();
    break;
  default:
    break;
  }
  SetAllValues(*this, value);
}

} // namespace zr
