/*
 * Runs one application: it hands out Orders and keeps the registry that maps them to components,
 * owns and deletes processors together with the links that point at them, advances time step by
 * step, spreads mode changes to the processors when extra checks are on, and maps parameter keys
 * to fields. NextOrder and RegisterComponent must both run for a component to be found by
 * ComponentByOrder. FreeProcessor always clears the registry before a processor is destroyed, so
 * no entry outlives its target.
 */
#include "model/znApp.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "calc/tau2.h"
#include "calc/znTune.h"
#include "model/znContext.h"
#include "model/znConvert.h"
#include "model/znError.h"
#include "model/znProc.h"
#include "model/znVS.h"
#include "model/znVocabulary.h"
#include "servers/znLink.h"

namespace zr {

namespace {

// The statuses that an inactive switch leaves on a processor instead of resetting them to 0.
bool IsProcFaultStatus(std::uint8_t s) {
  return s == 2 || s == 4 || s == 5 || s == 6;
}

// Keeps the low 8 bits, so 300 gives 44 and -1 gives 255.
std::uint8_t LowByte(std::int32_t v) {
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) & 0xFFu);
}

void Log(const std::string &text) {
  ctx().LogPrn.Print(text);
}

// Gives the application's position among the open applications, or -1 when there is no list or the
// application is not in it.
std::int32_t AppListIndex(const TApp *app) {
  const auto &list = ctx().AppList;
  if (!list) return -1;
  for (std::size_t i = 0; i < list->size(); ++i)
    if ((*list)[i].get() == app) return static_cast<std::int32_t>(i);
  return -1;
}

std::int32_t ProcPosition(const TApp &app, const TZantComponent *proc) {
  for (std::size_t i = 0; i < app.Processors.size(); ++i)
    if (app.Processors[i].get() == proc) return static_cast<std::int32_t>(i);
  return -1;
}

} // namespace

// Uses at most 15 significant digits in the shortest general form. Only the '.' in the mantissa
// becomes DecimalMark, so with a comma 0.5 is written "0,5", and the exponent keeps '.'-free
// digits.
std::string RunTimeFloatText(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "Inf" : "-Inf";
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 15);
  std::string text(buf, res.ptr);
  std::string out;
  out.reserve(text.size());
  const std::size_t e = text.find('e');
  const std::string mantissa = text.substr(0, e);
  for (char c : mantissa)
    out += c == '.' ? ctx().DecimalMark : c;
  if (e != std::string::npos) {
    // "1e+20" is written "1E20" and "1e-05" is written "1E-5".
    out += 'E';
    std::size_t p = e + 1;
    if (text[p] == '-') out += '-';
    if (text[p] == '+' || text[p] == '-') ++p;
    // Stops one character short of the end, so an exponent made only of zeros still keeps one
    // digit.
    while (p + 1 < text.size() && text[p] == '0')
      ++p;
    out += text.substr(p);
  }
  return out;
}

// The application holds Order 0 and is its own first registry entry. With the counter at 0, the
// first NextOrder returns 1.
TApp::TApp() : TZantComponent(ctApp) {
  SetOrder(0);
  OrderN = 0;
  RegisterComponent(this);
}

TApp::~TApp() {
  // The processors go first, while the registry they unregister from still exists.
  for (auto &p : Processors)
    FreeProcessor(p);
  Processors.clear();
  Registry.clear();
}

// ---- Orders and the registry ----

std::int32_t TApp::NextOrder() {
  // At the top of the range the counter stays: a wrapped one would hand out Orders no file keeps.
  if (OrderN == std::numeric_limits<std::int32_t>::max())
    throw Error("Ошибка: в приложении " + Name + " не осталось порядковых номеров для новых компонентов");
  // Orders start at 1 whatever a counter below 0 says: 0 is the application's own.
  OrderN = std::max(OrderN, 0) + 1;
  return OrderN;
}

// Only raises the counter, so the next NextOrder returns past the given Order. With OrderN 5,
// order 9 makes the next Order 10, while order 3 changes nothing.
void TApp::RaiseOrderCounter(std::int32_t order) {
  if (order >= OrderN) OrderN = order;
}

// A negative Order is not registered. An Order already in the registry, whoever holds it, leaves
// the newcomer unregistered with Order -1. A pointer found under another Order is only logged.
void TApp::RegisterComponent(TZantComponent *c) {
  if (c->Order < 0) return;
  if (Registry.count(c->Order) != 0) {
    c->SetOrder(-1);
    return;
  }
  for (const auto &[order, holder] : Registry) {
    if (holder == c) {
      Log("Компонент уже зарегистрирован (" + c->Name + ")");
      break;
    }
  }
  Registry[c->Order] = c;
}

// If NextOrder throws, the component's Order and the registry stay untouched.
void TApp::RegisterNew(TZantComponent *c) {
  c->SetOrder(NextOrder());
  RegisterComponent(c);
}

void TApp::UnregisterComponent(TZantComponent *c) {
  if (Registry.empty()) {
    Log("В приложении отсутствуют зарегистрированные компоненты");
    return;
  }
  const auto it = Registry.find(c->Order);
  if (it == Registry.end()) {
    Log("Компонент " + c->Name + " не зарегистрирован");
    return;
  }
  // Raising here keeps the entry of the component that really holds this Order.
  if (it->second != c) {
    const TZantComponent &other = *it->second;
    throw Error("Неудачная попытка удалить компонент " + c->Name + " c Order " + IntToText(c->Order) +
                ". С указанным Order зарегистрирован компонент " + other.Name + "(тип - " +
                ComponentTypeName(other.ComponentType) + ")");
  }
  Registry.erase(it);
}

// Matches by pointer rather than by Order, so it also drops entries left under an Order the
// component no longer holds.
void TApp::ForgetComponent(const TZantComponent *c) noexcept {
  std::erase_if(Registry, [c](const auto &entry) { return entry.second == c; });
}

TZantComponent *TApp::ComponentByOrder(std::int32_t order) const {
  const auto it = Registry.find(order);
  return it != Registry.end() ? it->second : nullptr;
}

// A processor gets its own position in both outputs. Any other component gets its owning
// processor's position and its own index inside that processor. For example, the third component
// of the second processor gives 1 and 2.
void TApp::LocateByOrder(std::int32_t order, std::int32_t &procIndex, std::int32_t &index) const {
  procIndex = -1;
  index = -1;
  if (order < 0) return;
  if (order == 0) {
    index = AppListIndex(this);
    return;
  }
  const TZantComponent *c = ComponentByOrder(order);
  if (c == nullptr || c->Owner == nullptr) return;
  if (c->ComponentType == ctProc) {
    procIndex = index = ProcPosition(*static_cast<const TApp *>(c->Owner), c);
    return;
  }
  const auto *proc = static_cast<const TProc *>(c->Owner);
  // Without an application the processor's position stays -1, but the index inside it is still
  // filled in.
  if (proc->App() != nullptr) procIndex = ProcPosition(*proc->App(), proc);
  index = proc->IndexOfComponent(c);
}

void TApp::LocateComponent(const TZantComponent &c, std::int32_t &procIndex, std::int32_t &index) const {
  LocateByOrder(c.Order, procIndex, index);
}

std::int32_t TApp::IndexByOrder(std::int32_t order) const {
  std::int32_t procIndex = -1;
  std::int32_t index = -1;
  LocateByOrder(order, procIndex, index);
  return index;
}

std::int32_t TApp::ProcCount() const {
  return static_cast<std::int32_t>(Processors.size());
}

// ---- Processors ----

TProc *TApp::CreateProcessor() {
  // The new processor has no Order and is not registered; AddProcessor does both.
  Processors.push_back(std::make_unique<TProc>(this));
  return Processors.back().get();
}

TProc *TApp::AddProcessor() {
  TProc *p = CreateProcessor();
  try {
    RegisterNew(p);
  } catch (...) {
    // Without an Order the processor is not added at all.
    FreeProcessor(Processors.back());
    Processors.pop_back();
    throw;
  }
  // This runs after registration, so the watchdog gets the Order actually assigned. The name
  // counts the new processor, so the third one is named "Процессор 3".
  p->WDProc->SetProcOrder(p->Order);
  p->SetName("Процессор " + IntToText(ProcCount()));
  return p;
}

TProc *TApp::AddDefaultProcessor() {
  TProc *p = AddProcessor();
  try {
    auto *set = static_cast<TVarSet *>(p->AddAndRegister(ctVarSet));
    auto *tune = static_cast<TTune *>(p->AddAndRegister(ctTune));
    tune->AssociatedVS = set;
  } catch (...) {
    // A processor without its set and tune is not added either.
    DeleteProcessor(ProcCount() - 1);
    throw;
  }
  PrepareNeeded = true;
  return p;
}

// The registry is cleared before the processor is destroyed, so no entry is left pointing at freed
// memory.
void TApp::FreeProcessor(std::unique_ptr<TProc> &proc) noexcept {
  ForgetComponent(proc.get());
  proc.reset();
}

void TApp::DeleteProcessor(std::int32_t index) {
  // An index outside the list is ignored.
  if (index < 0 || index >= ProcCount()) return;
  TProc *victim = Processors[static_cast<std::size_t>(index)].get();
  const std::int32_t order = victim->Order;
  // A processor without an Order is the source of no cross link (fresh links hold -1 too).
  if (order >= 0) {
    // Links are walked from the end, so DeleteLink shifts only positions that were already
    // visited.
    for (auto &p : Processors)
      for (std::int32_t i = p->LinkCount() - 1; i >= 0; --i)
        if (p->Links[static_cast<std::size_t>(i)]->OutProcOrder == order) p->DeleteLink(i);
  }
  // If another component holds this Order, this throws before the processor is freed, and it stays
  // in the list.
  UnregisterComponent(victim);
  FreeProcessor(Processors[static_cast<std::size_t>(index)]);
  Processors.erase(Processors.begin() + index);
}

// Unlike DeleteProcessor, this removes no links and does not check Orders; registry entries are
// only forgotten.
void TApp::ClearProcessors() {
  for (auto &p : Processors)
    FreeProcessor(p);
  Processors.clear();
}

// ---- Running ----

void TApp::PrepareRun() {
  AddMessage("");
  // SetSamplePeriod refuses a non-positive step, and the previous period stays in force.
  if (!SetSamplePeriod(TimeStep))
    AddMessage("Ошибка: шаг времени " + FloatToText(TimeStep) + " не положителен; период дискретизации остался " +
               FloatToText(SamplePeriod()));
  ctx().SolverReady = true;
  for (std::size_t i = 0; i < Processors.size(); ++i) {
    TProc &p = *Processors[i];
    p.PrepareRun();
    // Each processor's message from preparing is collected into the application's messages in
    // processor order.
    if (!p.MessageText.empty()) AddMessage(p.MessageText);
  }
  PrepareNeeded = false;
}

void TApp::Step() {
  // A time past the largest number would be read by every later step and saved as "Inf".
  const double next = CurTime + TimeStep;
  // Began holds only for the first refusal of a run, so a stuck time prints once; Active then
  // skips the step.
  timeRefusal_.Mark(std::isfinite(next));
  if (timeRefusal_.Began())
    ctx().CalcPrn.Print("Ошибка: время приложения " + FloatToText(CurTime) + " + " + FloatToText(TimeStep) +
                        " не является конечным числом, шаг не выполнен");
  if (timeRefusal_.Active()) return;
  CurTime = next;
  TimeCounter = 0;
  // The requested mode takes effect before any processor calculates in this step.
  SetActMode(ReqMode);
  for (std::size_t i = 0; i < Processors.size(); ++i) {
    Processors[i]->Calculate();
    Processors[i]->UpdateStatistics();
  }
}

void TApp::GuardedStep() {
  SetActMode(ReqMode);
  if (ActMode == cmInactive || Processors.empty()) return;
  // With extra checks on, goapp does not gate the step.
  if (!ctx().ExtraChecks && !goapp) return;
  // Cleared during the step, so if Prepare or Step throws, goapp stays false and, without extra
  // checks, later calls do nothing.
  goapp = false;
  if (PrepareNeeded) PrepareRun();
  Step();
  goapp = true;
}

void TApp::SetAllActive() {
  SetModesActive();
  for (auto &p : Processors)
    p->SetAllActive();
}

void TApp::SetAllInactive() {
  SetModesInactive();
  for (auto &p : Processors)
    p->SetAllInactive();
}

// ---- Mode rules ----

bool TApp::CanSetActMode(TComponentMode mode) {
  // With extra checks on, any mode is accepted without asking the base rules.
  return ctx().ExtraChecks || TZantComponent::CanSetActMode(mode);
}

// The cascade to processors happens only with extra checks on.
void TApp::ActModeChanged(TComponentMode mode) {
  if (!ctx().ExtraChecks) return;
  switch (mode) {
  case cmActive:
    for (std::size_t i = 0; i < Processors.size(); ++i)
      Processors[i]->ConnectServers();
    SetStatus(1);
    break;
  case cmInactive:
    for (std::size_t i = 0; i < Processors.size(); ++i) {
      TProc &p = *Processors[i];
      p.SetActMode(cmInactive);
      if (!IsProcFaultStatus(p.Status)) p.SetStatus(0);
      p.DisconnectServers();
    }
    SetStatus(0);
    break;
  case cmStandby:
    for (std::size_t i = 0; i < Processors.size(); ++i) {
      TProc &p = *Processors[i];
      // Only processors that are active and not requested inactive drop to standby.
      if (p.ActMode == cmActive && p.ReqMode != cmInactive) p.SetActMode(cmStandby);
    }
    for (std::size_t i = 0; i < Processors.size(); ++i)
      Processors[i]->ConnectServers();
    SetStatus(2);
    break;
  default:
    break;
  }
}

// Without extra checks the base rule applies. An inactive request is forced onto the application
// and every processor, while a standby request only demotes processors that request active.
void TApp::ReqModeChanged(TComponentMode mode) {
  if (!ctx().ExtraChecks) {
    TZantComponent::ReqModeChanged(mode);
    return;
  }
  if (mode == cmInactive) {
    SetActMode(cmInactive);
    for (std::size_t i = 0; i < Processors.size(); ++i)
      Processors[i]->SetReqMode(cmInactive);
  } else if (mode == cmStandby) {
    for (std::size_t i = 0; i < Processors.size(); ++i)
      if (Processors[i]->ReqMode == cmActive) Processors[i]->SetReqMode(cmStandby);
  }
}

// ---- Parameter keys ----

void TApp::SetParam(const std::string &key, const std::string &value) {
  // Keys are matched with ASCII letters folded, and unknown keys are ignored. Status and mode
  // values keep only their low byte, so "300" sets 44.
  const std::string k = LowerLatin(key);
  if (k == "name")
    SetName(value);
  else if (k == "comment")
    SetComment(value);
  else if (k == "appid")
    ID = TextToInt(value);
  else if (k == "goapp")
    goapp = TextToBool(value);
  else if (k == "packetgo")
    PacketGo = TextToBool(value);
  else if (k == "status")
    SetStatus(LowByte(TextToInt(value)));
  else if (k == "actmode")
    SetActMode(LowByte(TextToInt(value)));
  else if (k == "reqmode")
    SetReqMode(LowByte(TextToInt(value)));
}

namespace {
// The stored text of a key of the application; "null" for an empty or unknown key.
std::string AppText(const TApp &a, const std::string &k, bool raw) {
  // Raw text writes flags as "1"/"0" and times through RunTimeFloatText. The other form uses
  // FloatToText and BoolToText.
  if (k == "name") return a.Name;
  if (k == "comment") return a.Comment;
  if (k == "appid") return IntToText(a.ID);
  if (k == "procn") return IntToText(a.ProcCount());
  if (k == "filestr") return a.filestr;
  if (k == "timestep") return raw ? RunTimeFloatText(a.TimeStep) : FloatToText(a.TimeStep);
  if (k == "curtime") return raw ? RunTimeFloatText(a.CurTime) : FloatToText(a.CurTime);
  if (k == "timeunit") return a.TimeUnit;
  if (k == "goapp") return raw ? (a.goapp ? "1" : "0") : BoolToText(a.goapp);
  if (k == "packetgo") return raw ? (a.PacketGo ? "1" : "0") : BoolToText(a.PacketGo);
  if (k == "status") return IntToText(a.Status);
  if (k == "actmode") return IntToText(a.ActMode);
  if (k == "reqmode") return IntToText(a.ReqMode);
  return "null";
}
} // namespace

std::string TApp::GetParam(const std::string &key) {
  return AppText(*this, LowerLatin(key), false);
}

std::string TApp::GetParamRaw(const std::string &key) {
  return AppText(*this, LowerLatin(key), true);
}

// An unknown or textual key returns 0, the same as a real zero.
double TApp::GetParamValue(const std::string &key) const {
  const std::string k = LowerLatin(key);
  if (k == "appid") return ID;
  if (k == "procn") return ProcCount();
  if (k == "timestep") return TimeStep;
  if (k == "curtime") return CurTime;
  if (k == "goapp") return goapp ? 1 : 0;
  if (k == "packetgo") return PacketGo ? 1 : 0;
  if (k == "status") return Status;
  if (k == "actmode") return ActMode;
  if (k == "reqmode") return ReqMode;
  return 0;
}

} // namespace zr
