#include "files/znFileFormat.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

#include "files/znFileValues.h"
#include "model/znApp.h"
#include "model/znContext.h"
#include "model/znEF.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "model/znVocabulary.h"
#include "rules/znScript.h"
#include "servers/znLink.h"

namespace zr {

namespace {

bool IsModeRow(const std::string &name) {
  return EqualsAsciiNoCase(name, "actmode") || EqualsAsciiNoCase(name, "reqmode");
}

// Rows whose setters check the value against a partner set before it.
bool IsNestedLimitRow(const std::string &name) {
  static constexpr std::array<std::string_view, 14> rows = {
      "validll",      "validhl",     "limitmin",     "limitmax",    "controll",
      "controlh",     "controlmin",  "controlmax",   "lablolimit",  "labhilimit",
      "deviationlow", "deviationhi", "softdeltamin", "softdeltamax"};
  return std::any_of(rows.begin(), rows.end(),
                     [&](std::string_view r) { return EqualsAsciiNoCase(name, r); });
}

// A limited CV's sliding limits are state of their own, which the limit setters above moved one
// rate-limited step toward the operator's limits: the stored values go back as they are, the
// far one first when the range moves past it.
void RestoreSlidingLimits(TJSONDoc &doc, TVar &var) {
  double lo = 0;
  const bool hasMin = GetNumber(doc, "ControlMin", lo);
  double hi = 0;
  const bool hasMax = GetNumber(doc, "ControlMax", hi);
  if (hasMin && hasMax && lo > var.ControlMax) {
    var.SetControlMax(hi);
    var.SetControlMin(lo);
    return;
  }
  if (hasMin) var.SetControlMin(lo);
  if (hasMax) var.SetControlMax(hi);
}

// The keys "controlmin" and "controlmax" set the operator limits to the sliding ones on the way, so
// a "ControlL" above the saved sliding maximum was refused: an ordered band goes back. A band that a
// limit key left beyond the limits (the limit setters leave the band alone) is what the run had: the
// setters would pull it in, so it goes back as saved, with its sliding limits.
void RestoreControlBand(TJSONDoc &doc, TVar &var) {
  double lo = 0;
  double hi = 0;
  if (!GetNumber(doc, "ControlL", lo) || !GetNumber(doc, "ControlH", hi) || lo > hi) return;
  if (lo != var.ControlL || hi != var.ControlH) var.SetControlLimits(lo, hi);
  if (lo == var.ControlL && hi == var.ControlH) return;
  var.ControlL = lo;
  var.ControlH = hi;
  double min = 0;
  double max = 0;
  if (GetNumber(doc, "ControlMin", min) && GetNumber(doc, "ControlMax", max) && min <= max) {
    var.ControlMin = min;
    var.ControlMax = max;
  }
}

// A real number that is not finite is left out and told, as its setter would leave it.
bool NotFiniteNumber(TJSONDoc &doc, const TVar &var, const std::string &name, const std::string &value) {
  return var.IsRealParam(LowerLatin(name)) && DropNotFinite(doc, name, value);
}

// A variable's attribute from its text; a failed conversion names the key.
void SetVarParam(TVar &var, const std::string &name, const std::string &value) {
  try {
    var.SetParam(LowerLatin(name), value);
  } catch (const Error &e) {
    RaiseKeyed(name, e);
  }
}

void ReadNameAndComment(TJSONDoc &doc, TZantComponent &c) {
  std::string text;
  if (GetText(doc, "Name", text)) c.SetName(text);
  if (GetText(doc, "Comment", text)) c.SetComment(text);
}

// Counts that only size a list: ignored at 0 or below, never more than a thousand.
constexpr std::int32_t MaxReservation = 1000;
template <class List> void ReserveHint(List &list, std::int32_t n) {
  if (n > 0) list.reserve(static_cast<std::size_t>(std::min(n, MaxReservation)));
}

} // namespace

void WriteAppHeader(TJSONDoc &doc, TApp &app) {
  PutText(doc, "Name", app.Name);
  PutText(doc, "Comment", app.Comment);
  PutText(doc, "ScenarioFileName", app.ScenarioFileName);
  PutInt(doc, "ProcN", static_cast<std::int32_t>(app.Processors.size()));
  PutInt(doc, "ID", app.ID);
  PutNumber(doc, "TimeStep", app.TimeStep);
  PutNumber(doc, "TimeCounter", app.TimeCounter);
  PutNumber(doc, "TimeSave", app.TimeSave);
  PutNumber(doc, "CurTime", app.CurTime);
  PutText(doc, "TimeUnit", app.TimeUnit);
  PutBool(doc, "SimMode", app.SimMode);
  PutInt(doc, "RunN", app.RunN);
  PutInt(doc, "OrderN", app.OrderN);
  PutBool(doc, "PacketGo", app.PacketGo);
  PutInt(doc, "Version", FileLayoutVersion);
}

void ReadAppIdentity(TJSONDoc &doc, TApp &app) {
  ReadNameAndComment(doc, app);
  std::int32_t id = 0;
  GetStrictInt(doc, "ID", id);
  app.ID = id;
}

std::int32_t ReadAppHeader(TJSONDoc &doc, TApp &app) {
  GetText(doc, "ScenarioFileName", app.ScenarioFileName, std::string::npos);
  GetNumber(doc, "TimeStep", app.TimeStep);
  GetNumber(doc, "TimeCounter", app.TimeCounter);
  GetNumber(doc, "TimeSave", app.TimeSave);
  GetNumber(doc, "CurTime", app.CurTime);
  GetText(doc, "TimeUnit", app.TimeUnit, FileShortBytes);
  GetBool(doc, "SimMode", app.SimMode);
  GetStrictInt(doc, "RunN", app.RunN);
  GetStrictInt(doc, "OrderN", app.OrderN);
  GetBool(doc, "PacketGo", app.PacketGo);
  std::int32_t version = FileLayoutVersion;
  GetStrictInt(doc, "Version", version);
  app.Version = version;
  std::int32_t dbOrder = 0;
  if (GetTolerantInt(doc, "DBOrder", dbOrder)) app.SetDBOrder(dbOrder);
  return version;
}

void WriteProcessor(TJSONDoc &doc, TProc &p) {
  PutText(doc, "Name", p.Name);
  PutText(doc, "Comment", p.Comment);
  PutInt(doc, "ID", p.procid);
  PutNumber(doc, "ProcPeriod", p.procperiod);
  PutInt(doc, "ProcPeriodSteps", p.procperiodsteps);
  PutNumber(doc, "VesCV", p.vescv);
  PutInt(doc, "RSN", p.RuleSetCount());
  PutInt(doc, "ScriptN", p.ScriptCount());
  PutInt(doc, "VSN", p.VarSetCount());
  PutInt(doc, "ServerN", p.ServerCount());
  PutInt(doc, "LinkN", p.LinkCount());
  PutInt(doc, "EFN", p.EFCount());
  PutInt(doc, "TunN", p.TuneCount());
  PutInt(doc, "PVN", p.VarCount());
  PutBool(doc, "InitInnoToZero", p.initinnotozero);
  PutBool(doc, "ReCalcOn", p.recalcon);
  PutBool(doc, "OPCmode", p.opcmode);
  PutBool(doc, "OPCrefresh", p.opcrefresh);
  PutInt(doc, "ControlMode", p.controlmode);
  PutInt(doc, "isAlive", p.isalive);
  PutInt(doc, "heIsAlive", p.heisalive);
  PutInt(doc, "VSID", p.vsid);
  PutInt(doc, "VSOrder", p.vsorder);
  PutNumber(doc, "Penalty", p.penalty);
  PutInt(doc, "MVindex", p.MVindex);
  PutInt(doc, "CVindex", p.CVindex);
  PutInt(doc, "DVindex", p.DVindex);
  PutInt(doc, "POVindex", p.POVindex);
  PutInt(doc, "CurVSID", p.CurVSID);
  PutInt(doc, "CurMVN", p.CurMVN);
  PutInt(doc, "CurCVN", p.CurCVN);
  PutInt(doc, "CurDVN", p.CurDVN);
  PutInt(doc, "CurPOVN", p.CurPOVN);
  PutInt(doc, "WDNum", p.WDLinkCount());
  PutInt(doc, "Order", p.Order);
  PutText(doc, "IsAliveTag", p.GetIsAliveTag());
  PutText(doc, "ItIsAliveTag", p.GetItIsAliveTag());
  PutInt(doc, "WDServerID", p.GetWDServerID());
  PutNumber(doc, "AliveTime", p.alivetime);
}

void ReadProcessor(TJSONDoc &doc, TProc &p) {
  ReadNameAndComment(doc, p);
  GetStrictInt(doc, "ID", p.procid);
  GetNumber(doc, "ProcPeriod", p.procperiod);
  GetTolerantInt(doc, "ProcPeriodSteps", p.procperiodsteps);
  GetNumber(doc, "VesCV", p.vescv);
  GetBool(doc, "InitInnoToZero", p.initinnotozero);
  GetBool(doc, "ReCalcOn", p.recalcon);
  GetBool(doc, "OPCrefresh", p.opcrefresh);
  std::int32_t mode = 0;
  if (GetStrictInt(doc, "ControlMode", mode))
    p.controlmode = static_cast<std::uint8_t>(mode > 1 || mode < 0 ? 1 : mode);
  if (ctx().ExtraChecks) p.controlmode = 1;
  GetStrictInt(doc, "VSID", p.vsid);
  GetStrictInt(doc, "VSOrder", p.vsorder);
  GetNumber(doc, "Penalty", p.penalty);
  GetStrictInt(doc, "MVindex", p.MVindex);
  GetStrictInt(doc, "CVindex", p.CVindex);
  GetStrictInt(doc, "DVindex", p.DVindex);
  GetStrictInt(doc, "POVindex", p.POVindex);
  GetStrictInt(doc, "CurVSID", p.CurVSID);
  GetStrictInt(doc, "CurMVN", p.CurMVN);
  GetStrictInt(doc, "CurCVN", p.CurCVN);
  GetStrictInt(doc, "CurDVN", p.CurDVN);
  GetStrictInt(doc, "CurPOVN", p.CurPOVN);
  std::int32_t n = 0;
  if (GetStrictInt(doc, "WDNum", n)) ReserveHint(p.WDLinks, n);
  std::int32_t order = 0;
  if (GetStrictInt(doc, "Order", order)) {
    // The heartbeat links take the processor's Order, which must be its own first.
    p.SetOrder(order);
    p.WDProc->SetProcOrder(order);
  }
  std::int32_t server = 0;
  if (GetTolerantInt(doc, "WDServerID", server) && server >= -1) p.SetWDServerID(server);
  double alive = 0;
  if (GetNumber(doc, "AliveTime", alive)) p.alivetime = static_cast<std::int32_t>(RoundToInt(alive));
}

void WriteVariable(TJSONDoc &doc, TVar &var) {
  const TAttrEditor &table = ctx().VarStartupTable;
  if (table.Count() == 0)
    throw Error("Ошибка записи переменной " + var.Name + ": таблица параметров переменных пуста");
  // Row 0 is the table's heading; the attributes are rows 1..Count.
  for (int row = 1; row <= table.Count(); ++row) {
    const std::string &name = table.GetName(row);
    if (name.empty() || IsModeRow(name)) continue;
    PutText(doc, name, var.GetParam(LowerLatin(name)));
  }
}

void ReadVariable(TJSONDoc &doc, TVar &var) {
  const TAttrEditor &table = ctx().VarStartupTable;
  // The rows whose code has no name (a number beyond the names), which the keys leave out.
  std::vector<std::pair<std::string, std::int32_t>> unnamed;
  for (int row = 1; row <= table.Count(); ++row) {
    const std::string &name = table.GetName(row);
    if (name.empty() || IsModeRow(name)) continue;
    if (!doc.GetValue(name) || NotFiniteNumber(doc, var, name, doc.Value)) continue;
    if (const auto code = var.UnnamedCode(LowerLatin(name), doc.Value)) unnamed.emplace_back(name, *code);
    SetVarParam(var, name, doc.Value);
  }
  // A pair setter ignores a value beyond its partner's default; a second pass in row order
  // settles every ordered pair and changes nothing that the first pass read right. A limit the
  // element lacks goes through its setter too, so a default outside the limits read is moved as
  // the next load would move it.
  for (int row = 1; row <= table.Count(); ++row) {
    const std::string &name = table.GetName(row);
    if (!IsNestedLimitRow(name)) continue;
    const bool read = doc.GetValue(name) && !NotFiniteNumber(doc, var, name, doc.Value);
    SetVarParam(var, name, read ? doc.Value : var.GetParam(LowerLatin(name)));
  }
  // A band saved while its sliding limits were on their way, limited or no longer so.
  RestoreControlBand(doc, var);
  if (var.Role == vrCV && var.Limited) RestoreSlidingLimits(doc, var);
  if (var.LabLeft == var.LabPeriod) var.LabLeft = 0;
  // A UV's "B" and "Calc" read as "I" and "O". "Lab" and "EF", which a key, a rule or a script may
  // give a UV, stay as saved: shifted past the output kind they would lose the variable.
  if (var.Role == vrUV && var.Io < ioLab) var.Io = static_cast<std::uint8_t>(var.Io + ioInput);
  // A role or source kind without a name (a number beyond them) would be saved as a text that
  // reads back as another: it fails the variable instead.
  const auto unnamedAt = [&](std::string_view key) {
    return std::any_of(unnamed.begin(), unnamed.end(),
                       [&](const auto &u) { return EqualsAsciiNoCase(u.first, key); });
  };
  if (unnamedAt("role")) throw Error("Ошибка чтения: роль переменной " + var.Name + " вне словаря");
  if (unnamedAt("io"))
    throw Error("Ошибка чтения: источник значения переменной " + var.Name + " вне словаря");
  // So does any other code without a name of its own.
  if (!unnamed.empty())
    throw Error("Ошибка чтения: код " + IntToText(unnamed.front().second) + " ключа \"" +
                unnamed.front().first + "\" переменной " + var.Name + " не имеет названия");
}

void WriteVarSet(TJSONDoc &doc, TVarSet &set) {
  PutText(doc, "Name", set.Name);
  PutText(doc, "Comment", set.Comment);
  PutInt(doc, "Order", set.Order);
  PutNumber(doc, "VSEssential", set.VSEssential);
  PutInt(doc, "VarN", set.VarN());
  if (set.VarN() <= 0) return;
  doc.OpenArray();
  doc.AddItem();
  for (std::int32_t i = 1; i <= set.VarN(); ++i)
    PutInt(doc, "Order" + IntToText(i), set.MemberOrder(i));
  for (std::int32_t i = 1; i <= set.VarN(); ++i)
    PutInt(doc, "Essential" + IntToText(i), set.MemberEssential(i) ? 1 : 0);
  doc.CloseArray("Vars");
}

void ReadVarSet(TJSONDoc &doc, TVarSet &set, std::int32_t version) {
  const bool current = version == FileLayoutVersion;
  ReadNameAndComment(doc, set);
  std::int32_t n = 0;
  if (GetTolerantInt(doc, "Order", n)) set.SetOrder(n);
  std::int32_t essential = 0;
  if (GetBoundedInt(doc, "VSEssential", 0, 255, essential))
    set.VSEssential = static_cast<std::uint8_t>(essential);
  std::int32_t varN = 0;
  if (GetBoundedInt(doc, "VarN", 0, TVarSet::kMaxMembers, varN)) set.SetVarN(varN);
  if (current) {
    if (set.VarN() <= 0 || !doc.FindArray("Vars")) return;
    if (doc.ItemCount > 0) {
      doc.SelectItem(0);
      for (std::int32_t i = 1; i <= set.VarN(); ++i) {
        if (GetTolerantInt(doc, "Order" + IntToText(i), n)) set.SetMemberOrder(i, n);
        if (GetTolerantInt(doc, "Essential" + IntToText(i), n)) set.SetMemberEssential(i, n != 0);
      }
    }
    doc.LeaveArray();
    return;
  }
  // The older layout keeps members and role lists as lists.
  static constexpr std::array<std::pair<std::string_view, std::uint8_t>, 5> roles = {
      {{"CV", 1}, {"MV", 2}, {"DV", 3}, {"UV", 4}, {"POV", 0}}};
  std::array<std::int32_t, 5> roleCounts{};
  for (const auto &[key, role] : roles) {
    std::int32_t count = 0;
    if (GetBoundedInt(doc, std::string(key) + "N", 0, TVarSet::kMaxMembers, count))
      set.SetRoleCount(role, count);
    roleCounts[role] = set.RoleCount(role);
  }
  if (set.VarN() > 0) {
    IntVector list;
    std::int32_t count = 0;
    if (GetIntList(doc, "VarID", list, count))
      for (std::int32_t i = 1; i <= set.VarN(); ++i)
        set.SetMemberIndex(i, i <= count ? list[i] : -1);
    if (GetIntList(doc, "VarOrder", list, count))
      for (std::int32_t i = 1; i <= set.VarN(); ++i)
        set.SetMemberOrder(i, i <= count ? list[i] : -1);
    if (GetIntList(doc, "Essential", list, count))
      for (std::int32_t i = 1; i <= set.VarN(); ++i)
        set.SetMemberEssential(i, i <= count && list[i] != 0);
  }
  for (const auto &[key, role] : roles) {
    if (roleCounts[role] <= 0) continue;
    IntVector list;
    std::int32_t count = 0;
    if (!GetIntList(doc, key, list, count)) continue;
    for (std::int32_t i = 1; i <= roleCounts[role]; ++i)
      set.SetRoleEntry(role, i, i <= count ? list[i] : -1);
  }
}

void WriteFormula(TJSONDoc &doc, TEF &ef) {
  PutText(doc, "Name", ef.Name);
  PutText(doc, "Comment", ef.Comment);
  PutInt(doc, "Order", ef.Order);
  PutInt(doc, "OutputID", ef.outputid);
  PutInt(doc, "OutputOrder", ef.outputorder);
  PutNumber(doc, "Output", ef.output);
  PutNumber(doc, "c", ef.c);
  PutInt(doc, "PVNum", ef.pvnum);
  PutInt(doc, "OptimizationDirect", ef.optimizationdirect);
  PutInt(doc, "EFtyp", ef.EFtyp);
  PutText(doc, "Expression", ef.expression.Expression);
  if (ef.pvnum <= 0) return;
  PutText(doc, "PVID", IntListText(ef.pvid, ef.pvnum));
  PutText(doc, "PVOrder", IntListText(ef.pvorder, ef.pvnum));
  PutText(doc, "Attr", NameListText(ef.Attr, ef.pvnum));
  PutText(doc, "K", NumListText(ef.k, ef.pvnum));
  PutText(doc, "tau", NumListText(ef.tau, ef.pvnum));
  PutText(doc, "Ctrl", IntListText(ef.ctrl, ef.pvnum));
}

void ReadFormula(TJSONDoc &doc, TEF &ef, std::int32_t version) {
  ReadNameAndComment(doc, ef);
  std::int32_t n = 0;
  if (GetTolerantInt(doc, "Order", n)) ef.SetOrder(n);
  GetStrictInt(doc, "OutputID", ef.outputid);
  GetStrictInt(doc, "OutputOrder", ef.outputorder);
  GetNumber(doc, "Output", ef.output);
  GetNumber(doc, "c", ef.c);
  GetBoundedInt(doc, "PVNum", 0, VectorHigh, ef.pvnum);
  GetByte(doc, "OptimizationDirect", ef.optimizationdirect);
  std::int32_t kind = ef.EFtyp;
  GetTolerantInt(doc, "typ", kind);
  GetTolerantInt(doc, "EFtyp", kind);
  if (kind < 0 || kind > 255)
    throw Error("Ошибка чтения: вид формулы " + IntToText(kind) + " вне пределов 0..255");
  ef.EFtyp = static_cast<std::uint8_t>(kind);
  GetText(doc, "Expression", ef.expression.Expression);
  if (ef.pvnum > 0) {
    std::int32_t count = 0;
    GetIntList(doc, "PVID", ef.pvid, count);
    GetIntList(doc, "PVOrder", ef.pvorder, count);
    GetNameList(doc, "Attr", ef.Attr, count);
    GetNumList(doc, "K", ef.k, count);
    GetNumList(doc, "tau", ef.tau, count);
    GetIntList(doc, "Ctrl", ef.ctrl, count);
  }
  // Older files count the output from 1 and take its Order from the variables read before.
  if (version < FileLayoutVersion && ef.outputid != 0) {
    ef.outputid -= 1;
    TProc &p = ef.Proc();
    ef.outputorder = ef.outputid >= 0 && ef.outputid < p.VarCount()
                         ? p.Vars[static_cast<std::size_t>(ef.outputid)]->Order
                         : -1;
  }
}

namespace {

// The line number of a key "line<k>" (lower-cased by the parser), k in decimal without leading
// zeros; -1 for any other key.
std::int32_t LineNumberOfKey(const std::string &key) {
  constexpr std::string_view prefix = "line";
  if (key.size() <= prefix.size() || key.compare(0, prefix.size(), prefix) != 0) return -1;
  const char *first = key.data() + prefix.size();
  const char *last = key.data() + key.size();
  if (*first == '0' && last - first > 1) return -1;
  std::int32_t k = -1;
  const auto [end, ec] = std::from_chars(first, last, k);
  if (ec != std::errc() || end != last || k < 0) return -1;
  return k;
}

} // namespace

void WriteScript(TJSONDoc &doc, TScript &script) {
  PutText(doc, "name", script.Name);
  PutText(doc, "comment", script.Comment);
  PutInt(doc, "Order", script.Order);
  PutBool(doc, "ScriptRunMemoOn", script.ScriptRunMemoOn);
  const auto n = static_cast<std::int32_t>(script.Source.size());
  PutInt(doc, "sN", n);
  if (n <= 0) return;
  doc.OpenArray();
  doc.AddItem();
  for (std::int32_t k = 0; k < n; ++k)
    PutText(doc, "line" + IntToText(k), script.Source[static_cast<std::size_t>(k)]);
  doc.CloseArray("Lines");
}

void ReadScript(TJSONDoc &doc, TScript &script, std::int32_t version) {
  std::string text;
  if (GetText(doc, "name", text)) script.SetName(text);
  if (GetText(doc, "comment", text)) script.SetComment(text);
  std::int32_t n = 0;
  if (GetTolerantInt(doc, "Order", n)) script.SetOrder(n);
  GetBool(doc, "ScriptRunMemoOn", script.ScriptRunMemoOn);
  std::int32_t lines = 0;
  if (!GetStrictInt(doc, "sN", lines)) return;
  script.Source.clear();
  script.MarkUncompiled();
  if (lines <= 0) return;
  if (version == FileLayoutVersion) {
    if (!doc.FindArray("Lines")) return;
    if (doc.ItemCount > 0) {
      // One pass over the members: a huge "sN" costs nothing, and only lines present count.
      std::vector<std::pair<std::int32_t, const std::string *>> present;
      for (const auto &[key, value] : doc.SelectItem(0).get_ref<const TJSONDoc::json::object_t &>()) {
        const std::int32_t k = LineNumberOfKey(key);
        if (k < 0 || k >= lines) continue;
        if (value.is_string())
          present.emplace_back(k, &value.get_ref<const std::string &>());
        else
          doc.NoteDrop(key, value, "строка");
      }
      std::sort(present.begin(), present.end());
      for (const auto &line : present)
        script.Source.push_back(*line.second);
    }
    doc.LeaveArray();
    return;
  }
  // The older layout appends an empty line for each missing one: never more than the object holds.
  if (lines > doc.MemberCount())
    throw Error("Ошибка чтения: число строк скрипта " + IntToText(lines) + " больше числа его ключей");
  for (std::int32_t k = 0; k < lines; ++k)
    script.Source.push_back(doc.GetValue("line" + IntToText(k)) ? doc.Value : std::string());
}

} // namespace zr
