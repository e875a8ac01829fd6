/*
 * A processor component that owns lists of variables, variable sets, EFs, rule sets, scripts,
 * mnemos, tunes, servers, links, watchdog links and dependency edges. Text keys reach its settings
 * through a fixed table of getter and setter pairs, found regardless of ASCII letter case. The
 * answers come back as typed values printed in display or raw form. Components are addressed
 * either by type and index, with range errors raised as zr::Error, or by Order through the owning
 * TApp, which also registers new components and forgets deleted ones. When ctx().ExtraChecks is
 * on, mode changes cascade to the owned sets, EFs and variables.
 */
#include "model/znProc.h"

#include <algorithm>
#include <cmath>

#include "calc/znTune.h"
#include "diag/znDiagnostic.h"
#include "model/znApp.h"
#include "model/znBaseParams.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znEF.h"
#include "model/znError.h"
#include "model/znKeyIndex.h"
#include "model/znMnemo.h"
#include "model/znVS.h"
#include "model/znVar.h"
#include "model/znVocabulary.h"
#include "rules/znRules.h"
#include "rules/znScript.h"
#include "servers/znLink.h"
#include "servers/znServer.h"

namespace zr {

namespace {

// A count key only sizes a list; a file or a script must not drive a huge allocation.
constexpr std::int32_t kMaxReserve = 1000;
// The limit for a watchdog tag read from an OPC UA node id.
constexpr std::size_t kMaxTagText = 255;
// Names and attribute parts of a reference are cut to this many bytes before any comparison.
constexpr std::size_t kMaxNameRef = 30;

// Processor statuses that a switch to Inactive keeps: the fault statuses.
bool IsProcFaultStatus(std::uint8_t s) {
  return s == 2 || s == 4 || s == 5 || s == 6;
}

std::uint8_t LowByte(std::int32_t v) {
  // Only the low eight bits survive. For example, 0x1FF gives 0xFF and -1 gives 255.
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) & 0xFFu);
}

template <class T> std::int32_t CountOf(const std::vector<std::unique_ptr<T>> &list) {
  return static_cast<std::int32_t>(list.size());
}

template <class T>
std::int32_t PositionIn(const std::vector<std::unique_ptr<T>> &list, const TZantComponent *c) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == c) return static_cast<std::int32_t>(i);
  return -1;
}

template <class T> void ReserveList(std::vector<std::unique_ptr<T>> &list, std::int32_t n) {
  // Zero and negative counts do nothing. Example: n = 5000 reserves only 1000 places. reserve
  // never shrinks, and it is skipped once the list already holds that many.
  if (n <= 0) return;
  const auto wanted = static_cast<std::size_t>(std::min(n, kMaxReserve));
  if (list.size() < wanted) list.reserve(wanted);
}

// The last item of the list whose name equals the name exactly.
template <class T>
std::int32_t LastNamed(const std::vector<std::unique_ptr<T>> &list, const std::string &name) {
  // The post-decrement test `i-- > 0` also works on an empty list, where size is 0 and the loop
  // never runs.
  for (std::size_t i = list.size(); i-- > 0;)
    if (list[i]->Name == name) return static_cast<std::int32_t>(i);
  return -1;
}

// What a key answers, in the form its type prints.
struct KeyAnswer {
  // None is the answer for an unknown key. It prints as "null" and counts as 0.
  enum Kind { None, Text, Int, Float, Bool, Coded } kind = None;
  double number = 0;
  std::string text; // Text: the text; Coded: the display text
};

KeyAnswer TextAnswer(std::string t) {
  return {KeyAnswer::Text, 0, std::move(t)};
}
KeyAnswer IntAnswer(std::int32_t v) {
  return {KeyAnswer::Int, static_cast<double>(v), {}};
}
KeyAnswer FloatAnswer(double v) {
  return {KeyAnswer::Float, v, {}};
}
KeyAnswer BoolAnswer(bool v) {
  return {KeyAnswer::Bool, v ? 1.0 : 0.0, {}};
}
KeyAnswer CodedAnswer(std::uint8_t v, std::string display) {
  return {KeyAnswer::Coded, double(v), std::move(display)};
}

// Display and raw forms differ only for Bool and Coded. A Bool prints as "1" or "0" raw, and
// through BoolToText otherwise. A Coded status 2 prints as "2" raw, and as its display text
// otherwise.
std::string AnswerText(const KeyAnswer &a, bool raw) {
  switch (a.kind) {
  case KeyAnswer::Text:
    return a.text;
  case KeyAnswer::Int:
    return IntToText(static_cast<std::int32_t>(a.number));
  case KeyAnswer::Float:
    return FloatToText(a.number);
  case KeyAnswer::Bool:
    return raw ? (a.number != 0 ? "1" : "0") : BoolToText(a.number != 0);
  case KeyAnswer::Coded:
    return raw ? IntToText(static_cast<std::int32_t>(a.number)) : a.text;
  case KeyAnswer::None:
    break;
  }
  return "null";
}

std::string RangeMessage(const TProc &p, TComponentType type, std::int32_t index) {
  return "Ошибка: в процессоре " + p.Name + " нет компонента типа " + IntToText(type) + " (" +
         ComponentTypeName(type) + ") с индексом " + IntToText(index);
}

template <class T>
T *CheckedAt(const TProc &p, const std::vector<std::unique_ptr<T>> &list, TComponentType type,
             std::int32_t index) {
  // A negative index and one at or past the end both raise the error, whose message names the
  // processor, the type and the index.
  if (index < 0 || index >= CountOf(list)) throw Error(RangeMessage(p, type, index));
  return list[static_cast<std::size_t>(index)].get();
}

} // namespace

TVar2VarLink::TVar2VarLink(std::int32_t from, std::int32_t to, std::int32_t kind, std::string text)
    : from(from), to(to), kind(kind), text(std::move(text)) {}

TProc::TProc(TZantComponent *owner) : TZantComponent(ctProc, owner) {
  // The watchdog exists before anything else, because the key getters and setters for the watchdog
  // tags and server dereference WDProc.
  RecreateWDProc();
  TimeDiag = std::make_unique<TTimeDiag>();
  TimeDiag->AddSeries("Чтение связей", "Read");
  TimeDiag->AddSeries("Проверка", "Verification");
  TimeDiag->AddSeries("Расчет", "Calc");
  TimeDiag->AddSeries("Запись связей", "Write");
  TimeDiag->AddSeries("Запись в БД", "WriteDB");
}

// A destructor must not let an exception out. Each failure is logged, and the logging is itself
// guarded, before Clear is tried again on what is left.
TProc::~TProc() {
  // Clear stops at the first failing kind after emptying it; go on until every kind is empty.
  for (;;) {
    try {
      Clear();
      return;
    } catch (const std::exception &e) {
      try {
        ctx().LogPrn.Print(e.what());
      } catch (...) {
      }
    } catch (...) {
    }
  }
}

TApp *TProc::App() const {
  // The owner is taken to be the application. When there is no owner, every method that goes
  // through App answers its fallback value.
  return static_cast<TApp *>(Owner);
}

// ---- Parameter keys ----

namespace {

// One processor key: what it answers and how a text sets it. A key without a setter is one that
// every kind shares and sets alike.
struct ProcKey {
  std::string_view key;
  KeyAnswer (*get)(const TProc &);
  // A null setter sends the key to SetCommonParam instead.
  void (*set)(TProc &, const std::string &);
  // Kept as a Boolean: a server's "-1" reads as true. Only the keys a table lets a link write.
  bool isBool = false;
};

// The lambdas capture nothing, so they convert to plain function pointers, and the whole table can
// be constexpr.
template <auto Field> constexpr ProcKey IntKey(std::string_view key) {
  return {key, [](const TProc &p) { return IntAnswer(p.*Field); },
          [](TProc &p, const std::string &v) { p.*Field = TextToInt(v); }};
}
// "NaN" and "Inf" read as numbers: such a text leaves the setting as it was.
template <auto Field> constexpr ProcKey RealKey(std::string_view key) {
  return {key, [](const TProc &p) { return FloatAnswer(p.*Field); },
          [](TProc &p, const std::string &v) {
            if (const double x = TextToFloat(v); std::isfinite(x)) p.*Field = x;
          }};
}
template <auto Field> constexpr ProcKey FlagKey(std::string_view key, bool isBool = false) {
  return {key, [](const TProc &p) { return BoolAnswer(p.*Field); },
          [](TProc &p, const std::string &v) { p.*Field = TextToBool(v); }, isBool};
}
// A count answers the list's length; set, it only makes room in the list.
template <auto List> constexpr ProcKey CountKey(std::string_view key) {
  // Setting a count creates or removes no components. At most it reserves room through
  // ReserveList.
  return {key, [](const TProc &p) { return IntAnswer(CountOf(p.*List)); },
          [](TProc &p, const std::string &v) { ReserveList(p.*List, TextToInt(v)); }};
}

// A key's position in this table is the value stored in the index. If two keys differed only in
// letter case, the first would win.
constexpr ProcKey kProcKeys[] = {
    {"name", [](const TProc &p) { return TextAnswer(p.Name); }, nullptr},
    {"comment", [](const TProc &p) { return TextAnswer(p.Comment); }, nullptr},
    {"order", [](const TProc &p) { return IntAnswer(p.Order); }, nullptr},
    {"actmode", [](const TProc &p) { return CodedAnswer(p.ActMode, p.ActModeText()); }, nullptr},
    {"reqmode", [](const TProc &p) { return CodedAnswer(p.ReqMode, p.ReqModeText()); }, nullptr},
    {"status", [](const TProc &p) { return CodedAnswer(p.Status, p.StatusText()); }, nullptr},
    IntKey<&TProc::procid>("procid"),
    FlagKey<&TProc::goproc>("goproc"),
    RealKey<&TProc::procperiod>("procperiod"),
    IntKey<&TProc::procperiodsteps>("procperiodsteps"),
    CountKey<&TProc::EFs>("efn"),
    CountKey<&TProc::VarSets>("vsn"),
    CountKey<&TProc::Tunes>("tunn"),
    CountKey<&TProc::RuleSets>("rsn"),
    CountKey<&TProc::Mnemos>("mnemon"),
    CountKey<&TProc::Scripts>("scriptn"),
    CountKey<&TProc::Vars>("pvn"),
    FlagKey<&TProc::initinnotozero>("initinnotozero", true),
    RealKey<&TProc::vescv>("vescv"),
    RealKey<&TProc::penalty>("penalty"),
    RealKey<&TProc::kpipr>("kpipr"),
    FlagKey<&TProc::recalcon>("recalcon", true),
    CountKey<&TProc::Servers>("servern"),
    CountKey<&TProc::Links>("linkn"),
    CountKey<&TProc::WDLinks>("wdnum"),
    FlagKey<&TProc::opcmode>("opcmode"),
    FlagKey<&TProc::opcrefresh>("opcrefresh"),
    {"isalivetag", [](const TProc &p) { return TextAnswer(p.GetIsAliveTag()); },
     [](TProc &p, const std::string &v) { p.SetIsAliveTag(v); }},
    {"itisalivetag", [](const TProc &p) { return TextAnswer(p.GetItIsAliveTag()); },
     [](TProc &p, const std::string &v) { p.SetItIsAliveTag(v); }},
    IntKey<&TProc::isalive>("isalive"),
    IntKey<&TProc::heisalive>("heisalive"),
    IntKey<&TProc::alivetime>("alivetime"),
    {"wdserverid", [](const TProc &p) { return IntAnswer(p.GetWDServerID()); },
     [](TProc &p, const std::string &v) { p.SetWDServerID(TextToInt(v)); }},
    {"controlmode", [](const TProc &p) { return CodedAnswer(p.controlmode, ControlModeText(p.controlmode)); },
     [](TProc &p, const std::string &v) { p.controlmode = LowByte(TextToInt(v)); }},
    IntKey<&TProc::vsid>("vsid"),
    IntKey<&TProc::vsorder>("vsorder"),
};

const ProcKey *FindProcKey(std::string_view key) {
  // The index is built once, on the first call. The initialization of a function-local static is
  // thread-safe since C++11.
  static const TKeyIndex index = [] {
    TKeyIndex i;
    for (std::size_t k = 0; k < std::size(kProcKeys); ++k)
      i.Add(kProcKeys[k].key, static_cast<std::int32_t>(k));
    return i;
  }();
  const std::int32_t at = index.Find(key);
  return at < 0 ? nullptr : &kProcKeys[at];
}

KeyAnswer ProcAnswer(const TProc &p, const std::string &key) {
  const ProcKey *d = FindProcKey(key);
  // An unknown key answers None, which reads as "null" and as 0.
  return d != nullptr ? d->get(p) : KeyAnswer{};
}

} // namespace

void TProc::SetParam(const std::string &key, const std::string &value) {
  const ProcKey *d = FindProcKey(key);
  // A key that is not in the table is ignored without an error.
  if (d == nullptr) return;
  if (d->set != nullptr)
    d->set(*this, value);
  else
    SetCommonParam(*this, key, value);
}

std::string TProc::GetParam(const std::string &key) {
  return AnswerText(ProcAnswer(*this, key), false);
}

bool TProc::IsBoolParam(const std::string &key) const {
  const ProcKey *d = FindProcKey(key);
  return d != nullptr && d->isBool;
}

std::string TProc::GetParamRaw(const std::string &key) {
  return AnswerText(ProcAnswer(*this, key), true);
}

double TProc::GetParamValue(const std::string &key) const {
  const KeyAnswer a = ProcAnswer(*this, key);
  // A text answer reads as 0, and an unknown key reads as 0 through the default number.
  return a.kind == KeyAnswer::Text ? 0.0 : a.number;
}

void TProc::ParamsToEditor() {
  ParamsToTable(*this, ctx().ProcParamTable);
}

void TProc::ParamsFromEditor() {
  ParamsFromTable(*this, ctx().ProcParamTable);
}

std::string TProc::ControlModeLongText() const {
  // Any mode other than 0 and 1 gives an empty text.
  if (controlmode == 0) return "MAN (ручной)";
  if (controlmode == 1) return "AUT (по уставке)";
  return {};
}

// ---- Counts ----

std::int32_t TProc::VarCount() const {
  return CountOf(Vars);
}
std::int32_t TProc::VarSetCount() const {
  return CountOf(VarSets);
}
std::int32_t TProc::EFCount() const {
  return CountOf(EFs);
}
std::int32_t TProc::RuleSetCount() const {
  return CountOf(RuleSets);
}
std::int32_t TProc::ScriptCount() const {
  return CountOf(Scripts);
}
std::int32_t TProc::TuneCount() const {
  return CountOf(Tunes);
}
std::int32_t TProc::MnemoCount() const {
  return CountOf(Mnemos);
}
std::int32_t TProc::ServerCount() const {
  return CountOf(Servers);
}
std::int32_t TProc::LinkCount() const {
  return CountOf(Links);
}
std::int32_t TProc::WDLinkCount() const {
  return CountOf(WDLinks);
}

// Servers, links and watchdog links are not components in this sense, so these types and any other
// answer -1.
std::int32_t TProc::ComponentCount(TComponentType type) const {
  switch (type) {
  case ctVarSet:
    return VarSetCount();
  case ctEF:
    return EFCount();
  case ctRuleSet:
    return RuleSetCount();
  case ctVar:
    return VarCount();
  case ctScript:
    return ScriptCount();
  case ctMnemo:
    return MnemoCount();
  case ctTune:
    return TuneCount();
  default:
    return -1;
  }
}

std::int32_t TProc::IndexOfComponent(const TZantComponent *c) const {
  if (c == nullptr) return -1;
  switch (c->ComponentType) {
  case ctVarSet:
    return PositionIn(VarSets, c);
  case ctEF:
    return PositionIn(EFs, c);
  case ctRuleSet:
    return PositionIn(RuleSets, c);
  case ctVar:
    return PositionIn(Vars, c);
  case ctScript:
    return PositionIn(Scripts, c);
  case ctMnemo:
    return PositionIn(Mnemos, c);
  case ctTune:
    return PositionIn(Tunes, c);
  default:
    return -1;
  }
}

// ---- Access by (type, index) ----

TZantComponent *TProc::ComponentAt(TComponentType type, std::int32_t index) const {
  // The processor itself and its owner are returned with no index check. Any type not listed
  // answers nullptr, which the callers treat as nothing to do.
  switch (type) {
  case ctProc:
    return const_cast<TProc *>(this);
  case ctApp:
    return Owner;
  case ctVarSet:
    return CheckedAt(*this, VarSets, type, index);
  case ctEF:
    return CheckedAt(*this, EFs, type, index);
  case ctRuleSet:
    return CheckedAt(*this, RuleSets, type, index);
  case ctVar:
    return CheckedAt(*this, Vars, type, index);
  case ctScript:
    return CheckedAt(*this, Scripts, type, index);
  default:
    return nullptr;
  }
}

void TProc::SetComponentParam(TComponentType type, std::int32_t index, const std::string &key,
                              const std::string &value) {
  // An unaddressable type makes the call do nothing, while a bad index raises from CheckedAt.
  if (TZantComponent *c = ComponentAt(type, index)) c->SetParam(key, value);
}

void TProc::SetComponentParamChecked(TComponentType type, std::int32_t index, const std::string &key,
                                     const std::string &value) {
  if (TZantComponent *c = ComponentAt(type, index)) c->SetParamChecked(key, value);
}

std::string TProc::GetComponentParam(TComponentType type, std::int32_t index, const std::string &key) {
  TZantComponent *c = ComponentAt(type, index);
  return c != nullptr ? c->GetParam(key) : std::string();
}

std::string TProc::GetComponentParamOf(const TZantComponent &component, const std::string &attr) {
  // The index is recovered from the component's Order through the application's registry. A
  // negative Order or a missing application gives -1, and that index raises for an indexed type.
  return GetComponentParam(component.ComponentType, OrderToIndex(component.Order), attr);
}

double TProc::GetComponentValue(TComponentType type, std::int32_t index, const std::string &key) {
  switch (type) {
  case ctProc:
    return GetParamValue(key);
  case ctApp:
    // The application is read with no index at all, and a missing application gives 0.
    return App() != nullptr ? App()->GetParamValue(key) : 0.0;
  case ctVarSet:
    return CheckedAt(*this, VarSets, type, index)->GetParamValue(key);
  case ctEF:
    return CheckedAt(*this, EFs, type, index)->GetParamValue(key);
  case ctRuleSet:
    return CheckedAt(*this, RuleSets, type, index)->GetParamValue(key);
  case ctVar:
    return CheckedAt(*this, Vars, type, index)->GetParamValue(key);
  case ctScript:
    return CheckedAt(*this, Scripts, type, index)->GetParamValue(key);
  default:
    return 0.0;
  }
}

void TProc::SetVarValue(std::int32_t index, double value) {
  // An index out of range is ignored here. VarAt raises instead.
  if (index >= 0 && index < VarCount()) Vars[static_cast<std::size_t>(index)]->SetParamFloat("value", value);
}

double TProc::GetVarValue(std::int32_t index) {
  if (index < 0 || index >= VarCount()) return 0.0;
  return Vars[static_cast<std::size_t>(index)]->GetParamValue("value");
}

TVar &TProc::VarAt(std::int32_t index) const {
  return *CheckedAt(*this, Vars, ctVar, index);
}

std::int32_t TProc::VarIndexOfOrder(std::int32_t order) const {
  // The Owner check stops a variable of another processor, registered under the same Order, from
  // matching here.
  const TZantComponent *c = order < 0 ? nullptr : ComponentByOrder(order);
  if (c == nullptr || c->ComponentType != ctVar || c->Owner != this) return -1;
  for (std::size_t i = 0; i < Vars.size(); ++i)
    if (Vars[i].get() == c) return static_cast<std::int32_t>(i);
  return -1;
}

// ---- Orders and names ----

std::int32_t TProc::OrderToIndex(std::int32_t order) const {
  if (order < 0 || App() == nullptr) return -1;
  return App()->IndexByOrder(order);
}

TZantComponent *TProc::ComponentByOrder(std::int32_t order) const {
  return App() != nullptr ? App()->ComponentByOrder(order) : nullptr;
}

void TProc::Unregister(TZantComponent *c) {
  if (App() != nullptr) App()->UnregisterComponent(c);
}

std::int32_t TProc::NextOrder() {
  return App() != nullptr ? App()->NextOrder() : -1;
}

void TProc::RegisterNew(TZantComponent *c) {
  if (App() != nullptr) App()->RegisterNew(c);
}

std::int32_t TProc::ProcIndex() const {
  return OrderToIndex(Order);
}

std::int32_t TProc::AppIndex() const {
  // Order 0 is looked up as the application's own entry.
  return OrderToIndex(0);
}

std::int32_t TProc::VarIndexByName(const std::string &name) const {
  // The first variable whose lowered name matches wins. An empty or blank-cut name never matches.
  const std::string wanted = LowerLatin(CutUtf8(name, kMaxNameRef));
  if (wanted.empty()) return -1;
  for (std::size_t i = 0; i < Vars.size(); ++i)
    if (LowerLatin(Vars[i]->Name) == wanted) return static_cast<std::int32_t>(i);
  return -1;
}

std::int32_t TProc::VarOrderByName(const std::string &name) const {
  const std::int32_t i = VarIndexByName(name);
  return i >= 0 ? Vars[static_cast<std::size_t>(i)]->Order : -1;
}

// Example: for "PV1.value" the name is "pv1" and the attribute is "value". A variable is searched
// first, then an EF, a variable set, a rule set and a script, in that order. For those four kinds
// the last item whose Name equals the lowered name exactly is taken. When nothing matches, index
// stays -1 and type is left as the caller passed it.
void TProc::ResolveReference(const std::string &reference, TComponentType &type, std::int32_t &index,
                             std::string &attr) const {
  index = -1;
  attr.clear();
  std::string name;
  std::string after;
  SplitAtChar(reference, '.', name, after);
  name = LowerLatin(name);
  index = VarIndexByName(name);
  if (index >= 0) {
    type = ctVar;
  } else {
    const std::pair<TComponentType, std::int32_t> found[] = {
        {ctEF, LastNamed(EFs, name)},
        {ctVarSet, LastNamed(VarSets, name)},
        {ctRuleSet, LastNamed(RuleSets, name)},
        {ctScript, LastNamed(Scripts, name)},
    };
    for (const auto &[kind, at] : found) {
      if (at >= 0) {
        type = kind;
        index = at;
        break;
      }
    }
  }
  attr = CutUtf8(after, kMaxNameRef);
}

void TProc::CompactVarSets() {
  for (std::size_t i = 0; i < VarSets.size(); ++i)
    VarSets[i]->Compact();
}

// ---- Processor watchdog ----

std::int32_t TProc::GetWDServerID() const {
  const std::int32_t a = WDProc->IsAliveLink->ServerID;
  // The two watchdog links must share one server. If they differ, the answer is -1, and the tag
  // getters then return empty text.
  return a == WDProc->HeIsAliveLink->ServerID ? a : -1;
}

void TProc::SetWDServerID(std::int32_t index) {
  // Both links always move together, which keeps GetWDServerID meaningful.
  WDProc->IsAliveLink->SetServerIndex(index);
  WDProc->HeIsAliveLink->SetServerIndex(index);
}

std::string TProc::WDTag(const TZantLink &link) const {
  const std::int32_t s = GetWDServerID();
  if (s < 0 || s >= ServerCount()) return {};
  // The tag text depends on the protocol of the shared server. OPC UA answers the node id cut to
  // 255 bytes, and MQTT answers a fixed message.
  switch (Servers[static_cast<std::size_t>(s)]->Protocol) {
  case spDA:
  case spPI:
    return link.TagText();
  case spUA:
    return CutUtf8(link.NodeIdText(), kMaxTagText);
  case spMQTT:
    return "Не реализовано";
  default:
    return {};
  }
}

void TProc::SetWDTag(TZantLink &link, const std::string &tag) {
  const std::int32_t s = GetWDServerID();
  if (s < 0 || s >= ServerCount()) return;
  const std::uint8_t protocol = Servers[static_cast<std::size_t>(s)]->Protocol;
  // For any other protocol, and when the server is missing, the tag is dropped.
  if (protocol == spDA || protocol == spUA || protocol == spPI) link.SetTag(tag);
}

std::string TProc::GetIsAliveTag() const {
  return WDTag(*WDProc->IsAliveLink);
}
std::string TProc::GetItIsAliveTag() const {
  return WDTag(*WDProc->HeIsAliveLink);
}
void TProc::SetIsAliveTag(const std::string &tag) {
  SetWDTag(*WDProc->IsAliveLink, tag);
}
void TProc::SetItIsAliveTag(const std::string &tag) {
  SetWDTag(*WDProc->HeIsAliveLink, tag);
}

// ---- Modes ----

bool TProc::CanSetActMode(TComponentMode mode) {
  // Without the extra checks, the base class decides. With them: an Inactive application allows
  // only Inactive, and a Standby application forbids Active.
  if (!ctx().ExtraChecks) return TZantComponent::CanSetActMode(mode);
  if (Owner == nullptr) return true;
  const TComponentMode appMode = Owner->ActMode;
  if (appMode == cmInactive && mode != cmInactive) return false;
  if (appMode == cmStandby && mode == cmActive) return false;
  // An Inactive processor goes to Standby before it can become Active.
  return !(ActMode == cmInactive && mode == cmActive);
}

void TProc::ActModeChanged(TComponentMode mode) {
  if (!ctx().ExtraChecks) return;
  // Going Inactive keeps a fault status and clears the link health of both watchdog links. It
  // switches every set and EF to Inactive, resetting their statuses to 0 except some codes. It
  // zeroes kpipr, stamps the calculation time and writes the servers in modes 1 and 3.
  if (mode == cmInactive) {
    if (!IsProcFaultStatus(Status)) SetStatus(0);
    WDProc->IsAliveLink->SetLinkHealth(lhUnset);
    WDProc->HeIsAliveLink->SetLinkHealth(lhUnset);
    for (std::size_t i = 0; i < VarSets.size(); ++i) {
      TVarSet &vs = *VarSets[i];
      vs.SetActMode(cmInactive);
      if (vs.Status != 2 && vs.Status != 3) vs.SetStatus(0);
    }
    for (std::size_t i = 0; i < EFs.size(); ++i) {
      TEF &ef = *EFs[i];
      ef.SetActMode(cmInactive);
      if (ef.Status != 1 && ef.Status != 12) ef.SetStatus(0);
    }
    kpipr = 0;
    LastTimeCalc = ctx().Now();
    WriteServers(1);
    WriteServers(3);
    return;
  }
  if (mode == cmStandby) {
    for (std::size_t s = 0; s < VarSets.size(); ++s) {
      const std::int32_t n = VarSets[s]->VarN();
      // The bound on s is tested again for each member, so the loop stops if the list of sets
      // shrinks while variables are switched.
      for (std::int32_t m = 1; m <= n && s < VarSets.size(); ++m) {
        const std::int32_t v = VarSets[s]->MemberIndex(m);
        if (v >= 0 && v < VarCount()) Vars[static_cast<std::size_t>(v)]->SetActMode(cmInactive);
      }
    }
    // An essential member of an essential set may have shed the processor meanwhile: keep its status.
    if (ActMode != cmStandby) return;
  }
  // Active, and a Standby that still holds, both end with status 1.
  SetStatus(1);
}

void TProc::ReqModeChanged(TComponentMode mode) {
  if (!ctx().ExtraChecks) {
    TZantComponent::ReqModeChanged(mode);
    return;
  }
  // Only a request for Inactive acts. It makes the processor Inactive at once and passes the
  // request on to every set.
  if (mode != cmInactive) return;
  SetActMode(cmInactive);
  for (std::size_t i = 0; i < VarSets.size(); ++i)
    VarSets[i]->SetReqMode(cmInactive);
}

namespace {
template <class T> void SetModesOf(std::vector<std::unique_ptr<T>> &list, bool active) {
  for (auto &c : list) {
    if (active)
      c->SetModesActive();
    else
      c->SetModesInactive();
  }
}
} // namespace

void TProc::SetAllActive() {
  // The processor goes first, then each kind in a fixed order, with variables last.
  SetModesActive();
  SetModesOf(EFs, true);
  SetModesOf(VarSets, true);
  SetModesOf(Tunes, true);
  SetModesOf(RuleSets, true);
  SetModesOf(Mnemos, true);
  SetModesOf(Scripts, true);
  SetModesOf(Vars, true);
}

void TProc::SetAllInactive() {
  SetModesInactive();
  SetModesOf(EFs, false);
  SetModesOf(VarSets, false);
  SetModesOf(Tunes, false);
  SetModesOf(RuleSets, false);
  SetModesOf(Mnemos, false);
  SetModesOf(Scripts, false);
  SetModesOf(Vars, false);
}

// ---- Dependency edges ----

std::int32_t TProc::AddVarLink(std::int32_t from, std::int32_t to, std::int32_t kind,
                               const std::string &text) {
  // A repeated (from, to) pair adds no edge. Every matching edge gets kind 3, and the index of the
  // last match is returned. The new text is ignored. Example: (1, 2, kind 1) and then (1, 2, kind
  // 2) leave one edge, of kind 3.
  std::int32_t last = -1;
  for (std::size_t i = 0; i < VarLinks.size(); ++i) {
    if (VarLinks[i]->from == from && VarLinks[i]->to == to) {
      VarLinks[i]->kind = 3;
      last = static_cast<std::int32_t>(i);
    }
  }
  if (last >= 0) return last;
  VarLinks.push_back(std::make_unique<TVar2VarLink>(from, to, kind, text));
  return CountOf(VarLinks) - 1;
}

void TProc::RebuildVarLinks() {
  // Edges are rebuilt from nothing: EF terms first, then tune terms. Each term's value becomes the
  // edge text.
  VarLinks.clear();
  auto add = [this](const std::vector<TVarEdgeTerm> &terms) {
    for (const TVarEdgeTerm &t : terms)
      AddVarLink(t.From, t.To, t.Kind, FloatToText(t.Value));
  };
  for (std::size_t i = 0; i < EFs.size(); ++i)
    add(EFs[i]->DependencyTerms());
  for (std::size_t i = 0; i < Tunes.size(); ++i)
    add(Tunes[i]->DependencyTerms());
}

// ---- Adding and deleting components ----

namespace {
// The kind's class, or the maker the context holds for the type.
template <class T> std::unique_ptr<T> MakeComponent(TProc *proc, TComponentType type) {
  const auto &makers = ctx().ComponentMakers;
  const auto it = makers.find(type);
  // A missing or empty maker gives the default class for the kind. A maker's product is accepted
  // only if it is that class and reports the requested type.
  if (it == makers.end() || !it->second) return std::make_unique<T>(proc);
  std::unique_ptr<TZantComponent> made = it->second(proc);
  if (dynamic_cast<T *>(made.get()) == nullptr || made->ComponentType != type)
    throw Error("Ошибка: не создан компонент типа " + ComponentTypeName(type));
  return std::unique_ptr<T>(static_cast<T *>(made.release()));
}

template <class T> T *AppendNew(TProc *proc, std::vector<std::unique_ptr<T>> &list, TComponentType type) {
  list.push_back(MakeComponent<T>(proc, type));
  T *c = list.back().get();
  const std::string count = IntToText(CountOf(list));
  // The count is taken after the append, so the names are 1-based. The third variable is "PV3",
  // and any other kind is named by its type name, a space and its count.
  c->SetName(c->ComponentType == ctVar ? "PV" + count : ComponentTypeName(c->ComponentType) + " " + count);
  return c;
}
} // namespace

TZantComponent *TProc::AddComponent(TComponentType type) {
  switch (type) {
  case ctVarSet:
    return AppendNew(this, VarSets, type);
  case ctEF:
    return AppendNew(this, EFs, type);
  case ctRuleSet:
    return AppendNew(this, RuleSets, type);
  case ctVar:
    return AppendNew(this, Vars, type);
  case ctScript:
    return AppendNew(this, Scripts, type);
  case ctMnemo:
    return AppendNew(this, Mnemos, type);
  case ctTune:
    return AppendNew(this, Tunes, type);
  default:
    return nullptr;
  }
}

void TProc::DropNewest(TComponentType type) {
  const auto drop = [](auto &list) {
    // An empty list is left alone, so a drop never fails.
    if (!list.empty()) list.pop_back();
  };
  switch (type) {
  case ctVarSet:
    return drop(VarSets);
  case ctEF:
    return drop(EFs);
  case ctRuleSet:
    return drop(RuleSets);
  case ctVar:
    return drop(Vars);
  case ctScript:
    return drop(Scripts);
  case ctMnemo:
    return drop(Mnemos);
  case ctTune:
    return drop(Tunes);
  default:
    return;
  }
}

// AddComponent appends first and registration comes second. If registration throws, the registry
// is scrubbed and the new, newest item is removed before the exception goes on.
TZantComponent *TProc::AddAndRegister(TComponentType type) {
  TZantComponent *c = AddComponent(type);
  if (c == nullptr) return nullptr;
  try {
    RegisterNew(c);
  } catch (...) {
    // A component that gets no Order is not added: nothing refers to it yet.
    ForgetAll(c);
    DropNewest(type);
    throw;
  }
  return c;
}

void TProc::ForgetAll(const TZantComponent *c) const {
  if (App() != nullptr) App()->ForgetComponent(c);
}

template <class T> void TProc::DeleteOwned(std::vector<std::unique_ptr<T>> &list, std::int32_t index) {
  // An index out of range is ignored. Otherwise the component is unregistered and forgotten before
  // erase destroys it.
  if (index < 0 || index >= CountOf(list)) return;
  const auto at = list.begin() + index;
  Unregister(at->get());
  // No registry entry may outlive the component, whatever Orders it was registered under.
  ForgetAll(at->get());
  list.erase(at);
}

template <class T> void TProc::ClearOwned(std::vector<std::unique_ptr<T>> &list) {
  try {
    // Deleting from the back means no later item shifts between deletions.
    for (std::int32_t i = CountOf(list) - 1; i >= 0; --i)
      DeleteOwned(list, i);
  } catch (...) {
    // On failure, every item still in the list is forgotten and destroyed, so the kind ends empty
    // before the exception goes on.
    for (const auto &c : list)
      ForgetAll(c.get());
    list.clear();
    throw;
  }
}

void TProc::DeleteEF(std::int32_t index) {
  DeleteOwned(EFs, index);
  // Deleting an EF, a rule set or a script marks every remaining script unbound.
  UnbindScripts();
}
void TProc::DeleteRuleSet(std::int32_t index) {
  DeleteOwned(RuleSets, index);
  UnbindScripts();
}
void TProc::DeleteScript(std::int32_t index) {
  DeleteOwned(Scripts, index);
  UnbindScripts();
}
void TProc::UnbindScripts() {
  for (std::size_t i = 0; i < Scripts.size(); ++i)
    Scripts[i]->MarkUnbound();
}
void TProc::DeleteMnemo(std::int32_t index) {
  DeleteOwned(Mnemos, index);
}
void TProc::DeleteTune(std::int32_t index) {
  DeleteOwned(Tunes, index);
}

void TProc::Clear() {
  // Each kind of component is cleared after scripts and mnemos, and variables only after the sets,
  // servers and links. Servers and links are popped without unregistering, because they carry no
  // registry entry here.
  ClearOwned(Scripts);
  ClearOwned(Mnemos);
  ClearOwned(RuleSets);
  ClearOwned(Tunes);
  ClearOwned(EFs);
  ClearOwned(VarSets);
  while (!Servers.empty())
    Servers.pop_back();
  while (!Links.empty())
    Links.pop_back();
  while (!WDLinks.empty())
    WDLinks.pop_back();
  ClearOwned(Vars);
  while (!VarLinks.empty())
    VarLinks.pop_back();
}

// ---- Servers, links and watchdogs ----

std::int32_t TProc::AppendServer(std::unique_ptr<TOPCServer> server) {
  // The server learns its position and owner before it is stored, and the position is also what is
  // returned.
  server->Index = ServerCount();
  server->Proc = this;
  Servers.push_back(std::move(server));
  return ServerCount() - 1;
}

bool TProc::ConnectServer(std::int32_t index) {
  if (index < 0 || index >= ServerCount()) return false;
  TOPCServer &s = *Servers[static_cast<std::size_t>(index)];
  // The status is updated even when the connection fails.
  const bool ok = s.Connect();
  s.UpdateStatus();
  return ok;
}

bool TProc::DisconnectServer(std::int32_t index) {
  if (index < 0 || index >= ServerCount()) return false;
  return Servers[static_cast<std::size_t>(index)]->Disconnect();
}

bool TProc::ConnectServers() {
  // opcmode becomes true as soon as any server connects. The result is true only when all of them
  // connect, and an empty list gives false. RebuildTunes is set whatever the outcome.
  opcmode = false;
  RebuildTunes = true;
  if (Servers.empty()) return false;
  bool all = true;
  for (std::int32_t i = 0; i < ServerCount(); ++i) {
    if (ConnectServer(i))
      opcmode = true;
    else
      all = false;
  }
  return all;
}

bool TProc::DisconnectServers() {
  opcmode = false;
  RebuildTunes = true;
  if (Servers.empty()) return false;
  bool all = true;
  for (std::int32_t i = 0; i < ServerCount(); ++i)
    all = DisconnectServer(i) && all;
  return all;
}

bool TProc::WriteServers(std::int32_t mode) {
  bool any = false;
  for (std::int32_t i = 0; i < ServerCount(); ++i)
    any = Servers[static_cast<std::size_t>(i)]->WriteData(mode) || any;
  return any;
}

void TProc::AddLink() {
  Links.push_back(std::make_unique<TZantLink>(this));
}

void TProc::DeleteLink(std::int32_t index) {
  // An index out of range is ignored, and the erase destroys the link.
  if (index >= 0 && index < LinkCount()) Links.erase(Links.begin() + index);
}

void TProc::RecreateWDProc() {
  // The old watchdog is destroyed before the new one is built, so the two never exist together.
  WDProc.reset();
  WDProc = std::make_unique<TWDProc>(this);
}

} // namespace zr
