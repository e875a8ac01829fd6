/*
 * Builds the archive's header line and value rows by walking every open application. The walk
 * covers the application's own columns, then for each processor: its columns, EFs, var sets, tunes
 * with each tune's transfer-function grid, servers, links, watchdog links, and variables in role
 * order. Each object kind has one array of descriptors pairing a column name with a function that
 * appends that column's value. The header (Names) and the rows (Values) iterate the same arrays,
 * so they line up field by field. ArchiveShapeKey collects every count and order the walk depends
 * on, so a caller can tell when the header would change.
 */
#include "files/ArchiveColumns.h"

#include <array>
#include <charconv>

#include "calc/uCoreHelper.h"
#include "calc/znTune.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znEF.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "model/znVocabulary.h"
#include "rules/uExpr.h"
#include "servers/znLink.h"
#include "servers/znServer.h"
#include "servers/znServerDA.h"
#include "servers/znServerPI.h"
#include "servers/znServerUA.h"

namespace zr {

namespace {

// ---- Value texts.

void Int(std::string &o, long long v) {
  // 24 bytes hold any 64-bit integer in decimal with its sign, which is at most 20 characters, so
  // to_chars always has room here.
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  o.append(buf, r.ptr);
}
void Num(std::string &o, double v) {
  o += RunTimeFloatText(v);
}
// Booleans are written as the words True and False, not as digits.
void Bool(std::string &o, bool v) {
  o += v ? "True" : "False";
}
void Text(std::string &o, std::string_view t) {
  AppendArchiveText(o, t);
}
// Counts read from objects stay within the 100 places of their lists.
std::int32_t Clamp(std::int32_t n) {
  // Keeps counts in the range 0 to 100. For example, -3 gives 0, 250 gives 100 and 7 stays 7.
  return n < 0 ? 0 : (n > 100 ? 100 : n);
}
// Elements 1..n, each followed by ",".
template <class F> void List(std::string &o, std::int32_t n, F element) {
  // The count is clamped before the loop, so the element callback sees k from 1 up to at most 100.
  // Arrays indexed by k are therefore read from index 1, never index 0. Three elements give
  // "a,b,c,".
  n = Clamp(n);
  for (std::int32_t k = 1; k <= n; ++k) {
    element(k);
    o += ',';
  }
}
// Per input "(", its outputs' elements each followed by ",", then "),".
template <class F> void Matrix(std::string &o, const TTune &t, F element) {
  // HVN gives the rows and VVN the columns, each clamped to 100. For example, 2 inputs and 3
  // outputs give "(a,b,c,),(d,e,f,),".
  const std::int32_t inputs = Clamp(t.HVN), outputs = Clamp(t.VVN);
  for (std::int32_t i = 1; i <= inputs; ++i) {
    o += '(';
    for (std::int32_t j = 1; j <= outputs; ++j) {
      element(i, j);
      o += ',';
    }
    o += "),";
  }
}

// ---- Column descriptors: the name and the value of each column together.

template <class T> struct Column {
  // Attr is the name appended to each object's prefix in the header. Put appends one object's
  // value text for that column.
  std::string_view Attr;
  void (*Put)(std::string &, T &);
};

// The body is wrapped in a lambda without captures, which converts to the plain function pointer
// Put. The object parameter is marked maybe unused for bodies such as Trajectory's that never read
// it.
#define ZR_COL(T, name, body)                                                                                \
  Column<T> {                                                                                                \
    name, [](std::string &o, [[maybe_unused]] T &x) { body; }                                                \
  }

// Array order is column order. The header and every row both iterate this array, so inserting or
// moving an entry shifts all later columns in both.
const std::array<Column<TApp>, 15> kApp{{
    ZR_COL(TApp, "name", Text(o, x.Name)),
    ZR_COL(TApp, "comment", Text(o, x.Comment)),
    ZR_COL(TApp, "ProcN", Int(o, x.ProcCount())),
    ZR_COL(TApp, "timeStep", Num(o, x.TimeStep)),
    ZR_COL(TApp, "timeCounter", Num(o, x.TimeCounter)),
    ZR_COL(TApp, "timeSave", Num(o, x.TimeSave)),
    ZR_COL(TApp, "CurTime", Num(o, x.CurTime)),
    ZR_COL(TApp, "timeUnit", Text(o, x.TimeUnit)),
    ZR_COL(TApp, "SimMode", Bool(o, x.SimMode)),
    ZR_COL(TApp, "GoApp", Bool(o, x.goapp)),
    ZR_COL(TApp, "runN", Int(o, x.RunN)),
    ZR_COL(TApp, "status", Int(o, x.Status)),
    ZR_COL(TApp, "ActMode", Int(o, x.ActMode)),
    ZR_COL(TApp, "ReqMode", Int(o, x.ReqMode)),
    ZR_COL(TApp, "InitRequired", Bool(o, x.PrepareNeeded)),
}};

// The count columns (EFN, VSN, TunN, PVN, ServerN, LinkN, WDNum) come from the processor's count
// methods, and they are written unclamped.
const std::array<Column<TProc>, 35> kProc{{
    ZR_COL(TProc, "name", Text(o, x.Name)),
    ZR_COL(TProc, "comment", Text(o, x.Comment)),
    ZR_COL(TProc, "status", Int(o, x.Status)),
    ZR_COL(TProc, "ActMode", Int(o, x.ActMode)),
    ZR_COL(TProc, "ReqMode", Int(o, x.ReqMode)),
    ZR_COL(TProc, "EFN", Int(o, x.EFCount())),
    ZR_COL(TProc, "VSN", Int(o, x.VarSetCount())),
    ZR_COL(TProc, "TunN", Int(o, x.TuneCount())),
    ZR_COL(TProc, "PVN", Int(o, x.VarCount())),
    ZR_COL(TProc, "VesCV", Num(o, x.vescv)),
    ZR_COL(TProc, "Penalty", Num(o, x.penalty)),
    ZR_COL(TProc, "KPIPr", Num(o, x.kpipr)),
    ZR_COL(TProc, "ReCalcOn", Bool(o, x.recalcon)),
    ZR_COL(TProc, "ServerN", Int(o, x.ServerCount())),
    ZR_COL(TProc, "LinkN", Int(o, x.LinkCount())),
    ZR_COL(TProc, "OPCmode", Bool(o, x.opcmode)),
    ZR_COL(TProc, "WDServerID", Int(o, x.GetWDServerID())),
    ZR_COL(TProc, "IsAliveTag", Text(o, x.GetIsAliveTag())),
    ZR_COL(TProc, "isAlive", Int(o, x.isalive)),
    ZR_COL(TProc, "ItIsAliveTag", Text(o, x.GetItIsAliveTag())),
    ZR_COL(TProc, "heIsAlive", Int(o, x.heisalive)),
    ZR_COL(TProc, "AliveTime", Int(o, x.alivetime)),
    ZR_COL(TProc, "WDNum", Int(o, x.WDLinkCount())),
    ZR_COL(TProc, "ControlMode", Int(o, x.controlmode)),
    ZR_COL(TProc, "VSID", Int(o, x.vsid)),
    ZR_COL(TProc, "VSOrder", Int(o, x.vsorder)),
    ZR_COL(TProc, "MVindex", Int(o, x.MVindex)),
    ZR_COL(TProc, "CVindex", Int(o, x.CVindex)),
    ZR_COL(TProc, "DVindex", Int(o, x.DVindex)),
    ZR_COL(TProc, "POVindex", Int(o, x.POVindex)),
    ZR_COL(TProc, "CurVSID", Int(o, x.CurVSID)),
    ZR_COL(TProc, "CurMVN", Int(o, x.CurMVN)),
    ZR_COL(TProc, "CurCVN", Int(o, x.CurCVN)),
    ZR_COL(TProc, "CurDVN", Int(o, x.CurDVN)),
    ZR_COL(TProc, "CurPOVN", Int(o, x.CurPOVN)),
}};

// The four list columns each write pvnum entries clamped to 100, while the PVNum column writes
// pvnum itself, unclamped.
const std::array<Column<TEF>, 13> kEF{{
    ZR_COL(TEF, "name ", Text(o, x.Name)),
    ZR_COL(TEF, "comment", Text(o, x.Comment)),
    ZR_COL(TEF, "order", Int(o, x.Order)),
    ZR_COL(TEF, "PVID", List(o, x.pvnum, [&](std::int32_t k) { Int(o, x.pvid[k]); })),
    ZR_COL(TEF, "PVorder", List(o, x.pvnum, [&](std::int32_t k) { Int(o, x.pvorder[k]); })),
    ZR_COL(TEF, "K", List(o, x.pvnum, [&](std::int32_t k) { Num(o, x.k[k]); })),
    ZR_COL(TEF, "Ctrl", List(o, x.pvnum, [&](std::int32_t k) { Int(o, x.ctrl[k]); })),
    ZR_COL(TEF, "OptimizationDirect", Text(o, OptimizationText(x.optimizationdirect))),
    ZR_COL(TEF, "PVNum", Int(o, x.pvnum)),
    ZR_COL(TEF, "c", Num(o, x.c)),
    ZR_COL(TEF, "OutputID", Int(o, x.outputid)),
    ZR_COL(TEF, "outputOrder", Int(o, x.outputorder)),
    ZR_COL(TEF, "output", Num(o, x.output)),
}};

// Writes the indexes held in one role's list. The count comes from RoleCount and is clamped, and
// the list is read at positions 1 to that count.
void RoleList(std::string &o, const TVarSet &s, std::uint8_t role) {
  const auto &list = s.RoleList(role);
  List(o, s.RoleCount(role), [&](std::int32_t k) { Int(o, list[static_cast<std::size_t>(k)]); });
}

// Membership and role lists come first in this table, ahead of the counts, name and status
// columns.
const std::array<Column<TVarSet>, 18> kVS{{
    ZR_COL(TVarSet, "VarID", List(o, x.VarN(), [&](std::int32_t k) { Int(o, x.MemberIndex(k)); })),
    ZR_COL(TVarSet, "VarOrder", List(o, x.VarN(), [&](std::int32_t k) { Int(o, x.MemberOrder(k)); })),
    ZR_COL(TVarSet, "CV", RoleList(o, x, vrCV)),
    ZR_COL(TVarSet, "MV", RoleList(o, x, vrMV)),
    ZR_COL(TVarSet, "DV", RoleList(o, x, vrDV)),
    ZR_COL(TVarSet, "POV", RoleList(o, x, vrPOV)),
    ZR_COL(TVarSet, "VarN", Int(o, x.VarN())),
    ZR_COL(TVarSet, "CVN", Int(o, x.RoleCount(vrCV))),
    ZR_COL(TVarSet, "MVN", Int(o, x.RoleCount(vrMV))),
    ZR_COL(TVarSet, "DVN", Int(o, x.RoleCount(vrDV))),
    ZR_COL(TVarSet, "POVN", Int(o, x.RoleCount(vrPOV))),
    ZR_COL(TVarSet, "name", Text(o, x.Name)),
    ZR_COL(TVarSet, "comment", Text(o, x.Comment)),
    ZR_COL(TVarSet, "order", Int(o, x.Order)),
    ZR_COL(TVarSet, "status", Int(o, x.Status)),
    ZR_COL(TVarSet, "ActMode", Int(o, x.ActMode)),
    ZR_COL(TVarSet, "ReqMode", Int(o, x.ReqMode)),
    ZR_COL(TVarSet, "KPIVS", Num(o, x.KPIVS)),
}};

// Ctrl and Kmodel are HVN-by-VVN grids. T and MVI follow MVN, K0 and VVID follow VVN, and CVI and
// DVI follow their own counts.
const std::array<Column<TTune>, 23> kTun{{
    ZR_COL(TTune, "name", Text(o, x.Name)),
    ZR_COL(TTune, "comment", Text(o, x.Comment)),
    ZR_COL(TTune, "order", Int(o, x.Order)),
    // Any set flag, a model-only one too, is written 1.
    ZR_COL(TTune, "Ctrl",
           Matrix(o, x, [&](std::int32_t i, std::int32_t j) { o += x.Ctrl(i, j) != 0 ? '1' : '0'; })),
    ZR_COL(TTune, "Kmodel", Matrix(o, x, [&](std::int32_t i, std::int32_t j) { Num(o, x.Kmodel(i, j)); })),
    ZR_COL(TTune, "T", List(o, x.MVN, [&](std::int32_t k) { Num(o, x.T[k]); })),
    ZR_COL(TTune, "K0", List(o, x.VVN, [&](std::int32_t k) { Num(o, x.K0[k]); })),
    ZR_COL(TTune, "HVID", List(o, x.HVN, [&](std::int32_t k) { Int(o, x.HVID[k]); })),
    ZR_COL(TTune, "VVID", List(o, x.VVN, [&](std::int32_t k) { Int(o, x.VVID[k]); })),
    ZR_COL(TTune, "HVOrder", List(o, x.HVN, [&](std::int32_t k) { Int(o, x.HVOrder[k]); })),
    ZR_COL(TTune, "VVOrder", List(o, x.VVN, [&](std::int32_t k) { Int(o, x.VVOrder[k]); })),
    ZR_COL(TTune, "MVI", List(o, x.MVN, [&](std::int32_t k) { Int(o, x.MVI[k]); })),
    ZR_COL(TTune, "CVI", List(o, x.CVN, [&](std::int32_t k) { Int(o, x.CVI[k]); })),
    ZR_COL(TTune, "DVI", List(o, x.DVN, [&](std::int32_t k) { Int(o, x.DVI[k]); })),
    ZR_COL(TTune, "HVN", Int(o, x.HVN)),
    ZR_COL(TTune, "VVN", Int(o, x.VVN)),
    ZR_COL(TTune, "MVN", Int(o, x.MVN)),
    ZR_COL(TTune, "CVN", Int(o, x.CVN)),
    ZR_COL(TTune, "DVN", Int(o, x.DVN)),
    ZR_COL(TTune, "AssociatedVSID", Int(o, x.AssociatedVSID)),
    ZR_COL(TTune, "AssociatedVSOrder", Int(o, x.AssociatedVSOrder)),
    ZR_COL(TTune, "IRegulatorOn", Bool(o, x.IRegulatorOn)),
    ZR_COL(TTune, "InitNeeded", Bool(o, x.RebuildNeeded)),
}};

// One transfer function's columns. Walk writes them once per grid cell of a tune, and pads cells
// without a function with empty fields. The str column is empty when there is no expression.
const std::array<Column<TETF>, 15> kTF{{
    ZR_COL(TETF, "inputID", Int(o, x.inputID)),
    ZR_COL(TETF, "outputID", Int(o, x.outputID)),
    ZR_COL(TETF, "inputOrder", Int(o, x.inputOrder)),
    ZR_COL(TETF, "OutputOrder", Int(o, x.OutputOrder)),
    ZR_COL(TETF, "dispersion", Num(o, x.dispersion)),
    ZR_COL(TETF, "freq", Num(o, x.freq)),
    ZR_COL(TETF, "output", Num(o, x.y)),
    ZR_COL(TETF, "num", Text(o, x.num)),
    ZR_COL(TETF, "denum", Text(o, x.denum)),
    ZR_COL(TETF, "initial", Text(o, x.initial)),
    ZR_COL(TETF, "str",
           Text(o, x.expression ? std::string_view(x.expression->Expression) : std::string_view())),
    ZR_COL(TETF, "timeDelay", Num(o, x.timeDelay)),
    ZR_COL(TETF, "k", Num(o, x.k)),
    ZR_COL(TETF, "c", Num(o, x.c)),
    ZR_COL(TETF, "typ", Int(o, x.ETFtyp)),
}};

// The server's name column depends on its protocol: a DA server gives its CLSID, UA its address
// and PI its IP. Any other protocol, or an object whose type does not match its protocol, gives an
// empty field.
std::string_view ServerName(const TOPCServer &s) {
  switch (s.Protocol) {
  case spDA:
    if (auto *da = dynamic_cast<const TDAServer *>(&s)) return da->CLSID;
    break;
  case spUA:
    if (auto *ua = dynamic_cast<const TUAServer *>(&s)) return ua->ServerAddress;
    break;
  case spPI:
    if (auto *pi = dynamic_cast<const TPIServer *>(&s)) return pi->IP;
    break;
  default:
    break;
  }
  return {};
}

const std::array<Column<TOPCServer>, 2> kServer{{
    ZR_COL(TOPCServer, "Name", Text(o, ServerName(x))),
    ZR_COL(TOPCServer, "Alias", Text(o, x.Alias)),
}};

const std::array<Column<TZantLink>, 7> kLink{{
    ZR_COL(TZantLink, "VarID", Int(o, x.ComponentIndex())),
    ZR_COL(TZantLink, "VarOrder", Int(o, x.ComponentOrder)),
    ZR_COL(TZantLink, "ServerID", Int(o, x.ServerID)),
    ZR_COL(TZantLink, "Tag", Text(o, x.TagText())),
    ZR_COL(TZantLink, "LinkDir", Int(o, x.LinkDir)),
    ZR_COL(TZantLink, "LinkHealth", Int(o, x.LinkHealth)),
    ZR_COL(TZantLink, "Attr", Text(o, x.Attr)),
}};

const std::array<Column<TWDLink>, 6> kWD{{
    ZR_COL(TWDLink, "VarID", Int(o, x.VarIndex())),
    ZR_COL(TWDLink, "VarOrder", Int(o, x.VarOrder())),
    ZR_COL(TWDLink, "ServerID", Int(o, x.ServerIndex())),
    ZR_COL(TWDLink, "Tag", Text(o, x.ValueLink->TagText())),
    ZR_COL(TWDLink, "Action", Int(o, x.Action)),
    ZR_COL(TWDLink, "Value", Text(o, x.ValueLink->Value)),
}};

// Both averageA and KalmanSpeed write GetKalmanSpeed, and Trajectory always writes "-" whatever
// the variable holds.
const std::array<Column<TVar>, 93> kPV{{
    ZR_COL(TVar, "Name", Text(o, x.Name)),
    ZR_COL(TVar, "Unitstr", Text(o, x.UnitStr)),
    ZR_COL(TVar, "Comment", Text(o, x.Comment)),
    ZR_COL(TVar, "Order", Int(o, x.Order)),
    ZR_COL(TVar, "io", Int(o, x.Io)),
    ZR_COL(TVar, "role", Int(o, x.Role)),
    ZR_COL(TVar, "EventType", Int(o, x.EventType)),
    ZR_COL(TVar, "ProcValue", Num(o, x.ProcValue)),
    ZR_COL(TVar, "CalcValue", Num(o, x.CalcValue)),
    ZR_COL(TVar, "CorrValue", Num(o, x.CorrValue)),
    ZR_COL(TVar, "InitValue", Num(o, x.InitValue)),
    ZR_COL(TVar, "OldProcValue", Num(o, x.OldValue)),
    ZR_COL(TVar, "OldCalcValue", Num(o, x.OldCalcValue)),
    ZR_COL(TVar, "OldCorrValue", Num(o, x.OldCorrValue)),
    ZR_COL(TVar, "SSvalue", Num(o, x.SSValue)),
    ZR_COL(TVar, "ValueStatus", Int(o, x.ValueStatus)),
    ZR_COL(TVar, "SV", Num(o, x.SV)),
    ZR_COL(TVar, "EV", Num(o, x.EV)),
    ZR_COL(TVar, "limited", Bool(o, x.Limited)),
    ZR_COL(TVar, "LimitMin", Num(o, x.LimitMin)),
    ZR_COL(TVar, "LimitMax", Num(o, x.LimitMax)),
    ZR_COL(TVar, "TrendMin", Num(o, x.TrendMin)),
    ZR_COL(TVar, "TrendMax", Num(o, x.TrendMax)),
    ZR_COL(TVar, "ControlMin", Num(o, x.ControlMin)),
    ZR_COL(TVar, "ControlMax", Num(o, x.ControlMax)),
    ZR_COL(TVar, "move", Num(o, x.Move)),
    ZR_COL(TVar, "MaxMoveUp", Num(o, x.MaxMoveUp)),
    ZR_COL(TVar, "MaxMoveDown", Num(o, x.MaxMoveDown)),
    ZR_COL(TVar, "MinMove", Num(o, x.MinMove)),
    ZR_COL(TVar, "MoveControl", Bool(o, x.MoveControl)),
    ZR_COL(TVar, "timeLimit", Num(o, x.TimeLimit)),
    ZR_COL(TVar, "timeLimitLeft", Num(o, x.TimeLimitLeft)),
    ZR_COL(TVar, "ProcAverage", Num(o, x.ProcAverage)),
    ZR_COL(TVar, "CalcAverage", Num(o, x.CalcAverage)),
    ZR_COL(TVar, "CorrAverage", Num(o, x.CorrAverage)),
    ZR_COL(TVar, "OldProcAverage", Num(o, x.OldProcAverage)),
    ZR_COL(TVar, "OldCalcAverage", Num(o, x.OldCalcAverage)),
    ZR_COL(TVar, "OldCorrAverage", Num(o, x.OldCorrAverage)),
    ZR_COL(TVar, "averageTime", Num(o, x.AverageTime)),
    // The getter raises an averaging time below 1 to 1 before it answers, as a read by key does.
    ZR_COL(TVar, "averageA", Num(o, x.GetKalmanSpeed())),
    ZR_COL(TVar, "AlarmH", Bool(o, x.AlarmH)),
    ZR_COL(TVar, "AlarmL", Bool(o, x.AlarmL)),
    ZR_COL(TVar, "ActMode", Int(o, x.ActMode)),
    ZR_COL(TVar, "ReqMode", Int(o, x.ReqMode)),
    ZR_COL(TVar, "priority", Int(o, x.Priority)),
    ZR_COL(TVar, "priorityCV", Int(o, x.PriorityCV)),
    ZR_COL(TVar, "xfactor", Num(o, x.XFactor)),
    ZR_COL(TVar, "tr", Num(o, x.Tr)),
    ZR_COL(TVar, "deviationHi", Num(o, x.DeviationHi)),
    ZR_COL(TVar, "deviationLow", Num(o, x.DeviationLow)),
    ZR_COL(TVar, "validateTime", Num(o, x.ValidateTime)),
    ZR_COL(TVar, "LabMode", Bool(o, x.LabMode)),
    ZR_COL(TVar, "LabPeriod", Num(o, x.LabPeriod)),
    ZR_COL(TVar, "LabLeft", Num(o, x.LabLeft)),
    ZR_COL(TVar, "LabLastValue", Num(o, x.LabLastValue)),
    ZR_COL(TVar, "LabTime", Text(o, x.LabTime)),
    ZR_COL(TVar, "CalibrationStatus", Int(o, x.CalibrationStatus)),
    ZR_COL(TVar, "predictionValue", Num(o, x.PredictionValue)),
    ZR_COL(TVar, "predictionError", Num(o, x.PredictionError)),
    ZR_COL(TVar, "predictionRaw", Num(o, x.PredictionRaw)),
    ZR_COL(TVar, "SSdetected", Bool(o, x.SSDetected)),
    ZR_COL(TVar, "calibrationHiLimitAction", Bool(o, x.CalibrationHiLimitAction)),
    ZR_COL(TVar, "calibrationLoLimitAction", Bool(o, x.CalibrationLoLimitAction)),
    ZR_COL(TVar, "calibrationHiLimit", Num(o, x.CalibrationHiLimit)),
    ZR_COL(TVar, "calibrationLoLimit", Num(o, x.CalibrationLoLimit)),
    ZR_COL(TVar, "innovation", Num(o, x.Innovation)),
    ZR_COL(TVar, "predictionControl", Bool(o, x.PredictionControl)),
    ZR_COL(TVar, "CalibrationMaxLimit", Num(o, x.CalibrationMaxLimit)),
    ZR_COL(TVar, "KalmanSpeed", Num(o, x.GetKalmanSpeed())),
    ZR_COL(TVar, "maxInnovationSize", Num(o, x.MaxInnovationSize)),
    ZR_COL(TVar, "AverageControl", Bool(o, x.AverageControl)),
    ZR_COL(TVar, "HLcontrol", Bool(o, x.HLControl)),
    ZR_COL(TVar, "LLcontrol", Bool(o, x.LLControl)),
    ZR_COL(TVar, "LimitStatus", Int(o, x.LimitStatus)),
    ZR_COL(TVar, "Trajectory", o += '-'),
    ZR_COL(TVar, "WDStatus", Int(o, x.WDStatus)),
    ZR_COL(TVar, "HealthStatus", Bool(o, x.HealthStatus)),
    ZR_COL(TVar, "MVOutput", Num(o, x.MVOutput)),
    ZR_COL(TVar, "OutputError", Num(o, x.OutputError)),
    ZR_COL(TVar, "OutputErrorAction", Int(o, x.OutputErrorAction)),
    ZR_COL(TVar, "varStatus", Int(o, x.Status)),
    ZR_COL(TVar, "TimeFilter", Int(o, x.TimeFilter)),
    ZR_COL(TVar, "LabHiLimit", Num(o, x.LabHiLimit)),
    ZR_COL(TVar, "LabLoLimit", Num(o, x.LabLoLimit)),
    ZR_COL(TVar, "LabValue", Num(o, x.LabValue)),
    ZR_COL(TVar, "LabUpdateStatus", Int(o, x.LabUpdateStatus)),
    ZR_COL(TVar, "CalibrationControl", Bool(o, x.CalibrationControl)),
    ZR_COL(TVar, "RemoteLocalStatus", Bool(o, x.ServiceMode)),
    ZR_COL(TVar, "LabValidationStatus", Int(o, x.LabValidationStatus)),
    ZR_COL(TVar, "LabUpdateRequest", Int(o, x.LabUpdateRequest)),
    ZR_COL(TVar, "FlagLimitDev", Bool(o, x.FlagLimitDev)),
    ZR_COL(TVar, "LabUpdateTime", Text(o, x.LabUpdateTime)),
    ZR_COL(TVar, "WDAction", Int(o, x.GetWDAction())),
}};

#undef ZR_COL

// The public tables, derived from the descriptors so that every name is spelled once.
template <class T, std::size_t N>
std::vector<TArchiveColumn> TableOf(std::string_view word, const std::array<Column<T>, N> &columns) {
  // Each row takes the kind's word and the descriptor's name in descriptor order, and leaves the
  // third text empty.
  std::vector<TArchiveColumn> out;
  for (const auto &c : columns)
    out.push_back({word, c.Attr, {}});
  return out;
}

// ---- The walk over every column, shared by the header and the rows.

std::vector<std::unique_ptr<TApp>> *OpenApps() {
  // Null when the context has no application list. Walk and ArchiveShapeKey then write nothing.
  return ctx().AppList.get();
}

// The header's name prefix of an object, e.g. "App1.Processor2.EF3.".
void Prefix(std::string &o, std::int32_t a, std::int32_t p, std::string_view word, std::int32_t k) {
  // For example, a=1, p=2, word "EF" and k=3 give "App1.Processor2.EF3.". A p of 0 leaves out the
  // processor part, and an empty word leaves out the object part.
  o += "App";
  Int(o, a);
  o += '.';
  if (p > 0) {
    o += "Processor";
    Int(o, p);
    o += '.';
  }
  if (!word.empty()) {
    o += word;
    Int(o, k);
    o += '.';
  }
}

template <class T, std::size_t N>
void Names(std::string &o, const std::string &prefix, const std::array<Column<T>, N> &columns) {
  // Each name is the object's prefix plus the attribute, such as "App1.Processor2.EF3.order;".
  for (const auto &c : columns) {
    o += prefix;
    o += c.Attr;
    o += ';';
  }
}

template <class T, std::size_t N>
void Values(std::string &o, T &object, const std::array<Column<T>, N> &columns) {
  for (const auto &c : columns) {
    // Values follow the same array order as Names, so the n-th field of a row belongs to the n-th
    // name of the header.
    c.Put(o, object);
    o += ';';
  }
}

// Walks the objects in column order; header mode writes names, otherwise values.
void Walk(std::string &o, bool header) {
  auto *apps = OpenApps();
  // With no application list the header is just "SystemTime;" and the row is empty.
  if (apps == nullptr) return;
  std::string prefix;
  // Rebuilds the shared prefix for the next object before Names reads it. The prefix is used only
  // in header mode.
  const auto object = [&](std::int32_t a, std::int32_t p, std::string_view word, std::int32_t k) {
    prefix.clear();
    Prefix(prefix, a, p, word, k);
  };
  for (std::size_t ai = 0; ai < apps->size(); ++ai) {
    TApp &app = *(*apps)[ai];
    // Numbers in the names are 1-based positions, so the first application is App1.
    const auto a = static_cast<std::int32_t>(ai + 1);
    if (header) {
      object(a, 0, {}, 0);
      Names(o, prefix, kApp);
    } else {
      Values(o, app, kApp);
    }
    for (std::size_t pi = 0; pi < app.Processors.size(); ++pi) {
      TProc &proc = *app.Processors[pi];
      const auto p = static_cast<std::int32_t>(pi + 1);
      // Walks one list of owned objects with one descriptor array. In the header each object is
      // named by its 1-based position under the given word.
      const auto each = [&](auto &list, std::string_view word, const auto &columns) {
        for (std::size_t k = 0; k < list.size(); ++k) {
          if (header) {
            object(a, p, word, static_cast<std::int32_t>(k + 1));
            Names(o, prefix, columns);
          } else {
            Values(o, *list[k], columns);
          }
        }
      };
      if (header) {
        object(a, p, {}, 0);
        Names(o, prefix, kProc);
      } else {
        Values(o, proc, kProc);
      }
      // The order of these calls fixes the column order. ArchiveShapeKey records the same lists'
      // counts in the same order, so a change in any of them changes the key.
      each(proc.EFs, "EF", kEF);
      each(proc.VarSets, "VS", kVS);
      for (std::size_t t = 0; t < proc.Tunes.size(); ++t) {
        TTune &tune = *proc.Tunes[t];
        const auto tn = static_cast<std::int32_t>(t + 1);
        if (header) {
          object(a, p, "Tun", tn);
          Names(o, prefix, kTun);
        } else {
          Values(o, tune, kTun);
        }
        // Uses the same clamp as Matrix, so the grid of transfer functions has the same size as
        // the tune's Ctrl and Kmodel columns.
        const std::int32_t inputs = Clamp(tune.HVN), outputs = Clamp(tune.VVN);
        for (std::int32_t i = 1; i <= inputs; ++i)
          for (std::int32_t j = 1; j <= outputs; ++j) {
            if (header) {
              // The tune prefix is rebuilt for every cell and the cell part appended, giving for
              // example "App1.Processor1.Tun2.TF(i1-o3).".
              object(a, p, "Tun", tn);
              prefix += "TF(i";
              Int(prefix, i);
              prefix += "-o";
              Int(prefix, j);
              prefix += ").";
              Names(o, prefix, kTF);
            } else if (tune.Ctrl(i, j) != 0 && tune.TF(i, j)) {
              Values(o, *tune.TF(i, j), kTF);
            } else {
              o.append(kTF.size(), ';');
            }
          }
      }
      each(proc.Servers, "Server", kServer);
      each(proc.Links, "Link", kLink);
      each(proc.WDLinks, "WD", kWD);
      // Variable names use each variable's Order rather than its position, so a variable with
      // Order 7 is "App1.Processor1.PV7.". Variables come in role order.
      for (TVar *v : ArchiveRoleOrder(proc)) {
        if (header) {
          object(a, p, "PV", v->Order);
          Names(o, prefix, kPV);
        } else {
          Values(o, *v, kPV);
        }
      }
    }
  }
}

} // namespace

std::span<const TArchiveColumn> ArchiveColumnTable(TArchiveKind kind) {
  // Built once, on the first call. The array's order must follow TArchiveKind, because the kind is
  // the index. The TF table's word is "TF", while the header names cells "TF(i…-o…)".
  static const std::array<std::vector<TArchiveColumn>, kArchiveKindCount> tables{
      TableOf("App", kApp), TableOf("Processor", kProc), TableOf("EF", kEF),         TableOf("VS", kVS),
      TableOf("Tun", kTun), TableOf("TF", kTF),          TableOf("Server", kServer), TableOf("Link", kLink),
      TableOf("WD", kWD),   TableOf("PV", kPV)};
  return tables[static_cast<std::size_t>(kind)];
}

std::vector<TVar *> ArchiveRoleOrder(const TProc &proc) {
  std::vector<TVar *> out;
  // Every variable lands exactly once, so the full size is reserved. Three passes pick CVs, MVs
  // and DVs in list order, then one pass takes every other role. For example, roles DV, CV, X, CV
  // give CV, CV, DV, X.
  out.reserve(proc.Vars.size());
  for (std::uint8_t role : {vrCV, vrMV, vrDV})
    for (const auto &v : proc.Vars)
      if (v->Role == role) out.push_back(v.get());
  for (const auto &v : proc.Vars)
    if (v->Role != vrCV && v->Role != vrMV && v->Role != vrDV) out.push_back(v.get());
  return out;
}

void AppendArchiveHeader(std::string &out) {
  // SystemTime opens the header, and AppendArchiveValues writes no field for it, so the caller
  // supplies that value before each row.
  out += "SystemTime;";
  Walk(out, true);
}

void AppendArchiveValues(std::string &out) {
  Walk(out, false);
}

void ArchiveShapeKey(std::vector<std::int32_t> &key) {
  // The vector is cleared first, so a reused key holds only the present shape. With no
  // applications it stays empty.
  key.clear();
  auto *apps = OpenApps();
  if (apps == nullptr) return;
  // The key records every count that changes how many header columns there are or what they are
  // called. It also records the variables' Orders, because PV names are built from them.
  key.push_back(static_cast<std::int32_t>(apps->size()));
  for (const auto &app : *apps) {
    key.push_back(app->ProcCount());
    for (const auto &proc : app->Processors) {
      key.push_back(proc->EFCount());
      key.push_back(proc->VarSetCount());
      key.push_back(proc->TuneCount());
      for (const auto &t : proc->Tunes) {
        // Clamped like Walk's grid, so any count above 100 gives the same header and the same key.
        key.push_back(Clamp(t->HVN));
        key.push_back(Clamp(t->VVN));
      }
      key.push_back(proc->ServerCount());
      key.push_back(proc->LinkCount());
      key.push_back(proc->WDLinkCount());
      key.push_back(proc->VarCount());
      for (TVar *v : ArchiveRoleOrder(*proc))
        key.push_back(v->Order);
    }
  }
}

void AppendArchiveText(std::string &out, std::string_view text) {
  // Each character is replaced in place. For example, "a;b\r\nc" becomes "a,b  c", which keeps one
  // field per value and one row per line.
  for (char c : text)
    out += c == ';' ? ',' : (c == '\r' || c == '\n') ? ' ' : c;
}

} // namespace zr
