#pragma once
// Every coded attribute of the model: its codes, its display texts and the texts its parser
// accepts. Parsers never fail: a text outside a table gives that parser's default.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zr {

// --- Codes ------------------------------------------------------------------------------

using TComponentType = std::uint8_t;
inline constexpr TComponentType ctProc = 0;
inline constexpr TComponentType ctVarSet = 1;
inline constexpr TComponentType ctEF = 2;
inline constexpr TComponentType ctRuleSet = 3;
inline constexpr TComponentType ctVar = 4;
inline constexpr TComponentType ctApp = 5;
inline constexpr TComponentType ctScript = 6;
inline constexpr TComponentType ctMnemo = 7;
inline constexpr TComponentType ctTune = 8;
inline constexpr TComponentType ctUndefined = 255;

using TComponentMode = std::uint8_t;
inline constexpr TComponentMode mdActive = 0;
inline constexpr TComponentMode mdInactive = 1;
inline constexpr TComponentMode mdStandby = 2;
inline constexpr TComponentMode mdUndefined = 255; // what ParseMode gives for an unknown text

using TVarIo = std::uint8_t;
inline constexpr TVarIo ioBasic = 0;
inline constexpr TVarIo ioCalc = 1;
inline constexpr TVarIo ioLab = 2;
inline constexpr TVarIo ioEF = 3;
inline constexpr TVarIo ioInput = 4;
inline constexpr TVarIo ioOutput = 5;

using TVarRole = std::uint8_t;
inline constexpr TVarRole vrPOV = 0;
inline constexpr TVarRole vrCV = 1;
inline constexpr TVarRole vrMV = 2;
inline constexpr TVarRole vrDV = 3;
inline constexpr TVarRole vrUV = 4;

using TControlMode = std::uint8_t;
inline constexpr TControlMode cmMan = 0;
inline constexpr TControlMode cmAut = 1;

using TValueStatus = std::uint8_t;
inline constexpr TValueStatus vlZero = 0;
inline constexpr TValueStatus vlNorm = 1;
inline constexpr TValueStatus vlInf = 2;
inline constexpr TValueStatus vlNaN = 3;

using TLimitStatus = std::uint8_t;
inline constexpr TLimitStatus lsNormal = 0;
inline constexpr TLimitStatus lsHLExc = 1;
inline constexpr TLimitStatus lsLLExc = 2;
inline constexpr TLimitStatus lsHHExc = 3;
inline constexpr TLimitStatus lsLowExc = 4;

using TWDStatus = std::uint8_t;
inline constexpr TWDStatus wsOk = 0;
inline constexpr TWDStatus wsFail = 1;

using TOutputErrorAction = std::uint8_t;
inline constexpr TOutputErrorAction oeIgnore = 0;
inline constexpr TOutputErrorAction oeShedMV = 1;
inline constexpr TOutputErrorAction oeShedVarSet = 2;
inline constexpr TOutputErrorAction oeShedController = 3;

using TWDAction = std::uint8_t;
inline constexpr TWDAction wdaIgnore = 0;
inline constexpr TWDAction wdaShedMV = 1;
inline constexpr TWDAction wdaShedController = 2;
inline constexpr TWDAction wdaShedVarSet = 3;

using TLabUpdateStatus = std::uint8_t;
inline constexpr TLabUpdateStatus lusNone = 0;
inline constexpr TLabUpdateStatus lusVerified = 10;
inline constexpr TLabUpdateStatus lusAccepted = 20;
inline constexpr TLabUpdateStatus lusRejected = 30;
inline constexpr TLabUpdateStatus lusValidationFail = 40;

using TLabValidationStatus = std::uint8_t;
inline constexpr TLabValidationStatus lvsOk = 0;
inline constexpr TLabValidationStatus lvsSampleTime = 1;
inline constexpr TLabValidationStatus lvsLabValue = 2;
inline constexpr TLabValidationStatus lvsSampleTimeAndLabValue = 3;
inline constexpr TLabValidationStatus lvsUndefined = 255;

using TLabUpdateRequest = std::uint8_t;
inline constexpr TLabUpdateRequest lurNone = 0;
inline constexpr TLabUpdateRequest lurVerify = 1;
inline constexpr TLabUpdateRequest lurAccept = 2;
inline constexpr TLabUpdateRequest lurReject = 3;

using TCalibrationKind = std::uint8_t;
inline constexpr TCalibrationKind ckNone = 0;
inline constexpr TCalibrationKind ckMinMax = 1;
inline constexpr TCalibrationKind ckAverage = 2;
inline constexpr TCalibrationKind ckFlow = 3;

using TOptDirection = std::uint8_t;
inline constexpr TOptDirection odNone = 0;
inline constexpr TOptDirection odMin = 1;
inline constexpr TOptDirection odMax = 2;
inline constexpr TOptDirection odLimits = 3;
inline constexpr TOptDirection odSetpoint = 4;

using TServerProtocol = std::uint8_t;
inline constexpr TServerProtocol spDA = 1;
inline constexpr TServerProtocol spUA = 2;
inline constexpr TServerProtocol spMQTT = 3;
inline constexpr TServerProtocol spInternal = 4;
inline constexpr TServerProtocol spPI = 5;
inline constexpr TServerProtocol spUndefined = 255;

using TLinkDir = std::uint8_t;
inline constexpr TLinkDir ldToServer = 0;
inline constexpr TLinkDir ldFromServer = 1;
inline constexpr TLinkDir ldFromAttr = 2;

using TLinkHealth = std::uint8_t;
inline constexpr TLinkHealth lhOk = 0;
inline constexpr TLinkHealth lhBadQuality = 1;
inline constexpr TLinkHealth lhFailed = 2;
inline constexpr TLinkHealth lhNotWritable = 3;
inline constexpr TLinkHealth lhNotReadable = 4;
inline constexpr TLinkHealth lhUnset = 255;

using TValueKind = std::int32_t;
inline constexpr TValueKind vkString = 0;
inline constexpr TValueKind vkInt = 1;
inline constexpr TValueKind vkReal = 2;
inline constexpr TValueKind vkBool = 3;
inline constexpr TValueKind vkChar = 4;
inline constexpr TValueKind vkArray = 5;

using TVarEvent = std::uint8_t;

// --- Lower-casing of the parsers ----------------------------------------------------------

// Latin letters A..Z only; every other byte, Cyrillic included, stays.
std::string LowerLatin(std::string_view text);
// Latin (ASCII and Latin-1) and Cyrillic capitals folded; other characters stay.
std::string LowerFull(std::string_view text);

// --- Printers and parsers -----------------------------------------------------------------

std::string IoText(TVarIo code);
TVarIo ParseIo(std::string_view text);
std::string RoleText(TVarRole code);
TVarRole ParseRole(std::string_view text);
std::string ModeText(TComponentMode code);
TComponentMode ParseMode(std::string_view text);
std::string LabModeText(bool automatic);
bool ParseLabMode(std::string_view text);
std::string ServiceModeText(bool local);
bool ParseServiceMode(std::string_view text);
std::string ControlModeText(TControlMode code);
TControlMode ParseControlMode(std::string_view text);
std::string ValueStatusText(TValueStatus code);
TValueStatus ParseValueStatus(std::string_view text);
std::string LimitStatusText(TLimitStatus code);
TLimitStatus ParseLimitStatus(std::string_view text);
std::string WDStatusText(TWDStatus code);
TWDStatus ParseWDStatus(std::string_view text);
std::string OutputErrorActionText(TOutputErrorAction code);
TOutputErrorAction ParseOutputErrorAction(std::string_view text);
std::string WDActionText(TWDAction code);
TWDAction ParseWDAction(std::string_view text);
std::string LabUpdateStatusText(TLabUpdateStatus code);
TLabUpdateStatus ParseLabUpdateStatus(std::string_view text);
std::string LabValidationStatusText(TLabValidationStatus code);
TLabValidationStatus ParseLabValidationStatus(std::string_view text);
std::string LabUpdateRequestText(TLabUpdateRequest code);
TLabUpdateRequest ParseLabUpdateRequest(std::string_view text);
std::string CalibrationText(TCalibrationKind code);
TCalibrationKind ParseCalibration(std::string_view text);
std::string OptDirectionText(TOptDirection code);
TOptDirection ParseOptDirection(std::string_view text);
std::string ProtocolText(TServerProtocol code);
TServerProtocol ParseProtocol(std::string_view text);

// Printers without a parser; an empty text where a code has none.
std::string ComponentTypeName(TComponentType code);
std::string OptDirectionCode(TOptDirection code);
std::string OptimizationText(std::uint8_t code);
std::string YesNoText(std::uint8_t code);
std::string BoolText(bool b);
std::string BoolDigit(bool b);
std::string LinkDirectionText(TLinkDir code);

std::string ModeTextEn(TComponentMode code);
std::string ActiveText(TComponentMode code);
std::string RoleCaption(TVarRole code);
std::string ObjectKindTextEn(std::uint8_t code);
std::uint8_t ParseOptimization(std::string_view text);
std::uint8_t ParseYesNo(std::string_view text);
std::string YesNoTextEn(std::uint8_t code);
std::uint8_t ParseManAut(std::string_view text);
std::string ManAutText(std::uint8_t code);
bool ParseManualAuto(std::string_view text);
std::string AutoText(bool automatic);
TValueKind ParseValueKind(std::string_view text);
std::string LinkHealthText(TLinkHealth code);
bool IsDaText(std::string_view text);

// --- Constant tables ------------------------------------------------------------------------

// A fixed number-and-date format, independent of the user's locale.
struct FormatSettings {
  char DecimalSeparator;
  char ThousandSeparator;
  char DateSeparator;
  char TimeSeparator;
  std::string_view ShortDateFormat;
  std::string_view LongDateFormat;
  std::string_view ShortTimeFormat;
  std::string_view LongTimeFormat;
};
inline constexpr FormatSettings LocalFormatSettings{',',          ' ',          '.',        ':',
                                                    "dd.MM.yyyy", "dd.MM.yyyy", "HH:mm:ss", "HH:mm:ss"};
// The data servers know the same record by this name.
inline constexpr const FormatSettings &StandardFormat = LocalFormatSettings;

// The variable keys whose values are date-times.
inline constexpr std::array<std::string_view, 2> DateTimeAttrs{"labtime", "labupdatetime"};

// Texts of the variable event codes (TVarEvent 0..10).
inline constexpr std::array<std::string_view, 11> VarEventTexts{
    "Normal",        "Normal (AlarmMin)", "Normal (AlarmMax)",     "Control Min",          "Control Max",
    "Max Move Down", "Max Move Up",       "Calibration Low Limit", "Calibration Hi Limit", "At Min Limit",
    "At Max Limit"};

// --- Utilities --------------------------------------------------------------------------------

// Today's date (clock and short date format from the context) as digits: the date's digit groups
// last to first, a group shorter than two digits padded with "0" ("20240105" for "dd.MM.yyyy").
std::string DateStamp();
// A date-time (days since 30.12.1899, local time) written by a Qt-style format: d dd M MM yy yyyy,
// H HH h hh m mm s ss z zzz, AP ap and quoted text.
std::string FormatLocalDateTime(double dateTime, std::string_view format);
// The locale's short date, a blank and its long time, as the log shows a moment.
std::string LogDateTimeText(double dateTime);
bool IsIdentStart(std::string_view text);
// The zero test of scripts, tunes, variables and rules: |x| < 1e-6.
bool IsNearZero(double x);

} // namespace zr
